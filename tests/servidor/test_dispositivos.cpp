// The devices paired with the server and their pairing codes, kept in a working folder's
// servidor/ files, on a clock the tests drive; the QR code drawn for a terminal and the notice
// of a new code.

#include "servidor/core/Dispositivos.h"
#include "servidor/core/Escucha.h"
#include "servidor/core/Qr.h"
#include "tests/support/Esperar.h"
#include "tests/support/TestFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using namespace std::chrono_literals;
using servidor::Dispositivos;
using servidor::Rol;

namespace
{

// A clock that moves only when the test says.
struct Reloj {
    QDateTime ahora = QDateTime(QDate(2026, 12, 13), QTime(20, 30), Qt::UTC);
    std::function<QDateTime()> funcion()
    {
        return [this] { return ahora; };
    }
    void avanzar(std::chrono::milliseconds ms) { ahora = ahora.addMSecs(ms.count()); }
};

servidor::Tiempos tiemposDePrueba()
{
    servidor::Tiempos t;
    t.vidaCodigo = 10min;
    t.esperaInicial = 1s;
    t.esperaMaxima = 8s;
    t.intervaloUso = 1min;
    return t;
}

QStringList nombres(const QList<servidor::Dispositivo> &lista)
{
    QStringList n;
    for (const auto &d : lista)
        n << d.nombre + QLatin1Char(':') + servidor::textoRol(d.rol);
    return n;
}

// The QR drawing read back into modules, margin included: true for a light one.
using Modulos = QList<QList<bool>>;
Modulos modulos(const QString &dibujo)
{
    Modulos filas;
    for (const QString &linea : dibujo.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        QList<bool> arriba;
        QList<bool> abajo;
        for (const QChar c : linea) {
            arriba << (c == u'█' || c == u'▀');
            abajo << (c == u'█' || c == u'▄');
        }
        filas << arriba << abajo;
    }
    return filas;
}

// Whether the 7 by 7 modules from row `f`, column `c` are a finder pattern: a dark ring, a
// light ring and a dark 3 by 3 centre.
bool esBuscador(const Modulos &m, int f, int c)
{
    for (int i = 0; i < 7; ++i) {
        for (int j = 0; j < 7; ++j) {
            const bool anilloClaro = std::max(std::abs(i - 3), std::abs(j - 3)) == 2;
            if (m[f + i][c + j] != anilloClaro)
                return false;
        }
    }
    return true;
}

} // namespace

class TestDispositivos : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    Reloj m_reloj;

    QString carpeta() const { return m_dir->path(); }
    QString archivo(const QString &nombre) const
    {
        return QDir(carpeta()).filePath(QStringLiteral("servidor/") + nombre);
    }
    std::unique_ptr<Dispositivos> abrir()
    {
        auto d = std::make_unique<Dispositivos>(carpeta());
        d->setTiempos(tiemposDePrueba());
        d->setReloj(m_reloj.funcion());
        const QString error = d->cargar();
        if (!error.isEmpty())
            qWarning("%s", qPrintable(error));
        return d;
    }

