/*
 * Draws one-line texts centred in a box and keeps each shaped layout under its key, so drawing the
 * same text in the same font again skips the shaping.
 */
#include "timeline/centred_labels.h"

#include <QPainter>
#include <QRectF>
#include <QTextLine>
#include <QTextOption>

namespace velmo {

namespace {

bool drawnLineByLine(const QString &text)
{
    for (const QChar c : text) {
        if (c == u'\n' || c == u'\r' || c == u'\t' || c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
            return true;
    }
    return false;
}

} // namespace

void CentredLabels::draw(QPainter &p, const QRectF &box, qsizetype key, const QString &text)
{
    if (text.isEmpty())
        return;
    if (drawnLineByLine(text)) {
        p.drawText(box, Qt::AlignCenter, text);
        return;
    }
    Shaped *shaped = m_shaped.object(key);
    // The key names a slot, not a text, so a changed title or font under the same key is shaped
    // again.
    if (!shaped || shaped->text != text || shaped->font != p.font()) {
        auto made = std::make_unique<Shaped>();
        made->text = text;
        made->font = p.font();
        made->layout.setText(text);
        made->layout.setFont(QFont(p.font(), p.device()));
        // As drawText lays out one unwrapped line.
        QTextOption option(Qt::AlignLeft);
        option.setWrapMode(QTextOption::NoWrap);
        option.setFlags(QTextOption::IncludeTrailingSpaces);
        option.setTextDirection(p.layoutDirection());
        made->layout.setTextOption(option);
        made->layout.setCacheEnabled(true);
        made->layout.beginLayout();
        QTextLine line = made->layout.createLine();
        // The line is far wider than a label, so its natural width stays available for the
        // centring below.
        line.setLineWidth(0x01000000);
        line.setPosition(QPointF(0, 0));
        made->layout.endLayout();
        shaped = made.get();
        // The cache takes ownership here. The pointer stays usable below because an entry costs 1,
        // which fits as long as the capacity is at least 1.
        m_shaped.insert(key, made.release());
    }
    const QTextLine line = shaped->layout.lineAt(0);
    // A text 60 px wide in a box of 100 starts 20 px in; one of 140 starts 20 px before the box
    // and loses both ends to the clip.
    const QPointF at(box.x() + (box.width() - line.horizontalAdvance()) / 2, box.y() + (box.height() - line.height()) / 2);
    // Like drawText, a text wider or taller than its box is cut at the box.
    const bool clip = line.horizontalAdvance() > box.width() || line.height() > box.height();
    if (clip) {
        p.save();
        p.setClipRect(box, Qt::IntersectClip);
    }
    shaped->layout.draw(&p, at);
    if (clip)
        p.restore();
}

} // namespace velmo
