/*
 * Drives the Pasacor message editor window through Qt Test the way a user would, with clicks,
 * typing, menu actions and the file dialog, and checks control states, stored paragraphs, column
 * counts and the bytes of written message files. Each test starts from init, which prepares a
 * fresh folder holding three font files. Most tests add a pseudo terminal port before opening the
 * window, because startup with no port refuses to continue. Message boxes are scripted: a test
 * sets the answer before the action that shows a box, then compares the recorded prompts, titles
 * and buttons. Message files are built with lineas, parrafo and mensajeDe in the CR LF layout the
 * program itself writes, so saved files can be compared with them byte for byte.
 */
#include "message/core/mdlArchivos.h"
#include "message/forms/VistaPrevia.h"
#include "message/forms/frmArchivo.h"
#include "message/forms/frmPasacor.h"
#include "recording/forms/frmAvanzadas.h"
#include "shared/core/Archivos.h"
#include "shared/forms/FileListBox.h"
#include "tests/support/FontFixture.h"
#include "tests/support/PasacorDePrueba.h"
#include "tests/support/PseudoTerminal.h"
#include "tests/support/ScriptedMsgBox.h"
#include "tests/support/TestFiles.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyleOptionButton>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextEdit>
#include <QTextLayout>
#include <QtTest>

#include <sys/stat.h>

#include <memory>

using namespace message;
using message::mdlArchivos::Lectura;
using shared::MsgBoxButtons;
using shared::MsgBoxResult;

namespace
{

// Question shown when "Nuevo" or "Abrir" would drop edits. Tests compare it with the last recorded
// prompt, and it appears in the expected prompt lists of messageQuestions.
const QString kPerder = QStringLiteral("Se perderán los cambios hechos al párrafo actual.\n"
                                       "Desea continuar?");

// One message file line per item, each ended by CR LF.
QByteArray lineas(const QStringList &items)
{
    QByteArray bytes;
    // toLatin1 turns any character outside Latin-1 into '?', so each item must stay within Latin-1
    // to come out as written.
    for (const QString &item : items)
        bytes += item.toLatin1() + "\r\n";
    return bytes;
}

// Yields the seven lines of one paragraph: number, quoted font, quoted text, the "fin_parrafo"
// marker, stored column count, ignore flag as #TRUE# or #FALSE#, and separation. The text is
// wrapped in quotes exactly as given, so a quote inside it must already be doubled by the caller,
// as saveDialogFlow's expected bytes show.
QStringList parrafo(int k, const QString &font, const QString &text, int count = 0,
                    bool ignore = false, int separation = 1)
{
    // Order matters to the reader. In a one-paragraph file the separation is the ninth line, after
    // the two header lines, which is the line unreadableMessageKeepsWindow expects its
    // out-of-range error to name.
    return {
        QString::number(k),         u'"' + font + u'"',
        u'"' + text + u'"',         QStringLiteral("\"fin_parrafo\""),
        QString::number(count),     ignore ? QStringLiteral("#TRUE#") : QStringLiteral("#FALSE#"),
        QString::number(separation)};
}

// Header "3" then "0" are the space width and the joined flag: optionsWindow saves a message with
// width 2 and joined set, and that file starts with "2\r\n1\r\n". Paragraph k holds prefix plus k
// in letras.ffg, so mensajeDe(2) gives "P1" and "P2" in 2 + 2 × 7 = 16 lines.
QByteArray mensajeDe(int paragraphs, const QString &prefix = QStringLiteral("P"))
{
    QStringList items = {QStringLiteral("3"), QStringLiteral("0")};
    // Paragraphs are numbered from 1 as in the file. Their stored count is 0, which does not
    // matter because opening recomputes counts from the fonts, as openDialogFlow shows with a
    // stored 999.
    for (int k = 1; k <= paragraphs; ++k)
        items += parrafo(k, QStringLiteral("letras.ffg"), prefix + QString::number(k));
    return lineas(items);
}

} // namespace

// Test class. The window under test m_w, the scripted boxes m_boxes, the work folder m_work and
// helpers such as ctl, click, path and writeBytes come from PasacorDePrueba, as their unqualified
// use here shows. m_ports keeps every pseudo terminal alive until cleanup or until a test clears
// it to make ports vanish.
class TestFrmPasacor : public QObject, public PasacorDePrueba
{
    Q_OBJECT

    std::list<std::unique_ptr<PseudoTerminal>> m_ports;
    // The caption a control shows (a wrapped check box caption read as one line), and its tip.
    static void checkCaption(QWidget *w, const QString &caption, const QString &tip)
    {
        // Any widget type not listed leaves the text empty, so such a control passes only when its
        // expected caption is empty. QCheckBox is a QAbstractButton, so check boxes take the
        // button branch, where line breaks fold into spaces.
        QString text;
        if (auto *box = qobject_cast<QGroupBox *>(w))
            text = box->title();
        else if (auto *button = qobject_cast<QAbstractButton *>(w))
            text = button->text().replace(u'\n', u' ');
        else if (auto *label = qobject_cast<QLabel *>(w))
            text = label->text();
        else if (auto *line = qobject_cast<QLineEdit *>(w))
            text = line->text();
        else if (auto *combo = qobject_cast<QComboBox *>(w))
            text = combo->currentText();
        // The failure message carries the object name and the text actually found, so a failing
        // row of a caption table names its control.
        QVERIFY2(text == caption, qPrintable(w->objectName() + QStringLiteral(": ") + text));
        QVERIFY2(w->toolTip() == tip,
                 qPrintable(w->objectName() + QStringLiteral(": ") + w->toolTip()));
    }
    // Actions are found by object name. That is the same name table startupLayout checks,
    // including "MenArchAbrir" with its capital M.
    QAction *menu(const QString &name) const { return ctl<QAction>(name); }
    QTextEdit *editor() const { return ctl<QTextEdit>(QStringLiteral("txtMsjMensaje")); }
    QComboBox *parrafos() const { return ctl<QComboBox>(QStringLiteral("cboParParrafos")); }
    // The dialog and the options window are fetched from the window on each call, so tests always
    // act on the instances the menus show.
    frmArchivo *dialogo() const { return m_w->dialogoArchivo(); }
    recording::frmAvanzadas *avanzadas() const { return m_w->avanzadas(); }

    // Port n is a pseudo terminal reached through the entry puertos/COMn; the QVERIFY fails if it
    // could not be made.
    void addPort(int n)
    {
        // Kept in a list of unique pointers, so clearing m_ports closes every terminal at once,
        // which optionsWindow uses to make ports disappear.
        m_ports.push_back(
            std::make_unique<PseudoTerminal>(path(QStringLiteral("puertos/COM%1").arg(n))));
        QVERIFY(m_ports.back()->ok());
    }

    // open goes through abrirVentana. startupWithoutPorts builds frmPasacor directly instead, so
    // the constructor's refusal can be observed.
    void open() { abrirVentana(); }

    void chooseFile(shared::FileListBox *list, const QString &name, bool twice = false)
    {
        // The list is reread and laid out before measuring. Otherwise a file written just before
        // might not be listed, and visualItemRect could give an empty rectangle for an item not
        // yet laid out.
        list->refresh();
        list->doItemsLayout();
        const auto items = list->findItems(name, Qt::MatchExactly);
        // Exactly one entry must match, so an absent or doubled name fails with the name in the
        // message.
        QVERIFY2(items.size() == 1, qPrintable(name));
        const QPoint at = list->visualItemRect(items.first()).center();
        // A double click is a click, then a second press that the system reports as double.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
        // The plain click selects the entry first. The double click then acts on that name, which
        // opens at once in open mode and asks the overwrite question in save mode.
        if (twice)
            QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
    }
    void chooseFont(const QString &name)
    {
        // Choosing a font is a click in the main window's font list. The window checks the file at
        // that point, as fontFileCheck shows.
        chooseFile(ctl<shared::FileListBox>(QStringLiteral("filArchArchivos")), name);
    }

    // A new paragraph with its text and font, stored.
    void storeParagraph(const QString &text, const QString &font = QStringLiteral("letras.ffg"))
    {
        // The steps go in the order a user needs them: "Nuevo Párrafo" creates the paragraph and
        // focuses the editor, the text is typed, and the font is chosen before "Guardar párrafo".
        // Storing refuses an empty text first and a missing font second.
        click(QStringLiteral("cmdParNuevo"));
        QTest::keyClicks(editor(), text);
        chooseFont(font);
        click(QStringLiteral("cmdParGuardar"));
    }

    // Returns the enabled names in the order they were given, so expected lists in editingStates
    // must follow the order of the names passed in.
    QStringList enabledOf(const QStringList &names) const
    {
        QStringList enabled;
        for (const QString &name : names) {
            QObject *o = m_w->findChild<QObject *>(name);
            // A misspelt or absent name aborts the whole run, rather than being counted as
            // disabled.
            if (!o)
                qFatal("no control %s", qPrintable(name));
            // Objects that are neither widgets nor actions stay counted as disabled.
            bool on = false;
            if (auto *w = qobject_cast<QWidget *>(o))
                on = w->isEnabled();
            else if (auto *action = qobject_cast<QAction *>(o))
                on = action->isEnabled();
            if (on)
                enabled << name;
        }
        return enabled;
    }

    // The colour and weight the editor shows at a position of its first line.
    std::pair<QColor, bool> formatAt(int position) const
    {
        // Finds the block that holds the position and makes the position relative to it. Positions
        // past a line break work too, as brokenCodeTurnsBlack does on its second line.
        const QTextBlock block = editor()->document()->findBlock(position);
        const int inBlock = position - block.position();
        // Reads the layout's extra format ranges, each covering start up to but not including
        // start + length. This is where colouring applied without editing the text lives.
        for (const auto &range : block.layout()->formats()) {
            if (inBlock >= range.start && inBlock < range.start + range.length)
                return {range.format.foreground().color(),
                        range.format.fontWeight() == QFont::Bold};
        }
        // When no range covers the position, the result is an invalid colour and false, which
        // never equals the black expected for plain text.
        return {QColor(), false};
    }

    void writeMessage(const QString &name, const QByteArray &bytes)
    {
        // Message files go under mensajes in the work folder, which is the folder the open dialog
        // lists.
        QVERIFY(writeBytes(path(QStringLiteral("mensajes/") + name), bytes));
    }

    // Opens a message through the menu and the dialog, as a user does.
    void openMessage(const QString &typed)
    {
        // Goes through the menu, so any "lose changes" question comes first; a test that expects
        // one sets the answer before calling this.
        menu(QStringLiteral("MenArchAbrir"))->trigger();
        QVERIFY(dialogo()->isVisible());
        auto *name = ctl<QLineEdit>(QStringLiteral("txtNombre"), dialogo());
        // Cleared because the dialog can come back filled with the current name, as "hola.fmg"
        // does in saveDialogFlow.
        name->clear();
        QTest::keyClicks(name, typed);
        click(QStringLiteral("cmdAccion"), dialogo());
    }

private Q_SLOTS:
    // The C locale keeps number formatting fixed for the percentages and counts compared as text.
    void initTestCase() { QLocale::setDefault(QLocale::c()); }

    void init()
    {
        // Every test starts from a fresh folder. The fonts are rewritten each time, so
        // fontFolderMadeLater removing tipografias does not reach the next test.
        prepararCarpeta();
        // A: 5 columns, B: 4, C: blank; a second font with a malformed first record.
        QVERIFY(writeFont(path(QStringLiteral("tipografias/letras.ffg")),
                          {{QStringLiteral("A"), glyphOfWidth(5)},
                           {QStringLiteral("B"), glyphOfWidth(4)},
                           {QStringLiteral("C"), {}}}));
        // ancha.ffg holds only A, seven columns wide; openDialogFlow uses it for a paragraph with
        // separation 0.
        QVERIFY(writeFont(path(QStringLiteral("tipografias/ancha.ffg")),
                          {{QStringLiteral("A"), glyphOfWidth(7)}}));
        // Written as raw bytes, not through writeFont. fontFileCheck expects the format error for
        // this file.
        QVERIFY(writeBytes(path(QStringLiteral("tipografias/mala.ffg")),
                           fromHex("05 00 41 42 43 44 45") + QByteArray(17, '\0')));
    }

