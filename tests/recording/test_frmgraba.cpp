#include "message/forms/Exportacion.h"
#include "message/forms/ResaltadorEfectos.h"
#include "message/forms/VistaPrevia.h"
#include "message/forms/frmPasacor.h"
#include "recording/core/Grabador.h"
#include "recording/forms/frmAvanzadas.h"
#include "recording/forms/frmGraba.h"
#include "shared/forms/FileListBox.h"
#include "shared/forms/Paleta.h"
#include "shared/render/DibujoCartel.h"
#include "tests/support/CartelDePrueba.h"
#include "tests/support/EstadoDePrueba.h"
#include "tests/support/FontFixture.h"
#include "tests/support/PasacorDePrueba.h"
#include "tests/support/ScriptedMsgBox.h"

#include <QAction>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextEdit>
#include <QTextLayout>
#include <QTimer>
#include <QtTest>

#include <memory>

using recording::frmGraba;
using shared::MsgBoxResult;

namespace
{

QString lineas(const QStringList &list)
{
    return list.join(QLatin1Char('\n'));
}

// The log of the partial recording of "I" that goes well.
const QString kEjemplo =
    lineas({"Usando puerto COM 3.", "Reconociendo dispositivo...", "Cartel electrónico compatible.",
            "Comenzando grabación...", "Grabando párrafo actual...OK", "Finalizando grabación...",
            "La grabación se realizó sin errores.", "Grabación finalizada."});

} // namespace

class TestFrmGraba : public QObject, public PasacorDePrueba
{
    Q_OBJECT

    std::unique_ptr<CartelDePrueba> m_cartel;
    recording::Resultado m_dicho; ///< the outcome of the window's last recording
    frmGraba *graba() const { return m_w->estadoGrabacion(); }
    QLabel *lblResultado() const { return ctl<QLabel>("lblResultado", graba()); }
    QProgressBar *barra() const { return ctl<QProgressBar>("barProgreso", graba()); }

    // The advice under the log: the words recording::consejo gives for the recording's
    // outcome (their wording is checked in its table, in test_grabacion), in green when the
    // sign took the message, in red when it did not, readable on the window's palette.
    void verificarConsejo(const recording::Resultado &resultado) const
    {
        const QString texto = recording::consejo(resultado).texto;
        const bool grabado = resultado.sinErrores();
        QVERIFY(!texto.isEmpty());
        QCOMPARE(graba()->resultado(), texto);
        QCOMPARE(lblResultado()->text(), texto);
        QCOMPARE(graba()->grabado(), grabado);
        const QColor color = lblResultado()->palette().color(QPalette::WindowText);
        QCOMPARE(color, shared::colorLegible(grabado ? QColor(0, 128, 0) : QColor(192, 0, 0),
                                             graba()->palette()));
    }
    // The bar at the end of a recording: `enviados` of `total` bytes of the message, with no
    // time left.
    void verificarBarra(int enviados, int total) const
    {
        QCOMPARE(barra()->maximum(), total);
        QCOMPARE(barra()->value(), enviados);
        QCOMPARE(barra()->text(),
                 QStringLiteral("Mensaje: %1 de %2 bytes enviados").arg(enviados).arg(total));
    }
    QTextEdit *editor() const { return ctl<QTextEdit>(QStringLiteral("txtMsjMensaje")); }

    // A paragraph in the editor, its font chosen, not stored.
    void escribir(const QString &text, const QString &font = QStringLiteral("f.ffg"))
    {
        QTest::mouseClick(ctl<QPushButton>(QStringLiteral("cmdParNuevo")), Qt::LeftButton);
        editor()->setPlainText(text);
        if (!font.isEmpty())
            m_w->filArchArchivos_Click(font);
        alDia();
    }

    // The preview follows the editor once the events at hand are handled.
    static void alDia() { QCoreApplication::processEvents(); }

