/*
 * Draws one department as a tile and works out how wide such tiles must be. setContent stores the
 * icon code and hands the cut, upper-case title to a child text widget, while paintEvent draws the
 * box and the icon. neededWidth uses the same cut, style and left offset as a live tile, so
 * measuring and drawing agree; a change to one must reach the other.
 */
#include "departments/department_box.h"

#include "constants/colors.h"
#include "constants/tile_grids.h"
#include "departments/department_icon.h"
#include "kit/auto_size_text.h"
#include "kit/tile_width.h"
#include "kit/txt.h"

#include <QPainter>
#include <QPainterPath>

namespace velmo {

using namespace gridlook;

QString tileTitleCut(const QString &title)
{
    if (title.size() <= tileTitleMeasureLimit)
        return title;
    // Keeps a surrogate pair whole at the cut; the cut text still overflows, so it ends in an ellipsis.
    const int cut = title.at(tileTitleMeasureLimit - 1).isHighSurrogate() ? tileTitleMeasureLimit - 1
                                                                           : tileTitleMeasureLimit;
    return title.left(cut);
}

namespace {

AutoSizeTextStyle titleStyle()
{
    TxtOptions options;
    options.fontColor = colors::white;
    options.letterSpacing = departmentTitleLetterSpacing;
    options.maxLines = departmentTitleMaxLines;
    options.minFontSize = departmentTitleMinSize;
    AutoSizeTextStyle style = txtStyle(departmentTitleSize, options);
    style.fewestLines = true;
    return style;
}

// What the tile spends beside its title: the icon box and the gap after it.
int titleLeft()
{
    return departmentIconBorder / 2 + departmentIconBox + departmentTitleGap;
}

} // namespace

DepartmentBox::DepartmentBox(QWidget *parent) : TapArea(QString(), {}, parent)
{
    m_titleText = new AutoSizeText(QString(), titleStyle(), this);
    // Presses over the title go to the tile itself, which handles the tap.
    m_titleText->setAttribute(Qt::WA_TransparentForMouseEvents);
}

int DepartmentBox::neededWidth(const QStringList &titles)
{
    QStringList shown;
    shown.reserve(titles.size());
    for (const QString &title : titles)
        shown.append(tileTitleCut(title).toUpper());
    return neededTileWidth(shown, titleStyle(), titleLeft(), departmentTileMaxWidth);
}

void DepartmentBox::setContent(std::optional<qint64> iconCode, const QString &title)
{
    m_iconCode = iconCode;
    m_title = title;
    m_titleText->setText(tileTitleCut(title).toUpper());
    setAccessibleName(title);
    // Another text can need another height, so the title is placed again although the tile kept
    // its size.
    placeTitle();
    update();
}

QRectF DepartmentBox::iconBox() const
{
    // The pen is centred on the outline, so half the border falls outside the rectangle. Starting
    // half a border in keeps it on the tile: a border of 4 would put the box at x = 2 and the
    // stroke from 0 to 4.
    const qreal y = (height() - departmentIconBox) / 2.0;
    return QRectF(departmentIconBorder / 2.0, y, departmentIconBox, departmentIconBox);
}

void DepartmentBox::resizeEvent(QResizeEvent *event)
{
    TapArea::resizeEvent(event);
    placeTitle();
}

void DepartmentBox::placeTitle()
{
    const int left = titleLeft();
    // A tile narrower than the icon part still gives a width of 1: with width 50 and left 80 the
    // difference would be -30. Height and geometry must use the same width, or the centring is
    // off.
    const int lineHeight = m_titleText->heightForWidth(qMax(1, width() - left));
    m_titleText->setGeometry(left, (height() - lineHeight) / 2, qMax(1, width() - left), lineHeight);
}

void DepartmentBox::paintEvent(QPaintEvent *event)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = iconBox();
    p.setPen(QPen(colors::white, departmentIconBorder));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(box, departmentIconRadius, departmentIconRadius);
    paintDepartmentIcon(p, box, m_iconCode, departmentIconSize, colors::white);
    // Ended before the base class paints, because Qt allows only one active painter on a widget at
    // a time.
    p.end();
    TapArea::paintEvent(event);
}

DepartmentBox *departmentBox(std::optional<qint64> iconCode, const QString &title, QWidget *parent)
{
    auto *box = new DepartmentBox(parent);
    box->setContent(iconCode, title);
    return box;
}

} // namespace velmo
