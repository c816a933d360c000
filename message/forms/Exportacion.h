#pragma once

#include "message/core/Planes.h"

#include <QObject>
#include <QString>

class QWidget;

namespace message
{

class Documento;

/// The stored message as pictures: the still picture of what a total recording leaves in the
/// sign (PNG) and one pass of it in motion (animated GIF). Asks where each goes, proposing the
/// working folder's `imagenes` and the message's name, says where it went (with a button that
/// opens the folder) or what went wrong.
class Exportacion : public QObject
{
    Q_OBJECT
public:
    /// `ventana` is the window the questions and messages appear over by default;
    /// `carpetaTrabajo` the folder that holds `imagenes`.
    Exportacion(const Documento &documento, const QString &carpetaTrabajo, QWidget *ventana);

    /// Where pictures go unless the user chooses another place: `imagenes` in the working
    /// folder, made when a picture is to be saved.
    QString carpetaImagenes() const;
    /// The file proposed for a picture with `extension` (".png", ".gif"): in carpetaImagenes,
    /// named after the message ("mensaje" while it has no name).
    QString archivoPropuesto(const QString &extension) const;

    /// "Guardar imagen del mensaje...": asks for the file, then writes the picture.
    void pedirImagen();
    /// Writes the picture of what the sign can hold of the message (datosQueCaben) to the PNG
    /// file `path`; a failure is told and gives false. `recorte`, when given, gets what was
    /// left out.
    bool guardarImagen(const QString &path, Recorte *recorte = nullptr);
    /// "Guardar animación...": asks for the file over `donde`, then writes the pass at a
    /// display `ancho` columns wide.
    void pedirAnimacion(QWidget *donde, int ancho);
    /// Writes one pass of what the sign can hold of the message in motion, as the virtual sign
    /// plays it on a display `ancho` columns wide, to the animated GIF `path`. A message with
    /// nothing to show, or a failure, is told over `donde` (the window when null) and gives
    /// false. `recorte`, when given, gets what was left out.
    bool guardarAnimacion(const QString &path, int ancho, QWidget *donde = nullptr,
                          Recorte *recorte = nullptr);

private:
    /// Asks where a picture of the message goes, proposing its name with `extension` in the
    /// messages' folder; empty when the user cancels or the message has no paragraph stored
    /// (which it says).
    QString pedirArchivo(QWidget *donde, const QString &titulo, const QString &extension,
                         const QString &filtro);
    /// After a picture was saved: `que` ("La imagen", "La animación") and where it went, then
    /// what it left out (textoRecorte), with a button that opens its folder through the desktop.
    void avisarGuardado(QWidget *donde, const QString &que, const QString &path,
                        const Recorte &recorte);

    const Documento &m_documento;
    QString m_carpetaTrabajo;
    QWidget *m_ventana;
};

} // namespace message
