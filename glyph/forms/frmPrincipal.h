#pragma once

#include "glyph/core/Dibujo.h"
#include "glyph/core/mdlArchivos.h"
#include "glyph/forms/HistorialDibujo.h"
#include "shared/forms/Anclas.h"

#include <QWidget>

#include <array>

class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;

namespace shared
{
class FileListBox;
}

namespace glyph
{

class TiraFuente;

/// The font editor's main window: the 7 by 10 dot grid, a view of the drawing (Dibujo) painted
/// by clicks or by dragging, the transforms, the character list and the work file in the font
/// folder `tipografias` of the working folder. Beside them, the buttons that copy, paste and invert
/// the drawing, that undo and redo its changes, that import designs from a desktop font
/// (frmImportar), and the strip of the work file's characters. It opens at its laid-out size, as
/// far as its screen has room; a larger window gives the grid larger dots and the strip larger
/// cells, a smaller one scrolls the controls.
class frmPrincipal : public QWidget
{
    Q_OBJECT
public:
    /// `carpetaTrabajo` is the folder the program resolves its folders against (the current
    /// directory at start).
    explicit frmPrincipal(const QString &carpetaTrabajo, QWidget *parent = nullptr);

    /// The drawing the grid's check boxes show.
    GlyphGrid grid() const { return m_dibujo.grid(); }
    QString carpetaFuentes() const { return m_carpetaFuentes; }

    // Event handlers.
    void txtArch_LostFocus();
    /// Also the way to open a font named at start (a name inside the font folder), before the
    /// window is shown: the file is checked as a click in the list checks it.
    void filArchivos_Click(const QString &nombre);
    void cmdAyuda_Click();
    void cmdCrear_Click();
    void cmdGrabar_Click();
    void cmdLeer_Click();
    void cmdLlenar_Click();
    void cmdBorrar_Click();
    void cmdArr_Click();
    void cmdAba_Click();
    void cmdIzq_Click();
    void cmdDer_Click();
    void cmdReflejoH_Click();
    void cmdReflejoV_Click();
    void cmdRotarIzq_Click();
    void cmdRotarDer_Click();
    void cmdInvertir_Click();
    void cmdCopiar_Click();
    void cmdPegar_Click();
    void cmdImportar_Click();
    void cmdDeshacer_Click();
    void cmdRehacer_Click();
    void tiraFuente_Click(int indice);
    void tiraFuente_DblClick(int indice);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void crearControles();
    void ordenTeclado();
    void conectar();
    void Form_Load();
    void anclar();
    /// Places the controls for the present size of their area.
    void colocar();
    /// Puts the cells on a pitch of `paso` pixels, with dots to match, `bajar` pixels below
    /// their laid-out place.
    void colocarGrilla(int paso, int bajar);
    /// Draws the arrows of the transform buttons in the ink of the window's palette.
    void pintarFlechas();
    /// Runs one change of the drawing and keeps it in the history when it changed the grid.
    template <typename F> void cambiarDibujo(F cambio);
    void transformar(Dibujo::Transformacion transformacion);
    void chk_Click(int r, int c);
    /// Shows the drawing on the check boxes.
    void mostrarDibujo();

    // Painting with the mouse: a press on a cell turns it over, and every cell the pointer then
    // passes while the button is held takes the value that first cell took. The whole stroke is
    // one change of the drawing. A click is a stroke that never leaves its cell.
    /// Handles the mouse on the grid's cells; whether the event was the stroke's.
    bool trazoDeRaton(QCheckBox *celda, QEvent *event);
    /// The cell under `punto` (in the controls' area): row and column, or (0, 0) off the grid.
    QPoint celdaEn(QPoint punto) const;
    /// Gives every cell on the way from `desde` to `hasta` the stroke's value.
    void pintarHasta(QPoint desde, QPoint hasta);
    /// Ends the stroke under way, if any, and keeps it in the history as one step.
    void terminarTrazo();
    /// Enables the undo and redo buttons from the history: the one place that does.
    void actualizarControles();
    void seguirArchivo();
    void rotularTira();

    void cambiar(qint16 valor);
    /// Tells the user how an operation on the work file ended: its message, then the focus back
    /// to the work-file field when the name is what stopped it. The one place that does.
    void mostrarResultado(mdlArchivos::Resultado resultado, const QString &nombre = {},
                          const QString &caracter = {});
    QString caracterElegido() const;
    /// Asks, when the drawing was changed and not stored, whether to go on with `accion` ("salir")
    /// and lose it; true when there is nothing to lose or the answer is Sí.
    bool dejarDibujo(const QString &accion);
    /// Reads the chosen character into the grid ("Leer"); with `preguntar`, asks first when that
    /// loses a drawing that was not stored.
    void leer(bool preguntar);
    /// Marks the file `nombre` in the file list, as a click on it does.
    void marcarEnLista(const QString &nombre);

    QString m_carpetaTrabajo;
    QString m_carpetaFuentes;
    bool m_enReglaNombre = false;
    Dibujo m_dibujo;
    HistorialDibujo m_historial{m_dibujo};
    /// Controls that follow the window's edges; and those that follow the grid as it grows: the
    /// character list and its buttons, the transform buttons beside the grid, and the mirror
    /// buttons under those.
    shared::Anclas m_anclas;
    shared::Anclas m_anclasCaracter;
    shared::Anclas m_anclasHerramientas;
    shared::Anclas m_anclasEspejos;
    int m_pasoGrilla = 0;
    struct Trazo {
        bool activo = false;
        bool valor = false; ///< what the cells passed become
        GlyphGrid antes;    ///< the drawing before the stroke
        QPoint ultimo;      ///< where the pointer was last, in the controls' area
    };
    Trazo m_trazo;

    /// The controls' area, in a scroll area that the window fills.
    QScrollArea *desplazable = nullptr;
    QWidget *cliente = nullptr;
    QLabel *Image1;
    QPushButton *cmdAyuda;
    QFrame *Line1;
    QLabel *lblCarac;
    QComboBox *cboCarac;
    QPushButton *cmdLeer;
    QPushButton *cmdGrabar;
    std::array<std::array<QCheckBox *, Columnas>, Filas> chk{}; ///< chk[r-1][c-1] is chkR_C
    QPushButton *cmdRotarIzq;
    QPushButton *cmdArr;
    QPushButton *cmdRotarDer;
    QPushButton *cmdIzq;
    QPushButton *cmdAba;
    QPushButton *cmdDer = nullptr;
    QPushButton *cmdBorrar;
    QPushButton *cmdLlenar;
    QPushButton *cmdReflejoH;
    QPushButton *cmdReflejoV;
    QPushButton *cmdCopiar;
    QPushButton *cmdPegar;
    QPushButton *cmdInvertir;
    QPushButton *cmdImportar;
    QFrame *Line2;
    QLabel *lblArch;
    QLineEdit *txtArch;
    QPushButton *cmdCrear;
    shared::FileListBox *filArchivos;
    QLabel *imgPondeco;
    QLabel *lblPondeco;
    QPushButton *cmdDeshacer;
    QPushButton *cmdRehacer;
    QLabel *lblTira;
    TiraFuente *tiraFuente;
};

} // namespace glyph
