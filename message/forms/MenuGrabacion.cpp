/*
 * Runs the recordings started from the menus. grabar shows a request's warnings and records its
 * plan, and turnero asks for confirmation and records a turnero plan. Both go through grabarPlan,
 * which waits for the Grabador to finish. When the port is missing or lost and a virtual sign can
 * be started, the status window offers to start it and record the same plan again.
 */
#include "message/forms/MenuGrabacion.h"

#include "message/core/Documento.h"
#include "recording/core/Grabador.h"
#include "recording/core/InicioCartelVirtual.h"
#include "recording/core/Turnero.h"
#include "recording/forms/frmGraba.h"
#include "shared/forms/MsgBox.h"

#include <QWidget>

namespace message
{

using shared::MsgBox;
using shared::MsgBoxButtons;
using shared::MsgBoxResult;

// Grabador and InicioCartelVirtual are children of this object, and frmGraba is a child of the
// window, so Qt deletes them all.
MenuGrabacion::MenuGrabacion(const QString &carpetaTrabajo, QWidget *ventana)
    : QObject(ventana), m_ventana(ventana), m_frmGraba(new recording::frmGraba(ventana)),
      m_grabador(new recording::Grabador(carpetaTrabajo, this)),
      m_cartelVirtual(new recording::InicioCartelVirtual(
          recording::InicioCartelVirtual::ordenDelEntorno(), this))
{
    // Ties the recorder to the status window before any recording can run.
    m_grabador->mostrarEn(*m_frmGraba);
}

bool MenuGrabacion::grabar(const PedidoGrabacion &pedido, const QString &puerto)
{
    // Warnings are shown even when a plan follows; a request with no plan is refused after them.
    for (const QString &aviso : pedido.avisos)
        MsgBox(m_ventana, aviso);
    if (!pedido.plan)
        return false;
    grabarPlan(*pedido.plan, puerto);
    return true;
}

void MenuGrabacion::grabarPlan(const sign::Plan &plan, const QString &puerto)
{
    using recording::Causa;
    const recording::Resultado r = m_grabador->grabarYEsperar(plan, puerto);
    // Only a missing or lost port leads to the offer; any other outcome, success included, ends
    // here.
    const bool sinPuerto = r.causa == Causa::PuertoInexistente || r.causa == Causa::LineaPerdida;
    if (!sinPuerto || !m_cartelVirtual->disponible())
        return;
    // The lambda copies plan and puerto for the retry. It calls grabarPlan again, which can make
    // the offer once more if the port is still missing; a port text that is not a number gives
    // toInt 0.
    m_frmGraba->ofrecerCartelVirtual([this, plan, puerto] {
        QString motivo;
        if (!m_cartelVirtual->iniciar(puerto.toInt(), &motivo)) {
            MsgBox(m_frmGraba, QStringLiteral("No se pudo iniciar el cartel virtual: ") + motivo +
                                   QLatin1Char('.'));
            return;
        }
        grabarPlan(plan, puerto);
    });
}

void MenuGrabacion::turnero(int estilo, const QString &puerto)
{
    if (MsgBox(m_ventana,
               QStringLiteral("Se está por hacer una grabación de turnero.") + QLatin1Char('\n') +
                   QStringLiteral("Desea continuar?"),
               MsgBoxButtons::YesNo, QStringLiteral("Grabación de turnero")) == MsgBoxResult::No)
        return;
    grabarPlan(recording::planTurnero(estilo), puerto);
}

} // namespace message
