#include "cli/Interrupcion.h"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace cli
{

namespace
{

int g_par[2] = {-1, -1};
struct sigaction g_anteriorInt;
struct sigaction g_anteriorTerm;
struct sigaction g_anteriorHup;

extern "C" void alRecibir(int senal)
{
    const int guardado = errno;
    const unsigned char byte = static_cast<unsigned char>(senal);
    [[maybe_unused]] const ssize_t escritos = ::write(g_par[0], &byte, 1);
    errno = guardado;
}

} // namespace

Interrupcion::Interrupcion(QObject *parent) : QObject(parent)
{
    if (g_par[0] >= 0 || ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_par) != 0)
        return;
    ::fcntl(g_par[0], F_SETFL, O_NONBLOCK);
    ::fcntl(g_par[1], F_SETFL, O_NONBLOCK);
    m_aviso = new QSocketNotifier(g_par[1], QSocketNotifier::Read, this);
    connect(m_aviso, &QSocketNotifier::activated, this, &Interrupcion::leer);

    struct sigaction accion = {};
    accion.sa_handler = alRecibir;
    sigemptyset(&accion.sa_mask);
    accion.sa_flags = SA_RESTART;
    ::sigaction(SIGINT, &accion, &g_anteriorInt);
    ::sigaction(SIGTERM, &accion, &g_anteriorTerm);
    // Under nohup the terminal's end is none of the program's business.
    ::sigaction(SIGHUP, nullptr, &g_anteriorHup);
    if (g_anteriorHup.sa_handler != SIG_IGN)
        ::sigaction(SIGHUP, &accion, nullptr);
    m_instalada = true;
}

Interrupcion::~Interrupcion()
{
    if (!m_instalada)
        return;
    restaurar();
    ::sigaction(SIGHUP, &g_anteriorHup, nullptr);
    delete m_aviso;
    m_aviso = nullptr;
    ::close(g_par[0]);
    ::close(g_par[1]);
    g_par[0] = g_par[1] = -1;
}

// SIGHUP stays caught until the end: a terminal that goes away may send it more than once
// (to the shell's jobs and again to the foreground), and nobody is left to ask for an end at
// once.
void Interrupcion::restaurar()
{
    ::sigaction(SIGINT, &g_anteriorInt, nullptr);
    ::sigaction(SIGTERM, &g_anteriorTerm, nullptr);
}

void Interrupcion::leer()
{
    unsigned char byte = 0;
    int senal = 0;
    while (::read(g_par[1], &byte, 1) == 1)
        senal = senal == 0 ? byte : senal;
    if (senal == 0 || m_recibida)
        return;
    m_recibida = true;
    restaurar();
    Q_EMIT recibida(senal);
}

} // namespace cli
