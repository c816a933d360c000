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
    QString puntos; ///< as written, without the spaces at its end
    int linea = 0;
};

/// A drawing as the text lays it out, before its dots are read.
struct Escrito {
    QString cabecera; ///< its header line, trimmed; empty when its rows have none
    int linea = 0;    ///< the header's line, or else its first row's
    QList<Fila> filas;
};

/// The drawings of a text as it lays them out. A header starts a drawing, and so does a row
/// where there is none to add it to. Comment lines are skipped, and so are empty lines, except
/// between two rows of a drawing, where each is an empty row. In a font's source the seven lines
/// under a header are its rows whatever they hold, and a row after them starts a drawing
/// without a header.
QList<Escrito> escritos(const QStringList &lineas, FormaTexto forma)
{
    QList<Escrito> dibujos;
    QList<int> blancas; // empty lines after the last row: empty rows if another row follows
    for (qsizetype i = 0; i < lineas.size(); ++i) {
        QString linea = lineas[i];
        while (!linea.isEmpty() && linea.back().isSpace())
            linea.chop(1);
        const int numero = int(i + 1);
        Escrito *ultimo = dibujos.isEmpty() ? nullptr : &dibujos.last();
        if (forma == FormaTexto::Fuente && ultimo && !ultimo->cabecera.isEmpty() &&
            ultimo->filas.size() < Filas) {
            ultimo->filas.append({linea, numero});
            continue;
        }
        const QString recortada = linea.trimmed();
        if (recortada.startsWith(u';'))
            continue;
        if (recortada.startsWith(QStringLiteral("=="))) {
            dibujos.append({recortada, numero, {}});
            blancas.clear();
            continue;
        }
        if (linea.isEmpty()) {
            if (ultimo && !ultimo->filas.isEmpty())
                blancas.append(numero);
            continue;
        }
        if (!ultimo || (forma == FormaTexto::Fuente && ultimo->filas.size() >= Filas)) {
            ultimo = &dibujos.emplaceBack(Escrito{{}, numero, {}});
            blancas.clear();
        }
        for (const int blanca : std::as_const(blancas))
            ultimo->filas.append({{}, blanca});
        blancas.clear();
        ultimo->filas.append({linea, numero});
    }
    return dibujos;
}

LecturaDibujos rechazo(LecturaDibujos lectura, int linea, const QString &motivo)
{
    lectura.error = motivo;
    lectura.linea = linea;
    return lectura;
}

QString nombreDe(char32_t c)
{
    if (c == U'\t')
        return QStringLiteral("un tabulador");
    if (c < 0x20 || (c >= 0x7f && c < 0xa0))
        return QStringLiteral("un carácter de control");
    return QStringLiteral("«%1»").arg(QString::fromUcs4(&c, 1));
}

/// A font's source: every drawing headed "== X", seven rows of one width, '#' and '.' only.
LecturaDibujos leerFuente(const QList<Escrito> &dibujos, int lineas)
{
    LecturaDibujos lectura;
    for (const Escrito &escrito : dibujos) {
        if (!escrito.cabecera.startsWith(QStringLiteral("== ")) || escrito.cabecera.size() != 4)
            return rechazo(lectura, escrito.linea,
                           QStringLiteral("se esperaba \"== X\" con un solo carácter"));
        DibujoLeido dibujo{escrito.cabecera.right(1), {}};
        for (const DibujoLeido &otro : std::as_const(lectura.dibujos)) {
            if (otro.caracter == dibujo.caracter)
                return rechazo(lectura, escrito.linea,
                               QStringLiteral("el carácter %1 ya está").arg(dibujo.caracter));
        }
        qsizetype ancho = -1;
        for (int r = 1; r <= Filas; ++r) {
            // Fewer than seven lines under a header: the text ended.
            if (r > escrito.filas.size())
                return rechazo(lectura, lineas,
                               QStringLiteral("faltan filas del carácter %1").arg(dibujo.caracter));
            const Fila &fila = escrito.filas[r - 1];
            const QString puntos = fila.puntos.trimmed();
            if (ancho < 0)
                ancho = puntos.size();
            if (puntos.isEmpty() || puntos.size() > Columnas || puntos.size() != ancho)
                return rechazo(lectura, fila.linea,
                               QStringLiteral("fila de ancho %1 (el carácter %2 tiene de 1 a 10 "
                                              "columnas, todas sus filas iguales)")
                                   .arg(puntos.size())
                                   .arg(dibujo.caracter));
            for (int c = 1; c <= int(puntos.size()); ++c) {
                if (puntos[c - 1] == u'#')
                    dibujo.grid.set(r, c, true);
                else if (puntos[c - 1] != u'.')
                    return rechazo(lectura, fila.linea,
                                   QStringLiteral("solo se admiten \"#\" y \".\""));
            }
        }
        const shared::Glifo columnas = glifoDeGrilla(dibujo.grid);
        if (columnas.front() == 0 || columnas[std::size_t(ancho - 1)] == 0)
            return rechazo(lectura, escrito.linea,
                           QStringLiteral("el carácter %1 tiene una columna vacía en un borde")
                               .arg(dibujo.caracter));
        lectura.dibujos << dibujo;
    }
    return lectura;
}

