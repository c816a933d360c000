/*
 * Turns a message file and a message into what the composer shows before a recording or a count.
 * abrirArchivoMensaje reads the file and maps the result to a warning through avisoLectura. Only
 * when that warning is empty does it hand the paragraphs to abrirMensaje. chequeoGrabacionTotal
 * judges capacity from the stored counts. contarMensaje reports per-paragraph rows and free
 * columns from counts recomputed with the fonts.
 */
#include "message/core/Grabaciones.h"

#include "message/core/mdlArchivos.h"
#include "shared/core/Archivos.h"

namespace message
{

QString avisoLectura(const mdlArchivos::Lectura &lectura, const QString &nombre)
{
    switch (lectura.estado) {
    case mdlArchivos::Lectura::Leido:
        return {};
    case mdlArchivos::Lectura::Vacio:
        return QStringLiteral("El archivo está vacío.");
    case mdlArchivos::Lectura::Ilegible:
        return QStringLiteral("No se puede leer el archivo \"%1\"").arg(nombre) +
               shared::conMotivo(lectura.motivo);
    case mdlArchivos::Lectura::Malformado: {
        QString detalle = lectura.motivo;
        // The line number is added only when positive; the reason alone is shown otherwise.
        if (lectura.linea > 0)
            detalle += QStringLiteral(" (línea %1)").arg(lectura.linea);
        return QStringLiteral("El archivo \"%1\" no tiene el formato de un mensaje: %2.")
                   .arg(nombre, detalle) +
               QLatin1Char('\n') + QStringLiteral("El mensaje no se abrió.");
    }
    }
    // Reached only for an estado value outside the four listed cases.
    return {};
}

MensajeAbierto abrirArchivoMensaje(const QString &path, const QString &nombre,
                                   const QString &fontFolder, const EstadoEdicion &estado)
{
    MensajeAbierto abierto;
    const mdlArchivos::Lectura lectura = mdlArchivos::leerArchivoMensaje(path);
    abierto.error = avisoLectura(lectura, nombre);
    // On failure espacioTexto and apertura keep their default values.
    if (!abierto.error.isEmpty())
        return abierto;
    abierto.espacioTexto = lectura.espacioTexto;
    abierto.apertura = abrirMensaje(lectura.mensaje, fontFolder, estado);
    return abierto;
}

QString chequeoGrabacionTotal(const Mensaje &mensaje)
{
    // Uses the stored columnCount of each paragraph, not counts taken again from the fonts.
    if (capacidad(CapacidadOcupada(mensaje.paragraphs, mensaje.joined)).excedida)
        return QStringLiteral("No se puede grabar el mensaje porque excede la capacidad del "
                              "cartel.");
    return {};
}

CuentaMensaje contarMensaje(const Mensaje &mensaje, const QString &fontFolder)
{
    CuentaMensaje cuenta;
    mdlArchivos::FuentesDelMensaje fuentes(fontFolder);
    // cuentasVerdaderas supplies the rows and the free columns, so those can differ from the total
    // and the capacity, which use the stored counts.
    const QList<ParagraphRecord> verdaderos =
        mdlArchivos::cuentasVerdaderas(mensaje.paragraphs, fuentes, mensaje.spaceColumns);
    for (const ParagraphRecord &p : verdaderos) {
        CuentaParrafo c;
        c.numero = p.number;
        c.fontFile = p.fontFile;
        c.columnas = p.columnCount;
        c.ignorado = p.ignore;
        // A paragraph with no font chosen lists nothing as lacking, as the preview does.
        if (!p.fontFile.isEmpty())
            c.sinDiseno = mdlArchivos::caracteresSinDiseno(p.text, fuentes.fuente(p.fontFile));
        cuenta.parrafos << c;
    }
    cuenta.total = CapacidadOcupada(mensaje.paragraphs, mensaje.joined);
    cuenta.capacidad = capacidad(cuenta.total);
    // The free columns come from the true counts, with separators decided by joined.
    cuenta.columnas = columnasLibres(unidadesOcupadas(verdaderos, mensaje.joined));
    return cuenta;
}

QString nadaQueMostrar()
{
    return QStringLiteral("No hay nada que mostrar: el mensaje no tiene párrafos guardados que "
                          "enciendan el cartel.");
}

} // namespace message
