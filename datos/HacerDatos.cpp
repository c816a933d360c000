// Builds the files the programs ship with, from their sources in the repository:
//   HacerDatos fuente DIBUJO.txt SALIDA.ffg
//       a font file from its drawing (see FuenteTexto.h);
//   HacerDatos mensaje FUENTE.fmg CARPETA_FUENTES SALIDA.fmg
//       a message file whose column counts are those of the fonts in CARPETA_FUENTES.
// Both are written by the programs' own writers, so they read back as the programs expect.
#include "datos/FuenteTexto.h"
#include "message/core/mdlArchivos.h"
#include "shared/core/Archivos.h"

#include <QCoreApplication>
#include <QFile>
#include <QTextStream>

namespace
{

// Prints to standard error under the tool's name and returns 1, so each caller can return it
// directly as main's exit status.
int fallar(const QString &mensaje)
{
    QTextStream(stderr) << "HacerDatos: " << mensaje << '\n';
    return 1;
}

int hacerFuente(const QString &dibujo, const QString &salida)
{
    shared::FalloLectura fallo = shared::FalloLectura::Ninguno;
    const auto texto = shared::leerArchivo(dibujo, -1, &fallo);
    if (!texto)
        return fallar(
            QStringLiteral("no se puede leer %1: %2").arg(dibujo, shared::motivoLectura(fallo)));
    // The drawing is decoded as UTF-8; a parse error is reported as file:line: reason, with the
    // line counted from 1.
    const datos::FuenteTexto fuente = datos::leerFuenteTexto(QString::fromUtf8(*texto));
    if (!fuente.error.isEmpty())
        return fallar(QStringLiteral("%1:%2: %3").arg(dibujo).arg(fuente.linea).arg(fuente.error));
    // Reached only when the whole drawing was read without error, so a bad drawing never replaces
    // the output file.
    const QString error = datos::escribirFuente(salida, fuente.glifos);
    return error.isEmpty() ? 0 : fallar(error);
}

int hacerMensaje(const QString &origen, const QString &fuentes, const QString &salida)
{
    using namespace message::mdlArchivos;
    Lectura lectura = leerArchivoMensaje(origen);
    // Ilegible means the file itself could not be read and has no line to point at; any other
    // state that is not Leido is reported with its line.
    if (lectura.estado == Lectura::Ilegible)
        return fallar(
            QStringLiteral("no se puede leer el mensaje %1: %2").arg(origen, lectura.motivo));
    if (lectura.estado != Lectura::Leido)
        return fallar(QStringLiteral("%1:%2: no se puede leer el mensaje %3")
                          .arg(origen)
                          .arg(lectura.linea)
                          .arg(lectura.motivo));
    message::Mensaje &mensaje = lectura.mensaje;
    // Each paragraph's column count is recomputed against the font file in fuentes, so the saved
    // counts match the shipped fonts whatever the source said; a missing font stops before
    // anything is written.
    for (message::ParagraphRecord &p : mensaje.paragraphs) {
        const QString ruta = rutaFuente(fuentes, p.fontFile);
        if (!QFile::exists(ruta))
            return fallar(
                QStringLiteral("el párrafo %1 usa %2, que no está").arg(p.number).arg(ruta));
        p.columnCount = ContarColumnas(p.text, ruta, p.separation, mensaje.spaceColumns);
    }
    // The capacity check runs after the recount, on the new counts and the joined flag, so a
    // message that overflows the sign is never written.
    const int total = message::CapacidadOcupada(mensaje.paragraphs, mensaje.joined);
    if (total > message::SignCapacity)
        return fallar(QStringLiteral("el mensaje ocupa %1 columnas, más que el cartel").arg(total));
    QString motivo;
    if (GuardarMensaje(salida, mensaje, nullptr, &motivo) != shared::FalloEscritura::Ninguno)
        return fallar(QStringLiteral("no se puede escribir %1: %2").arg(salida, motivo));
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    // mid(1) drops the program name. Dispatch needs both the exact argument count and the
    // subcommand word; anything else prints the usage and exits with 1.
    const QStringList args = app.arguments().mid(1);
    if (args.size() == 3 && args.at(0) == QLatin1String("fuente"))
        return hacerFuente(args.at(1), args.at(2));
    if (args.size() == 4 && args.at(0) == QLatin1String("mensaje"))
        return hacerMensaje(args.at(1), args.at(2), args.at(3));
    return fallar(QStringLiteral("uso: HacerDatos fuente DIBUJO.txt SALIDA.ffg | "
                                 "HacerDatos mensaje FUENTE.fmg CARPETA_FUENTES SALIDA.fmg"));
}
