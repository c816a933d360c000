// The schedule by the clock: its file checked whole, the stretch each sign is in at a given
// instant (windows, midnight, the week's wrap, daylight saving in fixed zones), the message
// files it names, and the history of recordings with its rotation.

#include "servidor/core/Historial.h"
#include "servidor/core/Programacion.h"
#include "tests/support/TestFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QtTest>

using servidor::Anotacion;
using servidor::Historial;
using servidor::ProgramaCartel;
using servidor::Programacion;
using servidor::Tramo;
using servidor::Ventana;

namespace
{

// Parses ISO 8601 text and converts it to UTC, so "2026-12-14T09:00:00+01:00" and
// "2026-12-14T08:00:00Z" give equal values with the same time spec, and QCOMPARE against the
// code's UTC results holds.
QDateTime utc(const QString &iso)
{
    return QDateTime::fromString(iso, Qt::ISODate).toUTC();
}

// The wall-clock time "yyyy-MM-ddTHH:mm" in `zona` (a time that exists once).
QDateTime local(const QString &texto, const QTimeZone &zona)
{
    // Text without an offset is parsed only for its date and time, which are then set in `zona`;
    // for example "2026-12-14T08:00" in Asia/Tokyo (UTC+9) becomes 2026-12-13T23:00:00Z.
    const QDateTime ingenuo = QDateTime::fromString(texto, Qt::ISODate);
    return QDateTime(ingenuo.date(), ingenuo.time(), zona).toUTC();
}

// Returns the first sign of a schedule read from `json`. On a refused file it logs the reasons and
// returns an empty ProgramaCartel, so a bad fixture shows why in the log and the later comparisons
// fail instead of crashing.
ProgramaCartel cartel(const QByteArray &json)
{
    QStringList errores;
    const auto p = Programacion::leer(json, &errores);
    if (!p || p->carteles.isEmpty()) {
        qWarning() << errores;
        return {};
    }
    return p->carteles.first();
}

// A schedule of one sign, COM3, with these windows.
QByteArray unCartel(const QByteArray &ventanas, const QByteArray &predeterminado = "cierre.fmg")
{
    // Plain text concatenation with no escaping. An empty `ventanas` gives "ventanas": [], and an
    // empty `predeterminado` gives "predeterminado": "", which the rows use for a sign without a
    // default.
    return R"({"carteles": [{"puerto": 3, "predeterminado": ")" + predeterminado +
           R"(", "ventanas": [)" + ventanas + "]}]}";
}

// `dias` goes between the brackets as given, so "1, 3" becomes [1, 3] and "" becomes [] (the "sin
// días" row).
QByteArray ventana(const QByteArray &dias, const char *inicio, const char *fin,
                   const char *mensaje = "v.fmg")
{
    return R"({"dias": [)" + dias + R"(], "inicio": ")" + inicio + R"(", "fin": ")" + fin +
           R"(", "mensaje": ")" + mensaje + R"("})";
}

// Every note is based at 2026-12-14T08:00:00Z plus `minuto` minutes, and `cuando` is 7 seconds
// after `inicio`. With minuto 1 that is inicio 08:01:00Z and cuando 08:01:07Z, the values expected
// in the JSON line checked in historial().
Anotacion anotacion(int puerto, const QString &mensaje, int minuto)
{
    Anotacion a;
    a.inicio = utc(QStringLiteral("2026-12-14T08:00:00Z")).addSecs(minuto * 60);
    a.cuando = a.inicio.addSecs(7);
    a.puerto = puerto;
    a.mensaje = mensaje;
    a.desenlace = QStringLiteral("sin-errores");
    a.quien = QStringLiteral("programación");
    return a;
}

} // namespace

namespace QTest
{

// Lets QCOMPARE print a Tramo when a comparison fails. QTest takes the returned buffer and frees
// it with delete[], hence qstrdup.
template <> char *toString(const Tramo &t)
{
    // Prints as "desde .. hasta mensaje (ventana)". The window index goes through a second arg()
    // because the first call already takes the three strings.
    return qstrdup(QStringLiteral("%1 .. %2 %3 (%4)")
                       .arg(t.desde.toString(Qt::ISODate), t.hasta.toString(Qt::ISODate), t.mensaje)
                       .arg(t.ventana)
                       .toUtf8()
                       .constData());
}

// A note prints as the compact JSON of its json(), the same form used for each line of the history
// file.
template <> char *toString(const Anotacion &a)
{
    return qstrdup(QJsonDocument(a.json()).toJson(QJsonDocument::Compact).constData());
}

} // namespace QTest

