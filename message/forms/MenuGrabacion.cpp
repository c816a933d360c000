#include "message/forms/MenuGrabacion.h"

#include "message/core/Documento.h"
#include "recording/core/Grabador.h"
#include "recording/core/Turnero.h"
#include "recording/forms/frmGraba.h"
#include "shared/forms/MsgBox.h"

#include <QWidget>

namespace message
{

using shared::MsgBox;
using shared::MsgBoxButtons;
using shared::MsgBoxResult;

MenuGrabacion::MenuGrabacion(const QString &carpetaTrabajo, QWidget *ventana)
    : QObject(ventana), m_ventana(ventana), m_frmGraba(new recording::frmGraba(ventana)),
      m_grabador(new recording::Grabador(carpetaTrabajo, this))
{
    m_grabador->mostrarEn(*m_frmGraba);
}

bool MenuGrabacion::grabar(const PedidoGrabacion &pedido, const QString &puerto)
{
    for (const QString &aviso : pedido.avisos)
        MsgBox(m_ventana, aviso);
    if (!pedido.plan)
        return false;
    m_grabador->grabarYEsperar(*pedido.plan, puerto);
    return true;
}

void MenuGrabacion::turnero(int estilo, const QString &puerto)
{
    if (MsgBox(m_ventana,
               QStringLiteral("Se está por hacer una grabación de turnero.") + QLatin1Char('\n') +
                   QStringLiteral("Desea continuar?"),
               MsgBoxButtons::YesNo, QStringLiteral("Grabación de turnero")) == MsgBoxResult::No)
        return;
    m_grabador->grabarYEsperar(recording::planTurnero(estilo), puerto);
}

} // namespace message