    void guardarParrafo()
    {
        QTest::mouseClick(ctl<QPushButton>(QStringLiteral("cmdParGuardar")), Qt::LeftButton);
        QVERIFY(ctl<QAction>(QStringLiteral("menGrabTotal"))->isEnabled());
    }

private Q_SLOTS:
    void init()
    {
        prepararCarpeta();
        QDir work(m_work->path());
        shared::Glifo i{65, 127, 65}, w{1};
        QVERIFY(writeFont(work.filePath(QStringLiteral("tipografias/f.ffg")),
                          {{QStringLiteral("I"), i}, {QStringLiteral("W"), w}}));
        m_cartel = std::make_unique<CartelDePrueba>(m_work->path());
        QVERIFY(m_cartel->listo());
        abrirVentana();
        QVERIFY(m_w->puedeContinuar());
        m_dicho = {};
        QObject::connect(m_w->grabador(), &recording::Grabador::terminada, m_w.get(),
                         [this](const recording::Resultado &r) { m_dicho = r; });
    }
    void cleanup()
    {
        m_w.reset();
        m_cartel.reset();
        desmontar();
    }

    void ventana()
    {
        QCOMPARE(graba()->windowTitle(), QStringLiteral("Grabación"));
        QCOMPARE(ctl<QGroupBox>("frmEstado", graba())->title(),
                 QStringLiteral("Estado de la grabación"));
        QCOMPARE(ctl<QLabel>("lblProgreso", graba())->text(), QStringLiteral("Grabando"));
        auto *cerrar = ctl<QPushButton>("cmdCerrar", graba());
        QCOMPARE(cerrar->text(), QStringLiteral("Cerrar"));
        QCOMPARE(cerrar->toolTip(), QStringLiteral("Cierra la ventana."));
        QVERIFY(!graba()->isVisible());

        // The first line has no empty line above it; a line can be continued.
        graba()->iniciar();
        graba()->LogLine(QStringLiteral("Usando puerto COM 3."), false);
        graba()->LogLine(QStringLiteral("Grabando párrafo 1 de 2..."), true);
        QVERIFY(graba()->LogLine(QStringLiteral(" OK."), false));
        QCOMPARE(graba()->log(),
                 lineas({"Usando puerto COM 3.", "Grabando párrafo 1 de 2... OK."}));
        auto *log = ctl<QPlainTextEdit>("txtLog", graba());
        QVERIFY(!log->textCursor().hasSelection());
        QCOMPARE(log->textCursor().position(), log->document()->characterCount() - 1);
        QVERIFY(!cerrar->isVisible());
        QVERIFY(graba()->resultado().isEmpty());
        recording::Resultado bien;
        bien.desenlace = recording::Desenlace::SinErrores;
        graba()->terminar(bien);
        QVERIFY(cerrar->isVisible());
        // The outcome has a line of its own, under the log; the log is left as it was.
        verificarConsejo(bien);
        // On a dark palette the green is lifted to read on it, also when the palette changes
        // with the advice in view.
        QPalette oscura = graba()->palette();
        oscura.setColor(QPalette::Window, QColor(40, 40, 40));
        oscura.setColor(QPalette::WindowText, Qt::white);
        oscura.setColor(QPalette::Base, QColor(30, 30, 30));
        oscura.setColor(QPalette::Text, Qt::white);
        graba()->setPalette(oscura);
        QVERIFY(shared::paletaOscura(graba()->palette()));
        verificarConsejo(bien);
        QVERIFY(lblResultado()->palette().color(QPalette::WindowText) != QColor(0, 128, 0));
        QCOMPARE(graba()->log(),
                 lineas({"Usando puerto COM 3.", "Grabando párrafo 1 de 2... OK."}));
        QTest::mouseClick(cerrar, Qt::LeftButton);
        QVERIFY(!graba()->isVisible());
        // Emptied by the next recording only.
        QVERIFY(graba()->log().endsWith(QStringLiteral(" OK.")));
        graba()->iniciar();
        QVERIFY(graba()->log().isEmpty());
        QVERIFY(graba()->resultado().isEmpty());
    }

