/*
 * Reads a JSON schedule of signs, each keyed by a COM port and holding a default message and
 * weekly time windows, and writes it back. Reading does not stop at the first problem: every
 * reason is gathered as a Spanish sentence. Programacion::leer hands each sign to leerCartel,
 * which reads its windows through leerVentana and then checks for overlaps on minutes of the week
 * with tramadosDe and solape. For a given instant, tramoEn and tramosEntre expand the windows into
 * real intervals in the time zone, using instanteLocal across daylight-saving changes. tramoEntre
 * then picks the window open at that instant, or the default-message gap between two windows.
 */
#include "servidor/core/Programacion.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QMap>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <cmath>

namespace servidor
{

namespace
{

constexpr int MinutosDia = 24 * 60;
constexpr int MinutosSemana = 7 * MinutosDia;
// Ports are COM numbers: leerCartel accepts 1 to 255 and names each sign "COM<n>" in its reasons.
constexpr int PuertoMinimo = 1;
constexpr int PuertoMaximo = 255;
// The days on either side of an instant whose windows are resolved to find the stretch it is
// in. A window opens every week on its days, save the day a daylight-saving change skips its
// whole span: then the default stretch around that day runs from the window a week before to
// the one a week after, two weeks, so two weeks and a day each way holds both ends.
constexpr int DiasAlrededor = 15;

// The JSON keys, shared by the readers and by json(), so that what is written reads back under the
// same names.
const QString kZona = QStringLiteral("zona");
const QString kCarteles = QStringLiteral("carteles");
const QString kOrigen = QStringLiteral("origen");
const QString kPuerto = QStringLiteral("puerto");
const QString kPredeterminado = QStringLiteral("predeterminado");
const QString kVentanas = QStringLiteral("ventanas");
const QString kDias = QStringLiteral("dias");
const QString kInicio = QStringLiteral("inicio");
const QString kFin = QStringLiteral("fin");
const QString kMensaje = QStringLiteral("mensaje");
const QString kTienda = QStringLiteral("tienda");
const QString kPublicada = QStringLiteral("publicada");

// Indexed from 0 for lunes, as the day of a minute of the week comes out of `inicio / MinutosDia`;
// days in the JSON run 1 to 7, one more.
const QString kDias7[] = {QStringLiteral("lunes"),     QStringLiteral("martes"),
                          QStringLiteral("miércoles"), QStringLiteral("jueves"),
                          QStringLiteral("viernes"),   QStringLiteral("sábado"),
                          QStringLiteral("domingo")};

QString hhmm(int minutos)
{
    // Wraps into one day, so a span that crosses midnight still prints: 1500 gives "01:00" and -30
    // gives "23:30".
    minutos = ((minutos % MinutosDia) + MinutosDia) % MinutosDia;
    return QStringLiteral("%1:%2")
        .arg(minutos / 60, 2, 10, QLatin1Char('0'))
        .arg(minutos % 60, 2, 10, QLatin1Char('0'));
}

int minutoDelDia(const QTime &t)
{
    return t.hour() * 60 + t.minute();
}

// "HH:MM", 00:00 to 23:59.
std::optional<QTime> leerHora(const QJsonValue &v)
{
    // Anchored, with two digits each: "7:30" and "24:00" are refused, so the captures always make
    // a valid QTime.
    static const QRegularExpression formato(QStringLiteral("^([01][0-9]|2[0-3]):([0-5][0-9])$"));
    if (!v.isString())
        return std::nullopt;
    const QRegularExpressionMatch m = formato.match(v.toString());
    if (!m.hasMatch())
        return std::nullopt;
    return QTime(m.captured(1).toInt(), m.captured(2).toInt());
}

// A whole number in [minimo, maximo] held by a JSON number.
std::optional<int> leerEntero(const QJsonValue &v, int minimo, int maximo)
{
    if (!v.isDouble())
        return std::nullopt;
    // The range first: a number far past it (1e300) has no integer to compare with.
    const double d = v.toDouble();
    // A whole value such as 2.0 passes as 2; 2.5 fails the floor test.
    if (!(d >= minimo && d <= maximo) || d != std::floor(d))
        return std::nullopt;
    return static_cast<int>(d);
}

// Why `nombre` is not a bare message file name; empty when it is one.
QString motivoNombre(const QString &nombre)
{
    // The checks run in order and the first that fails gives the only reason.
    if (nombre.isEmpty())
        return QStringLiteral("está vacío");
    if (nombre.contains(QLatin1Char('/')) || nombre.contains(QLatin1Char('\\')))
        return QStringLiteral("debe ser un nombre de archivo, sin carpetas");
    if (nombre.startsWith(QLatin1Char('.')))
        return QStringLiteral("no puede empezar con un punto");
    for (const QChar c : nombre) {
        if (c.category() == QChar::Other_Control || c.category() == QChar::Other_Format ||
            c.isSurrogate())
            return QStringLiteral("tiene caracteres que no se pueden escribir");
    }
    // Case-insensitive: "a.FMG" passes.
    if (!nombre.endsWith(QLatin1String(".fmg"), Qt::CaseInsensitive) || nombre.size() <= 4)
        return QStringLiteral("debe ser un archivo de mensaje (.fmg)");
    // Counted in UTF-8 bytes, not characters: 200 two-byte letters plus ".fmg" make 404 bytes and
    // fail.
    if (nombre.toUtf8().size() > 255)
        return QStringLiteral("es demasiado largo");
    return {};
}

// Every key of `o` that is not in `conocidas`, as the reasons that refuse them.
void camposDesconocidos(const QJsonObject &o, const QStringList &conocidas, const QString &donde,
                        QStringList &errores)
{
    for (auto it = o.begin(); it != o.end(); ++it) {
        if (conocidas.contains(it.key()))
            continue;
        // The key is cut to 100 characters so that one huge key cannot flood the reasons.
        const QString clave = QLatin1Char('"') + it.key().left(100) + QLatin1Char('"');
        errores << (donde.isEmpty() ? QStringLiteral("Campo desconocido: ")
                                    : donde + QStringLiteral("campo desconocido: ")) +
                       clave + QLatin1Char('.');
    }
}

// The start and the length in minutes of the week (0 = lunes 00:00) of each time window `v`
// is open.
struct Tramado {
    int inicio = 0;
    int largo = 0;
};

QList<Tramado> tramadosDe(const Ventana &v)
{
    const int inicio = minutoDelDia(v.inicio);
    // A window that ends earlier in the day than it starts runs past midnight. 22:00 to 02:00
    // gives ((120 - 1320) % 1440 + 1440) % 1440 = 240 minutes.
    const int largo = ((minutoDelDia(v.fin) - inicio) % MinutosDia + MinutosDia) % MinutosDia;
    QList<Tramado> lista;
    for (const int dia : v.dias)
        lista << Tramado{(dia - 1) * MinutosDia + inicio, largo};
    return lista;
}

// Where two spans of the week overlap (each shorter than a day, so at most one piece): its
// start and length, or nothing.
std::optional<Tramado> solape(const Tramado &a, const Tramado &b)
{
    // How far b starts after a, going forward around the week; b begins inside a when that is less
    // than a's length. With a = domingo 23:00 (10020, 120 minutes) and b = lunes 00:30 (30, 60
    // minutes), ab = 90, so they share {30, 30}.
    const int ab = ((b.inicio - a.inicio) % MinutosSemana + MinutosSemana) % MinutosSemana;
    if (ab < a.largo)
        return Tramado{b.inicio, std::min(b.largo, a.largo - ab)};
    const int ba = ((a.inicio - b.inicio) % MinutosSemana + MinutosSemana) % MinutosSemana;
    if (ba < b.largo)
        return Tramado{a.inicio, std::min(a.largo, b.largo - ba)};
    return std::nullopt;
}

// "el lunes", "el lunes y el martes", "el lunes, el martes y el jueves".
QString listaDeDias(const QList<int> &dias)
{
    QStringList partes;
    for (const int d : dias)
        partes << QStringLiteral("el ") + kDias7[d];
    if (partes.size() == 1)
        return partes.first();
    const QString ultimo = partes.takeLast();
    return partes.join(QStringLiteral(", ")) + QStringLiteral(" y ") + ultimo;
}

// The overlaps of the windows of sign `com`, one reason per pair of windows and span of the day,
// with every day it happens on.
void solapes(const ProgramaCartel &c, QStringList &errores)
{
    for (qsizetype i = 0; i < c.ventanas.size(); ++i) {
        const QList<Tramado> a = tramadosDe(c.ventanas[i]);
        for (qsizetype j = i + 1; j < c.ventanas.size(); ++j) {
            const QList<Tramado> b = tramadosDe(c.ventanas[j]);
            // (minute of the day, length) -> days, in order of the week
            QMap<std::pair<int, int>, QList<int>> porTramo;
            for (const Tramado &x : a) {
                for (const Tramado &y : b) {
                    if (const auto s = solape(x, y)) {
                        // Keyed by the clock span, so the same overlap on several days becomes one
                        // reason that lists them all. The day index is 0-based, matching kDias7.
                        QList<int> &dias = porTramo[{s->inicio % MinutosDia, s->largo}];
                        const int dia = s->inicio / MinutosDia;
                        if (!dias.contains(dia))
                            dias << dia;
                    }
                }
            }
            for (auto it = porTramo.begin(); it != porTramo.end(); ++it) {
                QList<int> dias = it.value();
                // Sorted so that the sentence names the days in week order.
                std::sort(dias.begin(), dias.end());
                // Windows are numbered from 1, as in leerVentana's "ventana %2". The end time
                // wraps through hhmm when the overlap crosses midnight.
                errores << QStringLiteral(
                               "Las ventanas %1 y %2 del COM%3 se solapan %4 de %5 a %6.")
                               .arg(i + 1)
                               .arg(j + 1)
                               .arg(c.puerto)
                               .arg(listaDeDias(dias), hhmm(it.key().first),
                                    hhmm(it.key().first + it.key().second));
            }
        }
    }
}

std::optional<Ventana> leerVentana(const QJsonValue &valor, const QString &donde,
                                   QStringList &errores)
{
    if (!valor.isObject()) {
        errores << donde + QStringLiteral("debe ser un objeto.");
        return std::nullopt;
    }
    const QJsonObject o = valor.toObject();
    // `errores` may already hold other signs' reasons, so the window fails only if this call added
    // one.
    const qsizetype antes = errores.size();
    camposDesconocidos(o, {kDias, kInicio, kFin, kMensaje}, donde, errores);
    Ventana v;
    const QJsonValue dias = o.value(kDias);
    bool diasBien = dias.isArray();
    // A "dias" that is not an array reads as an empty one, so the loop does nothing and `diasBien`
    // alone reports it.
    for (const QJsonValue d : dias.toArray()) {
        const auto n = leerEntero(d, 1, 7);
        if (!n) {
            diasBien = false;
        } else if (v.dias.contains(*n)) {
            errores << donde + QStringLiteral("el día %1 está dos veces.").arg(*n);
        } else {
            v.dias << *n;
        }
    }
    if (!diasBien)
        errores << donde + QStringLiteral("\"dias\" debe ser una lista de días de 1 (lunes) a 7 "
                                          "(domingo).");
    else if (v.dias.isEmpty())
        errores << donde + QStringLiteral("no tiene días.");
    // Sorted, so json() writes the days in order.
    std::sort(v.dias.begin(), v.dias.end());
    const auto inicio = leerHora(o.value(kInicio));
    const auto fin = leerHora(o.value(kFin));
    if (!inicio)
        errores << donde + QStringLiteral("\"inicio\" debe ser HH:MM.");
    if (!fin)
        errores << donde + QStringLiteral("\"fin\" debe ser HH:MM.");
    // Equal times are refused: tramadosDe would give them zero length, while ocurrencias moves an
    // end that is not later to the next day and would open them for a whole day.
    if (inicio && fin && *inicio == *fin)
        errores << donde + QStringLiteral("empieza y termina a la misma hora.");
    const QJsonValue mensaje = o.value(kMensaje);
    if (!mensaje.isString()) {
        errores << donde + QStringLiteral("\"mensaje\" debe ser el nombre de un mensaje (.fmg).");
    } else if (const QString motivo = motivoNombre(mensaje.toString()); !motivo.isEmpty()) {
        errores << donde + QStringLiteral("el mensaje \"%1\" no sirve: %2.")
                               .arg(mensaje.toString().left(100), motivo);
    }
    if (errores.size() != antes)
        return std::nullopt;
    // Reached only when no reason was added, so `inicio` and `fin` both hold values.
    v.inicio = *inicio;
    v.fin = *fin;
    v.mensaje = mensaje.toString();
    return v;
}

std::optional<ProgramaCartel> leerCartel(const QJsonValue &valor, qsizetype indice,
                                         QSet<int> &puertos, QStringList &errores)
{
    // Starts as "Cartel N: " and becomes "COMn: " once the port is read.
    QString donde = QStringLiteral("Cartel %1: ").arg(indice + 1);
    if (!valor.isObject()) {
        errores << donde + QStringLiteral("debe ser un objeto.");
        return std::nullopt;
    }
    const QJsonObject o = valor.toObject();
    const qsizetype antes = errores.size();
    ProgramaCartel c;
    if (const auto p = leerEntero(o.value(kPuerto), PuertoMinimo, PuertoMaximo)) {
        c.puerto = *p;
        donde = QStringLiteral("COM%1: ").arg(c.puerto);
        // `puertos` spans every sign of the file, so a port used by two signs is reported at the
        // second one.
        if (puertos.contains(c.puerto))
            errores << QStringLiteral("El COM%1 está dos veces.").arg(c.puerto);
        puertos.insert(c.puerto);
    } else {
        errores << donde + QStringLiteral("\"puerto\" debe ser un número de %1 a %2.")
                               .arg(PuertoMinimo)
                               .arg(PuertoMaximo);
    }
    camposDesconocidos(o, {kPuerto, kPredeterminado, kVentanas}, donde, errores);
    const QJsonValue predeterminado = o.value(kPredeterminado);
    // A missing "predeterminado" reads as an empty text: the sign then has no default message.
    if (!predeterminado.isUndefined() && !predeterminado.isString()) {
        errores << donde + QStringLiteral("\"predeterminado\" debe ser el nombre de un mensaje "
                                          "(.fmg) o \"\".");
    } else if (!predeterminado.toString().isEmpty()) {
        if (const QString motivo = motivoNombre(predeterminado.toString()); !motivo.isEmpty())
            errores << donde + QStringLiteral("el mensaje predeterminado \"%1\" no sirve: %2.")
                                   .arg(predeterminado.toString().left(100), motivo);
    }
    c.predeterminado = predeterminado.toString();
    const QJsonValue ventanas = o.value(kVentanas);
    // A "ventanas" that is not an array is reported, and toArray gives an empty list, so no window
    // is read.
    if (!ventanas.isUndefined() && !ventanas.isArray())
        errores << donde + QStringLiteral("\"ventanas\" debe ser una lista.");
    const QJsonArray lista = ventanas.toArray();
    const QString prefijo = c.puerto > 0 ? QStringLiteral("COM%1").arg(c.puerto)
                                         : QStringLiteral("Cartel %1").arg(indice + 1);
    for (qsizetype i = 0; i < lista.size(); ++i) {
        const auto v = leerVentana(
            lista[i], QStringLiteral("%1, ventana %2: ").arg(prefijo).arg(i + 1), errores);
        if (v)
            c.ventanas << *v;
    }
    if (errores.size() != antes)
        return std::nullopt;
    // The overlap check runs only on a sign whose windows all read cleanly.
    solapes(c, errores);
    if (errores.size() != antes)
        return std::nullopt;
    return c;
}

std::optional<Origen> leerOrigen(const QJsonValue &valor, QStringList &errores)
{
    const QString mal =
        QStringLiteral("\"origen\" debe tener \"tienda\" (un texto) y \"publicada\" (una fecha "
                       "ISO 8601).");
    if (!valor.isObject()) {
        errores << mal;
        return std::nullopt;
    }
    const QJsonObject o = valor.toObject();
    const qsizetype antes = errores.size();
    camposDesconocidos(o, {kTienda, kPublicada}, QStringLiteral("\"origen\": "), errores);
    // A missing "publicada" reads as an empty text, which gives an invalid date and the same
    // single reason.
    const QDateTime publicada = QDateTime::fromString(o.value(kPublicada).toString(), Qt::ISODate);
    if (!o.value(kTienda).isString() || o.value(kTienda).toString().isEmpty() ||
        !publicada.isValid())
        errores << mal;
    if (errores.size() != antes)
        return std::nullopt;
    // To the second, as the file writes it: what is written reads back the same.
    const QDateTime enUtc = publicada.toUTC();
    return Origen{o.value(kTienda).toString(), enUtc.addMSecs(-enUtc.time().msec())};
}

QDateTime comoUtc(const QDate &dia, const QTime &hora)
{
    return QDateTime(dia, hora, Qt::UTC);
}

// One time a window is open.
struct Ocurrencia {
    QDateTime desde;
    QDateTime hasta;
    int ventana = -1;
};

// The times the windows of `c` open on the days from `primero` to `ultimo`, in order. A time
// that a daylight-saving change empties (a window inside the skipped hour) is left out.
QList<Ocurrencia> ocurrencias(const ProgramaCartel &c, const QTimeZone &zona, const QDate &primero,
                              const QDate &ultimo)
{
    QList<Ocurrencia> lista;
    for (QDate dia = primero; dia <= ultimo; dia = dia.addDays(1)) {
        for (qsizetype i = 0; i < c.ventanas.size(); ++i) {
            const Ventana &v = c.ventanas[i];
            if (!v.dias.contains(dia.dayOfWeek()))
                continue;
            const QDateTime desde = instanteLocal(dia, v.inicio, zona);
            // An end that is not later than the start belongs to the next day: a lunes 22:00 to
            // 02:00 window closes martes 02:00.
            const QDateTime hasta =
                instanteLocal(v.fin > v.inicio ? dia : dia.addDays(1), v.fin, zona);
            if (hasta > desde)
                lista << Ocurrencia{desde, hasta, int(i)};
        }
    }
    // Sorted by opening, so that where two occurrences both hold an instant, tramoEntre returns
    // the one that opened first.
    std::sort(lista.begin(), lista.end(),
              [](const Ocurrencia &a, const Ocurrencia &b) { return a.desde < b.desde; });
    return lista;
}

// The stretch at `t` among `lista`, which holds every window open within DiasAlrededor days
// of it.
Tramo tramoEntre(const ProgramaCartel &c, const QList<Ocurrencia> &lista, const QDateTime &t)
{
    Tramo tramo;
    tramo.mensaje = c.predeterminado;
    // Returns the first occurrence that holds `t`. Otherwise it keeps the latest end at or before
    // `t` and the earliest opening after it. With daily 09:00 to 14:00 and `t` at 16:00, the gap
    // runs from 14:00 today to 09:00 tomorrow, with the default message.
    for (const Ocurrencia &o : lista) {
        if (o.desde <= t && t < o.hasta)
            return Tramo{o.desde, o.hasta, c.ventanas[o.ventana].mensaje, o.ventana};
        if (o.hasta <= t && (!tramo.desde.isValid() || o.hasta > tramo.desde))
            tramo.desde = o.hasta;
        if (o.desde > t && (!tramo.hasta.isValid() || o.desde < tramo.hasta))
            tramo.hasta = o.desde;
    }
    return tramo;
}

QDate diaLocal(const QDateTime &t, const QTimeZone &zona)
{
    // The date on the zone's calendar, which may differ from the date in UTC near midnight.
    return t.toTimeZone(zona).date();
}

} // namespace

std::optional<Programacion> Programacion::leer(const QByteArray &json, QStringList *errores)
{
    QJsonParseError e;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &e);
    QStringList propios;
    // The offset is in bytes of `json`.
    if (e.error != QJsonParseError::NoError)
        propios << QStringLiteral("No es JSON: %1 (byte %2).").arg(e.errorString()).arg(e.offset);
    else if (!doc.isObject())
        propios << QStringLiteral("Debe ser un objeto JSON.");
    if (!propios.isEmpty()) {
        // The parse reason replaces whatever `*errores` held.
        if (errores)
            *errores = propios;
        return std::nullopt;
    }
    return leer(doc.object(), errores);
}