    // Teardown order: the window is destroyed first, then the pseudo terminals are closed, then
    // desmontar runs.
    void cleanup()
    {
        m_w.reset();
        m_ports.clear();
        desmontar();
    }

    // Startup --------------------------------------------------------------------------------

    void startupPorts_data()
    {
        // Each row gives the port numbers to create and the texts the options window's port list
        // must show.
        QTest::addColumn<QList<int>>("ports");
        QTest::addColumn<QStringList>("listed");
        // Ports 1, 3 and 4 are listed in ascending order and the last is chosen. A lone port 200
        // shows that numbers past two digits are listed too.
        QTest::newRow("1 3 4") << QList<int>{1, 3, 4} << QStringList{"1", "3", "4"};
        QTest::newRow("only 200") << QList<int>{200} << QStringList{"200"};
    }
    void startupPorts()
    {
        QFETCH(QList<int>, ports);
        QFETCH(QStringList, listed);
        // Ports are made before the window opens, because startup is when the window first looks
        // for them.
        for (int n : ports)
            addPort(n);
        open();
        // With a port present, startup continues without any message box.
        QVERIFY(m_w->puedeContinuar());
        QVERIFY(m_boxes->calls.isEmpty());
        auto *list = ctl<QComboBox>(QStringLiteral("cboPuertoCom"), avanzadas());
        QStringList texts;
        for (int i = 0; i < list->count(); ++i)
            texts << list->itemText(i);
        QCOMPARE(texts, listed);
        // Both the selected text and the port the options window reports are the last, highest
        // entry.
        QCOMPARE(list->currentText(), listed.last());
        QCOMPARE(avanzadas()->puerto(), listed.last().toInt());
    }

    void startupWithoutPorts()
    {
        // Links that lead nowhere usable: a dangling one and a plain file.
        QVERIFY(QFile::link(path(QStringLiteral("nada")), path(QStringLiteral("puertos/COM2"))));
        QVERIFY(writeBytes(path(QStringLiteral("puertos/COM7")), "x"));
        // Constructed directly with the work folder rather than through open, so the refusal and
        // its box can be checked.
        m_w = std::make_unique<frmPasacor>(m_work->path());
        QVERIFY(!m_w->puedeContinuar());
        QCOMPARE(m_boxes->prompts(),
                 QStringList{QStringLiteral("No se encontraron puertos COM en el sistema.\n"
                                            "El programa no puede continuar.")});
        QCOMPARE(m_boxes->calls.first().title, QStringLiteral("Pasacor"));
    }

    void startupLayout()
    {
        addPort(4);
        open();
        QCOMPARE(m_w->windowTitle(), QStringLiteral("Pasacor de Mensajes"));
        // Each tuple holds object name, caption as checkCaption reads it, and tool tip; an empty
        // tip means none is set.
        const QList<std::tuple<QString, QString, QString>> controls = {
            {"frmNomMensaje", "Nombre de Mensaje", ""},
            {"frmArchivos", "Archivos de Fuentes", ""},
            {"frmMensaje", "Edición de Mensaje", ""},
            {"frmSepar", "Separación entre caracteres", ""},
            {"frmEfectos", "Efectos", "Efectos para hacer el mensaje más llamativo."},
            {"frmParrafos", "Párrafos", ""},
            {"lblMsjArchivo", "Archivo de Fuente", ""},
            {"txtMsjArchivo", "", "Fuente que tiene asignada un párrafo."},
            {"txtMsjSeparSepar", "1", "Columnas de separación entre los caracteres."},
            {"cmdMsjSeparMas", "+", "Aumenta la separación."},
            {"cmdMsjSeparMenos", "-", "Disminuye la separación."},
            {"cboMsjFxEfectos", "", "Listado de los efectos."},
            {"cmdMsjFxAgrega", "Agregar", "Inserta el efecto en el texto del párrafo."},
            {"lblMsjCapacidad", "Capacidad ocupada: 0%", ""},
            {"cboParParrafos", "", "Permite seleccionar entre los párrafos existentes."},
            {"chkMsjIgnora", "Ignorar párrafo para la grabación", ""},
            {"cmdParGuardar", "Guardar párrafo",
             "Guarda los párrafos con el contenido del formulario."},
            {"cmdParNuevo", "Nuevo Párrafo", "Crea párrafos nuevos."},
            {"filArchArchivos", "", "Para seleccionar el tipo de letra de un párrafo."},
            {"txtNomMensaje", "", ""},
        };
        for (const auto &[name, caption, tip] : controls)
            checkCaption(ctl(name), caption, tip);
        // Twips / 15, inside the frames; frames below the top row sit a little lower.
        QCOMPARE(ctl(QStringLiteral("frmNomMensaje"))->pos(), QPoint(8, 64));
        QCOMPARE(ctl(QStringLiteral("frmParrafos"))->pos(), QPoint(176, 64));
        // Child positions are relative to their frame: cmdParNuevo at (8, 16) is measured inside
        // frmParrafos, not inside the window.
        QCOMPARE(ctl(QStringLiteral("cmdParNuevo"))->pos(), QPoint(8, 16));
        QCOMPARE(ctl(QStringLiteral("txtMsjMensaje"))->geometry(), QRect(8, 16, 273, 105));
        QCOMPARE(ctl(QStringLiteral("filArchArchivos"))->geometry(), QRect(16, 16, 193, 110));
        QCOMPARE(ctl(QStringLiteral("frmEfectos"))->pos(), QPoint(296, 8));
        // No caption is wider than its control.
        for (auto *button : m_w->findChildren<QPushButton *>())
            QVERIFY2(button->fontMetrics().horizontalAdvance(button->text()) < button->width(),
                     qPrintable(button->objectName()));

        // Eleven effects, indexes 0 to 10, each shown as a code and a name. None is chosen at
        // start, so "Agregar" refuses until one is picked, as insertingAnEffect shows.
        auto *effects = ctl<QComboBox>(QStringLiteral("cboMsjFxEfectos"));
        QCOMPARE(effects->count(), 11);
        QCOMPARE(effects->itemText(0), QStringLiteral("0 - Parpadea"));
        QCOMPARE(effects->itemText(10), QStringLiteral("A - Separa Msj."));
        QCOMPARE(effects->currentIndex(), -1);

        // Each tuple holds action name, text with & before the mnemonic letter, and shortcut; an
        // empty QKeySequence means none. Ctrl+A belongs to "Abrir", which
        // menuShortcutWinsInTheEditor checks against the editor's own select-all.
        const QList<std::tuple<QString, QString, QKeySequence>> menus = {
            {"menArchNuevo", "&Nuevo", QKeySequence(QStringLiteral("Ctrl+N"))},
            {"MenArchAbrir", "&Abrir", QKeySequence(QStringLiteral("Ctrl+A"))},
            {"menArchGuardar", "&Guardar", QKeySequence(QStringLiteral("Ctrl+G"))},
            {"menArchGuardarComo", "Guardar &Como", QKeySequence()},
            {"menOpcAvanzadas", "&Opciones Avanzadas", QKeySequence(QStringLiteral("Ctrl+O"))},
            {"menGrabTotal", "&Total", QKeySequence(QStringLiteral("Ctrl+T"))},
            {"menGrabParcial", "&Parcial", QKeySequence(QStringLiteral("Ctrl+P"))},
            {"menTurn1", "Turnero &1", QKeySequence()},
            {"menTurn2", "Turnero &2", QKeySequence()},
            {"menTurn3", "Turnero &3", QKeySequence()},
            {"menAyudaGeneral", "&Ayuda general", QKeySequence(QStringLiteral("Ctrl+H"))},
        };
        for (const auto &[name, caption, keys] : menus) {
            QCOMPARE(menu(name)->text(), caption);
            QCOMPARE(menu(name)->shortcut(), keys);
        }
        QStringList titles;
        // Only the top-level titles are read, in menu bar order.
        for (QAction *top : m_w->menuBar()->actions())
            titles << top->text();
        QCOMPARE(titles,
                 (QStringList{"&Mensaje", "&Configuración", "&Grabación", "&Turneros", "&Ayuda"}));
        // The configuration menu is looked up by its object name, accented letter included.
        QVERIFY(m_w->findChild<QMenu *>(QStringLiteral("menConfiguración")));
    }

    // Editing states -------------------------------------------------------------------------

    void editingStates()
    {
        addPort(4);
        open();
        // editing lists the controls usable only while a paragraph is being edited; always lists
        // those enabled at startup and again after "Nuevo".
        const QStringList editing = {"txtMsjMensaje",     "frmEfectos",     "frmSepar",
                                     "frmArchivos",       "chkMsjIgnora",   "cmdParGuardar",
                                     "menGrabTotal",      "menGrabParcial", "menArchGuardar",
                                     "menArchGuardarComo"};
        const QStringList always = {"cmdParNuevo",     "menArchNuevo", "MenArchAbrir",
                                    "menOpcAvanzadas", "menTurn1",     "menAyudaGeneral"};
        // At startup nothing is being edited: every editing control is off and the message counts
        // as unmodified.
        QCOMPARE(enabledOf(editing), QStringList{});
        QCOMPARE(enabledOf(always), always);
        QVERIFY(!m_w->documento().MessageModified());

        click(QStringLiteral("cmdParNuevo"));
        // After "Nuevo Párrafo", partial recording turns on, but total recording, both save menus,
        // the paragraph list and "Nuevo Párrafo" itself stay off until the paragraph is stored.
        QCOMPARE(enabledOf(editing + QStringList{"cboParParrafos", "cmdParNuevo"}),
                 (QStringList{"txtMsjMensaje", "frmEfectos", "frmSepar", "frmArchivos",
                              "chkMsjIgnora", "cmdParGuardar", "menGrabParcial"}));
        QCOMPARE(parrafos()->currentText(), QStringLiteral("1"));
        QCOMPARE(m_w->documento().ParagraphCount(), 1);
        // Focus goes to the editor so typing can start at once.
        QCOMPARE(QApplication::focusWidget(), editor());

        // The two checks of storing, in their order.
        click(QStringLiteral("cmdParGuardar"));
        // An empty text is refused first, and focus returns to the editor for typing.
        QCOMPARE(m_boxes->prompts(), QStringList{"Debe ingresar texto en el mensaje."});
        QCOMPARE(QApplication::focusWidget(), editor());
        QTest::keyClicks(editor(), QStringLiteral("AB A"));
        // Typing alone marks the message modified, before anything is stored.
        QVERIFY(m_w->documento().MessageModified());
        click(QStringLiteral("cmdParGuardar"));
        QCOMPARE(m_boxes->prompts().last(),
                 QStringLiteral("Debe seleccionar un archivo de fuente para el mensaje."));
        // Refused for lack of a font, so the stored text stays empty.
        QCOMPARE(m_w->documento().Paragraphs().first().text, QString());

        chooseFont(QStringLiteral("letras.ffg"));
        QCOMPARE(ctl<QLineEdit>(QStringLiteral("txtMsjArchivo"))->text(),
                 QStringLiteral("letras.ffg"));
        // The separation goes from the default 1 to 2 before storing, which is why each letter
        // below counts 2 extra columns.
        click(QStringLiteral("cmdMsjSeparMas"));
        click(QStringLiteral("cmdParGuardar"));
        // Only the two refusals were shown; a successful store shows no box.
        QCOMPARE(m_boxes->calls.size(), 2);
        // A(5)+2, B(4)+2, a space of 3, A(5)+2.
        QCOMPARE(m_w->documento().Paragraphs().first().columnCount, 7 + 6 + 3 + 7);
        QCOMPARE(m_w->documento().Paragraphs().first().separation, 2);
        QCOMPARE(m_w->documento().Paragraphs().first().text, QStringLiteral("AB A"));
        // About two dozen columns out of 2046 show as 1%.
        QCOMPARE(ctl<QLabel>(QStringLiteral("lblMsjCapacidad"))->text(),
                 QStringLiteral("Capacidad ocupada: 1%"));
        // Once a paragraph is stored, total recording, "Guardar Como", the list and "Nuevo
        // Párrafo" turn on. "Guardar" stays off because the message has no file name yet.
        QCOMPARE(enabledOf(editing + QStringList{"cboParParrafos", "cmdParNuevo"}),
                 (QStringList{"txtMsjMensaje", "frmEfectos", "frmSepar", "frmArchivos",
                              "chkMsjIgnora", "cmdParGuardar", "menGrabTotal", "menGrabParcial",
                              "menArchGuardarComo", "cboParParrafos", "cmdParNuevo"}));

        // A second paragraph starts with the default separation; "Nuevo" asks, then empties.
        click(QStringLiteral("cmdParNuevo"));
        QCOMPARE(ctl<QLineEdit>(QStringLiteral("txtMsjSeparSepar"))->text(), QStringLiteral("1"));
        // The answer is scripted before the menu action that asks.
        m_boxes->answer(MsgBoxResult::Yes);
        menu(QStringLiteral("menArchNuevo"))->trigger();
        QCOMPARE(m_boxes->calls.last().prompt, kPerder);
        QCOMPARE(m_boxes->calls.last().title, QStringLiteral("Mensaje nuevo"));
        QCOMPARE(m_boxes->calls.last().buttons, MsgBoxButtons::YesNo);
        // Yes empties everything: no paragraphs, no list entries, editing controls off, and focus
        // back on "Nuevo Párrafo".
        QCOMPARE(m_w->documento().ParagraphCount(), 0);
        QCOMPARE(parrafos()->count(), 0);
        QCOMPARE(enabledOf(editing), QStringList{});
        QCOMPARE(enabledOf(always), always);
        QVERIFY(!m_w->documento().MessageModified());
        QCOMPARE(QApplication::focusWidget(), ctl(QStringLiteral("cmdParNuevo")));
    }

