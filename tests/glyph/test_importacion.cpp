// Designs taken from desktop fonts: bitmap fonts written here in BDF, DejaVu Sans for an
// outline font, and the font files they are stored into.

#include "glyph/core/Importacion.h"
#include "glyph/core/mdlArchivos.h"
#include "tests/glyph/Bdf.h"
#include "tests/support/FontFixture.h"
#include "tests/support/TestFiles.h"

#include <QDir>
#include <QHash>
#include <QTemporaryDir>
#include <QtTest>

#include <bit>

#include <sys/stat.h>
#include <zlib.h>

using namespace glyph;
using importacion::Propuesta;
using importacion::Tipografia;

namespace
{

const QString kDejaVu = QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");

// The design as rows of text, row 1 first, as wide as its stored columns.
QStringList filas(const Propuesta &p)
{
    QStringList rows;
    for (int r = 0; r < 7; ++r) {
        QString row;
        for (int c = 0; c < std::min(p.ancho, shared::ColumnasPorGlifo); ++c)
            row += (p.glifo[std::size_t(c)] >> r & 1) ? u'#' : u'.';
        rows << row;
    }
    return rows;
}

int encendidos(const Propuesta &p)
{
    int n = 0;
    for (qint16 c : p.glifo)
        n += std::popcount(quint16(c));
    return n;
}

QStringList letras(const QString &texto)
{
    QStringList l;
    for (const QChar c : texto)
        l << QString(c);
    return l;
}

const QStringList kMayusculas = letras(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ"));

Propuesta diseno(const QString &caracter, const shared::Glifo &glifo)
{
    Propuesta p;
    p.caracter = caracter;
    p.presente = true;
    p.glifo = glifo;
    return p;
}

// The start of a PCF file whose three tables of 100 bytes start at `desde` and on, `largo`
// bytes in all.
QByteArray pcfConTablasEn(quint32 desde, int largo)
{
    QByteArray bytes("\1fcp");
    const auto palabra = [&bytes](quint32 v) {
        for (int i = 0; i < 4; ++i)
            bytes.append(char(v >> (8 * i) & 0xFF));
    };
    palabra(3);
    for (quint32 i = 0; i < 3; ++i) {
        palabra(1u << i); // properties, accelerators, metrics
        palabra(0);
        palabra(100);
        palabra(desde + 100 * i);
    }
    bytes.resize(largo, '\0');
    return bytes;
}

QByteArray gzip(const QByteArray &bytes)
{
    z_stream z{};
    QByteArray salida(int(compressBound(uLong(bytes.size()))) + 64, '\0');
    if (deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY) !=
        Z_OK)
        return {};
    z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(bytes.constData()));
    z.avail_in = uInt(bytes.size());
    z.next_out = reinterpret_cast<Bytef *>(salida.data());
    z.avail_out = uInt(salida.size());
    const bool ok = deflate(&z, Z_FINISH) == Z_STREAM_END;
    salida.resize(qsizetype(z.total_out));
    deflateEnd(&z);
    return ok ? salida : QByteArray();
}

} // namespace

