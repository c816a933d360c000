#pragma once

#include <QObject>
#include <QString>

class QWidget;

namespace recording
{
class Grabador;
class frmGraba;
class InicioCartelVirtual;
} // namespace recording

namespace sign
{
struct Plan;
} // namespace sign

namespace message
{

struct PedidoGrabacion;

/// The recordings Pasacor starts from its menus: the recorder (the serial control MSComm1 and
/// the timer Timer1) and its status window, fed with the plans the message gives. When the start
/// script ran the virtual sign beside Pasacor and a recording finds its port gone (the sign was
/// closed), the status window offers to start the sign again and record once more.
class MenuGrabacion : public QObject
{
    Q_OBJECT
public:
    /// Gives the recorder its settings; COM numbers name devices against `carpetaTrabajo`.
    /// The status window is created hidden over `ventana`.
    MenuGrabacion(const QString &carpetaTrabajo, QWidget *ventana);

    recording::Grabador *grabador() const { return m_grabador; }
    recording::frmGraba *estado() const { return m_frmGraba; }

    /// Shows what refuses `pedido`, each in a message box; otherwise records its plan into
    /// COM `puerto` (the port list's text) and returns once the recording has ended. False
    /// when it was refused.
    bool grabar(const PedidoGrabacion &pedido, const QString &puerto);
    /// A turnero recording of `estilo` (1 to 3), after asking whether to go on.
    void turnero(int estilo, const QString &puerto);

private:
    /// Records `plan` into COM `puerto` and returns once it has ended.
    void grabarPlan(const sign::Plan &plan, const QString &puerto);

    QWidget *m_ventana;
    recording::frmGraba *m_frmGraba;
    recording::Grabador *m_grabador;
    recording::InicioCartelVirtual *m_cartelVirtual;
};

} // namespace message
