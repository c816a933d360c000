/*
 * Links one shop's box to an MQTT broker: message files, a fleet schedule and recording orders
 * that arrive on the shop's own topics or on todas' become stored files, schedule changes and
 * queued recordings, and each outcome is published back. iniciar() loads servidor/flota.json into
 * the Recuerdo, creates the client, subscribes and wires its signals. recibir() routes each
 * payload by topic to recibirMensaje, recibirProgramacion or recibirOrden. Orders go to the Cola,
 * and alTerminar() builds their outcome when the queue reports them done. m_sinAcuse tracks
 * published outcomes until the client confirms them, and m_ocultos keeps the payload of the topic
 * that the stored one hides.
 */
#include "cli/Flota.h"

#include "cli/Broker.h"
#include "cli/Cola.h"
#include "cli/LineaDeOrden.h"
#include "cli/Pedido.h"
#include "cli/Planificador.h"
#include "cli/Tanda.h"
#include "recording/core/Puertos.h"
#include "servidor/core/Programacion.h"
#include "shared/core/Archivos.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <cmath>
#include <deque>

namespace cli
{

namespace
{

// The name that addresses every shop at once; each incoming topic's origin is compared with it and
// with the shop's name.
const QString kTodas = tiendaTodas();
const QString kProgramacion = QStringLiteral("programacion");
const QString kArchivo = QStringLiteral("servidor/flota.json");

// The bytes of every published payload and of flota.json, with no whitespace.
QByteArray compacto(const QJsonObject &o)
{
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

// Stands in as a schedule's publication time when the payload gives none.
QString ahoraIso()
{
    return QDateTime::currentDateTimeUtc().toString(Qt::ISODate);
}

// `texto` with every control and format character (a line break, an escape sequence, a change
// of writing direction) shown as a backslash, "u" and its code in four hex digits: a name or an
// id from the network cannot break the log's lines or drive the terminal that shows it.
QString legible(const QString &texto)
{
    QString r;
    r.reserve(texto.size());
    for (const QChar c : texto) {
        if (c.category() == QChar::Other_Control || c.category() == QChar::Other_Format)
            r += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
        else
            r += c;
    }
    return r;
}

} // namespace

// None has a short name; each takes a value, named by its third argument in the help.
QList<QCommandLineOption> opcionesDeBroker()
{
    return {QCommandLineOption(QStringLiteral("mqtt"), {}, QStringLiteral("URL")),
            QCommandLineOption(QStringLiteral("usuario"), {}, QStringLiteral("USUARIO")),
            QCommandLineOption(QStringLiteral("clave-archivo"), {}, QStringLiteral("ARCHIVO")),
            QCommandLineOption(QStringLiteral("ca"), {}, QStringLiteral("CA.pem"))};
}

std::optional<servidor::OpcionesMqtt> leerOpcionesDeBroker(const LineaDeOrden &linea,
                                                           QString *motivo)
{
    // Cleared first, so a null result with an empty reason means only that --mqtt was not given.
    motivo->clear();
    if (!linea.tiene(QStringLiteral("mqtt"))) {
        // Without --mqtt, the first of these that is present, in this order, is named in the
        // reason.
        for (const char *o : {"usuario", "clave-archivo", "ca"}) {
            if (linea.tiene(QLatin1String(o))) {
                *motivo = QStringLiteral("--%1 va con --mqtt.").arg(QLatin1String(o));
                return std::nullopt;
            }
        }
        return std::nullopt;
    }
    // deUrl fills `motivo` itself when the URL is refused.
    auto o = servidor::OpcionesMqtt::deUrl(linea.valor(QStringLiteral("mqtt")), motivo);
    if (!o)
        return std::nullopt;
    if (linea.tiene(QStringLiteral("clave-archivo")) && !linea.tiene(QStringLiteral("usuario"))) {
        *motivo = QStringLiteral("--clave-archivo va con --usuario.");
        return std::nullopt;
    }
    if (linea.tiene(QStringLiteral("ca")) && !o->tls) {
        *motivo = QStringLiteral("--ca es para un broker con TLS (mqtts://).");
        return std::nullopt;
    }
    o->usuario = linea.valor(QStringLiteral("usuario"));
    o->ca = linea.valor(QStringLiteral("ca"));
    // Found now, before a server listens or anything is published, rather than by the client.
    if (linea.tiene(QStringLiteral("ca")) && !QFileInfo(o->ca).isFile()) {
        *motivo = QStringLiteral("--ca: no se encuentra el archivo \"%1\".")
                      .arg(QDir::toNativeSeparators(o->ca));
        return std::nullopt;
    }
    if (linea.tiene(QStringLiteral("clave-archivo"))) {
        const QString archivo = linea.valor(QStringLiteral("clave-archivo"));
        shared::FalloLectura fallo = shared::FalloLectura::Ninguno;
        // The password file is read with a limit of 4096 bytes.
        const auto bytes = shared::leerArchivo(archivo, 4096, &fallo);
        if (!bytes) {
            *motivo = QStringLiteral("--clave-archivo: no se pudo leer \"%1\"")
                          .arg(QDir::toNativeSeparators(archivo)) +
                      shared::conMotivo(shared::motivoLectura(fallo));
            return std::nullopt;
        }
        // The first line, without its line break.
        QByteArray clave =
            bytes->left(bytes->indexOf('\n') < 0 ? bytes->size() : bytes->indexOf('\n'));
        if (clave.endsWith('\r'))
            clave.chop(1);
        // A file that begins with a line break, or is empty, gives an empty key and is refused.
        if (clave.isEmpty()) {
            *motivo = QStringLiteral("--clave-archivo: la primera línea de \"%1\" está vacía.")
                          .arg(QDir::toNativeSeparators(archivo));
            return std::nullopt;
        }
        o->clave = QString::fromUtf8(clave);
    }
    return o;
}

QString motivoTienda(const QString &nombre)
{
    static const QRegularExpression valido(QStringLiteral("^[a-z0-9_-]{1,64}$"));
    // The reserved name is checked before the pattern, so it gets its own reason.
    if (nombre == tiendaTodas())
        return QStringLiteral("\"todas\" es el nombre de todas las tiendas a la vez, no el de "
                              "una.");
    if (!valido.match(nombre).hasMatch())
        return QStringLiteral("el nombre de una tienda lleva de 1 a 64 letras minúsculas sin "
                              "acentos, cifras, \"-\" o \"_\": \"%1\" no sirve.")
            .arg(nombre.left(100));
    return {};
}

// What servidor/flota.json keeps.
struct Flota::Recuerdo {
    // One order id that was taken; `publicado` turns true only after the broker confirms its
    // outcome.
    struct Orden {
        QString id;
        QJsonObject resultado; ///< empty while it records
        bool publicado = false;
    };
    QHash<QString, QString> mensajes; ///< a stored message's name -> the topic's shop or todas
    QString programacion;             ///< the topic the fleet's schedule came from; empty: none
    std::deque<Orden> ordenes;        ///< the oldest first

