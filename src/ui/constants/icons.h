/*
 * Names the icons that are drawn as text: a caller picks a code point, turns it into a string with
 * glyph() and draws that in the icon font. The values lie in Unicode's private use area, so other
 * fonts have no agreed shape for them.
 */
#pragma once

#include <QChar>
#include <QString>

namespace velmo::icons {

// Code points of the Material Icons font (draw them with materialIcons(size)).
inline constexpr char16_t add = 0xe145;
inline constexpr char16_t arrowBack = 0xe5c4;
inline constexpr char16_t close = 0xe5cd;
inline constexpr char16_t folder = 0xe2c7;
inline constexpr char16_t visibility = 0xe8f4;
inline constexpr char16_t visibilityOff = 0xe8f5;
inline constexpr char16_t moreVert = 0xe5d4;
inline constexpr char16_t edit = 0xe3c9;
// Carries a suffix because delete is a C++ keyword.
inline constexpr char16_t deleteIcon = 0xe872;
inline constexpr char16_t download = 0xf090;
inline constexpr char16_t attachFile = 0xe226;
inline constexpr char16_t send = 0xe163;
inline constexpr char16_t calendarToday = 0xe935;
inline constexpr char16_t person = 0xe7fd;
inline constexpr char16_t logout = 0xe9ba;
inline constexpr char16_t link = 0xe157;
inline constexpr char16_t check = 0xe5ca;

inline QString glyph(char16_t codePoint)
{
    // One QChar is enough, as a char16_t holds a single UTF-16 unit: edit gives a string of length
    // 1.
    return QString(QChar(codePoint));
}

} // namespace velmo::icons
