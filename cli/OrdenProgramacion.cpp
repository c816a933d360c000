// programacion: the plan of the coming days that `cartel servir` follows in a working folder,
// worked out without recording anything: per sign, each stretch with its times, its message and
// the window it comes from.

#include "cli/Entorno.h"
#include "cli/LineaDeOrden.h"
#include "cli/Ordenes.h"
#include "cli/Pantalla.h"
#include "cli/Tanda.h"
#include "servidor/core/Programacion.h"
#include "shared/core/Archivos.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

namespace cli
{

namespace
{

using servidor::ProgramaCartel;
using servidor::Programacion;
using servidor::Tramo;

// Option names shared by the parser setup and by numero and tiene.
const QString kDias = QStringLiteral("dias");
const QString kJson = QStringLiteral("json");
// Both paths are relative to the working folder; the fleet file is looked for first.
const QString kArchivoPropio = QStringLiteral("servidor/programacion.json");
const QString kArchivoFlota = QStringLiteral("servidor/programacion-flota.json");
// 1024 * 1024 = 1048576 bytes, the most leerArchivoEntero reads.
constexpr qint64 TamanoMaximo = 1024 * 1024;
// The width of "lun 14/12 11:00 – mar 15/12 07:00".
constexpr int LargoLapso = 33;

// Indexed by dayOfWeek() - 1: Qt numbers Monday 1 to Sunday 7, so Monday gives index 0, "lun".
const QString kDiasCortos[] = {QStringLiteral("lun"), QStringLiteral("mar"), QStringLiteral("mié"),
                               QStringLiteral("jue"), QStringLiteral("vie"), QStringLiteral("sáb"),
                               QStringLiteral("dom")};
const QString kDiasLargos[] = {QStringLiteral("lunes"),     QStringLiteral("martes"),
                               QStringLiteral("miércoles"), QStringLiteral("jueves"),
                               QStringLiteral("viernes"),   QStringLiteral("sábado"),
                               QStringLiteral("domingo")};

// One stretch as the plan shows it.
struct Linea {
    Tramo tramo;
    bool existe = true; ///< its message is there (or it has none)
    QTime prevista;     ///< the time the schedule says, when a daylight-saving change moved it
};

// The pointers in carteles point into programacion.carteles of this same Plan, so that list must
// not change once they are taken.
struct Plan {
    QString archivo; ///< relative to the working folder
    Programacion programacion;
    QTimeZone zona;
    QDateTime desde;
    QDateTime hasta;
    QList<std::pair<const ProgramaCartel *, QList<Linea>>> carteles;
};

// UTC in ISO form, e.g. "2026-12-14T08:00:00Z"; empty for an invalid instant.
QString iso(const QDateTime &t)
{
    return t.isValid() ? t.toUTC().toString(Qt::ISODate) : QString();
}

// Wall-clock time in zona to the minute, with no offset.
QString isoLocal(const QDateTime &t, const QTimeZone &zona)
{
    return t.isValid() ? t.toTimeZone(zona).toString(QStringLiteral("yyyy-MM-ddTHH:mm"))
                       : QString();
}

// Null in JSON rather than an empty string for an invalid instant.
QJsonValue instante(const QDateTime &t)
{
    return t.isValid() ? QJsonValue(iso(t)) : QJsonValue();
}

QJsonValue instanteLocal(const QDateTime &t, const QTimeZone &zona)
{
    return t.isValid() ? QJsonValue(isoLocal(t, zona)) : QJsonValue();
}

// "lun 14/12 07:00".
QString momentoCorto(const QDateTime &local)
{
    // Expects a time already in the schedule's zone; momentoLargo converts by itself.
    return kDiasCortos[local.date().dayOfWeek() - 1] + QLatin1Char(' ') +
           local.toString(QStringLiteral("dd/MM HH:mm"));
}

// "el lunes 14/12/2026 09:03".
QString momentoLargo(const QDateTime &t, const QTimeZone &zona)
{
    const QDateTime local = t.toTimeZone(zona);
    return QStringLiteral("el ") + kDiasLargos[local.date().dayOfWeek() - 1] + QLatin1Char(' ') +
           local.toString(QStringLiteral("dd/MM/yyyy HH:mm"));
}

// "lun 14/12 07:00 – 11:00", the end with its day when it is another.
QString lapso(const Tramo &t, const QTimeZone &zona)
{
    // A stretch with no start has no bounds and is shown as "siempre".
    if (!t.desde.isValid())
        return QStringLiteral("siempre");
    const QDateTime desde = t.desde.toTimeZone(zona);
    const QDateTime hasta = t.hasta.toTimeZone(zona);
    // Across midnight the end gets its day too: "lun 14/12 22:00 – mar 15/12 06:00", the 33
    // characters of LargoLapso.
    return momentoCorto(desde) + QStringLiteral(" – ") +
           (hasta.date() == desde.date() ? hasta.toString(QStringLiteral("HH:mm"))
                                         : momentoCorto(hasta));
}

// The stretches of `c` from `desde` to `hasta`, each with what the plan says of it.
QList<Linea> lineasDe(const ProgramaCartel &c, const QString &carpeta, const QTimeZone &zona,
                      const QDateTime &desde, const QDateTime &hasta)
{
    QList<Linea> lineas;
    const QList<Tramo> tramos = servidor::tramosEntre(c, zona, desde, hasta);
    for (qsizetype i = 0; i < tramos.size(); ++i) {
        Linea l{tramos[i], true, QTime()};
        // A stretch with no message counts as present; otherwise rutaMensaje must find its file.
        l.existe =
            l.tramo.mensaje.isEmpty() || !servidor::rutaMensaje(carpeta, l.tramo.mensaje).isEmpty();
        // The wall-clock time the schedule gives this start: a window's start, or the end of
        // the window just before.
        QTime prevista;
        // A negative ventana marks the default stretch, which takes the scheduled time of the end
        // of the window before it.
        if (l.tramo.ventana >= 0)
            prevista = c.ventanas[l.tramo.ventana].inicio;
        else if (i > 0 && tramos[i - 1].ventana >= 0)
            prevista = c.ventanas[tramos[i - 1].ventana].fin;
        // Kept only when the real local start differs, e.g. a start shown at 03:00 while the
        // window says 02:30.
        if (prevista.isValid() && l.tramo.desde.isValid() &&
            l.tramo.desde.toTimeZone(zona).time() != prevista)
            l.prevista = prevista;
        lineas << l;
    }
    return lineas;
}

// "  lun 14/12 07:00 – 11:00            desayuno.fmg  ventana 1; ahora": the times and the
// message in columns `ancho` wide.
QString textoLinea(const Linea &l, const QTimeZone &zona, bool ahora, qsizetype ancho)
{
    const Tramo &t = l.tramo;
    const QString mensaje =
        t.mensaje.isEmpty() ? QStringLiteral("nada (el cartel queda como está)") : t.mensaje;
    QStringList notas{t.ventana >= 0 ? QStringLiteral("ventana %1").arg(t.ventana + 1)
                                     : QStringLiteral("predeterminado")};
    if (ahora)
        notas << QStringLiteral("ahora");
    if (!l.existe)
        notas << QStringLiteral("no existe: no se grabará");
    if (l.prevista.isValid())
        notas << QStringLiteral("cambio de hora: a las %1 y no a las %2")
                     .arg(t.desde.toTimeZone(zona).toString(QStringLiteral("HH:mm")),
                          l.prevista.toString(QStringLiteral("HH:mm")));
    // leftJustified pads without cutting, so a longer time range or message pushes the notes to
    // the right.
    return QStringLiteral("  ") + lapso(t, zona).leftJustified(LargoLapso) + QStringLiteral("  ") +
           mensaje.leftJustified(ancho) + QStringLiteral("  ") + notas.join(QStringLiteral("; ")) +
           QLatin1Char('\n');
}

QString texto(const Plan &plan, int dias)
{
    const Programacion &p = plan.programacion;
    QString zona = QString::fromUtf8(plan.zona.id());
    // An empty zone in the schedule means the computer's zone is used, and the text says so.
    if (p.zona.isEmpty())
        zona = QStringLiteral("la del equipo, ") + zona;
    QString t;
    // Fleet with its origin, fleet without it, or the shop's own schedule.
    if (plan.archivo == kArchivoFlota && p.origen)
        t = QStringLiteral("Programación de la flota (tienda %1, publicada %2)")
                .arg(p.origen->tienda, momentoLargo(p.origen->publicada, plan.zona));
    else if (plan.archivo == kArchivoFlota)
        t = QStringLiteral("Programación de la flota (%1)").arg(plan.archivo);
    else
        t = QStringLiteral("Programación de la tienda (%1)").arg(plan.archivo);
    t += QStringLiteral(", zona %1.\n").arg(zona);
    t += QStringLiteral("Plan de %1 desde %2 hasta %3.\n")
             .arg(dias == 1 ? QStringLiteral("1 día") : QStringLiteral("%1 días").arg(dias),
                  momentoLargo(plan.desde, plan.zona), momentoLargo(plan.hasta, plan.zona));
    if (plan.carteles.isEmpty())
        t += QStringLiteral("No hay carteles en la programación.\n");
    for (const auto &[c, lineas] : plan.carteles) {
        t += QStringLiteral("\nCOM%1").arg(c->puerto);
        t += c->predeterminado.isEmpty()
                 ? QStringLiteral(" (sin mensaje predeterminado)")
                 : QStringLiteral(" (predeterminado: %1)").arg(c->predeterminado);
        t += QStringLiteral(":\n");
        // The column is as wide as the longest message name; stretches with no message don't widen
        // it.
        qsizetype ancho = 0;
        for (const Linea &l : lineas)
            ancho = std::max(ancho, l.tramo.mensaje.isEmpty() ? 0 : l.tramo.mensaje.size());
        // The first stretch of each sign is marked as the current one.
        for (qsizetype i = 0; i < lineas.size(); ++i)
            t += textoLinea(lineas[i], plan.zona, i == 0, ancho);
    }
    return t;
}

QJsonObject json(const Plan &plan, int dias)
{
    QJsonArray carteles;
    for (const auto &[c, lineas] : plan.carteles) {
        QJsonArray tramos;
        for (const Linea &l : lineas) {
            QJsonObject o{{QStringLiteral("desde"), instante(l.tramo.desde)},
                          {QStringLiteral("hasta"), instante(l.tramo.hasta)},
                          {QStringLiteral("desdeLocal"), instanteLocal(l.tramo.desde, plan.zona)},
                          {QStringLiteral("hastaLocal"), instanteLocal(l.tramo.hasta, plan.zona)},
                          {QStringLiteral("mensaje"), l.tramo.mensaje},
                          {QStringLiteral("ventana"), l.tramo.ventana},
                          {QStringLiteral("existe"), l.existe}};
            // horaPrevista appears only when the start moved.
            if (l.prevista.isValid())
                o.insert(QStringLiteral("horaPrevista"),
                         l.prevista.toString(QStringLiteral("HH:mm")));
            tramos << o;
        }
        carteles << QJsonObject{{QStringLiteral("puerto"), c->puerto},
                                {QStringLiteral("predeterminado"), c->predeterminado},
                                {QStringLiteral("tramos"), tramos}};
    }
    QJsonObject o{{QStringLiteral("archivo"), plan.archivo},
                  {QStringLiteral("flota"), plan.archivo == kArchivoFlota},
                  {QStringLiteral("zona"), QString::fromUtf8(plan.zona.id())},
                  {QStringLiteral("desde"), iso(plan.desde)},
                  {QStringLiteral("desdeLocal"), isoLocal(plan.desde, plan.zona)},
                  {QStringLiteral("hasta"), iso(plan.hasta)},
                  {QStringLiteral("hastaLocal"), isoLocal(plan.hasta, plan.zona)},
                  {QStringLiteral("dias"), dias},
                  {QStringLiteral("carteles"), carteles}};
    // The origin is taken from Programacion's own JSON so it reads the same as in the file.
    if (plan.programacion.origen)
        o.insert(QStringLiteral("origen"),
                 plan.programacion.json().value(QStringLiteral("origen")));
    return o;
}

void escribirJson(const QJsonObject &o)
{
    escribir(entorno().salida, QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Indented)));
}