    void separationStaysInRange()
    {
        addPort(4);
        open();
        click(QStringLiteral("cmdParNuevo"));
        auto *separation = ctl<QLineEdit>(QStringLiteral("txtMsjSeparSepar"));
        // Seven presses up from 1 stop at 5 and seven down stop at 0, so the separation stays
        // within 0 to 5 whatever the number of presses.
        for (int i = 0; i < 7; ++i)
            click(QStringLiteral("cmdMsjSeparMas"));
        QCOMPARE(separation->text(), QStringLiteral("5"));
        for (int i = 0; i < 7; ++i)
            click(QStringLiteral("cmdMsjSeparMenos"));
        QCOMPARE(separation->text(), QStringLiteral("0"));
        QCOMPARE(m_w->documento().Paragraphs().first().separation,
                 1); // stored only by "Guardar párrafo"
    }

    void fontFileCheck()
    {
        addPort(4);
        open();
        // A stored paragraph in letras.ffg gives the font field a value that the refused choices
        // below must leave alone.
        storeParagraph(QStringLiteral("A"));
        m_boxes->clear();
        // The malformed font is refused with the format error, and the field keeps letras.ffg.
        chooseFont(QStringLiteral("mala.ffg"));
        QCOMPARE(m_boxes->prompts(),
                 QStringList{"Error: El archivo no tiene el formato adecuado."});
        QCOMPARE(ctl<QLineEdit>(QStringLiteral("txtMsjArchivo"))->text(),
                 QStringLiteral("letras.ffg"));
        // An entry whose file went away since the list was read.
        m_w->filArchArchivos_Click(QStringLiteral("ida.ffg"));
        QCOMPARE(m_boxes->prompts().last(),
                 QStringLiteral("Error: 53 , No se encontró el archivo \"ida.ffg\"."));
        QCOMPARE(ctl<QLineEdit>(QStringLiteral("txtMsjArchivo"))->text(),
                 QStringLiteral("letras.ffg"));
        // A valid font replaces the field. Only the two error boxes above were shown.
        chooseFont(QStringLiteral("ancha.ffg"));
        QCOMPARE(ctl<QLineEdit>(QStringLiteral("txtMsjArchivo"))->text(),
                 QStringLiteral("ancha.ffg"));
        QCOMPARE(m_boxes->calls.size(), 2);
    }

    // Paragraph 2 of a two-paragraph message in the editor, as the program showed it; then the
    // user's change, if any.
    void twoParagraphsWithChange(const QString &cambio)
    {
        addPort(4);
        writeMessage(QStringLiteral("dos.fmg"), mensajeDe(2));
        open();
        openMessage(QStringLiteral("dos"));
        // Index 1 is paragraph 2. Showing it through the list is not a change, as both flags
        // checked below confirm.
        parrafos()->setCurrentIndex(1);
        QCOMPARE(editor()->toPlainText(), QStringLiteral("P2"));
        QVERIFY(!m_w->documento().parrafoCambiado());
        QVERIFY(!m_w->documento().cambiosSinGuardar());
        // Focus and caret at the end, so typed keys append to "P2".
        editor()->setFocus();
        editor()->moveCursor(QTextCursor::End);
        if (cambio == QLatin1String("texto")) {
            QTest::keyClicks(editor(), QStringLiteral("x"));
        } else if (cambio == QLatin1String("borrado")) {
            editor()->selectAll();
            QTest::keyClick(editor(), Qt::Key_Delete);
        } else if (cambio == QLatin1String("deshecho")) {
            QTest::keyClicks(editor(), QStringLiteral("x"));
            QTest::keyClick(editor(), Qt::Key_Backspace);
        } else if (cambio == QLatin1String("separacion")) {
            click(QStringLiteral("cmdMsjSeparMas"));
        } else if (cambio == QLatin1String("ignorar")) {
            ctl<QCheckBox>(QStringLiteral("chkMsjIgnora"))->click();
        } else if (cambio == QLatin1String("guardado")) {
            QTest::keyClicks(editor(), QStringLiteral("x"));
            click(QStringLiteral("cmdParGuardar"));
            menu(QStringLiteral("menArchGuardar"))->trigger();
        } else if (cambio == QLatin1String("almacenado")) {
            QTest::keyClicks(editor(), QStringLiteral("x"));
            click(QStringLiteral("cmdParGuardar"));
        } else if (cambio == QLatin1String("espacio")) {
            // "espacio" raises the space width in the options window from 3 to 4, a change to the
            // message outside the paragraph.
            menu(QStringLiteral("menOpcAvanzadas"))->trigger();
            click(QStringLiteral("cmdParEspaMas"), avanzadas());
            click(QStringLiteral("cmdCerrar"), avanzadas());
        } else {
            // Any other value is a mistake in a data row.
            QVERIFY(cambio.isEmpty());
        }
        // Setup prompts are dropped, so each test compares only what its own action shows.
        m_boxes->clear();
    }

    // Leaving a paragraph (another chosen, or a new one) with the user's changes in the editor
    // asks whether to store them; the program showing a paragraph is no change.
    void leavingAParagraphAsks_data()
    {
        // accion is "elegir" (another paragraph via the list) or "nuevoParrafo". enLista and
        // enEditor are the list entry and editor text afterwards; parrafo2 and separacion2 are
        // paragraph 2 as stored.
        QTest::addColumn<QString>("accion");
        QTest::addColumn<QString>("cambio");
        QTest::addColumn<int>("respuesta");
        QTest::addColumn<QStringList>("avisos");
        QTest::addColumn<QString>("enLista");
        QTest::addColumn<QString>("enEditor");
        QTest::addColumn<QString>("parrafo2");
        QTest::addColumn<int>("separacion2");

        const QString q = QStringLiteral("¿Guardar los cambios del párrafo 2?");
        // nada (-1) scripts no answer, for rows where no box should appear.
        const int si = int(MsgBoxResult::Yes), no = int(MsgBoxResult::No),
                  cancelar = int(MsgBoxResult::Cancel), nada = -1;
        QTest::newRow("otro, sin cambios") << "elegir"
                                           << "" << nada << QStringList{} << "1"
                                           << "P1"
                                           << "P2" << 1;
        QTest::newRow("otro, deshecho por el usuario") << "elegir"
                                                       << "deshecho" << nada << QStringList{} << "1"
                                                       << "P1"
                                                       << "P2" << 1;
        QTest::newRow("otro, Sí guarda") << "elegir"
                                         << "texto" << si << QStringList{q} << "1"
                                         << "P1"
                                         << "P2x" << 1;
        QTest::newRow("otro, separación, Sí") << "elegir"
                                              << "separacion" << si << QStringList{q} << "1"
                                              << "P1"
                                              << "P2" << 2;
        QTest::newRow("otro, ignorar, No") << "elegir"
                                           << "ignorar" << no << QStringList{q} << "1"
                                           << "P1"
                                           << "P2" << 1;
        QTest::newRow("otro, No descarta") << "elegir"
                                           << "texto" << no << QStringList{q} << "1"
                                           << "P1"
                                           << "P2" << 1;
        // Cancel stays on paragraph 2 with the unstored "P2x" still in the editor, while the
        // stored text remains "P2".
        QTest::newRow("otro, Cancelar se queda") << "elegir"
                                                 << "texto" << cancelar << QStringList{q} << "2"
                                                 << "P2x"
                                                 << "P2" << 1;
        // Yes with an emptied editor tries to store, is refused for empty text, and stays on
        // paragraph 2 with the editor empty.
        QTest::newRow("otro, Sí pero sin texto")
            << "elegir"
            << "borrado" << si
            << QStringList{q, QStringLiteral("Debe ingresar texto en el mensaje.")} << "2"
            << ""
            << "P2" << 1;
        // A new paragraph adds a third list entry and an empty editor; with no change, nothing is
        // asked.
        QTest::newRow("nuevo, sin cambios") << "nuevoParrafo"
                                            << "" << nada << QStringList{} << "3"
                                            << ""
                                            << "P2" << 1;
        QTest::newRow("nuevo, Sí guarda") << "nuevoParrafo"
                                          << "texto" << si << QStringList{q} << "3"
                                          << ""
                                          << "P2x" << 1;
        QTest::newRow("nuevo, No descarta") << "nuevoParrafo"
                                            << "texto" << no << QStringList{q} << "3"
                                            << ""
                                            << "P2" << 1;
        // Cancel also stops a new paragraph from being made, leaving list and editor on paragraph
        // 2.
        QTest::newRow("nuevo, Cancelar se queda") << "nuevoParrafo"
                                                  << "texto" << cancelar << QStringList{q} << "2"
                                                  << "P2x"
                                                  << "P2" << 1;
    }

