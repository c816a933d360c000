// What a box of the fleet does with one payload from the broker, on arbitrary bytes: the
// input's first line is the topic ("cartel/centro/mensajes/x.fmg", "cartel/todas/programacion",
// "cartel/centro/ordenes"...) and the rest its payload, handed to the box of shop "centro" as
// its MQTT client hands what arrives. The box has no client (nothing is published, nothing
// leaves this process) and works in a folder of its own made from the shipped files, with an
// empty `puertos` folder so that an order's recording names no device of this machine and fails
// at once. The box keeps what it took from one input to the next, as it would from one message
// to the next, so that later inputs meet the messages and the schedule earlier ones stored.
//
// While it runs, no line the box writes to the server's log holds a control or format
// character. After each input: nothing outside mensajes/flota/ and servidor/ was created, changed
// or removed; every file in mensajes/flota/ opens as the composer opens a message and is the one
// servidor/flota.json says the box stored; servidor/flota.json is a JSON object, and it names a
// fleet's schedule exactly while the box follows one.
#include "fuzz/Comprobar.h"
#include "fuzz/Trabajo.h"

#include "cli/Cola.h"
#include "cli/Flota.h"
#include "cli/Pedido.h"
#include "cli/Planificador.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

namespace
{

/// The longest the recordings an input ordered may take to end: they fail on their first
/// attempt to open a port, so this is far past them.
constexpr int PlazoMs = 5000;

QByteArray huella(const QByteArray &bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
}

struct Caja {
    QString carpeta;
    // A clock that stands still: the schedule's stretches do not move between inputs.
    QDateTime ahora = QDateTime(QDate(2026, 12, 14), QTime(9, 30), Qt::UTC);
    std::unique_ptr<cli::Cola> cola;
    std::unique_ptr<cli::Planificador> planificador;
    std::unique_ptr<cli::Flota> flota;
    /// Every entry outside mensajes/flota/ and servidor/, as the fixture made them.
    QHash<QString, QByteArray> fijos;
    /// The message files already found to open, by their path and their bytes' hash.
    QSet<QPair<QString, QByteArray>> revisados;

    Caja()
    {
        carpeta = fuzz::carpetaDeTrabajo(QStringLiteral(DATOS_HECHOS));

        cola = std::make_unique<cli::Cola>(carpeta);
        cola->setDuraciones(fuzz::duracionesBreves());
        planificador = std::make_unique<cli::Planificador>(carpeta, *cola);
        planificador->setReloj([this] { return ahora; });
        QStringList avisos;
        planificador->iniciar(&avisos);
        COMPROBAR(avisos.isEmpty());
        flota = std::make_unique<cli::Flota>(carpeta, QStringLiteral("centro"),
                                             servidor::OpcionesMqtt(), *cola, *planificador);
        fijos = fuera();
        // A line of the server's log: names and ids from the network may carry any character,
        // the log shows none that breaks its lines or drives a terminal.
        QObject::connect(flota.get(), &cli::Flota::aviso, [](const QString &texto) {
            for (const QChar c : texto) {
                if (c.category() == QChar::Other_Control || c.category() == QChar::Other_Format) {
                    std::fprintf(stderr, "aviso: %s\n", qPrintable(texto));
                    fuzz::fallo("un aviso sin caracteres de control", __FILE__, __LINE__);
                }
            }
        });
    }

    /// Every file and folder of the working folder outside mensajes/flota/ and servidor/, by
    /// its relative path: a file's bytes, a folder's "/".
    QHash<QString, QByteArray> fuera() const
    {
        QHash<QString, QByteArray> entradas;
        const QDir base(carpeta);
        QDirIterator it(carpeta,
                        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString ruta = it.next();
            const QString relativa = base.relativeFilePath(ruta);
            if (relativa == QLatin1String("servidor") ||
                relativa.startsWith(QLatin1String("servidor/")) ||
                relativa == QLatin1String("mensajes/flota") ||
                relativa.startsWith(QLatin1String("mensajes/flota/")))
                continue;
            const QFileInfo info = it.fileInfo();
            entradas.insert(relativa, info.isSymLink()
                                          ? QByteArray("->") + info.symLinkTarget().toUtf8()
                                      : info.isDir() ? QByteArray("/")
                                                     : fuzz::leer(ruta));
        }
        return entradas;
    }

