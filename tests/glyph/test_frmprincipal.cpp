/*
 * Drives the main editor window end to end and checks what it leaves behind. For each test, init
 * makes a fresh temporary work folder holding an empty "tipografias" font folder and a recorder
 * for message boxes; the test writes any font files it needs, calls open() to build, show and
 * activate the window on that folder, then works it with real mouse and key events. Results are
 * read back from the grid, the font files on disk, the controls found by object name and the
 * prompts, titles, buttons and default buttons the recorder saw. cleanup then destroys the window,
 * the recorder and the folder, in that order.
 */
#include "glyph/core/GlyphGrid.h"
#include "glyph/forms/TiraFuente.h"
#include "glyph/forms/frmImportar.h"
#include "glyph/forms/frmPrincipal.h"
#include "shared/core/FontRecord.h"
#include "shared/forms/FileListBox.h"
#include "tests/glyph/Bdf.h"
#include "tests/glyph/Grillas.h"
#include "tests/support/FontFixture.h"
#include "tests/support/ScriptedMsgBox.h"
#include "tests/support/TestFiles.h"

#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyleOptionButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <memory>

using namespace glyph;
using shared::MsgBoxResult;

namespace
{

// The exact bytes a store of kCapitalA must write: a single 24-byte record, the record size the
// file-size checks below also assume. Tests compare whole files against it, so any change to how a
// record is laid out shows up here first.
const QByteArray kCapitalARecord =
    fromHex("01 00 41 7E 00 09 00 09 00 09 00 7E 00 00 00 00 00 00 00 00 00 00 00 00");
// A capital A drawn on the grid, rows 1 to 7, five columns wide; draw() lights each '#', and
// drawn() builds the grid the window should then hold.
const QStringList kCapitalA = {".###.", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"};
// The same A as column values, with row 1 as bit value 1 up to row 7 as 64 (the mapping
// keyboardOrderAndDrawing checks). Column 1 has rows 2 to 7 lit: 2+4+8+16+32+64 = 126; columns 2
// to 4 have rows 1 and 4: 1+8 = 9.
const shared::Glifo kCapitalAColumns{126, 9, 9, 9, 126};
const QKeySequence kUndo(Qt::CTRL | Qt::Key_Z);
const QKeySequence kRedo(Qt::CTRL | Qt::Key_Y);
// A second redo binding, checked to behave exactly like kRedo.
const QKeySequence kRedoShift(Qt::CTRL | Qt::SHIFT | Qt::Key_Z);

// How a cell of the strip is drawn: how many of its pixels are the amber of a lit dot, and the
// red of its brightest pixel (lit dots and a present character's label are near white in red).
struct CellLook {
    // Pixels of the cell that pass the amber test in look(); each lit dot adds at least one.
    int amber = 0;
    // The highest red channel found anywhere in the cell, 0 to 255; a missing character's grey
    // label keeps it well below a lit dot's near white.
    int brightest = 0;
};

// Renders the strip as it is shown now and tallies the pixels inside cell `index`, so tests can
// tell by colour whether a character is drawn as present or missing.
CellLook look(glyph::TiraFuente *strip, int index)
{
    const QImage image = strip->grab().toImage();
    const QRect cell = strip->celda(index);
    CellLook l;
    for (int y = cell.top(); y <= cell.bottom(); ++y) {
        for (int x = cell.left(); x <= cell.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // Amber: strongly red, red well above green, little blue. White (255,255,255) fails on
            // red minus green, so a white label never counts as a dot.
            if (c.red() > 0xc0 && c.red() - c.green() > 0x30 && c.blue() < 0x70)
                ++l.amber;
            l.brightest = std::max(l.brightest, c.red());
        }
    }
    return l;
}

// One encoded record for a one-character name with only column 1 set; the char is read as Latin-1,
// so '\xF1' names "ñ". With column1 = 1 the record holds a single dot at row 1, column 1.
QByteArray record(char character, qint16 column1 = 0)
{
    // The encoder's optional result is dereferenced directly; every caller passes a character the
    // tests expect it to encode.
    return *shared::codificarRegistro({QString::fromLatin1(&character, 1), {column1}});
}

} // namespace

// Receives the help pages the window asks the desktop to open.
class UrlCatcher : public QObject
{
    Q_OBJECT
public:
    // Every URL passed to open(), in order; help() expects none while the page is missing and
    // exactly one once it exists.
    QList<QUrl> urls;
public Q_SLOTS:
    // Called by name: help() registers this object with the method name "open" for file URLs, so
    // the slot must keep that name and signature.
    void open(const QUrl &url) { urls << url; }
};

// Each private slot is one test; Qt Test runs init before and cleanup after each, and data slots
// feed the matching test one row at a time.
class TestFrmPrincipal : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_work;
    // Created before the window in init, so every box the window raises is recorded; tests queue
    // replies with answer() before the action that asks.
    std::unique_ptr<ScriptedMsgBox> m_boxes;
    // Null until open() runs; openingAFontBeforeTheWindowShows builds it without showing it.
    std::unique_ptr<frmPrincipal> m_w;

    // Looks a control up by object name anywhere under the window. A missing name stops the whole
    // run with qFatal rather than failing one check, so a renamed control is reported at once by
    // name.
    template <typename T = QWidget> T *ctl(const QString &name) const
    {
        T *w = m_w->findChild<T *>(name);
        if (!w)
            qFatal("no control %s", qPrintable(name));
        return w;
    }
    // Grid cells are named chk<row>_<column>, both counted from 1; chk7_10 is the bottom-right
    // one.
    QCheckBox *cell(int r, int c) const
    {
        return ctl<QCheckBox>(QStringLiteral("chk%1_%2").arg(r).arg(c));
    }
    // The font folder inside the work folder; init creates it and startState deletes it to see the
    // window make it again.
    QString fonts() const { return m_work->filePath(QStringLiteral("tipografias")); }
    QString font(const QString &name) const { return fonts() + u'/' + name; }

    // Builds the window on the work folder, so any files a test needs must be written before this
    // call. Activating and waiting matter because focus, Tab order and shortcuts are only checked
    // once the window holds keyboard focus.
    void open()
    {
        m_w = std::make_unique<frmPrincipal>(m_work->path());
        m_w->show();
        QApplication::setActiveWindow(m_w.get());
        QVERIFY(QTest::qWaitForWindowActive(m_w.get()));
    }

    // Clicks at the centre of the check indicator the style draws, the spot a user presses; once
    // growsWithTheWindow enlarges the grid, the box and its indicator differ in size.
    void clickCell(int r, int c)
    {
        QCheckBox *cb = cell(r, c);
        QStyleOptionButton opt;
        opt.initFrom(cb);
        const QPoint p =
            cb->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &opt, cb).center();
        QTest::mouseClick(cb, Qt::LeftButton, {}, p);
    }
    // Clicks every '#' in turn, row by row and left to right. Each click toggles, so drawing over
    // a lit cell puts it out, and each click is one undo step: three '#' give three steps.
    void draw(const QStringList &rows)
    {
        for (int r = 1; r <= rows.size(); ++r) {
            for (int c = 1; c <= rows[r - 1].size(); ++c) {
                if (rows[r - 1][c - 1] == u'#')
                    clickCell(r, c);
            }
        }
    }
    void click(const QString &button)
    {
        // A real mouse click, so focus leaves whatever control had it; leaving the work-file field
        // is what completes or checks the typed name.
        QTest::mouseClick(ctl<QPushButton>(button), Qt::LeftButton);
    }
    // Clicks the work-file field, selects all and types, so the name replaces whatever was there;
    // the name is only checked once focus leaves the field.
    void typeName(const QString &name)
    {
        auto *txt = ctl<QLineEdit>(QStringLiteral("txtArch"));
        QTest::mouseClick(txt, Qt::LeftButton);
        txt->selectAll();
        QTest::keyClicks(txt, name);
    }
    // Exact and case-sensitive, so "A" and "a" pick different entries; an unknown text gives index
    // -1, which clears the choice.
    void choose(const QString &character)
    {
        auto *cbo = ctl<QComboBox>(QStringLiteral("cboCarac"));
        cbo->setCurrentIndex(cbo->findText(character, Qt::MatchExactly | Qt::MatchCaseSensitive));
    }
    // Sends the shortcut to whichever widget has focus, so the same keys undo the drawing from a
    // cell or a button but undo the text inside the work-file field.
    void keys(const QKeySequence &sequence)
    {
        QTest::keySequence(QApplication::focusWidget(), sequence);
    }
    bool enabled(const char *button) const
    {
        return ctl<QPushButton>(QString::fromLatin1(button))->isEnabled();
    }
    TiraFuente *strip() const { return ctl<TiraFuente>(QStringLiteral("tiraFuente")); }
    // The list's index of a character, also used as the strip's cell index; both hold the same 121
    // characters in the same order.
    int indexOf(const QString &character) const
    {
        return ctl<QComboBox>(QStringLiteral("cboCarac"))
            ->findText(character, Qt::MatchExactly | Qt::MatchCaseSensitive);
    }
    // Picks a font by clicking its row in the file list and fails the test unless the work-file
    // field then shows that name, that is unless the file was accepted.
    void chooseFile(const QString &name)
    {
        auto *list = ctl<shared::FileListBox>(QStringLiteral("filArchivos"));
        const auto items = list->findItems(name, Qt::MatchExactly);
        QVERIFY(!items.isEmpty());
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->visualItemRect(items[0]).center());
        QCOMPARE(workFile(), name);
    }
    QString workFile() const { return ctl<QLineEdit>(QStringLiteral("txtArch"))->text(); }
    // Empty when no box has been shown yet.
    QString lastPrompt() const
    {
        return m_boxes->calls.isEmpty() ? QString() : m_boxes->calls.last().prompt;
    }