    // The partial recording from the menu: the main window takes no input until Cerrar, which
    // gives the editor the focus.
    void parcialDesdeElMenu()
    {
        escribir(QStringLiteral("I"));
        auto *separacion = ctl<QLineEdit>(QStringLiteral("txtMsjSeparSepar"));
        separacion->setFocus();
        QCOMPARE(m_w->focusWidget(), separacion);
        bool checked = false, enUso = true, cerrarVisible = true, sigueVisible = false,
             cancelarVisible = false;
        // Once the sign has answered the first byte, the recording is under way.
        QObject::connect(
            m_w->grabador(), &recording::Grabador::linea, this,
            [&] {
                checked = true;
                enUso = m_w->enUso();
                cerrarVisible = ctl<QPushButton>("cmdCerrar", graba())->isVisible();
                cancelarVisible = ctl<QPushButton>("cmdCancelar", graba())->isVisible();
                graba()->close();
                QTest::keyClick(graba(), Qt::Key_Escape);
                sigueVisible = graba()->isVisible();
            },
            Qt::SingleShotConnection);
        ctl<QAction>(QStringLiteral("menGrabParcial"))->trigger();
        QVERIFY(checked);
        QVERIFY(!enUso);
        QVERIFY(!cerrarVisible);
        QVERIFY(cancelarVisible);
        QVERIFY(sigueVisible);

        QCOMPARE(graba()->log(), kEjemplo);
        QCOMPARE(graba()->progreso(), QStringLiteral("Grabación finalizada."));
        QCOMPARE(m_dicho.desenlace, recording::Desenlace::SinErrores);
        verificarConsejo(m_dicho);
        verificarBarra(11, 11);
        auto *cerrar = ctl<QPushButton>("cmdCerrar", graba());
        QVERIFY(cerrar->isVisible());
        QVERIFY(!ctl<QPushButton>("cmdCancelar", graba())->isVisible());
        QCOMPARE(graba()->focusWidget(), cerrar);
        QVERIFY(!m_w->enUso());
        QTest::mouseClick(cerrar, Qt::LeftButton);
        QVERIFY(!graba()->isVisible());
        QVERIFY(m_w->enUso());
        QVERIFY(graba()->progreso().isEmpty());
        QCOMPARE(m_w->focusWidget(), editor());
        QCOMPARE(m_cartel->recibidos(), sesionCompleta({65, 127, 65, 128}));
    }

    // Each figure names what it counts: the label's percentage, the part being sent, named
    // beside it while its text goes; the bar, the whole message.
    void partes_data()
    {
        QTest::addColumn<QStringList>("textos"); // stored paragraphs; none: a partial recording
        QTest::addColumn<int>("seleccion");      // characters selected in the editor's "WI"
        QTest::addColumn<QStringList>("partes"); // named beside the percentages, in turn
        QTest::newRow("total de dos párrafos")
            << QStringList{"I", "II"} << 0 << QStringList{"Párrafo 1 de 2", "Párrafo 2 de 2"};
        QTest::newRow("párrafo actual") << QStringList{} << 0 << QStringList{"Párrafo actual"};
        QTest::newRow("selección") << QStringList{} << 1 << QStringList{"Selección"};
    }
    void partes()
    {
        QFETCH(QStringList, textos);
        QFETCH(int, seleccion);
        QFETCH(QStringList, partes);
        for (const QString &texto : std::as_const(textos)) {
            escribir(texto);
            guardarParrafo();
        }
        if (textos.isEmpty()) {
            escribir(QStringLiteral("WI"));
            QTextCursor cursor = editor()->textCursor();
            cursor.setPosition(2 - seleccion);
            cursor.setPosition(2, QTextCursor::KeepAnchor);
            editor()->setTextCursor(cursor);
        }
        // The part named when each percentage is shown, and the bar's words meanwhile.
        QStringList vistas;
        bool barraDelMensaje = true;
        QObject::connect(
            m_w->grabador(), &recording::Grabador::progreso, this, [&](const QString &texto) {
                if (!texto.startsWith(QStringLiteral("Grabando: ")))
                    return;
                QCOMPARE(graba()->progreso(), texto);
                if (vistas.isEmpty() || vistas.last() != graba()->parte())
                    vistas << graba()->parte();
                barraDelMensaje = barraDelMensaje &&
                                  graba()->textoBarra().startsWith(QStringLiteral("Mensaje: "));
            });
        ctl<QAction>(QString::fromLatin1(textos.isEmpty() ? "menGrabParcial" : "menGrabTotal"))
            ->trigger();
        QVERIFY(graba()->log().contains(QStringLiteral("sin errores.")));
        QCOMPARE(vistas, partes);
        QVERIFY(barraDelMensaje);
        // Outside the text no part is named.
        QVERIFY(graba()->parte().isEmpty());
        QVERIFY(!ctl<QLabel>("lblParrafo", graba())->isVisible());
        const int enviados = int(m_cartel->recibidos().size());
        verificarBarra(enviados, enviados);
    }

