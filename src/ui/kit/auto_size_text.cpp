/*
 * Fits text into a width by laying it out at falling font sizes until it wraps into the allowed
 * number of lines, then paints those lines one by one. The fitting works on text, style and width
 * alone, so it also answers questions about widths the widget does not have. The widget keeps the
 * result for its own width in m_fit and the heights for other widths in m_heightCache. A new text
 * or style makes both stale, so they are renewed before the layout is told; a new colour only
 * needs a repaint.
 */
#include "kit/auto_size_text.h"

#include "constants/sizes.h"
#include "kit/current_theme.h"
#include "kit/fonts.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QFontMetricsF>
#include <QPainter>
#include <QStyle>
#include <QTextLayout>

#include <cmath>
#include <optional>

namespace velmo {

namespace {

// Gives screen readers the displayed text as the name, unless the widget was given an accessible
// name of its own.
class AccessibleAutoSizeText : public QAccessibleWidget {
public:
    explicit AccessibleAutoSizeText(QWidget *widget) : QAccessibleWidget(widget, QAccessible::StaticText) {}
    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name) {
            const QString name = widget()->accessibleName();
            return name.isEmpty() ? static_cast<AutoSizeText *>(widget())->text() : name;
        }
        return QAccessibleWidget::text(t);
    }
};

QAccessibleInterface *accessibleFactory(const QString &className, QObject *object)
{
    // The class name check is what makes the cast in text() valid. Returning null lets Qt try its
    // other factories.
    if (className == QLatin1String("velmo::AutoSizeText") && object && object->isWidgetType())
        return new AccessibleAutoSizeText(static_cast<QWidget *>(object));
    return nullptr;
}

void installAccessibleFactory()
{
    // A function-local static is initialised once, so the factory is installed once however many
    // texts are created.
    static const bool installed = [] {
        QAccessible::installFactory(accessibleFactory);
        return true;
    }();
    Q_UNUSED(installed);
}

QString displayText(const QString &text)
{
    QString t = text;
    // QTextLayout does not break lines at a newline but does at a line separator. One character
    // replaces one, so positions in the text stay the same.
    t.replace(QLatin1Char('\n'), QChar::LineSeparator);
    return t;
}

} // namespace

AutoSizeText::AutoSizeText(const QString &text, const AutoSizeTextStyle &style, QWidget *parent)
    : QWidget(parent), m_text(text), m_style(style)
{
    installAccessibleFactory();
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    observeTheme(this, [this] {
        if (!m_style.fontColor) {
            m_color = themeTextColor();
            update();
        }
    });
    restyle();
}

void AutoSizeText::setText(const QString &text)
{
    if (text == m_text)
        return;
    m_text = text;
    // Cached heights belong to the old text and must go before updateGeometry() makes the layout
    // ask for heights again.
    m_heightCache.clear();
    refit();
    updateGeometry();
    update();
    QAccessibleEvent event(this, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&event);
}

void AutoSizeText::setStyle(const AutoSizeTextStyle &style)
{
    m_style = style;
    restyle();
}

void AutoSizeText::setFontColor(const QColor &color)
{
    // Stored even when the drawn colour already matches, because a set fontColor is what stops
    // theme changes from replacing it.
    m_style.fontColor = color;
    if (m_color == color)
        return;
    m_color = color;
    update();
}

void AutoSizeText::restyle()
{
    m_color = m_style.fontColor.value_or(themeTextColor());
    m_heightCache.clear();
    refit();
    updateGeometry();
    update();
}

int AutoSizeText::maxLinesFor(int width) const
{
    return maxLinesFor(m_style, width);
}

int AutoSizeText::maxLinesFor(const AutoSizeTextStyle &style, int width)
{
    // A limit of zero or less counts as unset and falls through to the choice by width.
    if (style.maxLines && *style.maxLines > 0)
        return *style.maxLines;
    return width >= sizes::txtWideFrom ? sizes::txtWideMaxLines : sizes::txtNarrowMaxLines;
}

QFont AutoSizeText::fontAt(const AutoSizeTextStyle &style, qreal size)
{
    return style.comfortaa ? comfortaa(size, style.fontWeight, style.letterSpacing)
                           : montserrat(size, style.fontWeight, style.letterSpacing);
}

AutoSizeText::Fit AutoSizeText::fitText(const QString &text, const AutoSizeTextStyle &style, int width)
{
    const int maxLines = maxLinesFor(style, width);
    if (style.fewestLines) {
        // Each line count gets the whole range of sizes before another line is allowed. With a
        // limit of 3, the text shrinks to its minimum on one line, then on two, and only then may
        // use three.
        for (int lines = 1; lines < maxLines; ++lines) {
            Fit fit = fitLines(text, style, width, lines);
            if (!fit.cut)
                return fit;
        }
    }
    return fitLines(text, style, width, maxLines);
}

