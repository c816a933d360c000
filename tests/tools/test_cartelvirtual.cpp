#include "shared/render/DibujoCartel.h"
#include "sign/core/Reproduccion.h"
#include "tests/support/CartelDePrueba.h"
#include "tests/support/Esperar.h"
#include "tests/support/PseudoTerminal.h"
#include "tests/support/ScriptedMsgBox.h"
#include "tests/support/TestFiles.h"
#include "tools/cartel/forms/Ventana.h"

#include <QPlainTextEdit>
#include <QScreen>
#include <QScrollBar>
#include <QTextBlock>

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <map>
#include <memory>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace
{

constexpr int EsperaMemoria = 5000; // ms for the memory file after a completed recording

QByteArray bytes(std::initializer_list<int> valores)
{
    QByteArray lista;
    for (const int valor : valores)
        lista.append(char(valor));
    return lista;
}

QList<int> enteros(const QJsonValue &valor)
{
    QList<int> lista;
    for (const QJsonValue &v : valor.toArray())
        lista << v.toInt(-999);
    return lista;
}

/// Every entry under `carpeta`, relative to it, for before-and-after comparisons.
QStringList contenido(const QString &carpeta)
{
    QStringList lista;
    QDirIterator it(carpeta, QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        lista << QDir(carpeta).relativeFilePath(it.next());
    lista.sort();
    return lista;
}

QJsonObject leerJson(const QString &archivo)
{
    QFile file(archivo);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

/// A recording with every kind of paragraph: columns with an effect, the message separator,
/// a turnero number and an unclosed last run.
const QByteArray kDatos = bytes({126, 9,   128, 211, 9,   126, 201, // columns and Parpadea
                                 127, 201, 209, 65,  201,           // the separator inside
                                 62,  65,  62,  208, 201,           // a turnero number
                                 7,   0,   150});                   // never closed
const QByteArray kCierre = bytes({201, 210, 197});

/// The environment of a process that has no display to show a window on.
QProcessEnvironment sinPantalla()
{
    QProcessEnvironment variables = QProcessEnvironment::systemEnvironment();
    for (const char *nombre : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        variables.remove(QString::fromLatin1(nombre));
    return variables;
}

/// The displays of a pass in order, a run of the same display once: columns separated by
/// commas, "." for a dark one, lit ones in hexadecimal; displays separated by spaces.
QString pelicula(const QList<sign::Cuadro> &cuadros)
{
    QStringList pantallas;
    for (const sign::Cuadro &cuadro : cuadros) {
        QStringList columnas;
        for (const char c : cuadro.columnas)
            columnas << (quint8(c) == 128 ? QStringLiteral(".") : QString::number(quint8(c), 16));
        const QString pantalla = columnas.join(QLatin1Char(','));
        if (pantallas.isEmpty() || pantallas.last() != pantalla)
            pantallas << pantalla;
    }
    return pantallas.join(QLatin1Char(' '));
}

/// Bytes sent one at a time to a sign of its own, in a temporary folder of its own with its
/// memory in memoria.json, and what came back.
struct Intercambio {
    QTemporaryDir dir;
    QString memoria = dir.filePath(QStringLiteral("memoria.json"));
    std::unique_ptr<CartelDePrueba> cartel;
    QString error; ///< why the sign did not start; empty when it did
    QList<int> vistas;
    QByteArray sobrante;
};

/// The exchanges of a table's rows (or of a test's parts), made side by side, each on a thread
/// of its own, the first time one of them is asked for. Each waits a while for every answer
/// that must not come and for anything more after its last byte; side by side, those waits
/// pass together.
class IntercambiosALaVez
{
public:
    /// The exchange named `nombre`: a sign started with `opciones` and --memoria, and each of
    /// `enviados` sent to it, the answer awaited only briefly where `esperadas` says none comes.
    void agregar(const QString &nombre, const QStringList &opciones, const QByteArray &enviados,
                 const QList<bool> &esperadas = {})
    {
        m_pendientes.append({nombre, opciones, enviados, esperadas});
    }

    Intercambio &de(const QString &nombre)
    {
        if (!m_hechos)
            intercambiarTodos();
        return *m_intercambios.at(nombre);
    }
    /// The exchange of the row being run.
    Intercambio &actual() { return de(QString::fromUtf8(QTest::currentDataTag())); }

private:
    struct Pendiente {
        QString nombre;
        QStringList opciones;
        QByteArray enviados;
        QList<bool> esperadas;
    };

    void intercambiarTodos()
    {
        m_hechos = true;
        for (const Pendiente &p : m_pendientes) {
            auto x = std::make_unique<Intercambio>();
            x->cartel = std::make_unique<CartelDePrueba>(
                CartelDePrueba::Manual, x->dir.path(),
                p.opciones + QStringList{QStringLiteral("--memoria"), x->memoria});
            x->cartel->arrancar();
            m_intercambios[p.nombre] = std::move(x);
        }
        std::vector<std::thread> hilos;
        for (const Pendiente &p : m_pendientes) {
            Intercambio &x = *m_intercambios.at(p.nombre);
            x.error = x.cartel->abrir();
            if (!x.error.isEmpty())
                continue;
            hilos.emplace_back([&x, &p] {
                for (qsizetype i = 0; i < p.enviados.size(); ++i)
                    x.vistas << x.cartel->intercambiar(quint8(p.enviados[i]),
                                                       p.esperadas.value(i, true));
                x.sobrante = x.cartel->sobrante();
            });
        }
        for (std::thread &hilo : hilos)
            hilo.join();
    }

    QList<Pendiente> m_pendientes;
    std::map<QString, std::unique_ptr<Intercambio>> m_intercambios;
    bool m_hechos = false;
};

/// A sign started with options it refuses, in a temporary folder of its own (with a COM3 entry
/// of someone else's where asked), and what that folder held before.
struct Rechazo {
    QTemporaryDir dir;
    QStringList antes;
    QProcess proceso;
};

/// The refusals of a table's rows, the signs all started at once the first time a row asks for
/// its own: each only starts and ends.
class RechazosALaVez
{
public:
    void agregar(const QString &fila, const QStringList &opciones, bool conCom3)
    {
        m_pendientes.append({fila, opciones, conCom3});
    }

    /// The refusal of the row being run; its sign has ended unless it outlasted the wait.
    Rechazo &actual()
    {
        if (!m_hechos) {
            m_hechos = true;
            for (const Pendiente &p : m_pendientes) {
                auto r = std::make_unique<Rechazo>();
                if (p.conCom3) {
                    QDir(r->dir.path()).mkdir(QStringLiteral("puertos"));
                    QFile::link(QStringLiteral("/dev/null"), r->dir.filePath("puertos/COM3"));
                }
                r->antes = contenido(r->dir.path());
                r->proceso.start(QStringLiteral(CARTEL_VIRTUAL),
                                 QStringList{QStringLiteral("--carpeta"), r->dir.path(),
                                             QStringLiteral("--sin-ventana")} +
                                     p.opciones);
                m_rechazos[p.fila] = std::move(r);
            }
            for (auto &[fila, r] : m_rechazos)
                r->proceso.waitForFinished(CartelDePrueba::EsperaInicio);
        }
        return *m_rechazos.at(QString::fromUtf8(QTest::currentDataTag()));
    }

private:
    struct Pendiente {
        QString fila;
        QStringList opciones;
        bool conCom3;
    };
    QList<Pendiente> m_pendientes;
    std::map<QString, std::unique_ptr<Rechazo>> m_rechazos;
    bool m_hechos = false;
};

/// How long the display `pantalla` (as pelicula() writes it) stays the first time it shows.
int estadia(const QList<sign::Cuadro> &cuadros, const QString &pantalla)
{
    int ms = 0;
    for (const sign::Cuadro &cuadro : cuadros) {
        if (pelicula({cuadro}) == pantalla)
            ms += cuadro.ms;
        else if (ms > 0)
            break;
    }
    return ms;
}

} // namespace

class TestCartelVirtual : public QObject
{
    Q_OBJECT

    /// Records `datos` through a fresh sign and leaves the memory in `memoria`.
    void grabar(const QString &carpeta, const QString &memoria, const QByteArray &datos)
    {
        CartelDePrueba cartel(CartelDePrueba::Manual, carpeta,
                              {QStringLiteral("--memoria"), memoria});
        const QString error = cartel.iniciar();
        QVERIFY2(error.isEmpty(), qPrintable(error));
        for (const char byte : bytes({195, 2}) + datos + kCierre)
            QVERIFY(cartel.intercambiar(quint8(byte)) >= 0);
        // The memory is written once the recording completes, before the sign is stopped.
        ESPERAR_VERIFY(QFile::exists(memoria), EsperaMemoria);
        QVERIFY(cartel.detener());
    }

    /// The answers of the sign that got the bytes 3 to 122 one at a time (in its resting
    /// state, each is echoed); they are what its memory says it sent.
    void respuestasA(Intercambio &x, QList<int> &vistas)
    {
        QVERIFY2(x.error.isEmpty(), qPrintable(x.error));
        QCOMPARE(x.sobrante, QByteArray());
        QVERIFY2(x.cartel->detener(), qPrintable(x.cartel->errores()));
        QCOMPARE(enteros(leerJson(x.memoria)[QStringLiteral("respuestas")]), x.vistas);
        vistas = x.vistas;
    }

    IntercambiosALaVez m_respuestas;
    RechazosALaVez m_rechazos;

private Q_SLOTS:
    void respuestas_data()
    {
        QTest::addColumn<QByteArray>("enviados");
        QTest::addColumn<QList<int>>("respuestas");
        QTest::addColumn<int>("grabaciones");
        QTest::addColumn<bool>("completa");
        QTest::addColumn<QByteArray>("datos");
        QTest::addColumn<bool>("seCorta");
        // A row, and its exchange with a sign started with `opciones`: the answer to a byte is
        // awaited only briefly where the row says none comes.
        const auto fila = [this](const char *nombre, const QStringList &opciones,
                                 const QByteArray &enviados,
                                 const QList<int> &respuestas) -> QTestData & {
            QList<bool> esperadas;
            for (const int r : respuestas)
                esperadas << (r >= 0);
            m_respuestas.agregar(QString::fromUtf8(nombre), opciones, enviados, esperadas);
            return QTest::newRow(nombre) << enviados << respuestas;
        };

        fila("sesión normal", QStringList(), bytes({195, 1, 195, 2, 65, 128, 201, 201, 210, 197}),
             QList<int>{196, 90, 196, 196, 65, 128, 201, 201, 210, 196})
            << 1 << true << bytes({65, 128, 201}) << false;
        fila("en reposo, eco; 197 no cierra nada", QStringList(), bytes({7, 65, 2, 1, 197, 0}),
             QList<int>{7, 65, 2, 1, 197, 0})
            << 0 << false << QByteArray() << false;
        fila("atento, otro byte vuelve al reposo", QStringList(), bytes({195, 3, 2, 195, 195, 1}),
             QList<int>{196, 3, 2, 196, 196, 90})
            << 0 << false << QByteArray() << false;
        fila("fin sin cierre 201 210; 210 suelto es dato", QStringList(),
             bytes({195, 2, 65, 210, 197}), QList<int>{196, 196, 65, 210, 196})
            << 1 << true << bytes({65, 210}) << false;
        fila("la atención interrumpe la grabación", QStringList(), bytes({195, 2, 65, 195, 1}),
             QList<int>{196, 196, 65, 196, 90})
            << 1 << false << bytes({65}) << false;
        fila("otra grabación vacía la memoria", QStringList(),
             bytes({195, 2, 65, 201, 210, 197, 195, 2, 66, 197}),
             QList<int>{196, 196, 65, 201, 210, 196, 196, 196, 66, 196})
            << 2 << true << bytes({66}) << false;
        fila("--modelo", QStringList{QStringLiteral("--modelo"), QStringLiteral("77")},
             bytes({195, 1}), QList<int>{196, 77})
            << 0 << false << QByteArray() << false;
        fila("--rechazar-inicio", QStringList{QStringLiteral("--rechazar-inicio")},
             bytes({195, 2, 65, 197}), QList<int>{196, 21, 65, 197})
            << 0 << false << QByteArray() << false;
        fila("--mudo-desde", QStringList{QStringLiteral("--mudo-desde"), QStringLiteral("3")},
             bytes({195, 2, 65, 197}), QList<int>{196, 196, -1, -1})
            << 1 << true << bytes({65}) << false;
        fila("--sin-respuesta", QStringList{QStringLiteral("--sin-respuesta"), QStringLiteral("3")},
             bytes({195, 2, 65, 66}), QList<int>{196, 196, -1, 66})
            << 1 << false << bytes({65, 66}) << false;
        fila("--eco-erroneo", QStringList{QStringLiteral("--eco-erroneo"), QStringLiteral("3")},
             bytes({195, 2, 73, 73}), QList<int>{196, 196, 72, 73})
            << 1 << false << bytes({73, 73}) << false;
        fila("--eco-erroneo da la vuelta en 0",
             QStringList{QStringLiteral("--eco-erroneo"), QStringLiteral("1")}, bytes({0, 0}),
             QList<int>{255, 0})
            << 0 << false << QByteArray() << false;
        fila("--cortar-en", QStringList{QStringLiteral("--cortar-en"), QStringLiteral("4")},
             bytes({195, 2, 65, 66}), QList<int>{196, 196, 65, -1})
            << 1 << false << bytes({65}) << true;
    }

    void respuestas()
    {
        QFETCH(QByteArray, enviados);
        QFETCH(QList<int>, respuestas);
        QFETCH(int, grabaciones);
        QFETCH(bool, completa);
        QFETCH(QByteArray, datos);
        QFETCH(bool, seCorta);

        Intercambio &x = m_respuestas.actual();
        QVERIFY2(x.error.isEmpty(), qPrintable(x.error));
        CartelDePrueba &cartel = *x.cartel;
        const QString &memoria = x.memoria;
        QCOMPARE(x.vistas, respuestas);
        QCOMPARE(x.sobrante, QByteArray());

        if (seCorta) {
            // The sign ends by itself and takes its link along.
            QVERIFY2(cartel.esperarFin(), qPrintable(cartel.errores()));
            QVERIFY(!QFileInfo(cartel.enlace).isSymLink());
        } else {
            QVERIFY2(cartel.detener(), qPrintable(cartel.errores()));
        }

        const QJsonObject json = leerJson(memoria);
        QCOMPARE(enteros(json[QStringLiteral("recibidos")]), enteros(enviados));
        QCOMPARE(enteros(json[QStringLiteral("respuestas")]), respuestas);
        QCOMPARE(json[QStringLiteral("grabaciones")].toInt(-1), grabaciones);
        QCOMPARE(json[QStringLiteral("completa")].toBool(!completa), completa);
        QCOMPARE(enteros(json[QStringLiteral("datos")]), enteros(datos));
    }

    void parrafos()
    {
        QTemporaryDir dir;
        const QString memoria = dir.filePath(QStringLiteral("memoria.json"));
        grabar(dir.path(), memoria, kDatos);
        if (QTest::currentTestFailed())
            return;

        const QJsonObject json = leerJson(memoria);
        QCOMPARE(enteros(json[QStringLiteral("datos")]), enteros(kDatos));
        const auto esperado = QJsonDocument::fromJson(R"([
            {"columnas": [126, 9, 128, 9, 126], "numero": false,
             "elementos": [{"columna": 126}, {"columna": 9}, {"columna": 128},
                           {"efecto": 211, "nombre": "Parpadea"},
                           {"columna": 9}, {"columna": 126}]},
            {"columnas": [127, 65], "numero": false,
             "elementos": [{"columna": 127}, {"efecto": 209, "nombre": "Separa Msj."},
                           {"columna": 65}]},
            {"columnas": [62, 65, 62], "numero": true,
             "elementos": [{"columna": 62}, {"columna": 65}, {"columna": 62},
                           {"efecto": 208, "nombre": "Fin de número"}]},
            {"columnas": [7], "numero": false,
             "elementos": [{"columna": 7}, {"efecto": 0, "nombre": "Efecto desconocido"},
                           {"efecto": 150, "nombre": "Desconocido 150"}]}
        ])");
        QVERIFY(esperado.isArray());
        QCOMPARE(QJsonDocument(json[QStringLiteral("parrafos")].toArray()).toJson(),
                 esperado.toJson());
    }

    void memoriaTexto()
    {
        QTemporaryDir dir;
        const QString memoria = dir.filePath(QStringLiteral("memoria.txt"));
        grabar(dir.path(), memoria, bytes({126, 9, 128, 211, 9, 126, 201, 62, 65, 62, 208, 201}));
        if (QTest::currentTestFailed())
            return;

        QFile file(memoria);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QStringList lineas = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
        const QStringList esperadas = {
            QStringLiteral("Memoria del cartel virtual"),
            QStringLiteral("Grabaciones: 1"),
            QStringLiteral("Completa: sí"),
            QStringLiteral("Bytes recibidos: 17"),
            QStringLiteral("Bytes de datos: 12"),
            QString(),
            QStringLiteral("Párrafo 1 (5 columnas)"),
            QStringLiteral("  .#.|#."),
            QStringLiteral("  #..|.#"),
            QStringLiteral("  #..|.#"),
            QStringLiteral("  ##.|##"),
            QStringLiteral("  #..|.#"),
            QStringLiteral("  #..|.#"),
            QStringLiteral("  #..|.#"),
            QStringLiteral("  Efectos: Parpadea"),
            QString(),
            QStringLiteral("Párrafo 2 (3 columnas, número de turnero)"),
            QStringLiteral("  .#.|"),
            QStringLiteral("  #.#|"),
            QStringLiteral("  #.#|"),
            QStringLiteral("  #.#|"),
            QStringLiteral("  #.#|"),
            QStringLiteral("  #.#|"),
            QStringLiteral("  .#.|"),
            QStringLiteral("  Efectos: Fin de número"),
            QString(),
        };
        QCOMPARE(lineas, esperadas);
    }

    void limpieza_data()
    {
        QTest::addColumn<int>("senal");
        QTest::addColumn<bool>("puertosExistia");

        QTest::newRow("SIGTERM, carpeta puertos nueva") << int(SIGTERM) << false;
        QTest::newRow("SIGINT, carpeta puertos existente") << int(SIGINT) << true;
        QTest::newRow("SIGHUP, carpeta puertos nueva") << int(SIGHUP) << false;
    }

    void limpieza()
    {
        QFETCH(int, senal);
        QFETCH(bool, puertosExistia);

        QTemporaryDir dir;
        const QString puertos = dir.filePath(QStringLiteral("puertos"));
        if (puertosExistia) {
            // A dangling link still holds its number.
            QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("puertos")));
            QVERIFY(QFile::link(QStringLiteral("/nonexistent/tty"), puertos + "/COM1"));
        }
        const QString memoria = dir.filePath(QStringLiteral("memoria.json"));
        CartelDePrueba cartel(CartelDePrueba::Manual, dir.path(),
                              {QStringLiteral("--memoria"), memoria});
        const QString error = cartel.iniciar();
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QCOMPARE(cartel.puerto, puertosExistia ? 2 : 1);
        QCOMPARE(QFileInfo(cartel.enlace).symLinkTarget(), cartel.dispositivo);
        // Beside its link, the marker that tells its link from one a user made.
        const QString marca = puertos + QStringLiteral("/.COM%1.cartel-virtual").arg(cartel.puerto);
        QFile archivoMarca(marca);
        QVERIFY(archivoMarca.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(archivoMarca.readAll()),
                 QStringLiteral("%1\n%2\n").arg(cartel.pid()).arg(cartel.dispositivo));
        QCOMPARE(cartel.intercambiar(195), 196);

        QVERIFY2(cartel.detener(senal), qPrintable(cartel.errores()));
        QVERIFY(!QFileInfo::exists(marca));
        QVERIFY(!QFileInfo(cartel.enlace).isSymLink());
        QCOMPARE(QFileInfo(puertos).isDir(), puertosExistia);
        if (puertosExistia)
            QCOMPARE(contenido(puertos), QStringList{QStringLiteral("COM1")});
        QCOMPARE(enteros(leerJson(memoria)[QStringLiteral("recibidos")]), QList<int>{195});
    }

    // A link with a mark beside it, as a sign leaves them when it is killed: the mark names a
    // process, and the link points at a pseudo-terminal someone else now holds. The number is
    // taken again when that process is gone or is not a virtual sign; a live sign keeps it.
    void enlaceConMarca_data()
    {
        QTest::addColumn<QString>("quien");
        QTest::addColumn<bool>("conPuerto");
        QTest::addColumn<bool>("reemplazado");
        QTest::newRow("su proceso terminó, --puerto 6") << "terminado" << true << true;
        QTest::newRow("su proceso terminó, el número más bajo") << "terminado" << false << true;
        QTest::newRow("su proceso no es un cartel virtual") << "otro" << true << true;
        QTest::newRow("su proceso es un cartel virtual en marcha") << "cartel" << true << false;
    }
    void enlaceConMarca()
    {
        QFETCH(QString, quien);
        QFETCH(bool, conPuerto);
        QFETCH(bool, reemplazado);

        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("puertos")));
        const int numero = conPuerto ? 6 : 1;
        const QString enlace = dir.filePath(QStringLiteral("puertos/COM%1").arg(numero));
        const QString marca =
            dir.filePath(QStringLiteral("puertos/.COM%1.cartel-virtual").arg(numero));
        PseudoTerminal ajena(enlace);
        QVERIFY(ajena.ok());
        const QString ajenaDispositivo = QFileInfo(enlace).symLinkTarget();

        QTemporaryDir otraCarpeta;
        std::unique_ptr<CartelDePrueba> vivo;
        qint64 pid = QCoreApplication::applicationPid();
        if (quien == QLatin1String("terminado")) {
            QProcess terminado;
            terminado.start(QStringLiteral("true"), QStringList());
            QVERIFY(terminado.waitForStarted());
            pid = terminado.processId();
            QVERIFY(terminado.waitForFinished());
        } else if (quien == QLatin1String("cartel")) {
            vivo = std::make_unique<CartelDePrueba>(otraCarpeta.path(), QStringList(), 1);
            QVERIFY(vivo->listo());
            pid = vivo->pid();
        }
        const QByteArray textoMarca =
            QByteArray::number(pid) + '\n' + QFile::encodeName(ajenaDispositivo) + '\n';
        QVERIFY(writeBytes(marca, textoMarca));

        QStringList opciones{QStringLiteral("--memoria"), dir.filePath(QStringLiteral("m.json"))};
        if (conPuerto)
            opciones << QStringLiteral("--puerto") << QString::number(numero);
        CartelDePrueba cartel(CartelDePrueba::Manual, dir.path(), opciones);
        const QString error = cartel.iniciar();
        if (!reemplazado) {
            // The error names what it read of the sign's error output.
            QVERIFY2(error.contains(QStringLiteral("el puerto COM6 ya existe")), qPrintable(error));
            QVERIFY(!cartel.esperarFin());
            QCOMPARE(QFileInfo(enlace).symLinkTarget(), ajenaDispositivo);
            QFile intacta(marca);
            QVERIFY(intacta.open(QIODevice::ReadOnly));
            QCOMPARE(intacta.readAll(), textoMarca);
            return;
        }
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QCOMPARE(cartel.puerto, numero);
        QCOMPARE(QFileInfo(enlace).symLinkTarget(), cartel.dispositivo);
        QFile nueva(marca);
        QVERIFY(nueva.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(nueva.readAll()),
                 QStringLiteral("%1\n%2\n").arg(cartel.pid()).arg(cartel.dispositivo));
        QCOMPARE(cartel.intercambiar(195), 196);
        QVERIFY2(cartel.detener(), qPrintable(cartel.errores()));
        QVERIFY(!QFileInfo(enlace).isSymLink());
        QVERIFY(!QFileInfo::exists(marca));
    }

    void opcionesInvalidas_data()
    {
        QTest::addColumn<bool>("conCom3");

        // A row, and its sign started with `args`.
        const auto fila = [this](const char *nombre, std::initializer_list<const char *> args,
                                 bool conCom3 = false) {
            QStringList lista;
            for (const char *arg : args)
                lista << QString::fromUtf8(arg);
            m_rechazos.agregar(QString::fromUtf8(nombre), lista, conCom3);
            QTest::newRow(nombre) << conCom3;
        };
        fila("--puerto 0", {"--puerto", "0"});
        fila("--puerto 256", {"--puerto", "256"});
        fila("--puerto no numérico", {"--puerto", "tres"});
        // Numbers are read as the command line reads them: digits alone.
        fila("--puerto con un espacio", {"--puerto", " 5"});
        fila("--puerto con signo", {"--puerto", "+5"});
        fila("--semilla con un espacio", {"--ruido", "3", "--semilla", "7 "});
        fila("--puerto ocupado", {"--puerto", "3"}, true);
        fila("--modelo 256", {"--modelo", "256"});
        fila("--mudo-desde 0", {"--mudo-desde", "0"});
        fila("--cortar-en negativo", {"--cortar-en", "-2"});
        fila("--formato desconocido", {"--formato", "xml"});
        fila("opción desconocida", {"--rapido"});
        fila("falta el valor", {"--eco-erroneo"});
        fila("argumento suelto", {"COM1"});
        fila("carpeta inexistente", {"--carpeta", "/nonexistent/cartel"});
        fila("carpeta de la memoria inexistente", {"--memoria", "/nonexistent/dir/m.json"});
        fila("--ancho 7", {"--ancho", "7"});
        fila("--ancho 257", {"--ancho", "257"});
        fila("carpeta de la imagen inexistente", {"--imagen", "/nonexistent/dir/m.png"});
        fila("--cargar inexistente", {"--cargar", "/nonexistent/m.json"});
        fila("--cargar que no es json", {"--cargar", TEST_DATA_DIR "/test_cartelvirtual.cpp"});
        fila("--demora negativa", {"--demora", "-1"});
        fila("--demora 60001", {"--demora", "60001"});
        fila("--demora no numérica", {"--demora", "poco"});
        fila("--ruido 0", {"--ruido", "0"});
        fila("--semilla sin --ruido", {"--semilla", "3"});
        fila("--semilla negativa", {"--ruido", "3", "--semilla", "-1"});
        fila("--caida-en 0", {"--caida-en", "0"});
        fila("--vuelve-tras sin --caida-en", {"--vuelve-tras", "100"});
        fila("--vuelve-tras 60001", {"--caida-en", "3", "--vuelve-tras", "60001"});
    }

    void opcionesInvalidas()
    {
        QFETCH(bool, conCom3);

        Rechazo &r = m_rechazos.actual();
        if (conCom3)
            QVERIFY(QFileInfo(r.dir.filePath("puertos/COM3")).isSymLink());
        QProcess &proceso = r.proceso;
        QCOMPARE(proceso.state(), QProcess::NotRunning);
        QCOMPARE(proceso.exitStatus(), QProcess::NormalExit);
        QCOMPARE(proceso.exitCode(), 2);
        QVERIFY(proceso.readAllStandardOutput().isEmpty());
        QVERIFY(!proceso.readAllStandardError().trimmed().isEmpty());
        QCOMPARE(contenido(r.dir.path()), r.antes);
    }

    void ayuda_data()
    {
        QTest::addColumn<QString>("opcion");
        QTest::newRow("--help") << QStringLiteral("--help");
        QTest::newRow("-h") << QStringLiteral("-h");
    }

    void ayuda()
    {
        QFETCH(QString, opcion);
        QProcess proceso;
        proceso.start(QStringLiteral(CARTEL_VIRTUAL), {opcion, QStringLiteral("--sin-ventana")});
        QVERIFY(proceso.waitForFinished(CartelDePrueba::EsperaInicio));
        QCOMPARE(proceso.exitCode(), 0);
        const QString texto = QString::fromUtf8(proceso.readAllStandardOutput());
        for (const char *parte : {"--carpeta",
                                  "--puerto",
                                  "--velocidad",
                                  "--memoria",
                                  "--formato",
                                  "--modelo",
                                  "--rechazar-inicio",
                                  "--mudo-desde",
                                  "--sin-respuesta",
                                  "--eco-erroneo",
                                  "--cortar-en",
                                  "--caida-en",
                                  "--vuelve-tras",
                                  "--demora",
                                  "--ruido",
                                  "--semilla",
                                  "--sin-ventana",
                                  "--ancho",
                                  "--imagen",
                                  "--cargar",
                                  "Cartel virtual — COM<n>",
                                  "196",
                                  "recibidos",
                                  "respuestas",
                                  "grabaciones",
                                  "completa",
                                  "datos",
                                  "parrafos",
                                  "Párrafo N (M columnas)"})
            QVERIFY2(texto.contains(QString::fromUtf8(parte)), parte);
    }

    void imagen_data()
    {
        QTest::addColumn<QByteArray>("datos");
        QTest::addColumn<bool>("ventana");

        QTest::newRow("columnas, sin ventana")
            << bytes({126, 9, 9, 9, 126, 128, 65, 127, 65, 201}) << false;
        QTest::newRow("efectos, separador, número, sin ventana") << kDatos << false;
        QTest::newRow("cada efecto, con ventana")
            << bytes({65, 200, 127, 202, 203, 201, 204, 205, 206, 207, 211, 212, 201, 209, 9, 201})
            << true;
        QTest::newRow("memoria vacía, con ventana") << QByteArray() << true;
    }

    void imagen()
    {
        QFETCH(QByteArray, datos);
        QFETCH(bool, ventana);

        QTemporaryDir dir;
        const QString imagen = dir.filePath(QStringLiteral("cartel.png"));
        const QString memoria = dir.filePath(QStringLiteral("memoria.json"));
        CartelDePrueba cartel(
            CartelDePrueba::Manual, dir.path(),
            {QStringLiteral("--imagen"), imagen, QStringLiteral("--memoria"), memoria}, ventana);
        if (ventana) {
            // The window on Qt's offscreen platform: it must need no display at all.
            QProcessEnvironment variables = sinPantalla();
            variables.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
            cartel.entorno(variables);
        }
        const QString error = cartel.iniciar();
        QVERIFY2(error.isEmpty(), qPrintable(error));

        // Each completed recording replaces the picture of the one before.
        for (const QByteArray &grabacion : {bytes({1, 2, 3, 201}), datos}) {
            for (const char byte : bytes({195, 2}) + grabacion + kCierre)
                QVERIFY(cartel.intercambiar(quint8(byte)) >= 0);
            ESPERAR_COMPARE(QImage(imagen), shared::dibujarCartel(grabacion), EsperaMemoria);
        }
        QCOMPARE(QImageReader(imagen).format(), QByteArray("png"));

        const bool bien = cartel.detener();
        const QString errores = cartel.errores();
        QVERIFY2(bien, qPrintable(errores));
        QVERIFY2(!errores.contains(QStringLiteral("sin ventana")), qPrintable(errores));
        // No temporary file and no link are left behind.
        QCOMPARE(contenido(dir.path()),
                 (QStringList{QStringLiteral("cartel.png"), QStringLiteral("memoria.json")}));
    }

    void sinPantallaSigueSinVentana()
    {
        QTemporaryDir dir;
        CartelDePrueba cartel(CartelDePrueba::Manual, dir.path(), {}, true);
        cartel.entorno(sinPantalla());
        const QString error = cartel.iniciar();
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QCOMPARE(cartel.intercambiar(195), 196);
        QVERIFY(cartel.detener());
        QVERIFY(!QFileInfo(cartel.enlace).isSymLink());
        const QString errores = cartel.errores();
        QVERIFY2(errores.contains(QStringLiteral("sigue sin ventana")), qPrintable(errores));
    }

    void cargar()
    {
        QTemporaryDir dir;
        const QString guardada = dir.filePath(QStringLiteral("guardada.json"));
        grabar(dir.path(), guardada, kDatos);
        if (QTest::currentTestFailed())
            return;

        const QString memoria = dir.filePath(QStringLiteral("memoria.json"));
        CartelDePrueba cartel(
            CartelDePrueba::Manual, dir.path(),
            {QStringLiteral("--cargar"), guardada, QStringLiteral("--memoria"), memoria});
        const QString error = cartel.iniciar();
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QVERIFY2(cartel.detener(), qPrintable(cartel.errores()));

        // The sign starts holding what it held then; nothing was recorded in this session.
        const QJsonObject json = leerJson(memoria);
        QCOMPARE(enteros(json[QStringLiteral("datos")]), enteros(kDatos));
        QCOMPARE(json[QStringLiteral("completa")].toBool(false), true);
        QCOMPARE(json[QStringLiteral("grabaciones")].toInt(-1), 0);
        QCOMPARE(json[QStringLiteral("parrafos")], leerJson(guardada)[QStringLiteral("parrafos")]);
    }

    // How the window plays a memory, on a display three columns wide.
    void reproduccion_data()
    {
        QTest::addColumn<QByteArray>("datos");
        QTest::addColumn<QString>("pelicula");
        QTest::addColumn<QString>("quieta"); ///< a display that must stay a while
        QTest::addColumn<int>("minimo");     ///< ms it stays at least

        const QString pasa = QStringLiteral(".,.,1 .,1,2 1,2,. 2,.,. .,.,.");
        QTest::newRow("entra por la derecha, sale por la izquierda")
            << bytes({1, 2}) << pasa << QString() << 0;
        QTest::newRow("0, 208 y 210 no se ven")
            << bytes({1, 0, 208, 210, 2}) << pasa << QString() << 0;
        QTest::newRow("Pausa larga") << bytes({1, 2, 200}) << pasa << ".,1,2" << 1500;
        QTest::newRow("Pausa corta") << bytes({1, 2, 212}) << pasa << ".,1,2" << 500;
        QTest::newRow("Detenido") << bytes({1, 2, 206}) << pasa << ".,1,2" << 1000;
        QTest::newRow("Parpadea")
            << bytes({1, 2, 211})
            << ".,.,1 .,1,2 .,.,. .,1,2 .,.,. .,1,2 .,.,. .,1,2 1,2,. 2,.,. .,.,." << QString()
            << 0;
        QTest::newRow("Apagado") << bytes({1, 2, 207}) << ".,.,1 .,1,2 .,.,. 1,2,. 2,.,. .,.,."
                                 << ".,.,." << 800;
        QTest::newRow("Barrido izq.")
            << bytes({1, 2, 202, 4}) << ".,.,1 .,1,2 .,1,. .,.,. .,.,4 .,4,. 4,.,. .,.,."
            << QString() << 0;
        QTest::newRow("Sale x der.")
            << bytes({1, 2, 203, 4}) << ".,.,1 .,1,2 .,.,1 .,.,. .,.,4 .,4,. 4,.,. .,.,."
            << QString() << 0;
        QTest::newRow("Desaparece")
            << bytes({1, 2, 204, 4}) << ".,.,1 .,1,2 .,.,. .,.,4 .,4,. 4,.,. .,.,." << QString()
            << 0;
        QTest::newRow("Sale x abajo")
            << bytes({1, 2, 205}) << ".,.,1 .,1,2 .,2,4 .,4,8 .,8,10 .,10,20 .,20,40 .,40,. .,.,."
            << QString() << 0;
        QTest::newRow("fin de párrafo: sale antes de que entre el siguiente")
            << bytes({1, 201, 2}) << ".,.,1 .,1,. 1,.,. .,.,. .,.,2 .,2,. 2,.,. .,.,." << QString()
            << 0;
        QTest::newRow("separador de mensajes")
            << bytes({1, 201, 209, 2}) << ".,.,1 .,1,. 1,.,. .,.,. .,.,2 .,2,. 2,.,. .,.,."
            << ".,.,." << 800;
        QTest::newRow("memoria vacía") << QByteArray() << ".,.,." << QString() << 0;
    }

    void reproduccion()
    {
        QFETCH(QByteArray, datos);
        QFETCH(QString, pelicula);
        QFETCH(QString, quieta);
        QFETCH(int, minimo);

        const QList<sign::Cuadro> cuadros = sign::reproducir(datos, 3);
        QCOMPARE(::pelicula(cuadros), pelicula);
        for (const sign::Cuadro &cuadro : cuadros) {
            QCOMPARE(cuadro.columnas.size(), 3);
            QVERIFY(cuadro.ms > 0);
        }
        if (!quieta.isEmpty())
            QVERIFY2(estadia(cuadros, quieta) >= minimo,
                     qPrintable(QString::number(estadia(cuadros, quieta))));
    }

    void demora_data()
    {
        QTest::addColumn<bool>("velocidad");
        QTest::newRow("--demora") << false;
        QTest::newRow("--demora con --velocidad") << true;
    }

    // Each answer leaves no sooner than the delay after its byte, and the answers keep the
    // order of their bytes when the bytes come faster than the answers.
    void demora()
    {
        QFETCH(bool, velocidad);
        constexpr int Demora = 100;
        // One byte and its answer on the wire: 20 bits at 9600 baud, rounded up.
        const qint64 linea = velocidad ? (20LL * 1'000'000'000LL + 9599) / 9600 : 0;

        QTemporaryDir dir;
        const QString tiempos = dir.filePath(QStringLiteral("tiempos.txt"));
        QStringList opciones{QStringLiteral("--demora"), QString::number(Demora),
                             QStringLiteral("--tiempos"), tiempos};
        if (velocidad)
            opciones << QStringLiteral("--velocidad");
        CartelDePrueba cartel(CartelDePrueba::Manual, dir.path(), opciones);
        const QString error = cartel.iniciar();
        QVERIFY2(error.isEmpty(), qPrintable(error));

        QElapsedTimer reloj;
        reloj.start();
        QVERIFY(cartel.enviar(bytes({195, 1, 7})));
        QList<int> vistas{cartel.recibir(Demora + CartelDePrueba::EsperaRespuesta)};
        const qint64 primera = reloj.elapsed();
        for (int i = 0; i < 2; ++i)
            vistas << cartel.recibir(Demora + CartelDePrueba::EsperaRespuesta);
        QCOMPARE(vistas, (QList<int>{196, 90, 7}));
        QVERIFY2(primera >= Demora, qPrintable(QString::number(primera)));
        QVERIFY2(cartel.detener(), qPrintable(cartel.errores()));

        // The sign's own clock: arrival and departure of each answer, in nanoseconds.
        QFile archivo(tiempos);
        QVERIFY(archivo.open(QIODevice::ReadOnly));
        const QList<QByteArray> lineas = archivo.readAll().trimmed().split('\n');
        QCOMPARE(lineas.size(), 3);
        qint64 salidaAnterior = 0;
        for (const QByteArray &l : lineas) {
            const QList<QByteArray> campos = l.split(' ');
            QCOMPARE(campos.size(), 2);
            const qint64 llegada = campos[0].toLongLong();
            const qint64 salida = campos[1].toLongLong();
            QVERIFY2(salida - llegada >= Demora * 1'000'000LL + linea, l.constData());
            QVERIFY2(salida >= salidaAnterior, l.constData());
            salidaAnterior = salida;
        }
    }

    // At line speed the sign sleeps between bytes and still keeps the line's pace: one by one
    // and in a burst, every answer comes, in the order of its bytes, and by the sign's own
    // clock none leaves before 20/9600 s after its byte, nor, in a burst, before each answer
    // ahead of it has had its own 20/9600 s. The first exchanges teach the sign how late its
    // wake-ups come, so the burst is answered by a sign that asks to be woken early.
    void velocidad()
    {
        // One byte and its answer on the wire: 20 bits at 9600 baud, rounded up.
        constexpr qint64 Linea = (20LL * 1'000'000'000LL + 9599) / 9600;
        constexpr int UnoAUno = 40;
        constexpr int Rafaga = 60;

        QTemporaryDir dir;
        const QString tiempos = dir.filePath(QStringLiteral("tiempos.txt"));
        CartelDePrueba cartel(
            CartelDePrueba::Manual, dir.path(),
            {QStringLiteral("--velocidad"), QStringLiteral("--tiempos"), tiempos});
        const QString error = cartel.iniciar();
        QVERIFY2(error.isEmpty(), qPrintable(error));

        QCOMPARE(cartel.intercambiar(195), 196);
        QCOMPARE(cartel.intercambiar(2), 196);
        for (int i = 0; i < UnoAUno; ++i)
            QCOMPARE(cartel.intercambiar(quint8(1 + i)), 1 + i);
        QByteArray rafaga;
        QList<int> esperadas;
        for (int i = 0; i < Rafaga; ++i) {
            rafaga.append(char(60 + i));
            esperadas << 60 + i;
        }
        rafaga += kCierre;
        esperadas << 201 << 210 << 196;
        QVERIFY(cartel.enviar(rafaga));
        QList<int> vistas;
        for (qsizetype i = 0; i < rafaga.size(); ++i)
            vistas << cartel.recibir(CartelDePrueba::EsperaRespuesta);
        QCOMPARE(vistas, esperadas);
        QVERIFY2(cartel.detener(), qPrintable(cartel.errores()));

        QFile archivo(tiempos);
        QVERIFY(archivo.open(QIODevice::ReadOnly));
        QList<std::pair<qint64, qint64>> t;
        for (const QByteArray &l : archivo.readAll().trimmed().split('\n')) {
            const QList<QByteArray> campos = l.split(' ');
            QCOMPARE(campos.size(), 2);
            t.append({campos[0].toLongLong(), campos[1].toLongLong()});
        }
        QCOMPARE(t.size(), 2 + UnoAUno + rafaga.size());
        for (qsizetype i = 0; i < t.size(); ++i) {
            const QByteArray dato = QByteArray::number(i) + ": " + QByteArray::number(t[i].first) +
                                    ' ' + QByteArray::number(t[i].second);
            QVERIFY2(t[i].second - t[i].first >= Linea, dato.constData());
            if (i > 0)
                QVERIFY2(t[i].second >= t[i - 1].second, dato.constData());
        }
        const qsizetype primera = 2 + UnoAUno;
        for (qsizetype i = primera; i < t.size(); ++i) {
            const QByteArray dato = QByteArray::number(i) + ": " + QByteArray::number(t[i].second);
            QVERIFY2(t[i].second - t[primera].first >= (i - primera + 1) * Linea, dato.constData());
        }
    }

    // About one answer in N is another byte; the same seed gives the same noise.
    void ruido()
    {
        QByteArray tres_a_122;
        for (int byte = 3; byte <= 122; ++byte)
            tres_a_122.append(char(byte));
        IntercambiosALaVez senales;
        const auto ruido = [&](const char *nombre, const QString &n, const QString &semilla = {}) {
            QStringList opciones{QStringLiteral("--ruido"), n};
            if (!semilla.isEmpty())
                opciones << QStringLiteral("--semilla") << semilla;
            senales.agregar(QString::fromLatin1(nombre), opciones, tres_a_122);
        };
        ruido("semilla42", QStringLiteral("4"), QStringLiteral("42"));
        ruido("otraVez42", QStringLiteral("4"), QStringLiteral("42"));
        ruido("semilla7", QStringLiteral("4"), QStringLiteral("7"));
        ruido("sinSemilla", QStringLiteral("4"));
        ruido("otraVezSinSemilla", QStringLiteral("4"));
        ruido("todas", QStringLiteral("1"));
        QList<int> semilla42, otraVez42, semilla7, sinSemilla, otraVezSinSemilla, todas;
        respuestasA(senales.de(QStringLiteral("semilla42")), semilla42);
        respuestasA(senales.de(QStringLiteral("otraVez42")), otraVez42);
        respuestasA(senales.de(QStringLiteral("semilla7")), semilla7);
        respuestasA(senales.de(QStringLiteral("sinSemilla")), sinSemilla);
        respuestasA(senales.de(QStringLiteral("otraVezSinSemilla")), otraVezSinSemilla);
        respuestasA(senales.de(QStringLiteral("todas")), todas);
        if (QTest::currentTestFailed())
            return;

        const auto cambiadas = [](const QList<int> &respuestas) {
            int n = 0;
            for (qsizetype i = 0; i < respuestas.size(); ++i) {
                if (respuestas[i] < 0)
                    return -1; // every byte has an answer, noisy or not
                n += respuestas[i] != 3 + i;
            }
            return n;
        };
        // 120 answers, one in 4: about 30, and a seed that gives far fewer or far more
        // would be no noise of one in 4.
        const int n = cambiadas(semilla42);
        QVERIFY2(n >= 10 && n <= 60, qPrintable(QString::number(n)));
        QCOMPARE(otraVez42, semilla42);
        QVERIFY(semilla7 != semilla42);
        QVERIFY(cambiadas(semilla7) > 0);
        QVERIFY(cambiadas(sinSemilla) > 0);
        QCOMPARE(otraVezSinSemilla, sinSemilla);
        // A noisy answer is never the right byte by chance.
        QCOMPARE(cambiadas(todas), 120);
    }

    void caida_data()
    {
        QTest::addColumn<int>("vuelveTras"); ///< ms, -1 for the default
        QTest::addColumn<bool>("ventana");
        QTest::addColumn<QString>("despues");

        QTest::newRow("vuelve y graba de nuevo") << 500 << false << QStringLiteral("graba");
        QTest::newRow("vuelve, con ventana; la grabación queda a medias")
            << -1 << true << QStringLiteral("consulta");
        QTest::newRow("SIGTERM con la línea caída") << 5000 << false << QStringLiteral("detiene");
    }

    // The line drops at byte K: the other end sees it hang up and the link go; a while later
    // a new line is linked under the same number and the sign goes on with its memory.
    void caida()
    {
        QFETCH(int, vuelveTras);
        QFETCH(bool, ventana);
        QFETCH(QString, despues);

        QTemporaryDir dir;
        const QString memoria = dir.filePath(QStringLiteral("memoria.json"));
        QStringList opciones{QStringLiteral("--caida-en"), QStringLiteral("5"),
                             QStringLiteral("--memoria"), memoria};
        if (vuelveTras >= 0)
            opciones << QStringLiteral("--vuelve-tras") << QString::number(vuelveTras);
        CartelDePrueba cartel(CartelDePrueba::Manual, dir.path(), opciones, ventana);
        if (ventana) {
            QProcessEnvironment variables = sinPantalla();
            variables.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
            cartel.entorno(variables);
        }
        QString error = cartel.iniciar();
        QVERIFY2(error.isEmpty(), qPrintable(error));
        const QString marca =
            dir.filePath(QStringLiteral("puertos/.COM%1.cartel-virtual").arg(cartel.puerto));
        const int puerto = cartel.puerto;

        QList<int> vistas;
        for (const int byte : {195, 2, 65, 66})
            vistas << cartel.intercambiar(quint8(byte));
        QCOMPARE(vistas, (QList<int>{196, 196, 65, 66}));
        QElapsedTimer reloj;
        reloj.start();
        // Byte 5 drops the line; the one sent with it never reaches the sign.
        QVERIFY(cartel.enviar(bytes({67, 68})));
        QVERIFY(cartel.lineaCaida(CartelDePrueba::EsperaRespuesta));
        // The link and its mark go before the line hangs up. Looked at at once, with the line
        // down for half a second or more: no loaded machine takes that long to get here.
        if (vuelveTras >= 500) {
            QVERIFY(!QFileInfo(cartel.enlace).isSymLink());
            QVERIFY(!QFileInfo::exists(marca));
        }

        QList<int> recibidos{195, 2, 65, 66, 67};
        QList<int> respuestas{196, 196, 65, 66, -1};
        QList<int> datos{65, 66};
        int grabaciones = 1;
        bool completa = false;
        if (despues == QLatin1String("detiene")) {
            QVERIFY2(cartel.detener(), qPrintable(cartel.errores()));
            QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("puertos"))));
        } else {
            error = cartel.esperarVuelta();
            QVERIFY2(error.isEmpty(), qPrintable(error));
            if (vuelveTras >= 0)
                QVERIFY2(reloj.elapsed() >= vuelveTras,
                         qPrintable(QString::number(reloj.elapsed())));
            QCOMPARE(cartel.puerto, puerto);
            QCOMPARE(QFileInfo(cartel.enlace).symLinkTarget(), cartel.dispositivo);
            QFile archivoMarca(marca);
            QVERIFY(archivoMarca.open(QIODevice::ReadOnly));
            QCOMPARE(QString::fromUtf8(archivoMarca.readAll()),
                     QStringLiteral("%1\n%2\n").arg(cartel.pid()).arg(cartel.dispositivo));

            QList<int> enviados{195, 1};
            QList<int> esperadas{196, 90};
            if (despues == QLatin1String("graba")) {
                enviados = sesionCompleta({70, 71, 201});
                esperadas = {196, 90, 196, 196, 70, 71, 201, 201, 210, 196};
                datos = {70, 71, 201};
                grabaciones = 2;
                completa = true;
            }
            vistas.clear();
            for (const int byte : enviados)
                vistas << cartel.intercambiar(quint8(byte));
            QCOMPARE(vistas, esperadas);
            QCOMPARE(cartel.sobrante(), QByteArray());
            recibidos += enviados;
            respuestas += esperadas;
            QVERIFY2(cartel.detener(), qPrintable(cartel.errores()));
        }

        QVERIFY(!QFileInfo(cartel.enlace).isSymLink());
        const QJsonObject json = leerJson(memoria);
        QCOMPARE(enteros(json[QStringLiteral("recibidos")]), recibidos);
        QCOMPARE(enteros(json[QStringLiteral("respuestas")]), respuestas);
        QCOMPARE(json[QStringLiteral("grabaciones")].toInt(-1), grabaciones);
        QCOMPARE(json[QStringLiteral("completa")].toBool(!completa), completa);
        QCOMPARE(enteros(json[QStringLiteral("datos")]), datos);
    }

    // A turnero's hundred numbers are listed one a line in a list that scrolls: the window
    // keeps the height it opened with, and sits in the lower right corner of the screen.
    void ventanaConUnTurnero()
    {
        cartel::VentanaCartel ventana(40, {}, [] {});
        ventana.show();
        QVERIFY(QTest::qWaitForWindowExposed(&ventana));
        const QRect libre = ventana.screen()->availableGeometry();
        ESPERAR_COMPARE(ventana.frameGeometry().bottomRight(), libre.bottomRight(), 5000);
        const int alto = ventana.height();
        QVERIFY2(alto < 400, qPrintable(QString::number(alto)));

        QByteArray datos;
        for (int n = 0; n < 100; ++n)
            datos += bytes({62, 65, 62, 128, 62, 65, 62, 208, 201});
        ventana.cambio({false, 1, true, datos});
        auto *parrafos = ventana.findChild<QPlainTextEdit *>(QStringLiteral("txtDecodificado"));
        QVERIFY(parrafos);
        ESPERAR_COMPARE(parrafos->blockCount(), 100, 5000);
        QCOMPARE(parrafos->document()->findBlockByNumber(99).text(),
                 QStringLiteral("Párrafo 100: 7 columnas, número de turnero (Fin de número)"));
        QCoreApplication::processEvents();
        QCOMPARE(ventana.height(), alto);
        QVERIFY(parrafos->verticalScrollBar()->maximum() > 0);
        QCOMPARE(ventana.frameGeometry().bottomRight(), libre.bottomRight());
    }

    // The display follows the window's width, its dots as large as fit; the window opens within
    // its screen however wide the display is.
    void pantallaSigueALaVentana()
    {
        cartel::VentanaCartel ventana(256, {}, [] {});
        ventana.show();
        QVERIFY(QTest::qWaitForWindowExposed(&ventana));
        const QRect libre = ventana.screen()->availableGeometry();
        ESPERAR_VERIFY(libre.contains(ventana.frameGeometry()), 5000);
        auto *pantalla = ventana.findChild<shared::PantallaCartel *>(QStringLiteral("pantalla"));
        QVERIFY(pantalla);
        const int paso = pantalla->estiloMostrado().paso;
        ventana.resize(ventana.width() / 2, ventana.height());
        QCoreApplication::processEvents();
        QVERIFY2(pantalla->estiloMostrado().paso < paso, qPrintable(QString::number(paso)));
        ventana.resize(ventana.width() * 2 + 300, ventana.height() + 100);
        QCoreApplication::processEvents();
        QVERIFY(pantalla->estiloMostrado().paso > paso);
        // Its drawing fills the width it is given, less one dot's step.
        const QSize dibujo = shared::tamanoDibujo(256, pantalla->estiloMostrado());
        QVERIFY(dibujo.width() <= pantalla->width());
        QVERIFY(dibujo.width() + 256 > pantalla->width());
    }

    // Closing the window asks first while the line is up: No keeps the sign, Sí ends it. Once
    // the line has ended (a signal), the window closes without asking.
    void cerrarLaVentana_data()
    {
        QTest::addColumn<bool>("lineaTerminada");
        QTest::addColumn<bool>("si");
        QTest::newRow("No: el cartel sigue") << false << false;
        QTest::newRow("Sí: el cartel termina") << false << true;
        QTest::newRow("línea terminada: sin pregunta") << true << false;
    }
    void cerrarLaVentana()
    {
        QFETCH(bool, lineaTerminada);
        QFETCH(bool, si);
        ScriptedMsgBox cajas;
        cajas.answer(si ? shared::MsgBoxResult::Yes : shared::MsgBoxResult::No);
        int terminado = 0;
        cartel::VentanaCartel ventana(40, {}, [&terminado] { ++terminado; });
        ventana.show();
        QVERIFY(QTest::qWaitForWindowExposed(&ventana));
        if (lineaTerminada)
            ventana.lineaTerminada();
        ventana.close();
        const bool cierra = lineaTerminada || si;
        QCOMPARE(ventana.isVisible(), !cierra);
        QCOMPARE(terminado, int(cierra));
        if (lineaTerminada) {
            QVERIFY(cajas.calls.isEmpty());
            return;
        }
        QCOMPARE(cajas.calls.size(), 1);
        QCOMPARE(cajas.calls[0].prompt,
                 QStringLiteral("Si cierra el cartel virtual, las grabaciones en él fallarán "
                                "hasta que se vuelva a iniciar.\n¿Desea cerrarlo?"));
        QCOMPARE(cajas.calls[0].title, QStringLiteral("Cartel virtual"));
        QCOMPARE(cajas.calls[0].buttons, shared::MsgBoxButtons::YesNo);
        QCOMPARE(cajas.calls[0].defaultButton, shared::MsgBoxResult::No);
    }

    // --cargar reads only a regular file: a folder, a named pipe or a device is refused at
    // once, saying why, instead of the sign waiting on the pipe or reading without end.
    void cargarLoQueNoEsUnArchivo_data()
    {
        QTest::addColumn<QString>("cargar"); // in the test's folder, or absolute
        QTest::addColumn<QString>("motivo");
        const QString especial = QStringLiteral("no es un archivo común");
        QTest::newRow("carpeta") << "carpeta.json"
                                 << "es una carpeta, no un archivo";
        QTest::newRow("tubería") << "tuberia.json" << especial;
        QTest::newRow("/dev/zero") << "/dev/zero" << especial;
        // What costs without bound is refused before it is loaded.
        QTest::newRow("más datos de los que guarda un cartel")
            << "muchos.json"
            << "tiene más de 65536 bytes de datos, más de los que guarda un cartel";
        QTest::newRow("más de 16 MB") << "grande.json"
                                      << "es demasiado grande (más de 16 MB)";
    }

    void cargarLoQueNoEsUnArchivo()
    {
        QFETCH(QString, cargar);
        QFETCH(QString, motivo);
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("carpeta.json")));
        QCOMPARE(QProcess::execute(QStringLiteral("mkfifo"), {dir.filePath("tuberia.json")}), 0);
        QByteArray muchos = "{\"datos\": [0";
        for (int n = 1; n <= 65536; ++n)
            muchos += ", 0";
        QVERIFY(writeBytes(dir.filePath(QStringLiteral("muchos.json")), muchos + "]}"));
        QFile grande(dir.filePath(QStringLiteral("grande.json")));
        QVERIFY(grande.open(QIODevice::WriteOnly) && grande.resize(16 * 1024 * 1024 + 1));
        grande.close();
        const QString ruta = cargar.startsWith(u'/') ? cargar : dir.filePath(cargar);
        QProcess proceso;
        proceso.start(QStringLiteral(CARTEL_VIRTUAL),
                      {QStringLiteral("--carpeta"), dir.path(), QStringLiteral("--sin-ventana"),
                       QStringLiteral("--cargar"), ruta});
        QVERIFY(proceso.waitForFinished(CartelDePrueba::EsperaInicio));
        QCOMPARE(proceso.exitStatus(), QProcess::NormalExit);
        QCOMPARE(proceso.exitCode(), 2);
        const QString error = QString::fromUtf8(proceso.readAllStandardError());
        QVERIFY2(error.contains(
                     QStringLiteral("no se pudo cargar la memoria «%1»: %2").arg(ruta, motivo)),
                 qPrintable(error));
    }
};

QTEST_MAIN(TestCartelVirtual)
#include "test_cartelvirtual.moc"