    void seleccionDelEditor()
    {
        escribir(QStringLiteral("WI"));
        QTextCursor cursor = editor()->textCursor();
        cursor.setPosition(1);
        cursor.setPosition(2, QTextCursor::KeepAnchor);
        editor()->setTextCursor(cursor);
        ctl<QAction>(QStringLiteral("menGrabParcial"))->trigger();
        QVERIFY(graba()->log().contains(QStringLiteral("\nGrabando selección: I\nFinalizando")));
        QCOMPARE(m_cartel->recibidos(), sesionCompleta({65, 127, 65, 128}));
    }

    // Checks before anything is opened; a text of exactly the capacity is recorded.
    void parcialRechazado_data()
    {
        QTest::addColumn<QString>("texto");
        QTest::addColumn<QString>("fuente");
        QTest::addColumn<QString>("aviso");
        QTest::newRow("empty editor") << ""
                                      << "f.ffg"
                                      << "Debe ingresar texto en el mensaje.";
        QTest::newRow("no font") << "I"
                                 << ""
                                 << "Debe seleccionar un archivo de fuente para el mensaje.";
        // W is 2 units with separation 1, a space 3.
        QTest::newRow("over capacity") << QString(1023, QLatin1Char('W')) + u' ' << "f.ffg"
                                       << "El texto supera la capacidad del cartel. Debe reducir "
                                          "el texto.";
        QTest::newRow("exactly the capacity") << QString(1023, QLatin1Char('W')) << "f.ffg"
                                              << "";
    }
    void parcialRechazado()
    {
        QFETCH(QString, texto);
        QFETCH(QString, fuente);
        QFETCH(QString, aviso);
        escribir(texto, fuente);
        ctl<QAction>(QStringLiteral("menGrabParcial"))->trigger();
        if (aviso.isEmpty()) {
            QVERIFY(m_boxes->prompts().isEmpty());
            QVERIFY(graba()->log().endsWith(QStringLiteral("sin errores.\nGrabación finalizada.")));
            QCOMPARE(m_cartel->recibidos().size(), 4 + 2046 + 3);
            return;
        }
        QCOMPARE(m_boxes->prompts(), QStringList{aviso});
        QVERIFY(!graba()->isVisible());
        QVERIFY(m_cartel->recibidos().isEmpty());
    }

    void totalExcedido()
    {
        escribir(QString(1024, QLatin1Char('W')));
        guardarParrafo();
        ctl<QAction>(QStringLiteral("menGrabTotal"))->trigger();
        QCOMPARE(m_boxes->prompts(),
                 QStringList{QStringLiteral(
                     "No se puede grabar el mensaje porque excede la capacidad del cartel.")});
        QVERIFY(m_w->documento().CapacityExceeded());
        QVERIFY(!graba()->isVisible());
        QVERIFY(m_cartel->recibidos().isEmpty());
    }

