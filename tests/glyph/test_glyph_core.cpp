/*
 * Tests the glyph core: a drawing of 7 rows by 10 columns whose columns encode as 7-bit values (a
 * Glifo), its shift, mirror, rotate and invert transforms, the work-file routines in mdlArchivos
 * (naming, creating, planning and then doing a store, reading a character), the Dibujo model's
 * change signals and unsaved state, and the text and clipboard forms of a drawing. Most checks
 * pair a slot with its _data slot, which QtTest calls first to build the table of rows. File tests
 * build their fixture bytes in a QTemporaryDir with writeBytes and compare the bytes afterwards
 * with readBytes. Checks that could hang, or that need a limit set on the process, run in a child
 * through limite::enHijo and report back by exit code, where 0 means every step passed.
 */
#include "glyph/core/Dibujo.h"
#include "glyph/core/GlyphGrid.h"
#include "glyph/core/TextoDibujo.h"
#include "glyph/core/mdlArchivos.h"
#include "shared/core/Windows1252.h"
#include "tests/glyph/Grillas.h"
#include "tests/support/FontFixture.h"
#include "tests/support/LimiteDeArchivo.h"
#include "tests/support/TestFiles.h"

#include <QDir>
#include <QMimeData>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

using namespace glyph;
using shared::Glifo;

// Registers Glifo with Qt's meta-type system so it can be a QTest data column and be taken out
// again with QFETCH.
Q_DECLARE_METATYPE(Glifo)

namespace
{

// Counts the lit dots by adding each bool from at() as 0 or 1, over rows and columns numbered from
// 1 up to Filas and Columnas.
int lit(const GlyphGrid &g)
{
    int n = 0;
    for (int r = 1; r <= Filas; ++r) {
        for (int c = 1; c <= Columnas; ++c)
            n += g.at(r, c);
    }
    return n;
}

// What "Grabar" stores in the tests of the work file.
const Glifo kDrawn{126, 9, 9, 9, 126};

// Builds the bytes of one file record for a UTF-8 character and its column values. The optional
// that codificarRegistro returns is dereferenced as it stands, so callers pass only characters
// that encode.
QByteArray rec(const char *character, const Glifo &columns)
{
    return *shared::codificarRegistro({QString::fromUtf8(character), columns});
}

// Sets or clears both the owner and the user write flags and returns whether QFile::setPermissions
// succeeded, so callers wrap it in QVERIFY.
bool setOwnerWritable(const QString &path, bool writable)
{
    QFile::Permissions perms = QFile::permissions(path);
    perms.setFlag(QFileDevice::WriteOwner, writable);
    perms.setFlag(QFileDevice::WriteUser, writable);
    return QFile::setPermissions(path, perms);
}

// Applies f to its own copy of g n times in a row. With n of zero or less, g comes back unchanged.
template <typename F> GlyphGrid times(int n, F f, GlyphGrid g)
{
    while (n-- > 0)
        g = f(g);
    return g;
}

} // namespace

