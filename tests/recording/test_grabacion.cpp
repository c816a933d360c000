#include "message/core/Planes.h"
#include "recording/core/Grabador.h"
#include "recording/core/Puertos.h"
#include "recording/core/Turnero.h"
#include "recording/core/mdlPuertoSerie.h"
#include "shared/render/DibujoCartel.h"
#include "tests/support/CartelDePrueba.h"
#include "tests/support/Esperar.h"
#include "tests/support/EstadoDePrueba.h"
#include "tests/support/FontFixture.h"
#include "tests/support/PseudoTerminal.h"

#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QProcess>
#include <QSocketNotifier>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>
#include <map>
#include <memory>

#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>

using namespace recording;
using message::planParcial;
using message::PlanTexto;
using message::planTotal;

namespace
{

// The recording tests' font, and "h" with a bit above the seven rows.
const QList<shared::FontRecord> kFuente =
    recordingFont() + QList<shared::FontRecord>{{QStringLiteral("h"), glyphOf({200, 8})}};

QString lineas(const QStringList &list)
{
    return list.join(QLatin1Char('\n'));
}

const QString kInicio = lineas(
    {QStringLiteral("Usando puerto COM 3."), QStringLiteral("Reconociendo dispositivo..."),
     QStringLiteral("Cartel electrónico compatible."), QStringLiteral("Comenzando grabación...")});
const QString kCierreBien = lineas({QStringLiteral("Finalizando grabación..."),
                                    QStringLiteral("La grabación se realizó sin errores."),
                                    QStringLiteral("Grabación finalizada.")});
const QString kCierreMal = lineas(
    {QStringLiteral("Hubo errores en la grabación."), QStringLiteral("Grabación finalizada.")});

// A recorder with the tests' short waits, its log and progress in `estado`.
struct Prueba {
    explicit Prueba(const QString &carpeta) : grabador(carpeta)
    {
        grabador.setDuraciones(duracionesDePrueba());
        grabador.mostrarEn(estado);
    }
    Resultado grabar(const sign::Plan &plan, const QString &puerto = QStringLiteral("3"))
    {
        return grabador.grabarYEsperar(plan, puerto);
    }
    Grabador grabador;
    EstadoDePrueba estado;
};

// A recording made beside others: its own virtual sign, on COM 3 of a working folder of its
// own, so that its log and outcome read as those of a recording alone, and its own recorder.
struct Grabada {
    QTemporaryDir carpeta;
    std::unique_ptr<CartelDePrueba> cartel;
    Prueba prueba{carpeta.path()};
    Resultado resultado; ///< as the recorder told it at the end
    qint64 ms = -1;      ///< from the start of the recordings to its end
};

// The recordings of a table's rows, made side by side when the first of its rows asks for its
// own. A row whose sign leaves answers out waits the recorder's reply waits out; side by side,
// the table takes as long as its longest row instead of as long as all of them.
class GrabacionesALaVez
{
public:
    /// The recording of the row `fila`: `plan` into a sign started with `opciones`, by a
    /// recorder that `preparar` may set up first.
    void agregar(const QString &fila, const sign::Plan &plan, const QStringList &opciones = {},
                 const std::function<void(Prueba &)> &preparar = {})
    {
        m_pendientes.append({fila, plan, opciones, preparar});
    }

    /// The recording of the row being run, ended (unless its sign did not start).
    Grabada &actual()
    {
        if (!m_hechas)
            grabarTodas();
        return *m_grabadas.at(QString::fromUtf8(QTest::currentDataTag()));
    }

private:
    struct Pendiente {
        QString fila;
        sign::Plan plan;
        QStringList opciones;
        std::function<void(Prueba &)> preparar;
    };

    void grabarTodas()
    {
        m_hechas = true;
        for (const Pendiente &p : m_pendientes) {
            auto grabada = std::make_unique<Grabada>();
            QDir(grabada->carpeta.path()).mkdir(QStringLiteral("puertos"));
            grabada->cartel = std::make_unique<CartelDePrueba>(CartelDePrueba::SinEsperar,
                                                               grabada->carpeta.path(), p.opciones);
            if (p.preparar)
                p.preparar(grabada->prueba);
            m_grabadas[p.fila] = std::move(grabada);
        }
        for (auto &[fila, grabada] : m_grabadas)
            grabada->cartel->esperarListo();
        QObject contexto; // takes the connections below along when it goes
        QElapsedTimer reloj;
        reloj.start();
        int empezadas = 0;
        int terminadas = 0;
        for (const Pendiente &p : m_pendientes) {
            Grabada &g = *m_grabadas[p.fila];
            if (!g.cartel->listo())
                continue;
            QObject::connect(&g.prueba.grabador, &Grabador::terminada, &contexto,
                             [&](const Resultado &r) {
                                 g.resultado = r;
                                 g.ms = reloj.elapsed();
                                 ++terminadas;
                             });
            empezadas += g.prueba.grabador.grabar(p.plan, QStringLiteral("3")) ? 1 : 0;
        }
        static_cast<void>(esperarQue([&] { return terminadas == empezadas; }, 60000));
    }

    QList<Pendiente> m_pendientes;
    std::map<QString, std::unique_ptr<Grabada>> m_grabadas;
    bool m_hechas = false;
};

message::Mensaje mensajeDe(const QList<message::ParagraphRecord> &paragraphs, bool unidos,
                           int espacio = 3)
{
    message::Mensaje m;
    m.spaceColumns = espacio;
    m.joined = unidos ? 1 : 0;
    m.paragraphs = paragraphs;
    return m;
}

} // namespace