    void total()
    {
        escribir(QStringLiteral("I"));
        guardarParrafo();
        // Recording the whole message stores the paragraph in the editor first.
        editor()->setPlainText(QStringLiteral("II"));
        ctl<QAction>(QStringLiteral("menGrabTotal"))->trigger();
        QVERIFY(m_boxes->prompts().isEmpty());
        QVERIFY(graba()->log().contains(QStringLiteral("\nGrabando párrafo 1 de 1... OK.\n")));
        QCOMPARE(m_cartel->recibidos(), sesionCompleta({65, 127, 65, 128, 65, 127, 65, 128, 201}));
    }

    // A whole recording whose echoes came back wrong is not told as a good one: the window
    // shows the outcome, and every caller gets it.
    void totalConErrores()
    {
        m_cartel.reset();
        m_cartel = std::make_unique<CartelDePrueba>(
            m_work->path(), QStringList{QStringLiteral("--eco-erroneo"), QStringLiteral("6")});
        QVERIFY(m_cartel->listo());
        escribir(QStringLiteral("I"));
        guardarParrafo();
        ctl<QAction>(QStringLiteral("menGrabTotal"))->trigger();
        QVERIFY(graba()->log().contains(QStringLiteral("\nError de comparación. E: 127 R: 126\n")));
        QVERIFY(graba()->log().contains(QStringLiteral("\nHubo errores en la grabación.\n")));
        QCOMPARE(m_dicho.desenlace, recording::Desenlace::ConErrores);
        QCOMPARE(m_dicho.erroresComparacion, 1);
        verificarConsejo(m_dicho);
    }

    // A sign that does not answer: three tries of the attention byte, the advice in red.
    void cartelMudo()
    {
        m_cartel.reset();
        m_cartel = std::make_unique<CartelDePrueba>(
            m_work->path(), QStringList{QStringLiteral("--mudo-desde"), QStringLiteral("1")});
        QVERIFY(m_cartel->listo());
        m_w->grabador()->setDuraciones(duracionesSinRespuesta());
        escribir(QStringLiteral("I"));
        ctl<QAction>(QStringLiteral("menGrabParcial"))->trigger();
        QCOMPARE(m_dicho.desenlace, recording::Desenlace::Detenida);
        QCOMPARE(m_dicho.causa, recording::Causa::SinRespuesta);
        QCOMPARE(m_dicho.etapa, recording::Etapa::Atencion);
        verificarConsejo(m_dicho);
        // The two tries after the first add a byte each.
        verificarBarra(3, 13);
        QCOMPARE(m_cartel->recibidos(), (QList<int>{195, 195, 195}));
    }

    // Cancelar stops the recording after the byte in flight: no closing sequence, the port
    // closed, the advice says the sign may hold part of the message.
    void cancelada()
    {
        const QString texto(200, QLatin1Char('I'));
        escribir(texto);
        const int total = 4 + 200 * 4 + 3;
        auto *cancelar = ctl<QPushButton>("cmdCancelar", graba());
        int respondidos = 0;
        bool cerrarVisible = true;
        QObject::connect(&m_w->grabador()->MSComm1, &recording::MSComm::OnComm, this, [&] {
            if (++respondidos != 30)
                return;
            cerrarVisible = ctl<QPushButton>("cmdCerrar", graba())->isVisible();
            QVERIFY(cancelar->isVisible());
            QTest::mouseClick(cancelar, Qt::LeftButton);
        });
        ctl<QAction>(QStringLiteral("menGrabParcial"))->trigger();
        QVERIFY(!cerrarVisible);
        QVERIFY(!m_w->grabador()->grabando());
        QVERIFY(!m_w->grabador()->MSComm1.PortOpen());
        QCOMPARE(m_dicho.desenlace, recording::Desenlace::Cancelada);
        verificarConsejo(m_dicho);
        QVERIFY(!cancelar->isVisible());
        QVERIFY(ctl<QPushButton>("cmdCerrar", graba())->isVisible());
        QVERIFY(graba()->log().endsWith(QStringLiteral("Grabando párrafo actual...\n"
                                                       "Grabación cancelada por el usuario.")));
        QVERIFY(!graba()->log().contains(QStringLiteral("Error")));
        const QList<int> recibidos = m_cartel->recibidos();
        // The byte in flight when Cancelar was pressed was the last.
        QCOMPARE(recibidos.size(), 31);
        QVERIFY(!recibidos.contains(197));
        verificarBarra(31, total);
    }

