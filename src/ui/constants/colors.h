#pragma once

#include <QColor>

namespace velmo::colors {

// The palette. Widgets take their colours from here, never from literals.
inline const QColor accent = QColor::fromRgba(0xFF958890);      // texts on light boxes, filled buttons, hover
inline const QColor darkAccent = QColor::fromRgba(0xFF736879);  // splash, side panels, busy indicator
inline const QColor dialogTitle = QColor::fromRgba(0xFFAB9EAB); // dialog titles and the line under them
inline const QColor grey = QColor::fromRgba(0xFF707070);        // grey of the themes
inline const QColor error = QColor::fromRgba(0xFFF44336);       // error snack bar, close-button hover
inline const QColor success = QColor::fromRgba(0xFF4CAF50);     // success snack bar
inline const QColor lightRed = QColor::fromRgba(0xFFE57373);    // dialog close button
inline const QColor orange = QColor::fromRgba(0xFFFF9800);      // plain warning snack bars of the sign-in forms
inline const QColor scaledBackground = QColor::fromRgba(0xFFF5F5F5); // behind scaled-up layouts
inline const QColor white = QColor::fromRgba(0xFFFFFFFF);
inline const QColor black = QColor::fromRgba(0xFF000000);
inline const QColor white60 = QColor::fromRgba(0x99FFFFFF); // text and icons of the dark theme
inline const QColor white50 = QColor::fromRgba(0x80FFFFFF); // dimmed icons on dark panels

// The grey at opacities 0.1 (shade 50) to 1.0 (shade 900), the themes' swatch.
// shade is one of 50, 100, 200, ..., 900.
inline QColor customSwatch(int shade)
{
    const int step = shade <= 50 ? 1 : qBound(1, shade / 100 + 1, 10);
    QColor c = grey;
    c.setAlpha(qRound(255 * step / 10.0));
    return c;
}

} // namespace velmo::colors