    void leavingAParagraphAsks()
    {
        QFETCH(QString, accion);
        QFETCH(QString, cambio);
        QFETCH(int, respuesta);
        QFETCH(QStringList, avisos);
        twoParagraphsWithChange(cambio);
        // Only a non-negative code scripts an answer.
        if (respuesta >= 0)
            m_boxes->answer(MsgBoxResult(respuesta));
        if (accion == QLatin1String("elegir")) {
            // Chosen with the keyboard, as a user does.
            parrafos()->setFocus();
            // Key_Up moves from index 1 to index 0, which is paragraph 1.
            QTest::keyClick(parrafos(), Qt::Key_Up);
        } else {
            click(QStringLiteral("cmdParNuevo"));
        }
        QCOMPARE(m_boxes->prompts(), avisos);
        // The paragraph question offers Yes, No and Cancel.
        if (!avisos.isEmpty())
            QCOMPARE(m_boxes->calls.first().buttons, MsgBoxButtons::YesNoCancel);
        QTEST(parrafos()->currentText(), "enLista");
        QTEST(editor()->toPlainText(), "enEditor");
        // Paragraph 2 is read from the document, so the stored text and separation show whether
        // Yes stored the editor and No discarded it.
        QTEST(m_w->documento().Paragraphs()[1].text, "parrafo2");
        QTEST(m_w->documento().Paragraphs()[1].separation, "separacion2");
        // No row stores the ignore flag; even "ignorar" answered No leaves it false.
        QVERIFY(!m_w->documento().Paragraphs()[1].ignore);
    }

    // "Nuevo", "Abrir" and closing ask only when the user changed something since the message
    // was opened, saved or started; closing with changes offers to save them.
    void messageQuestions_data()
    {
        // cerrada is whether close() was accepted, parrafos is the count left afterwards,
        // conDialogo is whether the open dialog is showing, and archivoTiene is bytes dos.fmg must
        // still contain.
        QTest::addColumn<QString>("accion");
        QTest::addColumn<QString>("cambio");
        QTest::addColumn<int>("respuesta");
        QTest::addColumn<QStringList>("avisos");
        QTest::addColumn<bool>("cerrada");
        QTest::addColumn<int>("parrafos");
        QTest::addColumn<bool>("conDialogo");
        QTest::addColumn<QByteArray>("archivoTiene");

        const QString salir = QStringLiteral("Desea salir del programa?");
        const QString guardar = QStringLiteral("¿Guardar los cambios del mensaje?");
        const int si = int(MsgBoxResult::Yes), no = int(MsgBoxResult::No),
                  cancelar = int(MsgBoxResult::Cancel), nada = -1;
        // Paragraph 2's text line as first written; finding it means no change reached the file.
        const QByteArray igual = "\"P2\"\r\n";
        QTest::newRow("Nuevo, sin cambios")
            << "nuevo"
            << "" << nada << QStringList{} << false << 0 << false << igual;
        // After "guardado" the message matches its file, so Nuevo asks nothing and empties it,
        // while the file keeps "P2x".
        QTest::newRow("Nuevo, guardados")
            << "nuevo"
            << "guardado" << nada << QStringList{} << false << 0 << false << QByteArray("\"P2x\"");
        QTest::newRow("Nuevo, cambios, Sí")
            << "nuevo"
            << "texto" << si << QStringList{kPerder} << false << 0 << false << igual;
        // "almacenado" stored the paragraph but not the file, so Nuevo still asks, and No keeps
        // both paragraphs.
        QTest::newRow("Nuevo, párrafo guardado sin guardar el mensaje, No")
            << "nuevo"
            << "almacenado" << no << QStringList{kPerder} << false << 2 << false << igual;
        // Without changes Abrir goes straight to the dialog.
        QTest::newRow("Abrir, sin cambios")
            << "abrir"
            << "" << nada << QStringList{} << false << 2 << true << igual;
        QTest::newRow("Abrir, cambios, No")
            << "abrir"
            << "texto" << no << QStringList{kPerder} << false << 2 << false << igual;
        // Closing with nothing unsaved asks only whether to exit.
        QTest::newRow("cerrar, sin cambios, Sí")
            << "cerrar"
            << "" << si << QStringList{salir} << true << 2 << false << igual;
        QTest::newRow("cerrar, guardados, No") << "cerrar"
                                               << "guardado" << no << QStringList{salir} << false
                                               << 2 << false << QByteArray("\"P2x\"");
        // Guardar writes the edited "P2x" into dos.fmg, then the window closes.
        QTest::newRow("cerrar, Guardar")
            << "cerrar"
            << "texto" << int(MsgBoxResult::Save) << QStringList{guardar} << true << 2 << false
            << QByteArray("\"P2x\"");
        // The raised space width reaches the file header: "4" then the joined flag "0".
        QTest::newRow("cerrar, espacio, Guardar")
            << "cerrar"
            << "espacio" << int(MsgBoxResult::Save) << QStringList{guardar} << true << 2 << false
            << QByteArray("4\r\n0\r\n");
        QTest::newRow("cerrar, Descartar") << "cerrar"
                                           << "texto" << int(MsgBoxResult::Discard)
                                           << QStringList{guardar} << true << 2 << false << igual;
        QTest::newRow("cerrar, Cancelar")
            << "cerrar"
            << "texto" << cancelar << QStringList{guardar} << false << 2 << false << igual;
        // Guardar with an emptied paragraph is refused for empty text, so the window stays open
        // and the file is untouched.
        QTest::newRow("cerrar, Guardar sin texto en el párrafo")
            << "cerrar"
            << "borrado" << int(MsgBoxResult::Save)
            << QStringList{guardar, QStringLiteral("Debe ingresar texto en el mensaje.")} << false
            << 2 << false << igual;
    }

    void messageQuestions()
    {
        QFETCH(QString, accion);
        QFETCH(QString, cambio);
        QFETCH(int, respuesta);
        QFETCH(QStringList, avisos);
        QFETCH(bool, cerrada);
        QFETCH(bool, conDialogo);
        QFETCH(QByteArray, archivoTiene);
        twoParagraphsWithChange(cambio);
        if (respuesta >= 0)
            m_boxes->answer(MsgBoxResult(respuesta));
        bool closed = false;
        // close() returns whether the close event was accepted.
        if (accion == QLatin1String("nuevo"))
            menu(QStringLiteral("menArchNuevo"))->trigger();
        else if (accion == QLatin1String("abrir"))
            menu(QStringLiteral("MenArchAbrir"))->trigger();
        else
            closed = m_w->close();
        QCOMPARE(m_boxes->prompts(), avisos);
        // Only the save question, which starts with ¿, carries Save, Discard and Cancel; the exit
        // question is plain Yes/No.
        if (accion == QLatin1String("cerrar") && avisos.first().startsWith(u'¿'))
            QCOMPARE(m_boxes->calls.first().buttons, MsgBoxButtons::SaveDiscardCancel);
        QCOMPARE(closed, cerrada);
        // The window is hidden exactly when the close was accepted.
        QCOMPARE(!m_w->isHidden(), !cerrada);
        QTEST(int(m_w->documento().ParagraphCount()), "parrafos");
        QCOMPARE(dialogo()->isVisible(), conDialogo);
        // dos.fmg is read in every row to check what was or was not written.
        const QByteArray bytes = readBytes(path(QStringLiteral("mensajes/dos.fmg")));
        QVERIFY2(bytes.contains(archivoTiene), bytes.constData());
    }

    // A message never saved: closing with "Guardar" opens the save dialog and stays open.
    void closingUnnamedOpensSaveDialog()
    {
        addPort(4);
        open();
        click(QStringLiteral("cmdParNuevo"));
        QTest::keyClicks(editor(), QStringLiteral("AB"));
        // With no file name yet, Guardar cannot write, so the close is refused and the save dialog
        // takes over.
        m_boxes->answer(MsgBoxResult::Save);
        QVERIFY(!m_w->close());
        QCOMPARE(m_boxes->prompts(),
                 QStringList{QStringLiteral("¿Guardar los cambios del mensaje?")});
        QVERIFY(dialogo()->isVisible());
        QCOMPARE(dialogo()->windowTitle(), QStringLiteral("Guardar mensaje"));
        QVERIFY(m_w->isVisible());
    }

    void capacityExceeded()
    {
        addPort(4);
        open();
        // 340 letters of 6 units and a separator: 2041; a second paragraph of 6 passes 2046.
        storeParagraph(QString(340, u'A'));
        auto *label = ctl<QLabel>(QStringLiteral("lblMsjCapacidad"));
        auto *columnas = ctl<QLabel>(QStringLiteral("lblColumnas"));
        QCOMPARE(label->text(), QStringLiteral("Capacidad ocupada: 99%"));
        // QTRY_COMPARE polls, allowing the column line to update after pending events are
        // processed. 2040 columns plus one separator gives 2041, leaving 5 of 2046.
        QTRY_COMPARE(columnas->text(),
                     QStringLiteral("Con este párrafo: 2041 de 2046 columnas, quedan 5"));
        // The columns follow the editor as it is typed, before anything is stored; past the
        // capacity they name the largest paragraphs, the editor's as it stands.
        click(QStringLiteral("cmdParNuevo"));
        // An empty new paragraph adds one separator column: 2041 + 1 = 2042, leaving 4.
        QTRY_COMPARE(columnas->text(),
                     QStringLiteral("Con este párrafo: 2042 de 2046 columnas, quedan 4"));
        QTest::keyClicks(editor(), QStringLiteral("B"));
        chooseFont(QStringLiteral("letras.ffg"));
        // "B" is 4 + 1 = 5 columns: 2040 + 5 + 2 separators = 2047, one over, worded in the
        // singular.
        QTRY_COMPARE(columnas->text(),
                     QStringLiteral("Con este párrafo: 2047 de 2046 columnas, sobra 1 columna\n"
                                    "Los más largos: párrafo 1 (2040 columnas), párrafo 2 (5 "
                                    "columnas)"));
        // Over capacity the column line turns red.
        QCOMPARE(columnas->palette().color(QPalette::WindowText), QColor(255, 0, 0));
        // The capacity label counts only stored paragraphs, so it still reads 99%.
        QCOMPARE(label->text(), QStringLiteral("Capacidad ocupada: 99%"));
        QTest::keyClicks(editor(), QStringLiteral("B"));
        // "BB" is 10 columns: 2040 + 10 + 2 = 2052, six over, worded in the plural.
        QTRY_COMPARE(columnas->text(),
                     QStringLiteral("Con este párrafo: 2052 de 2046 columnas, sobran 6 columnas\n"
                                    "Los más largos: párrafo 1 (2040 columnas), párrafo 2 (10 "
                                    "columnas)"));
        // The whole line fits the smallest window: it wraps within its place.
        m_w->resize(m_w->sizeHint());
        QTRY_COMPARE(m_w->size(), m_w->sizeHint());
        // The label's height holds its wrapped text at its current width, so no line is cut off.
        QVERIFY(columnas->heightForWidth(columnas->width()) <= columnas->height());
        click(QStringLiteral("cmdParGuardar"));
        // Storing is allowed even over capacity; then one B is erased and stored, giving 5 columns
        // and 2047 in all.
        QCOMPARE(m_w->documento().Paragraphs()[1].text, QStringLiteral("BB"));
        QTest::keyClick(editor(), Qt::Key_Backspace);
        click(QStringLiteral("cmdParGuardar"));
        QCOMPARE(m_w->documento().Paragraphs()[1].columnCount, 5);
        // Stored over capacity, the label reads "Capacidad excedida." in bold red.
        QCOMPARE(label->text(), QStringLiteral("Capacidad excedida."));
        QVERIFY(m_w->documento().CapacityExceeded());
        QCOMPARE(label->palette().color(QPalette::WindowText), QColor(255, 0, 0));
        QVERIFY(label->font().bold());

        // The total recording refused for capacity says so in its own words, and the line that
        // counts the columns over is brought into view in a window too small for the layout.
        auto *area = ctl<QScrollArea>(QStringLiteral("desplazable"));
        // A small window makes the layout scroll. The view is set to the top and the far right, so
        // the column line starts out of sight.
        m_w->resize(360, 200);
        QTRY_COMPARE(m_w->size(), QSize(360, 200));
        area->verticalScrollBar()->setValue(0);
        area->horizontalScrollBar()->setValue(area->horizontalScrollBar()->maximum());
        // Checks whether a strip about 20 average characters wide at the label's top-left, in
        // viewport coordinates, is inside the visible area.
        const auto enVista = [&] {
            const QRect sitio(columnas->mapTo(area->viewport(), QPoint(0, 0)),
                              QSize(columnas->fontMetrics().averageCharWidth() * 20,
                                    columnas->fontMetrics().height()));
            return area->viewport()->rect().contains(sitio);
        };
        QVERIFY(!enVista());
        m_boxes->clear();
        menu(QStringLiteral("menGrabTotal"))->trigger();
        QCOMPARE(m_boxes->prompts(),
                 QStringList{QStringLiteral(
                     "No se puede grabar el mensaje porque excede la capacidad del cartel.")});
        QVERIFY(enVista());
        // The recorded box names the column label as the widget brought into view.
        QCOMPARE(m_boxes->calls.constFirst().aLaVista, columnas);
        QVERIFY(columnas->text().endsWith(
            QStringLiteral("Los más largos: párrafo 1 (2040 columnas), párrafo 2 (5 columnas)")));
        m_w->resize(m_w->sizeHint());

        // Ignoring the second paragraph brings the total back under the capacity.
        ctl<QCheckBox>(QStringLiteral("chkMsjIgnora"))->setChecked(true);
        // With paragraph 2 ignored, the total falls back to 2041: 99%, black and not bold, and the
        // column line drops its over-capacity part.
        click(QStringLiteral("cmdParGuardar"));
        QCOMPARE(label->text(), QStringLiteral("Capacidad ocupada: 99%"));
        QVERIFY(!m_w->documento().CapacityExceeded());
        QCOMPARE(label->palette().color(QPalette::WindowText), QColor(0, 0, 0));
        QVERIFY(!label->font().bold());
        QTRY_COMPARE(columnas->text(),
                     QStringLiteral("Con este párrafo: 2041 de 2046 columnas, quedan 5"));
        QCOMPARE(columnas->palette().color(QPalette::WindowText), QColor(0, 0, 0));
    }

