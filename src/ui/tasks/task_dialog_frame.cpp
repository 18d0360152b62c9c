/*
 * Builds the box that the task dialogs share: a close button, a title, a line and an empty body
 * layout in one column, over a rounded background that the frame paints itself. The size is
 * computed on request in sizeHint, so a window resize only has to announce that the geometry is
 * out of date. Opening and closing both go through OverlayHost.
 */
#include "tasks/task_dialog_frame.h"

#include "constants/colors.h"
#include "constants/task_board_style.h"
#include "kit/current_theme.h"
#include "kit/pop_up_close_button.h"
#include "kit/screen_size.h"
#include "kit/txt.h"
#include "shell/overlay_host.h"

#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>
#include <QVBoxLayout>

namespace velmo {

TaskDialogFrame::TaskDialogFrame(const QString &title, SizeRule sizeRule, QWidget *parent)
    : QWidget(parent), m_title(title), m_sizeRule(std::move(sizeRule))
{
    setWindowTitle(title.trimmed());
    setAccessibleName(title.trimmed());
    setAttribute(Qt::WA_StyledBackground, false);
    auto *outer = new QVBoxLayout(this);
    // The size rule decides the dialog's size; what does not fit scrolls inside.
    outer->setSizeConstraint(QLayout::SetNoConstraint);
    outer->setContentsMargins(taskdialog::dialogPadding, 10, taskdialog::dialogPadding, taskdialog::dialogPadding);
    outer->setSpacing(6);
    outer->addWidget(popUpCloseButton(this));
    m_titleText = txt(taskdialog::titleSize, title,
                      {.fontColor = colors::dialogTitle, .fontWeight = 700, .maxLines = 2}, this);
    outer->addWidget(m_titleText);
    auto *line = new QWidget(this);
    line->setFixedHeight(2);
    line->setAutoFillBackground(true);
    QPalette pal = line->palette();
    pal.setColor(QPalette::Window, colors::dialogTitle);
    line->setPalette(pal);
    outer->addWidget(line);
    outer->addSpacing(8);
    m_body = new QVBoxLayout();
    m_body->setContentsMargins(0, 0, 0, 0);
    m_body->setSpacing(taskdialog::rowSpacing);
    // Stretch 1 gives the body the height that the rows above it leave free.
    outer->addLayout(m_body, 1);
    // paintEvent reads the theme each time it runs, so a repaint is enough to change the colour.
    observeTheme(this, [this] { update(); });
    onScreenResize(this, [this] { updateGeometry(); });
}

void TaskDialogFrame::setTitleSize(qreal size)
{
    // Starts from the current style, so the colour, weight and two-line limit set in the
    // constructor stay.
    AutoSizeTextStyle style = m_titleText->style();
    style.fontSize = size;
    m_titleText->setStyle(style);
}

void TaskDialogFrame::open()
{
    OverlayHost::instance().openDialog(this);
}

void TaskDialogFrame::dismiss()
{
    // When the host reports that it closed nothing, the frame deletes itself, but only once
    // control is back in the event loop, so a slot of the dialog may call this.
    if (!OverlayHost::instance().closeDialog(this))
        deleteLater();
}

QSize TaskDialogFrame::sizeHint() const
{
    return m_sizeRule(screenSize(this));
}

QSize TaskDialogFrame::minimumSizeHint() const
{
    return QSize(200, 150);
}

void TaskDialogFrame::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    Q_EMIT resized(size());
}

void TaskDialogFrame::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), taskdialog::dialogRadius, taskdialog::dialogRadius);
    p.fillPath(shape, dialogColor(isDarkTheme()));
}

} // namespace velmo
