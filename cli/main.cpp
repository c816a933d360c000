#include "cli/Ordenes.h"

#include <QCoreApplication>

#include <csignal>

int main(int argc, char *argv[])
{
    // An output whose reader has gone (a pipe closed early) must not end a recording half way:
    // its writes fail, and the recordings go on.
    std::signal(SIGPIPE, SIG_IGN);
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("cartel"));
    return cli::ejecutar(QCoreApplication::arguments().mid(1));
}
