/*
 * Draws the asset and header rows and tells which part of a row a point falls on. geometry() is
 * the one source of the rectangles: painting, partAt() and the view's menu placement all use it,
 * so what is clicked matches what is drawn. Theme, hover row and button opacity are plain stored
 * values; setting them repaints nothing, so the caller has to update the view afterwards. Names
 * are shortened to the width left beside the buttons and kept in m_elided.
 */
#include "assets/asset_row_delegate.h"

#include "assets/asset_list_model.h"
#include "constants/assets_style.h"
#include "constants/colors.h"
#include "constants/icons.h"
#include "kit/current_theme.h"
#include "kit/fonts.h"

#include <QFontMetrics>
#include <QPainter>

namespace velmo {

namespace look = assetlook;

namespace {

constexpr char16_t kFileGlyph = 0xe24d;     // insert_drive_file
constexpr char16_t kExpandLess = 0xe5ce;    // arrow up: the group is open
constexpr char16_t kExpandMore = 0xe5cf;    // arrow down: the group is folded

// Scales the alpha the colour already has: with a factor of 0.12, an opaque colour gets 0.12 and
// one at 0.5 gets 0.06.
QColor withAlpha(QColor c, qreal alpha)
{
    c.setAlphaF(c.alphaF() * alpha);
    return c;
}

} // namespace

AssetRowDelegate::AssetRowDelegate(AssetListModel *model, QObject *parent)
    : QStyledItemDelegate(parent), m_model(model), m_nameFont(montserrat(look::rowNameSize, 600)),
      m_groupFont(montserrat(look::groupNameSize, 700)), m_iconFont(materialIcons(look::rowIconSize)),
      m_buttonFont(materialIcons(look::rowButtonIconSize))
{
}

// The height must stay the same for each row, because the view has uniform item sizes switched on.
QSize AssetRowDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const
{
    return {option.rect.width(), look::rowHeight};
}

AssetRowDelegate::Geometry AssetRowDelegate::geometry(const QRect &rowRect, int row) const
{
    Geometry g;
    const int midY = rowRect.center().y();
    const int right = rowRect.right() - look::rowPadding;
    // rightEdge is the button's last pixel, as in QRect::right(), hence the + 1: a button of size
    // 32 ending at 99 starts at 68.
    auto button = [&](int rightEdge) {
        return QRect(rightEdge - look::rowButtonSize + 1, midY - look::rowButtonSize / 2, look::rowButtonSize,
                     look::rowButtonSize);
    };
    if (m_model->kind(row) == AssetListModel::Kind::Group) {
        g.fold = button(right);
        // The extra 1 steps off the fold button's first pixel. With that at 68 and a gap of 4, the
        // rename button ends at 63 and pixels 64 to 67 stay free.
        g.rename = button(g.fold.left() - look::rowButtonGap - 1);
        const int left = rowRect.left() + look::rowPadding;
        g.text = QRect(left, rowRect.top(), g.rename.left() - look::rowButtonGap - left, rowRect.height());
        return g;
    }
    const bool inGroup = m_model->category(row) != kNoCategory;
    const int left = rowRect.left() + look::rowPadding + (inGroup ? look::groupIndent : 0);
    g.icon = QRect(left, midY - look::rowIconSize / 2, look::rowIconSize, look::rowIconSize);
    g.menu = button(right);
    const int textLeft = g.icon.right() + 1 + look::rowIconGap;
    g.text = QRect(textLeft, rowRect.top(), g.menu.left() - look::rowButtonGap - textLeft, rowRect.height());
    return g;
}

AssetRowDelegate::Part AssetRowDelegate::partAt(const QRect &rowRect, int row, const QPoint &pos) const
{
    if (!rowRect.contains(pos))
        return Part::None;
    const Geometry g = geometry(rowRect, row);
    // A header gets no menu rectangle and an asset no rename or fold rectangle. Left at their
    // empty default these contain no point, so the row's kind needs no check here.
    if (g.menu.contains(pos))
        return Part::Menu;
    if (g.rename.contains(pos))
        return Part::Rename;
    if (g.fold.contains(pos))
        return Part::Fold;
    // What remains is the icon, the name and the gaps around the buttons.
    return Part::Row;
}

void AssetRowDelegate::setDark(bool dark)
{
    m_dark = dark;
}

void AssetRowDelegate::setHover(int row, qreal menuOpacity)
{
    m_hoverRow = row;
    m_menuOpacity = menuOpacity;
}

// The key is width, font letter and text, such as 200nPlan.pdf, so a cut made for one width is not
// used at another. The letter comes from comparing addresses: callers must pass the m_groupFont
// member itself, as a copy would be filed under n and share entries with the name font.
QString AssetRowDelegate::elided(const QString &text, const QFont &font, int width) const
{
    // Cut once per name, font and width; the cache empties when the column's width changes.
    const QString key = QString::number(width) + (&font == &m_groupFont ? u'g' : u'n') + text;
    auto it = m_elided.constFind(key);
    if (it == m_elided.constEnd())
        it = m_elided.insert(key, QFontMetrics(font).elidedText(text, Qt::ElideRight, width));
    return *it;
}

void AssetRowDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QPainter &p = *painter;
    // The row painters change font, pen and brush; without the matching restore() these would
    // carry over into whatever is painted next.
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const bool focused = option.state.testFlag(QStyle::State_HasFocus);
    if (m_model->kind(index.row()) == AssetListModel::Kind::Group)
        paintGroup(p, option.rect, index.row(), focused);
    else
        paintAsset(p, option.rect, index.row(), focused);
    p.restore();
}

