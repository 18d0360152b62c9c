/*
 * Walks the widgets under a root and returns one message per fault, so an empty list means none
 * was found. Each kind of text widget has its own rule: labels go by their widest line, radio
 * buttons and check boxes by their size hint, push buttons by the bare text. Sizes are read as
 * they stand, so the layout must be settled before the call.
 */
#pragma once

// What a person would call a clipped layout, found by walking a window's
// widgets: a horizontal scroll bar that shows, or a text cut short although it
// would read whole in two lines of the room it has.

#include "kit/auto_size_text.h"

#include <QAbstractScrollArea>
#include <QCheckBox>
#include <QFontMetricsF>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QStringList>
#include <QTextDocument>
#include <QWidget>

namespace velmo::test {

namespace detail {

// Where a fault is, for the failure message: the widget's names up the tree.
inline QString describe(const QWidget *w)
{
    QStringList path;
    // Climbs from the widget and prepends each ancestor, so the outermost comes first; the path
    // ends at four entries.
    for (const QWidget *p = w; p; p = p->parentWidget()) {
        QString name = p->objectName();
        if (name.isEmpty())
            name = p->accessibleName();
        path.prepend(name.isEmpty() ? QString::fromLatin1(p->metaObject()->className())
                                    : QString::fromLatin1(p->metaObject()->className()) + u'(' + name + u')');
        if (path.size() == 4)
            break;
    }
    return path.join(QStringLiteral(" > "));
}

// Shown to a person: visible up to the root and not squeezed to nothing.
inline bool seen(const QWidget *w, const QWidget *root)
{
    // The root counts as visible without being asked, so a window that was not shown yet can be
    // checked too.
    return (w == root || w->isVisibleTo(root)) && w->width() > 0 && w->height() > 0;
}

inline qreal advance(const QWidget *w, const QString &text)
{
    return QFontMetricsF(w->font()).horizontalAdvance(text);
}

// The text a label shows, without markup.
inline QString shownText(const QLabel *label)
{
    if (label->textFormat() == Qt::PlainText || !Qt::mightBeRichText(label->text()))
        return label->text();
    // Measuring the markup itself would count its tags. The plain text also turns a line break tag
    // into the newline that layoutFaults() splits on.
    QTextDocument doc;
    doc.setHtml(label->text());
    return doc.toPlainText();
}

} // namespace detail

// Every clipping fault under root (root included), one line each.
inline QStringList layoutFaults(QWidget *root)
{
    QStringList faults;
    QList<QWidget *> widgets = root->findChildren<QWidget *>();
    // findChildren() leaves out the root itself.
    widgets.prepend(root);
    for (QWidget *w : std::as_const(widgets)) {
        if (!detail::seen(w, root))
            continue;
        const QString where = detail::describe(w);
        if (auto *area = qobject_cast<QAbstractScrollArea *>(w)) {
            const QScrollBar *bar = area->horizontalScrollBar();
            // A bar that shows with an empty range hides nothing; a range of 0 to 40 is reported
            // as 40 px.
            if (bar && bar->isVisibleTo(area) && bar->maximum() > bar->minimum())
                faults.append(QStringLiteral("horizontal scroll bar (%1 px to scroll): %2")
                                  .arg(bar->maximum() - bar->minimum())
                                  .arg(where));
        }
        if (auto *text = qobject_cast<AutoSizeText *>(w)) {
            if (text->wouldFitInTwoLines())
                faults.append(QStringLiteral("\"%1\" cut at %2 px though it reads whole in two lines: %3")
                                  .arg(text->text())
                                  .arg(text->width())
                                  .arg(where));
            continue;
        }
        if (auto *label = qobject_cast<QLabel *>(w)) {
            const QString shown = detail::shownText(label);
            if (shown.isEmpty() || label->wordWrap() || !label->pixmap().isNull())
                continue;
            // Margin and indent are taken off on both sides: 100 px with margin 4 and indent 6
            // leaves 80.
            const qreal room = label->contentsRect().width() - 2 * label->margin() - 2 * label->indent();
            qreal widest = 0;
            for (const QString &line : shown.split(u'\n'))
                widest = qMax(widest, detail::advance(label, line));
            // With room for 80 px, a line of 120 is a fault because two lines offer 160, while one
            // of 200 is too long even for them and passes. Half a pixel is allowed for rounding.
            if (widest > room + 0.5 && widest <= 2 * room)
                faults.append(QStringLiteral("label \"%1\" clipped (%2 of %3 px): %4")
                                  .arg(shown)
                                  .arg(qCeil(widest))
                                  .arg(qFloor(room))
                                  .arg(where));
            continue;
        }
        if (qobject_cast<QRadioButton *>(w) || qobject_cast<QCheckBox *>(w)) {
            auto *button = static_cast<QAbstractButton *>(w);
            // The size hint includes the indicator and its gap, so the whole width is compared,
            // with no two-line allowance.
            if (!button->text().isEmpty() && button->sizeHint().width() > button->width())
                faults.append(QStringLiteral("\"%1\" clipped (%2 of %3 px): %4")
                                  .arg(button->text())
                                  .arg(button->sizeHint().width())
                                  .arg(button->width())
                                  .arg(where));
            continue;
        }
        if (auto *button = qobject_cast<QPushButton *>(w)) {
            const QString shown = button->text();
            // Only the text is measured: a button narrower than its hint passes as long as the
            // text itself fits.
            if (!shown.isEmpty() && detail::advance(button, shown) > button->contentsRect().width() + 0.5)
                faults.append(QStringLiteral("button \"%1\" clipped (%2 of %3 px): %4")
                                  .arg(shown)
                                  .arg(qCeil(detail::advance(button, shown)))
                                  .arg(button->contentsRect().width())
                                  .arg(where));
        }
    }
    return faults;
}

} // namespace velmo::test
