/*
 * Drives message::Documento without a window, in a temporary working folder whose tipografias and
 * mensajes folders initTestCase fills with fonts and message files. acciones runs each row's
 * script through ejecutar, gathering the avisos each action returns. It then compares the
 * paragraph counts and numbers, the paragraph in the editor, the six editing flags, the modified
 * and unsaved states, the name and the capacity label. The other tests follow the editor's draft
 * and its question on leaving, counts past the 16-bit limit, a saved file read back, and the
 * signals each change sends.
 */
#include "message/core/Documento.h"
#include "message/core/mdlArchivos.h"
#include "shared/core/Archivos.h"
#include "tests/support/FontFixture.h"
#include "tests/support/TestFiles.h"

#include <QDir>
#include <QLocale>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using namespace message;

namespace
{

// The warning for storing or checking a paragraph with no text. The line below holds the warning
// for one with no font.
const QString kSinTexto = QStringLiteral("Debe ingresar texto en el mensaje.");
const QString kSinFuente = QStringLiteral("Debe seleccionar un archivo de fuente para el mensaje.");

// The editing state as six flags: edicion, nuevoParrafo, listaParrafos, grabarTotal,
// guardarComo, guardar.
QString banderas(const EstadoEdicion &e)
{
    // The flags are joined in a fixed order as '1' or '0'. For example, "011000" means only
    // nuevoParrafo and listaParrafos are on, as at the start.
    QString s;
    for (bool b :
         {e.edicion, e.nuevoParrafo, e.listaParrafos, e.grabarTotal, e.guardarComo, e.guardar})
        s += b ? u'1' : u'0';
    return s;
}

} // namespace

/// The message document driven as the user drives Pasacor, without any window: each row is a
/// script of actions, and what they answered and left behind.
class TestDocumento : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Set in initTestCase, and each Documento is built on it. This lets the scripts name fonts
    // such as letras.ffg by file name alone.
    QString m_trabajo;

    QString enMensajes(const QString &nombre) const
    {
        // Message files are kept in the mensajes folder of the working folder.
        return QDir(m_trabajo).filePath(QStringLiteral("mensajes/") + nombre);
    }

    // Runs one action of a script against `d`; its messages are added to `avisos`.
    void ejecutar(Documento &d, const QString &accion, QStringList &avisos)
    {
        // The first word is the action and the rest is its argument. For example, "texto A B"
        // gives orden "texto" and arg "A B".
        const QString orden = accion.section(u' ', 0, 0);
        // In the scripts "|" stands for a line break, as the editor gives it.
        const QString arg = accion.section(u' ', 1).replace(u'|', QStringLiteral("\r\n"));
        if (orden == QLatin1String("parrafo")) {
            avisos += d.nuevoParrafo().avisos;
        } else if (orden == QLatin1String("texto")) {
            d.setTexto(arg);
        } else if (orden == QLatin1String("repetir")) { // repetir N TEXT
            // Repeats the text N times: "repetir 400 A" sets a text of 400 A's.
            d.setTexto(arg.section(u' ', 1).repeated(arg.section(u' ', 0, 0).toInt()));
        } else if (orden == QLatin1String("fuente")) {
            avisos += d.elegirFuente(arg).avisos;
        } else if (orden == QLatin1String("sep")) {
            // "+" widens the separation by one; any other argument narrows it by one.
            d.cambiarSeparacion(arg == QLatin1String("+") ? 1 : -1);
        } else if (orden == QLatin1String("ignorar")) {
            d.setIgnorar(true);
        } else if (orden == QLatin1String("guardar")) {
            avisos += d.guardarParrafo().avisos;
        } else if (orden == QLatin1String("elegir")) {
            d.elegirParrafo(arg.toInt());
        } else if (orden == QLatin1String("espacio")) {
            // Passes the width both as typed and as a number: "espacio 5" gives "5" and 5.
            d.setEspacio(arg, int(arg.toDouble()));
        } else if (orden == QLatin1String("unidos")) {
            d.setUnidos(1);
        } else if (orden == QLatin1String("nuevo")) {
            d.nuevoMensaje();
        } else if (orden == QLatin1String("abrir")) {
            avisos += d.abrir(enMensajes(arg), arg).avisos;
        } else if (orden == QLatin1String("escribir")) {
            avisos += d.escribir(enMensajes(arg), arg).avisos;
        } else if (orden == QLatin1String("guardarMensaje")) {
            avisos += d.guardar().avisos;
        } else if (orden == QLatin1String("total")) {
            // After a recording's avisos, a marker records whether a plan came back, so the
            // expected list covers both.
            const PedidoGrabacion p = d.grabacionTotal();
            avisos += p.avisos;
            avisos << (p.plan ? QStringLiteral("[plan]") : QStringLiteral("[sin plan]"));
        } else if (orden == QLatin1String("parcial")) {
            const PedidoGrabacion p = d.grabacionParcial({});
            avisos += p.avisos;
            avisos << (p.plan ? QStringLiteral("[plan]") : QStringLiteral("[sin plan]"));
        } else {
            // QFAIL only returns from ejecutar, so acciones checks currentTestFailed after each
            // action to stop the script.
            QFAIL(qPrintable(QStringLiteral("unknown action ") + accion));
        }
    }