    // A linear search over at most MaxOrdenes entries; null for an id never seen or already
    // dropped.
    Orden *orden(const QString &id)
    {
        for (Orden &o : ordenes) {
            if (o.id == id)
                return &o;
        }
        return nullptr;
    }
    // Does not look for duplicates, so callers look up the id first. The 1001st id pushes out the
    // oldest.
    Orden &agregar(const QString &id)
    {
        ordenes.push_back({id, {}, false});
        while (ordenes.size() > size_t(MaxOrdenes))
            ordenes.pop_front();
        return ordenes.back();
    }

    // The outcome and its flag are written only once an outcome exists, and the schedule's origin
    // only when there is one.
    QJsonObject json() const
    {
        QJsonObject m;
        for (auto it = mensajes.begin(); it != mensajes.end(); ++it)
            m[it.key()] = it.value();
        QJsonArray lista;
        for (const Orden &o : ordenes) {
            QJsonObject e{{QStringLiteral("id"), o.id}};
            if (!o.resultado.isEmpty()) {
                e[QStringLiteral("resultado")] = o.resultado;
                e[QStringLiteral("publicado")] = o.publicado;
            }
            lista << e;
        }
        QJsonObject r{{QStringLiteral("mensajes"), m}, {QStringLiteral("ordenes"), lista}};
        if (!programacion.isEmpty())
            r[kProgramacion] = programacion;
        return r;
    }

