#pragma once

#include "servidor/core/Dispositivos.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace servidor
{

/// Modules of light margin around the QR code drawn by qrTerminal().
constexpr int MargenQr = 2;

/// The QR code of `texto` (error correction M, 8-bit data) drawn for a terminal with Unicode
/// half blocks, two rows of modules per line, within a light margin of MargenQr modules. Light
/// modules are the drawn ones ("█", "▀", "▄"), dark ones blanks: on a terminal with a dark
/// background, as most are, the code reads as printed on paper. Each line ends with "\n".
/// Empty when the text does not fit in a QR code.
QString qrTerminal(const QByteArray &texto);

/// The address that pairs a device with `codigo` through the server at `direccion`
/// ("http://HOST:PUERTO"): "http://HOST:PUERTO/emparejar?codigo=ABCD-EFGH".
QString direccionEmparejar(const QString &direccion, const QString &codigo);

/// What the server and `cartel dispositivos emparejar` print for a new pairing code: the code,
/// how long it lasts and the role it gives, the address to open at each of `direcciones`
/// ("http://HOST:PUERTO") and, when `qr`, the QR code of the first.
QString avisoEmparejamiento(const Dispositivos::Codigo &codigo, const QStringList &direcciones,
                            bool qr);

} // namespace servidor