// Each private slot runs as one test. A slot named X_data adds rows, and X runs once per row,
// reading the columns with QFETCH.
class TestProgramacion : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Reads a full schedule, then writes it and reads it back. It also covers the time of
    // publication and the empty file.
    void leerYEscribir()
    {
        // The days of the first window are out of order, the second window crosses midnight, and
        // COM7 has an empty default and no windows.
        const QByteArray json = R"({"zona": "Europe/Madrid",
            "carteles": [
              {"puerto": 3, "predeterminado": "cierre.fmg",
               "ventanas": [{"dias": [5, 1, 2], "inicio": "07:00", "fin": "11:00",
                             "mensaje": "desayuno.fmg"},
                            {"dias": [6], "inicio": "22:00", "fin": "02:00",
                             "mensaje": "noche.fmg"}]},
              {"puerto": 7, "predeterminado": ""}],
            "origen": {"tienda": "centro", "publicada": "2026-12-14T08:00:00Z"}})";
        // Starts with a leftover entry. The check below expects a successful read to leave the
        // list empty, so leer clears it and does not only append.
        QStringList errores{QStringLiteral("antes")};
        const auto p = Programacion::leer(json, &errores);
        QVERIFY2(p, qPrintable(errores.join(QLatin1Char('\n'))));
        QVERIFY(errores.isEmpty());
        QCOMPARE(p->zona, QStringLiteral("Europe/Madrid"));
        QCOMPARE(p->zonaHoraria().id(), QByteArray("Europe/Madrid"));
        QCOMPARE(p->carteles.size(), 2);
        const ProgramaCartel &c = p->carteles[0];
        QCOMPARE(c.puerto, 3);
        QCOMPARE(c.predeterminado, QStringLiteral("cierre.fmg"));
        QCOMPARE(c.ventanas.size(), 2);
        // The days come back sorted: [5, 1, 2] is read as {1, 2, 5}.
        QCOMPARE(c.ventanas[0].dias, QList<int>({1, 2, 5}));
        QCOMPARE(c.ventanas[0].inicio, QTime(7, 0));
        QCOMPARE(c.ventanas[0].fin, QTime(11, 0));
        QCOMPARE(c.ventanas[0].mensaje, QStringLiteral("desayuno.fmg"));
        QCOMPARE(c.ventanas[1].fin, QTime(2, 0));
        // An empty default reads as a null QString.
        QCOMPARE(p->carteles[1].predeterminado, QString());
        QVERIFY(p->carteles[1].ventanas.isEmpty());
        QVERIFY(p->origen);
        QCOMPARE(p->origen->tienda, QStringLiteral("centro"));
        QCOMPARE(p->origen->publicada, utc(QStringLiteral("2026-12-14T08:00:00Z")));
        // cartel(puerto) returns a pointer into `carteles` for a known port, and a null pointer
        // for a port with no sign, such as 4 here.
        QCOMPARE(p->cartel(7), &p->carteles[1]);
        QVERIFY(!p->cartel(4));

        // What it writes reads back the same, and keeps the file's fields.
        QCOMPARE(Programacion::leer(p->bytes(), nullptr), p);
        // The origin is written back with the time of publication in UTC with a "Z" suffix.
        QCOMPARE(
            p->json().value(QStringLiteral("origen")).toObject(),
            QJsonObject({{QStringLiteral("tienda"), QStringLiteral("centro")},
                         {QStringLiteral("publicada"), QStringLiteral("2026-12-14T08:00:00Z")}}));
        // The midnight-crossing window is written back with its "fin" of "02:00" as given, with no
        // split into two days.
        QCOMPARE(p->json()
                     .value(QStringLiteral("carteles"))
                     .toArray()[0]
                     .toObject()[QStringLiteral("ventanas")]
                     .toArray()[1]
                     .toObject(),
                 QJsonDocument::fromJson(
                     R"({"dias": [6], "inicio": "22:00", "fin": "02:00", "mensaje": "noche.fmg"})")
                     .object());

        // A time of publication in another offset and with a fraction of a second is kept to
        // the second, in UTC, as it is written.
        const auto conFraccion = Programacion::leer(
            QByteArray(
                R"({"origen": {"tienda": "t", "publicada": "2026-12-14T09:00:00.750+01:00"}})"),
            &errores);
        QVERIFY2(conFraccion, qPrintable(errores.join(QLatin1Char('\n'))));
        // 09:00:00.750 at +01:00 is 08:00:00.750Z; the fraction is dropped, leaving 08:00:00Z.
        QCOMPARE(conFraccion->origen->publicada, utc(QStringLiteral("2026-12-14T08:00:00Z")));
        // Reading what json() produces gives the same schedule again, so the dropped fraction
        // stays dropped.
        QCOMPARE(Programacion::leer(conFraccion->json(), nullptr), conFraccion);

        // No zone: the computer's own; an empty schedule is a schedule.
        const auto vacia = Programacion::leer(QByteArray("{}"), &errores);
        QVERIFY(vacia);
        // With no "zona" the schedule falls back to the system time zone, and json() then leaves
        // the field out instead of writing that zone's name.
        QCOMPARE(vacia->zonaHoraria(), QTimeZone::systemTimeZone());
        QVERIFY(!vacia->json().contains(QStringLiteral("zona")));
        QVERIFY(!vacia->json().contains(QStringLiteral("origen")));
    }

    // Windows that touch without overlapping, the same hours on other days, a midnight crossing
    // followed by the next day's window.
    void aceptadas_data()
    {
        QTest::addColumn<QByteArray>("json");
        // End times are exclusive: a window closing at 09:00 and one opening at 09:00 only touch.
        QTest::newRow("seguidas") << unCartel(ventana("1", "08:00", "09:00") + "," +
                                              ventana("1", "09:00", "10:00"));
        QTest::newRow("otros días") << unCartel(ventana("1, 3", "08:00", "09:00") + "," +
                                                ventana("2, 4", "08:00", "09:00"));
        // Monday 22:00 to 02:00 runs until Tuesday 02:00, where Tuesday's window starts, so they
        // touch without overlapping.
        QTest::newRow("tras medianoche")
            << unCartel(ventana("1", "22:00", "02:00") + "," + ventana("2", "02:00", "04:00"));
        // Sunday 23:00 to 01:00 wraps into the Monday of the next week and meets Monday's window
        // at 01:00.
        QTest::newRow("domingo a lunes")
            << unCartel(ventana("7", "23:00", "01:00") + "," + ventana("1", "01:00", "02:00"));
        // An empty default is allowed; the sign then shows nothing outside its windows.
        QTest::newRow("sin predeterminado") << unCartel(ventana("1", "08:00", "09:00"), "");
    }
    void aceptadas()
    {
        // Each row must be accepted; if not, the failure message lists every reason leer gave.
        QFETCH(QByteArray, json);
        QStringList errores;
        QVERIFY2(Programacion::leer(json, &errores), qPrintable(errores.join(QLatin1Char('\n'))));
    }

    // Every reason of a refused file, in order.
    void rechazos_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QStringList>("errores");
        // Each row pairs a file with the exact list of reasons expected, in order.
        const auto fila = [](const char *nombre, const QByteArray &json, QStringList errores) {
            QTest::newRow(nombre) << json << errores;
        };
        // An empty list marks the one row whose reason comes from the JSON parser. rechazos checks
        // only its prefix.
        fila("no es JSON", "{\"carteles\": [", {});
        fila("lista", "[]", {QStringLiteral("Debe ser un objeto JSON.")});
        fila("campo desconocido", R"({"carteles": [], "horario": 1})",
             {QStringLiteral("Campo desconocido: \"horario\".")});
        fila("zona que no existe", R"({"zona": "Europa/Lugano"})",
             {QStringLiteral("La zona horaria \"Europa/Lugano\" no existe.")});
        fila("zona no texto", R"({"zona": 1})",
             {QStringLiteral("\"zona\" debe ser el nombre de una zona horaria "
                             "(\"Europe/Madrid\").")});
        fila("carteles no lista", R"({"carteles": {}})",
             {QStringLiteral("\"carteles\" debe ser una lista.")});
        fila("cartel no objeto", R"({"carteles": [3]})",
             {QStringLiteral("Cartel 1: debe ser un objeto.")});
        // The port must be an integer from 1 to 255; 0 and the string "3" both fail. Signs without
        // a valid port are named by their position, counted from 1.
        fila("puerto 0 y puerto texto", R"({"carteles": [{"puerto": 0}, {"puerto": "3"}]})",
             {QStringLiteral("Cartel 1: \"puerto\" debe ser un número de 1 a 255."),
              QStringLiteral("Cartel 2: \"puerto\" debe ser un número de 1 a 255.")});
        fila("puerto 256 y 2.5", R"({"carteles": [{"puerto": 256}, {"puerto": 2.5}]})",
             {QStringLiteral("Cartel 1: \"puerto\" debe ser un número de 1 a 255."),
              QStringLiteral("Cartel 2: \"puerto\" debe ser un número de 1 a 255.")});
        // A repeated port gives one reason, not one for each copy.
        fila("puerto dos veces", R"({"carteles": [{"puerto": 3}, {"puerto": 3}]})",
             {QStringLiteral("El COM3 está dos veces.")});
        fila("campo del cartel", R"({"carteles": [{"puerto": 3, "mensaje": "a.fmg"}]})",
             {QStringLiteral("COM3: campo desconocido: \"mensaje\".")});
        fila("ventanas no lista", R"({"carteles": [{"puerto": 3, "ventanas": 1}]})",
             {QStringLiteral("COM3: \"ventanas\" debe ser una lista.")});
        // Windows are counted from 1 within their sign, so the bad "25:00" is reported for window
        // 2.
        fila("fin", unCartel(ventana("1", "08:00", "09:00") + "," + ventana("2", "08:00", "25:00")),
             {QStringLiteral("COM3, ventana 2: \"fin\" debe ser HH:MM.")});
        // Both bad times of one window are reported, "inicio" before "fin".
        fila("inicio y fin", unCartel(ventana("1", "8:00", "")),
             {QStringLiteral("COM3, ventana 1: \"inicio\" debe ser HH:MM."),
              QStringLiteral("COM3, ventana 1: \"fin\" debe ser HH:MM.")});
        fila("misma hora", unCartel(ventana("1", "08:00", "08:00")),
             {QStringLiteral("COM3, ventana 1: empieza y termina a la misma hora.")});
        fila("sin días", unCartel(ventana("", "08:00", "09:00")),
             {QStringLiteral("COM3, ventana 1: no tiene días.")});
        fila("día 8", unCartel(ventana("1, 8", "08:00", "09:00")),
             {QStringLiteral("COM3, ventana 1: \"dias\" debe ser una lista de días de 1 (lunes) "
                             "a 7 (domingo).")});
        fila("día dos veces", unCartel(ventana("2, 2", "08:00", "09:00")),
             {QStringLiteral("COM3, ventana 1: el día 2 está dos veces.")});
        fila("campo de la ventana",
             unCartel(R"({"dias": [1], "inicio": "08:00", "fin": "09:00", "mensaje": "a.fmg",
                          "color": 1})"),
             {QStringLiteral("COM3, ventana 1: campo desconocido: \"color\".")});
        // Checking goes on after a bad port. The window's reason is then labelled "Cartel 1,
        // ventana 1", because there is no port to call it COM3.
        fila("ventana de un cartel sin puerto",
             R"({"carteles": [{"ventanas": [{"dias": [1], "inicio": "08:00", "fin": "08:00",
                                             "mensaje": "a.fmg"}]}]})",
             {QStringLiteral("Cartel 1: \"puerto\" debe ser un número de 1 a 255."),
              QStringLiteral("Cartel 1, ventana 1: empieza y termina a la misma hora.")});
        fila("mensaje en otra carpeta", unCartel(ventana("1", "08:00", "09:00", "../a.fmg")),
             {QStringLiteral("COM3, ventana 1: el mensaje \"../a.fmg\" no sirve: debe ser un "
                             "nombre de archivo, sin carpetas.")});
        fila("mensaje que no es .fmg", unCartel(ventana("1", "08:00", "09:00", "a.txt")),
             {QStringLiteral("COM3, ventana 1: el mensaje \"a.txt\" no sirve: debe ser un "
                             "archivo de mensaje (.fmg).")});
        fila("sin mensaje", unCartel(R"({"dias": [1], "inicio": "08:00", "fin": "09:00"})"),
             {QStringLiteral("COM3, ventana 1: \"mensaje\" debe ser el nombre de un mensaje "
                             "(.fmg).")});
        // The default is checked by the same name rules as window messages, so a leading dot is
        // refused.
        fila("predeterminado oculto", unCartel("", ".a.fmg"),
             {QStringLiteral("COM3: el mensaje predeterminado \".a.fmg\" no sirve: no puede "
                             "empezar con un punto.")});
        // "origen" needs both fields; one alone is refused with a single reason.
        fila("origen", R"({"origen": {"tienda": "centro"}})",
             {QStringLiteral("\"origen\" debe tener \"tienda\" (un texto) y \"publicada\" (una "
                             "fecha ISO 8601).")});

        // Overlaps, over the week: the days and the span they share.
        fila("solape",
             unCartel(ventana("1", "07:00", "09:00") + "," + ventana("1", "08:00", "10:00")),
             {QStringLiteral("Las ventanas 1 y 2 del COM3 se solapan el lunes de 08:00 a 09:00.")});
        fila("una dentro de otra",
             unCartel(ventana("3", "07:00", "12:00") + "," + ventana("3", "08:00", "09:00")),
             {QStringLiteral(
                 "Las ventanas 1 y 2 del COM3 se solapan el miércoles de 08:00 a 09:00.")});
        // The shared days are 2 and 5 (Tuesday and Friday), listed together. The shared span is
        // max(07:00, 08:30) to min(09:00, 10:00), that is 08:30 to 09:00.
        fila("varios días",
             unCartel(ventana("1, 2, 5", "07:00", "09:00") + "," +
                      ventana("2, 5, 6", "08:30", "10:00")),
             {QStringLiteral("Las ventanas 1 y 2 del COM3 se solapan el martes y el viernes de "
                             "08:30 a 09:00.")});
        // Monday 22:00–02:00 reaches into Tuesday, where it meets Tuesday 01:00–03:00. The
        // overlap, 01:00 to 02:00, is named by the day it falls on.
        fila(
            "tras medianoche",
            unCartel(ventana("1", "22:00", "02:00") + "," + ventana("2", "01:00", "03:00")),
            {QStringLiteral("Las ventanas 1 y 2 del COM3 se solapan el martes de 01:00 a 02:00.")});
        // Window 2 runs from Sunday 23:00 over the week's wrap to Monday 00:30, and so overlaps
        // window 3 (Monday 00:15–01:00) from 00:15 to 00:30. Window 1 is not involved.
        fila("domingo a lunes",
             unCartel(ventana("1", "06:00", "08:00") + "," + ventana("7", "23:00", "00:30") + "," +
                      ventana("1", "00:15", "01:00")),
             {QStringLiteral("Las ventanas 2 y 3 del COM3 se solapan el lunes de 00:15 a 00:30.")});
        // Both windows start on Saturday, so the overlap is named Saturday even though it runs to
        // 01:00 on Sunday.
        fila(
            "ambas cruzan medianoche",
            unCartel(ventana("6", "23:00", "03:00") + "," + ventana("6", "23:30", "01:00")),
            {QStringLiteral("Las ventanas 1 y 2 del COM3 se solapan el sábado de 23:30 a 01:00.")});
        // Every pair that overlaps is reported, in the order (1,2), (1,3), (2,3).
        fila(
            "tres ventanas",
            unCartel(ventana("4", "10:00", "12:00") + "," + ventana("4", "11:00", "13:00") + "," +
                     ventana("4", "11:30", "14:00")),
            {QStringLiteral("Las ventanas 1 y 2 del COM3 se solapan el jueves de 11:00 a 12:00."),
             QStringLiteral("Las ventanas 1 y 3 del COM3 se solapan el jueves de 11:30 a 12:00."),
             QStringLiteral("Las ventanas 2 y 3 del COM3 se solapan el jueves de 11:30 a 13:00.")});

        // Several faults at once: every one.
        fila("varios",
             R"({"zona": "Marte/Olimpo", "carteles": [
                   {"puerto": 3, "ventanas": [{"dias": [1], "inicio": "08:00", "fin": "09:00",
                                               "mensaje": "a/b.fmg"}]},
                   {"puerto": 3}], "x": 1})",
             {QStringLiteral("Campo desconocido: \"x\"."),
              QStringLiteral("La zona horaria \"Marte/Olimpo\" no existe."),
              QStringLiteral("COM3, ventana 1: el mensaje \"a/b.fmg\" no sirve: debe ser un nombre "
                             "de archivo, sin carpetas."),
              QStringLiteral("El COM3 está dos veces.")});
    }
    void rechazos()
    {
        QFETCH(QByteArray, json);
        QFETCH(QStringList, errores);
        QStringList dados;
        // A refused file gives no schedule, and `dados` receives its reasons.
        QVERIFY(!Programacion::leer(json, &dados));
        if (errores.isEmpty()) {
            // A file that is not JSON: one reason, which says so.
            QCOMPARE(dados.size(), 1);
            QVERIFY2(dados.first().startsWith(QStringLiteral("No es JSON: ")),
                     qPrintable(dados.first()));
        } else {
            QCOMPARE(dados, errores);
        }
    }

    // Wall-clock times in fixed zones, daylight saving both ways.
    void instanteLocal_data()
    {
        QTest::addColumn<QByteArray>("zona");
        QTest::addColumn<QDate>("dia");
        QTest::addColumn<QTime>("hora");
        QTest::addColumn<QDateTime>("instante");
        const auto fila = [](const char *nombre, const char *zona, QDate dia, QTime hora,
                             const char *instante) {
            QTest::newRow(nombre) << QByteArray(zona) << dia << hora << utc(instante);
        };
        // In Europe/Madrid these Sundays are when clocks go forward at 02:00 (to 03:00) and back
        // at 03:00 (to 02:00).
        const QDate primavera(2026, 3, 29);
        const QDate otono(2026, 10, 25);
        fila("invierno", "Europe/Madrid", QDate(2026, 1, 5), QTime(7, 0), "2026-01-05T06:00:00Z");
        fila("verano", "Europe/Madrid", QDate(2026, 7, 1), QTime(7, 0), "2026-07-01T05:00:00Z");
        fila("antes del salto", "Europe/Madrid", primavera, QTime(1, 59), "2026-03-29T00:59:00Z");
        // Every wall time from 02:00 to 03:00 on the spring day maps to 01:00Z, the instant the
        // clocks jump. A time that does not exist is moved to the first instant after the gap.
        fila("al empezar el salto", "Europe/Madrid", primavera, QTime(2, 0),
             "2026-03-29T01:00:00Z");
        fila("dentro del salto", "Europe/Madrid", primavera, QTime(2, 30), "2026-03-29T01:00:00Z");
        fila("tras el salto", "Europe/Madrid", primavera, QTime(3, 0), "2026-03-29T01:00:00Z");
        // 02:30 happens twice on the autumn day; the first pass, at +02:00, is taken: 00:30Z
        // rather than 01:30Z.
        fila("hora repetida", "Europe/Madrid", otono, QTime(2, 30), "2026-10-25T00:30:00Z");
        // 01:59 at +02:00 is 23:59Z on the day before.
        fila("antes de repetir", "Europe/Madrid", otono, QTime(1, 59), "2026-10-24T23:59:00Z");
        // 03:00 after the change is at +01:00, so 02:00Z.
        fila("tras repetir", "Europe/Madrid", otono, QTime(3, 0), "2026-10-25T02:00:00Z");
        // 02:30 is skipped on this New York day, so it maps to the first instant after the gap,
        // 03:00 at -04:00, which is 07:00Z.
        fila("Nueva York salta", "America/New_York", QDate(2026, 3, 8), QTime(2, 30),
             "2026-03-08T07:00:00Z");
        // The repeated 01:30 takes its first pass, at -04:00: 05:30Z.
        fila("Nueva York repite", "America/New_York", QDate(2026, 11, 1), QTime(1, 30),
             "2026-11-01T05:30:00Z");
        // A zone with no change: 02:30 at +09:00 is 17:30Z the day before.
        fila("sin cambio de hora", "Asia/Tokyo", primavera, QTime(2, 30), "2026-03-28T17:30:00Z");
        // The gap here is half an hour: 02:15 does not exist, and the expected 15:30Z is 02:30 at
        // +11:00 on the day before.
        fila("media hora", "Australia/Lord_Howe", QDate(2026, 10, 4), QTime(2, 15),
             "2026-10-03T15:30:00Z");
    }
    void instanteLocal()
    {
        QFETCH(QByteArray, zona);
        QFETCH(QDate, dia);
        QFETCH(QTime, hora);
        QFETCH(QDateTime, instante);
        const QTimeZone z(zona);
        QVERIFY(z.isValid());
        // instanteLocal turns a wall-clock date and time in `z` into an instant, always returned
        // in UTC.
        const QDateTime dado = servidor::instanteLocal(dia, hora, z);
        QCOMPARE(dado, instante);
        QCOMPARE(dado.timeSpec(), Qt::UTC);
    }

    // The stretch at chosen instants in a zone without daylight saving, 9 h ahead of UTC, so
    // that a day mistaken between local time and UTC shows. 2026-12-14 is a Monday.
    void tramoEn_data()
    {
        // Every time column is a wall-clock time in Tokyo. `ventana` is the index of the open
        // window, or -1 for the default.
        QTest::addColumn<QString>("en");
        QTest::addColumn<QString>("desde");
        QTest::addColumn<QString>("hasta");
        QTest::addColumn<QString>("mensaje");
        QTest::addColumn<int>("ventana");
        QTest::newRow("dentro") << "2026-12-14T08:00"
                                << "2026-12-14T07:00"
                                << "2026-12-14T11:00"
                                << "desayuno.fmg" << 0;
        QTest::newRow("al abrir") << "2026-12-14T07:00"
                                  << "2026-12-14T07:00"
                                  << "2026-12-14T11:00"
                                  << "desayuno.fmg" << 0;
        // The closing minute belongs to the next stretch. The default then runs to the next
        // opening, Tuesday 07:00.
        QTest::newRow("al cerrar") << "2026-12-14T11:00"
                                   << "2026-12-14T11:00"
                                   << "2026-12-15T07:00"
                                   << "cierre.fmg" << -1;
        // Monday 03:00 is in the default that began at 01:00, when Sunday night's window closed.
        QTest::newRow("fuera") << "2026-12-14T03:00"
                               << "2026-12-14T01:00"
                               << "2026-12-14T07:00"
                               << "cierre.fmg" << -1;
        // No window on Friday evening, so the default runs from Friday's 11:00 close to Saturday's
        // 22:00 opening.
        QTest::newRow("viernes a sábado") << "2026-12-18T20:00"
                                          << "2026-12-18T11:00"
                                          << "2026-12-19T22:00"
                                          << "cierre.fmg" << -1;
        QTest::newRow("sábado noche") << "2026-12-19T23:30"
                                      << "2026-12-19T22:00"
                                      << "2026-12-20T02:00"
                                      << "noche.fmg" << 1;
        // 01:59 on Sunday is still inside Saturday's window, which closes at 02:00.
        QTest::newRow("pasada medianoche") << "2026-12-20T01:59"
                                           << "2026-12-19T22:00"
                                           << "2026-12-20T02:00"
                                           << "noche.fmg" << 1;
        QTest::newRow("domingo") << "2026-12-20T12:00"
                                 << "2026-12-20T02:00"
                                 << "2026-12-20T23:00"
                                 << "cierre.fmg" << -1;
        // Sunday's 23:00 window runs into Monday 21 December, the start of the next week.
        QTest::newRow("domingo a lunes") << "2026-12-21T00:30"
                                         << "2026-12-20T23:00"
                                         << "2026-12-21T01:00"
                                         << "tarde.fmg" << 2;
        QTest::newRow("lunes temprano") << "2026-12-21T06:59"
                                        << "2026-12-21T01:00"
                                        << "2026-12-21T07:00"
                                        << "cierre.fmg" << -1;
    }
    void tramoEn()
    {
        QFETCH(QString, en);
        QFETCH(QString, desde);
        QFETCH(QString, hasta);
        QFETCH(QString, mensaje);
        QFETCH(int, ventana);
        const QTimeZone tokio("Asia/Tokyo");
        // Weekdays 07:00–11:00, Saturday 22:00–02:00 and Sunday 23:00–01:00. The indices 0, 1 and
        // 2 follow this order.
        const ProgramaCartel c =
            cartel(unCartel(::ventana("1, 2, 3, 4, 5", "07:00", "11:00", "desayuno.fmg") + "," +
                            ::ventana("6", "22:00", "02:00", "noche.fmg") + "," +
                            ::ventana("7", "23:00", "01:00", "tarde.fmg")));
        QCOMPARE(c.ventanas.size(), 3);
        // Given the sign, the zone and an instant, tramoEn returns the stretch containing that
        // instant, with its message and window index.
        const Tramo t = servidor::tramoEn(c, tokio, local(en, tokio));
        QCOMPARE(t, (Tramo{local(desde, tokio), local(hasta, tokio), mensaje, ventana}));
        // Bounds come back in UTC, not in the sign's zone.
        QCOMPARE(t.desde.timeSpec(), Qt::UTC);
    }

    // A sign without windows shows its default for ever; one without a default shows nothing
    // outside its windows.
    void sinVentanas()
    {
        const QTimeZone tokio("Asia/Tokyo");
        const QDateTime t = utc(QStringLiteral("2026-12-14T08:00:00Z"));
        const ProgramaCartel solo = cartel(unCartel(""));
        // A sign with no windows has a stretch with null bounds on both sides (no start, no end),
        // the default message and index -1.
        QCOMPARE(servidor::tramoEn(solo, tokio, t),
                 (Tramo{{}, {}, QStringLiteral("cierre.fmg"), -1}));
        // For any range, tramosEntre gives that single unbounded stretch.
        QCOMPARE(servidor::tramosEntre(solo, tokio, t, t.addDays(7)),
                 QList<Tramo>({Tramo{{}, {}, QStringLiteral("cierre.fmg"), -1}}));
        // With no default, the stretch outside a Monday-only window carries a null message and
        // runs a whole week, from Monday 11:00 to the next Monday 07:00.
        const ProgramaCartel vacio = cartel(unCartel(::ventana("1", "07:00", "11:00"), ""));
        const Tramo fuera = servidor::tramoEn(vacio, tokio, local("2026-12-14T12:00", tokio));
        // A window that exists in Madrid time on each of these days, plus a Sunday noon window
        // that splits Sunday's default.
        QCOMPARE(fuera, (Tramo{local("2026-12-14T11:00", tokio), local("2026-12-21T07:00", tokio),
                               QString(), -1}));
    }

    // The stretches of the weeks daylight saving starts and ends: each follows the one before,
    // a window in the skipped hour opens once at its first minute, one in the repeated hour
    // opens once.
    void tramosEntreCambiosDeHora()
    {
        const QTimeZone madrid("Europe/Madrid");
        const ProgramaCartel c =
            cartel(unCartel(::ventana("1, 2, 3, 4, 5, 6, 7", "02:30", "04:00", "madrugada.fmg") +
                            "," + ::ventana("7", "12:00", "13:00", "m.fmg")));
        // Spring: on Sunday 29 March, 02:30 does not exist, so the daily window opens at 01:00Z
        // (03:00 CEST) and closes at 04:00 CEST (02:00Z), lasting one hour. The list starts at
        // 03:00Z on the 28th, before the range, because the first stretch contains the range's
        // start. It also ends past the range, at 00:30Z on the 31st.
        QCOMPARE(c.ventanas.size(), 2);
        const QString d = QStringLiteral("cierre.fmg");
        const QString n = QStringLiteral("madrugada.fmg");
        const QString m = QStringLiteral("m.fmg");
        // Autumn: the window opens at the first 02:30 (00:30Z) and closes at 04:00 CET (03:00Z),
        // lasting two and a half hours. In the second pass of the repeated hour it is still the
        // same stretch, not a second opening.
        const auto tramo = [](const char *desde, const char *hasta, const QString &mensaje,
                              int ventana) {
            return Tramo{utc(desde), utc(hasta), mensaje, ventana};
        };

        // Spring: 02:00 CET is 03:00 CEST on Sunday 29 March.
        QCOMPARE(servidor::tramosEntre(c, madrid, utc("2026-03-28T12:00:00Z"),
                                       utc("2026-03-30T12:00:00Z")),
                 QList<Tramo>({
                     tramo("2026-03-28T03:00:00Z", "2026-03-29T01:00:00Z", d, -1),
                     tramo("2026-03-29T01:00:00Z", "2026-03-29T02:00:00Z", n, 0),
                     tramo("2026-03-29T02:00:00Z", "2026-03-29T10:00:00Z", d, -1),
                     tramo("2026-03-29T10:00:00Z", "2026-03-29T11:00:00Z", m, 1),
                     tramo("2026-03-29T11:00:00Z", "2026-03-30T00:30:00Z", d, -1),
                     tramo("2026-03-30T00:30:00Z", "2026-03-30T02:00:00Z", n, 0),
                     tramo("2026-03-30T02:00:00Z", "2026-03-31T00:30:00Z", d, -1),
                 }));

        // Autumn: 03:00 CEST is 02:00 CET on Sunday 25 October; 02:30 comes twice.
        QCOMPARE(servidor::tramosEntre(c, madrid, utc("2026-10-24T12:00:00Z"),
                                       utc("2026-10-25T12:00:00Z")),
                 QList<Tramo>({
                     tramo("2026-10-24T02:00:00Z", "2026-10-25T00:30:00Z", d, -1),
                     tramo("2026-10-25T00:30:00Z", "2026-10-25T03:00:00Z", n, 0),
                     tramo("2026-10-25T03:00:00Z", "2026-10-25T11:00:00Z", d, -1),
                     tramo("2026-10-25T11:00:00Z", "2026-10-25T12:00:00Z", m, 1),
                 }));

        // In the repeated hour's second pass the window is still open, once.
        QCOMPARE(servidor::tramoEn(c, madrid, utc("2026-10-25T01:40:00Z")),
                 tramo("2026-10-25T00:30:00Z", "2026-10-25T03:00:00Z", n, 0));
        // A whole week across the change: stretches follow each other without gaps or repeats.
        const QList<Tramo> semana = servidor::tramosEntre(c, madrid, utc("2026-03-26T00:00:00Z"),
                                                          utc("2026-04-02T00:00:00Z"));
        // 17 stretches. Each of the seven days has its window and the following default (14).
        // Sunday's noon window adds itself and splits the default (2). One more is the default
        // that began on Wednesday, before the range.
        QCOMPARE(semana.size(), 7 * 2 + 2 + 1);
        // Each stretch starts where the one before ends: no gaps and no overlaps.
        for (qsizetype i = 1; i < semana.size(); ++i)
            QCOMPARE(semana[i].desde, semana[i - 1].hasta);
        QVERIFY(semana.first().desde <= utc("2026-03-26T00:00:00Z"));
        QVERIFY(semana.last().hasta >= utc("2026-04-02T00:00:00Z"));
        // A range with equal ends gives no stretches at all.
        QVERIFY(servidor::tramosEntre(c, madrid, utc("2026-03-26T00:00:00Z"),
                                      utc("2026-03-26T00:00:00Z"))
                    .isEmpty());

        // A window wholly in the skipped hour, on Sundays only, does not open on 29 March: the
        // default runs two weeks, from the Sunday before to the Sunday after, seen from either
        // end of it.
        const ProgramaCartel hueco = cartel(unCartel(::ventana("7", "02:15", "02:45", "h.fmg")));
        // Sunday 02:15–02:45 does not open on 29 March at all. Unlike 02:30–04:00, it closes
        // before the clocks reach 03:00. The default runs from 02:45 CET on 22 March (01:45Z) to
        // 02:15 CEST on 5 April (00:15Z).
        const Tramo dosSemanas = tramo("2026-03-22T01:45:00Z", "2026-04-05T00:15:00Z", d, -1);
        // At the stretch's first instant and one minute before its end, the same two-week stretch
        // comes back whole.
        QCOMPARE(servidor::tramoEn(hueco, madrid, utc("2026-03-22T01:45:00Z")), dosSemanas);
        QCOMPARE(servidor::tramoEn(hueco, madrid, utc("2026-04-05T00:14:00Z")), dosSemanas);
        // A one-hour range inside it returns the whole stretch, bounds beyond the range included.
        QCOMPARE(servidor::tramosEntre(hueco, madrid, utc("2026-04-04T00:00:00Z"),
                                       utc("2026-04-04T01:00:00Z")),
                 QList<Tramo>({dosSemanas}));
    }

    void rutaMensaje_data()
    {
        // `ruta` is relative to the temporary folder, and empty means no file. "a.fmg" exists both
        // in mensajes/flota and in mensajes, and the flota copy is expected.
        QTest::addColumn<QString>("nombre");
        QTest::addColumn<QString>("ruta");
        QTest::newRow("de la flota") << "a.fmg"
                                     << "mensajes/flota/a.fmg";
        QTest::newRow("de la tienda") << "b.fmg"
                                      << "mensajes/b.fmg";
        // "d.fmg" is a folder, and "x.fmg" exists only above mensajes, so "../x.fmg" must not
        // reach it.
        QTest::newRow("no existe") << "c.fmg"
                                   << "";
        QTest::newRow("carpeta") << "d.fmg"
                                 << "";
        QTest::newRow("vacío") << ""
                               << "";
        QTest::newRow("subir") << "../x.fmg"
                               << "";
        QTest::newRow("con carpeta") << "flota/a.fmg"
                                     << "";
        QTest::newRow("barra invertida") << "flota\\a.fmg"
                                         << "";
        // The files ".e.fmg", ".fmg", "x" and the one with a control character all exist, so their
        // rows fail by the name rules, not because the file is missing.
        QTest::newRow("oculto") << ".e.fmg"
                                << "";
        QTest::newRow("solo extensión") << ".fmg"
                                        << "";
        QTest::newRow("otra extensión") << "x"
                                        << "";
        QTest::newRow("control") << "b\x07.fmg"
                                 << "";
    }
    void rutaMensaje()
    {
        QFETCH(QString, nombre);
        QFETCH(QString, ruta);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QDir raiz(dir.path());
        QVERIFY(raiz.mkpath(QStringLiteral("mensajes/flota")));
        // A folder named like a message, so that only a regular file is accepted.
        QVERIFY(raiz.mkpath(QStringLiteral("mensajes/d.fmg")));
        for (const char *archivo :
             {"mensajes/flota/a.fmg", "mensajes/a.fmg", "mensajes/b.fmg", "x.fmg",
              "mensajes/.e.fmg", "mensajes/.fmg", "mensajes/x", "mensajes/b\x07.fmg"})
            QVERIFY(writeBytes(raiz.filePath(QString::fromUtf8(archivo)), "FMG"));
        // rutaMensaje returns the full path under the given folder, or a null QString.
        QCOMPARE(servidor::rutaMensaje(dir.path(), nombre),
                 ruta.isEmpty() ? QString() : raiz.filePath(ruta));
    }

    void historial()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // The history lives at servidor/historial.jsonl under the given folder. Before any write
        // the file is missing, and reading gives nothing.
        Historial h(dir.path());
        QCOMPARE(h.ruta(), QDir(dir.path()).filePath(QStringLiteral("servidor/historial.jsonl")));
        QVERIFY(h.ultimas(10).isEmpty());
        QVERIFY(!h.ultimaDe(3));

        // A failed send with a cause and a named sender, written between two successes on COM3.
        Anotacion fallida = anotacion(5, QStringLiteral("turnero, estilo 1"), 1);
        fallida.desenlace = QStringLiteral("puerto-ocupado");
        fallida.causa = QStringLiteral("El puerto COM5 está ocupado.");
        fallida.quien = QStringLiteral("Teléfono de Ana");
        const QList<Anotacion> escritas{anotacion(3, QStringLiteral("desayuno.fmg"), 0), fallida,
                                        anotacion(3, QStringLiteral("cierre.fmg"), 2)};
        for (const Anotacion &a : escritas) {
            QString error;
            QVERIFY2(h.anotar(a, &error), qPrintable(error));
        }
        // The folder is made readable by its owner alone.
        QCOMPARE(QFileInfo(QFileInfo(h.ruta()).path()).permissions() &
                     (QFileDevice::ReadGroup | QFileDevice::ReadOther),
                 QFileDevice::Permissions());
        // ultimas returns the newest first and at most `n` notes.
        QCOMPARE(h.ultimas(10), QList<Anotacion>({escritas[2], escritas[1], escritas[0]}));
        QCOMPARE(h.ultimas(2), QList<Anotacion>({escritas[2], escritas[1]}));
        // ultimaDe gives the newest note for a port, or nothing for a port never written.
        QCOMPARE(h.ultimaDe(3), std::optional(escritas[2]));
        QCOMPARE(h.ultimaDe(5), std::optional(escritas[1]));
        QVERIFY(!h.ultimaDe(4));

        // One JSON object a line, as another program reads it.
        const QList<QByteArray> lineas = readBytes(h.ruta()).split('\n');
        // Each note ends with '\n', so three notes split into four parts, the last empty.
        QCOMPARE(lineas.size(), 4);
        QVERIFY(lineas.last().isEmpty());
        // Compared as objects, so the order of keys on the line does not matter. "causa" is
        // written only because it is set.
        QCOMPARE(QJsonDocument::fromJson(lineas[1]).object(),
                 QJsonDocument::fromJson(R"({"cuando": "2026-12-14T08:01:07Z",
                     "inicio": "2026-12-14T08:01:00Z", "puerto": 5,
                     "mensaje": "turnero, estilo 1", "desenlace": "puerto-ocupado",
                     "causa": "El puerto COM5 está ocupado.", "quien": "Teléfono de Ana"})")
                     .object());
    }

    // Lines that cannot be read are passed over; a line cut short does not spoil the next.
    void historialDanado()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        Historial h(dir.path());
        const Anotacion primera = anotacion(3, QStringLiteral("a.fmg"), 0);
        QVERIFY(h.anotar(primera));
        QFile f(h.ruta());
        QVERIFY(f.open(QIODevice::Append));
        // Appended in turn: text that is not JSON, an array, an object without "cuando", a blank
        // line, a port given as a string, a message given as a number, and a final line cut off
        // without a newline.
        f.write("no es json\n[1, 2]\n{\"puerto\": 3}\n\n{\"cuando\": \"2026-12-14T09:00:00Z\", "
                "\"puerto\": \"3\"}\n{\"cuando\": \"2026-12-14T09:00:00Z\", \"puerto\": 3, "
                "\"mensaje\": 7}\n{\"cuando\": \"2026-12-14T09:00:00Z\", \"puer");
        f.close();
        const Anotacion ultima = anotacion(3, QStringLiteral("b.fmg"), 5);
        // The test expects the note written after the cut-off fragment to be read back. That note
        // must therefore not be joined onto the fragment.
        QVERIFY(h.anotar(ultima));
        // Only the two complete notes survive, newest first.
        QCOMPARE(h.ultimas(10), QList<Anotacion>({ultima, primera}));
        QCOMPARE(h.ultimaDe(3), std::optional(ultima));
    }

    // Past its limit the file becomes historial.1.jsonl, replacing the one before; both are
    // read, the newest first.
    void historialRotado()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        Historial h(dir.path());
        // The size of one note with its newline. Every note here has the same size: one-digit
        // ports and minutes, and the same message.
        const qint64 largo = QJsonDocument(anotacion(3, QStringLiteral("a.fmg"), 0).json())
                                 .toJson(QJsonDocument::Compact)
                                 .size() +
                             1;
        // The limit holds exactly three notes.
        h.setLimite(largo * 3);
        QList<Anotacion> escritas;
        const auto anotar = [&](int puerto, int i) {
            escritas.prepend(anotacion(puerto, QStringLiteral("a.fmg"), i));
            return h.anotar(escritas.first());
        };
        for (int i = 0; i < 3; ++i)
            QVERIFY(anotar(3, i));
        const QString anterior =
            QDir(dir.path()).filePath(QStringLiteral("servidor/historial.1.jsonl"));
        // Three notes reach the limit without passing it, so nothing has rotated yet.
        QVERIFY(!QFileInfo::exists(anterior));
        // The fourth would pass the limit. The full file becomes historial.1.jsonl, and the new
        // file holds only this note.
        QVERIFY(anotar(4, 3));
        QVERIFY(QFileInfo::exists(anterior));
        QCOMPARE(QFileInfo(h.ruta()).size(), largo);
        // ultimas reads the new file, then the rotated one. `escritas` is built by prepend, so it
        // is newest first too.
        QCOMPARE(h.ultimas(10), escritas);
        // After the port-4 note at minute 3, the newest COM3 note is the one at minute 2.
        QCOMPARE(h.ultimaDe(3), std::optional(escritas[1]));

        // Three more fill the new file, the next rotates again: the first three are gone.
        for (int i = 4; i < 7; ++i)
            QVERIFY(anotar(4, i));
        // Minutes 4 and 5 fill the new file to three notes, and minute 6 rotates again. The old
        // file now holds minutes 3–5, replacing 0–2, and the new one holds minute 6.
        QCOMPARE(h.ultimas(10), escritas.mid(0, 4));
        QVERIFY(!h.ultimaDe(3));
        QCOMPARE(h.ultimaDe(4), std::optional(escritas.first()));
        QVERIFY(QFileInfo(h.ruta()).size() <= largo * 3);
    }

    // A regular file named "servidor" stands where the folder must be created, so writing fails
    // with a message and reading gives nothing.
    void historialSinLugar()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QVERIFY(writeBytes(QDir(dir.path()).filePath(QStringLiteral("servidor")), "x"));
        Historial h(dir.path());
        QString error;
        QVERIFY(!h.anotar(anotacion(3, QStringLiteral("a.fmg"), 0), &error));
        QVERIFY2(error.startsWith(QStringLiteral("No se pudo crear la carpeta ")),
                 qPrintable(error));
        QVERIFY(h.ultimas(5).isEmpty());
    }
};

// The test class is declared in this .cpp, so its moc output is included below. QTEST_GUILESS_MAIN
// runs the tests under a QCoreApplication.
QTEST_GUILESS_MAIN(TestProgramacion)
#include "test_programacion.moc"
