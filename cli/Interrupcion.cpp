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
    m_instalada = true;
}

Interrupcion::~Interrupcion()
{
    if (!m_instalada)
        return;
    restaurar();
    delete m_aviso;
    m_aviso = nullptr;
    ::close(g_par[0]);
    ::close(g_par[1]);
    g_par[0] = g_par[1] = -1;
}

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
    if (senal == 0)
        return;
    restaurar();
    Q_EMIT recibida(senal);
}

} // namespace cli
