// Measures `cartel servir` as a program, on 127.0.0.1 with a port the system chooses, in a
// working folder of the shipped fonts and sample message with one dueño device. Prints
// figures; judges none.
//  - Counting (POST /api/contar, the paragraph in the editor's line being the first): a message
//    of 50 paragraphs that together come near the sign's capacity, and the sample message, each
//    sent over and over on one keep-alive connection. The time from the request's first byte
//    sent to the answer's last byte read (median, 95th percentile, the longest), which holds
//    all the server's work, and the server's CPU per request.
//  - A recording that fills the sign, into a virtual sign at line speed (CartelVirtual
//    --velocidad --tiempos), once by `cartel grabar` and once ordered from the server while 20
//    clients follow its events (GET /api/grabaciones/ID/eventos). For each, the host's
//    turnaround as the sign sees it, from its answer leaving to the next byte arriving (median,
//    99th percentile and its share of the recording's time), over the recording's stretch of
//    bytes without a pause (the recorder's settling pauses are not turnaround).
//  - The server's memory (VmRSS, and its peak VmHWM, from /proc): started and idle, after a
//    few requests of each kind, and after the rest.
//   banco_servidor CARTEL CARTEL_VIRTUAL [--veces N]
//     (N = 5 by default: 40 × N countings of each message, N recordings each way)

#include "bench/Procesos.h"
#include "message/core/mdlArchivos.h"
#include "message/core/mdlParrafos.h"
#include "servidor/core/Dispositivos.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#ifndef DATOS_CARTEL
#error "DATOS_CARTEL names the build's folder of shipped files"
#endif

namespace
{

using banco::ahora;
using banco::Cartel;
using banco::estadoKb;
using banco::Falla;
using banco::fallar;
using banco::mediana;
using banco::percentil;
using banco::Proceso;

constexpr int Clientes = 20;         ///< clients following a recording's events
constexpr double HuecoPausa = 50e-3; ///< a gap this long or longer is a pause, not turnaround
const QString Fuente = QStringLiteral("estandar.ffg");

/// One keep-alive connection to the server on 127.0.0.1, blocking, each wait bounded.
class Conexion
{
public:
    explicit Conexion(quint16 puerto, int esperaS = 30)
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(puerto);
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        const timeval espera{esperaS, 0};
        const int uno = 1;
        if (m_fd < 0 || ::setsockopt(m_fd, SOL_SOCKET, SO_RCVTIMEO, &espera, sizeof espera) != 0 ||
            ::setsockopt(m_fd, IPPROTO_TCP, TCP_NODELAY, &uno, sizeof uno) != 0 ||
            ::connect(m_fd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0)
            fallar(
                QStringLiteral("no se pudo conectar con el servidor en 127.0.0.1:%1").arg(puerto));
    }
    ~Conexion()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Conexion(const Conexion &) = delete;
    Conexion &operator=(const Conexion &) = delete;

    void enviar(const QByteArray &bytes)
    {
        for (qsizetype hecho = 0; hecho < bytes.size();) {
            const ssize_t n =
                ::send(m_fd, bytes.constData() + hecho, size_t(bytes.size() - hecho), MSG_NOSIGNAL);
            if (n <= 0)
                fallar(QStringLiteral("el servidor cerró la conexión"));
            hecho += n;
        }
    }
    /// More bytes into `m_resto`; false at the end of the connection or its time-out.
    bool recibir()
    {
        char bloque[65536];
        const ssize_t n = ::recv(m_fd, bloque, sizeof bloque, 0);
        if (n <= 0)
            return false;
        m_resto.append(bloque, n);
        return true;
    }