    // Message names that fail motivoNombreMensaje, and values that are not text, are dropped.
    // Orders without an id are skipped.
    static Recuerdo leer(const QJsonObject &o)
    {
        Recuerdo r;
        const QJsonObject m = o.value(QStringLiteral("mensajes")).toObject();
        for (auto it = m.begin(); it != m.end(); ++it) {
            if (servidor::motivoNombreMensaje(it.key()).isEmpty() && it.value().isString())
                r.mensajes.insert(it.key(), it.value().toString());
        }
        r.programacion = o.value(kProgramacion).toString();
        for (const QJsonValue &v : o.value(QStringLiteral("ordenes")).toArray()) {
            const QJsonObject e = v.toObject();
            const QString id = e.value(QStringLiteral("id")).toString();
            if (id.isEmpty())
                continue;
            // Goes through agregar(), so a file holding more than MaxOrdenes orders keeps only the
            // newest.
            Orden &nueva = r.agregar(id);
            nueva.resultado = e.value(QStringLiteral("resultado")).toObject();
            // A missing flag reads as true: such an outcome counts as delivered and alConectar()
            // does not send it again.
            nueva.publicado = e.value(QStringLiteral("publicado")).toBool(true);
        }
        return r;
    }
};

Flota::Flota(const QString &carpetaTrabajo, const QString &tienda, servidor::OpcionesMqtt opciones,
             Cola &cola, Planificador &planificador, QObject *parent)
    : QObject(parent), m_carpeta(carpetaTrabajo), m_tienda(tienda), m_opciones(std::move(opciones)),
      m_cola(cola), m_planificador(planificador), m_recuerdo(std::make_unique<Recuerdo>())
{
    // A fixed client id per shop and a session that is not clean let the broker keep this box's
    // session between connections.
    m_opciones.idCliente = QStringLiteral("cartel-") + tienda;
    m_opciones.sesionLimpia = false;
    // The will is retained on the shop's estado topic, so the broker shows "fuera de línea" when
    // the box drops without saying so.
    m_opciones.temaTestamento = temaDe(tienda, QStringLiteral("estado"));
    m_opciones.testamento = QStringLiteral("fuera de línea").toUtf8();
    m_opciones.testamentoRetenido = true;
    // Connected before iniciar() creates the client, so a sign can change before then;
    // publicarCartel() checks for the client.
    connect(&m_planificador, &Planificador::cambioCartel, this, &Flota::publicarCartel);
    connect(&m_cola, &Cola::terminada, this, &Flota::alTerminar);
}

Flota::~Flota()
{
    // A clean end leaves no will to the broker: the box says it itself, before disconnecting.
    if (m_cliente && m_cliente->conectado())
        m_cliente->publicar(temaDe(m_tienda, QStringLiteral("estado")), m_opciones.testamento, 1,
                            true);
}

void Flota::avisar(const QString &texto)
{
    Q_EMIT aviso(legible(texto));
}

QString Flota::ruta(const QString &relativa) const
{
    // Every path written is under the working folder.
    return QDir(m_carpeta).filePath(relativa);
}

bool Flota::iniciar(QString *motivo, QStringList *avisos)
{
    // The shop's name is checked before anything is read or any connection starts.
    if (const QString m = motivoTienda(m_tienda); !m.isEmpty()) {
        *motivo = QStringLiteral("--tienda: ") + m;
        return false;
    }
    shared::FalloLectura fallo = shared::FalloLectura::Ninguno;
    // Read with a limit of 16 MiB. A missing file is the usual first run and gives no warning.
    if (const auto bytes = shared::leerArchivo(ruta(kArchivo), 16 * 1024 * 1024, &fallo)) {
        QJsonParseError e;
        const QJsonDocument doc = QJsonDocument::fromJson(*bytes, &e);
        // A damaged file leaves the Recuerdo empty, and the next guardarRecuerdo() overwrites it.
        if (doc.isObject())
            *m_recuerdo = Recuerdo::leer(doc.object());
        else if (avisos)
            *avisos << QStringLiteral("%1 está dañado (%2): la flota empieza sin lo que recordaba "
                                      "y lo escribe de nuevo.")
                           .arg(kArchivo, e.errorString());
    } else if (fallo != shared::FalloLectura::NoExiste && avisos) {
        *avisos << QStringLiteral("No se pudo leer %1").arg(kArchivo) +
                       shared::conMotivo(shared::motivoLectura(fallo));
    }

    // Created only after the Recuerdo is loaded, so any payload that arrives can already find the
    // orders done.
    m_cliente = std::make_unique<servidor::ClienteMqtt>(m_opciones);
    // Six subscriptions, three under each origin; "+" matches each single message name.
    for (const QString &origen : {m_tienda, kTodas}) {
        m_cliente->suscribir(temaDe(origen, QStringLiteral("mensajes/+")));
        m_cliente->suscribir(temaDe(origen, kProgramacion));
        m_cliente->suscribir(temaDe(origen, QStringLiteral("ordenes")));
    }
    connect(m_cliente.get(), &servidor::ClienteMqtt::conectadoAlBroker, this, [this] {
        avisar(QStringLiteral("conectado al broker %1:%2 como la tienda \"%3\".")
                   .arg(m_opciones.host)
                   .arg(m_opciones.puerto)
                   .arg(m_tienda));
        alConectar();
    });
    connect(m_cliente.get(), &servidor::ClienteMqtt::desconectado, this,
            [this](const QString &por) {
                avisar(QStringLiteral("sin conexión con el broker %1:%2: %3; se vuelve a "
                                      "intentar.")
                           .arg(m_opciones.host)
                           .arg(m_opciones.puerto)
                           .arg(por));
            });
    connect(m_cliente.get(), &servidor::ClienteMqtt::mensaje, this,
            [this](const QString &tema, const QByteArray &carga, bool) { recibir(tema, carga); });
    connect(m_cliente.get(), &servidor::ClienteMqtt::publicado, this, [this](int id) {
        // take() removes the id whatever follows. Refusals of messages or schedules carry ids such
        // as "mensajes/X" that are not orders, so orden() finds none and nothing is saved.
        const QString orden = m_sinAcuse.take(id);
        if (Recuerdo::Orden *o = orden.isEmpty() ? nullptr : m_recuerdo->orden(orden);
            o && !o->publicado) {
            o->publicado = true;
            guardarRecuerdo();
        }
    });
    // False, with the reason in `motivo`, when the client cannot start at all.
    return m_cliente->iniciar(motivo);
}

bool Flota::conectado() const
{
    return m_cliente && m_cliente->conectado();
}

void Flota::alConectar()
{
    // Retained with QoS 1, replacing the will's text that a drop left on the topic.
    m_cliente->publicar(temaDe(m_tienda, QStringLiteral("estado")),
                        QStringLiteral("en línea").toUtf8(), 1, true);
    // Every sign's state is sent again, since changes made while disconnected may not have reached
    // the broker.
    for (int puerto : m_planificador.puertos())
        publicarCartel(puerto);
    // The outcomes that ended while the broker was away, or whose delivery it never confirmed.
    m_sinAcuse.clear();
    for (const Recuerdo::Orden &o : m_recuerdo->ordenes) {
        if (!o.resultado.isEmpty() && !o.publicado)
            publicarResultado(o.resultado);
    }
}

void Flota::publicarCartel(int puerto)
{
    if (!m_cliente)
        return;
    // Retained with QoS 1 on the shop's topic for that sign, e.g. carteles/3 for port 3, so a new
    // subscriber sees what every sign shows.
    m_cliente->publicar(temaDe(m_tienda, QStringLiteral("carteles/%1").arg(puerto)),
                        compacto(m_planificador.estado(puerto)), 1, true);
}

void Flota::publicarResultado(const QJsonObject &resultado)
{
    if (!m_cliente)
        return;
    // Not retained, since each outcome is for one id.
    const int id = m_cliente->publicar(temaDe(m_tienda, QStringLiteral("resultados")),
                                       compacto(resultado), 1, false);
    // Only a non-negative id is tracked, keyed to the outcome's "id" until the client's publicado
    // signal arrives.
    if (id >= 0)
        m_sinAcuse.insert(id, resultado.value(QStringLiteral("id")).toString());
}

QJsonObject Flota::rechazo(const QString &id, const QString &tienda, const QString &causa)
{
    // The same shape as a finished order's outcome, with no ports and the outcome "rechazada".
    return {{QStringLiteral("id"), id},
            {QStringLiteral("tienda"), tienda},
            {QStringLiteral("desenlace"), QStringLiteral("rechazada")},
            {QStringLiteral("causa"), causa},
            {QStringLiteral("puertos"), QJsonArray()}};
}

void Flota::guardarRecuerdo()
{
    // The folder is made on each save. A failed write is only logged, and the state in memory
    // stays as it is.
    QDir().mkpath(ruta(QStringLiteral("servidor")));
    QString e;
    if (!shared::guardarArchivo(ruta(kArchivo), compacto(m_recuerdo->json()), &e))
        avisar(QStringLiteral("no se pudo escribir %1: %2").arg(kArchivo, e));
}

void Flota::recibir(const QString &tema, const QByteArray &carga)
{
    // cartel/ORIGEN/mensajes/X.fmg, cartel/ORIGEN/programacion, cartel/ORIGEN/ordenes.
    const QStringList partes = tema.split(QLatin1Char('/'));
    // For example "cartel/t1/mensajes/A.fmg" splits into four parts. Another prefix, another shop,
    // or a wrong number of parts is ignored.
    if (partes.size() < 3 || partes[0] != QLatin1String("cartel") ||
        (partes[1] != m_tienda && partes[1] != kTodas))
        return;
    const QString &origen = partes[1];
    if (partes.size() == 4 && partes[2] == QLatin1String("mensajes"))
        recibirMensaje(origen, partes[3], carga);
    else if (partes.size() == 3 && partes[2] == kProgramacion)
        recibirProgramacion(origen, carga);
    else if (partes.size() == 3 && partes[2] == QLatin1String("ordenes"))
        recibirOrden(origen, carga);
}

void Flota::recibirMensaje(const QString &origen, const QString &nombre, const QByteArray &carga)
{
    // Cut to 255 characters so that even a refused long name gives a bounded id for the log and
    // the outcome.
    const QString id = QStringLiteral("mensajes/") + nombre.left(255);
    const auto rechazar = [&](const QString &causa) {
        avisar(QStringLiteral("flota: se rechaza %1 de \"%2\": %3").arg(id, origen, causa));
        publicarResultado(rechazo(id, m_tienda, causa));
    };
    if (const QString m = servidor::motivoNombreMensaje(nombre); !m.isEmpty())
        return rechazar(QStringLiteral("el nombre \"%1\" no sirve: %2.").arg(nombre.left(100), m));
    // The key in m_ocultos, so a message's hidden payload never mixes with the schedule's key
    // "programacion".
    const QString clave = id;
    // The origin of the stored file, or empty when none is stored.
    const QString guardado = m_recuerdo->mensajes.value(nombre);
    const QString archivo = ruta(QStringLiteral("mensajes/flota/") + nombre);
    if (carga.isEmpty()) {
        // Withdrawn from `origen`.
        if (origen == kTodas && guardado != kTodas) {
            m_ocultos.remove(clave);
            return;
        }
        // A withdrawal from an origin that did not store the file changes nothing.
        if (guardado != origen)
            return;
        // The shop's own is withdrawn: todas' version takes over, when it opens; refused, the
        // name is withdrawn altogether.
        if (origen != kTodas && m_ocultos.contains(clave) &&
            guardarMensaje(nombre, m_ocultos.take(clave), kTodas))
            return;
        QFile::remove(archivo);
        m_recuerdo->mensajes.remove(nombre);
        guardarRecuerdo();
        avisar(QStringLiteral("flota: mensajes/flota/%1 retirado.").arg(nombre));
        return;
    }
    // 1 MiB is 1048576 bytes; a payload one byte larger is refused.
    if (carga.size() > LimiteMensaje)
        return rechazar(QStringLiteral("el archivo pasa de 1 MB."));
    // A todas payload under a name the shop's own holds is only remembered, to take over when the
    // shop's is withdrawn.
    if (origen == kTodas && !guardado.isEmpty() && guardado != kTodas) {
        // The shop's own hides it, until the shop's is withdrawn.
        m_ocultos.insert(clave, carga);
        return;
    }
    if (guardado == origen) {
        // A retained payload delivered again after a reconnection matches the bytes on disk and
        // writes nothing.
        if (const auto antes = shared::leerArchivo(archivo, LimiteMensaje + 1); antes == carga)
            return;
    }
    // The shop's version replaces todas': todas' current bytes are kept hidden so they come back
    // if the shop's is withdrawn.
    if (origen != kTodas && guardado == kTodas) {
        if (const auto antes = shared::leerArchivo(archivo, LimiteMensaje))
            m_ocultos.insert(clave, *antes);
    }
    guardarMensaje(nombre, carga, origen);
}

bool Flota::guardarMensaje(const QString &nombre, const QByteArray &bytes, const QString &origen)
{
    const QString id = QStringLiteral("mensajes/") + nombre;
    const QString relativo = QStringLiteral("mensajes/flota/") + nombre;
    const auto rechazar = [&](const QString &causa) {
        avisar(QStringLiteral("flota: se rechaza %1 de \"%2\": %3").arg(id, origen, causa));
        publicarResultado(rechazo(id, m_tienda, causa));
        return false;
    };
    // Opened as the composer opens a message, from a copy outside the working folder.
    QTemporaryDir prueba;
    if (!prueba.isValid())
        return rechazar(QStringLiteral("no se pudo crear una carpeta temporal para revisarlo."));
    const QString copia = QDir(prueba.path()).filePath(nombre);
    if (QString e; !shared::guardarArchivo(copia, bytes, &e))
        return rechazar(QStringLiteral("no se pudo revisar: %1").arg(e));
    const MensajeRevisado revisado = revisarMensaje(Carpeta(m_carpeta), copia);
    if (!revisado.mensaje) {
        QStringList errores = revisado.errores;
        // The temporary path in the errors is replaced with the path the file would have had, so
        // the reason does not name a folder that no longer exists.
        errores.replaceInStrings(QDir::toNativeSeparators(copia), relativo);
        return rechazar(errores.join(QLatin1Char(' ')));
    }
    QDir().mkpath(ruta(QStringLiteral("mensajes/flota")));
    if (QString e; !shared::guardarArchivo(ruta(relativo), bytes, &e))
        return rechazar(QStringLiteral("no se pudo guardar %1: %2").arg(relativo, e));
    // The origin is recorded only after the write succeeds, so a failed write leaves the old
    // record as it was.
    m_recuerdo->mensajes.insert(nombre, origen);
    guardarRecuerdo();
    avisar(QStringLiteral("flota: %1 guardado (de \"%2\").").arg(relativo, origen));
    return true;
}

void Flota::recibirProgramacion(const QString &origen, const QByteArray &carga)
{
    // A reference, so it reads the record's current origin after aplicarProgramacion() changes it.
    const QString &guardada = m_recuerdo->programacion;
    if (carga.isEmpty()) {
        // Withdrawals and hiding follow the same rules as recibirMensaje(), under the key
        // "programacion".
        if (origen == kTodas && guardada != kTodas) {
            m_ocultos.remove(kProgramacion);
            return;
        }
        if (guardada != origen)
            return;
        if (origen != kTodas && m_ocultos.contains(kProgramacion) &&
            aplicarProgramacion(kTodas, m_ocultos.take(kProgramacion)))
            return;
        // Nothing can take over: the box goes back to the shop's own schedule.
        m_planificador.quitarProgramacionFlota();
        m_recuerdo->programacion.clear();
        guardarRecuerdo();
        avisar(QStringLiteral("flota: la programación de la flota se retiró; se sigue la "
                              "de la tienda."));
        return;
    }
    if (origen == kTodas && !guardada.isEmpty() && guardada != kTodas) {
        m_ocultos.insert(kProgramacion, carga);
        return;
    }
    // The todas schedule currently followed is captured before the shop's replaces it. It is kept
    // hidden only if the shop's is accepted.
    const QByteArray antes = origen != kTodas && guardada == kTodas && m_planificador.deFlota()
                                 ? m_planificador.programacion().bytes()
                                 : QByteArray();
    if (aplicarProgramacion(origen, carga) && !antes.isEmpty())
        m_ocultos.insert(kProgramacion, antes);
}

bool Flota::aplicarProgramacion(const QString &origen, const QByteArray &carga)
{
    const auto rechazar = [&](const QString &causa) {
        avisar(
            QStringLiteral("flota: se rechaza la programación de \"%1\": %2").arg(origen, causa));
        publicarResultado(rechazo(kProgramacion, m_tienda, causa));
        return false;
    };
    // 64 KiB is 65536 bytes.
    if (carga.size() > LimitePequeno)
        return rechazar(QStringLiteral("pasa de 64 KiB."));
    QJsonParseError e;
    const QJsonDocument doc = QJsonDocument::fromJson(carga, &e);
    if (!doc.isObject())
        return rechazar(QStringLiteral("no es un objeto JSON (%1).").arg(e.errorString()));
    QJsonObject o = doc.object();
    // Who published it, and when: as the payload says, else when it came.
    const QJsonValue publicada =
        o.value(QStringLiteral("origen")).toObject().value(QStringLiteral("publicada"));
    // The origin's shop is always the topic's, whatever the payload claims; only a text
    // "publicada" from the payload is kept.
    o[QStringLiteral("origen")] = QJsonObject{
        {QStringLiteral("tienda"), origen},
        {QStringLiteral("publicada"), publicada.isString() ? publicada.toString() : ahoraIso()}};
    QStringList errores;
    std::optional<servidor::Programacion> p = servidor::Programacion::leer(o, &errores);
    if (!p)
        return rechazar(errores.join(QLatin1Char(' ')));
    // The same schedule again (delivered anew at start): nothing changes.
    if (m_planificador.deFlota() && m_recuerdo->programacion == origen) {
        servidor::Programacion actual = m_planificador.programacion();
        if (!publicada.isString() && actual.origen && p->origen)
            p->origen->publicada = actual.origen->publicada;
        if (actual == *p)
            return true;
    }
    // The planner can still refuse a schedule that reads correctly; its reasons go into the
    // refusal.
    if (!m_planificador.setProgramacionFlota(*p, &errores))
        return rechazar(errores.join(QLatin1Char(' ')));
    m_recuerdo->programacion = origen;
    guardarRecuerdo();
    avisar(QStringLiteral("flota: se sigue la programación de \"%1\".").arg(origen));
    return true;
}

void Flota::recibirOrden(const QString &origen, const QByteArray &carga)
{
    QString id;
    // Captures `id` by reference: refusals before the id is parsed go out with an empty id and are
    // not remembered.
    const auto rechazar = [&](const QString &causa) {
        avisar(QStringLiteral("flota: se rechaza la orden \"%1\" de \"%2\": %3")
                   .arg(id, origen, causa));
        const QJsonObject r = rechazo(id, m_tienda, causa);
        // A refusal is remembered once per id, so a redelivered order gets the same refusal again
        // without being checked anew.
        if (!id.isEmpty() && !m_recuerdo->orden(id)) {
            m_recuerdo->agregar(id).resultado = r;
            guardarRecuerdo();
        }
        publicarResultado(r);
    };
    if (carga.size() > LimitePequeno)
        return rechazar(QStringLiteral("la orden pasa de 64 KiB."));
    const QJsonDocument doc = QJsonDocument::fromJson(carga);
    if (!doc.isObject())
        return rechazar(QStringLiteral("la orden no es un objeto JSON."));
    const QJsonObject o = doc.object();
    const QJsonValue valorId = o.value(QStringLiteral("id"));
    // The id must be text of 1 to 100 characters; a number or an empty text is refused.
    if (!valorId.isString() || valorId.toString().isEmpty() || valorId.toString().size() > 100)
        return rechazar(QStringLiteral("\"id\" debe ser un texto de 1 a 100 caracteres."));
    id = valorId.toString();
    // Done already (delivered again after a reconnection): its outcome, again.
    if (const Recuerdo::Orden *hecha = m_recuerdo->orden(id)) {
        // An order still recording has an empty outcome; nothing is published now, and
        // alTerminar() publishes it later.
        if (!hecha->resultado.isEmpty())
            publicarResultado(hecha->resultado);
        return;
    }
    // Only these four keys are allowed; the first other key found is named.
    for (auto it = o.begin(); it != o.end(); ++it) {
        if (!QStringList{QStringLiteral("id"), QStringLiteral("grabar"), QStringLiteral("turnero"),
                         QStringLiteral("puertos")}
                 .contains(it.key()))
            return rechazar(QStringLiteral("la orden no lleva \"%1\".").arg(it.key().left(100)));
    }
    const QJsonValue lista = o.value(QStringLiteral("puertos"));
    if (!lista.isArray() || lista.toArray().isEmpty())
        return rechazar(QStringLiteral("\"puertos\" debe ser una lista de números de puerto COM."));
    QList<int> puertos;
    for (const QJsonValue &v : lista.toArray()) {
        // The range first: a number far past it (1e300) has no integer to compare with.
        const double n = v.toDouble(-1);
        if (!v.isDouble() || !(n >= recording::MinPort && n <= recording::MaxPort) ||
            n != std::floor(n))
            return rechazar(QStringLiteral("cada puerto debe ser un número de %1 a %2.")
                                .arg(recording::MinPort)
                                .arg(recording::MaxPort));
        if (puertos.contains(int(n)))
            return rechazar(QStringLiteral("el puerto COM %1 está dos veces.").arg(int(n)));
        puertos << int(n);
    }
    const bool conGrabar = o.contains(QStringLiteral("grabar"));
    // Exactly one of the two: both, or neither, is refused.
    if (conGrabar == o.contains(QStringLiteral("turnero")))
        return rechazar(QStringLiteral("diga qué grabar: \"grabar\" o \"turnero\"."));
    Pedido pedido;
    if (conGrabar) {
        const QString nombre = o.value(QStringLiteral("grabar")).toString();
        if (const QString m = servidor::motivoNombreMensaje(nombre); !m.isEmpty())
            return rechazar(
                QStringLiteral("el mensaje \"%1\" no sirve: %2.").arg(nombre.left(100), m));
        const QString archivo = servidor::rutaMensaje(m_carpeta, nombre);
        // An empty path means the name was found in neither mensajes/flota nor mensajes.
        if (archivo.isEmpty())
            return rechazar(QStringLiteral("no hay un mensaje \"%1\" en mensajes/flota ni en "
                                           "mensajes.")
                                .arg(nombre));
        pedido = grabacionTotal(Carpeta(m_carpeta), archivo);
        pedido.descripcion = nombre;
    } else {
        const double estilo = o.value(QStringLiteral("turnero")).toDouble(-1);
        // Only exactly 1, 2 or 3: 2.5 or the text "2" (read as -1) is refused.
        if (estilo != 1 && estilo != 2 && estilo != 3)
            return rechazar(QStringLiteral("\"turnero\" debe ser un estilo de 1 a 3."));
        pedido = grabacionTurnero(int(estilo));
        pedido.descripcion = QStringLiteral("turnero, ") + pedido.descripcion;
    }
    if (!pedido.valido())
        return rechazar(pedido.errores.join(QLatin1Char(' ')));
    // Every port is one pending recording: with 10 waiting and three ports, 13 is compared with
    // the queue's limit.
    if (m_cola.pendientes() + int(puertos.size()) > Cola::MaxPendientes)
        return rechazar(QStringLiteral("hay demasiadas grabaciones esperando su turno."));
    // Remembered with an empty outcome before queueing, so a redelivery while it records is
    // ignored.
    m_recuerdo->agregar(id);
    guardarRecuerdo();
    m_ordenesEnCola.insert(
        m_cola.encolar(*pedido.plan, puertos, pedido.descripcion, QStringLiteral("flota")), id);
}

void Flota::alTerminar(const QString &idCola)
{
    // Recordings this fleet did not queue are left alone.
    if (!m_ordenesEnCola.contains(idCola))
        return;
    const QString id = m_ordenesEnCola.take(idCola);
    const Cola::Orden *orden = m_cola.orden(idCola);
    Recuerdo::Orden *recuerdo = m_recuerdo->orden(id);
    // An order already dropped from the Recuerdo (past MaxOrdenes), or gone from the queue, has
    // its outcome neither saved nor published.
    if (!orden || !recuerdo)
        return;
    QJsonArray puertos;
    // Every port clean gives "sin-errores" with an empty cause.
    QString desenlace = QStringLiteral("sin-errores");
    QString causa;
    bool fallo = false;
    for (const auto &p : orden->puertos) {
        const QJsonObject r =
            resumenPuerto(p->progreso->barra, p->ms, recording::EleccionPuerto::LineaDeOrdenes);
        // The first sign that failed says the order's outcome.
        if (!fallo && !p->progreso->barra.resultado.sinErrores()) {
            fallo = true;
            desenlace = r.value(QStringLiteral("desenlace")).toString();
            causa = r.value(QStringLiteral("causa")).toString();
        }
        puertos << r;
    }
    recuerdo->resultado = {{QStringLiteral("id"), id},
                           {QStringLiteral("tienda"), m_tienda},
                           {QStringLiteral("desenlace"), desenlace},
                           {QStringLiteral("causa"), causa},
                           {QStringLiteral("puertos"), puertos}};
    // Marked unconfirmed and saved before publishing, so an outcome whose delivery is not
    // confirmed is sent again on the next connection, even after a restart.
    recuerdo->publicado = false;
    guardarRecuerdo();
    publicarResultado(recuerdo->resultado);
}

} // namespace cli
