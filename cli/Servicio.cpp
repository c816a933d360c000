/*
 * Answers the HTTP API and page of the sign server. Ruta::de maps a method and path to a route,
 * and puerta gates it: Host name, method, device by bearer token or session cookie, CSRF header
 * for cookie changes, then owner role. cabeceras runs the gate on the headers alone to learn the
 * body limit, and atender runs it again with the body before dispatching to a handler. Handlers
 * compose messages through message::Documento the way the composer window would, guard .fmg files
 * with ETags, and hand recordings to Cola while streaming their progress to subscribers as
 * server-sent events. The schedule and history come from Planificador.
 */
#include "cli/Servicio.h"

#include "cli/Cola.h"
#include "cli/Pedido.h"
#include "cli/Planificador.h"
#include "cli/Puertos.h"
#include "message/core/Documento.h"
#include "message/core/Edicion.h"
#include "message/core/Grabaciones.h"
#include "message/core/Planes.h"
#include "message/core/mdlArchivos.h"
#include "recording/core/Puertos.h"
#include "servidor/core/Pagina.h"
#include "shared/core/Archivos.h"
#include "shared/render/Animacion.h"
#include "shared/render/DibujoCartel.h"
#include "sign/core/Efectos.h"
#include "sign/core/Medidas.h"
#include "sign/core/Reproduccion.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QTimer>

namespace cli
{

using servidor::Cabeceras;
using servidor::Dispositivo;
using servidor::Peticion;
using servidor::Respuesta;
using servidor::Rol;

namespace
{

// The session cookie is set HttpOnly, while the CSRF cookie stays readable by the page script. On
// every change the script sends the CSRF cookie's value in CabeceraCsrf, and puerta checks it
// against csrfDe of the session token.
const QByteArray CookieSesion = "cartel_sesion";
const QByteArray CookieCsrf = "cartel_csrf";
const QByteArray CabeceraCsrf = "x-cartel-csrf";

// Every answer: the page may load only its own files, never be framed, never send the
// address it came from.
Cabeceras cabecerasComunes(const QByteArray &tipo)
{
    // Content-Type comes first. Callers append more headers to this list, such as ETag, Allow,
    // Retry-After, Location and Set-Cookie.
    return {{"Content-Type", tipo},
            {"Content-Security-Policy",
             "default-src 'self'; img-src 'self' data: blob:; frame-ancestors 'none'; "
             "base-uri 'none'; form-action 'self'"},
            {"X-Content-Type-Options", "nosniff"},
            {"Referrer-Policy", "no-referrer"},
            {"Cache-Control", "no-store"}};
}

Respuesta json(int estado, const QJsonObject &o)
{
    Respuesta r;
    r.estado = estado;
    r.cabeceras = cabecerasComunes("application/json; charset=utf-8");
    // A compact document has no line breaks, which evento relies on when it puts JSON on one data
    // line.
    r.cuerpo = QJsonDocument(o).toJson(QJsonDocument::Compact);
    return r;
}

// `mas` is taken by value so the "error" key can be added; an "error" key already in it is
// overwritten.
Respuesta error(int estado, const QString &texto, QJsonObject mas = {})
{
    mas[QStringLiteral("error")] = texto;
    return json(estado, mas);
}

// A 204 carries no body but still carries the common headers.
Respuesta sinContenido()
{
    Respuesta r;
    r.estado = 204;
    r.cabeceras = cabecerasComunes("text/plain; charset=utf-8");
    return r;
}

// Any method other than GET and HEAD counts as a change. It decides whether the CSRF header is
// required, and for the message and schedule routes, whether an owner is required.
bool cambia(const QByteArray &metodo)
{
    return metodo != "GET" && metodo != "HEAD";
}

// The host a Host header names, without its port, in lower case.
QString hostSinPuerto(const QByteArray &host)
{
    // Examples: "[::1]:8080" gives "::1", and "Cartel.Local.:80" gives "cartel.local". A bare IPv6
    // address with several colons is left whole, because the port is cut only when there is
    // exactly one colon. A '[' with no ']' gives an empty host, which puerta refuses.
    QString h = QString::fromLatin1(host).trimmed().toLower();
    if (h.startsWith(QLatin1Char('['))) {
        const qsizetype fin = h.indexOf(QLatin1Char(']'));
        return fin < 0 ? QString() : h.mid(1, fin - 1);
    }
    const qsizetype dos = h.lastIndexOf(QLatin1Char(':'));
    if (dos >= 0 && h.indexOf(QLatin1Char(':')) == dos)
        h.truncate(dos);
    // A trailing dot is dropped so that "host." matches the same name as "host".
    if (h.endsWith(QLatin1Char('.')))
        h.chop(1);
    return h;
}

// A JSON object in the body, with only the fields `permitidos`.
std::optional<QJsonObject> objeto(const QByteArray &cuerpo, const QStringList &permitidos,
                                  QString *motivo)
{
    // The decoded text is not used: decoding only tells whether the bytes are valid UTF-8, and
    // that is checked before the JSON parse.
    QStringDecoder utf8(QStringDecoder::Utf8);
    [[maybe_unused]] const QString decodificado = utf8(cuerpo);
    if (utf8.hasError()) {
        *motivo = QStringLiteral("El cuerpo no está en UTF-8.");
        return std::nullopt;
    }
    QJsonParseError e;
    const QJsonDocument d = QJsonDocument::fromJson(cuerpo, &e);
    // The error reports the parser's byte offset so a client can find the bad spot.
    if (e.error != QJsonParseError::NoError) {
        *motivo = QStringLiteral("El cuerpo no es JSON válido (%1, en el byte %2).")
                      .arg(e.errorString())
                      .arg(e.offset);
        return std::nullopt;
    }
    if (!d.isObject()) {
        *motivo = QStringLiteral("El cuerpo debe ser un objeto JSON.");
        return std::nullopt;
    }
    const QJsonObject o = d.object();
    // Stops at the first unknown key in the object's iteration order. Only the presence of keys is
    // checked here; their types are checked by the callers.
    for (auto it = o.begin(); it != o.end(); ++it) {
        if (!permitidos.contains(it.key())) {
            *motivo = QStringLiteral("Campo desconocido: \"%1\".").arg(it.key());
            return std::nullopt;
        }
    }
    return o;
}

// A whole number within [minimo, maximo] in field `campo`.
std::optional<int> entero(const QJsonValue &v, const QString &campo, int minimo, int maximo,
                          QString *motivo)
{
    const double d = v.toDouble(-1e300);
    if (!v.isDouble() || d != double(qint64(d)) || d < minimo || d > maximo) {
        *motivo = QStringLiteral("\"%1\" debe ser un número entero de %2 a %3.")
                      .arg(campo)
                      .arg(minimo)
                      .arg(maximo);
        return std::nullopt;
    }
    return int(d);
}

std::optional<QString> texto(const QJsonValue &v, const QString &campo, QString *motivo)
{
    // Only a JSON string passes. An empty string is accepted, and so is a field that is absent but
    // then fails as undefined.
    if (!v.isString()) {
        *motivo = QStringLiteral("\"%1\" debe ser un texto.").arg(campo);
        return std::nullopt;
    }
    return v.toString();
}

// The fields of one JSON object, each read as its type wants: the first field that is not
// stops the reading, and motivo() says why ("párrafo 2: " before it for a paragraph).
class Campos
{
public:
    // Holds a reference to `o`, so the object must outlive this reader. Every reading method
    // checks bien() first, so once one field fails the later calls do nothing and motivo() keeps
    // the first reason.
    Campos(const QJsonObject &o, QString donde = {}) : m_o(o), m_donde(std::move(donde)) {}

    /// Only the fields `permitidos` may be there.
    Campos &solo(const QStringList &permitidos)
    {
        // The loop also stops once a reason is recorded, so only the first unknown key is named.
        for (auto it = m_o.begin(); it != m_o.end() && bien(); ++it) {
            if (!permitidos.contains(it.key()))
                fallo(QStringLiteral("campo desconocido: \"%1\".").arg(it.key()));
        }
        return *this;
    }
    /// A whole number from `minimo` to `maximo`; left alone when the field is absent.
    Campos &entero(const QString &campo, int minimo, int maximo, int *destino)
    {
        // An absent field leaves *destino untouched, so the caller's default stands.
        if (bien() && m_o.contains(campo)) {
            QString m;
            if (const auto n = cli::entero(m_o[campo], campo, minimo, maximo, &m))
                *destino = *n;
            else
                fallo(m);
        }
        return *this;
    }
    Campos &booleano(const QString &campo, bool *destino)
    {
        if (bien() && m_o.contains(campo)) {
            if (m_o[campo].isBool())
                *destino = m_o[campo].toBool();
            else
                fallo(QStringLiteral("\"%1\" debe ser true o false.").arg(campo));
        }
        return *this;
    }
    /// A text, which must be there.
    Campos &texto(const QString &campo, QString *destino)
    {
        // Unlike the other readers there is no contains() check: an absent field reads as
        // undefined and fails as "debe ser un texto".
        if (bien()) {
            QString m;
            if (const auto t = cli::texto(m_o[campo], campo, &m))
                *destino = *t;
            else
                fallo(m);
        }
        return *this;
    }

