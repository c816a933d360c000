/*
 * Start-up help for the suite's programs. prepararAplicacion sets the style, then the palette,
 * then Qt's Spanish translators. examinarArchivoPedido reads the command line and the program's
 * folder without changing anything and sorts the request into a Caso. archivoInicial turns that
 * Caso into questions through MsgBox and, when the user agrees, a copy made by
 * copiarArchivoPedido. trasMostrarse hands an action to a PrimeraPintura object, which runs it
 * once after the window's first paint or after a second.
 */
#include "shared/forms/Arranque.h"

#include "shared/core/Archivos.h"
#include "shared/forms/MsgBox.h"
#include "shared/forms/Paleta.h"

#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QPalette>
#include <QTimer>
#include <QTranslator>
#include <QWidget>

#include <cstdio>

namespace shared
{

namespace
{

// Qt's texts that its Spanish translation lacks: the type column of its own file dialog names a
// folder through QAbstractFileIconProvider, which qtbase_es does not hold.
class TraduccionFaltante : public QTranslator
{
public:
    using QTranslator::QTranslator;
    // Answers only the three texts of the file-icon provider's context; an empty string leaves the
    // text to the other installed translators.
    QString translate(const char *contexto, const char *texto, const char * = nullptr,
                      int = -1) const override
    {
        if (qstrcmp(contexto, "QAbstractFileIconProvider") != 0)
            return {};
        if (qstrcmp(texto, "Folder") == 0 || qstrcmp(texto, "File Folder") == 0)
            return QStringLiteral("Carpeta");
        if (qstrcmp(texto, "Drive") == 0)
            return QStringLiteral("Unidad");
        return {};
    }
    // It loads no file, so QTranslator's own isEmpty would report it empty even though translate
    // answers.
    bool isEmpty() const override { return false; }
};

} // namespace

QPalette paletaTemaOscuro()
{
    const QColor ventana(0x2d, 0x2d, 0x2d);
    const QColor base(0x1e, 0x1e, 0x1e);
    const QColor texto(0xe8, 0xe8, 0xe8);
    const QColor apagado(0x80, 0x80, 0x80);
    const QColor resalte(0x2a, 0x82, 0xda);

    QPalette p;
    p.setColor(QPalette::Window, ventana);
    p.setColor(QPalette::WindowText, texto);
    p.setColor(QPalette::Base, base);
    p.setColor(QPalette::AlternateBase, QColor(0x26, 0x26, 0x26));
    p.setColor(QPalette::ToolTipBase, QColor(0x3a, 0x3a, 0x3a));
    p.setColor(QPalette::ToolTipText, texto);
    p.setColor(QPalette::PlaceholderText, apagado);
    p.setColor(QPalette::Text, texto);
    p.setColor(QPalette::Button, QColor(0x3a, 0x3a, 0x3a));
    p.setColor(QPalette::ButtonText, texto);
    p.setColor(QPalette::BrightText, QColor(0xff, 0x70, 0x70));
    p.setColor(QPalette::Light, QColor(0x55, 0x55, 0x55));
    p.setColor(QPalette::Midlight, QColor(0x45, 0x45, 0x45));
    p.setColor(QPalette::Mid, QColor(0x25, 0x25, 0x25));
    p.setColor(QPalette::Dark, QColor(0x1a, 0x1a, 0x1a));
    p.setColor(QPalette::Shadow, QColor(0x0a, 0x0a, 0x0a));
    p.setColor(QPalette::Highlight, resalte);
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::Link, QColor(0x6c, 0xb4, 0xff));
    p.setColor(QPalette::LinkVisited, QColor(0xb8, 0x94, 0xff));
    // Disabled text in the three text roles is greyed, and a disabled field takes the window
    // colour.
    for (const auto rol : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, rol, apagado);
    p.setColor(QPalette::Disabled, QPalette::Base, ventana);
    p.setColor(QPalette::Disabled, QPalette::Highlight, QColor(0x50, 0x50, 0x50));
    p.setColor(QPalette::Disabled, QPalette::HighlightedText, QColor(0xb0, 0xb0, 0xb0));
    return p;
}

