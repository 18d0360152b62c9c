#pragma once

#include <QCache>
#include <QString>
#include <QTextLayout>

class QPainter;
class QRectF;

namespace velmo {

// One-line texts drawn centred in a box, as QPainter::drawText(box,
// Qt::AlignCenter, text) draws them, but shaped only the first time a text is
// drawn under its key (a row, a day): a repaint or a scroll draws the glyphs it
// shaped before. Holds the most recently drawn few hundred; a text that spans
// lines or holds tabs is drawn by QPainter::drawText every time.
class CentredLabels {
public:
    explicit CentredLabels(int capacity = 512) : m_shaped(capacity) {}

    // Draws text centred in box with the painter's font and pen.
    void draw(QPainter &p, const QRectF &box, qsizetype key, const QString &text);
    // Forgets every shaped text (the keys mean other texts now).
    void clear() { m_shaped.clear(); }

private:
    struct Shaped {
        QString text;
        QFont font;
        QTextLayout layout;
    };
    QCache<qsizetype, Shaped> m_shaped;
};

} // namespace velmo
