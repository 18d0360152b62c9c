/*
 * Paints a drop hint over its whole area: a tinted fill, a dashed rounded frame, an upload icon
 * and one line of text. All of it is drawn from the dark flag and the current size, so setDark
 * only has to store the flag and ask for a repaint.
 */
#include "notes/drag_veil.h"

#include "constants/colors.h"
#include "constants/icons.h"
#include "constants/notes_style.h"
#include "kit/fonts.h"

#include <QPainter>

namespace velmo {

using namespace Qt::StringLiterals;

DragVeil::DragVeil(QWidget *parent) : QWidget(parent)
{
    setObjectName(u"dragVeil"_s);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAccessibleName(text());
}

QString DragVeil::text()
{
    return u"Drop files to attach them"_s;
}

void DragVeil::setDark(bool dark)
{
    if (dark == m_dark)
        return;
    m_dark = dark;
    update();
}

void DragVeil::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), m_dark ? notes::darkVeil : notes::lightVeil);
    const QColor ink = m_dark ? colors::white : colors::darkAccent;
    QPen dashed(ink, 2, Qt::DashLine);
    p.setPen(dashed);
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(rect()).adjusted(12, 12, -12, -12), 12, 12);
    // Icon and text are placed around the vertical middle. At a height of 400, the icon is centred
    // in the band from 140 to 200 and the text in the one from 208 to 248.
    const QRectF middle(0, height() / 2.0 - 60, width(), 60);
    p.setFont(materialIcons(48));
    p.setPen(ink);
    p.drawText(middle, Qt::AlignCenter, icons::glyph(notes::uploadFileGlyph));
    p.setFont(montserrat(notes::veilTextSize, 700));
    p.drawText(QRectF(16, height() / 2.0 + 8, width() - 32, 40), Qt::AlignCenter, text());
}

} // namespace velmo