    // The virtual sign the start script ran beside Pasacor was closed: the recording finds its
    // port gone, and the window offers to start the sign again as the script tells, which
    // records once more into it. Without the script's word there is no offer.
    void cartelVirtualCerrado_data()
    {
        QTest::addColumn<bool>("conOrden");
        QTest::newRow("iniciado por el guion") << true;
        QTest::newRow("sin el guion") << false;
    }
    void cartelVirtualCerrado()
    {
        QFETCH(bool, conOrden);
        m_w.reset();
        if (conOrden)
            qputenv("CARTEL_VIRTUAL", QByteArrayLiteral(CARTEL_VIRTUAL "\n--carpeta\n") +
                                          QFile::encodeName(m_work->path()) +
                                          QByteArrayLiteral("\n--sin-ventana\n"));
        abrirVentana();
        qunsetenv("CARTEL_VIRTUAL");
        QObject::connect(m_w->grabador(), &recording::Grabador::terminada, m_w.get(),
                         [this](const recording::Resultado &r) { m_dicho = r; });
        m_cartel.reset();
        const QString enlace = QDir(m_work->path()).filePath(QStringLiteral("puertos/COM3"));
        QVERIFY(!QFileInfo::exists(enlace));

        escribir(QStringLiteral("I"));
        ctl<QAction>(QStringLiteral("menGrabParcial"))->trigger();
        QCOMPARE(m_dicho.causa, recording::Causa::PuertoInexistente);
        auto *iniciar = ctl<QPushButton>("cmdIniciarCartel", graba());
        QCOMPARE(iniciar->isVisible(), conOrden);
        if (!conOrden) {
            verificarConsejo(m_dicho);
            return;
        }
        QCOMPARE(iniciar->text(), QStringLiteral("Iniciar el cartel virtual"));
        QVERIFY(lblResultado()->text().contains(QStringLiteral("el cartel virtual está cerrado")));
        QTest::mouseClick(iniciar, Qt::LeftButton);
        QCOMPARE(m_dicho.desenlace, recording::Desenlace::SinErrores);
        QCOMPARE(graba()->log(), kEjemplo);
        QVERIFY(!iniciar->isVisible());
        QVERIFY(QFileInfo(enlace).isSymLink());
        // The sign started again ends with Pasacor, and takes its link along.
        QTest::mouseClick(ctl<QPushButton>("cmdCerrar", graba()), Qt::LeftButton);
        m_w.reset();
        QVERIFY(!QFileInfo(enlace).isSymLink());
    }

    // The window grows from its laid-out size: the log takes the room, the advice, the bar and
    // the buttons follow the bottom and right edges.
    void creceConLaVentana()
    {
        graba()->iniciar();
        recording::Resultado r;
        r.desenlace = recording::Desenlace::Detenida;
        r.causa = recording::Causa::SinRespuesta;
        graba()->terminar(r);
        const QSize minimo = graba()->minimumSize();
        QCOMPARE(graba()->size(), minimo);
        auto *log = ctl<QPlainTextEdit>("txtLog", graba());
        auto *cerrar = ctl<QPushButton>("cmdCerrar", graba());
        const QRect antesLog = log->geometry(), antesCerrar = cerrar->geometry(),
                    antesResultado = lblResultado()->geometry(), antesBarra = barra()->geometry();
        const QString consejo = graba()->resultado();
        graba()->resize(minimo + QSize(300, 200));
        QCOMPARE(log->geometry(), antesLog.adjusted(0, 0, 300, 200));
        QCOMPARE(cerrar->geometry(), antesCerrar.translated(300, 200));
        QCOMPARE(lblResultado()->geometry(), antesResultado.adjusted(0, 200, 300, 200));
        QCOMPARE(barra()->geometry(), antesBarra.adjusted(0, 200, 300, 200));
        QCOMPARE(lblResultado()->text(), consejo);
        // Never smaller than the layout.
        graba()->resize(minimo - QSize(100, 100));
        QCOMPARE(graba()->size(), minimo);
        QCOMPARE(log->geometry(), antesLog);
        QTest::mouseClick(cerrar, Qt::LeftButton);
    }

