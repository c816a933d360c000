#include "cli/LineaDeOrden.h"

#include "cli/Ayuda.h"
#include "cli/Entorno.h"
#include "cli/Pantalla.h"
#include "cli/Tanda.h"
#include "recording/core/Puertos.h"
#include "shared/core/Archivos.h"
#include "shared/core/Numeros.h"

namespace cli
{

namespace
{

const QString kAyuda = QStringLiteral("help");
const QString kCarpeta = QStringLiteral("carpeta");

} // namespace

void error(const QString &texto)
{
    for (const QString &linea : texto.split(QLatin1Char('\n')))
        escribir(entorno().errores, QStringLiteral("cartel: ") + linea + QLatin1Char('\n'));
}

int errorDeUso(const QString &orden, const QString &texto)
{
    error(texto);
    escribir(entorno().errores, orden.isEmpty()
                                    ? QStringLiteral("Vea «cartel --help».\n")
                                    : QStringLiteral("Vea «cartel %1 --help».\n").arg(orden));
    return Invalido;
}

LineaDeOrden::LineaDeOrden(QString orden, const QList<QCommandLineOption> &opciones,
                           QStringList repetibles)
    : m_orden(std::move(orden)),
      m_opciones(opciones +
                 QList<QCommandLineOption>{
                     QCommandLineOption(QStringList{QStringLiteral("h"), kAyuda}),
                     QCommandLineOption(kCarpeta, QString(), QStringLiteral("DIR"))}),
      m_repetibles(std::move(repetibles))
{
    m_parser.addOptions(m_opciones);
}

const QCommandLineOption *LineaDeOrden::buscar(const QString &nombre, bool larga) const
{
    // A one-letter name is written -h, a longer one --name: the parser would take either form
    // of both.
    if ((nombre.size() == 1) == larga)
        return nullptr;
    for (const QCommandLineOption &opcion : m_opciones) {
        if (opcion.names().contains(nombre))
            return &opcion;
    }
    return nullptr;
}

// The first fault of the line, as the program words it; empty when there is none. The parser
// cannot tell it: it takes every dash form of a name (--h, -help, -hh for -h twice), it
// accepts an option given twice, its errors are English, and it names an unknown option
// without its dashes or its value and after every other fault. So the line is walked here
// first, argument by argument as the parser reads it, and the parser then finds it whole.
QString LineaDeOrden::primerError(const QStringList &argumentos) const
{
    QStringList dadas;
    for (qsizetype i = 0; i < argumentos.size(); ++i) {
        const QString &a = argumentos[i];
        if (a == QLatin1String("--"))
            break;
        if (a == QLatin1String("-") || !a.startsWith(QLatin1Char('-')))
            continue;
        const bool larga = a.startsWith(QLatin1String("--"));
        const qsizetype igual = larga ? a.indexOf(QLatin1Char('=')) : -1;
        const QCommandLineOption *opcion =
            buscar(larga ? a.mid(2, igual < 0 ? -1 : igual - 2) : a.mid(1), larga);
        if (!opcion)
            return QStringLiteral("opción desconocida: %1").arg(a);
        const QString nombre = opcion->names().constLast();
        const QString mostrada = QStringLiteral("--") + nombre;
        const bool conValor = !opcion->valueName().isEmpty();
        if (!conValor && igual >= 0)
            return QStringLiteral("la opción %1 no lleva valor").arg(mostrada);
        // The next argument is the value, whatever it looks like (a text may begin with a
        // dash).
        if (conValor && igual < 0 && ++i >= argumentos.size())
            return QStringLiteral("falta el valor de %1").arg(mostrada);
        if (dadas.contains(nombre) && !m_repetibles.contains(nombre))
            return QStringLiteral("la opción %1 se dio más de una vez").arg(mostrada);
        dadas << nombre;
    }
    return {};
}

std::optional<int> LineaDeOrden::leer(const QStringList &argumentos)
{
    if (const QString problema = primerError(argumentos); !problema.isEmpty())
        return errorDeUso(problema);
    // The parser skips a program's name first.
    if (!m_parser.parse(QStringList{QStringLiteral("cartel")} + argumentos))
        return errorDeUso(m_parser.errorText()); // a line primerError() let through
    if (tiene(kAyuda)) {
        escribir(entorno().salida, ayudaOrden(m_orden));
        return Bien;
    }
    // A working folder that is not there would leave the ports to the machine's own names.
    if (tiene(kCarpeta) && !shared::esCarpeta(valor(kCarpeta)))
        return errorDeUso(
            QStringLiteral("--carpeta: \"%1\" no es una carpeta.").arg(valor(kCarpeta)));
    return std::nullopt;
}

std::optional<QStringList> LineaDeOrden::posicionales(qsizetype cuantos,
                                                      const QString &faltan) const
{
    const QStringList pos = posicionales();
    if (pos.size() < cuantos)
        errorDeUso(faltan);
    else if (pos.size() > cuantos)
        errorDeUso(QStringLiteral("sobra \"%1\".").arg(pos.at(cuantos)));
    else
        return pos;
    return std::nullopt;
}

Carpeta LineaDeOrden::carpeta() const
{
    return Carpeta(valor(kCarpeta));
}

std::optional<int> LineaDeOrden::numero(const QString &nombre, int minimo, int maximo,
                                        int omision) const
{
    if (!tiene(nombre))
        return omision;
    const QString v = valor(nombre);
    if (const auto n = shared::entero(v, minimo, maximo))
        return int(*n);
    errorDeUso(QStringLiteral("--%1: \"%2\" no es un número de %3 a %4.")
                   .arg(nombre, v, QString::number(minimo), QString::number(maximo)));
    return std::nullopt;
}

std::optional<QList<int>> numerosDePuerto(const LineaDeOrden &linea, const QString &falta)
{
    const QStringList valores = linea.valores(QStringLiteral("puerto"));
    if (valores.isEmpty()) {
        linea.errorDeUso(falta);
        return std::nullopt;
    }
    QList<int> puertos;
    for (const QString &v : valores) {
        const auto n = shared::entero(v, recording::MinPort, recording::MaxPort);
        if (!n) {
            linea.errorDeUso(
                QStringLiteral("--puerto: \"%1\" no es un número de puerto (de %2 a %3).")
                    .arg(v, QString::number(recording::MinPort),
                         QString::number(recording::MaxPort)));
            return std::nullopt;
        }
        if (puertos.contains(int(*n))) {
            linea.errorDeUso(QStringLiteral("--puerto %1 se dio dos veces.").arg(*n));
            return std::nullopt;
        }
        puertos << int(*n);
    }
    return puertos;
}

} // namespace cli
