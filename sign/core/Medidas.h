#pragma once

/// What the sign makes of a space: a run of blank columns, as wide as the message asks, from 1
/// to 5. The message keeps the width; the options window shows and changes it.
namespace sign
{

inline constexpr int DefaultSpaceColumns = 3;
inline constexpr int MinSpaceColumns = 1;
inline constexpr int MaxSpaceColumns = 5;

} // namespace sign