// Each private slot is one test. A slot named X_data fills the table of rows for slot X, which
// QtTest then runs once per row.
class TestGlyphCore : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Row r carries the weight 2^(r-1) in its column's value. For example, the top-left dot gives
    // 1 in column 1, and the dot in row 7 of column 10 gives 64 in the tenth value. In capital A,
    // column 1 has rows 2 to 7 lit, so 2+4+8+16+32+64 = 126, and column 2 has rows 1 and 4 lit, so
    // 1+8 = 9.
    void encoding_data()
    {
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<Glifo>("columns");
        QTest::newRow("empty") << QStringList{} << Glifo{};
        QTest::newRow("full") << QStringList(7, QStringLiteral("##########"))
                              << Glifo{127, 127, 127, 127, 127, 127, 127, 127, 127, 127};
        QTest::newRow("top-left") << QStringList{QStringLiteral("#")} << Glifo{1};
        QTest::newRow("bottom-right")
            << QStringList{"", "", "", "", "", "", QStringLiteral(".........#")}
            << Glifo{0, 0, 0, 0, 0, 0, 0, 0, 0, 64};
        QTest::newRow("capital A")
            << QStringList{".###.", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"}
            << Glifo{126, 9, 9, 9, 126};
    }
    // Checks both directions, so the encoding and the decoding each have to agree with the same
    // hand-drawn grid.
    void encoding()
    {
        QFETCH(QStringList, rows);
        QFETCH(Glifo, columns);
        QCOMPARE(glifoDeGrilla(drawn(rows)), columns);
        QCOMPARE(grillaDeGlifo(columns), drawn(rows));
    }

    // The seven flags run from the top row down with weights 1 to 64. For example, rows 1, 3, 5
    // and 7 give 1+4+16+64 = 85.
    void calcColWeights()
    {
        QCOMPARE(CalcCol(true, false, false, false, false, false, false), qint16(1));
        QCOMPARE(CalcCol(false, false, false, false, false, false, true), qint16(64));
        QCOMPARE(CalcCol(true, false, true, false, true, false, true), qint16(85));
    }

    // A stored column can hold any qint16, while the editor only makes 0 to 127. The rows expect
    // every value above 127 to light the whole column, and every negative value to light nothing.
    void storedValuesOutsideTheEditorsRange_data()
    {
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("litCells");
        QTest::newRow("127") << 127 << 7;
        QTest::newRow("128 lights all") << 128 << 7;
        QTest::newRow("200 lights all") << 200 << 7;
        QTest::newRow("32767") << 32767 << 7;
        QTest::newRow("-5 lights none") << -5 << 0;
        QTest::newRow("-32768") << -32768 << 0;
    }
    // The total count of 7 or 0 shows that no dot outside column 1 is lit. The loop then checks
    // that the lit dots are the seven of column 1.
    void storedValuesOutsideTheEditorsRange()
    {
        QFETCH(int, value);
        QFETCH(int, litCells);
        const GlyphGrid g = grillaDeGlifo(Glifo{qint16(value)});
        QCOMPARE(lit(g), litCells);
        for (int r = 1; r <= Filas; ++r)
            QCOMPARE(g.at(r, 1), litCells == 7);
    }

    // All 128 seven-bit patterns go through the tenth column, so every column value survives a
    // trip out to a grid and back.
    void everyColumnValueRoundTrips()
    {
        for (int v = 0; v <= 127; ++v) {
            const Glifo glyph{0, 0, 0, 0, 0, 0, 0, 0, 0, qint16(v)};
            QCOMPARE(glifoDeGrilla(grillaDeGlifo(glyph)), glyph);
        }
    }

    // A dot pushed off one edge comes back on the opposite edge: row 1 moved up lands in row 7,
    // and column 10 moved right lands in column 1. Each opposite shift undoes the other.
    void shiftsWrapRound()
    {
        const GlyphGrid topRow = drawn({QStringLiteral("#.........")});
        QCOMPARE(desplazarArriba(topRow), drawn({"", "", "", "", "", "", QStringLiteral("#")}));
        QCOMPARE(desplazarAbajo(desplazarArriba(topRow)), topRow);
        const GlyphGrid lastCol = drawn({"", "", QStringLiteral(".........#")});
        QCOMPARE(desplazarDerecha(lastCol), drawn({"", "", QStringLiteral("#")}));
        QCOMPARE(desplazarIzquierda(desplazarDerecha(lastCol)), lastCol);
        // Column-value view: shifting down is a 7-bit left rotation of every column.
        const GlyphGrid g = randomGrid(7);
        // Worked example: a column of 65 (rows 1 and 7) gives ((130 & 126) | 1) = 3 after a shift
        // down, so row 7 wraps to row 1 and row 1 moves to row 2. The mask of 126 drops the bit
        // carried out of row 7.
        const Glifo before = glifoDeGrilla(g), after = glifoDeGrilla(desplazarAbajo(g));
        for (int c = 0; c < Columnas; ++c)
            QCOMPARE(after[c], qint16(((before[c] << 1) & 126) | (before[c] >> 6)));
    }

    // Each seed gives one grid from randomGrid, so the properties below are checked on five
    // different drawings.
    void transformProperties_data()
    {
        QTest::addColumn<quint32>("seed");
        for (quint32 seed : {1u, 2u, 3u, 42u, 1000u})
            QTest::newRow(qPrintable(QString::number(seed))) << seed;
    }
    // Shifts return to the start after 7 steps down or up and after 10 steps sideways. Each mirror
    // undoes itself, four left turns make a full circle, and a right turn undoes a left turn. No
    // transform changes how many dots are lit.
    void transformProperties()
    {
        QFETCH(quint32, seed);
        const GlyphGrid g = randomGrid(seed);
        QCOMPARE(times(7, desplazarArriba, g), g);
        QCOMPARE(times(7, desplazarAbajo, g), g);
        QCOMPARE(times(10, desplazarIzquierda, g), g);
        QCOMPARE(times(10, desplazarDerecha, g), g);
        QCOMPARE(reflejoHorizontal(reflejoHorizontal(g)), g);
        QCOMPARE(reflejoVertical(reflejoVertical(g)), g);
        QCOMPARE(times(4, rotarIzquierda, g), g);
        QCOMPARE(rotarDerecha(rotarIzquierda(g)), g);
        for (auto f : {desplazarArriba, desplazarAbajo, desplazarIzquierda, desplazarDerecha,
                       reflejoHorizontal, reflejoVertical, rotarIzquierda, rotarDerecha})
            QCOMPARE(lit(f(g)), lit(g));
        // Row 4 is the middle of seven rows, so the vertical mirror has to leave it as it is. Only
        // its first seven dots are checked here, because r is used as the column.
        for (int r = 1; r <= Filas; ++r) {
            QCOMPARE(reflejoVertical(g).at(4, r), g.at(4, r));
            // The turns only act on the 7 by 7 square of columns 1 to 7, so columns 8 to 10 have
            // to come through untouched.
            for (int c = 8; c <= 10; ++c) {
                QCOMPARE(rotarIzquierda(g).at(r, c), g.at(r, c));
                QCOMPARE(rotarDerecha(g).at(r, c), g.at(r, c));
            }
            for (int c = 1; c <= 7; ++c) {
                // The left turn puts old dot (c, 8-r) at (r, c). For example, new (1,1) comes from
                // old (1,7), so the square's top-right corner moves to its top-left corner, which
                // is a turn against the clock. The right turn maps the other way: new (1,1) comes
                // from old (7,1).
                QCOMPARE(rotarIzquierda(g).at(r, c), g.at(c, 8 - r));
                QCOMPARE(rotarDerecha(g).at(r, c), g.at(8 - c, r));
            }
            // The horizontal mirror spans all ten columns, so column c swaps with column 11-c, for
            // example 1 with 10 and 5 with 6.
            for (int c = 1; c <= Columnas; ++c)
                QCOMPARE(reflejoHorizontal(g).at(r, c), g.at(r, 11 - c));
        }
        // The negative: every dot the other way round, and twice the drawing again.
        QCOMPARE(invertir(invertir(g)), g);
        // Of the 70 dots, inverting lights exactly the ones that were dark.
        QCOMPARE(lit(invertir(g)), Filas * Columnas - lit(g));
        for (int r = 1; r <= Filas; ++r) {
            for (int c = 1; c <= Columnas; ++c)
                QCOMPARE(invertir(g).at(r, c), !g.at(r, c));
        }
        // A grid that is all dark or all lit is the same under every shift, mirror and turn, and
        // inverting one gives the other.
        for (bool on : {false, true}) {
            const GlyphGrid flat = GlyphGrid::filled(on);
            QCOMPARE(invertir(flat), GlyphGrid::filled(!on));
            for (auto f : {desplazarArriba, desplazarAbajo, desplazarIzquierda, desplazarDerecha,
                           reflejoHorizontal, reflejoVertical, rotarIzquierda, rotarDerecha})
                QCOMPARE(f(flat), flat);
        }
    }

    // A bar down column 1 lies along row 7 after a left turn and along row 1 after a right turn,
    // which shows which way each one turns.
    void rotationsOfABar()
    {
        const QStringList bar(7, QStringLiteral("#"));
        QCOMPARE(rotarIzquierda(drawn(bar)),
                 drawn({"", "", "", "", "", "", QStringLiteral("#######")}));
        QCOMPARE(rotarDerecha(drawn(bar)), drawn({QStringLiteral("#######")}));
        // A glyph spanning columns 6 to 9: only its part in columns 6 and 7 turns.
        const GlyphGrid span = drawn({QStringLiteral(".....####")});
        QCOMPARE(rotarIzquierda(span), drawn({QStringLiteral("#......##"), QStringLiteral("#")}));
        // The mirror's axis is the middle of the whole grid.
        QCOMPARE(reflejoHorizontal(drawn({QStringLiteral("##.#.")})),
                 drawn({QStringLiteral("......#.##")}));
    }

    // The editable characters come in a fixed order of 121: 27 lower-case letters with ñ at 14, 27
    // capitals with Ñ at 41, 20 accented vowels, 10 digits and 37 signs. None repeats, and each
    // must encode to exactly one Windows-1252 byte.
    void characterList()
    {
        const QStringList list = mdlArchivos::caracteresEditables();
        QCOMPARE(list.size(), 121);
        QCOMPARE(list.at(0), QStringLiteral("a"));
        QCOMPARE(list.at(14), QStringLiteral("ñ"));
        QCOMPARE(list.at(26), QStringLiteral("z"));
        QCOMPARE(list.at(27), QStringLiteral("A"));
        QCOMPARE(list.at(41), QStringLiteral("Ñ"));
        QCOMPARE(list.at(53), QStringLiteral("Z"));
        QCOMPARE(list.mid(54, 20).join(QString()), QStringLiteral("áéíóúàèìòùâêîôûäëïöü"));
        QCOMPARE(list.mid(74, 10).join(QString()), QStringLiteral("0123456789"));
        QCOMPARE(list.mid(84).join(QString()),
                 QStringLiteral(".,;:\"'¡!¿?<>#$%&/\\()[]{}=+-_*º|@€çÇ~^"));
        QCOMPARE(QSet<QString>(list.begin(), list.end()).size(), 121);
        for (const QString &ch : list) {
            const auto bytes = shared::toWindows1252(ch);
            QVERIFY2(bytes && bytes->size() == 1, qPrintable(ch));
        }
    }

    // Each row gives what the user typed, the file name that results, and the extension reported
    // as refused, where empty means none. "latin.fg" and "a.b" get .ffg appended, while
    // "latin.txt" and "latin.FFG" keep their names and report the extension as refused, so the
    // match on ffg depends on case.
    void nameRule_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("refused");
        QTest::newRow("empty") << ""
                               << ""
                               << "";
        QTest::newRow("latin") << "latin"
                               << "latin.ffg"
                               << "";
        QTest::newRow("ab") << "ab"
                            << "ab.ffg"
                            << "";
        QTest::newRow("a.b") << "a.b"
                             << "a.b.ffg"
                             << "";
        QTest::newRow("latin.ffg") << "latin.ffg"
                                   << "latin.ffg"
                                   << "";
        QTest::newRow("latin.fg") << "latin.fg"
                                  << "latin.fg.ffg"
                                  << "";
        QTest::newRow("latin.txt") << "latin.txt"
                                   << "latin.txt"
                                   << "txt";
        QTest::newRow("latin.FFG") << "latin.FFG"
                                   << "latin.FFG"
                                   << "FFG";
        QTest::newRow(".ffg alone") << ".ffg"
                                    << ".ffg"
                                    << "";
        QTest::newRow("ñandú") << "ñandú"
                               << "ñandú.ffg"
                               << "";
    }
    // Only the two fields of the rule's result are checked: the name used and the refused
    // extension.
    void nameRule()
    {
        QFETCH(QString, typed);
        QFETCH(QString, name);
        QFETCH(QString, refused);
        const auto regla = mdlArchivos::aplicarReglaNombre(typed);
        QCOMPARE(regla.nombre, name);
        QCOMPARE(regla.extensionErronea, refused);
    }

    // Checks the outcomes of creating a work file. An empty name gives FaltaNombre. A new name
    // makes an empty file. An existing file gives YaExiste and keeps its bytes. A folder, a name
    // with path parts, "." or "..", or a folder that does not exist all give NoSePuedeCrear. The
    // check after the loop shows that nothing was written outside the folder.
    void createFile()
    {
        QTemporaryDir dir;
        using mdlArchivos::Resultado;
        QCOMPARE(mdlArchivos::crearArchivo(dir.path(), QString()), Resultado::FaltaNombre);
        QCOMPARE(mdlArchivos::crearArchivo(dir.path(), QStringLiteral("nueva.ffg")),
                 Resultado::Hecho);
        QCOMPARE(QFileInfo(dir.filePath(QStringLiteral("nueva.ffg"))).size(), 0);
        QVERIFY(
            writeBytes(dir.filePath(QStringLiteral("llena.ffg")), QByteArray("\x01\x00\x41", 3)));
        QCOMPARE(mdlArchivos::crearArchivo(dir.path(), QStringLiteral("llena.ffg")),
                 Resultado::YaExiste);
        QCOMPARE(readBytes(dir.filePath(QStringLiteral("llena.ffg"))),
                 QByteArray("\x01\x00\x41", 3));
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("carpeta.ffg")));
        for (const char *bad : {"carpeta.ffg", "../fuera.ffg", "sub/x.ffg", "..", "."})
            QCOMPARE(mdlArchivos::crearArchivo(dir.path(), QString::fromLatin1(bad)),
                     Resultado::NoSePuedeCrear);
        QVERIFY(!QFileInfo::exists(QDir(dir.path()).filePath(QStringLiteral("../fuera.ffg"))));
        QCOMPARE(mdlArchivos::crearArchivo(dir.filePath(QStringLiteral("no-such")),
                                           QStringLiteral("x.ffg")),
                 Resultado::NoSePuedeCrear);
    }

    // "Grabar": where the character goes, and what the file holds after it is written.
    void store_data()
    {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QString>("character");
        QTest::addColumn<int>("planned");   // Resultado of the plan
        QTest::addColumn<int>("record");    // where it goes, when planned
        QTest::addColumn<bool>("existing"); // the user is asked before it is overwritten
        QTest::addColumn<int>("written");   // Resultado of the write
        QTest::addColumn<QByteArray>("after");
        using R = mdlArchivos::Resultado;
        // Records are 24 bytes: old, a, A and b carry the glyph {9, 9}, and drawn is the record
        // that storing kDrawn under "A" should leave. The bad record is one the rows below expect
        // to be judged malformed, and full is MaxRegistros records of zero bytes.
        const Glifo old{9, 9};
        const QByteArray a = rec("a", old), A = rec("A", old), b = rec("b", old);
        const QByteArray drawn = rec("A", kDrawn), zero(shared::BytesRegistro, '\0');
        const QByteArray bad = fromHex("04 00") + QByteArray(22, 'x');
        const QByteArray full = QByteArray(shared::MaxRegistros * shared::BytesRegistro, '\0');
        auto row = [](const char *name, const QByteArray &before, const QString &character,
                      R planned, int record, bool existing, R written, const QByteArray &after) {
            QTest::newRow(name) << before << character << int(planned) << record << existing
                                << int(written) << after;
        };
        // Records are numbered from 1. A character already in the file is overwritten where it
        // stands, and one that is absent is appended after the last record.
        row("empty file: record 1, 24 bytes", {}, "A", R::Hecho, 1, false, R::Hecho, drawn);
        row("another character: appended", a, "A", R::Hecho, 2, false, R::Hecho, a + drawn);
        row("stored again: in place", a + A + b, "A", R::Hecho, 2, true, R::Hecho, a + drawn + b);
        // A record of zero bytes is neither a match nor room to reuse: in both of these rows "A"
        // lands in record 2, behind it.
        row("a zero record is skipped", zero + A, "A", R::Hecho, 2, true, R::Hecho, zero + drawn);
        row("a zero record is not free room", zero, "A", R::Hecho, 2, false, R::Hecho,
            zero + drawn);
        // A malformed record met before the character stops the plan, and grabar then passes that
        // result on and leaves the file alone. A malformed record after the character is never
        // reached.
        row("malformed before the character", a + bad + A, "A", R::FormatoInadecuado, 0, false,
            R::FormatoInadecuado, a + bad + A);
        row("malformed, character absent", a + bad, "A", R::FormatoInadecuado, 0, false,
            R::FormatoInadecuado, a + bad);
        row("character before a malformed record", A + bad, "A", R::Hecho, 1, true, R::Hecho,
            drawn + bad);
        // The plan still names record MaxRegistros + 1. It is the write that refuses with Lleno,
        // and the file keeps its size.
        row("full file: no new record", full, "A", R::Hecho, shared::MaxRegistros + 1, false,
            R::Lleno, full);
        // In a full file, a character that is already there can still be rewritten in place,
        // because no new record is needed.
        const QByteArray fullWithA = full.left(full.size() - shared::BytesRegistro) + A;
        row("full file: its characters can still change", fullWithA, "A", R::Hecho,
            shared::MaxRegistros, true, R::Hecho,
            full.left(full.size() - shared::BytesRegistro) + drawn);
        // "Ω" has no Windows-1252 byte. The plan succeeds, but the write fails with
        // NoSePuedeEscribir and leaves the file as it was.
        row("no Windows-1252 form", a, "Ω", R::Hecho, 2, false, R::NoSePuedeEscribir, a);
    }
    // grabar is called even when the plan failed, so the table can check that it passes on the
    // plan's own result. The record and existente fields are only checked when the plan succeeded.
    void store()
    {
        QFETCH(QByteArray, before);
        QFETCH(QString, character);
        QFETCH(int, planned);
        QFETCH(int, record);
        QFETCH(bool, existing);
        QFETCH(int, written);
        QFETCH(QByteArray, after);
        QTemporaryDir dir;
        QVERIFY(writeBytes(dir.filePath(QStringLiteral("f.ffg")), before));
        const mdlArchivos::PlanGrabar plan =
            mdlArchivos::planGrabar(dir.path(), QStringLiteral("f.ffg"), character);
        QCOMPARE(int(plan.resultado), planned);
        if (plan.resultado == mdlArchivos::Resultado::Hecho) {
            QCOMPARE(plan.registro, record);
            QCOMPARE(plan.existente, existing);
        }
        // Planning reads only.
        QCOMPARE(readBytes(dir.filePath(QStringLiteral("f.ffg"))), before);
        QCOMPARE(int(mdlArchivos::grabar(plan, kDrawn)), written);
        QCOMPARE(readBytes(dir.filePath(QStringLiteral("f.ffg"))), after);
    }

    // "Leer": the glyph found, or why there is none.
    void read_data()
    {
        // The "-" in the file column means no file is written, which gives the case of a missing
        // file.
        QTest::addColumn<QByteArray>("file"); // "-": no file
        QTest::addColumn<QString>("character");
        QTest::addColumn<int>("outcome");
        QTest::addColumn<Glifo>("glyph");
        using R = mdlArchivos::Resultado;
        // The bad record here is 2 header bytes plus 22 zero bytes, so it keeps the 24-byte size
        // but is expected to read as malformed.
        const QByteArray zero(shared::BytesRegistro, '\0'), bad = fromHex("03 00") + zero.left(22);
        const QByteArray a = rec("a", {1}), A = rec("A", kDrawn);
        auto row = [](const char *name, const QByteArray &file, const QString &character, R outcome,
                      const Glifo &glyph = {}) {
            QTest::newRow(name) << file << character << int(outcome) << glyph;
        };
        // Zero records are skipped, and the first record that matches wins. A malformed record
        // only matters if it comes before the match. Rows that fail leave the glyph at its
        // default, which is empty.
        row("found after a zero record", zero + a + A, "A", R::Hecho, kDrawn);
        row("the first of two records wins", A + rec("A", {5}), "A", R::Hecho, kDrawn);
        row("character before a malformed record", A + bad, "A", R::Hecho, kDrawn);
        row("malformed before the character", a + bad + A, "A", R::FormatoInadecuado);
        row("absent", a, "A", R::NoEstaElCaracter);
        row("empty file", {}, "a", R::NoEstaElCaracter);
        row("missing file", "-", "a", R::NoExiste);
    }
    // Besides the outcome and the glyph, the last check shows that reading never creates the file
    // when it was missing.
    void read()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, character);
        QFETCH(int, outcome);
        QFETCH(Glifo, glyph);
        QTemporaryDir dir;
        const QString p = dir.filePath(QStringLiteral("f.ffg"));
        if (file != "-")
            QVERIFY(writeBytes(p, file));
        const mdlArchivos::Lectura lectura =
            mdlArchivos::leerCaracter(dir.path(), QStringLiteral("f.ffg"), character);
        QCOMPARE(int(lectura.resultado), outcome);
        QCOMPARE(lectura.glifo, glyph);
        QCOMPARE(QFileInfo::exists(p), file != "-");
    }

    // A work file that exists but is not a regular file stops both, without being opened: a
    // named pipe is not waited on (the checks run in a child that a hang would get killed).
    void workFileThatCannotBeOpened_data()
    {
        QTest::addColumn<QString>("carpeta"); // "": the test's folder
        QTest::addColumn<QString>("nombre");
        QTest::newRow("folder") << ""
                                << "carpeta.ffg";
        QTest::newRow("named pipe") << ""
                                    << "tuberia.ffg";
        QTest::newRow("/dev/zero") << "/dev"
                                   << "zero";
    }
    // The folder and the named pipe are made on every row, so each row finds both. An empty
    // carpeta means the test's own folder. The pipe is opened by no one, so any call that opened
    // it would block.
    void workFileThatCannotBeOpened()
    {
        QFETCH(QString, carpeta);
        QFETCH(QString, nombre);
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("carpeta.ffg")));
        QVERIFY(::mkfifo(QFile::encodeName(dir.filePath(QStringLiteral("tuberia.ffg"))), 0644) ==
                0);
        if (carpeta.isEmpty())
            carpeta = dir.path();
        const QString ruta = mdlArchivos::rutaArchivo(carpeta, nombre);
        // Each step that fails returns its own number, so a failing code names which call
        // misbehaved. The steps need every entry point to report the path as Inaccesible or to
        // refuse it.
        const int code = limite::enHijo(
            [&] {
                using mdlArchivos::Resultado;
                const QString a = QStringLiteral("a");
                if (mdlArchivos::ExisteArchivo(ruta) != Resultado::Inaccesible)
                    return 1;
                if (mdlArchivos::planGrabar(carpeta, nombre, a).resultado != Resultado::Inaccesible)
                    return 2;
                if (mdlArchivos::leerCaracter(carpeta, nombre, a).resultado !=
                    Resultado::Inaccesible)
                    return 3;
                // chequearFuente and probarLectura have to give the same verdict on the same path.
                if (shared::chequearFuente(ruta) != shared::probarLectura(ruta))
                    return 4;
                // The strip helper has to give one empty optional for the single character asked
                // for, rather than read anything.
                if (mdlArchivos::glifosDelArchivo(ruta, {a}) != QList<std::optional<Glifo>>(1))
                    return 5;
                if (mdlArchivos::crearArchivo(carpeta, nombre) == Resultado::Hecho)
                    return 6;
                return 0;
            },
            -1, 10);
        QCOMPARE(code, 0);
    }

    // Glifora stores like Pasacor: a font folder or work file without its owner's write
    // permission is left as it is, even by root, who could write it anyway.
    void readOnlyIsRefused_data()
    {
        QTest::addColumn<QString>("readOnly");  // "carpeta" or "archivo"
        QTest::addColumn<QString>("operacion"); // "Crear", or "Grabar" and the character
        QTest::addColumn<QString>("caracter");
        QTest::newRow("create, read-only folder") << "carpeta"
                                                  << "Crear"
                                                  << "";
        QTest::newRow("store in place, read-only file") << "archivo"
                                                        << "Grabar"
                                                        << "a";
        QTest::newRow("append, read-only file") << "archivo"
                                                << "Grabar"
                                                << "b";
        QTest::newRow("store in place, read-only folder") << "carpeta"
                                                          << "Grabar"
                                                          << "a";
        QTest::newRow("append, read-only folder") << "carpeta"
                                                  << "Grabar"
                                                  << "b";
    }
    void readOnlyIsRefused()
    {
        QFETCH(QString, readOnly);
        QFETCH(QString, operacion);
        QFETCH(QString, caracter);
        QTemporaryDir dir;
        const QString carpeta = dir.filePath(QStringLiteral("tipografias"));
        QVERIFY(QDir().mkdir(carpeta));
        const QString archivo = carpeta + QStringLiteral("/f.ffg");
        const QByteArray antes = rec("a", {1, 2, 3});
        QVERIFY(writeBytes(archivo, antes));
        // Only the folder or only the file loses its owner's write permission, as the row chooses.
        const QString hecho = readOnly == QLatin1String("carpeta") ? carpeta : archivo;
        QVERIFY(setOwnerWritable(hecho, false));

        using mdlArchivos::Resultado;
        Resultado resultado = Resultado::Hecho;
        QString motivo;
        if (operacion == QLatin1String("Crear")) {
            resultado = mdlArchivos::crearArchivo(carpeta, QStringLiteral("nueva.ffg"));
        } else {
            const mdlArchivos::PlanGrabar plan =
                mdlArchivos::planGrabar(carpeta, QStringLiteral("f.ffg"), caracter);
            QCOMPARE(plan.resultado, Resultado::Hecho);
            // The motivo string receives the reason for the refusal, which is checked against the
            // part made read-only.
            resultado = mdlArchivos::grabar(plan, kDrawn, &motivo);
        }
        // Write permission is restored before any comparison, so a failing QCOMPARE does not leave
        // a read-only path behind for QTemporaryDir to remove.
        QVERIFY(setOwnerWritable(hecho, true));
        QCOMPARE(resultado, Resultado::SoloLectura);
        if (operacion != QLatin1String("Crear"))
            QCOMPARE(motivo, readOnly == QLatin1String("carpeta")
                                 ? QStringLiteral("su carpeta es de solo lectura")
                                 : QStringLiteral("el archivo es de solo lectura"));
        QCOMPARE(readBytes(archivo), antes);
        // Afterwards the folder holds only f.ffg, so a refused store or create leaves no new file
        // in it.
        QCOMPARE(limite::nombres(carpeta), QStringList{"f.ffg"});
        // A read-only refusal is not counted as a fault of the name that was typed.
        QVERIFY(!mdlArchivos::esDelNombre(resultado));
    }

    // A store whose write fails (here under a file-size limit, in a child) says so, and the
    // work file stays whole.
    void failedStoreKeepsTheFile()
    {
        // The file gets 60 records, for '!' up to '!'+59, each holding the single column value i.
        // "ñ" is not among them, so the plan appends.
        QTemporaryDir dir;
        const QString archivo = dir.filePath(QStringLiteral("f.ffg"));
        QByteArray antes;
        for (int i = 0; i < 60; ++i)
            antes += *shared::codificarRegistro({QString(QChar(u'!' + i)), {qint16(i)}});
        QVERIFY(writeBytes(archivo, antes));
        const mdlArchivos::PlanGrabar plan =
            mdlArchivos::planGrabar(dir.path(), QStringLiteral("f.ffg"), QStringLiteral("ñ"));
        QCOMPARE(plan.resultado, mdlArchivos::Resultado::Hecho);
        // The child returns 1 when grabar gives any result other than NoSePuedeEscribir, and 2
        // when the reason text is not the one for a full disk or a size limit.
        const int code = limite::enHijo(
            [&] {
                QString motivo;
                const auto r = mdlArchivos::grabar(plan, kDrawn, &motivo);
                if (r != mdlArchivos::Resultado::NoSePuedeEscribir)
                    return 1;
                return motivo ==
                               QStringLiteral("el disco está lleno o se superó el tamaño permitido")
                           ? 0
                           : 2;
            },
            1000);
        QCOMPARE(code, 0);
        // After the failed write the parent finds the old bytes and no other file, so the store
        // does not leave a half-written result.
        QCOMPARE(readBytes(archivo), antes);
        QCOMPARE(limite::nombres(dir.path()), QStringList{"f.ffg"});
    }

    // An empty file and a first record of zero bytes both count as readable fonts. Plain text and
    // a malformed first record are both reported as Malformado.
    void checkChosenFile_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("outcome");
        using F = shared::FalloLectura;
        QTest::newRow("empty") << QByteArray() << int(F::Ninguno);
        QTest::newRow("00 00") << QByteArray(24, '\0') << int(F::Ninguno);
        QTest::newRow("01 00") << fromHex("01 00 41") + QByteArray(21, '\0') << int(F::Ninguno);
        QTest::newRow("03 00") << fromHex("03 00") + QByteArray(22, '\0') << int(F::Malformado);
        QTest::newRow("text file")
            << QByteArray("hola, esto no es una fuente\n") << int(F::Malformado);
        // Only the first record is checked.
        QTest::newRow("bad second record")
            << QByteArray(24, '\0') + fromHex("09 00") << int(F::Ninguno);
    }
    // Every row also checks that a name with no file behind it gives NoExiste.
    void checkChosenFile()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, outcome);
        QTemporaryDir dir;
        const QString p = dir.filePath(QStringLiteral("f.ffg"));
        QVERIFY(writeBytes(p, bytes));
        QCOMPARE(int(shared::chequearFuente(p)), outcome);
        QCOMPARE(shared::chequearFuente(dir.filePath(QStringLiteral("none.ffg"))),
                 shared::FalloLectura::NoExiste);
    }

    // The drawing announces every change of its grid, and only those.
    void drawingAnnouncesItsChanges()
    {
        // cambios counts each cambiado signal, so each count below shows whether the step before
        // it really changed the grid.
        Dibujo dibujo;
        QSignalSpy cambios(&dibujo, &Dibujo::cambiado);
        dibujo.set(2, 3, true);
        QCOMPARE(dibujo.grid(), drawn({"", "..#"}));
        QCOMPARE(cambios.size(), 1);
        // Setting a dot to the value it already has sends no signal, so the count only rises with
        // cambiar(0), which clears the grid.
        dibujo.set(2, 3, true);
        dibujo.cambiar(0);
        QCOMPARE(dibujo.grid(), GlyphGrid());
        QCOMPARE(cambios.size(), 2);
        // Shifting a blank grid sends no signal. cambiar(5) then lights every dot, which makes the
        // third change.
        dibujo.transformar(desplazarArriba); // a blank grid stays blank
        dibujo.cambiar(5);
        QCOMPARE(dibujo.grid(), GlyphGrid::filled(true));
        QCOMPARE(cambios.size(), 3);
        // Turning a full grid, and then cambiar(1), leave it as it is, so neither one signals.
        // Inverting then blanks it, which makes the fourth change.
        dibujo.transformar(rotarIzquierda);
        dibujo.cambiar(1);
        QCOMPARE(cambios.size(), 3);
        dibujo.transformar(invertir);
        QCOMPARE(dibujo.grid(), GlyphGrid());
        QCOMPARE(cambios.size(), 4);
        dibujo.leer(kDrawn);
        QCOMPARE(dibujo.glifo(), kDrawn);
        QCOMPARE(cambios.size(), 5);
        // Reading the same glyph again, or setting the grid to itself, changes nothing, so the
        // count stays at 5.
        dibujo.leer(kDrawn);
        dibujo.setGrid(dibujo.grid());
        QCOMPARE(cambios.size(), 5);
    }

    // Whether closing asks: the drawing differs from the one last read or stored, and is not
    // blank. Each step changes the drawing or marks it, and then is asked.
    void drawingKnowsWhetherItIsStored()
    {
        Dibujo dibujo;
        const GlyphGrid a = grillaDeGlifo(kDrawn), punto = drawn({"#"});
        QVERIFY(!dibujo.sinGrabar()); // blank at start
        dibujo.setGrid(punto);
        QVERIFY(dibujo.sinGrabar());
        dibujo.setGrid(GlyphGrid()); // back to blank: no drawing to lose
        QVERIFY(!dibujo.sinGrabar());
        dibujo.leer(kDrawn);
        QVERIFY(!dibujo.sinGrabar());
        // The shifts wrap, so moving right and then left gives back exactly the glyph that was
        // read, and the drawing again counts as stored.
        dibujo.transformar(desplazarDerecha);
        QVERIFY(dibujo.sinGrabar());
        dibujo.transformar(desplazarIzquierda); // back to what was read
        QVERIFY(!dibujo.sinGrabar());
        dibujo.cambiar(0); // a blank grid loses nothing, even after a read
        QVERIFY(!dibujo.sinGrabar());
        dibujo.setGrid(punto);
        QVERIFY(dibujo.sinGrabar());
        dibujo.alDia(); // stored
        QVERIFY(!dibujo.sinGrabar());
        dibujo.setGrid(a); // what was read before the store is not the measure any more
        QVERIFY(dibujo.sinGrabar());
    }

    void copyAndPasteOfTheDrawing()
    {
        Dibujo dibujo;
        dibujo.leer(kDrawn);
        // A copy carries two forms: the text from dibujoComoTexto, and exact data of all ten
        // column values in decimal, separated by spaces.
        const std::unique_ptr<QMimeData> copia = dibujo.copia(QStringLiteral("A"));
        QCOMPARE(copia->text(), dibujoComoTexto(dibujo.grid(), QStringLiteral("A")));
        QCOMPARE(copia->data(QString::fromLatin1(kTipoMimeDibujo)),
                 QByteArray("126 9 9 9 126 0 0 0 0 0"));

        // The exact copy wins over its text; a broken one leaves the text to be read.
        Dibujo otro;
        QSignalSpy cambios(&otro, &Dibujo::cambiado);
        QMimeData datos;
        datos.setText(QStringLiteral("#"));
        datos.setData(QString::fromLatin1(kTipoMimeDibujo),
                      copia->data(QString::fromLatin1(kTipoMimeDibujo)));
        // An empty string back from pegar means the paste was accepted. The exact data is taken
        // even though the text beside it says "#".
        QCOMPARE(otro.pegar(&datos), QString());
        QCOMPARE(otro.grid(), dibujo.grid());
        // Data with only three values is refused as an exact copy, so the text "#" is read
        // instead. That second paste makes the second change.
        datos.setData(QString::fromLatin1(kTipoMimeDibujo), "1 2 3");
        QCOMPARE(otro.pegar(&datos), QString());
        QCOMPARE(otro.grid(), drawn({"#"}));
        QCOMPARE(cambios.size(), 2);
        // Pasting is not storing: the drawing still asks on closing.
        QVERIFY(otro.sinGrabar());

        // Refused: nothing on the clipboard, or text that is no drawing. The drawing stays.
        const auto refused = [&](const QMimeData *d, const QString &motivo) {
            QCOMPARE(otro.pegar(d), motivo);
            QCOMPARE(otro.grid(), drawn({"#"}));
        };
        const QString vacio = QStringLiteral("El portapapeles no tiene un dibujo para pegar.");
        // A missing QMimeData and text made only of blanks give the same message that there is
        // nothing to paste.
        refused(nullptr, vacio);
        QMimeData blanco;
        blanco.setText(QStringLiteral(" \n\t"));
        refused(&blanco, vacio);
        QMimeData ancho;
        ancho.setText(QStringLiteral("###########"));
        refused(&ancho, QStringLiteral("El texto pegado tiene 11 columnas; el dibujo admite 10."));
        // The count of changes is still 2, so no refused paste signalled.
        QCOMPARE(cambios.size(), 2);
    }

    void glyphsOfAFileForTheStrip()
    {
        QTemporaryDir dir;
        const QString p = dir.filePath(QStringLiteral("f.ffg"));
        // The font file holds "a", an entry with an empty character and no columns, and "A". A
        // malformed record then follows, and "b" after it.
        const Glifo a{1, 2, 3}, capitalA{126, 9, 9, 9, 126}, b{5};
        QVERIFY(writeFont(
            p, {{QStringLiteral("a"), a}, {QString(), {}}, {QStringLiteral("A"), capitalA}}));
        // A malformed record hides what stands after it, as reading the character would refuse it.
        QVERIFY(writeBytes(p, readBytes(p) + fromHex("05 00") + QByteArray(22, '\0') +
                                  *shared::codificarRegistro({QStringLiteral("b"), b})));
        const QStringList caracteres = {"A", "z", "a", "b"};
        using G = std::optional<Glifo>;
        // Results come back in the order asked. "z" was never stored, and "b" stands behind the
        // malformed record, so both are empty.
        QCOMPARE(mdlArchivos::glifosDelArchivo(p, caracteres),
                 (QList<G>{capitalA, std::nullopt, a, std::nullopt}));
        const QString missing = dir.filePath(QStringLiteral("falta.ffg"));
        // A missing file gives one empty optional for each of the four characters, and it is not
        // created.
        QCOMPARE(mdlArchivos::glifosDelArchivo(missing, caracteres), QList<G>(4));
        QVERIFY(!QFileInfo::exists(missing));
    }

    // From these rows, the text form has a "== c" line when there is a character, and then seven
    // rows that all have the width of the rightmost lit column, with at least 1. Lit dots are '#'
    // and dark ones '.'. For example, a dot in column 4 gives rows four wide.
    void drawingAsTextRoundTrips_data()
    {
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QString>("character");
        QTest::addColumn<QString>("text");
        const auto row = [](const char *name, const QStringList &rows, const char *character,
                            const char *text) {
            QTest::newRow(name) << rows << QString::fromUtf8(character) << QString::fromUtf8(text);
        };
        row("capital A", {".###.", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"}, "A",
            "== A\n.###.\n#...#\n#...#\n#####\n#...#\n#...#\n#...#\n");
        // A blank drawing is one dark column, as narrow as a source's glyph can be.
        row("blank, no character", {}, "", ".\n.\n.\n.\n.\n.\n.\n");
        row("full width", {"#........#", "", "", "", "", "", ".........#"}, "ñ",
            "== ñ\n#........#\n..........\n..........\n..........\n..........\n..........\n"
            ".........#\n");
        row("starting in column 3", {"", "", "", "..##"}, ";",
            "== ;\n....\n....\n....\n..##\n....\n....\n....\n");
        row("filled", QStringList(7, "##########"), "",
            "##########\n##########\n##########\n##########\n##########\n##########\n"
            "##########\n");
    }
    // The text has to parse back, without an error, into the same grid, which also holds for the
    // exact data form.
    void drawingAsTextRoundTrips()
    {
        QFETCH(QStringList, rows);
        QFETCH(QString, character);
        QFETCH(QString, text);
        const GlyphGrid g = drawn(rows);
        QCOMPARE(dibujoComoTexto(g, character), text);
        QString error;
        QCOMPARE(dibujoDeTexto(text, &error), std::optional(g));
        QCOMPARE(error, QString());
        // The exact copy beside the text gives the same drawing.
        QCOMPARE(dibujoDeDatos(dibujoComoDatos(g)), std::optional(g));
    }

    // A design copied from Glifora goes into a font's source as it is, and a source's design
    // pastes back whole.
    void copiedDrawingGoesIntoAFontSource()
    {
        // The source joins a comment line, a blank line and the two designs. The text of each
        // design ends in a newline, so the added "\n" leaves a blank line between them.
        const GlyphGrid a = grillaDeGlifo(kDrawn), ene = drawn({"##", "", "#.#", "##.#", "#..#"});
        const QString fuente = QStringLiteral("; a source\n\n") +
                               dibujoComoTexto(a, QStringLiteral("A")) + QStringLiteral("\n") +
                               dibujoComoTexto(ene, QStringLiteral("ñ"));
        const LecturaDibujos lectura = leerDibujos(fuente, FormaTexto::Fuente);
        QCOMPARE(lectura.error, QString());
        QCOMPARE(lectura.dibujos.size(), 2);
        QCOMPARE(lectura.dibujos[0].caracter, QStringLiteral("A"));
        QCOMPARE(lectura.dibujos[0].grid, a);
        QCOMPARE(lectura.dibujos[1].caracter, QStringLiteral("ñ"));
        QCOMPARE(lectura.dibujos[1].grid, ene);
        // The section between the first and second blank line is A's design, header included. Read
        // as a paste, it gives the grid and keeps the character "A".
        const QString unDibujo = fuente.section(QStringLiteral("\n\n"), 1, 1);
        QCOMPARE(dibujoDeTexto(unDibujo), std::optional(a));
        QCOMPARE(leerDibujos(unDibujo, FormaTexto::Pegado).dibujos.value(0).caracter,
                 QStringLiteral("A"));
    }

    // Rows that start with "error: " hold the message expected for a refused text. All the other
    // rows hold the grid expected.
    void drawingFromText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("rows"); // "error: ..." for a refusal
        const auto row = [](const char *name, const char *text, const QStringList &rows) {
            QTest::newRow(name) << QString::fromUtf8(text) << rows;
        };
        const auto refused = [](const char *name, const char *text, const char *error) {
            QTest::newRow(name) << QString::fromUtf8(text)
                                << QStringList{QStringLiteral("error: ") +
                                               QString::fromUtf8(error)};
        };
        // Comment lines, "==" headers and blank lines at either end are dropped, and short rows
        // are padded with dark dots.
        row("comments, blank lines, short rows", "\n; from estandar.txt\n== a\n\n.##\n#..#\n\n\n",
            {".##", "#..#"});
        row("CR LF and trailing spaces", "#.#  \r\n.#.\r\n", {"#.#", ".#."});
        // From this row, X, x, *, 1 and a full block count as lit, while 0, -, _, a space and a
        // middle dot count as dark.
        row("other dots", "X x*1\u2588\n0-_ \u00B7", {"#.####", "....."});
        // The indent that all rows share is removed: four spaces here, so "    X   X" becomes
        // "#...#".
        row("art indented in a text", "    X   X\n     X X\n      X\n", {"#...#", ".#.#", "..#"});
        // A blank line between drawn rows is kept as a dark row, unlike the blank lines at the
        // ends.
        row("an empty line between rows is a dark row", "#\n\n#", {"#", "", "#"});
        row("ten columns, seven rows", "#........#\n\n\n\n\n\n.........#",
            {"#........#", "", "", "", "", "", ".........#"});
        refused("eleven columns", "###########",
                "El texto pegado tiene 11 columnas; el dibujo "
                "admite 10.");
        refused("eight rows", "#\n#\n#\n#\n#\n#\n#\n#",
                "El texto pegado tiene 8 filas; el dibujo admite 7.");
        refused("prose", "Hola, mundo.\nHasta luego.",
                "El texto pegado no es un dibujo: en la línea 1 hay «H», que no es un punto. Un "
                "punto encendido se escribe # y uno apagado, .");
        refused("a tab", "\n#..\n#\t#",
                "El texto pegado no es un dibujo: en la línea 3 hay un "
                "tabulador, que no es un punto. Un punto encendido se "
                "escribe # y uno apagado, .");
        // A second "==" header means a second design, and the message names the line where it
        // starts.
        refused("two designs of a source", "== a\n#\n#\n== b\n##\n",
                "El texto pegado tiene más de un dibujo (la línea 4 empieza otro). Copie uno "
                "solo.");
        refused("nothing but comments", "; nada\n\n== a\n",
                "El texto pegado no tiene ningún dibujo.");
        refused("empty", "", "El texto pegado no tiene ningún dibujo.");
    }
    void drawingFromText()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, rows);
        QString error;
        const std::optional<GlyphGrid> g = dibujoDeTexto(text, &error);
        if (rows.value(0).startsWith(u"error: ")) {
            QCOMPARE(g, std::nullopt);
            // mid(7) removes the "error: " prefix, which is seven characters long.
            QCOMPARE(error, rows[0].mid(7));
        } else {
            QCOMPARE(error, QString());
            QCOMPARE(g, std::optional(drawn(rows)));
        }
    }

    // Column 1 has rows 1 and 2 lit, so 1+2 = 3, and column 2 has row 2, so 2. Exact data is
    // refused unless it is ten numbers, each from 0 to 127.
    void exactCopyRefusesWhatIsNotTenColumns()
    {
        QCOMPARE(dibujoComoDatos(drawn({"#", "##"})), QByteArray("3 2 0 0 0 0 0 0 0 0"));
        for (const char *datos : {"", "1 2 3", "1 2 3 4 5 6 7 8 9 10 11", "1 2 3 4 5 6 7 8 9 128",
                                  "1 2 3 4 5 6 7 8 9 -1", "a b c d e f g h i j"})
            QVERIFY2(!dibujoDeDatos(datos), datos);
    }
};

// Runs the tests with a QCoreApplication, with no GUI. The moc include is needed because the
// Q_OBJECT class is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestGlyphCore)
#include "test_glyph_core.moc"