// The instant the plan starts from: CARTEL_AHORA when the environment sets it (ISO 8601; without
// an offset, a wall-clock time in `zona`), else now. Nothing when it cannot be read (told).
std::optional<QDateTime> ahora(const QTimeZone &zona)
{
    // Unset or empty means now, in UTC.
    const QString dado = qEnvironmentVariable("CARTEL_AHORA");
    if (dado.isEmpty())
        return QDateTime::currentDateTimeUtc();
    // An unreadable value is echoed cut to 100 characters.
    QDateTime t = QDateTime::fromString(dado, Qt::ISODate);
    if (!t.isValid()) {
        error(QStringLiteral("CARTEL_AHORA: \"%1\" no es una fecha y hora ISO 8601 "
                             "(2026-12-14T09:00 o 2026-12-14T08:00:00Z).")
                  .arg(dado.left(100)));
        return std::nullopt;
    }
    // A time with no offset is read as wall-clock time in the schedule's zone, not the computer's.
    if (t.timeSpec() == Qt::LocalTime)
        t = servidor::instanteLocal(t.date(), t.time(), zona);
    return t.toUTC();
}

} // namespace

int ordenProgramacion(const QStringList &argumentos)
{
    LineaDeOrden linea(
        QStringLiteral("programacion"),
        {QCommandLineOption(kDias, QString(), QStringLiteral("N")), QCommandLineOption(kJson)});
    if (const auto fin = linea.leer(argumentos))
        return *fin;
    // The command takes no positionals.
    if (!linea.posicionales(0, QString()))
        return Invalido;
    // 1 to 31 days, 7 by default.
    const auto dias = linea.numero(kDias, 1, 31, 7);
    if (!dias)
        return Invalido;
    const bool comoJson = linea.tiene(kJson);
    const QDir carpeta(linea.carpeta().ruta());

    // The fleet's schedule, while there is one, is the one followed.
    Plan plan;
    // The first file found wins, so the fleet's schedule hides the shop's own.
    for (const QString &archivo : {kArchivoFlota, kArchivoPropio}) {
        if (shared::hayAlgo(carpeta.filePath(archivo))) {
            plan.archivo = archivo;
            break;
        }
    }
    // No schedule is not an error: it says so, or writes JSON with a null archivo and no signs.
    if (plan.archivo.isEmpty()) {
        if (comoJson)
            escribirJson({{QStringLiteral("archivo"), QJsonValue()},
                          {QStringLiteral("carteles"), QJsonArray()}});
        else
            escribir(entorno().salida,
                     QStringLiteral("No hay programación en esta carpeta (%1): «cartel servir» "
                                    "no graba nada por la hora.\n")
                         .arg(kArchivoPropio));
        return Bien;
    }
    shared::FalloLectura fallo = shared::FalloLectura::Ninguno;
    const auto bytes =
        shared::leerArchivoEntero(carpeta.filePath(plan.archivo), TamanoMaximo, &fallo);
    QStringList errores;
    std::optional<Programacion> leida;
    // A read failure gives one reason; a parse failure gets its reasons from leer.
    if (!bytes)
        errores << shared::motivoLectura(fallo) + QLatin1Char('.');
    else
        leida = Programacion::leer(*bytes, &errores);
    // Each reason goes to the error stream with the file's name; in JSON mode they are written as
    // well, and the exit is Invalido.
    if (!leida) {
        for (const QString &e : errores)
            error(plan.archivo + QStringLiteral(": ") + e);
        if (comoJson)
            escribirJson({{QStringLiteral("archivo"), plan.archivo},
                          {QStringLiteral("errores"), QJsonArray::fromStringList(errores)}});
        return Invalido;
    }
    plan.programacion = *leida;
    plan.zona = plan.programacion.zonaHoraria();
    const auto desde = ahora(plan.zona);
    if (!desde)
        return Invalido;
    plan.desde = *desde;
    // N days of the shop's calendar: the same wall-clock time N days later.
    plan.hasta = plan.desde.toTimeZone(plan.zona).addDays(*dias).toUTC();

    QList<const ProgramaCartel *> carteles;
    for (const ProgramaCartel &c : plan.programacion.carteles)
        carteles << &c;
    // Sorted by port so the output doesn't depend on the order in the file.
    std::sort(
        carteles.begin(), carteles.end(),
        [](const ProgramaCartel *a, const ProgramaCartel *b) { return a->puerto < b->puerto; });
    for (const ProgramaCartel *c : carteles)
        plan.carteles.append({c, lineasDe(*c, carpeta.path(), plan.zona, plan.desde, plan.hasta)});

    if (comoJson)
        escribirJson(json(plan, *dias));
    else
        escribir(entorno().salida, texto(plan, *dias));
    return Bien;
}

} // namespace cli
