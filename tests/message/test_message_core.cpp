/*
 * Qt Test suite for the message core: writing and reading message files, the quoting and
 * line-break rules they follow, how saving fails, column counting against font files, capacity and
 * its notices, effect codes, and how port numbers map to device paths. Helpers in the anonymous
 * namespace build the golden message and copies of the golden file with one line replaced or the
 * tail cut off. initTestCase must run first, because it writes the two font files under m_dir that
 * the counting, capacity and opening tests reach through fontPath and m_fonts. Tests that could
 * hang, or that need a file-size limit, run the code under test in a child through limite::enHijo
 * and check only its exit code.
 */
#include "message/core/Edicion.h"
#include "message/core/Planes.h"
#include "message/core/Vista.h"
#include "message/core/mdlArchivos.h"
#include "message/core/mdlParrafos.h"
#include "recording/core/Puertos.h"
#include "recording/core/mdlPuertoSerie.h"
#include "sign/core/Efectos.h"
#include "tests/support/FontFixture.h"
#include "tests/support/LimiteDeArchivo.h"
#include "tests/support/PseudoTerminal.h"
#include "tests/support/TestFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include <sys/stat.h>

using namespace message;
using namespace message::mdlArchivos;
using shared::FontRecord;

namespace
{

// A message file as the writer lays it out, byte for byte: two paragraphs, one of two lines.
const QByteArray kGolden = readBytes(QStringLiteral(TEST_DATA_DIR "/saludo.fmg"));

// Starts from nuevoParrafo(number), so every field a test does not set keeps the value a new
// paragraph gets, and overwrites the five fields the file format stores per paragraph.
ParagraphRecord paragraph(int number, const QString &font, const QString &text, int count,
                          bool ignore, int separation)
{
    ParagraphRecord p = nuevoParrafo(number);
    p.fontFile = font;
    p.text = text;
    p.columnCount = count;
    p.ignore = ignore;
    p.separation = separation;
    return p;
}

// The message kGolden encodes, used in both directions: writing it must give kGolden byte for
// byte, and reading kGolden must give it back. Its second paragraph's CR LF makes that text span
// two file lines (12 and 13), which the cut-off rows in malformed_data rely on.
Mensaje goldenMessage()
{
    Mensaje m;
    m.spaceColumns = 3;
    m.joined = 0;
    m.paragraphs = {
        paragraph(1, QStringLiteral("letras.ffg"), QStringLiteral("HOLA <0>A TODOS"), 61, false, 1),
        paragraph(2, QStringLiteral("letras.ffg"), QStringLiteral("LINEA UNO\r\nLINEA DOS"), 98,
                  true, 0),
    };
    return m;
}

// The golden file's lines, without their line ends.
QList<QByteArray> goldenLines()
{
    // Splitting on LF leaves an empty last element because the file ends in a line end; removeLast
    // drops it. Each remaining line still ends in CR, which chop(1) removes, so this assumes every
    // golden line ends in CR LF.
    QList<QByteArray> lines = kGolden.split('\n');
    lines.removeLast();
    for (QByteArray &line : lines)
        line.chop(1);
    return lines;
}

// Ends every line with CR LF, the last one included, so joinLines(goldenLines()) equals kGolden.
QByteArray joinLines(const QList<QByteArray> &lines)
{
    QByteArray bytes;
    for (const QByteArray &line : lines)
        bytes += line + "\r\n";
    return bytes;
}

QByteArray goldenWithLine(int lineNumber, const QByteArray &replacement)
{
    QList<QByteArray> lines = goldenLines();
    lines[lineNumber - 1] = replacement;
    return joinLines(lines);
}

// Keeps each kept line's CR LF, so the result looks like a file cut off cleanly after `count`
// lines.
QByteArray goldenFirstLines(int count)
{
    return joinLines(goldenLines().mid(0, count));
}

// QCOMPARE inside a helper returns from the helper only; the calling test is still marked failed.
// Paragraph numbers are not compared, since the reader does not keep them.
void compareMessages(const Mensaje &got, const Mensaje &expected)
{
    QCOMPARE(got.spaceColumns, expected.spaceColumns);
    QCOMPARE(got.joined, expected.joined);
    QCOMPARE(got.paragraphs.size(), expected.paragraphs.size());
    for (qsizetype k = 0; k < got.paragraphs.size(); ++k) {
        const ParagraphRecord &g = got.paragraphs[k];
        const ParagraphRecord &e = expected.paragraphs[k];
        QCOMPARE(g.fontFile, e.fontFile);
        QCOMPARE(g.text, e.text);
        QCOMPARE(g.columnCount, e.columnCount);
        QCOMPARE(g.ignore, e.ignore);
        QCOMPARE(g.separation, e.separation);
    }
}

// The count of `text` built from one font look-up per character.
int sumPerCharacter(const QString &text, const QString &font, int separation, int spaceColumns)
{
    // An independent reference for ContarColumnas. Each "<x>" code counts 2 when x is '9' and 1
    // otherwise, a space counts spaceColumns, and any other character counts its width plus
    // separation. The total is kept in 64 bits and then held at MaxCount.
    qint64 total = 0;
    for (qsizetype i = 0; i < text.size();) {
        // i + 2 < size makes sure all three characters of a code exist. "A<0" therefore counts '<'
        // and '0' as ordinary characters: 0 in plain.ffg, or 4 and 7 in symbols.ffg, giving 6 and
        // 17.
        if (i + 2 < text.size() && text[i] == QLatin1Char('<') && text[i + 2] == QLatin1Char('>')) {
            total += text[i + 1] == QLatin1Char('9') ? 2 : 1;
            i += 3;
            continue;
        }
        if (text[i] == QLatin1Char(' ')) {
            total += spaceColumns;
        } else {
            const QString ch(text[i]);
            // ColumnasCaracter returns the separation alone for a character with no lit column
            // ("Z" gives 1 at separation 1), so asking first at separation 0 keeps such characters
            // at 0, as ContarColumnas does.
            if (ColumnasCaracter(ch, font, 0) > 0)
                total += ColumnasCaracter(ch, font, separation);
        }
        ++i;
    }
    return int(std::min<qint64>(total, MaxCount));
}

// Pairs a character with its glyph columns for writeFont and codificarRegistro.
FontRecord rec(const QString &character, const shared::Glifo &columns)
{
    return {character, columns};
}

// A file with `n` paragraphs, each a line of text in quotes.
QByteArray mensajeDeParrafos(int n)
{
    // Header 3 and 0, then n paragraphs of seven lines each: the number k, the font, the text
    // "Pk", the end marker, count 0, #FALSE# and separation 1. The last line is "1\r\n", three
    // bytes, which readingStopsAfterTheParagraphsAMessageHolds chops off.
    QByteArray bytes = "3\r\n0\r\n";
    for (int k = 1; k <= n; ++k)
        bytes += QByteArray::number(k) + "\r\n\"letras.ffg\"\r\n\"P" + QByteArray::number(k) +
                 "\"\r\n\"fin_parrafo\"\r\n0\r\n#FALSE#\r\n1\r\n";
    return bytes;
}

bool setOwnerWritable(const QString &path, bool writable)
{
    // Sets both the owner and the user write flags, because Qt keeps them apart. Returns whether
    // the change took, so callers can QVERIFY it.
    QFile::Permissions perms = QFile::permissions(path);
    perms.setFlag(QFileDevice::WriteOwner, writable);
    perms.setFlag(QFileDevice::WriteUser, writable);
    return QFile::setPermissions(path, perms);
}

} // namespace

// m_dir lives for the whole run and holds the fonts folder. Every test that names a font by file
// name resolves it under m_fonts.
class TestMessageCore : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_fonts;

    // Joins with '/' and no checks; rutaFuente is the function under test that refuses names
    // leaving the folder.
    QString fontPath(const QString &name) const { return m_fonts + QLatin1Char('/') + name; }

