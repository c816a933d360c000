#include "message/core/Grabaciones.h"
#include "message/core/Planes.h"
#include "message/forms/Exportacion.h"
#include "message/forms/frmMovimiento.h"
#include "message/forms/frmPasacor.h"
#include "recording/core/Grabador.h"
#include "recording/forms/frmAvanzadas.h"
#include "recording/forms/frmGraba.h"
#include "shared/forms/PantallaCartel.h"
#include "shared/render/Animacion.h"
#include "shared/render/DibujoCartel.h"
#include "sign/core/Lenguaje.h"
#include "sign/core/Reproduccion.h"
#include "tests/support/CartelDePrueba.h"
#include "tests/support/Esperar.h"
#include "tests/support/EstadoDePrueba.h"
#include "tests/support/FontFixture.h"
#include "tests/support/PasacorDePrueba.h"
#include "tests/support/ScriptedMsgBox.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QImage>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QTimer>
#include <QUrl>
#include <QtTest>

#include <algorithm>
#include <memory>

using message::frmMovimiento;

namespace
{

// Effects that make the pass more than columns moving in: a blink, a long pause, the display
// going dark, text falling off the bottom, a message separator.
const QString kParrafo1 = QStringLiteral("IoI<0>Io<3>I");
const QString kParrafo2 = QStringLiteral("oIo<9>I<6>Io<A>I");

// Seconds as the window writes them: one decimal, a comma.
QString segundos(qint64 ms)
{
    return QString::number(double(ms) / 1000.0, 'f', 1).replace(u'.', u',');
}

bool tieneOscuro(const QList<sign::Cuadro> &cuadros)
{
    return std::any_of(cuadros.cbegin(), cuadros.cend(), [](const sign::Cuadro &c) {
        return c.columnas.count(char(sign::byte::BlankColumn)) == c.columnas.size();
    });
}

} // namespace

// Receives what the window asks the desktop to open.
class AbiertoEnEscritorio : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> urls;
public Q_SLOTS:
    void abrir(const QUrl &url) { urls << url; }
};

class TestMovimiento : public QObject, public PasacorDePrueba
{
    Q_OBJECT

    std::unique_ptr<CartelDePrueba> m_cartel;
    frmMovimiento *mov() const { return m_w->movimiento(); }
    shared::PantallaCartel *pantalla() const
    {
        return ctl<shared::PantallaCartel>(QStringLiteral("pantalla"), mov());
    }
    QString posicion() const { return ctl<QLabel>(QStringLiteral("lblPosicion"), mov())->text(); }
    QString fuentes() const { return m_work->filePath(QStringLiteral("tipografias")); }

    // A new paragraph with its text in the font f.ffg, stored with "Guardar párrafo".
    void guardarParrafo(const QString &texto)
    {
        click(QStringLiteral("cmdParNuevo"));
        ctl<QTextEdit>(QStringLiteral("txtMsjMensaje"))->setPlainText(texto);
        m_w->filArchArchivos_Click(QStringLiteral("f.ffg"));
        click(QStringLiteral("cmdParGuardar"));
        QCOMPARE(m_w->documento().Paragraphs().last().text, texto);
    }

    void abrirMovimiento()
    {
        click(QStringLiteral("cmdMovimiento"));
        QVERIFY(mov()->isVisible());
        QCOMPARE(mov()->windowTitle(), QStringLiteral("Ver en movimiento"));
    }

    // The pass of the message as it stands in the window, played as the virtual sign plays it.
    QList<sign::Cuadro> pasadaDelMensaje(int ancho) const
    {
        return sign::reproducir(message::planTotal(m_w->documento().mensaje(), fuentes()).bytes,
                                ancho);
    }