class TestImportacion : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    QString escribir(const QString &nombre, const QByteArray &contenido)
    {
        const QString ruta = m_dir.filePath(nombre);
        return writeBytes(ruta, contenido) ? ruta : QString();
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QVERIFY2(QFile::exists(kDejaVu), "DejaVu Sans is part of the build's packages "
                                         "(fonts-dejavu-core)");
    }

    // A strike seven pixels high is taken dot for dot: each glyph on the rows its place on the
    // baseline gives it, without its blank columns at either side.
    void mapaDeSieteFilas_data()
    {
        QTest::addColumn<QString>("caracter");
        QTest::addColumn<bool>("presente");
        QTest::addColumn<QStringList>("esperado");
        QTest::addColumn<int>("ancho");
        QTest::addColumn<bool>("cortado");
        QTest::newRow("A, its box's blank columns dropped")
            << "A" << true
            << QStringList{"..#..", ".#.#.", "#...#", "#####", "#...#", "#...#", "....."} << 5
            << false;
        QTest::newRow("g, its descender on row 7")
            << "g" << true << QStringList{"....", "....", ".###", "#..#", ".###", "...#", ".##."}
            << 4 << false;
        QTest::newRow("W, 12 wide, cut to 10")
            << "W" << true << QStringList{"#.........", "#.........", "#....##...", "#...#..#..",
                                          ".#.#....#.", ".##......#", ".........."}
            << 12 << true;
        QTest::newRow("a space: present and blank")
            << " " << true << QStringList{"", "", "", "", "", "", ""} << 0 << false;
        QTest::newRow("ñ, which the font lacks")
            << "ñ" << false << QStringList{"", "", "", "", "", "", ""} << 0 << false;
    }
    void mapaDeSieteFilas()
    {
        QFETCH(QString, caracter);
        QFETCH(bool, presente);
        QFETCH(QStringList, esperado);
        QFETCH(int, ancho);
        QFETCH(bool, cortado);
        const QString ruta = escribir(QStringLiteral("siete.bdf"), fuenteBdfDePrueba());
        const Tipografia t = importacion::importar(ruta, {QStringLiteral("x"), caracter});
        QVERIFY2(t.error.isEmpty(), qPrintable(t.error));
        QVERIFY(t.mapa);
        QCOMPARE(t.alto, 7);
        QCOMPARE(t.nombre, QStringLiteral("Prueba Regular"));
        QCOMPARE(t.propuestas.size(), 2);
        QVERIFY(!t.propuestas[0].presente);
        const Propuesta &p = t.propuestas[1];
        QCOMPARE(p.caracter, caracter);
        QCOMPARE(p.presente, presente);
        QCOMPARE(filas(p), esperado);
        QCOMPARE(p.ancho, ancho);
        QCOMPARE(p.cortado, cortado);
        if (!cortado) {
            for (int c = ancho; c < shared::ColumnasPorGlifo; ++c)
                QCOMPARE(p.glifo[std::size_t(c)], qint16(0));
        }
        QCOMPARE(t.avisos, QStringList());
        // The options are for outline fonts: a bitmap font's dots are its own, whatever they say.
        for (const importacion::Opciones &opciones :
             {importacion::Opciones{90, true}, importacion::Opciones{10, false}})
            QCOMPARE(importacion::importar(ruta, {caracter}, opciones).propuestas[0].glifo,
                     p.glifo);
    }

    // PCF, the form bitmap fonts are installed in, compressed as they usually are: the same
    // designs as the BDF it was made from. prueba.pcf.gz is fuenteBdfDePrueba() through
    // bdftopcf and gzip -n.
    void mapaPcfComprimido()
    {
        const QStringList caracteres = letras(QStringLiteral("AgW ñ"));
        const Tipografia bdf = importacion::importar(
            escribir(QStringLiteral("pcf.bdf"), fuenteBdfDePrueba()), caracteres);
        const Tipografia pcf =
            importacion::importar(QStringLiteral(TEST_DATA_DIR "/prueba.pcf.gz"), caracteres);
        QVERIFY2(pcf.error.isEmpty(), qPrintable(pcf.error));
        QVERIFY(pcf.mapa);
        QCOMPARE(pcf.alto, 7);
        QCOMPARE(pcf.nombre, bdf.nombre);
        QCOMPARE(pcf.propuestas.size(), caracteres.size());
        for (qsizetype i = 0; i < caracteres.size(); ++i) {
            const Propuesta &a = bdf.propuestas[i];
            const Propuesta &b = pcf.propuestas[i];
            QCOMPARE(b.presente, a.presente);
            QCOMPARE(b.glifo, a.glifo);
            QCOMPARE(b.ancho, a.ancho);
        }
        QCOMPARE(pcf.propuestas[0].ancho, 5);
    }

    // Other strikes stand on the baseline: a shorter one with its descent at the bottom; a
    // taller one keeps its letters whole above the baseline (its ascent may hold room for the
    // marks over capitals) and gives the rows left to its descent.
    void mapaDeOtraAltura_data()
    {
        QTest::addColumn<int>("ascenso");
        QTest::addColumn<int>("descenso");
        QTest::addColumn<int>("altoH");
        QTest::addColumn<QStringList>("H");
        QTest::addColumn<QStringList>("j");
        // A strike taller than the sign is cut, and the rows kept are told.
        QTest::addColumn<QString>("aviso");
        const auto cortada = [](int alto, int primera, const char *quitadas) {
            return QStringLiteral("La tipografía mide %1 puntos de alto y el cartel 7: se tomaron "
                                  "sus filas %2 a %3, contadas desde arriba, y se quitaron %4.")
                .arg(alto)
                .arg(primera)
                .arg(primera + 6)
                .arg(QString::fromUtf8(quitadas));
        };
        QTest::newRow("5 rows, 4 + 1: at the bottom")
            << 4 << 1 << 4 << QStringList{"...", "...", "#.#", "#.#", "###", "#.#", "..."}
            << QStringList{"..", "..", ".#", "..", ".#", ".#", "##"} << QString();
        // The hook of "j" is cut, and the column only it lit is dropped.
        QTest::newRow("9 rows, 7 + 2, capitals of 7: the descent cut")
            << 7 << 2 << 7 << QStringList{"#.#", "#.#", "#.#", "###", "#.#", "#.#", "#.#"}
            << QStringList{".", ".", ".", "#", ".", "#", "#"} << cortada(9, 1, "2 filas de abajo");
        QTest::newRow("9 rows, 7 + 2, capitals of 6: one row of descent left")
            << 7 << 2 << 6 << QStringList{"#.#", "#.#", "#.#", "###", "#.#", "#.#", "..."}
            << QStringList{"..", "..", ".#", "..", ".#", ".#", "##"}
            << cortada(9, 2, "1 fila de arriba y 1 de abajo");
        QTest::newRow("9 rows, 6 + 3: one row of descent left")
            << 6 << 3 << 6 << QStringList{"#.#", "#.#", "#.#", "###", "#.#", "#.#", "..."}
            << QStringList{"..", "..", ".#", "..", ".#", ".#", "##"}
            << cortada(9, 1, "2 filas de abajo");
        QTest::newRow("12 rows, 10 + 2, capitals of 9: their tops cut")
            << 10 << 2 << 9 << QStringList{"#.#", "#.#", "###", "#.#", "#.#", "#.#", "#.#"}
            << QStringList{".", ".", ".", "#", ".", "#", "#"}
            << cortada(12, 4, "3 filas de arriba y 2 de abajo");
    }
    void mapaDeOtraAltura()
    {
        QFETCH(int, ascenso);
        QFETCH(int, descenso);
        QFETCH(int, altoH);
        QFETCH(QStringList, H);
        QFETCH(QStringList, j);
        QFETCH(QString, aviso);
        // "H" with its bar in the middle, "j" with a descender of two rows.
        QStringList h;
        for (int r = 0; r < altoH; ++r)
            h << (r == altoH / 2 ? "###" : "#.#");
        const QStringList letraJ{".#", "..", ".#", ".#", "##", "#."};
        const QString ruta =
            escribir(QStringLiteral("alto%1-%2-%3.bdf").arg(ascenso).arg(descenso).arg(altoH),
                     fuenteBdf(ascenso, descenso,
                               {{QStringLiteral("H"), h}, {QStringLiteral("j"), letraJ, 2}}));
        const Tipografia t =
            importacion::importar(ruta, {QStringLiteral("H"), QStringLiteral("j")});
        QVERIFY2(t.error.isEmpty(), qPrintable(t.error));
        QCOMPARE(t.alto, ascenso + descenso);
        QCOMPARE(filas(t.propuestas[0]), H);
        QCOMPARE(filas(t.propuestas[1]), j);
        QCOMPARE(t.avisos, aviso.isEmpty() ? QStringList() : QStringList{aviso});
    }

    // A bitmap font kept in a character set of its own is read through that set: each character
    // is found at the set's code for it, as in the same font keyed by Unicode, and a character
    // the set lacks is missing.
    void juegoPropio_data()
    {
        QTest::addColumn<QString>("propia");
        QTest::addColumn<QString>("unicode");
        QTest::addColumn<QString>("caracteres");
        QTest::addColumn<QString>("faltan");
        // "€" at 0xA4 and "Š" at 0xA6 of ISO 8859-15, where Latin-1 has "¤" and "¦".
        QTest::newRow("BDF in ISO 8859-15") << "bdf-8859-15"
                                            << "bdf-10646"
                                            << "€ŠA¤"
                                            << "¤";
        const QString x11 = QStringLiteral("/usr/share/fonts/X11/misc/");
        QTest::newRow("5x7 of X11, ISO 8859-15")
            << x11 + "5x7-ISO8859-15.pcf.gz" << x11 + "5x7.pcf.gz"
            << "€ŠœA¤"
            << "¤";
        QTest::newRow("5x7 of X11, KOI8-R") << x11 + "5x7-KOI8-R.pcf.gz" << x11 + "5x7.pcf.gz"
                                            << "ЖяA"
                                            << "";
    }
    void juegoPropio()
    {
        QFETCH(QString, propia);
        QFETCH(QString, unicode);
        QFETCH(QString, caracteres);
        QFETCH(QString, faltan);
        const QList<GlifoBdf> glifos{
            {QStringLiteral("€"), {".##", "#..", "###", "#..", ".##"}, 0, 0, 0xA4},
            {QStringLiteral("Š"), {"#.#", ".#.", "###", "#..", "###"}, 0, 0, 0xA6},
            {QStringLiteral("A"), {".#.", "#.#", "###", "#.#", "#.#"}}};
        if (propia.startsWith(u'b')) {
            propia = escribir(QStringLiteral("latin9.bdf"),
                              fuenteBdf(5, 1, glifos, QStringLiteral("Prueba"),
                                        QStringLiteral("ISO8859"), QStringLiteral("15")));
            QList<GlifoBdf> enUnicode = glifos;
            for (GlifoBdf &g : enUnicode)
                g.codigo = -1;
            enUnicode << GlifoBdf{QStringLiteral("¤"), {"#.#", ".#.", "#.#"}};
            unicode = escribir(QStringLiteral("unicode.bdf"), fuenteBdf(5, 1, enUnicode));
        }
        QVERIFY2(QFile::exists(propia), "the X11 fonts are part of the build's packages "
                                        "(xfonts-base)");
        const QStringList lista = letras(caracteres);
        const Tipografia t = importacion::importar(propia, lista);
        const Tipografia u = importacion::importar(unicode, lista);
        QVERIFY2(t.error.isEmpty() && u.error.isEmpty(), qPrintable(t.error + u.error));
        QStringList ausentes;
        for (qsizetype i = 0; i < lista.size(); ++i) {
            const Propuesta &p = t.propuestas[i];
            if (!p.presente) {
                ausentes << p.caracter;
                continue;
            }
            QVERIFY2(!p.enBlanco(), qPrintable(p.caracter));
            QCOMPARE(p.glifo, u.propuestas[i].glifo);
        }
        QCOMPARE(ausentes.join(QString()), faltan);
    }

    // Most designs of one or two dots do not read on the sign: the import says so.
    void pocosPuntos_data()
    {
        QTest::addColumn<QStringList>("disenos");
        QTest::addColumn<QString>("aviso");
        QTest::newRow("three of four") << QStringList{"#", "#.#", "#\n#", "###"}
                                       << "La mayoría de los dibujos (3 de 4) quedan de uno o dos "
                                          "puntos y no se leen en el cartel.";
        QTest::newRow("half: no warning") << QStringList{"#", "#.#", "###", "###"} << "";
        QTest::newRow("blank designs left out") << QStringList{"#", "...", "...", "###"} << "";
    }
    void pocosPuntos()
    {
        QFETCH(QStringList, disenos);
        QFETCH(QString, aviso);
        QList<GlifoBdf> glifos;
        QStringList caracteres;
        for (qsizetype i = 0; i < disenos.size(); ++i) {
            caracteres << QString(QChar(char16_t(u'a' + i)));
            glifos << GlifoBdf{caracteres.last(), disenos[i].split(u'\n')};
        }
        const Tipografia t = importacion::importar(
            escribir(QStringLiteral("puntos.bdf"), fuenteBdf(6, 1, glifos)), caracteres);
        QVERIFY2(t.error.isEmpty(), qPrintable(t.error));
        QCOMPARE(t.avisos, aviso.isEmpty() ? QStringList() : QStringList{aviso});
    }

    // DejaVu Sans, with the font's ascent and descent or with its capitals filling the rows:
    // every capital a design of its own, and the capitals' height as asked.
    void contorno_data()
    {
        QTest::addColumn<bool>("porOmision");
        QTest::addColumn<bool>("mayusculas");
        QTest::addColumn<QStringList>("avisos");
        // Fitted whole, DejaVu's capitals are 4 dots high: too short to read, and said so.
        QTest::newRow("ascent and descent")
            << false << false
            << QStringList{QStringLiteral(
                   "Las mayúsculas quedan de 4 puntos de alto y muchas letras no se leen en el "
                   "cartel: pruebe con las mayúsculas en las 7 filas.")};
        QTest::newRow("capitals") << false << true << QStringList();
        // Letters that read on the sign: the capitals fill the rows unless asked otherwise.
        QTest::newRow("by default: capitals") << true << true << QStringList();
    }
    void contorno()
    {
        QFETCH(bool, porOmision);
        QFETCH(bool, mayusculas);
        QFETCH(QStringList, avisos);
        importacion::Opciones opciones;
        if (!porOmision)
            opciones.mayusculas = mayusculas;
        const Tipografia t = importacion::importar(
            kDejaVu, kMayusculas + QStringList{QStringLiteral("g")}, opciones);
        QCOMPARE(t.avisos, avisos);
        QVERIFY2(t.error.isEmpty(), qPrintable(t.error));
        QVERIFY(!t.mapa);
        QCOMPARE(t.nombre, QStringLiteral("DejaVu Sans Book"));
        QCOMPARE(t.propuestas.size(), 27);
        // With the capitals filling the rows, the descenders of DejaVu's "J" and "Q" are cut,
        // which leaves them an "I" and an "O": every other capital is a design of its own.
        QHash<QStringList, QString> distintos;
        for (int i = 0; i < 26; ++i) {
            const Propuesta &p = t.propuestas[i];
            QCOMPARE(p.caracter, kMayusculas[i]);
            QVERIFY2(p.presente && p.ancho > 0 && encendidos(p) >= 3, qPrintable(p.caracter));
            QVERIFY2(!p.cortado && p.glifo[0] != 0 && p.glifo[std::size_t(p.ancho - 1)] != 0,
                     qPrintable(p.caracter));
            if (mayusculas && (p.caracter == u'J' || p.caracter == u'Q'))
                continue;
            QVERIFY2(!distintos.contains(filas(p)),
                     qPrintable(p.caracter + QStringLiteral(" = ") + distintos.value(filas(p))));
            distintos.insert(filas(p), p.caracter);
        }
        // "H": its rows from the top of the capitals to the baseline.
        const QStringList h = filas(t.propuestas[7]);
        int arriba = 0;
        while (arriba < 7 && !h[arriba].contains(u'#'))
            ++arriba;
        int abajo = 6;
        while (abajo >= 0 && !h[abajo].contains(u'#'))
            --abajo;
        const Propuesta &g = t.propuestas[26];
        QVERIFY(t.alto > 0);
        if (mayusculas) {
            QCOMPARE(arriba, 0);
            QCOMPARE(abajo, 6);
        } else {
            // The capitals leave room for the marks above them and the descent below.
            QVERIFY2(arriba >= 1 && abajo == 5, qPrintable(h.join(u'\n')));
            int filaMasBaja = 0;
            for (qint16 c : g.glifo)
                filaMasBaja |= c;
            QVERIFY2(filaMasBaja & 0x40, "the descender of g reaches row 7");
        }
    }

    // The threshold decides the dots of curves and diagonals: a lower one lights more.
    void umbral()
    {
        const auto total = [](int umbral) {
            int n = 0;
            const Tipografia t = importacion::importar(kDejaVu, kMayusculas, {umbral, true});
            for (const Propuesta &p : t.propuestas)
                n += encendidos(p);
            return n;
        };
        const int bajo = total(15);
        const int medio = total(50);
        const int alto = total(85);
        QVERIFY2(bajo > medio && medio > alto,
                 qPrintable(QStringLiteral("%1 %2 %3").arg(bajo).arg(medio).arg(alto)));
    }

    void errores_data()
    {
        QTest::addColumn<QString>("nombre");
        QTest::addColumn<QString>("motivo");
        QTest::newRow("missing") << "no-esta.ttf"
                                 << "no existe";
        QTest::newRow("a folder") << "carpeta"
                                  << "es una carpeta, no un archivo";
        QTest::newRow("a named pipe") << "tubo"
                                      << "no es un archivo común";
        QTest::newRow("a text") << "texto.ttf"
                                << "no es una tipografía que se pueda leer";
        QTest::newRow("empty") << "vacio.bdf"
                               << "no es una tipografía que se pueda leer";
        QTest::newRow("a BDF cut short") << "corta.bdf"
                                         << "no es una tipografía";
        // A table past the end is refused before FreeType reads the font: in a compressed one
        // it would inflate as far as the table, again for every table and every glyph.
        const QString fuera = QStringLiteral("está dañada: sus tablas empiezan más allá del final "
                                             "del archivo.");
        QTest::newRow("a PCF whose tables start past its end") << "fuera.pcf" << fuera;
        QTest::newRow("a compressed PCF whose tables start past its end")
            << "fuera.pcf.gz" << fuera;
        QTest::newRow("a compressed PCF whose tables start 400 MB in")
            << "lejos.pcf.gz"
            << "es demasiado grande: sus tablas empiezan más allá de los 64 MB que se leen.";
    }
    void errores()
    {
        QFETCH(QString, nombre);
        QFETCH(QString, motivo);
        QDir(m_dir.path()).mkdir(QStringLiteral("carpeta"));
        QFile::remove(m_dir.filePath(QStringLiteral("tubo")));
        QCOMPARE(
            ::mkfifo(QFile::encodeName(m_dir.filePath(QStringLiteral("tubo"))).constData(), 0600),
            0);
        escribir(QStringLiteral("texto.ttf"), "Esto no es una fuente.\n");
        escribir(QStringLiteral("vacio.bdf"), {});
        escribir(QStringLiteral("corta.bdf"), fuenteBdfDePrueba().left(300));
        escribir(QStringLiteral("fuera.pcf"), pcfConTablasEn(100000, 4096));
        escribir(QStringLiteral("fuera.pcf.gz"), gzip(pcfConTablasEn(100000, 4096)));
        escribir(QStringLiteral("lejos.pcf.gz"), gzip(pcfConTablasEn(400000000, 4096)));
        const QString ruta = m_dir.filePath(nombre);
        const Tipografia t = importacion::importar(ruta, mdlArchivos::caracteresEditables());
        QVERIFY2(t.error.contains(motivo), qPrintable(t.error));
        QVERIFY2(t.error.contains(QDir::toNativeSeparators(ruta)), qPrintable(t.error));
        QVERIFY(t.propuestas.isEmpty());
    }

    // Stored as "Grabar" stores them: a character the file holds keeps its record, a new one
    // goes after the last; a character the font lacks is passed over.
    void guardar()
    {
        const QString carpeta = m_dir.filePath(QStringLiteral("tipografias"));
        QVERIFY(QDir().mkpath(carpeta));
        const QString ruta = mdlArchivos::rutaArchivo(carpeta, QStringLiteral("f.ffg"));
        QVERIFY(writeFont(ruta, {{QStringLiteral("A"), glyphOf({1, 2, 3})},
                                 {QStringLiteral("b"), glyphOf({4})}}));
        Propuesta falta;
        falta.caracter = QStringLiteral("ñ");
        const QList<Propuesta> elegidas{diseno(QStringLiteral("b"), glyphOf({7, 8, 9})),
                                        diseno(QStringLiteral("C"), glyphOf({127, 65, 65})), falta};
        QCOMPARE(importacion::existentes(carpeta, QStringLiteral("f.ffg"), elegidas), 1);
        const importacion::Guardado g =
            importacion::guardar(carpeta, QStringLiteral("f.ffg"), elegidas);
        QCOMPARE(g.resultado, mdlArchivos::Resultado::Hecho);
        QCOMPARE(g.guardados, 2);
        QCOMPARE(QFileInfo(ruta).size(), 3 * shared::BytesRegistro);
        QCOMPARE(shared::BuscarCaracter(ruta, QStringLiteral("b")), 2);
        QCOMPARE(shared::BuscarCaracter(ruta, QStringLiteral("C")), 3);
        QCOMPARE(shared::BuscarCaracter(ruta, QStringLiteral("ñ")), 0);
        const auto leer = [&](const char *c) {
            return mdlArchivos::leerCaracter(carpeta, QStringLiteral("f.ffg"), QString::fromUtf8(c))
                .glifo;
        };
        QCOMPARE(leer("A"), glyphOf({1, 2, 3}));
        QCOMPARE(leer("b"), glyphOf({7, 8, 9}));
        QCOMPARE(leer("C"), glyphOf({127, 65, 65}));
        QCOMPARE(importacion::existentes(carpeta, QStringLiteral("f.ffg"), elegidas), 2);
    }

    // Storing stops at the first design that cannot be written, and says which.
    void guardarSeDetiene()
    {
        const QString carpeta = m_dir.filePath(QStringLiteral("solo"));
        QVERIFY(QDir().mkpath(carpeta));
        const QString ruta = mdlArchivos::rutaArchivo(carpeta, QStringLiteral("f.ffg"));
        QVERIFY(writeFont(ruta, {{QStringLiteral("A"), glyphOf({1})}}));
        const QList<Propuesta> elegidas{diseno(QStringLiteral("A"), glyphOf({5})),
                                        diseno(QStringLiteral("B"), glyphOf({6}))};
        importacion::Guardado g =
            importacion::guardar(carpeta, QStringLiteral("otra.ffg"), elegidas);
        QCOMPARE(g.resultado, mdlArchivos::Resultado::NoExiste);
        QCOMPARE(g.guardados, 0);
        QCOMPARE(g.caracter, QStringLiteral("A"));
        QVERIFY(QFile::setPermissions(ruta, QFile::ReadOwner | QFile::ReadUser));
        g = importacion::guardar(carpeta, QStringLiteral("f.ffg"), elegidas);
        QVERIFY(QFile::setPermissions(ruta, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser |
                                                QFile::WriteUser));
        QCOMPARE(g.resultado, mdlArchivos::Resultado::SoloLectura);
        QCOMPARE(g.guardados, 0);
        QVERIFY(!g.motivo.isEmpty());
        QCOMPARE(QFileInfo(ruta).size(), shared::BytesRegistro);
        QCOMPARE(
            mdlArchivos::leerCaracter(carpeta, QStringLiteral("f.ffg"), QStringLiteral("A")).glifo,
            glyphOf({1}));
    }
};

QTEST_GUILESS_MAIN(TestImportacion)
#include "test_importacion.moc"