    // The list shows numbers; beside it, the chosen paragraph's first words, and on each entry
    // its own, as stored.
    void comienzoDelParrafo()
    {
        addPort(4);
        open();
        auto *comienzo = ctl<QLabel>(QStringLiteral("lblParTexto"));
        QVERIFY(comienzo->text().isEmpty());
        // The leading "<0>" is left out of the beginning shown in the label and tool tip.
        storeParagraph(QStringLiteral("<0>Hola mundo"));
        storeParagraph(QStringLiteral("Chau"));
        QCOMPARE(comienzo->text(), QStringLiteral("Párrafo 2: Chau"));
        QCOMPARE(parrafos()->itemText(0), QStringLiteral("1"));
        QCOMPARE(parrafos()->itemData(0, Qt::ToolTipRole).toString(), QStringLiteral("Hola mundo"));
        QCOMPARE(parrafos()->itemData(1, Qt::ToolTipRole).toString(), QStringLiteral("Chau"));
        parrafos()->setCurrentIndex(0);
        QCOMPARE(comienzo->text(), QStringLiteral("Párrafo 1: Hola mundo"));
        // What the editor holds is not the paragraph until it is stored.
        QTest::keyClick(editor(), Qt::Key_End, Qt::ControlModifier);
        QTest::keyClicks(editor(), QStringLiteral(" y todos"));
        QCOMPARE(comienzo->text(), QStringLiteral("Párrafo 1: Hola mundo"));
        click(QStringLiteral("cmdParGuardar"));
        QCOMPARE(comienzo->text(), QStringLiteral("Párrafo 1: Hola mundo y todos"));
        // A new paragraph has no stored text, so the label says so.
        click(QStringLiteral("cmdParNuevo"));
        QCOMPARE(comienzo->text(), QStringLiteral("Párrafo 3: (sin texto guardado)"));
        // A long beginning is cut to the label's width, whole in its tool tip.
        editor()->setPlainText(QStringLiteral("Palabra ").repeated(12).trimmed());
        chooseFont(QStringLiteral("letras.ffg"));
        click(QStringLiteral("cmdParGuardar"));
        QVERIFY(comienzo->text().endsWith(QChar(0x2026)));
        QVERIFY(comienzo->fontMetrics().horizontalAdvance(comienzo->text()) <= comienzo->width());
        QVERIFY(comienzo->toolTip().startsWith(QStringLiteral("Párrafo 3: Palabra Palabra")));
        QCOMPARE(m_w->documento().ParagraphCount(), 3);
        // After Nuevo the label is empty again.
        menu(QStringLiteral("menArchNuevo"))->trigger();
        QVERIFY(comienzo->text().isEmpty());
    }

    void maximumParagraphs()
    {
        addPort(4);
        open();
        // Fifty paragraphs, the most the window allows.
        writeMessage(QStringLiteral("cincuenta.fmg"), mensajeDe(50));
        openMessage(QStringLiteral("cincuenta"));
        QCOMPARE(m_w->documento().ParagraphCount(), 50);
        m_boxes->clear();
        parrafos()->setCurrentIndex(49);
        click(QStringLiteral("cmdParNuevo"));
        // At the limit, Nuevo refuses and keeps 50 entries, but clears the editor and disables the
        // list.
        QCOMPARE(m_boxes->prompts(),
                 QStringList{"Se alcanzó la cantidad máxima de párrafos permitidos (50)"});
        QCOMPARE(m_w->documento().ParagraphCount(), 50);
        QCOMPARE(parrafos()->count(), 50);
        QCOMPARE(editor()->toPlainText(), QString());
        QVERIFY(editor()->isEnabled());
        QVERIFY(!parrafos()->isEnabled());
        // What is typed now is stored into the paragraph still shown in the list.
        QTest::keyClicks(editor(), QStringLiteral("AA"));
        chooseFont(QStringLiteral("letras.ffg"));
        click(QStringLiteral("cmdParGuardar"));
        QCOMPARE(m_w->documento().Paragraphs()[49].text, QStringLiteral("AA"));
        // Paragraph 49 is untouched; only the shown paragraph 50 took the new text.
        QCOMPARE(m_w->documento().Paragraphs()[48].text, QStringLiteral("P49"));
    }

    // Effects --------------------------------------------------------------------------------

