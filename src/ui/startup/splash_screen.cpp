/*
 * Shows a logo above a line of text, centred on a plain background. The constructor stacks logo,
 * spacer and text between two equal stretches, and the spacer's height is worked out again on each
 * resize so that the gap keeps its proportion.
 */
#include "startup/splash_screen.h"

#include "constants/assets.h"
#include "constants/colors.h"
#include "kit/fonts.h"
#include "kit/screen_size.h"

#include <QLabel>
#include <QPainter>
#include <QSvgRenderer>
#include <QSvgWidget>
#include <QVBoxLayout>

namespace velmo {

namespace {
// With a height of 900 px the gap is 900 * 0.02 = 18 px.
constexpr qreal kGapShare = 0.02;
constexpr int kTaglineSize = 22;
} // namespace

SplashScreen::SplashScreen(QWidget *parent)
    : QWidget(parent), m_logo(new QSvgWidget(assets::velmoLogo)), m_tagline(new QLabel), m_spacer(new QWidget)
{
    setObjectName(QStringLiteral("splash"));
    setAccessibleName(QStringLiteral("Velmo"));

    m_logo->setObjectName(QStringLiteral("logo"));
    m_logo->setAccessibleName(QStringLiteral("Velmo logo"));
    // Drawn at the picture's own size; a missing picture takes no room.
    const QSize logoSize = m_logo->renderer()->isValid() ? m_logo->renderer()->defaultSize() : QSize(0, 0);
    m_logo->setFixedSize(logoSize);

    m_tagline->setObjectName(QStringLiteral("tagline"));
    m_tagline->setText(QStringLiteral("We manage your project from start to finish"));
    m_tagline->setFont(montserrat(kTaglineSize, 400));
    m_tagline->setAlignment(Qt::AlignCenter);
    m_tagline->setWordWrap(true);
    QPalette pal = m_tagline->palette();
    // QLabel draws plain text in the WindowText role.
    pal.setColor(QPalette::WindowText, colors::white);
    m_tagline->setPalette(pal);

    // The logo, text and spacer were created without a parent; adding them to this layout makes
    // them children of the screen, which then deletes them.
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addStretch(1);
    column->addWidget(m_logo, 0, Qt::AlignHCenter);
    column->addWidget(m_spacer);
    column->addWidget(m_tagline);
    column->addStretch(1);
    relayout();
}

int SplashScreen::gap() const
{
    return qRound(screenHeight(this) * kGapShare);
}

void SplashScreen::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), colors::darkAccent);
}

void SplashScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The height used by the constructor's first call may no longer hold.
    relayout();
}

void SplashScreen::relayout()
{
    m_spacer->setFixedHeight(gap());
}

} // namespace velmo
