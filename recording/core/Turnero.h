#pragma once

#include <QList>

/// The queue-number ("turnero") recordings: the numbers 00 to 99 in one of three built-in
/// digit styles, no font file involved.
namespace recording
{

inline constexpr int TurneroStyles = 3;
inline constexpr int NumberEnd = 0xD0;     ///< closes a number
inline constexpr int NumberAdvance = 0xC9; ///< follows every number

/// The columns of digit `d` (0-9) in style `s` (1-3), left to right; a blank column is 128.
/// Empty for a digit or style out of range.
QList<int> columnasDigito(int d, int s);

/// Every byte of one number: tens digit, a blank column, units digit, 208, 201.
QList<int> bytesNumeroTurnero(int tens, int units, int s);

} // namespace recording
