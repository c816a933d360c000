/*
 * Builds the text printed for a new pairing code: the code, its lifetime, expiry time and role, a
 * pairing address per server address and, optionally, a QR code of the first address. qrTerminal
 * draws the libqrencode grid with half blocks, direccionEmparejar builds each address, and
 * avisoEmparejamiento assembles everything.
 */
#include "servidor/core/Qr.h"

#include <qrencode.h>

#include <memory>

namespace servidor
{

namespace
{

QString duracion(std::chrono::milliseconds vida)
{
    const qint64 segundos = std::chrono::duration_cast<std::chrono::seconds>(vida).count();
    // Whole minutes are named in minutes, anything else in seconds: 120000 ms gives "2 minutos",
    // 90000 ms gives "90 segundos".
    if (segundos >= 60 && segundos % 60 == 0) {
        const qint64 minutos = segundos / 60;
        return minutos == 1 ? QStringLiteral("1 minuto")
                            : QStringLiteral("%1 minutos").arg(minutos);
    }
    return segundos == 1 ? QStringLiteral("1 segundo")
                         : QStringLiteral("%1 segundos").arg(segundos);
}

} // namespace

QString qrTerminal(const QByteArray &texto)
{
    // Version 0 lets the library pick the smallest size that fits; the unique_ptr frees the code
    // on every return.
    const std::unique_ptr<QRcode, decltype(&QRcode_free)> qr(
        QRcode_encodeData(int(texto.size()),
                          reinterpret_cast<const unsigned char *>(texto.constData()), 0,
                          QR_ECLEVEL_M),
        &QRcode_free);
    if (!qr)
        return {};
    const int ancho = qr->width;
    const int lado = ancho + 2 * MargenQr;
    // Whether the module at row `f`, column `c` of the drawing (margin included) is light.
    const auto claro = [&](int f, int c) {
        f -= MargenQr;
        c -= MargenQr;
        if (f < 0 || c < 0 || f >= ancho || c >= ancho)
            return true; // the margin
        // Bit 0 of each module byte is set for a dark module.
        return (qr->data[f * ancho + c] & 1) == 0;
    };
    QString dibujo;
    // Each output line covers rows f and f+1; when lado is odd, the last line has only its top
    // row.
    for (int f = 0; f < lado; f += 2) {
        for (int c = 0; c < lado; ++c) {
            const bool arriba = claro(f, c);
            const bool abajo = f + 1 < lado && claro(f + 1, c);
            dibujo += arriba && abajo ? u'█' : arriba ? u'▀' : abajo ? u'▄' : u' ';
        }
        dibujo += QLatin1Char('\n');
    }
    return dibujo;
}

QString direccionEmparejar(const QString &direccion, const QString &codigo)
{
    QString base = direccion;
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    return base + QStringLiteral("/emparejar?codigo=") + codigo;
}

QString avisoEmparejamiento(const Dispositivos::Codigo &codigo, const QStringList &direcciones,
                            bool qr)
{
    QString aviso =
        QStringLiteral("Código para emparejar un dispositivo: %1\n"
                       "Vale una sola vez, por %2 (hasta las %3). El dispositivo que lo use "
                       "será %4.\n")
            .arg(codigo.codigo, duracion(codigo.vida),
                 codigo.vence.toLocalTime().toString(QStringLiteral("HH:mm")),
                 textoRol(codigo.rol));
    // With no addresses, no QR is drawn either, so first() below never sees an empty list.
    if (direcciones.isEmpty())
        return aviso;
    aviso += direcciones.size() == 1
                 ? QStringLiteral("Abra en el teléfono esta dirección:\n")
                 : QStringLiteral("Abra en el teléfono una de estas direcciones:\n");
    for (const QString &d : direcciones)
        aviso += QStringLiteral("  ") + direccionEmparejar(d, codigo.codigo) + QLatin1Char('\n');
    if (qr) {
        const QString dibujo =
            qrTerminal(direccionEmparejar(direcciones.first(), codigo.codigo).toUtf8());
        // A drawing that comes back empty (text too long for a QR code) leaves out the camera
        // line.
        if (!dibujo.isEmpty())
            aviso += QStringLiteral("O apunte la cámara del teléfono a este código:\n") + dibujo;
    }
    return aviso;
}

} // namespace servidor
