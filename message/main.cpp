#include "message/forms/frmPasacor.h"

#include <QApplication>
#include <QDir>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Pasacor"));
    QApplication::setStyle(QStringLiteral("Fusion"));
    message::frmPasacor window(QDir::currentPath());
    if (!window.puedeContinuar())
        return 1;
    window.show();
    return QApplication::exec();
}
