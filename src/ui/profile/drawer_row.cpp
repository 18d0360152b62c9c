/*
 * Builds the horizontal rows of the drawer, each with a stretching label and an optional control
 * at the right end. The constructor picks one of two layouts: with an action, label and control
 * become children of a TapArea that fills the row; without one, they belong to the row itself.
 * Children of a tappable row let mouse events through, so a press on them reaches the button,
 * while a row without an action leaves its control usable.
 */
#include "profile/drawer_row.h"

#include "constants/colors.h"
#include "constants/drawer_sizes.h"
#include "kit/glyph_icon.h"
#include "kit/tap_area.h"
#include "kit/txt.h"

#include <QHBoxLayout>
#include <QLabel>

namespace velmo {

namespace ui = sizes::drawer;

DrawerRow::DrawerRow(const QString &label, QWidget *trailing, std::function<void()> onTap, QWidget *parent)
    : QWidget(parent)
{
    auto *outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    QWidget *host = this;
    // An empty function tests false, so such a row gets no button. The later branches test m_tap
    // instead, because onTap has been moved from by then.
    if (onTap) {
        auto *tap = new TapArea(label, std::move(onTap), this);
        // The whole row is the button, however many lines the label takes.
        tap->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        outer->addWidget(tap);
        host = tap;
        m_tap = tap;
    }
    auto *row = new QHBoxLayout;
    row->setContentsMargins(ui::rowPaddingH, ui::rowPaddingV, ui::rowPaddingH, ui::rowPaddingV);
    row->setSpacing(ui::rowPaddingV);
    TxtOptions options;
    options.fontColor = colors::white;
    options.letterSpacing = ui::nameLetterSpacing;
    options.fontWeight = ui::nameWeight;
    options.maxLines = ui::nameMaxLines;
    options.overflow = TextOverflow::Ellipsis;
    m_label = txt(ui::rowTextSize, label, options, host);
    // The label takes what the trailing control leaves and wraps or shrinks in it.
    m_label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    row->addWidget(m_label, 1);
    if (trailing) {
        trailing->setParent(host);
        if (m_tap)
            trailing->setAttribute(Qt::WA_TransparentForMouseEvents);
        row->addWidget(trailing, 0, Qt::AlignVCenter);
    }
    if (m_tap) {
        m_label->setAttribute(Qt::WA_TransparentForMouseEvents);
        // The tap area already fills outer, so the row becomes the tap area's own layout and its
        // contents set the button's height.
        host->setLayout(row);
    } else {
        outer->addLayout(row);
    }
}

DrawerRow *drawerRow(const QString &label, QWidget *trailing, std::function<void()> onTap, QWidget *parent)
{
    return new DrawerRow(label, trailing, std::move(onTap), parent);
}

QWidget *drawerRowIcon(char16_t glyph, QWidget *parent)
{
    auto *icon = new QLabel(parent);
    icon->setPixmap(glyphIcon(glyph, colors::white, ui::rowIconSize).pixmap(ui::rowIconSize));
    icon->setFixedSize(ui::rowIconSize, ui::rowIconSize);
    return icon;
}

} // namespace velmo
