#pragma once

#include "glyph/core/Importacion.h"

#include <QDialog>
#include <QList>
#include <QStringList>

class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSlider;
class QSpinBox;

namespace glyph
{

class TiraFuente;

/// "Importar de una tipografía...": designs for the work file taken from a font of the desktop.
/// The user chooses the font file, sees every proposal in a strip of the editor's characters
/// before anything is stored (those the font lacks empty, those cut to the grid's width marked),
/// chooses which to take (all the font has, those the work file lacks, or a choice of cells) and
/// confirms once, told how many of the work file's designs are replaced. They are stored with
/// the records and order rules of "Grabar".
class frmImportar : public QDialog
{
    Q_OBJECT
public:
    /// Imports into the font file `nombre` of the font folder `carpeta`.
    frmImportar(const QString &carpeta, const QString &nombre, QWidget *parent = nullptr);

    /// Reads the font file `ruta` and shows its proposals (the file chooser ends here too).
    void abrir(const QString &ruta);
    /// The characters stored so far, in their order.
    QStringList guardados() const { return m_guardados; }

    // Event handlers.
    void cmdElegir_Click();
    void cmdImportar_Click();
    void tiraPropuestas_Click(int indice);

private:
    enum class Toma { Todos, Faltan, Elegidos };

    void crearControles();
    /// Reads the font again with the options on the window.
    void renderizar();
    /// Which characters the work file holds, read again.
    void leerArchivo();
    /// The proposals to be taken under the option chosen.
    QList<bool> aTomar() const;
    QList<importacion::Propuesta> elegidas() const;
    /// Shows the summary, the marks of the strip and what "Importar" would store.
    void actualizar();
    Toma toma() const;
    /// A proposal that can be stored: the font has it and it has a lit dot.
    bool utilizable(int indice) const;

    QString m_carpeta;
    QString m_nombre;
    QStringList m_caracteres;
    QString m_ruta;
    importacion::Tipografia m_tipografia;
    QList<bool> m_enArchivo;
    QList<bool> m_elegidos;
    QStringList m_guardados;

    QLineEdit *txtTipografia;
    QPushButton *cmdElegir;
    QLabel *lblDescripcion;
    QLabel *lblAvisos;
    QGroupBox *fraContorno;
    QSlider *sldUmbral;
    QSpinBox *spnUmbral;
    QCheckBox *chkMayusculas;
    TiraFuente *tiraPropuestas;
    QLabel *lblFaltan;
    QLabel *lblCortados;
    QGroupBox *fraTomar;
    QButtonGroup *grpTomar;
    QRadioButton *optTodos;
    QRadioButton *optFaltan;
    QRadioButton *optElegidos;
    QLabel *lblCuenta;
    QPushButton *cmdImportar;
    QPushButton *cmdCancelar;
};

} // namespace glyph