private Q_SLOTS:
    void initTestCase()
    {
        // Makes any default-built QLocale the C locale, so number text does not depend on the
        // machine running the tests.
        QLocale::setDefault(QLocale::c());
        QVERIFY(m_dir.isValid());
        m_fonts = m_dir.filePath(QStringLiteral("fuentes"));
        QVERIFY(QDir().mkpath(m_fonts));

        // A Glifo is indexed by column from 0, and a character's width runs to its last lit
        // column, blank columns before it included. onlyLast, onlyFirst and leadingBlank therefore
        // measure 10, 1 and 3 ("T", "I" and "L" in counting_data).
        shared::Glifo onlyLast{}, onlyFirst{}, leadingBlank{};
        onlyLast[9] = 64;
        onlyFirst[0] = 127;
        leadingBlank[2] = 8; // columns 1 and 2 blank, column 3 lit
        // A malformed record (length field 3) between D and M hides M.
        QVERIFY(writeFont(fontPath(QStringLiteral("plain.ffg")),
                          {rec("A", glyphOfWidth(5)), rec("B", glyphOfWidth(4)),
                           rec("K", shared::Glifo{}), rec("T", onlyLast), rec("I", onlyFirst),
                           rec("L", leadingBlank), rec("D", glyphOfWidth(2)),
                           rec("D", glyphOfWidth(7))}));
        // The font is written normally first. The bytes appended after it are a record with a bad
        // length field, then a valid "M" record, so that "M" counts 0 while "A" and "B" earlier in
        // the file still count.
        QFile plain(fontPath(QStringLiteral("plain.ffg")));
        QVERIFY(plain.open(QIODevice::Append));
        plain.write(fromHex("03 00") + QByteArray(22, '\0'));
        plain.write(*shared::codificarRegistro(rec("M", glyphOfWidth(3))));
        plain.close();

        // Gives '<', '>', '0' and '9' glyphs of their own, so the counting rows can show that a
        // three-character code counts as one unit (two for <9>) even when its characters have
        // glyphs.
        QVERIFY(writeFont(fontPath(QStringLiteral("symbols.ffg")),
                          {rec("A", glyphOfWidth(5)), rec("<", glyphOfWidth(3)),
                           rec(">", glyphOfWidth(2)), rec("0", glyphOfWidth(6)),
                           rec("9", glyphOfWidth(4))}));
    }

    // Writing ---------------------------------------------------------------------------------

    void writesTheGoldenLayout()
    {
        // textoMensaje returns nothing on failure, hence the QVERIFY before dereferencing.
        const auto bytes = textoMensaje(goldenMessage());
        QVERIFY(bytes);
        QCOMPARE(*bytes, kGolden);

        Mensaje empty;
        empty.spaceColumns = 5;
        empty.joined = 1;
        // A message with no paragraphs is just the two header lines: space columns, then joined.
        QCOMPARE(*textoMensaje(empty), QByteArray("5\r\n1\r\n"));
    }

    // Quotes inside a quoted item are doubled, the text's CR LF is written as it stands inside the
    // quotes, and characters are encoded in Windows-1252: ¿, ñ and € become the single bytes BF,
    // F1 and 80.
    void writesQuotesDoubledAndWindows1252()
    {
        Mensaje m;
        m.paragraphs = {paragraph(1, QStringLiteral("le\"tras.ffg"),
                                  QStringLiteral("di \"hola\"\r\n¿Año 5€?"), 7, false, 2)};
        const auto bytes = textoMensaje(m);
        QVERIFY(bytes);
        QCOMPARE(*bytes, QByteArray("3\r\n0\r\n1\r\n\"le\"\"tras.ffg\"\r\n\"di \"\"hola\"\"\r\n"
                                    "\xBF"
                                    "A\xF1o 5\x80?\"\r\n\"fin_parrafo\"\r\n7\r\n#FALSE#\r\n2\r\n"));
    }

    // ő and Ő have no Windows-1252 byte, and Problema lists each character that cannot be written
    // once, in first-seen order ("őaőŐ" gives "őŐ"). A font name must stay on one file line, so a
    // CR LF or a lone LF in it is refused the same way, and the break itself is what gets
    // reported.
    void unencodableParagraph_data()
    {
        QTest::addColumn<QString>("font");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("characters");
        QTest::newRow("text with ő") << "letras.ffg"
                                     << "őaőŐ"
                                     << "őŐ";
        QTest::newRow("font name with a line break") << "le\r\ntras.ffg"
                                                     << "HOLA"
                                                     << "\r\n";
        QTest::newRow("font name with LF") << "le\ntras.ffg"
                                           << "HOLA"
                                           << "\n";
    }
    // The bad values go into paragraph 2, so Problema::parrafo must report the 1-based number 2.
    void unencodableParagraph()
    {
        QFETCH(QString, font);
        QFETCH(QString, text);
        QFETCH(QString, characters);
        Mensaje m = goldenMessage();
        m.paragraphs[1].fontFile = font;
        m.paragraphs[1].text = text;

        Problema problema;
        QVERIFY(!textoMensaje(m, &problema));
        QCOMPARE(problema.parrafo, 2);
        QCOMPARE(problema.caracteres, characters);

        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("nuevo.fmg"));
        Problema again;
        // Saving refuses before it touches the disk. No new file appears, an existing file keeps
        // its bytes, and the folder listing shows that nothing else was left behind either.
        QCOMPARE(GuardarMensaje(path, m, &again), shared::FalloEscritura::NoSeCodifica);
        QCOMPARE(again.parrafo, 2);
        QVERIFY(!QFileInfo::exists(path));
        const QString old = dir.filePath(QStringLiteral("viejo.fmg"));
        QVERIFY(writeBytes(old, "viejo"));
        QCOMPARE(GuardarMensaje(old, m), shared::FalloEscritura::NoSeCodifica);
        QCOMPARE(readBytes(old), QByteArray("viejo"));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"viejo.fmg"});
    }

    // The old 5000-byte file is longer than the golden one, so reading back exactly kGolden shows
    // the file was replaced, not overwritten in place. The hidden-file listing shows no temporary
    // file remains.
    void saveReplacesTheFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("saludo.fmg"));
        QVERIFY(writeBytes(path, QByteArray(5000, 'x')));
        QCOMPARE(GuardarMensaje(path, goldenMessage()), shared::FalloEscritura::Ninguno);
        QCOMPARE(readBytes(path), kGolden);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"saludo.fmg"});
        const Lectura back = leerArchivoMensaje(path);
        QCOMPARE(back.estado, Lectura::Leido);
        compareMessages(back.mensaje, goldenMessage());
    }

    // Covers each refusal GuardarMensaje reports before writing, and checks that none of them
    // creates the missing folder or changes the old file.
    void saveRefusedLeavesTheOldFile()
    {
        QTemporaryDir dir;
        const QString sub = dir.filePath(QStringLiteral("sub"));
        QVERIFY(QDir().mkdir(sub));
        const QString old = sub + QStringLiteral("/viejo.fmg");
        const QByteArray oldBytes("3\r\n0\r\n");
        QVERIFY(writeBytes(old, oldBytes));

        // A missing folder.
        const QString nowhere = dir.filePath(QStringLiteral("falta/x.fmg"));
        QString motivo;
        QCOMPARE(GuardarMensaje(nowhere, goldenMessage(), nullptr, &motivo),
                 shared::FalloEscritura::SinCarpeta);
        QCOMPARE(motivo, QStringLiteral("su carpeta no existe"));
        QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("falta"))));

        // A folder at the path.
        QCOMPARE(GuardarMensaje(sub, goldenMessage()), shared::FalloEscritura::NoEsArchivo);
        QVERIFY(QFileInfo(sub).isDir());

        // A file without its owner's write permission.
        QVERIFY(setOwnerWritable(old, false));
        const shared::FalloEscritura overReadOnly =
            GuardarMensaje(old, goldenMessage(), nullptr, &motivo);
        // Write permission is restored before the comparisons, because a failing QCOMPARE returns
        // at once and would leave a read-only file that QTemporaryDir could not clean up.
        QVERIFY(setOwnerWritable(old, true));
        QCOMPARE(overReadOnly, shared::FalloEscritura::SoloLectura);
        QCOMPARE(motivo, QStringLiteral("el archivo es de solo lectura"));
        QCOMPARE(readBytes(old), oldBytes);

        // A folder without its owner's write permission: neither replaced nor created.
        const QString fresh = sub + QStringLiteral("/nuevo.fmg");
        QVERIFY(setOwnerWritable(sub, false));
        const shared::FalloEscritura overFile = GuardarMensaje(old, goldenMessage());
        const shared::FalloEscritura newFile =
            GuardarMensaje(fresh, goldenMessage(), nullptr, &motivo);
        // Restored before any comparison for the same reason: a read-only folder left behind could
        // not be removed at the end of the test.
        QVERIFY(setOwnerWritable(sub, true));
        QCOMPARE(motivo, QStringLiteral("su carpeta es de solo lectura"));
        QCOMPARE(overFile, shared::FalloEscritura::CarpetaSoloLectura);
        QCOMPARE(newFile, shared::FalloEscritura::CarpetaSoloLectura);
        QCOMPARE(readBytes(old), oldBytes);
        QCOMPARE(QDir(sub).entryList(QDir::Files | QDir::Hidden), QStringList{"viejo.fmg"});
    }

    // The editor may hold LF, a lone CR or U+2029 as a break; the file form is always CR LF.
    // "\n\n" shows that each break converts on its own, empty lines included.
    void lineBreakConversions_data()
    {
        QTest::addColumn<QString>("editor");
        QTest::addColumn<QString>("stored");
        QTest::newRow("LF") << "a\nb"
                            << "a\r\nb";
        QTest::newRow("CR LF kept") << "a\r\nb"
                                    << "a\r\nb";
        QTest::newRow("lone CR") << "a\rb"
                                 << "a\r\nb";
        QTest::newRow("paragraph separator") << QStringLiteral("a\u2029b") << "a\r\nb";
        QTest::newRow("two empty lines") << "\n\n"
                                         << "\r\n\r\n";
    }
    void lineBreakConversions()
    {
        QFETCH(QString, editor);
        QFETCH(QString, stored);
        // aSaltosMensaje is idempotent: the second call checks that CR LF stays CR LF and is not
        // doubled. aSaltosEditor turns each CR LF back into one LF.
        QCOMPARE(aSaltosMensaje(editor), stored);
        QCOMPARE(aSaltosMensaje(stored), stored);
        QCOMPARE(aSaltosEditor(stored), QString(stored).replace(QStringLiteral("\r\n"), "\n"));
        // The writer stores the message form whatever form the text is in.
        Mensaje a, b;
        a.paragraphs = {paragraph(1, "f.ffg", editor, 0, false, 1)};
        b.paragraphs = {paragraph(1, "f.ffg", stored, 0, false, 1)};
        QCOMPARE(textoMensaje(a), textoMensaje(b));
    }

    // Reading ---------------------------------------------------------------------------------

    void readsTheGoldenFile()
    {
        // espacioTexto keeps the header's first line as text, apart from the number parsed from
        // it.
        const Lectura lectura = leerMensaje(kGolden);
        QCOMPARE(lectura.estado, Lectura::Leido);
        QCOMPARE(lectura.espacioTexto, QStringLiteral("3"));
        compareMessages(lectura.mensaje, goldenMessage());
        QCOMPARE(lectura.mensaje.paragraphs.at(1).number, 2);

        // A file using bare LF line ends reads the same as one using CR LF.
        QByteArray lfOnly = kGolden;
        lfOnly.replace("\r\n", "\n");
        const Lectura lf = leerMensaje(lfOnly);
        QCOMPARE(lf.estado, Lectura::Leido);
        compareMessages(lf.mensaje, goldenMessage());

        // Blank lines after the last paragraph, with either line end, are not taken as the start
        // of another paragraph.
        const Lectura blankTail = leerMensaje(kGolden + "\r\n\r\n\n");
        QCOMPARE(blankTail.estado, Lectura::Leido);
        compareMessages(blankTail.mensaje, goldenMessage());

        // Two header lines without a final line end already make a valid message with no
        // paragraphs.
        const Lectura header = leerMensaje("2\r\n1");
        QCOMPARE(header.estado, Lectura::Leido);
        QCOMPARE(header.mensaje.spaceColumns, 2);
        QCOMPARE(header.mensaje.joined, 1);
        QVERIFY(header.mensaje.paragraphs.isEmpty());
    }

    // Each row's text and font are written into every paragraph, so texts ending in breaks, or
    // looking like the "fin_parrafo" marker once written, sit right before another paragraph,
    // where a reader that mistook them would shift everything after.
    void roundTrip_data()
    {
        QTest::addColumn<QString>("font");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("paragraphs");
        QTest::newRow("quote inside") << "letras.ffg"
                                      << "a\"b" << 1;
        QTest::newRow("two adjacent quotes") << "letras.ffg"
                                             << "a\"\"b" << 1;
        QTest::newRow("three quotes") << "letras.ffg"
                                      << "a\"\"\"b" << 1;
        QTest::newRow("only a quote") << "letras.ffg"
                                      << "\"" << 1;
        QTest::newRow("quotes in the font name") << "le\"\"t\"ras.ffg"
                                                 << "x" << 1;
        QTest::newRow("two lines") << "letras.ffg"
                                   << "LINEA UNO\r\nLINEA DOS" << 1;
        QTest::newRow("ends in a line break") << "letras.ffg"
                                              << "HOLA\r\n"
                                              << 2;
        QTest::newRow("ends in two line breaks") << "letras.ffg"
                                                 << "HOLA\r\n\r\n"
                                                 << 2;
        QTest::newRow("only a line break") << "letras.ffg"
                                           << "\r\n"
                                           << 1;
        QTest::newRow("empty lines inside") << "letras.ffg"
                                            << "a\r\n\r\n\r\nb" << 1;
        QTest::newRow("empty paragraph") << ""
                                         << "" << 3;
        QTest::newRow("text is fin_parrafo") << "letras.ffg"
                                             << "fin_parrafo" << 2;
        QTest::newRow("text is the quoted marker") << "letras.ffg"
                                                   << "\"fin_parrafo\"" << 2;
        QTest::newRow("quoted marker on a middle line") << "letras.ffg"
                                                        << "uno\r\n\"fin_parrafo\"\r\ndos" << 2;
        QTest::newRow("quoted marker on the last line") << "letras.ffg"
                                                        << "uno\r\n\"fin_parrafo\"" << 2;
        QTest::newRow("accents") << "ñandú.ffg"
                                 << "ñ á € ¿qué? Ü" << 1;
        QTest::newRow("tab") << "letras.ffg"
                             << "a\tb" << 1;
        // MaxParagraphs copies, the most a message can hold; "<9>" adds a two-unit code to each.
        QTest::newRow("50 paragraphs") << "letras.ffg"
                                       << "PARRAFO <9>" << MaxParagraphs;
    }
    void roundTrip()
    {
        QFETCH(QString, font);
        QFETCH(QString, text);
        QFETCH(int, paragraphs);
        Mensaje m;
        // Values vary with the paragraph count but stay within what the reader accepts: space
        // columns 1 to 5 and joined 0 or 1.
        m.spaceColumns = 1 + paragraphs % 5;
        m.joined = paragraphs % 2;
        for (int k = 1; k <= paragraphs; ++k)
            m.paragraphs << paragraph(k, font, text, k * 657 - 1000, k % 3 == 0, k % 6);
        const auto bytes = textoMensaje(m);
        QVERIFY(bytes);
        const Lectura lectura = leerMensaje(*bytes);
        QCOMPARE(lectura.estado, Lectura::Leido);
        compareMessages(lectura.mensaje, m);
        QCOMPARE(lectura.espacioTexto, QString::number(m.spaceColumns));
    }

    // Whatever the writer accepts, the reader gives back.
    void writtenTextReadsBack_data()
    {
        // NUL, ESC and DEL, plus U+0081 and U+009D, two C1 control points that Windows-1252 has no
        // byte for.
        QTest::addColumn<int>("code");
        for (int code : {0x81, 0x9D, 0x00, 0x1B, 0x7F})
            QTest::addRow("U+%04X", code) << code;
    }
    void writtenTextReadsBack()
    {
        QFETCH(int, code);
        const QString text = QStringLiteral("a") + QChar(code) + QStringLiteral("b");
        Mensaje m;
        m.paragraphs = {paragraph(1, "f.ffg", text, 0, false, 1)};
        Problema problema;
        const auto bytes = textoMensaje(m, &problema);
        // The writer may refuse a character, but then it must say which paragraph and which
        // characters. If it accepts, the reader must not reject what it wrote.
        if (!bytes) {
            QCOMPARE(problema.parrafo, 1);
            QVERIFY(!problema.caracteres.isEmpty());
            return;
        }
        const Lectura lectura = leerMensaje(*bytes);
        QCOMPARE(lectura.estado, Lectura::Leido);
        compareMessages(lectura.mensaje, m);
    }

    void lenientLines()
    {
        // "3.0" is taken as 3, while espacioTexto keeps "3.0". "3.5" is refused in malformed_data.
        const Lectura decimal = leerMensaje(goldenWithLine(1, "3.0"));
        QCOMPARE(decimal.estado, Lectura::Leido);
        QCOMPARE(decimal.mensaje.spaceColumns, 3);
        QCOMPARE(decimal.espacioTexto, QStringLiteral("3.0"));

        // The paragraph number is not kept; a number line that is not a number reads as 0.
        const Lectura number = leerMensaje(goldenWithLine(3, "uno"));
        QCOMPARE(number.estado, Lectura::Leido);
        compareMessages(number.mensaje, goldenMessage());

        // A count line that is not a number reads as 0, not as a damaged file.
        const Lectura count = leerMensaje(goldenWithLine(7, "sesenta"));
        QCOMPARE(count.estado, Lectura::Leido);
        QCOMPARE(count.mensaje.paragraphs.at(0).columnCount, 0);

        // Only the exact line #FALSE# means not ignored. Lower case, missing hashes, a trailing
        // space, an empty line and "0" all read as ignored.
        for (const char *ignore : {"#false#", "FALSE", "#FALSE# ", "", "0"}) {
            const Lectura l = leerMensaje(goldenWithLine(8, ignore));
            QCOMPARE(l.estado, Lectura::Leido);
            QVERIFY2(l.mensaje.paragraphs.at(0).ignore, ignore);
        }
        QVERIFY(!leerMensaje(kGolden).mensaje.paragraphs.at(0).ignore);
    }

    void malformed_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        // The expected Lectura::linea, counted from 1 over the file's lines.
        QTest::addColumn<int>("line"); // -1: not checked
        const char *const items = "abcdef";
        for (int n = 1; n <= 6; ++n)
            QTest::addRow("ends after item %c", items[n - 1]) << goldenFirstLines(2 + n) << 3 + n;
        QTest::newRow("ends inside a two-line text") << goldenFirstLines(12) << 13;
        QTest::newRow("ends after the second text line") << goldenFirstLines(13) << 14;
        QTest::newRow("header's first line only") << QByteArray("3\r\n") << 2;
        QTest::newRow("header's first line without line end") << QByteArray("3") << 2;
        QTest::newRow("space width 0") << goldenWithLine(1, "0") << 1;
        QTest::newRow("space width 6") << goldenWithLine(1, "6") << 1;
        QTest::newRow("space width 3.5") << goldenWithLine(1, "3.5") << 1;
        QTest::newRow("space width 99999999") << goldenWithLine(1, "99999999") << 1;
        QTest::newRow("space width not a number") << goldenWithLine(1, "tres") << 1;
        QTest::newRow("joined 2") << goldenWithLine(2, "2") << 2;
        QTest::newRow("separation 6") << goldenWithLine(9, "6") << 9;
        QTest::newRow("separation -1") << goldenWithLine(9, "-1") << 9;
        QTest::newRow("second separation 6") << goldenWithLine(17, "6") << 17;
        // Out-of-range paragraph numbers and counts make the file damaged, unlike non-numeric
        // ones, which read as 0.
        QTest::newRow("number 40000") << goldenWithLine(3, "40000") << 3;
        QTest::newRow("count 40000") << goldenWithLine(7, "40000") << 7;
        QTest::newRow("count -40000") << goldenWithLine(7, "-40000") << 7;
        // A quote at one end of an item only is damage. A lone quote is such a case, since it
        // cannot be both ends.
        QTest::newRow("font line a single quote") << goldenWithLine(4, "\"") << 4;
        QTest::newRow("font line without its closing quote")
            << goldenWithLine(4, "\"letras.ffg") << 4;
        QTest::newRow("font line without its opening quote")
            << goldenWithLine(4, "letras.ffg\"") << 4;
        QTest::newRow("text of one character") << goldenWithLine(5, "\"") << 5;
        QTest::newRow("text without its closing quote")
            << goldenWithLine(5, "\"HOLA <0>A TODOS") << 5;
        // Rows with line −1 only check the state. A NUL byte, a CR not followed by LF anywhere,
        // including at the very end, and the listed bytes inside a text each make the file
        // unreadable as a message.
        QTest::newRow("NUL byte") << QByteArray(kGolden).replace("HOLA", QByteArray("HO\0LA", 5))
                                  << -1;
        QTest::newRow("lone CR") << QByteArray(kGolden).replace("HOLA", "HO\rLA") << -1;
        QTest::newRow("CR at the end") << kGolden + "\r" << -1;
        for (const char *hex : {"81", "8D", "8F", "90", "9D"})
            QTest::addRow("byte 0x%s", hex)
                << QByteArray(kGolden).replace("HOLA", "HO" + fromHex(hex) + "LA") << -1;
    }
    void malformed()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, line);
        const Lectura lectura = leerMensaje(bytes);
        QCOMPARE(lectura.estado, Lectura::Malformado);
        if (line >= 0)
            QCOMPARE(lectura.linea, line);
        // Every Malformado result carries a reason for the user.
        QVERIFY(!lectura.motivo.isEmpty());
    }

    // An item in quotes loses exactly them; an item without quotes is read as it stands; an
    // item with a quote at one end only is a damaged file. Whatever opens reads the same after
    // it is saved and opened again.
    void itemsAndTheirQuotes_data()
    {
        // Builds a one-paragraph file from a raw font line and raw text lines, to check how quotes
        // at the ends of items are read.
        QTest::addColumn<QByteArray>("fontLine");
        QTest::addColumn<QByteArrayList>("textLines");
        QTest::addColumn<bool>("read"); // false: Malformado
        QTest::addColumn<QString>("font");
        QTest::addColumn<QString>("text");
        const QByteArray q = "\"";
        // Refused rows need neither font nor text, hence the empty defaults.
        auto row = [](const char *name, const QByteArray &fontLine, const QByteArrayList &textLines,
                      bool read, const QString &font = {}, const QString &text = {}) {
            QTest::newRow(name) << fontLine << textLines << read << font << text;
        };
        row("both in quotes", "\"estandar.ffg\"", {"\"HOLA\""}, true, "estandar.ffg", "HOLA");
        row("font without quotes", "estandar.ffg", {"\"HOLA\""}, true, "estandar.ffg", "HOLA");
        row("text without quotes", "\"estandar.ffg\"", {"HOLA"}, true, "estandar.ffg", "HOLA");
        row("neither in quotes", "estandar.ffg", {"UNO", "DOS"}, true, "estandar.ffg",
            "UNO\r\nDOS");
        row("empty font line", "", {"\"HOLA\""}, true, "", "HOLA");
        row("empty text line", "\"estandar.ffg\"", {""}, true, "estandar.ffg", "");
        row("a one-character text", "\"estandar.ffg\"", {"x"}, true, "estandar.ffg", "x");
        // Doubled quotes are undoubled only inside a quoted item. An unquoted item keeps them as
        // they stand.
        row("quoted, doubled quotes inside", "\"a\"\"b.ffg\"", {"\"di\"\"jo\""}, true, "a\"b.ffg",
            "di\"jo");
        row("unquoted, doubled quotes kept", "a\"\"b.ffg", {"di\"\"jo"}, true, "a\"\"b.ffg",
            "di\"\"jo");
        row("unquoted text ending in an empty line", "\"estandar.ffg\"", {"abc", ""}, true,
            "estandar.ffg", "abc\r\n");
        // The text's closing quote stands alone on the last line, so the text ends in a line
        // break.
        row("quoted text ending in an empty line", "\"estandar.ffg\"", {"\"abc", "\""}, true,
            "estandar.ffg", "abc\r\n");
        // Once read as "abc" and a lone CR, which was saved as a line break.
        row("opening quote, then an empty line", "\"estandar.ffg\"", {"\"abc", ""}, false);
        row("font, opening quote only", "\"estandar.ffg", {"\"HOLA\""}, false);
        row("font, closing quote only", "estandar.ffg\"", {"\"HOLA\""}, false);
        row("font, a lone quote", q, {"\"HOLA\""}, false);
        row("text, closing quote only", "\"estandar.ffg\"", {"UNO", "DOS\""}, false);
        row("text, a lone quote", "\"estandar.ffg\"", {q}, false);
    }
    void itemsAndTheirQuotes()
    {
        QFETCH(QByteArray, fontLine);
        QFETCH(QByteArrayList, textLines);
        QFETCH(bool, read);
        QFETCH(QString, font);
        QFETCH(QString, text);
        // Header 3 and 0, paragraph number 1, then the row's lines, then the end marker, count 0,
        // #FALSE# and separation 1.
        const QByteArray bytes = "3\r\n0\r\n1\r\n" + fontLine + "\r\n" + textLines.join("\r\n") +
                                 "\r\n\"fin_parrafo\"\r\n0\r\n#FALSE#\r\n1\r\n";
        const Lectura first = leerMensaje(bytes);
        if (!read) {
            QCOMPARE(first.estado, Lectura::Malformado);
            QCOMPARE(first.motivo, QStringLiteral("un texto sin sus comillas"));
            QVERIFY(first.linea == 4 || first.linea == 5);
            return;
        }
        QCOMPARE(first.estado, Lectura::Leido);
        QCOMPARE(first.mensaje.paragraphs.size(), 1);
        QCOMPARE(first.mensaje.paragraphs[0].fontFile, font);
        QCOMPARE(first.mensaje.paragraphs[0].text, text);
        // Open, save, open: unchanged.
        const auto saved = textoMensaje(first.mensaje);
        QVERIFY(saved);
        const Lectura second = leerMensaje(*saved);
        QCOMPARE(second.estado, Lectura::Leido);
        compareMessages(second.mensaje, first.mensaje);
    }

    // A text held with a lone CR at its end is saved with a line break there, and from then on
    // reads back the same.
    void textEndingInALoneCR_data()
    {
        // Each lone CR in the held text becomes CR LF on saving, the one at the end included.
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("opened");
        QTest::newRow("abc CR") << "abc\r"
                                << "abc\r\n";
        QTest::newRow("only a CR") << "\r"
                                   << "\r\n";
        QTest::newRow("CR inside and at the end") << "a\rb\r"
                                                  << "a\r\nb\r\n";
        QTest::newRow("CR LF then CR") << "a\r\n\r"
                                       << "a\r\n\r\n";
    }
    void textEndingInALoneCR()
    {
        QFETCH(QString, text);
        QFETCH(QString, opened);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("cr.fmg"));
        Mensaje m;
        m.paragraphs = {paragraph(1, "letras.ffg", text, 0, false, 1)};
        // Goes through real files, with GuardarMensaje and leerArchivoMensaje, and saves twice, so
        // the second save shows the converted text is stable.
        QCOMPARE(GuardarMensaje(path, m), shared::FalloEscritura::Ninguno);
        const Lectura first = leerArchivoMensaje(path);
        QCOMPARE(first.estado, Lectura::Leido);
        QCOMPARE(first.mensaje.paragraphs[0].text, opened);
        QCOMPARE(GuardarMensaje(path, first.mensaje), shared::FalloEscritura::Ninguno);
        const Lectura second = leerArchivoMensaje(path);
        QCOMPARE(second.estado, Lectura::Leido);
        compareMessages(second.mensaje, first.mensaje);
    }

    // Reading stops after one paragraph past those a message holds: the rest of the file is
    // not looked at, however long or damaged, and the one more tells that there were more.
    void readingStopsAfterTheParagraphsAMessageHolds()
    {
        // Exactly MaxParagraphs reads back unchanged.
        const Lectura exact = leerMensaje(mensajeDeParrafos(MaxParagraphs));
        QCOMPARE(exact.estado, Lectura::Leido);
        QCOMPARE(exact.mensaje.paragraphs.size(), MaxParagraphs);

        // With 200 paragraphs in the file, reading stops after MaxParagraphs + 1, and that extra
        // one (P51) is kept so callers can tell the file held more.
        const Lectura more = leerMensaje(mensajeDeParrafos(200));
        QCOMPARE(more.estado, Lectura::Leido);
        QCOMPARE(more.mensaje.paragraphs.size(), MaxParagraphs + 1);
        QCOMPARE(more.mensaje.paragraphs.last().text, QStringLiteral("P51"));

        // Past the 51st paragraph come a stray line and 3,000,000 NUL bytes. They are never
        // parsed, so the file still reads.
        QByteArray damaged = mensajeDeParrafos(MaxParagraphs + 1) + "x\r\n";
        damaged += QByteArray(3000000, '\0');
        const Lectura past = leerMensaje(damaged);
        QCOMPARE(past.estado, Lectura::Leido);
        QCOMPARE(past.mensaje.paragraphs.size(), MaxParagraphs + 1);

        // Within what is read, damage still counts.
        QByteArray inside = mensajeDeParrafos(MaxParagraphs + 1);
        // A NUL inside the 51st paragraph's text is still within what gets read, so it is still
        // damage.
        inside.replace("\"P51\"", QByteArray("\"P\0\"", 4));
        QCOMPARE(leerMensaje(inside).estado, Lectura::Malformado);
        QByteArray wide = mensajeDeParrafos(MaxParagraphs + 1);
        // Chopping "1\r\n" removes the 51st paragraph's separation line. The separation 9 in its
        // place is out of range, and leaving it out ends the file early; both are damage.
        wide.chop(3); // the last separation
        QCOMPARE(leerMensaje(wide + "9\r\n").estado, Lectura::Malformado);
        QCOMPARE(leerMensaje(wide).estado, Lectura::Malformado);
    }

    void fileOverOneMegabyteIsRefused()
    {
        QTemporaryDir dir;
        // Exactly MaxBytesMensaje: read (a message with a long text).
        QByteArray bytes = "3\r\n0\r\n1\r\n\"letras.ffg\"\r\n\"";
        const QByteArray tail = "\"\r\n\"fin_parrafo\"\r\n0\r\n#FALSE#\r\n1\r\n";
        bytes += QByteArray(MaxBytesMensaje - bytes.size() - tail.size(), 'A') + tail;
        QCOMPARE(bytes.size(), MaxBytesMensaje);
        const QString justo = dir.filePath(QStringLiteral("justo.fmg"));
        QVERIFY(writeBytes(justo, bytes));
        const Lectura read = leerArchivoMensaje(justo);
        QCOMPARE(read.estado, Lectura::Leido);
        QCOMPARE(read.fallo, shared::FalloLectura::Ninguno);
        // One byte more: refused before it is read.
        const QString grande = dir.filePath(QStringLiteral("grande.fmg"));
        // The extra byte is a bare LF, which on its own would only be a blank tail line that reads
        // fine, so the refusal comes from the size alone. mensaje stays empty because nothing is
        // parsed.
        QVERIFY(writeBytes(grande, bytes + "\n"));
        const Lectura refused = leerArchivoMensaje(grande);
        QCOMPARE(refused.estado, Lectura::Ilegible);
        QCOMPARE(refused.fallo, shared::FalloLectura::Grande);
        QCOMPARE(refused.motivo,
                 QStringLiteral("tiene más de 1 MB, más de lo que ocupa un mensaje"));
        QVERIFY(refused.mensaje.paragraphs.isEmpty());
    }

    // Anything but a regular file is refused without being opened: a named pipe is not waited
    // on, a device is not read without end (each read runs in a child that a hang, or running
    // out of memory, would end).
    void notARegularFile_data()
    {
        // A relative target is made inside the test's temporary folder; an absolute one is used as
        // it stands.
        QTest::addColumn<QString>("target"); // in the test's folder, or absolute
        QTest::addColumn<int>("fallo");
        QTest::addColumn<QString>("motivo");
        using F = shared::FalloLectura;
        QTest::newRow("missing") << "falta.fmg" << int(F::NoExiste) << "no existe";
        QTest::newRow("folder") << "carpeta.fmg" << int(F::EsCarpeta)
                                << "es una carpeta, no un archivo";
        const QString especial =
            QStringLiteral("no es un archivo común (es un dispositivo, una tubería o algo "
                           "parecido)");
        QTest::newRow("named pipe") << "tuberia.fmg" << int(F::NoEsArchivo) << especial;
        QTest::newRow("/dev/zero") << "/dev/zero" << int(F::NoEsArchivo) << especial;
        QTest::newRow("/dev/null") << "/dev/null" << int(F::NoEsArchivo) << especial;
    }
    void notARegularFile()
    {
        QFETCH(QString, target);
        QFETCH(int, fallo);
        QFETCH(QString, motivo);
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("carpeta.fmg")));
        // A named pipe with no writer would block a reader that opened it, so refusing it must
        // happen from the file type, before any open.
        QVERIFY(::mkfifo(QFile::encodeName(dir.filePath(QStringLiteral("tuberia.fmg"))), 0644) ==
                0);
        const QString p = target.startsWith(u'/') ? target : dir.filePath(target);
        // The lambda's result is the child's exit code: 0 when all checks pass, and 1, 2 or 3 for
        // the first check that failed, since nothing else comes back from the child.
        const int code = limite::enHijo(
            [&] {
                const Lectura l = leerArchivoMensaje(p);
                if (l.estado != Lectura::Ilegible)
                    return 1;
                if (int(l.fallo) != fallo)
                    return 2;
                return l.motivo == motivo ? 0 : 3;
            },
            -1, 10);
        QCOMPARE(code, 0);
    }

    // Saving where the disk does not take the whole file (a file-size limit, in a child):
    // reported, with why, and the old file stays whole.
    void saveUnderAFileSizeLimit()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("viejo.fmg"));
        // The old file is over 1000 bytes, larger than the limit the child runs under, so it could
        // not be rewritten within that limit either.
        const QByteArray old = mensajeDeParrafos(40);
        QVERIFY(old.size() > 1000);
        QVERIFY(writeBytes(path, old));
        Mensaje m = goldenMessage();
        // A 2000-character text makes the new file too large for the limit, so the write must fail
        // partway.
        m.paragraphs[0].text = QString(2000, u'A');
        const int code = limite::enHijo(
            [&] {
                QString motivo;
                if (GuardarMensaje(path, m, nullptr, &motivo) !=
                    shared::FalloEscritura::NoSeEscribio)
                    return 1;
                if (motivo !=
                    QStringLiteral("el disco está lleno o se superó el tamaño permitido")) {
                    // The child's reason cannot be compared in the parent, so it goes to stderr to
                    // show in the test log.
                    std::fprintf(stderr, "motivo: %s\n", qPrintable(motivo));
                    return 2;
                }
                return 0;
            },
            1000);
        QCOMPARE(code, 0);
        // After the failed save the old file is byte for byte unchanged and is the only name in
        // the folder, with no partial or temporary file left.
        QCOMPARE(readBytes(path), old);
        QCOMPARE(limite::nombres(dir.path()), QStringList{"viejo.fmg"});
        // A new file under the limit is not left behind either.
        const QString fresh = dir.filePath(QStringLiteral("nuevo.fmg"));
        QCOMPARE(limite::enHijo(
                     [&] {
                         // A file created fresh under the same limit must also be removed after
                         // the failure.
                         return GuardarMensaje(fresh, m) == shared::FalloEscritura::NoSeEscribio
                                    ? 0
                                    : 1;
                     },
                     1000),
                 0);
        QCOMPARE(limite::nombres(dir.path()), QStringList{"viejo.fmg"});
    }

    void unreadable()
    {
        // Empty bytes and an empty file both read as Vacio, apart from the Ilegible of a file that
        // cannot be read at all.
        QCOMPARE(leerMensaje(QByteArray()).estado, Lectura::Vacio);
        QTemporaryDir dir;
        const QString empty = dir.filePath(QStringLiteral("vacio.fmg"));
        QVERIFY(writeBytes(empty, QByteArray()));
        QCOMPARE(leerArchivoMensaje(empty).estado, Lectura::Vacio);
        const QString missing = dir.filePath(QStringLiteral("falta.fmg"));
        QCOMPARE(leerArchivoMensaje(missing).estado, Lectura::Ilegible);
        QCOMPARE(leerArchivoMensaje(missing).fallo, shared::FalloLectura::NoExiste);
        // Reading a missing file does not create it.
        QVERIFY(!QFileInfo::exists(missing));
        QCOMPARE(leerArchivoMensaje(dir.path()).estado, Lectura::Ilegible);
        QCOMPARE(leerArchivoMensaje(dir.path()).fallo, shared::FalloLectura::EsCarpeta);
    }

    // Names and quotes -------------------------------------------------------------------------

    void quitarComillas_data()
    {
        // Only a pair of quotes, one at each end, is removed, and only when the item has at least
        // two characters. A single quote, or a quote at one end only, is left as it stands.
        QTest::addColumn<QString>("in");
        QTest::addColumn<QString>("out");
        QTest::newRow("quoted") << "\"abc\""
                                << "abc";
        QTest::newRow("two quotes") << "\"\""
                                    << "";
        QTest::newRow("one character") << "x"
                                       << "x";
        QTest::newRow("a lone quote") << "\""
                                      << "\"";
        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("no quotes") << "estandar.ffg"
                                   << "estandar.ffg";
        QTest::newRow("opening quote only") << "\"estandar.ffg"
                                            << "\"estandar.ffg";
        QTest::newRow("closing quote only") << "estandar.ffg\""
                                            << "estandar.ffg\"";
        QTest::newRow("quotes inside only") << "a\"b\"c"
                                            << "a\"b\"c";
    }
    void quitarComillas()
    {
        QFETCH(QString, in);
        QFETCH(QString, out);
        QCOMPARE(QuitarComillas(in), out);
    }

    // Scanning left to right, each adjacent pair of quotes becomes one quote. Three quotes give
    // two (a pair, then the lone one), and four also give two.
    void desdoblarComillas_data()
    {
        QTest::addColumn<QString>("in");
        QTest::addColumn<QString>("out");
        QTest::newRow("two") << "a\"\"b"
                             << "a\"b";
        QTest::newRow("three") << "a\"\"\"b"
                               << "a\"\"b";
        QTest::newRow("four") << "a\"\"\"\"b"
                              << "a\"\"b";
        QTest::newRow("lone") << "a\"b"
                              << "a\"b";
        QTest::newRow("no quotes") << "abc ñ"
                                   << "abc ñ";
        QTest::newRow("two pairs") << "a\"\"b\"\"c"
                                   << "a\"b\"c";
        QTest::newRow("only two") << "\"\""
                                  << "\"";
    }
    void desdoblarComillas()
    {
        QFETCH(QString, in);
        QFETCH(QString, out);
        QCOMPARE(DesdoblarComillas(in), out);
    }

    // ".fmg" is added unless the name already ends in lower-case ".fmg" with at least one
    // character before it. So "SALUDO.FMG" and ".fmg" both get the suffix, while "a.fmg" does not.
    void completarNombre_data()
    {
        QTest::addColumn<QString>("in");
        QTest::addColumn<QString>("out");
        QTest::newRow("saludo") << "saludo"
                                << "saludo.fmg";
        QTest::newRow("saludo.fmg") << "saludo.fmg"
                                    << "saludo.fmg";
        QTest::newRow("abcd") << "abcd"
                              << "abcd.fmg";
        QTest::newRow("SALUDO.FMG") << "SALUDO.FMG"
                                    << "SALUDO.FMG.fmg";
        QTest::newRow(".fmg") << ".fmg"
                              << ".fmg.fmg";
        QTest::newRow("a.fmg") << "a.fmg"
                               << "a.fmg";
    }
    void completarNombre()
    {
        QFETCH(QString, in);
        QFETCH(QString, out);
        QCOMPARE(mdlArchivos::completarNombre(in), out);
    }

    // Matches whole entries exactly, case included: a different case, a missing suffix, a partial
    // name or a trailing space gives false, and an empty list never matches.
    void existeMensaje()
    {
        const QStringList entries{"saludo.fmg", "otro.fmg"};
        QVERIFY(ExisteMensaje("saludo.fmg", entries));
        QVERIFY(!ExisteMensaje("SALUDO.FMG", entries));
        QVERIFY(!ExisteMensaje("saludo", entries));
        QVERIFY(!ExisteMensaje("aludo.fmg", entries));
        QVERIFY(!ExisteMensaje("saludo.fmg ", entries));
        QVERIFY(!ExisteMensaje("saludo.fmg", {}));
    }

    // Counting --------------------------------------------------------------------------------

    void counting_data()
    {
        // Widths in plain.ffg: A 5, B 4, D 2 (first record), T 10, I 1, L 3, K blank. Each glyph
        // adds the separation; a character not in the font, or without a lit column, adds nothing.
        QTest::addColumn<QString>("font");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("separation");
        QTest::addColumn<int>("spaceColumns");
        QTest::addColumn<int>("count");
        // ColumnasCaracter gives just the separation for a character without a glyph ("Z", "ő" and
        // "K"), while ContarColumnas counts 0 for it.
        QTest::addColumn<int>("character"); // ColumnasCaracter of a one-character text, or -1
        const QString plain = QStringLiteral("plain.ffg"), symbols = QStringLiteral("symbols.ffg"),
                      missing = QStringLiteral("falta.ffg");
        QTest::newRow("AB sep 1") << plain << "AB" << 1 << 3 << 11 << -1;
        QTest::newRow("AB sep 0") << plain << "AB" << 0 << 3 << 9 << -1;
        // 6 for A, 3 for the space, 5 for B: 14.
        QTest::newRow("A B") << plain << "A B" << 1 << 3 << 14 << -1;
        QTest::newRow("space 5") << plain << "  " << 1 << 5 << 10 << -1;
        QTest::newRow("A") << plain << "A" << 2 << 3 << 7 << 7;
        // The code counts 1, then A, B, A, B add 6 + 5 + 6 + 5, giving 23.
        QTest::newRow("<0> and four letters") << plain << "<0>ABAB" << 1 << 3 << 23 << -1;
        QTest::newRow("<9>") << plain << "<9>" << 1 << 3 << 2 << -1;
        // Any character between the angle brackets makes a one-unit code, even letters that have
        // glyphs.
        QTest::newRow("<A>") << plain << "<A>" << 1 << 3 << 1 << -1;
        QTest::newRow("<Z>") << plain << "<Z>" << 1 << 3 << 1 << -1;
        QTest::newRow("<a>") << plain << "<a>" << 1 << 3 << 1 << -1;
        QTest::newRow("<0> with glyphs for < and >") << symbols << "<0>" << 1 << 3 << 1 << -1;
        QTest::newRow("<9> with glyphs") << symbols << "A<9>A" << 1 << 3 << 14 << -1;
        QTest::newRow("<0 at the end") << plain << "A<0" << 1 << 3 << 6 << -1;
        QTest::newRow("<0 at the end, with glyphs") << symbols << "A<0" << 1 << 3 << 17 << -1;
        QTest::newRow("< alone, with a glyph") << symbols << "<" << 1 << 3 << 4 << 4;
        // The first '<' has no '>' two places on, so it counts as a glyph (3 + 1 = 4), and "<0>"
        // then adds 1: 5.
        QTest::newRow("< before a code") << symbols << "<<0>" << 1 << 3 << 5 << -1;
        QTest::newRow("> alone, with a glyph") << symbols << ">" << 2 << 3 << 4 << 4;
        QTest::newRow("character not in the font") << plain << "Z" << 1 << 3 << 0 << 1;
        QTest::newRow("ő") << plain << "ő" << 1 << 3 << 0 << 1;
        QTest::newRow("blank glyph") << plain << "K" << 2 << 3 << 0 << 2;
        // CR and LF have no glyphs in plain.ffg, so "A\r\nB" counts as "AB" does: 11.
        QTest::newRow("line break") << plain << "A\r\nB" << 1 << 3 << 11 << -1;
        QTest::newRow("only column 10") << plain << "T" << 0 << 3 << 10 << 10;
        QTest::newRow("only column 1") << plain << "I" << 0 << 3 << 1 << 1;
        QTest::newRow("leading blank columns") << plain << "L" << 0 << 3 << 3 << 3;
        QTest::newRow("case counts") << plain << "a" << 1 << 3 << 0 << 1;
        QTest::newRow("first record wins") << plain << "D" << 0 << 3 << 2 << 2;
        QTest::newRow("after a malformed record") << plain << "M" << 0 << 3 << 0 << 0;
        // 6 for A, 0 for the hidden M, 6 for A: 12. The bad record hides only records after it.
        QTest::newRow("malformed record hides only later ones")
            << plain << "AMA" << 1 << 3 << 12 << -1;
        // A 6, B 5, space 3, <9> 2, K 0, D 3, T 11, <1> 1, I 2, L 4: 37.
        QTest::newRow("mixed") << plain << "AB <9>KDT<1>IL" << 1 << 3 << 37 << -1;
        QTest::newRow("empty text") << plain << "" << 1 << 3 << 0 << -1;
        QTest::newRow("missing font") << missing << "AB" << 1 << 3 << 0 << -1;
        QTest::newRow("missing font, one character") << missing << "A" << 1 << 3 << 0 << 1;
        // With a missing font, only spaces and codes count: 3 + 1 = 4.
        QTest::newRow("missing font, spaces and codes") << missing << "A <1>B" << 1 << 3 << 4 << -1;
    }
    void counting()
    {
        QFETCH(QString, font);
        QFETCH(QString, text);
        QFETCH(int, separation);
        QFETCH(int, spaceColumns);
        QFETCH(int, count);
        QFETCH(int, character);
        // Existence is noted first so the last check can show that counting with a missing font
        // does not create the file.
        const QString path = fontPath(font);
        const bool existed = QFileInfo::exists(path);
        QCOMPARE(ContarColumnas(text, path, separation, spaceColumns), count);
        if (character >= 0)
            QCOMPARE(ColumnasCaracter(text, path, separation), character);
        // Reading the font once counts as one look-up per character does.
        QCOMPARE(sumPerCharacter(text, path, separation, spaceColumns), count);
        // The preview reads the same count, and the characters lacking a glyph, off the plan.
        const MedidaFuente medida(path);
        // vistaParrafo must reach the same count by its own path, and its list of characters
        // without a design must match caracteresSinDiseno for the same font.
        const Vista vista = vistaParrafo(text, medida, true, separation, spaceColumns);
        QCOMPARE(vista.columnas, count);
        QCOMPARE(vista.sinDiseno, caracteresSinDiseno(text, medida));
        QCOMPARE(QFileInfo::exists(path), existed);
    }

    // Names that would leave the fonts folder, or name no file in it, must be refused: a parent or
    // a subfolder, the dot names, an empty name, and a backslash.
    void fontPathStaysInTheFontFolder_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("parent") << "../x.ffg";
        QTest::newRow("subfolder") << "a/b.ffg";
        QTest::newRow("..") << "..";
        QTest::newRow(".") << ".";
        QTest::newRow("empty") << "";
        QTest::newRow("backslash") << "x\\y.ffg";
    }
    void fontPathStaysInTheFontFolder()
    {
        QFETCH(QString, name);
        // Real fonts stand where each name would lead, so only the refusal gives 0.
        QTemporaryDir dir;
        // A font stands wherever each name could lead, so a count of 0 can only mean rutaFuente
        // refused the name, not that the file was missing.
        const QString folder = dir.filePath(QStringLiteral("fuentes"));
        QVERIFY(QDir().mkpath(folder + QStringLiteral("/a")));
        const QList<FontRecord> font{rec("A", glyphOfWidth(5))};
        QVERIFY(writeFont(dir.filePath(QStringLiteral("x.ffg")), font));
        QVERIFY(writeFont(folder + QStringLiteral("/a/b.ffg"), font));
        QVERIFY(writeFont(folder + QStringLiteral("/x\\y.ffg"), font));

        QCOMPARE(rutaFuente(folder, name), QString());
        // An empty path counts like a missing font: glyph characters give 0, and ColumnasCaracter
        // still gives its separation, 1.
        QCOMPARE(ContarColumnas(QStringLiteral("AA"), rutaFuente(folder, name), 1, 3), 0);
        QCOMPARE(ColumnasCaracter(QStringLiteral("A"), rutaFuente(folder, name), 1), 1);
        QCOMPARE(ContarColumnas(QStringLiteral("AA"), QString(), 1, 3), 0);

        QCOMPARE(rutaFuente(folder, QStringLiteral("letras.ffg")),
                 folder + QStringLiteral("/letras.ffg"));
        QVERIFY(writeFont(folder + QStringLiteral("/letras.ffg"), font));
        // A plain name resolves inside the folder and counts normally: two A of width 5 at
        // separation 1 give 12.
        QCOMPARE(ContarColumnas(QStringLiteral("AA"), rutaFuente(folder, "letras.ffg"), 1, 3), 12);
    }

    void countIsHeld()
    {
        const QString text(20000, QLatin1Char('A'));
        // 20000 A at width 5 and separation 5 give 200000, held at MaxCount. 4000 spaces of 5 give
        // 20000, which stays under it, while 7000 give 35000, which is held.
        QCOMPARE(ContarColumnas(text, fontPath(QStringLiteral("plain.ffg")), 5, 3), MaxCount);
        QCOMPARE(ContarColumnas(QString(4000, QLatin1Char(' ')), QString(), 1, 5), 20000);
        QCOMPARE(ContarColumnas(QString(7000, QLatin1Char(' ')), QString(), 1, 5), MaxCount);
        const MedidaFuente plain(fontPath(QStringLiteral("plain.ffg")));
        // vistaParrafo holds its count at the same limit.
        QCOMPARE(vistaParrafo(text, plain, true, 5, 3).columnas, MaxCount);
    }

    // Capacity --------------------------------------------------------------------------------

    // The picture, the animation and the display in motion show the units that fit within the
    // sign's capacity, whole, in order; what is left out is counted without a ceiling. In
    // plain.ffg with separation 1, "A" takes 6 columns and "B" 5; "-" marks an ignored
    // paragraph.
    void datosQueCaben_data()
    {
        // Capacity is 2046 columns. At separation 1 in plain.ffg, 341 A take exactly 341 × 6 =
        // 2046.
        QTest::addColumn<QStringList>("textos");
        QTest::addColumn<int>("joined");
        QTest::addColumn<qint64>("mostradas");
        QTest::addColumn<qint64>("fuera");
        QTest::addColumn<int>("bytes"); // of what is shown
        QTest::addColumn<QString>("aviso");
        const QString a340(340, u'A'), a341(341, u'A');
        QTest::newRow("nothing") << QStringList{} << 0 << qint64(0) << qint64(0) << 0 << "";
        // Joined, so no separator follows the paragraph: 2046 columns shown and 2046 bytes sent.
        QTest::newRow("the sign full")
            << QStringList{a341} << 1 << qint64(2046) << qint64(0) << 2046 << "";
        // "<A>" counts one column unit and sends two bytes.
        QTest::newRow("message separators full")
            << QStringList{a340 + QStringLiteral("<A>").repeated(6)} << 1 << qint64(2046)
            << qint64(0) << 2052 << "";
        // A seventh code is one unit past 2046, so it is left out whole and reported.
        QTest::newRow("one message separator past")
            << QStringList{a340 + QStringLiteral("<A>").repeated(7)} << 1 << qint64(2046)
            << qint64(1) << 2052
            << "El mensaje excede la capacidad del cartel (2046 columnas): se muestran las "
               "primeras 2046; queda fuera 1 columna del párrafo 1.";
        // Not joined, so the paragraph's trailing separator takes one unit: 2047 needed, and the
        // separator is what is left out.
        QTest::newRow("only the separator left out")
            << QStringList{a341} << 0 << qint64(2046) << qint64(1) << 2046
            << "El mensaje excede la capacidad del cartel (2046 columnas): se muestran las "
               "primeras 2046; queda fuera 1 columna del párrafo 1.";
        // B takes 5 and 340 A reach 2045. The next A would need 2051, so it is left out whole (6
        // columns) rather than cut.
        QTest::newRow("a glyph that does not fit is left out whole")
            << QStringList{QStringLiteral("B") + a341} << 1 << qint64(2045) << qint64(6) << 2045
            << "El mensaje excede la capacidad del cartel (2046 columnas): se muestran las "
               "primeras 2045; quedan fuera 6 columnas del párrafo 1.";
        // 1801 columns, nothing of the ignored one, 40 of the 50 "A" of the third; the rest of
        // it (60 and its separator) and the fourth (11 and its separator).
        QTest::newRow("from a paragraph on, ignored ones not counted")
            << QStringList{QString(300, u'A'), QStringLiteral("-") + QString(1000, u'A'),
                           QString(50, u'A'), QStringLiteral("AB")}
            << 0 << qint64(2041) << qint64(73) << 2041
            << "El mensaje excede la capacidad del cartel (2046 columnas): se muestran las "
               "primeras 2041; quedan fuera 73 columnas de los párrafos 3 y 4.";
        // As in the row before, where 1800 + 1 columns are taken, the ignored paragraph takes
        // none, and 40 A reach 2041, leaving 60 + 1 and 11 + 1 = 73 out. A fifth "AB" with its
        // separator adds 12 more: 85.
        QTest::newRow("three paragraphs cut")
            << QStringList{QString(300, u'A'), QStringLiteral("-") + QString(1000, u'A'),
                           QString(50, u'A'), QStringLiteral("AB"), QStringLiteral("AB")}
            << 0 << qint64(2041) << qint64(85) << 2041
            << "El mensaje excede la capacidad del cartel (2046 columnas): se muestran las "
               "primeras 2041; quedan fuera 85 columnas de los párrafos 3 a 5.";
        // A million A take 6,000,000 columns plus one separator; 6,000,001 − 2046 = 5,997,955 are
        // left out, with no ceiling.
        QTest::newRow("a million characters")
            << QStringList{QString(1000000, u'A')} << 0 << qint64(2046) << qint64(5997955) << 2046
            << "El mensaje excede la capacidad del cartel (2046 columnas): se muestran las "
               "primeras 2046; quedan fuera 5997955 columnas del párrafo 1.";
    }
    void datosQueCaben()
    {
        QFETCH(QStringList, textos);
        QFETCH(int, joined);
        QFETCH(qint64, mostradas);
        QFETCH(qint64, fuera);
        QFETCH(int, bytes);
        QFETCH(QString, aviso);
        Mensaje m;
        m.joined = joined;
        for (const QString &t : textos) {
            const bool ignorado = t.startsWith(u'-');
            const QString texto = ignorado ? t.mid(1) : t;
            // Stored counts come from ContarColumnas at separation 1 and space 3, the same values
            // the paragraphs are given, held at MaxCount for the million-character row.
            m.paragraphs << paragraph(int(m.paragraphs.size() + 1), "plain.ffg", texto,
                                      ContarColumnas(texto, fontPath("plain.ffg"), 1, 3), ignorado,
                                      1);
        }
        const DatosQueCaben datos = message::datosQueCaben(m, m_fonts);
        QCOMPARE(datos.recorte.mostradas, mostradas);
        QCOMPARE(datos.recorte.columnas, fuera);
        QCOMPARE(textoRecorte(datos.recorte), aviso);
        // The first bytes the total recording sends, whole when nothing is left out.
        const QByteArray todos = planTotal(m, m_fonts).bytes;
        QCOMPARE(datos.bytes.size(), bytes);
        QCOMPARE(datos.bytes, todos.first(bytes));
        QCOMPARE(todos.size() > bytes, fuera > 0);
        // What is shown and what is left out add up to the true count contar says.
        FuentesDelMensaje fuentes(m_fonts);
        // The uncapped counts from the fonts, turned into units with joined applied, must equal
        // shown plus left out.
        QCOMPARE(unidadesOcupadas(cuentasVerdaderas(m.paragraphs, fuentes, m.spaceColumns), joined),
                 mostradas + fuera);
    }

    void capacidadOcupada_data()
    {
        QTest::addColumn<QList<int>>("counts"); // a negative count: an ignored paragraph of -n
        QTest::addColumn<int>("joined");
        QTest::addColumn<int>("total");
        QTest::newRow("none") << QList<int>{} << 0 << 0;
        // Each paragraph not ignored adds one separator unit when not joined: 3 × 100 + 3 = 303.
        // Joined adds none: 300.
        QTest::newRow("three, separate") << QList<int>{100, 100, 100} << 0 << 303;
        QTest::newRow("three, joined") << QList<int>{100, 100, 100} << 1 << 300;
        QTest::newRow("one ignored") << QList<int>{100, -100, 100} << 0 << 202;
        QTest::newRow("all ignored") << QList<int>{-100, -5} << 0 << 0;
        // Empty paragraphs still add their separator, so two give 2. Ignored paragraphs add
        // nothing at all.
        QTest::newRow("empty paragraphs") << QList<int>{0, 0} << 0 << 2;
        // The total is held at MaxCount. 32766 plus one separator reaches 32767 exactly, and
        // joined keeps 32766 as it is.
        QTest::newRow("held") << QList<int>{32767, 32767, 32767} << 0 << MaxCount;
        QTest::newRow("held at the edge") << QList<int>{32766, 0} << 1 << 32766;
        QTest::newRow("separator reaches the limit") << QList<int>{32766} << 0 << 32767;
    }
    void capacidadOcupada()
    {
        QFETCH(QList<int>, counts);
        QFETCH(int, joined);
        QFETCH(int, total);
        QList<ParagraphRecord> paragraphs;
        for (int c : counts)
            paragraphs << paragraph(int(paragraphs.size() + 1), "f.ffg", "x", std::abs(c), c < 0,
                                    DefaultSeparation);
        QCOMPARE(CapacidadOcupada(paragraphs, joined), total);
    }

    void capacidadLabel_data()
    {
        QTest::addColumn<int>("total");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("exceeded");
        QTest::newRow("0") << 0 << "Capacidad ocupada: 0%" << false;
        // The percentage of 2046 is truncated: 20 is 0.98%, shown as 0%; 21 is 1.03%, shown as 1%;
        // 2045 shows 99%. Only totals above 2046 count as exceeded.
        QTest::newRow("20") << 20 << "Capacidad ocupada: 0%" << false;
        QTest::newRow("21") << 21 << "Capacidad ocupada: 1%" << false;
        QTest::newRow("1023") << 1023 << "Capacidad ocupada: 50%" << false;
        QTest::newRow("2045") << 2045 << "Capacidad ocupada: 99%" << false;
        QTest::newRow("2046") << 2046 << "Capacidad ocupada: 100%" << false;
        QTest::newRow("2047") << 2047 << "Capacidad excedida." << true;
        QTest::newRow("32767") << 32767 << "Capacidad excedida." << true;
    }
    void capacidadLabel()
    {
        QFETCH(int, total);
        QFETCH(QString, text);
        QFETCH(bool, exceeded);
        const Capacidad c = capacidad(total);
        QCOMPARE(c.texto, text);
        QCOMPARE(c.excedida, exceeded);
        // The starting label matches the one for a total of 0.
        QCOMPARE(capacidadInicial(), QStringLiteral("Capacidad ocupada: 0%"));
    }

    // Past the capacity, the paragraphs that take most are named, the largest first; ignored
    // and empty ones are not.
    void parrafosMasLargos_data()
    {
        // At most three paragraphs are named, largest first. A one-paragraph list uses the
        // singular heading, and a count of 1 says "columna".
        QTest::addColumn<QList<int>>("counts"); // a negative count: an ignored paragraph of -n
        QTest::addColumn<QString>("text");
        QTest::newRow("none") << QList<int>{} << "";
        QTest::newRow("only empty or ignored") << QList<int>{0, -900} << "";
        QTest::newRow("one") << QList<int>{2100} << "El más largo: párrafo 1 (2100 columnas)";
        QTest::newRow("one column") << QList<int>{0, 1} << "El más largo: párrafo 2 (1 columna)";
        QTest::newRow("largest three, ignored left out")
            << QList<int>{850, 40, 900, -3000, 700, 120}
            << "Los más largos: párrafo 3 (900 columnas), párrafo 1 (850 columnas), párrafo 5 "
               "(700 columnas)";
        // Equal counts keep the message's order, so paragraph 2 comes before paragraph 3.
        QTest::newRow("a tie keeps the message's order")
            << QList<int>{10, 300, 300}
            << "Los más largos: párrafo 2 (300 columnas), párrafo 3 "
               "(300 columnas), párrafo 1 (10 columnas)";
    }
    void parrafosMasLargos()
    {
        QFETCH(QList<int>, counts);
        QList<ParagraphRecord> paragraphs;
        for (int c : counts)
            paragraphs << paragraph(int(paragraphs.size() + 1), "f.ffg", "x", std::abs(c), c < 0,
                                    DefaultSeparation);
        QTEST(message::parrafosMasLargos(paragraphs), "text");
    }

    // What tells a paragraph from the others: its first words, without effect codes or line
    // breaks, cut at a word with an ellipsis.
    void primerasPalabras_data()
    {
        // Codes and line breaks act as word breaks, and runs of spaces become one: "9<0>a" becomes
        // "9 a".
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("maximo");
        QTest::addColumn<QString>("palabras");
        QTest::newRow("short") << "Hola" << 40 << "Hola";
        QTest::newRow("codes and breaks")
            << "<4>¡BIENVENIDOS!<3>\r\n  de 9<0>a 20" << 40 << "¡BIENVENIDOS! de 9 a 20";
        QTest::newRow("only codes") << "<0><9>\r\n" << 40 << "";
        // maximo includes the ellipsis: "Abierto de…" is 11 characters, since adding " lunes"
        // would pass 14. A word longer than the limit is cut inside it, leaving four letters plus
        // the ellipsis.
        QTest::newRow("cut at a word")
            << "Abierto de lunes a sábado" << 14 << QStringLiteral("Abierto de\u2026");
        QTest::newRow("one long word") << "ABCDEFGHIJ" << 5 << QStringLiteral("ABCD\u2026");
        QTest::newRow("exactly the length") << "ABCDE" << 5 << "ABCDE";
        // A '<' that does not start a three-character code stays in the words.
        QTest::newRow("a lone < stays") << "a < b" << 40 << "a < b";
    }
    void primerasPalabras()
    {
        QFETCH(QString, text);
        QFETCH(int, maximo);
        QTEST(message::primerasPalabras(text, maximo), "palabras");
    }

    // Opening -----------------------------------------------------------------------------------

    // A message read from a file becomes what adding and storing each paragraph in turn
    // leaves: checks, counts from the fonts as they are now, and the controls' state.
    void abrirMensaje_data()
    {
        // The state string gives the five EstadoEdicion flags as 0 or 1, in the order edicion,
        // nuevoParrafo, listaParrafos, grabarTotal, guardarComo.
        QTest::addColumn<QStringList>("textos"); // each "font|text"
        QTest::addColumn<bool>("listaAntes");
        QTest::addColumn<QStringList>("avisos");
        QTest::addColumn<QList<int>>("cuentas");
        QTest::addColumn<QString>("estado"); // edicion nuevo lista total guardarComo
        QTest::addColumn<bool>("capacidad");
        const QString texto = QStringLiteral("Debe ingresar texto en el mensaje.");
        const QString fuente =
            QStringLiteral("Debe seleccionar un archivo de fuente para el mensaje.");
        QTest::newRow("all stored") << QStringList{"plain.ffg|AB", "plain.ffg|A B"} << true
                                    << QStringList{} << QList<int>{11, 15} << "11111" << true;
        // A paragraph without text gets the "Debe ingresar texto" notice and a count of 0, yet the
        // list and Guardar como stay enabled while Grabar total does not.
        QTest::newRow("the last one without text")
            << QStringList{"plain.ffg|AB", "plain.ffg|"} << true << QStringList{texto}
            << QList<int>{11, 0} << "10001" << true;
        QTest::newRow("one without a font, one without text")
            << QStringList{"|AB", "|"} << true << QStringList{fuente, texto} << QList<int>{0, 0}
            << "10000" << false;
        // With no paragraphs, listaParrafos keeps the value it had before opening rather than
        // being set.
        QTest::newRow("no paragraph: the list keeps its state")
            << QStringList{} << false << QStringList{} << QList<int>{} << "01000" << false;
    }
    void abrirMensaje()
    {
        QFETCH(QStringList, textos);
        QFETCH(bool, listaAntes);
        QFETCH(QStringList, avisos);
        QFETCH(QList<int>, cuentas);
        QFETCH(QString, estado);
        QFETCH(bool, capacidad);
        Mensaje leido;
        leido.spaceColumns = 4;
        for (qsizetype k = 0; k < textos.size(); ++k) {
            ParagraphRecord p = nuevoParrafo(int(k + 1));
            p.fontFile = textos[k].section(u'|', 0, 0);
            p.text = textos[k].section(u'|', 1);
            // A count read from the file is not kept. Each stored count must come from recounting
            // against the fonts in m_fonts.
            p.columnCount = 999; // not trusted
            leido.paragraphs << p;
        }
        EstadoEdicion antes;
        antes.listaParrafos = listaAntes;
        // guardar is set beforehand so that its coming back false shows abrirMensaje clears it.
        antes.guardar = true;
        const Apertura a = message::abrirMensaje(leido, m_fonts, antes);
        QCOMPARE(a.avisos, avisos);
        QList<int> counts;
        for (const ParagraphRecord &p : a.mensaje.paragraphs)
            counts << p.columnCount;
        QCOMPARE(counts, cuentas);
        const EstadoEdicion &e = a.estado;
        const QString flags = QString::number(e.edicion) + QString::number(e.nuevoParrafo) +
                              QString::number(e.listaParrafos) + QString::number(e.grabarTotal) +
                              QString::number(e.guardarComo);
        QCOMPARE(flags, estado);
        QVERIFY(!e.guardar); // named again only by whoever opened it
        QCOMPARE(a.capacidad, capacidad);
        QCOMPARE(a.mensaje.spaceColumns, 4);
        // A paragraph that failed its checks keeps the values of a new one.
        for (qsizetype k = 0; k < textos.size(); ++k) {
            // A count of 0 in these rows marks a paragraph that failed its checks, which must
            // equal a fresh nuevoParrafo with the same number.
            if (cuentas[k] == 0)
                QCOMPARE(a.mensaje.paragraphs[k], nuevoParrafo(int(k + 1)));
        }
    }

    // Effects ---------------------------------------------------------------------------------

    void effectList()
    {
        // Each entry starts with the effect's code character, from which the code "<x>" is built;
        // '9' takes two units, the rest one.
        const QStringList entries{"0 - Parpadea",     "1 - Espacios",     "2 - Pausa corta",
                                  "3 - Pausa larga",  "4 - Barrido izq.", "5 - Sale x der.",
                                  "6 - Sale x abajo", "7 - Detenido",     "8 - Desaparece",
                                  "9 - Apagado",      "A - Separa Msj."};
        const QList<sign::Rgb> colours{{0, 0, 255}, {0, 200, 200}, {0, 150, 0},   {255, 0, 0},
                                       {0, 150, 0}, {255, 150, 0}, {255, 150, 0}, {0, 150, 0},
                                       {0, 150, 0}, {255, 0, 255}, {0, 150, 0}};
        const auto list = sign::efectos();
        QCOMPARE(list.size(), 11u);
        for (std::size_t i = 0; i < list.size(); ++i) {
            const QString entry = entries[qsizetype(i)];
            QCOMPARE(list[i].entrada(), entry);
            QVERIFY(list[i].color == colours[qsizetype(i)]);
            QCOMPARE(list[i].codigo(), QLatin1Char('<') + entry.at(0) + QLatin1Char('>'));
            QVERIFY(sign::colorEfecto(entry.at(0)) == colours[qsizetype(i)]);
            QCOMPARE(sign::unidadesEfecto(entry.at(0)), entry.startsWith(u'9') ? 2 : 1);
        }
        // Characters that name no effect get the colour {0, 150, 0} and one unit, the same as
        // several listed effects.
        for (QChar other : {QChar(u'Z'), QChar(u'a'), QChar(u'<')}) {
            QVERIFY(sign::colorEfecto(other) == (sign::Rgb{0, 150, 0}));
            QCOMPARE(sign::unidadesEfecto(other), 1);
        }
    }

    void insertarEfecto_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qsizetype>("position");
        QTest::addColumn<QString>("result");
        // The position is held within 0 and the text's length, so a position past the end appends
        // and a negative one prepends.
        QTest::newRow("inside") << "ABCD" << qsizetype(1) << "A<3>BCD";
        QTest::newRow("start") << "ABCD" << qsizetype(0) << "<3>ABCD";
        QTest::newRow("end") << "ABCD" << qsizetype(4) << "ABCD<3>";
        QTest::newRow("beyond the end") << "ABCD" << qsizetype(9) << "ABCD<3>";
        QTest::newRow("before the start") << "ABCD" << qsizetype(-2) << "<3>ABCD";
        QTest::newRow("empty text") << "" << qsizetype(3) << "<3>";
    }
    void insertarEfecto()
    {
        QFETCH(QString, text);
        QFETCH(qsizetype, position);
        QFETCH(QString, result);
        QCOMPARE(InsertarEfecto(QStringLiteral("<3>"), text, position), result);
    }

    // Ports -----------------------------------------------------------------------------------

    void portsFolder()
    {
        // Builds a "puertos" folder with COM entries of every kind: pseudo-terminals at 1, 3 and
        // 4, a link to a missing file at 2, a regular file at 5, a folder at 6, and nothing at 7.
        QTemporaryDir work;
        const QString ports = work.filePath(QStringLiteral("puertos"));
        QVERIFY(QDir().mkdir(ports));
        const auto com = [&ports](int n) { return ports + QStringLiteral("/COM%1").arg(n); };

        PseudoTerminal com1(com(1)), com4(com(4));
        auto com3 = std::make_unique<PseudoTerminal>(com(3));
        QVERIFY(com1.ok() && com3->ok() && com4.ok());
        QVERIFY(QFile::link(work.filePath(QStringLiteral("nada")), com(2)));
        QVERIFY(writeBytes(com(5), "no es una terminal"));
        QVERIFY(QDir().mkdir(com(6)));
        // Entries outside COM1-COM255 name nothing even when they exist.
        QVERIFY(writeBytes(com(0), "x"));
        QVERIFY(writeBytes(com(256), "x"));

        // dispositivoPuerto names an existing entry that is not a folder, even a regular file
        // (COM5). A dangling link, a folder, a missing entry, and numbers outside 1 to 255 give an
        // empty path.
        QCOMPARE(recording::dispositivoPuerto(1, work.path()), com(1));
        QCOMPARE(recording::dispositivoPuerto(4, work.path()), com(4));
        QCOMPARE(recording::dispositivoPuerto(5, work.path()), com(5));
        for (int n : {2, 6, 7, 0, 256, -1})
            QVERIFY2(recording::dispositivoPuerto(n, work.path()).isEmpty(),
                     qPrintable(QString::number(n)));

        using recording::mdlPuertoSerie::FindPorts;
        using recording::mdlPuertoSerie::PortExists;
        // FindPorts lists only the entries that are terminals, in number order, and PortExists
        // refuses the regular file COM5.
        QCOMPARE(FindPorts(work.path()), (QList<int>{1, 3, 4}));
        QVERIFY(!PortExists(5, work.path()));
        // Destroying the pseudo-terminal removes COM3, and the next FindPorts no longer lists it,
        // so the folder is read again on each call.
        com3.reset();
        QVERIFY(!QFileInfo::exists(com(3)));
        QCOMPARE(FindPorts(work.path()), (QList<int>{1, 4}));
    }

    void consoleNeverNamed()
    {
        // Each console device path and its resolved real path are kept, so a name that reaches a
        // console through a link is caught too.
        const QStringList consoles = recording::dispositivosConsola();
        QStringList consolesReal;
        for (const QString &console : consoles) {
            QVERIFY2(console.startsWith(QStringLiteral("/dev/")), qPrintable(console));
            consolesReal << QFileInfo(console).canonicalFilePath();
        }
        const auto isConsole = [&](const QString &device) {
            const QString real = QFileInfo(device).canonicalFilePath();
            return consoles.contains(device) || (!real.isEmpty() && consolesReal.contains(real));
        };

        // No `puertos` folder: the machine's own names, never opened here.
        QTemporaryDir work;
        // Without a "puertos" folder, ports 1–32 map to ttyS0–31, 33–64 to ttyUSB0–31 and 65–96 to
        // ttyACM0–31. Any of these that is a console gives an empty path instead.
        const auto expectedName = [](int n) {
            if (n <= 32)
                return QStringLiteral("/dev/ttyS%1").arg(n - 1);
            if (n <= 64)
                return QStringLiteral("/dev/ttyUSB%1").arg(n - 33);
            return QStringLiteral("/dev/ttyACM%1").arg(n - 65);
        };
        for (int n = 1; n <= 96; ++n) {
            const QString device = recording::dispositivoPuerto(n, work.path());
            const QString name = expectedName(n);
            QCOMPARE(device, isConsole(name) ? QString() : name);
            QVERIFY2(device.isEmpty() || !isConsole(device), qPrintable(device));
        }
        // Ports past 96, and 0 or 256, name no device when there is no folder.
        for (int n : {97, 255, 0, 256})
            QVERIFY(recording::dispositivoPuerto(n, work.path()).isEmpty());

        // A `puertos` link to a console is not named either.
        if (consoles.isEmpty())
            return;
        QTemporaryDir linked;
        QVERIFY(QDir().mkdir(linked.filePath(QStringLiteral("puertos"))));
        // COM7 in a "puertos" folder is linked to a console device, and it must still give an
        // empty path.
        QVERIFY(QFile::link(consoles.first(), linked.filePath(QStringLiteral("puertos/COM7"))));
        QCOMPARE(recording::dispositivoPuerto(7, linked.path()), QString());
    }
};

// Runs the suite with a core application only; none of these tests needs a GUI.
QTEST_GUILESS_MAIN(TestMessageCore)
#include "test_message_core.moc"
