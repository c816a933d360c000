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
/// is shown the main window takes no input.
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

    int SpaceColumns() const { return m_spaceColumns; }
    /// The space width as its box shows it (a message file may write 3 as 3.0).
    QString espacioTexto() const;
    void setEspacio(const QString &texto, int columnas);
    int unidos() const;
    void setUnidos(int valor);

    /// Shows the window; the main window takes no input until "Cerrar".
    void mostrar();

    // Event handlers.
    void cmdActualizar_Click();
    void cmdParEspaMas_Click();
    void cmdParEspaMenos_Click();
    void cmdCerrar_Click();

Q_SIGNALS:
    /// The width of a space changed (by the buttons or a message read).
    void espacioCambiado();
    /// The paragraphs were joined or parted (by the check box or a message read).
    void unidosCambiado();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void mostrarDispositivo();

    QString m_carpetaTrabajo;
    QStringList m_sinPermiso;
    int m_spaceColumns;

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
