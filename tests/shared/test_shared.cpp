/*
 * Tests the shared core that the sign programs use. It covers Windows-1252 text, strict
 * command-line integers, fixed-size font records with their lookup and numbered writes, whole-file
 * saving with its reasons for failure, readers that refuse anything but a regular file, the brand
 * file, and start-up pieces: Qt in Spanish, the dark palette, placing a box beside a line, the
 * shared folder watcher and the command-line file conversation. Saves that need a file-size limit
 * run in a child through limite::enHijo, which reports an exit code built by salida. The parent
 * then checks that the old file is whole and, through limite::nombres, that no temporary file was
 * left. Most tests work in their own QTemporaryDir; the early font tests share m_dir under
 * distinct names.
 */
#include "shared/core/Archivos.h"
#include "shared/core/FontRecord.h"
#include "shared/core/Fuente.h"
#include "shared/core/Marca.h"
#include "shared/core/Numeros.h"
#include "shared/core/Vigia.h"
#include "shared/core/Windows1252.h"
#include "shared/forms/Arranque.h"
#include "shared/forms/Paleta.h"
#include "tests/support/Esperar.h"
#include "tests/support/LimiteDeArchivo.h"
#include "tests/support/ScriptedMsgBox.h"
#include "tests/support/TestFiles.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QProxyStyle>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTemporaryDir>
#include <QtTest>

#include <cstdio>
#include <limits>

#include <dirent.h>
#include <sys/stat.h>

using namespace shared;

namespace
{

// A record as the editor writes it: length 1, one byte of character, ten columns, padding 0.
QByteArray record(char character, std::initializer_list<qint16> columns = {})
{
    // The single byte is decoded as Windows-1252, so record('\xF1') holds "ñ"; columns past those
    // given keep a default FontRecord's values.
    FontRecord r;
    r.character = fromWindows1252(QByteArray(1, character));
    std::copy(columns.begin(), columns.end(), r.columns.begin());
    // Callers pass one byte each, a character that the record's encoding accepts.
    return *codificarRegistro(r);
}

// Stored as ten little-endian 16-bit columns, as the "A" row of recordBytes shows with 7E 00 09
// 00.
const Glifo kCapitalA = {126, 9, 9, 9, 126, 0, 0, 0, 0, 0};

// The exact reason a save must give when the disk is full or a file-size limit stops it.
const QString kLleno = QStringLiteral("el disco está lleno o se superó el tamaño permitido");

// What a child process that saves tells with its exit code.
enum Salida {
    FalloConMotivo = 0, ///< the save reported its failure, with the full disk's reason
    Guardo = 1,         ///< the save reported success
    OtroFallo = 2,      ///< the save reported its failure, with another reason (on stderr)
};

// Turns a save's result into the child's exit code. A reason other than kLleno is printed, so a
// failing test shows on stderr what the save said.
int salida(bool guardo, const QString &motivo)
{
    if (guardo)
        return Guardo;
    if (motivo == kLleno)
        return FalloConMotivo;
    std::fprintf(stderr, "motivo: %s\n", qPrintable(motivo));
    return OtroFallo;
}

// `n` records, each a different character.
QByteArray fuenteDe(int n)
{
    // Characters cycle through 90 values from '!', so past 90 records they repeat; each record's
    // first column is its index, so i = 90 gives '!' again with column 90.
    QByteArray bytes;
    for (int i = 0; i < n; ++i)
        bytes += record(char('!' + i % 90), {qint16(i)});
    return bytes;
}

// The names in `carpeta` as the system keeps them, bytes and all.
QList<QByteArray> entradas(const QString &carpeta)
{
    QList<QByteArray> nombres;
    // Uses opendir and readdir rather than QDir so that names come back as the raw bytes the
    // system holds. If the folder cannot be opened, the list is empty.
    DIR *dir = ::opendir(QFile::encodeName(carpeta).constData());
    if (!dir)
        return nombres;
    while (const dirent *e = ::readdir(dir)) {
        const QByteArray nombre(e->d_name);
        if (nombre != "." && nombre != "..")
            nombres << nombre;
    }
    ::closedir(dir);
    return nombres;
}

bool setOwnerWritable(const QString &path, bool writable)
{
    // WriteUser is the owner's bit too when the owner runs the test.
    QFile::Permissions p = QFile::permissions(path);
    p.setFlag(QFileDevice::WriteOwner, writable);
    p.setFlag(QFileDevice::WriteUser, writable);
    // Only the write bits change; every other permission bit stays as it was.
    return QFile::setPermissions(path, p);
}

// A working folder for the file named on a program's command line: its message folder and a
// folder elsewhere, each with files whose names meet.
struct CarpetasDeArranque {
    QTemporaryDir raiz;
    // These use raiz, which is declared above them and so is built first; declaring them before
    // raiz would read an unbuilt member.
    QString mensajes = raiz.filePath(QStringLiteral("mensajes"));
    QString fuera = raiz.filePath(QStringLiteral("fuera"));
    // A file of this kind is any file that does not start with "malo".
    TipoArchivo tipo{QStringLiteral(".fmg"),
                     mensajes,
                     QStringLiteral("la carpeta de mensajes"),
                     QStringLiteral("un archivo de mensaje"),
                     1000,
                     [](const QString &ruta) {
                         // An empty string accepts the file, and anything else is the reason put
                         // into the error. grande.fmg's 1001 bytes are one over the 1000 given
                         // above, which makes it the "too big" case.
                         return readBytes(ruta).startsWith("malo")
                                    ? QStringLiteral("empieza por «malo» (línea 1)")
                                    : QString();
                     }};