AutoSizeText::Fit AutoSizeText::fitLines(const QString &rawText, const AutoSizeTextStyle &style, int width,
                                         int maxLines)
{
    Fit fit;
    fit.width = width;
    const qreal maxSize = style.fontSize;
    // Never above maxSize, so a style whose minimum exceeds its font size is tried at the font
    // size alone.
    const qreal minSize = qMin(maxSize, style.minFontSize.value_or(maxSize - sizes::txtShrinkRange));
    const QString text = displayText(rawText);
    // Layout needs a positive width, but fit.width keeps the requested one, since callers compare
    // it with the widget's width.
    const qreal available = qMax(1, width);

    QTextOption option(Qt::AlignLeft);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);

    for (qreal size = maxSize;; size -= 1) {
        // True when another step would pass below the minimum; the tolerance absorbs rounding.
        // From 14 down to 9 the sizes end at 9, but with a minimum of 9.5 they end at 10, because
        // 9 would be too small.
        const bool last = size - 1 < minSize - 1e-9;
        QFont font = fontAt(style, size);
        QTextLayout layout(text, font);
        layout.setTextOption(option);
        layout.beginLayout();
        QList<QPair<int, int>> spans;
        QList<qreal> widths;
        bool overflowed = false;
        while (true) {
            QTextLine line = layout.createLine();
            if (!line.isValid())
                break;
            // Setting the width is what fills the line with text, so its start, length and natural
            // width are read after this.
            line.setLineWidth(available);
            // One line more than the limit proves the overflow. It is not recorded, so spans holds
            // at most maxLines entries.
            if (spans.size() == maxLines) {
                overflowed = true;
                break;
            }
            spans.append({line.textStart(), line.textLength()});
            widths.append(line.naturalTextWidth());
        }
        layout.endLayout();
        // A smaller size that keeps every word whole is better than a split word.
        bool splitsWord = false;
        for (int i = 0; i + 1 < spans.size() && !splitsWord; ++i) {
            const int end = spans[i].first + spans[i].second;
            // A break between two letters or digits is inside a word: "Depart" followed by "ment"
            // counts, while a line ending in a space or separator does not.
            splitsWord = end > 0 && end < text.size() && text.at(end - 1).isLetterOrNumber()
                && text.at(end).isLetterOrNumber();
        }
        // The smallest size is accepted whatever happens. Only overflow marks the fit as cut; a
        // split word alone does not.
        if ((!overflowed && !splitsWord) || last) {
            const QFontMetricsF metrics(font);
            fit.fontSize = size;
            fit.font = font;
            fit.lineHeight = metrics.height();
            fit.ascent = metrics.ascent();
            fit.cut = overflowed;
            for (int i = 0; i < spans.size(); ++i) {
                QString lineText = text.mid(spans[i].first, spans[i].second);
                qreal lineWidth = widths[i];
                if (overflowed && i == spans.size() - 1) {
                    // Eliding starts from everything left in the text, not just this line's share,
                    // so the ellipsis appears where the width runs out. Separators become spaces
                    // to keep it on one line.
                    QString rest = text.mid(spans[i].first);
                    rest.replace(QChar::LineSeparator, QLatin1Char(' '));
                    const TextOverflow mode =
                        style.overflow.value_or(style.comfortaa ? TextOverflow::Visible : TextOverflow::Ellipsis);
                    if (mode == TextOverflow::Ellipsis) {
                        lineText = metrics.elidedText(rest, Qt::ElideRight, available);
                        lineWidth = metrics.horizontalAdvance(lineText);
                    }
                }
                while (lineText.endsWith(QChar::LineSeparator))
                    lineText.chop(1);
                fit.lines.append(lineText);
                fit.lineWidths.append(lineWidth);
            }
            // Keeps at least one line, so the height computed from the line count is never zero
            // lines.
            if (fit.lines.isEmpty()) {
                fit.lines.append(QString());
                fit.lineWidths.append(0);
            }
            return fit;
        }
    }
}

bool AutoSizeText::splitsAWord(const Fit &fit)
{
    for (int i = 0; i + 1 < fit.lines.size(); ++i) {
        const QString &line = fit.lines[i];
        const QString &next = fit.lines[i + 1];
        if (!line.isEmpty() && !next.isEmpty() && line.back().isLetterOrNumber() && next.front().isLetterOrNumber())
            return true;
    }
    return false;
}

bool AutoSizeText::drawsWholeAt(const QString &text, const AutoSizeTextStyle &style, int width)
{
    const Fit fit = fitText(text, style, width);
    return !fit.cut && !splitsAWord(fit);
}