class TestGrabacion : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    GrabacionesALaVez m_textos, m_totales, m_fallos, m_desenlaces, m_turneros;
    QString carpeta() const { return m_dir.path(); }
    QString fuente() const { return QDir(carpeta()).filePath(QStringLiteral("tipografias/f.ffg")); }
    QString carpetaFuentes() const { return QFileInfo(fuente()).path(); }

    QList<message::ParagraphRecord> parrafos(const QStringList &textos) const
    {
        QList<message::ParagraphRecord> lista;
        for (qsizetype k = 1; k <= textos.size(); ++k) {
            message::ParagraphRecord p = message::nuevoParrafo(int(k));
            p.text = textos[k - 1];
            p.fontFile = QStringLiteral("f.ffg");
            lista << p;
        }
        return lista;
    }

    // The whole message of paragraphs "I", "II"... each ignored or not.
    sign::Plan planDeParrafos(const QList<bool> &ignorados, bool unidos) const
    {
        QStringList textos;
        for (qsizetype k = 1; k <= ignorados.size(); ++k)
            textos << QString(k, QLatin1Char('I'));
        QList<message::ParagraphRecord> lista = parrafos(textos);
        for (qsizetype k = 0; k < lista.size(); ++k)
            lista[k].ignore = ignorados[k];
        return planTotal(mensajeDe(lista, unidos), carpetaFuentes());
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QVERIFY(QDir(carpeta()).mkpath(QStringLiteral("tipografias")));
        QVERIFY(QDir(carpeta()).mkpath(QStringLiteral("puertos")));
        QVERIFY(writeFont(fuente(), kFuente));
    }

    void ejemploParcial()
    {
        CartelDePrueba cartel(carpeta());
        QVERIFY(cartel.listo());
        Prueba prueba(carpeta());
        // An echo error of an earlier recording does not taint this one.
        prueba.grabador.RecordingErrorFlag = true;
        prueba.grabador.CharErrorFlag = true;
        const Resultado r = prueba.grabar(planParcial(QStringLiteral("I"), {}, fuente(), 1, 3));
        QVERIFY(r.cerrada);
        QVERIFY(r.sinErrores());
        const EstadoDePrueba &estado = prueba.estado;
        QCOMPARE(estado.log,
                 lineas({kInicio, QStringLiteral("Grabando párrafo actual...OK"), kCierreBien}));
        QCOMPARE(estado.progresos.last(), QStringLiteral("Grabación finalizada."));
        QVERIFY(estado.progresos.contains(QStringLiteral("Grabando: 100% completado")));
        QVERIFY(estado.terminado);
        QVERIFY(!prueba.grabador.MSComm1.PortOpen());
        QCOMPARE(cartel.recibidos(), (QList<int>{195, 1, 195, 2, 65, 127, 65, 128, 201, 210, 197}));
    }

    void ejemploTotal()
    {
        CartelDePrueba cartel(carpeta());
        QVERIFY(cartel.listo());
        Prueba prueba(carpeta());
        prueba.grabador.RecordingErrorFlag = true;
        prueba.grabador.CharErrorFlag = true;
        const message::Mensaje mensaje = mensajeDe(parrafos({QStringLiteral("I")}), false);
        QVERIFY(prueba.grabar(planTotal(mensaje, carpetaFuentes())).cerrada);
        QCOMPARE(prueba.estado.log,
                 lineas({kInicio, QStringLiteral("Grabando párrafo 1 de 1... OK."), kCierreBien}));
        QCOMPARE(cartel.recibidos(), sesionCompleta({65, 127, 65, 128, 201}));
    }

    // What a text sends: the plan and the bytes the sign receives are the same.
    void textos_data()
    {
        QTest::addColumn<QString>("texto");
        QTest::addColumn<int>("separacion");
        QTest::addColumn<int>("espacio");
        QTest::addColumn<QList<int>>("datos");
        // A row, and its recording.
        const auto fila = [this](const char *nombre, const QString &texto, int separacion,
                                 int espacio) -> QTestData & {
            m_textos.agregar(QString::fromUtf8(nombre),
                             planParcial(texto, {}, fuente(), separacion, espacio));
            return QTest::newRow(nombre) << texto << separacion << espacio;
        };
        const QList<int> I1{65, 127, 65, 128};
        fila("spaces of 3", "I I", 1, 3) << I1 + QList<int>{128, 128, 128} + I1;
        fila("spaces of 1, no separation after a space", " I ", 1, 1)
            << QList<int>{128} + I1 + QList<int>{128};
        fila("spaces of 5", " ", 1, 5) << QList<int>(5, 128);
        fila("separation 0", "II", 0, 3) << QList<int>{65, 127, 65, 65, 127, 65};
        fila("separation 5", "I", 5, 3) << QList<int>{65, 127, 65, 128, 128, 128, 128, 128};
        fila("leading and inner dark columns", "o", 1, 3) << QList<int>{128, 5, 128, 7, 128};
        fila("all-dark glyph sends nothing, not even separation", "xIx", 2, 3)
            << QList<int>{65, 127, 65, 128, 128};
        fila("missing character", "IQI", 1, 3) << I1 + I1;
        fila("line breaks send nothing", "I\r\nI", 1, 3) << I1 + I1;
        fila("effects 0-9", "<0><1><2><3><4><5><6><7><8><9>", 1, 3)
            << QList<int>{211, 201, 212, 200, 202, 203, 205, 206, 204, 207};
        fila("effect A", "I<A>", 1, 3) << I1 + QList<int>{201, 209};
        fila("unknown and lowercase letters", "<a><Z>< >", 1, 3) << QList<int>{0, 0, 0};
        fila("a lone < at the end is a character", "I<", 1, 3) << I1 + QList<int>{8, 20, 34, 128};
        fila("< not closing a marker", "<II", 0, 3)
            << QList<int>{8, 20, 34, 65, 127, 65, 65, 127, 65};
        fila("bits above the seven rows are not sent", "h", 0, 3) << QList<int>{72, 8};
    }
    void textos()
    {
        QFETCH(QString, texto);
        QFETCH(int, separacion);
        QFETCH(int, espacio);
        QFETCH(QList<int>, datos);
        QCOMPARE(enteros(PlanTexto(texto, fuente(), separacion, espacio).bytes), datos);

        Grabada &g = m_textos.actual();
        QVERIFY(g.cartel->listo());
        QVERIFY(g.resultado.cerrada);
        QVERIFY(g.prueba.estado.log.endsWith(kCierreBien));
        QCOMPARE(g.cartel->recibidos(), sesionCompleta(datos));
    }

    void plan()
    {
        const sign::Plan plan = PlanTexto(QStringLiteral("I <A>Q"), fuente(), 2, 3);
        QCOMPARE(plan.unidades.size(), 4);
        const sign::Unidad &i = plan.unidades[0];
        QCOMPARE(i.clase, sign::ClaseUnidad::Caracter);
        QCOMPARE(i.columnas, 3);
        QCOMPARE(i.separacion, 2);
        QCOMPARE(enteros(plan.de(i)), (QList<int>{65, 127, 65, 128, 128}));
        QCOMPARE(plan.unidades[1].clase, sign::ClaseUnidad::Espacio);
        const sign::Unidad &a = plan.unidades[2];
        QCOMPARE(a.clase, sign::ClaseUnidad::Efecto);
        QCOMPARE(QChar(a.caracter), QLatin1Char('A'));
        QCOMPARE(a.posicion, 3);
        QCOMPARE(a.fin, 5);
        QCOMPARE(a.progreso, 83); // 5 of the 6 characters
        QCOMPARE(QChar(plan.unidades[3].caracter), QLatin1Char('Q'));
        QCOMPARE(plan.unidades[3].total(), 0);
        // Every byte belongs to one unit, in order.
        QCOMPARE(plan.unidadDeCelda(4), 0);
        QCOMPARE(plan.unidadDeCelda(5), 1);
        QCOMPARE(plan.unidadDeCelda(9), 2);
        QCOMPARE(plan.unidadDeCelda(10), -1);
        // A font that does not exist: only spaces and effects.
        QCOMPARE(
            enteros(PlanTexto(QStringLiteral("I <1>"), QStringLiteral("/no/such.ffg"), 1, 2).bytes),
            (QList<int>{128, 128, 201}));
    }

    void total_data()
    {
        QTest::addColumn<QList<bool>>("ignorados");
        QTest::addColumn<bool>("unidos");
        QTest::addColumn<QStringList>("lineasParrafos");
        QTest::addColumn<QList<int>>("datos");
        // A row, and its recording.
        const auto fila = [this](const char *nombre, const QList<bool> &ignorados,
                                 bool unidos) -> QTestData & {
            m_totales.agregar(QString::fromUtf8(nombre), planDeParrafos(ignorados, unidos));
            return QTest::newRow(nombre) << ignorados << unidos;
        };
        // Paragraph k is "I" k times.
        const QList<int> I1{65, 127, 65, 128};
        fila("paragraph 2 of 3 ignored", {false, true, false}, false)
            << QStringList{"Grabando párrafo 1 de 3... OK.", "Grabando párrafo 3 de 3... OK."}
            << I1 + QList<int>{201} + I1 + I1 + I1 + QList<int>{201};
        fila("joined", {false, false}, true)
            << QStringList{"Grabando párrafo 1 de 2... OK.", "Grabando párrafo 2 de 2... OK."}
            << I1 + I1 + I1;
        fila("every paragraph ignored", {true, true}, false) << QStringList{} << QList<int>{};
    }
    void total()
    {
        QFETCH(QList<bool>, ignorados);
        QFETCH(bool, unidos);
        QFETCH(QStringList, lineasParrafos);
        QFETCH(QList<int>, datos);
        QCOMPARE(enteros(planDeParrafos(ignorados, unidos).bytes), datos);

        Grabada &g = m_totales.actual();
        QVERIFY(g.cartel->listo());
        QVERIFY(g.resultado.cerrada);
        QStringList expected{kInicio};
        expected << lineasParrafos << kCierreBien;
        QCOMPARE(g.prueba.estado.log, lineas(expected));
        QCOMPARE(g.cartel->recibidos(), sesionCompleta(datos));
    }

    // The sign's picture of what it received is, dot for dot, the picture of the message.
    void imagen_data()
    {
        QTest::addColumn<bool>("unidos");
        QTest::addColumn<QList<bool>>("ignorados");
        QTest::newRow("separated") << false << QList<bool>{false, false, false};
        QTest::newRow("joined, paragraph 2 ignored") << true << QList<bool>{false, true, false};
    }
    void imagen()
    {
        QFETCH(bool, unidos);
        QFETCH(QList<bool>, ignorados);
        // Blink, a long pause, the message separator, spaces and separations of 1, 2 and 0.
        QList<message::ParagraphRecord> lista = parrafos(
            {QStringLiteral("I<0>I o"), QStringLiteral("<3>oI"), QStringLiteral("I I<A>")});
        for (int k = 1; k <= 3; ++k) {
            lista[k - 1].separation = (k == 3) ? 0 : k;
            lista[k - 1].ignore = ignorados[k - 1];
        }
        const QString imagen = QDir(carpeta()).filePath(QStringLiteral("cartel.png"));
        QFile::remove(imagen);

        CartelDePrueba cartel(carpeta(), {QStringLiteral("--imagen"), imagen});
        QVERIFY(cartel.listo());
        Prueba prueba(carpeta());
        const sign::Plan plan = planTotal(mensajeDe(lista, unidos), carpetaFuentes());
        QVERIFY(prueba.grabar(plan).cerrada);
        QVERIFY(prueba.estado.log.endsWith(kCierreBien));

        QCOMPARE(CartelDePrueba::enteros(cartel.memoria().value(QStringLiteral("datos"))),
                 enteros(plan.bytes));
        QCOMPARE(QImage(imagen), shared::dibujarCartel(plan.bytes));
    }

    // A wrong echo in paragraph 1 of 2: no " OK." for it, the next paragraph gets its own.
    void totalConEcoErroneo()
    {
        CartelDePrueba cartel(carpeta(), {QStringLiteral("--eco-erroneo"), QStringLiteral("6")});
        QVERIFY(cartel.listo());
        Prueba prueba(carpeta());
        const Resultado r = prueba.grabar(
            planTotal(mensajeDe(parrafos({QStringLiteral("I"), QStringLiteral("I")}), false),
                      carpetaFuentes()));
        QVERIFY(r.cerrada);
        QVERIFY(!r.sinErrores());
        QCOMPARE(
            prueba.estado.log,
            lineas({kInicio, "Grabando párrafo 1 de 2...", "Error de comparación. E: 127 R: 126",
                    "Grabando párrafo 2 de 2... OK.", kCierreBien})
                .replace("La grabación se realizó sin errores.", "Hubo errores en la grabación."));
        QCOMPARE(cartel.recibidos(),
                 sesionCompleta({65, 127, 65, 128, 201, 65, 127, 65, 128, 201}));
    }

    void seleccion()
    {
        CartelDePrueba cartel(carpeta());
        QVERIFY(cartel.listo());
        Prueba prueba(carpeta());
        QVERIFY(
            prueba.grabar(planParcial(QStringLiteral("oI"), QStringLiteral("I"), fuente(), 1, 3))
                .cerrada);
        QCOMPARE(prueba.estado.log,
                 lineas({kInicio, QStringLiteral("Grabando selección: I"), kCierreBien}));
        QCOMPARE(cartel.recibidos(), sesionCompleta({65, 127, 65, 128}));
    }

    // Faults of the sign or the line, recording "II" with separation 1 unless a row says
    // otherwise. Bytes: 1 195, 2 1, 3 195, 4 2, 5-8 the first I, 9-12 the second, 13-15 the
    // closing sequence.
    void fallos_data()
    {
        QTest::addColumn<QString>("log");
        QTest::addColumn<QList<int>>("recibidos");
        QTest::addColumn<bool>("resultado");
        const QList<int> I1{65, 127, 65, 128};
        const QList<int> II = I1 + I1;
        const QString parrafo = QStringLiteral("Grabando párrafo actual...");
        // A row, and its recording of `texto` into a sign started with `opciones`.
        const auto fila = [this](const char *nombre, const QString &texto,
                                 const QStringList &opciones) -> QTestData & {
            m_fallos.agregar(QString::fromUtf8(nombre), planParcial(texto, {}, fuente(), 1, 3),
                             opciones);
            return QTest::newRow(nombre);
        };
        fila("wrong echo", "II", {"--eco-erroneo", "6"})
            << lineas({kInicio, parrafo, "Error de comparación. E: 127 R: 126", kCierreBien})
                   .replace("La grabación se realizó sin errores.", "Hubo errores en la grabación.")
            << sesionCompleta(II) << true;
        fila("no answer to a data byte", "II", {"--mudo-desde", "10"})
            << lineas({kInicio, parrafo, "Error de Timeout.",
                       "Error: caracter 2 (I) no se grabó correctamente.", kCierreMal})
            << QList<int>{195, 1, 195, 2, 65, 127, 65, 128, 65, 127} << false;
        fila("no answer to the attention", "II", {"--mudo-desde", "1"})
            << lineas({"Usando puerto COM 3.", "Reconociendo dispositivo...", "Error de Timeout.",
                       "  -Reintento 1 de 3", "Error de Timeout.", "  -Reintento 2 de 3",
                       "Error de Timeout.", "  -Reintento 3 de 3", "Error: reintentos superados.",
                       kCierreMal})
            << QList<int>{195, 195, 195} << false;
        fila("attention answered wrongly once while recognising", "II", {"--eco-erroneo", "1"})
            << lineas({"Usando puerto COM 3.", "Reconociendo dispositivo...", "  -Reintento 1 de 3",
                       "Cartel electrónico compatible.", "Comenzando grabación...", parrafo + "OK",
                       kCierreBien})
            << QList<int>{195, 195, 1, 195, 2} + II + QList<int>{201, 210, 197} << true;
        fila("attention answered wrongly once before the start", "II", {"--eco-erroneo", "3"})
            << lineas({kInicio, "  -Reintento 1 de 3", parrafo + "OK", kCierreBien})
            << QList<int>{195, 1, 195, 195, 2} + II + QList<int>{201, 210, 197} << true;
        fila("another model", "II", {"--modelo", "77"})
            << lineas({"Usando puerto COM 3.", "Reconociendo dispositivo...",
                       "Error: el modelo de cartel no coincide.", kCierreMal})
            << QList<int>{195, 1} << false;
        // The time-out and the model line are both logged; the outcome names the time-out
        // (consejos).
        fila("no answer to the model query", "II", {"--sin-respuesta", "2"})
            << lineas({"Usando puerto COM 3.", "Reconociendo dispositivo...", "Error de Timeout.",
                       "Error: el modelo de cartel no coincide.", kCierreMal})
            << QList<int>{195, 1} << false;
        fila("start refused", "II", {"--rechazar-inicio"})
            << lineas({kInicio, kCierreMal}) << QList<int>{195, 1, 195, 2} << false;
        fila("first closing answer is not 201", "II", {"--eco-erroneo", "13"})
            << lineas({kInicio, parrafo + "OK", kCierreBien})
            << QList<int>{195, 1, 195, 2} + II + QList<int>{201} << false;
        fila("line closed mid-recording", "II", {"--cortar-en", "6"})
            << lineas({kInicio, parrafo, "Error de Timeout.",
                       "Error: caracter 1 (I) no se grabó correctamente.", kCierreMal})
            << QList<int>{195, 1, 195, 2, 65, 127} << false;
        // Byte 9 is the 201 of "A": its 209 is not sent.
        fila("effect A unanswered", "I<A>", {"--mudo-desde", "9"})
            << lineas({kInicio, parrafo, "Error de Timeout.",
                       "Error: caracter 2 (efecto A) no se grabó correctamente.", kCierreMal})
            << QList<int>{195, 1, 195, 2} + I1 + QList<int>{201} << false;
        // One column of a space unanswered: the rest is sent, but the recording is not reported
        // as clean.
        fila("one column of a space unanswered", "I I", {"--sin-respuesta", "9"})
            << lineas({kInicio, parrafo, "Error de Timeout.",
                       "Error: caracter 2 ( ) no se grabó correctamente.",
                       "Finalizando grabación...", "Hubo errores en la grabación.",
                       "Grabación finalizada."})
            << sesionCompleta(I1 + QList<int>{128, 128, 128} + I1) << true;
        // Bytes 9-11 are the space's columns: every one is sent, every failure logged.
        const QString espacio =
            lineas({"Error de Timeout.", "Error: caracter 2 ( ) no se grabó correctamente."});
        fila("space unanswered", "I I", {"--mudo-desde", "9"})
            << lineas({kInicio, parrafo, espacio, espacio, espacio, kCierreMal})
            << QList<int>{195, 1, 195, 2} + I1 + QList<int>{128, 128, 128} << false;
    }
    void fallos()
    {
        QFETCH(QString, log);
        QFETCH(QList<int>, recibidos);
        QFETCH(bool, resultado);
        Grabada &g = m_fallos.actual();
        CartelDePrueba &cartel = *g.cartel;
        QVERIFY(cartel.listo());
        Prueba &prueba = g.prueba;
        QCOMPARE(g.resultado.cerrada, resultado);
        QCOMPARE(prueba.estado.log, log);
        QVERIFY(prueba.estado.terminado);
        // The progress starts at nothing sent, its time left from the line's speed, and ends
        // at every byte that went; a recording that went to its end reaches its total, tries
        // of the attention byte included.
        const QList<Avance> &avances = prueba.estado.avances;
        QVERIFY(avances.size() >= 2);
        QCOMPARE(avances.first().enviados, qint64(0));
        QVERIFY(qAbs(avances.first().restanteMs - avances.first().total * 20'000 / 9600) <= 1);
        QCOMPARE(avances.last().enviados, qint64(recibidos.size()));
        if (resultado) {
            QCOMPARE(avances.last().total, avances.last().enviados);
            QCOMPARE(avances.last().restanteMs, qint64(0));
        } else {
            QVERIFY(avances.last().total > avances.last().enviados);
        }
        QVERIFY(!prueba.grabador.MSComm1.PortOpen());
        QCOMPARE(cartel.recibidos(), recibidos);
    }

    void puertoQueNoAbre()
    {
        Prueba prueba(carpeta());
        const Resultado r = prueba.grabar(planParcial(QStringLiteral("I"), {}, fuente(), 1, 3),
                                          QStringLiteral("7"));
        QVERIFY(!r.cerrada);
        QCOMPARE(r.causa, Causa::PuertoInexistente);
        QCOMPARE(textoResultado(r),
                 QStringLiteral("Detenida: el puerto COM 7 no existe en este equipo."));
        QCOMPARE(prueba.estado.log,
                 lineas({"Usando puerto COM 7.", "Reconociendo dispositivo...",
                         "Error: no se pudo abrir el puerto COM 7: no existe o está en uso.",
                         kCierreMal}));
        QVERIFY(prueba.estado.terminado);
    }

    // What every caller is told, by the stage where the sign fails. The bytes of a partial
    // recording of "I": 1-4 recognition and start, 5-8 the data, 9-11 the closing.
    void desenlaces_data()
    {
        QTest::addColumn<Desenlace>("desenlace");
        QTest::addColumn<Causa>("causa");
        QTest::addColumn<Etapa>("etapa");
        QTest::addColumn<int>("codigo");
        QTest::addColumn<int>("errores");
        // A row, and its recording into a sign started with `opciones`.
        const auto fila = [this](const char *nombre, std::initializer_list<const char *> opciones,
                                 Desenlace d, Causa c, Etapa e, int codigo = -1, int errores = 0) {
            QStringList lista;
            for (const char *o : opciones)
                lista << QString::fromLatin1(o);
            m_desenlaces.agregar(QString::fromUtf8(nombre),
                                 planParcial(QStringLiteral("I"), {}, fuente(), 1, 3), lista);
            QTest::newRow(nombre) << d << c << e << codigo << errores;
        };
        const Desenlace detenida = Desenlace::Detenida;
        fila("sin errores", {}, Desenlace::SinErrores, Causa::Ninguna, Etapa::Apertura);
        fila("eco erróneo en los datos", {"--eco-erroneo", "6"}, Desenlace::ConErrores,
             Causa::Ninguna, Etapa::Apertura, -1, 1);
        fila("atención sin respuesta", {"--mudo-desde", "1"}, detenida, Causa::SinRespuesta,
             Etapa::Atencion);
        // A wrong answer to the attention byte is tried again, as a missing one is.
        fila("atención respondida con otro código, reintentada", {"--eco-erroneo", "1"},
             Desenlace::SinErrores, Causa::Ninguna, Etapa::Apertura);
        fila("modelo sin respuesta", {"--sin-respuesta", "2"}, detenida, Causa::SinRespuesta,
             Etapa::Modelo);
        fila("modelo ajeno", {"--modelo", "77"}, detenida, Causa::ModeloIncorrecto, Etapa::Modelo,
             77);
        fila("inicio rechazado", {"--rechazar-inicio"}, detenida, Causa::InicioRechazado,
             Etapa::Inicio, 21);
        fila("inicio sin respuesta", {"--sin-respuesta", "4"}, detenida, Causa::SinRespuesta,
             Etapa::Inicio);
        fila("datos sin respuesta", {"--mudo-desde", "6"}, detenida, Causa::SinRespuesta,
             Etapa::Datos);
        fila("línea cortada en los datos", {"--cortar-en", "6"}, detenida, Causa::LineaPerdida,
             Etapa::Datos);
        fila("cierre sin respuesta", {"--sin-respuesta", "9"}, detenida, Causa::SinRespuesta,
             Etapa::Cierre);
        fila("cierre respondido con otro código", {"--eco-erroneo", "10"}, detenida,
             Causa::RespuestaInesperada, Etapa::Cierre, 209);
        fila("fin respondido con otro código", {"--eco-erroneo", "11"}, detenida,
             Causa::RespuestaInesperada, Etapa::Cierre, 195);
    }
    void desenlaces()
    {
        QFETCH(Desenlace, desenlace);
        QFETCH(Causa, causa);
        QFETCH(Etapa, etapa);
        QFETCH(int, codigo);
        QFETCH(int, errores);
        Grabada &g = m_desenlaces.actual();
        CartelDePrueba &cartel = *g.cartel;
        QVERIFY(cartel.listo());
        Prueba &prueba = g.prueba;
        const Resultado &r = g.resultado;
        qInfo("devuelta tras %lld ms", g.ms);
        QCOMPARE(r.desenlace, desenlace);
        QCOMPARE(r.causa, causa);
        if (causa != Causa::Ninguna)
            QCOMPARE(r.etapa, etapa);
        QCOMPARE(r.codigo, codigo);
        QCOMPARE(r.erroresComparacion, errores);
        QCOMPARE(r.puerto, QStringLiteral("3"));
        QCOMPARE(r.dispositivo, QDir(g.carpeta.path()).filePath(QStringLiteral("puertos/COM3")));
        // The virtual sign holds its own line open; it is not another program.
        QCOMPARE(r.procesos, QStringList());
        QCOMPARE(r.enviados, qint64(cartel.recibidos().size()));
        QCOMPARE(prueba.estado.resultado.desenlace, desenlace);
        QVERIFY(!prueba.grabador.MSComm1.PortOpen());
        QVERIFY(!textoResultado(r).isEmpty());
        QCOMPARE(consejo(r).grabado, desenlace == Desenlace::SinErrores);
    }

    // What the shop owner reads at the end of a recording, for every way it can end.
    void consejos_data()
    {
        QTest::addColumn<Resultado>("resultado");
        QTest::addColumn<QString>("texto");
        QTest::addColumn<bool>("grabado");
        const auto fila = [](const char *nombre, Desenlace d, Causa c, const char *texto,
                             const std::function<void(Resultado &)> &ajuste = {}) {
            Resultado r;
            r.desenlace = d;
            r.causa = c;
            r.puerto = QStringLiteral("3");
            if (ajuste)
                ajuste(r);
            QTest::newRow(nombre) << r << QString::fromUtf8(texto) << (d == Desenlace::SinErrores);
        };
        const Desenlace detenida = Desenlace::Detenida;
        fila("sin errores", Desenlace::SinErrores, Causa::Ninguna, "El cartel quedó grabado.");
        fila("errores de comparación", Desenlace::ConErrores, Causa::Ninguna,
             "El cartel quedó grabado con errores de comparación: vuelva a grabar.",
             [](Resultado &r) { r.erroresComparacion = 2; });
        fila("datos sin respuesta", Desenlace::ConErrores, Causa::Ninguna,
             "El cartel quedó grabado con datos sin respuesta: vuelva a grabar.",
             [](Resultado &r) { r.sinRespuesta = 1; });
        fila("errores de comparación y datos sin respuesta", Desenlace::ConErrores, Causa::Ninguna,
             "El cartel quedó grabado con errores de comparación y datos sin respuesta: vuelva "
             "a grabar.",
             [](Resultado &r) {
                 r.erroresComparacion = 1;
                 r.sinRespuesta = 3;
             });
        const char *noResponde = "El cartel NO quedó grabado: no responde. ¿Está encendido y "
                                 "conectado? Revise el cable y el puerto elegido en Opciones "
                                 "Avanzadas.";
        fila("no responde al pedido de atención", detenida, Causa::SinRespuesta, noResponde,
             [](Resultado &r) { r.etapa = Etapa::Atencion; });
        fila("deja de responder en los datos", detenida, Causa::SinRespuesta, noResponde,
             [](Resultado &r) { r.etapa = Etapa::Datos; });
        fila("no responde y otro programa tiene el puerto", detenida, Causa::SinRespuesta,
             "El cartel NO quedó grabado: no responde y otro programa tiene abierto el puerto "
             "COM 3 (sleep (pid 123)). Ciérrelo y vuelva a grabar.",
             [](Resultado &r) { r.procesos = {QStringLiteral("sleep (pid 123)")}; });
        fila(
            "no responde y otros dos programas tienen el puerto", detenida, Causa::SinRespuesta,
            "El cartel NO quedó grabado: no responde y otros programas tienen abierto el "
            "puerto COM 3 (sleep (pid 123), minicom (pid 9)). Ciérrelos y vuelva a grabar.",
            [](Resultado &r) {
                r.procesos = {QStringLiteral("sleep (pid 123)"), QStringLiteral("minicom (pid 9)")};
            });
        fila("la consulta de modelo sin respuesta", detenida, Causa::SinRespuesta,
             "El cartel NO quedó grabado: no respondió a tiempo a la consulta de modelo (Error "
             "de Timeout), así que no se pudo comprobar su modelo. Revise el cable y vuelva a "
             "grabar.",
             [](Resultado &r) { r.etapa = Etapa::Modelo; });
        fila("la consulta de modelo sin respuesta y otro programa tiene el puerto", detenida,
             Causa::SinRespuesta,
             "El cartel NO quedó grabado: no responde y otro programa tiene abierto el puerto "
             "COM 3 (sleep (pid 123)). Ciérrelo y vuelva a grabar.",
             [](Resultado &r) {
                 r.etapa = Etapa::Modelo;
                 r.procesos = {QStringLiteral("sleep (pid 123)")};
             });
        fila("modelo ajeno", detenida, Causa::ModeloIncorrecto,
             "El cartel NO quedó grabado: el equipo conectado no es un cartel compatible "
             "(respondió 77).",
             [](Resultado &r) { r.codigo = 77; });
        fila("inicio rechazado", detenida, Causa::InicioRechazado,
             "El cartel NO quedó grabado: rechazó la grabación (respondió 21).",
             [](Resultado &r) { r.codigo = 21; });
        fila("respuesta ajena al pedido de atención", detenida, Causa::RespuestaInesperada,
             "El cartel NO quedó grabado: el equipo conectado respondió 7 al pedido de atención, "
             "que no es la respuesta de un cartel. Revise el puerto elegido en Opciones "
             "Avanzadas.",
             [](Resultado &r) {
                 r.etapa = Etapa::Atencion;
                 r.codigo = 7;
             });
        fila("respuesta ajena al cierre", detenida, Causa::RespuestaInesperada,
             "El cartel NO quedó grabado: respondió 209 al cierre de la grabación, que no es la "
             "respuesta esperada; vuelva a grabar.",
             [](Resultado &r) {
                 r.etapa = Etapa::Cierre;
                 r.codigo = 209;
             });
        fila("puerto ocupado por programas conocidos", detenida, Causa::PuertoOcupado,
             "El cartel NO quedó grabado: el puerto COM 3 está en uso por otro programa (sleep "
             "(pid 123)).",
             [](Resultado &r) { r.procesos = {QStringLiteral("sleep (pid 123)")}; });
        fila("puerto ocupado por un programa desconocido", detenida, Causa::PuertoOcupado,
             "El cartel NO quedó grabado: el puerto COM 3 está en uso por otro programa. Cierre "
             "el programa que lo usa y vuelva a grabar.");
        fila("sin permiso", detenida, Causa::SinPermiso,
             "El cartel NO quedó grabado: no tiene permiso para usar el puerto COM 3; agregue su "
             "usuario al grupo dialout y vuelva a iniciar la sesión.");
        fila("línea perdida", detenida, Causa::LineaPerdida,
             "El cartel NO quedó grabado: se perdió la conexión con el cartel.");
        fila("puerto inexistente", detenida, Causa::PuertoInexistente,
             "El cartel NO quedó grabado: el puerto COM 7 no existe en este equipo. ¿Está "
             "conectado el adaptador? Elija el puerto del cartel en Opciones Avanzadas.",
             [](Resultado &r) { r.puerto = QStringLiteral("7"); });
        fila("no es un puerto serie", detenida, Causa::PuertoNoSirve,
             "El cartel NO quedó grabado: el puerto COM 3 no es un puerto serie que se pueda "
             "usar (Inappropriate ioctl for device). Elija el puerto del cartel en Opciones "
             "Avanzadas.",
             [](Resultado &r) { r.detalle = QStringLiteral("Inappropriate ioctl for device"); });
        fila("cancelada", Desenlace::Cancelada, Causa::Ninguna,
             "Grabación cancelada: el cartel puede haber quedado con un mensaje incompleto.");
    }
    void consejos()
    {
        QFETCH(Resultado, resultado);
        QFETCH(QString, texto);
        QFETCH(bool, grabado);
        const Consejo c = consejo(resultado);
        QCOMPARE(c.texto, texto);
        QCOMPARE(c.grabado, grabado);
    }

    void textosDeAvance_data()
    {
        QTest::addColumn<qint64>("enviados");
        QTest::addColumn<qint64>("restanteMs");
        QTest::addColumn<bool>("terminada");
        QTest::addColumn<QString>("texto");
        QTest::newRow("segundos") << qint64(1234) << qint64(2001) << false
                                  << "1234 de 4100 bytes, quedan 3 s";
        QTest::newRow("menos de un segundo")
            << qint64(4000) << qint64(200) << false << "4000 de 4100 bytes, queda 1 s";
        QTest::newRow("minutos") << qint64(0) << qint64(125000) << false
                                 << "0 de 4100 bytes, quedan 2 min 5 s";
        QTest::newRow("nada más que enviar")
            << qint64(4100) << qint64(0) << false << "4100 de 4100 bytes, quedan 0 s";
        QTest::newRow("terminada")
            << qint64(1234) << qint64(2001) << true << "1234 de 4100 bytes enviados";
    }
    void textosDeAvance()
    {
        QFETCH(qint64, enviados);
        QFETCH(qint64, restanteMs);
        QFETCH(bool, terminada);
        QFETCH(QString, texto);
        QCOMPARE(textoAvance(Avance{enviados, 4100, restanteMs}, terminada), texto);
    }

    // A sign that answers slowly (an adapter that holds every byte 10 ms): once a few data
    // bytes have gone, the time left follows the rate measured, not the line's speed.
    void tiempoRestanteMedido()
    {
        CartelDePrueba cartel(carpeta(), {QStringLiteral("--demora"), QStringLiteral("10")});
        QVERIFY(cartel.listo());
        Prueba prueba(carpeta());
        const Resultado r = prueba.grabar(planParcial(QString(10, u'I'), {}, fuente(), 1, 3));
        QVERIFY2(r.sinErrores(), qPrintable(textoResultado(r)));
        const QList<Avance> &avances = prueba.estado.avances;
        // The 20th data byte: 4 handshake bytes went before the data.
        const Avance &a = avances.at(4 + 20);
        QCOMPARE(a.enviados, qint64(4 + 20));
        QCOMPARE(a.total, qint64(4 + 40 + 3));
        // At 9600 baud the 23 bytes left would take under 50 ms; held 10 ms each, over 230.
        QVERIFY2(a.restanteMs >= (a.total - a.enviados) * 10,
                 qPrintable(QString::number(a.restanteMs)));
    }

    // A line that drops during the data (a cable pulled out and plugged in again): the
    // recording under way stops at once as a lost line, and once the line is back under the
    // same COM number the next recording works.
    void lineaQueSeCaeYVuelve()
    {
        CartelDePrueba cartel(carpeta(), {QStringLiteral("--caida-en"), QStringLiteral("6"),
                                          QStringLiteral("--vuelve-tras"), QStringLiteral("100")});
        QVERIFY(cartel.listo());
        const QString enlace = QDir(carpeta()).filePath(QStringLiteral("puertos/COM3"));
        Prueba prueba(carpeta());
        const Resultado r = prueba.grabar(planParcial(QStringLiteral("I"), {}, fuente(), 1, 3));
        QCOMPARE(r.desenlace, Desenlace::Detenida);
        QCOMPARE(r.causa, Causa::LineaPerdida);
        QCOMPARE(r.etapa, Etapa::Datos);
        QVERIFY(!prueba.grabador.MSComm1.PortOpen());
        QCOMPARE(prueba.estado.log,
                 lineas({kInicio, "Grabando párrafo actual...", "Error de Timeout.",
                         "Error: caracter 1 (I) no se grabó correctamente.", kCierreMal}));

        // The new pseudo-terminal may get the old one's number.
        ESPERAR_VERIFY(QFileInfo::exists(enlace), 5000);
        QVERIFY(prueba.grabar(planParcial(QStringLiteral("I"), {}, fuente(), 1, 3)).sinErrores());
        QCOMPARE(cartel.recibidos().mid(6), sesionCompleta({65, 127, 65, 128}));
    }

    // A sign that stops answering while another program holds its line (a modem manager
    // probing a new adapter steals the echoes): the outcome names that program.
    void otroProgramaEnLaLinea()
    {
        CartelDePrueba cartel(carpeta(), {QStringLiteral("--mudo-desde"), QStringLiteral("1")});
        QVERIFY(cartel.listo());
        const QString enlace = QDir(carpeta()).filePath(QStringLiteral("puertos/COM3"));
        QProcess intruso;
        intruso.start(QStringLiteral("sh"),
                      {QStringLiteral("-c"), QStringLiteral("exec 3<>\"$0\"; exec sleep 30"),
                       QFileInfo(enlace).canonicalFilePath()});
        QVERIFY(intruso.waitForStarted());
        const qint64 pid = intruso.processId();
        // The holder has the device open once it sleeps.
        ESPERAR_VERIFY(!otrosProcesos(enlace).isEmpty(), 5000);
        Prueba prueba(carpeta());
        prueba.grabador.setDuraciones(duracionesSinRespuesta());
        const Resultado r = prueba.grabar(planParcial(QStringLiteral("I"), {}, fuente(), 1, 3));
        intruso.kill();
        intruso.waitForFinished();
        QCOMPARE(r.causa, Causa::SinRespuesta);
        QCOMPARE(r.procesos, QStringList{QStringLiteral("sleep (pid %1)").arg(pid)});
        QVERIFY2(textoResultado(r).contains(r.procesos.first()), qPrintable(textoResultado(r)));
    }

    // A user outside the group that may use serial lines: the port is left out of the list
    // with the device named, and a recording into it says why it cannot start. Run in a child
    // process that gives up the privileges these tests have.
    void sinPermiso()
    {
        QTemporaryDir work;
        QVERIFY(QDir(work.path()).mkdir(QStringLiteral("puertos")));
        const QString enlace = work.filePath(QStringLiteral("puertos/COM2"));
        PseudoTerminal linea(enlace);
        QVERIFY(linea.ok());
        const QString dispositivo = QFileInfo(enlace).canonicalFilePath();
        QVERIFY(::chmod(QFile::encodeName(dispositivo).constData(), 0600) == 0);
        // The unprivileged user must be able to reach the link.
        QVERIFY(::chmod(QFile::encodeName(work.path()).constData(), 0755) == 0);

        const pid_t hijo = ::fork();
        QVERIFY(hijo >= 0);
        if (hijo == 0) {
            int fallas = 0;
            if (::setgid(65534) != 0 || ::setuid(65534) != 0)
                ::_exit(100);
            const mdlPuertoSerie::Busqueda busqueda = mdlPuertoSerie::buscarPuertos(work.path());
            if (!busqueda.puertos.isEmpty() || busqueda.sinPermiso != QStringList{enlace})
                fallas |= 1;
            Grabador grabador(work.path());
            const Resultado r = grabador.grabarYEsperar(
                planParcial(QStringLiteral("I"), {}, fuente(), 1, 3), QStringLiteral("2"));
            if (r.desenlace != Desenlace::Detenida || r.causa != Causa::SinPermiso ||
                r.etapa != Etapa::Apertura)
                fallas |= 2;
            if (!textoResultado(r).contains(QStringLiteral(
                    "agregue su usuario al grupo dialout y vuelva a iniciar la sesión")))
                fallas |= 4;
            ::_exit(fallas);
        }
        int estado = 0;
        QCOMPARE(::waitpid(hijo, &estado, 0), hijo);
        QVERIFY(WIFEXITED(estado));
        QCOMPARE(WEXITSTATUS(estado), 0);
        // The same port is open to a user with the permission. A pseudo-terminal refuses the
        // request for low latency, and the port works all the same.
        QCOMPARE(mdlPuertoSerie::buscarPuertos(work.path()).puertos, QList<int>{2});
        MSComm puerto(work.path());
        puerto.CommPort = 2;
        QVERIFY(puerto.setPortOpen(true));
        QVERIFY(!puerto.bajaLatencia());
        QCOMPARE(puerto.fallo(), MSComm::Fallo::Ninguno);
    }

    // A port another program has open: the recording says it is busy, not missing.
    void puertoOcupado()
    {
        CartelDePrueba cartel(carpeta());
        QVERIFY(cartel.listo());
        MSComm otro(carpeta());
        otro.CommPort = 3;
        QVERIFY(otro.setPortOpen(true));
        Prueba prueba(carpeta());
        const Resultado r = prueba.grabar(planParcial(QStringLiteral("I"), {}, fuente(), 1, 3));
        QCOMPARE(r.desenlace, Desenlace::Detenida);
        QCOMPARE(r.causa, Causa::PuertoOcupado);
        QCOMPARE(r.etapa, Etapa::Apertura);
        QCOMPARE(r.enviados, qint64(0));
        QVERIFY2(textoResultado(r).contains(QStringLiteral("en uso por otro programa")),
                 qPrintable(textoResultado(r)));
        otro.setPortOpen(false);
        QVERIFY(prueba.grabar(planParcial(QStringLiteral("I"), {}, fuente(), 1, 3)).sinErrores());
    }

    // One sign, two names: COM6 of one working folder and COM7 of another link to the same
    // device. While a recorder in another process holds COM6, COM7 is busy, and the holder is
    // named; nothing reaches the sign. Once the holder ends, COM7 records. As root (where the
    // device's exclusive-open flag does not hold) and as a user without privileges.
    void dosNombresDeUnDispositivo_data()
    {
        QTest::addColumn<bool>("sinPrivilegios");
        QTest::newRow("root") << false;
        QTest::newRow("sin privilegios") << true;
    }
    void dosNombresDeUnDispositivo()
    {
        QFETCH(bool, sinPrivilegios);
        const bool root = ::geteuid() == 0;
        if (!sinPrivilegios && !root)
            QSKIP("the case as root needs root");
        QTemporaryDir una;
        QTemporaryDir otra;
        for (const QTemporaryDir *d : {&una, &otra}) {
            QVERIFY(QDir(d->path()).mkdir(QStringLiteral("puertos")));
            // A user without privileges must reach the links.
            QVERIFY(::chmod(QFile::encodeName(d->path()).constData(), 0755) == 0);
        }
        CartelDePrueba cartel(una.path(), {}, 6);
        QVERIFY(cartel.listo());
        QVERIFY(::chmod(QFile::encodeName(cartel.dispositivo).constData(), 0666) == 0);
        QVERIFY(QFile::link(cartel.dispositivo, otra.filePath(QStringLiteral("puertos/COM7"))));
        // Drops the privileges these tests have, where they have them, in a child; the child
        // stays as open to its user's other processes as any of that user's (its open files
        // readable in /proc).
        const auto soltarPrivilegios = [&] {
            return !(sinPrivilegios && root) || (::setgid(65534) == 0 && ::setuid(65534) == 0 &&
                                                 ::prctl(PR_SET_DUMPABLE, 1, 0, 0, 0) == 0);
        };

        // The holder: opens COM6, says so, and keeps it until the test closes `soltar`.
        int listo[2];
        int soltar[2];
        QVERIFY(::pipe(listo) == 0 && ::pipe(soltar) == 0);
        const pid_t duenio = ::fork();
        QVERIFY(duenio >= 0);
        if (duenio == 0) {
            ::close(listo[0]);
            ::close(soltar[1]);
            MSComm puerto(una.path());
            puerto.CommPort = 6;
            const char abierto = soltarPrivilegios() && puerto.setPortOpen(true) ? 1 : 0;
            if (::write(listo[1], &abierto, 1) != 1 || !abierto)
                ::_exit(1);
            char nada = 0;
            while (::read(soltar[0], &nada, 1) > 0) {
            }
            ::_exit(0);
        }
        ::close(listo[1]);
        ::close(soltar[0]);
        char abierto = 0;
        QCOMPARE(::read(listo[0], &abierto, 1), ssize_t(1));
        ::close(listo[0]);
        QCOMPARE(abierto, char(1));

        // The other recorder, in a child of its own.
        const pid_t otro = ::fork();
        QVERIFY(otro >= 0);
        if (otro == 0) {
            ::close(soltar[1]);
            if (!soltarPrivilegios())
                ::_exit(100);
            int fallas = 0;
            MSComm puerto(otra.path());
            puerto.CommPort = 7;
            if (puerto.setPortOpen(true) || puerto.fallo() != MSComm::Fallo::Ocupado)
                fallas |= 1;
            puerto.setPortOpen(false);
            if (!mdlPuertoSerie::buscarPuertos(otra.path()).puertos.isEmpty())
                fallas |= 2;
            Grabador grabador(otra.path());
            grabador.setDuraciones(duracionesDePrueba());
            const Resultado r = grabador.grabarYEsperar(
                planParcial(QStringLiteral("I"), {}, fuente(), 1, 3), QStringLiteral("7"));
            if (r.causa != Causa::PuertoOcupado || r.etapa != Etapa::Apertura || r.enviados != 0)
                fallas |= 4;
            if (r.procesos != QStringList{QStringLiteral("test_grabacion (pid %1)").arg(duenio)})
                fallas |= 8;
            ::_exit(fallas);
        }
        int estado = 0;
        QCOMPARE(::waitpid(otro, &estado, 0), otro);
        ::close(soltar[1]);
        int estadoDuenio = 0;
        QCOMPARE(::waitpid(duenio, &estadoDuenio, 0), duenio);
        QVERIFY(WIFEXITED(estado));
        QCOMPARE(WEXITSTATUS(estado), 0);
        QVERIFY(WIFEXITED(estadoDuenio));
        QCOMPARE(WEXITSTATUS(estadoDuenio), 0);

        // The holder's end frees the device: no lock is left behind.
        Prueba prueba(otra.path());
        const Resultado r = prueba.grabar(planParcial(QStringLiteral("I"), {}, fuente(), 1, 3),
                                          QStringLiteral("7"));
        QVERIFY2(r.sinErrores(), qPrintable(textoResultado(r)));
        QCOMPARE(cartel.recibidos(), sesionCompleta({65, 127, 65, 128}));
    }

    // Without a `puertos` folder only the devices the system reports are tried, each under the
    // COM number its name gives.
    void numeroDeDispositivo_data()
    {
        QTest::addColumn<QString>("dispositivo");
        QTest::addColumn<int>("numero");
        QTest::newRow("ttyS0") << "/dev/ttyS0" << 1;
        QTest::newRow("ttyS31") << "/dev/ttyS31" << 32;
        QTest::newRow("ttyS32") << "/dev/ttyS32" << 0;
        QTest::newRow("ttyUSB0") << "/dev/ttyUSB0" << 33;
        QTest::newRow("ttyUSB31") << "/dev/ttyUSB31" << 64;
        QTest::newRow("ttyACM0") << "/dev/ttyACM0" << 65;
        QTest::newRow("ttyACM31") << "/dev/ttyACM31" << 96;
        QTest::newRow("leading zero") << "/dev/ttyS01" << 0;
        QTest::newRow("sign") << "/dev/ttyUSB+1" << 0;
        QTest::newRow("other family") << "/dev/ttyAMA0" << 0;
        QTest::newRow("pseudo-terminal") << "/dev/pts/3" << 0;
        QTest::newRow("elsewhere") << "/tmp/ttyS0" << 0;
    }
    void numeroDeDispositivo()
    {
        QFETCH(QString, dispositivo);
        QFETCH(int, numero);
        QCOMPARE(recording::numeroDeDispositivo(dispositivo), numero);
        // The inverse of the names the COM numbers stand for.
        QTemporaryDir sinCarpeta;
        if (numero != 0 && !recording::dispositivosConsola().contains(dispositivo))
            QCOMPARE(dispositivoPuerto(numero, sinCarpeta.path()), dispositivo);
    }

    // Cancelled while recording: the byte in flight is the last one sent, there is no closing
    // sequence, the port is closed, and the outcome says so.
    void cancelada()
    {
        CartelDePrueba cartel(carpeta());
        QVERIFY(cartel.listo());
        Prueba prueba(carpeta());
        int respondidos = 0;
        QObject::connect(&prueba.grabador.MSComm1, &MSComm::OnComm, &prueba.grabador, [&] {
            if (++respondidos == 20)
                prueba.grabador.cancelar();
        });
        const Resultado r =
            prueba.grabar(planParcial(QStringLiteral("IIIIIIIIIIII"), {}, fuente(), 1, 3));
        QCOMPARE(r.desenlace, Desenlace::Cancelada);
        QVERIFY(!r.cerrada);
        QVERIFY(!prueba.grabador.MSComm1.PortOpen());
        // One line says why it stopped: no character is logged as faulty, no outcome of errors.
        QCOMPARE(prueba.estado.log,
                 lineas({kInicio, QStringLiteral("Grabando párrafo actual..."),
                         QStringLiteral("Grabación cancelada por el usuario.")}));
        QCOMPARE(prueba.estado.progresos.last(),
                 QStringLiteral("Grabación cancelada por el usuario."));
        // The recorder and the sign are ready for the next one.
        QVERIFY(prueba.grabar(planParcial(QStringLiteral("I"), {}, fuente(), 1, 3)).sinErrores());
        // The recorder sends the next byte as soon as an answer arrives: the 21st was in flight
        // when the recording was cancelled, and nothing followed it.
        const QList<int> recibidos = cartel.recibidos();
        QCOMPARE(recibidos.size(), 21 + 11);
        QVERIFY(!recibidos.first(21).contains(197));
        QCOMPARE(recibidos.mid(21), sesionCompleta(QList<int>{65, 127, 65, 128}));
    }

    void turnero_data()
    {
        QTest::addColumn<int>("estilo");
        QTest::addColumn<int>("bytesPorNumero");
        for (const auto &[estilo, bytesPorNumero] : {std::pair{1, 15}, {2, 11}, {3, 13}}) {
            const QByteArray nombre = QByteArray::number(estilo);
            // An echo error of an earlier recording does not taint this one.
            m_turneros.agregar(QString::fromLatin1(nombre), planTurnero(estilo), {},
                               [](Prueba &prueba) {
                                   prueba.grabador.RecordingErrorFlag = true;
                                   prueba.grabador.CharErrorFlag = true;
                               });
            QTest::newRow(nombre.constData()) << estilo << bytesPorNumero;
        }
    }
    void turnero()
    {
        QFETCH(int, estilo);
        QFETCH(int, bytesPorNumero);
        Grabada &g = m_turneros.actual();
        CartelDePrueba &cartel = *g.cartel;
        QVERIFY(cartel.listo());
        const Prueba &prueba = g.prueba;
        const sign::Plan plan = planTurnero(estilo);
        QVERIFY(g.resultado.cerrada);
        const EstadoDePrueba &estado = prueba.estado;
        QCOMPARE(estado.log, lineas({"Usando puerto COM 3.", "Reconociendo modelo de cartel...",
                                     "Cartel electrónico compatible.", "Comenzando grabación...",
                                     kCierreBien}));
        const int at37 = int(estado.progresos.indexOf(QStringLiteral("Grabando: 37% completado.")));
        QVERIFY(at37 > 0);
        QCOMPARE(estado.progresos.at(at37 + 1), QStringLiteral("Grabando: 38% completado."));
        QVERIFY(estado.progresos.contains(QStringLiteral("Grabando: 00% completado.")));

        const QJsonObject memoria = cartel.memoria();
        const QList<int> datos = CartelDePrueba::enteros(memoria.value(QStringLiteral("datos")));
        QCOMPARE(datos, enteros(plan.bytes));
        QCOMPARE(datos.size(), 100 * bytesPorNumero);
        for (int n = 0; n < 100; ++n) {
            const QList<int> numero = datos.mid(n * bytesPorNumero, bytesPorNumero);
            const QList<int> digitos = enteros(columnasDigito(n / 10, estilo)) + QList<int>{128} +
                                       enteros(columnasDigito(n % 10, estilo));
            QCOMPARE(numero.first(numero.size() - 2), digitos);
            QCOMPARE(numero.mid(numero.size() - 2), (QList<int>{208, 201}));
            QVERIFY(!numero.contains(0));
        }
        if (estilo == 2) {
            QCOMPARE(datos.mid(7 * 11, 11),
                     (QList<int>{127, 65, 65, 127, 128, 1, 1, 1, 127, 208, 201}));
            QCOMPARE(enteros(columnasDigito(1, 2)), (QList<int>{128, 128, 128, 127}));
        }
        QCOMPARE(CartelDePrueba::enteros(memoria.value(QStringLiteral("recibidos"))).mid(0, 4),
                 (QList<int>{195, 1, 195, 2}));
    }

    // An unanswered column before a digit's last does not stop the numbers, but the recording
    // is not reported as clean.
    void turneroColumnaSinRespuesta()
    {
        CartelDePrueba cartel(carpeta(), {QStringLiteral("--sin-respuesta"), QStringLiteral("5")});
        QVERIFY(cartel.listo());
        Prueba prueba(carpeta());
        const Resultado r = prueba.grabar(planTurnero(2));
        QVERIFY(r.cerrada);
        QVERIFY(!r.sinErrores());
        QCOMPARE(prueba.estado.log,
                 lineas({"Usando puerto COM 3.", "Reconociendo modelo de cartel...",
                         "Cartel electrónico compatible.", "Comenzando grabación...",
                         "Error de Timeout.", "Finalizando grabación...",
                         "Hubo errores en la grabación.", "Grabación finalizada."}));
        QCOMPARE(cartel.recibidos().size(), 4 + 100 * 11 + 3);
    }

    void turneroSinCartel()
    {
        CartelDePrueba cartel(carpeta(), {QStringLiteral("--modelo"), QStringLiteral("5")});
        QVERIFY(cartel.listo());
        Prueba prueba(carpeta());
        QVERIFY(!prueba.grabar(planTurnero(1)).cerrada);
        QCOMPARE(prueba.estado.log,
                 lineas({"Usando puerto COM 3.", "Reconociendo modelo de cartel...",
                         "El modelo de cartel no coincide.", kCierreMal}));
        QCOMPARE(cartel.recibidos(), (QList<int>{195, 1}));
    }

    // Several recorders at once, each on its own line, in one thread: each sign gets its whole
    // recording, and one that fails leaves the others alone.
    void variosALaVez()
    {
        CartelDePrueba bien(carpeta(), {}, 4);
        CartelDePrueba mudo(carpeta(), {QStringLiteral("--mudo-desde"), QStringLiteral("6")}, 5);
        CartelDePrueba tambien(carpeta(), {}, 6);
        QVERIFY(bien.listo() && mudo.listo() && tambien.listo());
        const sign::Plan plan = planParcial(QStringLiteral("I I"), {}, fuente(), 1, 3);
        QList<std::shared_ptr<Prueba>> pruebas;
        int terminadas = 0;
        for (int puerto : {4, 5, 6}) {
            auto prueba = std::make_shared<Prueba>(carpeta());
            QObject::connect(&prueba->grabador, &Grabador::terminada, [&] { ++terminadas; });
            QVERIFY(prueba->grabador.grabar(plan, QString::number(puerto)));
            pruebas << prueba;
        }
        ESPERAR_COMPARE(terminadas, 3, 20000);
        const QList<int> datos = enteros(plan.bytes);
        QCOMPARE(bien.recibidos(), sesionCompleta(datos));
        QCOMPARE(tambien.recibidos(), sesionCompleta(datos));
        QCOMPARE(mudo.recibidos(), (QList<int>{195, 1, 195, 2, 65, 127}));
        QVERIFY(pruebas[0]->estado.log.endsWith(kCierreBien));
        QVERIFY(pruebas[1]->estado.log.endsWith(kCierreMal));
        QVERIFY(pruebas[2]->estado.log.endsWith(kCierreBien));
    }

    // The link itself, against answers scripted on a pseudo-terminal, one exchange at a time.
    void enlace()
    {
        PseudoTerminal pty(QDir(carpeta()).filePath(QStringLiteral("puertos/COM9")));
        QVERIFY(pty.ok());
        QList<QByteArray> answers{QByteArray(1, '\0'), QByteArray("\x05\x07", 2)};
        QSocketNotifier notifier(pty.master(), QSocketNotifier::Read);
        QObject::connect(&notifier, &QSocketNotifier::activated, [&] {
            char byte;
            if (::read(pty.master(), &byte, 1) == 1 && !answers.isEmpty()) {
                const QByteArray answer = answers.takeFirst();
                QVERIFY(::write(pty.master(), answer.constData(), answer.size()) == answer.size());
            }
        });
        Prueba prueba(carpeta());
        Grabador &g = prueba.grabador;
        g.MSComm1.CommPort = 9;
        QVERIFY(g.MSComm1.setPortOpen(true));
        QCOMPARE(g.MSComm1.puerto().baudRate(), 9600);
        QCOMPARE(g.MSComm1.puerto().dataBits(), QSerialPort::Data8);
        QCOMPARE(g.MSComm1.puerto().parity(), QSerialPort::NoParity);
        QCOMPARE(g.MSComm1.puerto().stopBits(), QSerialPort::OneStop);
        QCOMPARE(g.MSComm1.puerto().flowControl(), QSerialPort::NoFlowControl);

        // Each exchange in a step of its own, as a recording makes it.
        const auto leer = [&g](int b) -> Tarea<int> { co_return co_await g.SendAndRead(b); };
        const auto comparar = [&g](int b) -> Tarea<bool> {
            co_return co_await g.SendAndCompare(b);
        };
        const auto esperar = [](auto tarea) {
            tarea.empezar();
            const bool terminada = esperarQue([&tarea] { return tarea.terminada(); }, 5000);
            return terminada ? tarea.valor() : -99;
        };
        QCOMPARE(esperar(leer(3)), 0); // a reply of 0 is a reply
        QCOMPARE(esperar(leer(4)), 7); // two bytes together: the second is seen
        QVERIFY(prueba.estado.log.isEmpty());

        QVERIFY(!esperar(comparar(5))); // no answer
        QCOMPARE(prueba.estado.log, QStringLiteral("\nError de Timeout."));

        // A late answer, waiting unread when the next byte goes out, is not taken for its answer.
        QVERIFY(::write(pty.master(), "\x05", 1) == 1);
        pollfd llegada{int(g.MSComm1.puerto().handle()), POLLIN, 0};
        QCOMPARE(::poll(&llegada, 1, 5000), 1); // it waits on the recorder's side of the line
        QVERIFY(!esperar(comparar(6)));
        QCOMPARE(prueba.estado.log, QStringLiteral("\nError de Timeout.\nError de Timeout."));
        g.MSComm1.setPortOpen(false);
    }

    void ticks()
    {
        Grabador g(carpeta());
        QCOMPARE(g.Timer1.interval(), 100);
        QCOMPARE(g.ReplyTimeoutTicks, 10);
        g.TickCount = 9999;
        g.Timer1_Timer();
        QCOMPARE(g.TickCount, qint16(10000));
        g.Timer1_Timer();
        QCOMPARE(g.TickCount, qint16(10));
    }

    void ajustes_data()
    {
        QTest::addColumn<QString>("ajustes");
        QTest::addColumn<bool>("valido");
        QTest::newRow("9600,N,8,1") << "9600,N,8,1" << true;
        QTest::newRow("19200,E,7,2") << "19200,E,7,2" << true;
        QTest::newRow("parity") << "9600,X,8,1" << false;
        QTest::newRow("fields") << "9600,N,8" << false;
        QTest::newRow("baud") << "fast,N,8,1" << false;
    }
    void ajustes()
    {
        QFETCH(QString, ajustes);
        QFETCH(bool, valido);
        MSComm control(carpeta());
        QCOMPARE(control.setSettings(ajustes), valido);
        QCOMPARE(control.Settings(), valido ? ajustes : QStringLiteral("9600,N,8,1"));
    }
};

QTEST_GUILESS_MAIN(TestGrabacion)
#include "test_grabacion.moc"