    // Builds one name for each row of fileAsked and fileOpenedAtStart. dentro exists only inside
    // mensajes, igual has the same bytes on both sides and otro has different ones. choca is a
    // folder inside but a file outside, malo and roto fail the check, grande is over the size and
    // NUEVO.FMG has a capital extension. enlace in mensajes links to fuera/nuevo.fmg. mkpath on
    // mensajes/choca.fmg makes both folders at once. The && chain stops at the first step that
    // fails and returns false.
    bool preparar()
    {
        const QDir dir(raiz.path());
        return raiz.isValid() && dir.mkpath(QStringLiteral("mensajes/choca.fmg")) &&
               dir.mkpath(QStringLiteral("fuera/carpeta.fmg")) &&
               writeBytes(en(QStringLiteral("mensajes/dentro.fmg")), "dentro") &&
               writeBytes(en(QStringLiteral("mensajes/igual.fmg")), "igual") &&
               writeBytes(en(QStringLiteral("fuera/igual.fmg")), "igual") &&
               writeBytes(en(QStringLiteral("mensajes/otro.fmg")), "el de la carpeta") &&
               writeBytes(en(QStringLiteral("fuera/otro.fmg")), "el de fuera") &&
               writeBytes(en(QStringLiteral("fuera/nuevo.fmg")), "nuevo") &&
               writeBytes(en(QStringLiteral("fuera/malo.fmg")), "malo") &&
               writeBytes(en(QStringLiteral("mensajes/roto.fmg")), "malo") &&
               writeBytes(en(QStringLiteral("fuera/choca.fmg")), "choca") &&
               writeBytes(en(QStringLiteral("fuera/notas.txt")), "notas") &&
               writeBytes(en(QStringLiteral("fuera/NUEVO.FMG")), "nuevo") &&
               writeBytes(en(QStringLiteral("fuera/grande.fmg")), QByteArray(1001, 'g')) &&
               QFile::link(en(QStringLiteral("fuera/nuevo.fmg")),
                           en(QStringLiteral("mensajes/enlace.fmg")));
    }
    QString en(const QString &relativa) const { return raiz.filePath(relativa); }
    /// `texto` with %R standing for the root folder.
    QString con(QString texto) const { return texto.replace(QStringLiteral("%R"), raiz.path()); }
};

// Replaces %R in every expected text and argument with this fixture's root folder.
QStringList conRaiz(const CarpetasDeArranque &c, const QStringList &lista)
{
    QStringList resultado;
    for (const QString &s : lista)
        resultado << c.con(s);
    return resultado;
}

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
        // Every byte value from 0 to 255, each once.
        for (int b = 0; b < 256; ++b)
            all.append(char(b));
        const QString text = fromWindows1252(all);
        QCOMPARE(text.size(), 256);
        // The euro sign at 0x80 shows the table is Windows-1252 and not Latin-1, which would give
        // a control character there.
        QCOMPARE(text.at(0x80), QChar(0x20AC));
        QCOMPARE(text.at(0xF1), QChar(u'ñ'));
        // Encoding the decoded text must give back all 256 bytes, so no value is lost either way.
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
        // Any character outside Windows-1252, even after a valid one as in "a😀", makes the whole
        // conversion fail.
        QVERIFY(!toWindows1252(text).has_value());
    }

    // The numbers of the command lines (cartel, CartelVirtual): digits and an optional minus,
    // nothing around them.
    void entero_data()
    {
        QTest::addColumn<QString>("texto");
        QTest::addColumn<qint64>("minimo");
        QTest::addColumn<qint64>("maximo");
        QTest::addColumn<QVariant>("esperado"); // the number, or nothing when refused
        // Used as the top of the range where only the parsing, not the range, is under test.
        const qint64 mayor = std::numeric_limits<qint64>::max();
        QTest::newRow("digits") << "42" << 1LL << 255LL << QVariant(42LL);
        // Leading zeros are accepted, and "-0" later in the list parses as 0.
        QTest::newRow("leading zeros") << "0000000000007" << 1LL << 255LL << QVariant(7LL);
        QTest::newRow("lowest") << "1" << 1LL << 255LL << QVariant(1LL);
        QTest::newRow("highest") << "255" << 1LL << 255LL << QVariant(255LL);
        QTest::newRow("below") << "0" << 1LL << 255LL << QVariant();
        QTest::newRow("above") << "256" << 1LL << 255LL << QVariant();
        QTest::newRow("negative in range") << "-3" << -5LL << 5LL << QVariant(-3LL);
        QTest::newRow("negative out of range") << "-3" << 1LL << 255LL << QVariant();
        QTest::newRow("minus zero") << "-0" << 0LL << 5LL << QVariant(0LL);
        QTest::newRow("64 bits") << "9223372036854775807" << 1LL << mayor << QVariant(mayor);
        // One past qint64's largest value is refused rather than wrapped, and so are thirty nines.
        QTest::newRow("past 64 bits") << "9223372036854775808" << 1LL << mayor << QVariant();
        QTest::newRow("far past 64 bits") << QString(30, u'9') << 1LL << mayor << QVariant();
        // Refused forms: empty, a bare or doubled minus, a plus sign, whitespace on either side or
        // inside, trailing letters, hex, an exponent, a decimal point, and digits from other
        // scripts.
        for (const char *malo : {"", "-", "--5", "+5", " 5", "5 ", "5\n", "\t5", "5 5", "3x", "0x5",
                                 "1e3", "5.0", "\u0665", "\uFF15"})
            QTest::addRow("refused \"%s\"", malo)
                << QString::fromUtf8(malo) << 0LL << mayor << QVariant();
    }
    void entero()
    {
        QFETCH(QString, texto);
        QFETCH(qint64, minimo);
        QFETCH(qint64, maximo);
        QFETCH(QVariant, esperado);
        const std::optional<qint64> n = shared::entero(texto, minimo, maximo);
        // A refusal becomes an invalid QVariant and a number a qint64 QVariant, so one comparison
        // checks both cases.
        QCOMPARE(n ? QVariant(*n) : QVariant(), esperado);
    }

    void recordBytes_data()
    {
        QTest::addColumn<QString>("character");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("A") << QStringLiteral("A")
                           << fromHex("01 00 41 7E 00 09 00 09 00 09 00 7E 00 00 00 00 00 00 00 "
                                      "00 00 00 00 00");
        // Each of these characters goes out as its single Windows-1252 byte after a length of 1.
        QTest::newRow("ñ") << QStringLiteral("ñ") << fromHex("01 00 F1");
        QTest::newRow("€") << QStringLiteral("€") << fromHex("01 00 80");
        QTest::newRow("º") << QStringLiteral("º") << fromHex("01 00 BA");
    }
    void recordBytes()
    {
        QFETCH(QString, character);
        QFETCH(QByteArray, bytes);
        const FontRecord r{character, kCapitalA};
        const auto encoded = codificarRegistro(r);
        QVERIFY(encoded);
        QCOMPARE(encoded->size(), BytesRegistro);
        QVERIFY(encoded->startsWith(bytes));
        // Decoding what was encoded gives back an equal record.
        QCOMPARE(decodificarRegistro(*encoded), std::optional<FontRecord>(r));
    }

    void decodeLengthsAndValues()
    {
        // Length 0: an unused record; length 2: a two-byte key; length 3: malformed.
        QByteArray zero(BytesRegistro, '\0');
        // A zero-length record decodes to an empty character rather than failing, which is what
        // lets lookups skip it.
        QCOMPARE(decodificarRegistro(zero)->character, QString());
        // Columns are signed little-endian 16-bit values: FF FF reads -1, 80 00 reads 128 and 05
        // 00 reads 5.
        QByteArray two = fromHex("02 00 41 42 FF FF 80 00 05 00") + QByteArray(14, '\0');
        const auto r = decodificarRegistro(two);
        QVERIFY(r);
        QCOMPARE(r->character, QStringLiteral("AB"));
        QCOMPARE(r->columns[0], qint16(-1));
        QCOMPARE(r->columns[1], qint16(128));
        QCOMPARE(r->columns[2], qint16(5));
        QByteArray three = fromHex("03 00") + QByteArray(22, 'x');
        QVERIFY(!decodificarRegistro(three));
        // Encoding refuses a key of three characters and a character outside Windows-1252.
        QVERIFY(!codificarRegistro({QStringLiteral("ABC"), {}}));
        QVERIFY(!codificarRegistro({QStringLiteral("Ω"), {}}));
    }

    void lookups_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("character");
        QTest::addColumn<int>("found");
        QTest::addColumn<int>("malformed");
        const QByteArray a = record('a', {1}), A = record('A', {2}), n = record('n', {3}),
                         enye = record('\xF1', {4}), zero(BytesRegistro, '\0'),
                         bad = fromHex("05 00") + QByteArray(22, '\0');
        // found is the 1-based number of the first matching record, or 0. malformed is the number
        // of the first bad record met before the search stops, or 0: in "malformed after" the
        // match comes first, so nothing is counted.
        QTest::newRow("first") << a + A << "a" << 1 << 0;
        QTest::newRow("case-sensitive") << a << "A" << 0 << 0;
        QTest::newRow("n is not ñ") << n + enye << "ñ" << 2 << 0;
        // Record numbers count the skipped zero record, so A is record 2.
        QTest::newRow("zero record skipped") << zero + A << "A" << 2 << 0;
        QTest::newRow("empty key never matches") << zero << "" << 0 << 0;
        QTest::newRow("duplicate: first wins") << A + a + record('A', {9}) << "A" << 1 << 0;
        QTest::newRow("malformed before") << a + bad + A << "A" << 3 << 2;
        QTest::newRow("malformed after") << A + bad << "A" << 1 << 0;
        QTest::newRow("malformed, absent") << bad + a << "z" << 0 << 1;
        // A trailing partial record is neither matched nor counted.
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
        const Busqueda lookup = buscarRegistro(leerFuente(p), character);
        QCOMPARE(lookup.registro, found);
        QCOMPARE(lookup.malformado, malformed);
        // BuscarCaracter gives 0 whenever the search met a malformed record, and the record number
        // otherwise.
        QCOMPARE(BuscarCaracter(p, character), malformed ? 0 : found);
        // The next free record number: whole records plus one. "partial tail ignored" has one
        // whole record and ten stray bytes, so it gives 2.
        QCOMPARE(ContarRegistros(p), int(file.size() / BytesRegistro) + 1);
    }

    void lookupNeverCreatesAFile()
    {
        const QString p = path(QStringLiteral("nowhere.ffg"));
        // A missing file finds nothing and counts as having record 1 next free; it still reports
        // NoExiste, and none of these calls creates it.
        QCOMPARE(BuscarCaracter(p, QStringLiteral("a")), 0);
        QCOMPARE(ContarRegistros(p), 1);
        QCOMPARE(leerFuente(p).fallo, FalloLectura::NoExiste);
        QVERIFY(!QFileInfo::exists(p));
        // Probing the folder itself reports EsCarpeta.
        QCOMPARE(probarLectura(m_dir.path()), FalloLectura::EsCarpeta);
    }

    void writeInPlaceAppendAndTail()
    {
        const QString p = path(QStringLiteral("write.ffg"));
        QVERIFY(writeBytes(p, {}));
        // Record 1 of an empty file is appended; the columns not given are written as zeros.
        QCOMPARE(escribirRegistro(p, 1, {QStringLiteral("A"), kCapitalA}), FalloEscritura::Ninguno);
        QCOMPARE(readBytes(p), record('A', {126, 9, 9, 9, 126}));
        QCOMPARE(escribirRegistro(p, 2, {QStringLiteral("b"), {}}), FalloEscritura::Ninguno);
        // Rewriting record 1 in place leaves record 2 untouched.
        QCOMPARE(escribirRegistro(p, 1, {QStringLiteral("A"), {1}}), FalloEscritura::Ninguno);
        QCOMPARE(readBytes(p), record('A', {1}) + record('b'));
        // Past the next record there is nothing to write to.
        QCOMPARE(escribirRegistro(p, 4, {QStringLiteral("c"), {}}), FalloEscritura::Lleno);
        // A trailing partial record is replaced by the appended one; in place it stays.
        QVERIFY(writeBytes(p, record('A') + QByteArray("\x01\x00\x63", 3)));
        QCOMPARE(escribirRegistro(p, 1, {QStringLiteral("A"), {7}}), FalloEscritura::Ninguno);
        QCOMPARE(readBytes(p), record('A', {7}) + QByteArray("\x01\x00\x63", 3));
        // 2 is the next free number here (one whole record plus one), so it lands where the
        // partial tail starts and replaces it.
        QCOMPARE(escribirRegistro(p, 2, {QStringLiteral("c"), {3}}), FalloEscritura::Ninguno);
        QCOMPARE(readBytes(p), record('A', {7}) + record('c', {3}));
    }

    // A small font file as the record writer lays it out, byte for byte, and read back.
    void goldenFont()
    {
        // Written in order as records 1 to 4 of an empty file, these must equal the checked-in
        // letras.ffg byte for byte. That file must then read back into the same records, each
        // found at its number.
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
            QCOMPARE(escribirRegistro(p, int(n + 1), golden[n]), FalloEscritura::Ninguno);
        QCOMPARE(readBytes(p), readBytes(goldenPath));

        const Fuente read = leerFuente(goldenPath);
        QCOMPARE(read.fallo, FalloLectura::Ninguno);
        QCOMPARE(read.registros.size(), golden.size());
        for (qsizetype n = 0; n < golden.size(); ++n) {
            // Records that do not decode are empty optionals, so each one is checked before it is
            // compared.
            QVERIFY(read.registros[n]);
            QCOMPARE(*read.registros[n], golden[n]);
            QCOMPARE(BuscarCaracter(goldenPath, golden[n].character), int(n + 1));
        }
    }

    void writeRefusedLeavesFileWhole()
    {
        const QString p = path(QStringLiteral("readonly.ffg"));
        QVERIFY(writeBytes(p, record('a')));
        // The owner may read but not write, so the write is refused before anything is changed.
        QFile::setPermissions(p, QFileDevice::ReadOwner | QFileDevice::ReadGroup);
        QCOMPARE(escribirRegistro(p, 1, {QStringLiteral("a"), {5}}), FalloEscritura::SoloLectura);
        QCOMPARE(readBytes(p), record('a'));
        // Owner write is given back so that p can serve the steps further down.
        QFile::setPermissions(p, QFileDevice::ReadOwner | QFileDevice::WriteOwner);

        // Record numbers are 16-bit: a file of 32767 records takes no more.
        const QString full = path(QStringLiteral("full.ffg"));
        QVERIFY(writeBytes(full, QByteArray(MaxRegistros * BytesRegistro, '\0')));
        // A file holding MaxRegistros records has MaxRegistros + 1 next free, and writing there is
        // refused without the file growing.
        QCOMPARE(ContarRegistros(full), MaxRegistros + 1);
        QCOMPARE(escribirRegistro(full, MaxRegistros + 1, {QStringLiteral("a"), {}}),
                 FalloEscritura::Lleno);
        QCOMPARE(QFileInfo(full).size(), qint64(MaxRegistros) * BytesRegistro);

        const QString gone = path(QStringLiteral("gone.ffg"));
        // A missing file is Ilegible and is not created: a record write never makes a font file.
        QCOMPARE(escribirRegistro(gone, 1, {QStringLiteral("a"), {}}), FalloEscritura::Ilegible);
        QVERIFY(!QFileInfo::exists(gone));
        // A folder given as the font is NoEsArchivo.
        QCOMPARE(escribirRegistro(m_dir.path(), 1, {QStringLiteral("a"), {}}),
                 FalloEscritura::NoEsArchivo);
        // A character without a Windows-1252 form is not written; the reason names it.
        QString motivo;
        QCOMPARE(escribirRegistro(p, 1, {QStringLiteral("Ω"), {}}, &motivo),
                 FalloEscritura::NoSeCodifica);
        QCOMPARE(motivo,
                 QStringLiteral("el carácter Ω no se puede guardar en un archivo de tipografías"));
        QCOMPARE(readBytes(p), record('a'));
    }

    // Saving ------------------------------------------------------------------------------

    // QSaveFile::commit() (Qt 6.4) misses a buffered write that fails as the file is closed: a
    // save under a file-size limit must report its failure and leave the old file whole.
    void saveUnderAFileSizeLimit_data()
    {
        QTest::addColumn<int>("bytes");     // of the new content
        QTest::addColumn<int>("limit");     // of the child's files
        QTest::addColumn<bool>("inPieces"); // written through the function, a few bytes at a time
        QTest::newRow("buffered, in one write") << 3000 << 1000 << false;
        QTest::newRow("buffered, in pieces") << 3000 << 1000 << true;
        QTest::newRow("larger than the buffer") << 200000 << 50000 << false;
        QTest::newRow("larger than the buffer, in pieces") << 200000 << 50000 << true;
        QTest::newRow("limit at zero") << 10 << 0 << false;
    }
    void saveUnderAFileSizeLimit()
    {
        QFETCH(int, bytes);
        QFETCH(int, limit);
        QFETCH(bool, inPieces);
        QTemporaryDir dir;
        const QString p = dir.filePath(QStringLiteral("viejo.txt"));
        // Written by the parent, outside the limit; it must read back unchanged after the child's
        // save fails.
        const QByteArray old(limit + 4000, 'v');
        QVERIFY(writeBytes(p, old));
        const QByteArray nuevo(bytes, 'n');
        // Runs the save in a child limited to limit bytes per file and returns the child's exit
        // code from salida. inPieces writes seven bytes at a time through the QIODevice overload,
        // so the failure can come during a write or only at close.
        const int code = limite::enHijo(
            [&] {
                QString motivo;
                bool ok = false;
                if (inPieces) {
                    ok = guardarArchivo(
                        p,
                        [&nuevo](QIODevice &d) {
                            for (qsizetype i = 0; i < nuevo.size(); i += 7) {
                                const QByteArray trozo = nuevo.mid(i, 7);
                                // A short write makes the content function return false, which
                                // fails the save.
                                if (d.write(trozo) != trozo.size())
                                    return false;
                            }
                            return true;
                        },
                        &motivo);
                } else {
                    ok = guardarArchivo(p, nuevo, &motivo);
                }
                return salida(ok, motivo);
            },
            limit);
        // The child must have reported its failure, with kLleno as the reason.
        QCOMPARE(code, int(FalloConMotivo));
        QCOMPARE(readBytes(p), old);
        // Only the old file is in the folder: no temporary file survives the failed save.
        QCOMPARE(limite::nombres(dir.path()), QStringList{"viejo.txt"});
        // Without the limit the same save goes through.
        QVERIFY(guardarArchivo(p, nuevo));
        QCOMPARE(readBytes(p), nuevo);
    }

    void saveRecordUnderAFileSizeLimit()
    {
        QTemporaryDir dir;
        const QString p = dir.filePath(QStringLiteral("fuente.ffg"));
        const QByteArray old = fuenteDe(100);
        QVERIFY(writeBytes(p, old));
        // Record 1 is rewritten in place, and 101 is appended after the hundred records.
        for (const int number : {1, 101}) { // in place, appended
            const int code = limite::enHijo(
                [&] {
                    QString motivo;
                    const FalloEscritura r =
                        escribirRegistro(p, number, {QStringLiteral("A"), kCapitalA}, &motivo);
                    // Exit code 3 marks any failure other than NoSeEscribio, which the comparison
                    // with FalloConMotivo then rejects.
                    if (r != FalloEscritura::Ninguno && r != FalloEscritura::NoSeEscribio)
                        return 3;
                    return salida(r == FalloEscritura::Ninguno, motivo);
                },
                1000);
            QCOMPARE(code, int(FalloConMotivo));
            QCOMPARE(readBytes(p), old);
        }
        QCOMPARE(limite::nombres(dir.path()), QStringList{"fuente.ffg"});
    }

    // A disk that is really full, when a small one can be mounted here (root only).
    void saveOnAFullDisk()
    {
        QTemporaryDir dir;
        // Mounts a 256 KiB filesystem on the folder when it can; llenar later fills it with
        // relleno.
        limite::DiscoChico disco(dir.path(), 256 * 1024);
        if (!disco.montado())
            QSKIP("no tmpfs can be mounted here");
        const QString p = dir.filePath(QStringLiteral("viejo.txt"));
        const QString font = dir.filePath(QStringLiteral("fuente.ffg"));
        const QByteArray old(20000, 'v');
        QVERIFY(writeBytes(p, old));
        const QByteArray oldFont = fuenteDe(400);
        QVERIFY(writeBytes(font, oldFont));
        limite::DiscoChico::llenar(dir.filePath(QStringLiteral("relleno")));

        QString motivo;
        QVERIFY(!guardarArchivo(p, QByteArray(30000, 'n'), &motivo));
        QCOMPARE(motivo, kLleno);
        QCOMPARE(readBytes(p), old);
        motivo.clear();
        // Appending record 401 to a full disk gives NoSeEscribio with the full-disk reason, and
        // the font stays as it was.
        QCOMPARE(escribirRegistro(font, 401, {QStringLiteral("A"), kCapitalA}, &motivo),
                 FalloEscritura::NoSeEscribio);
        QCOMPARE(motivo, kLleno);
        QCOMPARE(readBytes(font), oldFont);
        // Only the three files remain; no temporary file was left by either save.
        QCOMPARE(limite::nombres(dir.path()), (QStringList{"fuente.ffg", "relleno", "viejo.txt"}));
    }

    void saveRefusedSaysWhy_data()
    {
        QTest::addColumn<QString>("target"); // inside the test's folder
        QTest::addColumn<QString>("reason");
        QTest::newRow("missing folder") << "falta/x.txt"
                                        << "su carpeta no existe";
        QTest::newRow("a folder") << "carpeta"
                                  << "no es un archivo común (es una carpeta, un dispositivo o "
                                     "algo parecido)";
    }
    void saveRefusedSaysWhy()
    {
        QFETCH(QString, target);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("carpeta")));
        QString motivo;
        QVERIFY(!guardarArchivo(dir.filePath(target), QByteArray("x"), &motivo));
        QCOMPARE(motivo, reason);
        // The content-function overload fails on the same targets, also when it is called without
        // a reason.
        QVERIFY(!guardarArchivo(dir.filePath(target), [](QIODevice &) { return true; }));
        // Only the folder made for the test remains, so neither refused save created anything.
        QCOMPARE(limite::nombres(dir.path()), QStringList{"carpeta"});
    }

    void contentThatCannotBeMadeKeepsTheOldFile()
    {
        QTemporaryDir dir;
        const QString p = dir.filePath(QStringLiteral("viejo.txt"));
        QVERIFY(writeBytes(p, "viejo"));
        QString motivo;
        QVERIFY(!guardarArchivo(
            p,
            [](QIODevice &d) {
                // Bytes written before the function returns false must not reach the file.
                d.write("a medias");
                return false;
            },
            &motivo));
        QCOMPARE(motivo, QStringLiteral("no se pudo preparar su contenido"));
        QCOMPARE(readBytes(p), QByteArray("viejo"));
        QCOMPARE(limite::nombres(dir.path()), QStringList{"viejo.txt"});
    }

    // The rule both editors write by: the mode bits decide, so it holds for root as well.
    void writePermission_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("readOnly"); // made read-only first ("" none)
        QTest::addColumn<int>("expected");
        using E = FalloEscritura;
        QTest::newRow("new file") << "nuevo.txt"
                                  << "" << int(E::Ninguno);
        QTest::newRow("existing file") << "viejo.txt"
                                       << "" << int(E::Ninguno);
        QTest::newRow("missing folder") << "falta/x.txt"
                                        << "" << int(E::SinCarpeta);
        QTest::newRow("a folder") << "sub"
                                  << "" << int(E::NoEsArchivo);
        QTest::newRow("a named pipe") << "tuberia"
                                      << "" << int(E::NoEsArchivo);
        // roto leads to a name that does not exist, and ciclo leads to itself.
        QTest::newRow("a link to nothing") << "roto"
                                           << "" << int(E::EnlaceRoto);
        QTest::newRow("a loop of links") << "ciclo"
                                         << "" << int(E::Ciclo);
        QTest::newRow("read-only file") << "viejo.txt"
                                        << "viejo.txt" << int(E::SoloLectura);
        // The file itself is writable, but its read-only folder is what refuses it, for new and
        // existing files alike.
        QTest::newRow("file in a read-only folder") << "sub/dentro.txt"
                                                    << "sub" << int(E::CarpetaSoloLectura);
        QTest::newRow("new file in a read-only folder") << "sub/nuevo.txt"
                                                        << "sub" << int(E::CarpetaSoloLectura);
        // enlace sits in the writable root, yet the folder that counts is sub, where the file it
        // leads to lives.
        QTest::newRow("link to a file in a read-only folder")
            << "enlace"
            << "sub" << int(E::CarpetaSoloLectura);
    }
    void writePermission()
    {
        QFETCH(QString, target);
        QFETCH(QString, readOnly);
        QFETCH(int, expected);
        QTemporaryDir dir;
        QVERIFY(writeBytes(dir.filePath(QStringLiteral("viejo.txt")), "viejo"));
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("sub")));
        QVERIFY(writeBytes(dir.filePath(QStringLiteral("sub/dentro.txt")), "dentro"));
        QVERIFY(::mkfifo(QFile::encodeName(dir.filePath(QStringLiteral("tuberia"))), 0644) == 0);
        QVERIFY(QFile::link(dir.filePath(QStringLiteral("nada")), dir.filePath("roto")));
        QVERIFY(
            QFile::link(dir.filePath(QStringLiteral("sub/dentro.txt")), dir.filePath("enlace")));
        QVERIFY(QFile::link(dir.filePath(QStringLiteral("ciclo")), dir.filePath("ciclo")));
        if (!readOnly.isEmpty())
            QVERIFY(setOwnerWritable(dir.filePath(readOnly), false));
        const FalloEscritura got = permisoEscritura(dir.filePath(target));
        if (!readOnly.isEmpty())
            QVERIFY(setOwnerWritable(dir.filePath(readOnly), true));
        QCOMPARE(int(got), expected);
        // motivoEscritura is empty exactly when the result is Ninguno.
        QCOMPARE(motivoEscritura(got).isEmpty(), got == FalloEscritura::Ninguno);
    }

    void writeRecordRefusesAReadOnlyFolder()
    {
        QTemporaryDir dir;
        const QString sub = dir.filePath(QStringLiteral("sub"));
        QVERIFY(QDir().mkdir(sub));
        const QString p = sub + QStringLiteral("/f.ffg");
        QVERIFY(writeBytes(p, record('a')));
        // Write access to the folder is given back right after the attempt, before any check can
        // return early.
        QVERIFY(setOwnerWritable(sub, false));
        QString motivo;
        const FalloEscritura r = escribirRegistro(p, 2, {QStringLiteral("b"), {}}, &motivo);
        QVERIFY(setOwnerWritable(sub, true));
        QCOMPARE(r, FalloEscritura::CarpetaSoloLectura);
        QCOMPARE(motivo, QStringLiteral("su carpeta es de solo lectura"));
        QCOMPARE(readBytes(p), record('a'));
        // The refused write left neither a changed file nor a temporary one in sub.
        QCOMPARE(limite::nombres(sub), QStringList{"f.ffg"});
    }

    // A file replaced keeps its owner, group and mode, also when root replaces it; through a
    // link, the file it leads to does, and the link stays. A new file gets the process's.
    void replacedFileKeepsOwnerGroupAndMode_data()
    {
        QTest::addColumn<bool>("throughLink");
        QTest::addColumn<uint>("mode");
        QTest::newRow("another user's file") << false << 0640u;
        QTest::newRow("set-group-id, group-writable") << false << 02664u;
        QTest::newRow("through a link") << true << 0600u;
    }
    void replacedFileKeepsOwnerGroupAndMode()
    {
        QFETCH(bool, throughLink);
        QFETCH(uint, mode);
        QTemporaryDir dir;
        struct stat estado = {};
        const QString nueva = dir.filePath(QStringLiteral("nueva.ffg"));
        // With umask 022, the new file must come out as mode 0644 and be owned by the effective
        // user; the old umask is restored before anything is checked.
        const mode_t mascara = ::umask(022);
        const bool creada = guardarArchivo(nueva, QByteArray("nueva"));
        ::umask(mascara);
        QVERIFY(creada);
        QCOMPARE(::stat(QFile::encodeName(nueva).constData(), &estado), 0);
        QCOMPARE(uint(estado.st_mode & 07777), 0644u);
        QCOMPARE(estado.st_uid, ::geteuid());

        // The rest needs chown, which only root can do.
        if (::geteuid() != 0)
            QSKIP("giving a file to another user takes root");
        const QString file = dir.filePath(QStringLiteral("ajena.ffg"));
        const QByteArray nativo = QFile::encodeName(file);
        QVERIFY(writeBytes(file, "vieja"));
        // Given to an owner and group other than the test's, with the row's mode, before it is
        // replaced.
        QCOMPARE(::chown(nativo.constData(), 4321, 5432), 0);
        QCOMPARE(::chmod(nativo.constData(), mode), 0);
        QString ruta = file;
        if (throughLink) {
            ruta = dir.filePath(QStringLiteral("enlace.ffg"));
            QVERIFY(QFile::link(file, ruta));
        }
        QString motivo;
        QVERIFY2(guardarArchivo(ruta, QByteArray("reemplazo"), &motivo), qPrintable(motivo));
        QCOMPARE(readBytes(file), QByteArray("reemplazo"));
        QCOMPARE(::stat(nativo.constData(), &estado), 0);
        QCOMPARE(estado.st_uid, uid_t(4321));
        QCOMPARE(estado.st_gid, gid_t(5432));
        QCOMPARE(uint(estado.st_mode & 07777), mode);
        // Replacing through the link writes to its target and leaves the link a link.
        QCOMPARE(QFileInfo(ruta).isSymLink(), throughLink);
        // The folder holds the file, plus the link when used, and nothing temporary.
        QCOMPARE(limite::nombres(dir.path()).size(), throughLink ? 3 : 2);
    }

    // Names the system gives as bytes that are not UTF-8 keep those bytes: the file written,
    // replaced and read is the one of that very name; shown, each stray byte is U+FFFD.
    void namesThatAreNotUtf8_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("shown");
        QTest::newRow("UTF-8") << QByteArray("lat\xc3\xa9n.fmg") << QStringLiteral("latén.fmg");
        QTest::newRow("Latin-1") << QByteArray("lat\xe9n.fmg") << QStringLiteral("lat\uFFFDn.fmg");
        QTest::newRow("a sequence cut short") << QByteArray("a\xc3") << QStringLiteral("a\uFFFD");
        QTest::newRow("an overlong slash")
            << QByteArray("\xc0\xaf") << QStringLiteral("\uFFFD\uFFFD");
        QTest::newRow("an encoded surrogate")
            << QByteArray("\xed\xa0\x80") << QStringLiteral("\uFFFD\uFFFD\uFFFD");
        QTest::newRow("past Unicode")
            << QByteArray("\xf4\x90\x80\x80") << QStringLiteral("\uFFFD\uFFFD\uFFFD\uFFFD");
        QTest::newRow("four bytes") << QByteArray("\xf0\x9f\x98\x80") << QStringLiteral("😀");
        QTest::newRow("two stray bytes")
            << QByteArray("\xff\xfe.png") << QStringLiteral("\uFFFD\uFFFD.png");
    }
    void namesThatAreNotUtf8()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, shown);
        // nombreDeBytes and nombreNativo must round-trip any bytes. An invalid sequence shows one
        // U+FFFD per byte, as the overlong, surrogate and beyond-Unicode rows require, while a
        // valid four-byte sequence shows as one character.
        const QString nombre = nombreDeBytes(bytes);
        QCOMPARE(nombreNativo(nombre), bytes);
        QCOMPARE(nombreVisible(nombre), shown);

        QTemporaryDir dir;
        // The path is built from the folder's native bytes plus the raw name, so the file made has
        // exactly those bytes as its name.
        const QString ruta = nombreDeBytes(QFile::encodeName(dir.path()) + '/' + bytes);
        QVERIFY(!hayAlgo(ruta));
        QVERIFY(guardarArchivo(ruta, QByteArray("uno")));
        QVERIFY(guardarArchivo(ruta, QByteArray("dos")));
        QCOMPARE(permisoEscritura(ruta), FalloEscritura::Ninguno);
        QCOMPARE(leerArchivo(ruta), std::optional<QByteArray>("dos"));
        QVERIFY(hayAlgo(ruta));
        QVERIFY(!esCarpeta(ruta));
        QVERIFY(esCarpeta(nombreDeBytes(QFile::encodeName(dir.path()))));
        // readdir must show exactly one name, byte for byte the one asked for.
        QCOMPARE(entradas(dir.path()), QList<QByteArray>{bytes});
        // QTemporaryDir removes its files by Qt's names, which lose the stray bytes.
        QCOMPARE(::unlink(nombreNativo(ruta).constData()), 0);
    }

    // Reading -------------------------------------------------------------------------------

    // Only a regular file is read: a named pipe is not waited on (each read runs in a child
    // that a hang would get killed), a device is not read without end.
    void readersRefuseWhatIsNotARegularFile_data()
    {
        QTest::addColumn<QString>("target"); // in the test's folder, or absolute
        QTest::addColumn<int>("fallo");
        using F = FalloLectura;
        QTest::newRow("regular file") << "f.ffg" << int(F::Ninguno);
        QTest::newRow("missing") << "falta.ffg" << int(F::NoExiste);
        QTest::newRow("link to nothing") << "roto.ffg" << int(F::NoExiste);
        QTest::newRow("a loop of links") << "ciclo.ffg" << int(F::Ciclo);
        QTest::newRow("folder") << "carpeta.ffg" << int(F::EsCarpeta);
        QTest::newRow("named pipe") << "tuberia.ffg" << int(F::NoEsArchivo);
        QTest::newRow("link to a named pipe") << "enlace.ffg" << int(F::NoEsArchivo);
        QTest::newRow("/dev/zero") << "/dev/zero" << int(F::NoEsArchivo);
        QTest::newRow("/dev/null") << "/dev/null" << int(F::NoEsArchivo);
        QTest::newRow("empty name") << "" << int(F::NoExiste);
    }
    void readersRefuseWhatIsNotARegularFile()
    {
        QFETCH(QString, target);
        QFETCH(int, fallo);
        QTemporaryDir dir;
        QVERIFY(writeBytes(dir.filePath(QStringLiteral("f.ffg")), record('a')));
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("carpeta.ffg")));
        const QString fifo = dir.filePath(QStringLiteral("tuberia.ffg"));
        QVERIFY(::mkfifo(QFile::encodeName(fifo), 0644) == 0);
        QVERIFY(QFile::link(fifo, dir.filePath(QStringLiteral("enlace.ffg"))));
        QVERIFY(QFile::link(dir.filePath(QStringLiteral("nada")), dir.filePath("roto.ffg")));
        QVERIFY(QFile::link(dir.filePath(QStringLiteral("ciclo.ffg")), dir.filePath("ciclo.ffg")));
        // Absolute paths and the empty name are used as they stand; other names go inside the
        // folder.
        const QString p =
            target.isEmpty() || target.startsWith(u'/') ? target : dir.filePath(target);
        const auto esperado = FalloLectura(fallo);
        const bool legible = esperado == FalloLectura::Ninguno;
        // Every reader in a child: a hang ends it after a few seconds.
        const int code = limite::enHijo(
            [&] {
                FalloLectura f1 = FalloLectura::Ninguno, f2 = FalloLectura::Ninguno;
                const auto a = leerArchivo(p, -1, &f1);
                const auto b = leerArchivoEntero(p, 1000, &f2);
                // Each distinct exit code tells which reader disagreed with the expected failure.
                if (a.has_value() != legible || b.has_value() != legible || f1 != esperado ||
                    f2 != esperado || probarLectura(p) != esperado)
                    return 1;
                const Fuente font = leerFuente(p);
                // A readable font gives its one record, and every refused target gives none.
                if (font.fallo != esperado || font.registros.size() != (legible ? 1 : 0))
                    return 2;
                if (chequearFuente(p) != esperado)
                    return 4;
                // Only the regular file finds 'a', as record 1.
                if (BuscarCaracter(p, QStringLiteral("a")) != (legible ? 1 : 0))
                    return 5;
                return 0;
            },
            -1, 10);
        QCOMPARE(code, 0);
        QCOMPARE(motivoLectura(esperado).isEmpty(), legible);
        // Nothing was made or changed.
        QCOMPARE(QFileInfo(fifo).isFile(), false);
        QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("falta.ffg"))));
        // Writing a record is refused for every unreadable target in the folder: missing and
        // looping names as Ilegible, and the rest as NoEsArchivo. Device paths are left out so
        // that no write is tried on them.
        if (!legible && !target.startsWith(u'/'))
            QCOMPARE(escribirRegistro(p, 1, {QStringLiteral("a"), {}}),
                     esperado == FalloLectura::NoExiste || esperado == FalloLectura::Ciclo
                         ? FalloEscritura::Ilegible
                         : FalloEscritura::NoEsArchivo);
    }

    void wholeFileOrNothing()
    {
        const QString p = path(QStringLiteral("entero.txt"));
        QVERIFY(writeBytes(p, QByteArray(100, 'x')));
        FalloLectura fallo = FalloLectura::Ninguno;
        // The whole file comes back only when it fits the maximum: 100 bytes at a maximum of 100
        // pass, and at 99 fail as Grande.
        QCOMPARE(leerArchivoEntero(p, 100, &fallo),
                 std::optional<QByteArray>(QByteArray(100, 'x')));
        QCOMPARE(fallo, FalloLectura::Ninguno);
        QCOMPARE(leerArchivoEntero(p, 99, &fallo), std::nullopt);
        QCOMPARE(fallo, FalloLectura::Grande);
        QCOMPARE(motivoLectura(fallo), QStringLiteral("es demasiado grande"));
        // The bounded read takes the start.
        QCOMPARE(leerArchivo(p, 10), std::optional<QByteArray>(QByteArray(10, 'x')));
        // A font reads no further than MaxBytesFuente.
        const QString big = path(QStringLiteral("grande.ffg"));
        // Five records past MaxBytesFuente; the read stops at MaxRegistros records.
        QVERIFY(writeBytes(big, QByteArray(MaxBytesFuente + 5 * BytesRegistro, '\0')));
        QCOMPARE(leerFuente(big).registros.size(), qsizetype(MaxRegistros));
        // A file longer than any font is not written back.
        QString motivo;
        QCOMPARE(escribirRegistro(big, 1, {QStringLiteral("a"), {}}, &motivo),
                 FalloEscritura::Ilegible);
        QCOMPARE(motivo, QStringLiteral("es más largo que un archivo de tipografías"));
        // The refused write left the oversized file at its full length.
        QCOMPARE(QFileInfo(big).size(), MaxBytesFuente + 5 * BytesRegistro);
    }

    void brandText_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("texto");
        QTest::addColumn<QString>("sitio");
        // marca.txt is read as Windows-1252, so 0xF1 becomes ñ. The first line is the brand and
        // the second the site, with CRLF or LF endings; a missing line gives an empty string.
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

    // Qt's own dialogs speak Spanish once the program is prepared.
    void qtSpeaksSpanish()
    {
        const QString qm = QDir(QLibraryInfo::path(QLibraryInfo::TranslationsPath))
                               .filePath(QStringLiteral("qtbase_es.qm"));
        // ./test installs the package: under continuous integration its absence is a fault.
        if (!QFileInfo::exists(qm)) {
            if (qEnvironmentVariableIsSet("CI"))
                QFAIL("Qt's Spanish translation qtbase_es.qm is not installed (Debian package "
                      "qt6-translations-l10n)");
            QSKIP("Qt's Spanish translation qtbase_es.qm is not installed (Debian package "
                  "qt6-translations-l10n)");
        }
        // prepararAplicacion must succeed, and after it the standard buttons are labelled in
        // Spanish.
        QVERIFY(prepararAplicacion(*qobject_cast<QApplication *>(QCoreApplication::instance())));
        QDialogButtonBox caja(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
        QCOMPARE(caja.button(QDialogButtonBox::Cancel)->text(), QStringLiteral("Cancelar"));
        QMessageBox box;
        box.setStandardButtons(QMessageBox::Cancel | QMessageBox::Save);
        QCOMPARE(box.button(QMessageBox::Cancel)->text(), QStringLiteral("Cancelar"));
        QCOMPARE(box.button(QMessageBox::Save)->text(), QStringLiteral("Guardar"));
        // The type column of Qt's own file dialog, which qtbase_es lacks.
        QCOMPARE(QFileIconProvider().type(QFileInfo(QDir::tempPath())), QStringLiteral("Carpeta"));
    }

    // CARTEL_TEMA=oscuro gives a dark palette; without it, or with another value, the palette
    // is the one the style and the desktop give.
    void theme_data()
    {
        QTest::addColumn<QByteArray>("tema");
        QTest::addColumn<bool>("oscuro");
        QTest::newRow("unset") << QByteArray() << false;
        QTest::newRow("oscuro") << QByteArrayLiteral("oscuro") << true;
        QTest::newRow("another value") << QByteArrayLiteral("claro") << false;
    }
    void theme()
    {
        QFETCH(QByteArray, tema);
        QFETCH(bool, oscuro);
        auto &app = *qobject_cast<QApplication *>(QCoreApplication::instance());
        // Fusion is set first so that the desktop palette starts from a known style, which must
        // not count as dark.
        QApplication::setStyle(QStringLiteral("Fusion"));
        const QPalette delEscritorio = QApplication::palette();
        QVERIFY(!paletaOscura(delEscritorio));
        if (tema.isNull())
            qunsetenv("CARTEL_TEMA");
        else
            qputenv("CARTEL_TEMA", tema);
        prepararAplicacion(app);
        // The variable is cleared as soon as the program is prepared, so that later rows and tests
        // start without it.
        qunsetenv("CARTEL_TEMA");
        // The installed style is a QProxyStyle over Fusion.
        auto *estilo = qobject_cast<QProxyStyle *>(QApplication::style());
        QVERIFY(estilo);
        QCOMPARE(estilo->baseStyle()->name(), QStringLiteral("fusion"));
        QCOMPARE(paletaOscura(QApplication::palette()), oscuro);
        // Without the dark theme, the palette is exactly the one from before.
        if (!oscuro)
            QCOMPARE(QApplication::palette(), delEscritorio);
        // A window made afterwards takes it, disabled text included.
        QWidget ventana;
        QCOMPARE(paletaOscura(ventana.palette()), oscuro);
        if (oscuro)
            QVERIFY(ventana.palette().color(QPalette::Disabled, QPalette::Text).lightnessF() <
                    ventana.palette().color(QPalette::Active, QPalette::Text).lightnessF());
        // A check box's square stands out from the window, in use or not.
        for (const bool habilitada : {true, false}) {
            QCheckBox casilla(QStringLiteral("Ignorar"));
            casilla.setEnabled(habilitada);
            casilla.resize(casilla.sizeHint());
            QStyleOptionButton opcion;
            opcion.initFrom(&casilla);
            const QRect cuadro =
                casilla.style()->subElementRect(QStyle::SE_CheckBoxIndicator, &opcion, &casilla);
            const QImage imagen = casilla.grab().toImage();
            const QColor fondo = casilla.palette().color(QPalette::Window);
            // Scans the left edge of the indicator's rectangle for the largest lightness
            // difference from the window colour; more than 0.12 counts as standing out.
            double contraste = 0;
            for (int y = cuadro.top(); y <= cuadro.bottom(); ++y)
                contraste = std::max<double>(
                    contraste, std::abs(imagen.pixelColor(cuadro.left(), y).lightnessF() -
                                        fondo.lightnessF()));
            QVERIFY2(contraste > 0.12, qPrintable(QString::number(contraste)));
        }
        // The desktop palette is restored for the next row and the tests after it.
        QApplication::setPalette(delEscritorio);
    }

    // The file named on the command line is dealt with once, when the window is up; a window
    // that is never painted (started minimised) still gets it.
    // Lists and views that watch the same folder share the program's one watcher: one of them
    // gone, or watching elsewhere, the other still hears of every change; a file replaced by
    // another of its name is watched again when asked.
    // A box that leaves a line in view: below it where the screen has room, above it where
    // not, on the roomier side when neither fits; centred on the window, within the screen.
    void boxBesideALine_data()
    {
        QTest::addColumn<QRect>("linea");
        QTest::addColumn<QRect>("pantalla");
        QTest::addColumn<QPoint>("lugar");
        const QRect pantalla(0, 0, 1280, 1024);
        // The window is 200..800 across, so a 300-wide box goes at 350.
        QTest::newRow("debajo") << QRect(210, 500, 500, 40) << pantalla << QPoint(350, 548);
        // Both rows leave an 8-pixel gap. Below, the line ends at 540 and the box starts at 548;
        // above, 900 minus 8 minus the box's 150 gives 742.
        QTest::newRow("encima") << QRect(210, 900, 500, 40) << pantalla << QPoint(350, 742);
        QTest::newRow("ni uno ni otro, más lugar abajo")
            << QRect(210, 100, 500, 40) << QRect(0, 0, 1280, 280) << QPoint(350, 130);
        QTest::newRow("ni uno ni otro, más lugar arriba")
            << QRect(210, 130, 500, 40) << QRect(0, 0, 1280, 300) << QPoint(350, 0);
        QTest::newRow("pantalla angosta")
            << QRect(210, 500, 500, 40) << QRect(0, 0, 400, 1024) << QPoint(100, 548);
    }

    void boxBesideALine()
    {
        QFETCH(QRect, linea);
        QFETCH(QRect, pantalla);
        QFETCH(QPoint, lugar);
        const QSize caja(300, 150);
        QCOMPARE(shared::lugarDejandoVer(caja, QRect(200, 50, 600, 900), linea, pantalla), lugar);
        const QRect puesta(lugar, caja);
        QVERIFY(pantalla.contains(puesta));
        // cabe says whether either side has the box's full height; the placed box avoids the line
        // exactly when one side does.
        const bool cabe = linea.top() - pantalla.top() >= caja.height() ||
                          pantalla.bottom() - linea.bottom() >= caja.height();
        QCOMPARE(!puesta.intersects(linea), cabe);
    }

    void watchersShareOneWatch()
    {
        QTemporaryDir dir;
        const QString carpeta = QDir(dir.path()).absolutePath();
        const QString archivo = dir.filePath(QStringLiteral("f.ffg"));
        QVERIFY(writeBytes(archivo, "a"));
        // a lives on the heap so that it can be destroyed partway through while b keeps watching.
        auto a = std::make_unique<shared::Vigia>();
        shared::Vigia b;
        int avisosA = 0, avisosB = 0;
        QObject::connect(a.get(), &shared::Vigia::cambio, [&] { ++avisosA; });
        QObject::connect(&b, &shared::Vigia::cambio, [&] { ++avisosB; });
        a->vigilar({carpeta});
        b.vigilar({carpeta, archivo});
        QVERIFY(writeBytes(dir.filePath(QStringLiteral("uno")), "1"));
        ESPERAR_VERIFY(avisosA > 0 && avisosB > 0, 5000);
        // With a gone, b must still be told of changes to the folder they shared.
        a.reset();
        avisosB = 0;
        QVERIFY(writeBytes(dir.filePath(QStringLiteral("dos")), "2"));
        ESPERAR_VERIFY(avisosB > 0, 5000);
        // Replaced: the watch on the old file is gone; asked again, the new one is watched.
        QVERIFY(QFile::remove(archivo));
        QVERIFY(writeBytes(archivo, "b"));
        // Lets the removal and rewrite settle before b asks again, so that the append below is the
        // change heard.
        QTest::qWait(50);
        // Only the file now, which ends b's watch on the folder.
        b.vigilar({archivo});
        avisosB = 0;
        QFile f(archivo);
        QVERIFY(f.open(QIODevice::Append));
        f.write("c");
        f.close();
        ESPERAR_VERIFY(avisosB > 0, 5000);
        // Watching elsewhere: the folder's changes are not its own any more.
        QTest::qWait(50);
        avisosB = 0;
        QVERIFY(writeBytes(dir.filePath(QStringLiteral("tres")), "3"));
        // No notice within 100 ms is taken to mean none comes.
        QTest::qWait(100);
        QCOMPARE(avisosB, 0);
    }

    void afterTheWindowShows()
    {
        QWidget ventana;
        int veces = 0;
        trasMostrarse(&ventana, [&veces] { ++veces; });
        // A window never painted, asked for after the shown one with the same wait of a second:
        // once its action has run, the shown window's wait is over as well, and being due
        // first it would have run that window's action a second time by then.
        QWidget oculta;
        int tarde = 0;
        trasMostrarse(&oculta, [&tarde] { ++tarde; });
        // Events processed before the window shows must not run its action.
        QCoreApplication::processEvents();
        QCOMPARE(veces, 0);
        ventana.show();
        QVERIFY(QTest::qWaitForWindowExposed(&ventana));
        QTRY_COMPARE(veces, 1);
        // A later repaint must not run the action again.
        ventana.repaint();

        // The window that is never shown still gets its action, within three seconds.
        QTRY_COMPARE_WITH_TIMEOUT(tarde, 1, 3000);
        QCOMPARE(veces, 1);
    }

    // What the file named on the command line is, before anything is asked or copied.
    void fileAsked_data()
    {
        QTest::addColumn<QStringList>("argumentos"); // %R: the root of the folders
        QTest::addColumn<int>("caso");
        QTest::addColumn<QString>("error");
        using C = ArchivoPedido::Caso;
        // Added to the error for a single file that cannot be opened; the two-file error ends
        // differently.
        const QString inicia = QStringLiteral("\nEl programa se inicia sin abrirlo.");
        QTest::newRow("none") << QStringList() << int(C::Ninguno) << QString();
        QTest::newRow("two files")
            << QStringList{QStringLiteral("%R/fuera/nuevo.fmg"),
                           QStringLiteral("%R/fuera/otro.fmg")}
            << int(C::Error)
            << QStringLiteral("Se indicaron 2 archivos y el programa abre uno solo a la vez: se "
                              "inicia sin abrir ninguno.");
        QTest::newRow("another extension")
            << QStringList{QStringLiteral("%R/fuera/notas.txt")} << int(C::Error)
            << QStringLiteral("\"%R/fuera/notas.txt\" no es un archivo de mensaje: su nombre no "
                              "termina en .fmg.") +
                   inicia;
        // The extension is matched case-sensitively, so .FMG is refused.
        QTest::newRow("extension in capitals")
            << QStringList{QStringLiteral("%R/fuera/NUEVO.FMG")} << int(C::Error)
            << QStringLiteral("\"%R/fuera/NUEVO.FMG\" no es un archivo de mensaje: su nombre no "
                              "termina en .fmg.") +
                   inicia;
        QTest::newRow("missing")
            << QStringList{QStringLiteral("%R/fuera/falta.fmg")} << int(C::Error)
            << QStringLiteral("No se puede abrir \"%R/fuera/falta.fmg\": no existe.") + inicia;
        QTest::newRow("a folder")
            << QStringList{QStringLiteral("%R/fuera/carpeta.fmg")} << int(C::Error)
            << QStringLiteral("No se puede abrir \"%R/fuera/carpeta.fmg\": es una carpeta, no un "
                              "archivo.") +
                   inicia;
        QTest::newRow("too long")
            << QStringList{QStringLiteral("%R/fuera/grande.fmg")} << int(C::Error)
            << QStringLiteral("No se puede abrir \"%R/fuera/grande.fmg\": es demasiado grande "
                              "para ser un archivo de mensaje.") +
                   inicia;
        QTest::newRow("in the folder") << QStringList{QStringLiteral("%R/mensajes/dentro.fmg")}
                                       << int(C::EnCarpeta) << QString();
        // The ".." is resolved before deciding whether the file is already in the folder.
        QTest::newRow("in the folder, by a roundabout path")
            << QStringList{QStringLiteral("%R/fuera/../mensajes/dentro.fmg")} << int(C::EnCarpeta)
            << QString();
        // A link inside the folder counts as in the folder, even though its target lies outside.
        QTest::newRow("a link in the folder")
            << QStringList{QStringLiteral("%R/mensajes/enlace.fmg")} << int(C::EnCarpeta)
            << QString();
        QTest::newRow("elsewhere")
            << QStringList{QStringLiteral("%R/fuera/nuevo.fmg")} << int(C::Copiar) << QString();
        // Nothing the program would refuse is offered for its folder; one already there is
        // opened, and the program says what is wrong with it.
        QTest::newRow("elsewhere, not of its kind")
            << QStringList{QStringLiteral("%R/fuera/malo.fmg")} << int(C::Error)
            << QStringLiteral("\"%R/fuera/malo.fmg\" no es un archivo de mensaje: empieza por "
                              "«malo» (línea 1).") +
                   inicia;
        QTest::newRow("in the folder, not of its kind")
            << QStringList{QStringLiteral("%R/mensajes/roto.fmg")} << int(C::EnCarpeta)
            << QString();
        QTest::newRow("same bytes in the folder")
            << QStringList{QStringLiteral("%R/fuera/igual.fmg")} << int(C::Igual) << QString();
        QTest::newRow("other bytes in the folder")
            << QStringList{QStringLiteral("%R/fuera/otro.fmg")} << int(C::Distinto) << QString();
        // A folder with the file's name already in mensajes blocks the copy.
        QTest::newRow("a folder of that name in the folder")
            << QStringList{QStringLiteral("%R/fuera/choca.fmg")} << int(C::Error)
            << QStringLiteral("No se puede copiar \"choca.fmg\" a la carpeta de mensajes: ya hay "
                              "allí algo con ese nombre que es una carpeta, no un archivo.") +
                   inicia;
    }
    void fileAsked()
    {
        QFETCH(QStringList, argumentos);
        QFETCH(int, caso);
        QFETCH(QString, error);
        CarpetasDeArranque c;
        QVERIFY(c.preparar());
        const ArchivoPedido pedido = examinarArchivoPedido(conRaiz(c, argumentos), c.tipo);
        QCOMPARE(int(pedido.caso), caso);
        QCOMPARE(pedido.error, c.con(error));
        // On success nombre is the argument's file name, and destino is that name inside mensajes.
        if (error.isEmpty() && !argumentos.isEmpty()) {
            QCOMPARE(pedido.nombre, QFileInfo(argumentos.first()).fileName());
            QCOMPARE(pedido.destino, c.en(QStringLiteral("mensajes/") + pedido.nombre));
        }
        // Looking changes nothing.
        QVERIFY(!QFileInfo::exists(c.en(QStringLiteral("mensajes/nuevo.fmg"))));
        QVERIFY(!QFileInfo::exists(c.en(QStringLiteral("mensajes/malo.fmg"))));
        QCOMPARE(readBytes(c.en(QStringLiteral("mensajes/otro.fmg"))), "el de la carpeta");
    }

    // The conversation at start: what is asked, what is copied, what the program opens.
    void fileOpenedAtStart_data()
    {
        QTest::addColumn<QString>("argumento"); // in %R/fuera unless absolute
        QTest::addColumn<QString>("preparacion");
        QTest::addColumn<QList<MsgBoxResult>>("respuestas");
        QTest::addColumn<QStringList>("preguntas"); // %R: the root of the folders
        QTest::addColumn<QString>("abre");
        QTest::addColumn<QByteArray>("enLaCarpeta"); // what mensajes/<argument's name> holds after
        using R = MsgBoxResult;
        const QString copiar = QStringLiteral(
            "Los archivos se abren desde la carpeta de mensajes (%R/mensajes).\n¿Copiar "
            "\"nuevo.fmg\" a la carpeta de mensajes para abrirlo?");
        const QString reemplazar = QStringLiteral(
            "Se pidió abrir \"%R/fuera/otro.fmg\", pero en la carpeta de mensajes ya hay otro "
            "archivo \"otro.fmg\", distinto.\n¿Reemplazar el de la carpeta por una copia del que "
            "se pidió abrir?");
        const QString abrirElDeLaCarpeta = QStringLiteral(
            "¿Abrir entonces el \"otro.fmg\" que ya está en la carpeta de mensajes?");
        const QString inicia = QStringLiteral("\nEl programa se inicia sin abrirlo.");

        QTest::newRow("copied") << "nuevo.fmg"
                                << "" << QList<R>{R::Yes} << QStringList{copiar} << "nuevo.fmg"
                                << QByteArray("nuevo");
        QTest::newRow("not copied")
            << "nuevo.fmg"
            << "" << QList<R>{R::No} << QStringList{copiar} << "" << QByteArray();
        // mensajes is removed first, and the copy must create it again.
        QTest::newRow("copied into a folder made for it")
            << "nuevo.fmg"
            << "sin carpeta" << QList<R>{R::Yes} << QStringList{copiar} << "nuevo.fmg"
            << QByteArray("nuevo");
        QTest::newRow("a read-only folder")
            << "nuevo.fmg"
            << "carpeta de solo lectura" << QList<R>{R::Yes}
            << QStringList{copiar, QStringLiteral("No se pudo copiar \"nuevo.fmg\" a la carpeta "
                                                  "de mensajes: su carpeta es de solo lectura.") +
                                       inicia}
            << "" << QByteArray();
        QTest::newRow("in the folder: nothing asked")
            << "%R/mensajes/dentro.fmg"
            << "" << QList<R>{} << QStringList{} << "dentro.fmg" << QByteArray("dentro");
        QTest::newRow("the same bytes there: nothing asked")
            << "igual.fmg"
            << "" << QList<R>{} << QStringList{} << "igual.fmg" << QByteArray("igual");
        QTest::newRow("replaced") << "otro.fmg"
                                  << "" << QList<R>{R::Yes} << QStringList{reemplazar} << "otro.fmg"
                                  << QByteArray("el de fuera");
        // No to replacing, then Yes to opening the copy already in the folder.
        QTest::newRow("the one there opened")
            << "otro.fmg"
            << "" << QList<R>{R::No, R::Yes} << QStringList{reemplazar, abrirElDeLaCarpeta}
            << "otro.fmg" << QByteArray("el de la carpeta");
        QTest::newRow("neither") << "otro.fmg"
                                 << "" << QList<R>{R::No, R::No}
                                 << QStringList{reemplazar, abrirElDeLaCarpeta} << ""
                                 << QByteArray("el de la carpeta");
        // The copy in the folder is read-only, so the replacement fails and that copy stays as it
        // was.
        QTest::newRow("the one there is read-only")
            << "otro.fmg"
            << "archivo de solo lectura" << QList<R>{R::Yes}
            << QStringList{reemplazar,
                           QStringLiteral("No se pudo copiar \"otro.fmg\" a la carpeta de "
                                          "mensajes: el archivo es de solo lectura.\nEl "
                                          "\"otro.fmg\" que ya estaba allí quedó como estaba.") +
                               inicia}
            << "" << QByteArray("el de la carpeta");
        QTest::newRow("missing") << "falta.fmg"
                                 << "" << QList<R>{}
                                 << QStringList{QStringLiteral("No se puede abrir "
                                                               "\"%R/fuera/falta.fmg\": no "
                                                               "existe.") +
                                                inicia}
                                 << "" << QByteArray();
    }
    void fileOpenedAtStart()
    {
        QFETCH(QString, argumento);
        QFETCH(QString, preparacion);
        QFETCH(QList<MsgBoxResult>, respuestas);
        QFETCH(QStringList, preguntas);
        QFETCH(QString, abre);
        QFETCH(QByteArray, enLaCarpeta);
        CarpetasDeArranque c;
        QVERIFY(c.preparar());
        const QString nombre = QFileInfo(argumento).fileName();
        const QString enCarpeta = c.en(QStringLiteral("mensajes/") + nombre);
        if (preparacion == QLatin1String("sin carpeta"))
            QVERIFY(QDir(c.mensajes).removeRecursively());
        if (preparacion == QLatin1String("carpeta de solo lectura"))
            QVERIFY(setOwnerWritable(c.mensajes, false));
        if (preparacion == QLatin1String("archivo de solo lectura"))
            QVERIFY(setOwnerWritable(enCarpeta, false));

        // The boxes take their answers in order from answers and record each prompt and default
        // button; every answer must have been used by the end.
        ScriptedMsgBox cajas;
        cajas.answers = respuestas;
        const QString ruta = argumento.startsWith(u'%')
                                 ? c.con(argumento)
                                 : c.en(QStringLiteral("fuera/") + argumento);
        // Returns the name of the file opened, or an empty string when the program starts without
        // one.
        const QString abierto = archivoInicial(nullptr, {ruta}, c.tipo);
        // Write access to mensajes is given back before any QCOMPARE, so a failure still leaves
        // the fixture removable.
        setOwnerWritable(c.mensajes, true);
        QCOMPARE(cajas.prompts(), conRaiz(c, preguntas));
        QVERIFY(cajas.answers.isEmpty());
        QCOMPARE(abierto, abre);
        QCOMPARE(readBytes(enCarpeta), enLaCarpeta);
        // enLaCarpeta is null when no file is expected there, which is different from an existing
        // empty file.
        QCOMPARE(QFileInfo::exists(enCarpeta), !enLaCarpeta.isNull());
        // Replacing a file of the user's is never the default answer.
        for (const MsgBoxCall &call : cajas.calls)
            if (call.prompt.contains(QStringLiteral("¿Reemplazar")))
                QCOMPARE(call.defaultButton, MsgBoxResult::No);
        // The file asked for stays where it was, as it was.
        if (!argumento.startsWith(u'%') && nombre != QLatin1String("falta.fmg"))
            QVERIFY(QFileInfo::exists(ruta));
        // No temporary file is left behind.
        const QStringList quedan = QDir(c.mensajes).entryList(QDir::Files | QDir::Hidden);
        for (const QString &f : quedan)
            QVERIFY2(f.endsWith(QLatin1String(".fmg")), qPrintable(f));
    }

    // A missing working folder gives an empty brand rather than an error.
    void brandMissing() { QCOMPARE(LeerMarca(path(QStringLiteral("no-such-folder"))), QString()); }

    // A named pipe in the brand's place is not waited on: the programs start without a brand.
    void brandNotAFile()
    {
        QTemporaryDir work;
        QVERIFY(QDir(work.path()).mkpath(QStringLiteral("ayuda/Archivos")));
        const QByteArray tuberia =
            QFile::encodeName(work.filePath(QStringLiteral("ayuda/Archivos/marca.txt")));
        QCOMPARE(::mkfifo(tuberia.constData(), 0600), 0);
        // The brand comes back empty instead of blocking on the pipe, which no one ever writes to.
        QCOMPARE(LeerMarca(work.path()), QString());
    }
};

QTEST_MAIN(TestShared)
#include "test_shared.moc"
