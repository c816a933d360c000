#include "cli/Ordenes.h"

#include "cli/Ayuda.h"
#include "cli/Entorno.h"
#include "cli/LineaDeOrden.h"
#include "cli/Pantalla.h"
#include "cli/Tanda.h"

#include <utility>

namespace cli
{

namespace
{

Entorno g_entorno;

// The help of the program or of a command: "ayuda" takes no options, only a command's name.
int ordenAyuda(const QStringList &argumentos)
{
    if (argumentos.isEmpty()) {
        escribir(entorno().salida, ayudaGeneral());
        return Bien;
    }
    const QString texto = ayudaOrden(argumentos.first());
    if (texto.isEmpty() || argumentos.size() > 1)
        return errorDeUso(QString(), QStringLiteral("no hay ayuda de \"%1\": las órdenes son %2.")
                                         .arg(argumentos.join(QLatin1Char(' ')),
                                              ordenes().join(QStringLiteral(", "))));
    escribir(entorno().salida, texto);
    return Bien;
}

// The help and the version end the program as soon as they come, whatever follows them; the
// first word that is not an option is the command, which reads the rest of the line.
int ejecutarLinea(const QStringList &argumentos)
{
    // Options before the command: the working folder, the help, the version.
    QStringList globales;
    qsizetype i = 0;
    for (; i < argumentos.size() && argumentos[i].startsWith(QLatin1Char('-')); ++i) {
        const QString &a = argumentos[i];
        if (a == QLatin1String("-h") || a == QLatin1String("--help")) {
            escribir(entorno().salida, ayudaGeneral());
            return Bien;
        }
        if (a == QLatin1String("-V") || a == QLatin1String("--version")) {
            escribir(entorno().salida, textoVersion() + QLatin1Char('\n'));
            return Bien;
        }
        if (a == QLatin1String("--carpeta") && i + 1 < argumentos.size()) {
            globales << a << argumentos[++i];
        } else if (a.startsWith(QLatin1String("--carpeta="))) {
            globales << a;
        } else if (a == QLatin1String("--carpeta")) {
            return errorDeUso(QString(), QStringLiteral("falta el valor de --carpeta"));
        } else {
            return errorDeUso(QString(), QStringLiteral("opción desconocida: %1").arg(a));
        }
    }
    if (i >= argumentos.size()) {
        error(QStringLiteral("falta la orden: %1.").arg(ordenes().join(QStringLiteral(", "))));
        escribir(entorno().errores, QStringLiteral("Vea «cartel --help».\n"));
        return Invalido;
    }
    const QString orden = argumentos[i];
    // The folder given before the command counts as given to it.
    const QStringList resto = globales + argumentos.mid(i + 1);
    if (orden == QLatin1String("grabar"))
        return ordenGrabar(resto);
    if (orden == QLatin1String("turnero"))
        return ordenTurnero(resto);
    if (orden == QLatin1String("puertos"))
        return ordenPuertos(resto);
    if (orden == QLatin1String("contar"))
        return ordenContar(resto);
    if (orden == QLatin1String("imagen"))
        return ordenImagen(resto);
    if (orden == QLatin1String("importar"))
        return ordenImportar(resto);
    if (orden == QLatin1String("servir"))
        return ordenServir(resto);
    if (orden == QLatin1String("dispositivos"))
        return ordenDispositivos(resto);
    if (orden == QLatin1String("programacion"))
        return ordenProgramacion(resto);
    if (orden == QLatin1String("publicar"))
        return ordenPublicar(resto);
    if (orden == QLatin1String("flota"))
        return ordenFlota(resto);
    if (orden == QLatin1String("ayuda"))
        return ordenAyuda(argumentos.mid(i + 1));
    return errorDeUso(QString(), QStringLiteral("orden desconocida: \"%1\"; las órdenes son %2.")
                                     .arg(orden, ordenes().join(QStringLiteral(", "))));
}

} // namespace

const Entorno &entorno()
{
    return g_entorno;
}

int ejecutar(const QStringList &argumentos, const Entorno &dado)
{
    const Entorno anterior = std::exchange(g_entorno, dado);
    const int estado = ejecutarLinea(argumentos);
    g_entorno = anterior;
    return estado;
}

} // namespace cli