    struct Respuesta {
        int estado = 0;
        QByteArray cuerpo;
        QJsonObject json() const { return QJsonDocument::fromJson(cuerpo).object(); }
    };
    /// One request, and its answer, framed by its Content-Length.
    Respuesta pedir(const QByteArray &metodo, const QByteArray &ruta, const QByteArray &token,
                    const QByteArray &cuerpo = {})
    {
        QByteArray p = metodo + ' ' + ruta + " HTTP/1.1\r\nHost: 127.0.0.1\r\n";
        if (!token.isEmpty())
            p += "Authorization: Bearer " + token + "\r\n";
        if (!cuerpo.isEmpty() || metodo != "GET")
            p += "Content-Type: application/json\r\nContent-Length: " +
                 QByteArray::number(cuerpo.size()) + "\r\n";
        enviar(p + "\r\n" + cuerpo);
        qsizetype fin = -1;
        while ((fin = m_resto.indexOf("\r\n\r\n")) < 0)
            if (!recibir())
                fallar(QStringLiteral("sin respuesta a %1 %2")
                           .arg(QString::fromLatin1(metodo), QString::fromLatin1(ruta)));
        Respuesta r;
        r.estado = m_resto.mid(9, 3).toInt();
        qsizetype largo = 0;
        for (const QByteArray &linea : m_resto.left(fin).split('\n'))
            if (linea.toLower().startsWith("content-length:"))
                largo = linea.mid(15).trimmed().toLongLong();
        while (m_resto.size() < fin + 4 + largo)
            if (!recibir())
                fallar(QStringLiteral("respuesta cortada a %1").arg(QString::fromLatin1(ruta)));
        r.cuerpo = m_resto.mid(fin + 4, largo);
        m_resto.remove(0, fin + 4 + largo);
        return r;
    }
    /// Everything until the server ends the connection, or `hasta` arrives.
    QByteArray hastaElFin(const QByteArray &hasta)
    {
        while (!m_resto.contains(hasta) && recibir()) {
        }
        return std::exchange(m_resto, {});
    }

private:
    int m_fd = -1;
    QByteArray m_resto;
};

QByteArray json(const QJsonObject &o)
{
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

/// A message as the page sends it.
QJsonObject mensajePagina(const message::Mensaje &m)
{
    QJsonArray parrafos;
    for (const message::ParagraphRecord &p : m.paragraphs)
        parrafos << QJsonObject{{QStringLiteral("fuente"), p.fontFile},
                                {QStringLiteral("texto"), p.text},
                                {QStringLiteral("separacion"), p.separation},
                                {QStringLiteral("ignorar"), p.ignore}};
    return {{QStringLiteral("espacio"), m.spaceColumns},
            {QStringLiteral("unidos"), m.joined != 0},
            {QStringLiteral("parrafos"), parrafos}};
}

/// `cuantos` paragraphs of a few words each, in the shipped font, that together come as near
/// the sign's capacity as a character allows: paragraph i ends where the message would pass
/// i/cuantos of it.
message::Mensaje mensajeDeParrafos(const QString &tipografias, int cuantos)
{
    const message::mdlArchivos::MedidaFuente fuente(
        message::mdlArchivos::rutaFuente(tipografias, Fuente));
    const QString palabras = QStringLiteral("Oferta del día: café con leche y medialunas. ");
    message::Mensaje m;
    qsizetype letra = 0;
    for (int i = 0; i < cuantos; ++i) {
        message::ParagraphRecord p = message::nuevoParrafo(i + 1);
        p.fontFile = Fuente;
        m.paragraphs.append(p);
        const qint64 tope = qint64(message::SignCapacity) * (i + 1) / cuantos;
        for (;;) {
            message::ParagraphRecord &ultimo = m.paragraphs.last();
            const QString antes = ultimo.text;
            ultimo.text += palabras[letra % palabras.size()];
            ultimo.columnCount = message::mdlArchivos::ContarColumnas(
                ultimo.text, fuente, ultimo.separation, m.spaceColumns);
            if (message::CapacidadOcupada(m.paragraphs, m.joined) > tope) {
                ultimo.text = antes;
                ultimo.columnCount = message::mdlArchivos::ContarColumnas(
                    ultimo.text, fuente, ultimo.separation, m.spaceColumns);
                break;
            }
            ++letra;
        }
    }
    return m;
}

void memoria(qint64 pid, const char *cuando)
{
    std::printf("memoria de cartel servir, %s: VmRSS %.1f MB, VmHWM %.1f MB\n", cuando,
                double(estadoKb(pid, "VmRSS")) / 1024, double(estadoKb(pid, "VmHWM")) / 1024);
    std::fflush(stdout);
}

/// The server's CPU so far, in seconds, every thread (/proc/PID/task/*/schedstat).
double cpuDe(qint64 pid)
{
    double total = 0;
    for (const QString &t : QDir(QStringLiteral("/proc/%1/task").arg(pid))
                                .entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile f(QStringLiteral("/proc/%1/task/%2/schedstat").arg(pid).arg(t));
        if (f.open(QIODevice::ReadOnly))
            total += double(f.readAll().split(' ').value(0).toLongLong()) / 1e9;
    }
    return total;
}

void contar(Conexion &c, qint64 pid, const QByteArray &token, const char *que,
            const QJsonObject &mensaje, int veces)
{
    QJsonObject cuerpo = mensaje;
    cuerpo[QStringLiteral("editor")] = 1;
    const QByteArray bytes = json(cuerpo);
    const Conexion::Respuesta primera = c.pedir("POST", "/api/contar", token, bytes);
    if (primera.estado != 200)
        fallar(QStringLiteral("contar %1: %2 %3")
                   .arg(QString::fromUtf8(que))
                   .arg(primera.estado)
                   .arg(QString::fromUtf8(primera.cuerpo)));
    const QJsonObject o = primera.json();
    std::vector<double> ms;
    const double cpu0 = cpuDe(pid);
    for (int i = 0; i < veces; ++i) {
        const double t0 = ahora();
        const Conexion::Respuesta r = c.pedir("POST", "/api/contar", token, bytes);
        ms.push_back((ahora() - t0) * 1000);
        if (r.estado != 200)
            fallar(QStringLiteral("contar %1: %2").arg(QString::fromUtf8(que)).arg(r.estado));
    }
    const double cpu = (cpuDe(pid) - cpu0) / veces * 1000;
    std::printf("POST /api/contar, %s (%lld párrafos, %d de %d columnas, %lld bytes): %d veces "
                "en una conexión: mediana %.2f ms, p95 %.2f ms, máx %.2f ms; CPU del servidor "
                "%.2f ms por pedido\n",
                que,
                static_cast<long long>(mensaje.value(QStringLiteral("parrafos")).toArray().size()),
                o.value(QStringLiteral("total")).toInt(), message::SignCapacity,
                static_cast<long long>(bytes.size()), veces, percentil(ms, 0.5),
                percentil(ms, 0.95), *std::max_element(ms.begin(), ms.end()), cpu);
    std::fflush(stdout);
}

/// The sign's moments, one exchange a line: when the byte arrived and when its answer left
/// (ns; -1 when it left none).
std::vector<std::pair<qint64, qint64>> leerTiempos(const QString &archivo)
{
    std::vector<std::pair<qint64, qint64>> lista;
    QFile f(archivo);
    if (!f.open(QIODevice::ReadOnly))
        fallar(QStringLiteral("el cartel virtual no escribió sus tiempos en %1").arg(archivo));
    for (const QByteArray &linea : f.readAll().split('\n')) {
        const QList<QByteArray> campos = linea.split(' ');
        if (campos.size() == 2)
            lista.emplace_back(campos[0].toLongLong(), campos[1].toLongLong());
    }
    return lista;
}

struct Vueltas {
    std::vector<double> ms; ///< each answer leaving -> the next byte arriving
    double segundos = 0;    ///< the stretch they were taken from
    double parte() const
    {
        double total = 0;
        for (const double x : ms)
            total += x;
        return segundos > 0 ? total / 1000 / segundos : 0;
    }
};

/// The host's turnaround over the longest stretch of exchanges without a pause: the data and
/// the start and closing around them.
Vueltas vueltas(const std::vector<std::pair<qint64, qint64>> &t)
{
    Vueltas mejor;
    std::size_t desde = 0;
    for (std::size_t i = 0; i < t.size(); ++i) {
        const bool sigue = i + 1 < t.size() && t[i].second >= 0 &&
                           double(t[i + 1].first - t[i].second) / 1e9 < HuecoPausa;
        if (sigue)
            continue;
        // The stretch desde..i ends here.
        if (i > desde && t[i].second >= 0) {
            Vueltas v;
            for (std::size_t k = desde; k < i; ++k)
                v.ms.push_back(double(t[k + 1].first - t[k].second) / 1e6);
            v.segundos = double(t[i].second - t[desde].first) / 1e9;
            if (v.ms.size() > mejor.ms.size())
                mejor = v;
        }
        desde = i + 1;
    }
    return mejor;
}

void informar(const char *como, const Vueltas &v)
{
    std::printf("  %s: %zu vueltas en %.3f s; mediana %.4f ms, p99 %.4f ms, máx %.3f ms; "
                "%.2f %% del tiempo\n",
                como, v.ms.size(), v.segundos, percentil(v.ms, 0.5), percentil(v.ms, 0.99),
                v.ms.empty() ? 0.0 : *std::max_element(v.ms.begin(), v.ms.end()), 100 * v.parte());
    std::fflush(stdout);
}

/// `cartel grabar` of the full message into a new sign on COM `puerto`.
Vueltas sinServidor(const QString &cartel, const QString &programaVirtual, const QString &carpeta,
                    int puerto, const QString &mensaje)
{
    const QString tiempos = QDir(carpeta).filePath(QStringLiteral("tiempos-%1.txt").arg(puerto));
    Cartel cartelVirtual(programaVirtual, carpeta, puerto, {QStringLiteral("--tiempos"), tiempos});
    const QString salida = QDir(carpeta).filePath(QStringLiteral("salida-grabar.txt"));
    Proceso grabar({cartel, QStringLiteral("grabar"), mensaje, QStringLiteral("--puerto"),
                    QString::number(puerto), QStringLiteral("--carpeta"), carpeta},
                   carpeta, salida);
    const std::optional<int> estado = grabar.esperar(120000);
    if (!estado || !WIFEXITED(*estado) || WEXITSTATUS(*estado) != 0)
        fallar(QStringLiteral("cartel grabar no grabó el mensaje (vea %1)").arg(salida));
    cartelVirtual.detener();
    return vueltas(leerTiempos(tiempos));
}

/// The server records the full message into a new sign on COM `puerto` while `Clientes`
/// clients follow its events, each on its own connection and thread.
Vueltas conServidor(const QString &programaVirtual, const QString &carpeta, int puerto,
                    quint16 puertoHttp, const QByteArray &token, qint64 *bytesEventos)
{
    const QString tiempos = QDir(carpeta).filePath(QStringLiteral("tiempos-%1.txt").arg(puerto));
    Cartel cartelVirtual(programaVirtual, carpeta, puerto, {QStringLiteral("--tiempos"), tiempos});
    Conexion c(puertoHttp);
    const Conexion::Respuesta orden =
        c.pedir("POST", "/api/grabaciones", token,
                json({{QStringLiteral("mensaje"), QStringLiteral("lleno.fmg")},
                      {QStringLiteral("puertos"), QJsonArray{puerto}}}));
    const QByteArray id = orden.json().value(QStringLiteral("id")).toString().toUtf8();
    if (orden.estado != 202 || id.isEmpty())
        fallar(QStringLiteral("el servidor no aceptó la grabación: %1 %2")
                   .arg(orden.estado)
                   .arg(QString::fromUtf8(orden.cuerpo)));
    std::atomic<qint64> bytes{0};
    std::atomic<int> conFin{0};
    std::vector<std::thread> hilos;
    for (int i = 0; i < Clientes; ++i) {
        hilos.emplace_back([&] {
            try {
                Conexion e(puertoHttp, 120);
                e.enviar("GET /api/grabaciones/" + id +
                         "/eventos HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Bearer " + token +
                         "\r\nAccept: text/event-stream\r\nConnection: close\r\n\r\n");
                const QByteArray todo = e.hastaElFin("event: fin");
                bytes += todo.size();
                if (todo.contains("event: fin") && todo.contains("\"sin-errores\""))
                    ++conFin;
            } catch (const Falla &) {
            }
        });
    }
    for (std::thread &h : hilos)
        h.join();
    cartelVirtual.detener();
    if (conFin != Clientes)
        fallar(QStringLiteral("%1 de %2 clientes vieron la grabación terminar sin errores")
                   .arg(conFin.load())
                   .arg(Clientes));
    *bytesEventos = bytes;
    return vueltas(leerTiempos(tiempos));
}

int medir(int argc, char **argv)
{
    const char *uso = "uso: banco_servidor CARTEL CARTEL_VIRTUAL [--veces N]";
    if (argc != 3 && argc != 5)
        fallar(QString::fromLatin1(uso));
    const QString cartel = QFileInfo(QString::fromLocal8Bit(argv[1])).absoluteFilePath();
    const QString programaVirtual = QFileInfo(QString::fromLocal8Bit(argv[2])).absoluteFilePath();
    int veces = 5;
    if (argc == 5) {
        bool ok = false;
        veces = QByteArray(argv[4]).toInt(&ok);
        if (QByteArray(argv[3]) != "--veces" || !ok || veces < 1)
            fallar(QString::fromLatin1(uso));
    }
    for (const QString &programa : {cartel, programaVirtual})
        if (!QFileInfo(programa).isExecutable())
            fallar(QStringLiteral("no hay un programa en %1").arg(programa));

    // The working folder: the shipped fonts and sample message, a message that fills the sign,
    // the signs' links, one dueño.
    QTemporaryDir temporal;
    if (!temporal.isValid())
        fallar(QStringLiteral("no se pudo crear una carpeta temporal"));
    const QDir carpeta(temporal.path());
    for (const char *sub : {"tipografias", "mensajes", "puertos"}) {
        carpeta.mkpath(QString::fromLatin1(sub));
        const QDir origen(QStringLiteral(DATOS_CARTEL "/") + QLatin1String(sub));
        for (const QString &f : origen.entryList(QDir::Files))
            if (!QFile::copy(origen.filePath(f), carpeta.filePath(QLatin1String(sub) + '/' + f)))
                fallar(QStringLiteral("no se pudo copiar %1").arg(origen.filePath(f)));
    }
    const QString tipografias = carpeta.filePath(QStringLiteral("tipografias"));
    const message::Mensaje lleno = banco::mensajeLleno(tipografias, Fuente);
    const QString archivoLleno = carpeta.filePath(QStringLiteral("mensajes/lleno.fmg"));
    if (message::mdlArchivos::GuardarMensaje(archivoLleno, lleno) !=
        shared::FalloEscritura::Ninguno)
        fallar(QStringLiteral("no se pudo escribir el mensaje"));
    QByteArray token;
    {
        servidor::Dispositivos dispositivos(carpeta.path());
        if (!dispositivos.cargar().isEmpty())
            fallar(QStringLiteral("no se pudieron leer los dispositivos"));
        const auto alta = dispositivos.agregar(QStringLiteral("Banco"), servidor::Rol::Dueno);
        if (!alta.hecho())
            fallar(QStringLiteral("no se pudo dar de alta el dispositivo: %1").arg(alta.error));
        token = alta.token;
    }

    Proceso servir({cartel, QStringLiteral("servir"), QStringLiteral("--escuchar"),
                    QStringLiteral("127.0.0.1:0"), QStringLiteral("--carpeta"), carpeta.path()},
                   carpeta.path());
    const QString saludo = QString::fromUtf8(servir.lineaCon("http://", 10000));
    const auto m =
        QRegularExpression(QStringLiteral("http://127\\.0\\.0\\.1:(\\d+)")).match(saludo);
    if (!m.hasMatch())
        fallar(QStringLiteral("cartel servir no arrancó: «%1»").arg(saludo));
    const quint16 puerto = quint16(m.captured(1).toUInt());
    const qint64 pid = servir.pid();
    // Settled: whatever it does after greeting is done.
    ::usleep(300000);
    memoria(pid, "recién iniciado");

    Conexion c(puerto);
    for (const char *ruta : {"/api/sesion", "/api/fuentes", "/api/efectos", "/api/mensajes",
                             "/api/puertos", "/api/grabaciones"})
        if (c.pedir("GET", ruta, token).estado != 200)
            fallar(QStringLiteral("GET %1 no dio 200").arg(QLatin1String(ruta)));
    const Conexion::Respuesta ejemplo = c.pedir("GET", "/api/mensajes/ejemplo.fmg", token);
    if (ejemplo.estado != 200)
        fallar(QStringLiteral("GET /api/mensajes/ejemplo.fmg no dio 200"));
    QJsonObject muestra = ejemplo.json();
    for (const char *k : {"nombre", "etag", "avisos"})
        muestra.remove(QLatin1String(k));
    if (c.pedir("POST", "/api/contar", token, json(muestra)).estado != 200 ||
        c.pedir("GET", "/api/mensajes/ejemplo.fmg/cuadros", token).estado != 200)
        fallar(QStringLiteral("contar o los cuadros de ejemplo.fmg no dieron 200"));
    {
        const double t0 = ahora();
        const Conexion::Respuesta gif =
            c.pedir("GET", "/api/mensajes/ejemplo.fmg/animacion.gif", token);
        std::printf("GET /api/mensajes/ejemplo.fmg/animacion.gif: %d, %lld bytes en %.1f ms (el "
                    "servidor no atiende otra cosa mientras la hace)\n",
                    gif.estado, static_cast<long long>(gif.cuerpo.size()), (ahora() - t0) * 1000);
    }
    memoria(pid, "tras un pedido de cada clase");

    const message::Mensaje cincuenta = mensajeDeParrafos(tipografias, message::MaxParagraphs);
    contar(c, pid, token, "50 párrafos cerca de la capacidad", mensajePagina(cincuenta),
           40 * veces);
    contar(c, pid, token, "el mensaje de muestra", muestra, 40 * veces);

    std::printf("grabación del mensaje lleno (%lld párrafos, %d unidades de columna) en un "
                "cartel virtual con --velocidad; la vuelta del anfitrión según el cartel (su "
                "respuesta sale -> llega el byte siguiente), fuera de las pausas:\n",
                static_cast<long long>(lleno.paragraphs.size()),
                message::CapacidadOcupada(lleno.paragraphs, lleno.joined));
    std::fflush(stdout);
    std::vector<double> partesSin, partesCon, medianasSin, medianasCon;
    int com = 1;
    for (int r = 0; r < veces; ++r) {
        const Vueltas sin =
            sinServidor(cartel, programaVirtual, carpeta.path(), com++, archivoLleno);
        informar("cartel grabar", sin);
        qint64 bytes = 0;
        const Vueltas con =
            conServidor(programaVirtual, carpeta.path(), com++, puerto, token, &bytes);
        informar(qPrintable(QStringLiteral("cartel servir con %1 clientes de sus eventos (%2 "
                                           "bytes a cada uno)")
                                .arg(Clientes)
                                .arg(bytes / Clientes)),
                 con);
        partesSin.push_back(100 * sin.parte());
        partesCon.push_back(100 * con.parte());
        medianasSin.push_back(percentil(sin.ms, 0.5));
        medianasCon.push_back(percentil(con.ms, 0.5));
    }
    std::printf("vuelta del anfitrión según el cartel, mediana de %d grabaci%s: cartel grabar "
                "%.4f ms, %.2f %% del tiempo; cartel servir con %d clientes %.4f ms, %.2f %%; el "
                "servidor agrega %.4f ms por vuelta, %.2f puntos del tiempo (la parte del propio "
                "grabador, sin el pseudoterminal ni el despertar del cartel, la da "
                "banco_grabacion)\n",
                veces, veces == 1 ? "ón" : "ones", mediana(medianasSin), mediana(partesSin),
                Clientes, mediana(medianasCon), mediana(partesCon),
                mediana(medianasCon) - mediana(medianasSin),
                mediana(partesCon) - mediana(partesSin));
    memoria(pid, "al final");
    if (!servir.detener())
        fallar(QStringLiteral("cartel servir no terminó bien"));
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    try {
        return medir(argc, argv);
    } catch (const Falla &falla) {
        std::fprintf(stderr, "banco_servidor: %s\n", falla.que.toUtf8().constData());
        return 1;
    }
}
