/*
 * Keeps the signs on their ports following a schedule: it reads the schedule from the working
 * folder's servidor subfolder, works out which stretch each scheduled port should show now, queues
 * a whole recording of its message on the Cola and retries failed attempts after doubling waits.
 * Each port's state lives in a Cartel owned by m_carteles. revisar() does the deciding; it runs at
 * start, after every schedule change through seguir(), and each time the single-shot timer fires,
 * and every run ends by rearming the timer for the earliest change due. The Cola's encolada and
 * terminada signals bring results back: alTerminar() writes the history, clears or schedules
 * retries, and turns a successful recording queued by anyone else into a hold that lasts until the
 * schedule's next window. A fleet schedule, while one is stored, is followed instead of the own
 * one and keeps cambiar() from changing it.
 */
#include "cli/Planificador.h"

#include "cli/Cola.h"
#include "cli/Pedido.h"
#include "shared/core/Archivos.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>

namespace cli
{

using servidor::Anotacion;
using servidor::ProgramaCartel;
using servidor::Programacion;
using servidor::Tramo;

namespace
{

// Both schedule files live in <working folder>/servidor/.
const QString Subcarpeta = QStringLiteral("servidor");
const QString ArchivoPropio = QStringLiteral("programacion.json");
const QString ArchivoFlota = QStringLiteral("programacion-flota.json");
/// A stored schedule, at most.
constexpr qint64 TamanoMaximo = 4 * 1024 * 1024;
/// How far ahead the next stretch and the next window are looked for.
constexpr qint64 Horizonte = 8 * 24 * 3600;
/// How many recordings of the history are looked at when the server starts.
constexpr int MiradasAlIniciar = 20000;
/// The outcome of a recording that never reached the sign: no message, a plan refused.
const QString SinMensaje = QStringLiteral("sin-mensaje");
// Outcome noted when the plan built from the message failed its checks.
const QString Rechazada = QStringLiteral("rechazada");
// The outcome of a recording that ended without errors; iniciar() looks for it in the history.
const QString SinErrores = QStringLiteral("sin-errores");

QString iso(const QDateTime &t)
{
    // UTC in ISO form; an invalid instant gives an empty text.
    return t.isValid() ? t.toUTC().toString(Qt::ISODate) : QString();
}

QString local(const QDateTime &t, const QTimeZone &zona)
{
    // Local time to the minute, with no zone suffix, for display.
    return t.isValid() ? t.toTimeZone(zona).toString(QStringLiteral("yyyy-MM-ddTHH:mm"))
                       : QString();
}

/// Whether the schedule brought, or is bringing, the sign to `a` when it asks for `b`: the same
/// message from the same instant. A sign without windows shows its default all along.
bool mismoTramo(const Tramo &a, const Tramo &b, const ProgramaCartel &pc)
{
    if (a.mensaje != b.mensaje)
        return false;
    // With windows, the same message from another start is a new stretch, so a message that comes
    // back in a later window is recorded again.
    return pc.ventanas.isEmpty() || a.desde == b.desde;
}

QJsonObject tramoJson(const Tramo &t, const QTimeZone &zona)
{
    // desde and hasta appear only when valid, so a stretch with no start or no end lacks them.
    QJsonObject o{{QStringLiteral("mensaje"), t.mensaje}, {QStringLiteral("ventana"), t.ventana}};
    if (t.desde.isValid()) {
        o[QStringLiteral("desde")] = iso(t.desde);
        o[QStringLiteral("desdeLocal")] = local(t.desde, zona);
    }
    if (t.hasta.isValid()) {
        o[QStringLiteral("hasta")] = iso(t.hasta);
        o[QStringLiteral("hastaLocal")] = local(t.hasta, zona);
    }
    return o;
}

/// The first instant after `t` at which a window of `pc` opens; invalid when none does within
/// the horizon.
QDateTime proximaVentana(const ProgramaCartel &pc, const QTimeZone &zona, const QDateTime &t)
{
    if (pc.ventanas.isEmpty())
        return {};
    // Stretches with a negative window index are passed over, as is one that starts at or before
    // t.
    for (const Tramo &tramo : servidor::tramosEntre(pc, zona, t, t.addSecs(Horizonte))) {
        if (tramo.ventana >= 0 && tramo.desde > t)
            return tramo.desde;
    }
    return {};
}

/// A recording's outcome as the history keeps it: the summary's name of the outcome, or, for
/// one stopped by a known cause, the cause's ("puerto-ocupado", "sin-respuesta"...).
QString desenlaceDe(const QJsonObject &resumen)
{
    const QString desenlace = resumen.value(QStringLiteral("desenlace")).toString();
    const QString causa = resumen.value(QStringLiteral("causa")).toString();
    // A "detenida" outcome with an empty cause or "ninguna" keeps its own name.
    if (desenlace == QLatin1String("detenida") && !causa.isEmpty() &&
        causa != QLatin1String("ninguna"))
        return causa;
    return desenlace;
}

} // namespace

/// One sign's state.
struct Planificador::Cartel {
    /// The stretch the schedule last brought the sign to, or is bringing it to now.
    std::optional<Tramo> aplicado;
    /// A recording not by the schedule that holds the sign until the next window opens.
    struct Mano {
        QString mensaje;
        QString quien;
        QDateTime desde;
        QDateTime hasta; ///< invalid: no window opens within the horizon
    };
    std::optional<Mano> mano;
    /// What the server last recorded into it without errors.
    struct Muestra {
        QString mensaje;
        QString quien;
        QDateTime desde;
    };
    std::optional<Muestra> muestra;
    std::optional<Anotacion> ultima;
    /// A retry of `aplicado`, due at `cuando`.
    struct Reintento {
        QDateTime cuando;
        QString causa;
        // Set to fallos + 1 when the retry is scheduled.
        int intento = 0; ///< the attempt it will be: the first retry is the 2nd
    };
    std::optional<Reintento> reintento;
    int fallos = 0; ///< failed attempts at `aplicado` in a row
};

QString Planificador::quienProgramacion()
{
    // The name under which the schedule's own recordings are queued and noted; iniciar() and
    // alTerminar() tell them from others' by it.
    return QStringLiteral("programación");
}

Planificador::Planificador(const QString &carpetaTrabajo, Cola &cola, QObject *parent)
    : QObject(parent), m_carpeta(carpetaTrabajo), m_cola(cola), m_historial(carpetaTrabajo),
      m_reloj([] { return QDateTime::currentDateTimeUtc(); })
{
    m_temporizador.setSingleShot(true);
    connect(&m_temporizador, &QTimer::timeout, this, &Planificador::revisar);
    connect(&m_cola, &Cola::terminada, this, &Planificador::alTerminar);
    connect(&m_cola, &Cola::encolada, this, &Planificador::alEncolar);
}

Planificador::~Planificador()
{
    // The Cartel objects are owned through raw pointers in m_carteles and deleted only here.
    qDeleteAll(m_carteles);
}

void Planificador::setReloj(std::function<QDateTime()> reloj)
{
    m_reloj = std::move(reloj);
}

QString Planificador::ruta(const QString &archivo) const
{
    return QDir(QDir(m_carpeta).filePath(Subcarpeta)).filePath(archivo);
}

Planificador::Cartel &Planificador::cartel(int puerto)
{
    // Taking the map slot by reference creates the entry on first use; cartelSiHay() never creates
    // one.
    Cartel *&c = m_carteles[puerto];
    if (!c)
        c = new Cartel;
    return *c;
}

const Planificador::Cartel *Planificador::cartelSiHay(int puerto) const
{
    return m_carteles.value(puerto, nullptr);
}

std::optional<Programacion> Planificador::leerArchivo(const QString &archivo,
                                                      QStringList *avisos) const
{
    shared::FalloLectura fallo = shared::FalloLectura::Ninguno;
    // Reading is bounded at 4 MiB; a missing file is silent, any other failure is reported.
    const std::optional<QByteArray> bytes =
        shared::leerArchivoEntero(ruta(archivo), TamanoMaximo, &fallo);
    if (!bytes) {
        if (fallo != shared::FalloLectura::NoExiste && avisos)
            *avisos << QStringLiteral("No se pudo leer %1/%2: %3. No se sigue esa programación.")
                           .arg(Subcarpeta, archivo, shared::motivoLectura(fallo));
        return std::nullopt;
    }
    QStringList errores;
    // A damaged file gives no schedule, with its errors joined into one warning.
    std::optional<Programacion> p = Programacion::leer(*bytes, &errores);
    if (!p && avisos) {
        *avisos << QStringLiteral("%1/%2 está dañado y no se sigue hasta que se guarde una "
                                  "programación válida: %3")
                       .arg(Subcarpeta, archivo, errores.join(QLatin1Char(' ')));
    }
    return p;
}

void Planificador::iniciar(QStringList *avisos)
{
    // The own schedule is replaced only when read, while the fleet's becomes empty when its file
    // is missing or damaged.
    if (std::optional<Programacion> p = leerArchivo(ArchivoPropio, avisos))
        m_propia = *p;
    m_flota = leerArchivo(ArchivoFlota, avisos);

    // What the history says of each sign: what the server last recorded into it, and whether
    // the schedule already brought it to what should show now.
    const QDateTime ahora = m_reloj();
    const Programacion &p = programacion();
    const QTimeZone zona = p.zonaHoraria();
    QHash<int, Anotacion> ultimaProgramada;
    // Only the first entry met for each port fills ultima, muestra and the schedule's last
    // recording.
    for (const Anotacion &a : m_historial.ultimas(MiradasAlIniciar)) {
        Cartel &c = cartel(a.puerto);
        if (!c.ultima)
            c.ultima = a;
        if (!c.muestra && a.desenlace == SinErrores)
            c.muestra = Cartel::Muestra{a.mensaje, a.quien, a.cuando};
        if (a.quien == quienProgramacion() && !ultimaProgramada.contains(a.puerto))
            ultimaProgramada.insert(a.puerto, a);
    }
    for (const ProgramaCartel &pc : p.carteles) {
        const Tramo tramo = servidor::tramoEn(pc, zona, ahora);
        const auto a = ultimaProgramada.constFind(pc.puerto);
        // The sign counts as already brought to the current stretch only when the schedule's last
        // recording into it succeeded, was of the same message and came no earlier than the
        // stretch began; for a stretch from 08:00, a recording at 07:50 does not count, so it is
        // recorded again.
        if (a != ultimaProgramada.cend() && a->desenlace == SinErrores &&
            a->mensaje == tramo.mensaje && (!tramo.desde.isValid() || a->cuando >= tramo.desde))
            cartel(pc.puerto).aplicado = tramo;
    }
    // revisar() records whatever the history did not show done, and arms the timer.
    revisar();
}

const Programacion &Planificador::programacion() const
{
    // A fleet schedule, while one is stored, wins over the own one.
    return m_flota ? *m_flota : m_propia;
}

bool Planificador::deFlota() const
{
    return m_flota.has_value();
}

QByteArray Planificador::etiqueta() const
{
    // A quoted tag of 32 hex digits from the SHA-256 of the followed schedule's bytes; it changes
    // whenever those bytes do.
    return '"' +
           QCryptographicHash::hash(programacion().bytes(), QCryptographicHash::Sha256)
               .toHex()
               .left(32) +
           '"';
}

QString Planificador::textoDeFlota() const
{
    // A fleet schedule with no origin gives an empty store and date in the sentence.
    const std::optional<servidor::Origen> origen = m_flota ? m_flota->origen : std::nullopt;
    const QString tienda = origen ? origen->tienda : QString();
    const QString cuando = origen && origen->publicada.isValid()
                               ? origen->publicada.toTimeZone(m_flota->zonaHoraria())
                                     .toString(QStringLiteral("dd/MM/yyyy HH:mm"))
                               : QString();
    return QStringLiteral("La programación la publica la flota (tienda %1, %2): cámbiela desde "
                          "allí.")
        .arg(tienda, cuando);
}

bool Planificador::guardar(const QString &archivo, const Programacion &p, QStringList *errores)
{
    QString motivo;
    const QString carpeta = QDir(m_carpeta).filePath(Subcarpeta);
    // The subfolder is created first, since guardarArchivo does not make folders for it.
    if (!QDir().mkpath(carpeta)) {
        if (errores)
            *errores << QStringLiteral("No se pudo crear la carpeta %1.")
                            .arg(QDir::toNativeSeparators(carpeta));
        return false;
    }
    if (!shared::guardarArchivo(ruta(archivo), p.bytes(), &motivo)) {
        if (errores)
            *errores << QStringLiteral("No se pudo guardar %1/%2%3")
                            .arg(Subcarpeta, archivo, shared::conMotivo(motivo));
        return false;
    }
    return true;
}

bool Planificador::cambiar(const Programacion &p, QStringList *errores)
{
    if (m_flota) {
        if (errores)
            *errores << textoDeFlota();
        return false;
    }
    Programacion propia = p;
    // An own schedule never keeps a fleet origin.
    propia.origen.reset();
    if (!guardar(ArchivoPropio, propia, errores))
        return false;
    // The schedule in memory changes only after it was saved.
    m_propia = propia;
    seguir();
    return true;
}

bool Planificador::setProgramacionFlota(const Programacion &p, QStringList *errores)
{
    if (!guardar(ArchivoFlota, p, errores))
        return false;
    m_flota = p;
    seguir();
    return true;
}

void Planificador::quitarProgramacionFlota()
{
    // The file is removed even when none is followed, which also drops one found damaged at start;
    // holds and signals are redone only when one was followed.
    QFile::remove(ruta(ArchivoFlota));
    if (!m_flota)
        return;
    m_flota.reset();
    seguir();
}

void Planificador::seguir()
{
    // The holds last until the next window of the schedule followed now opens.
    const QDateTime ahora = m_reloj();
    const Programacion &p = programacion();
    for (auto it = m_carteles.begin(); it != m_carteles.end(); ++it) {
        // Each hold's end is worked out again from the schedule now followed; a hold on a port no
        // longer scheduled is dropped.
        Cartel &c = **it;
        if (!c.mano)
            continue;
        if (const ProgramaCartel *pc = p.cartel(it.key()))
            c.mano->hasta = proximaVentana(*pc, p.zonaHoraria(), ahora);
        else
            c.mano.reset();
    }
    Q_EMIT cambioProgramacion();
    revisar();
}

void Planificador::revisar()
{
    const QDateTime ahora = m_reloj();
    const Programacion &p = programacion();
    const QTimeZone zona = p.zonaHoraria();
    // Signs no longer scheduled: nothing of the schedule waits for them.
    for (auto it = m_carteles.begin(); it != m_carteles.end(); ++it) {
        Cartel &c = **it;
        // An unscheduled port is cleared once and signalled once; what it shows and its last note
        // stay.
        if (p.cartel(it.key()) || (!c.aplicado && !c.reintento && !c.mano))
            continue;
        c.aplicado.reset();
        c.reintento.reset();
        c.mano.reset();
        c.fallos = 0;
        Q_EMIT cambioCartel(it.key());
    }
    for (const ProgramaCartel &pc : p.carteles) {
        Cartel &c = cartel(pc.puerto);
        const Tramo tramo = servidor::tramoEn(pc, zona, ahora);
        // An invalid end keeps the hold until a schedule change, in seguir(), works the end out
        // again.
        if (c.mano && c.mano->hasta.isValid() && ahora >= c.mano->hasta) {
            c.mano.reset();
            Q_EMIT cambioCartel(pc.puerto);
        }
        if (c.mano) {
            // Held by hand: what the schedule would show meanwhile is passed over.
            c.aplicado = tramo;
            continue;
        }
        if (c.aplicado && mismoTramo(*c.aplicado, tramo, pc)) {
            // A retry runs once due and only when no schedule order for the port is still waiting
            // or running; otherwise the timer looks again within a second.
            if (c.reintento && ahora >= c.reintento->cuando && !ordenProgramada(pc.puerto)) {
                c.reintento.reset();
                grabar(pc.puerto, tramo);
            }
            continue;
        }
        // A stretch the sign has not been brought to: recorded once, whatever passed before.
        c.aplicado = tramo;
        c.reintento.reset();
        c.fallos = 0;
        // A stretch with no message records nothing but still counts as applied.
        if (!tramo.mensaje.isEmpty())
            grabar(pc.puerto, tramo);
        Q_EMIT cambioCartel(pc.puerto);
    }
    programarTemporizador();
}

void Planificador::grabar(int puerto, const Tramo &tramo)
{
    // An empty path means the message is in neither messages folder.
    const QString archivo = servidor::rutaMensaje(m_carpeta, tramo.mensaje);
    if (archivo.isEmpty()) {
        fallo(puerto, tramo, SinMensaje,
              QStringLiteral("No existe el mensaje \"%1\" (ni en mensajes/flota/ ni en "
                             "mensajes/).")
                  .arg(tramo.mensaje));
        return;
    }
    const Pedido pedido = grabacionTotal(Carpeta(m_carpeta), archivo);
    if (!pedido.valido()) {
        fallo(puerto, tramo, Rechazada, pedido.errores.join(QLatin1Char(' ')));
        return;
    }
    // An order may end before encolar() returns (a port that cannot be opened).
    m_encolando = Encargo{puerto, tramo};
    const QString id = m_cola.encolar(*pedido.plan, {puerto}, tramo.mensaje, quienProgramacion());
    // If the order ended inside encolar(), alTerminar() took m_encolando and left it empty, so
    // nothing is registered for an order that is gone.
    if (m_encolando)
        m_encargos.insert(id, *m_encolando);
    m_encolando.reset();
    Q_EMIT cambioCartel(puerto);
}

void Planificador::fallo(int puerto, const Tramo &tramo, const QString &desenlace,
                         const QString &causa)
{
    const QDateTime ahora = m_reloj();
    Anotacion a;
    // A failure before queuing took no time, so start and end are the same instant.
    a.cuando = ahora;
    a.inicio = ahora;
    a.puerto = puerto;
    a.mensaje = tramo.mensaje;
    a.desenlace = desenlace;
    a.causa = causa;
    a.quien = quienProgramacion();
    anotar(a);
    // The failure is noted before the retry is scheduled, so ultima shows it at once.
    reintentar(puerto, tramo, causa);
    Q_EMIT cambioCartel(puerto);
}

void Planificador::reintentar(int puerto, const Tramo &tramo, const QString &causa)
{
    Cartel &c = cartel(puerto);
    const ProgramaCartel *pc = programacion().cartel(puerto);
    // Only while the same stretch applies.
    if (!pc || !c.aplicado || !mismoTramo(*c.aplicado, tramo, *pc) || c.mano)
        return;
    ++c.fallos;
    // The wait doubles with each failure in a row, from PrimerReintentoS, up to UltimoReintentoS;
    // with fallos at 3 it is four times PrimerReintentoS unless the cap is reached first.
    qint64 espera = PrimerReintentoS;
    for (int i = 1; i < c.fallos && espera < UltimoReintentoS; ++i)
        espera *= 2;
    espera = std::min<qint64>(espera, UltimoReintentoS);
    c.reintento = Cartel::Reintento{m_reloj().addSecs(espera), causa, c.fallos + 1};
    programarTemporizador();
}

void Planificador::anotar(const Anotacion &a)
{
    // ultima is updated even when the history cannot be written; that failure only gives a
    // warning.
    cartel(a.puerto).ultima = a;
    QString error;
    if (!m_historial.anotar(a, &error))
        qWarning("cartel servir: %s", qUtf8Printable(error));
}

bool Planificador::ordenProgramada(int puerto) const
{
    // A scan of the registered schedule orders, one per queued recording still unfinished.
    for (auto it = m_encargos.cbegin(); it != m_encargos.cend(); ++it) {
        if (it->puerto == puerto)
            return true;
    }
    return false;
}

void Planificador::alEncolar(const QString &id)
{
    // A new order: its signs wait for their turn or are being recorded.
    const Cola::Orden *o = m_cola.orden(id);
    if (!o)
        return;
    for (const auto &p : o->puertos) {
        // A port seen for the first time gets its Cartel here, so puertos() lists it.
        cartel(p->progreso->barra.puerto);
        Q_EMIT cambioCartel(p->progreso->barra.puerto);
    }
}

void Planificador::alTerminar(const QString &id)
{
    const Cola::Orden *o = m_cola.orden(id);
    std::optional<Encargo> encargo;
    // The Encargo is either registered already or, for an order that ends inside encolar(), still
    // in m_encolando; swap() leaves that empty, so grabar() does not register it.
    if (m_encargos.contains(id))
        encargo = m_encargos.take(id);
    else if (m_encolando && o && o->quien == quienProgramacion())
        encargo.swap(m_encolando);
    // An order the Cola no longer knows is not noted, though its Encargo has already been removed.
    if (!o)
        return;
    const QDateTime ahora = m_reloj();
    const bool programada = o->quien == quienProgramacion();
    const Programacion &p = programacion();
    for (const auto &puerto : o->puertos) {
        const EstadoDeBarra &barra = puerto->progreso->barra;
        const QJsonObject resumen =
            resumenPuerto(barra, puerto->ms, recording::EleccionPuerto::Pagina);
        Anotacion a;
        a.cuando = ahora;
        // The start is counted back from now by the port's recording time in ms.
        a.inicio = ahora.addMSecs(-puerto->ms);
        a.puerto = barra.puerto;
        a.mensaje = o->descripcion;
        a.desenlace = desenlaceDe(resumen);
        a.quien = o->quien;
        const bool bien = barra.resultado.sinErrores();
        if (!bien)
            a.causa = resumen.value(QStringLiteral("resumen")).toString();
        anotar(a);
        Cartel &c = cartel(barra.puerto);
        if (bien) {
            c.muestra = Cartel::Muestra{a.mensaje, a.quien, ahora};
            // A success by the schedule resets the failure count; a success by anyone else on a
            // scheduled port becomes a hold.
            if (programada) {
                c.fallos = 0;
                c.reintento.reset();
            } else if (const ProgramaCartel *pc = p.cartel(barra.puerto)) {
                // Shown until the next window opens; the schedule then takes over.
                c.mano = Cartel::Mano{a.mensaje, a.quien, ahora,
                                      proximaVentana(*pc, p.zonaHoraria(), ahora)};
                c.reintento.reset();
                c.fallos = 0;
            }
        } else if (programada && encargo && encargo->puerto == barra.puerto) {
            reintentar(barra.puerto, encargo->tramo, a.causa);
        }
        Q_EMIT cambioCartel(barra.puerto);
    }
    programarTemporizador();
}

void Planificador::programarTemporizador()
{
    const QDateTime ahora = m_reloj();
    const Programacion &p = programacion();
    const QTimeZone zona = p.zonaHoraria();
    // m_topeEspera bounds the wait even when nothing else is due.
    qint64 espera = qint64(m_topeEspera);
    const auto antes = [&](const QDateTime &t) {
        if (t.isValid())
            espera = std::min(espera, ahora.msecsTo(t));
    };
    for (const ProgramaCartel &pc : p.carteles) {
        const Cartel *c = cartelSiHay(pc.puerto);
        // The applied stretch's end is used when there is one, else the end of the stretch that
        // applies now.
        if (c && c->aplicado)
            antes(c->aplicado->hasta);
        else
            antes(servidor::tramoEn(pc, zona, ahora).hasta);
        if (c && c->reintento)
            antes(c->reintento->cuando);
        if (c && c->mano)
            antes(c->mano->hasta);
    }
    // Never a busy loop: a change due now (a retry waiting for its sign's line) is looked at
    // again after a second.
    m_temporizador.start(int(std::clamp<qint64>(espera, 1000, m_topeEspera)));
}

QJsonObject Planificador::json() const
{
    const Programacion &p = programacion();
    const QTimeZone zona = p.zonaHoraria();
    const QDateTime ahora = m_reloj();
    QJsonArray carteles;
    // Every known or scheduled port, in ascending order.
    for (int puerto : puertos())
        carteles << estado(puerto);
    QJsonObject o{{QStringLiteral("programacion"), p.json()},
                  {QStringLiteral("soloLectura"), deFlota()},
                  {QStringLiteral("zona"), QString::fromUtf8(zona.id())},
                  {QStringLiteral("ahora"), iso(ahora)},
                  {QStringLiteral("ahoraLocal"), local(ahora, zona)},
                  {QStringLiteral("carteles"), carteles}};
    if (m_flota && m_flota->origen) {
        o[QStringLiteral("origen")] =
            QJsonObject{{QStringLiteral("tienda"), m_flota->origen->tienda},
                        {QStringLiteral("publicada"), iso(m_flota->origen->publicada)}};
    }
    return o;
}

QJsonObject Planificador::estado(int puerto) const
{
    const Programacion &p = programacion();
    const QTimeZone zona = p.zonaHoraria();
    const QDateTime ahora = m_reloj();
    const ProgramaCartel *pc = p.cartel(puerto);
    QJsonObject o{{QStringLiteral("puerto"), puerto},
                  {QStringLiteral("programado"), pc != nullptr}};
    if (pc) {
        const Tramo actual = servidor::tramoEn(*pc, zona, ahora);
        o[QStringLiteral("ahora")] = tramoJson(actual, zona);
        // The next stretch is given only when the current one ends within the next eight days.
        if (actual.hasta.isValid() && actual.hasta <= ahora.addSecs(Horizonte))
            o[QStringLiteral("siguiente")] =
                tramoJson(servidor::tramoEn(*pc, zona, actual.hasta), zona);
        // The week from today's midnight, each stretch cut to it.
        const QDate hoy = ahora.toTimeZone(zona).date();
        const QDateTime inicio = servidor::instanteLocal(hoy, QTime(0, 0), zona);
        const QDateTime fin = servidor::instanteLocal(hoy.addDays(7), QTime(0, 0), zona);
        QJsonArray semana;
        // Each stretch is clipped to the week; a stretch from yesterday 22:00 to today 06:00 shows
        // as 00:00 to 06:00, and one left empty by clipping is skipped.
        for (Tramo t : servidor::tramosEntre(*pc, zona, inicio, fin)) {
            if (!t.desde.isValid() || t.desde < inicio)
                t.desde = inicio;
            if (!t.hasta.isValid() || t.hasta > fin)
                t.hasta = fin;
            if (t.desde < t.hasta)
                semana << tramoJson(t, zona);
        }
        o[QStringLiteral("semana")] = semana;
    }
    const Cartel *c = cartelSiHay(puerto);
    if (c && c->mano) {
        QJsonObject m{{QStringLiteral("mensaje"), c->mano->mensaje},
                      {QStringLiteral("quien"), c->mano->quien},
                      {QStringLiteral("desde"), iso(c->mano->desde)}};
        if (c->mano->hasta.isValid()) {
            m[QStringLiteral("hasta")] = iso(c->mano->hasta);
            m[QStringLiteral("hastaLocal")] = local(c->mano->hasta, zona);
        }
        o[QStringLiteral("mano")] = m;
    }
    if (c && c->muestra)
        o[QStringLiteral("muestra")] =
            QJsonObject{{QStringLiteral("mensaje"), c->muestra->mensaje},
                        {QStringLiteral("quien"), c->muestra->quien},
                        {QStringLiteral("desde"), iso(c->muestra->desde)},
                        {QStringLiteral("desdeLocal"), local(c->muestra->desde, zona)}};
    if (c && c->ultima)
        o[QStringLiteral("ultima")] = c->ultima->json();
    if (c && c->reintento)
        o[QStringLiteral("reintento")] =
            QJsonObject{{QStringLiteral("cuando"), iso(c->reintento->cuando)},
                        {QStringLiteral("cuandoLocal"), local(c->reintento->cuando, zona)},
                        {QStringLiteral("causa"), c->reintento->causa},
                        {QStringLiteral("intento"), c->reintento->intento}};
    o[QStringLiteral("grabando")] = grabando(puerto);
    return o;
}

bool Planificador::grabando(int puerto) const
{
    for (const Cola::Orden *o : m_cola.ordenes()) {
        for (const auto &p : o->puertos) {
            // Any unfinished port of any order in the Cola counts, whoever queued it.
            if (p->estado != Cola::Puerto::Terminada && p->progreso->barra.puerto == puerto)
                return true;
        }
    }
    return false;
}

QList<int> Planificador::puertos() const
{
    // The union holds no duplicates: the map's keys are unique and a scheduled port is added only
    // when missing.
    QList<int> lista = m_carteles.keys();
    for (const ProgramaCartel &pc : programacion().carteles) {
        if (!lista.contains(pc.puerto))
            lista << pc.puerto;
    }
    std::sort(lista.begin(), lista.end());
    return lista;
}

} // namespace cli
