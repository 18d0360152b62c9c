/*
 * Lays out a close button above an empty body layout that the dialog's owner or subclass fills,
 * and paints the rounded background. The size comes from the caller's rule, applied to the screen
 * size each time the hint is asked for, while opening and closing go through OverlayHost.
 */
#include "members/members_dialog_frame.h"

#include "constants/members_style.h"
#include "constants/theme.h"
#include "kit/current_theme.h"
#include "kit/pop_up_close_button.h"
#include "kit/screen_size.h"
#include "shell/overlay_host.h"

#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace velmo {

using namespace memberslook;

MembersDialogFrame::MembersDialogFrame(const QString &windowTitle, SizeRule sizeRule, QWidget *parent)
    : QWidget(parent), m_sizeRule(std::move(sizeRule))
{
    setWindowTitle(windowTitle);
    setAccessibleName(windowTitle);
    auto *outer = new QVBoxLayout(this);
    // The size rule decides the dialog's size; what does not fit scrolls inside.
    outer->setSizeConstraint(QLayout::SetNoConstraint);
    outer->setContentsMargins(dialogPadding, 10, dialogPadding, dialogPadding);
    outer->setSpacing(0);
    outer->addWidget(popUpCloseButton(this));
    m_body = new QVBoxLayout();
    m_body->setContentsMargins(0, 0, 0, 0);
    m_body->setSpacing(0);
    outer->addLayout(m_body, 1);
    observeTheme(this, [this] { update(); });
    // The hint depends on the screen size, so a resize has to announce that it may have changed.
    onScreenResize(this, [this] { updateGeometry(); });
}

void MembersDialogFrame::open()
{
    OverlayHost::instance().openDialog(this);
}

void MembersDialogFrame::dismiss()
{
    // If the host reports that it did not close this dialog, the frame deletes itself, deferred so
    // that a handler of its own child may still be running.
    if (!OverlayHost::instance().closeDialog(this))
        deleteLater();
}

QSize MembersDialogFrame::sizeHint() const
{
    // The rule must not be empty, since calling an empty std::function throws.
    return m_sizeRule(screenSize(this));
}

QSize MembersDialogFrame::minimumSizeHint() const
{
    return QSize(240, 200);
}

void MembersDialogFrame::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), dialogRadius, dialogRadius);
    p.fillPath(shape, dialogColor(isDarkTheme()));
}

} // namespace velmo