    // What the display shows, still by still, stepping through one whole pass from the start.
    QList<QByteArray> recorrer()
    {
        click(QStringLiteral("cmdReiniciar"), mov());
        QList<QByteArray> vistos;
        for (qsizetype i = 0; i < mov()->cuadros().size(); ++i) {
            vistos << pantalla()->columnas();
            click(QStringLiteral("cmdPaso"), mov());
        }
        return vistos;
    }

    static QList<QByteArray> columnas(const QList<sign::Cuadro> &cuadros)
    {
        QList<QByteArray> lista;
        for (const sign::Cuadro &c : cuadros)
            lista << c.columnas;
        return lista;
    }

    // The next file dialog, once it shows, is answered with `archivo`; m_propuesto gets the
    // file it proposed.
    QString m_elegido;
    QString m_propuesto;
    int m_intentos = 0;
    void elegirEnDialogo(const QString &archivo)
    {
        m_elegido = archivo;
        m_propuesto.clear();
        m_intentos = 0;
        QTimer::singleShot(0, this, &TestMovimiento::responderDialogo);
    }
    void responderDialogo()
    {
        auto *dialogo = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        if (!dialogo) {
            if (++m_intentos < 100)
                QTimer::singleShot(20, this, &TestMovimiento::responderDialogo);
            return;
        }
        m_propuesto = QDir(dialogo->directory()).filePath(dialogo->selectedFiles().value(0));
        dialogo->selectFile(m_elegido);
        static_cast<QDialog *>(dialogo)->accept();
    }

    void elegirAncho(int ancho)
    {
        auto *combo = ctl<QComboBox>(QStringLiteral("cboAncho"), mov());
        const int i = combo->findData(ancho);
        QVERIFY(i >= 0);
        combo->setCurrentIndex(i);
    }

private Q_SLOTS:
    void initTestCase() { QLocale::setDefault(QLocale::c()); }

    void init()
    {
        prepararCarpeta();
        QDir work(m_work->path());
        QVERIFY(writeFont(work.filePath(QStringLiteral("tipografias/f.ffg")), recordingFont()));
        m_cartel = std::make_unique<CartelDePrueba>(m_work->path());
        QVERIFY(m_cartel->listo());
        abrirVentana();
        QVERIFY(m_w->puedeContinuar());
    }
    void cleanup()
    {
        m_w.reset();
        m_cartel.reset();
        desmontar();
    }

    // A message recorded into the virtual sign moves in Pasacor still by still as the virtual
    // sign plays its memory, at its width and at another.
    void comoElCartelVirtual_data()
    {
        QTest::addColumn<bool>("unidos");
        QTest::newRow("paragraphs apart") << false;
        QTest::newRow("paragraphs joined") << true;
    }
    void comoElCartelVirtual()
    {
        QFETCH(bool, unidos);
        ctl<QCheckBox>(QStringLiteral("chkParUnidos"), m_w->avanzadas())->setChecked(unidos);
        guardarParrafo(kParrafo1);
        guardarParrafo(kParrafo2);
        ctl<QAction>(QStringLiteral("menGrabTotal"))->trigger();
        QVERIFY(m_w->estadoGrabacion()->log().contains(QStringLiteral("sin errores.")));
        click(QStringLiteral("cmdCerrar"), m_w->estadoGrabacion());
        const QJsonObject memoria = m_cartel->memoria();
        QVERIFY(memoria.value(QStringLiteral("completa")).toBool());
        QByteArray datos;
        for (const int b : CartelDePrueba::enteros(memoria.value(QStringLiteral("datos"))))
            datos.append(char(b));
        for (const quint8 efecto : {sign::byte::Blink, sign::byte::LongPause, sign::byte::Off,
                                    sign::byte::ExitDown, sign::byte::MessageSeparator})
            QVERIFY(datos.contains(char(efecto)));

        abrirMovimiento();
        QCOMPARE(mov()->ancho(), sign::AnchoPantalla);
        QCOMPARE(ctl<QComboBox>(QStringLiteral("cboAncho"), mov())->currentData().toInt(),
                 sign::AnchoPantalla);
        for (const int ancho : {sign::AnchoPantalla, 40}) {
            elegirAncho(ancho);
            const QList<sign::Cuadro> esperados = sign::reproducir(datos, ancho);
            QVERIFY(tieneOscuro(esperados.mid(1, esperados.size() - 2)));
            QCOMPARE(mov()->cuadros(), esperados);
            QCOMPARE(recorrer(), columnas(esperados));
            // A whole pass later the display is at its start again.
            QCOMPARE(mov()->cuadro(), 0);
            QCOMPARE(pantalla()->columnas(), esperados.first().columnas);
        }
    }

