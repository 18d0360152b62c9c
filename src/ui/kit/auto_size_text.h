#pragma once

#include <QColor>
#include <QFont>
#include <QHash>
#include <QStringList>
#include <QWidget>

#include <optional>

namespace velmo {

enum class TextOverflow {
    Ellipsis, // the last line ends in "…"
    Visible,  // the last line is cut without a mark
    Clip,     // the same as Visible for wrapped text
};

struct AutoSizeTextStyle {
    qreal fontSize = 14;
    // Below fontSize the text shrinks in steps of 1 down to this size; unset: fontSize - 5.
    std::optional<qreal> minFontSize{};
    // Unset: 10 lines when the text is given at least 600 in width, else 2.
    std::optional<int> maxLines{};
    int fontWeight = 600;
    qreal letterSpacing = 0;
    bool comfortaa = false;
    // Unset: the theme's text colour, following dark mode.
    std::optional<QColor> fontColor{};
    // Unset: ellipsis for Montserrat, visible for Comfortaa.
    std::optional<TextOverflow> overflow{};
    Qt::Alignment textAlign = Qt::AlignLeft;
    // Shrinks to the minimum size on fewer lines before it takes another line
    // (a one-line name stays on one line as long as it fits at the minimum).
    bool fewestLines = false;
};

// A text that fits itself into its width: it is drawn at the style's font size
// and shrinks in steps of 1 down to the minimum size until it fits in at most
// maxLines wrapped lines; if it still does not fit, it is cut after maxLines
// lines (with an ellipsis unless the overflow says otherwise).
class AutoSizeText : public QWidget {
    Q_OBJECT
public:
    explicit AutoSizeText(const QString &text, const AutoSizeTextStyle &style = {}, QWidget *parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString &text);
    const AutoSizeTextStyle &style() const { return m_style; }
    void setStyle(const AutoSizeTextStyle &style);
    QColor fontColor() const { return m_color; }
    void setFontColor(const QColor &color);

    // The line limit for a given width (the style's, or 10 / 2 by width).
    int maxLinesFor(int width) const;
    // What the text looks like at its current width.
    qreal fittedFontSize() const { return fit().fontSize; }
    int lineCount() const { return int(fit().lines.size()); }
    QStringList lines() const { return fit().lines; }
    bool isCut() const { return fit().cut; }
    // The font the text is drawn with at its current width.
    QFont fittedFont() const { return fit().font; }

    // The narrowest width, at most upTo, at which text in this style is drawn
    // whole: nothing cut, and no word split across lines unless a word is wider
    // than upTo. upTo when nothing narrower draws the text whole.
    static int narrowestWholeWidth(const QString &text, const AutoSizeTextStyle &style, int upTo);
    // Whether text in this style is drawn whole at width (see narrowestWholeWidth).
    static bool drawsWholeAt(const QString &text, const AutoSizeTextStyle &style, int width);
    // Whether the text, cut at its current width, would be drawn whole in two lines there.
    bool wouldFitInTwoLines() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    struct Fit {
        qreal fontSize = 0;
        QFont font;
        QStringList lines;
        QList<qreal> lineWidths;
        qreal lineHeight = 0;
        qreal ascent = 0;
        bool cut = false;
        int width = -1;
    };
    static QFont fontAt(const AutoSizeTextStyle &style, qreal size);
    static int maxLinesFor(const AutoSizeTextStyle &style, int width);
    // The first size, from the largest down, at which the text fits in lines
    // (cut at the minimum size when none does).
    static Fit fitLines(const QString &text, const AutoSizeTextStyle &style, int width, int lines);
    static Fit fitText(const QString &text, const AutoSizeTextStyle &style, int width);
    static bool splitsAWord(const Fit &fit);
    QFont fontAt(qreal size) const { return fontAt(m_style, size); }
    Fit fitFor(int width) const { return fitText(m_text, m_style, width); }
    // The fit for the current width, computed when the width or text changed.
    const Fit &fit() const;
    void refit();
    void restyle();

    QString m_text;
    AutoSizeTextStyle m_style;
    QColor m_color;
    mutable Fit m_fit;
    mutable QHash<int, int> m_heightCache;
};

} // namespace velmo
