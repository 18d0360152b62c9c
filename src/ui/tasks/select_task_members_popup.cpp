/*
 * Shows the project's members as a column of buttons and passes the username that was tapped to a
 * callback. rebuild() makes the buttons anew from the controller's list, first at construction,
 * then when the members change or the window crosses the width at which rows replace plain names.
 * A tap runs choose(), which closes the dialog first and calls back second.
 */
#include "tasks/select_task_members_popup.h"

#include "constants/colors.h"
#include "constants/task_board_style.h"
#include "controllers/project_controller.h"
#include "kit/current_theme.h"
#include "kit/fonts.h"
#include "kit/glyph_icon.h"
#include "kit/screen_size.h"
#include "models/field_reader.h"

#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace velmo {

using namespace Qt::StringLiterals;

SelectTaskMembersPopup::SelectTaskMembersPopup(std::shared_ptr<ProjectController> controller, const QString &title,
                                               std::function<void(const QString &)> onChosen, QWidget *parent)
    : TaskDialogFrame(title,
                      [](const QSize &window) {
                          return QSize(qRound(window.width() * taskdialog::chooserWidthShare),
                                       qRound(window.height() * taskdialog::chooserHeightShare));
                      },
                      parent),
      m_controller(std::move(controller)), m_onChosen(std::move(onChosen))
{
    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *content = new QWidget(scroll);
    m_list = new QVBoxLayout(content);
    m_list->setContentsMargins(0, 0, 0, 0);
    m_list->setSpacing(4);
    // The stretch stays the last item: rebuild() inserts the buttons from position 0 on, ahead of
    // it, and it pushes them to the top.
    m_list->addStretch(1);
    scroll->setWidget(content);
    scroll->viewport()->setAutoFillBackground(false);
    content->setAutoFillBackground(false);
    body()->addWidget(scroll, 1);

    m_controller->projectMembers().observe(this, [this] { rebuild(); });
    // A resize rebuilds the list only when it flips m_rows: with a limit of 600, going from 700 to
    // 650 changes nothing, going from 650 to 590 does.
    onScreenResize(this, [this] {
        if (m_rows != (screenWidth(this) >= taskdialog::chooserRowsFrom))
            rebuild();
    });
    rebuild();
}

void SelectTaskMembersPopup::rebuild()
{
    // Deleting a widget also takes it out of its layout, so only the stretch is left in m_list
    // when the new buttons go in.
    qDeleteAll(m_buttons);
    m_buttons.clear();
    m_rows = screenWidth(this) >= taskdialog::chooserRowsFrom;
    const QColor text = isDarkTheme() ? colors::white : colors::darkAccent;
    int position = 0;
    for (const Entry &member : m_controller->projectMembers()()) {
        const QString username = fields::textOr(member, u"username"_s);
        auto *button = new QPushButton(username, this);
        button->setFont(montserrat(taskdialog::labelSize, 600));
        button->setCursor(Qt::PointingHandCursor);
        button->setFlat(true);
        button->setMinimumHeight(m_rows ? 48 : 32);
        if (m_rows)
            button->setIcon(glyphIcon(taskdialog::personIcon, colors::accent, 24));
        button->setStyleSheet(u"QPushButton { text-align: left; padding: 6px 10px; border: none; color: %1; }"
                              "QPushButton:hover, QPushButton:focus { background: rgba(149,136,144,40); "
                              "border-radius: 6px; }"_s.arg(text.name()));
        // The name is captured by value, so the handler does not depend on the list entry it came
        // from.
        connect(button, &QPushButton::clicked, this, [this, username] { choose(username); });
        m_list->insertWidget(position++, button);
        m_buttons.append(button);
    }
}

void SelectTaskMembersPopup::choose(const QString &username)
{
    // The callback is copied because the dialog is dismissed before the call. An empty callback is
    // allowed; the tap then just closes the dialog.
    auto onChosen = m_onChosen;
    dismiss();
    if (onChosen)
        onChosen(username);
}

SelectTaskMembersPopup *selectTaskMembersPopup(std::shared_ptr<ProjectController> controller, const QString &title,
                                               std::function<void(const QString &)> onChosen)
{
    auto *popup = new SelectTaskMembersPopup(std::move(controller), title, std::move(onChosen));
    popup->open();
    return popup;
}

} // namespace velmo
