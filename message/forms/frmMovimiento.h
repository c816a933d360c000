#pragma once

#include "message/core/Planes.h"
#include "sign/core/Reproduccion.h"

#include <QByteArray>
#include <QList>
#include <QTimer>
#include <QWidget>

#include <functional>

class QComboBox;
class QLabel;
class QPushButton;

namespace shared
{
class PantallaCartel;
}

namespace message
{

/// "Ver en movimiento": the message's pass played on the sign's face, again and again, as the
/// virtual sign plays what a total recording leaves in it (sign::reproducir), as far as the
/// sign holds it; a line under the display says what was left out. The window can
/// pause, step one still, go back to the start, show the display at another width and ask for
/// the pass to be saved as an animated picture. It plays only while it is shown.
class frmMovimiento : public QWidget
{
    Q_OBJECT
public:
    /// `datos` gives what the sign holds of the message now after a total recording
    /// (datosQueCaben). The window is created hidden, over `principal`, and takes no input from
    /// it.
    frmMovimiento(std::function<DatosQueCaben()> datos, QWidget *principal);

    /// The widths the display can take, in columns; the virtual sign's own first.
    static QList<int> anchos();

    /// The message changed: its pass is worked out again once the events at hand have been
    /// handled (or when the window is shown next) and, when it moves differently, plays from
    /// its start.
    void mensajeCambiado();

    /// The stills of the pass shown, and which of them is on the display.
    const QList<sign::Cuadro> &cuadros() const { return m_cuadros; }
    int cuadro() const { return m_cuadro; }
    int ancho() const;
    bool enPausa() const { return m_enPausa; }
    /// Whether the pass never lights a dot: an empty message, or one whose paragraphs are all
    /// ignored.
    bool vacio() const { return m_vacio; }

    // Event handlers.
    void cmdPausa_Click();
    void cmdPaso_Click();
    void cmdReiniciar_Click();
    void cboAncho_Click();

Q_SIGNALS:
    /// "Guardar animación..." was pressed: the pass, at the width shown, is to be saved.
    void guardarPedido();

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    /// Works the pass out again when the message or the width changed since it was.
    void actualizar();
    /// Puts still `n` on the display and, while playing, starts its time.
    void mostrarCuadro(int n);
    void siguienteCuadro();
    void mostrarPosicion();
    void aplicarEstado();
    void ajustarTamano();

    std::function<DatosQueCaben()> m_datos;
    QList<sign::Cuadro> m_cuadros;
    QList<qint64> m_inicios; ///< when each still starts, in ms from the start of the pass
    qint64 m_duracion = 0;
    int m_cuadro = 0;
    bool m_enPausa = false;
    bool m_vacio = true;
    bool m_desactualizado = true; ///< the message changed since its pass was worked out
    bool m_programado = false;    ///< an update waits for the events at hand
    QTimer m_reloj;

    shared::PantallaCartel *pantalla;
    QLabel *lblAviso;
    QLabel *lblRecorte; ///< what the sign cannot hold; hidden when it holds the whole message
    QLabel *lblPosicion;
    QPushButton *cmdPausa;
    QPushButton *cmdPaso;
    QPushButton *cmdReiniciar;
    QLabel *lblAncho;
    QComboBox *cboAncho;
    QPushButton *cmdGuardar;
    QPushButton *cmdCerrar;
};

} // namespace message