std::optional<Programacion> Programacion::leer(const QJsonObject &o, QStringList *errores)
{
    QStringList lista;
    Programacion p;
    // With no place given, the reason reads "Campo desconocido: ...".
    camposDesconocidos(o, {kZona, kCarteles, kOrigen}, QString(), lista);
    const QJsonValue zona = o.value(kZona);
    if (!zona.isUndefined() && !zona.isString())
        lista << QStringLiteral("\"zona\" debe ser el nombre de una zona horaria "
                                "(\"Europe/Madrid\").");
    // An empty zone means the system's, through zonaHoraria.
    p.zona = zona.toString();
    if (!p.zona.isEmpty() && !QTimeZone(p.zona.toUtf8()).isValid())
        lista << QStringLiteral("La zona horaria \"%1\" no existe.").arg(p.zona.left(100));
    const QJsonValue carteles = o.value(kCarteles);
    if (!carteles.isUndefined() && !carteles.isArray())
        lista << QStringLiteral("\"carteles\" debe ser una lista.");
    const QJsonArray arreglo = carteles.toArray();
    QSet<int> puertos;
    for (qsizetype i = 0; i < arreglo.size(); ++i) {
        // Every sign is read even after one fails, so all of their reasons are gathered.
        if (const auto c = leerCartel(arreglo[i], i, puertos, lista))
            p.carteles << *c;
    }
    // Read only when the key is present; otherwise `origen` stays empty.
    if (o.contains(kOrigen))
        p.origen = leerOrigen(o.value(kOrigen), lista);
    // Written on success too, as an empty list.
    if (errores)
        *errores = lista;
    if (!lista.isEmpty())
        return std::nullopt;
    return p;
}

