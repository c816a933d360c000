// cartel servir's schedule against a clock the test drives, in Europe/Madrid: windows opening
// and closing, across midnight and daylight-saving changes, after a long sleep, at start with
// and without the history's word, retries of a sign that does not answer, a hand recording
// inside a window, and a damaged schedule file. The bytes each virtual sign received are
// checked against the plans of what should have been recorded.

#include "cli/Cola.h"
#include "cli/Planificador.h"
#include "message/core/Documento.h"
#include "message/core/Planes.h"
#include "message/core/mdlParrafos.h"
#include "servidor/core/Historial.h"
#include "servidor/core/Programacion.h"
#include "tests/support/CartelDePrueba.h"
#include "tests/support/EstadoDePrueba.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

namespace
{

QDateTime utc(const char *iso)
{
    QDateTime t = QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODate);
    t.setTimeSpec(Qt::UTC);
    return t;
}

} // namespace

class TestPlanificador : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QDateTime m_ahora;
    std::unique_ptr<cli::Cola> m_cola;
    std::unique_ptr<cli::Planificador> m_plan;

    QString carpeta() const { return m_dir.path(); }
    QString ruta(const QString &relativa) const { return QDir(carpeta()).filePath(relativa); }

    // A one-paragraph message in the standard font.
    void escribirMensaje(const QString &nombre, const QString &texto)
    {
        message::Documento d(carpeta());
        d.nuevoMensaje();
        QVERIFY(d.nuevoParrafo().hecho);
        d.setTexto(message::aSaltosMensaje(texto));
        QVERIFY(d.elegirFuente(QStringLiteral("estandar.ffg")).hecho);
        QVERIFY(d.guardarParrafo().hecho);
        QVERIFY(d.escribir(ruta(QStringLiteral("mensajes/") + nombre), nombre).hecho);
    }

    // What a sign receives when `nombre` is recorded into it whole.
    QList<int> sesion(const QString &nombre)
    {
        message::Documento d(carpeta());
        if (!d.abrir(ruta(QStringLiteral("mensajes/") + nombre)).hecho)
            return {};
        return sesionCompleta(enteros(message::planTotal(d.mensaje(), d.FontFolder()).bytes));
    }

    void escribirProgramacion(const QByteArray &json)
    {
        QDir().mkpath(ruta(QStringLiteral("servidor")));
        QFile f(ruta(QStringLiteral("servidor/programacion.json")));
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(json);
    }

    void crear()
    {
        m_cola = std::make_unique<cli::Cola>(carpeta());
        m_cola->setDuraciones(duracionesDePrueba());
        m_plan = std::make_unique<cli::Planificador>(carpeta(), *m_cola);
        m_plan->setReloj([this] { return m_ahora; });
    }

    // Every order of the queue has ended.
    bool esperarOrdenes()
    {
        return QTest::qWaitFor(
            [&] {
                const QList<const cli::Cola::Orden *> todas = m_cola->ordenes();
                return std::all_of(todas.begin(), todas.end(),
                                   [](const cli::Cola::Orden *o) { return o->terminada(); });
            },
            30000);
    }

    // Moves the clock, looks at it, and waits for what it ordered.
    bool en(const QDateTime &t)
    {
        m_ahora = t;
        m_plan->revisar();
        return esperarOrdenes();
    }

    // The history's recordings by the schedule, the oldest first.
    QList<servidor::Anotacion> programadas() const
    {
        QList<servidor::Anotacion> lista;
        for (const servidor::Anotacion &a : servidor::Historial(carpeta()).ultimas(500)) {
            if (a.quien == cli::Planificador::quienProgramacion())
                lista.prepend(a);
        }
        return lista;
    }
    QStringList mensajesProgramados() const
    {
        QStringList lista;
        for (const servidor::Anotacion &a : programadas())
            lista << a.mensaje;
        return lista;
    }

