// cartel's commands in a working folder, against virtual signs on pseudo-terminals linked as
// puertos/COM<n>. They run inside the test, with the short waits of the engine's tests; what
// only a process shows (its exit status through the system, a signal, a closed output, the
// ports another process holds, the shell's completion) runs the program itself.

#include "cli/Ordenes.h"
#include "cli/Tanda.h"
#include "message/core/mdlArchivos.h"
#include "recording/core/Grabador.h"
#include "recording/core/Resultado.h"
#include "recording/core/Turnero.h"
#include "servidor/core/Dispositivos.h"
#include "servidor/core/Qr.h"
#include "shared/core/Archivos.h"
#include "shared/core/Fuente.h"
#include "shared/render/Animacion.h"
#include "shared/render/DibujoCartel.h"
#include "sign/core/Reproduccion.h"
#include "tests/glyph/Bdf.h"
#include "tests/support/CartelDePrueba.h"
#include "tests/support/EstadoDePrueba.h"
#include "tests/support/FontFixture.h"
#include "tests/support/Gif.h"
#include "tests/support/LimiteDeArchivo.h"
#include "tests/support/PseudoTerminal.h"

#include <QDir>
#include <QImage>
#include <QImageReader>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QSocketNotifier>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#ifndef CARTEL_CLI
#error "CARTEL_CLI must name the cartel executable"
#endif

namespace
{

// What the command line tells of a sign whose recording ended so: the words come from
// recording::consejo, whose table (in test_grabacion) checks them; here the outcome is what is
// checked.
QString consejoDe(recording::Desenlace desenlace,
                  recording::Causa causa = recording::Causa::Ninguna, const QString &puerto = {})
{
    recording::Resultado r;
    r.desenlace = desenlace;
    r.causa = causa;
    r.puerto = puerto;
    // Only desenlace, causa and puerto are set. The advice is worded for ports chosen on the
    // command line, which is what the program prints after "COMn: ".
    return recording::consejo(r, recording::EleccionPuerto::LineaDeOrdenes).texto;
}

QString grabado()
{
    return consejoDe(recording::Desenlace::SinErrores);
}

QString puertoInexistente(const QString &puerto)
{
    return consejoDe(recording::Desenlace::Detenida, recording::Causa::PuertoInexistente, puerto);
}

// Read once for the whole run. initTestCase writes it as tipografias/f.ffg, the font that every
// recording and count here names as "f.ffg".
const QList<shared::FontRecord> kFuente = recordingFont();

// Expected data are built by joining this unit once per "I" of the text, with the default
// separation.
const QList<int> I1{65, 127, 65, 128}; // "I" and its separation of 1

// The four opening lines of a message or text recording's log for COM `puerto`. The turnero's
// opening below differs in its second line and always names COM 3.
QStringList inicio(int puerto)
{
    return {QStringLiteral("Usando puerto COM %1.").arg(puerto),
            QStringLiteral("Reconociendo dispositivo..."),
            QStringLiteral("Cartel electrónico compatible."),
            QStringLiteral("Comenzando grabación...")};
}
QStringList inicioTurnero()
{
    return {QStringLiteral("Usando puerto COM 3."),
            QStringLiteral("Reconociendo modelo de cartel..."),
            QStringLiteral("Cartel electrónico compatible."),
            QStringLiteral("Comenzando grabación...")};
}
// The closing after a recording with no error. kCierreMal replaces it when a unit failed or the
// port never opened, as the COM5 and COM7 logs of variosCarteles show.
const QStringList kCierreBien = {QStringLiteral("Finalizando grabación..."),
                                 QStringLiteral("La grabación se realizó sin errores."),
                                 QStringLiteral("Grabación finalizada.")};
const QStringList kCierreMal = {QStringLiteral("Hubo errores en la grabación."),
                                QStringLiteral("Grabación finalizada.")};

// On its output the program prefixes each log line with the port's name. Expected logs are written
// without the prefix and get it here.
QStringList conPrefijo(const QString &prefijo, const QStringList &lineas)
{
    QStringList con;
    for (const QString &l : lineas)
        con << prefijo + l;
    return con;
}

QString texto(const QStringList &lineas)
{
    // Each line ends with a newline, the last one too, as the program prints them. An empty list
    // gives a lone newline.
    return lineas.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

message::ParagraphRecord parrafo(int numero, const QString &text,
                                 const QString &fuente = QStringLiteral("f.ffg"),
                                 bool ignorado = false)
{
    // `ignorado` marks the paragraph to be skipped by a whole-message recording, as paragraph 2 of
    // tres.fmg is, yet --parrafo still records it.
    message::ParagraphRecord p = message::nuevoParrafo(numero);
    p.text = text;
    p.fontFile = fuente;
    p.ignore = ignorado;
    return p;
}

bool guardar(const QString &ruta, const QList<message::ParagraphRecord> &parrafos,
             bool unidos = false)
{
    message::Mensaje m;
    // `unidos` sets the joined flag. The joined row shows that such a message sends no byte after
    // its paragraphs. The function returns true only when the writer reports no failure.
    m.joined = unidos ? 1 : 0;
    m.paragraphs = parrafos;
    return message::mdlArchivos::GuardarMensaje(ruta, m) == shared::FalloEscritura::Ninguno;
}

// The outcome of one run. estado stays -1 when the process did not end normally within its wait,
// or when a run inside the test could not set up its captures or its folder, so any comparison of
// the status then fails.
struct Corrida {
    int estado = -1;
    QString salida;
    QString errores;
};

// The program, started in `carpeta`; it dies with the test.
void preparar(QProcess &p, const QString &carpeta, const QStringList &argumentos)
{
    p.setWorkingDirectory(carpeta);
    p.setProgram(QStringLiteral(CARTEL_CLI));
    p.setArguments(argumentos);
    // PR_SET_PDEATHSIG makes the kernel send SIGTERM to the child when its parent dies, so an
    // aborted test leaves no program holding a port.
    p.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
}

Corrida terminar(QProcess &p)
{
    Corrida c;
    // A run that hangs past 60 s or dies on a signal leaves estado at -1, with its outputs unread.
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit)
        return c;
    c.estado = p.exitCode();
    c.salida = QString::fromUtf8(p.readAllStandardOutput());
    c.errores = QString::fromUtf8(p.readAllStandardError());
    return c;
}

Corrida correrPrograma(const QString &carpeta, const QStringList &argumentos)
{
    QProcess p;
    preparar(p, carpeta, argumentos);
    p.start();
    return terminar(p);
}

// The program with arguments of any bytes, as a shell passes them: QProcess would pass them as
// UTF-8, so the shell makes each from its octal escapes.
Corrida correrConBytes(const QString &carpeta, const QList<QByteArray> &argumentos)
{
    // For two arguments the script becomes: exec "$0" "$(printf '%b' "$1")" "$(printf '%b' "$2")".
    // The shell rebuilds each raw argument and exec hands the program its exact bytes.
    QString guion = QStringLiteral("exec \"$0\"");
    QStringList escapados;
    for (qsizetype i = 0; i < argumentos.size(); ++i) {
        guion += QStringLiteral(" \"$(printf '%b' \"$%1\")\"").arg(i + 1);
        QString escapado;
        // ASCII passes as is. Any other byte, and the backslash itself so that '%b' does not read
        // it as an escape, becomes \0 followed by three octal digits. For example, byte 0xE9 (233)
        // becomes \0351.
        for (const char c : argumentos[i])
            escapado += quint8(c) < 0x80 && c != '\\'
                            ? QString(QLatin1Char(c))
                            : QStringLiteral("\\0%1").arg(quint8(c), 3, 8, QLatin1Char('0'));
        escapados << escapado;
    }
    QProcess p;
    p.setWorkingDirectory(carpeta);
    p.setProgram(QStringLiteral("sh"));
    // `sh -c` takes the script, then $0 as the program's path, then the escaped arguments as $1,
    // $2 and so on. Because of exec, the exit status is the program's own.
    p.setArguments(QStringList{QStringLiteral("-c"), guion, QStringLiteral(CARTEL_CLI)} +
                   escapados);
    p.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    p.start();
    return terminar(p);
}

// A file in memory that a run inside the test writes one of its outputs into.
class Captura
{
public:
    // memfd_create gives an anonymous file. A failure leaves m_fd at -1, and correr checks for
    // that before running anything.
    Captura() : m_fd(::memfd_create("cartel", MFD_CLOEXEC)) {}
    ~Captura() { ::close(m_fd); }
    Captura(const Captura &) = delete;
    Captura &operator=(const Captura &) = delete;

    int fd() const { return m_fd; }
    QString texto() const
    {
        QByteArray todo;
        char trozo[4096];
        ssize_t n = 0;
        // pread at the length already read reads from the file's start whatever the write offset
        // is, so the program's writes need no rewinding. The loop stops at the end of the file or
        // on an error.
        while ((n = ::pread(m_fd, trozo, sizeof trozo, off_t(todo.size()))) > 0)
            todo.append(trozo, n);
        return QString::fromUtf8(todo);
    }

private:
    int m_fd;
};

// Qt's messages during a run inside the test: the program would print them on its error output.
QString *g_mensajesQt = nullptr;
// Writes through g_mensajesQt, which correr sets only while a command runs. This handler must not
// be installed at any other time.
void guardarMensaje(QtMsgType, const QMessageLogContext &, const QString &texto)
{
    *g_mensajesQt += texto + QLatin1Char('\n');
}

// The commands run inside the test, in `carpeta` as the current folder, their outputs caught
// whole (or both on `terminal`, when one is given) and their recordings with the engine tests'
// short waits.
Corrida correr(const QString &carpeta, const QStringList &argumentos, int terminal = -1)
{
    Captura salida;
    Captura errores;
    cli::Entorno entorno;
    // With a terminal, both outputs go to its slave end in the order written, as on a real
    // console. Otherwise each output goes to its own memory file.
    entorno.salida = terminal >= 0 ? terminal : salida.fd();
    entorno.errores = terminal >= 0 ? terminal : errores.fd();
    entorno.duraciones = duracionesDePrueba();
    // The command resolves relative names against the current folder, so the folder is set to
    // `carpeta` for the run and restored afterwards. If a capture cannot be made or the folder
    // cannot be entered, estado stays -1 and nothing runs.
    const QString antes = QDir::currentPath();
    Corrida c;
    if (salida.fd() < 0 || errores.fd() < 0 || !QDir::setCurrent(carpeta))
        return c;
    QString mensajes;
    g_mensajesQt = &mensajes;
    // Qt's messages are caught only while the command runs, and the previous handler is put back
    // after it, so the test's own messages still print. The caught messages are appended after the
    // error output.
    const QtMessageHandler anterior = qInstallMessageHandler(guardarMensaje);
    c.estado = cli::ejecutar(argumentos, entorno);
    qInstallMessageHandler(anterior);
    g_mensajesQt = nullptr;
    QDir::setCurrent(antes);
    c.salida = salida.texto();
    c.errores = errores.texto() + mensajes;
    return c;
}

// CARTEL_AHORA set while it lives (left unset for an empty value).
class Ahora
{
public:
    explicit Ahora(const QByteArray &valor) { poner(valor); }
    // The destructor always unsets the variable. It does not restore an earlier value the way
    // Variable does.
    ~Ahora() { qunsetenv("CARTEL_AHORA"); }
    Ahora(const Ahora &) = delete;
    Ahora &operator=(const Ahora &) = delete;
    void poner(const QByteArray &valor)
    {
        // An empty value unsets the variable, so a row with no moment lets the program read the
        // clock.
        if (valor.isEmpty())
            qunsetenv("CARTEL_AHORA");
        else
            qputenv("CARTEL_AHORA", valor);
    }
};

// Whether no program has opened the pseudo-terminal's other end since it was made: one that
// wrote to it leaves bytes to read, one that opened and closed it leaves it hung up.
bool intacta(const PseudoTerminal &terminal)
{
    pollfd fd{terminal.master(), POLLIN, 0};
    // A timeout of 0 makes poll return at once. It returns 0 when there is no event; readable
    // bytes or a hang-up on the master end make it return 1.
    return ::poll(&fd, 1, 0) == 0;
}

QByteArray bytes(const QList<int> &numeros)
{
    // Each number keeps only its low 8 bits once cast to char, so values are meant to be 0 to 255.
    QByteArray b;
    for (int n : numeros)
        b.append(char(n));
    return b;
}

// A log file's lines after its heading ("--- cartel ... ---").
QStringList registro(const QString &ruta)
{
    QFile f(ruta);
    if (!f.open(QIODevice::ReadOnly))
        return {QStringLiteral("(sin registro)")};
    QStringList lineas = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
    // A file that ends in a newline leaves an empty last piece. It is dropped so the list matches
    // the lines written.
    if (!lineas.isEmpty() && lineas.last().isEmpty())
        lineas.removeLast();
    // Only a heading on the first line is removed. A log of several runs keeps its later headings
    // among its lines.
    if (!lineas.isEmpty() && lineas.first().startsWith(QLatin1String("--- cartel ")))
        lineas.removeFirst();
    return lineas;
}

// A terminal `columnas` wide for a run inside the test: what the run writes on it, as the
// terminal receives it, is gathered while the event loop runs.
class Terminal
{
public:
    explicit Terminal(int columnas)
    {
        // The slave end goes to the command as its outputs, and the master end is read here. A
        // failure at any step returns early with m_aviso unset, which ok reports.
        m_master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (m_master < 0 || ::grantpt(m_master) != 0 || ::unlockpt(m_master) != 0)
            return;
        m_esclava = ::open(::ptsname(m_master), O_RDWR | O_NOCTTY | O_CLOEXEC);
        winsize tamano{};
        tamano.ws_row = 24;
        // The window size is set on the slave, so the command sees `columnas` as the terminal's
        // width. The row count is fixed at 24.
        tamano.ws_col = static_cast<unsigned short>(columnas);
        if (m_esclava < 0 || ::ioctl(m_esclava, TIOCSWINSZ, &tamano) != 0)
            return;
        ::fcntl(m_master, F_SETFL, O_NONBLOCK);
        m_aviso = std::make_unique<QSocketNotifier>(m_master, QSocketNotifier::Read);
        // Drains the master whenever bytes arrive while the event loop runs. This keeps the
        // pseudo-terminal's buffer from filling and stalling the command's writes.
        QObject::connect(m_aviso.get(), &QSocketNotifier::activated, [this] { leer(); });
    }
    ~Terminal()
    {
        // The notifier goes before the descriptor it watches is closed.
        m_aviso.reset();
        if (m_esclava >= 0)
            ::close(m_esclava);
        if (m_master >= 0)
            ::close(m_master);
    }
    Terminal(const Terminal &) = delete;
    Terminal &operator=(const Terminal &) = delete;

    bool ok() const { return m_aviso != nullptr; }
    int fd() const { return m_esclava; }
    QString texto()
    {
        // Picks up whatever arrived since the last notification before returning all that was
        // received.
        leer();
        return QString::fromUtf8(m_recibido);
    }

private:
    void leer()
    {
        char trozo[4096];
        ssize_t n = 0;
        while ((n = ::read(m_master, trozo, sizeof trozo)) > 0)
            m_recibido.append(trozo, n);
    }

