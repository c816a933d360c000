#pragma once

#include "glyph/core/GlyphGrid.h"
#include "glyph/core/Historial.h"
#include "glyph/core/mdlArchivos.h"

#include <QWidget>

#include <array>

class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;

namespace shared
{
class FileListBox;
}

namespace glyph
{

class TiraFuente;

/// The font editor's only window: the 7 by 10 dot grid, the transforms, the character list
/// and the work file in the font folder `tipografias` of the working folder. Beside them, the
/// buttons that undo and redo changes of the drawing and the strip of the work file's characters.
class frmPrincipal : public QWidget
{
    Q_OBJECT
public:
    /// `carpetaTrabajo` is the folder the program resolves its folders against (the current
    /// directory at start).
    explicit frmPrincipal(const QString &carpetaTrabajo, QWidget *parent = nullptr);

    /// The glyph on the grid's check boxes, the only copy of it.
    GlyphGrid grid() const;
    QString carpetaFuentes() const { return m_carpetaFuentes; }

    // Event handlers.
    void txtArch_LostFocus();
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
    void cmdDeshacer_Click();
    void cmdRehacer_Click();
    void tiraFuente_Click(int indice);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void crearControles();
    void ordenTeclado();
    void conectar();
    void Form_Load();

    /// Runs one change of the drawing and keeps it in the history when it changed the grid.
    template <typename F> void cambiarDibujo(F cambio);
    void chk_Click(int r, int c);
    /// Enables the undo and redo buttons from the history: the one place that does.
    void actualizarControles();
    void seguirArchivo();
    void rotularTira();

    void cambiar(qint16 valor);
    void setGrid(const GlyphGrid &grid);
    /// Tells the user how an operation on the work file ended: its message, then the focus back
    /// to the work-file field when the name is what stopped it. The one place that does.
    void mostrarResultado(mdlArchivos::Resultado resultado, const QString &nombre = {},
                          const QString &caracter = {});
    QString caracterElegido() const;

    QString m_carpetaTrabajo;
    QString m_carpetaFuentes;
    bool m_enReglaNombre = false;
    Historial m_historial;

    QLabel *Image1;
    QPushButton *cmdAyuda;
    QFrame *Line1;
    QLabel *lblCarac;
    QComboBox *cboCarac;
    QPushButton *cmdLeer;
    QPushButton *cmdGrabar;
    std::array<std::array<QCheckBox *, Cols>, Rows> chk{}; ///< chk[r-1][c-1] is chkR_C
    QPushButton *cmdRotarIzq;
    QPushButton *cmdArr;
    QPushButton *cmdRotarDer;
    QPushButton *cmdIzq;
    QPushButton *cmdAba;
    QPushButton *cmdDer;
    QPushButton *cmdBorrar;
    QPushButton *cmdLlenar;
    QPushButton *cmdReflejoH;
    QPushButton *cmdReflejoV;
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