    /// Lets the recordings an input ordered end: at once, as the ports name no device; the
    /// queue is cancelled when they have not ended by the deadline.
    void esperarGrabaciones()
    {
        QElapsedTimer reloj;
        reloj.start();
        QCoreApplication::processEvents();
        while (cola->pendientes() > 0 && reloj.elapsed() < PlazoMs)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        if (cola->pendientes() > 0) {
            cola->cancelarTodo();
            reloj.restart();
            while (cola->pendientes() > 0 && reloj.elapsed() < PlazoMs)
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        }
        QCoreApplication::processEvents();
    }

    void comprobar()
    {
        const QHash<QString, QByteArray> ahoraFuera = fuera();
        if (ahoraFuera != fijos) {
            for (auto it = ahoraFuera.begin(); it != ahoraFuera.end(); ++it) {
                if (fijos.value(it.key()) != it.value())
                    std::fprintf(stderr, "escrito: %s\n", qPrintable(it.key()));
            }
            for (auto it = fijos.begin(); it != fijos.end(); ++it) {
                if (!ahoraFuera.contains(it.key()))
                    std::fprintf(stderr, "quitado: %s\n", qPrintable(it.key()));
            }
            fuzz::fallo("nada cambia fuera de mensajes/flota y servidor", __FILE__, __LINE__);
        }

        const QString rutaRecuerdo = QDir(carpeta).filePath(QStringLiteral("servidor/flota.json"));
        QJsonObject recuerdo;
        if (QFile::exists(rutaRecuerdo)) {
            const QJsonDocument doc = QJsonDocument::fromJson(fuzz::leer(rutaRecuerdo));
            COMPROBAR(doc.isObject());
            recuerdo = doc.object();
        }
        COMPROBAR(recuerdo.contains(QStringLiteral("programacion")) == planificador->deFlota());

        // Each stored message opens, and is the one the box remembers storing.
        const QDir flotaDir(QDir(carpeta).filePath(QStringLiteral("mensajes/flota")));
        QSet<QString> guardados;
        for (const QFileInfo &info : flotaDir.entryInfoList(QDir::AllEntries | QDir::Hidden |
                                                            QDir::System | QDir::NoDotAndDotDot)) {
            COMPROBAR(info.isFile() && !info.isSymLink());
            guardados.insert(info.fileName());
            const QPair<QString, QByteArray> clave{info.fileName(),
                                                   huella(fuzz::leer(info.absoluteFilePath()))};
            if (revisados.contains(clave))
                continue;
            const cli::MensajeRevisado r =
                cli::revisarMensaje(cli::Carpeta(carpeta), info.absoluteFilePath());
            if (!r.mensaje)
                std::fprintf(stderr, "%s no abre: %s\n", qPrintable(info.fileName()),
                             qPrintable(r.errores.join(QLatin1Char(' '))));
            COMPROBAR(r.mensaje.has_value());
            revisados.insert(clave);
        }
        const QStringList recordados = recuerdo.value(QStringLiteral("mensajes")).toObject().keys();
        COMPROBAR(QSet<QString>(recordados.begin(), recordados.end()) == guardados);
    }
};

Caja &cajaDePrueba()
{
    static int argc = 1;
    static char nombre[] = "fuzz_flota";
    static char *argv[] = {nombre, nullptr};
    static QCoreApplication app(argc, argv);
    static Caja caja;
    return caja;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    Caja &caja = cajaDePrueba();
    const QByteArray entrada = fuzz::bytes(data, size);
    const qsizetype fin = entrada.indexOf('\n');
    const QString tema = QString::fromUtf8(fin < 0 ? entrada : entrada.left(fin));
    const QByteArray carga = fin < 0 ? QByteArray() : entrada.mid(fin + 1);
    caja.flota->recibir(tema, carga);
    caja.esperarGrabaciones();
    caja.comprobar();
    return 0;
}
