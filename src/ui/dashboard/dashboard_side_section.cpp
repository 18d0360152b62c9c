/*
 * Builds a titled panel whose centred line tells how full a list is. The constructor lays out
 * heading, divider and state label, then calls refresh(), which asks the count callback for the
 * current number and rewrites the label. Nothing here watches the list, so the panel's owner has
 * to call refresh() after a change; theme and window size changes are handled by the panel itself.
 */
#include "dashboard/dashboard_side_section.h"

#include "constants/colors.h"
#include "constants/tile_grids.h"
#include "kit/auto_size_text.h"
#include "kit/current_theme.h"
#include "kit/screen_size.h"
#include "kit/txt.h"

#include <QPainter>
#include <QVBoxLayout>

namespace velmo {

using namespace gridlook;

DashboardSideSection::DashboardSideSection(const QString &title, const QString &emptyText,
                                           std::function<qsizetype()> count, QWidget *parent)
    : QWidget(parent), m_title(title), m_emptyText(emptyText), m_count(std::move(count))
{
    setAccessibleName(title);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(8);
    TxtOptions titleStyle;
    titleStyle.fontWeight = 700;
    titleStyle.letterSpacing = sideTitleLetterSpacing;
    titleStyle.maxLines = 1;
    titleStyle.textAlign = Qt::AlignHCenter;
    auto *heading = txt(sideTitleSize, title, titleStyle, this);
    auto *headingBox = new QWidget(this);
    auto *headingLayout = new QVBoxLayout(headingBox);
    headingLayout->setContentsMargins(0, 0, 0, 0);
    // The stretch takes the spare height, so the title sits at the bottom of the box, right above
    // the divider.
    headingLayout->addStretch(1);
    headingLayout->addWidget(heading);
    auto *divider = new QWidget(headingBox);
    divider->setFixedHeight(1);
    // A plain child widget does not paint its palette's Window colour by itself; without this the
    // divider would be invisible.
    divider->setAutoFillBackground(true);
    QPalette pal = divider->palette();
    pal.setColor(QPalette::Window, colors::accent);
    divider->setPalette(pal);
    headingLayout->addWidget(divider);
    column->addWidget(headingBox);
    onScreenResize(headingBox, [headingBox] {
        headingBox->setFixedHeight(qMax(40, qRound(screenHeight(headingBox) * sideHeadingHeightShare)));
    });
    // Must stay the same formula as in the callback above, or the heading would jump at the first
    // resize.
    headingBox->setFixedHeight(qMax(40, qRound(screenHeight(headingBox) * sideHeadingHeightShare)));

    TxtOptions stateStyle;
    stateStyle.textAlign = Qt::AlignHCenter;
    m_state = txt(18, QString(), stateStyle, this);
    column->addStretch(1);
    column->addWidget(m_state);
    column->addStretch(1);
    observeTheme(this, [this] { update(); });
    refresh();
}

QString DashboardSideSection::stateText() const
{
    return m_state->text();
}

void DashboardSideSection::refresh()
{
    // An empty callback counts as 0 and so shows the empty text. With the title "Notes" and n = 3
    // the label reads "3 notes".
    const qsizetype n = m_count ? m_count() : 0;
    m_state->setText(n == 0 ? m_emptyText : QStringLiteral("%1 %2").arg(n).arg(m_title.toLower()));
}

void DashboardSideSection::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), drawerColor(isDarkTheme()));
}

} // namespace velmo
