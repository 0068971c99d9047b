#pragma once

#include <QColor>

// What the A4 documents (invoice, shift close report) share of their look, so that they stay one
// family: the unit conversion, the text and rule colours, and the header logo box.
namespace DocumentStyle {

inline constexpr double mmToPt = 72.0 / 25.4;

inline constexpr QColor ink{0x11, 0x18, 0x27};
inline constexpr QColor labelGrey{0x4B, 0x55, 0x63};
inline constexpr QColor darkBlue{0x1E, 0x3A, 0x8A};
inline constexpr QColor borderGrey{0x9C, 0xA3, 0xAF};

// Header logo box, in points.
inline constexpr double logoWidth = 48;
inline constexpr double logoHeight = 43.5;

} // namespace DocumentStyle
