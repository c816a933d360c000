// flota: the boxes of a fleet as the broker keeps them (their retained estado and signs), one
// line per sign.

#include "cli/Broker.h"
#include "cli/Entorno.h"
#include "cli/Flota.h"
#include "cli/LineaDeOrden.h"
#include "cli/Ordenes.h"
#include "cli/Pantalla.h"
#include "cli/Tanda.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>

namespace cli
{

namespace
{

const QString kEspera = QStringLiteral("espera");
constexpr int EsperaPorOmision = 30;

// Tienda holds what is gathered for one store from the broker's messages while the session runs.
struct Tienda {
    QString estado;                  ///< "en línea", "fuera de línea"; empty when not known
    QMap<int, QJsonObject> carteles; ///< by COM number, as the box publishes each
};

// "2026-12-14T07:00" as a person reads it.
QString hora(const QString &local)
{
    // Every 'T' is replaced, so "2026-12-14T07:00" becomes "2026-12-14 07:00".
    QString t = local;
    return t.replace(QLatin1Char('T'), QLatin1Char(' '));
}

// One sign's row: the sign, what it shows, since when, its last outcome.
QStringList fila(int puerto, const QJsonObject &c)
{
    // A missing key yields an empty object, so each value read from it below is empty rather than
    // failing.
    const QJsonObject muestra = c.value(QStringLiteral("muestra")).toObject();
    const QJsonObject ultima = c.value(QStringLiteral("ultima")).toObject();
    const QJsonObject reintento = c.value(QStringLiteral("reintento")).toObject();
    QString desenlace = ultima.value(QStringLiteral("desenlace")).toString();
    const QString causa = ultima.value(QStringLiteral("causa")).toString();
    // The outcome text is built in steps. An outcome D with cause C and a retry at time H reads
    // "D: C (reintento H)". Recording adds "; grabando", or just "grabando" when nothing came
    // before.
    if (!causa.isEmpty())
        desenlace += QStringLiteral(": ") + causa;
    if (!reintento.isEmpty())
        desenlace += QStringLiteral(" (reintento %1)")
                         .arg(hora(reintento.value(QStringLiteral("cuandoLocal")).toString()));
    if (c.value(QStringLiteral("grabando")).toBool())
        desenlace +=
            desenlace.isEmpty() ? QStringLiteral("grabando") : QStringLiteral("; grabando");
    const QString mensaje = muestra.value(QStringLiteral("mensaje")).toString();
    // A sign with no message shows "-" in both the message and since columns, and an empty outcome
    // shows "-", so no cell is empty.
    return {QStringLiteral("COM%1").arg(puerto), mensaje.isEmpty() ? QStringLiteral("-") : mensaje,
            mensaje.isEmpty() ? QStringLiteral("-")
                              : hora(muestra.value(QStringLiteral("desdeLocal")).toString()),
            desenlace.isEmpty() ? QStringLiteral("-") : desenlace};
}

// The rows, their columns aligned; the last column is left as it is.
QString tabla(const QList<QStringList> &filas)
{
    // Widths are kept only for columns that are not last in their row. Rows differ in length: a
    // store without signs has three cells.
    QList<qsizetype> anchos;
    for (const QStringList &f : filas)
        for (qsizetype i = 0; i + 1 < f.size(); ++i) {
            if (anchos.size() <= i)
                anchos << 0;
            anchos[i] = std::max(anchos[i], f[i].size());
        }
    QString texto;
    for (const QStringList &f : filas) {
        QString linea;
        for (qsizetype i = 0; i < f.size(); ++i)
            linea += i + 1 < f.size() ? f[i].leftJustified(anchos[i] + 2) : f[i];
        texto += linea.trimmed() + QLatin1Char('\n');
    }
    return texto;
}

} // namespace

int ordenFlota(const QStringList &argumentos)
{
    // The command takes the broker's options plus --espera S, the seconds to wait.
    LineaDeOrden linea(QStringLiteral("flota"),
                       opcionesDeBroker() + QList<QCommandLineOption>{QCommandLineOption(
                                                kEspera, QString(), QStringLiteral("S"))});
    if (const auto fin = linea.leer(argumentos))
        return *fin;
    // The command takes no positional argument; the first one given is named in the error.
    if (!linea.posicionales().isEmpty())
        return linea.errorDeUso(
            QStringLiteral("argumento de más: \"%1\".").arg(linea.posicionales().first()));
    const auto espera = linea.numero(kEspera, 1, 3600, EsperaPorOmision);
    if (!espera)
        return Invalido;
    const auto opciones = leerBroker(linea, QStringLiteral("flota"));
    if (!opciones)
        return Invalido;

    SesionBroker sesion(*opciones, *espera);
    QMap<QString, Tienda> tiendas;
    // Messages fill tiendas as they come. The store is taken from the topic, and a topic whose
    // store motivoTienda objects to is ignored.
    QObject::connect(&sesion.cliente(), &servidor::ClienteMqtt::mensaje, &sesion,
                     [&](const QString &tema, const QByteArray &carga) {
                         const QString de = tiendaDelTema(tema);
                         if (!motivoTienda(de).isEmpty())
                             return;
                         const QStringList partes = tema.split(QLatin1Char('/'));
                         // "cartel/<store>/estado" stores the payload as UTF-8 text.
                         // "cartel/<store>/carteles/<n>" stores a JSON object under n. A
                         // non-numeric n or an empty or unparsable object is skipped, and a later
                         // message replaces an earlier one.
                         if (partes.size() == 3 && partes[2] == QLatin1String("estado")) {
                             tiendas[de].estado = QString::fromUtf8(carga);
                         } else if (partes.size() == 4 && partes[2] == QLatin1String("carteles")) {
                             bool ok = false;
                             const int n = partes[3].toInt(&ok);
                             const QJsonObject c = QJsonDocument::fromJson(carga).object();
                             if (ok && !c.isEmpty())
                                 tiendas[de].carteles[n] = c;
                         }
                     });
    const auto listar = [&] {
        if (tiendas.isEmpty()) {
            escribir(entorno().salida, QStringLiteral("No hay tiendas en el broker: ninguna caja "
                                                      "de «cartel servir --mqtt» se conectó.\n"));
            return;
        }
        QList<QStringList> filas{{QStringLiteral("TIENDA"), QStringLiteral("ESTADO"),
                                  QStringLiteral("CARTEL"), QStringLiteral("MUESTRA"),
                                  QStringLiteral("DESDE"), QStringLiteral("ÚLTIMA")}};
        // QMap iteration gives stores in name order and signs in COM number order.
        for (auto t = tiendas.cbegin(); t != tiendas.cend(); ++t) {
            const QStringList cabeza{t.key(),
                                     t->estado.isEmpty() ? QStringLiteral("?") : t->estado};
            // A store known only by its estado still gets a row, with "-" for the sign.
            if (t->carteles.isEmpty())
                filas << cabeza + QStringList{QStringLiteral("-")};
            for (auto c = t->carteles.cbegin(); c != t->carteles.cend(); ++c)
                filas << cabeza + fila(c.key(), c.value());
        }
        escribir(entorno().salida, tabla(filas));
    };
    // The first callback subscribes to both patterns; each "+" matches one topic level. It lists
    // only after the retained messages have arrived, then ends with Bien. The second reports that
    // nothing came within esperaS seconds and returns SinBroker.
    return sesion.ejecutar(
        [&] {
            sesion.cliente().suscribir(QStringLiteral("cartel/+/estado"), 1);
            sesion.cliente().suscribir(QStringLiteral("cartel/+/carteles/+"), 1);
            sesion.despuesDeRetenidos([&] {
                listar();
                sesion.terminar(Bien);
            });
        },
        [&] {
            error(QStringLiteral("el broker no devolvió los estados de las tiendas en %1 s.")
                      .arg(sesion.esperaS()));
            return int(SinBroker);
        });
}

} // namespace cli
