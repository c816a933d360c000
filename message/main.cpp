/*
 * Starts the application, builds the message window on the current folder, and exits with code 1
 * when that window cannot continue. Once the window is shown, a message file named on the command
 * line is opened from the "mensajes" folder. A format check reads the file first and returns an
 * empty reason when the file is readable.
 */
#include "message/core/mdlArchivos.h"
#include "message/forms/frmPasacor.h"

#include "shared/core/Archivos.h"
#include "shared/forms/Arranque.h"

#include <QApplication>
#include <QDir>

int main(int argc, char *argv[])
{
    shared::ignorarLimiteDeTamano();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Pasacor"));
    shared::prepararAplicacion(app);
    message::frmPasacor window(QDir::currentPath());
    // Nothing is shown and the event loop never starts when the window cannot continue.
    if (!window.puedeContinuar())
        return 1;
    window.show();

    // A message named on the command line (a double click in the file manager) opens once the
    // window is up, from the message folder.
    shared::TipoArchivo mensajes{QStringLiteral(".fmg"),
                                 QDir::current().filePath(QStringLiteral("mensajes")),
                                 QStringLiteral("la carpeta de mensajes"),
                                 QStringLiteral("un archivo de mensaje"),
                                 message::mdlArchivos::MaxBytesMensaje,
                                 {}};
    mensajes.formato = [](const QString &ruta) {
        const auto lectura = message::mdlArchivos::leerArchivoMensaje(ruta);
        switch (lectura.estado) {
        case message::mdlArchivos::Lectura::Vacio:
            return QStringLiteral("está vacío");
        case message::mdlArchivos::Lectura::Malformado:
            return lectura.motivo + (lectura.linea > 0
                                         ? QStringLiteral(" (línea %1)").arg(lectura.linea)
                                         : QString());
        default:
            return QString();
        }
    };
    // Drops the program's own path, leaving only the arguments the user gave.
    const QStringList argumentos = QApplication::arguments().mid(1);
    // The file check and the opening run only after the window is shown. The returned name is
    // relative to the message folder, so it is joined to the folder here; an empty name opens
    // nothing.
    shared::trasMostrarse(&window, [&window, mensajes, argumentos] {
        const QString nombre = shared::archivoInicial(&window, argumentos, mensajes);
        if (!nombre.isEmpty())
            window.AbrirMensaje(QDir(mensajes.carpeta).filePath(nombre), nombre);
    });
    return QApplication::exec();
}
