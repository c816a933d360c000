/*
 * Saves the stored message as a PNG still or an animated GIF. pedirImagen and pedirAnimacion first
 * call pedirArchivo, which refuses a message with no paragraphs and asks for a path, proposing the
 * one archivoPropuesto builds. guardarImagen and guardarAnimacion then draw what datosQueCaben
 * returns. On success, avisarGuardado reports the path and anything cut off; a failure is told in
 * a message box and gives false. The Documento is held by reference, so it must outlive this
 * object.
 */
#include "message/forms/Exportacion.h"

#include "message/core/Documento.h"
#include "message/core/Grabaciones.h"
#include "shared/core/Archivos.h"
#include "shared/forms/MsgBox.h"
#include "shared/render/Animacion.h"
#include "shared/render/DibujoCartel.h"
#include "sign/core/Reproduccion.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QUrl>

namespace message
{

using shared::MsgBox;

// Parented to `ventana`, so Qt deletes this object with the window; the Documento is referenced,
// not owned.
Exportacion::Exportacion(const Documento &documento, const QString &carpetaTrabajo,
                         QWidget *ventana)
    : QObject(ventana), m_documento(documento), m_carpetaTrabajo(carpetaTrabajo), m_ventana(ventana)
{
}

QString Exportacion::carpetaImagenes() const
{
    // Only builds the path: the folder itself is made by pedirArchivo.
    return QDir(m_carpetaTrabajo).filePath(QStringLiteral("imagenes"));
}

QString Exportacion::archivoPropuesto(const QString &extension) const
{
    // completeBaseName drops only the last suffix, so "aviso.v2.fmg" proposes "aviso.v2" plus the
    // extension.
    const QString nombre = m_documento.nombre();
    return QDir(carpetaImagenes())
        .filePath(
            (nombre.isEmpty() ? QStringLiteral("mensaje") : QFileInfo(nombre).completeBaseName()) +
            extension);
}

void Exportacion::avisarGuardado(QWidget *donde, const QString &que, const QString &path,
                                 const Recorte &recorte)
{
    // The folder is taken from the chosen path, so the button opens where the file really went,
    // even outside imagenes.
    const QString carpeta = QFileInfo(path).absolutePath();
    QString texto = que + QStringLiteral(" se guardó en:\n") + QDir::toNativeSeparators(path);
    // The note on what was cut off is added only when datosQueCaben left something out.
    if (recorte.hubo())
        texto += QLatin1Char('\n') + textoRecorte(recorte);
    if (MsgBox(donde, texto, shared::MsgBoxButtons::OkOpenFolder) ==
        shared::MsgBoxResult::OpenFolder)
        QDesktopServices::openUrl(QUrl::fromLocalFile(carpeta));
}

QString Exportacion::pedirArchivo(QWidget *donde, const QString &titulo, const QString &extension,
                                  const QString &filtro)
{
    // Checked before any folder is made, so an empty message leaves the disk untouched.
    if (m_documento.Paragraphs().isEmpty()) {
        MsgBox(donde, QStringLiteral("El mensaje no tiene párrafos guardados."));
        return {};
    }
    // The folder is made for the dialog to open in; when the picture goes elsewhere (or
    // nowhere) and it is left empty, it goes again.
    const QString carpeta = carpetaImagenes();
    // hecha is true only when this call created the folder; a folder that already existed is never
    // removed below.
    const bool hecha = !QFileInfo::exists(carpeta) && QDir().mkpath(carpeta);
    const QString path =
        QFileDialog::getSaveFileName(donde, titulo, archivoPropuesto(extension), filtro);
    // The two folders are compared as QDir values; a cancelled dialog gives an empty path and alli
    // false.
    const bool alli = !path.isEmpty() && QFileInfo(path).absoluteDir() == QDir(carpeta);
    // Removes the folder only if this call made it, the file went elsewhere or nowhere, and
    // nothing has been put in it.
    if (hecha && !alli && QDir(carpeta).isEmpty())
        QDir().rmdir(carpeta);
    return path;
}

void Exportacion::pedirImagen()
{
    const QString path =
        pedirArchivo(m_ventana, QStringLiteral("Guardar imagen del mensaje"),
                     QStringLiteral(".png"), QStringLiteral("Imágenes PNG (*.png)"));
    Recorte recorte;
    // guardarImagen fills recorte even when writing fails, but it is shown only after a success.
    if (!path.isEmpty() && guardarImagen(path, &recorte))
        avisarGuardado(m_ventana, QStringLiteral("La imagen"), path, recorte);
}

bool Exportacion::guardarImagen(const QString &path, Recorte *recorte)
{
    // The bytes are asked of the document at each save, so the picture follows the message as it
    // stands when saved.
    const DatosQueCaben datos = m_documento.datosQueCaben();
    if (recorte)
        *recorte = datos.recorte;
    QString motivo;
    // On failure, the reason shared::guardarImagen reports is appended through conMotivo.
    if (shared::guardarImagen(path, datos.bytes, &motivo))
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
    Recorte recorte;
    if (!path.isEmpty() && guardarAnimacion(path, ancho, donde, &recorte))
        avisarGuardado(donde, QStringLiteral("La animación"), path, recorte);
}

bool Exportacion::guardarAnimacion(const QString &path, int ancho, QWidget *donde, Recorte *recorte)
{
    // A null `donde` falls back to the main window, which then owns the message boxes below.
    if (!donde)
        donde = m_ventana;
    const DatosQueCaben datos = m_documento.datosQueCaben();
    if (recorte)
        *recorte = datos.recorte;
    // The bytes are played on a display `ancho` columns wide. When apagada reports the frames as
    // showing nothing, no file is written and false is returned.
    const QList<sign::Cuadro> cuadros = sign::reproducir(datos.bytes, ancho);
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
    // The cursor is restored before any message box, so a failure is not reported under a wait
    // cursor.
    QApplication::restoreOverrideCursor();
    if (guardada)
        return true;
    MsgBox(donde, QStringLiteral("No se pudo guardar la animación \"%1\"")
                          .arg(QDir::toNativeSeparators(path)) +
                      shared::conMotivo(motivo));
    return false;
}

} // namespace message
