#include "Brand.h"

#include "Marca.h"
#include "MsgBox.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QPixmap>
#include <QUrl>

namespace shared
{

void CargarLogo(QLabel *imagen, const QString &carpetaTrabajo)
{
    const QPixmap logo(
        QDir::cleanPath(QDir(carpetaTrabajo).filePath(QString::fromLatin1(MarcaLogo))));
    imagen->setScaledContents(true);
    imagen->setPixmap(logo);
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

void abrirAyuda(QWidget *parent, const QString &carpetaTrabajo, const QString &pagina)
{
    const QString path = QDir::cleanPath(QDir(carpetaTrabajo).filePath(pagina));
    const QString shown = QDir::toNativeSeparators(path);
    if (!QFileInfo(path).isFile()) {
        MsgBox(parent, QStringLiteral("No se encuentra la página de ayuda \"%1\".").arg(shown));
        return;
    }
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(path)))
        MsgBox(parent, QStringLiteral("No se pudo abrir la página de ayuda. Puede abrirla con su "
                                      "navegador: \"%1\".")
                           .arg(shown));
}

} // namespace shared
