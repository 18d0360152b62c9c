/*
 * Lays out a search field and its icon side by side and scales both with the window. Edits in the
 * field are passed on through the row's own textChanged() signal, and relayout() runs once at
 * construction and again on each window resize.
 */
#include "kit/grid_search_row.h"

#include "constants/assets.h"
#include "constants/colors.h"
#include "constants/tile_grids.h"
#include "kit/fonts.h"
#include "kit/screen_size.h"
#include "kit/svg_icon.h"

#include <QHBoxLayout>
#include <QLineEdit>

namespace velmo {

using namespace gridlook;

GridSearchRow::GridSearchRow(QWidget *parent) : QWidget(parent)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    m_field = new QLineEdit(this);
    m_field->setAccessibleName(QStringLiteral("Search"));
    m_field->setFont(montserrat(searchFontSize, 600));
    m_field->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; color: white; border: none;"
                                          " border-bottom: 1px solid white; padding: 4px 2px; }"
                                          "QLineEdit:focus { border-bottom: 2px solid white; }"));
    m_field->setClearButtonEnabled(false);
    row->addWidget(m_field, 0, Qt::AlignVCenter);
    // The 16 x 16 size is provisional; relayout() replaces it before the constructor ends.
    m_icon = new SvgIcon(assets::searchIcon, QSize(16, 16), colors::white, this);
    m_icon->setAccessibleName(QStringLiteral("Search icon"));
    row->addWidget(m_icon, 0, Qt::AlignVCenter);
    connect(m_field, &QLineEdit::textChanged, this, &GridSearchRow::textChanged);
    onScreenResize(this, [this] { relayout(); });
    // Needs both m_field and m_icon, so it comes after they are created.
    relayout();
}

QString GridSearchRow::text() const
{
    return m_field->text();
}

void GridSearchRow::relayout()
{
    const QSize window = screenSize(this);
    // At a share of 17 % a window 1000 wide gives 170, while one 600 wide would give 102 and is
    // held at 120.
    m_field->setFixedWidth(qMax(120, qRound(window.width() * searchFieldWidthShare)));
    const int iconHeight = qMax(12, qRound(window.height() * searchIconHeightShare));
    m_icon->setIconSize(svgSizeForHeight(assets::searchIcon, iconHeight));
    // The widget is fixed to the size just given to the icon, so the layout reserves exactly that
    // space.
    m_icon->setFixedSize(m_icon->iconSize());
}

} // namespace velmo