    // The preview shows exactly the bytes the partial recording then sends, following every
    // change: the text, the font, the separation and the width of a space.
    void vistaPrevia_data()
    {
        QTest::addColumn<QString>("texto");
        QTest::addColumn<int>("separacion");
        QTest::addColumn<int>("espacio");
        QTest::newRow("one glyph") << "I" << 1 << 3;
        QTest::newRow("no separation, a space, an effect") << "I W<0>I" << 0 << 3;
        QTest::newRow("line break, missing glyph, message separator") << "WI á<A>\nI" << 3 << 5;
        QTest::newRow("unknown effect, two spaces") << "<z>I  W" << 2 << 1;
    }
    void vistaPrevia()
    {
        QFETCH(QString, texto);
        QFETCH(int, separacion);
        QFETCH(int, espacio);
        escribir(texto);
        auto *vista = ctl<message::VistaPrevia>(QStringLiteral("vistaPrevia"));
        QVERIFY(!vista->datos().isEmpty());
        for (int k = 1; k < separacion; ++k)
            QTest::mouseClick(ctl<QPushButton>(QStringLiteral("cmdMsjSeparMas")), Qt::LeftButton);
        if (separacion == 0)
            QTest::mouseClick(ctl<QPushButton>(QStringLiteral("cmdMsjSeparMenos")), Qt::LeftButton);
        recording::frmAvanzadas *opciones = m_w->avanzadas();
        for (int k = 3; k < espacio; ++k)
            opciones->cmdParEspaMas_Click();
        for (int k = espacio; k < 3; ++k)
            opciones->cmdParEspaMenos_Click();
        alDia();
        const QList<int> vistos = enteros(vista->datos());

        ctl<QAction>(QStringLiteral("menGrabParcial"))->trigger();
        QVERIFY(graba()->log().contains(QStringLiteral("sin errores.")));
        QCOMPARE(m_cartel->recibidos(), sesionCompleta(vistos));
    }

    // Each cell of the preview says what it stands for when pointed at.
    void vistaPreviaEtiquetas()
    {
        escribir(QStringLiteral("I <0><z>"));
        auto *vista = ctl<message::VistaPrevia>(QStringLiteral("vistaPrevia"));
        const shared::EstiloPuntos estilo;
        QStringList etiquetas;
        for (qsizetype k = 0; k < vista->datos().size(); ++k)
            etiquetas << vista->etiqueta(estilo.margen + int(k) * estilo.paso + 1);
        QCOMPARE(etiquetas, (QStringList{"«I», columna 1", "«I», columna 2", "«I», columna 3",
                                         "Separación tras «I»", "Espacio", "Espacio", "Espacio",
                                         "Efecto 0 - Parpadea", "Efecto desconocido <z>"}));
        QVERIFY(vista->etiqueta(estilo.margen + int(etiquetas.size()) * estilo.paso).isEmpty());
    }

