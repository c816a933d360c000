// contar: a message's columns, as the composer counts them, with the characters the fonts
// lack.

#include "cli/Entorno.h"
#include "cli/LineaDeOrden.h"
#include "cli/Ordenes.h"
#include "cli/Pantalla.h"
#include "cli/Pedido.h"
#include "cli/Tanda.h"
#include "message/core/Grabaciones.h"

namespace cli
{

// Exactly one positional argument, the message file, is taken. The status is Bien when the count
// fits, Mal when cuenta.excedida() holds, and Invalido for a wrong line or a message that
// revisarMensaje rejects.
int ordenContar(const QStringList &argumentos)
{
    LineaDeOrden linea(QStringLiteral("contar"), {});
    if (const auto fin = linea.leer(argumentos))
        return *fin;
    const auto pos = linea.posicionales(1, QStringLiteral("falta el archivo de mensaje."));
    if (!pos)
        return Invalido;
    const Carpeta carpeta = linea.carpeta();
    const MensajeRevisado revisado = revisarMensaje(carpeta, pos->first());
    if (!revisado.mensaje) {
        // Each error of the review is printed on its own line, and a message with errors is never
        // counted.
        for (const QString &e : revisado.errores)
            error(e);
        return Invalido;
    }
    const message::CuentaMensaje cuenta =
        message::contarMensaje(*revisado.mensaje, carpeta.tipografias());
    QString texto;
    for (const message::CuentaParrafo &p : cuenta.parrafos) {
        // The singular is chosen only for exactly one column. For example, paragraph 2 with one
        // column prints "Párrafo 2: 1 columna (…)", and with three columns prints "3 columnas".
        texto += QStringLiteral("Párrafo %1: %2 (%3)")
                     .arg(p.numero)
                     .arg(p.columnas == 1 ? QStringLiteral("1 columna")
                                          : QStringLiteral("%1 columnas").arg(p.columnas))
                     .arg(p.fontFile);
        if (p.ignorado)
            texto += QStringLiteral(", ignorado");
        if (!p.sinDiseno.isEmpty()) {
            QStringList lista;
            // Each character the font lacks is listed on its own, separated by single spaces.
            for (const QChar c : p.sinDiseno)
                lista << QString(c);
            texto += QStringLiteral("; sin diseño en la fuente: ") + lista.join(QLatin1Char(' '));
        }
        texto += QLatin1Char('\n');
    }
    texto += QStringLiteral("Total: ") + cuenta.columnas.texto + QLatin1Char('\n') +
             cuenta.capacidad.texto + QLatin1Char('\n');
    escribir(entorno().salida, texto);
    // The whole listing is printed even when the capacity is exceeded; only the exit status tells
    // the two cases apart.
    return cuenta.excedida() ? Mal : Bien;
}

} // namespace cli
