#include "message/forms/Exportacion.h"

#include "message/core/Documento.h"
#include "message/core/Grabaciones.h"
#include "shared/core/Archivos.h"
#include "shared/forms/MsgBox.h"
#include "shared/render/Animacion.h"
#include "shared/render/DibujoCartel.h"
#include "sign/core/Reproduccion.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

namespace message
{

using shared::MsgBox;

Exportacion::Exportacion(const Documento &documento, QWidget *ventana)
    : QObject(ventana), m_documento(documento), m_ventana(ventana)
{
}

QString Exportacion::pedirArchivo(QWidget *donde, const QString &titulo, const QString &extension,
                                  const QString &filtro)
{
    if (m_documento.Paragraphs().isEmpty()) {
        MsgBox(donde, QStringLiteral("El mensaje no tiene párrafos guardados."));
        return {};
    }
    // Beside the message, named after it.
    const QString nombre = m_documento.nombre();
    const QString propuesto =
        (nombre.isEmpty() ? QStringLiteral("mensaje") : QFileInfo(nombre).completeBaseName()) +
        extension;
    return QFileDialog::getSaveFileName(
        donde, titulo, QDir(m_documento.MessageFolder()).filePath(propuesto), filtro);
}

void Exportacion::pedirImagen()
{
    const QString path =
        pedirArchivo(m_ventana, QStringLiteral("Guardar imagen del mensaje"),
                     QStringLiteral(".png"), QStringLiteral("Imágenes PNG (*.png)"));
    if (!path.isEmpty())
        guardarImagen(path);
}

bool Exportacion::guardarImagen(const QString &path)
{
    QString motivo;
    if (shared::guardarImagen(path, m_documento.datosDelMensaje(), &motivo))
        return true;
    MsgBox(
        m_ventana,
        QStringLiteral("No se pudo guardar la imagen \"%1\"").arg(QDir::toNativeSeparators(path)) +
            shared::conMotivo(motivo));
    return false;
}

void Exportacion::pedirAnimacion(QWidget *donde, int ancho)
{
    const QString path =
        pedirArchivo(donde, QStringLiteral("Guardar animación del mensaje"), QStringLiteral(".gif"),
                     QStringLiteral("Animaciones GIF (*.gif)"));
    if (!path.isEmpty())
        guardarAnimacion(path, ancho, donde);
}

bool Exportacion::guardarAnimacion(const QString &path, int ancho, QWidget *donde)
{
    if (!donde)
        donde = m_ventana;
    const QList<sign::Cuadro> cuadros = sign::reproducir(m_documento.datosDelMensaje(), ancho);
    if (sign::apagada(cuadros)) {
        MsgBox(donde,
               nadaQueMostrar() + QLatin1Char('\n') + QStringLiteral("La animación no se guardó."));
        return false;
    }
    QString motivo;
    // The dots of the preview and of the message's picture. A long message takes a moment to
    // draw still by still.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool guardada = shared::guardarAnimacion(path, cuadros, &motivo);
    QApplication::restoreOverrideCursor();
    if (guardada)
        return true;
    MsgBox(donde, QStringLiteral("No se pudo guardar la animación \"%1\"")
                          .arg(QDir::toNativeSeparators(path)) +
                      shared::conMotivo(motivo));
    return false;
}

} // namespace message
