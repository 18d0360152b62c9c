/*
 * Builds a fixed column of logo, gap and slogan on the dark accent colour, centred by equal
 * stretches above and below. The constructor leaves the gap at zero; setWindowHeight() then sizes
 * it as a share of the height it is given.
 */
#include "auth/auth_side_panel.h"

#include "constants/assets.h"
#include "constants/auth_sizes.h"
#include "constants/colors.h"
#include "kit/svg_icon.h"
#include "kit/txt.h"

#include <QPainter>
#include <QSpacerItem>
#include <QVBoxLayout>

namespace velmo {

namespace ui = sizes::auth;

AuthSidePanel::AuthSidePanel(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("authSidePanel"));
    // Without this a child widget does not fill itself with its palette's Window colour, and the
    // parent's background would show.
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, colors::darkAccent);
    setPalette(palette);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 0, 24, 0);
    column->setSpacing(0);
    column->addStretch(1);
    auto *logo = new SvgIcon(assets::velmoLogo, svgNaturalSize(assets::velmoLogo).toSize(), std::nullopt, this);
    logo->setAccessibleName(QStringLiteral("Velmo"));
    column->addWidget(logo, 0, Qt::AlignHCenter);
    // The layout owns the spacer once it is added; m_gap only points to it for later resizing.
    m_gap = new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Fixed);
    column->addItem(m_gap);
    TxtOptions options;
    options.fontColor = colors::white;
    options.textAlign = Qt::AlignHCenter;
    column->addWidget(txt(ui::sidePanelTextSize, QStringLiteral("We manage your project from start to finish"),
                          options, this));
    column->addStretch(1);
}

void AuthSidePanel::setWindowHeight(qreal height)
{
    m_gap->changeSize(0, qRound(height * ui::sidePanelGap), QSizePolicy::Minimum, QSizePolicy::Fixed);
    // A layout does not notice changeSize() on its spacer, so it has to be invalidated before the
    // new gap takes effect.
    layout()->invalidate();
}

} // namespace velmo