    // The picture of the message is what the sign holds after the total recording, dot for dot.
    void imagenDelMensaje()
    {
        escribir(QStringLiteral("I<0>W"));
        guardarParrafo();
        QTest::mouseClick(ctl<QPushButton>(QStringLiteral("cmdParNuevo")), Qt::LeftButton);
        editor()->setPlainText(QStringLiteral("WW <A>"));
        m_w->filArchArchivos_Click(QStringLiteral("f.ffg"));
        guardarParrafo();
        ctl<QAction>(QStringLiteral("menGrabTotal"))->trigger();
        QVERIFY(graba()->log().contains(QStringLiteral("sin errores.")));
        QTest::mouseClick(ctl<QPushButton>("cmdCerrar", graba()), Qt::LeftButton);

        const QString png = QDir(m_work->path()).filePath(QStringLiteral("mensaje.png"));
        QVERIFY(m_w->exportacion()->guardarImagen(png));
        const QList<int> recibidos = m_cartel->recibidos();
        const QList<int> datos = recibidos.mid(4, recibidos.size() - 4 - 3);
        QCOMPARE(datos.count(201), 3); // two paragraph ends and the separator's first byte
        QByteArray bytes;
        for (const int b : datos)
            bytes.append(char(b));
        QCOMPARE(QImage(png), shared::dibujarCartel(bytes));

        QVERIFY(
            !m_w->exportacion()->guardarImagen(m_work->path() + QStringLiteral("/no/hay/m.png")));
        QCOMPARE(m_boxes->prompts().size(), 1);
        QVERIFY(m_boxes->prompts().constFirst().startsWith(
            QStringLiteral("No se pudo guardar la imagen")));
    }

    // Characters the font has no glyph for are marked in the editor and listed under it; line
    // breaks, spaces and effect codes are not characters of the sign.
    void sinDiseno()
    {
        auto *lista = ctl<QLabel>(QStringLiteral("lblSinDiseno"));
        escribir(QStringLiteral("Wá <0>¿\nIá"), QString());
        QVERIFY(lista->text().isEmpty()); // no font chosen yet
        m_w->filArchArchivos_Click(QStringLiteral("f.ffg"));
        alDia();
        QCOMPARE(lista->text(), QStringLiteral("Sin diseño en la fuente: á ¿"));
        const auto fondo = [this](int bloque, int posicion) {
            const QTextBlock b = editor()->document()->findBlockByNumber(bloque);
            for (const QTextLayout::FormatRange &r : b.layout()->formats()) {
                if (posicion >= r.start && posicion < r.start + r.length)
                    return r.format.background().color();
            }
            return QColor();
        };
        const QColor marca = message::ResaltadorEfectos::fondoSinDiseno();
        QCOMPARE(fondo(0, 1), marca);  // á
        QCOMPARE(fondo(0, 6), marca);  // ¿
        QCOMPARE(fondo(1, 1), marca);  // á
        QVERIFY(fondo(0, 0) != marca); // W
        QVERIFY(fondo(0, 3) != marca); // the effect code
        QVERIFY(fondo(1, 0) != marca); // I

        editor()->setPlainText(QStringLiteral("WI"));
        alDia();
        QVERIFY(lista->text().isEmpty());
        QVERIFY(fondo(0, 0) != marca);
    }

    void turnero_data()
    {
        QTest::addColumn<QString>("entrada");
        QTest::addColumn<bool>("si");
        QTest::newRow("No") << "menTurn1" << false;
        QTest::newRow("Yes, style 2") << "menTurn2" << true;
    }
    void turnero()
    {
        QFETCH(QString, entrada);
        QFETCH(bool, si);
        m_boxes->answer(si ? MsgBoxResult::Yes : MsgBoxResult::No);
        ctl<QAction>(entrada)->trigger();
        QCOMPARE(m_boxes->calls.size(), 1);
        QCOMPARE(m_boxes->calls[0].prompt,
                 QStringLiteral("Se está por hacer una grabación de turnero.\nDesea continuar?"));
        QCOMPARE(m_boxes->calls[0].title, QStringLiteral("Grabación de turnero"));
        QCOMPARE(graba()->isVisible(), si);
        const QList<int> recibidos = m_cartel->recibidos();
        QCOMPARE(recibidos.size(), si ? 4 + 100 * 11 + 3 : 0);
        if (si)
            QVERIFY(graba()->log().endsWith(QStringLiteral("sin errores.\nGrabación finalizada.")));
    }
};

QTEST_MAIN(TestFrmGraba)
#include "test_frmgraba.moc"
