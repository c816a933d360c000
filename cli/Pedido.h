#pragma once

#include "message/core/mdlParrafos.h"
#include "sign/core/Plan.h"

#include <QString>
#include <QStringList>

#include <optional>

/// What the command line asks for, turned into what the composer would record, count or
/// picture, with every check made before any port is opened. Every rule is the composer's
/// own (message/core, recording/core); only the words around a file's name are this
/// program's.
namespace cli
{

/// The working folder, and where a name given on the command line points.
class Carpeta
{
public:
    /// `dada`: the folder of --carpeta as the user wrote it; empty for the current folder.
    explicit Carpeta(const QString &dada);

    QString ruta() const { return m_ruta; } ///< absolute
    QString tipografias() const;            ///< absolute

    /// A message or font file: a bare name is taken inside `subcarpeta` (mensajes,
    /// tipografias) of the working folder; a name with a folder is a path. A bare message
    /// name gets its ".fmg" as the composer's file dialog completes it.
    struct Archivo {
        QString ruta;    ///< absolute
        QString nombre;  ///< as shown in messages: relative to the current folder when given so
        QString carpeta; ///< the folder it is in, absolute
        QString simple;  ///< its name inside that folder
    };
    Archivo mensaje(const QString &nombre) const;
    Archivo fuente(const QString &nombre) const;

private:
    Archivo archivo(const QString &nombre, const QString &subcarpeta) const;

    QString m_dada;
    QString m_ruta;
};

/// A plan ready to send, or why nothing may be sent (the text, ready to print, line by line).
struct Pedido {
    std::optional<sign::Plan> plan;
    QString descripcion; ///< what is recorded, in a few words: "mensajes/ejemplo.fmg"
    QStringList errores;
    bool valido() const { return plan.has_value(); }
};

/// The whole message, as "Grabación total" records it.
Pedido grabacionTotal(const Carpeta &carpeta, const QString &archivo);
/// Paragraph `parrafo` (from 1) of the message, as the partial recording records it when it is
/// in the editor, even when it is marked to be ignored.
Pedido grabacionParrafo(const Carpeta &carpeta, const QString &archivo, int parrafo);
/// A text of its own in a font, as the partial recording records the editor's text.
Pedido grabacionTexto(const Carpeta &carpeta, const QString &texto, const QString &fuente,
                      int separacion, int espacio);
/// The turnero numbers in style `estilo` (1 to 3).
Pedido grabacionTurnero(int estilo);

/// A message opened for counting or picturing it: its paragraphs as the composer holds them
/// after opening it, or why it cannot be used.
struct MensajeRevisado {
    std::optional<message::Mensaje> mensaje;
    QString nombre; ///< the file as shown
    QStringList errores;
};
MensajeRevisado revisarMensaje(const Carpeta &carpeta, const QString &archivo);

} // namespace cli