QJsonObject Programacion::json() const
{
    QJsonArray lista;
    for (const ProgramaCartel &c : carteles) {
        QJsonArray ventanas;
        for (const Ventana &v : c.ventanas) {
            QJsonArray dias;
            for (const int d : v.dias)
                dias << d;
            // "HH:mm" matches leerHora's pattern, so what is written reads back.
            ventanas << QJsonObject{{kDias, dias},
                                    {kInicio, v.inicio.toString(QStringLiteral("HH:mm"))},
                                    {kFin, v.fin.toString(QStringLiteral("HH:mm"))},
                                    {kMensaje, v.mensaje}};
        }
        // The default message is written even when empty, which reads back as no default.
        lista << QJsonObject{
            {kPuerto, c.puerto}, {kPredeterminado, c.predeterminado}, {kVentanas, ventanas}};
    }
    QJsonObject o{{kCarteles, lista}};
    if (!zona.isEmpty())
        o.insert(kZona, zona);
    if (origen)
        o.insert(kOrigen,
                 QJsonObject{{kTienda, origen->tienda},
                             {kPublicada, origen->publicada.toUTC().toString(Qt::ISODate)}});
    return o;
}

QByteArray Programacion::bytes() const
{
    // Indented: the file is written for people to read.
    return QJsonDocument(json()).toJson(QJsonDocument::Indented);
}