    int m_master = -1;
    int m_esclava = -1;
    std::unique_ptr<QSocketNotifier> m_aviso;
    QByteArray m_recibido;
};

// An environment variable set (or, with a null value, unset) for as long as it lives.
class Variable
{
public:
    // Records whether the variable was set, and its value, so the destructor restores exactly that
    // state, unset included.
    Variable(const char *nombre, const char *valor)
        : m_nombre(nombre), m_habia(qEnvironmentVariableIsSet(nombre)), m_antes(qgetenv(nombre))
    {
        if (valor)
            qputenv(nombre, valor);
        else
            qunsetenv(nombre);
    }
    ~Variable()
    {
        if (m_habia)
            qputenv(m_nombre, m_antes);
        else
            qunsetenv(m_nombre);
    }
    Variable(const Variable &) = delete;
    Variable &operator=(const Variable &) = delete;

private:
    const char *m_nombre;
    bool m_habia;
    QByteArray m_antes;
};

// The two sequences the program wraps a red outcome in. sinColor removes just these, so a line's
// visible width can be compared with the terminal's.
const QString kRojo = QStringLiteral("\x1b[31m");
const QString kFinColor = QStringLiteral("\x1b[0m");

// A line as the terminal shows it: without its colours.
QString sinColor(QString linea)
{
    return linea.remove(kRojo).remove(kFinColor);
}

// Port "3" by default, as every bar row uses.
recording::Resultado resultado(recording::Desenlace desenlace, recording::Causa causa,
                               const QString &puerto = QStringLiteral("3"))
{
    recording::Resultado r;
    r.desenlace = desenlace;
    r.causa = causa;
    r.puerto = puerto;
    return r;
}

} // namespace

// Lets the bar state travel through QTest's data columns.
Q_DECLARE_METATYPE(cli::EstadoDeBarra)