    // The window follows the stored message: a paragraph stored, the width of a space and the
    // joining of the paragraphs, a message opened or started anew. Each change that moves the
    // message otherwise starts its pass again.
    void sigueAlMensaje()
    {
        guardarParrafo(QStringLiteral("Io<0>I"));
        guardarParrafo(QStringLiteral("oI"));
        abrirMovimiento();
        QCOMPARE(mov()->cuadros(), pasadaDelMensaje(sign::AnchoPantalla));
        QVERIFY(m_w->GuardarMensaje(m_work->filePath(QStringLiteral("mensajes/uno.fmg"))));

        const auto cambia = [this](const std::function<void()> &cambio) {
            const int desde = mov()->cuadro();
            click(QStringLiteral("cmdPaso"), mov());
            click(QStringLiteral("cmdPaso"), mov());
            QCOMPARE(mov()->cuadro(), desde + 2);
            const QList<sign::Cuadro> antes = mov()->cuadros();
            cambio();
            ESPERAR_VERIFY(mov()->cuadros() != antes, 5000);
            QCOMPARE(mov()->cuadros(), pasadaDelMensaje(sign::AnchoPantalla));
            QCOMPARE(mov()->cuadro(), 0);
            QCOMPARE(pantalla()->columnas(), mov()->cuadros().first().columnas);
        };
        // The paragraph in the editor, changed and stored again.
        cambia([this] {
            ctl<QTextEdit>(QStringLiteral("txtMsjMensaje"))->setPlainText(QStringLiteral("I I<2>"));
            click(QStringLiteral("cmdParGuardar"));
        });
        QCOMPARE(m_w->documento().Paragraphs().constLast().text, QStringLiteral("I I<2>"));
        QVERIFY(!QTest::currentTestFailed());
        cambia([this] {
            ctl<QCheckBox>(QStringLiteral("chkParUnidos"), m_w->avanzadas())->setChecked(true);
        });
        QVERIFY(!QTest::currentTestFailed());
        cambia([this] { m_w->avanzadas()->cmdParEspaMas_Click(); });
        QVERIFY(!QTest::currentTestFailed());

        // A paragraph started, with nothing in it yet, moves nothing: the pass goes on.
        click(QStringLiteral("cmdPaso"), mov());
        const int donde = mov()->cuadro();
        click(QStringLiteral("cmdParNuevo"));
        QCoreApplication::processEvents();
        QCOMPARE(mov()->cuadro(), donde);

        // A message started anew has nothing to show: a dark display, and it says so.
        m_boxes->answer(shared::MsgBoxResult::Yes);
        cambia([this] { ctl<QAction>(QStringLiteral("menArchNuevo"))->trigger(); });
        QVERIFY(!QTest::currentTestFailed());
        QVERIFY(mov()->vacio());
        QCOMPARE(pantalla()->columnas(),
                 QByteArray(sign::AnchoPantalla, char(sign::byte::BlankColumn)));
        QCOMPARE(posicion(), message::nadaQueMostrar());
        for (const char *boton : {"cmdPausa", "cmdPaso", "cmdReiniciar", "cmdGuardar"})
            QVERIFY2(!ctl(QString::fromLatin1(boton), mov())->isEnabled(), boton);

        // Changes while the window is closed are there when it is shown again.
        mov()->close();
        QVERIFY(m_w->AbrirMensaje(m_work->filePath(QStringLiteral("mensajes/uno.fmg"))));
        abrirMovimiento();
        QVERIFY(!mov()->vacio());
        QCOMPARE(mov()->cuadros(), pasadaDelMensaje(sign::AnchoPantalla));
        QVERIFY(ctl(QStringLiteral("cmdGuardar"), mov())->isEnabled());
    }