private Q_SLOTS:
    // A fresh folder per test, so files, permissions and folders from one test never reach the
    // next.
    void init()
    {
        m_work = std::make_unique<QTemporaryDir>();
        QVERIFY(m_work->isValid());
        m_boxes = std::make_unique<ScriptedMsgBox>();
        QVERIFY(QDir(m_work->path()).mkdir(QStringLiteral("tipografias")));
    }
    // Tears down in reverse of creation: the window goes before the recorder it reports to and
    // before the folder it lists and watches.
    void cleanup()
    {
        m_w.reset();
        m_boxes.reset();
        m_work.reset();
    }

    // Each row places one original control in twips, 15 to a pixel at the layout's scale, with its
    // caption and tooltip; empty strings mean no caption or no tooltip.
    void layout_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QRect>("twips");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("tooltip");
        auto row = [](const char *name, QRect r, const char *caption, const char *tooltip) {
            QTest::newRow(name) << QString::fromLatin1(name) << r << QString::fromUtf8(caption)
                                << QString::fromUtf8(tooltip);
        };
        // The banner image; its tooltip and caption are empty.
        row("Image1", {120, 120, 6525, 825}, "", "");
        row("cmdAyuda", {5640, 960, 975, 255}, "Ayuda", "Abre la ayuda del Glifora.");
        row("lblCarac", {480, 1680, 735, 255}, "Caracter:", "");
        row("cboCarac", {480, 1920, 975, 315}, "", "Seleccione el caracter que quiera editar.");
        row("cmdLeer", {480, 2280, 975, 375}, "Leer", "Lee el caracter desde el archivo.");
        row("cmdGrabar", {720, 2760, 735, 255}, "Grabar", "Almacena el caracter en el archivo.");
        // Only the four corner cells are listed; their positions pin the grid's pitch: 3840 - 1680
        // = 2160 twips across nine steps gives 240 twips, 16 pixels, per column.
        row("chk1_1", {1680, 1680, 255, 255}, "", "");
        row("chk7_1", {1680, 3120, 255, 255}, "", "");
        row("chk1_10", {3840, 1680, 255, 255}, "", "");
        row("chk7_10", {3840, 3120, 255, 255}, "", "");
        row("cmdRotarIzq", {4200, 1680, 375, 375}, "", "Rota el dibujo 90º a la izquierda.");
        row("cmdArr", {4560, 1680, 375, 375}, "", "Desplaza el dibujo hacia arriba.");
        row("cmdRotarDer", {4920, 1680, 375, 375}, "", "Rota el dibujo 90º a la derecha.");
        row("cmdIzq", {4200, 2040, 375, 375}, "", "Desplaza el dibujo hacia la izquierda.");
        row("cmdAba", {4560, 2040, 375, 375}, "", "Desplaza el dibujo hacia abajo.");
        row("cmdDer", {4920, 2040, 375, 375}, "", "Desplaza el dibujo hacia la derecha.");
        row("cmdBorrar", {5520, 1680, 855, 375}, "Borrar", "Vacía la matríz.");
        row("cmdLlenar", {5520, 2040, 855, 375}, "Llenar", "Llena la matríz.");
        row("cmdReflejoH", {4200, 2640, 1455, 375}, "Reflejo Horizontal",
            "Reflejo horizontal de la matríz.");
        row("cmdReflejoV", {4200, 3000, 1455, 375}, "Reflejo Vertical",
            "Reflejo Vertical de la matríz");
        row("lblArch", {480, 3840, 1335, 255}, "Archivo de trabajo", "");
        row("cmdCrear", {5640, 3840, 735, 255}, "Crear", "Crea un archivo de fuentes vacío.");
        row("filArchivos", {480, 4320, 1815, 1845}, "",
            "Doble click sobre un archivo para seleccionarlo.");
        // The brand caption; empty here because the test folder holds no brand file.
        row("lblPondeco", {3360, 6120, 2415, 255}, "", "");
    }
    void layout()
    {
        QFETCH(QString, name);
        QFETCH(QRect, twips);
        QFETCH(QString, caption);
        QFETCH(QString, tooltip);
        open();
        QCOMPARE(m_w->windowTitle(), QStringLiteral("Glifora"));
        // The editor's own area is 451 by 426; the strip and the undo buttons stand beside it.
        QCOMPARE(m_w->sizeHint().height(), 426);
        QWidget *w = ctl(name);
        // Positions and heights must match the twips exactly: cmdAyuda at 5640,960 lands at pixel
        // 376,64 and is 255/15 = 17 pixels high.
        QCOMPARE(w->pos(), QPoint(twips.x() / 15, twips.y() / 15));
        QCOMPARE(w->height(), twips.height() / 15);
        // A caption wider than its control in this font widens the control, never the reverse.
        QVERIFY(w->width() >= twips.width() / 15);
        // Every original control ends left of x = 451, leaving the space to its right for the
        // added ones.
        QVERIFY(w->geometry().right() < 451);
        if (auto *b = qobject_cast<QPushButton *>(w)) {
            QCOMPARE(b->text(), caption);
            // The caption must fit inside the button with room to spare, in the font the test runs
            // with.
            QVERIFY(b->fontMetrics().horizontalAdvance(caption) < b->width());
            // A button without a caption must show an icon instead, so it is never blank.
            if (caption.isEmpty())
                QVERIFY(!b->icon().isNull());
        }
        // Only labels with a caption are checked; the banner label's text comes from the brand
        // file.
        if (auto *l = qobject_cast<QLabel *>(w); l && !caption.isEmpty()) {
            QCOMPARE(l->text(), caption);
            QVERIFY(l->sizeHint().width() <= l->width());
        }
        QCOMPARE(w->toolTip(), tooltip);
    }

    // Starts with no font folder at all: the window must create it rather than fail.
    void startState()
    {
        QVERIFY(QDir(fonts()).removeRecursively());
        open();
        // The missing font folder is made; every cell is off; nothing is chosen.
        QVERIFY(QFileInfo(fonts()).isDir());
        QCOMPARE(m_w->grid(), GlyphGrid());
        auto *cbo = ctl<QComboBox>(QStringLiteral("cboCarac"));
        // The character list holds 121 entries in a fixed order; "ñ" at index 14 and "^" last pin
        // that order.
        QCOMPARE(cbo->count(), 121);
        QCOMPARE(cbo->currentIndex(), -1);
        QCOMPARE(cbo->itemText(14), QStringLiteral("ñ"));
        QCOMPARE(cbo->itemText(120), QStringLiteral("^"));
        QCOMPARE(workFile(), QString());
        // Keyboard focus starts on the top-left cell so Space draws at once.
        QCOMPARE(QApplication::focusWidget(), cell(1, 1));
        // With no logo file the logo stays hidden and the brand caption empty.
        QVERIFY(ctl(QStringLiteral("imgPondeco"))->isHidden());
        QCOMPARE(ctl<QLabel>(QStringLiteral("lblPondeco"))->text(), QString());
        QVERIFY(!enabled("cmdDeshacer"));
        QVERIFY(!enabled("cmdRehacer"));
        // Starting must not raise any box, even though the font folder had to be made.
        QVERIFY(m_boxes->calls.isEmpty());
    }

    // Checks the brand read from the help folder and which files the font list shows.
    void brandAndFontList()
    {
        QVERIFY(QDir(m_work->path()).mkpath(QStringLiteral("ayuda/Archivos")));
        QVERIFY(QDir(m_work->path()).mkpath(QStringLiteral("tipografias/sub.ffg")));
        // The brand file is Latin-1 with CRLF endings: its first line becomes the caption (byte F1
        // read as "ñ") and its second the caption's tooltip.
        QVERIFY(writeBytes(m_work->filePath(QStringLiteral("ayuda/Archivos/marca.txt")),
                           "Carteles Pe\xF1"
                           "a\r\nwww.carteles.example\r\n"));
        QImage logo(40, 20, QImage::Format_RGB32);
        logo.fill(Qt::red);
        QVERIFY(logo.save(m_work->filePath(QStringLiteral("ayuda/Archivos/logo.jpg")), "JPG"));
        // Only names ending in ".ffg", in any letter case, are listed, and only files: the folder
        // "sub.ffg", "notas.txt" and "d.ffg.bak" are left out. The list is sorted without regard
        // to case, so "A.FFG" comes before "b.ffg".
        for (const char *name : {"b.ffg", "A.FFG", "c.Ffg", "notas.txt", "d.ffg.bak"})
            QVERIFY(writeBytes(font(QString::fromLatin1(name)), {}));
        open();
        QCOMPARE(ctl<QLabel>(QStringLiteral("lblPondeco"))->text(),
                 QStringLiteral("Carteles Peña"));
        QCOMPARE(ctl(QStringLiteral("lblPondeco"))->toolTip(),
                 QStringLiteral("www.carteles.example"));
        QVERIFY(!ctl(QStringLiteral("imgPondeco"))->isHidden());
        auto *list = ctl<shared::FileListBox>(QStringLiteral("filArchivos"));
        QCOMPARE(list->fileNames(), (QStringList{"A.FFG", "b.ffg", "c.Ffg"}));
        // A file that appears in the folder shows up without a click.
        QVERIFY(writeBytes(font(QStringLiteral("e.ffg")), {}));
        // Polls until the list reflects a file written after the window opened, with no user
        // action.
        QTRY_COMPARE(list->fileNames(), (QStringList{"A.FFG", "b.ffg", "c.Ffg", "e.ffg"}));
    }

    // Checks the full Tab order and that the grid can be drawn by keyboard and by mouse.
    void keyboardOrderAndDrawing()
    {
        open();
        QStringList expected;
        // Cells come column by column: rows 1 to 7 of column 1, then of column 2, and so on, 70
        // cells before the first button.
        for (int c = 1; c <= 10; ++c)
            for (int r = 1; r <= 7; ++r)
                expected << QStringLiteral("chk%1_%2").arg(r).arg(c);
        expected << "cmdIzq"
                 << "cmdDer"
                 << "cmdBorrar"
                 << "cmdLlenar"
                 << "cboCarac"
                 << "txtArch"
                 << "filArchivos"
                 << "cmdLeer"
                 << "cmdGrabar"
                 << "cmdReflejoV"
                 << "cmdArr"
                 << "cmdAba"
                 << "cmdRotarIzq"
                 << "cmdRotarDer"
                 << "cmdReflejoH"
                 << "cmdAyuda"
                 << "cmdCrear";
        QStringList visited{QApplication::focusWidget()->objectName()};
        // Starts at 1 because the first control already has focus; each Tab must reach the next
        // name.
        for (int i = 1; i < expected.size(); ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            visited << QApplication::focusWidget()->objectName();
        }
        QCOMPARE(visited, expected);

        // Drawing by keyboard alone: Tab to a cell, Space lights it.
        m_w.reset();
        open();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space); // (1,1)
        // Column by column, seven Tabs from (1,1) reach (1,2) and the eighth reaches (2,2).
        for (int i = 0; i < 8; ++i)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), cell(2, 2));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        QCOMPARE(m_w->grid(), drawn({"#", ".#"}));

        // Drawing by clicks; a second click puts a dot out.
        draw({"", "", "", "", "", "", ".........#"});
        // A second click on a lit cell puts it out.
        clickCell(2, 2);
        QCOMPARE(m_w->grid(), drawn({"#", "", "", "", "", "", ".........#"}));
        // The stored form keeps one value per column with row 1 as 1 and row 7 as 64: column 1
        // holds only row 1 (1) and column 10 only row 7 (64).
        QCOMPARE(shared::Glifo(glifoDeGrilla(m_w->grid())),
                 (shared::Glifo{1, 0, 0, 0, 0, 0, 0, 0, 0, 64}));
    }

    // Every row starts from the same drawing: dots at (1,1), (1,9), (2,1), (3,1) and (3,2).
    void buttonsTransformTheGrid_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QStringList>("after");
        // Start: an L in the top-left corner plus a dot in column 9.
        QTest::newRow("cmdArr") << "cmdArr" << QStringList{"#", "##", "", "", "", "", "#.......#"};
        // Shifting down wraps the other way; row 7 was empty, so row 1 ends up empty.
        QTest::newRow("cmdAba") << "cmdAba" << QStringList{"", "#.......#", "#", "##"};
        // Shifting left wraps column 1 to column 10: row 1's dots at columns 1 and 9 move to 10
        // and 8.
        QTest::newRow("cmdIzq") << "cmdIzq"
                                << QStringList{".......#.#", ".........#", "#........#"};
        // Shifting right moves columns 1 and 9 to 2 and 10.
        QTest::newRow("cmdDer") << "cmdDer" << QStringList{".#.......#", ".#", ".##"};
        // Mirroring left to right maps column c to 11 - c: columns 1 and 9 become 10 and 2.
        QTest::newRow("cmdReflejoH")
            << "cmdReflejoH" << QStringList{".#.......#", ".........#", "........##"};
        // Mirroring top to bottom maps row r to 8 - r: rows 1, 2 and 3 become 7, 6 and 5.
        QTest::newRow("cmdReflejoV")
            << "cmdReflejoV" << QStringList{"", "", "", "", "##", "#", "#.......#"};
        QTest::newRow("cmdRotarIzq")
            << "cmdRotarIzq" << QStringList{"........#", "", "", "", "", "..#", "###"};
        QTest::newRow("cmdRotarDer") << "cmdRotarDer" << QStringList{"....###.#", "....#"};
        // Filling lights all 70 dots whatever was there.
        QTest::newRow("cmdLlenar") << "cmdLlenar" << QStringList(7, "##########");
        QTest::newRow("cmdBorrar") << "cmdBorrar" << QStringList{};
        // Inverting flips each of the 70 dots: row 1 "#.......#." becomes ".#######.#".
        QTest::newRow("cmdInvertir")
            << "cmdInvertir" << QStringList{".#######.#", ".#########", "..########", "##########",
                                            "##########", "##########", "##########"};
    }
    void buttonsTransformTheGrid()
    {
        QFETCH(QString, button);
        QFETCH(QStringList, after);
        open();
        draw({"#.......#", "#", "##"});
        click(button);
        QCOMPARE(m_w->grid(), drawn(after));
        // No transform may raise a box.
        QVERIFY(m_boxes->calls.isEmpty());
    }

    // Creates a font, stores a drawing, reads it back and appends a second character.
    void createStoreReadRoundTrip()
    {
        open();
        typeName(QStringLiteral("latin"));
        // The click takes focus from the field, which completes "latin" to "latin.ffg" before the
        // file is made; the new file is empty.
        click(QStringLiteral("cmdCrear")); // leaving the field completes the name first
        QCOMPARE(workFile(), QStringLiteral("latin.ffg"));
        QVERIFY(QFileInfo::exists(font(QStringLiteral("latin.ffg"))));
        QCOMPARE(QFileInfo(font(QStringLiteral("latin.ffg"))).size(), 0);
        QCOMPARE(ctl<shared::FileListBox>(QStringLiteral("filArchivos"))->fileNames(),
                 QStringList{QStringLiteral("latin.ffg")});

        choose(QStringLiteral("A"));
        draw(kCapitalA);
        click(QStringLiteral("cmdGrabar"));
        QCOMPARE(readBytes(font(QStringLiteral("latin.ffg"))), kCapitalARecord);
        // Storing writes the file but leaves the grid and the current drawing as they were.
        QCOMPARE(m_w->grid(), drawn(kCapitalA)); // storing leaves the grid as it was

        click(QStringLiteral("cmdBorrar"));
        // Choosing a character alone never loads or clears the grid.
        choose(QStringLiteral("a")); // choosing does not change the grid
        QCOMPARE(m_w->grid(), GlyphGrid());
        choose(QStringLiteral("A"));
        // The stray dot shows that reading replaces the whole grid rather than adding the read
        // dots to it.
        draw({"#"}); // dots drawn before a read do not survive it
        click(QStringLiteral("cmdLeer"));
        QCOMPARE(m_w->grid(), drawn(kCapitalA));
        QVERIFY(m_boxes->calls.isEmpty());

        // Another character is appended as record 2.
        choose(QStringLiteral("ñ"));
        click(QStringLiteral("cmdBorrar"));
        draw({"#"});
        click(QStringLiteral("cmdGrabar"));
        QCOMPARE(readBytes(font(QStringLiteral("latin.ffg"))), kCapitalARecord + record('\xF1', 1));
    }

    // Storing a character the file already holds asks first, with Yes as the default button.
    void overwriteQuestion()
    {
        const QString path = font(QStringLiteral("f.ffg"));
        // "A" is the second record, so the test shows the overwrite lands in place and the record
        // before it is untouched.
        QVERIFY(writeBytes(path, record('a', 5) + kCapitalARecord));
        open();
        typeName(QStringLiteral("f.ffg"));
        choose(QStringLiteral("A"));
        draw({"#"});

        m_boxes->answer(MsgBoxResult::No);
        click(QStringLiteral("cmdGrabar"));
        QCOMPARE(m_boxes->calls.size(), 1);
        QCOMPARE(m_boxes->calls[0].prompt,
                 QStringLiteral("El caracter ya existe, desea sobreescribirlo?"));
        QCOMPARE(m_boxes->calls[0].title, QStringLiteral("Sobreescribe el caracter?"));
        QCOMPARE(m_boxes->calls[0].buttons, shared::MsgBoxButtons::YesNo);
        QCOMPARE(m_boxes->calls[0].defaultButton, MsgBoxResult::Yes);
        // Answering No leaves the file byte for byte as it was.
        QCOMPARE(readBytes(path), record('a', 5) + kCapitalARecord);

        m_boxes->answer(MsgBoxResult::Yes);
        click(QStringLiteral("cmdGrabar"));
        // Answering Yes rewrites only A's record; its new drawing is the single dot at (1,1),
        // column value 1.
        QCOMPARE(readBytes(path), record('a', 5) + record('A', 1));
    }

    // Each row sets up a work file and a character, presses one button and names the one message
    // expected; "%1" in a prompt stands for the font folder's path.
    void messages_data()
    {
        QTest::addColumn<QString>("name");      // typed into the work-file field ("-": none)
        QTest::addColumn<QString>("character"); // chosen in the list ("": none)
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("prompt");
        QTest::addColumn<bool>("focusOnName");
        // An empty name and character mean nothing is typed or chosen.
        QTest::newRow("create, no name") << ""
                                         << ""
                                         << "cmdCrear"
                                         << "Debe escribir un nombre para el archivo." << true;
        QTest::newRow("create, exists") << "f.ffg"
                                        << ""
                                        << "cmdCrear"
                                        << "El archivo ya existe." << true;
        // A folder of that name already exists, so no file can be created under it.
        QTest::newRow("create, a folder")
            << "carpeta.ffg"
            << ""
            << "cmdCrear"
            << "No se puede crear el archivo \"carpeta.ffg\". Escriba otro nombre." << true;
        QTest::newRow("store, no name, no character")
            << ""
            << ""
            << "cmdGrabar"
            << "Debe seleccionar un archivo de trabajo." << true;
        QTest::newRow("read, no name, no character")
            << ""
            << ""
            << "cmdLeer"
            << "Seleccione un caracter de la lista." << false;
        QTest::newRow("store, no character") << "f.ffg"
                                             << ""
                                             << "cmdGrabar"
                                             << "Seleccione un caracter de la lista." << false;
        QTest::newRow("read, no character") << "f.ffg"
                                            << ""
                                            << "cmdLeer"
                                            << "Seleccione un caracter de la lista." << false;
        QTest::newRow("read, no name") << ""
                                       << "a"
                                       << "cmdLeer"
                                       << "Debe seleccionar un archivo de trabajo." << true;
        QTest::newRow("read, missing file") << "falta.ffg"
                                            << "a"
                                            << "cmdLeer"
                                            << "El archivo \"%1/falta.ffg\" no existe." << true;
        QTest::newRow("store, missing file") << "falta.ffg"
                                             << "a"
                                             << "cmdGrabar"
                                             << "El archivo \"%1/falta.ffg\" no existe." << true;
        QTest::newRow("read, not in file") << "f.ffg"
                                           << "ñ"
                                           << "cmdLeer"
                                           << "El carácter ñ no está en el archivo." << false;
        // The file holds only "a": the lookup is case-sensitive, so "A" is reported as absent.
        QTest::newRow("read, case") << "f.ffg"
                                    << "A"
                                    << "cmdLeer"
                                    << "El carácter A no está en el archivo." << false;
        // The bad record sits between the good "a" and the "b" being sought; the read must stop
        // with a format error rather than reach "b".
        QTest::newRow("read, bad record")
            << "mala.ffg"
            << "b"
            << "cmdLeer"
            << "Error: El archivo no tiene el formato adecuado." << false;
        QTest::newRow("store, bad record")
            << "mala.ffg"
            << "b"
            << "cmdGrabar"
            << "Error: El archivo no tiene el formato adecuado." << false;
        QTest::newRow("read, a folder")
            << "carpeta.ffg"
            << "a"
            << "cmdLeer"
            << "No se puede leer el archivo \"%1/carpeta.ffg\": es una carpeta, no un archivo."
            << true;
        QTest::newRow("store, a folder")
            << "carpeta.ffg"
            << "a"
            << "cmdGrabar"
            << "No se puede leer el archivo \"%1/carpeta.ffg\": es una carpeta, no un archivo."
            << true;
        // solo.ffg is made read-only for its owner, so the store must fail with the read-only hint
        // and leave the file as it was.
        QTest::newRow("store, read-only")
            << "solo.ffg"
            << "b"
            << "cmdGrabar"
            << "No se puede escribir el archivo.\n\"%1/solo.ffg\": verifique que ni la carpeta "
               "ni el archivo sean de solo lectura."
            << false;
    }
    // Runs one row and checks the message and everything that must not change with it.
    void messages()
    {
        QFETCH(QString, name);
        QFETCH(QString, character);
        QFETCH(QString, button);
        QFETCH(QString, prompt);
        QFETCH(bool, focusOnName);
        // carpeta.ffg is a folder, for the rows that name it as a file.
        QVERIFY(QDir().mkpath(fonts() + QStringLiteral("/carpeta.ffg")));
        const QByteArray good = record('a', 3);
        // A 24-byte record with a head the rows treat as bad, then a proper "b" record, after the
        // good one.
        const QByteArray bad = good + fromHex("04 00") + QByteArray(22, 'x') + record('b', 7);
        QVERIFY(writeBytes(font(QStringLiteral("f.ffg")), good));
        QVERIFY(writeBytes(font(QStringLiteral("mala.ffg")), bad));
        QVERIFY(writeBytes(font(QStringLiteral("solo.ffg")), good));
        // Owner read only, so writes to solo.ffg fail while reading it still works.
        QFile::setPermissions(font(QStringLiteral("solo.ffg")), QFileDevice::ReadOwner);
        open();
        if (!name.isEmpty())
            typeName(name);
        if (!character.isEmpty())
            choose(character);
        // A drawing on the grid, so the test can see that no failing action touches it.
        draw({"#.#"});
        const GlyphGrid before = m_w->grid();
        click(button);

        // Exactly one box per action, with the expected text.
        QCOMPARE(m_boxes->prompts(),
                 QStringList{prompt.contains(u'%') ? prompt.arg(fonts()) : prompt});
        QCOMPARE(m_boxes->calls[0].title, QStringLiteral("Glifora"));
        QCOMPARE(m_boxes->calls[0].buttons, shared::MsgBoxButtons::Ok);
        // Errors about the file name send focus back to the work-file field; errors about the
        // character do not.
        QCOMPARE(QApplication::focusWidget() == ctl(QStringLiteral("txtArch")), focusOnName);
        QCOMPARE(m_w->grid(), before);
        QCOMPARE(readBytes(font(QStringLiteral("f.ffg"))), good);
        QCOMPARE(readBytes(font(QStringLiteral("mala.ffg"))), bad);
        QCOMPARE(readBytes(font(QStringLiteral("solo.ffg"))), good);
        QVERIFY(!QFileInfo::exists(font(QStringLiteral("falta.ffg"))));
        // Exactly the three fixture files remain: no action may create falta.ffg or any other
        // file.
        QCOMPARE(QDir(fonts()).entryList(QDir::Files).size(), 3);
    }

    // What leaving the work-file field does to each typed name.
    void nameRuleOnLeavingTheField_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("prompt");
        // With no extension, ".ffg" is appended.
        QTest::newRow("latin") << "latin"
                               << "latin.ffg"
                               << "";
        QTest::newRow("latin.ffg") << "latin.ffg"
                                   << "latin.ffg"
                                   << "";
        // ".fg" is not refused: ".ffg" is appended after it as for any other name.
        QTest::newRow("latin.fg") << "latin.fg"
                                  << "latin.fg.ffg"
                                  << "";
        // ".txt" is refused and the text is left as typed, with the extension shown as typed in
        // the message.
        QTest::newRow("latin.txt") << "latin.txt"
                                   << "latin.txt"
                                   << "La extensión del archivo (txt) no es correcta. Puede "
                                      "escribir el nombre sin extensión.";
        // Upper-case ".FFG" is refused too: only the exact lower-case extension is accepted.
        QTest::newRow("latin.FFG") << "latin.FFG"
                                   << "latin.FFG"
                                   << "La extensión del archivo (FFG) no es correcta. Puede "
                                      "escribir el nombre sin extensión.";
    }
    void nameRuleOnLeavingTheField()
    {
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        QFETCH(QString, prompt);
        open();
        typeName(typed);
        // Tab takes focus out of the field, which runs the check.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(workFile(), shown);
        QCOMPARE(m_boxes->prompts(), prompt.isEmpty() ? QStringList() : QStringList{prompt});
        // Accepted names let focus move on to the file list; a refused one keeps it in the field.
        const QString focus =
            prompt.isEmpty() ? QStringLiteral("filArchivos") : QStringLiteral("txtArch");
        QCOMPARE(QApplication::focusWidget()->objectName(), focus);
    }

    // Closing the window must not run the name check, so no box appears on the way out.
    void closingWithABadNameAsksNothing()
    {
        open();
        typeName(QStringLiteral("latin.txt"));
        m_w->close();
        QVERIFY(m_boxes->calls.isEmpty());
    }

    // Which file contents the file list accepts when a file is clicked.
    void fileListCheck_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("empty") << QByteArray() << true;
        // 24 zero bytes: one blank record, accepted.
        QTest::newRow("00 00") << QByteArray(24, '\0') << true;
        QTest::newRow("01 00") << record('a') << true;
        // A record whose head the window rejects as a format error.
        QTest::newRow("03 00") << fromHex("03 00") + QByteArray(22, '\0') << false;
    }
    void fileListCheck()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, accepted);
        QVERIFY(writeBytes(font(QStringLiteral("elegido.ffg")), bytes));
        QVERIFY(writeBytes(font(QStringLiteral("antes.ffg")), {}));
        open();
        auto *list = ctl<shared::FileListBox>(QStringLiteral("filArchivos"));
        QCOMPARE(list->fileNames(), (QStringList{"antes.ffg", "elegido.ffg"}));
        // A different name in the field first, so a refusal can be seen to leave it in place.
        typeName(QStringLiteral("previo.ffg"));
        const QRect item = list->visualItemRect(list->item(1));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, item.center());
        // An accepted file becomes the work file; a refused one leaves the typed name.
        QCOMPARE(workFile(),
                 accepted ? QStringLiteral("elegido.ffg") : QStringLiteral("previo.ffg"));
        QCOMPARE(m_boxes->prompts(),
                 accepted ? QStringList()
                          : QStringList{"Error: El archivo no tiene el formato adecuado."});
        // Moving with the keyboard chooses too.
        QTest::keyClick(list, Qt::Key_Up);
        QCOMPARE(workFile(), QStringLiteral("antes.ffg"));
    }

    // Help opens a page from the help folder; missing, it reports the full path instead.
    void help()
    {
        UrlCatcher catcher;
        // Routes file URLs to the catcher, so the page is never really opened and the request can
        // be checked.
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "open");
        open();
        click(QStringLiteral("cmdAyuda"));
        const QString page = m_work->filePath(QStringLiteral("ayuda/editor.html"));
        QCOMPARE(
            m_boxes->prompts(),
            QStringList{QStringLiteral("No se encuentra la página de ayuda \"%1\".").arg(page)});
        QVERIFY(catcher.urls.isEmpty());
        QVERIFY(QDir(m_work->path()).mkpath(QStringLiteral("ayuda")));
        QVERIFY(writeBytes(page, "<html></html>"));
        click(QStringLiteral("cmdAyuda"));
        QCOMPARE(catcher.urls, QList<QUrl>{QUrl::fromLocalFile(page)});
        // Still only the first box: opening the existing page raises none.
        QCOMPARE(m_boxes->calls.size(), 1);
        // The catcher lives on the stack and is destroyed when the test returns, so it must stop
        // being the handler first.
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    }

    // The undo, redo, strip, invert, copy and paste controls sit inside the client area, overlap
    // none of its direct children and fit their captions.
    void addedControlsStandBesideTheEditor()
    {
        open();
        QCOMPARE(ctl<QPushButton>(QStringLiteral("cmdDeshacer"))->text(),
                 QStringLiteral("Deshacer"));
        QCOMPARE(ctl(QStringLiteral("cmdDeshacer"))->toolTip(),
                 QStringLiteral("Deshace el último cambio del dibujo. (Ctrl+Z)"));
        QCOMPARE(ctl<QPushButton>(QStringLiteral("cmdRehacer"))->text(), QStringLiteral("Rehacer"));
        QCOMPARE(ctl(QStringLiteral("cmdRehacer"))->toolTip(),
                 QStringLiteral("Rehace el último cambio deshecho del dibujo. (Ctrl+Y)"));
        QVERIFY(!strip()->toolTip().isEmpty());
        QWidget *area = ctl(QStringLiteral("cliente"));
        const auto children = area->findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
        for (const char *name : {"cmdDeshacer", "cmdRehacer", "lblTira", "tiraFuente",
                                 "cmdInvertir", "cmdCopiar", "cmdPegar"}) {
            QWidget *w = ctl(QString::fromLatin1(name));
            QVERIFY2(area->rect().contains(w->geometry()), name);
            for (QWidget *other : children) {
                if (other != w)
                    QVERIFY2(!w->geometry().intersects(other->geometry()),
                             qPrintable(QString::fromLatin1(name) + u' ' + other->objectName()));
            }
            if (auto *b = qobject_cast<QPushButton *>(w))
                QVERIFY(b->fontMetrics().horizontalAdvance(b->text()) < b->width());
        }
        // Every cell of the strip gets at least the room its dots and label need.
        QCOMPARE(strip()->cantidad(), 121);
        QVERIFY(strip()->width() >= strip()->sizeHint().width());
        QVERIFY(strip()->height() >= strip()->sizeHint().height());
        QVERIFY(strip()->rect().contains(strip()->celda(120)));
    }

    // One row per kind of change that is an undo step, loading a character by cmdLeer included.
    void undoAndRedoEachChange_data()
    {
        QTest::addColumn<QString>("change"); // the button pressed, or "cell" for a cell clicked
        for (const char *change :
             {"cell", "cmdLlenar", "cmdBorrar", "cmdArr", "cmdAba", "cmdIzq", "cmdDer",
              "cmdReflejoH", "cmdReflejoV", "cmdRotarIzq", "cmdRotarDer", "cmdInvertir", "cmdLeer"})
            QTest::newRow(change) << QString::fromLatin1(change);
    }
    // For each kind of change: it is one step, undo and redo restore it exactly from buttons and
    // keys, and undoing runs out at the empty grid.
    void undoAndRedoEachChange()
    {
        QFETCH(QString, change);
        QVERIFY(writeBytes(font(QStringLiteral("f.ffg")), kCapitalARecord));
        open();
        typeName(QStringLiteral("f.ffg"));
        choose(QStringLiteral("A"));
        // The drawing makes every change count: the shifts and mirrors move real dots, and the A
        // in the file differs from it.
        draw({"#.......#", "#", "##"}); // five clicks, five steps
        const GlyphGrid before = m_w->grid();
        if (change == u"cell")
            clickCell(4, 4);
        else
            click(change);
        const GlyphGrid after = m_w->grid();
        QVERIFY(after != before);
        // A new change enables undo and disables redo.
        QVERIFY(enabled("cmdDeshacer"));
        QVERIFY(!enabled("cmdRehacer"));

        click(QStringLiteral("cmdDeshacer"));
        QCOMPARE(m_w->grid(), before);
        QVERIFY(enabled("cmdRehacer"));
        click(QStringLiteral("cmdRehacer"));
        QCOMPARE(m_w->grid(), after);
        QVERIFY(!enabled("cmdRehacer"));
        // Keyboard undo and redo act on the grid here because focus is on a button, not the text
        // field.
        keys(kUndo);
        QCOMPARE(m_w->grid(), before);
        keys(kRedo);
        QCOMPARE(m_w->grid(), after);
        keys(kUndo);
        // Ctrl+Shift+Z is the same redo as Ctrl+Y.
        keys(kRedoShift);
        QCOMPARE(m_w->grid(), after);

        // Undoing the change and the five clicks gives back the empty grid, and no more.
        for (int i = 0; i < 6; ++i)
            click(QStringLiteral("cmdDeshacer"));
        QCOMPARE(m_w->grid(), GlyphGrid());
        QVERIFY(!enabled("cmdDeshacer"));
        // Undo with nothing left to undo changes nothing.
        keys(kUndo);
        QCOMPARE(m_w->grid(), GlyphGrid());
        QVERIFY(m_boxes->calls.isEmpty());
        // Undo and redo only ever change the grid, never the font file.
        QCOMPARE(readBytes(font(QStringLiteral("f.ffg"))), kCapitalARecord);
    }

    // Each row is a button that, on its start drawing, leaves the grid as it was.
    void aChangeThatChangesNothingIsNoStep_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QStringList>("start");
        const QStringList full(7, QStringLiteral("##########"));
        QTest::newRow("cmdBorrar, empty grid") << "cmdBorrar" << QStringList{};
        QTest::newRow("cmdLlenar, full grid") << "cmdLlenar" << full;
        // All dots lit, so a wrapping shift changes nothing.
        QTest::newRow("cmdArr, full grid") << "cmdArr" << full;
        // Row 4 is the middle of seven, so mirroring rows maps it onto itself.
        QTest::newRow("cmdReflejoV, row 4 only")
            << "cmdReflejoV" << QStringList{"", "", "", "##.#"};
        // Columns 1 and 10 swap with each other under the mirror.
        QTest::newRow("cmdReflejoH, symmetric") << "cmdReflejoH" << QStringList{"#........#"};
        QTest::newRow("cmdRotarIzq, columns 8 to 10 only")
            << "cmdRotarIzq" << QStringList{".......###", "", ".........#"};
        // Reading the A the file holds while that same A is already drawn.
        QTest::newRow("cmdLeer, the glyph on the grid") << "cmdLeer" << kCapitalA;
    }
    // A button that changes nothing must add no step and must keep what could be redone.
    void aChangeThatChangesNothingIsNoStep()
    {
        QFETCH(QString, button);
        QFETCH(QStringList, start);
        QVERIFY(writeBytes(font(QStringLiteral("f.ffg")), kCapitalARecord));
        open();
        typeName(QStringLiteral("f.ffg"));
        choose(QStringLiteral("A"));
        draw(start);
        // One step undone, so that there is something to redo.
        clickCell(1, 1);
        click(QStringLiteral("cmdDeshacer"));
        QCOMPARE(m_w->grid(), drawn(start));

        click(button);
        QCOMPARE(m_w->grid(), drawn(start));
        // Redo still available proves the no-op did not count as a new change.
        QVERIFY(enabled("cmdRehacer")); // nothing was dropped
        // With an empty start the only step was undone, so nothing is left to undo.
        QCOMPARE(enabled("cmdDeshacer"), !start.isEmpty());
        if (!start.isEmpty()) {
            // What is undone is the last drawing click, not the change of nothing.
            click(QStringLiteral("cmdDeshacer"));
            QVERIFY(m_w->grid() != drawn(start));
        }
        QVERIFY(m_boxes->calls.isEmpty());
    }

    // Dragging across cells paints or erases as one stroke and one step.
    void draggingPaintsInOneStep()
    {
        open();
        draw({"", ".##"});
        const GlyphGrid before = m_w->grid();
        // Pressed on a dark cell, the stroke lights every cell the pointer passes, also those it
        // jumps over between two moves; a lit cell on the way stays lit.
        QCheckBox *first = cell(1, 1);
        // All mouse events go to the pressed cell, as a real drag keeps the pointer grabbed there;
        // targets are mapped from the grid's coordinates into that cell's.
        const auto at = [&](int r, int c) {
            return first->mapFrom(first->parentWidget(), cell(r, c)->geometry().center());
        };
        QTest::mousePress(first, Qt::LeftButton, {}, at(1, 1));
        // The press alone lights the dark cell under it.
        QCOMPARE(m_w->grid(), drawn({"#", ".##"}));
        // Jumping from (1,1) to (1,4) must light (1,2) and (1,3) as well.
        QTest::mouseMove(first, at(1, 4));
        QTest::mouseMove(first, at(2, 4));
        // The move back along row 2 passes (2,3), already lit, which stays lit.
        QTest::mouseMove(first, at(2, 2));
        QTest::mouseMove(first, at(3, 2));
        QTest::mouseRelease(first, Qt::LeftButton, {}, at(3, 2));
        // Row 1 lit to column 4 by the jump, row 2 to column 4 by the move down, and (3,2) by the
        // last move.
        const GlyphGrid painted = drawn({"####", ".###", ".#"});
        QCOMPARE(m_w->grid(), painted);
        // The pressed cell keeps focus during and after the drag.
        QCOMPARE(QApplication::focusWidget(), first);

        // The whole stroke is one step.
        keys(kUndo);
        QCOMPARE(m_w->grid(), before);
        keys(kRedo);
        QCOMPARE(m_w->grid(), painted);

        // Pressed on a lit cell, the stroke puts dots out; outside the grid it paints nothing.
        QCheckBox *lit = cell(2, 3);
        QTest::mousePress(lit, Qt::LeftButton, {}, lit->rect().center());
        QTest::mouseMove(lit, lit->mapFrom(lit->parentWidget(), cell(2, 4)->geometry().center()));
        // 40 pixels right of column 10: the stroke goes outside the grid, where nothing must
        // change.
        QTest::mouseMove(
            lit, lit->mapFrom(lit->parentWidget(),
                              QPoint(cell(2, 10)->geometry().right() + 40, cell(2, 10)->y())));
        QTest::mouseRelease(lit, Qt::LeftButton);
        QCOMPARE(m_w->grid(), drawn({"####", ".#", ".#"}));

        // A click is still one dot and one step.
        clickCell(7, 7);
        QCOMPARE(m_w->grid(), drawn({"####", ".#", ".#", "", "", "", "......#"}));
        keys(kUndo);
        QCOMPARE(m_w->grid(), drawn({"####", ".#", ".#"}));
        // The second undo takes back the erasing stroke, the first the click.
        keys(kUndo);
        QCOMPARE(m_w->grid(), painted);
        QVERIFY(m_boxes->calls.isEmpty());
    }

    // Copies a drawing as text and pastes it into another font and character, and refuses text
    // that is no drawing.
    void copyAndPasteBetweenCharactersAndFonts()
    {
        QVERIFY(writeBytes(font(QStringLiteral("f.ffg")), kCapitalARecord));
        QVERIFY(writeBytes(font(QStringLiteral("g.ffg")), {}));
        open();
        chooseFile(QStringLiteral("f.ffg"));
        choose(QStringLiteral("A"));
        click(QStringLiteral("cmdLeer"));
        cell(1, 1)->setFocus();
        keys(QKeySequence::Copy);
        QClipboard *clipboard = QGuiApplication::clipboard();
        // The copied text is a "== " line naming the character, then one line per row, '#' lit and
        // '.' dark, each row five columns long here.
        QCOMPARE(clipboard->text(),
                 QStringLiteral("== A\n.###.\n#...#\n#...#\n#####\n#...#\n#...#\n"
                                "#...#\n"));

        // Another font and another character: the drawing pastes as one step.
        chooseFile(QStringLiteral("g.ffg"));
        choose(QStringLiteral("Ñ"));
        click(QStringLiteral("cmdBorrar"));
        draw({"", "", "", "", "", "", "#########"});
        const GlyphGrid before = m_w->grid();
        cell(1, 1)->setFocus();
        // The paste replaces the whole grid, dropping the row of dots drawn in row 7.
        keys(QKeySequence::Paste);
        QCOMPARE(m_w->grid(), drawn(kCapitalA));
        keys(kUndo);
        QCOMPARE(m_w->grid(), before);
        keys(kRedo);
        QCOMPARE(m_w->grid(), drawn(kCapitalA));

        // Text from elsewhere pastes from the button too; text that does not fit is refused with
        // its reason and changes nothing.
        clipboard->setText(QStringLiteral("; a tick\n      X\n     X\nX   X\n X X\n  X\n"));
        click(QStringLiteral("cmdPegar"));
        QCOMPARE(m_w->grid(), drawn({"......#", ".....#", "#...#", ".#.#", "..#"}));
        const GlyphGrid tick = m_w->grid();
        // Too wide, no drawing at all, and empty: each must be refused with one Ok box and no
        // change.
        for (const QString &text :
             {QStringLiteral("############"), QStringLiteral("Hola"), QString()}) {
            // Cleared each time, so after the loop only the last refusal, the empty text, is left
            // to compare.
            m_boxes->clear();
            clipboard->setText(text);
            keys(QKeySequence::Paste);
            QCOMPARE(m_w->grid(), tick);
            QCOMPARE(m_boxes->calls.size(), 1);
            QCOMPARE(m_boxes->calls[0].buttons, shared::MsgBoxButtons::Ok);
        }
        QCOMPARE(m_boxes->prompts(),
                 QStringList{QStringLiteral("El portapapeles no tiene un dibujo para pegar.")});
        m_boxes->clear();
        // Twelve columns, two over the grid's ten: the message states both counts.
        clipboard->setText(QStringLiteral("############"));
        click(QStringLiteral("cmdPegar"));
        QCOMPARE(
            m_boxes->prompts(),
            QStringList{QStringLiteral("El texto pegado tiene 12 columnas; el dibujo admite 10.")});
        // Refused pastes added no step, so undo takes back the tick and returns the A.
        keys(kUndo); // the refused pastes left no step: this undoes the tick
        QCOMPARE(m_w->grid(), drawn(kCapitalA));

        // In the work-file field the keys copy and paste its text, not the drawing.
        auto *txt = ctl<QLineEdit>(QStringLiteral("txtArch"));
        txt->setFocus();
        txt->selectAll();
        keys(QKeySequence::Copy);
        QCOMPARE(clipboard->text(), QStringLiteral("g.ffg"));
        clipboard->setText(QStringLiteral("h"));
        txt->selectAll();
        keys(QKeySequence::Paste);
        QCOMPARE(workFile(), QStringLiteral("h"));
        QCOMPARE(m_w->grid(), drawn(kCapitalA));
        // Still the single box from the last refusal: the text paste raised none.
        QCOMPARE(m_boxes->calls.size(), 1);
    }

    // Imports glyphs from a bitmap font file into the work font through the import dialog, then
    // checks the font file and the window.
    void importingFromADesktopFont()
    {
        const QString bdf = m_work->filePath(QStringLiteral("prueba.bdf"));
        // Holds an A, a g with a descender, a W twelve columns wide and a space.
        QVERIFY(writeBytes(bdf, fuenteBdfDePrueba())); // A, g, W 12 wide, a space
        // The work font already holds an A, which the import will replace, and a z, which it must
        // keep.
        QVERIFY(writeFont(font(QStringLiteral("f.ffg")),
                          {{QStringLiteral("A"), kCapitalAColumns}, {QStringLiteral("z"), {64}}}));
        open();
        // Without a work file there is nothing to import into.
        click(QStringLiteral("cmdImportar"));
        QCOMPARE(m_boxes->prompts(),
                 QStringList{QStringLiteral("Debe seleccionar un archivo de trabajo.")});
        QVERIFY(!m_w->findChild<frmImportar *>());
        m_boxes->clear();

        chooseFile(QStringLiteral("f.ffg"));
        choose(QStringLiteral("A"));
        // Runs inside the dialog while it is open, since the button does not return until the
        // dialog closes.
        const auto inDialog = [&](frmImportar *d) {
            d->abrir(bdf);
            auto *proposed = d->findChild<TiraFuente *>(QStringLiteral("tiraPropuestas"));
            QVERIFY(proposed);
            // Every proposal shows before anything is stored: those the font lacks empty, the W
            // marked and named as cut.
            QCOMPARE(proposed->presentes(), 3);
            QCOMPARE(proposed->glifo(indexOf(QStringLiteral("ñ"))), std::nullopt);
            // The W is twelve columns wide, so it is cut to the grid's ten and marked; the A fits.
            QVERIFY(proposed->cortado(indexOf(QStringLiteral("W"))));
            QVERIFY(!proposed->cortado(indexOf(QStringLiteral("A"))));
            QCOMPARE(d->findChild<QLabel *>(QStringLiteral("lblCortados"))->text(),
                     QStringLiteral("Cortados a 10 columnas: W"));
            QVERIFY(!d->findChild<QWidget *>(QStringLiteral("fraContorno"))->isEnabled());
            auto *count = d->findChild<QLabel *>(QStringLiteral("lblCuenta"));
            // Three drawings to store, of which the A replaces the one the file already has.
            QCOMPARE(count->text(), QStringLiteral("Se guardarán 3 dibujos en la fuente «f.ffg»; "
                                                   "1 reemplaza al dibujo que ya tiene."));
            // Only the characters the work font lacks: g and W, so two.
            d->findChild<QRadioButton *>(QStringLiteral("optFaltan"))->click();
            QCOMPARE(count->text(), QStringLiteral("Se guardarán 2 dibujos en la fuente «f.ffg»."));
            // A click in the strip takes a character out of what was to be taken.
            d->findChild<QRadioButton *>(QStringLiteral("optTodos"))->click();
            // Clicking g in the strip switches the choice to "chosen ones" and takes g out,
            // leaving A and W: two, one replacing.
            QTest::mouseClick(proposed, Qt::LeftButton, {},
                              proposed->celda(indexOf(QStringLiteral("g"))).center());
            QVERIFY(d->findChild<QRadioButton *>(QStringLiteral("optElegidos"))->isChecked());
            QVERIFY(!proposed->seleccionado(indexOf(QStringLiteral("g"))));
            QCOMPARE(count->text(), QStringLiteral("Se guardarán 2 dibujos en la fuente «f.ffg»; "
                                                   "1 reemplaza al dibujo que ya tiene."));
            const QByteArray before = readBytes(font(QStringLiteral("f.ffg")));
            // Asked once; No stores nothing and the dialog stays.
            m_boxes->answer(MsgBoxResult::No);
            QTest::mouseClick(d->findChild<QPushButton *>(QStringLiteral("cmdImportar")),
                              Qt::LeftButton);
            QCOMPARE(readBytes(font(QStringLiteral("f.ffg"))), before);
            QVERIFY(d->isVisible());
            // Answer Yes: the two drawings are stored and the dialog closes.
            m_boxes->answer(MsgBoxResult::Yes);
            QTest::mouseClick(d->findChild<QPushButton *>(QStringLiteral("cmdImportar")),
                              Qt::LeftButton);
        };
        // Queued before the click so it fires inside the dialog's own event loop; whatever
        // happens, the dialog is then closed so the click can return.
        QTimer::singleShot(0, m_w.get(), [&] {
            auto *d = m_w->findChild<frmImportar *>();
            QVERIFY(d);
            inDialog(d);
            if (d->isVisible())
                d->reject();
        });
        click(QStringLiteral("cmdImportar"));
        // Once closed the dialog no longer exists under the window.
        QVERIFY(!m_w->findChild<frmImportar *>());

        const QString question = QStringLiteral("Se guardarán 2 dibujos en la fuente «f.ffg».\n"
                                                "Se reemplazará 1 dibujo de los que ya tiene. "
                                                "¿Desea continuar?");
        // The question twice, once for No and once for Yes, then the result.
        QCOMPARE(m_boxes->prompts(),
                 (QStringList{question, question,
                              QStringLiteral("Se guardaron 2 dibujos en la fuente «f.ffg».")}));
        QCOMPARE(m_boxes->calls[0].buttons, shared::MsgBoxButtons::YesNo);
        // The import question defaults to No, unlike the overwrite question.
        QCOMPARE(m_boxes->calls[0].defaultButton, MsgBoxResult::No);
        // The A replaced its record, the W came after the last, the g was left out.
        const GlyphGrid capitalA =
            drawn({"..#..", ".#.#.", "#...#", "#####", "#...#", "#...#", "....."});
        // One optional per name, in the order asked: a value for a present character, nullopt for
        // a missing one.
        const auto stored = mdlArchivos::glifosDelArchivo(
            font(QStringLiteral("f.ffg")),
            {QStringLiteral("A"), QStringLiteral("z"), QStringLiteral("W"), QStringLiteral("g")});
        QCOMPARE(stored[0], std::optional(glifoDeGrilla(capitalA)));
        QCOMPARE(stored[1], std::optional(shared::Glifo{64}));
        QVERIFY(stored[2].has_value());
        QCOMPARE(stored[3], std::nullopt);
        // Three 24-byte records: A replaced in place, z kept, W appended; g was never written.
        QCOMPARE(QFileInfo(font(QStringLiteral("f.ffg"))).size(), 3 * 24);
        // The window shows what was stored: the strip, and the grid, which held no drawing of
        // the user's, the chosen character's new design.
        QTRY_COMPARE(strip()->presentes(), 3);
        // The grid held no drawing of the user's, so it takes the chosen character's new design.
        QCOMPARE(m_w->grid(), capitalA);
        // That load is one step: undo returns the empty grid.
        click(QStringLiteral("cmdDeshacer"));
        QCOMPARE(m_w->grid(), GlyphGrid());

        // A drawing of the user's on the grid stays there when its character is imported.
        draw({"#"});
        m_boxes->clear();
        QTimer::singleShot(0, m_w.get(), [&] {
            auto *d = m_w->findChild<frmImportar *>();
            QVERIFY(d);
            d->abrir(bdf);
            m_boxes->answer(MsgBoxResult::Yes);
            // Presses the dialog's import button directly, with every proposal kept; the queued
            // Yes answers its question.
            d->cmdImportar_Click();
            if (d->isVisible())
                d->reject();
        });
        click(QStringLiteral("cmdImportar"));
        // The first prompt is the question; the second reports three stored: A, g and W.
        QCOMPARE(m_boxes->prompts().value(1),
                 QStringLiteral("Se guardaron 3 dibujos en la fuente «f.ffg»."));
        // A, z and W were there; g makes four.
        QTRY_COMPARE(strip()->presentes(), 4);
        QCOMPARE(m_w->grid(), drawn({"#"}));
    }

    // A new change after an undo drops what could have been redone.
    void aNewChangeDropsWhatWasUndone()
    {
        open();
        draw({"#"});
        click(QStringLiteral("cmdLlenar"));
        click(QStringLiteral("cmdDeshacer"));
        QVERIFY(enabled("cmdRehacer"));
        // Shifting the single dot right moves it from (1,1) to (1,2).
        click(QStringLiteral("cmdDer"));
        QCOMPARE(m_w->grid(), drawn({".#"}));
        QVERIFY(!enabled("cmdRehacer"));
        // Nothing to redo: the undone fill is gone.
        keys(kRedo);
        QCOMPARE(m_w->grid(), drawn({".#"}));
        // Undo takes back the shift, and that shift is now the thing to redo.
        click(QStringLiteral("cmdDeshacer"));
        QCOMPARE(m_w->grid(), drawn({"#"}));
        QVERIFY(enabled("cmdRehacer"));
    }

    // Storing is not an undo step: undo never takes a store back.
    void storingIsNotUndone()
    {
        open();
        // "g" is completed to "g.ffg" when the click on the button takes focus from the field.
        typeName(QStringLiteral("g"));
        click(QStringLiteral("cmdCrear"));
        choose(QStringLiteral("A"));
        draw(kCapitalA);
        click(QStringLiteral("cmdGrabar"));
        QCOMPARE(readBytes(font(QStringLiteral("g.ffg"))), kCapitalARecord);
        QVERIFY(!enabled("cmdRehacer"));
        click(QStringLiteral("cmdLlenar"));
        click(QStringLiteral("cmdDeshacer")); // takes back the fill, not the store
        QCOMPARE(m_w->grid(), drawn(kCapitalA));
        // draw() clicked the A row by row, left to right, so the last dot drawn was (7,5); undo
        // puts it out, leaving "#" in row 7.
        click(QStringLiteral("cmdDeshacer")); // then the last dot drawn
        QCOMPARE(m_w->grid(), drawn({".###.", "#...#", "#...#", "#####", "#...#", "#...#", "#"}));
        QCOMPARE(readBytes(font(QStringLiteral("g.ffg"))), kCapitalARecord);
        QVERIFY(m_boxes->calls.isEmpty());
    }

    // Ctrl+Z typed in the work-file field undoes the field's text and leaves the drawing and its
    // undo steps alone.
    void undoKeysInTheWorkFileFieldUndoItsText()
    {
        open();
        draw({"#"});
        typeName(QStringLiteral("ab"));
        QCOMPARE(QApplication::focusWidget(), ctl(QStringLiteral("txtArch")));
        keys(kUndo);
        QVERIFY(workFile() != QStringLiteral("ab"));
        QCOMPARE(m_w->grid(), drawn({"#"}));
        QVERIFY(enabled("cmdDeshacer"));
    }

    // The strip shows which characters the current work font holds, with a count in its caption.
    void stripShowsTheWorkFile()
    {
        QVERIFY(writeFont(font(QStringLiteral("f.ffg")), {{QStringLiteral("A"), kCapitalAColumns},
                                                          {QStringLiteral("ñ"), {1, 2}}}));
        QVERIFY(writeBytes(font(QStringLiteral("otra.ffg")), {}));
        open();
        auto *label = ctl<QLabel>(QStringLiteral("lblTira"));
        // No work file: nothing present and a caption that says so.
        QCOMPARE(strip()->presentes(), 0);
        QCOMPARE(label->text(), QStringLiteral("Sin archivo de trabajo"));

        chooseFile(QStringLiteral("f.ffg"));
        QCOMPARE(strip()->glifo(indexOf(QStringLiteral("A"))), std::optional(kCapitalAColumns));
        QCOMPARE(strip()->glifo(indexOf(QStringLiteral("ñ"))), std::optional(shared::Glifo{1, 2}));
        QCOMPARE(strip()->glifo(indexOf(QStringLiteral("a"))), std::nullopt);
        QCOMPARE(strip()->presentes(), 2);
        // Two of the 121 characters are present: "A" and "ñ".
        QCOMPARE(label->text(), QStringLiteral("f.ffg: 2 de 121 caracteres"));
        // A present character shows its lit dots (18 for this A); a missing one no dot and a
        // grey label.
        const CellLook present = look(strip(), indexOf(QStringLiteral("A")));
        const CellLook missing = look(strip(), indexOf(QStringLiteral("a")));
        QVERIFY2(present.amber >= 18, qPrintable(QString::number(present.amber)));
        QVERIFY(present.brightest >= 0xf0);
        QCOMPARE(missing.amber, 0);
        // A missing character shows only a grey label: no amber and a brightest red between 0x60
        // and 0xa0.
        QVERIFY2(missing.brightest > 0x60 && missing.brightest < 0xa0,
                 qPrintable(QString::number(missing.brightest)));

        // A different, empty font empties the strip at once.
        chooseFile(QStringLiteral("otra.ffg"));
        QCOMPARE(strip()->presentes(), 0);
        QCOMPARE(look(strip(), indexOf(QStringLiteral("A"))).amber, 0);
        QCOMPARE(label->text(), QStringLiteral("otra.ffg: 0 de 121 caracteres"));
    }

    // A click on the strip chooses its character but never reads it into the grid.
    void stripClickChoosesWithoutReading()
    {
        QVERIFY(
            writeFont(font(QStringLiteral("f.ffg")), {{QStringLiteral("A"), kCapitalAColumns}}));
        open();
        chooseFile(QStringLiteral("f.ffg"));
        draw({"#.#"});
        auto *cbo = ctl<QComboBox>(QStringLiteral("cboCarac"));
        // A present character, a missing one and the last cell each become the list's choice and
        // the strip's marked cell.
        for (const QString &character :
             {QStringLiteral("A"), QStringLiteral("ñ"), QStringLiteral("^")}) {
            const int index = indexOf(character);
            QTest::mouseClick(strip(), Qt::LeftButton, {}, strip()->celda(index).center());
            QCOMPARE(cbo->currentText(), character);
            QCOMPARE(strip()->elegido(), index);
        }
        // The drawing survives the clicks, and no step was made, so redo stays off.
        QCOMPARE(m_w->grid(), drawn({"#.#"}));
        QVERIFY(!enabled("cmdRehacer"));
        // The list's choice is marked on the strip, and "Leer" still reads.
        choose(QStringLiteral("A"));
        QCOMPARE(strip()->elegido(), indexOf(QStringLiteral("A")));
        // cmdLeer still reads the character chosen in the list.
        click(QStringLiteral("cmdLeer"));
        QCOMPARE(m_w->grid(), drawn(kCapitalA));
        QVERIFY(m_boxes->calls.isEmpty());
    }

    // A double-click on the strip chooses and reads; a drawing that was not stored is not lost
    // without the question.
    void stripDoubleClickReads_data()
    {
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<QString>("character");
        QTest::addColumn<MsgBoxResult>("answer");
        QTest::addColumn<QStringList>("prompts");
        QTest::addColumn<bool>("read");
        const QString question =
            QStringLiteral("El dibujo no se grabó en la fuente. ¿Desea leer el carácter A "
                           "igualmente?");
        // With nothing drawn there is nothing to lose, so the queued No goes unused.
        QTest::newRow("a blank grid")
            << QStringList{} << "A" << MsgBoxResult::No << QStringList{} << true;
        QTest::newRow("a drawing not stored, Sí")
            << QStringList{"#"} << "A" << MsgBoxResult::Yes << QStringList{question} << true;
        QTest::newRow("a drawing not stored, No")
            << QStringList{"#"} << "A" << MsgBoxResult::No << QStringList{question} << false;
        // "b" is not in the file: only that is reported, with no question, and the drawing stays.
        QTest::newRow("a character the file lacks")
            << QStringList{"#"} << "b" << MsgBoxResult::Yes
            << QStringList{QStringLiteral("El carácter b no está en el archivo.")} << false;
    }
    // A double-click reads its character after asking, when needed, about a drawing never stored.
    void stripDoubleClickReads()
    {
        QFETCH(QStringList, before);
        QFETCH(QString, character);
        QFETCH(MsgBoxResult, answer);
        QFETCH(QStringList, prompts);
        QFETCH(bool, read);
        QVERIFY(
            writeFont(font(QStringLiteral("f.ffg")), {{QStringLiteral("A"), kCapitalAColumns}}));
        open();
        chooseFile(QStringLiteral("f.ffg"));
        draw(before);
        m_boxes->answer(answer);
        // The queued reply answers the question that asks whether to read over the drawing.
        QTest::mouseDClick(strip(), Qt::LeftButton, {},
                           strip()->celda(indexOf(character)).center());
        QCOMPARE(ctl<QComboBox>(QStringLiteral("cboCarac"))->currentText(), character);
        QCOMPARE(m_boxes->prompts(), prompts);
        // Only the read-over question is checked for its default, No.
        if (!prompts.isEmpty() && prompts[0].contains(u'¿'))
            QCOMPARE(m_boxes->calls[0].defaultButton, MsgBoxResult::No);
        // A read replaces the drawing with kCapitalA; otherwise the drawing stays as it was.
        QCOMPARE(m_w->grid(), read ? drawn(kCapitalA) : drawn(before));
    }

    // "Crear" marks the new file in the list, where another was marked.
    void createMarksTheNewFile()
    {
        QVERIFY(writeBytes(font(QStringLiteral("vieja.ffg")), {}));
        open();
        chooseFile(QStringLiteral("vieja.ffg"));
        typeName(QStringLiteral("nueva"));
        click(QStringLiteral("cmdCrear"));
        auto *list = ctl<shared::FileListBox>(QStringLiteral("filArchivos"));
        QCOMPARE(list->fileNames(), (QStringList{"nueva.ffg", "vieja.ffg"}));
        QVERIFY(list->currentItem());
        QCOMPARE(list->currentItem()->text(), QStringLiteral("nueva.ffg"));
        QCOMPARE(list->selectedItems().size(), 1);
        QCOMPARE(workFile(), QStringLiteral("nueva.ffg"));
        QVERIFY(m_boxes->calls.isEmpty());
    }

    // The importer proposes letters that read: an outline font's capitals on the seven rows. It
    // says which rows of a bitmap font taller than the sign it kept.
    void importerDefaultsAndWarnings()
    {
        QVERIFY(writeBytes(font(QStringLiteral("f.ffg")), {}));
        const QString alta = m_work->filePath(QStringLiteral("alta.bdf"));
        // Ascent 8 and descent 2 give a strike ten rows high, three more than the grid's seven;
        // its H is eight rows of "#.#".
        QVERIFY(writeBytes(alta, fuenteBdf(8, 2, {{QStringLiteral("H"), QStringList(8, "#.#")}})));
        frmImportar d(fonts(), QStringLiteral("f.ffg"));
        d.show();
        // Within its screen, the buttons out of the area that scrolls.
        QVERIFY(d.screen()->availableGeometry().contains(d.frameGeometry()));
        QVERIFY(!d.findChild<QScrollArea *>(QStringLiteral("desplazable"))
                     ->isAncestorOf(d.findChild<QPushButton *>(QStringLiteral("cmdImportar"))));
        auto *mayusculas = d.findChild<QCheckBox *>(QStringLiteral("chkMayusculas"));
        auto *avisos = d.findChild<QLabel *>(QStringLiteral("lblAvisos"));
        // Capitals on the seven rows is the default.
        QVERIFY(mayusculas->isChecked());
        d.abrir(alta);
        QVERIFY(avisos->isVisible());
        // Ten rows against seven: rows 2 to 8 kept, one row taken off the top and two off the
        // bottom, 1 + 7 + 2 = 10.
        QCOMPARE(avisos->text(),
                 QStringLiteral("La tipografía mide 10 puntos de alto y el cartel 7: se tomaron "
                                "sus filas 2 a 8, contadas desde arriba, y se quitaron 1 fila de "
                                "arriba y 2 de abajo."));
        // An outline font from the system's font folders; outline fonts raise no row warning.
        d.abrir(QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"));
        QVERIFY(!avisos->isVisible());
        auto *proposed = d.findChild<TiraFuente *>(QStringLiteral("tiraPropuestas"));
        const int letraI = int(mdlArchivos::caracteresEditables().indexOf(QStringLiteral("I")));
        QCOMPARE(proposed->glifo(letraI), std::optional(shared::Glifo{127}));
        // Unchecked, the whole letter fits: the "I" is shorter.
        mayusculas->click();
        const auto i = proposed->glifo(letraI);
        QVERIFY(i && (*i)[0] != 0 && (*i)[0] != 127);
    }

    // The strip follows the work file through stores, changes written by other programs, removal
    // and re-creation.
    void stripFollowsTheFile()
    {
        QVERIFY(
            writeFont(font(QStringLiteral("f.ffg")), {{QStringLiteral("A"), kCapitalAColumns}}));
        open();
        chooseFile(QStringLiteral("f.ffg"));
        // A store shows at once.
        choose(QStringLiteral("b"));
        draw({"#", "#"});
        click(QStringLiteral("cmdGrabar"));
        // Two dots in column 1, rows 1 and 2: value 1 + 2 = 3.
        QCOMPARE(strip()->glifo(indexOf(QStringLiteral("b"))), std::optional(shared::Glifo{3}));
        QCOMPARE(strip()->presentes(), 2);
        // Another program's change shows without a click, and so does a removal.
        QVERIFY(writeFont(font(QStringLiteral("f.ffg")), {{QStringLiteral("z"), {64}}}));
        QTRY_COMPARE(strip()->glifo(indexOf(QStringLiteral("z"))),
                     std::optional(shared::Glifo{64}));
        QCOMPARE(strip()->presentes(), 1);
        // Removing the file empties the strip once the change is seen.
        QVERIFY(QFile::remove(font(QStringLiteral("f.ffg"))));
        QTRY_COMPARE(strip()->presentes(), 0);
        // Made again by "Crear" and written from outside: the strip follows the new file.
        click(QStringLiteral("cmdCrear"));
        QVERIFY(QFileInfo::exists(font(QStringLiteral("f.ffg"))));
        QVERIFY(writeFont(font(QStringLiteral("f.ffg")), {{QStringLiteral("y"), {1}}}));
        QTRY_COMPARE(strip()->presentes(), 1);
        QCOMPARE(strip()->glifo(indexOf(QStringLiteral("y"))), std::optional(shared::Glifo{1}));
        QVERIFY(m_boxes->calls.isEmpty());
    }

    // Which sequences leave a drawing that closing must ask about. The rows show the question
    // depends on the grid's content, not its history: clicking a cell twice asks nothing, while
    // undoing a read done over a drawing brings that drawing back and asks.
    void closingAsksForAnUnsavedDrawing_data()
    {
        // Steps, one after the other: "clic" and "clic2" click cells (1,1) and (2,2); "A" and
        // "b" choose a character ("A" is in the work file, "b" is not); "crear" makes a new font
        // file; "noSobrescribir" answers No to the next overwrite question; any other step is the
        // button of that name.
        QTest::addColumn<QString>("steps");
        QTest::addColumn<bool>("asks");
        QTest::addColumn<MsgBoxResult>("answer");
        QTest::addColumn<bool>("closed");
        const auto row = [](const char *name, const char *steps, bool asks, MsgBoxResult answer,
                            bool closed) {
            QTest::newRow(name) << QString::fromLatin1(steps) << asks << answer << closed;
        };
        const MsgBoxResult si = MsgBoxResult::Yes;
        const MsgBoxResult no = MsgBoxResult::No;
        // Nothing done: closes with no question.
        row("nothing done", "", false, no, true);
        row("a cell, Sí", "clic", true, si, true);
        row("a cell, No", "clic", true, no, false);
        row("a cell clicked twice", "clic clic", false, no, true);
        row("a cell undone", "clic cmdDeshacer", false, no, true);
        // Redone, the dot is back and unsaved again.
        row("a cell undone and redone", "clic cmdDeshacer cmdRehacer", true, no, false);
        row("fill", "cmdLlenar", true, no, false);
        // Shifting or rotating a blank grid leaves it blank, so there is nothing to keep.
        row("a transform of the blank grid", "cmdDer cmdRotarIzq", false, no, true);
        row("a character chosen", "A b", false, no, true);
        row("read", "A cmdLeer", false, no, true);
        row("read and shifted", "A cmdLeer cmdDer", true, no, false);
        row("read, shifted and back", "A cmdLeer cmdDer cmdIzq", false, no, true);
        row("read over a drawing, undone", "clic A cmdLeer cmdDeshacer", true, si, true);
        row("read and cleared", "A cmdLeer cmdBorrar", false, no, true);
        // "b" is absent from f.ffg, so it is stored without a question and the drawing counts as
        // saved.
        row("stored", "b clic cmdGrabar", false, no, true);
        row("stored, then a cell", "b clic cmdGrabar clic2", true, no, false);
        row("stored, then a cell undone", "b clic cmdGrabar clic2 cmdDeshacer", false, no, true);
        // The store fails for want of a character, so the drawing is still unsaved.
        row("store without a character", "clic cmdGrabar", true, no, false);
        // The queued No refuses the overwrite of "A"; the drawing was never stored.
        row("overwrite refused", "A clic noSobrescribir cmdGrabar", true, no, false);
        row("a new font made", "clic crear", true, no, false);
    }
    void closingAsksForAnUnsavedDrawing()
    {
        QFETCH(QString, steps);
        QFETCH(bool, asks);
        QFETCH(MsgBoxResult, answer);
        QFETCH(bool, closed);
        QVERIFY(writeBytes(font(QStringLiteral("f.ffg")), kCapitalARecord));
        open();
        typeName(QStringLiteral("f.ffg"));
        // Steps run in the order written; empty parts from extra spaces are skipped.
        for (const QString &step : steps.split(u' ', Qt::SkipEmptyParts)) {
            if (step == u"clic")
                clickCell(1, 1);
            else if (step == u"clic2")
                clickCell(2, 2);
            else if (step == u"A" || step == u"b")
                choose(step);
            else if (step == u"crear") {
                typeName(QStringLiteral("nueva"));
                click(QStringLiteral("cmdCrear"));
                QVERIFY(QFileInfo::exists(font(QStringLiteral("nueva.ffg"))));
            } else if (step == u"noSobrescribir")
                m_boxes->answer(MsgBoxResult::No);
            else
                click(step);
        }
        // Prompts raised by the steps are kept aside, then cleared so only a closing question can
        // be recorded.
        const QStringList before = m_boxes->prompts();
        m_boxes->clear();
        m_boxes->answer(answer);

        // close() reports false when the user keeps the drawing with No, and the window stays
        // visible.
        QCOMPARE(m_w->close(), closed);
        QCOMPARE(m_w->isVisible(), !closed);
        if (asks) {
            QCOMPARE(m_boxes->calls.size(), 1);
            const shared::MsgBoxCall &call = m_boxes->calls[0];
            QCOMPARE(
                call.prompt,
                QStringLiteral("El dibujo no se grabó en la fuente. ¿Desea salir igualmente?"));
            QCOMPARE(call.title, QStringLiteral("Glifora"));
            QCOMPARE(call.buttons, shared::MsgBoxButtons::YesNo);
            // Enter keeps the drawing.
            QCOMPARE(call.defaultButton, MsgBoxResult::No);
        } else {
            QVERIFY2(m_boxes->calls.isEmpty(), qPrintable(m_boxes->prompts().join(u'|')));
        }
        // The steps showed only the messages they were meant to.
        const bool sinCaracter = steps.startsWith(u"clic cmdGrabar");
        QCOMPARE(before.contains(QStringLiteral("Seleccione un caracter de la lista.")),
                 sinCaracter);
        if (!closed) {
            // The window still works: the drawing is there to be stored, and then it closes.
            const GlyphGrid dibujo = m_w->grid();
            // "z" is not in f.ffg, so the store appends it with no question and the drawing counts
            // as saved.
            choose(QStringLiteral("z"));
            click(QStringLiteral("cmdGrabar"));
            QCOMPARE(m_w->grid(), dibujo);
            m_boxes->clear();
            // After the store, closing goes through with no question.
            QVERIFY(m_w->close());
            QVERIFY(m_boxes->calls.isEmpty());
        }
    }

    // The window grows with its size: the grid, its dots and the strip scale up, other controls
    // keep their size, and shrinking back restores the layout exactly.
    void growsWithTheWindow()
    {
        QVERIFY(writeBytes(font(QStringLiteral("f.ffg")), kCapitalARecord));
        open();
        chooseFile(QStringLiteral("f.ffg"));
        // The laid-out size, which the window opens at as far as its screen has room; on a
        // smaller screen (the test's screen is narrower) the controls scroll.
        const QSize minimo = m_w->sizeHint();
        const QRect libre = m_w->screen()->availableGeometry();
        QVERIFY(libre.contains(m_w->frameGeometry()));
        auto *desplazable = ctl<QScrollArea>(QStringLiteral("desplazable"));
        // The window opens narrower than its laid-out width only when the screen is too narrow,
        // and only then can the area scroll sideways.
        QCOMPARE(m_w->width() < minimo.width(), minimo.width() > libre.width());
        QCOMPARE(desplazable->horizontalScrollBar()->maximum() > 0, m_w->width() < minimo.width());
        m_w->resize(minimo);
        QTRY_COMPARE(m_w->size(), minimo);
        QCOMPARE(desplazable->horizontalScrollBar()->maximum(), 0);
        QCOMPARE(desplazable->verticalScrollBar()->maximum(), 0);
        // Small enough for a 1366 by 768 screen with its panels, at any scale that leaves it
        // 1366 by 768 logical pixels.
        QVERIFY(minimo.width() <= 1366 && minimo.height() <= 768 - 60);
        QWidget *area = ctl(QStringLiteral("cliente"));
        QCOMPARE(area->size(), minimo);
        const auto children = area->findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
        // Every direct child's geometry at the laid-out size, compared after growing and after
        // shrinking back.
        QHash<QWidget *, QRect> laidOut;
        for (QWidget *w : children)
            laidOut[w] = w->geometry();
        const auto indicator = [](QCheckBox *cb) {
            QStyleOptionButton opt;
            opt.initFrom(cb);
            return cb->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &opt, cb).size();
        };
        const QSize dot = indicator(cell(1, 1));
        const QSize stripCell = strip()->celda(0).size();

        m_w->resize(minimo + QSize(500, 300));
        QTRY_COMPARE(m_w->size(), minimo + QSize(500, 300));
        // The grid is larger, on an even pitch, and its dots with it.
        const int pitch = cell(1, 2)->x() - cell(1, 1)->x();
        QVERIFY2(pitch > 16, qPrintable(QString::number(pitch)));
        QCOMPARE(cell(2, 1)->y() - cell(1, 1)->y(), pitch);
        // Cell (7,10) lies nine pitches right and six pitches down from (1,1).
        QCOMPARE(cell(7, 10)->pos(), cell(1, 1)->pos() + QPoint(9 * pitch, 6 * pitch));
        QVERIFY(cell(1, 1)->width() > laidOut[cell(1, 1)].width());
        QCOMPARE(cell(1, 1)->width(), cell(1, 1)->height());
        const QSize bigDot = indicator(cell(1, 1));
        // The check indicator grows with its cell, by more than ten pixels, but never beyond it.
        QVERIFY(bigDot.width() > dot.width() + 10);
        QVERIFY(bigDot.width() <= cell(1, 1)->width());
        // So is the strip, and each of its cells.
        QVERIFY(strip()->width() > laidOut[strip()].width() + 100);
        QVERIFY(strip()->height() > laidOut[strip()].height() + 200);
        QVERIFY(strip()->celda(0).width() > stripCell.width());
        QVERIFY(strip()->celda(0).height() > stripCell.height());
        QVERIFY(strip()->rect().contains(strip()->celda(120)));
        // The strip still draws the present A's lit dots after growing.
        QCOMPARE(look(strip(), indexOf(QStringLiteral("A"))).brightest >= 0xf0, true);
        // Clicking a dot of the larger grid still draws.
        clickCell(4, 6);
        QCOMPARE(m_w->grid(), drawn({"", "", "", ".....#"}));

        const QRect grid = cell(1, 1)->geometry().united(cell(7, 10)->geometry());
        for (QWidget *w : children) {
            const QString name = w->objectName();
            QVERIFY2(area->rect().contains(w->geometry()), qPrintable(name));
            if (name.startsWith(u"chk"))
                continue;
            // Every other control keeps its size, but the rules, the work-file field, the strip
            // and its caption, which grow.
            if (!QStringList{"Line1", "Line2", "txtArch", "tiraFuente", "lblTira"}.contains(name))
                QVERIFY2(w->size() == laidOut[w].size(), qPrintable(name));
            if (!name.startsWith(u"Line"))
                QVERIFY2(!w->geometry().intersects(grid), qPrintable(name));
            // (The character's label and list touch by a pixel in the layout itself.)
            for (QWidget *other : children) {
                if (other != w && !other->objectName().startsWith(u"chk") &&
                    !laidOut[w].intersects(laidOut[other]))
                    QVERIFY2(!w->geometry().intersects(other->geometry()),
                             qPrintable(name + u' ' + other->objectName()));
            }
        }
        // The buttons stay beside the grid: the transforms right of it at its top, the lower
        // mirror ending level with its bottom; the grid stays between the two rules.
        QCOMPARE(ctl(QStringLiteral("cmdRotarIzq"))->x() - grid.right(),
                 laidOut[ctl(QStringLiteral("cmdRotarIzq"))].x() - laidOut[cell(1, 10)].right());
        QCOMPARE(ctl(QStringLiteral("cmdRotarIzq"))->y(), grid.top());
        QCOMPARE(ctl(QStringLiteral("cmdReflejoV"))->geometry().bottom(), grid.bottom());
        QVERIFY(grid.top() > ctl(QStringLiteral("Line1"))->y());
        QVERIFY(grid.bottom() < ctl(QStringLiteral("Line2"))->y());
        // QRect's right and bottom are inclusive, so an edge at width - 9 leaves eight free pixels
        // inside the area.
        QCOMPARE(ctl(QStringLiteral("tiraFuente"))->geometry().right(), area->width() - 9);
        QCOMPARE(ctl(QStringLiteral("tiraFuente"))->geometry().bottom(), area->height() - 9);

        // Back at its smallest, everything is where it was.
        m_w->resize(minimo);
        QTRY_COMPARE(m_w->size(), minimo);
        // Back at the laid-out size, every control returns to exactly where it was.
        for (QWidget *w : children)
            QVERIFY2(w->geometry() == laidOut[w], qPrintable(w->objectName()));
        QCOMPARE(indicator(cell(1, 1)), dot);
        QCOMPARE(strip()->celda(0).size(), stripCell);
    }

    // The arrow icons follow the palette: dark blue on the light one, light blue on a dark one,
    // switching while the window runs.
    void readableOnADarkPalette()
    {
        const QPalette light = QApplication::palette();
        open();
        const auto arrows = {"cmdRotarIzq", "cmdArr", "cmdRotarDer", "cmdIzq", "cmdAba", "cmdDer"};
        // The arrow's ink: the colour of its most opaque pixel.
        const auto ink = [this](const char *name) {
            auto *b = ctl<QPushButton>(QString::fromLatin1(name));
            const QImage image = b->icon().pixmap(b->iconSize()).toImage();
            QColor best(Qt::transparent);
            for (int y = 0; y < image.height(); ++y) {
                for (int x = 0; x < image.width(); ++x) {
                    const QColor c = image.pixelColor(x, y);
                    if (c.alpha() > best.alpha())
                        best = c;
                }
            }
            return best;
        };
        // Every arrow uses the same ink on the light palette.
        for (const char *name : arrows)
            QCOMPARE(ink(name), QColor(28, 78, 150));

        QPalette dark = light;
        // The same colours for all three groups, so the focus and enabled state of a button do not
        // matter.
        for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
            dark.setColor(group, QPalette::Window, QColor(0x35, 0x35, 0x35));
            dark.setColor(group, QPalette::Button, QColor(0x35, 0x35, 0x35));
            dark.setColor(group, QPalette::Base, QColor(0x23, 0x23, 0x23));
            for (const auto role : {QPalette::WindowText, QPalette::ButtonText, QPalette::Text})
                dark.setColor(group, role, QColor(0xe6, 0xe6, 0xe6));
        }
        // A desktop that turns dark while the program runs.
        QApplication::setPalette(dark);
        // Polled because the new palette reaches the buttons through events.
        QTRY_VERIFY(ink("cmdArr") != QColor(28, 78, 150));
        for (const char *name : arrows) {
            const QColor c = ink(name);
            // Light on the dark button, and still blue.
            QVERIFY2(c.lightnessF() > 0.6, name);
            // Hue between 200 and 230 degrees: still blue, lighter, and fully opaque.
            QVERIFY2(c.hslHue() >= 200 && c.hslHue() <= 230, name);
            QCOMPARE(c.alpha(), 255);
        }
        // Back to the light palette, so the following tests start from it.
        QApplication::setPalette(light);
        QTRY_COMPARE(ink("cmdArr"), QColor(28, 78, 150));
        for (const char *name : arrows)
            QCOMPARE(ink(name), QColor(28, 78, 150));
    }

    // Picking a font through the file list's handler before the window is shown; bytes "-" means
    // no file is written at all.
    void openingAFontBeforeTheWindowShows_data()
    {
        QTest::addColumn<QByteArray>("bytes"); // the font file ("-": there is none)
        QTest::addColumn<QString>("prompt");
        QTest::newRow("a font") << kCapitalARecord << "";
        QTest::newRow("an empty font") << QByteArray() << "";
        QTest::newRow("not a font") << fromHex("03 00") + QByteArray(22, '\0')
                                    << "Error: El archivo no tiene el formato adecuado.";
        QTest::newRow("missing") << QByteArray("-")
                                 << "No se puede leer el archivo \"%1/f.ffg\": no existe.";
    }
    void openingAFontBeforeTheWindowShows()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, prompt);
        // The "missing" row writes nothing, so f.ffg does not exist.
        if (bytes != "-")
            QVERIFY(writeBytes(font(QStringLiteral("f.ffg")), bytes));
        // A second file, so the list is never empty.
        QVERIFY(writeBytes(font(QStringLiteral("e.ffg")), {}));
        m_w = std::make_unique<frmPrincipal>(m_work->path());
        // Called directly, as a click on the list would, while the window is still hidden.
        m_w->filArchivos_Click(QStringLiteral("f.ffg"));
        QVERIFY(!m_w->isVisible());
        const bool accepted = prompt.isEmpty();
        // A refused file raises exactly one box, even with the window hidden.
        QCOMPARE(m_boxes->prompts(),
                 accepted ? QStringList()
                          : QStringList{prompt.contains(u'%') ? prompt.arg(fonts()) : prompt});
        QCOMPARE(workFile(), accepted ? QStringLiteral("f.ffg") : QString());
        // The strip follows the file's full path only when the file was accepted.
        QCOMPARE(strip()->archivo(), accepted ? font(QStringLiteral("f.ffg")) : QString());
        auto *list = ctl<shared::FileListBox>(QStringLiteral("filArchivos"));
        QCOMPARE(list->currentItem() ? list->currentItem()->text() : QString(),
                 accepted ? QStringLiteral("f.ffg") : QString());

        m_w->show();
        QApplication::setActiveWindow(m_w.get());
        QVERIFY(QTest::qWaitForWindowActive(m_w.get()));
        // Showing after the choice still puts focus on the first cell.
        QCOMPARE(QApplication::focusWidget(), cell(1, 1));
        QCOMPARE(workFile(), accepted ? QStringLiteral("f.ffg") : QString());
        // Only the one-record font has a character to show: the empty font and the refused ones
        // show none.
        QCOMPARE(strip()->presentes(), bytes == kCapitalARecord ? 1 : 0);
        if (bytes == kCapitalARecord) {
            choose(QStringLiteral("A"));
            click(QStringLiteral("cmdLeer"));
            QCOMPARE(m_w->grid(), drawn(kCapitalA));
        }
        // The box raised before showing is the only one; showing raises no other.
        QCOMPARE(m_boxes->calls.size(), accepted ? 0 : 1);
    }
};

// Runs every private slot of the test class in turn inside an application object; the .moc include
// is needed because both classes in this file declare Q_OBJECT.
QTEST_MAIN(TestFrmPrincipal)
#include "test_frmprincipal.moc"
