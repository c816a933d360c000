#include "cli/Ordenes.h"

#include <QCoreApplication>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("cartel"));
    return cli::ejecutar(QCoreApplication::arguments().mid(1));
}