private Q_SLOTS:
    void init()
    {
        QVERIFY(m_dir.isValid());
        for (const QString &sub : {QStringLiteral("tipografias"), QStringLiteral("mensajes")}) {
            QDir().mkpath(ruta(sub));
            const QDir origen(QDir(QStringLiteral(DATOS_HECHOS)).filePath(sub));
            for (const QString &f : origen.entryList(QDir::Files))
                QVERIFY(QFile::copy(origen.filePath(f), ruta(sub + QLatin1Char('/') + f)));
        }
        escribirMensaje(QStringLiteral("desayuno.fmg"), QStringLiteral("DESAYUNO"));
        escribirMensaje(QStringLiteral("almuerzo.fmg"), QStringLiteral("MENU"));
        escribirMensaje(QStringLiteral("cierre.fmg"), QStringLiteral("CERRADO"));
    }
    void cleanup()
    {
        m_plan.reset();
        m_cola.reset();
        QDir(carpeta()).removeRecursively();
        QDir().mkpath(carpeta());
    }

    // The clock moves through the given instants; at each, the schedule records what it must,
    // once, and the sign receives exactly those recordings.
    void porElReloj_data()
    {
        QTest::addColumn<QByteArray>("ventanas");
        QTest::addColumn<QList<QDateTime>>("instantes");
        QTest::addColumn<QStringList>("grabados");

        const QStringList cdc{QStringLiteral("cierre.fmg"), QStringLiteral("desayuno.fmg"),
                              QStringLiteral("cierre.fmg")};
        // Lunes 14/12/2026; 06:00 local is 05:00 UTC.
        QTest::newRow("abre y cierra")
            << QByteArray(R"([{"dias": [1, 2, 3, 4, 5], "inicio": "07:00", "fin": "11:00",
                              "mensaje": "desayuno.fmg"}])")
            << QList<QDateTime>{utc("2026-12-14T05:00:00"), utc("2026-12-14T06:00:00"),
                                utc("2026-12-14T07:30:00"), utc("2026-12-14T09:59:59"),
                                utc("2026-12-14T10:00:00"), utc("2026-12-14T12:00:00")}
            << cdc;
        // Viernes 18/12/2026, 22:00 to the Saturday's 02:00; Saturday has no window of its own.
        QTest::newRow("cruza la medianoche")
            << QByteArray(R"([{"dias": [5], "inicio": "22:00", "fin": "02:00",
                              "mensaje": "desayuno.fmg"}])")
            << QList<QDateTime>{utc("2026-12-18T20:59:00"), utc("2026-12-18T21:00:00"),
                                utc("2026-12-19T00:59:00"), utc("2026-12-19T01:00:00"),
                                utc("2026-12-19T21:00:00")}
            << cdc;
        // Domingo 28/03/2027: 02:00 CET becomes 03:00 CEST (01:00 UTC). The window of 02:30
        // opens at 03:00, once.
        QTest::newRow("primavera")
            << QByteArray(R"([{"dias": [7], "inicio": "02:30", "fin": "04:00",
                              "mensaje": "desayuno.fmg"}])")
            << QList<QDateTime>{utc("2027-03-28T00:30:00"), utc("2027-03-28T00:59:59"),
                                utc("2027-03-28T01:00:00"), utc("2027-03-28T01:30:00"),
                                utc("2027-03-28T02:00:00")}
            << cdc;
        // Domingo 31/10/2027: 03:00 CEST becomes 02:00 CET (01:00 UTC). The window of 02:15 to
        // 02:45 comes once, in summer time; the repeated hour records nothing.
        QTest::newRow("otoño") << QByteArray(R"([{"dias": [7], "inicio": "02:15", "fin": "02:45",
                              "mensaje": "desayuno.fmg"}])")
                               << QList<QDateTime>{utc("2027-10-31T00:00:00"),
                                                   utc("2027-10-31T00:15:00"),
                                                   utc("2027-10-31T00:45:00"),
                                                   utc("2027-10-31T01:15:00"),
                                                   utc("2027-10-31T01:30:00"),
                                                   utc("2027-10-31T01:45:00")}
                               << cdc;
        // Asleep from the Monday's 02:00 to the Tuesday's 08:00: one recording, of the window
        // open now; the Monday's window and its close are not replayed.
        QTest::newRow("dormido 30 horas")
            << QByteArray(R"([{"dias": [1, 2, 3, 4, 5], "inicio": "07:00", "fin": "11:00",
                              "mensaje": "desayuno.fmg"}])")
            << QList<QDateTime>{utc("2026-12-14T01:00:00"), utc("2026-12-15T07:00:00"),
                                utc("2026-12-15T07:30:00")}
            << QStringList{QStringLiteral("cierre.fmg"), QStringLiteral("desayuno.fmg")};
    }
    void porElReloj()
    {
        QFETCH(QByteArray, ventanas);
        QFETCH(QList<QDateTime>, instantes);
        QFETCH(QStringList, grabados);
        CartelDePrueba cartel(carpeta(), {}, 3);
        QVERIFY(cartel.listo());
        escribirProgramacion(R"({"zona": "Europe/Madrid", "carteles": [{"puerto": 3,
            "predeterminado": "cierre.fmg", "ventanas": )" +
                             ventanas + "}]}");
        crear();
        m_ahora = instantes.first();
        QStringList avisos;
        m_plan->iniciar(&avisos);
        QCOMPARE(avisos, QStringList());
        QVERIFY(esperarOrdenes());
        for (const QDateTime &t : instantes.mid(1))
            QVERIFY(en(t));
        QCOMPARE(mensajesProgramados(), grabados);
        for (const servidor::Anotacion &a : programadas())
            QCOMPARE(a.desenlace, QStringLiteral("sin-errores"));
        QList<int> esperados;
        for (const QString &m : std::as_const(grabados))
            esperados += sesion(m);
        QCOMPARE(cartel.recibidos(), esperados);
        // The page's view says what the server recorded last, and by whom.
        const QJsonObject muestra = m_plan->estado(3).value("muestra").toObject();
        QCOMPARE(muestra.value("mensaje").toString(), grabados.last());
        QCOMPARE(muestra.value("quien").toString(), QStringLiteral("programación"));
    }

    // At start the schedule records a sign only when the history does not show that it
    // already brought the sign to the stretch of now (the window opened at 07:00).
    void alIniciar_data()
    {
        QTest::addColumn<QString>("quien");
        QTest::addColumn<QString>("desenlace");
        QTest::addColumn<QString>("mensaje");
        QTest::addColumn<QDateTime>("cuando");
        QTest::addColumn<int>("grabaciones");

        const QString p = QStringLiteral("programación");
        const QString bien = QStringLiteral("sin-errores");
        const QString desayuno = QStringLiteral("desayuno.fmg");
        QTest::newRow("ya grabado en este tramo")
            << p << bien << desayuno << utc("2026-12-14T06:00:30") << 0;
        QTest::newRow("grabado en el tramo de ayer")
            << p << bien << desayuno << utc("2026-12-11T06:00:30") << 1;
        QTest::newRow("grabado con un fallo")
            << p << QStringLiteral("sin-respuesta") << desayuno << utc("2026-12-14T06:00:30") << 1;
        QTest::newRow("otro mensaje")
            << p << bien << QStringLiteral("cierre.fmg") << utc("2026-12-14T06:00:30") << 1;
        QTest::newRow("sin historial") << QString() << QString() << QString() << QDateTime() << 1;
    }
    void alIniciar()
    {
        QFETCH(QString, quien);
        QFETCH(QString, desenlace);
        QFETCH(QString, mensaje);
        QFETCH(QDateTime, cuando);
        QFETCH(int, grabaciones);
        if (!quien.isEmpty()) {
            servidor::Historial h(carpeta());
            QVERIFY(h.anotar({cuando, cuando.addSecs(-5), 3, mensaje, desenlace, {}, quien}));
            // A sign recorded by hand later does not hide what the schedule did.
            QVERIFY(h.anotar({cuando.addSecs(60),
                              cuando.addSecs(50),
                              3,
                              QStringLiteral("ejemplo.fmg"),
                              QStringLiteral("sin-errores"),
                              {},
                              QStringLiteral("Teléfono de Ana")}));
        }
        const qsizetype antes = programadas().size();
        escribirProgramacion(R"({"zona": "Europe/Madrid", "carteles": [{"puerto": 3,
            "predeterminado": "cierre.fmg", "ventanas": [{"dias": [1, 2, 3, 4, 5],
            "inicio": "07:00", "fin": "11:00", "mensaje": "desayuno.fmg"}]}]})");
        crear();
        m_ahora = utc("2026-12-14T08:00:00");
        m_plan->iniciar();
        QVERIFY(esperarOrdenes());
        QCOMPARE(programadas().size() - antes, grabaciones);
        // Looking again records nothing more.
        QVERIFY(en(m_ahora.addSecs(30)));
        QCOMPARE(programadas().size() - antes, grabaciones);
    }

    // A sign that does not answer (no sign on COM 7) and a message that is not there (COM 8)
    // are retried after 1, 2, 4... minutes, at most an hour apart, while the same stretch
    // applies; the state says why.
    void reintentos()
    {
        escribirProgramacion(R"({"zona": "Europe/Madrid", "carteles": [
            {"puerto": 7, "predeterminado": "cierre.fmg", "ventanas": [{"dias": [1, 2, 3, 4, 5],
             "inicio": "07:00", "fin": "23:00", "mensaje": "desayuno.fmg"}]},
            {"puerto": 8, "predeterminado": "falta.fmg", "ventanas": []}]})");
        crear();
        m_ahora = utc("2026-12-14T06:00:00");
        m_plan->iniciar();
        QVERIFY(esperarOrdenes());
        const auto reintento = [&](int puerto) {
            return m_plan->estado(puerto).value("reintento").toObject();
        };
        const auto cuando = [&](int puerto) {
            return utc(reintento(puerto).value("cuando").toString().toLatin1().constData());
        };
        QCOMPARE(cuando(7), m_ahora.addSecs(60));
        QCOMPARE(reintento(7).value("intento").toInt(), 2);
        QVERIFY(!reintento(7).value("causa").toString().isEmpty());
        QCOMPARE(m_plan->estado(7).value("ultima").toObject().value("desenlace").toString(),
                 QStringLiteral("puerto-inexistente"));
        QCOMPARE(cuando(8), m_ahora.addSecs(60));
        QVERIFY2(reintento(8).value("causa").toString().contains(QStringLiteral("falta.fmg")),
                 qPrintable(reintento(8).value("causa").toString()));
        QCOMPARE(m_plan->estado(8).value("ultima").toObject().value("desenlace").toString(),
                 QStringLiteral("sin-mensaje"));

        // Not before it is due.
        const qsizetype antes = programadas().size();
        QVERIFY(en(cuando(7).addSecs(-1)));
        QCOMPARE(programadas().size(), antes);
        const QList<int> esperas{120, 240, 480, 960, 1920, 3600, 3600};
        for (qsizetype i = 0; i < esperas.size(); ++i) {
            const QDateTime debido = cuando(7);
            QVERIFY(en(debido));
            QCOMPARE(programadas().size(), antes + 2 * (i + 1));
            QCOMPARE(cuando(7), debido.addSecs(esperas[i]));
            QCOMPARE(reintento(7).value("intento").toInt(), int(i) + 3);
            QCOMPARE(cuando(8), debido.addSecs(esperas[i]));
        }
        // The window closes: the new stretch is tried at once, and its retries start again.
        QVERIFY(en(utc("2026-12-14T22:00:00")));
        QCOMPARE(m_plan->estado(7).value("ultima").toObject().value("mensaje").toString(),
                 QStringLiteral("cierre.fmg"));
        QCOMPARE(cuando(7), m_ahora.addSecs(60));
        QCOMPARE(reintento(7).value("intento").toInt(), 2);
    }

    // A recording ordered by hand inside a window shows until the next window opens: the
    // window's close records nothing; the next window takes the sign back.
    void aMano()
    {
        CartelDePrueba cartel(carpeta(), {}, 3);
        QVERIFY(cartel.listo());
        escribirProgramacion(R"({"zona": "Europe/Madrid", "carteles": [{"puerto": 3,
            "predeterminado": "cierre.fmg", "ventanas": [
              {"dias": [1], "inicio": "07:00", "fin": "11:00", "mensaje": "desayuno.fmg"},
              {"dias": [1], "inicio": "13:00", "fin": "15:00", "mensaje": "almuerzo.fmg"}]}]})");
        crear();
        m_ahora = utc("2026-12-14T07:00:00");
        m_plan->iniciar();
        QVERIFY(esperarOrdenes());

        m_ahora = utc("2026-12-14T08:00:00");
        message::Documento d(carpeta());
        QVERIFY(d.abrir(ruta(QStringLiteral("mensajes/ejemplo.fmg"))).hecho);
        m_cola->encolar(message::planTotal(d.mensaje(), d.FontFolder()), {3},
                        QStringLiteral("ejemplo.fmg"), QStringLiteral("Teléfono de Ana"));
        QVERIFY(esperarOrdenes());
        const QJsonObject mano = m_plan->estado(3).value("mano").toObject();
        QCOMPARE(mano.value("quien").toString(), QStringLiteral("Teléfono de Ana"));
        QCOMPARE(mano.value("hasta").toString(), QStringLiteral("2026-12-14T12:00:00Z"));
        QCOMPARE(mano.value("hastaLocal").toString(), QStringLiteral("2026-12-14T13:00"));
        QCOMPARE(m_plan->estado(3).value("muestra").toObject().value("mensaje").toString(),
                 QStringLiteral("ejemplo.fmg"));

        QVERIFY(en(utc("2026-12-14T10:00:00"))); // the first window closes
        QVERIFY(en(utc("2026-12-14T11:59:00")));
        QCOMPARE(mensajesProgramados(), QStringList{QStringLiteral("desayuno.fmg")});
        QVERIFY(en(utc("2026-12-14T12:00:00"))); // the next one opens
        QCOMPARE(mensajesProgramados(),
                 (QStringList{QStringLiteral("desayuno.fmg"), QStringLiteral("almuerzo.fmg")}));
        QVERIFY(!m_plan->estado(3).contains("mano"));
        QCOMPARE(cartel.recibidos(), sesion(QStringLiteral("desayuno.fmg")) +
                                         sesion(QStringLiteral("ejemplo.fmg")) +
                                         sesion(QStringLiteral("almuerzo.fmg")));
        // Every recording is in the history, the hand's with its device.
        const QList<servidor::Anotacion> todas = m_plan->historial().ultimas(10);
        QCOMPARE(todas.size(), 3);
        QCOMPARE(todas[1].quien, QStringLiteral("Teléfono de Ana"));
        QCOMPARE(todas[1].desenlace, QStringLiteral("sin-errores"));
    }

    // A damaged schedule file is refused with its reason: nothing is followed from it and the
    // file stays as it was until a valid schedule is saved.
    void archivoDanado_data()
    {
        QTest::addColumn<QByteArray>("contenido");
        QTest::addColumn<QString>("motivo");
        QTest::newRow("JSON roto") << QByteArray(R"({"carteles": [)") << QString();
        QTest::newRow("ventanas que se solapan")
            << QByteArray(R"({"zona": "Europe/Madrid", "carteles": [{"puerto": 3,
                "predeterminado": "", "ventanas": [
                {"dias": [1], "inicio": "07:00", "fin": "11:00", "mensaje": "desayuno.fmg"},
                {"dias": [1], "inicio": "10:00", "fin": "12:00", "mensaje": "cierre.fmg"}]}]})")
            << QStringLiteral("solapan");
    }
    void archivoDanado()
    {
        QFETCH(QByteArray, contenido);
        QFETCH(QString, motivo);
        escribirProgramacion(contenido);
        crear();
        m_ahora = utc("2026-12-14T08:00:00");
        QStringList avisos;
        m_plan->iniciar(&avisos);
        QCOMPARE(avisos.size(), 1);
        QVERIFY2(avisos[0].contains(QStringLiteral("programacion.json")), qPrintable(avisos[0]));
        QVERIFY2(avisos[0].contains(motivo), qPrintable(avisos[0]));
        QVERIFY(m_plan->programacion().carteles.isEmpty());
        QVERIFY(m_cola->ordenes().isEmpty());
        QFile f(ruta(QStringLiteral("servidor/programacion.json")));
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), contenido);
        f.close();
        // A valid one replaces it.
        servidor::Programacion p;
        p.zona = QStringLiteral("Europe/Madrid");
        p.carteles << servidor::ProgramaCartel{3, QStringLiteral("cierre.fmg"), {}};
        QStringList errores;
        QVERIFY(m_plan->cambiar(p, &errores));
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(servidor::Programacion::leer(f.readAll(), &errores), std::optional(p));
    }

    // The fleet's schedule wins while it exists; the shop's own cannot be changed meanwhile and
    // is followed again when the fleet withdraws it.
    void flota()
    {
        CartelDePrueba cartel(carpeta(), {}, 3);
        QVERIFY(cartel.listo());
        escribirProgramacion(R"({"zona": "Europe/Madrid", "carteles": [{"puerto": 3,
            "predeterminado": "cierre.fmg", "ventanas": []}]})");
        crear();
        m_ahora = utc("2026-12-14T08:00:00");
        m_plan->iniciar();
        QVERIFY(esperarOrdenes());
        servidor::Programacion deFlota;
        deFlota.zona = QStringLiteral("Europe/Madrid");
        deFlota.carteles << servidor::ProgramaCartel{3, QStringLiteral("almuerzo.fmg"), {}};
        deFlota.origen = servidor::Origen{QStringLiteral("centro"), utc("2026-12-14T07:30:00")};
        QStringList errores;
        QVERIFY(m_plan->setProgramacionFlota(deFlota, &errores));
        QVERIFY(esperarOrdenes());
        QVERIFY(m_plan->deFlota());
        QVERIFY(QFile::exists(ruta(QStringLiteral("servidor/programacion-flota.json"))));
        const QJsonObject vista = m_plan->json();
        QCOMPARE(vista.value("soloLectura").toBool(), true);
        QCOMPARE(vista.value("origen").toObject().value("tienda").toString(),
                 QStringLiteral("centro"));
        QVERIFY(!m_plan->cambiar(servidor::Programacion{}, &errores));
        QCOMPARE(errores.value(0), QStringLiteral("La programación la publica la flota (tienda "
                                                  "centro, 14/12/2026 08:30): cámbiela desde "
                                                  "allí."));
        m_plan->quitarProgramacionFlota();
        QVERIFY(esperarOrdenes());
        QVERIFY(!m_plan->deFlota());
        QCOMPARE(mensajesProgramados(),
                 (QStringList{QStringLiteral("cierre.fmg"), QStringLiteral("almuerzo.fmg"),
                              QStringLiteral("cierre.fmg")}));
        QCOMPARE(cartel.recibidos(), sesion(QStringLiteral("cierre.fmg")) +
                                         sesion(QStringLiteral("almuerzo.fmg")) +
                                         sesion(QStringLiteral("cierre.fmg")));
    }
};

QTEST_GUILESS_MAIN(TestPlanificador)
#include "test_planificador.moc"