    // Play, pause, a step, the start again, another width; the line of the position.
    void controles()
    {
        guardarParrafo(QStringLiteral("IoI<3>I"));
        abrirMovimiento();
        QVERIFY(ctl<QLabel>(QStringLiteral("lblAviso"), mov())
                    ->text()
                    .contains(QStringLiteral("como lo muestra el cartel virtual")));
        const QList<sign::Cuadro> pasada = mov()->cuadros();
        QVERIFY(pasada.size() > 3);
        auto *pausa = ctl<QPushButton>(QStringLiteral("cmdPausa"), mov());
        QCOMPARE(pausa->text(), QStringLiteral("Pausa"));
        QVERIFY(!mov()->enPausa());
        ESPERAR_VERIFY(mov()->cuadro() > 0, 5000); // it plays by itself

        click(QStringLiteral("cmdPausa"), mov());
        QVERIFY(mov()->enPausa());
        QCOMPARE(pausa->text(), QStringLiteral("Seguir"));
        const int quieto = mov()->cuadro();
        // Three times as long as the still shown lasts: playing, the next would be shown by then.
        QTest::qWait(std::min(300, 3 * pasada.at(quieto).ms));
        QCOMPARE(mov()->cuadro(), quieto);

        click(QStringLiteral("cmdReiniciar"), mov());
        QCOMPARE(mov()->cuadro(), 0);
        QCOMPARE(pantalla()->columnas(), pasada[0].columnas);
        QCOMPARE(posicion(), QStringLiteral("Cuadro 1 de %1 · 0,0 s de %2 s")
                                 .arg(pasada.size())
                                 .arg(segundos(sign::duracion(pasada))));
        click(QStringLiteral("cmdPaso"), mov());
        click(QStringLiteral("cmdPaso"), mov());
        QCOMPARE(mov()->cuadro(), 2);
        QCOMPARE(pantalla()->columnas(), pasada[2].columnas);
        QCOMPARE(posicion(), QStringLiteral("Cuadro 3 de %1 · %2 s de %3 s")
                                 .arg(pasada.size())
                                 .arg(segundos(pasada[0].ms + pasada[1].ms))
                                 .arg(segundos(sign::duracion(pasada))));

        // Playing again goes on from the still shown.
        click(QStringLiteral("cmdPausa"), mov());
        QCOMPARE(pausa->text(), QStringLiteral("Pausa"));
        ESPERAR_VERIFY(mov()->cuadro() > 2, 5000);

        // A step stops the play.
        click(QStringLiteral("cmdPaso"), mov());
        QVERIFY(mov()->enPausa());

        // The window fits the display, as far as the screen has room for it.
        const QRect pantallaLibre = mov()->screen()->availableGeometry();
        const int anchoVentana = mov()->width();
        elegirAncho(160);
        QCOMPARE(mov()->ancho(), 160);
        QCOMPARE(pantalla()->ancho(), 160);
        QCOMPARE(mov()->cuadros(), pasadaDelMensaje(160));
        QCOMPARE(mov()->cuadro(), 0);
        QVERIFY(mov()->width() >= anchoVentana);
        QVERIFY(mov()->width() <= pantallaLibre.width());
        QVERIFY(mov()->height() <= pantallaLibre.height());
        elegirAncho(40);
        QCOMPARE(pantalla()->columnas().size(), 40);
        QCOMPARE(mov()->cuadros(), pasadaDelMensaje(40));
        QVERIFY(mov()->width() < anchoVentana);

        // A larger window shows larger dots; the lines under the display stay under it.
        auto *aviso = ctl<QLabel>(QStringLiteral("lblAviso"), mov());
        const int paso = pantalla()->estiloMostrado().paso;
        const int debajo = aviso->y() - pantalla()->geometry().bottom();
        mov()->resize(mov()->size() + QSize(200, 200));
        QTRY_VERIFY(pantalla()->estiloMostrado().paso > paso);
        QCOMPARE(aviso->y() - pantalla()->geometry().bottom(), debajo);
        const QSize dibujo = shared::tamanoDibujo(40, pantalla()->estiloMostrado());
        QVERIFY(dibujo.width() <= pantalla()->width() && dibujo.height() <= pantalla()->height());
        // Back to the display's own size when another width is chosen.
        elegirAncho(60);
        elegirAncho(40);
        QCOMPARE(pantalla()->estiloMostrado().paso, paso);
        for (QPushButton *b : mov()->findChildren<QPushButton *>())
            QVERIFY2(b->fontMetrics().horizontalAdvance(b->text()) < b->width(),
                     qPrintable(b->objectName()));

        // One window, however many times it is asked for.
        ctl<QAction>(QStringLiteral("menArchMovimiento"))->trigger();
        QCOMPARE(m_w->findChildren<frmMovimiento *>().size(), 1);
        QCOMPARE(mov()->ancho(), 40);
        QTest::keyClick(mov(), Qt::Key_Escape);
        QVERIFY(!mov()->isVisible());
    }

