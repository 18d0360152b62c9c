/*
 * Shows a fixed-size dialog for changing the name and reports when it has gone. editNamePopUp
 * creates the dialog and hands it to the OverlayHost. The button and the field's submitted signal
 * both lead to submit, which validates the form, passes the text to the ProfileController and
 * closes the dialog. Theme and window size changes arrive through observers registered in the
 * constructor.
 */
#include "profile/edit_name_popup.h"

#include "constants/colors.h"
#include "constants/drawer_sizes.h"
#include "controllers/profile_controller.h"
#include "kit/auto_size_text.h"
#include "kit/current_theme.h"
#include "kit/form_validator.h"
#include "kit/pop_up_close_button.h"
#include "kit/pop_up_text_field.h"
#include "kit/popup_button.h"
#include "kit/screen_size.h"
#include "kit/txt.h"
#include "shell/overlay_host.h"
#include "state/service_locator.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

namespace velmo {

namespace ui = sizes::drawer;

namespace {

constexpr int kRadius = 12;

QColor labelColor(bool dark)
{
    QColor c = dark ? colors::white : colors::black;
    c.setAlphaF(ui::editLabelOpacity);
    return c;
}

} // namespace

EditNameDialog::EditNameDialog(QWidget *parent) : QWidget(parent)
{
    setWindowTitle(QStringLiteral("Edit name"));
    setAccessibleName(QStringLiteral("Edit name"));
    setFixedSize(ui::editDialogWidth, ui::editDialogHeight);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(ui::editDialogPadding, 12, ui::editDialogPadding, ui::editDialogPadding);
    column->setSpacing(0);
    column->addWidget(popUpCloseButton(this));

    TxtOptions title;
    title.comfortaa = true;
    title.fontColor = colors::dialogTitle;
    title.letterSpacing = ui::editTitleLetterSpacing;
    title.fontWeight = ui::editTitleWeight;
    title.maxLines = 1;
    column->addWidget(txt(ui::editTitleSize, QStringLiteral("Edit name"), title, this));
    column->addSpacing(ui::editLineGap);
    auto *line = new QWidget(this);
    line->setFixedHeight(ui::editLineThickness);
    line->setAutoFillBackground(true);
    QPalette linePalette = line->palette();
    linePalette.setColor(QPalette::Window, colors::dialogTitle);
    line->setPalette(linePalette);
    column->addWidget(line);
    column->addStretch(1);

    auto *row = new QHBoxLayout;
    row->setSpacing(16);
    TxtOptions label;
    label.maxLines = 1;
    m_label = txt(ui::editLabelSize, QStringLiteral("Name:"), label, this);
    row->addWidget(m_label, 0, Qt::AlignTop);
    row->addStretch(1);
    m_field = popUpTextField(QStringLiteral("..."), 70, 1, this);
    row->addWidget(m_field, 0, Qt::AlignTop);
    column->addLayout(row);

    // An empty widget serves as the gap instead of layout spacing, because its height follows the
    // window and has to be changed after the layout is built.
    m_buttonGap = new QWidget(this);
    column->addWidget(m_buttonGap);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_edit = popupButton([this] { submit(); }, QStringLiteral("Edit"), this);
    buttons->addWidget(m_edit);
    column->addLayout(buttons);

    connect(m_field, &PopUpTextField::submitted, this, &EditNameDialog::submit);
    applyTheme();
    observeTheme(this, [this] { applyTheme(); });
    onScreenResize(this, [this] { m_buttonGap->setFixedHeight(qRound(screenHeight(this) * ui::editButtonGapShare)); });
    // The observer above handles later resizes; this call gives the gap its first height.
    m_buttonGap->setFixedHeight(qRound(screenHeight(this) * ui::editButtonGapShare));
}

void EditNameDialog::submit()
{
    // A form that fails validation stays open and nothing is stored.
    if (!validateForm(this))
        return;
    auto profile = ServiceLocator::instance().findOrCreate<ProfileController>();
    profile->editName(m_field->text());
    // When the host returns false, the dialog removes itself. The deletion is deferred because
    // submit can be running inside a signal from one of the dialog's own children.
    if (!OverlayHost::instance().closeDialog(this))
        deleteLater();
}

QSize EditNameDialog::sizeHint() const
{
    return {ui::editDialogWidth, ui::editDialogHeight};
}

void EditNameDialog::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    // The fill colour is read from the theme on each paint, so applyTheme needs only update() for
    // the background, while the label's colour has to be set explicitly.
    p.setBrush(dialogColor(isDarkTheme()));
    p.drawRoundedRect(QRectF(rect()), kRadius, kRadius);
}

void EditNameDialog::applyTheme()
{
    m_label->setFontColor(labelColor(isDarkTheme()));
    update();
}

void editNamePopUp(QWidget *context, std::function<void()> closed)
{
    auto *dialog = new EditNameDialog;
    // The context is the receiver of this connection, so Qt drops the callback if the context is
    // destroyed first. The signal comes from the QObject destructor, when the EditNameDialog part
    // no longer exists, so closed must not use the dialog.
    QObject::connect(dialog, &QObject::destroyed, context, [closed = std::move(closed)] {
        if (closed)
            closed();
    });
    OverlayHost::instance().openDialog(dialog);
}

} // namespace velmo