bool prepararAplicacion(QApplication &app)
{
    // Setting a style puts its own palette back: the palette comes after.
    QApplication::setStyle(new EstiloLegible); // Fusion, with check boxes readable when dark
    // Any value other than "oscuro", when set and not empty, is reported on standard error, and
    // the desktop palette stays.
    const QString tema = qEnvironmentVariable("CARTEL_TEMA");
    if (tema == QLatin1String("oscuro"))
        QApplication::setPalette(paletaTemaOscuro());
    else if (!tema.isEmpty())
        std::fprintf(stderr,
                     "CARTEL_TEMA=%s no es un tema conocido (el único es \"oscuro\"): se usan "
                     "los colores del escritorio.\n",
                     tema.toLocal8Bit().constData());

    const QString carpeta = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    auto *traduccion = new QTranslator(&app);
    // When qtbase_es does not load, neither translator is installed, so the extra folder texts are
    // left out too.
    if (!traduccion->load(QStringLiteral("qtbase_es"), carpeta)) {
        delete traduccion;
        std::fprintf(stderr,
                     "No se encontró la traducción de Qt al español (qtbase_es en %s; la instala "
                     "el paquete qt6-translations-l10n): los diálogos de Qt quedan en inglés.\n",
                     QFile::encodeName(carpeta).constData());
        return false;
    }
    QApplication::installTranslator(traduccion);
    // Installed last, so Qt asks it before qtbase_es.
    QApplication::installTranslator(new TraduccionFaltante(&app));
    return true;
}

namespace
{

const QString kSeInicia = QStringLiteral("El programa se inicia sin abrirlo.");

ArchivoPedido conError(ArchivoPedido pedido, const QString &error)
{
    pedido.caso = ArchivoPedido::Caso::Error;
    pedido.error = error;
    return pedido;
}

QString entreComillas(const QString &texto)
{
    return QLatin1Char('"') + texto + QLatin1Char('"');
}

} // namespace