    bool bien() const { return m_motivo.isEmpty(); }
    QString motivo() const { return m_motivo; }

private:
    void fallo(const QString &m)
    {
        // With no place given, the reason's first letter is raised: "campo desconocido: …" becomes
        // "Campo desconocido: …". With a place, it is prefixed instead: "párrafo 2: campo
        // desconocido: …".
        m_motivo = m_donde.isEmpty() ? m.left(1).toUpper() + m.mid(1) : m_donde + m;
    }

    const QJsonObject &m_o;
    QString m_donde;
    QString m_motivo;
};

// The message a page sends: the space width, the joined flag and the paragraphs as the editor
// holds them.
struct ParrafoPagina {
    // An empty font leaves the composer's own choice in place, because componer then skips
    // elegirFuente.
    QString fuente;
    QString texto; ///< line breaks "\n"
    // Kept when the field is absent, since Campos::entero leaves the destination alone.
    int separacion = message::DefaultSeparation;
    bool ignorar = false;
};
struct MensajePagina {
    int espacio = sign::DefaultSpaceColumns;
    bool unidos = false;
    QList<ParrafoPagina> parrafos;
};

// Top-level fields are only type-checked here; unknown top-level keys were already refused by
// objeto() with CamposMensaje. "parrafos" is required, an empty list is accepted, and more than
// MaxParagraphs is refused. Each paragraph must be an object with known keys, and with "fuente"
// and "texto" present as strings.
std::optional<MensajePagina> leerMensajePagina(const QJsonObject &o, QString *motivo)
{
    MensajePagina m;
    Campos c(o);
    c.entero(QStringLiteral("espacio"), sign::MinSpaceColumns, sign::MaxSpaceColumns, &m.espacio)
        .booleano(QStringLiteral("unidos"), &m.unidos);
    if (!c.bien()) {
        *motivo = c.motivo();
        return std::nullopt;
    }
    const QJsonValue lista = o[QStringLiteral("parrafos")];
    if (!lista.isArray()) {
        *motivo = QStringLiteral("\"parrafos\" debe ser una lista.");
        return std::nullopt;
    }
    const QJsonArray a = lista.toArray();
    if (a.size() > message::MaxParagraphs) {
        *motivo =
            QStringLiteral("Un mensaje tiene a lo sumo %1 párrafos.").arg(message::MaxParagraphs);
        return std::nullopt;
    }
    for (qsizetype i = 0; i < a.size(); ++i) {
        // Paragraphs are numbered from 1 in reasons, so a[0] is "párrafo 1".
        const QString donde = QStringLiteral("párrafo %1: ").arg(i + 1);
        if (!a[i].isObject()) {
            *motivo = donde + QStringLiteral("debe ser un objeto.");
            return std::nullopt;
        }
        const QJsonObject objeto = a[i].toObject();
        ParrafoPagina p;
        Campos cp(objeto, donde);
        cp.solo({QStringLiteral("fuente"), QStringLiteral("texto"), QStringLiteral("separacion"),
                 QStringLiteral("ignorar")})
            .texto(QStringLiteral("fuente"), &p.fuente)
            .texto(QStringLiteral("texto"), &p.texto)
            .entero(QStringLiteral("separacion"), 0, message::MaxSeparation, &p.separacion)
            .booleano(QStringLiteral("ignorar"), &p.ignorar);
        if (!cp.bien()) {
            *motivo = cp.motivo();
            return std::nullopt;
        }
        m.parrafos << p;
    }
    return m;
}

// The top-level keys of a message body. componerCuerpo adds the extra keys a route allows, such as
// "editor" for contar.
const QStringList CamposMensaje{QStringLiteral("espacio"), QStringLiteral("unidos"),
                                QStringLiteral("parrafos")};

// What the composer makes of a message typed in: each paragraph added, typed, given its font,
// separation and ignore flag, and stored with "Guardar párrafo", as the user would in the
// window. `avisos[i]` are the messages paragraph i+1 gave; `guardado[i]` whether it was stored.
struct Compuesto {
    std::unique_ptr<message::Documento> documento;
    QList<QStringList> avisos;
    QList<bool> guardado;
    // Also true for a message with no paragraphs, since the list then holds no false.
    bool todoGuardado() const { return !guardado.contains(false); }
};

// Replays the window's steps in order: a new message, the space, the joined flag, and then for
// each paragraph add, type, font, separation, ignore flag and store. A failed step marks that
// paragraph as unsaved but does not stop the later steps or paragraphs. The caller decides what an
// unsaved paragraph means.
Compuesto componer(const QString &carpeta, const MensajePagina &m)
{
    Compuesto c;
    c.documento = std::make_unique<message::Documento>(carpeta);
    message::Documento &d = *c.documento;
    d.nuevoMensaje();
    // The space is given both as the text the field would show and as its number.
    d.setEspacio(QString::number(m.espacio), m.espacio);
    d.setUnidos(m.unidos ? 1 : 0);
    for (const ParrafoPagina &p : m.parrafos) {
        QStringList avisos;
        bool hecho = true;
        const message::Respuesta nuevo = d.nuevoParrafo();
        avisos << nuevo.avisos;
        hecho = hecho && nuevo.hecho;
        // The page's "\n" breaks are converted to the message's own line breaks before typing.
        d.setTexto(message::aSaltosMensaje(p.texto));
        if (!p.fuente.isEmpty()) {
            const message::Respuesta f = d.elegirFuente(p.fuente);
            avisos << f.avisos;
            hecho = hecho && f.hecho;
        }
        // The separation moves only by steps of ±1, as the window's buttons do. For example, from
        // 2 to 5 takes three +1 steps. The bound of MaxSeparation + 1 steps ends the loop even if
        // the draft never reaches the target.
        for (int paso = 0;
             paso < message::MaxSeparation + 1 && d.borrador().separation != p.separacion; ++paso)
            d.cambiarSeparacion(d.borrador().separation < p.separacion ? 1 : -1);
        d.setIgnorar(p.ignorar);
        const message::Respuesta g = d.guardarParrafo();
        avisos << g.avisos;
        hecho = hecho && g.hecho;
        c.avisos << avisos;
        c.guardado << hecho;
    }
    return c;
}

// The reverse of leerMensajePagina. "\r\n" becomes "\n" again and the joined flag becomes a
// boolean, so a body read by GET can be sent back by PUT.
QJsonObject mensajeJson(const message::Documento &d)
{
    QJsonArray parrafos;
    for (const message::ParagraphRecord &p : d.Paragraphs()) {
        QJsonObject o;
        o[QStringLiteral("fuente")] = p.fontFile;
        QString t = p.text;
        t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        o[QStringLiteral("texto")] = t;
        o[QStringLiteral("separacion")] = p.separation;
        o[QStringLiteral("ignorar")] = p.ignore;
        parrafos << o;
    }
    QJsonObject o;
    o[QStringLiteral("espacio")] = d.SpaceColumns();
    o[QStringLiteral("unidos")] = d.unidos() != 0;
    o[QStringLiteral("parrafos")] = parrafos;
    return o;
}

QByteArray etiquetaDe(const QByteArray &bytes)
{
    // A quoted string of the first 32 hex digits (128 bits) of the SHA-256 of the file's bytes.
    // Any change to the bytes, by whoever made it, gives a different tag.
    return '"' + QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex().left(32) + '"';
}

// Each channel is two zero-padded hex digits: r=255, g=8, b=0 gives "#ff0800".
QString colorDe(const sign::Rgb &c)
{
    return QStringLiteral("#%1%2%3")
        .arg(c.r, 2, 16, QLatin1Char('0'))
        .arg(c.g, 2, 16, QLatin1Char('0'))
        .arg(c.b, 2, 16, QLatin1Char('0'));
}

QJsonObject dispositivoJson(const Dispositivo &d, const Dispositivo &yo)
{
    QJsonObject o;
    o[QStringLiteral("id")] = d.id;
    o[QStringLiteral("nombre")] = d.nombre;
    o[QStringLiteral("rol")] = servidor::textoRol(d.rol);
    // Null when the device has never been used.
    o[QStringLiteral("ultimoUso")] = d.ultimoUso.isValid()
                                         ? QJsonValue(d.ultimoUso.toUTC().toString(Qt::ISODate))
                                         : QJsonValue();
    // Marks the device that is asking, so the page can tell which one it is.
    o[QStringLiteral("este")] = d.id == yo.id;
    return o;
}

QString evento(const QByteArray &nombre, const QJsonObject &o)
{
    // Server-sent event framing: an event line, one data line, and a blank line to end the event.
    // A single data line works because compact JSON has no newline.
    return QString::fromUtf8("event: " + nombre +
                             "\ndata: " + QJsonDocument(o).toJson(QJsonDocument::Compact) + "\n\n");
}

} // namespace

// Routes ----------------------------------------------------------------------------------

struct Servicio::Ruta {
    // The order of the members does not matter; de() picks one by matching the path.
    enum Tipo {
        Ninguna,
        Pagina,
        Estilo,
        Guion,
        Emparejar,
        Sesion,
        Dispositivos,
        Dispositivo,
        Puertos,
        Fuentes,
        Efectos,
        Mensajes,
        Mensaje,
        Cuadros,
        CuadrosDe,
        Animacion,
        Contar,
        Grabaciones,
        Grabacion,
        Eventos,
        Programacion,
        Historial,
    };
    Tipo tipo = Ninguna;
    // The path segment that matched "*" (partes[3]), such as a message name, a device id or a
    // recording id.
    QString argumento;
    // The methods the route takes. puerta also lets HEAD through wherever GET is listed.
    QByteArrayList metodos;
    bool publica = false;   ///< answered without a device
    bool soloDueno = false; ///< for the method asked
    qint64 limite = 0;      ///< the body, at most

