#include "shared/core/FontFile.h"
#include "shared/core/FontRecord.h"
#include "shared/core/Marca.h"
#include "shared/core/Windows1252.h"
#include "tests/support/TestFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

using namespace shared;

namespace
{

// A record as the editor writes it: length 1, one byte of character, ten columns, padding 0.
QByteArray record(char character, std::initializer_list<qint16> columns = {})
{
    FontRecord r;
    r.character = fromWindows1252(QByteArray(1, character));
    std::copy(columns.begin(), columns.end(), r.columns.begin());
    return *encodeRecord(r);
}

const Glyph kCapitalA = {126, 9, 9, 9, 126, 0, 0, 0, 0, 0};

} // namespace

class TestShared : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString path(const QString &name) const { return m_dir.filePath(name); }

private Q_SLOTS:
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    void windows1252RoundTripsEveryByte()
    {
        QByteArray all;
        for (int b = 0; b < 256; ++b)
            all.append(char(b));
        const QString text = fromWindows1252(all);
        QCOMPARE(text.size(), 256);
        QCOMPARE(text.at(0x80), QChar(0x20AC));
        QCOMPARE(text.at(0xF1), QChar(u'ñ'));
        QCOMPARE(toWindows1252(text), std::optional<QByteArray>(all));
    }

    void windows1252RefusesWhatItCannotHold_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("greek") << QStringLiteral("Ω");
        QTest::newRow("emoji") << QStringLiteral("a😀");
        QTest::newRow("cyrillic") << QStringLiteral("ж");
    }
    void windows1252RefusesWhatItCannotHold()
    {
        QFETCH(QString, text);
        QVERIFY(!toWindows1252(text).has_value());
    }

    void recordBytes_data()
    {
        QTest::addColumn<QString>("character");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("A") << QStringLiteral("A")
                           << fromHex("01 00 41 7E 00 09 00 09 00 09 00 7E 00 00 00 00 00 00 00 "
                                      "00 00 00 00 00");
        QTest::newRow("ñ") << QStringLiteral("ñ") << fromHex("01 00 F1");
        QTest::newRow("€") << QStringLiteral("€") << fromHex("01 00 80");
        QTest::newRow("º") << QStringLiteral("º") << fromHex("01 00 BA");
    }
    void recordBytes()
    {
        QFETCH(QString, character);
        QFETCH(QByteArray, bytes);
        const FontRecord r{character, kCapitalA};
        const auto encoded = encodeRecord(r);
        QVERIFY(encoded);
        QCOMPARE(encoded->size(), RecordSize);
        QVERIFY(encoded->startsWith(bytes));
        QCOMPARE(decodeRecord(*encoded), std::optional<FontRecord>(r));
    }

    void decodeLengthsAndValues()
    {
        // Length 0: an unused record; length 2: a two-byte key; length 3: malformed.
        QByteArray zero(RecordSize, '\0');
        QCOMPARE(decodeRecord(zero)->character, QString());
        QByteArray two = fromHex("02 00 41 42 FF FF 80 00 05 00") + QByteArray(14, '\0');
        const auto r = decodeRecord(two);
        QVERIFY(r);
        QCOMPARE(r->character, QStringLiteral("AB"));
        QCOMPARE(r->columns[0], qint16(-1));
        QCOMPARE(r->columns[1], qint16(128));
        QCOMPARE(r->columns[2], qint16(5));
        QByteArray three = fromHex("03 00") + QByteArray(22, 'x');
        QVERIFY(!decodeRecord(three));
        QVERIFY(!encodeRecord({QStringLiteral("ABC"), {}}));
        QVERIFY(!encodeRecord({QStringLiteral("Ω"), {}}));
    }

    void lookups_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("character");
        QTest::addColumn<int>("found");
        QTest::addColumn<int>("malformed");
        const QByteArray a = record('a', {1}), A = record('A', {2}), n = record('n', {3}),
                         enye = record('\xF1', {4}), zero(RecordSize, '\0'),
                         bad = fromHex("05 00") + QByteArray(22, '\0');
        QTest::newRow("first") << a + A << "a" << 1 << 0;
        QTest::newRow("case-sensitive") << a << "A" << 0 << 0;
        QTest::newRow("n is not ñ") << n + enye << "ñ" << 2 << 0;
        QTest::newRow("zero record skipped") << zero + A << "A" << 2 << 0;
        QTest::newRow("empty key never matches") << zero << "" << 0 << 0;
        QTest::newRow("duplicate: first wins") << A + a + record('A', {9}) << "A" << 1 << 0;
        QTest::newRow("malformed before") << a + bad + A << "A" << 3 << 2;
        QTest::newRow("malformed after") << A + bad << "A" << 1 << 0;
        QTest::newRow("malformed, absent") << bad + a << "z" << 0 << 1;
        QTest::newRow("partial tail ignored") << a + A.left(10) << "A" << 0 << 0;
        QTest::newRow("empty file") << QByteArray() << "a" << 0 << 0;
    }
    void lookups()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, character);
        QFETCH(int, found);
        QFETCH(int, malformed);
        const QString p = path(QStringLiteral("lookup.ffg"));
        QVERIFY(writeBytes(p, file));
        const Lookup lookup = findCharacter(readFontFile(p), character);
        QCOMPARE(lookup.record, found);
        QCOMPARE(lookup.malformed, malformed);
        QCOMPARE(BuscarCaracter(p, character), malformed ? 0 : found);
        QCOMPARE(ContarRegistros(p), int(file.size() / RecordSize) + 1);
    }

    void lookupNeverCreatesAFile()
    {
        const QString p = path(QStringLiteral("nowhere.ffg"));
        QCOMPARE(BuscarCaracter(p, QStringLiteral("a")), 0);
        QCOMPARE(ContarRegistros(p), 1);
        QCOMPARE(readFontFile(p).access, FileAccess::Missing);
        QVERIFY(!QFileInfo::exists(p));
        QCOMPARE(probeFile(m_dir.path()), FileAccess::Unreadable);
    }

    void writeInPlaceAppendAndTail()
    {
        const QString p = path(QStringLiteral("write.ffg"));
        QVERIFY(writeBytes(p, {}));
        QCOMPARE(writeRecord(p, 1, {QStringLiteral("A"), kCapitalA}), WriteResult::Written);
        QCOMPARE(readBytes(p), record('A', {126, 9, 9, 9, 126}));
        QCOMPARE(writeRecord(p, 2, {QStringLiteral("b"), {}}), WriteResult::Written);
        QCOMPARE(writeRecord(p, 1, {QStringLiteral("A"), {1}}), WriteResult::Written);
        QCOMPARE(readBytes(p), record('A', {1}) + record('b'));
        // Past the next record there is nothing to write to.
        QCOMPARE(writeRecord(p, 4, {QStringLiteral("c"), {}}), WriteResult::Full);
        // A trailing partial record is replaced by the appended one; in place it stays.
        QVERIFY(writeBytes(p, record('A') + QByteArray("\x01\x00\x63", 3)));
        QCOMPARE(writeRecord(p, 1, {QStringLiteral("A"), {7}}), WriteResult::Written);
        QCOMPARE(readBytes(p), record('A', {7}) + QByteArray("\x01\x00\x63", 3));
        QCOMPARE(writeRecord(p, 2, {QStringLiteral("c"), {3}}), WriteResult::Written);
        QCOMPARE(readBytes(p), record('A', {7}) + record('c', {3}));
    }

    // A small font file as the record writer lays it out, byte for byte, and read back.
    void goldenFont()
    {
        const QList<FontRecord> golden = {
            {QStringLiteral("A"), kCapitalA},
            {QStringLiteral("ñ"), {32, 122, 18, 18, 122}},
            {QStringLiteral("€"), {20, 62, 85, 85, 65}},
            {QStringLiteral("º"), {6, 9, 9, 6}},
        };
        const QString goldenPath = QStringLiteral(TEST_DATA_DIR "/letras.ffg");
        const QString p = path(QStringLiteral("golden.ffg"));
        QVERIFY(writeBytes(p, {}));
        for (qsizetype n = 0; n < golden.size(); ++n)
            QCOMPARE(writeRecord(p, int(n + 1), golden[n]), WriteResult::Written);
        QCOMPARE(readBytes(p), readBytes(goldenPath));

        const FontFile read = readFontFile(goldenPath);
        QCOMPARE(read.access, FileAccess::Readable);
        QCOMPARE(read.records.size(), golden.size());
        for (qsizetype n = 0; n < golden.size(); ++n) {
            QVERIFY(read.records[n]);
            QCOMPARE(*read.records[n], golden[n]);
            QCOMPARE(BuscarCaracter(goldenPath, golden[n].character), int(n + 1));
        }
    }

    void writeRefusedLeavesFileWhole()
    {
        const QString p = path(QStringLiteral("readonly.ffg"));
        QVERIFY(writeBytes(p, record('a')));
        QFile::setPermissions(p, QFileDevice::ReadOwner | QFileDevice::ReadGroup);
        QCOMPARE(writeRecord(p, 1, {QStringLiteral("a"), {5}}), WriteResult::Unwritable);
        QCOMPARE(readBytes(p), record('a'));
        QFile::setPermissions(p, QFileDevice::ReadOwner | QFileDevice::WriteOwner);

        // Record numbers are 16-bit: a file of 32767 records takes no more.
        const QString full = path(QStringLiteral("full.ffg"));
        QVERIFY(writeBytes(full, QByteArray(MaxRecords * RecordSize, '\0')));
        QCOMPARE(ContarRegistros(full), MaxRecords + 1);
        QCOMPARE(writeRecord(full, MaxRecords + 1, {QStringLiteral("a"), {}}), WriteResult::Full);
        QCOMPARE(QFileInfo(full).size(), qint64(MaxRecords) * RecordSize);

        const QString gone = path(QStringLiteral("gone.ffg"));
        QCOMPARE(writeRecord(gone, 1, {QStringLiteral("a"), {}}), WriteResult::Unwritable);
        QVERIFY(!QFileInfo::exists(gone));
        QCOMPARE(writeRecord(m_dir.path(), 1, {QStringLiteral("a"), {}}), WriteResult::Unwritable);
    }

    void brandText_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("texto");
        QTest::addColumn<QString>("sitio");
        QTest::newRow("two lines")
            << QByteArray("Carteles Pe\xF1"
                          "a\r\nwww.pena.example\r\n")
            << QStringLiteral("Carteles Peña") << QStringLiteral("www.pena.example");
        QTest::newRow("one line, LF") << QByteArray("Marca\n") << "Marca"
                                      << "";
        QTest::newRow("no line end") << QByteArray("Marca") << "Marca"
                                     << "";
        QTest::newRow("empty") << QByteArray() << ""
                               << "";
    }
    void brandText()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, texto);
        QFETCH(QString, sitio);
        QTemporaryDir work;
        QVERIFY(QDir(work.path()).mkpath(QStringLiteral("ayuda/Archivos")));
        QVERIFY(writeBytes(work.filePath(QStringLiteral("ayuda/Archivos/marca.txt")), file));
        QCOMPARE(LeerMarca(work.path()), texto);
        QCOMPARE(leerArchivoMarca(work.path()).sitio, sitio);
    }

    void brandMissing() { QCOMPARE(LeerMarca(path(QStringLiteral("no-such-folder"))), QString()); }
};

QTEST_GUILESS_MAIN(TestShared)
#include "test_shared.moc"
