// The message file's reader on arbitrary bytes, and the round trip open, save, open: a message
// that reads can be saved, and what is saved reads back as the same message, byte for byte the
// same file when saved again.
#include "fuzz/Comprobar.h"

#include "message/core/mdlArchivos.h"

namespace
{

using message::Mensaje;
using message::mdlArchivos::Lectura;

/// What a message that reads holds, whatever the file: values within their ranges, paragraphs
/// numbered from 1 in order.
void comprobarMensaje(const Mensaje &mensaje)
{
    COMPROBAR(mensaje.spaceColumns >= message::MinSpaceColumns &&
              mensaje.spaceColumns <= message::MaxSpaceColumns);
    COMPROBAR(mensaje.joined == 0 || mensaje.joined == 1);
    for (qsizetype n = 0; n < mensaje.paragraphs.size(); ++n) {
        const message::ParagraphRecord &p = mensaje.paragraphs[n];
        COMPROBAR(p.number == n + 1);
        COMPROBAR(p.separation >= 0 && p.separation <= message::MaxSeparation);
        COMPROBAR(p.columnCount >= -32768 && p.columnCount <= 32767);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes = fuzz::bytes(data, size);
    // A file longer than a message file may be is refused before it is read.
    if (bytes.size() > message::mdlArchivos::MaxBytesMensaje) {
        const Lectura grande = message::mdlArchivos::leerArchivoMensaje(
            fuzz::escribir(QStringLiteral("grande.fmg"), bytes));
        COMPROBAR(grande.estado == Lectura::Ilegible &&
                  grande.fallo == shared::FalloLectura::Grande);
        return 0;
    }
    const Lectura lectura = message::mdlArchivos::leerMensaje(bytes);
    COMPROBAR((lectura.estado == Lectura::Vacio) == bytes.isEmpty());
    COMPROBAR(lectura.estado != Lectura::Ilegible);
    if (lectura.estado == Lectura::Malformado) {
        COMPROBAR(!lectura.motivo.isEmpty());
        // At most the line after the last one: the line a file that ends too soon lacks.
        COMPROBAR(lectura.linea >= 0 && lectura.linea <= bytes.count('\n') + 2);
    }
    if (lectura.estado != Lectura::Leido)
        return 0;
    comprobarMensaje(lectura.mensaje);

    // A file decodes to characters Windows-1252 holds, so a message read from one always saves.
    const auto guardado = message::mdlArchivos::textoMensaje(lectura.mensaje);
    COMPROBAR(guardado.has_value());
    const Lectura otra = message::mdlArchivos::leerMensaje(*guardado);
    COMPROBAR(otra.estado == Lectura::Leido);
    COMPROBAR(otra.mensaje == lectura.mensaje);
    COMPROBAR(message::mdlArchivos::textoMensaje(otra.mensaje) == guardado);
    return 0;
}
