#pragma once

#include "sign/core/Plan.h"

#include <QByteArray>

/// The queue-number ("turnero") recordings: the numbers 00 to 99 in one of three built-in
/// digit styles, no font file involved.
namespace recording
{

inline constexpr int TurneroStyles = 3;

/// The columns of digit `d` (0-9) in style `s` (1-3), left to right; a blank column is sent
/// as BlankColumn. Empty for a digit or style out of range.
QByteArray columnasDigito(int d, int s);

/// The recording of the numbers 00 to 99 in style `s`: each number is its tens digit, a blank
/// column, its units digit, the number's end and the paragraph end; the sign is recognised
/// and started in a single attempt.
sign::Plan planTurnero(int s);

} // namespace recording
