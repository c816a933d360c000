// A schedule read from arbitrary bytes, as the page stores it and the fleet sends it. When the
// bytes read, what the schedule says must hold together: written back (as an object and as the
// file's bytes) it reads as the same schedule, and for every sign the stretches over nine days
// from a few instants (a fixed one and some around the zone's daylight-saving changes) follow
// one another without gap or overlap, each of them no empty span, and the stretch at an instant
// inside one is that one.
#include "fuzz/Comprobar.h"

#include "servidor/core/Programacion.h"

#include <QJsonDocument>
#include <QTimeZone>

#include <algorithm>

namespace
{

/// What is checked of one schedule, at most: each tramoEn resolves a month of windows, and a
/// schedule as long as the page takes (64 KiB) has some 250 signs of a few windows each, so
/// that checking them all costs a minute. Signs do not depend on one another: the first few
/// are checked, each whole over each span, and some of its stretches one by one.
constexpr qsizetype MaxCartelesRevisados = 8;
constexpr qsizetype MaxTramosRevisados = 6;

/// The instants the spans start at: a fixed winter one, and four days and half an hour before
/// each of the zone's next two changes of offset after it, when it has any.
QList<QDateTime> instantes(const QTimeZone &zona)
{
    const QDateTime inicio(QDate(2026, 1, 5), QTime(12, 0), Qt::UTC);
    QList<QDateTime> lista{inicio};
    QDateTime desde = inicio;
    for (int i = 0; i < 2 && zona.hasTransitions(); ++i) {
        const QTimeZone::OffsetData cambio = zona.nextTransition(desde);
        if (!cambio.atUtc.isValid())
            break;
        lista << cambio.atUtc.addDays(-4) << cambio.atUtc.addSecs(-30 * 60);
        desde = cambio.atUtc;
    }
    return lista;
}

void comprobarCartel(const servidor::ProgramaCartel &c, const QTimeZone &zona,
                     const QDateTime &desde)
{
    const QDateTime hasta = desde.addDays(9);
    const QList<servidor::Tramo> tramos = servidor::tramosEntre(c, zona, desde, hasta);
    COMPROBAR(!tramos.isEmpty());
    if (c.ventanas.isEmpty()) {
        // One default stretch for ever.
        COMPROBAR(tramos.size() == 1);
        COMPROBAR(!tramos[0].desde.isValid() && !tramos[0].hasta.isValid());
        COMPROBAR(tramos[0].ventana == -1 && tramos[0].mensaje == c.predeterminado);
        COMPROBAR(servidor::tramoEn(c, zona, desde.addSecs(12345)) == tramos[0]);
        return;
    }
    COMPROBAR(tramos.first().desde.isValid() && tramos.first().desde <= desde);
    COMPROBAR(tramos.last().hasta.isValid() && tramos.last().hasta >= hasta);
    for (qsizetype i = 0; i < tramos.size(); ++i) {
        const servidor::Tramo &t = tramos[i];
        COMPROBAR(t.desde.isValid() && t.hasta.isValid() && t.desde < t.hasta);
        if (i > 0) {
            COMPROBAR(t.desde == tramos[i - 1].hasta);
            // Between two windows there is one default stretch, never two.
            COMPROBAR(t.ventana >= 0 || tramos[i - 1].ventana >= 0);
        }
        if (t.ventana >= 0) {
            COMPROBAR(t.ventana < c.ventanas.size());
            COMPROBAR(t.mensaje == c.ventanas[t.ventana].mensaje);
            // A window lasts less than a day, give or take the hour of a change.
            COMPROBAR(t.desde.secsTo(t.hasta) <= 25 * 3600);
        } else {
            COMPROBAR(t.ventana == -1 && t.mensaje == c.predeterminado);
        }
    }
    // The stretch at an instant inside one of them, at its first second and in its middle.
    const qsizetype paso = std::max<qsizetype>(1, tramos.size() / MaxTramosRevisados);
    for (qsizetype i = 0; i < tramos.size(); i += paso) {
        const servidor::Tramo &t = tramos[i];
        COMPROBAR(servidor::tramoEn(c, zona, t.desde) == t);
        COMPROBAR(servidor::tramoEn(c, zona, t.desde.addSecs(t.desde.secsTo(t.hasta) / 2)) == t);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    QStringList errores;
    const std::optional<servidor::Programacion> p =
        servidor::Programacion::leer(fuzz::bytes(data, size), &errores);
    if (!p) {
        COMPROBAR(!errores.isEmpty());
        return 0;
    }
    COMPROBAR(errores.isEmpty());

    // Written back, as the object the fleet sends and as the file the page keeps.
    QStringList deNuevo;
    const auto comoObjeto = servidor::Programacion::leer(p->json(), &deNuevo);
    COMPROBAR(comoObjeto && *comoObjeto == *p);
    const auto comoArchivo = servidor::Programacion::leer(p->bytes(), &deNuevo);
    COMPROBAR(comoArchivo && *comoArchivo == *p);
    COMPROBAR(comoArchivo->bytes() == p->bytes());

    // A schedule that names no zone follows the computer's; these checks take Madrid for it,
    // whose changes of offset they then cross.
    const QTimeZone zona = p->zona.isEmpty() ? QTimeZone("Europe/Madrid") : p->zonaHoraria();
    COMPROBAR(zona.isValid());
    for (const QDateTime &desde : instantes(zona)) {
        for (qsizetype i = 0; i < std::min(p->carteles.size(), MaxCartelesRevisados); ++i)
            comprobarCartel(p->carteles[i], zona, desde);
    }
    return 0;
}