ArchivoPedido examinarArchivoPedido(const QStringList &argumentos, const TipoArchivo &tipo)
{
    ArchivoPedido pedido;
    // No argument: caso stays Ninguno and the program starts as usual.
    if (argumentos.isEmpty())
        return pedido;
    if (argumentos.size() > 1)
        return conError(pedido, QStringLiteral("Se indicaron %1 archivos y el programa abre uno "
                                               "solo a la vez: se inicia sin abrir ninguno.")
                                    .arg(argumentos.size()));

    const QFileInfo info(argumentos.first());
    pedido.origen = QDir::cleanPath(info.absoluteFilePath());
    pedido.nombre = info.fileName();
    // The suffix match is exact and case-sensitive, and a name that is only the extension fails:
    // with ".fmg", "a.fmg" passes while ".fmg" and "a.FMG" do not.
    if (!pedido.nombre.endsWith(tipo.extension) || pedido.nombre.size() <= tipo.extension.size())
        return conError(pedido, entreComillas(pedido.origen) + QStringLiteral(" no es ") +
                                    tipo.clase + QStringLiteral(": su nombre no termina en ") +
                                    tipo.extension + QStringLiteral(".\n") + kSeInicia);

    FalloLectura fallo = FalloLectura::Ninguno;
    // Reading the whole file, at most tipo.maximo bytes, both proves it readable and gives the
    // bytes later compared with a file of the same name in the folder; a file that is too long
    // gets its own message.
    const auto bytes = leerArchivoEntero(pedido.origen, tipo.maximo, &fallo);
    if (!bytes)
        return conError(pedido, QStringLiteral("No se puede abrir ") +
                                    entreComillas(pedido.origen) +
                                    conMotivo(fallo == FalloLectura::Grande
                                                  ? QStringLiteral("es demasiado grande para "
                                                                   "ser ") +
                                                        tipo.clase
                                                  : motivoLectura(fallo)) +
                                    QLatin1Char('\n') + kSeInicia);

    // The destination is set before any further return, so every later case, errors included,
    // carries it.
    pedido.destino = QDir(tipo.carpeta).filePath(pedido.nombre);
    // By its folder, not by the file itself: a link in the folder is the folder's file.
    const QString carpeta = QDir(tipo.carpeta).canonicalPath();
    // canonicalPath is empty when the folder does not exist, and then no file counts as being in
    // it. A file in the folder returns before the format check: it is opened as it is.
    if (!carpeta.isEmpty() && info.absoluteDir().canonicalPath() == carpeta) {
        pedido.caso = ArchivoPedido::Caso::EnCarpeta;
        return pedido;
    }

    if (tipo.formato) {
        if (const QString motivo = tipo.formato(pedido.origen); !motivo.isEmpty())
            return conError(pedido, entreComillas(pedido.origen) + QStringLiteral(" no es ") +
                                        tipo.clase + QStringLiteral(": ") + motivo +
                                        QStringLiteral(".\n") + kSeInicia);
    }

    const QFileInfo destino(pedido.destino);
    // exists() follows links, so a link that leads nowhere is not taken as a free name: it goes on
    // to be read, fails as NoExiste and becomes the error about a broken link.
    if (!destino.exists() && !destino.isSymLink()) {
        pedido.caso = ArchivoPedido::Caso::Copiar;
        return pedido;
    }
    FalloLectura falloDestino = FalloLectura::Ninguno;
    const auto existente = leerArchivoEntero(pedido.destino, tipo.maximo, &falloDestino);
    if (existente) {
        // Same bytes: nothing needs copying, and the folder's file is opened.
        pedido.caso =
            *existente == *bytes ? ArchivoPedido::Caso::Igual : ArchivoPedido::Caso::Distinto;
        return pedido;
    }
    // Any other failure, NoExiste from a broken link included, becomes an error that names what
    // stands there.
    switch (falloDestino) {
    case FalloLectura::Grande:
    case FalloLectura::Ilegible:
        // A file all the same: replacing it is the user's choice.
        pedido.caso = ArchivoPedido::Caso::Distinto;
        return pedido;
    default:
        break;
    }
    return conError(pedido, QStringLiteral("No se puede copiar ") + entreComillas(pedido.nombre) +
                                QStringLiteral(" a ") + tipo.nombreCarpeta +
                                (falloDestino == FalloLectura::NoExiste
                                     ? QStringLiteral(": ya hay allí un enlace con ese nombre "
                                                      "que no lleva a ningún archivo.\n")
                                     : QStringLiteral(": ya hay allí algo con ese nombre que ") +
                                           motivoLectura(falloDestino) + QStringLiteral(".\n")) +
                                kSeInicia);
}

bool copiarArchivoPedido(const ArchivoPedido &pedido, const TipoArchivo &tipo, QString *error)
{
    auto falla = [error](const QString &motivo) {
        if (error)
            *error = motivo;
        return false;
    };
    // mkpath also succeeds when the folder already exists.
    if (!QDir().mkpath(tipo.carpeta))
        return falla(QStringLiteral("no se pudo crear la carpeta %1").arg(tipo.carpeta));
    // Write permission is checked before the source is read, so a read-only destination is
    // reported as such.
    const FalloEscritura permiso = permisoEscritura(pedido.destino);
    if (permiso != FalloEscritura::Ninguno)
        return falla(motivoEscritura(permiso));
    FalloLectura fallo = FalloLectura::Ninguno;
    // The source is read again here rather than taken from the examination, so the copy holds its
    // bytes as they are when it is made.
    const auto bytes = leerArchivoEntero(pedido.origen, tipo.maximo, &fallo);
    if (!bytes)
        return falla(QStringLiteral("el original ya no se puede leer (") + motivoLectura(fallo) +
                     QLatin1Char(')'));
    return guardarArchivo(pedido.destino, *bytes, error);
}