// Draws with the font already set on the painter, so callers set an icon font first; a text font
// would not turn the code point into the icon.
void AssetRowDelegate::paintGlyph(QPainter &p, const QRect &rect, char16_t glyph, const QColor &color) const
{
    p.setPen(color);
    p.drawText(rect, Qt::AlignCenter, icons::glyph(glyph));
}

void AssetRowDelegate::paintAsset(QPainter &p, const QRect &rect, int row, bool focused) const
{
    const Geometry g = geometry(rect, row);
    const QColor text = themeTextColor(m_dark);
    const bool hovered = row == m_hoverRow;
    // Hover and focus share one fill, with hover the stronger. Focus adds the outline below, so
    // the current row can still be told apart under the mouse.
    if (hovered || focused) {
        p.setPen(Qt::NoPen);
        p.setBrush(withAlpha(colors::accent, hovered ? 0.12 : 0.08));
        p.drawRoundedRect(QRectF(rect).adjusted(4, 2, -4, -2), 8, 8);
    }
    if (focused) {
        p.setPen(QPen(colors::accent, 1.5));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(rect).adjusted(4.5, 2.5, -4.5, -2.5), 8, 8);
    }
    const bool link = m_model->data(m_model->index(row), AssetListModel::LinkRole).toBool();
    p.setFont(m_iconFont);
    paintGlyph(p, g.icon, link ? icons::link : kFileGlyph, colors::accent);

    p.setFont(m_nameFont);
    p.setPen(text);
    p.drawText(g.text, Qt::AlignVCenter | Qt::AlignLeft,
               elided(m_model->asset(row).pathName.value_or(QString()), m_nameFont, g.text.width()));

    // The three dots, cross-fading into a round menu button under the mouse.
    const qreal button = hovered ? m_menuOpacity : 0;
    if (button > 0) {
        p.setPen(Qt::NoPen);
        p.setBrush(withAlpha(colors::accent, button));
        p.drawEllipse(QRectF(g.menu).adjusted(2, 2, -2, -2));
    }
    p.setFont(m_buttonFont);
    // Each channel moves from the text colour towards white as the button appears: 0.2 at opacity
    // 0.5 gives 0.2 + 0.8 * 0.5 = 0.6, and opacity 1 gives white.
    const QColor dots = button > 0 ? QColor::fromRgbF(text.redF() + (1 - text.redF()) * button,
                                                      text.greenF() + (1 - text.greenF()) * button,
                                                      text.blueF() + (1 - text.blueF()) * button, 1)
                                   : text;
    paintGlyph(p, g.menu, icons::moreVert, dots);
}

void AssetRowDelegate::paintGroup(QPainter &p, const QRect &rect, int row, bool focused) const
{
    const Geometry g = geometry(rect, row);
    const QString category = m_model->category(row);
    const bool expanded = m_model->isExpanded(category);
    if (row == m_hoverRow || focused) {
        p.setPen(Qt::NoPen);
        p.setBrush(withAlpha(colors::accent, 0.08));
        p.drawRoundedRect(QRectF(rect).adjusted(4, 2, -4, -2), 8, 8);
    }
    if (focused) {
        p.setPen(QPen(colors::accent, 1.5));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(rect).adjusted(4.5, 2.5, -4.5, -2.5), 8, 8);
    }
    p.setFont(m_groupFont);
    p.setPen(colors::accent);
    p.drawText(g.text, Qt::AlignVCenter | Qt::AlignLeft, elided(category, m_groupFont, g.text.width()));
    p.setFont(m_buttonFont);
    const QColor icon = themeTextColor(m_dark);
    paintGlyph(p, g.rename, icons::edit, icon);
    paintGlyph(p, g.fold, expanded ? kExpandLess : kExpandMore, icon);
    // The line lies inside the header's own rectangle, so repainting that row alone draws or
    // clears it when the group is toggled.
    if (expanded) {
        p.setPen(QPen(withAlpha(colors::accent, 0.6), 1));
        p.drawLine(QPointF(rect.left() + look::rowPadding, rect.bottom() - 0.5),
                   QPointF(rect.right() - look::rowPadding, rect.bottom() - 0.5));
    }
}

} // namespace velmo