    // A message past the capacity moves, and is saved as a picture and an animation, as far as
    // the sign holds it (511 "I" of 520: 2044 columns); a line under the display and the box
    // after saving say what was left out.
    void loQueNoCabe()
    {
        const QString aviso = QStringLiteral(
            "El mensaje excede la capacidad del cartel (2046 columnas): se muestran las primeras "
            "2044; quedan fuera 37 columnas del párrafo 1.");
        guardarParrafo(QString(520, u'I'));
        const QByteArray caben =
            message::planTotal(m_w->documento().mensaje(), fuentes()).bytes.first(2044);
        abrirMovimiento();
        auto *recorte = ctl<QLabel>(QStringLiteral("lblRecorte"), mov());
        QVERIFY(recorte->isVisible());
        QCOMPARE(recorte->text(), aviso);
        QCOMPARE(mov()->cuadros(), sign::reproducir(caben, sign::AnchoPantalla));

        const QString png = m_work->filePath(QStringLiteral("imagenes/mensaje.png"));
        elegirEnDialogo(png);
        ctl<QAction>(QStringLiteral("menArchImagen"))->trigger();
        QCOMPARE(m_boxes->prompts(), QStringList{QStringLiteral("La imagen se guardó en:\n") +
                                                 QDir::toNativeSeparators(png) + u'\n' + aviso});
        QCOMPARE(QImage(png), shared::dibujarCartel(caben));
        m_boxes->clear();
        const QString gif = m_work->filePath(QStringLiteral("imagenes/mensaje.gif"));
        elegirEnDialogo(gif);
        click(QStringLiteral("cmdGuardar"), mov());
        QCOMPARE(m_boxes->prompts(), QStringList{QStringLiteral("La animación se guardó en:\n") +
                                                 QDir::toNativeSeparators(gif) + u'\n' + aviso});
        QCOMPARE(
            QImageReader(gif).imageCount(),
            int(shared::cuadrosDeAnimacion(sign::reproducir(caben, sign::AnchoPantalla)).size()));

        // Once it fits, the whole message moves and the line goes.
        ctl<QTextEdit>(QStringLiteral("txtMsjMensaje"))->setPlainText(QString(500, u'I'));
        click(QStringLiteral("cmdParGuardar"));
        ESPERAR_VERIFY(!recorte->isVisible(), 5000);
        QCOMPARE(mov()->cuadros(), pasadaDelMensaje(sign::AnchoPantalla));
    }