private Q_SLOTS:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        m_reloj = Reloj();
    }

    // The first device is a dueño whatever is asked, the later ones what is asked; each token
    // finds its device, in this process and in another, and the files keep only its hash.
    void agregarYBuscar()
    {
        auto d = abrir();
        const Dispositivos::Alta ana =
            d->agregar(QStringLiteral("  Teléfono de Ana "), Rol::Operador);
        QVERIFY2(ana.hecho(), qPrintable(ana.error));
        QCOMPARE(ana.estado, 200);
        QCOMPARE(ana.dispositivo->nombre, QStringLiteral("Teléfono de Ana"));
        QCOMPARE(ana.dispositivo->rol, Rol::Dueno);
        QCOMPARE(ana.dispositivo->alta, m_reloj.ahora);
        QVERIFY(!ana.dispositivo->ultimoUso.isValid());
        // 32 bytes in base64url without padding.
        QCOMPARE(ana.token.size(), 43);
        QVERIFY(QRegularExpression(QStringLiteral("^[A-Za-z0-9_-]{43}$"))
                    .match(QString::fromLatin1(ana.token))
                    .hasMatch());
        const Dispositivos::Alta caja = d->agregar(QStringLiteral("Caja"), Rol::Operador);
        QVERIFY(caja.hecho());
        QCOMPARE(caja.dispositivo->rol, Rol::Operador);
        QVERIFY(caja.token != ana.token);
        QVERIFY(caja.dispositivo->id != ana.dispositivo->id);

        QCOMPARE(d->porToken(ana.token)->id, ana.dispositivo->id);
        QCOMPARE(d->porToken(caja.token)->nombre, QStringLiteral("Caja"));
        QVERIFY(!d->porToken(QByteArray()));
        QByteArray casi = caja.token;
        casi[0] = casi[0] == 'A' ? 'B' : 'A';
        QVERIFY(!d->porToken(casi));

        auto otro = abrir();
        QCOMPARE(nombres(otro->lista()), (QStringList{"Teléfono de Ana:dueño", "Caja:operador"}));
        QCOMPARE(otro->porToken(caja.token)->id, caja.dispositivo->id);

        const QByteArray guardado = readBytes(archivo(QStringLiteral("dispositivos.json")));
        QVERIFY(guardado.contains("Caja"));
        QVERIFY(!guardado.contains(ana.token));
        QVERIFY(!guardado.contains(caja.token));
        for (const char *nombre : {"dispositivos.json", ".cerrojo"}) {
            QCOMPARE(QFileInfo(archivo(QString::fromLatin1(nombre))).permissions() & 0x0077,
                     QFileDevice::Permissions());
        }
        QCOMPARE(QFileInfo(QDir(carpeta()).filePath(QStringLiteral("servidor"))).permissions() &
                     0x0077,
                 QFileDevice::Permissions());
    }

    void nombresRechazados_data()
    {
        QTest::addColumn<QString>("nombre");
        QTest::addColumn<int>("estado");
        QTest::addColumn<QString>("error");
        QTest::newRow("empty") << "" << 400 << "Escriba un nombre para el dispositivo.";
        QTest::newRow("blanks") << " \t " << 400 << "Escriba un nombre para el dispositivo.";
        QTest::newRow("61 characters") << QString(60, u'ñ') + QLatin1Char('x') << 400
                                       << "El nombre del dispositivo tiene más de 60 caracteres.";
        QTest::newRow("a line break")
            << "Caja\n2" << 400
            << "El nombre del dispositivo no puede tener saltos de línea ni tabuladores.";
        QTest::newRow("another case")
            << "TELÉFONO de ana" << 409
            << "Ya hay un dispositivo con el nombre \"Teléfono de Ana\": elija otro.";
    }
    void nombresRechazados()
    {
        QFETCH(QString, nombre);
        QFETCH(int, estado);
        QFETCH(QString, error);
        auto d = abrir();
        QVERIFY(d->agregar(QStringLiteral("Teléfono de Ana"), Rol::Dueno).hecho());
        const QByteArray antes = readBytes(archivo(QStringLiteral("dispositivos.json")));
        const Dispositivos::Alta a = d->agregar(nombre, Rol::Operador);
        QCOMPARE(a.estado, estado);
        QCOMPARE(a.error, error);
        QVERIFY(a.token.isEmpty());
        QVERIFY(!a.dispositivo);
        QCOMPARE(readBytes(archivo(QStringLiteral("dispositivos.json"))), antes);
        // Renaming refuses it alike, but a device keeps its own name in another case.
        const QString id = d->lista().first().id;
        QVERIFY(d->agregar(QStringLiteral("Caja"), Rol::Operador).hecho());
        const QString caja = d->lista().last().id;
        const auto c = d->cambiar(caja, nombre, std::nullopt);
        QCOMPARE(c.estado, estado);
        QCOMPARE(c.error, error);
        QVERIFY(d->cambiar(id, QStringLiteral("teléfono DE ANA"), std::nullopt).hecho());
        // Sixty characters, one of them outside the basic plane, are a name.
        QVERIFY(d->agregar(QString(59, u'a') + QStringLiteral("😀"), Rol::Operador).hecho());
    }

    // Removing and demoting: never the last dueño; a removed device's token and id are gone for
    // good.
    void quitarYCambiar()
    {
        auto d = abrir();
        const auto ana = d->agregar(QStringLiteral("Ana"), Rol::Dueno);
        const auto caja = d->agregar(QStringLiteral("Caja"), Rol::Operador);
        const QString idAna = ana.dispositivo->id;
        const QString idCaja = caja.dispositivo->id;

        auto c = d->quitar(QStringLiteral("ana"));
        QCOMPARE(c.estado, 409);
        QCOMPARE(c.error, QStringLiteral("\"Ana\" es el único dueño: no se puede quitar. Haga "
                                         "dueño a otro dispositivo primero."));
        c = d->cambiar(idAna, std::nullopt, Rol::Operador);
        QCOMPARE(c.estado, 409);
        QCOMPARE(c.error, QStringLiteral("\"Ana\" es el único dueño: no puede dejar de serlo. "
                                         "Haga dueño a otro dispositivo primero."));
        QCOMPARE(d->quitar(QStringLiteral("Nadie")).estado, 404);
        QCOMPARE(d->cambiar(QStringLiteral("d99"), QStringLiteral("X"), std::nullopt).estado, 404);

        // With a second dueño the first may step down, and then be removed by its id.
        c = d->cambiar(idCaja, QStringLiteral("Caja grande"), Rol::Dueno);
        QVERIFY2(c.hecho(), qPrintable(c.error));
        QCOMPARE(c.dispositivo->nombre, QStringLiteral("Caja grande"));
        QCOMPARE(c.dispositivo->rol, Rol::Dueno);
        QVERIFY(d->cambiar(idAna, std::nullopt, Rol::Operador).hecho());
        c = d->quitar(idAna);
        QVERIFY(c.hecho());
        QCOMPARE(c.dispositivo->nombre, QStringLiteral("Ana"));
        QVERIFY(!d->porToken(ana.token));
        QCOMPARE(nombres(abrir()->lista()), QStringList{"Caja grande:dueño"});

        // The next device gets a new id, not the removed one's.
        const auto otra = d->agregar(QStringLiteral("Ana"), Rol::Operador);
        QVERIFY(otra.dispositivo->id != idAna);
        QVERIFY(otra.dispositivo->id != idCaja);
    }

    // Two stores on one folder, each holding what it read before the other's change: every
    // change reads the files again first, so neither loses the other's.
    void dosProcesos()
    {
        auto a = abrir();
        auto b = abrir();
        QVERIFY(a->agregar(QStringLiteral("Ana"), Rol::Dueno).hecho());
        const auto caja = b->agregar(QStringLiteral("Caja"), Rol::Operador);
        QVERIFY(caja.hecho());
        QCOMPARE(caja.dispositivo->rol, Rol::Operador);
        QCOMPARE(b->agregar(QStringLiteral("ANA"), Rol::Operador).estado, 409);
        QVERIFY(a->quitar(QStringLiteral("Caja")).hecho());
        QCOMPARE(nombres(abrir()->lista()), QStringList{"Ana:dueño"});
    }

    // A change made by another process is loaded through the watcher, and announced.
    void vigilar()
    {
        auto servidor = abrir();
        servidor->vigilar(); // before the folder servidor/ exists
        QSignalSpy cambiados(servidor.get(), &Dispositivos::cambiados);
        auto orden = abrir();
        const auto ana = orden->agregar(QStringLiteral("Ana"), Rol::Dueno);
        QVERIFY(ana.hecho());
        ESPERAR_VERIFY(servidor->porToken(ana.token).has_value(), 5000);
        QVERIFY(cambiados.count() >= 1);

        QVERIFY(!servidor->hayCodigo());
        QVERIFY(!orden->nuevoCodigo().codigo.isEmpty());
        ESPERAR_VERIFY(servidor->hayCodigo(), 5000);

        QCOMPARE(orden->quitar(QStringLiteral("Ana")).estado, 409);
        const auto caja = orden->agregar(QStringLiteral("Caja"), Rol::Dueno);
        QVERIFY(orden->quitar(QStringLiteral("Ana")).hecho());
        ESPERAR_VERIFY(!servidor->porToken(ana.token).has_value(), 5000);
        QCOMPARE(servidor->porToken(caja.token)->nombre, QStringLiteral("Caja"));
    }

    // A damaged file is refused with its reason: what was read before stays, and no change
    // writes over it.
    void archivoDanado_data()
    {
        QTest::addColumn<QString>("nombre");
        QTest::addColumn<QByteArray>("contenido");
        QTest::addColumn<QString>("error");
        const QString lista = QStringLiteral(
            "No se pudo leer servidor/dispositivos.json: no es un archivo JSON con la lista de "
            "dispositivos.");
        QTest::newRow("not JSON") << "dispositivos.json" << QByteArray("{\"siguiente\": 3,")
                                  << lista;
        QTest::newRow("no list") << "dispositivos.json" << QByteArray("{\"siguiente\": 3}")
                                 << lista;
        QTest::newRow("a device without its token's hash")
            << "dispositivos.json"
            << QByteArray("{\"siguiente\": 2, \"dispositivos\": [{\"id\": \"d1\", \"nombre\": "
                          "\"Ana\", \"rol\": \"dueño\", \"alta\": \"2026-01-01T00:00:00Z\"}]}")
            << "No se pudo leer servidor/dispositivos.json: el dispositivo 1 de la lista está "
               "incompleto o repetido.";
        QTest::newRow("a code without its expiry")
            << "emparejamiento.json" << QByteArray("{\"rol\": \"operador\"}")
            << "No se pudo leer servidor/emparejamiento.json: no es un archivo JSON con un "
               "código para emparejar.";
    }
    void archivoDanado()
    {
        QFETCH(QString, nombre);
        QFETCH(QByteArray, contenido);
        QFETCH(QString, error);
        auto d = abrir();
        const auto ana = d->agregar(QStringLiteral("Ana"), Rol::Dueno);
        QVERIFY(!d->nuevoCodigo().codigo.isEmpty());
        QVERIFY(writeBytes(archivo(nombre), contenido));

        QCOMPARE(d->cargar(), error);
        QCOMPARE(nombres(d->lista()), QStringList{"Ana:dueño"});
        QVERIFY(d->porToken(ana.token));
        QVERIFY(d->hayCodigo());
        if (nombre == QLatin1String("dispositivos.json")) {
            const auto a = d->agregar(QStringLiteral("Caja"), Rol::Operador);
            QCOMPARE(a.estado, 500);
            QCOMPARE(a.error, error);
            QCOMPARE(readBytes(archivo(nombre)), contenido);
        } else {
            // A new code replaces a damaged one.
            QVERIFY(!d->nuevoCodigo().codigo.isEmpty());
            QCOMPARE(d->cargar(), QString());
        }
    }

    // A code pairs one device, typed in any case with or without its dash and spaces; the
    // first device paired is a dueño, later ones operadores unless the code says.
    void emparejar()
    {
        auto d = abrir();
        const Dispositivos::Codigo primero = d->nuevoCodigo(Rol::Operador);
        QVERIFY(QRegularExpression(QStringLiteral("^[A-HJKMNP-Z2-9]{4}-[A-HJKMNP-Z2-9]{4}$"))
                    .match(primero.codigo)
                    .hasMatch());
        QCOMPARE(primero.rol, Rol::Dueno);
        QCOMPARE(primero.vence, m_reloj.ahora.addSecs(600));
        QVERIFY(d->hayCodigo());
        const QByteArray guardado = readBytes(archivo(QStringLiteral("emparejamiento.json")));
        QVERIFY(!guardado.contains(primero.codigo.toUtf8()));
        QVERIFY(!guardado.contains(QString(primero.codigo).remove(u'-').toUtf8()));
        QCOMPARE(QFileInfo(archivo(QStringLiteral("emparejamiento.json"))).permissions() & 0x0077,
                 QFileDevice::Permissions());

        const QString tecleado = QStringLiteral(" ") + primero.codigo.left(2).toLower() +
                                 QStringLiteral(" ") + primero.codigo.mid(2, 2) +
                                 primero.codigo.mid(5).toLower();
        const auto e =
            d->emparejar(tecleado, QStringLiteral("Teléfono de Ana"), QStringLiteral("192.0.2.7"));
        QCOMPARE(e.estado, 200);
        QVERIFY2(e.error.isEmpty(), qPrintable(e.error));
        QCOMPARE(e.alta.dispositivo->rol, Rol::Dueno);
        QCOMPARE(d->porToken(e.alta.token)->nombre, QStringLiteral("Teléfono de Ana"));
        QVERIFY(!d->hayCodigo());

        // Used once.
        const auto otra =
            d->emparejar(primero.codigo, QStringLiteral("Caja"), QStringLiteral("192.0.2.8"));
        QCOMPARE(otra.estado, 403);
        QCOMPARE(otra.error,
                 QStringLiteral("El código no es válido o ya se usó. Pida un código nuevo."));
        QVERIFY(!otra.alta.dispositivo);

        // Later codes: operador, or the role asked for. A name already in use leaves the code
        // for another try.
        m_reloj.avanzar(1s);
        const auto segundo = d->nuevoCodigo();
        QCOMPARE(segundo.rol, Rol::Operador);
        QCOMPARE(d->emparejar(segundo.codigo, QStringLiteral("teléfono de ana"),
                              QStringLiteral("192.0.2.8"))
                     .estado,
                 409);
        auto caja =
            d->emparejar(segundo.codigo, QStringLiteral("Caja"), QStringLiteral("192.0.2.8"));
        QCOMPARE(caja.estado, 200);
        QCOMPARE(caja.alta.dispositivo->rol, Rol::Operador);
        const auto tercero = d->nuevoCodigo(Rol::Dueno);
        QCOMPARE(tercero.rol, Rol::Dueno);
        // A new code replaces the pending one.
        const auto cuarto = d->nuevoCodigo();
        QCOMPARE(d->emparejar(tercero.codigo, QStringLiteral("Socio"), QStringLiteral("192.0.2.9"))
                     .estado,
                 403);
        m_reloj.avanzar(1s);
        const auto socio =
            d->emparejar(cuarto.codigo, QStringLiteral("Socio"), QStringLiteral("192.0.2.9"));
        QCOMPARE(socio.estado, 200);
        QCOMPARE(socio.alta.dispositivo->rol, Rol::Operador);
        QCOMPARE(nombres(abrir()->lista()),
                 (QStringList{"Teléfono de Ana:dueño", "Caja:operador", "Socio:operador"}));
    }

    void vencido()
    {
        auto d = abrir();
        const auto codigo = d->nuevoCodigo();
        m_reloj.avanzar(10min - 1ms);
        QVERIFY(d->hayCodigo());
        m_reloj.avanzar(1ms);
        QVERIFY(!d->hayCodigo());
        const auto e =
            d->emparejar(codigo.codigo, QStringLiteral("Ana"), QStringLiteral("192.0.2.7"));
        QCOMPARE(e.estado, 403);
        QCOMPARE(e.error, QStringLiteral("El código venció. Pida un código nuevo."));
        QVERIFY(d->lista().isEmpty());
    }

    // Each wrong code makes its address wait twice as long as the one before, up to the
    // longest wait; the right code works after the wait and starts the waits over.
    void esperas()
    {
        auto d = abrir();
        const auto codigo = d->nuevoCodigo();
        const QString ip = QStringLiteral("192.0.2.7");
        const QString malo = QStringLiteral("AAAA-AAAA") == codigo.codigo
                                 ? QStringLiteral("BBBB-BBBB")
                                 : QStringLiteral("AAAA-AAAA");
        QList<qint64> esperas;
        for (int i = 0; i < 6; ++i) {
            const auto e = d->emparejar(malo, QStringLiteral("Ana"), ip);
            QCOMPARE(e.estado, 403);
            // Waiting: even the right code is turned away.
            const auto espera = d->emparejar(codigo.codigo, QStringLiteral("Ana"), ip);
            QCOMPARE(espera.estado, 429);
            esperas << espera.esperarSegundos;
            if (i == 0)
                QCOMPARE(espera.error,
                         QStringLiteral("Demasiados intentos con un código equivocado. Espere 1 "
                                        "segundo y vuelva a intentarlo."));
            m_reloj.avanzar(std::chrono::seconds(espera.esperarSegundos) - 1ms);
            QCOMPARE(d->emparejar(codigo.codigo, QStringLiteral("Ana"), ip).estado, 429);
            m_reloj.avanzar(1ms);
        }
        QCOMPARE(esperas, (QList<qint64>{1, 2, 4, 8, 8, 8}));
        // Another address is not held up.
        const QString otra = QStringLiteral("2001:db8::5");
        QCOMPARE(d->emparejar(malo, QStringLiteral("Ana"), otra).estado, 403);

        const auto bien = d->emparejar(codigo.codigo, QStringLiteral("Ana"), ip);
        QCOMPARE(bien.estado, 200);
        QVERIFY(d->nuevoCodigo().codigo.size() == 9);
        QCOMPARE(d->emparejar(malo, QStringLiteral("Caja"), ip).estado, 403);
        const auto deNuevo = d->emparejar(malo, QStringLiteral("Caja"), ip);
        QCOMPARE(deNuevo.estado, 429);
        QCOMPARE(deNuevo.esperarSegundos, 1);
    }

    // The waits are kept for a bounded number of addresses, the oldest forgotten first.
    void esperasAcotadas()
    {
        auto d = abrir();
        const auto codigo = d->nuevoCodigo();
        const QString malo = codigo.codigo == QStringLiteral("AAAA-AAAA")
                                 ? QStringLiteral("BBBB-BBBB")
                                 : QStringLiteral("AAAA-AAAA");
        for (qsizetype i = 0; i <= Dispositivos::MaximoDirecciones; ++i)
            QCOMPARE(d->emparejar(malo, QStringLiteral("Ana"),
                                  QStringLiteral("127.%1.%2.1").arg(i / 256).arg(i % 256))
                         .estado,
                     403);
        QCOMPARE(
            d->emparejar(codigo.codigo, QStringLiteral("Ana"), QStringLiteral("127.0.1.1")).estado,
            429);
        QCOMPARE(
            d->emparejar(codigo.codigo, QStringLiteral("Ana"), QStringLiteral("127.0.0.1")).estado,
            200);
    }

    // A device's last use is held at once and written at most once per interval.
    void usado()
    {
        auto d = abrir();
        const QString id = d->agregar(QStringLiteral("Ana"), Rol::Dueno).dispositivo->id;
        const QDateTime primero = m_reloj.ahora;
        d->usado(id);
        QCOMPARE(d->lista().first().ultimoUso, primero);
        QCOMPARE(abrir()->lista().first().ultimoUso, primero);
        m_reloj.avanzar(59s);
        d->usado(id);
        QCOMPARE(d->lista().first().ultimoUso, m_reloj.ahora);
        QCOMPARE(abrir()->lista().first().ultimoUso, primero);
        m_reloj.avanzar(1s);
        d->usado(id);
        QCOMPARE(abrir()->lista().first().ultimoUso, m_reloj.ahora);
        // A change read back from the files keeps the later use held here.
        m_reloj.avanzar(1s);
        d->usado(id);
        QVERIFY(abrir()->agregar(QStringLiteral("Caja"), Rol::Operador).hecho());
        QCOMPARE(d->cargar(), QString());
        QCOMPARE(d->lista().first().ultimoUso, m_reloj.ahora);
    }

    void roles_data()
    {
        QTest::addColumn<QString>("texto");
        QTest::addColumn<int>("rol"); // -1 none
        QTest::newRow("dueño") << "dueño" << int(Rol::Dueno);
        QTest::newRow("without the tilde") << "dueno" << int(Rol::Dueno);
        QTest::newRow("capitals") << "DUEÑO" << int(Rol::Dueno);
        QTest::newRow("operador") << "operador" << int(Rol::Operador);
        QTest::newRow("another") << "admin" << -1;
        QTest::newRow("empty") << "" << -1;
    }
    void roles()
    {
        QFETCH(QString, texto);
        QFETCH(int, rol);
        const std::optional<Rol> leido = servidor::leerRol(texto);
        QCOMPARE(leido ? int(*leido) : -1, rol);
        if (leido)
            QCOMPARE(servidor::leerRol(servidor::textoRol(*leido)), leido);
    }

    void csrf()
    {
        auto d = abrir();
        const QByteArray a = d->agregar(QStringLiteral("Ana"), Rol::Dueno).token;
        const QByteArray b = d->agregar(QStringLiteral("Caja"), Rol::Operador).token;
        const QByteArray csrfA = Dispositivos::csrfDe(a);
        QCOMPARE(Dispositivos::csrfDe(a), csrfA);
        QVERIFY(csrfA != Dispositivos::csrfDe(b));
        QVERIFY(!csrfA.contains(a) && !a.contains(csrfA));
        QVERIFY(QRegularExpression(QStringLiteral("^[A-Za-z0-9_-]{43}$"))
                    .match(QString::fromLatin1(csrfA))
                    .hasMatch());
    }

    // The addresses the server leaves for the programs that tell where to go; the usual one
    // when there are none to read.
    void escucha()
    {
        const QStringList porOmision{QStringLiteral("http://127.0.0.1:8046")};
        QCOMPARE(servidor::direccionesEscucha(carpeta()), porOmision);
        const QStringList direcciones{QStringLiteral("http://tienda.local:8046"),
                                      QStringLiteral("http://[fe80::1]:8046")};
        QString error;
        QVERIFY2(servidor::guardarEscucha(carpeta(), direcciones, &error), qPrintable(error));
        QCOMPARE(servidor::direccionesEscucha(carpeta()), direcciones);
        QVERIFY(writeBytes(archivo(QStringLiteral("escucha.json")), "{\"direcciones\": [1, "));
        QCOMPARE(servidor::direccionesEscucha(carpeta()), porOmision);
        QVERIFY(writeBytes(archivo(QStringLiteral("escucha.json")), "{\"direcciones\": []}"));
        QCOMPARE(servidor::direccionesEscucha(carpeta()), porOmision);
    }

    // The drawing is the code's modules within a light margin: three finder patterns at the
    // corners, the timing patterns between them, the size of a QR version.
    void qr_data()
    {
        QTest::addColumn<QByteArray>("texto");
        QTest::newRow("short") << QByteArray("hola");
        QTest::newRow("a pairing address")
            << QByteArray("http://tienda-principal.local:8046/emparejar?codigo=ABCD-EFGH");
        QTest::newRow("long") << QByteArray(300, 'x');
    }
    void qr()
    {
        QFETCH(QByteArray, texto);
        const QString dibujo = servidor::qrTerminal(texto);
        QVERIFY(dibujo.endsWith(QLatin1Char('\n')));
        const QStringList lineas = dibujo.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        const int lado = int(lineas.first().size());
        const int ancho = lado - 2 * servidor::MargenQr;
        QVERIFY2(ancho >= 21 && ancho <= 177 && (ancho - 17) % 4 == 0, qPrintable(dibujo));
        // Error correction M holds 8-bit data of at least this many bytes per version.
        QVERIFY(ancho > 21 || texto.size() <= 14);
        QCOMPARE(lineas.size(), (lado + 1) / 2);
        for (const QString &l : lineas)
            QCOMPARE(l.size(), lado);

        const Modulos m = modulos(dibujo);
        const int g = servidor::MargenQr;
        for (int i = 0; i < lado; ++i) {
            for (int k = 0; k < g; ++k) {
                QVERIFY(m[k][i] && m[lado - 1 - k][i] && m[i][k] && m[i][lado - 1 - k]);
            }
        }
        QVERIFY(esBuscador(m, g, g));
        QVERIFY(esBuscador(m, g, g + ancho - 7));
        QVERIFY(esBuscador(m, g + ancho - 7, g));
        QVERIFY(!esBuscador(m, g + ancho - 7, g + ancho - 7));
        for (int i = 0; i < 8; ++i) {
            QVERIFY(m[g + 7][g + i] && m[g + i][g + 7]); // the separators
            QVERIFY(m[g + 7][g + ancho - 1 - i] && m[g + ancho - 1 - i][g + 7]);
        }
        for (int i = 8; i < ancho - 8; ++i) {
            QCOMPARE(m[g + 6][g + i], i % 2 == 1);
            QCOMPARE(m[g + i][g + 6], i % 2 == 1);
        }
        // The last line of an odd number of rows has only its upper half.
        QVERIFY(!lineas.last().contains(u'▄') || lado % 2 == 0);
    }

    void qrDemasiadoLargo() { QCOMPARE(servidor::qrTerminal(QByteArray(3000, 'x')), QString()); }

    // The notice of a new code: the code, its life and role, an address per listening address
    // and the QR code of the first only when asked.
    void aviso()
    {
        Dispositivos::Codigo c;
        c.codigo = QStringLiteral("ABCD-EFGH");
        c.vida = 10min;
        c.vence = QDateTime(QDate(2026, 12, 13), QTime(20, 40), Qt::UTC);
        c.rol = Rol::Operador;
        const QStringList direcciones{QStringLiteral("http://tienda.local:8046"),
                                      QStringLiteral("http://tienda-pc.local:8046/")};
        const QString hora = c.vence.toLocalTime().toString(QStringLiteral("HH:mm"));
        const QString texto = servidor::avisoEmparejamiento(c, direcciones, false);
        QCOMPARE(texto, QStringLiteral("Código para emparejar un dispositivo: ABCD-EFGH\n"
                                       "Vale una sola vez, por 10 minutos (hasta las %1). El "
                                       "dispositivo que lo use será operador.\n"
                                       "Abra en el teléfono una de estas direcciones:\n"
                                       "  http://tienda.local:8046/emparejar?codigo=ABCD-EFGH\n"
                                       "  http://tienda-pc.local:8046/emparejar?codigo=ABCD-EFGH\n")
                            .arg(hora));
        const QString conQr = servidor::avisoEmparejamiento(c, direcciones, true);
        QCOMPARE(conQr,
                 texto + QStringLiteral("O apunte la cámara del teléfono a este código:\n") +
                     servidor::qrTerminal("http://tienda.local:8046/emparejar?codigo=ABCD-EFGH"));
        c.vida = 90s;
        c.rol = Rol::Dueno;
        QVERIFY(servidor::avisoEmparejamiento(c, {direcciones.first()}, false)
                    .contains(QStringLiteral("por 90 segundos (hasta las %1). El dispositivo que "
                                             "lo use será dueño.\nAbra en el teléfono esta "
                                             "dirección:\n")
                                  .arg(hora)));
    }
};

QTEST_GUILESS_MAIN(TestDispositivos)
#include "test_dispositivos.moc"
