#pragma once

#include <QtGlobal>

#include <array>

/// Every byte the sign understands or answers on its line, named once. A recording is a run
/// of these: the handshakes, the data (glyph columns, blank columns, effect commands) and the
/// closing sequence; the sign answers each byte with one byte.
namespace sign::byte
{

// Handshakes.
inline constexpr quint8 Attention = 0xC3;       ///< wakes the sign in any state (195)
inline constexpr quint8 Acknowledge = 0xC4;     ///< answer to attention, start and end (196)
inline constexpr quint8 ModelQuery = 0x01;      ///< after attention: asks the model code
inline constexpr quint8 CompatibleModel = 0x5A; ///< the model code of a compatible sign (90)
inline constexpr quint8 Start = 0x02;           ///< after attention: starts a recording

// Data.
/// One column of dots: row 1 (top) in bit 0 to row 7 in bit 6.
inline constexpr quint8 RowBits = 0x7F;
/// A column with no dot lit: a glyph column of value 0 goes out as this, never as 0.
inline constexpr quint8 BlankColumn = 0x80;
/// An effect code whose letter has no command.
inline constexpr quint8 UnknownEffect = 0x00;
/// Ends a paragraph; also the command of the effect "1", the first byte of the message
/// separator, the byte after every turnero number and the first byte of the closing.
inline constexpr quint8 ParagraphEnd = 0xC9;
inline constexpr quint8 MessageSeparator = 0xD1; ///< after ParagraphEnd: separates messages
inline constexpr quint8 NumberEnd = 0xD0;        ///< closes a turnero number

// Effect commands.
inline constexpr quint8 LongPause = 0xC8;  ///< 200
inline constexpr quint8 WipeLeft = 0xCA;   ///< 202
inline constexpr quint8 ExitRight = 0xCB;  ///< 203
inline constexpr quint8 Vanish = 0xCC;     ///< 204
inline constexpr quint8 ExitDown = 0xCD;   ///< 205
inline constexpr quint8 Still = 0xCE;      ///< 206
inline constexpr quint8 Off = 0xCF;        ///< 207
inline constexpr quint8 Blink = 0xD3;      ///< 211
inline constexpr quint8 ShortPause = 0xD4; ///< 212

// Closing.
inline constexpr quint8 ClosingMark = 0xD2; ///< second byte of the closing (210)
inline constexpr quint8 End = 0xC5;         ///< ends a recording (197)
/// The closing sequence, and the answer each of its bytes expects.
inline constexpr std::array<quint8, 3> Closing = {ParagraphEnd, ClosingMark, End};
inline constexpr std::array<quint8, 3> ClosingAnswers = {ParagraphEnd, ClosingMark, Acknowledge};

/// Whether a data byte is a column of dots (1 to 128) rather than a command.
constexpr bool isColumn(int b)
{
    return b >= 1 && b <= BlankColumn;
}

} // namespace sign::byte
