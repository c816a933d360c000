// dispositivos: the devices paired with the server of `cartel servir`, kept in the working
// folder's servidor/ files, and the codes that pair new ones. A server running on the same
// folder sees each change at once.

#include "cli/Entorno.h"
#include "cli/LineaDeOrden.h"
#include "cli/Ordenes.h"
#include "cli/Pantalla.h"
#include "cli/Tanda.h"
#include "servidor/core/Dispositivos.h"
#include "servidor/core/Escucha.h"
#include "servidor/core/Qr.h"

namespace cli
{

namespace
{

using servidor::Dispositivos;

// The --rol option takes a value (ROL), which servidor::leerRol reads.
const QString kRol = QStringLiteral("rol");

// The exit status of a change the devices refused: a rule (1) or the line or the files (2).
int estadoDeRechazo(const Dispositivos::Cambio &c)
{
    error(c.error);
    // Status 409 alone counts as a broken rule; every other refused change is reported as
    // Invalido.
    return c.estado == 409 ? Mal : Invalido;
}

int listar(Dispositivos &dispositivos)
{
    // The files are loaded first. When loading fails, only its error is printed and nothing is
    // listed.
    if (const QString e = dispositivos.cargar(); !e.isEmpty()) {
        error(e);
        return Invalido;
    }
    const QList<servidor::Dispositivo> lista = dispositivos.lista();
    if (lista.isEmpty()) {
        escribir(entorno().salida,
                 QStringLiteral("No hay dispositivos emparejados. Use «cartel dispositivos "
                                "emparejar» para emparejar uno.\n"));
        return Bien;
    }
    // Each device gets one line with tab-separated name, role text and last use. Last use is in
    // local time as "yyyy-MM-dd HH:mm", or "nunca" when it is not a valid time.
    for (const servidor::Dispositivo &d : lista) {
        const QString uso =
            d.ultimoUso.isValid()
                ? d.ultimoUso.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm"))
                : QStringLiteral("nunca");
        escribir(entorno().salida,
                 QStringList{d.nombre, servidor::textoRol(d.rol), uso}.join(QLatin1Char('\t')) +
                     QLatin1Char('\n'));
    }
    return Bien;
}

int agregar(Dispositivos &dispositivos, const QString &nombre, servidor::Rol rol)
{
    const Dispositivos::Alta alta = dispositivos.agregar(nombre, rol);
    if (!alta.hecho())
        return estadoDeRechazo(alta);
    const servidor::Dispositivo &d = *alta.dispositivo;
    QString texto =
        QStringLiteral("Dispositivo agregado: %1 (%2").arg(d.nombre, servidor::textoRol(d.rol));
    // The role given can differ from the one asked for. When it does, the note goes inside the
    // parentheses, e.g. "(ROLE: no había ningún dueño)."
    if (d.rol != rol)
        texto += QStringLiteral(": no había ningún dueño");
    texto += QStringLiteral(
        ").\nUn programa usa el servidor con este token en el encabezado «Authorization: Bearer "
        "TOKEN»; guárdelo, no se vuelve a mostrar:\n");
    // The token is printed once, as Latin-1 text, after the instructions on how to send it.
    escribir(entorno().salida, texto + QString::fromLatin1(alta.token) + QLatin1Char('\n'));
    return Bien;
}

int quitar(Dispositivos &dispositivos, const QString &nombre)
{
    const Dispositivos::Cambio c = dispositivos.quitar(nombre);
    if (!c.hecho())
        return estadoDeRechazo(c);
    escribir(entorno().salida,
             QStringLiteral("Dispositivo quitado: %1.\n").arg(c.dispositivo->nombre));
    return Bien;
}

int emparejar(Dispositivos &dispositivos, const QString &carpetaTrabajo,
              std::optional<servidor::Rol> rol)
{
    const Dispositivos::Codigo codigo = dispositivos.nuevoCodigo(rol);
    // An empty code means the request was refused, and its error text is what gets printed.
    if (codigo.codigo.isEmpty()) {
        error(codigo.error);
        return Invalido;
    }
    const int salida = entorno().salida;
    // The pairing notice takes the working folder's listening addresses and whether standard
    // output is a terminal, so its form can depend on where it is written.
    escribir(salida, servidor::avisoEmparejamiento(
                         codigo, servidor::direccionesEscucha(carpetaTrabajo), esTerminal(salida)));
    return Bien;
}

} // namespace

int ordenDispositivos(const QStringList &argumentos)
{
    LineaDeOrden linea(QStringLiteral("dispositivos"),
                       {QCommandLineOption(kRol, QString(), QStringLiteral("ROL"))});
    if (const auto fin = linea.leer(argumentos))
        return *fin;
    const QStringList posicionales = linea.posicionales();
    const QString accion = posicionales.value(0);
    std::optional<servidor::Rol> rol;
    // --rol is checked before any file is touched. It is allowed only with agregar or emparejar,
    // and a value leerRol does not know is a usage error.
    if (linea.tiene(kRol)) {
        if (accion != QLatin1String("agregar") && accion != QLatin1String("emparejar"))
            return linea.errorDeUso(QStringLiteral("--rol va solo con agregar o emparejar."));
        rol = servidor::leerRol(linea.valor(kRol));
        if (!rol)
            return linea.errorDeUso(QStringLiteral("--rol: \"%1\" no es un rol (dueño u operador).")
                                        .arg(linea.valor(kRol)));
    }
    // The folder is that of --carpeta or the current one.
    Dispositivos dispositivos(linea.carpeta().ruta());
    // Every change reads the files again itself; a damaged list of devices refuses it.
    if (accion.isEmpty())
        return listar(dispositivos);
    if (accion == QLatin1String("agregar") || accion == QLatin1String("quitar")) {
        // The count of 2 includes the action itself. So exactly one name must follow it, and a
        // third positional is reported as "sobra".
        const auto nombre =
            linea.posicionales(2, QStringLiteral("falta el nombre del dispositivo."));
        if (!nombre)
            return Invalido;
        return accion == QLatin1String("agregar")
                   ? agregar(dispositivos, nombre->at(1), rol.value_or(servidor::Rol::Operador))
                   : quitar(dispositivos, nombre->at(1));
    }
    if (accion == QLatin1String("emparejar")) {
        // Only the action may be given. Since the action is present, this can fail only on an
        // extra argument, so the empty "faltan" text is never shown.
        if (!linea.posicionales(1, QString()))
            return Invalido;
        return emparejar(dispositivos, linea.carpeta().ruta(), rol);
    }
    // Any other non-empty action ends here as a usage error.
    return linea.errorDeUso(
        QStringLiteral("acción desconocida: \"%1\"; las acciones son agregar, quitar y emparejar.")
            .arg(accion));
}

} // namespace cli
