/*
 * Stacks two text widgets in a vertical layout and paints a coloured rounded box behind them. Both
 * constructors end in the one that takes a title and a background, which also hands the two texts
 * to accessibility. Height follows from width, so each size hint settles on a width first and then
 * asks for the height through the layout.
 */
#include "kit/snack_bar_view.h"

#include "constants/colors.h"
#include "constants/sizes.h"
#include "kit/accessible_role.h"
#include "kit/auto_size_text.h"
#include "kit/txt.h"

#include <QPainter>
#include <QVBoxLayout>

namespace velmo {

SnackBarView::SnackBarView(bool success, const QString &message, QWidget *parent)
    : SnackBarView(success ? QStringLiteral("Success") : QStringLiteral("Error"), message,
                   success ? colors::success : colors::error, parent)
{
}

SnackBarView::SnackBarView(const QString &title, const QString &message, const QColor &background,
                           QWidget *parent)
    : QWidget(parent), m_background(background)
{
    setAccessibleRole(this, QAccessible::AlertMessage);
    setMaximumWidth(sizes::snackBarMaxWidth);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(sizes::snackBarPaddingH, sizes::snackBarPaddingV, sizes::snackBarPaddingH,
                               sizes::snackBarPaddingV);
    column->setSpacing(4);
    m_title = txt(sizes::snackBarTitleSize, title, {.fontColor = colors::white}, this);
    m_message = txt(sizes::snackBarMessageSize, message, {.fontColor = colors::white}, this);
    column->addWidget(m_title);
    column->addWidget(m_message);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setAccessibleName(title);
    setAccessibleDescription(message);
}

// Reads the text back from the child widget, since the view keeps no copy of its own.
QString SnackBarView::title() const
{
    return m_title->text();
}

QString SnackBarView::message() const
{
    return m_message->text();
}

QSize SnackBarView::sizeHint() const
{
    // Starts from the maximum width and shrinks to the parent's width less a margin on both sides.
    // The floor of 120 is applied last, so a parent 100 wide still gets a hint of 120, wider than
    // itself.
    int width = sizes::snackBarMaxWidth;
    if (parentWidget())
        width = qMin(width, parentWidget()->width() - 2 * sizes::snackBarPaddingH);
    width = qMax(width, 120);
    return {width, heightForWidth(width)};
}

QSize SnackBarView::minimumSizeHint() const
{
    return {120, heightForWidth(120)};
}

void SnackBarView::paintEvent(QPaintEvent *)
{
    // Child widgets paint after their parent, so the box ends up behind both texts.
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(m_background);
    p.drawRoundedRect(QRectF(rect()), sizes::snackBarRadius, sizes::snackBarRadius);
}

} // namespace velmo
