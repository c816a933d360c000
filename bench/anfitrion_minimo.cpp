// The least a host can do on the sign's line: writes a byte and blocks on its one-byte answer,
// byte after byte, with POSIX calls only (no Qt, no event loop). Against a sign at line speed,
// what it takes over the wire's own time is the floor of the line and the sign, which a real
// host's turnaround is measured against. Prints figures; judges none.
//   anfitrion_minimo DISPOSITIVO BYTES [--desde K] [--vueltas ARCHIVO]
// DISPOSITIVO: the sign's line (a virtual sign's `puertos/COM<n>` link or its device).
// BYTES: a file with the bytes to send, in order (the handshakes, the data, the closing).
// --desde K: the total time counts from byte K (from 0; 0 by default), as a recording's does
// from its start handshake.
// --vueltas ARCHIVO: writes the turnaround of every answer followed by a byte, one a line, in
// nanoseconds.
// Prints one line: "anfitrion_minimo: bytes N, respuestas N, total S s, vuelta mediana M ms,
// p99 P ms, suma T ms". Exits 1 when an answer does not come within 2 s.

#include <fcntl.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace
{

long long ahoraNs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<long long>(ts.tv_sec) * 1'000'000'000LL + ts.tv_nsec;
}

[[noreturn]] void fallar(const char *que)
{
    std::fprintf(stderr, "anfitrion_minimo: %s%s%s\n", que, errno ? ": " : "",
                 errno ? std::strerror(errno) : "");
    std::exit(1);
}

double percentilMs(std::vector<long long> v, double fraccion)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const auto i = static_cast<std::size_t>(std::max(0.0, fraccion * double(v.size()) - 1));
    return double(v[std::min(i, v.size() - 1)]) / 1e6;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 3)
        fallar("uso: anfitrion_minimo DISPOSITIVO BYTES [--desde K] [--vueltas ARCHIVO]");
    const char *dispositivo = argv[1];
    const char *archivoBytes = argv[2];
    std::size_t desde = 0;
    const char *archivoVueltas = nullptr;
    for (int i = 3; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--desde") == 0)
            desde = std::strtoul(argv[i + 1], nullptr, 10);
        else if (std::strcmp(argv[i], "--vueltas") == 0)
            archivoVueltas = argv[i + 1];
        else
            fallar("opción desconocida");
    }

    std::vector<unsigned char> bytes;
    if (FILE *f = std::fopen(archivoBytes, "rb")) {
        for (int c; (c = std::fgetc(f)) != EOF;)
            bytes.push_back(static_cast<unsigned char>(c));
        std::fclose(f);
    } else {
        fallar("no se leen los bytes");
    }

    const int fd = ::open(dispositivo, O_RDWR | O_NOCTTY);
    if (fd < 0)
        fallar("no se abre el dispositivo");
    // Raw 9600 8N1; each read blocks until one byte comes, or 2 s go by.
    termios modo{};
    if (tcgetattr(fd, &modo) != 0)
        fallar("no es una línea serie");
    cfmakeraw(&modo);
    cfsetispeed(&modo, B9600);
    cfsetospeed(&modo, B9600);
    modo.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | CSTOPB | CRTSCTS);
    modo.c_cflag |= CS8 | CLOCAL | CREAD;
    modo.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY);
    modo.c_cc[VMIN] = 0;
    modo.c_cc[VTIME] = 20;
    if (tcsetattr(fd, TCSANOW, &modo) != 0)
        fallar("no se configura la línea");
    tcflush(fd, TCIOFLUSH);

    std::vector<long long> vueltas;
    vueltas.reserve(bytes.size());
    long long inicio = ahoraNs(), llegada = -1;
    std::size_t respuestas = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i == desde)
            inicio = ahoraNs();
        if (::write(fd, &bytes[i], 1) != 1)
            fallar("no se escribió un byte");
        if (llegada >= 0)
            vueltas.push_back(ahoraNs() - llegada);
        unsigned char respuesta = 0;
        ssize_t leido;
        do
            leido = ::read(fd, &respuesta, 1);
        while (leido < 0 && errno == EINTR);
        llegada = ahoraNs();
        if (leido != 1) {
            errno = 0;
            fallar("una respuesta no llegó");
        }
        ++respuestas;
    }
    const double total = double(ahoraNs() - inicio) / 1e9;
    ::close(fd);

    if (archivoVueltas) {
        FILE *f = std::fopen(archivoVueltas, "w");
        if (!f)
            fallar("no se escriben las vueltas");
        for (const long long v : vueltas)
            std::fprintf(f, "%lld\n", v);
        std::fclose(f);
    }
    long long suma = 0;
    for (const long long v : vueltas)
        suma += v;
    std::printf("anfitrion_minimo: bytes %zu, respuestas %zu, total %.6f s, vuelta mediana %.4f "
                "ms, p99 %.4f ms, suma %.3f ms\n",
                bytes.size(), respuestas, total, percentilMs(vueltas, 0.5),
                percentilMs(vueltas, 0.99), double(suma) / 1e6);
    return 0;
}