QTimeZone Programacion::zonaHoraria() const
{
    return zona.isEmpty() ? QTimeZone::systemTimeZone() : QTimeZone(zona.toUtf8());
}

const ProgramaCartel *Programacion::cartel(int puerto) const
{
    const auto it = std::find_if(carteles.cbegin(), carteles.cend(),
                                 [puerto](const ProgramaCartel &c) { return c.puerto == puerto; });
    // The pointer points into `carteles` and holds only while that list is not changed.
    return it == carteles.cend() ? nullptr : &*it;
}

Tramo tramoEn(const ProgramaCartel &cartel, const QTimeZone &zona, const QDateTime &t)
{
    // The windows are expanded over DiasAlrededor days on each side of the instant's local day.
    const QDate dia = diaLocal(t, zona);
    return tramoEntre(
        cartel, ocurrencias(cartel, zona, dia.addDays(-DiasAlrededor), dia.addDays(DiasAlrededor)),
        t);
}

QList<Tramo> tramosEntre(const ProgramaCartel &cartel, const QTimeZone &zona,
                         const QDateTime &desde, const QDateTime &hasta)
{
    QList<Tramo> tramos;
    // An empty or reversed interval gives no stretches.
    if (!(desde < hasta))
        return tramos;
    const QList<Ocurrencia> lista =
        ocurrencias(cartel, zona, diaLocal(desde, zona).addDays(-DiasAlrededor),
                    diaLocal(hasta, zona).addDays(DiasAlrededor));
    QDateTime t = desde;
    for (;;) {
        // The first stretch may start before `desde`. With daily 09:00 to 14:00, from 10:00 to
        // 20:00 gives the window 09:00 to 14:00, then 14:00 to 09:00 the next day, which passes
        // `hasta` and ends the loop.
        const Tramo tramo = tramoEntre(cartel, lista, t);
        tramos << tramo;
        // Each stretch ends after `t`, or never (a sign without windows).
        if (!tramo.hasta.isValid() || tramo.hasta >= hasta)
            break;
        t = tramo.hasta;
    }
    return tramos;
}

