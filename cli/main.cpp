#include "cli/Ordenes.h"
#include "shared/core/Archivos.h"

#include <QCoreApplication>

#include <csignal>

int main(int argc, char *argv[])
{
    // An output whose reader has gone (a pipe closed early) must not end a recording half way:
    // its writes fail, and the recordings go on.
    std::signal(SIGPIPE, SIG_IGN);
    shared::ignorarLimiteDeTamano();
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("cartel"));
    // The arguments as they came, file names included whatever their bytes.
    QStringList argumentos;
    for (int i = 1; i < argc; ++i)
        argumentos << shared::nombreDeBytes(QByteArray(argv[i]));
    return cli::ejecutar(argumentos);
}
