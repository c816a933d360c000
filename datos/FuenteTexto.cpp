#include "datos/FuenteTexto.h"

#include "shared/core/Archivos.h"
#include "shared/core/FontFile.h"

#include <QStringList>

namespace datos
{

namespace
{

constexpr int Filas = 7;
const QString Cabecera = QStringLiteral("== ");

bool ignorada(const QString &linea)
{
    return linea.trimmed().isEmpty() || linea.startsWith(QLatin1Char(';'));
}

} // namespace

FuenteTexto leerFuenteTexto(const QString &texto)
{
    FuenteTexto fuente;
    const QStringList lineas = texto.split(QLatin1Char('\n'));
    auto falla = [&fuente](int linea, const QString &motivo) {
        fuente.error = motivo;
        fuente.linea = linea;
        return fuente;
    };
    qsizetype i = 0;
    while (i < lineas.size()) {
        const QString cabecera = lineas.at(i).trimmed();
        if (ignorada(cabecera)) {
            ++i;
            continue;
        }
        const int numero = int(i + 1);
        if (!cabecera.startsWith(Cabecera) || cabecera.size() != Cabecera.size() + 1)
            return falla(numero, QStringLiteral("se esperaba \"== X\" con un solo carácter"));
        shared::FontRecord glifo;
        glifo.character = cabecera.right(1);
        for (const auto &otro : std::as_const(fuente.glifos)) {
            if (otro.character == glifo.character)
                return falla(numero, QStringLiteral("el carácter %1 ya está").arg(glifo.character));
        }
        qsizetype ancho = -1;
        for (int fila = 0; fila < Filas; ++fila) {
            ++i;
            if (i >= lineas.size())
                return falla(int(i),
                             QStringLiteral("faltan filas del carácter %1").arg(glifo.character));
            const QString puntos = lineas.at(i).trimmed();
            if (ancho < 0)
                ancho = puntos.size();
            if (puntos.isEmpty() || puntos.size() > shared::GlyphColumns || puntos.size() != ancho)
                return falla(int(i + 1), QStringLiteral("fila de ancho %1 (el carácter %2 tiene "
                                                        "de 1 a 10 columnas, todas sus filas "
                                                        "iguales)")
                                             .arg(puntos.size())
                                             .arg(glifo.character));
            for (qsizetype c = 0; c < puntos.size(); ++c) {
                if (puntos.at(c) == QLatin1Char('#'))
                    glifo.columns[size_t(c)] = qint16(glifo.columns[size_t(c)] | (1 << fila));
                else if (puntos.at(c) != QLatin1Char('.'))
                    return falla(int(i + 1), QStringLiteral("solo se admiten \"#\" y \".\""));
            }
        }
        if (glifo.columns.front() == 0 || glifo.columns[size_t(ancho - 1)] == 0)
            return falla(numero, QStringLiteral("el carácter %1 tiene una columna vacía en un "
                                                "borde")
                                     .arg(glifo.character));
        fuente.glifos << glifo;
        ++i;
    }
    return fuente;
}

QString escribirFuente(const QString &ruta, const QList<shared::FontRecord> &glifos)
{
    // Each character as the font file's record writer encodes it, in order.
    QByteArray bytes;
    for (const shared::FontRecord &glifo : glifos) {
        const auto registro = shared::encodeRecord(glifo);
        if (!registro)
            return QStringLiteral("no se pudo escribir el carácter %1").arg(glifo.character);
        bytes += *registro;
    }
    QString motivo;
    if (!shared::guardarArchivo(ruta, bytes, &motivo))
        return QStringLiteral("no se puede escribir %1: %2").arg(ruta, motivo);
    return {};
}

} // namespace datos
