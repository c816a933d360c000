#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTime>
#include <QTimeZone>

#include <optional>

/// What each sign shows by the clock: per sign (COM number) a default message and time windows,
/// each on some weekdays, from a start to an end (crossing midnight when the end is not after
/// the start), with its own message. Times are the shop's wall-clock times in one time zone; a
/// daylight-saving change neither skips nor repeats a window: a time that does not exist that
/// day (the hour skipped in spring) is taken as the first minute that exists after it, a time
/// that exists twice (the hour repeated in autumn) as its first occurrence.
///
/// Kept as servidor/programacion.json in the working folder, in the same JSON the page and the
/// fleet exchange:
///
///     {"zona": "Europe/Madrid",
///      "carteles": [{"puerto": 3, "predeterminado": "cierre.fmg",
///                    "ventanas": [{"dias": [1, 2, 3, 4, 5], "inicio": "07:00",
///                                  "fin": "11:00", "mensaje": "desayuno.fmg"}]}],
///      "origen": {"tienda": "centro", "publicada": "2026-12-14T08:00:00Z"}}
///
/// "zona" is an IANA name (absent: the computer's own zone); "dias" 1 (lunes) to 7 (domingo);
/// "inicio" and "fin" "HH:MM"; "predeterminado" may be "" (the sign is left as it is outside
/// the windows); "origen" is present only in a schedule that came from the fleet.
namespace servidor
{

/// One window of a sign.
struct Ventana {
    QList<int> dias; ///< 1 (lunes) to 7 (domingo), each once, in order
    QTime inicio;    ///< minutes only
    QTime fin;       ///< not after `inicio`: the window ends the next day
    QString mensaje; ///< a message's file name: "desayuno.fmg"
    bool operator==(const Ventana &) const = default;
};

/// The schedule of one sign.
struct ProgramaCartel {
    int puerto = 0;         ///< the COM number
    QString predeterminado; ///< shown outside the windows; empty: nothing is recorded then
    QList<Ventana> ventanas;
    bool operator==(const ProgramaCartel &) const = default;
};

/// Where a schedule published by the fleet came from.
struct Origen {
    QString tienda;      ///< the topic's shop, or "todas"
    QDateTime publicada; ///< when it was published (UTC)
    bool operator==(const Origen &) const = default;
};

/// One stretch of time in which a sign shows one message.
struct Tramo {
    QDateTime desde;  ///< when it begins (UTC)
    QDateTime hasta;  ///< when it ends (UTC): the next stretch's `desde`
    QString mensaje;  ///< empty: nothing to show (no default message)
    int ventana = -1; ///< the window's index in its sign's list; -1 for the default
    bool operator==(const Tramo &) const = default;
};

struct Programacion {
    QString zona; ///< an IANA name; empty: the computer's own zone
    QList<ProgramaCartel> carteles;
    std::optional<Origen> origen;
    bool operator==(const Programacion &) const = default;

    /// The schedule in `json`, checked whole: every field's type and range, days, times, message
    /// names (a bare file name ending in ".fmg": no folder, no ".."), each COM number once, a
    /// zone that exists, and no two windows of a sign that overlap in any week. Unknown fields
    /// are refused. Null with every reason, in Spanish and ready to show, in `errores`:
    /// "Las ventanas 1 y 2 del COM3 se solapan el lunes de 08:00 a 09:00."
    static std::optional<Programacion> leer(const QByteArray &json, QStringList *errores);
    /// As above, from an object already parsed.
    static std::optional<Programacion> leer(const QJsonObject &o, QStringList *errores);
    QJsonObject json() const;
    QByteArray bytes() const; ///< json(), indented, as the file holds it

    /// The time zone the windows are in.
    QTimeZone zonaHoraria() const;
    /// The schedule of sign `puerto`; null when it has none.
    const ProgramaCartel *cartel(int puerto) const;
};

/// The stretch sign `cartel` is in at instant `t`: the window open at `t` or, outside every
/// window, the default from the last window's end to the next window's start. Window times are
/// resolved in `zona` as the namespace says; a window that lies wholly in the hour a change
/// skips does not open that day. A sign without windows is in one default stretch for ever:
/// its `desde` and `hasta` are null.
Tramo tramoEn(const ProgramaCartel &cartel, const QTimeZone &zona, const QDateTime &t);
/// The stretches of sign `cartel` that touch [desde, hasta), in order, each whole as tramoEn
/// gives it: the first may begin before `desde` and the last end after `hasta`. Empty when
/// `hasta` is not after `desde`.
QList<Tramo> tramosEntre(const ProgramaCartel &cartel, const QTimeZone &zona,
                         const QDateTime &desde, const QDateTime &hasta);
/// The instant the wall-clock time `hora` of `dia` means in `zona`: the first minute that exists
/// after it when that day skips it, its first occurrence when that day repeats it.
QDateTime instanteLocal(const QDate &dia, const QTime &hora, const QTimeZone &zona);

/// The message file a schedule or a fleet's order names: mensajes/flota/NOMBRE in the working
/// folder when the fleet sent one by that name, else mensajes/NOMBRE. Empty when neither is a
/// file, or when `nombre` is not a bare ".fmg" name.
QString rutaMensaje(const QString &carpetaTrabajo, const QString &nombre);
/// Why `nombre` is not a bare ".fmg" name as schedules and the fleet name messages ("debe ser
/// un nombre de archivo, sin carpetas"...); empty when it is one.
QString motivoNombreMensaje(const QString &nombre);

} // namespace servidor
