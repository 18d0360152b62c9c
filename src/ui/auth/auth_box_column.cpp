/*
 * Stacks widgets, rows and gaps above a trailing stretch, and scales the gaps and the column's own
 * height with the window. Gaps are zero high until setWindowHeight() runs, so it must be called
 * after they are added.
 */
#include "auth/auth_box_column.h"

#include "constants/auth_sizes.h"

#include <QSpacerItem>
#include <QVBoxLayout>

namespace velmo {

namespace ui = sizes::auth;

AuthBoxColumn::AuthBoxColumn(QWidget *parent) : QWidget(parent), m_layout(new QVBoxLayout(this))
{
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    m_layout->addStretch(1);
    setFixedWidth(ui::boxWidth);
}

void AuthBoxColumn::addItem(QWidget *item, Qt::Alignment alignment)
{
    item->setParent(this);
    // The stretch stays last: with it alone count() is 1, so the first item goes in at 0 and the
    // next at 1.
    m_layout->insertWidget(m_layout->count() - 1, item, 0, alignment);
}

void AuthBoxColumn::addRow(QLayout *row)
{
    m_layout->insertLayout(m_layout->count() - 1, row);
}

void AuthBoxColumn::addGap(qreal share)
{
    auto *spacer = new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Fixed);
    m_layout->insertItem(m_layout->count() - 1, spacer);
    m_gaps.append(Gap{spacer, share});
}

void AuthBoxColumn::setWindowHeight(qreal height)
{
    for (const Gap &gap : std::as_const(m_gaps))
        gap.spacer->changeSize(0, qRound(height * gap.share), QSizePolicy::Minimum, QSizePolicy::Fixed);
    setFixedHeight(qRound(height * ui::boxHeightShare));
    // Changing a spacer's size does not make the layout recalculate, so it is invalidated here.
    m_layout->invalidate();
}

} // namespace velmo