QDateTime instanteLocal(const QDate &dia, const QTime &hora, const QTimeZone &zona)
{
    // The wall-clock time read as if it were UTC: an instant minus the offset in force at it.
    const QDateTime ingenuo = comoUtc(dia, QTime(hora.hour(), hora.minute()));
    // Offsets a day before and a day after, so both sides of a change near that day are tried.
    const int antes = zona.offsetFromUtc(ingenuo.addDays(-1));
    const int despues = zona.offsetFromUtc(ingenuo.addDays(1));
    std::optional<QDateTime> primero;
    for (const int desplazamiento : {antes, despues}) {
        const QDateTime candidato = ingenuo.addSecs(-desplazamiento);
        // A candidate counts only if the zone agrees with the offset it assumed. When both agree,
        // in the repeated hour, the earlier instant wins. With offsets of 7200 and 3600 s, wall
        // time 02:30 gives 00:30 and 01:30 UTC, and 00:30 is chosen.
        if (zona.offsetFromUtc(candidato) == desplazamiento && (!primero || candidato < *primero))
            primero = candidato;
    }
    if (primero)
        return *primero;
    // The time falls in the hour a change skips: the change's instant lies between the time
    // read with the later, larger offset and with the earlier one.
    QDateTime bajo = ingenuo.addSecs(-std::max(antes, despues));
    QDateTime alto = ingenuo.addSecs(-std::min(antes, despues));
    const int inicial = zona.offsetFromUtc(bajo);
    // When the two readings coincide, or no change of offset lies between them, `alto` is returned
    // as it stands.
    if (bajo == alto || zona.offsetFromUtc(alto) == inicial)
        return alto;
    // Bisects to one second, keeping `bajo` on the initial offset and `alto` past it. A skipped
    // 02:30, with 3600 then 7200 s and the change at 01:00 UTC, ends with `alto` at 01:00:00 UTC,
    // which is local 03:00.
    while (bajo.secsTo(alto) > 1) {
        const QDateTime medio = bajo.addSecs(bajo.secsTo(alto) / 2);
        (zona.offsetFromUtc(medio) == inicial ? bajo : alto) = medio;
    }
    // `alto` is the first second of the new offset; the first whole minute from it.
    if (const int s = alto.time().second(); s != 0)
        alto = alto.addSecs(60 - s);
    return alto;
}

QString rutaMensaje(const QString &carpetaTrabajo, const QString &nombre)
{
    // A name that motivoNombre refuses gives no path, so no folder part can come in through
    // `nombre`.
    if (!motivoNombre(nombre).isEmpty())
        return {};
    const QDir mensajes(QDir(carpetaTrabajo).filePath(QStringLiteral("mensajes")));
    // The "flota" subfolder is tried before "mensajes" itself; the first existing file wins.
    for (const QString &ruta :
         {mensajes.filePath(QStringLiteral("flota/") + nombre), mensajes.filePath(nombre)}) {
        if (QFileInfo(ruta).isFile())
            return QFileInfo(ruta).absoluteFilePath();
    }
    return {};
}

QString motivoNombreMensaje(const QString &nombre)
{
    return motivoNombre(nombre);
}

} // namespace servidor
