// servir: the page for phones and the API on the shop's own network, with the recorders in
// the same event loop.

#include "cli/Cola.h"
#include "cli/Entorno.h"
#include "cli/Flota.h"
#include "cli/Interrupcion.h"
#include "cli/LineaDeOrden.h"
#include "cli/Ordenes.h"
#include "cli/Pantalla.h"
#include "cli/Planificador.h"
#include "cli/Servicio.h"
#include "cli/Tanda.h"
#include "servidor/core/Dispositivos.h"
#include "servidor/core/Escucha.h"
#include "servidor/core/Http.h"
#include "servidor/core/Qr.h"
#include "shared/core/Archivos.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QHostInfo>
#include <QNetworkInterface>
#include <QTimer>

#include <unistd.h>

namespace cli
{

namespace
{

// ordenServir parses --escuchar, the optional TLS pair and the optional fleet options, and loads
// the paired devices. It then builds the queue, the scheduler, the Servicio and the HTTP server
// that serves it, and starts listening. Once it is listening, it prints the addresses for phones,
// saves them with guardarEscucha, starts the scheduler and, with --mqtt and --tienda, the Flota. A
// five-second timer offers a pairing code while no device is paired. The event loop runs until an
// interrupt cancels the queue; then the server stops and the saved addresses are removed.
struct Escucha {
    QHostAddress direccion;
    quint16 puerto = 0;
};

// "127.0.0.1:8046", "0.0.0.0:8046", "[::]:8046", "[::1]:0".
std::optional<Escucha> leerEscucha(const QString &texto, QString *motivo)
{
    // Split at the last colon so an IPv6 address keeps its own colons; a missing colon (-1) or an
    // empty host (0) is refused.
    const qsizetype dos = texto.lastIndexOf(QLatin1Char(':'));
    if (dos <= 0) {
        *motivo = QStringLiteral("--escuchar: \"%1\" debe ser DIRECCIÓN:PUERTO, por ejemplo "
                                 "0.0.0.0:8046.")
                      .arg(texto);
        return std::nullopt;
    }
    QString host = texto.left(dos);
    // Brackets are removed only as a pair: "[::]" becomes "::".
    if (host.startsWith(QLatin1Char('[')) && host.endsWith(QLatin1Char(']')))
        host = host.mid(1, host.size() - 2);
    bool ok = false;
    // An empty or non-numeric port fails toUInt; 0 is accepted, and the port actually bound is
    // read back from the server later.
    const uint puerto = texto.mid(dos + 1).toUInt(&ok);
    Escucha e;
    if (!ok || puerto > 65535) {
        *motivo = QStringLiteral("--escuchar: el puerto de \"%1\" debe ser un número de 0 a 65535.")
                      .arg(texto);
        return std::nullopt;
    }
    if (host == QLatin1String("localhost"))
        host = QStringLiteral("127.0.0.1");
    if (!e.direccion.setAddress(host)) {
        *motivo = QStringLiteral("--escuchar: \"%1\" no es una dirección IP.").arg(host);
        return std::nullopt;
    }
    e.puerto = quint16(puerto);
    return e;
}

QString url(const QString &host, quint16 puerto, bool seguro)
{
    const bool v6 = host.contains(QLatin1Char(':'));
    return QStringLiteral("%1://%2:%3")
        .arg(seguro ? QStringLiteral("https") : QStringLiteral("http"),
             v6 ? QLatin1Char('[') + host + QLatin1Char(']') : host)
        .arg(puerto);
}

// The machine's addresses on the local network, for a server that listens on all of them.
QList<QHostAddress> direccionesLocales(bool v6)
{
    QList<QHostAddress> lista;
    for (const QHostAddress &a : QNetworkInterface::allAddresses()) {
        // Loopback and link-local addresses are left out; IPv6 addresses are kept only when v6 is
        // set.
        if (a.isLoopback() || a.isLinkLocal())
            continue;
        if (a.protocol() == QAbstractSocket::IPv4Protocol ||
            (v6 && a.protocol() == QAbstractSocket::IPv6Protocol))
            lista << a;
    }
    return lista;
}

std::optional<QByteArray> leerPem(const QString &opcion, const QString &ruta, QString *motivo)
{
    QFile f(ruta);
    if (!f.open(QIODevice::ReadOnly)) {
        *motivo = QStringLiteral("%1: no se pudo leer \"%2\": %3")
                      .arg(opcion, QDir::toNativeSeparators(ruta), f.errorString());
        return std::nullopt;
    }
    // At most 1 MiB is read, and the only format check is that the text contains «-----BEGIN ».
    QByteArray bytes = f.read(1024 * 1024);
    if (!bytes.contains("-----BEGIN ")) {
        *motivo = QStringLiteral("%1: \"%2\" no está en formato PEM.")
                      .arg(opcion, QDir::toNativeSeparators(ruta));
        return std::nullopt;
    }
    return bytes;
}

} // namespace

int ordenServir(const QStringList &argumentos)
{
    LineaDeOrden linea(
        QStringLiteral("servir"),
        opcionesDeBroker() +
            QList<QCommandLineOption>{
                QCommandLineOption(QStringLiteral("escuchar"), {},
                                   QStringLiteral("DIRECCIÓN:PUERTO")),
                QCommandLineOption(QStringLiteral("nombre"), {}, QStringLiteral("NOMBRE")),
                QCommandLineOption(QStringLiteral("certificado"), {}, QStringLiteral("CERT")),
                QCommandLineOption(QStringLiteral("clave"), {}, QStringLiteral("CLAVE")),
                QCommandLineOption(QStringLiteral("tienda"), {}, QStringLiteral("NOMBRE"))},
        {QStringLiteral("nombre")});
    if (const auto fin = linea.leer(argumentos))
        return *fin;
    if (!linea.posicionales().isEmpty())
        return linea.errorDeUso(
            QStringLiteral("argumento de más: \"%1\".").arg(linea.posicionales().first()));
    QString motivo;
    const auto escucha = leerEscucha(linea.tiene(QStringLiteral("escuchar"))
                                         ? linea.valor(QStringLiteral("escuchar"))
                                         : QStringLiteral("127.0.0.1:8046"),
                                     &motivo);
    if (!escucha)
        return linea.errorDeUso(motivo);
    servidor::Tls tls;
    // Both --certificado and --clave, or neither; the key is read only when the certificate was
    // read, so motivo holds the first failure.
    if (linea.tiene(QStringLiteral("certificado")) != linea.tiene(QStringLiteral("clave")))
        return linea.errorDeUso(QStringLiteral("--certificado y --clave van juntos."));
    if (linea.tiene(QStringLiteral("certificado"))) {
        const auto cert = leerPem(QStringLiteral("--certificado"),
                                  linea.valor(QStringLiteral("certificado")), &motivo);
        const auto clave =
            cert ? leerPem(QStringLiteral("--clave"), linea.valor(QStringLiteral("clave")), &motivo)
                 : std::nullopt;
        if (!cert || !clave) {
            error(motivo);
            return Invalido;
        }
        // Each PEM buffer is stored with one zero byte appended.
        tls = {*cert + '\0', *clave + '\0'};
    }
    // The fleet: the broker and the shop's name, checked before anything starts.
    const auto broker = leerOpcionesDeBroker(linea, &motivo);
    // No broker with an empty motivo means no fleet options were given; a non-empty motivo is a
    // usage error.
    if (!broker && !motivo.isEmpty())
        return linea.errorDeUso(motivo);
    // A broker without --tienda, or --tienda without a broker, is refused; the shop name is
    // checked only when there is a broker.
    if (broker.has_value() != linea.tiene(QStringLiteral("tienda")))
        return linea.errorDeUso(QStringLiteral("--mqtt y --tienda van juntos."));
    const QString tienda = linea.valor(QStringLiteral("tienda"));
    if (broker) {
        if (const QString m = motivoTienda(tienda); !m.isEmpty())
            return linea.errorDeUso(QStringLiteral("--tienda: ") + m);
    }
    const Carpeta carpeta = linea.carpeta();
    servidor::Dispositivos dispositivos(carpeta.ruta());
    // Devices are loaded before anything listens, and a load error ends the command with Invalido.
    if (const QString e = dispositivos.cargar(); !e.isEmpty()) {
        error(e);
        return Invalido;
    }
    dispositivos.vigilar();

    // The names the server answers to.
    const bool todas = escucha->direccion == QHostAddress::AnyIPv4 ||
                       escucha->direccion == QHostAddress::AnyIPv6 ||
                       escucha->direccion == QHostAddress::Any;
    const QString maquina = QHostInfo::localHostName().toLower();
    // Loopback names and the lowercased host name, bare and with .local, are always accepted, plus
    // each --nombre, trimmed and lowercased.
    QSet<QString> nombres{QStringLiteral("localhost"), QStringLiteral("127.0.0.1"),
                          QStringLiteral("::1"), maquina, maquina + QStringLiteral(".local")};
    QList<QHostAddress> locales;
    if (todas) {
        locales = direccionesLocales(escucha->direccion != QHostAddress::AnyIPv4);
        for (const QHostAddress &a : std::as_const(locales))
            nombres.insert(a.toString().toLower());
    } else {
        nombres.insert(escucha->direccion.toString().toLower());
    }
    for (const QString &n : linea.valores(QStringLiteral("nombre")))
        nombres.insert(n.trimmed().toLower());

    // The queue is passed to the scheduler, both go to Servicio, and the HTTP server serves
    // Servicio.
    Cola cola(carpeta.ruta());
    cola.setDuraciones(entorno().duraciones);
    Planificador planificador(carpeta.ruta(), cola);
    Servicio servicio(carpeta.ruta(), dispositivos, cola, planificador, nombres);
    servidor::ServidorHttp http(servicio);
    if (!tls.certificado.isEmpty())
        http.setTls(tls);
    // If listening fails, nothing else has started yet, so the command simply returns Invalido.
    if (const QString e = http.escuchar(escucha->direccion, escucha->puerto); !e.isEmpty()) {
        error(e);
        return Invalido;
    }
    // Both values are read from the server after it listens, so with port 0 the printed addresses
    // carry the port actually in use.
    const bool seguro = http.seguro();
    const quint16 puerto = http.puerto();

    // The addresses to type on a phone: the network's when listening on it.
    QStringList direcciones;
    // When listening on all addresses: one URL per local address, one for the .local name and one
    // per --nombre; otherwise just the address listened on.
    if (todas) {
        for (const QHostAddress &a : std::as_const(locales))
            direcciones << url(a.toString(), puerto, seguro);
        direcciones << url(maquina + QStringLiteral(".local"), puerto, seguro);
        for (const QString &n : linea.valores(QStringLiteral("nombre")))
            direcciones << url(n.trimmed(), puerto, seguro);
    } else {
        direcciones << url(escucha->direccion.toString(), puerto, seguro);
    }
    // For `cartel dispositivos emparejar`, run while this server runs.
    if (QString e; !servidor::guardarEscucha(carpeta.ruta(), direcciones, &e))
        error(e +
              QStringLiteral(" «cartel dispositivos emparejar» dará la dirección por omisión."));

    QString saludo = QStringLiteral("cartel servir: atendiendo en\n");
    for (const QString &d : std::as_const(direcciones))
        saludo += QStringLiteral("  ") + d + QLatin1Char('\n');
    if (!todas && escucha->direccion.isLoopback())
        saludo += QStringLiteral("Solo este equipo puede abrir la página; para los teléfonos de "
                                 "la red local use --escuchar 0.0.0.0:%1.\n")
                      .arg(puerto);
    if (!seguro && !escucha->direccion.isLoopback())
        saludo += QStringLiteral("Sin --certificado la red ve pasar los mensajes y las "
                                 "credenciales de los dispositivos sin cifrar.\n");
    escribir(entorno().salida, saludo);
    // The schedule takes over once the page can be reached.
    QStringList avisos;
    // The scheduler starts only after the greeting; its warnings go to the error output and do not
    // stop the server.
    planificador.iniciar(&avisos);
    for (const QString &a : std::as_const(avisos))
        error(a);
    // The fleet's box: connecting never holds the server up; it says when the broker comes and
    // goes.
    std::unique_ptr<Flota> flota;
    if (broker) {
        flota = std::make_unique<Flota>(carpeta.ruta(), tienda, *broker, cola, planificador);
        QObject::connect(flota.get(), &Flota::aviso, [](const QString &texto) {
            escribir(entorno().errores,
                     QStringLiteral("cartel servir: ") + texto + QLatin1Char('\n'));
        });
        QStringList avisosFlota;
        const bool empezo = flota->iniciar(&motivo, &avisosFlota);
        for (const QString &a : std::as_const(avisosFlota))
            error(a);
        // If the fleet cannot start, the server that is already listening is stopped and the saved
        // addresses are removed before returning Invalido.
        if (!empezo) {
            error(motivo);
            http.detener();
            servidor::quitarEscucha(carpeta.ruta());
            return Invalido;
        }
    }
    // While no device is paired there is always a code to pair one: at start, when the last
    // one has expired unused, and when the last device was removed.
    const auto ofrecerCodigo = [&](bool aunqueHaya) {
        // Nothing is offered while any device is paired; an existing code blocks a new one unless
        // aunqueHaya forces it.
        if (!dispositivos.lista().isEmpty() || (dispositivos.hayCodigo() && !aunqueHaya))
            return;
        const servidor::Dispositivos::Codigo codigo = dispositivos.nuevoCodigo();
        if (!codigo.error.isEmpty()) {
            error(codigo.error);
            return;
        }
        // The notice receives the phone addresses and whether standard output is a terminal.
        escribir(entorno().salida, servidor::avisoEmparejamiento(codigo, direcciones,
                                                                 ::isatty(entorno().salida) == 1));
    };
    // A code left from an earlier run was never shown by this one: a new one replaces it.
    ofrecerCodigo(true);
    QTimer sinDispositivos;
    QObject::connect(&sinDispositivos, &QTimer::timeout, [&] { ofrecerCodigo(false); });
    // Every 5000 ms the check runs again without forcing, so a code is offered again once none
    // remains and no device is paired.
    sinDispositivos.start(5000);

    QEventLoop bucle;
    Interrupcion interrupcion;
    // An interrupt cancels all queued work before leaving the loop; after the loop the server
    // stops and the saved addresses are removed.
    QObject::connect(&interrupcion, &Interrupcion::recibida, &bucle, [&] {
        cola.cancelarTodo();
        bucle.quit();
    });
    bucle.exec();
    http.detener();
    servidor::quitarEscucha(carpeta.ruta());
    escribir(entorno().salida, QStringLiteral("cartel servir: detenido.\n"));
    return Bien;
}

} // namespace cli