QString archivoInicial(QWidget *parent, const QStringList &argumentos, const TipoArchivo &tipo)
{
    const ArchivoPedido pedido = examinarArchivoPedido(argumentos, tipo);
    const QString nombre = entreComillas(pedido.nombre);
    switch (pedido.caso) {
    case ArchivoPedido::Caso::Ninguno:
        return {};
    case ArchivoPedido::Caso::Error:
        // The error text already ends by saying that the program starts without the file.
        MsgBox(parent, pedido.error);
        return {};
    case ArchivoPedido::Caso::EnCarpeta:
    case ArchivoPedido::Caso::Igual:
        return pedido.nombre;
    // Yes falls through the switch to the copy below.
    case ArchivoPedido::Caso::Copiar:
        if (MsgBox(parent,
                   QStringLiteral("Los archivos se abren desde ") + tipo.nombreCarpeta +
                       QStringLiteral(" (") + QDir::toNativeSeparators(tipo.carpeta) +
                       QStringLiteral(").\n¿Copiar ") + nombre + QStringLiteral(" a ") +
                       tipo.nombreCarpeta + QStringLiteral(" para abrirlo?"),
                   MsgBoxButtons::YesNo) == MsgBoxResult::No)
            return {};
        break;
    case ArchivoPedido::Caso::Distinto:
        if (MsgBox(parent,
                   QStringLiteral("Se pidió abrir ") + entreComillas(pedido.origen) +
                       QStringLiteral(", pero en ") + tipo.nombreCarpeta +
                       QStringLiteral(" ya hay otro archivo ") + nombre +
                       QStringLiteral(", distinto.\n¿Reemplazar el de la carpeta por una copia "
                                      "del que se pidió abrir?"),
                   MsgBoxButtons::YesNo, {}, MsgBoxResult::No) == MsgBoxResult::Yes)
            break;
        // Declining the replacement offers to open the folder's file of that name instead; a
        // second No opens nothing.
        if (MsgBox(parent,
                   QStringLiteral("¿Abrir entonces el ") + nombre +
                       QStringLiteral(" que ya está en ") + tipo.nombreCarpeta + QLatin1Char('?'),
                   MsgBoxButtons::YesNo) == MsgBoxResult::Yes)
            return pedido.nombre;
        return {};
    }

    QString motivo;
    if (copiarArchivoPedido(pedido, tipo, &motivo))
        return pedido.nombre;
    // The note that the old file stayed as it was applies only to Distinto, where a file was there
    // to be replaced.
    MsgBox(parent, QStringLiteral("No se pudo copiar ") + nombre + QStringLiteral(" a ") +
                       tipo.nombreCarpeta + conMotivo(motivo) + QLatin1Char('\n') +
                       (pedido.caso == ArchivoPedido::Caso::Distinto
                            ? QStringLiteral("El ") + nombre +
                                  QStringLiteral(" que ya estaba allí quedó como estaba.\n")
                            : QString()) +
                       kSeInicia);
    return {};
}

namespace
{

/// Waits for a window's first paint event, then runs its action once; after a second without
/// one (a window that starts minimised), runs it all the same.
class PrimeraPintura : public QObject
{
public:
    // Parented to the window, so it is destroyed with the window if that happens before the action
    // runs.
    PrimeraPintura(QWidget *ventana, std::function<void()> accion)
        : QObject(ventana), m_accion(std::move(accion))
    {
        ventana->installEventFilter(this);
        // The fallback for a window that is never painted: whichever comes first, this timer or a
        // paint, runs the action.
        QTimer::singleShot(1000, this, &PrimeraPintura::correr);
    }

protected:
    bool eventFilter(QObject *, QEvent *evento) override
    {
        if (evento->type() == QEvent::Paint)
            QTimer::singleShot(0, this, &PrimeraPintura::correr);
        return false;
    }

private:
    void correr()
    {
        // Several paints and the fallback timer may each queue a call; only the first finds the
        // action, and the rest return here.
        if (!m_accion)
            return;
        parent()->removeEventFilter(this);
        // The action is moved into a local, and the member is then cleared because a moved-from
        // std::function has an unspecified state, so the action runs from the local copy after
        // deleteLater is called.
        const std::function<void()> accion = std::move(m_accion);
        m_accion = nullptr;
        deleteLater();
        accion();
    }

    std::function<void()> m_accion;
};

} // namespace

void trasMostrarse(QWidget *ventana, std::function<void()> accion)
{
    // The object is owned by its parent window and deletes itself once it has run.
    new PrimeraPintura(ventana, std::move(accion));
}

} // namespace shared
