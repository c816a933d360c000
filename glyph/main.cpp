#include "glyph/forms/frmPrincipal.h"

#include <QApplication>
#include <QDir>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Glifora"));
    QApplication::setStyle(QStringLiteral("Fusion"));
    glyph::frmPrincipal window(QDir::currentPath());
    window.show();
    return QApplication::exec();
}
