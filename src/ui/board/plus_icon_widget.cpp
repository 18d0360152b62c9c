/*
 * Draws a tappable plus icon and sizes it by the window's height. The options settle its name and
 * action once, at construction; a theme change updates the colour and a screen resize runs
 * relayout, which also moves the area that snack bars must leave free.
 */
#include "board/plus_icon_widget.h"

#include "constants/icons.h"
#include "constants/sizes.h"
#include "kit/current_theme.h"
#include "kit/fonts.h"
#include "kit/kept_clear.h"
#include "kit/screen_size.h"
#include "tasks/task_dialog_hooks.h"

#include <QPainter>

namespace velmo {

namespace {

std::function<void()> actionFor(const PlusIconOptions &options)
{
    if (options.ontap)
        return options.ontap;
    // The status is copied into the closure because the options may be gone by the time of the
    // tap. If no dialog hook is set, the tap does nothing.
    return [status = options.status] {
        if (TaskDialogs::openAddTask)
            TaskDialogs::openAddTask(status);
    };
}

QString nameFor(const PlusIconOptions &options)
{
    if (!options.accessibleName.isEmpty())
        return options.accessibleName;
    return options.ontap ? QStringLiteral("Add") : QStringLiteral("Add task");
}

} // namespace

PlusIconWidget::PlusIconWidget(const PlusIconOptions &options, QWidget *parent)
    : TapArea(nameFor(options), actionFor(options), parent), m_explicitColor(options.color),
      m_color(options.color.value_or(themeIconColor()))
{
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    observeTheme(this, [this] {
        // A colour given in the options outlasts theme changes.
        if (!m_explicitColor) {
            m_color = themeIconColor();
            update();
        }
    });
    onScreenResize(this, [this] { relayout(); });
    relayout();
    keepClearOfSnackBars(this, sizeHint());
}

QSize PlusIconWidget::sizeHint() const
{
    const int h = qRound(screenHeight(this) * sizes::plusIconBoxHeightShare);
    // With a share of 7 % and an icon of 50, a window 1000 high gives 70 by 70, and one 400 high
    // gives 50 by 28.
    return {qMax(sizes::plusIconSize, h), h};
}

void PlusIconWidget::relayout()
{
    setFixedHeight(sizeHint().height());
    setMinimumWidth(sizes::plusIconSize);
    KeptClearControls::instance().setCentredArea(this, sizeHint());
    updateGeometry();
}

void PlusIconWidget::paintEvent(QPaintEvent *event)
{
    TapArea::paintEvent(event);
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    QColor c = m_color;
    if (underMouse())
        c = c.darker(115);
    p.setPen(c);
    p.setFont(materialIcons(sizes::plusIconSize));
    p.drawText(rect(), Qt::AlignCenter, icons::glyph(icons::add));
}

PlusIconWidget *plusIconWidget(const PlusIconOptions &options, QWidget *parent)
{
    return new PlusIconWidget(options, parent);
}

} // namespace velmo
