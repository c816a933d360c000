#pragma once

#include "message/core/Edicion.h"
#include "message/core/mdlParrafos.h"

#include <QList>
#include <QString>

/// A message file taken as the composer takes it before a recording, a count or a picture:
/// opened, checked and counted, with the composer's own words for what stops it.
namespace message
{

namespace mdlArchivos
{
struct Lectura;
}

/// What opening a message file tells when the file does not open, in the composer's words:
/// "El archivo está vacío.", "No se puede leer el archivo "N": reason." or "El archivo "N" no
/// tiene el formato de un mensaje: reason (línea L)." and "El mensaje no se abrió." on a line
/// of its own. `nombre` is the file as it is shown. Empty when `lectura` was read.
QString avisoLectura(const mdlArchivos::Lectura &lectura, const QString &nombre);

/// A message file opened as the composer opens it: read whole (leerArchivoMensaje), then each
/// paragraph added and stored with its checks and its count from the fonts in `fontFolder`
/// (abrirMensaje), from the controls' state `estado`.
struct MensajeAbierto {
    QString error;        ///< avisoLectura when it did not open; empty otherwise
    QString espacioTexto; ///< the file's line 1 as it stands
    Apertura apertura;    ///< the message, what its paragraphs' checks said, the controls after
};
MensajeAbierto abrirArchivoMensaje(const QString &path, const QString &nombre,
                                   const QString &fontFolder, const EstadoEdicion &estado = {});

/// The check the total recording makes before a port is opened: the paragraphs' counts must
/// fit into the sign. "No se puede grabar el mensaje porque excede la capacidad del cartel."
/// when they do not; empty when the message may be recorded.
QString chequeoGrabacionTotal(const Mensaje &mensaje);

/// One paragraph as the composer counts it.
struct CuentaParrafo {
    int numero = 0;
    QString fontFile;
    /// Its stored count (ContarColumnas with its font); past MaxCount, what its text truly
    /// counts (cuentasVerdaderas).
    int columnas = 0;
    bool ignorado = false; ///< left out of the total recording and of the capacity
    QString sinDiseno;     ///< the characters its font has no glyph for, each once, in order
};

/// A whole message counted: each paragraph, the total the capacity label shows and the
/// columns it leaves free.
struct CuentaMensaje {
    QList<CuentaParrafo> parrafos;
    int total = 0;         ///< CapacidadOcupada: separators included unless joined
    Capacidad capacidad{}; ///< "Capacidad ocupada: N%" or "Capacidad excedida."
    /// columnasLibres of the true counts: "1830 de 2046 columnas, quedan 216"
    Capacidad columnas{};
    bool excedida() const { return capacidad.excedida; }
};
CuentaMensaje contarMensaje(const Mensaje &mensaje, const QString &fontFolder);

/// What the composer and the command line say of a message whose pass lights no dot (no
/// paragraph stored, or every one ignored or blank): there is no animation to show or save.
QString nadaQueMostrar();

} // namespace message