    void effectColours_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QColor>("colour");
        // Expected colour for each code. <2>, <4>, <7>, <8>, <A>, <Z> and <<> all share the same
        // green.
        const QList<std::pair<const char *, QColor>> table = {
            {"<0>", QColor(0, 0, 255)},   {"<1>", QColor(0, 200, 200)},
            {"<2>", QColor(0, 150, 0)},   {"<3>", QColor(255, 0, 0)},
            {"<4>", QColor(0, 150, 0)},   {"<5>", QColor(255, 150, 0)},
            {"<6>", QColor(255, 150, 0)}, {"<7>", QColor(0, 150, 0)},
            {"<8>", QColor(0, 150, 0)},   {"<9>", QColor(255, 0, 255)},
            {"<A>", QColor(0, 150, 0)},   {"<Z>", QColor(0, 150, 0)},
            {"<<>", QColor(0, 150, 0)},
        };
        for (const auto &[code, colour] : table)
            QTest::newRow(code) << QString::fromLatin1(code) << colour;
    }
    void effectColours()
    {
        QFETCH(QString, code);
        QFETCH(QColor, colour);
        addPort(4);
        open();
        click(QStringLiteral("cmdParNuevo"));
        // "x", then a three-character code, then "y": x at 0, the code at 1 to 3, y at 4, caret at
        // 5.
        QTest::keyClicks(editor(), QStringLiteral("x") + code + QStringLiteral("y"));
        QCOMPARE(editor()->textCursor().position(), 5);
        // Text outside the code stays black and not bold.
        QCOMPARE(formatAt(0), std::make_pair(QColor(0, 0, 0), false));
        for (int i = 1; i <= 3; ++i)
            QCOMPARE(formatAt(i), std::make_pair(colour, true));
        QCOMPARE(formatAt(4), std::make_pair(QColor(0, 0, 0), false));
    }

    void brokenCodeTurnsBlack()
    {
        addPort(4);
        open();
        click(QStringLiteral("cmdParNuevo"));
        // "<5>" is orange and bold. Backspace leaves "<5" with no closing bracket, and both
        // characters go back to black.
        QTest::keyClicks(editor(), QStringLiteral("<5>"));
        QCOMPARE(formatAt(0), std::make_pair(QColor(255, 150, 0), true));
        QTest::keyClick(editor(), Qt::Key_Backspace);
        QCOMPARE(editor()->toPlainText(), QStringLiteral("<5"));
        QCOMPARE(formatAt(0), std::make_pair(QColor(0, 0, 0), false));
        QCOMPARE(formatAt(1), std::make_pair(QColor(0, 0, 0), false));
        // A code on the second line is coloured too.
        QTest::keyClick(editor(), Qt::Key_Return);
        QTest::keyClicks(editor(), QStringLiteral("a<9>"));
        QCOMPARE(formatAt(3), std::make_pair(QColor(0, 0, 0), false));
        QCOMPARE(formatAt(4), std::make_pair(QColor(255, 0, 255), true));
    }

    void insertingAnEffect()
    {
        addPort(4);
        open();
        click(QStringLiteral("cmdParNuevo"));
        // With no effect chosen, Agregar refuses and the text stays empty.
        click(QStringLiteral("cmdMsjFxAgrega"));
        QCOMPARE(m_boxes->prompts(), QStringList{"Debe seleccionar un efecto de la lista."});
        QCOMPARE(editor()->toPlainText(), QString());

        QTest::keyClicks(editor(), QStringLiteral("ABCD"));
        QTextCursor cursor = editor()->textCursor();
        // Selects "BC", from position 1 to 3.
        cursor.setPosition(1);
        cursor.setPosition(3, QTextCursor::KeepAnchor);
        editor()->setTextCursor(cursor);
        ctl<QComboBox>(QStringLiteral("cboMsjFxEfectos"))->setCurrentIndex(3);
        // Index 3 inserts "<3>" at the selection's start without replacing the selected text. The
        // caret ends right after it at 4, the selection is dropped and focus returns to the
        // editor.
        click(QStringLiteral("cmdMsjFxAgrega"));
        QCOMPARE(editor()->toPlainText(), QStringLiteral("A<3>BCD"));
        QCOMPARE(editor()->textCursor().position(), 4);
        QVERIFY(!editor()->textCursor().hasSelection());
        QCOMPARE(QApplication::focusWidget(), editor());
        QCOMPARE(formatAt(1), std::make_pair(QColor(255, 0, 0), true));

        // At the start of the text.
        cursor.setPosition(0);
        editor()->setTextCursor(cursor);
        // Index 10 inserts "<A>" at position 0, leaving the caret at 3.
        ctl<QComboBox>(QStringLiteral("cboMsjFxEfectos"))->setCurrentIndex(10);
        click(QStringLiteral("cmdMsjFxAgrega"));
        QCOMPARE(editor()->toPlainText(), QStringLiteral("<A>A<3>BCD"));
        QCOMPARE(editor()->textCursor().position(), 3);
    }

    void colouringIsNoEdit()
    {
        addPort(4);
        open();
        // A single paragraph "A<0>B<9>", so both codes get coloured as soon as it opens.
        writeMessage(QStringLiteral("uno.fmg"),
                     lineas(QStringList{"3", "0"} + parrafo(1, "letras.ffg", "A<0>B<9>")));
        // A name typed with its extension is accepted as well as one without.
        openMessage(QStringLiteral("uno.fmg"));
        QVERIFY(!m_w->documento().MessageModified());
        QCOMPARE(formatAt(1), std::make_pair(QColor(0, 0, 255), true));
        editor()->moveCursor(QTextCursor::End);
        const int caret = editor()->textCursor().position();
        // Recolouring the whole text changes formats only.
        editor()->document()->markContentsDirty(0, int(editor()->toPlainText().size()));
        QCoreApplication::processEvents();
        QVERIFY(!m_w->documento().MessageModified());
        QCOMPARE(editor()->textCursor().position(), caret);
    }

    // Message files through the dialog -------------------------------------------------------

    void openDialogFlow()
    {
        addPort(4);
        open();
        // Space width written as "2.0", joined flag 1, paragraph 1 stored with count 999, and
        // paragraph 2 in ancha.ffg with a CR LF inside its text, ignored, separation 0.
        writeMessage(QStringLiteral("saludo.fmg"),
                     lineas(QStringList{"2.0", "1"} + parrafo(1, "letras.ffg", "A B", 999) +
                            parrafo(2, "ancha.ffg", "A\r\nA", 0, true, 0)));
        menu(QStringLiteral("MenArchAbrir"))->trigger();
        QVERIFY(dialogo()->isVisible());
        // While the dialog is showing, the main window reports it is not in use.
        QVERIFY(!m_w->enUso());
        QCOMPARE(dialogo()->windowTitle(), QStringLiteral("Abrir archivo de mensaje"));
        QCOMPARE(ctl<QPushButton>(QStringLiteral("cmdAccion"), dialogo())->text(),
                 QStringLiteral("Abrir"));
        auto *name = ctl<QLineEdit>(QStringLiteral("txtNombre"), dialogo());
        QTRY_COMPARE(QApplication::focusWidget(), name);
        QCOMPARE(ctl<QLabel>(QStringLiteral("lblNombre"), dialogo())->text(),
                 QStringLiteral("Nombre del archivo (*.fmg)"));

        // An empty name is refused with its own message.
        click(QStringLiteral("cmdAccion"), dialogo());
        QCOMPARE(m_boxes->prompts(), QStringList{"Debe escribir un nombre de archivo."});
        // "Saludo" gets the extension added and is not found, since the file is saludo.fmg in
        // lower case; the dialog stays.
        QTest::keyClicks(name, QStringLiteral("Saludo"));
        click(QStringLiteral("cmdAccion"), dialogo());
        QCOMPARE(m_boxes->prompts().last(),
                 QStringLiteral("El nombre de archivo escrito no existe."));
        QCOMPARE(name->text(), QStringLiteral("Saludo.fmg"));
        QVERIFY(dialogo()->isVisible());
        QVERIFY(!m_w->enUso());

        name->setText(QStringLiteral("saludo"));
        click(QStringLiteral("cmdAccion"), dialogo());
        QVERIFY(!dialogo()->isVisible());
        QVERIFY(m_w->enUso());
        QCOMPARE(m_boxes->calls.size(), 2);
        QCOMPARE(ctl<QLineEdit>(QStringLiteral("txtNomMensaje"))->text(),
                 QStringLiteral("saludo.fmg"));
        QVERIFY(menu(QStringLiteral("menArchGuardar"))->isEnabled());
        QVERIFY(!m_w->documento().MessageModified());
        QCOMPARE(m_w->documento().ParagraphCount(), 2);
        // The counts are those of the fonts now, with the file's space width, not the file's.
        QCOMPARE(m_w->documento().Paragraphs()[0].columnCount, 6 + 2 + 5);
        QCOMPARE(m_w->documento().Paragraphs()[1].columnCount, 7 + 7);
        QCOMPARE(m_w->documento().Paragraphs()[1].text, QStringLiteral("A\r\nA"));
        QVERIFY(m_w->documento().Paragraphs()[1].ignore);
        // The options window shows the file's values as they stand.
        QCOMPARE(ctl<QLineEdit>(QStringLiteral("txtParEspacio"), avanzadas())->text(),
                 QStringLiteral("2.0"));
        // The written "2.0" counts as 2 columns.
        QCOMPARE(m_w->documento().SpaceColumns(), 2);
        QVERIFY(ctl<QCheckBox>(QStringLiteral("chkParUnidos"), avanzadas())->isChecked());
        QCOMPARE(m_w->documento().unidos(), 1);
        // Paragraph 1 in the editor; joined and the second ignored: 13 units in all.
        QCOMPARE(parrafos()->currentText(), QStringLiteral("1"));
        QCOMPARE(editor()->toPlainText(), QStringLiteral("A B"));
        QCOMPARE(ctl<QLabel>(QStringLiteral("lblMsjCapacidad"))->text(),
                 QStringLiteral("Capacidad ocupada: 0%"));

        // "Abrir" asks first once the message has changed; No leaves everything.
        QTest::keyClicks(editor(), QStringLiteral("B"));
        m_boxes->answer(MsgBoxResult::No);
        menu(QStringLiteral("MenArchAbrir"))->trigger();
        QCOMPARE(m_boxes->calls.last().prompt, kPerder);
        QCOMPARE(m_boxes->calls.last().title, QStringLiteral("Abrir mensaje"));
        QVERIFY(!dialogo()->isVisible());
        QVERIFY(m_w->documento().MessageModified());

        // Cancel gives the main window back; a double click opens at once.
        m_boxes->answer(MsgBoxResult::Yes);
        menu(QStringLiteral("MenArchAbrir"))->trigger();
        // After Yes the dialog shows an empty name field.
        QCOMPARE(name->text(), QString());
        click(QStringLiteral("cmdCancelar"), dialogo());
        QVERIFY(!dialogo()->isVisible());
        QVERIFY(m_w->enUso());
        // Escape and the desktop's close box act as "Cancelar".
        for (int way = 0; way < 2; ++way) {
            m_boxes->answer(MsgBoxResult::Yes);
            menu(QStringLiteral("MenArchAbrir"))->trigger();
            QVERIFY(dialogo()->isVisible());
            if (way == 0)
                QTest::keyClick(name, Qt::Key_Escape);
            else
                dialogo()->close();
            QVERIFY(!dialogo()->isVisible());
            QVERIFY(m_w->enUso());
        }
        m_boxes->answer(MsgBoxResult::Yes);
        menu(QStringLiteral("MenArchAbrir"))->trigger();
        // A double click on saludo.fmg opens it without the action button; reopening drops the
        // typed B.
        chooseFile(ctl<shared::FileListBox>(QStringLiteral("filArchivo"), dialogo()),
                   QStringLiteral("saludo.fmg"), true);
        QVERIFY(!dialogo()->isVisible());
        QCOMPARE(editor()->toPlainText(), QStringLiteral("A B"));
        QVERIFY(!m_w->documento().MessageModified());
    }

    void saveDialogFlow()
    {
        addPort(4);
        open();
        // The text has two quote characters between A and B.
        storeParagraph(QStringLiteral("A\"\"B"));
        // Guardar stays off until the message has a file name.
        QVERIFY(!menu(QStringLiteral("menArchGuardar"))->isEnabled());
        menu(QStringLiteral("menArchGuardarComo"))->trigger();
        QVERIFY(dialogo()->isVisible());
        QCOMPARE(dialogo()->windowTitle(), QStringLiteral("Guardar mensaje"));
        QCOMPARE(ctl<QPushButton>(QStringLiteral("cmdAccion"), dialogo())->text(),
                 QStringLiteral("Guardar"));
        auto *name = ctl<QLineEdit>(QStringLiteral("txtNombre"), dialogo());
        QTest::keyClicks(name, QStringLiteral("hola"));
        // Return in the name field acts as the action button.
        QTest::keyClick(name, Qt::Key_Return);
        QVERIFY(!dialogo()->isVisible());
        QVERIFY(m_boxes->calls.isEmpty());
        const QString file = path(QStringLiteral("mensajes/hola.fmg"));
        // Header "3" and "0", the quotes doubled in the file, and count 11: A 6 plus B 5, with the
        // quotes adding no columns.
        QCOMPARE(readBytes(file),
                 lineas(QStringList{"3", "0"} + parrafo(1, "letras.ffg", "A\"\"\"\"B", 11)));
        QCOMPARE(ctl<QLineEdit>(QStringLiteral("txtNomMensaje"))->text(),
                 QStringLiteral("hola.fmg"));
        QVERIFY(menu(QStringLiteral("menArchGuardar"))->isEnabled());
        QVERIFY(!m_w->documento().MessageModified());

        // Again under the same name: the overwrite question; No keeps the dialog.
        QTest::keyClicks(editor(), QStringLiteral("B"));
        menu(QStringLiteral("menArchGuardarComo"))->trigger();
        // The dialog refills the message's current name.
        QCOMPARE(name->text(), QStringLiteral("hola.fmg"));
        m_boxes->answer(MsgBoxResult::No);
        click(QStringLiteral("cmdAccion"), dialogo());
        QCOMPARE(m_boxes->calls.last().prompt,
                 QStringLiteral("El archivo existe, desea sobreescribirlo?"));
        QCOMPARE(m_boxes->calls.last().title, QStringLiteral("Sobreescribir?"));
        QVERIFY(dialogo()->isVisible());
        QVERIFY(!m_w->enUso());
        // The typed B is not yet stored; only a completed save stores the editor, as the text
        // "A\"\"BB" after Yes shows.
        QCOMPARE(m_w->documento().Paragraphs()[0].text, QStringLiteral("A\"\"B"));
        // Cancelling keeps the change marked, so that "Nuevo" still asks.
        click(QStringLiteral("cmdCancelar"), dialogo());
        QVERIFY(m_w->documento().MessageModified());
        menu(QStringLiteral("menArchGuardarComo"))->trigger();
        m_boxes->answer(MsgBoxResult::Yes);
        click(QStringLiteral("cmdAccion"), dialogo());
        QVERIFY(!dialogo()->isVisible());
        QCOMPARE(m_w->documento().Paragraphs()[0].text, QStringLiteral("A\"\"BB"));
        // Reading the file back gives a message equal to the document.
        QCOMPARE(mdlArchivos::leerArchivoMensaje(file).mensaje, m_w->documento().mensaje());

        // A name with a folder in it is refused.
        menu(QStringLiteral("menArchGuardarComo"))->trigger();
        // A name with a slash is refused before anything is written.
        name->setText(QStringLiteral("../fuera"));
        click(QStringLiteral("cmdAccion"), dialogo());
        QCOMPARE(m_boxes->prompts().last(),
                 QStringLiteral("El nombre de archivo no puede contener los caracteres / ni \\."));
        QVERIFY(dialogo()->isVisible());
        QVERIFY(!QFile::exists(path(QStringLiteral("fuera.fmg"))));
        click(QStringLiteral("cmdCancelar"), dialogo());

        // "Guardar" writes under the message's name.
        QTest::keyClicks(editor(), QStringLiteral("A"));
        menu(QStringLiteral("menArchGuardar"))->trigger();
        QVERIFY(!m_w->documento().MessageModified());
        QCOMPARE(mdlArchivos::leerArchivoMensaje(file).mensaje.paragraphs[0].text,
                 QStringLiteral("A\"\"BBA"));

        // "Nuevo" answered No leaves the message, its name and the change mark.
        QTest::keyClicks(editor(), QStringLiteral("B"));
        m_boxes->answer(MsgBoxResult::No);
        menu(QStringLiteral("menArchNuevo"))->trigger();
        QCOMPARE(m_w->documento().ParagraphCount(), 1);
        QVERIFY(menu(QStringLiteral("menArchGuardar"))->isEnabled());
        QVERIFY(m_w->documento().MessageModified());

        // A new paragraph left empty: "Guardar" says so and saves the message as it is.
        click(QStringLiteral("cmdParNuevo"));
        m_boxes->clear();
        menu(QStringLiteral("menArchGuardar"))->trigger();
        QCOMPARE(m_boxes->prompts(), QStringList{"Debe ingresar texto en el mensaje."});
        const Lectura saved = mdlArchivos::leerArchivoMensaje(file);
        QCOMPARE(saved.mensaje.paragraphs.size(), 2);
        // The empty new paragraph is saved as a fresh paragraph 2, equal to nuevoParrafo(2).
        QCOMPARE(saved.mensaje.paragraphs[1], nuevoParrafo(2));

        // In save mode a double click on a listed name asks the overwrite question at once.
        menu(QStringLiteral("menArchGuardarComo"))->trigger();
        // No is scripted so the overwrite question asked by the double click leaves the dialog
        // open.
        m_boxes->answer(MsgBoxResult::No);
        chooseFile(ctl<shared::FileListBox>(QStringLiteral("filArchivo"), dialogo()),
                   QStringLiteral("hola.fmg"), true);
        QCOMPARE(m_boxes->calls.last().title, QStringLiteral("Sobreescribir?"));
        QVERIFY(dialogo()->isVisible());
        click(QStringLiteral("cmdCancelar"), dialogo());
    }

    // What is not a message file of its own is refused at once, saying why: a named pipe would
    // never end, /dev/zero never stop growing.
    void openNotAFile()
    {
        addPort(4);
        open();
        const QString tuberia = path(QStringLiteral("mensajes/tuberia.fmg"));
        QVERIFY(QDir(m_work->path()).mkpath(QStringLiteral("mensajes")));
        // A FIFO under mensajes; opening it is refused with the NoEsArchivo reason and the file
        // name quoted.
        QVERIFY(::mkfifo(QFile::encodeName(tuberia).constData(), 0600) == 0);
        QVERIFY(!m_w->AbrirMensaje(tuberia));
        QCOMPARE(m_boxes->prompts().last(),
                 QStringLiteral("No se puede leer el archivo \"tuberia.fmg\": %1.")
                     .arg(shared::motivoLectura(shared::FalloLectura::NoEsArchivo)));
        // The device is named in the prompt only by its file name, "zero".
        QVERIFY(!m_w->AbrirMensaje(QStringLiteral("/dev/zero")));
        QCOMPARE(m_boxes->prompts().last(),
                 QStringLiteral("No se puede leer el archivo \"zero\": %1.")
                     .arg(shared::motivoLectura(shared::FalloLectura::NoEsArchivo)));
    }

    void failedSaveSaysSo()
    {
        addPort(4);
        open();
        storeParagraph(QStringLiteral("A"));
        menu(QStringLiteral("menArchGuardarComo"))->trigger();
        auto *name = ctl<QLineEdit>(QStringLiteral("txtNombre"), dialogo());
        QTest::keyClicks(name, QStringLiteral("x"));
        click(QStringLiteral("cmdAccion"), dialogo());
        const QString file = path(QStringLiteral("mensajes/x.fmg"));
        // The file as first saved, kept to compare after the refused save.
        const QByteArray before = readBytes(file);
        QVERIFY(!before.isEmpty());

        // A read-only file keeps its bytes; the message stays marked as changed.
        QVERIFY(QFile::setPermissions(file, QFileDevice::ReadOwner));
        QTest::keyClicks(editor(), QStringLiteral("B"));
        menu(QStringLiteral("menArchGuardar"))->trigger();
        QCOMPARE(m_boxes->prompts().last(),
                 QStringLiteral("No se pudo guardar el mensaje en \"%1\": %2.\nEl archivo quedó "
                                "como estaba.")
                     .arg(file, shared::motivoEscritura(shared::FalloEscritura::SoloLectura)));
        QCOMPARE(readBytes(file), before);
        QVERIFY(m_w->documento().MessageModified());
        // Write permission is restored before the next step.
        QVERIFY(QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner));

        // Without the message folder, "Guardar Como" says so and names nothing.
        QVERIFY(QDir(path(QStringLiteral("mensajes"))).removeRecursively());
        menu(QStringLiteral("menArchGuardarComo"))->trigger();
        name->setText(QStringLiteral("otro"));
        click(QStringLiteral("cmdAccion"), dialogo());
        QVERIFY(m_boxes->prompts().last().startsWith(QStringLiteral("No se pudo guardar")));
        QCOMPARE(ctl<QLineEdit>(QStringLiteral("txtNomMensaje"))->text(), QStringLiteral("x.fmg"));
        QVERIFY(m_w->enUso());

        // A character the file cannot hold: nothing is written.
        QVERIFY(QDir(m_work->path()).mkdir(QStringLiteral("mensajes")));
        // U+0151 is outside Latin-1. It is stored into paragraph 1, and saving refuses, names the
        // character and writes no file.
        editor()->insertPlainText(QString(QChar(0x0151)));
        click(QStringLiteral("cmdParGuardar"));
        QVERIFY(m_w->GuardarMensaje(path(QStringLiteral("mensajes/z.fmg"))) == false);
        QCOMPARE(m_boxes->prompts().last(),
                 QStringLiteral("El párrafo 1 tiene caracteres que no se pueden guardar en el "
                                "archivo: %1\nQuítelos y vuelva a guardar. El mensaje no se "
                                "guardó.")
                     .arg(QChar(0x0151)));
        QVERIFY(!QFile::exists(path(QStringLiteral("mensajes/z.fmg"))));
    }

    void unreadableMessageKeepsWindow_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("prompt");
        // Template for format errors, naming the file and the reason.
        const QString formato =
            QStringLiteral("El archivo \"roto.fmg\" no tiene el formato de un mensaje: %1.\n"
                           "El mensaje no se abrió.");
        // An empty file gets its own message, not the template.
        QTest::newRow("empty") << QByteArray() << QStringLiteral("El archivo está vacío.");
        QByteArray cut = mensajeDe(2);
        cut.chop(12); // inside the last paragraph
        QTest::newRow("ends inside a paragraph")
            << cut << formato.arg(QStringLiteral("termina dentro de un párrafo (línea 15)"));
        QTest::newRow("separation out of range")
            << lineas(QStringList{"3", "0"} + parrafo(1, "letras.ffg", "A", 0, false, 9))
            << formato.arg(QStringLiteral("un número fuera de rango (línea 9)"));
        QTest::newRow("short font line")
            << lineas({"3", "0", "1", "\"", "\"A\"", "\"fin_parrafo\"", "0", "#FALSE#", "1"})
            << formato.arg(QStringLiteral("un texto sin sus comillas (línea 4)"));
        // The two bytes after the header are control bytes, not text.
        QTest::newRow("not text") << QByteArray("3\r\n0\r\n\x00\x01", 8)
                                  << formato.arg(QStringLiteral("tiene bytes que no son texto"));
    }
    void unreadableMessageKeepsWindow()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, prompt);
        addPort(4);
        open();
        // bueno.fmg holds "A1" and "A2".
        writeMessage(QStringLiteral("bueno.fmg"), mensajeDe(2, QStringLiteral("A")));
        writeMessage(QStringLiteral("roto.fmg"), bytes);
        openMessage(QStringLiteral("bueno"));
        editor()->moveCursor(QTextCursor::End);
        // Appending B to paragraph 1 marks the message modified, so opening asks first; Yes lets
        // it go on.
        QTest::keyClicks(editor(), QStringLiteral("B"));
        const Mensaje before = m_w->documento().mensaje();
        m_boxes->answer(MsgBoxResult::Yes);
        openMessage(QStringLiteral("roto"));
        QCOMPARE(m_boxes->prompts().last(), prompt);
        // The failed open leaves the document, the editor's "A1B", the name and the modified mark
        // as they were.
        QCOMPARE(m_w->documento().mensaje(), before);
        QCOMPARE(editor()->toPlainText(), QStringLiteral("A1B"));
        QCOMPARE(ctl<QLineEdit>(QStringLiteral("txtNomMensaje"))->text(),
                 QStringLiteral("bueno.fmg"));
        QVERIFY(m_w->documento().MessageModified());
        QVERIFY(m_w->enUso());
    }

    void overlongMessageKeepsFiftyParagraphs()
    {
        addPort(4);
        open();
        // Fifty-three paragraphs: opening keeps the first 50 with the limit message and shows
        // paragraph 1.
        writeMessage(QStringLiteral("largo.fmg"), mensajeDe(53));
        openMessage(QStringLiteral("largo"));
        QCOMPARE(m_boxes->prompts(),
                 QStringList{"Se alcanzó la cantidad máxima de párrafos permitidos (50)"});
        QCOMPARE(m_w->documento().ParagraphCount(), 50);
        QCOMPARE(m_w->documento().Paragraphs()[49].text, QStringLiteral("P50"));
        QCOMPARE(editor()->toPlainText(), QStringLiteral("P1"));
    }

    void emptyParagraphInAFile()
    {
        addPort(4);
        open();
        // Paragraph 1 has an empty font and text: opening warns and replaces it with
        // nuevoParrafo(1). Paragraph 2 "AB" counts 6 + 5 = 11.
        writeMessage(
            QStringLiteral("vacio.fmg"),
            lineas(QStringList{"3", "0"} + parrafo(1, "", "") + parrafo(2, "letras.ffg", "AB")));
        openMessage(QStringLiteral("vacio"));
        QCOMPARE(m_boxes->prompts(), QStringList{"Debe ingresar texto en el mensaje."});
        QCOMPARE(m_w->documento().ParagraphCount(), 2);
        QCOMPARE(m_w->documento().Paragraphs()[0], nuevoParrafo(1));
        QCOMPARE(m_w->documento().Paragraphs()[1].columnCount, 11);
    }

    void noBreakSpaceKept()
    {
        addPort(4);
        open();
        // The literal is split so that B is not read as part of the \xa0 hex escape.
        const QByteArray text = QByteArray("\"A\xa0"
                                           "B\"");
        writeMessage(QStringLiteral("nb.fmg"),
                     lineas({"3", "0", "1", "\"letras.ffg\""}) + text + "\r\n" +
                         lineas({"\"fin_parrafo\"", "0", "#FALSE#", "1"}));
        openMessage(QStringLiteral("nb"));
        // Not a space: it has no glyph and takes no room.
        QCOMPARE(m_w->documento().Paragraphs()[0].text, QStringLiteral("A\u00a0B"));
        // A 6 plus B 5 gives 11; the no-break space adds nothing.
        QCOMPARE(m_w->documento().Paragraphs()[0].columnCount, 6 + 5);
        QVERIFY(m_w->GuardarMensaje(path(QStringLiteral("mensajes/nb2.fmg"))));
        // Saving writes the byte back as it was read.
        QVERIFY(readBytes(path(QStringLiteral("mensajes/nb2.fmg"))).contains(text));
    }

    void fontFolderMadeLater()
    {
        // The font folder is removed before opening, so the list starts empty; QTRY waits for the
        // list to pick up the folder and font made afterwards.
        QVERIFY(QDir(path(QStringLiteral("tipografias"))).removeRecursively());
        addPort(4);
        open();
        auto *list = ctl<shared::FileListBox>(QStringLiteral("filArchArchivos"));
        QCOMPARE(list->count(), 0);
        QVERIFY(QDir(m_work->path()).mkdir(QStringLiteral("tipografias")));
        QVERIFY(writeFont(path(QStringLiteral("tipografias/nueva.ffg")), {}));
        QTRY_COMPARE(list->fileNames(), QStringList{"nueva.ffg"});
    }

    void menuShortcutWinsInTheEditor()
    {
        addPort(4);
        open();
        click(QStringLiteral("cmdParNuevo"));
        QTest::keyClicks(editor(), QStringLiteral("AB"));
        m_boxes->answer(MsgBoxResult::No);
        // Ctrl+A in the editor triggers Abrir, whose kPerder question is answered No, and selects
        // nothing.
        QTest::keyClick(editor(), Qt::Key_A, Qt::ControlModifier);
        QCOMPARE(m_boxes->calls.last().title, QStringLiteral("Abrir mensaje"));
        QVERIFY(!editor()->textCursor().hasSelection());
    }

    // Options window -------------------------------------------------------------------------

    void optionsWindow()
    {
        // Two ports, 1 and 4; the list shows 4, the highest.
        addPort(1);
        addPort(4);
        open();
        menu(QStringLiteral("menOpcAvanzadas"))->trigger();
        QVERIFY(avanzadas()->isVisible());
        QVERIFY(!m_w->enUso());
        QCOMPARE(avanzadas()->windowTitle(), QStringLiteral("Opciones Avanzadas"));
        const QList<std::tuple<QString, QString, QString>> controls = {
            {"fraPuerto", "Puerto", "Seteo de la dirección del puerto."},
            {"lblNumCom", "Seleccione uno de los puertos COM disponibles en el sistema.", ""},
            {"cboPuertoCom", "4", "Puertos COM disponibles en el sistema."},
            {"cmdActualizar", "Actualizar", ""},
            {"fraParrafos", "Párrafos", ""},
            {"lblParEspacio", "Tamaño del espaciado", ""},
            {"txtParEspacio", "3", "Cantidad de columnas de espaciado."},
            {"cmdParEspaMas", "+", "Aumenta el espaciado."},
            {"cmdParEspaMenos", "-", "Disminuye el espaciado."},
            {"chkParUnidos", "Párrafos unidos", "Párrafos unidos o separados."},
            {"cmdCerrar", "Cerrar", "Cierra la ventana."},
        };
        for (const auto &[name, caption, tip] : controls)
            checkCaption(ctl(name, avanzadas()), caption, tip);
        // The device behind the chosen number.
        const QString device = QFileInfo(path(QStringLiteral("puertos/COM4"))).symLinkTarget();
        QCOMPARE(ctl<QLabel>(QStringLiteral("lblDispositivo"), avanzadas())->toolTip(),
                 QStringLiteral("COM4: ") + device);

        // Space width 1 to 5 through the buttons, and it counts.
        auto *space = ctl<QLineEdit>(QStringLiteral("txtParEspacio"), avanzadas());
        // From 3, four presses reach 5; six presses down stop at 1, so the width stays within 1 to
        // 5. Each change reaches the document at once.
        for (int i = 0; i < 4; ++i)
            click(QStringLiteral("cmdParEspaMas"), avanzadas());
        QCOMPARE(space->text(), QStringLiteral("5"));
        QCOMPARE(m_w->documento().SpaceColumns(), 5);
        for (int i = 0; i < 6; ++i)
            click(QStringLiteral("cmdParEspaMenos"), avanzadas());
        QCOMPARE(space->text(), QStringLiteral("1"));
        QCOMPARE(m_w->documento().SpaceColumns(), 1);
        click(QStringLiteral("cmdParEspaMas"), avanzadas());
        ctl<QCheckBox>(QStringLiteral("chkParUnidos"), avanzadas())->setChecked(true);

        // Refresh: COM2 and COM5 now, the highest chosen; none leaves "Cerrar" disabled.
        m_ports.clear();
        addPort(2);
        addPort(5);
        click(QStringLiteral("cmdActualizar"), avanzadas());
        auto *list = ctl<QComboBox>(QStringLiteral("cboPuertoCom"), avanzadas());
        QCOMPARE(list->count(), 2);
        QCOMPARE(list->itemText(0), QStringLiteral("2"));
        QCOMPARE(list->currentText(), QStringLiteral("5"));
        // With no ports the list is empty and Cerrar is disabled while Actualizar stays on; the
        // close box is refused too, without any box.
        m_ports.clear();
        click(QStringLiteral("cmdActualizar"), avanzadas());
        QCOMPARE(list->count(), 0);
        QVERIFY(!ctl(QStringLiteral("cmdCerrar"), avanzadas())->isEnabled());
        QVERIFY(ctl(QStringLiteral("cmdActualizar"), avanzadas())->isEnabled());
        avanzadas()->close(); // the close box is refused as "Cerrar" is
        QVERIFY(avanzadas()->isVisible());
        QVERIFY(m_boxes->calls.isEmpty());
        // Port 3 appears; after Actualizar, Cerrar works again and the main window is back in use.
        addPort(3);
        click(QStringLiteral("cmdActualizar"), avanzadas());
        click(QStringLiteral("cmdCerrar"), avanzadas());
        QVERIFY(!avanzadas()->isVisible());
        QVERIFY(m_w->enUso());

        // A(5)+1, a space of 2, B(4)+1; joined, so no separator unit; written in the file.
        storeParagraph(QStringLiteral("A B"));
        QCOMPARE(m_w->documento().Paragraphs()[0].columnCount, 6 + 2 + 5);
        QVERIFY(m_w->GuardarMensaje(path(QStringLiteral("mensajes/op.fmg"))));
        // Header "2" for the width set above and "1" for joined.
        QVERIFY(readBytes(path(QStringLiteral("mensajes/op.fmg"))).startsWith("2\r\n1\r\n"));
    }

    // The layout is the smallest size: a larger window gives the editor and the preview the
    // room, the controls right of the editor keep to the right edge, and back at the smallest
    // size everything is where the layout put it.
    void windowGrows()
    {
        addPort(4);
        open();
        // The laid-out size, which a window opens at where the screen has room.
        const QSize minimo = m_w->sizeHint();
        // The laid-out size must fit a 1366 × 768 screen with 60 pixels to spare in height.
        QVERIFY2(minimo.width() <= 1366 && minimo.height() <= 768 - 60,
                 qPrintable(QStringLiteral("%1x%2").arg(minimo.width()).arg(minimo.height())));
        m_w->resize(minimo);
        QTRY_COMPARE(m_w->size(), minimo);
        const QStringList nombres = {"txtMsjMensaje",   "vistaPrevia", "frmEfectos",
                                     "lblMsjCapacidad", "frmArchivos", "Image1"};
        QList<QRect> antes;
        for (const QString &n : nombres)
            antes << ctl(n)->geometry();

        // 400 pixels wider and 300 taller.
        m_w->resize(minimo + QSize(400, 300));
        QTRY_COMPARE(m_w->size(), minimo + QSize(400, 300));
        const QRect editorGrande = ctl(QStringLiteral("txtMsjMensaje"))->geometry();
        // The editor takes all 400 extra pixels of width and 150 of the 300 of height, as the
        // preview does.
        QCOMPARE(editorGrande.width(), antes[0].width() + 400);
        QCOMPARE(editorGrande.height(), antes[0].height() + 150);
        QCOMPARE(ctl(QStringLiteral("vistaPrevia"))->width(), antes[1].width() + 400);
        QCOMPARE(ctl(QStringLiteral("vistaPrevia"))->height(), antes[1].height() + 150);
        // Controls right of the editor shift 400. The capacity label moves by (400, 150),
        // frmArchivos moves 150 down, and Image1 stays put.
        QCOMPARE(ctl(QStringLiteral("frmEfectos"))->x(), antes[2].x() + 400);
        QCOMPARE(ctl(QStringLiteral("lblMsjCapacidad"))->geometry(), antes[3].translated(400, 150));
        QCOMPARE(ctl(QStringLiteral("frmArchivos"))->geometry(), antes[4].translated(0, 150));
        QCOMPARE(ctl(QStringLiteral("Image1"))->geometry(), antes[5]);
        // The preview's dots grow with its height.
        auto *vista = ctl<VistaPrevia>(QStringLiteral("vistaPrevia"));
        // Compared with a default-constructed EstiloPuntos.
        QVERIFY(vista->estilo().paso > shared::EstiloPuntos{}.paso);

        m_w->resize(minimo);
        QTRY_COMPARE(m_w->size(), minimo);
        for (qsizetype i = 0; i < nombres.size(); ++i)
            QCOMPARE(ctl(nombres[i])->geometry(), antes[i]);
    }

    // In a dark palette the text, the effect codes and the marks of missing characters are
    // drawn light enough to read, each effect keeping its hue; back in a light palette they
    // are the program's own colours again.
    void darkPalette()
    {
        addPort(4);
        open();
        click(QStringLiteral("cmdParNuevo"));
        chooseFont(QStringLiteral("letras.ffg"));
        // letras.ffg has only A, B and C, so the Z makes lblSinDiseno show text.
        QTest::keyClicks(editor(), QStringLiteral("A<5>Z"));
        QTRY_VERIFY(!ctl<QLabel>(QStringLiteral("lblSinDiseno"))->text().isEmpty());
        const QPalette claro = m_w->palette();
        QPalette oscuro = claro;
        // Dark window and base with light text.
        oscuro.setColor(QPalette::Window, QColor(40, 40, 40));
        oscuro.setColor(QPalette::WindowText, QColor(230, 230, 230));
        oscuro.setColor(QPalette::Base, QColor(30, 30, 30));
        oscuro.setColor(QPalette::Text, QColor(230, 230, 230));
        m_w->setPalette(oscuro);
        // Polled until the recolouring after the palette change shows. Plain text must be light,
        // above 0.6.
        QTRY_VERIFY(formatAt(0).first.lightnessF() > 0.6);
        const QColor naranja(255, 150, 0);
        // Position 1 is the '<' of "<5>". Its colour differs from the orange but keeps its hue
        // within 2 degrees and is at least 0.6 light.
        const QColor codigo = formatAt(1).first;
        QVERIFY(codigo != naranja);
        QVERIFY(std::abs(codigo.hslHue() - naranja.hslHue()) <= 2);
        QVERIFY(codigo.lightnessF() >= 0.6);
        QVERIFY(ctl<QLabel>(QStringLiteral("lblSinDiseno"))
                    ->palette()
                    .color(QPalette::WindowText)
                    .lightnessF() > 0.6);
        QVERIFY(ctl<QLabel>(QStringLiteral("lblMsjCapacidad"))
                    ->palette()
                    .color(QPalette::WindowText)
                    .lightnessF() > 0.6);

        // Back in the light palette: black text, the plain orange, and lblSinDiseno in (160, 0,
        // 0).
        m_w->setPalette(claro);
        QTRY_COMPARE(formatAt(0).first, QColor(0, 0, 0));
        QCOMPARE(formatAt(1).first, naranja);
        QCOMPARE(ctl<QLabel>(QStringLiteral("lblSinDiseno"))->palette().color(QPalette::WindowText),
                 QColor(160, 0, 0));
    }

    void closingAsks()
    {
        addPort(4);
        open();
        // No keeps the window; the question has its own title and Yes/No buttons.
        m_boxes->answer(MsgBoxResult::No);
        QVERIFY(!m_w->close());
        QVERIFY(m_w->isVisible());
        QCOMPARE(m_boxes->calls.last().prompt, QStringLiteral("Desea salir del programa?"));
        QCOMPARE(m_boxes->calls.last().title, QStringLiteral("Salir de la aplicación?"));
        QCOMPARE(m_boxes->calls.last().buttons, MsgBoxButtons::YesNo);
        // Yes closes; exactly two boxes were shown.
        m_boxes->answer(MsgBoxResult::Yes);
        QVERIFY(m_w->close());
        QCOMPARE(m_boxes->calls.size(), 2);
    }
};

// Creates the application object and runs every private slot; the .moc include provides the
// meta-object code for the Q_OBJECT class defined in this .cpp.
QTEST_MAIN(TestFrmPasacor)
#include "test_frmpasacor.moc"
