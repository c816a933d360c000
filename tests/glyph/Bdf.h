#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <algorithm>

/// One glyph of a BDF font, drawn in rows of text, top first: '#' is a lit dot. Its box stands
/// `abajo` rows below the baseline (a descender) and `izquierda` columns right of the origin.
struct GlifoBdf {
    QString caracter;
    QStringList filas; ///< none: a blank glyph (a space)
    int abajo = 0;
    int izquierda = 0;
    int codigo = -1; ///< its code in the font's character set; -1: its Unicode code
};

/// A bitmap font in BDF, the desktop's text form of one: a single strike `ascenso` +
/// `descenso` pixels high, its characters keyed by Unicode, or by the codes of the character
/// set that `registro` and `codificacion` name.
inline QByteArray fuenteBdf(int ascenso, int descenso, const QList<GlifoBdf> &glifos,
                            const QString &familia = QStringLiteral("Prueba"),
                            const QString &registro = QStringLiteral("ISO10646"),
                            const QString &codificacion = QStringLiteral("1"))
{
    int anchoMaximo = 1;
    for (const GlifoBdf &g : glifos) {
        for (const QString &fila : g.filas)
            anchoMaximo = std::max<int>(anchoMaximo, int(fila.size()));
    }
    const int alto = ascenso + descenso;
    QString t;
    t += QStringLiteral("STARTFONT 2.1\n");
    t += QStringLiteral("FONT -misc-%1-medium-r-normal--%2-%3-75-75-c-60-%4-%5\n")
             .arg(familia.toLower())
             .arg(alto)
             .arg(alto * 10)
             .arg(registro.toLower(), codificacion);
    t += QStringLiteral("SIZE %1 75 75\n").arg(alto);
    t += QStringLiteral("FONTBOUNDINGBOX %1 %2 0 %3\n").arg(anchoMaximo).arg(alto).arg(-descenso);
    t += QStringLiteral("STARTPROPERTIES 7\n");
    t += QStringLiteral("FAMILY_NAME \"%1\"\n").arg(familia);
    t += QStringLiteral("WEIGHT_NAME \"Medium\"\n");
    t += QStringLiteral("PIXEL_SIZE %1\n").arg(alto);
    t += QStringLiteral("FONT_ASCENT %1\n").arg(ascenso);
    t += QStringLiteral("FONT_DESCENT %1\n").arg(descenso);
    t += QStringLiteral("CHARSET_REGISTRY \"%1\"\n").arg(registro);
    t += QStringLiteral("CHARSET_ENCODING \"%1\"\n").arg(codificacion);
    t += QStringLiteral("ENDPROPERTIES\n");
    t += QStringLiteral("CHARS %1\n").arg(glifos.size());
    for (const GlifoBdf &g : glifos) {
        const uint codigo = g.codigo >= 0 ? uint(g.codigo) : g.caracter.toUcs4().value(0);
        int ancho = 1;
        for (const QString &fila : g.filas)
            ancho = std::max<int>(ancho, int(fila.size()));
        const QStringList filas = g.filas.isEmpty() ? QStringList{QString()} : g.filas;
        t += QStringLiteral("STARTCHAR U+%1\n").arg(codigo, 4, 16, QLatin1Char('0'));
        t += QStringLiteral("ENCODING %1\n").arg(codigo);
        t += QStringLiteral("SWIDTH 600 0\n");
        t += QStringLiteral("DWIDTH %1 0\n").arg(g.izquierda + ancho + 1);
        t += QStringLiteral("BBX %1 %2 %3 %4\n")
                 .arg(ancho)
                 .arg(filas.size())
                 .arg(g.izquierda)
                 .arg(-g.abajo);
        t += QStringLiteral("BITMAP\n");
        const int bytes = (ancho + 7) / 8;
        for (const QString &fila : filas) {
            QByteArray linea(bytes, '\0');
            for (int x = 0; x < fila.size(); ++x) {
                if (fila[x] == u'#')
                    linea[x / 8] = char(uchar(linea[x / 8]) | (0x80 >> (x % 8)));
            }
            t += QString::fromLatin1(linea.toHex().toUpper()) + QLatin1Char('\n');
        }
        t += QStringLiteral("ENDCHAR\n");
    }
    t += QStringLiteral("ENDFONT\n");
    return t.toUtf8();
}

/// The test font: a strike 7 pixels high (6 above the baseline, 1 below) with an "A" 5 wide in
/// a box with a blank column at either side, a "g" with a descender, a "W" 12 wide and a space.
inline QByteArray fuenteBdfDePrueba()
{
    const GlifoBdf a{QStringLiteral("A"),
                     {"...#...", "..#.#..", ".#...#.", ".#####.", ".#...#.", ".#...#."}};
    const GlifoBdf g{QStringLiteral("g"), {".###", "#..#", ".###", "...#", ".##."}, 1};
    const GlifoBdf w{QStringLiteral("W"),
                     {"#..........#", "#..........#", "#....##....#", "#...#..#...#",
                      ".#.#....#.#.", ".##......##."},
                     0,
                     1};
    return fuenteBdf(6, 1, {a, g, w, {QStringLiteral(" "), {}}});
}
