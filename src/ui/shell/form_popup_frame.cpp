/*
 * Lays out and paints a form dialog: a close button, heading and divider at the top, rows that
 * scroll in the middle, and an action row at the bottom. Callers fill it with addRow() and
 * setAction(), then hand it to the overlay host with open(). The frame itself sets no size; it
 * answers sizeHint() from the caller's rule and the current screen size.
 */
#include "shell/form_popup_frame.h"

#include "constants/colors.h"
#include "constants/tile_grids.h"
#include "kit/field_label.h"
#include "kit/auto_size_text.h"
#include "kit/current_theme.h"
#include "kit/pop_up_close_button.h"
#include "kit/screen_size.h"
#include "kit/txt.h"
#include "shell/overlay_host.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace velmo {

namespace {
constexpr int kPadding = 24;
constexpr int kRadius = 12;
constexpr int kLabelWidth = 230;
} // namespace

FormPopupFrame::FormPopupFrame(const QString &heading, SizeRule sizeRule, QWidget *parent)
    : QWidget(parent), m_sizeRule(std::move(sizeRule))
{
    setWindowTitle(heading);
    setAccessibleName(heading);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(kPadding, 12, kPadding, kPadding);
    outer->setSpacing(8);
    outer->addWidget(popUpCloseButton(this));

    TxtOptions headingStyle;
    headingStyle.fontColor = colors::dialogTitle;
    headingStyle.fontWeight = 700;
    headingStyle.letterSpacing = gridlook::popupHeadingLetterSpacing;
    headingStyle.maxLines = 1;
    outer->addWidget(txt(gridlook::popupHeadingSize, heading, headingStyle, this));
    auto *divider = new QWidget(this);
    divider->setFixedHeight(1);
    // A plain QWidget paints its palette's window colour only with this flag set; without it the
    // divider would be invisible.
    divider->setAutoFillBackground(true);
    QPalette pal = divider->palette();
    pal.setColor(QPalette::Window, colors::dialogTitle);
    divider->setPalette(pal);
    outer->addWidget(divider);

    auto *scroll = new QScrollArea(this);
    scroll->setAccessibleName(heading);
    scroll->setFrameShape(QFrame::NoFrame);
    // The content follows the viewport's width, so rows scroll vertically only. The horizontal bar
    // is switched off below.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    auto *content = new QWidget(scroll);
    content->setAutoFillBackground(false);
    m_rows = new QVBoxLayout(content);
    m_rows->setContentsMargins(0, 16, 0, 0);
    m_rows->setSpacing(16);
    scroll->setWidget(content);
    // setWidget() fills the content's background; the dialog's own colour shows through instead.
    content->setAutoFillBackground(false);
    scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; border: none; }"));
    // Stretch 1 gives the scroll area the spare height, which keeps the action row at the bottom
    // edge.
    outer->addWidget(scroll, 1);

    m_actionRow = new QHBoxLayout();
    // The stretch comes first and pushes whatever setAction() adds to the right. Further calls add
    // buttons beside the earlier ones and replace none.
    m_actionRow->addStretch(1);
    outer->addLayout(m_actionRow);

    observeTheme(this, [this] { update(); });
    // sizeHint() depends on the screen size, so a resize must tell the parent's layout to ask
    // again.
    onScreenResize(this, [this] { updateGeometry(); });
}

// Static, so a caller can build a row and place it itself. The field becomes a child of the row
// and is deleted with it.
QWidget *FormPopupFrame::makeRow(const QString &label, QWidget *field, QWidget *parent)
{
    auto *rowWidget = new QWidget(parent);
    auto *row = new QHBoxLayout(rowWidget);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(16);
    TxtOptions labelStyle;
    labelStyle.maxLines = 1;
    auto *text = txt(gridlook::popupLabelSize, label, labelStyle, rowWidget);
    // The fixed width lines up the fields of different rows in one column.
    text->setFixedWidth(kLabelWidth);
    row->addWidget(text, 0, Qt::AlignTop);
    field->setParent(rowWidget);
    nameFieldByLabel(field, label);
    row->addWidget(field, 0, Qt::AlignTop | Qt::AlignLeft);
    // Takes the width left over, so the field stays next to its label.
    row->addStretch(1);
    return rowWidget;
}

QWidget *FormPopupFrame::addRow(const QString &label, QWidget *field)
{
    // m_rows->parentWidget() is the scrolled content, which makes the row scroll with the others.
    QWidget *rowWidget = makeRow(label, field, m_rows->parentWidget());
    m_rows->addWidget(rowWidget);
    return rowWidget;
}

void FormPopupFrame::setAction(QWidget *button)
{
    m_actionRow->addWidget(button);
}

void FormPopupFrame::open()
{
    OverlayHost::instance().openDialog(this);
}

void FormPopupFrame::dismiss()
{
    // When the host reports that it closed no such dialog, for example because open() was never
    // called, the frame deletes itself. deleteLater() lets a click handler of one of its own
    // buttons call this.
    if (!OverlayHost::instance().closeDialog(this))
        deleteLater();
}

QSize FormPopupFrame::sizeHint() const
{
    // The rule is called on every request, so it must be set: an empty std::function would throw
    // here.
    return m_sizeRule(screenSize(this));
}

QSize FormPopupFrame::minimumSizeHint() const
{
    return {300, 200};
}

void FormPopupFrame::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(dialogColor(isDarkTheme()));
    p.drawRoundedRect(QRectF(rect()), kRadius, kRadius);
}

} // namespace velmo
