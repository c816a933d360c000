/*
 * Fills the brand labels from the working folder and opens local help pages in the desktop's
 * browser. cargarMarca reuses CargarLogo for the picture and puts the same web address on both
 * labels. abrirAyuda first checks that the page is a regular file and then asks hayNavegador
 * whether anything can show it. Only after that does it hand the file URL to QDesktopServices, and
 * either failure is reported in a box with the native path.
 */
#include "shared/forms/Brand.h"

#include "shared/core/Marca.h"
#include "shared/forms/MsgBox.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QPixmap>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

namespace shared
{

void CargarLogo(QLabel *imagen, const QString &carpetaTrabajo)
{
    const QPixmap logo(
        QDir::cleanPath(QDir(carpetaTrabajo).filePath(QString::fromLatin1(MarcaLogo))));
    imagen->setScaledContents(true);
    imagen->setPixmap(logo);
    // A missing or unreadable file gives a null pixmap, which hides the label.
    imagen->setVisible(!logo.isNull());
}

void cargarMarca(QLabel *imagen, QLabel *texto, const QString &carpetaTrabajo)
{
    CargarLogo(imagen, carpetaTrabajo);
    const Marca marca = leerArchivoMarca(carpetaTrabajo);
    texto->setText(marca.texto);
    imagen->setToolTip(marca.sitio);
    texto->setToolTip(marca.sitio);
}

namespace
{

// On an X11 or Wayland desktop the page goes to xdg-open, which says nothing when no browser
// is there; so a browser is looked for first: the desktop's own for web pages, $BROWSER, or
// one of the usual ones.
bool hayNavegador()
{
    const QString plataforma = QGuiApplication::platformName();
    // Any platform other than X11 or Wayland is assumed to have a handler, so openUrl's own result
    // then decides.
    if (plataforma != QLatin1String("xcb") && !plataforma.startsWith(QLatin1String("wayland")))
        return true;
    if (QStandardPaths::findExecutable(QStringLiteral("xdg-open")).isEmpty())
        return false;
    if (!qEnvironmentVariableIsEmpty("BROWSER"))
        return true;
    for (const char *navegador :
         {"x-www-browser", "firefox", "firefox-esr", "chromium", "chromium-browser",
          "google-chrome", "epiphany", "konqueror", "falkon", "midori"}) {
        if (!QStandardPaths::findExecutable(QString::fromLatin1(navegador)).isEmpty())
            return true;
    }
    // The last resort is a default text/html handler from xdg-mime, waited on for at most three
    // seconds. No answer, a failed start or empty output all count as no browser.
    QProcess consulta;
    consulta.start(QStringLiteral("xdg-mime"), {QStringLiteral("query"), QStringLiteral("default"),
                                                QStringLiteral("text/html")});
    return consulta.waitForFinished(3000) && !consulta.readAllStandardOutput().trimmed().isEmpty();
}

} // namespace

void abrirAyuda(QWidget *parent, const QString &carpetaTrabajo, const QString &pagina)
{
    const QString path = QDir::cleanPath(QDir(carpetaTrabajo).filePath(pagina));
    const QString shown = QDir::toNativeSeparators(path);
    if (!QFileInfo(path).isFile()) {
        MsgBox(parent, QStringLiteral("No se encuentra la página de ayuda \"%1\".").arg(shown));
        return;
    }
    if (!hayNavegador() || !QDesktopServices::openUrl(QUrl::fromLocalFile(path)))
        MsgBox(parent, QStringLiteral("No se pudo abrir la página de ayuda. Puede abrirla con su "
                                      "navegador:\n%1")
                           .arg(shown));
}

} // namespace shared