/// Pasted text: one drawing, its dots in any of the alphabets above, at most 7 by 10.
LecturaDibujos leerPegado(const QList<Escrito> &dibujos)
{
    const Escrito *escrito = nullptr;
    for (const Escrito &otro : dibujos) {
        if (escrito)
            return rechazo({}, otro.linea,
                           QStringLiteral("El texto pegado tiene más de un dibujo (la línea %1 "
                                          "empieza otro). Copie uno solo.")
                               .arg(otro.linea));
        if (!otro.filas.isEmpty())
            escrito = &otro;
    }
    if (!escrito)
        return rechazo({}, 0, QStringLiteral("El texto pegado no tiene ningún dibujo."));

    // Art indented in a text: the margin that every row has is not part of the drawing.
    std::size_t margen = std::u32string::npos;
    QList<std::u32string> filas;
    for (const Fila &fila : escrito->filas) {
        filas << fila.puntos.toStdU32String();
        if (!filas.back().empty())
            margen = std::min(margen, filas.back().find_first_not_of(U' '));
    }
    std::size_t ancho = 0;
    for (qsizetype f = 0; f < filas.size(); ++f) {
        std::u32string &puntos = filas[f];
        puntos.erase(0, std::min(margen, puntos.size()));
        for (const char32_t c : puntos) {
            if (!esEncendido(c) && !esApagado(c)) {
                const int linea = escrito->filas[f].linea;
                return rechazo({}, linea,
                               QStringLiteral("El texto pegado no es un dibujo: en la línea %1 "
                                              "hay %2, que no es un punto. Un punto encendido "
                                              "se escribe # y uno apagado, .")
                                   .arg(linea)
                                   .arg(nombreDe(c)));
            }
        }
        ancho = std::max(ancho, puntos.size());
    }
    if (ancho > std::size_t(Columnas))
        return rechazo({}, escrito->linea,
                       QStringLiteral("El texto pegado tiene %1 columnas; el dibujo admite %2.")
                           .arg(ancho)
                           .arg(Columnas));
    if (filas.size() > Filas)
        return rechazo({}, escrito->linea,
                       QStringLiteral("El texto pegado tiene %1 filas; el dibujo admite %2.")
                           .arg(filas.size())
                           .arg(Filas));
    DibujoLeido dibujo{escrito->cabecera.mid(2).trimmed(), {}};
    for (int r = 1; r <= int(filas.size()); ++r) {
        const std::u32string &puntos = filas[r - 1];
        for (int c = 1; c <= int(puntos.size()); ++c)
            dibujo.grid.set(r, c, esEncendido(puntos[std::size_t(c - 1)]));
    }
    return {{dibujo}, {}, 0};
}

} // namespace

QString dibujoComoTexto(const GlyphGrid &grid, const QString &caracter)
{
    int ancho = 1;
    for (int c = 1; c <= Columnas; ++c) {
        for (int r = 1; r <= Filas; ++r) {
            if (grid.at(r, c))
                ancho = c;
        }
    }
    QString texto;
    if (!caracter.isEmpty())
        texto += QStringLiteral("== ") + caracter + u'\n';
    for (int r = 1; r <= Filas; ++r) {
        for (int c = 1; c <= ancho; ++c)
            texto += grid.at(r, c) ? u'#' : u'.';
        texto += u'\n';
    }
    return texto;
}

LecturaDibujos leerDibujos(const QString &texto, FormaTexto forma)
{
    static const QRegularExpression finDeLinea(QStringLiteral("\r\n|\r|\n"));
    const QStringList lineas = texto.split(finDeLinea);
    const QList<Escrito> dibujos = escritos(lineas, forma);
    return forma == FormaTexto::Fuente ? leerFuente(dibujos, int(lineas.size()))
                                       : leerPegado(dibujos);
}

std::optional<GlyphGrid> dibujoDeTexto(const QString &texto, QString *error)
{
    const LecturaDibujos lectura = leerDibujos(texto, FormaTexto::Pegado);
    if (!lectura.error.isEmpty()) {
        if (error)
            *error = lectura.error;
        return std::nullopt;
    }
    return lectura.dibujos.front().grid;
}

QByteArray dibujoComoDatos(const GlyphGrid &grid)
{
    QByteArrayList valores;
    for (const qint16 v : glifoDeGrilla(grid))
        valores << QByteArray::number(v);
    return valores.join(' ');
}

std::optional<GlyphGrid> dibujoDeDatos(const QByteArray &datos)
{
    const QList<QByteArray> partes = datos.simplified().split(' ');
    if (partes.size() != Columnas)
        return std::nullopt;
    shared::Glifo glifo{};
    for (int c = 0; c < Columnas; ++c) {
        bool ok = false;
        const int v = partes[c].toInt(&ok);
        if (!ok || v < 0 || v > 127)
            return std::nullopt;
        glifo[std::size_t(c)] = qint16(v);
    }
    return grillaDeGlifo(glifo);
}

} // namespace glyph
