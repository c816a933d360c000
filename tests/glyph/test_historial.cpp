/*
 * Tests HistorialDibujo, built on a Dibujo, whose undo and redo set the drawing's grid back or
 * forward. Each change goes through cambio(): it sets the new grid and records it, and the tests
 * then walk undo and redo while checking the grid, index() and count(). The tests cover the order
 * of steps, a change that leaves the grid unchanged, a new change dropping the redo steps, and the
 * limits on how many steps are kept.
 */
#include "glyph/core/Dibujo.h"
#include "glyph/forms/HistorialDibujo.h"
#include "tests/glyph/Grillas.h"

#include <QtTest>

using namespace glyph;

namespace
{

/// The drawing changed to `grid`, and the change recorded; whether it made a step.
bool cambio(Dibujo &dibujo, HistorialDibujo &historial, const GlyphGrid &grid)
{
    // The grid is read before setGrid because registrar is handed the state before the change.
    // When the grid set equals it, registrar returns false and adds no step, as the second test
    // shows.
    const GlyphGrid antes = dibujo.grid();
    dibujo.setGrid(grid);
    return historial.registrar(antes);
}

} // namespace

class TestHistorial : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void historyUndoesAndRedoesInOrder()
    {
        // Four drawings made one after the other: g[0] -> g[1] -> g[2] -> g[3].
        const QList<GlyphGrid> g = {GlyphGrid(), drawn({"#"}), drawn({"#", ".#"}),
                                    GlyphGrid::filled(true)};
        Dibujo dibujo;
        HistorialDibujo h(dibujo);
        QVERIFY(!h.canUndo() && !h.canRedo());
        // The loop starts at 1 because g[0] is what the new drawing holds, as the undos back to it
        // confirm. That leaves three recorded steps.
        for (int i = 1; i < g.size(); ++i)
            QVERIFY(cambio(dibujo, h, g[i]));
        QCOMPARE(dibujo.grid(), g[3]);
        for (int i = 2; i >= 0; --i) {
            h.undo();
            QCOMPARE(dibujo.grid(), g[i]);
        }
        QVERIFY(!h.canUndo());
        // An undo with nothing left to undo leaves the grid as it is. The three steps remain for
        // redo, which is what count() minus index() measures.
        h.undo();
        QCOMPARE(dibujo.grid(), g[0]);
        QCOMPARE(h.count() - h.index(), 3);
        for (int i = 1; i <= 3; ++i) {
            h.redo();
            QCOMPARE(dibujo.grid(), g[i]);
        }
        QVERIFY(!h.canRedo());
        h.redo();
        QCOMPARE(dibujo.grid(), g[3]);
        // After the three redos index() is back at 3, and the extra redo changed nothing.
        QCOMPARE(h.index(), 3);
    }

    void historyNewChangeDropsRedoAndSameGridAddsNoStep()
    {
        const GlyphGrid a, b = drawn({"#"}), c = drawn({"", "#"});
        Dibujo dibujo;
        HistorialDibujo h(dibujo);
        cambio(dibujo, h, b);
        cambio(dibujo, h, c);
        h.undo();
        QCOMPARE(dibujo.grid(), b);
        // A change that leaves the grid as it was is no step: the redo step stays.
        QVERIFY(!cambio(dibujo, h, b));
        QCOMPARE(h.index(), 1);
        QCOMPARE(h.count() - h.index(), 1);
        // A real change drops it.
        QVERIFY(cambio(dibujo, h, a));
        QVERIFY(!h.canRedo());
        h.redo();
        QCOMPARE(dibujo.grid(), a);
        h.undo();
        QCOMPARE(dibujo.grid(), b);
        h.undo();
        QCOMPARE(dibujo.grid(), a);
        QVERIFY(!h.canUndo());
    }

    void historyKeepsTheLatestSteps()
    {
        Dibujo dibujo;
        HistorialDibujo h(dibujo);
        // With a limit of 3, only the last three of the five changes below stay, so index() stops
        // at 3.
        h.setUndoLimit(3);
        QList<GlyphGrid> g;
        for (int i = 0; i <= 5; ++i)
            g << randomGrid(100 + i);
        dibujo.setGrid(g[0]);
        for (int i = 1; i <= 5; ++i)
            cambio(dibujo, h, g[i]);
        QCOMPARE(h.index(), 3);
        for (int i = 4; i >= 2; --i) {
            h.undo();
            QCOMPARE(dibujo.grid(), g[i]);
        }
        QVERIFY(!h.canUndo()); // the two oldest steps are forgotten
        // A new history on the same drawing starts with no steps, whatever grid the drawing holds.
        QCOMPARE(HistorialDibujo(dibujo).index(), 0);
        HistorialDibujo largo(dibujo);
        // The filled and empty grids alternate, so each of the 250 calls is a real change. index()
        // is then held at Limite, which is 200.
        for (int i = 0; i < 250; ++i)
            cambio(dibujo, largo, GlyphGrid::filled(i % 2 == 0));
        QCOMPARE(largo.index(), HistorialDibujo::Limite);
        QCOMPARE(HistorialDibujo::Limite, 200);
    }
};

QTEST_GUILESS_MAIN(TestHistorial)
#include "test_historial.moc"
