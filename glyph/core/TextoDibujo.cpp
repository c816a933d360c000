#include "glyph/core/TextoDibujo.h"

#include <QList>
#include <QRegularExpression>
#include <QStringList>

#include <algorithm>

namespace glyph
{
namespace
{

const std::u32string kEncendidos = U"#Xx*1\u2588\u25A0\u25CF";
const std::u32string kApagados = U".0-_ \u00B7";

bool esEncendido(char32_t c)
{
    return kEncendidos.find(c) != std::u32string::npos;
}

bool esApagado(char32_t c)
{
    return kApagados.find(c) != std::u32string::npos;
}

struct Fila {
    std::u32string puntos;
    int linea = 0;
};

bool rechazar(QString *error, const QString &motivo)
{
    if (error)
        *error = motivo;
    return false;
}

QString nombreDe(char32_t c)
{
    if (c == U'\t')
        return QStringLiteral("un tabulador");
    if (c < 0x20 || (c >= 0x7f && c < 0xa0))
        return QStringLiteral("un carácter de control");
    return QStringLiteral("«%1»").arg(QString::fromUcs4(&c, 1));
}

} // namespace

QString dibujoComoTexto(const GlyphGrid &grid, const QString &caracter)
{
    int ancho = 1;
    for (int c = 1; c <= Cols; ++c) {
        for (int r = 1; r <= Rows; ++r) {
            if (grid.at(r, c))
                ancho = c;
        }
    }
    QString texto;
    if (!caracter.isEmpty())
        texto += QStringLiteral("== ") + caracter + u'\n';
    for (int r = 1; r <= Rows; ++r) {
        for (int c = 1; c <= ancho; ++c)
            texto += grid.at(r, c) ? u'#' : u'.';
        texto += u'\n';
    }
    return texto;
}

std::optional<GlyphGrid> dibujoDeTexto(const QString &texto, QString *error)
{
    static const QRegularExpression finDeLinea(QStringLiteral("\r\n|\r|\n"));
    const QStringList lineas = texto.split(finDeLinea);
    QList<Fila> filas;
    int blancas = 0; // empty lines after the last row: dark rows if another row follows
    for (qsizetype i = 0; i < lineas.size(); ++i) {
        QString linea = lineas[i];
        while (!linea.isEmpty() && linea.back().isSpace())
            linea.chop(1);
        const QString recortada = linea.trimmed();
        if (recortada.startsWith(u';'))
            continue;
        if (recortada.startsWith(QStringLiteral("=="))) {
            if (!filas.isEmpty()) {
                rechazar(error, QStringLiteral("El texto pegado tiene más de un dibujo (la línea "
                                               "%1 empieza otro). Copie uno solo.")
                                    .arg(i + 1));
                return std::nullopt;
            }
            continue;
        }
        if (linea.isEmpty()) {
            if (!filas.isEmpty())
                ++blancas;
            continue;
        }
        for (; blancas > 0; --blancas)
            filas.append({{}, int(i)});
        filas.append({linea.toStdU32String(), int(i + 1)});
    }
    if (filas.isEmpty()) {
        rechazar(error, QStringLiteral("El texto pegado no tiene ningún dibujo."));
        return std::nullopt;
    }

    // Art indented in a text: the margin that every row has is not part of the drawing.
    std::size_t margen = std::u32string::npos;
    for (const Fila &fila : filas) {
        if (!fila.puntos.empty())
            margen = std::min(margen, fila.puntos.find_first_not_of(U' '));
    }
    std::size_t ancho = 0;
    for (Fila &fila : filas) {
        fila.puntos.erase(0, std::min(margen, fila.puntos.size()));
        for (const char32_t c : fila.puntos) {
            if (!esEncendido(c) && !esApagado(c)) {
                rechazar(error, QStringLiteral("El texto pegado no es un dibujo: en la línea %1 "
                                               "hay %2, que no es un punto. Un punto encendido "
                                               "se escribe # y uno apagado, .")
                                    .arg(fila.linea)
                                    .arg(nombreDe(c)));
                return std::nullopt;
            }
        }
        ancho = std::max(ancho, fila.puntos.size());
    }
    if (ancho > std::size_t(Cols)) {
        rechazar(error, QStringLiteral("El texto pegado tiene %1 columnas; el dibujo admite %2.")
                            .arg(ancho)
                            .arg(Cols));
        return std::nullopt;
    }
    if (filas.size() > Rows) {
        rechazar(error, QStringLiteral("El texto pegado tiene %1 filas; el dibujo admite %2.")
                            .arg(filas.size())
                            .arg(Rows));
        return std::nullopt;
    }
    GlyphGrid grid;
    for (int r = 1; r <= int(filas.size()); ++r) {
        const std::u32string &puntos = filas[r - 1].puntos;
        for (int c = 1; c <= int(puntos.size()); ++c)
            grid.set(r, c, esEncendido(puntos[std::size_t(c - 1)]));
    }
    return grid;
}

QByteArray dibujoComoDatos(const GlyphGrid &grid)
{
    QByteArrayList valores;
    for (const qint16 v : gridToGlyph(grid))
        valores << QByteArray::number(v);
    return valores.join(' ');
}

std::optional<GlyphGrid> dibujoDeDatos(const QByteArray &datos)
{
    const QList<QByteArray> partes = datos.simplified().split(' ');
    if (partes.size() != Cols)
        return std::nullopt;
    shared::Glyph glifo{};
    for (int c = 0; c < Cols; ++c) {
        bool ok = false;
        const int v = partes[c].toInt(&ok);
        if (!ok || v < 0 || v > 127)
            return std::nullopt;
        glifo[std::size_t(c)] = qint16(v);
    }
    return glyphToGrid(glifo);
}

} // namespace glyph