class TestCartel : public QObject
{
    Q_OBJECT

private:
    // One temporary working folder shared by most tests, prepared by initTestCase. Tests that
    // create devices, schedules or fonts use a folder of their own.
    QTemporaryDir m_dir;
    QString carpeta() const { return m_dir.path(); }
    QString mensajes(const QString &nombre) const
    {
        return QDir(carpeta()).filePath(QStringLiteral("mensajes/") + nombre);
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QDir dir(carpeta());
        // The port folder stays, so that no machine port is ever tried.
        for (const char *sub : {"tipografias", "mensajes", "puertos"})
            QVERIFY(dir.mkpath(QString::fromLatin1(sub)));
        // The font that recordings name as "f.ffg".
        QVERIFY(writeFont(dir.filePath(QStringLiteral("tipografias/f.ffg")), kFuente));
        // A first record 3 characters long: not a font file.
        QVERIFY(writeBytes(dir.filePath(QStringLiteral("tipografias/mala.ffg")),
                           QByteArray("\x03\x00", 2) + QByteArray(22, 'a')));

        // Paragraph k is "I" k times.
        QVERIFY(guardar(mensajes("tres.fmg"),
                        {parrafo(1, "I"), parrafo(2, "II", "f.ffg", true), parrafo(3, "III")}));
        QVERIFY(guardar(mensajes("unidos.fmg"), {parrafo(1, "I"), parrafo(2, "II")}, true));
        // 520 "I" of 4 columns each give 2080 columns, past the 2046 the sign takes, as contar
        // reports.
        QVERIFY(guardar(mensajes("grande.fmg"), {parrafo(1, QString(520, u'I'))}));
        // 40000 columns: past the 16-bit counts.
        QVERIFY(guardar(mensajes("enorme.fmg"), {parrafo(1, QString(10000, u'I'))}));
        // Paragraph 2 has no text, which grabar refuses.
        QVERIFY(guardar(mensajes("hueco.fmg"), {parrafo(1, "I"), parrafo(2, ""), parrafo(3, "I")}));
        // Names a font that is not in tipografias.
        QVERIFY(guardar(mensajes("sinfuente.fmg"), {parrafo(1, "I", "nada.ffg")}));
        // "Q" has no design in the font and "<1>" is an effect code. Paragraph 2 is marked
        // ignored, as contar's output shows.
        QVERIFY(
            guardar(mensajes("falta.fmg"), {parrafo(1, "IQ<1>x"), parrafo(2, "I", "f.ffg", true)}));
        QVERIFY(writeBytes(mensajes("malo.fmg"), "9\r\n0\r\n"));
        // Refused as an empty file, with a message of its own.
        QVERIFY(writeBytes(mensajes("vacio.fmg"), {}));
        // A desktop bitmap font to import: "A", "g", a "W" 12 columns wide and a space.
        QVERIFY(writeBytes(dir.filePath(QStringLiteral("prueba.bdf")), fuenteBdfDePrueba()));
        // Links that lead nowhere, and a folder without its owner's write permission.
        QVERIFY(dir.mkpath(QStringLiteral("enlaces")));
        // The link's relative target is itself, so following it never reaches a file.
        QVERIFY(QFile::link(QStringLiteral("ciclo.fmg"), dir.filePath("enlaces/ciclo.fmg")));
        // Points at enlaces/nada.ffg, which does not exist.
        QVERIFY(QFile::link(QStringLiteral("nada.ffg"), dir.filePath("enlaces/roto.ffg")));
        QVERIFY(dir.mkpath(QStringLiteral("solo-lectura")));
        // Read and execute for the owner but no write, so outputs into this folder fail with the
        // read-only message.
        QVERIFY(QFile::setPermissions(dir.filePath(QStringLiteral("solo-lectura")),
                                      QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    }

    // What each sign receives is what the composer's plans send, and the output is the
    // recording window's log, line by line, under the port's name.
    void grabaciones_data()
    {
        QTest::addColumn<QStringList>("argumentos");
        QTest::addColumn<QStringList>("log");
        QTest::addColumn<QList<int>>("datos");
        // The log of a message recording on COM3: the opening, the paragraph lines given, then the
        // good closing.
        const auto mensaje = [](const QStringList &tramos) {
            return inicio(3) + tramos + kCierreBien;
        };
        // A --texto or --parrafo recording logs a single line for the current paragraph.
        const QStringList actual{QStringLiteral("Grabando párrafo actual...OK")};
        // Paragraph 2 sends nothing. Paragraphs 1 and 3 are each followed by byte 201, which the
        // joined row below does not send.
        QTest::newRow("whole message, paragraph 2 of 3 ignored")
            << QStringList{"grabar", "tres.fmg", "--puerto", "3"}
            << mensaje({"Grabando párrafo 1 de 3... OK.", "Grabando párrafo 3 de 3... OK."})
            << I1 + QList<int>{201} + I1 + I1 + I1 + QList<int>{201};
        QTest::newRow("joined, the name completed with .fmg")
            << QStringList{"grabar", "unidos", "--puerto", "3"}
            << mensaje({"Grabando párrafo 1 de 2... OK.", "Grabando párrafo 2 de 2... OK."})
            << I1 + I1 + I1;
        QTest::newRow("a name with a folder is a path")
            << QStringList{"grabar", "--puerto=3", "mensajes/unidos.fmg"}
            << mensaje({"Grabando párrafo 1 de 2... OK.", "Grabando párrafo 2 de 2... OK."})
            << I1 + I1 + I1;
        // --parrafo records the paragraph asked for even when it is marked ignored: "II" is two
        // copies of I1.
        QTest::newRow("paragraph 2, though ignored")
            << QStringList{"grabar", "tres.fmg", "--parrafo", "2", "--puerto", "3"}
            << mensaje(actual) << I1 + I1;
        // With no --espacio, a space sends three blank columns. The next row sets them to one.
        QTest::newRow("text, spaces of 3")
            << QStringList{"grabar", "--texto", "I I", "--fuente", "f.ffg", "--puerto", "3"}
            << mensaje(actual) << I1 + QList<int>{128, 128, 128} + I1;
        QTest::newRow("text, spaces of 1")
            << QStringList{"grabar",    "--texto", " I ",      "--fuente", "f.ffg",
                           "--espacio", "1",       "--puerto", "3"}
            << mensaje(actual) << QList<int>{128} + I1 + QList<int>{128};
        // With --separacion 0 no blank column follows a glyph, so the two "I" are sent back to
        // back.
        QTest::newRow("text, separation 0, font by its path")
            << QStringList{"grabar",       "--texto", "II",       "--fuente", "tipografias/f.ffg",
                           "--separacion", "0",       "--puerto", "3"}
            << mensaje(actual) << QList<int>{65, 127, 65, 65, 127, 65};
        // The effect code <A> adds two bytes after the "I".
        QTest::newRow("text with an effect")
            << QStringList{"grabar", "--texto", "I<A>", "--fuente", "f.ffg", "--puerto", "3"}
            << mensaje(actual) << I1 + QList<int>{201, 209};
        // Each turnero style is compared with the bytes of its own plan. Its log has only the
        // opening and the closing, with no paragraph line.
        for (int estilo = 1; estilo <= recording::TurneroStyles; ++estilo)
            QTest::addRow("turnero %d", estilo)
                << QStringList{"turnero", QString::number(estilo), "--puerto", "3"}
                << inicioTurnero() + kCierreBien << enteros(recording::planTurnero(estilo).bytes);
    }
    void grabaciones()
    {
        QFETCH(QStringList, argumentos);
        QFETCH(QStringList, log);
        QFETCH(QList<int>, datos);
        // A virtual sign linked as COM3 in the working folder. listo tells whether it came up.
        CartelDePrueba cartel(carpeta());
        QVERIFY(cartel.listo());
        const Corrida c = correr(carpeta(), argumentos);
        QCOMPARE(c.errores, QString());
        QCOMPARE(c.estado, 0);
        // Every log line carries the port's prefix, and the summary with the advice comes after
        // the log.
        QCOMPARE(c.salida, texto(conPrefijo(QStringLiteral("COM3: "), log) +
                                 QStringList{QStringLiteral("COM3: ") + grabado()}));
        // The sign must have received exactly the session that sesionCompleta builds around the
        // data bytes.
        QCOMPARE(cartel.recibidos(), sesionCompleta(datos));
    }

    // A reader of the output that goes away (a pipe closed early) does not stop the recording,
    // even where a closed pipe would end a program.
    void salidaCerrada()
    {
        CartelDePrueba cartel(carpeta());
        QVERIFY(cartel.listo());
        QProcess sh;
        sh.setWorkingDirectory(carpeta());
        // env --default-signal=PIPE puts SIGPIPE back to its default action, so an unhandled write
        // to the closed pipe would kill the program. "| true" closes the read end at once. $0 is
        // the program and "$@" its arguments.
        sh.start(QStringLiteral("sh"),
                 {"-c", "env --default-signal=PIPE \"$0\" \"$@\" | true", CARTEL_CLI, "grabar",
                  "--texto", "I I", "--fuente", "f.ffg", "--puerto", "3"});
        QVERIFY(sh.waitForFinished(20000));
        // The sign still got the whole session, so the recording went on after its reader left.
        QCOMPARE(cartel.recibidos(), sesionCompleta(I1 + QList<int>{128, 128, 128} + I1));
    }

    // Two signs at once, one of them silent from its sixth byte, and a port that names no
    // device: the good sign gets all of it, each log is its own, and the summary says which.
    void variosCarteles()
    {
        // Signs on COM4 and COM5. COM7 has no link in puertos, so opening it fails.
        CartelDePrueba bien(carpeta(), {}, 4);
        CartelDePrueba mudo(carpeta(), {QStringLiteral("--mudo-desde"), QStringLiteral("6")}, 5);
        QVERIFY(bien.listo() && mudo.listo());
        const QString registros = QDir(carpeta()).filePath(QStringLiteral("registros"));
        const Corrida c = correr(carpeta(), {"grabar", "--texto", "I I", "--fuente", "f.ffg",
                                             "--puerto", "4", "--puerto", "5", "--puerto", "7",
                                             "--registro", registros, "--json"});
        // One good port is not enough: the run ends with 1 when any port failed.
        QCOMPARE(c.estado, 1);
        // The logs went to their files: the error output has nothing, the output only the
        // summary.
        QCOMPARE(c.errores, QString());
        const QList<int> datos = I1 + QList<int>{128, 128, 128} + I1;
        QCOMPARE(bien.recibidos(), sesionCompleta(datos));
        // The silent sign received six bytes and did not answer the sixth. A character stops at
        // its first unanswered column, so the rest of the text never went.
        QCOMPARE(mudo.recibidos(), (QList<int>{195, 1, 195, 2, 65, 127}));

        const QString actual = QStringLiteral("Grabando párrafo actual...");
        QCOMPARE(registro(QDir(registros).filePath(QStringLiteral("COM4.log"))),
                 inicio(4) + QStringList{actual + QStringLiteral("OK")} + kCierreBien);
        // A failed character logs a timeout and then one line with the character's place and
        // letter.
        const QStringList mudoLog{
            actual, QStringLiteral("Error de Timeout."),
            QStringLiteral("Error: caracter 1 (I) no se grabó correctamente.")};
        QCOMPARE(registro(QDir(registros).filePath(QStringLiteral("COM5.log"))),
                 inicio(5) + mudoLog + kCierreMal);
        // A port that cannot be opened logs only the open error after its first two lines, with no
        // recognition result.
        const QStringList sinAbrir{
            "Usando puerto COM 7.", "Reconociendo dispositivo...",
            "Error: no se pudo abrir el puerto COM 7: no existe o está en uso."};
        QCOMPARE(registro(QDir(registros).filePath(QStringLiteral("COM7.log"))),
                 sinAbrir + kCierreMal);

        QJsonParseError error;
        const QJsonDocument doc = QJsonDocument::fromJson(c.salida.toUtf8(), &error);
        QVERIFY2(error.error == QJsonParseError::NoError, qPrintable(c.salida));
        const QJsonObject o = doc.object();
        QCOMPARE(o.value("orden").toString(), QStringLiteral("grabar"));
        QCOMPARE(o.value("estado").toInt(), 1);
        // toBool(true) defaults to true, so a missing key fails the check instead of passing as
        // false. The toInt(-1) calls below work the same way.
        QCOMPARE(o.value("interrumpida").toBool(true), false);
        const QJsonArray puertos = o.value("puertos").toArray();
        QCOMPARE(puertos.size(), 3);
        const QJsonObject p4 = puertos[0].toObject();
        const QJsonObject p5 = puertos[1].toObject();
        const QJsonObject p7 = puertos[2].toObject();
        QCOMPARE(p4.value("puerto").toInt(), 4);
        QCOMPARE(p4.value("desenlace").toString(), QStringLiteral("sin-errores"));
        QCOMPARE(p4.value("causa").toString(), QStringLiteral("ninguna"));
        // bytes and total count the whole session, not just the data.
        QCOMPARE(p4.value("bytes").toInt(), sesionCompleta(datos).size());
        QCOMPARE(p4.value("total").toInt(), sesionCompleta(datos).size());
        QCOMPARE(p4.value("erroresComparacion").toInt(-1), 0);
        QCOMPARE(p4.value("sinRespuesta").toInt(-1), 0);
        QVERIFY(p4.value("segundos").toDouble() > 0);
        QCOMPARE(p4.value("grabado").toBool(), true);
        QCOMPARE(p4.value("consejo").toString(), grabado());
        QCOMPARE(p4.value("registro").toString(), QDir(registros).filePath("COM4.log"));
        // A missing errorRegistro would give "(falta)" and fail, so the key must be present and
        // empty.
        QCOMPARE(p4.value("errorRegistro").toString(QStringLiteral("(falta)")), QString());
        QCOMPARE(p5.value("puerto").toInt(), 5);
        QCOMPARE(p5.value("desenlace").toString(), QStringLiteral("detenida"));
        QCOMPARE(p5.value("causa").toString(), QStringLiteral("sin-respuesta"));
        QCOMPARE(p5.value("etapa").toString(), QStringLiteral("datos"));
        // Six bytes went out before the sign fell silent.
        QCOMPARE(p5.value("bytes").toInt(), 6);
        QCOMPARE(p5.value("grabado").toBool(true), false);
        QCOMPARE(p5.value("consejo").toString(),
                 consejoDe(recording::Desenlace::Detenida, recording::Causa::SinRespuesta, "5"));
        QCOMPARE(p7.value("puerto").toInt(), 7);
        QCOMPARE(p7.value("causa").toString(), QStringLiteral("puerto-inexistente"));
        QCOMPARE(p7.value("etapa").toString(), QStringLiteral("apertura"));
        // No byte went to a port that never opened.
        QCOMPARE(p7.value("bytes").toInt(-1), 0);

        // Without --json the output ends with each port's advice, in the order given.
        CartelDePrueba otra(carpeta(), {}, 4);
        QVERIFY(otra.listo());
        const Corrida sinJson =
            correr(carpeta(), {"grabar", "--texto", "I", "--fuente", "f.ffg", "--puerto", "4",
                               "--puerto", "7", "--registro", registros});
        QCOMPARE(sinJson.estado, 1);
        // Without --json, the output is one advice line per port, in the order the ports were
        // given.
        QCOMPARE(sinJson.salida, texto({QStringLiteral("COM4: ") + grabado(),
                                        QStringLiteral("COM7: ") + puertoInexistente("7")}));
        // The logs are kept: each run adds its own after a heading.
        QFile com4(QDir(registros).filePath(QStringLiteral("COM4.log")));
        QVERIFY(com4.open(QIODevice::ReadOnly));
        // The heading names the command and its font. Two runs into the same folder leave two
        // headings in COM4.log, so logs are appended, not replaced.
        QCOMPARE(com4.readAll().count("--- cartel grabar texto en tipografias/f.ffg, "), 2);
    }

    // Ctrl+C while two signs are being recorded: both stop after the byte in flight, with no
    // closing sequence, each is reported, and the program ends with 130. SIGTERM, and SIGHUP (a
    // closed terminal, an ended SSH session), end it the same way.
    void interrumpida_data()
    {
        QTest::addColumn<int>("senal");
        QTest::newRow("SIGINT") << int(SIGINT);
        QTest::newRow("SIGTERM") << int(SIGTERM);
        QTest::newRow("SIGHUP") << int(SIGHUP);
    }
    void interrumpida()
    {
        QFETCH(int, senal);
        const QStringList velocidad{QStringLiteral("--velocidad")};
        CartelDePrueba uno(carpeta(), velocidad, 3);
        CartelDePrueba dos(carpeta(), velocidad, 4);
        QVERIFY(uno.listo() && dos.listo());
        QProcess p;
        // A real process, so that it can receive the signal.
        preparar(p, carpeta(),
                 {"grabar", "--texto", QString(400, u'I'), "--fuente", "f.ffg", "--puerto", "3",
                  "--puerto", "4"});
        p.start();
        QVERIFY(p.waitForStarted());
        // A line is written once the next one begins: "Comenzando grabación..." is out when
        // the data have started.
        QByteArray salida;
        const auto empezadas = [&salida] {
            return salida.contains("COM3: Comenzando grabación...") &&
                   salida.contains("COM4: Comenzando grabación...");
        };
        // Waits up to 20 s for both ports to reach their data, reading the output in 100 ms steps.
        // The loop also ends if the program exits early.
        QDeadlineTimer plazo(20000);
        while (!empezadas() && !plazo.hasExpired() && p.state() == QProcess::Running) {
            p.waitForReadyRead(100);
            salida += p.readAllStandardOutput();
        }
        QVERIFY2(empezadas(), salida.constData());
        // A short wait lets some data bytes go before the signal.
        QTest::qWait(200);
        QVERIFY(::kill(pid_t(p.processId()), senal) == 0);
        QVERIFY(p.waitForFinished(10000));
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        // The status is 130 for each of the three signals, not only SIGINT.
        QCOMPARE(p.exitCode(), 130);
        salida += p.readAllStandardOutput();
        const QStringList lineas = QString::fromUtf8(salida).split(QLatin1Char('\n'));
        const QString cancelada = QStringLiteral(
            "Grabación cancelada: el cartel puede haber quedado con un mensaje incompleto.");
        for (const QString &puerto : {QStringLiteral("COM3: "), QStringLiteral("COM4: ")}) {
            QVERIFY2(lineas.contains(puerto + cancelada), salida.constData());
            // The log says it was cancelled, and logs no fault of the sign for it.
            QVERIFY2(
                lineas.contains(puerto + QStringLiteral("Grabación cancelada por el usuario.")),
                salida.constData());
            QVERIFY(!lineas.contains(puerto + QStringLiteral("Hubo errores en la grabación.")));
            QVERIFY(!salida.contains("no se grabó correctamente"));
        }
        // The error output holds just this one line.
        QCOMPARE(QString::fromUtf8(p.readAllStandardError()),
                 QStringLiteral("cartel: grabación interrumpida.\n"));
        for (CartelDePrueba *cartel : {&uno, &dos}) {
            const QList<int> recibidos = cartel->recibidos();
            // Each sign got at least its first four bytes and more than eight in all. That is
            // still fewer than the 4 + 400 × 4 the whole text's data would take, and byte 197
            // never arrived.
            QCOMPARE(recibidos.first(4), (QList<int>{195, 1, 195, 2}));
            QVERIFY(recibidos.size() > 8);
            QVERIFY(recibidos.size() < 4 + 400 * 4);
            QVERIFY(!recibidos.contains(197));
        }
    }

    // Whatever is wrong is told before any port is opened: the line on COM3 is never opened.
    void errores_data()
    {
        QTest::addColumn<QStringList>("argumentos");
        QTest::addColumn<int>("estado");
        QTest::addColumn<QString>("mensaje"); // a line of the error output, whole

        // Most rows name COM3, which errores holds open as a bare pseudo-terminal to prove it is
        // never touched.
        const QStringList en3{"--puerto", "3"};
        const QStringList texto{"grabar", "--texto", "I", "--fuente", "f.ffg"};
        QTest::newRow("no command")
            << QStringList{} << 2
            << "cartel: falta la orden: grabar, turnero, puertos, "
               "contar, imagen, importar, servir, dispositivos, programacion, publicar, flota, "
               "ayuda.";
        QTest::newRow("unknown command")
            << QStringList{"frobnicar"} << 2
            << "cartel: orden desconocida: \"frobnicar\"; las órdenes son grabar, turnero, "
               "puertos, contar, imagen, importar, servir, dispositivos, programacion, publicar, "
               "flota, ayuda.";
        QTest::newRow("unknown option") << QStringList{"grabar", "tres.fmg", "--velocidad"} + en3
                                        << 2 << "cartel: opción desconocida: --velocidad";
        QTest::newRow("a working folder that is not there")
            << QStringList{"--carpeta", "nada", "grabar", "tres.fmg"} + en3 << 2
            << "cartel: --carpeta: \"nada\" no es una carpeta.";
        QTest::newRow("no --puerto")
            << QStringList{"grabar", "tres.fmg"} << 2
            << "cartel: falta --puerto N: el número COM del cartel (vea «cartel puertos»).";
        QTest::newRow("a value missing") << QStringList{"grabar", "tres.fmg", "--puerto"} << 2
                                         << "cartel: falta el valor de --puerto";
        // Each value is refused: letters, 0 and 256 out of range, a trailing letter, signs,
        // spaces, an empty value. "%1" must come back as written in the message.
        for (const char *malo : {"tres", "0", "256", "3x", "-3", "", " 3", "3 ", "+3", "%1"})
            QTest::addRow("port \"%s\"", malo)
                << QStringList{"grabar", "tres.fmg", "--puerto", malo} << 2
                << QStringLiteral("cartel: --puerto: \"%1\" no es un número de puerto (de 1 a "
                                  "255).")
                       .arg(QString::fromLatin1(malo));
        QTest::newRow("a port twice") << QStringList{"grabar", "tres.fmg"} + en3 + en3 << 2
                                      << "cartel: --puerto 3 se dio dos veces.";
        // COM9 is a second link to COM3's device.
        QTest::newRow("two names of one sign")
            << QStringList{"grabar", "tres.fmg"} + en3 + QStringList{"--puerto", "9"} << 2
            << "cartel: --puerto 3 y --puerto 9 son el mismo cartel.";
        // --separacion takes 0 to 5 and --espacio takes 1 to 5.
        QTest::newRow("separation 6") << texto + en3 + QStringList{"--separacion", "6"} << 2
                                      << "cartel: --separacion: \"6\" no es un número de 0 a 5.";
        QTest::newRow("space 0") << texto + en3 + QStringList{"--espacio", "0"} << 2
                                 << "cartel: --espacio: \"0\" no es un número de 1 a 5.";
        QTest::newRow("space width for a message")
            << QStringList{"grabar", "tres.fmg", "--espacio", "2"} + en3 << 2
            << "cartel: --espacio es para --texto: un mensaje guarda los suyos.";
        QTest::newRow("text and a message") << texto + QStringList{"tres.fmg"} + en3 << 2
                                            << "cartel: con --texto no se da un archivo de "
                                               "mensaje (sobra \"tres.fmg\").";
        QTest::newRow("text without a font") << QStringList{"grabar", "--texto", "I"} + en3 << 2
                                             << "cartel: falta --fuente: la fuente del texto.";
        QTest::newRow("paragraph not a number")
            << QStringList{"grabar", "tres.fmg", "--parrafo", "x"} + en3 << 2
            << "cartel: --parrafo: \"x\" no es un número de 1 a 50.";
        // tres.fmg has three paragraphs, so 4 is past the last.
        QTest::newRow("paragraph past the last")
            << QStringList{"grabar", "tres.fmg", "--parrafo", "4"} + en3 << 2
            << "cartel: mensajes/tres.fmg: el mensaje no tiene párrafo 4: sus párrafos van del "
               "1 al 3.";
        QTest::newRow("turnero style 4") << QStringList{"turnero", "4"} + en3 << 2
                                         << "cartel: \"4\" no es un estilo de turnero: 1, 2 o 3.";
        QTest::newRow("missing file")
            << QStringList{"grabar", "nada.fmg"} + en3 << 2
            << "cartel: No se puede leer el archivo \"mensajes/nada.fmg\": no existe.";
        QTest::newRow("malformed file")
            << QStringList{"grabar", "malo.fmg"} + en3 << 2
            << "cartel: El archivo \"mensajes/malo.fmg\" no tiene el formato de un mensaje: un "
               "número fuera de rango (línea 1).";
        QTest::newRow("empty file")
            << QStringList{"grabar", "vacio.fmg"} + en3 << 2 << "cartel: El archivo está vacío.";
        QTest::newRow("a paragraph without text")
            << QStringList{"grabar", "hueco.fmg"} + en3 << 2
            << "cartel: mensajes/hueco.fmg: párrafo 2: Debe ingresar texto en el mensaje.";
        QTest::newRow("a missing font in the message")
            << QStringList{"grabar", "sinfuente.fmg"} + en3 << 2
            << "cartel: mensajes/sinfuente.fmg: párrafo 1: No se puede leer la fuente "
               "\"tipografias/nada.ffg\": no existe.";
        QTest::newRow("a missing font for a text")
            << QStringList{"grabar", "--texto", "I", "--fuente", "nada.ffg"} + en3 << 2
            << "cartel: No se puede leer la fuente \"tipografias/nada.ffg\": no existe.";
        QTest::newRow("a malformed font")
            << QStringList{"grabar", "--texto", "I", "--fuente", "mala.ffg"} + en3 << 2
            << "cartel: La fuente \"tipografias/mala.ffg\" no tiene el formato de un archivo de "
               "fuente.";
        // The whole message overflows: 2081 of 2046 columns.
        QTest::newRow("a message that does not fit")
            << QStringList{"grabar", "grande.fmg"} + en3 << 2
            << "cartel: mensajes/grande.fmg: No se puede grabar el mensaje porque excede la "
               "capacidad del cartel.";
        // The same file with --parrafo gets the paragraph's own wording.
        QTest::newRow("a paragraph that does not fit")
            << QStringList{"grabar", "grande.fmg", "--parrafo", "1"} + en3 << 2
            << "cartel: mensajes/grande.fmg: párrafo 1: El texto supera la capacidad del "
               "cartel. Debe reducir el texto.";
        QTest::newRow("a text that does not fit")
            << QStringList{"grabar", "--texto", QString(520, u'I'), "--fuente", "f.ffg"} + en3 << 2
            << "cartel: --texto: El texto supera la capacidad del cartel. Debe reducir el texto.";
        QTest::newRow("an empty text")
            << QStringList{"grabar", "--texto", "", "--fuente", "f.ffg"} + en3 << 2
            << "cartel: --texto: Debe ingresar texto en el mensaje.";
        QTest::newRow("a log folder that is a file")
            << QStringList{"grabar", "tres.fmg", "--registro", "mensajes/tres.fmg"} + en3 << 2
            << "cartel: --registro: \"mensajes/tres.fmg\" no es una carpeta.";
        // Neither COM7 nor COM8 exists. The status is 3, no error line is checked, and the advice
        // goes to the output.
        QTest::newRow("no port can be opened")
            << QStringList{"grabar", "tres.fmg", "--puerto", "7", "--puerto", "8"} << 3 << "";
        // contar ends with 1 for a message past the capacity and 0 for one that fits. No error
        // line is checked for either.
        QTest::newRow("counting a message that does not fit")
            << QStringList{"contar", "grande.fmg"} << 1 << "";
        QTest::newRow("counting a message that fits")
            << QStringList{"contar", "tres.fmg"} << 0 << "";
        QTest::newRow("counting a malformed file")
            << QStringList{"contar", "malo.fmg"} << 2
            << "cartel: El archivo \"mensajes/malo.fmg\" no tiene el formato de un mensaje: un "
               "número fuera de rango (línea 1).";
        QTest::newRow("a picture without its file")
            << QStringList{"imagen", "tres.fmg"} << 2
            << "cartel: se necesitan el archivo de mensaje y el de la imagen.";
        QTest::newRow("a picture into a missing folder")
            << QStringList{"imagen", "tres.fmg", "nada/tres.png"} << 2
            << "cartel: No se pudo guardar la imagen \"nada/tres.png\": su carpeta no existe.";
        QTest::newRow("an animation into a missing folder")
            << QStringList{"imagen", "tres.fmg", "nada/tres.gif"} << 2
            << "cartel: No se pudo guardar la animación \"nada/tres.gif\": su carpeta no "
               "existe.";
        QTest::newRow("a picture into a read-only folder")
            << QStringList{"imagen", "tres.fmg", "solo-lectura/tres.png"} << 2
            << "cartel: No se pudo guardar la imagen \"solo-lectura/tres.png\": su carpeta es de "
               "solo lectura.";
        QTest::newRow("an animation into a read-only folder")
            << QStringList{"imagen", "tres.fmg", "solo-lectura/tres.gif"} << 2
            << "cartel: No se pudo guardar la animación \"solo-lectura/tres.gif\": su carpeta es "
               "de solo lectura.";
        // The name contains a folder, so it is taken as a path from the working folder and not
        // looked up under mensajes.
        QTest::newRow("a loop of links")
            << QStringList{"contar", "enlaces/ciclo.fmg"} << 2
            << "cartel: No se puede leer el archivo \"enlaces/ciclo.fmg\": es un enlace que no "
               "lleva a ningún archivo: forma un ciclo de enlaces.";
        QTest::newRow("a width for a still picture")
            << QStringList{"imagen", "tres.fmg", "tres.png", "--ancho", "40"} << 2
            << "cartel: --ancho es para una animación (SALIDA.gif).";
        // Widths from 10 to 320 are taken.
        QTest::newRow("an animation 9 columns wide")
            << QStringList{"imagen", "tres.fmg", "tres.gif", "--ancho", "9"} << 2
            << "cartel: --ancho: \"9\" no es un número de 10 a 320.";
        const QStringList importar{"importar", "prueba.bdf", "nueva.ffg"};
        QTest::newRow("importing without the new font")
            << QStringList{"importar", "prueba.bdf"} << 2
            << "cartel: se necesitan la tipografía y el archivo de fuente que se crea.";
        for (const char *malo : {"0", "100", "x", ""})
            QTest::addRow("threshold \"%s\"", malo)
                << importar + QStringList{"--umbral", malo} << 2
                << QStringLiteral("cartel: --umbral: \"%1\" no es un número de 1 a 99.")
                       .arg(QString::fromLatin1(malo));
        // Only characters outside the list are named, each once, in the order first met: "Ω"
        // appears twice but is told once.
        QTest::newRow("characters not in the list")
            << importar + QStringList{"--solo", "AΩbΩ☃"} << 2
            << "cartel: --solo: «Ω», «☃» no están en la lista de caracteres de Glifora.";
        QTest::newRow("no characters") << importar + QStringList{"--solo", ""} << 2
                                       << "cartel: --solo necesita los caracteres que se importan.";
        QTest::newRow("a name that is not a font file's")
            << QStringList{"importar", "prueba.bdf", "nueva.txt"} << 2
            << "cartel: \"nueva.txt\": un archivo de fuente lleva la extensión .ffg, no .txt.";
        QTest::newRow("importing a missing font")
            << QStringList{"importar", "nada.ttf", "nueva"} << 2
            << "cartel: No se puede leer \"nada.ttf\": no existe.";
        QTest::newRow("importing a folder")
            << QStringList{"importar", "mensajes", "nueva"} << 2
            << "cartel: No se puede leer \"mensajes\": es una carpeta, no un archivo.";
        QTest::newRow("importing what is not a font")
            << QStringList{"importar", "mensajes/tres.fmg", "nueva"} << 2
            << "cartel: \"mensajes/tres.fmg\" no es una tipografía que se pueda leer (BDF, PCF, "
               "TrueType u OpenType).";
        QTest::newRow("importing into a missing folder")
            << QStringList{"importar", "prueba.bdf", "nada/nueva"} << 2
            << "cartel: No se puede crear la fuente \"nada/nueva.ffg\": su carpeta no existe.";
        // Even with --forzar, a link to a missing file is not replaced.
        QTest::newRow("importing over a link to nothing")
            << QStringList{"importar", "prueba.bdf", "enlaces/roto", "--forzar"} << 2
            << "cartel: No se puede reemplazar la fuente \"enlaces/roto.ffg\": es un enlace a un "
               "archivo que no existe.";
        // None of "x", "y" and "z" is in the test font, so no file is created.
        QTest::newRow("none of the characters")
            << importar + QStringList{"--solo", "xyz"} << 2
            << "cartel: La tipografía \"prueba.bdf\" no tiene ninguno de los caracteres "
               "pedidos: no se creó \"tipografias/nueva.ffg\".";
    }
    void errores()
    {
        QFETCH(QStringList, argumentos);
        QFETCH(int, estado);
        QFETCH(QString, mensaje);
        // A bare pseudo-terminal rather than a virtual sign: nothing answers on it.
        PseudoTerminal linea(QDir(carpeta()).filePath(QStringLiteral("puertos/COM3")));
        QVERIFY(linea.ok());
        // A second link to COM3's device, which the "two names of one sign" row needs. It is
        // removed right after the run so other tests do not see it.
        const QString com9 = QDir(carpeta()).filePath(QStringLiteral("puertos/COM9"));
        QVERIFY(QFile::link(
            QFileInfo(QDir(carpeta()).filePath(QStringLiteral("puertos/COM3"))).symLinkTarget(),
            com9));
        const Corrida c = correr(carpeta(), argumentos);
        QFile::remove(com9);
        QCOMPARE(c.estado, estado);
        // Only a whole line of the error output matches, so extra words on that line fail the
        // check.
        if (!mensaje.isEmpty())
            QVERIFY2(c.errores.split(QLatin1Char('\n')).contains(mensaje), qPrintable(c.errores));
        // A refusal with status 2 writes nothing on the output.
        if (estado == 2)
            QCOMPARE(c.salida, QString());
        if (estado == 3)
            QVERIFY2(c.salida.contains(QStringLiteral("COM7: ") + puertoInexistente("7")),
                     qPrintable(c.salida));
        // Every refusal comes before any port is opened: the master end shows neither data nor a
        // hang-up.
        QVERIFY(intacta(linea));
    }

    // How each command reads its line: the whole error output of a line it refuses, or of a
    // line whose options it reads otherwise than a first look suggests.
    void lineas_data()
    {
        QTest::addColumn<QStringList>("argumentos");
        QTest::addColumn<QString>("errores");

        // Usage errors end with a pointer to the command's help.
        const auto deUso = [](const char *orden, const QString &texto) {
            return QStringLiteral("cartel: %1\nVea «cartel %2 --help».\n")
                .arg(texto, QString::fromLatin1(orden));
        };
        const auto dosVeces = [&deUso](const char *orden, const char *opcion) {
            return deUso(orden, QStringLiteral("la opción --%1 se dio más de una vez")
                                    .arg(QString::fromLatin1(opcion)));
        };
        QTest::newRow("grabar, --json twice")
            << QStringList{"grabar", "tres.fmg", "--json", "--puerto", "3", "--json"}
            << dosVeces("grabar", "json");
        QTest::newRow("turnero, --registro twice")
            << QStringList{"turnero", "1", "--registro", "a", "--registro=b", "--puerto", "3"}
            << dosVeces("turnero", "registro");
        QTest::newRow("puertos, --libres twice")
            << QStringList{"puertos", "--libres", "--libres"} << dosVeces("puertos", "libres");
        // -h and --help count as the same option.
        QTest::newRow("contar, -h twice")
            << QStringList{"contar", "-h", "tres.fmg", "--help"} << dosVeces("contar", "help");
        QTest::newRow("imagen, --ancho twice")
            << QStringList{"imagen", "tres.fmg", "t.gif", "--ancho", "20", "--ancho=30"}
            << dosVeces("imagen", "ancho");
        QTest::newRow("importar, --solo twice")
            << QStringList{"importar", "--solo=A", "prueba.bdf", "n.ffg", "--solo", "B"}
            << dosVeces("importar", "solo");
        // --carpeta given both before the command and inside it counts as twice.
        QTest::newRow("--carpeta before the command and in it")
            << QStringList{"--carpeta", ".", "contar", "tres.fmg", "--carpeta=."}
            << dosVeces("contar", "carpeta");
        // Only the first fault is told: the repeated --json, not the unknown --velocidad after it.
        QTest::newRow("the first fault of the line is told")
            << QStringList{"grabar", "--json", "--json", "--velocidad"}
            << dosVeces("grabar", "json");
        QTest::newRow("an unknown option with a value")
            << QStringList{"grabar", "tres.fmg", "--velocidad=2", "--puerto", "3"}
            << deUso("grabar", "opción desconocida: --velocidad=2");
        // Forms that look like options but are not ones grabar takes. Each is named whole in the
        // message.
        for (const char *forma : {"--h", "-hh", "-help", "-h=1", "-puerto", "-x", "--=3"})
            QTest::addRow("\"%s\" is not an option", forma)
                << QStringList{"grabar", "tres.fmg", "--puerto", "3", forma}
                << deUso("grabar",
                         QStringLiteral("opción desconocida: %1").arg(QString::fromLatin1(forma)));
        QTest::newRow("a value to an option without one")
            << QStringList{"puertos", "--solo-numeros=1"}
            << deUso("puertos", "la opción --solo-numeros no lleva valor");
        QTest::newRow("values after =")
            << QStringList{"grabar", "--texto=I", "--fuente=f.ffg", "--puerto=3", "--separacion=6"}
            << deUso("grabar", "--separacion: \"6\" no es un número de 0 a 5.");
        // A value is taken as it stands even when it looks like an option. "-h" becomes the text,
        // so the run goes on to the missing font, and no help pointer follows.
        QTest::newRow("an option's value that begins with a dash")
            << QStringList{"grabar", "--texto", "-h", "--fuente", "nada.ffg", "--puerto", "3"}
            << "cartel: No se puede leer la fuente \"tipografias/nada.ffg\": no existe.\n";
        // After "--", every word is an argument: "--json" is taken as a message name and gets
        // .fmg.
        QTest::newRow("-- ends the options")
            << QStringList{"grabar", "--puerto", "3", "--", "--json"}
            << "cartel: No se puede leer el archivo \"mensajes/--json.fmg\": no existe.\n";
        // After "--", "-1" reaches the turnero's style check instead of being read as an option.
        QTest::newRow("a turnero style after --")
            << QStringList{"turnero", "--puerto", "3", "--", "-1"}
            << deUso("turnero", "\"-1\" no es un estilo de turnero: 1, 2 o 3.");
        // Before a command, the help pointer names the program's own help.
        QTest::newRow("an option before the command")
            << QStringList{"--velocidad", "contar", "tres.fmg"}
            << "cartel: opción desconocida: --velocidad\nVea «cartel --help».\n";
    }
    void lineas()
    {
        QFETCH(QStringList, argumentos);
        QFETCH(QString, errores);
        const Corrida c = correr(carpeta(), argumentos);
        QCOMPARE(c.errores, errores);
        QCOMPARE(c.salida, QString());
        QCOMPARE(c.estado, 2);
    }

    // A recording refused before anything is sent still gives scripts their object.
    void jsonDeUnRechazo()
    {
        // With --json even a refusal prints an object: status 2, its single error, and no ports.
        const Corrida c = correr(carpeta(), {"grabar", "grande.fmg", "--puerto", "3", "--json"});
        QCOMPARE(c.estado, 2);
        const QJsonObject o = QJsonDocument::fromJson(c.salida.toUtf8()).object();
        QCOMPARE(o.value("estado").toInt(), 2);
        QCOMPARE(o.value("errores").toArray().size(), 1);
        QVERIFY(o.value("errores")[0].toString().contains("excede la capacidad del cartel"));
        QVERIFY(o.value("puertos").toArray().isEmpty());
    }

    void contar()
    {
        const Corrida c = correr(carpeta(), {"contar", "falta.fmg"});
        QCOMPARE(c.errores, QString());
        QCOMPARE(c.estado, 0);
        // "I" 4 columns, "Q" lacking, the effect 1, "x" blank; paragraph 2 is left out of the
        // total, which counts paragraph 1's separator.
        QCOMPARE(c.salida,
                 texto({"Párrafo 1: 5 columnas (f.ffg); sin diseño en la fuente: Q x",
                        "Párrafo 2: 4 columnas (f.ffg), ignorado",
                        "Total: 6 de 2046 columnas, quedan 2040", "Capacidad ocupada: 0%"}));
        // An absolute --carpeta, and a name without .fmg that gets the extension.
        const Corrida grande = correr(carpeta(), {"--carpeta", carpeta(), "contar", "grande"});
        QCOMPARE(grande.estado, 1);
        // 2081 is 2080 plus the separator column after paragraph 1, and 2081 − 2046 leaves 35
        // over.
        QCOMPARE(grande.salida, texto({"Párrafo 1: 2080 columnas (f.ffg)",
                                       "Total: 2081 de 2046 columnas, sobran 35 columnas",
                                       "Capacidad excedida."}));
        // Past the 16-bit counts, the columns it truly takes.
        const Corrida enorme = correr(carpeta(), {"contar", "enorme"});
        QCOMPARE(enorme.estado, 1);
        // 10000 × 4 gives 40000 columns, and 40001 − 2046 = 37955, counts wider than 16 bits.
        QCOMPARE(enorme.salida, texto({"Párrafo 1: 40000 columnas (f.ffg)",
                                       "Total: 40001 de 2046 columnas, sobran 37955 columnas",
                                       "Capacidad excedida."}));
    }

    // The picture is the dots of the bytes the whole message sends.
    void imagen()
    {
        const QString salida = QDir(carpeta()).filePath(QStringLiteral("tres.png"));
        const Corrida c = correr(carpeta(), {"imagen", "tres.fmg", "tres.png"});
        QCOMPARE(c.errores, QString());
        QCOMPARE(c.estado, 0);
        // The PNG must equal, pixel for pixel, the drawing of the bytes tres.fmg sends: paragraph
        // 1, then paragraph 3.
        QCOMPARE(QImage(salida), shared::dibujarCartel(
                                     bytes(I1 + QList<int>{201} + I1 + I1 + I1 + QList<int>{201})));
    }

    // Past the capacity, the picture and the animation show the first whole units that fit
    // (511 "I" of 520: 2044 columns), and a line after the written one says what was left out.
    void imagenRecortada_data()
    {
        QTest::addColumn<QString>("nombre");
        QTest::newRow("picture") << "grande.png";
        QTest::newRow("animation") << "grande.gif";
    }
    void imagenRecortada()
    {
        QFETCH(QString, nombre);
        const QString ruta = QDir(carpeta()).filePath(nombre);
        const Corrida c = correr(carpeta(), {"imagen", "grande.fmg", nombre});
        QCOMPARE(c.errores, QString());
        QCOMPARE(c.estado, 0);
        QList<int> caben;
        // 511 × 4 = 2044 columns, the most whole "I" units under 2046, since one more would make
        // 2048.
        for (int i = 0; i < 511; ++i)
            caben += I1;
        QString dice;
        if (nombre.endsWith(QLatin1String(".gif"))) {
            const GifLeido gif = leerGif(ruta);
            QCOMPARE(gif.error, QString());
            // The GIF must have one frame per still of the fitting bytes played on the default
            // display width.
            const QList<sign::Cuadro> cuadros =
                shared::cuadrosDeAnimacion(sign::reproducir(bytes(caben), sign::AnchoPantalla));
            QCOMPARE(gif.cuadros.size(), cuadros.size());
            QCOMPARE(gif.cuadros.first().size(), shared::tamanoDibujo(sign::AnchoPantalla));
            dice =
                QStringLiteral("animación GIF de 488×50 píxeles, %1 cuadros").arg(cuadros.size());
        } else {
            const QImage esperada = shared::dibujarCartel(bytes(caben));
            QCOMPARE(QImage(ruta), esperada);
            dice = QStringLiteral("imagen PNG de %1×50 píxeles").arg(esperada.width());
        }
        // The 37 columns left out are 2081 − 2044: paragraph 1's separator counts too.
        QCOMPARE(c.salida,
                 texto({QStringLiteral("Se guardó \"%1\": %2.").arg(nombre, dice),
                        "El mensaje excede la capacidad del cartel (2046 columnas): se muestran "
                        "las primeras 2044; quedan fuera 37 columnas del párrafo 1."}));
    }

    // The animation is a GIF of the virtual sign playing the message, as wide as asked; a
    // ".png" name still gives the picture.
    void animacion()
    {
        const auto anchoGif = [](const QByteArray &gif) {
            // A GIF's logical screen width is the little-endian 16-bit value at bytes 6 and 7,
            // right after the six-byte signature. A file under 10 bytes gives -1.
            return gif.size() < 10 ? -1 : int(quint8(gif[6])) | int(quint8(gif[7])) << 8;
        };
        const QDir dir(carpeta());
        Corrida c = correr(carpeta(), {"imagen", "tres.fmg", "tres.gif"});
        QCOMPARE(c.errores, QString());
        QCOMPARE(c.estado, 0);
        const QByteArray gif = readBytes(dir.filePath(QStringLiteral("tres.gif")));
        QVERIFY(gif.startsWith("GIF89a"));
        // An upper-case extension still gives a GIF, and --ancho 40 makes it narrower than the
        // default.
        c = correr(carpeta(), {"imagen", "tres.fmg", "angosta.GIF", "--ancho", "40"});
        QCOMPARE(c.estado, 0);
        const QByteArray angosta = readBytes(dir.filePath(QStringLiteral("angosta.GIF")));
        QVERIFY(angosta.startsWith("GIF89a"));
        QVERIFY2(anchoGif(angosta) > 0 && anchoGif(angosta) < anchoGif(gif),
                 qPrintable(QStringLiteral("%1 %2").arg(anchoGif(angosta)).arg(anchoGif(gif))));
        c = correr(carpeta(), {"imagen", "tres.fmg", "quieta.png"});
        QCOMPARE(c.estado, 0);
        QVERIFY(readBytes(dir.filePath(QStringLiteral("quieta.png"))).startsWith("\x89PNG"));
    }

    // The name's extension, in either case, chooses what is written; any other, or none, is
    // refused before anything is written. One line tells what was written, as the file shows.
    void formatos_data()
    {
        QTest::addColumn<QString>("nombre");
        QTest::addColumn<QByteArray>("formato"); // as Qt's readers name it; empty: refused
        QTest::addColumn<QString>("dice");       // what was written; or the error, "%1" the name
        const QString refusada =
            QStringLiteral("cartel: \"%1\": la imagen lleva la extensión .png, .jpg, .jpeg o .gif "
                           "(animación)");
        QTest::newRow("png") << "t.png" << QByteArray("png") << "imagen PNG";
        QTest::newRow("jpg") << "t.jpg" << QByteArray("jpeg") << "imagen JPEG";
        QTest::newRow("jpeg") << "t.jpeg" << QByteArray("jpeg") << "imagen JPEG";
        QTest::newRow("upper-case PNG") << "T.PNG" << QByteArray("png") << "imagen PNG";
        QTest::newRow("mixed-case Jpeg") << "t.Jpeg" << QByteArray("jpeg") << "imagen JPEG";
        QTest::newRow("gif") << "t.gif" << QByteArray("gif") << "animación GIF";
        QTest::newRow("bmp") << "t.bmp" << QByteArray() << refusada + ", no .bmp.";
        QTest::newRow("txt") << "t.txt" << QByteArray() << refusada + ", no .txt.";
        QTest::newRow("no extension") << "t" << QByteArray() << refusada + ".";
        QTest::newRow("a name ending in a dot") << "t.png." << QByteArray() << refusada + ".";
    }
    void formatos()
    {
        QFETCH(QString, nombre);
        QFETCH(QByteArray, formato);
        QFETCH(QString, dice);
        // A fresh folder, so a leftover temporary file beside the output would show.
        QTemporaryDir salidas; // only what the run writes is there
        QVERIFY(salidas.isValid());
        const QString ruta = QDir(salidas.path()).filePath(nombre);
        const Corrida c = correr(carpeta(), {"imagen", "tres.fmg", ruta});
        // Hidden files are listed too, so a dot-named partial file would also fail the check.
        const QStringList escritos = QDir(salidas.path()).entryList(QDir::Files | QDir::Hidden);
        if (formato.isEmpty()) {
            QCOMPARE(c.estado, 2);
            QCOMPARE(c.salida, QString());
            // Only the error's first line is compared, with "%1" filled in by the full path.
            QCOMPARE(c.errores.section(QLatin1Char('\n'), 0, 0), dice.arg(ruta));
            QCOMPARE(escritos, QStringList());
            return;
        }
        QCOMPARE(c.errores, QString());
        QCOMPARE(c.estado, 0);
        QCOMPARE(escritos, QStringList{nombre});
        QImageReader lector(ruta);
        // The format is read from the content, so the extension alone cannot pass this check.
        lector.setDecideFormatFromContent(true);
        QCOMPARE(lector.format(), formato);
        QString cuadros;
        if (formato == "gif") {
            const GifLeido gif = leerGif(ruta);
            QCOMPARE(gif.error, QString());
            QVERIFY(gif.cuadros.size() > 1);
            QCOMPARE(gif.cuadros.first().size(), lector.size());
            cuadros = QStringLiteral(", %1 cuadros").arg(gif.cuadros.size());
        } else {
            // The picture of the bytes the whole message sends.
            QCOMPARE(lector.size(), shared::dibujarCartel(bytes(I1 + QList<int>{201} + I1 + I1 +
                                                                I1 + QList<int>{201}))
                                        .size());
        }
        // The output line has the path, the kind, the size read from the file, and, for a GIF, its
        // frame count.
        QCOMPARE(c.salida, QStringLiteral("Se guardó \"%1\": %2 de %3×%4 píxeles%5.\n")
                               .arg(ruta, dice)
                               .arg(lector.size().width())
                               .arg(lector.size().height())
                               .arg(cuadros));
    }

    // A port's bar on a terminal of a given width: never wider; the words that do not fit left
    // out whole; a port that did not record without errors ends with its outcome, in red when
    // colour is on.
    void barras_data()
    {
        using recording::Causa;
        using recording::Desenlace;
        QTest::addColumn<cli::EstadoDeBarra>("estado");
        QTest::addColumn<int>("ancho");
        QTest::addColumn<bool>("color");
        QTest::addColumn<QString>("esperada");
        cli::EstadoDeBarra enCurso;
        enCurso.puerto = 3;
        enCurso.avance = {210, 596, 2500};
        enCurso.progreso = QStringLiteral("Grabando: 35% completado");
        const QString bytes = QStringLiteral(" 210 de 596 bytes, quedan 3 s");
        QTest::newRow("under way, 120 wide")
            << enCurso << 120 << true
            << "COM3  [##########....................]  35%" + bytes + "  Grabando: 35% completado";
        // At 79 columns the label no longer fits and is left out whole, while the bytes stay.
        QTest::newRow("under way, 80 wide: the label left out")
            << enCurso << 79 << true << "COM3  [#######..............]  35%" + bytes;
        // At 39 the bar is at its shortest, 10 cells: 35% fills 3 of them, rounded down.
        QTest::newRow("under way, 40 wide: the bar alone")
            << enCurso << 39 << true << "COM3  [###.......]  35%";

        cli::EstadoDeBarra bien = enCurso;
        bien.avance = {596, 596, 0};
        bien.progreso = QStringLiteral("Grabación finalizada.");
        bien.terminada = true;
        bien.resultado = resultado(Desenlace::SinErrores, Causa::Ninguna);
        // A port that recorded without errors is never red, even with colour on.
        QTest::newRow("recorded, 120 wide: not coloured")
            << bien << 120 << true
            << "COM3  [##############################] 100% 596 de 596 bytes enviados  Grabación "
               "finalizada.";
        QTest::newRow("recorded, 60 wide")
            << bien << 59 << true << "COM3  [##########] 100% 596 de 596 bytes enviados";

        cli::EstadoDeBarra falta = bien;
        falta.avance = {0, 596, 0};
        falta.resultado = resultado(Desenlace::Detenida, Causa::PuertoInexistente);
        const QString desenlace = recording::textoResultado(falta.resultado);
        const QString rojo = kRojo + desenlace + kFinColor;
        const QString vacia = QStringLiteral("[..............................]   0%");
        QTest::newRow("a missing port, 120 wide")
            << falta << 120 << true << "COM3  " + vacia + " 0 de 596 bytes enviados  " + rojo;
        QTest::newRow("a missing port, no colour")
            << falta << 120 << false << "COM3  " + vacia + " 0 de 596 bytes enviados  " + desenlace;
        // At 99 the byte count is dropped, but the full bar and the red outcome stay.
        QTest::newRow("a missing port, 100 wide: the bytes left out")
            << falta << 99 << true << "COM3  " + vacia + "  " + rojo;
        QTest::newRow("a missing port, 80 wide: the bar at its shortest")
            << falta << 79 << true << "COM3  [..........]   0%  " + rojo;
        // At 59 not even the shortest bar fits beside the outcome, so only the port and the
        // outcome remain.
        QTest::newRow("a missing port, 60 wide: the port and its outcome")
            << falta << 59 << true << "COM3  " + rojo;
        // At 39 the outcome itself is cut: "COM3  " is 6 characters, plus 32 of the outcome and
        // one ellipsis, makes 39.
        QTest::newRow("a missing port, 40 wide: the outcome cut")
            << falta << 39 << false << "COM3  " + desenlace.left(32) + QChar(0x2026);

        cli::EstadoDeBarra conErrores = bien;
        conErrores.resultado = resultado(Desenlace::ConErrores, Causa::Ninguna);
        conErrores.resultado.erroresComparacion = 2;
        QTest::newRow("recorded with errors")
            << conErrores << 120 << true
            << "COM3  [##############################] 100% 596 de 596 bytes enviados  " + kRojo +
                   recording::textoResultado(conErrores.resultado) + kFinColor;
    }
    void barras()
    {
        QFETCH(cli::EstadoDeBarra, estado);
        QFETCH(int, ancho);
        QFETCH(bool, color);
        QFETCH(QString, esperada);
        const QString linea = cli::lineaDeBarra(estado, ancho, color);
        QCOMPARE(linea, esperada);
        // Width is counted without the colour codes, which take no room on screen.
        QVERIFY2(sinColor(linea).size() <= ancho, qPrintable(linea));
    }

    // `cartel grabar` on a terminal, with a sign and a missing port: the bars fit the
    // terminal's width, and the missing port's ends with its outcome, red unless NO_COLOR.
    void terminal_data()
    {
        QTest::addColumn<int>("columnas");
        QTest::addColumn<QByteArray>("sinColor"); // NO_COLOR's value; null: unset
        QTest::addColumn<bool>("rojo");
        QTest::newRow("60 columns") << 60 << QByteArray() << true;
        QTest::newRow("120 columns") << 120 << QByteArray() << true;
        QTest::newRow("NO_COLOR") << 60 << QByteArray("1") << false;
        // An empty NO_COLOR does not turn the colour off.
        QTest::newRow("NO_COLOR empty") << 60 << QByteArray("") << true;
    }
    void terminal()
    {
        QFETCH(int, columnas);
        QFETCH(QByteArray, sinColor);
        QFETCH(bool, rojo);
        CartelDePrueba cartel(carpeta());
        QVERIFY(cartel.listo());
        Terminal pantalla(columnas);
        QVERIFY(pantalla.ok());
        // TERM and NO_COLOR are set only for this run and restored afterwards.
        const Variable term("TERM", "xterm");
        const Variable noColor("NO_COLOR", sinColor.isNull() ? nullptr : sinColor.constData());
        const Corrida c = correr(
            carpeta(), {"grabar", "tres.fmg", "--puerto", "3", "--puerto", "7"}, pantalla.fd());
        QCOMPARE(c.estado, 1);
        const QString todo = pantalla.texto();
        // Each bar is drawn on a cleared line.
        QStringList com3;
        QStringList com7;
        // Each bar is drawn after an erase-line sequence. The text before the first one is not a
        // bar.
        const QStringList trozos = todo.split(QStringLiteral("\x1b[2K"));
        for (const QString &trozo : trozos.mid(1)) {
            // A bar runs up to the next newline, with its carriage returns dropped.
            const QString barra = trozo.section(QLatin1Char('\n'), 0, 0).remove(QLatin1Char('\r'));
            // Strictly narrower than the terminal, so the cursor never wraps.
            QVERIFY2(::sinColor(barra).size() < columnas, qPrintable(barra));
            (barra.startsWith(QLatin1String("COM3 ")) ? com3 : com7) << barra;
        }
        QVERIFY(!com3.isEmpty() && !com7.isEmpty());
        // COM3's last bar is complete and not red.
        QVERIFY2(com3.last().contains(QStringLiteral("] 100% ")) && !com3.last().contains(kRojo),
                 qPrintable(com3.last()));
        recording::Resultado falta =
            resultado(recording::Desenlace::Detenida, recording::Causa::PuertoInexistente, "7");
        const QString desenlace = recording::textoResultado(falta);
        QVERIFY2(com7.last().startsWith(QLatin1String("COM7 ")), qPrintable(com7.last()));
        QVERIFY2(com7.last().endsWith(rojo ? kRojo + desenlace + kFinColor : "  " + desenlace),
                 qPrintable(com7.last()));
        // Red appears anywhere only when colour is on.
        QCOMPARE(todo.contains(QLatin1String("\x1b[31m")), rojo);
        // COM3 still received the whole message while COM7 failed.
        QCOMPARE(cartel.recibidos(),
                 sesionCompleta(I1 + QList<int>{201} + I1 + I1 + I1 + QList<int>{201}));
    }

    // A new font from a bitmap font: each design of Glifora's list that the font has, the
    // characters it lacks and those cut told.
    void importar()
    {
        // A working folder of its own, so that the fonts it makes are seen by no other test.
        QTemporaryDir trabajo;
        // A folder of its own, so the fonts made here are never seen by other tests.
        QVERIFY(trabajo.isValid() && QDir(trabajo.path()).mkdir(QStringLiteral("tipografias")));
        QVERIFY(writeBytes(QDir(trabajo.path()).filePath(QStringLiteral("prueba.bdf")),
                           fuenteBdfDePrueba()));
        const QString nueva =
            QDir(trabajo.path()).filePath(QStringLiteral("tipografias/nueva.ffg"));
        Corrida c = correr(trabajo.path(), {"importar", "prueba.bdf", "nueva"});
        QCOMPARE(c.errores, QString());
        QCOMPARE(c.estado, 0);
        QStringList lineas = c.salida.split(QLatin1Char('\n'));
        // Five pieces: four lines, and the empty piece after the last newline.
        QCOMPARE(lineas.size(), 5);
        QCOMPARE(lineas[0], QStringLiteral("Tipografía: Prueba Regular (mapa de bits de 7 puntos "
                                           "de alto)"));
        QVERIFY2(lineas[1].startsWith(QStringLiteral("Sin diseño en la tipografía (118): a b c "
                                                     "d e f h ")),
                 qPrintable(lineas[1]));
        // The "W" is 12 columns wide in the bitmap font and is cut to 10.
        QCOMPARE(lineas[2], QStringLiteral("Cortados a 10 columnas (1): W (12 columnas)"));
        QCOMPARE(lineas[3], QStringLiteral("Se guardaron 3 diseños en tipografias/nueva.ffg."));
        // In the list's order: small letters first.
        const shared::Fuente fuente = shared::leerFuente(nueva);
        QCOMPARE(fuente.registros.size(), 3);
        // Designs are stored in the list's order, so "g" comes before "A" and "W".
        QCOMPARE(fuente.registros[0],
                 shared::FontRecord({QStringLiteral("g"), glyphOf({8, 84, 84, 60})}));
        QCOMPARE(fuente.registros[1],
                 shared::FontRecord({QStringLiteral("A"), glyphOf({60, 10, 9, 10, 60})}));
        QCOMPARE(fuente.registros[2],
                 shared::FontRecord(
                     {QStringLiteral("W"), glyphOf({15, 48, 32, 16, 8, 4, 4, 8, 16, 32})}));

        // An existing font is left as it is without --forzar, and replaced whole with it.
        const QByteArray antes = readBytes(nueva);
        // Without --forzar an existing font is refused with status 2, and its bytes are left
        // untouched.
        c = correr(trabajo.path(), {"importar", "prueba.bdf", "nueva.ffg", "--solo", "A"});
        QCOMPARE(c.estado, 2);
        QCOMPARE(c.salida, QString());
        QCOMPARE(c.errores, QStringLiteral("cartel: La fuente \"tipografias/nueva.ffg\" ya "
                                           "existe: no se reemplaza sin --forzar.\n"));
        QCOMPARE(readBytes(nueva), antes);
        // Options may come before the arguments. "ñAz" keeps only "A", since the other two are
        // missing from the font. --umbral is accepted but reported as having no effect on a bitmap
        // font.
        c = correr(trabajo.path(), {"importar", "--solo", "ñAz", "--forzar", "prueba.bdf",
                                    "tipografias/nueva.ffg", "--umbral", "20"});
        QCOMPARE(c.estado, 0);
        QCOMPARE(c.salida, QStringLiteral("Tipografía: Prueba Regular (mapa de bits de 7 puntos "
                                          "de alto)\n"
                                          "Sus puntos se toman tal como son: --umbral, "
                                          "--mayusculas y --completa son para tipografías de "
                                          "contornos.\n"
                                          "Sin diseño en la tipografía (2): ñ z\n"
                                          "Se guardó 1 diseño en tipografias/nueva.ffg.\n"));
        // The replaced file holds exactly one encoded record, with nothing left from the earlier
        // font.
        QCOMPARE(readBytes(nueva),
                 *shared::codificarRegistro({QStringLiteral("A"), glyphOf({60, 10, 9, 10, 60})}));

        // An outline font, by default its capitals on the seven rows: the stems of "H" and "I"
        // fill them.
        c = correr(trabajo.path(), {"importar", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                                    "contorno", "--solo", "IH"});
        QCOMPARE(c.errores, QString());
        QCOMPARE(c.estado, 0);
        QVERIFY2(c.salida.startsWith(QStringLiteral("Tipografía: DejaVu Sans Book (contornos "
                                                    "dibujados a ")),
                 qPrintable(c.salida));
        const shared::Fuente contorno = shared::leerFuente(
            QDir(trabajo.path()).filePath(QStringLiteral("tipografias/contorno.ffg")));
        QCOMPARE(contorno.registros.size(), 2);
        QCOMPARE(contorno.registros[0]->character, QStringLiteral("H"));
        QCOMPARE(contorno.registros[0]->columns[0], qint16(127));
        QCOMPARE(contorno.registros[1]->character, QStringLiteral("I"));
        QCOMPARE(contorno.registros[1]->columns, glyphOf({127}));
        // With --completa the font's ascent and descent fill them: the capitals are shorter.
        c = correr(trabajo.path(), {"importar", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                                    "completa", "--completa", "--solo", "H"});
        QCOMPARE(c.estado, 0);
        const shared::Fuente completa = shared::leerFuente(
            QDir(trabajo.path()).filePath(QStringLiteral("tipografias/completa.ffg")));
        QCOMPARE(completa.registros.size(), 1);
        // Nonzero but under 127: lit, yet shorter than the full stem.
        QVERIFY(completa.registros[0]->columns[0] != 0 && completa.registros[0]->columns[0] < 127);
        c = correr(trabajo.path(),
                   {"importar", "prueba.bdf", "ambas", "--completa", "--mayusculas"});
        // --completa and --mayusculas together are refused with status 2.
        QCOMPARE(c.estado, 2);
        QVERIFY2(c.errores.contains(QStringLiteral("--mayusculas y --completa no van juntas.")),
                 qPrintable(c.errores));

        // A bitmap font taller than the sign: the rows kept are told, as in Glifora's dialog.
        QVERIFY(writeBytes(QDir(trabajo.path()).filePath(QStringLiteral("alta.bdf")),
                           fuenteBdf(8, 2, {{QStringLiteral("H"), QStringList(8, "#.#")}})));
        c = correr(trabajo.path(), {"importar", "alta.bdf", "alta", "--solo", "H"});
        QCOMPARE(c.estado, 0);
        QVERIFY2(c.salida.contains(QStringLiteral("\nLa tipografía mide 10 puntos de alto y el "
                                                  "cartel 7: se tomaron sus filas 2 a 8, contadas "
                                                  "desde arriba, y se quitaron 1 fila de arriba y "
                                                  "2 de abajo.\n")),
                 qPrintable(c.salida));

        // With the capitals on the seven rows "_" falls below them: a design with no dot is
        // named and not stored, as in Glifora's dialog.
        c = correr(trabajo.path(), {"importar", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                                    "raya", "--mayusculas", "--solo", "H_"});
        QCOMPARE(c.estado, 0);
        QVERIFY2(c.salida.contains(QStringLiteral("\nSin puntos, no se guardan (1): _\n")),
                 qPrintable(c.salida));
        const shared::Fuente raya = shared::leerFuente(
            QDir(trabajo.path()).filePath(QStringLiteral("tipografias/raya.ffg")));
        QCOMPARE(raya.registros.size(), 1);
        QCOMPARE(raya.registros[0]->character, QStringLiteral("H"));
    }

    // Past the file-size limit the program, run as it is (SIGXFSZ left to its default action),
    // is not killed: the write fails, the program says why, and nothing half-made is left.
    void limiteDeTamano_data()
    {
        QTest::addColumn<QStringList>("argumentos");
        QTest::addColumn<QString>("archivo"); // what is not left, in the working folder
        QTest::addColumn<QString>("error");
        const QString lleno = QStringLiteral(": el disco está lleno o se superó el tamaño "
                                             "permitido.\n");
        QTest::newRow("a new font")
            << QStringList{"importar", "prueba.bdf", "limitada"} << "tipografias/limitada.ffg"
            << "cartel: No se pudo guardar la fuente \"tipografias/limitada.ffg\"" + lleno;
        QTest::newRow("a picture")
            << QStringList{"imagen", "tres.fmg", "limitada.png"} << "limitada.png"
            << "cartel: No se pudo guardar la imagen \"limitada.png\"" + lleno;
        QTest::newRow("an animation")
            << QStringList{"imagen", "tres.fmg", "limitada.gif"} << "limitada.gif"
            << "cartel: No se pudo guardar la animación \"limitada.gif\"" + lleno;
    }
    void limiteDeTamano()
    {
        QFETCH(QStringList, argumentos);
        QFETCH(QString, archivo);
        QFETCH(QString, error);
        const QDir dir(carpeta());
        // The names in the working folder and in tipografias before the run, so the check can show
        // that no partial or temporary file was left.
        const QStringList antes = limite::nombres(carpeta()) +
                                  limite::nombres(dir.filePath(QStringLiteral("tipografias")));
        QProcess p;
        preparar(p, carpeta(), argumentos);
        // This modifier replaces the one preparar set, so PR_SET_PDEATHSIG is set again. SIGXFSZ
        // is set back to its default action, which ends a process that writes past the limit, and
        // files are capped at 40 bytes.
        p.setChildProcessModifier([] {
            ::prctl(PR_SET_PDEATHSIG, SIGTERM);
            std::signal(SIGXFSZ, SIG_DFL);
            const rlimit tope{40, 40};
            ::setrlimit(RLIMIT_FSIZE, &tope);
        });
        p.start();
        const Corrida c = terminar(p);
        QCOMPARE(c.errores, error);
        QCOMPARE(c.estado, 2);
        QVERIFY(!QFileInfo::exists(dir.filePath(archivo)));
        QCOMPARE(limite::nombres(carpeta()) +
                     limite::nombres(dir.filePath(QStringLiteral("tipografias"))),
                 antes);
    }

    // A log the disk does not take is said on the error output and in the summary; the
    // recording's outcome is what it was.
    void registroSinLugar()
    {
        const QString registros = QDir(carpeta()).filePath(QStringLiteral("registros-llenos"));
        QVERIFY(QDir().mkpath(registros));
        // A small file system mounted over the log folder and then filled, so writing the log
        // fails. The test is skipped where no such mount can be made.
        limite::DiscoChico disco(registros, 64 * 1024);
        if (!disco.montado())
            QSKIP("no tmpfs can be mounted here");
        limite::DiscoChico::llenar(QDir(registros).filePath(QStringLiteral("relleno")));
        CartelDePrueba cartel(carpeta());
        QVERIFY(cartel.listo());
        const Corrida c = correr(carpeta(), {"grabar", "--texto", "I", "--fuente", "f.ffg",
                                             "--puerto", "3", "--registro", registros, "--json"});
        // The recording still succeeds: status 0, and the whole session reached the sign.
        QCOMPARE(c.estado, 0);
        QCOMPARE(cartel.recibidos(), sesionCompleta(I1));
        const QString lleno = QStringLiteral("el disco está lleno o se superó el tamaño permitido");
        const QString ruta = QDir(registros).filePath(QStringLiteral("COM3.log"));
        QCOMPARE(c.errores, QStringLiteral("cartel: No se pudo escribir el registro \"%1\": %2.\n")
                                .arg(ruta, lleno));
        const QJsonObject puerto =
            QJsonDocument::fromJson(c.salida.toUtf8()).object().value("puertos")[0].toObject();
        QCOMPARE(puerto.value("grabado").toBool(), true);
        QCOMPARE(puerto.value("registro").toString(), ruta);
        // The summary carries the reason the log was not written.
        QCOMPARE(puerto.value("errorRegistro").toString(), lleno);
    }

    // Names whose bytes are not UTF-8, as a shell passes them: the file of that very name is
    // read or written, and shown with U+FFFD for each such byte.
    void nombresQueNoSonUtf8_data()
    {
        QTest::addColumn<QList<QByteArray>>("argumentos");
        QTest::addColumn<QByteArray>("creado"); // in the working folder; empty when none
        QTest::addColumn<int>("estado");
        QTest::addColumn<QString>("dice"); // a piece of the output or the error output
        QTest::newRow("counting a message")
            << QList<QByteArray>{"contar", "lat\xe9n.fmg"} << QByteArray() << 0
            << "Párrafo 1: 4 columnas (f.ffg)\n";
        QTest::newRow("a message that is not there")
            << QList<QByteArray>{"contar", "nada\xe9.fmg"} << QByteArray() << 2
            << QStringLiteral("cartel: No se puede leer el archivo \"mensajes/nada\uFFFD.fmg\": "
                              "no existe.\n");
        QTest::newRow("a picture")
            << QList<QByteArray>{"imagen", "tres.fmg", "sal\xe9.png"} << QByteArray("sal\xe9.png")
            << 0 << QStringLiteral("Se guardó \"sal\uFFFD.png\": imagen PNG");
        QTest::newRow("an animation")
            << QList<QByteArray>{"imagen", "tres.fmg", "sal\xe9.gif"} << QByteArray("sal\xe9.gif")
            << 0 << QStringLiteral("Se guardó \"sal\uFFFD.gif\": animación");
        QTest::newRow("a new font")
            << QList<QByteArray>{"importar", "prueba.bdf", "fuente\xe9"}
            << QByteArray("tipografias/fuente\xe9.ffg") << 0
            << QStringLiteral("Se guardaron 3 diseños en tipografias/fuente\uFFFD.ffg.\n");
        QTest::newRow("a working folder")
            << QList<QByteArray>{"--carpeta", "otra\xe9", "contar", "lat\xe9n"} << QByteArray() << 0
            << "Párrafo 1: 4 columnas (f.ffg)\n";
    }
    void nombresQueNoSonUtf8()
    {
        QFETCH(QList<QByteArray>, argumentos);
        QFETCH(QByteArray, creado);
        QFETCH(int, estado);
        QFETCH(QString, dice);
        // Qt's own calls lose those bytes: the fixtures are made and removed by them.
        const QByteArray raiz = QFile::encodeName(carpeta()) + '/';
        const QByteArray tres = readBytes(mensajes("tres.fmg"));
        const QList<QByteArray> hechos{"mensajes/lat\xe9n.fmg", "otra\xe9/mensajes/lat\xe9n.fmg",
                                       "otra\xe9/tipografias/f.ffg"};
        // The new folder gets its own mensajes and tipografias for the --carpeta row.
        for (const char *carpetaNueva : {"otra\xe9", "otra\xe9/mensajes", "otra\xe9/tipografias"})
            ::mkdir((raiz + carpetaNueva).constData(), 0755);
        for (const QByteArray &hecho : hechos)
            QVERIFY(shared::guardarArchivo(
                shared::nombreDeBytes(raiz + hecho),
                hecho.endsWith(".fmg") ? tres
                                       : readBytes(QDir(carpeta()).filePath("tipografias/f.ffg"))));

        const Corrida c = correrConBytes(carpeta(), argumentos);
        // The checks and removals come before any assertion, so a failing check leaves no stray
        // file behind.
        const bool hay = !creado.isEmpty() && ::access((raiz + creado).constData(), F_OK) == 0;
        if (hay)
            ::unlink((raiz + creado).constData());
        for (const QByteArray &hecho : hechos)
            ::unlink((raiz + hecho).constData());
        // Folders are removed innermost first, since rmdir removes only empty ones.
        for (const char *carpetaHecha : {"otra\xe9/mensajes", "otra\xe9/tipografias", "otra\xe9"})
            ::rmdir((raiz + carpetaHecha).constData());

        QVERIFY2((c.salida + c.errores).contains(dice), qPrintable(c.salida + c.errores));
        QCOMPARE(c.estado, estado);
        QCOMPARE(hay, !creado.isEmpty());
    }

    // Who holds a busy port is told by its process: the test holds COM4 for the program, and
    // COM8 of another working folder, a link to the same device, is busy too. A link a killed
    // virtual sign left (its mark names a process that is gone) is no port: COM6 points at
    // COM3's device, as a new sign's pseudo-terminal may be the old one's, and is left out.
    void puertos()
    {
        CartelDePrueba libre(carpeta(), {}, 3);
        QVERIFY(libre.listo());
        PseudoTerminal ocupada(QDir(carpeta()).filePath(QStringLiteral("puertos/COM4")));
        PseudoTerminal otra(QDir(carpeta()).filePath(QStringLiteral("puertos/COM5")));
        QVERIFY(ocupada.ok() && otra.ok());
        const QString abandonado = QDir(carpeta()).filePath(QStringLiteral("puertos/COM6"));
        // COM6 links to COM3's device, and its mark names a finished process, so the listing must
        // leave COM6 out.
        QVERIFY(QFile::link(libre.dispositivo, abandonado));
        QProcess terminado;
        // A process that has already exited gives a pid that names no running process.
        terminado.start(QStringLiteral("true"), QStringList());
        QVERIFY(terminado.waitForStarted());
        const qint64 muerto = terminado.processId();
        QVERIFY(terminado.waitForFinished());
        const QString marca =
            QDir(carpeta()).filePath(QStringLiteral("puertos/.COM6.cartel-virtual"));
        // The mark's first line is the pid and the second the device.
        QVERIFY(writeBytes(marca, QByteArray::number(muerto) + '\n' +
                                      QFile::encodeName(libre.dispositivo) + '\n'));
        // The test itself holds COM4 open, so the listing names this test's process as the holder.
        recording::MSComm duenio(carpeta());
        duenio.CommPort = 4;
        QVERIFY(duenio.setPortOpen(true));
        const auto real = [this](const char *com) {
            return QFileInfo(
                       QDir(carpeta()).filePath(QStringLiteral("puertos/") + QLatin1String(com)))
                .canonicalFilePath();
        };
        const QString test =
            QStringLiteral("test_cartel (pid %1)").arg(QCoreApplication::applicationPid());
        // Run as a real process, so that the holder found is the test and not the program.
        const Corrida c = correrPrograma(carpeta(), {"puertos"});
        QCOMPARE(c.estado, 0);
        QCOMPARE(c.salida, texto({"COM3\t" + real("COM3") + "\tlibre",
                                  "COM4\t" + real("COM4") + "\tocupado\t" + test,
                                  "COM5\t" + real("COM5") + "\tlibre"}));
        const Corrida libres = correrPrograma(carpeta(), {"puertos", "--libres", "--solo-numeros"});
        QCOMPARE(libres.estado, 0);
        // Free ports as bare numbers: COM4 is held, so only 3 and 5 remain.
        QCOMPARE(libres.salida, QStringLiteral("3\n5\n"));
        QTemporaryDir otraCarpeta;
        QVERIFY(QDir(otraCarpeta.path()).mkdir(QStringLiteral("puertos")));
        // Another folder's COM8 links to COM4's device and is reported busy, with the same holder.
        QVERIFY(QFile::link(real("COM4"), otraCarpeta.filePath(QStringLiteral("puertos/COM8"))));
        const Corrida otroNombre = correrPrograma(otraCarpeta.path(), {"puertos"});
        QCOMPARE(otroNombre.salida, texto({"COM8\t" + real("COM4") + "\tocupado\t" + test}));
        duenio.setPortOpen(false);

        // Recording into the left link reaches no sign.
        const Corrida enAbandonado =
            correr(carpeta(), {"grabar", "--texto", "I", "--fuente", "f.ffg", "--puerto", "6"});
        // Status 3: no port could be used.
        QCOMPARE(enAbandonado.estado, 3);
        QCOMPARE(enAbandonado.salida.split(QLatin1Char('\n')).filter(QStringLiteral("COM6: El ")),
                 QStringList{QStringLiteral("COM6: ") + puertoInexistente("6")});
        // The device behind COM6 received nothing.
        QCOMPARE(libre.recibidos(), QList<int>());
        QVERIFY(QFile::remove(abandonado) && QFile::remove(marca));

        QTemporaryDir vacia;
        QVERIFY(QDir(vacia.path()).mkdir(QStringLiteral("puertos")));
        const Corrida ninguno = correrPrograma(vacia.path(), {"puertos"});
        // A puertos folder with no link gives status 1 and a message on the error output.
        QCOMPARE(ninguno.estado, 1);
        QCOMPARE(ninguno.salida, QString());
        QCOMPARE(ninguno.errores,
                 QStringLiteral("cartel: No se encontraron puertos COM en el sistema.\n"));
    }

    // The devices of the server: the first one added is a dueño, the token on the last line of
    // `agregar` is the one the server knows the device by, and the list shows them.
    void dispositivos()
    {
        QTemporaryDir trabajo;
        QVERIFY(trabajo.isValid());
        // A fresh folder has no devices: status 0 and a hint.
        Corrida c = correr(trabajo.path(), {"dispositivos"});
        QCOMPARE(c.estado, 0);
        QCOMPARE(c.salida, QStringLiteral("No hay dispositivos emparejados. Use «cartel "
                                          "dispositivos emparejar» para emparejar uno.\n"));

        c = correr(trabajo.path(),
                   {"dispositivos", "agregar", "Teléfono de Ana", "--rol", "operador"});
        QCOMPARE(c.estado, 0);
        QCOMPARE(c.errores, QString());
        QStringList lineas = c.salida.split(QLatin1Char('\n'));
        QCOMPARE(lineas.takeLast(), QString());
        // The first device becomes a dueño even though --rol operador was asked for.
        QCOMPARE(lineas.first(),
                 QStringLiteral(
                     "Dispositivo agregado: Teléfono de Ana (dueño: no había ningún dueño)."));
        // The token is the last line of agregar's output.
        const QByteArray ana = lineas.last().toLatin1();
        c = correr(trabajo.path(),
                   {"--carpeta", trabajo.path(), "dispositivos", "agregar", "Caja"});
        QCOMPARE(c.estado, 0);
        // Once a dueño exists, a device added without --rol is an operador.
        QVERIFY2(c.salida.startsWith(QStringLiteral("Dispositivo agregado: Caja (operador).\n")),
                 qPrintable(c.salida));
        const QByteArray caja = c.salida.trimmed().section(QLatin1Char('\n'), -1).toLatin1();

        servidor::Dispositivos guardados(trabajo.path());
        QCOMPARE(guardados.cargar(), QString());
        QCOMPARE(guardados.porToken(ana)->nombre, QStringLiteral("Teléfono de Ana"));
        QCOMPARE(guardados.porToken(caja)->nombre, QStringLiteral("Caja"));
        // Marking the second device as used gives it a last-use time in the list. The first still
        // shows "nunca".
        guardados.usado(guardados.porToken(caja)->id);

        c = correr(trabajo.path(), {"dispositivos"});
        QCOMPARE(c.estado, 0);
        QVERIFY2(QRegularExpression(QStringLiteral("^Teléfono de Ana\tdueño\tnunca\n"
                                                   "Caja\toperador\t\\d{4}-\\d\\d-\\d\\d "
                                                   "\\d\\d:\\d\\d\n$"))
                     .match(c.salida)
                     .hasMatch(),
                 qPrintable(c.salida));

        // Names are matched regardless of case: "caja" removes "Caja".
        c = correr(trabajo.path(), {"dispositivos", "quitar", "caja"});
        QCOMPARE(c.estado, 0);
        QCOMPARE(c.salida, QStringLiteral("Dispositivo quitado: Caja.\n"));
        QCOMPARE(guardados.cargar(), QString());
        // After a reload, the removed device's token is no longer known.
        QVERIFY(!guardados.porToken(caja));
    }

    // What the devices refuse leaves their files as they were.
    void dispositivosRechazados_data()
    {
        QTest::addColumn<QStringList>("argumentos");
        QTest::addColumn<int>("estado");
        QTest::addColumn<QString>("errores");
        const auto deUso = [](const QString &texto) {
            return QStringLiteral("cartel: %1\nVea «cartel dispositivos --help».\n").arg(texto);
        };
        // The store's only dueño cannot be removed: status 1.
        QTest::newRow("the last dueño")
            << QStringList{"dispositivos", "quitar", "ana"} << 1
            << "cartel: \"Ana\" es el único dueño: no se puede quitar. Haga dueño a otro "
               "dispositivo primero.\n";
        // Names collide regardless of case: "CAJA" is taken by "Caja".
        QTest::newRow("a name in use")
            << QStringList{"dispositivos", "agregar", "CAJA", "--rol", "dueño"} << 1
            << "cartel: Ya hay un dispositivo con el nombre \"Caja\": elija otro.\n";
        QTest::newRow("no such device") << QStringList{"dispositivos", "quitar", "Bea"} << 2
                                        << "cartel: No hay ningún dispositivo \"Bea\".\n";
        QTest::newRow("an empty name") << QStringList{"dispositivos", "agregar", " "} << 2
                                       << "cartel: Escriba un nombre para el dispositivo.\n";
        QTest::newRow("no name") << QStringList{"dispositivos", "agregar"} << 2
                                 << deUso("falta el nombre del dispositivo.");
        QTest::newRow("two names") << QStringList{"dispositivos", "quitar", "Ana", "Caja"} << 2
                                   << deUso("sobra \"Caja\".");
        QTest::newRow("an unknown action")
            << QStringList{"dispositivos", "listar"} << 2
            << deUso("acción desconocida: \"listar\"; las acciones son agregar, quitar y "
                     "emparejar.");
        QTest::newRow("an unknown role")
            << QStringList{"dispositivos", "agregar", "Bea", "--rol", "jefe"} << 2
            << deUso("--rol: \"jefe\" no es un rol (dueño u operador).");
        QTest::newRow("a role to remove")
            << QStringList{"dispositivos", "quitar", "Caja", "--rol", "operador"} << 2
            << deUso("--rol va solo con agregar o emparejar.");
        QTest::newRow("a role to list") << QStringList{"dispositivos", "--rol", "operador"} << 2
                                        << deUso("--rol va solo con agregar o emparejar.");
    }
    void dispositivosRechazados()
    {
        QFETCH(QStringList, argumentos);
        QFETCH(int, estado);
        QFETCH(QString, errores);
        QTemporaryDir trabajo;
        QVERIFY(trabajo.isValid());
        {
            // The store is made and closed in its own scope before the run reads it.
            servidor::Dispositivos d(trabajo.path());
            QVERIFY(d.agregar(QStringLiteral("Ana"), servidor::Rol::Dueno).hecho());
            QVERIFY(d.agregar(QStringLiteral("Caja"), servidor::Rol::Operador).hecho());
        }
        const QString archivo = QDir(trabajo.path()).filePath("servidor/dispositivos.json");
        const QByteArray antes = readBytes(archivo);
        const Corrida c = correr(trabajo.path(), argumentos);
        QCOMPARE(c.errores, errores);
        QCOMPARE(c.salida, QString());
        QCOMPARE(c.estado, estado);
        // Byte for byte unchanged, whatever the status.
        QCOMPARE(readBytes(archivo), antes);
    }

    // The plan of the coming days for the schedule `cartel servir` follows, from a moment
    // given through the environment: a window on Sundays at 02:30 meets the change to summer
    // time, another names a message that is not there.
    void programacion()
    {
        QTemporaryDir trabajo;
        QVERIFY(trabajo.isValid());
        const QDir dir(trabajo.path());
        QVERIFY(dir.mkpath(QStringLiteral("servidor")) && dir.mkpath(QStringLiteral("mensajes")));
        for (const char *m : {"mensajes/desayuno.fmg", "mensajes/cierre.fmg"})
            QVERIFY(guardar(dir.filePath(QString::fromUtf8(m)), {parrafo(1, "I")}));
        // COM7 has an empty default. COM3 has a weekday window and a Sunday window at 02:30 that
        // names a message missing from the folder.
        QVERIFY(writeBytes(dir.filePath(QStringLiteral("servidor/programacion.json")),
                           R"({"zona": "Europe/Madrid", "carteles": [
              {"puerto": 7, "predeterminado": ""},
              {"puerto": 3, "predeterminado": "cierre.fmg", "ventanas": [
                {"dias": [1, 2, 3, 4, 5], "inicio": "07:00", "fin": "11:00",
                 "mensaje": "desayuno.fmg"},
                {"dias": [7], "inicio": "02:30", "fin": "04:00", "mensaje": "noche.fmg"}]}]})"));
        // The program reads its present moment from CARTEL_AHORA instead of the clock.
        Ahora ahora("2026-03-27T09:00");
        Corrida c = correr(trabajo.path(), {"programacion", "--dias", "3"});
        QCOMPARE(c.errores, QString());
        QCOMPARE(c.estado, 0);
        // The Sunday window falls in the hour skipped by the change to summer time, so it starts
        // at 03:00 and says so. COM3 comes before COM7 although COM7 is listed first in the file.
        QCOMPARE(c.salida,
                 QStringLiteral(
                     "Programación de la tienda (servidor/programacion.json), zona "
                     "Europe/Madrid.\n"
                     "Plan de 3 días desde el viernes 27/03/2026 09:00 hasta el lunes 30/03/2026 "
                     "09:00.\n"
                     "\n"
                     "COM3 (predeterminado: cierre.fmg):\n"
                     "  vie 27/03 07:00 – 11:00            desayuno.fmg  ventana 1; ahora\n"
                     "  vie 27/03 11:00 – dom 29/03 03:00  cierre.fmg    predeterminado\n"
                     "  dom 29/03 03:00 – 04:00            noche.fmg     ventana 2; no existe: no "
                     "se grabará; cambio de hora: a las 03:00 y no a las 02:30\n"
                     "  dom 29/03 04:00 – lun 30/03 07:00  cierre.fmg    predeterminado\n"
                     "  lun 30/03 07:00 – 11:00            desayuno.fmg  ventana 1\n"
                     "\n"
                     "COM7 (sin mensaje predeterminado):\n"
                     "  siempre                            nada (el cartel queda como está)  "
                     "predeterminado; ahora\n"));

        // The same as an object; a moment in UTC.
        ahora.poner("2026-03-29T00:59:00Z");
        c = correr(trabajo.path(), {"programacion", "--dias", "1", "--json"});
        QCOMPARE(c.estado, 0);
        const QJsonObject plan = QJsonDocument::fromJson(c.salida.toUtf8()).object();
        QCOMPARE(plan[QStringLiteral("desdeLocal")].toString(), QStringLiteral("2026-03-29T01:59"));
        QCOMPARE(plan[QStringLiteral("hastaLocal")].toString(), QStringLiteral("2026-03-30T01:59"));
        QCOMPARE(plan[QStringLiteral("flota")].toBool(), false);
        const QJsonArray tramos =
            plan[QStringLiteral("carteles")].toArray()[0][QStringLiteral("tramos")].toArray();
        QCOMPARE(tramos.size(), 3);
        // "ventana" is 1 here while the text says "ventana 2": the JSON counts windows from 0.
        // horaPrevista keeps the 02:30 asked for.
        QCOMPARE(tramos[1].toObject(), QJsonDocument::fromJson(R"({"desde": "2026-03-29T01:00:00Z",
                     "hasta": "2026-03-29T02:00:00Z", "desdeLocal": "2026-03-29T03:00",
                     "hastaLocal": "2026-03-29T04:00", "mensaje": "noche.fmg", "ventana": 1,
                     "existe": false, "horaPrevista": "02:30"})")
                                           .object());
        QCOMPARE(tramos[2][QStringLiteral("existe")].toBool(), true);

        // While the fleet's schedule is there, it is the one shown.
        QVERIFY(writeBytes(dir.filePath(QStringLiteral("servidor/programacion-flota.json")),
                           R"({"zona": "Europe/Madrid", "carteles": [{"puerto": 4,
                  "predeterminado": "desayuno.fmg"}],
                  "origen": {"tienda": "todas", "publicada": "2026-03-20T08:00:00Z"}})"));
        c = correr(trabajo.path(), {"programacion", "--dias", "1"});
        QCOMPARE(c.estado, 0);
        QVERIFY2(c.salida.startsWith(QStringLiteral(
                     "Programación de la flota (tienda todas, publicada el viernes 20/03/2026 "
                     "09:00), zona Europe/Madrid.\n")),
                 qPrintable(c.salida));
        QVERIFY2(c.salida.endsWith(QStringLiteral(
                     "\nCOM4 (predeterminado: desayuno.fmg):\n  siempre                     "
                     "       desayuno.fmg  predeterminado; ahora\n")),
                 qPrintable(c.salida));
    }

    void programacionRechazada_data()
    {
        QTest::addColumn<QByteArray>("archivo");
        QTest::addColumn<QStringList>("argumentos");
        QTest::addColumn<QByteArray>("ahora");
        QTest::addColumn<int>("estado");
        QTest::addColumn<QString>("salida");
        QTest::addColumn<QString>("errores");
        const QByteArray bien = R"({"carteles": [{"puerto": 3, "predeterminado": "a.fmg"}]})";
        QTest::newRow("no schedule")
            << QByteArray() << QStringList{} << QByteArray() << 0
            << "No hay programación en esta carpeta (servidor/programacion.json): «cartel "
               "servir» no graba nada por la hora.\n"
            << "";
        QTest::newRow("no schedule, as JSON")
            << QByteArray() << QStringList{"--json"} << QByteArray() << 0
            << "{\n    \"archivo\": null,\n    \"carteles\": [\n    ]\n}\n"
            << "";
        // Every fault of the file is told, one line each, not just the first.
        QTest::newRow("a damaged schedule")
            << QByteArray(R"({"carteles": [{"puerto": 3, "ventanas": [
                  {"dias": [1], "inicio": "08:00", "fin": "8"},
                  {"dias": [2], "inicio": "08:00", "fin": "08:00", "mensaje": "b.fmg"}]}]})")
            << QStringList{} << QByteArray() << 2 << ""
            << "cartel: servidor/programacion.json: COM3, ventana 1: \"fin\" debe ser HH:MM.\n"
               "cartel: servidor/programacion.json: COM3, ventana 1: \"mensaje\" debe ser el "
               "nombre de un mensaje (.fmg).\n"
               "cartel: servidor/programacion.json: COM3, ventana 2: empieza y termina a la "
               "misma hora.\n";
        // With --json a damaged schedule is told both in the object and on the error output.
        QTest::newRow("a damaged schedule, as JSON")
            << QByteArray("{") << QStringList{"--json"} << QByteArray() << 2
            << "{\n    \"archivo\": \"servidor/programacion.json\",\n    \"errores\": [\n"
               "        \"No es JSON: unterminated object (byte 1).\"\n    ]\n}\n"
            << "cartel: servidor/programacion.json: No es JSON: unterminated object (byte 1).\n";
        QTest::newRow("days out of range")
            << bien << QStringList{"--dias", "32"} << QByteArray() << 2 << ""
            << "cartel: --dias: \"32\" no es un número de 1 a 31.\n"
               "Vea «cartel programacion --help».\n";
        QTest::newRow("a moment that is not one")
            << bien << QStringList{} << QByteArray("mañana") << 2 << ""
            << "cartel: CARTEL_AHORA: \"mañana\" no es una fecha y hora ISO 8601 "
               "(2026-12-14T09:00 o 2026-12-14T08:00:00Z).\n";
        QTest::newRow("an argument too many")
            << bien << QStringList{"COM3"} << QByteArray() << 2 << ""
            << "cartel: sobra \"COM3\".\nVea «cartel programacion --help».\n";
    }
    void programacionRechazada()
    {
        QFETCH(QByteArray, archivo);
        QFETCH(QStringList, argumentos);
        QFETCH(QByteArray, ahora);
        QFETCH(int, estado);
        QFETCH(QString, salida);
        QFETCH(QString, errores);
        QTemporaryDir trabajo;
        QVERIFY(trabajo.isValid());
        // A null archivo writes no file. An empty "ahora" leaves CARTEL_AHORA unset.
        if (!archivo.isNull()) {
            QVERIFY(QDir(trabajo.path()).mkpath(QStringLiteral("servidor")));
            QVERIFY(
                writeBytes(QDir(trabajo.path()).filePath("servidor/programacion.json"), archivo));
        }
        Ahora momento(ahora);
        const Corrida c = correr(trabajo.path(), QStringList{"programacion"} + argumentos);
        QCOMPARE(c.errores, errores);
        QCOMPARE(c.salida, salida);
        QCOMPARE(c.estado, estado);
    }

    // A pairing code, for the addresses the running server left in servidor/escucha.json (or
    // the usual one), with the QR code of the first only on a terminal.
    void emparejar()
    {
        QTemporaryDir trabajo;
        QVERIFY(trabajo.isValid());
        // A pairing code is two groups of four from A to Z and 2 to 9.
        const QRegularExpression codigo(QStringLiteral("codigo=([A-Z2-9]{4}-[A-Z2-9]{4})\n"));
        Corrida c = correr(trabajo.path(), {"dispositivos", "emparejar", "--rol", "operador"});
        QCOMPARE(c.estado, 0);
        // With no device yet, the code will make a dueño whatever --rol says. Without a terminal,
        // no QR blocks are printed.
        QVERIFY2(c.salida.contains(QStringLiteral("será dueño.\nAbra en el teléfono esta "
                                                  "dirección:\n  http://127.0.0.1:8046/"
                                                  "emparejar?codigo=")),
                 qPrintable(c.salida));
        QVERIFY(!c.salida.contains(u'█'));
        servidor::Dispositivos d(trabajo.path());
        QCOMPARE(d.cargar(), QString());
        // Using the code in the store pairs a device with the role the output announced.
        const auto ana = d.emparejar(codigo.match(c.salida).captured(1), QStringLiteral("Ana"),
                                     QStringLiteral("127.0.0.1"));
        QCOMPARE(ana.estado, 200);
        QCOMPARE(ana.alta.dispositivo->rol, servidor::Rol::Dueno);

        // Addresses in escucha.json replace the usual one. Each is listed, but the QR code encodes
        // only the first.
        QVERIFY(
            writeBytes(QDir(trabajo.path()).filePath("servidor/escucha.json"),
                       "{\"direcciones\": [\"http://tienda.local:8046\", \"http://[::1]:8046\"]}"));
        Terminal pantalla(80);
        QVERIFY(pantalla.ok());
        const Variable term("TERM", "xterm");
        c = correr(trabajo.path(), {"dispositivos", "emparejar"}, pantalla.fd());
        QCOMPARE(c.estado, 0);
        const QString visto = pantalla.texto().remove(QLatin1Char('\r'));
        // The "codigo=…" query without its newline; mid(7) below leaves just the code.
        const QString consulta = codigo.match(visto).captured(0).chopped(1);
        QVERIFY2(
            visto.contains(
                QStringLiteral("será operador.\nAbra en el teléfono una de estas "
                               "direcciones:\n  http://tienda.local:8046/emparejar?") +
                consulta + QStringLiteral("\n  http://[::1]:8046/emparejar?") + consulta +
                QStringLiteral("\nO apunte la cámara del teléfono a este código:\n") +
                servidor::qrTerminal(("http://tienda.local:8046/emparejar?" + consulta).toUtf8())),
            qPrintable(visto));
        const auto caja =
            d.emparejar(consulta.mid(7), QStringLiteral("Caja"), QStringLiteral("::1"));
        QCOMPARE(caja.estado, 200);
        QCOMPARE(caja.alta.dispositivo->rol, servidor::Rol::Operador);
    }

    void ayuda_data()
    {
        QTest::addColumn<QStringList>("argumentos");
        QTest::addColumn<QString>("comienzo");
        QTest::newRow("program") << QStringList{"--help"}
                                 << "Uso: cartel [--carpeta CARPETA] ORDEN";
        QTest::newRow("command") << QStringList{"grabar", "-h"} << "Uso: cartel grabar MENSAJE.fmg";
        QTest::newRow("help command")
            << QStringList{"ayuda", "turnero"} << "Uso: cartel turnero 1|2|3";
        QTest::newRow("help of puertos") << QStringList{"puertos", "--help"}
                                         << "Uso: cartel puertos [--libres] [--solo-numeros]";
        QTest::newRow("help of importar")
            << QStringList{"ayuda", "importar"} << "Uso: cartel importar TIPOGRAFIA SALIDA.ffg";
        QTest::newRow("help of imagen") << QStringList{"imagen", "--help"}
                                        << "Uso: cartel imagen MENSAJE.fmg SALIDA.png\n"
                                           "     cartel imagen MENSAJE.fmg SALIDA.jpg\n"
                                           "     cartel imagen MENSAJE.fmg SALIDA.gif [--ancho N]";
        QTest::newRow("help of dispositivos") << QStringList{"ayuda", "dispositivos"}
                                              << "Uso: cartel dispositivos\n"
                                                 "     cartel dispositivos agregar NOMBRE";
        for (const QStringList &servir :
             {QStringList{"ayuda", "servir"}, QStringList{"servir", "--help"}})
            QTest::addRow("help of servir: %s", qPrintable(servir.join(' ')))
                << servir
                << "Uso: cartel servir [--escuchar DIRECCIÓN:PUERTO] [--nombre NOMBRE...]\n"
                   "                   [--certificado CERT --clave CLAVE]\n";
        QTest::newRow("help of programacion") << QStringList{"programacion", "--help"}
                                              << "Uso: cartel programacion [--dias N] [--json]\n";
        // The version line must be exactly the program's name and the version it was built with.
        QTest::newRow("version") << QStringList{"--version"} << "cartel " CARTEL_VERSION "\n";
    }
    void ayuda()
    {
        QFETCH(QStringList, argumentos);
        QFETCH(QString, comienzo);
        const Corrida c = correr(carpeta(), argumentos);
        QCOMPARE(c.estado, 0);
        QCOMPARE(c.errores, QString());
        QVERIFY2(c.salida.startsWith(comienzo), qPrintable(c.salida));
    }

    // The program itself: its exit status through the system, and its arguments as the system
    // hands them over.
    void programa()
    {
        Corrida c = correrPrograma(carpeta(), {"--help"});
        QCOMPARE(c.estado, 0);
        QCOMPARE(c.errores, QString());
        QVERIFY2(c.salida.startsWith("Uso: cartel [--carpeta CARPETA] ORDEN"),
                 qPrintable(c.salida));
        // An argument that is not ASCII reaches the program and comes back in the message as
        // given.
        c = correrPrograma(carpeta(), {"ayuda", "ñandú"});
        QCOMPARE(c.estado, 2);
        QCOMPARE(c.salida, QString());
        QCOMPARE(c.errores,
                 QStringLiteral("cartel: no hay ayuda de \"ñandú\": las órdenes son "
                                "grabar, turnero, puertos, contar, imagen, importar, "
                                "servir, dispositivos, programacion, publicar, flota, ayuda.\n"
                                "Vea «cartel --help».\n"));
    }

    // The completion script, run by bash as the shell runs it: COMP_WORDS as typed.
    void completado_data()
    {
        QTest::addColumn<QStringList>("palabras");
        QTest::addColumn<QStringList>("esperado");
        QTest::newRow("commands") << QStringList{""}
                                  << QStringList{"grabar",   "turnero",      "puertos",
                                                 "contar",   "imagen",       "importar",
                                                 "servir",   "dispositivos", "programacion",
                                                 "publicar", "flota",        "ayuda"};
        QTest::newRow("a message") << QStringList{"grabar", "t"} << QStringList{"tres.fmg"};
        QTest::newRow("options") << QStringList{"grabar", "tres.fmg", "--pa"}
                                 << QStringList{"--parrafo"};
        QTest::newRow("fonts") << QStringList{"grabar", "--texto", "I", "--fuente", ""}
                               << QStringList{"f.ffg", "mala.ffg"};
        QTest::newRow("ports") << QStringList{"grabar", "tres.fmg", "--puerto", ""}
                               << QStringList{"9"};
        QTest::newRow("turnero") << QStringList{"turnero", ""} << QStringList{"1", "2", "3"};
        QTest::newRow("a font to import")
            << QStringList{"importar", "p"} << QStringList{"prueba.bdf", "puertos"};
        QTest::newRow("the font it makes")
            << QStringList{"importar", "prueba.bdf", ""} << QStringList{"f.ffg", "mala.ffg"};
        QTest::newRow("importing options")
            << QStringList{"importar", "--m"} << QStringList{"--mayusculas"};
        QTest::newRow("device actions")
            << QStringList{"dispositivos", ""} << QStringList{"agregar", "quitar", "emparejar"};
        QTest::newRow("roles") << QStringList{"dispositivos", "emparejar", "--rol", ""}
                               << QStringList{"dueño", "operador"};
        QTest::newRow("server options")
            << QStringList{"servir", "--c"}
            << QStringList{"--carpeta", "--certificado", "--clave", "--clave-archivo", "--ca"};
        QTest::newRow("where the server listens") << QStringList{"servir", "--escuchar", ""}
                                                  << QStringList{"127.0.0.1:8046", "0.0.0.0:8046"};
        QTest::newRow("the server's key is a file")
            << QStringList{"servir", "--certificado", "c.pem", "--clave", "pr"}
            << QStringList{"prueba.bdf"};
        QTest::newRow("schedule options") << QStringList{"programacion", "--"}
                                          << QStringList{"--carpeta", "--help", "--dias", "--json"};
        QTest::newRow("what is published")
            << QStringList{"publicar", "--tienda", "todas", ""}
            << QStringList{"mensaje", "programacion", "grabar", "turnero"};
        QTest::newRow("a message to publish")
            << QStringList{"publicar", "--tienda", "centro", "mensaje", "t"}
            << QStringList{"tres.fmg"};
        QTest::newRow("a message of another folder")
            << QStringList{"--carpeta", "otra", "contar", ""} << QStringList{"solo.fmg"};
    }
    void completado()
    {
        QFETCH(QStringList, palabras);
        QFETCH(QStringList, esperado);
        QDir dir(carpeta());
        QVERIFY(dir.mkpath(QStringLiteral("otra/mensajes")));
        QVERIFY(guardar(dir.filePath(QStringLiteral("otra/mensajes/solo.fmg")), {parrafo(1, "I")}));
        // COM9 is made so that port completion has a port to offer.
        PseudoTerminal puerto(dir.filePath(QStringLiteral("puertos/COM9")));
        QVERIFY(puerto.ok());

        // Sources the completion script, prints its registration, sets COMP_WORDS to the given
        // words with the cursor on the last one, runs the function, and prints COMPREPLY one entry
        // per line.
        QString guion =
            QStringLiteral("source \"$1\"; complete -p cartel; shift; COMP_WORDS=(\"$@\"); "
                           "COMP_CWORD=$((${#COMP_WORDS[@]} - 1)); _cartel; "
                           "printf '%s\\n' \"${COMPREPLY[@]}\"");
        QProcess bash;
        bash.setWorkingDirectory(carpeta());
        bash.start(QStringLiteral("bash"),
                   QStringList{"-c", guion, "bash", CARTEL_COMPLETADO, CARTEL_CLI} + palabras);
        QVERIFY(bash.waitForFinished(30000));
        QCOMPARE(QString::fromUtf8(bash.readAllStandardError()), QString());
        QStringList lineas =
            QString::fromUtf8(bash.readAllStandardOutput()).split(QLatin1Char('\n'));
        // The first line is complete -p's output, which shows the function is registered for
        // cartel.
        QCOMPARE(lineas.takeFirst(), QStringLiteral("complete -F _cartel cartel"));
        lineas.removeAll(QString());
        QCOMPARE(lineas, esperado);
    }
};

QTEST_GUILESS_MAIN(TestCartel)
#include "test_cartel.moc"
