#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class QApplication;
class QPalette;
class QWidget;

/// What every program of the suite does as it starts: Qt's own texts in Spanish, the style and
/// palette, and the file it was asked to open.
namespace shared
{

/// Qt's own dialogs and standard buttons in Spanish (Qt's translation qtbase_es, when it is
/// installed, and the few texts of Qt's file dialog it lacks), the Fusion style, and a dark palette
/// when the environment variable CARTEL_TEMA is "oscuro"; otherwise the desktop's palette stays.
/// Returns whether the translation loaded.
bool prepararAplicacion(QApplication &app);

/// The dark palette that CARTEL_TEMA=oscuro gives, for the Fusion style.
QPalette paletaTemaOscuro();

/// A kind of file a program opens when it is named on its command line: the program keeps its
/// files in one folder of the working folder, and opens them from there only.
struct TipoArchivo {
    QString extension;     ///< ".fmg"
    QString carpeta;       ///< the folder's full path: "<working folder>/mensajes"
    QString nombreCarpeta; ///< how the messages call that folder: "la carpeta de mensajes"
    QString clase;         ///< what such a file is: "un archivo de mensaje"
    qint64 maximo = 0;     ///< the most bytes such a file may have; a longer one is not copied
    /// Why the file at a path is not of this kind ("no tiene un párrafo completo (línea 4)"),
    /// or empty when it is. A file from elsewhere is checked before it is offered for copying,
    /// so that nothing the program would refuse lands in its folder. None: not checked.
    std::function<QString(const QString &ruta)> formato;
};

/// What was asked for on the command line, and what opening it takes.
struct ArchivoPedido {
    enum class Caso {
        Ninguno,   ///< no file was named
        Error,     ///< it cannot be opened: `error` says why
        EnCarpeta, ///< it is in the program's folder already
        Igual,     ///< the folder has a file of that name with the same bytes
        Copiar,    ///< it is elsewhere and the folder has no file of that name
        Distinto,  ///< it is elsewhere and the folder has another file of that name
    };
    Caso caso = Caso::Ninguno;
    QString origen;  ///< the file named, as an absolute path
    QString nombre;  ///< its file name, which is its name in the folder
    QString destino; ///< its path in the folder
    QString error;   ///< for Error, the message in Spanish
};

/// Looks at the command line's arguments (the program's name left out) and at the folder; reads
/// files, changes nothing. More than one argument, a name without the kind's extension (exact,
/// lowercase) and a file that cannot be read are errors. A file whose folder is the kind's folder
/// is taken from there as it is (a link there too); any other is to be copied in.
ArchivoPedido examinarArchivoPedido(const QStringList &argumentos, const TipoArchivo &tipo);

/// Copies the file asked for into the folder, which is made when it does not exist, replacing
/// a file of that name in one step (the old one stays whole when it fails). False with the
/// reason in Spanish in `error`, to follow the file's name after a colon.
bool copiarArchivoPedido(const ArchivoPedido &pedido, const TipoArchivo &tipo, QString *error);

/// The whole start-up conversation: examines the arguments, tells an error, asks before copying
/// a file into the folder and before replacing a file of the same name there (or offers to open
/// that one instead), and copies. Returns the name of the file to open in the folder, or an
/// empty string when there is none: the program then starts as usual.
QString archivoInicial(QWidget *parent, const QStringList &argumentos, const TipoArchivo &tipo);

/// Runs `accion` once, right after `ventana` is first painted: a question asked then stands
/// over the window, which the window manager has placed by then.
void trasMostrarse(QWidget *ventana, std::function<void()> accion);

} // namespace shared
