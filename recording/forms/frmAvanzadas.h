#pragma once

#include <QWidget>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace recording
{

/// "Opciones Avanzadas": the COM port of the recordings, the width of a space and whether the
/// paragraphs are recorded joined. Created hidden with the main window as its parent; while it
/// is shown the main window takes no input. It holds no message: it shows the space width and
/// the joined flag it is given, and tells through its signals what the user changed.
class frmAvanzadas : public QWidget
{
    Q_OBJECT
public:
    frmAvanzadas(const QString &carpetaTrabajo, QWidget *principal);

    /// Fills the port list with the COM numbers that can be opened; returns how many.
    int FindPorts();
    /// The devices the last search left out because this user may not open them.
    QStringList puertosSinPermiso() const { return m_sinPermiso; }
    /// Chooses the highest port of the list.
    void seleccionarUltimoPuerto();
    /// The chosen COM number, 0 when the list is empty.
    int puerto() const;
    /// The port list's text, as the recordings name the port.
    QString puertoTexto() const;

    /// Shows the space width as `texto` (a message file may write 3 as 3.0) and the joined
    /// flag. Neither is a change of the user's: no signal follows.
    void setEspacio(const QString &texto);
    void setUnidos(int valor);

    /// Shows the window; the main window takes no input until "Cerrar".
    void mostrar();

    // Event handlers.
    void cmdActualizar_Click();
    void cmdParEspaMas_Click();
    void cmdParEspaMenos_Click();
    void cmdCerrar_Click();

Q_SIGNALS:
    /// The user changed the width of a space with its buttons: `texto` as the box shows it.
    void espacioCambiado(const QString &texto, int columnas);
    /// The user joined (1) or parted (0) the paragraphs.
    void unidosCambiado(int unidos);

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void mostrarDispositivo();
    void cambiarEspacio(int columnas);

    QString m_carpetaTrabajo;
    QStringList m_sinPermiso;

    QGroupBox *fraPuerto;
    QLabel *lblNumCom;
    QComboBox *cboPuertoCom;
    QPushButton *cmdActualizar;
    QLabel *lblDispositivo;
    QGroupBox *fraParrafos;
    QLabel *lblParEspacio;
    QLineEdit *txtParEspacio;
    QPushButton *cmdParEspaMas;
    QPushButton *cmdParEspaMenos;
    QCheckBox *chkParUnidos;
    QPushButton *cmdCerrar;
};

} // namespace recording
