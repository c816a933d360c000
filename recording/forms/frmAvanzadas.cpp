/*
 * The "Opciones Avanzadas" window. It lists the COM numbers that `buscarPuertos` can open in a
 * combo box and shows the device path the chosen number names. It also holds the paragraph spacing
 * and the joined-paragraphs choice, which it reports through `espacioCambiado` and
 * `unidosCambiado`. The owner pushes values in with `setEspacio` and `setUnidos`, which emit
 * nothing. The window cannot be closed, by its button or its close box, after a refresh that lists
 * no port.
 */
#include "recording/forms/frmAvanzadas.h"

#include "recording/core/Puertos.h"
#include "recording/core/mdlPuertoSerie.h"
#include "shared/forms/Controles.h"
#include "sign/core/Medidas.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>

namespace recording
{

using shared::boton;
using shared::control;

frmAvanzadas::frmAvanzadas(const QString &carpetaTrabajo, QWidget *principal)
    : QWidget(principal, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                             Qt::WindowCloseButtonHint),
      m_carpetaTrabajo(carpetaTrabajo)
{
    setObjectName(QStringLiteral("frmAvanzadas"));
    setWindowTitle(QStringLiteral("Opciones Avanzadas"));
    // Window-modal: its parent window takes no input while this one is shown.
    setWindowModality(Qt::WindowModal);
    setFixedSize(shared::tw(5535), shared::tw(3780));
    setStyleSheet(shared::estiloMarcos());

    fraPuerto = control<QGroupBox>(this, "fraPuerto", 120, 120, 5295, 1860,
                                   QStringLiteral("Seteo de la dirección del puerto."));
    fraPuerto->setTitle(QStringLiteral("Puerto"));
    lblNumCom = control<QLabel>(fraPuerto, "lblNumCom", 120, 300, 5055, 480);
    lblNumCom->setWordWrap(true);
    lblNumCom->setText(
        QStringLiteral("Seleccione uno de los puertos COM disponibles en el sistema."));
    cboPuertoCom = control<QComboBox>(fraPuerto, "cboPuertoCom", 120, 840, 1095, 375,
                                      QStringLiteral("Puertos COM disponibles en el sistema."));
    lblNumCom->setBuddy(cboPuertoCom);
    cmdActualizar =
        boton(fraPuerto, "cmdActualizar", QStringLiteral("Actualizar"), 1335, 840, 1215, 375);
    lblDispositivo = control<QLabel>(fraPuerto, "lblDispositivo", 120, 1320, 5055, 375);
    lblDispositivo->setTextFormat(Qt::PlainText);

    fraParrafos = control<QGroupBox>(this, "fraParrafos", 120, 2085, 5295, 1095);
    fraParrafos->setTitle(QStringLiteral("Párrafos"));
    lblParEspacio = control<QLabel>(fraParrafos, "lblParEspacio", 120, 330, 1695, 255);
    lblParEspacio->setText(QStringLiteral("Tamaño del espaciado"));
    txtParEspacio = control<QLineEdit>(fraParrafos, "txtParEspacio", 1920, 300, 615, 345,
                                       QStringLiteral("Cantidad de columnas de espaciado."));
    // Read-only and (below) without focus, so the spacing changes only through the + and -
    // buttons, which keep it between MinSpaceColumns and MaxSpaceColumns.
    txtParEspacio->setReadOnly(true);
    txtParEspacio->setAlignment(Qt::AlignCenter);
    txtParEspacio->setText(QString::number(sign::DefaultSpaceColumns));
    lblParEspacio->setBuddy(txtParEspacio);
    cmdParEspaMas = boton(fraParrafos, "cmdParEspaMas", QStringLiteral("+"), 2640, 300, 375, 345,
                          QStringLiteral("Aumenta el espaciado."));
    cmdParEspaMenos = boton(fraParrafos, "cmdParEspaMenos", QStringLiteral("-"), 3075, 300, 375,
                            345, QStringLiteral("Disminuye el espaciado."));
    chkParUnidos = control<QCheckBox>(fraParrafos, "chkParUnidos", 120, 720, 2895, 285,
                                      QStringLiteral("Párrafos unidos o separados."));
    chkParUnidos->setText(QStringLiteral("Párrafos unidos"));
    // Only a user's click reaches here; `setUnidos` blocks the box's signals so the owner's own
    // value is not echoed back.
    connect(chkParUnidos, &QCheckBox::toggled, this,
            [this](bool unidos) { Q_EMIT unidosCambiado(unidos ? 1 : 0); });

    cmdCerrar = boton(this, "cmdCerrar", QStringLiteral("Cerrar"), 4200, 3285, 1215, 375,
                      QStringLiteral("Cierra la ventana."));

    for (QWidget *w : {static_cast<QWidget *>(lblParEspacio), static_cast<QWidget *>(chkParUnidos),
                       static_cast<QWidget *>(cmdActualizar), static_cast<QWidget *>(cmdCerrar)})
        shared::ensanchar(w);
    // The space box and its buttons follow their caption.
    int x = lblParEspacio->geometry().right() + 8;
    // Each box or button is moved right to at least 8 px past the caption or 4 px past the
    // previous one, never left of its laid-out x. If the caption ends at 130, the box starts at
    // max(its x, 138).
    for (QWidget *w : {static_cast<QWidget *>(txtParEspacio), static_cast<QWidget *>(cmdParEspaMas),
                       static_cast<QWidget *>(cmdParEspaMenos)}) {
        w->move(std::max(w->x(), x), w->y());
        x = w->geometry().right() + 4;
    }

    // The spacing box is left out of the tab order, since it takes no focus.
    setTabOrder(cboPuertoCom, cmdActualizar);
    setTabOrder(cmdActualizar, cmdParEspaMas);
    setTabOrder(cmdParEspaMas, cmdParEspaMenos);
    setTabOrder(cmdParEspaMenos, chkParUnidos);
    setTabOrder(chkParUnidos, cmdCerrar);
    txtParEspacio->setFocusPolicy(Qt::NoFocus);

    connect(cmdActualizar, &QPushButton::clicked, this, &frmAvanzadas::cmdActualizar_Click);
    connect(cmdParEspaMas, &QPushButton::clicked, this, &frmAvanzadas::cmdParEspaMas_Click);
    connect(cmdParEspaMenos, &QPushButton::clicked, this, &frmAvanzadas::cmdParEspaMenos_Click);
    connect(cmdCerrar, &QPushButton::clicked, this, &frmAvanzadas::cmdCerrar_Click);
    connect(cboPuertoCom, &QComboBox::currentIndexChanged, this, &frmAvanzadas::mostrarDispositivo);
    // The combo box is still empty here, so `puerto()` is 0 and the device label starts cleared.
    mostrarDispositivo();
}

int frmAvanzadas::FindPorts()
{
    // Appends without clearing the combo box, which `cmdActualizar_Click` does first; the list of
    // refused devices is replaced, not added to.
    const mdlPuertoSerie::Busqueda busqueda = mdlPuertoSerie::buscarPuertos(m_carpetaTrabajo);
    for (int n : busqueda.puertos)
        cboPuertoCom->addItem(QString::number(n));
    m_sinPermiso = busqueda.sinPermiso;
    return int(busqueda.puertos.size());
}

void frmAvanzadas::seleccionarUltimoPuerto()
{
    // The numbers come in increasing order, so this picks the highest; with an empty list it sets
    // -1, selecting nothing.
    cboPuertoCom->setCurrentIndex(cboPuertoCom->count() - 1);
}

int frmAvanzadas::puerto() const
{
    // Empty or non-numeric text gives 0, which `mostrarDispositivo` treats as no port.
    return cboPuertoCom->currentText().toInt();
}

QString frmAvanzadas::puertoTexto() const
{
    return cboPuertoCom->currentText();
}

void frmAvanzadas::setEspacio(const QString &texto)
{
    txtParEspacio->setText(texto);
}

void frmAvanzadas::setUnidos(int valor)
{
    // Keeps `toggled` from firing `unidosCambiado` for a value the owner already has.
    const QSignalBlocker bloqueo(chkParUnidos);
    chkParUnidos->setChecked(valor != 0);
}

void frmAvanzadas::mostrar()
{
    show();
    raise();
    activateWindow();
}

void frmAvanzadas::cmdActualizar_Click()
{
    // Both buttons stay off while every candidate is opened and closed in turn. Cerrar comes back
    // only when a port was found, so with an empty list the window stays open (see `closeEvent`).
    cmdActualizar->setEnabled(false);
    cmdCerrar->setEnabled(false);
    cboPuertoCom->clear();
    if (FindPorts() > 0) {
        seleccionarUltimoPuerto();
        cmdCerrar->setEnabled(true);
    }
    cmdActualizar->setEnabled(true);
}

void frmAvanzadas::cmdParEspaMas_Click()
{
    // Parsed as a double and truncated, so "3.7" gives 3 and empty text gives 0.
    const int value = static_cast<int>(txtParEspacio->text().toDouble());
    if (value < sign::MaxSpaceColumns)
        cambiarEspacio(value + 1);
}

void frmAvanzadas::cmdParEspaMenos_Click()
{
    const int value = static_cast<int>(txtParEspacio->text().toDouble());
    if (value > sign::MinSpaceColumns)
        cambiarEspacio(value - 1);
}

void frmAvanzadas::cambiarEspacio(int columnas)
{
    const QString texto = QString::number(columnas);
    txtParEspacio->setText(texto);
    Q_EMIT espacioCambiado(texto, columnas);
}

void frmAvanzadas::cmdCerrar_Click()
{
    hide();
    // Focus goes back to the main window once this one hides.
    if (QWidget *principal = parentWidget())
        principal->activateWindow();
}

// The window's own close box acts as "Cerrar", and like it is refused while no port is listed.
void frmAvanzadas::closeEvent(QCloseEvent *event)
{
    // Always ignored: hiding is left to `cmdCerrar_Click`, which also reactivates the parent.
    event->ignore();
    if (cmdCerrar->isEnabled())
        cmdCerrar_Click();
}

void frmAvanzadas::mostrarDispositivo()
{
    const int n = puerto();
    // A number of 0 (empty list) or one that names no device clears both the text and the tooltip.
    const QString device = n > 0 ? dispositivoPuerto(n, m_carpetaTrabajo) : QString();
    if (device.isEmpty()) {
        lblDispositivo->clear();
        lblDispositivo->setToolTip({});
        return;
    }
    const QFileInfo info(device);
    // A link in the working folder is shown by its target; any other path is shown as given.
    const QString real = info.isSymLink() ? info.symLinkTarget() : device;
    const QString text = QStringLiteral("COM%1: %2").arg(n).arg(real);
    // Elided in the middle to fit the label's width; the tooltip keeps the whole "COMn: path"
    // text.
    lblDispositivo->setText(
        lblDispositivo->fontMetrics().elidedText(text, Qt::ElideMiddle, lblDispositivo->width()));
    lblDispositivo->setToolTip(text);
}

} // namespace recording