int AutoSizeText::narrowestWholeWidth(const QString &text, const AutoSizeTextStyle &style, int upTo)
{
    const auto narrowest = [&](bool keepWords) -> std::optional<int> {
        const auto whole = [&](int width) {
            const Fit fit = fitText(text, style, width);
            return !fit.cut && !(keepWords && splitsAWord(fit));
        };
        if (!whole(upTo))
            return std::nullopt;
        int low = 1; // drawn whole at high, not known below it
        int high = upTo;
        while (low < high) {
            // Everything below a failing middle is ruled out as well. With upTo 100 and 37 as the
            // narrowest whole width, the tries are 50, 25, 38, 32, 35, 37 and 36, ending at 37.
            const int middle = low + (high - low) / 2;
            if (whole(middle))
                high = middle;
            else
                low = middle + 1;
        }
        return high;
    };
    // The first search refuses split words. If even upTo splits one, the second search only asks
    // that nothing is cut.
    if (const auto width = narrowest(true))
        return *width;
    return narrowest(false).value_or(upTo);
}

bool AutoSizeText::wouldFitInTwoLines() const
{
    if (!isCut())
        return false;
    AutoSizeTextStyle twoLines = m_style;
    // Raises a limit of 1 to 2. A higher limit stays as it is, so a text already cut under it
    // gives false.
    twoLines.maxLines = qMax(2, maxLinesFor(width()));
    return !fitText(m_text, twoLines, width()).cut;
}

void AutoSizeText::refit()
{
    m_fit = fitFor(width() > 0 ? width() : sizeHint().width());
}

const AutoSizeText::Fit &AutoSizeText::fit() const
{
    // Qt holds back resize events for hidden widgets, so the width can be ahead of m_fit here.
    // Before there is a width, the preferred one stands in.
    const int current = width() > 0 ? width() : sizeHint().width();
    if (m_fit.width != current)
        m_fit = fitFor(current);
    return m_fit;
}

QSize AutoSizeText::sizeHint() const
{
    const QFontMetricsF metrics(fontAt(m_style.fontSize));
    qreal natural = 0;
    for (const QString &part : m_text.split(QLatin1Char('\n')))
        natural = qMax(natural, metrics.horizontalAdvance(part));
    // Rounding up plus one spare pixel keeps the widest line from wrapping at its own preferred
    // width: 80.2 becomes 82.
    const int w = qMax(1, qCeil(natural) + 1);
    return {w, qCeil(metrics.height())};
}

QSize AutoSizeText::minimumSizeHint() const
{
    const qreal minSize = qMin(m_style.fontSize, m_style.minFontSize.value_or(m_style.fontSize - sizes::txtShrinkRange));
    const QFontMetricsF metrics(fontAt(minSize));
    // Leaves room for one wide letter and the ellipsis at the smallest size, but asks no more than
    // the text's preferred width.
    const int w = qMin(sizeHint().width(), qCeil(metrics.horizontalAdvance(QStringLiteral("W…"))));
    return {w, qCeil(metrics.height())};
}

int AutoSizeText::heightForWidth(int width) const
{
    if (width == m_fit.width)
        return qCeil(m_fit.lineHeight * m_fit.lines.size());
    auto it = m_heightCache.constFind(width);
    if (it != m_heightCache.constEnd())
        return it.value();
    const Fit fit = fitFor(width);
    const int h = qCeil(fit.lineHeight * fit.lines.size());
    // Emptied once it holds more than 16 widths, so dragging a window edge cannot grow it without
    // bound.
    if (m_heightCache.size() > 16)
        m_heightCache.clear();
    m_heightCache.insert(width, h);
    return h;
}

void AutoSizeText::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (m_fit.width != width()) {
        // Must be read before refit() overwrites m_fit.width. The layout is told only when the new
        // width changes the line limit.
        const int before = maxLinesFor(m_fit.width);
        refit();
        if (before != maxLinesFor(width()))
            updateGeometry();
    }
}

void AutoSizeText::paintEvent(QPaintEvent *)
{
    // Called for its effect: it renews m_fit if the width has changed, and the code below reads
    // m_fit directly.
    fit();
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setFont(m_fit.font);
    p.setPen(m_color);
    const qreal textHeight = m_fit.lineHeight * m_fit.lines.size();
    qreal y = 0;
    if (m_style.textAlign & Qt::AlignVCenter)
        y = (height() - textHeight) / 2;
    else if (m_style.textAlign & Qt::AlignBottom)
        y = height() - textHeight;
    // Swaps left and right in right-to-left layouts, unless the alignment is marked absolute.
    const Qt::Alignment horizontal = QStyle::visualAlignment(layoutDirection(), m_style.textAlign);
    for (int i = 0; i < m_fit.lines.size(); ++i) {
        qreal x = 0;
        if (horizontal & Qt::AlignHCenter)
            x = (width() - m_fit.lineWidths[i]) / 2;
        else if (horizontal & Qt::AlignRight)
            x = width() - m_fit.lineWidths[i];
        // drawText() takes the baseline, so the ascent is added to the top of the line.
        p.drawText(QPointF(x, y + m_fit.ascent), m_fit.lines[i]);
        y += m_fit.lineHeight;
    }
}

} // namespace velmo