    // Splitting "/api/mensajes/a.fmg" on '/' gives ["", "api", "mensajes", "a.fmg"]. The parts
    // therefore count one more than the pattern, and matching starts at index 1. "*" also matches
    // an empty segment: "/api/mensajes/" routes to Mensaje with an empty name, which nombreMensaje
    // refuses.
    static Ruta de(const QByteArray &metodo, const QByteArray &camino)
    {
        Ruta r;
        const QString c = QString::fromUtf8(camino);
        const QStringList partes = c.split(QLatin1Char('/'));
        const auto es = [&](std::initializer_list<const char *> ps) {
            // The sizes must match, so "/api/mensajes/a/b" matches neither the two-part nor the
            // three-part pattern.
            if (partes.size() != qsizetype(ps.size()) + 1)
                return false;
            qsizetype i = 1;
            for (const char *p : ps) {
                if (p[0] != '*' && partes[i] != QLatin1String(p))
                    return false;
                ++i;
            }
            return true;
        };
        // Exact strings, so a query or a trailing slash on these paths finds no route.
        // "/emparejar" serves the same page as "/".
        if (c == QLatin1String("/") || c == QLatin1String("/emparejar") ||
            c == QLatin1String("/index.html")) {
            // Aggregate order: tipo, argumento, metodos, publica, soloDueno, limite. Members left
            // out keep their defaults.
            r = {Pagina, {}, {"GET"}, true};
        } else if (c == QLatin1String("/pagina.css")) {
            r = {Estilo, {}, {"GET"}, true};
        } else if (c == QLatin1String("/pagina.js")) {
            r = {Guion, {}, {"GET"}, true};
        } else if (es({"api", "emparejar"})) {
            r = {Emparejar, {}, {"POST"}, true, false, LimitePequeno};
        } else if (es({"api", "sesion"})) {
            r = {Sesion, {}, {"GET"}};
        } else if (es({"api", "dispositivos"})) {
            r = {Dispositivos, {}, {"GET"}, false, true};
        } else if (es({"api", "dispositivos", "*"})) {
            r = {Dispositivo, partes[3], {"PATCH", "DELETE"}, false, true, LimitePequeno};
        } else if (es({"api", "puertos"})) {
            r = {Puertos, {}, {"GET"}};
        } else if (es({"api", "fuentes"})) {
            r = {Fuentes, {}, {"GET"}};
        } else if (es({"api", "efectos"})) {
            r = {Efectos, {}, {"GET"}};
        } else if (es({"api", "mensajes"})) {
            r = {Mensajes, {}, {"GET"}};
        } else if (es({"api", "mensajes", "*"})) {
            // Reading it is anyone's; changing it an owner's.
            r = {Mensaje, partes[3], {"GET", "PUT", "DELETE"}, false, cambia(metodo)};
            r.limite = LimiteMensaje;
        } else if (es({"api", "mensajes", "*", "cuadros"})) {
            r = {CuadrosDe, partes[3], {"GET"}};
        } else if (es({"api", "mensajes", "*", "animacion.gif"})) {
            r = {Animacion, partes[3], {"GET"}};
        } else if (es({"api", "cuadros"})) {
            // Previews take a message in the body, so they are POST with no owner requirement.
            r = {Cuadros, {}, {"POST"}, false, false, LimiteMensaje};
        } else if (es({"api", "contar"})) {
            r = {Contar, {}, {"POST"}, false, false, LimiteMensaje};
        } else if (es({"api", "grabaciones"})) {
            // GET lists recordings and POST orders one. An operator may POST, but grabar refuses
            // text and single-paragraph recordings to anyone but an owner.
            r = {Grabaciones, {}, {"GET", "POST"}, false, false, LimitePequeno};
        } else if (es({"api", "grabaciones", "*"})) {
            r = {Grabacion, partes[3], {"GET"}};
        } else if (es({"api", "grabaciones", "*", "eventos"})) {
            r = {Eventos, partes[3], {"GET"}};
        } else if (es({"api", "programacion"})) {
            // Reading it is anyone's; changing it an owner's.
            r = {Programacion, {}, {"GET", "PUT"}, false, cambia(metodo), LimiteProgramacion};
        } else if (es({"api", "historial"})) {
            r = {Historial, {}, {"GET"}};
        }
        return r;
    }
};

// A client following a recording's events.
struct Servicio::Suscripcion {
    // The recording whose events the client follows.
    QString id;
    std::shared_ptr<servidor::Flujo> flujo;
    // The time since the last "estado" event, used by alCambiar to space events out.
    QElapsedTimer ultimo;
    // Set while a delayed "estado" is scheduled, so further changes do not schedule another.
    bool pendiente = false;
    // Parented to the Servicio; deleted when the stream closes or in the destructor.
    QTimer *temporizador = nullptr;
};

Servicio::Servicio(const QString &carpetaTrabajo, servidor::Dispositivos &dispositivos, Cola &cola,
                   Planificador &planificador, const QSet<QString> &nombres, QObject *parent)
    : QObject(parent), m_carpeta(carpetaTrabajo), m_dispositivos(dispositivos), m_cola(cola),
      m_planificador(planificador)
{
    // Names are stored in lower case because hostSinPuerto lowercases the Host it compares.
    servidor::prepararPagina();
    for (const QString &n : nombres)
        m_nombres.insert(n.toLower());
    connect(&m_cola, &Cola::cambio, this, &Servicio::alCambiar);
    connect(&m_cola, &Cola::linea, this, &Servicio::alLinea);
    connect(&m_cola, &Cola::terminada, this, &Servicio::alTerminar);
}

Servicio::~Servicio()
{
    for (const auto &s : m_suscripciones) {
        // The close callback captures `this`, so it is cleared before the Servicio goes away and a
        // stream closing later calls nothing.
        s->flujo->alCerrar = nullptr;
        delete s->temporizador;
    }
}

// Returns the answer to send when the request stops here, or nullopt to go on. *quien is set only
// for non-public routes that pass. The checks run in a fixed order: Host name, route, method,
// public route, device, CSRF header, owner role. Only a request that passes all of them marks the
// device as used.
std::optional<Respuesta> Servicio::puerta(const Peticion &p, const Ruta &ruta,
                                          std::optional<Dispositivo> *quien)
{
    // The Host the browser thinks it talks to: only our own names, so that a name of another
    // site made to point here (DNS rebinding) gets nothing.
    const QString host = hostSinPuerto(p.cabecera("host"));
    // This check comes first, so a request under a foreign name gets 421 even for a path that does
    // not exist.
    if (host.isEmpty() || !m_nombres.contains(host))
        return error(421, QStringLiteral("Este servidor no atiende el nombre \"%1\".")
                              .arg(QString::fromLatin1(p.cabecera("host")).left(100)));
    if (ruta.tipo == Ruta::Ninguna)
        return error(404,
                     QStringLiteral("No existe \"%1\".").arg(QString::fromUtf8(p.ruta).left(200)));
    // HEAD passes wherever GET is allowed.
    if (!ruta.metodos.contains(p.metodo) && !(p.metodo == "HEAD" && ruta.metodos.contains("GET"))) {
        Respuesta r = error(405, QStringLiteral("\"%1\" no admite el método %2.")
                                     .arg(QString::fromUtf8(p.ruta).left(200),
                                          QString::fromLatin1(p.metodo).left(20)));
        // A 405 lists the allowed methods in Allow, as HTTP expects.
        r.cabeceras.append({"Allow", ruta.metodos.join(", ")});
        return r;
    }
    if (ruta.publica)
        return std::nullopt;
    // The device: a script's bearer token, or the page's cookie.
    const QByteArray autorizacion = p.cabecera("authorization");
    // "Bearer " is 7 bytes, so mid(7) is the token. A bearer header takes precedence over the
    // cookie, and a bearer request skips the CSRF check below.
    const bool portador = autorizacion.startsWith("Bearer ");
    const QByteArray token = portador ? autorizacion.mid(7).trimmed() : p.cookie(CookieSesion);
    std::optional<Dispositivo> d;
    // An empty token is never looked up and ends in 401.
    if (!token.isEmpty())
        d = m_dispositivos.porToken(token);
    if (!d)
        return error(401, QStringLiteral("Este dispositivo no está emparejado con el servidor."));
    // A page's change carries the value only the page can read from its cookie.
    if (!portador && cambia(p.metodo)) {
        const QByteArray enviado = p.cabecera(CabeceraCsrf);
        // The expected value is derived from the session token, so only a party that can read the
        // CSRF cookie set next to it can send the right one.
        if (enviado.isEmpty() || enviado != servidor::Dispositivos::csrfDe(token))
            return error(403, QStringLiteral("Falta la cabecera de seguridad de la página "
                                             "(X-Cartel-Csrf): vuelva a cargar la página."));
    }
    // Checked after authentication, so an unknown device gets 401 and not 403.
    if (ruta.soloDueno && d->rol != Rol::Dueno)
        return error(403, QStringLiteral("Solo un dispositivo dueño puede hacer esto."));
    m_dispositivos.usado(d->id);
    *quien = d;
    return std::nullopt;
}

// Runs the gate on the headers alone. A refusal is returned before any body is read, and otherwise
// the route's body limit is handed back.
std::optional<Respuesta> Servicio::cabeceras(const Peticion &p, qint64 *limiteCuerpo)
{
    const Ruta ruta = Ruta::de(p.metodo, p.ruta);
    std::optional<Dispositivo> quien;
    if (std::optional<Respuesta> r = puerta(p, ruta, &quien))
        return r;
    *limiteCuerpo = ruta.limite;
    return std::nullopt;
}

Respuesta Servicio::atender(const Peticion &p)
{
    const Ruta ruta = Ruta::de(p.metodo, p.ruta);
    std::optional<Dispositivo> quien;
    // The gate again: the device may have been removed while the body came.
    if (std::optional<Respuesta> r = puerta(p, ruta, &quien))
        return *r;
    switch (ruta.tipo) {
    // In practice unreachable, because puerta already answers 404 for Ninguna; it falls through to
    // the 404 at the end.
    case Ruta::Ninguna:
        break;
    case Ruta::Pagina:
        return pagina(QStringLiteral(":/pagina/index.html"), "text/html; charset=utf-8");
    case Ruta::Estilo:
        return pagina(QStringLiteral(":/pagina/pagina.css"), "text/css; charset=utf-8");
    case Ruta::Guion:
        return pagina(QStringLiteral(":/pagina/pagina.js"), "text/javascript; charset=utf-8");
    case Ruta::Emparejar:
        return emparejar(p);
    case Ruta::Sesion:
        return sesion(*quien);
    case Ruta::Dispositivos:
    case Ruta::Dispositivo:
        return dispositivos(p, *quien, ruta.argumento);
    case Ruta::Puertos:
        return puertos();
    case Ruta::Fuentes:
        return fuentes();
    case Ruta::Efectos:
        return efectos();
    case Ruta::Mensajes:
        return mensajes();
    case Ruta::Mensaje:
        return mensaje(p, ruta.argumento);
    case Ruta::Cuadros:
        return cuadros(p, {});
    case Ruta::CuadrosDe:
        return cuadros(p, ruta.argumento);
    case Ruta::Animacion:
        return animacion(ruta.argumento);
    case Ruta::Contar:
        return contar(p);
    case Ruta::Grabaciones:
        // POST orders a recording, and GET lists every order Cola holds.
        if (p.metodo == "POST")
            return grabar(p, *quien);
        {
            QJsonArray lista;
            for (const Cola::Orden *o : m_cola.ordenes())
                lista << Cola::json(*o);
            return json(200, {{QStringLiteral("grabaciones"), lista}});
        }
    case Ruta::Grabacion:
        return grabacion(ruta.argumento);
    case Ruta::Eventos:
        return eventos(ruta.argumento);
    case Ruta::Programacion:
        return programacion(p);
    case Ruta::Historial:
        return historial(p);
    }
    return error(404, QStringLiteral("No existe \"%1\".").arg(QString::fromUtf8(p.ruta).left(200)));
}

// The page and pairing --------------------------------------------------------------------

Respuesta Servicio::pagina(const QString &archivo, const QByteArray &tipo) const
{
    // Read from the program's embedded resources (the ":/" prefix). Failing to open means the
    // resource is not in this build.
    QFile f(archivo);
    if (!f.open(QIODevice::ReadOnly))
        return error(404, QStringLiteral("La página no está en este programa."));
    Respuesta r;
    r.cabeceras = cabecerasComunes(tipo);
    r.cuerpo = f.readAll();
    return r;
}

Respuesta Servicio::emparejar(const Peticion &p)
{
    QString motivo;
    // Both "codigo" and "nombre" must be strings; the name is trimmed before pairing.
    const auto o = objeto(p.cuerpo, {QStringLiteral("codigo"), QStringLiteral("nombre")}, &motivo);
    if (!o)
        return error(400, motivo);
    const auto codigo = texto((*o)[QStringLiteral("codigo")], QStringLiteral("codigo"), &motivo);
    const auto nombre = texto((*o)[QStringLiteral("nombre")], QStringLiteral("nombre"), &motivo);
    if (!codigo || !nombre)
        return error(400, motivo);
    const servidor::Dispositivos::Emparejado e =
        m_dispositivos.emparejar(*codigo, nombre->trimmed(), p.direccion);
    // An answer marked 200 but carrying no device is reported as 400.
    if (e.estado != 200 || !e.alta.dispositivo) {
        QJsonObject mas;
        // A wait is sent both in the body as "esperar" and as a Retry-After header.
        if (e.esperarSegundos > 0)
            mas[QStringLiteral("esperar")] = e.esperarSegundos;
        Respuesta r = error(e.estado == 200 ? 400 : e.estado, e.error, mas);
        if (e.esperarSegundos > 0)
            r.cabeceras.append({"Retry-After", QByteArray::number(e.esperarSegundos)});
        return r;
    }
    const Dispositivo &d = *e.alta.dispositivo;
    Respuesta r = json(200, {{QStringLiteral("nombre"), d.nombre},
                             {QStringLiteral("rol"), servidor::textoRol(d.rol)}});
    // Secure is added only when the request came over a secure connection, so plain HTTP pairing
    // still gets cookies.
    const QByteArray seguro = p.segura ? "; Secure" : "";
    // Max-Age 315360000 seconds is 3650 days. SameSite=Strict keeps both cookies off requests
    // started from other sites.
    const QByteArray vida = "; Max-Age=315360000; Path=/; SameSite=Strict";
    r.cabeceras.append(
        {"Set-Cookie", CookieSesion + '=' + e.alta.token + vida + "; HttpOnly" + seguro});
    // This cookie is not HttpOnly, so the page script can read it and echo it in CabeceraCsrf.
    r.cabeceras.append(
        {"Set-Cookie",
         CookieCsrf + '=' + servidor::Dispositivos::csrfDe(e.alta.token) + vida + seguro});
    return r;
}

Respuesta Servicio::sesion(const Dispositivo &d) const
{
    // The composer's limits and defaults, so the page can check and prefill fields the same way
    // the server will.
    QJsonObject reglas{{QStringLiteral("capacidad"), message::SignCapacity},
                       {QStringLiteral("parrafosMaximos"), message::MaxParagraphs},
                       {QStringLiteral("separacionMaxima"), message::MaxSeparation},
                       {QStringLiteral("separacionInicial"), message::DefaultSeparation},
                       {QStringLiteral("espacioInicial"), sign::DefaultSpaceColumns},
                       {QStringLiteral("espacioMinimo"), sign::MinSpaceColumns},
                       {QStringLiteral("espacioMaximo"), sign::MaxSpaceColumns},
                       {QStringLiteral("avisoMaximoParrafos"), message::avisoMaximoParrafos()}};
    return json(200, {{QStringLiteral("nombre"), d.nombre},
                      {QStringLiteral("rol"), servidor::textoRol(d.rol)},
                      {QStringLiteral("servidor"), QHostInfo::localHostName()},
                      {QStringLiteral("reglas"), reglas}});
}

Respuesta Servicio::dispositivos(const Peticion &p, const Dispositivo &yo, const QString &id)
{
    // The Dispositivos route has an empty argument, so it lists. A non-empty id comes only from
    // the Dispositivo route, which takes PATCH or DELETE.
    if (id.isEmpty()) {
        QJsonArray lista;
        for (const Dispositivo &d : m_dispositivos.lista())
            lista << dispositivoJson(d, yo);
        return json(200, {{QStringLiteral("dispositivos"), lista}});
    }
    const QList<Dispositivo> todos = m_dispositivos.lista();
    const auto it =
        std::find_if(todos.begin(), todos.end(), [&](const Dispositivo &d) { return d.id == id; });
    // An unknown id is answered 404 before the method is looked at.
    if (it == todos.end())
        return error(404, QStringLiteral("No hay un dispositivo \"%1\".").arg(id.left(100)));
    if (p.metodo == "DELETE") {
        const servidor::Dispositivos::Cambio c = m_dispositivos.quitar(id);
        if (!c.hecho())
            return error(c.estado, c.error);
        return sinContenido();
    }
    QString motivo;
    const auto o = objeto(p.cuerpo, {QStringLiteral("nombre"), QStringLiteral("rol")}, &motivo);
    if (!o)
        return error(400, motivo);
    // Both fields are optional; an absent one is passed on as nullopt.
    std::optional<QString> nombre;
    std::optional<Rol> rol;
    if (o->contains(QStringLiteral("nombre"))) {
        nombre = texto((*o)[QStringLiteral("nombre")], QStringLiteral("nombre"), &motivo);
        if (!nombre)
            return error(400, motivo);
    }
    if (o->contains(QStringLiteral("rol"))) {
        const auto r = texto((*o)[QStringLiteral("rol")], QStringLiteral("rol"), &motivo);
        // A non-string and an unknown role word both end in the same 400.
        if (r)
            rol = servidor::leerRol(*r);
        if (!rol)
            return error(400, QStringLiteral("\"rol\" debe ser \"dueño\" u \"operador\"."));
    }
    const servidor::Dispositivos::Cambio c = m_dispositivos.cambiar(id, nombre, rol);
    // A change reported as done but with no device returns 500.
    if (!c.hecho() || !c.dispositivo)
        return error(c.hecho() ? 500 : c.estado, c.error);
    return json(200, dispositivoJson(*c.dispositivo, yo));
}

// The folder ------------------------------------------------------------------------------

Respuesta Servicio::puertos() const
{
    QJsonArray lista;
    for (const PuertoEncontrado &p : examinarPuertos(m_carpeta)) {
        QJsonObject o{{QStringLiteral("numero"), p.numero},
                      {QStringLiteral("dispositivo"), p.dispositivo},
                      {QStringLiteral("estado"), textoEstado(p.estado)}};
        // "detalle" appears only when there is something to say.
        if (!p.detalle.isEmpty())
            o[QStringLiteral("detalle")] = p.detalle;
        lista << o;
    }
    return json(200, {{QStringLiteral("puertos"), lista}});
}

Respuesta Servicio::fuentes() const
{
    // Only readable .ffg files, sorted by name; just the file names are returned.
    const QStringList nombres =
        QDir(Carpeta(m_carpeta).tipografias())
            .entryList({QStringLiteral("*.ffg")}, QDir::Files | QDir::Readable, QDir::Name);
    return json(200, {{QStringLiteral("fuentes"), QJsonArray::fromStringList(nombres)}});
}

Respuesta Servicio::efectos() const
{
    QJsonArray lista;
    for (const sign::Efecto &e : sign::efectos()) {
        lista << QJsonObject{{QStringLiteral("codigo"), e.codigo()},
                             {QStringLiteral("entrada"), e.entrada()},
                             {QStringLiteral("nombre"), e.nombre()},
                             {QStringLiteral("color"), colorDe(e.color)}};
    }
    return json(200, {{QStringLiteral("efectos"), lista}});
}

Respuesta Servicio::mensajes() const
{
    // The document is used only to find the message folder; no message is opened.
    const message::Documento d(m_carpeta);
    QJsonArray lista;
    for (const QFileInfo &f :
         QDir(d.MessageFolder())
             .entryInfoList({QStringLiteral("*.fmg")}, QDir::Files, QDir::Name)) {
        lista << QJsonObject{
            {QStringLiteral("nombre"), f.fileName()},
            {QStringLiteral("modificado"), f.lastModified().toUTC().toString(Qt::ISODate)},
            {QStringLiteral("bytes"), f.size()}};
    }
    return json(200, {{QStringLiteral("mensajes"), lista}});
}

namespace
{

// A message's name as the API takes it: a plain name inside the message folder, ".fmg"
// added when missing, as the file dialog completes it.
struct NombreMensaje {
    // Meaningful only when rechazo is empty.
    QString nombre; ///< with ".fmg"
    QString ruta;   ///< inside the message folder
    // When set, the 400 to return as is.
    std::optional<Respuesta> rechazo;
};

// The checks run in order: not empty, no folder separators, no leading dot, no control, format or
// surrogate characters, and after completion an .fmg ending, at most 255 UTF-8 bytes, and not an
// existing non-file. A name that does not exist yet passes, so PUT can create it.
NombreMensaje nombreMensaje(const message::Documento &d, const QString &dado)
{
    NombreMensaje n;
    // Returns `n` with only its rechazo set, so each check can return it directly.
    const auto mal = [&](const QString &motivo) {
        n.rechazo =
            error(400, QStringLiteral("El nombre \"%1\" no sirve: %2").arg(dado.left(100), motivo));
        return n;
    };
    if (dado.isEmpty())
        return mal(QStringLiteral("está vacío."));
    if (dado.contains(QLatin1Char('/')) || dado.contains(QLatin1Char('\\')))
        return mal(QStringLiteral("debe ser un nombre de archivo, sin carpetas."));
    if (dado.startsWith(QLatin1Char('.')))
        return mal(QStringLiteral("no puede empezar con un punto."));
    for (const QChar c : dado) {
        // The surrogate test refuses every character outside the Basic Multilingual Plane, such as
        // an emoji, since a QString holds those as surrogate pairs.
        if (c.category() == QChar::Other_Control || c.category() == QChar::Other_Format ||
            c.isSurrogate())
            return mal(QStringLiteral("tiene caracteres que no se pueden escribir."));
    }
    n.nombre = message::mdlArchivos::completarNombre(dado);
    // Case is ignored, so "A.FMG" is accepted as it stands.
    if (!n.nombre.endsWith(QLatin1String(".fmg"), Qt::CaseInsensitive))
        return mal(QStringLiteral("no es un archivo de mensaje (.fmg)."));
    // Counted in UTF-8 bytes: 100 letters "á" plus ".fmg" make 204 bytes and pass, while 126 of
    // them make 256 bytes and are refused.
    if (n.nombre.toUtf8().size() > 255)
        return mal(QStringLiteral("es demasiado largo."));
    n.ruta = QDir(d.MessageFolder()).filePath(n.nombre);
    const QFileInfo f(n.ruta);
    // A folder of that name is refused; a missing file is fine.
    if (f.exists() && !f.isFile())
        return mal(QStringLiteral("no es un archivo de mensaje."));
    return n;
}

Respuesta noExiste(const QString &nombre)
{
    return error(404, QStringLiteral("No existe el mensaje \"%1\".").arg(nombre));
}

// The message file's bytes now, or nothing when it is not there.
std::optional<QByteArray> bytesDe(const QString &ruta)
{
    // A folder or an unreadable file counts as absent.
    QFile f(ruta);
    if (!QFileInfo(ruta).isFile() || !f.open(QIODevice::ReadOnly))
        return std::nullopt;
    // At most LimiteMensaje + 1 bytes are read.
    return f.read(Servicio::LimiteMensaje + 1);
}

// The message a body holds, composed as the composer would: or the refusal to answer with.
// `mas`: fields besides the message's that the body may have; `objeto` gets the whole object.
std::optional<Compuesto> componerCuerpo(const QString &carpeta, const QByteArray &cuerpo,
                                        Respuesta *rechazo, const QStringList &mas = {},
                                        QJsonObject *objeto = nullptr)
{
    // Returns 400 for a body that is not a JSON object, has unknown keys or holds a bad message;
    // only then is the message composed. The extra keys in `mas` are not read here: the caller
    // reads them from *objeto.
    QString motivo;
    const auto o = cli::objeto(cuerpo, CamposMensaje + mas, &motivo);
    const auto m = o ? leerMensajePagina(*o, &motivo) : std::nullopt;
    if (!m) {
        *rechazo = error(400, motivo);
        return std::nullopt;
    }
    if (objeto)
        *objeto = *o;
    return componer(carpeta, *m);
}

// Opens the message named `dado` into `d` as the composer opens it: or the refusal to answer
// with (a bad name, no such message, one the composer does not open).
std::optional<Respuesta> abrirNombrado(message::Documento &d, const QString &dado)
{
    // Returns 400 for a bad name, 404 for a missing file, and 422 with the composer's warnings
    // when it will not open the file.
    const NombreMensaje n = nombreMensaje(d, dado);
    if (n.rechazo)
        return n.rechazo;
    if (!bytesDe(n.ruta))
        return noExiste(n.nombre);
    const message::Respuesta abierto = d.abrir(n.ruta, n.nombre);
    if (!abierto.hecho)
        return error(422, abierto.avisos.join(QLatin1Char(' ')),
                     {{QStringLiteral("avisos"), QJsonArray::fromStringList(abierto.avisos)}});
    return std::nullopt;
}

} // namespace

Respuesta Servicio::mensaje(const Peticion &p, const QString &dado)
{
    // Every branch below works on this one document, and actual() reopens the file into it.
    message::Documento d(m_carpeta);
    const NombreMensaje n = nombreMensaje(d, dado);
    if (n.rechazo)
        return *n.rechazo;
    const std::optional<QByteArray> antes = bytesDe(n.ruta);
    // The tag of the bytes read before any change. Every comparison below uses it, so a change on
    // disk after this read is not seen by them.
    const QByteArray etiqueta = antes ? etiquetaDe(*antes) : QByteArray();
    // The message as it is now, as the composer opens it.
    const auto actual = [&](QJsonObject *o) -> std::optional<Respuesta> {
        const message::Respuesta r = d.abrir(n.ruta, n.nombre);
        if (!r.hecho)
            return error(422, r.avisos.join(QLatin1Char(' ')),
                         {{QStringLiteral("avisos"), QJsonArray::fromStringList(r.avisos)}});
        *o = mensajeJson(d);
        (*o)[QStringLiteral("nombre")] = n.nombre;
        (*o)[QStringLiteral("etag")] = QString::fromLatin1(etiqueta);
        (*o)[QStringLiteral("avisos")] = QJsonArray::fromStringList(r.avisos);
        return std::nullopt;
    };

    if (p.metodo == "GET" || p.metodo == "HEAD") {
        if (!antes)
            return noExiste(n.nombre);
        QJsonObject o;
        if (auto r = actual(&o))
            return *r;
        Respuesta r = json(200, o);
        r.cabeceras.append({"ETag", etiqueta});
        return r;
    }

    // Compared trimmed and as an exact string against the quoted tag, so a weak "W/" tag or a list
    // of tags does not match.
    const QByteArray siCoincide = p.cabecera("if-match");
    const bool soloNuevo = p.cabecera("if-none-match").trimmed() == "*";
    // A change made meanwhile by another device, or on disk by the composer, is never
    // overwritten: the answer gives the message as it is now.
    const auto conflicto = [&]() -> Respuesta {
        // For a missing file, "actual" is left out and no ETag is sent, so the 412 just says the
        // message is gone.
        QJsonObject o;
        if (antes) {
            if (auto r = actual(&o))
                return *r;
        }
        Respuesta r = error(412,
                            antes ? QStringLiteral("El mensaje \"%1\" cambió desde que lo abrió: "
                                                   "otro dispositivo o Pasacor lo guardó.")
                                        .arg(n.nombre)
                                  : QStringLiteral("El mensaje \"%1\" ya no existe.").arg(n.nombre),
                            antes ? QJsonObject{{QStringLiteral("actual"), o}} : QJsonObject{});
        if (antes)
            r.cabeceras.append({"ETag", etiqueta});
        return r;
    };

    if (p.metodo == "DELETE") {
        if (!antes)
            return noExiste(n.nombre);
        // A DELETE without a version is 428; a stale version gets the current message back through
        // conflicto.
        if (siCoincide.isEmpty())
            return error(428,
                         QStringLiteral("Falta If-Match: diga qué versión del mensaje borra."));
        if (siCoincide.trimmed() != etiqueta)
            return conflicto();
        // A failed removal answers 500 and leaves the file in place.
        if (!QFile::remove(n.ruta))
            return error(500, QStringLiteral("No se pudo borrar \"%1\".").arg(n.nombre));
        return sinContenido();
    }

    // PUT
    if (soloNuevo && antes) {
        Respuesta r = conflicto();
        r.estado = 412;
        return r;
    }
    // Without create-only, If-Match is required. For a file that does not exist, any If-Match ends
    // in the "ya no existe" 412, so the only way to create is "If-None-Match: *".
    if (!soloNuevo) {
        if (siCoincide.isEmpty())
            return error(428, antes ? QStringLiteral("Falta If-Match: diga qué versión del "
                                                     "mensaje reemplaza.")
                                    : QStringLiteral("Falta If-None-Match: * para crear un "
                                                     "mensaje nuevo."));
        if (!antes || siCoincide.trimmed() != etiqueta)
            return conflicto();
    }
    Respuesta rechazo;
    std::optional<Compuesto> compuesto = componerCuerpo(m_carpeta, p.cuerpo, &rechazo);
    if (!compuesto)
        return rechazo;
    Compuesto &c = *compuesto;
    // Nothing is written if any paragraph failed. Only the failing paragraphs' warnings are
    // returned, each prefixed with its number from 1, as in "Párrafo 2: …".
    if (!c.todoGuardado()) {
        QStringList avisos;
        for (qsizetype i = 0; i < c.avisos.size(); ++i) {
            if (!c.guardado[i])
                for (const QString &a : c.avisos[i])
                    avisos << QStringLiteral("Párrafo %1: %2").arg(i + 1).arg(a);
        }
        return error(422, QStringLiteral("Hay párrafos que el compositor no guarda."),
                     {{QStringLiteral("avisos"), QJsonArray::fromStringList(avisos)}});
    }
    const message::Respuesta escrito = c.documento->escribir(n.ruta, n.nombre);
    if (!escrito.hecho) {
        // A text the message file cannot hold is the request's fault; a disk that fails, ours.
        const bool seCodifica =
            message::mdlArchivos::textoMensaje(c.documento->mensaje()).has_value();
        return error(seCodifica ? 500 : 422, escrito.avisos.join(QLatin1Char(' ')),
                     {{QStringLiteral("avisos"), QJsonArray::fromStringList(escrito.avisos)}});
    }
    // Every paragraph's warnings plus the write's warnings go back, even on success.
    QStringList avisos;
    for (const QStringList &a : std::as_const(c.avisos))
        avisos << a;
    avisos << escrito.avisos;
    // The new tag comes from the bytes read back from disk. The status is 201 when the file is new
    // and 200 when it replaced one.
    const std::optional<QByteArray> despues = bytesDe(n.ruta);
    const QByteArray nueva = despues ? etiquetaDe(*despues) : QByteArray();
    Respuesta r =
        json(antes ? 200 : 201, {{QStringLiteral("etag"), QString::fromLatin1(nueva)},
                                 {QStringLiteral("avisos"), QJsonArray::fromStringList(avisos)}});
    r.cabeceras.append({"ETag", nueva});
    return r;
}

// Counting and the moving display ---------------------------------------------------------

Respuesta Servicio::contar(const Peticion &p) const
{
    // "editor" is the only field allowed beyond the message's own. It ranges from 0 to the number
    // of paragraphs composed, and 0 means no paragraph is being edited.
    Respuesta rechazo;
    QJsonObject o;
    std::optional<Compuesto> compuesto =
        componerCuerpo(m_carpeta, p.cuerpo, &rechazo, {QStringLiteral("editor")}, &o);
    if (!compuesto)
        return rechazo;
    Compuesto &c = *compuesto;
    message::Documento &d = *c.documento;
    int editor = 0;
    Campos campos(o);
    if (!campos.entero(QStringLiteral("editor"), 0, d.ParagraphCount(), &editor).bien())
        return error(400, campos.motivo());
    const message::CuentaMensaje cuenta = message::contarMensaje(d.mensaje(), d.FontFolder());
    QJsonArray parrafos;
    // guardable and avisos come from the composed lists by index, each bounds-checked, since those
    // lists are separate from the count's own paragraph list.
    for (qsizetype i = 0; i < cuenta.parrafos.size(); ++i) {
        const message::CuentaParrafo &cp = cuenta.parrafos[i];
        parrafos << QJsonObject{
            {QStringLiteral("numero"), cp.numero},
            {QStringLiteral("columnas"), cp.columnas},
            {QStringLiteral("fuente"), cp.fontFile},
            {QStringLiteral("ignorado"), cp.ignorado},
            {QStringLiteral("sinDiseno"), cp.sinDiseno},
            {QStringLiteral("guardable"), i < c.guardado.size() && c.guardado[i]},
            {QStringLiteral("avisos"),
             QJsonArray::fromStringList(i < c.avisos.size() ? c.avisos[i] : QStringList())}};
    }
    // The line under the editor: the message as if the paragraph being edited were stored.
    if (editor >= 1)
        d.elegirParrafo(editor);
    const message::Capacidad columnas =
        editor >= 1 ? d.columnasConEditor(d.vistaEditor().unidades) : cuenta.columnas;
    // The first line becomes "textoColumnas"; any further lines are joined into "masLargos", which
    // is sent only when there are some.
    const QStringList lineas = columnas.texto.split(QLatin1Char('\n'));
    message::mdlArchivos::FuentesDelMensaje fuentesMensaje(d.FontFolder());
    // The total uses the true counts of the stored paragraphs with the space width and the joined
    // flag. "quedan" is the capacity minus this total, so it is negative when the message is too
    // long.
    const qint64 total = message::unidadesOcupadas(
        message::mdlArchivos::cuentasVerdaderas(d.Paragraphs(), fuentesMensaje, d.SpaceColumns()),
        d.unidos());
    QJsonObject r{{QStringLiteral("parrafos"), parrafos},
                  {QStringLiteral("total"), total},
                  {QStringLiteral("capacidad"), message::SignCapacity},
                  {QStringLiteral("quedan"), message::SignCapacity - total},
                  {QStringLiteral("textoCapacidad"), d.capacidadMostrada().texto},
                  {QStringLiteral("excedida"), d.capacidadMostrada().excedida || columnas.excedida},
                  {QStringLiteral("textoColumnas"), lineas.value(0)}};
    if (lineas.size() > 1)
        r[QStringLiteral("masLargos")] = lineas.mid(1).join(QLatin1Char('\n'));
    return json(200, r);
}

Respuesta Servicio::cuadros(const Peticion &p, const QString &nombre) const
{
    message::Mensaje mensaje;
    // Built in both cases, because its font folder is needed below even when the message comes
    // from the body.
    message::Documento d(m_carpeta);
    if (nombre.isEmpty()) {
        Respuesta rechazo;
        const std::optional<Compuesto> c = componerCuerpo(m_carpeta, p.cuerpo, &rechazo);
        if (!c)
            return rechazo;
        mensaje = c->documento->mensaje();
    } else {
        if (std::optional<Respuesta> r = abrirNombrado(d, nombre))
            return *r;
        mensaje = d.mensaje();
    }
    // Only the bytes that fit on the sign are played; "recorte" reports what was left out.
    const message::DatosQueCaben datos = message::datosQueCaben(mensaje, d.FontFolder());
    const QList<sign::Cuadro> lista =
        shared::cuadrosDeAnimacion(sign::reproducir(datos.bytes, sign::AnchoPantalla));
    QJsonArray cuadrosJson;
    for (const sign::Cuadro &c : lista) {
        // Each column byte is mapped to its dot pattern with puntosDeColumna and then
        // base64-encoded. Each frame is sent as [base64 columns, duration in ms].
        QByteArray puntos = c.columnas;
        for (char &b : puntos)
            b = char(shared::puntosDeColumna(quint8(b)));
        cuadrosJson << QJsonArray{QString::fromLatin1(puntos.toBase64()), c.ms};
    }
    return json(200, {{QStringLiteral("ancho"), sign::AnchoPantalla},
                      {QStringLiteral("alto"), shared::FilasCartel},
                      {QStringLiteral("encendido"), shared::colorPuntoEncendido().name()},
                      {QStringLiteral("apagado"), shared::colorPuntoApagado().name()},
                      {QStringLiteral("fondo"), shared::colorFondoCartel().name()},
                      {QStringLiteral("cuadros"), cuadrosJson},
                      {QStringLiteral("recorte"), message::textoRecorte(datos.recorte)}});
}

Respuesta Servicio::animacion(const QString &nombre) const
{
    message::Documento d(m_carpeta);
    if (std::optional<Respuesta> r = abrirNombrado(d, nombre))
        return *r;
    const message::DatosQueCaben datos = message::datosQueCaben(d.mensaje(), d.FontFolder());
    const QList<sign::Cuadro> lista = sign::reproducir(datos.bytes, sign::AnchoPantalla);
    // A message whose every frame is dark is refused with 422 rather than turned into an empty
    // GIF.
    if (sign::apagada(lista))
        return error(422, message::nadaQueMostrar());
    // The GIF is written to a temporary folder and read back; the folder is removed when it goes
    // out of scope.
    QTemporaryDir temporal;
    const QString archivo = temporal.filePath(QStringLiteral("animacion.gif"));
    QString motivo;
    if (!temporal.isValid() || !shared::guardarAnimacion(archivo, lista, &motivo))
        return error(500, QStringLiteral("No se pudo hacer la animación: %1").arg(motivo));
    QFile f(archivo);
    if (!f.open(QIODevice::ReadOnly))
        return error(500, QStringLiteral("No se pudo leer la animación."));
    Respuesta r;
    r.cabeceras = cabecerasComunes("image/gif");
    r.cuerpo = f.readAll();
    return r;
}

// Recordings ------------------------------------------------------------------------------

Respuesta Servicio::grabar(const Peticion &p, const Dispositivo &quien)
{
    // Every recording needs "puertos" and exactly one of "mensaje", "texto" or "turnero".
    // "parrafo" picks one paragraph of a saved message, while "fuente", "separacion" and "espacio"
    // serve "texto".
    QString motivo;
    const auto o =
        objeto(p.cuerpo,
               {QStringLiteral("mensaje"), QStringLiteral("parrafo"), QStringLiteral("texto"),
                QStringLiteral("fuente"), QStringLiteral("separacion"), QStringLiteral("espacio"),
                QStringLiteral("turnero"), QStringLiteral("puertos")},
               &motivo);
    if (!o)
        return error(400, motivo);
    // It must be a non-empty list of COM numbers, each from MinPort to MaxPort and none repeated.
    // The first bad one ends the request.
    const QJsonValue lista = (*o)[QStringLiteral("puertos")];
    if (!lista.isArray() || lista.toArray().isEmpty())
        return error(400,
                     QStringLiteral("\"puertos\" debe ser una lista de números de puerto COM."));
    QList<int> puertos;
    for (const QJsonValue &v : lista.toArray()) {
        const auto n =
            entero(v, QStringLiteral("puertos"), recording::MinPort, recording::MaxPort, &motivo);
        if (!n)
            return error(400, motivo);
        if (puertos.contains(*n))
            return error(400, QStringLiteral("El puerto COM %1 está dos veces.").arg(*n));
        puertos << *n;
    }
    const bool conMensaje = o->contains(QStringLiteral("mensaje"));
    const bool conTexto = o->contains(QStringLiteral("texto"));
    const bool conTurnero = o->contains(QStringLiteral("turnero"));
    // Counting the flags refuses both none and more than one: "mensaje" with "texto" is a 400.
    if (int(conMensaje) + int(conTexto) + int(conTurnero) != 1)
        return error(400, QStringLiteral("Diga qué grabar: \"mensaje\", \"texto\" o \"turnero\"."));
    // What only edits the sign's content beyond the saved messages: an owner's.
    if ((conTexto || o->contains(QStringLiteral("parrafo"))) && quien.rol != Rol::Dueno)
        return error(403, QStringLiteral("Un operador graba solo los mensajes guardados y el "
                                         "turnero."));
    const Carpeta carpeta(m_carpeta);
    Pedido pedido;
    if (conTurnero) {
        const auto estilo =
            entero((*o)[QStringLiteral("turnero")], QStringLiteral("turnero"), 1, 3, &motivo);
        if (!estilo)
            return error(400, motivo);
        pedido = grabacionTurnero(*estilo);
        pedido.descripcion = QStringLiteral("turnero, ") + pedido.descripcion;
    } else if (conMensaje) {
        const auto dado =
            texto((*o)[QStringLiteral("mensaje")], QStringLiteral("mensaje"), &motivo);
        if (!dado)
            return error(400, motivo);
        const message::Documento d(m_carpeta);
        const NombreMensaje n = nombreMensaje(d, *dado);
        if (n.rechazo)
            return *n.rechazo;
        // The message must exist now; a missing one is 404 before any plan is built.
        if (!bytesDe(n.ruta))
            return noExiste(n.nombre);
        if (o->contains(QStringLiteral("parrafo"))) {
            const auto parrafo = entero((*o)[QStringLiteral("parrafo")], QStringLiteral("parrafo"),
                                        1, message::MaxParagraphs, &motivo);
            if (!parrafo)
                return error(400, motivo);
            pedido = grabacionParrafo(carpeta, n.nombre, *parrafo);
            pedido.descripcion = QStringLiteral("%1, párrafo %2").arg(n.nombre).arg(*parrafo);
        } else {
            pedido = grabacionTotal(carpeta, n.nombre);
            pedido.descripcion = n.nombre;
        }
    } else {
        QString t;
        QString fuente;
        int separacion = message::DefaultSeparation;
        int espacio = sign::DefaultSpaceColumns;
        Campos c(*o);
        // "texto" and "fuente" are required even if empty. The separation and the space keep their
        // defaults when absent.
        c.texto(QStringLiteral("texto"), &t)
            .texto(QStringLiteral("fuente"), &fuente)
            .entero(QStringLiteral("separacion"), 0, message::MaxSeparation, &separacion)
            .entero(QStringLiteral("espacio"), sign::MinSpaceColumns, sign::MaxSpaceColumns,
                    &espacio);
        if (!c.bien())
            return error(400, c.motivo());
        if (fuente.contains(QLatin1Char('/')) || fuente.startsWith(QLatin1Char('.')))
            return error(400, QStringLiteral("\"fuente\" debe ser el nombre de una fuente de la "
                                             "carpeta de tipografías."));
        pedido = grabacionTexto(carpeta, t, fuente, separacion, espacio);
        pedido.descripcion = QStringLiteral("texto en %1").arg(fuente);
    }
    // A plan that cannot be built gives 400 with every error, joined and as a list.
    if (!pedido.valido()) {
        return error(400, pedido.errores.join(QLatin1Char(' ')),
                     {{QStringLiteral("errores"), QJsonArray::fromStringList(pedido.errores)}});
    }
    // Each port counts as one pending recording, so a request for 3 ports needs room for 3. A
    // refusal asks the client to retry in 30 seconds.
    if (m_cola.pendientes() + int(puertos.size()) > Cola::MaxPendientes) {
        Respuesta r = error(503, QStringLiteral("Hay demasiadas grabaciones esperando su turno: "
                                                "vuelva a intentarlo cuando terminen."));
        r.cabeceras.append({QByteArray("Retry-After"), QByteArray("30")});
        return r;
    }
    // The order is recorded under the device's name. The answer is 202 with the id and a Location
    // where its state can be followed.
    const QString id = m_cola.encolar(*pedido.plan, puertos, pedido.descripcion, quien.nombre);
    Respuesta r = json(202, {{QStringLiteral("id"), id}});
    r.cabeceras.append({QByteArray("Location"), "/api/grabaciones/" + id.toUtf8()});
    return r;
}

Respuesta Servicio::grabacion(const QString &id) const
{
    const Cola::Orden *o = m_cola.orden(id);
    if (!o)
        return error(404, QStringLiteral("No hay una grabación \"%1\".").arg(id.left(100)));
    return json(200, Cola::json(*o));
}

Respuesta Servicio::eventos(const QString &id)
{
    const Cola::Orden *o = m_cola.orden(id);
    if (!o)
        return error(404, QStringLiteral("No hay una grabación \"%1\".").arg(id.left(100)));
    // The stream is shared by the response and this subscription; the subscription lives in
    // m_suscripciones only while the recording runs.
    auto s = std::make_shared<Suscripcion>();
    s->id = id;
    s->flujo = std::make_shared<servidor::Flujo>();
    s->ultimo.start();
    s->temporizador = new QTimer(this);
    s->temporizador->setSingleShot(true);
    // The callbacks capture the raw pointer, not the shared_ptr, so they do not keep the
    // subscription alive. It lives as long as its entry in m_suscripciones.
    Suscripcion *cruda = s.get();
    connect(s->temporizador, &QTimer::timeout, this, [this, cruda] { decirEstado(*cruda); });
    s->flujo->alCerrar = [this, cruda] {
        // The client went away: the recording goes on, its outcome is kept.
        const auto it = std::find_if(m_suscripciones.begin(), m_suscripciones.end(),
                                     [cruda](const auto &x) { return x.get() == cruda; });
        // The lookup tolerates a missing entry, as with a finished recording, whose stream is
        // ended below without ever being added.
        if (it != m_suscripciones.end()) {
            (*it)->temporizador->deleteLater();
            m_suscripciones.erase(it);
        }
    };
    const QJsonObject estado = Cola::json(*o);
    // "retry: 2000" asks the browser's event source to wait 2000 ms before reconnecting. The first
    // event is always the current state.
    s->flujo->escribir(("retry: 2000\n" + evento("estado", estado)).toUtf8());
    // A finished recording gets its state and "fin" at once and the stream ends, so it never waits
    // for signals.
    if (o->terminada()) {
        s->flujo->escribir(evento("fin", estado).toUtf8());
        s->flujo->terminar();
    } else {
        m_suscripciones.push_back(s);
    }
    Respuesta r;
    r.cabeceras = cabecerasComunes("text/event-stream; charset=utf-8");
    // Asks a buffering reverse proxy to pass the stream through as it is written.
    r.cabeceras.append({QByteArray("X-Accel-Buffering"), QByteArray("no")});
    r.flujo = s->flujo;
    return r;
}

void Servicio::decirEstado(Suscripcion &s)
{
    // Clears the pending flag and restarts the clock. If the order is gone, nothing is written.
    s.pendiente = false;
    s.ultimo.restart();
    if (const Cola::Orden *o = m_cola.orden(s.id))
        s.flujo->escribir(evento("estado", Cola::json(*o)).toUtf8());
}

void Servicio::alCambiar(const QString &id)
{
    // Each client hears the state at most every m_intervaloEventos: a recording changes it
    // after every byte.
    for (const auto &s : m_suscripciones) {
        if (s->id != id || s->pendiente)
            continue;
        // With an interval of 1000 ms and the last state sent 300 ms ago, the timer fires in 700
        // ms. Changes that arrive meanwhile are skipped because pendiente is set, and the timer
        // then sends the latest state.
        const qint64 falta = m_intervaloEventos - s->ultimo.elapsed();
        if (falta <= 0) {
            decirEstado(*s);
        } else {
            s->pendiente = true;
            s->temporizador->start(int(falta));
        }
    }
}

// Output lines are not throttled: every line reaches every subscriber of that recording right
// away.
void Servicio::alLinea(const QString &id, int puerto, const QString &texto)
{
    for (const auto &s : m_suscripciones) {
        if (s->id == id)
            s->flujo->escribir(evento("linea", {{QStringLiteral("puerto"), puerto},
                                                {QStringLiteral("texto"), texto}})
                                   .toUtf8());
    }
}

void Servicio::alTerminar(const QString &id)
{
    const Cola::Orden *o = m_cola.orden(id);
    if (!o)
        return;
    // Built once and shared by every subscriber of the recording.
    const QByteArray fin = evento("fin", Cola::json(*o)).toUtf8();
    // Copied: ending a stream may remove its subscription.
    const auto suscripciones = m_suscripciones;
    for (const auto &s : suscripciones) {
        if (s->id != id)
            continue;
        // Stopping the timer first keeps a delayed "estado" from following "fin".
        s->temporizador->stop();
        s->flujo->escribir(fin);
        s->flujo->terminar();
    }
}

// The schedule and the history ----------------------------------------------------------

Respuesta Servicio::programacion(const Peticion &p)
{
    // Every answer carries the current schedule's ETag, so the page can send it back as If-Match.
    const auto vista = [this](int estado) {
        Respuesta r = json(estado, m_planificador.json());
        r.cabeceras.append({"ETag", m_planificador.etiqueta()});
        return r;
    };
    if (p.metodo == "GET" || p.metodo == "HEAD")
        return vista(200);

    // PUT: the version the page holds, a schedule that holds together, then stored.
    const QByteArray siCoincide = p.cabecera("if-match").trimmed();
    if (siCoincide.isEmpty())
        return error(428, QStringLiteral("Falta If-Match: diga qué versión de la programación "
                                         "reemplaza."));
    // "*" replaces whatever version is current. Any other value must equal the current tag, or the
    // answer is 412 with the current schedule in "actual".
    if (siCoincide != "*" && siCoincide != m_planificador.etiqueta()) {
        Respuesta r = error(412,
                            QStringLiteral("La programación cambió desde que la abrió: otro "
                                           "dispositivo la guardó."),
                            {{QStringLiteral("actual"), m_planificador.json()}});
        r.cabeceras.append({"ETag", m_planificador.etiqueta()});
        return r;
    }
    QString motivo;
    // Only "zona" and "carteles" may appear; Programacion::leer checks their contents.
    const auto o = objeto(p.cuerpo, {QStringLiteral("zona"), QStringLiteral("carteles")}, &motivo);
    if (!o)
        return error(400, motivo);
    QStringList errores;
    const std::optional<servidor::Programacion> nueva = servidor::Programacion::leer(*o, &errores);
    if (!nueva) {
        // When leer gives no reasons, a generic one is used so the answer always has a first
        // error.
        if (errores.isEmpty())
            errores << QStringLiteral("La programación no es válida.");
        return error(400, errores.first(),
                     {{QStringLiteral("errores"), QJsonArray::fromStringList(errores)}});
    }
    if (!m_planificador.cambiar(*nueva, &errores)) {
        const QString texto = errores.isEmpty() ? QStringLiteral("No se pudo guardar la "
                                                                 "programación.")
                                                : errores.first();
        // 409 when the fleet's schedule is being followed, since the shop's own cannot be changed
        // then; any other failure to store is 500.
        return error(m_planificador.deFlota() ? 409 : 500, texto);
    }
    return vista(200);
}

Respuesta Servicio::historial(const Peticion &p) const
{
    // The default is 50. A repeated "limite" is checked each time and the last one wins; other
    // parameters are ignored.
    int limite = 50;
    for (const auto &[nombre, valor] : p.consulta) {
        if (nombre != "limite")
            continue;
        bool ok = false;
        limite = valor.toInt(&ok);
        if (!ok || limite < 1 || limite > 500)
            return error(400, QStringLiteral("\"limite\" debe ser un número entero de 1 a 500."));
    }
    QJsonArray entradas;
    // Only the most recent `limite` entries are returned, in the order ultimas gives them.
    for (const servidor::Anotacion &a : m_planificador.historial().ultimas(limite))
        entradas << a.json();
    return json(200, {{QStringLiteral("entradas"), entradas}});
}

} // namespace cli
