#include "glyph/forms/frmPrincipal.h"

#include "shared/core/Archivos.h"
#include "shared/core/Fuente.h"
#include "shared/forms/Arranque.h"

#include <QApplication>
#include <QDir>

int main(int argc, char *argv[])
{
    shared::ignorarLimiteDeTamano();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Glifora"));
    shared::prepararAplicacion(app);
    glyph::frmPrincipal window(QDir::currentPath());
    window.show();

    // A font named on the command line (a double click in the file manager) becomes the work
    // file once the window is up and placed, from the font folder.
    shared::TipoArchivo fuentes{QStringLiteral(".ffg"),
                                window.carpetaFuentes(),
                                QStringLiteral("la carpeta de tipografías"),
                                QStringLiteral("un archivo de fuentes"),
                                shared::MaxBytesFuente + shared::BytesRegistro - 1,
                                {}};
    fuentes.formato = [](const QString &ruta) {
        return shared::chequearFuente(ruta) == shared::FalloLectura::Malformado
                   ? QStringLiteral("sus registros no tienen la forma de los de una fuente")
                   : QString();
    };
    const QStringList argumentos = QApplication::arguments().mid(1);
    shared::trasMostrarse(&window, [&window, fuentes, argumentos] {
        const QString nombre = shared::archivoInicial(&window, argumentos, fuentes);
        if (!nombre.isEmpty())
            window.filArchivos_Click(nombre);
    });
    return QApplication::exec();
}
