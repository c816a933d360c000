#pragma once

#include <QStringView>

#include <optional>

namespace shared
{

/// A whole number as the programs take it from their command lines: decimal digits only, with
/// an optional leading minus, within `minimo` to `maximo`; nothing otherwise. Nothing else is
/// let through: no sign "+", no spaces around it (the shell never adds them: a value with a
/// space is a quoting mistake, told with the value as it came), no other kind of digit.
std::optional<qint64> entero(QStringView texto, qint64 minimo, qint64 maximo);

} // namespace shared