private Q_SLOTS:
    void initTestCase()
    {
        // The C locale keeps the numbers in the expected labels the same on every machine.
        QLocale::setDefault(QLocale::c());
        QVERIFY(m_dir.isValid());
        m_trabajo = m_dir.path();
        const QDir trabajo(m_trabajo);
        QVERIFY(trabajo.mkpath(QStringLiteral("tipografias")));
        QVERIFY(trabajo.mkpath(QStringLiteral("mensajes")));
        // A 5, B 4 columns wide; a space is SpaceColumns.
        QVERIFY(writeFont(
            trabajo.filePath(QStringLiteral("tipografias/letras.ffg")),
            {{QStringLiteral("A"), glyphOfWidth(5)}, {QStringLiteral("B"), glyphOfWidth(4)}}));
        // A font file that the row "a font of the wrong layout is refused" expects to be turned
        // down with a format error.
        QVERIFY(writeBytes(trabajo.filePath(QStringLiteral("tipografias/mala.ffg")),
                           fromHex("03 00") + QByteArray(22, '\0')));
        // Two paragraphs, the second ignored and of two lines; counts not trusted.
        QVERIFY(
            writeBytes(enMensajes(QStringLiteral("dos.fmg")),
                       "2\r\n1\r\n1\r\n\"letras.ffg\"\r\n\"A B\"\r\n\"fin_parrafo\"\r\n0\r\n"
                       "#FALSE#\r\n1\r\n2\r\n\"letras.ffg\"\r\n\"A\r\nA\"\r\n\"fin_parrafo\"\r\n"
                       "99\r\n#TRUE#\r\n0\r\n"));
        // An empty message file; opening it must leave the current message untouched.
        QVERIFY(writeBytes(enMensajes(QStringLiteral("vacio.fmg")), {}));
        // Its paragraph names no font (the empty quotes), so it fails its checks and opens as a
        // new paragraph with the kSinFuente warning.
        QVERIFY(
            writeBytes(enMensajes(QStringLiteral("sinfuente.fmg")),
                       "3\r\n0\r\n1\r\n\"\"\r\n\"A\"\r\n\"fin_parrafo\"\r\n0\r\n#FALSE#\r\n1\r\n"));
    }

    void acciones_data()
    {
        QTest::addColumn<QString>("guion"); // actions separated by "; "
        QTest::addColumn<QStringList>("avisos");
        QTest::addColumn<QList<int>>("cuentas"); // each paragraph's count
        // The number of the paragraph in the editor, with 0 when there is none.
        QTest::addColumn<int>("enEditor");
        QTest::addColumn<QString>("estado"); // see banderas()
        QTest::addColumn<bool>("modificado");
        // Compared with cambiosSinGuardar(); modificado is compared with MessageModified().
        QTest::addColumn<bool>("sinGuardar");
        QTest::addColumn<QString>("nombre");
        QTest::addColumn<QString>("capacidad");

        const QString cero = QStringLiteral("Capacidad ocupada: 0%");
        // Stores one paragraph "AB" in letras.ffg. The counts in these rows fit each letter adding
        // its width plus the separation, and a space adding only its width. At the starting
        // separation of 1, that gives 5+1+4+1 = 11.
        const QString hecho = QStringLiteral("parrafo; texto AB; fuente letras.ffg; guardar");

        // Adding and storing.
        QTest::newRow("at start") << "" << QStringList{} << QList<int>{} << 0 << "011000" << false
                                  << false << "" << cero;
        QTest::newRow("a paragraph added is empty and in the editor")
            << "parrafo" << QStringList{} << QList<int>{0} << 1 << "100000" << false << true << ""
            << cero;
        QTest::newRow("stored without text")
            << "parrafo; guardar" << QStringList{kSinTexto} << QList<int>{0} << 1 << "100000"
            << false << true << "" << cero;
        QTest::newRow("stored without font")
            << "parrafo; texto AB; guardar" << QStringList{kSinFuente} << QList<int>{0} << 1
            << "100000" << true << true << "" << cero;
        QTest::newRow("stored: counted, the capacity shown, the list and Total back")
            << hecho << QStringList{} << QList<int>{11} << 1 << "111110" << true << true << ""
            << "Capacidad ocupada: 0%";
        // The space is widened to 5 and the separation raised twice to 3. "A B" then counts A 5+3,
        // space 5, and B 4+3, for 20.
        QTest::newRow("separation and space width count")
            << "espacio 5; parrafo; texto A B; sep +; sep +; fuente letras.ffg; guardar"
            << QStringList{} << QList<int>{5 + 3 + 5 + 4 + 3} << 1 << "111110" << true << true << ""
            << "Capacidad ocupada: 1%";
        // Two decreases from 1 stop at 0, so "A" counts just its 5 columns.
        QTest::newRow("the separation stays within 0 to 5")
            << "parrafo; sep -; sep -; texto A; fuente letras.ffg; guardar" << QStringList{}
            << QList<int>{5} << 1 << "111110" << true << true << "" << cero;
        QTest::newRow("a font of the wrong layout is refused")
            << "parrafo; texto A; fuente mala.ffg; guardar"
            << QStringList{QStringLiteral("Error: El archivo no tiene el formato adecuado."),
                           kSinFuente}
            << QList<int>{0} << 1 << "100000" << true << true << "" << cero;
        QTest::newRow("a missing font is refused")
            << "parrafo; fuente no.ffg"
            << QStringList{QStringLiteral("Error: 53 , No se encontró el archivo \"no.ffg\".")}
            << QList<int>{0} << 1 << "100000" << false << true << "" << cero;
        // 400 A's at 5+1 columns each make 2400 columns. The total recording then refuses and
        // returns no plan.
        QTest::newRow("past the capacity")
            << "parrafo; repetir 400 A; fuente letras.ffg; guardar; total"
            << QStringList{QStringLiteral("No se puede grabar el mensaje porque excede la "
                                          "capacidad del cartel."),
                           QStringLiteral("[sin plan]")}
            << QList<int>{2400} << 1 << "111110" << true << true << ""
            << "Capacidad excedida.";

        // The fifty paragraphs a message holds.
        QString cincuenta;
        // Fifty "parrafo" actions fill the message. Typing "A" then marks it modified, and a
        // fifty-first "parrafo" is refused.
        for (int k = 0; k < 50; ++k)
            cincuenta += QStringLiteral("parrafo; ");
        QTest::newRow("the fifty-first paragraph is refused, the editor left empty")
            << cincuenta + QStringLiteral("texto A; parrafo") << QStringList{avisoMaximoParrafos()}
            << QList<int>(50, 0) << 50 << "100000" << true << true << "" << cero;

        // Choosing.
        QTest::newRow("choosing another paragraph shows it and drops what was typed")
            << hecho + QStringLiteral("; parrafo; texto B; fuente letras.ffg; guardar; elegir 1; "
                                      "texto BBB; elegir 2; elegir 1")
            << QStringList{} << QList<int>{11, 5} << 1 << "111110" << true << true << ""
            << "Capacidad ocupada: 0%";

        // Opening and saving.
        QTest::newRow("opened: counted anew, named, nothing to save")
            << "abrir dos.fmg" << QStringList{} << QList<int>{5 + 2 + 6, 5 + 5} << 1 << "111111"
            << false << false << "dos.fmg"
            << "Capacidad ocupada: 0%";
        // The stored paragraph, its count of 11 and its unsaved state survive the failed open.
        QTest::newRow("an empty file leaves the message as it was")
            << hecho + QStringLiteral("; abrir vacio.fmg")
            << QStringList{QStringLiteral("El archivo está vacío.")} << QList<int>{11} << 1
            << "111110" << true << true << ""
            << "Capacidad ocupada: 0%";
        // The reason text comes from shared::motivoLectura, so the expected text follows it.
        QTest::newRow("a missing file is named")
            << "abrir no.fmg"
            << QStringList{QStringLiteral("No se puede leer el archivo \"no.fmg\": ") +
                           shared::motivoLectura(shared::FalloLectura::NoExiste) + QLatin1Char('.')}
            << QList<int>{} << 0 << "011000" << false << false << "" << cero;
        // Flags "100001": the editor is on and Guardar is available, since the file has a name.
        QTest::newRow("a paragraph whose checks fail is opened as a new one")
            << "abrir sinfuente.fmg" << QStringList{kSinFuente} << QList<int>{0} << 1 << "100001"
            << false << false << "sinfuente.fmg" << cero;
        QTest::newRow("saved under a name")
            << hecho + QStringLiteral("; escribir uno.fmg") << QStringList{} << QList<int>{11} << 1
            << "111111" << false << false << "uno.fmg"
            << "Capacidad ocupada: 0%";
        // "ABA" counts 5+1+4+1+5+1 = 17. The file's count shows the editor's text was stored
        // before writing.
        QTest::newRow("Guardar stores the editor first")
            << hecho + QStringLiteral("; escribir uno.fmg; texto ABA; guardarMensaje")
            << QStringList{} << QList<int>{17} << 1 << "111111" << false << false << "uno.fmg"
            << "Capacidad ocupada: 0%";
        // Ω is not in letras.ffg and adds no columns, so the count is A's 5+1 = 6. The message
        // stays unsaved and unnamed.
        QTest::newRow("a text the file cannot hold is not saved")
            << "parrafo; texto AΩ; fuente letras.ffg; guardar; escribir omega.fmg"
            << QStringList{QStringLiteral("El párrafo 1 tiene caracteres que no se pueden guardar "
                                          "en el archivo: Ω\nQuítelos y vuelva a guardar. El "
                                          "mensaje no se guardó.")}
            << QList<int>{6} << 1 << "111110" << true << true << ""
            << "Capacidad ocupada: 0%";
        QTest::newRow("Nuevo empties the message, the name and the capacity")
            << "abrir dos.fmg; nuevo" << QStringList{} << QList<int>{} << 0 << "011000" << false
            << false << "" << cero;

        // Recordings.
        QTest::newRow("the partial recording checks the editor")
            << "parrafo; parcial" << QStringList{kSinTexto, QStringLiteral("[sin plan]")}
            << QList<int>{0} << 1 << "100000" << false << true << "" << cero;
        // "ABB" counts 5+1+4+1+4+1 = 16, so the total recording stored the editor's text before
        // making its plan.
        QTest::newRow("the total recording stores the editor first")
            << hecho + QStringLiteral("; texto ABB; total") << QStringList{"[plan]"}
            << QList<int>{16} << 1 << "111110" << true << true << ""
            << "Capacidad ocupada: 0%";
    }
    void acciones()
    {
        QFETCH(QString, guion);
        QFETCH(QStringList, avisos);
        QFETCH(QList<int>, cuentas);
        QFETCH(int, enEditor);
        QFETCH(QString, estado);
        QFETCH(bool, modificado);
        QFETCH(bool, sinGuardar);
        QFETCH(QString, nombre);
        QFETCH(QString, capacidad);

        // A new document on the same working folder for each row, so rows do not share state.
        Documento d(m_trabajo);
        QStringList dichos;
        for (const QString &accion : guion.split(QStringLiteral("; "), Qt::SkipEmptyParts)) {
            ejecutar(d, accion, dichos);
            if (QTest::currentTestFailed())
                return;
        }
        QCOMPARE(dichos, avisos);
        QList<int> got;
        for (const ParagraphRecord &p : d.Paragraphs())
            got << p.columnCount;
        QCOMPARE(got, cuentas);
        // Paragraphs are numbered from 1 in list order, whatever the file's own counts said.
        for (qsizetype k = 0; k < d.Paragraphs().size(); ++k)
            QCOMPARE(d.Paragraphs()[k].number, int(k + 1));
        QCOMPARE(d.parrafoEnEditor(), enEditor);
        QCOMPARE(banderas(d.estado()), estado);
        QCOMPARE(d.MessageModified(), modificado);
        QCOMPARE(d.cambiosSinGuardar(), sinGuardar);
        QCOMPARE(d.nombre(), nombre);
        QCOMPARE(d.capacidadMostrada().texto, capacidad);
        // CapacityExceeded() must agree with the label: it is true exactly when the label reads
        // "Capacidad excedida.".
        QCOMPARE(d.CapacityExceeded(), capacidad == QLatin1String("Capacidad excedida."));
    }

    // What the editor holds reaches the message only when stored; leaving it asks first.
    void elBorradorYSuPregunta()
    {
        Documento d(m_trabajo);
        QVERIFY(d.abrir(enMensajes(QStringLiteral("dos.fmg")), QStringLiteral("dos.fmg")).hecho);
        // After opening, the editor holds paragraph 1 of dos.fmg.
        QCOMPARE(d.borrador().text, QStringLiteral("A B"));
        QVERIFY(d.preguntaAlDejarParrafo().isEmpty());
        d.setTexto(QStringLiteral("A BB"));
        QCOMPARE(d.preguntaAlDejarParrafo(), QStringLiteral("¿Guardar los cambios del párrafo 1?"));
        QCOMPARE(d.Paragraphs()[0].text, QStringLiteral("A B"));
        // A change typed and undone is none.
        d.setTexto(QStringLiteral("A B"));
        QVERIFY(!d.parrafoCambiado());
        QVERIFY(!d.cambiosSinGuardar());
        // MessageModified stays set even though the text went back to what it was, while
        // cambiosSinGuardar is cleared.
        QVERIFY(d.MessageModified()); // every change of the text sets the flag
        // The options are message-wide: changing them is a change of the message.
        d.setUnidos(0);
        QVERIFY(d.cambiosSinGuardar());
        d.setUnidos(1);
        QVERIFY(!d.cambiosSinGuardar());
        // The space width the message starts with is 2.
        QCOMPARE(d.espacioTexto(), QStringLiteral("2"));
        // The live count: the editor's paragraph as it stands, the ignored one left out.
        d.setTexto(QStringLiteral("AAA"));
        const Vista vista = d.vistaEditor();
        // "AAA" counts 3 × (5+1) = 18 columns out of the 2046 the live line reports.
        QCOMPARE(vista.columnas, 18);
        QCOMPARE(d.columnasConEditor(vista.columnas).texto,
                 QStringLiteral("Con este párrafo: 18 de 2046 columnas, quedan 2028"));
        // An ignored paragraph adds nothing to the live count.
        d.setIgnorar(true);
        QCOMPARE(d.columnasConEditor(vista.columnas).texto,
                 QStringLiteral("Con este párrafo: 0 de 2046 columnas, quedan 2046"));
    }

    // Past the 16-bit counts the live line says the true columns; the stored counts and the
    // capacity label keep the held ones.
    void cuentasSinTope()
    {
        Documento d(m_trabajo);
        d.nuevoParrafo();
        // 10000 A's at 6 columns each make 60000, more than the stored count can hold.
        d.setTexto(QString(10000, u'A')); // 60000 columns
        QVERIFY(d.elegirFuente(QStringLiteral("letras.ffg")).avisos.isEmpty());
        QVERIFY(d.guardarParrafo().avisos.isEmpty());
        // The stored count is held at MaxCount while the label still reports the excess.
        QCOMPARE(d.Paragraphs()[0].columnCount, MaxCount);
        QCOMPARE(d.capacidadMostrada().texto, QStringLiteral("Capacidad excedida."));
        d.nuevoParrafo();
        d.setTexto(QString(6000, u'A'));
        QVERIFY(d.elegirFuente(QStringLiteral("letras.ffg")).avisos.isEmpty());
        const Vista vista = d.vistaEditor();
        // columnas is held at MaxCount, while unidades keeps the true 6000 × 6 = 36000.
        QCOMPARE(vista.columnas, MaxCount);
        QCOMPARE(vista.unidades, 36000);
        // The live line is given the true units, so it reports columns beyond MaxCount and lists
        // the longest paragraphs with their true counts.
        QCOMPARE(d.columnasConEditor(vista.unidades).texto,
                 QStringLiteral("Con este párrafo: 96002 de 2046 columnas, sobran 93956 columnas\n"
                                "Los más largos: párrafo 1 (60000 columnas), párrafo 2 (36000 "
                                "columnas)"));
        QCOMPARE(d.Paragraphs()[0].columnCount, MaxCount);
    }

    // Saving writes the file the message is read back from.
    void loEscritoSeLee()
    {
        Documento d(m_trabajo);
        QVERIFY(d.abrir(enMensajes(QStringLiteral("dos.fmg")), QStringLiteral("dos.fmg")).hecho);
        QVERIFY(
            d.escribir(enMensajes(QStringLiteral("copia.fmg")), QStringLiteral("copia.fmg")).hecho);
        Documento otro(m_trabajo);
        // Opened with no name given, so nombre() stays empty and Guardar is unavailable.
        QVERIFY(otro.abrir(enMensajes(QStringLiteral("copia.fmg"))).hecho);
        QCOMPARE(otro.mensaje(), d.mensaje());
        QVERIFY(otro.nombre().isEmpty()); // opened without a name
        QVERIFY(!otro.estado().guardar);
        // Writing into folders that do not exist fails.
        QVERIFY(!d.escribir(m_trabajo + QStringLiteral("/no/hay/x.fmg")).hecho);
    }

    // Each change is announced, so that every view follows the document.
    void anunciaLosCambios()
    {
        Documento d(m_trabajo);
        QSignalSpy mensaje(&d, &Documento::mensajeCambiado);
        QSignalSpy editor(&d, &Documento::editorCargado);
        QSignalSpy estado(&d, &Documento::estadoCambiado);
        QSignalSpy nombre(&d, &Documento::nombreCambiado);
        QSignalSpy opciones(&d, &Documento::opcionesCambiadas);
        QVERIFY(d.abrir(enMensajes(QStringLiteral("dos.fmg")), QStringLiteral("dos.fmg")).hecho);
        QVERIFY(!mensaje.isEmpty());
        QVERIFY(!editor.isEmpty());
        QVERIFY(!estado.isEmpty());
        // The name changes once on open, while the other signals may fire several times.
        QCOMPARE(nombre.count(), 1);
        QVERIFY(!opciones.isEmpty());
        mensaje.clear();
        d.setTexto(QStringLiteral("B"));
        // Typing changes only the editor, so no mensajeCambiado is sent.
        QVERIFY(mensaje.isEmpty()); // the editor is not the message
        QVERIFY(d.guardarParrafo().hecho);
        // Storing the paragraph sends exactly one mensajeCambiado.
        QCOMPARE(mensaje.count(), 1);
    }
};

QTEST_GUILESS_MAIN(TestDocumento)
#include "test_documento.moc"