    // The animation is the pass at the width shown: from the window's button through the save
    // dialog, in the messages folder under the message's name; refused, with the reason, when
    // there is nothing to show or the file cannot be written.
    void guardarAnimacion()
    {
        ctl<QAction>(QStringLiteral("menArchAnimacion"))->trigger();
        QCOMPARE(m_boxes->prompts(), QStringList{"El mensaje no tiene párrafos guardados."});
        m_boxes->clear();

        guardarParrafo(QStringLiteral("Io<0>I"));
        QVERIFY(m_w->documento()
                    .escribir(m_work->filePath(QStringLiteral("mensajes/saludo.fmg")),
                              QStringLiteral("saludo.fmg"))
                    .hecho);
        abrirMovimiento();
        elegirAncho(40);

        const QString gif = m_work->filePath(QStringLiteral("imagenes/saludo.gif"));
        // Saved in the working folder's imagenes/, made for it; a box says where, and its
        // button opens the folder on the desktop.
        QVERIFY(!QFileInfo::exists(m_work->filePath(QStringLiteral("imagenes"))));
        AbiertoEnEscritorio escritorio;
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &escritorio, "abrir");
        m_boxes->answer(shared::MsgBoxResult::OpenFolder);
        elegirEnDialogo(gif);
        click(QStringLiteral("cmdGuardar"), mov());
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
        QCOMPARE(QFileInfo(m_propuesto).absoluteFilePath(), QFileInfo(gif).absoluteFilePath());
        QCOMPARE(m_w->exportacion()->archivoPropuesto(QStringLiteral(".png")),
                 m_work->filePath(QStringLiteral("imagenes/saludo.png")));
        QCOMPARE(m_boxes->prompts(), QStringList{QStringLiteral("La animación se guardó en:\n") +
                                                 QDir::toNativeSeparators(gif)});
        QCOMPARE(m_boxes->calls.constFirst().buttons, shared::MsgBoxButtons::OkOpenFolder);
        QCOMPARE(escritorio.urls,
                 QList<QUrl>{QUrl::fromLocalFile(m_work->filePath(QStringLiteral("imagenes")))});
        m_boxes->clear();

        QImageReader lector(gif);
        QCOMPARE(lector.format(), QByteArray("gif"));
        const QList<sign::Cuadro> pasada = pasadaDelMensaje(40);
        QCOMPARE(lector.imageCount(), int(shared::cuadrosDeAnimacion(pasada).size()));
        QCOMPARE(lector.size(), shared::tamanoDibujo(40));

        // Nowhere to write it: the file and the reason are named.
        const QString mal = m_work->filePath(QStringLiteral("no/hay/m.gif"));
        QVERIFY(!m_w->exportacion()->guardarAnimacion(mal, 40));
        QCOMPARE(m_boxes->prompts().size(), 1);
        QVERIFY2(m_boxes->prompts().constFirst().startsWith(
                     QStringLiteral("No se pudo guardar la animación \"%1\": ").arg(mal)),
                 qPrintable(m_boxes->prompts().constFirst()));
        QVERIFY(!QFileInfo::exists(mal));

        // A message whose only paragraph is ignored lights nothing.
        m_boxes->clear();
        ctl<QCheckBox>(QStringLiteral("chkMsjIgnora"))->setChecked(true);
        click(QStringLiteral("cmdParGuardar"));
        ESPERAR_VERIFY(mov()->vacio(), 5000);
        QVERIFY(!m_w->exportacion()->guardarAnimacion(gif, 80));
        QCOMPARE(m_boxes->prompts(),
                 QStringList{message::nadaQueMostrar() + "\nLa animación no se guardó."});
        QCOMPARE(QImageReader(gif).size(), shared::tamanoDibujo(40));
    }
};

QTEST_MAIN(TestMovimiento)
#include "test_movimiento.moc"
