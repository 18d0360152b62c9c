/*
 * Fills the dialog frame with a title and a list of users and reports the one chosen, once at
 * most. The list is backed by a model that takes over the users, and both mouse and keyboard
 * choices end in choose, which closes the dialog before it calls the callback.
 */
#include "members/select_from_users_popup.h"

#include "constants/colors.h"
#include "constants/members_style.h"
#include "kit/txt.h"
#include "members/user_list_model.h"
#include "members/user_list_view.h"

#include <QVBoxLayout>

namespace velmo {

using namespace memberslook;

SelectFromUsersPopup::SelectFromUsersPopup(const QString &title, QList<User> users,
                                           std::function<void(const QString &)> onChosen, QWidget *parent)
    : MembersDialogFrame(title,
                         [](const QSize &window) {
                             return QSize(qRound(window.width() * pickerWidthShare),
                                          qRound(window.height() * pickerHeightShare));
                         },
                         parent),
      m_onChosen(std::move(onChosen)), m_model(new UserListModel(this))
{
    auto *heading = txt(pickerTitleSize, title,
                        {.fontWeight = 700, .letterSpacing = pickerTitleSpacing, .maxLines = 3,
                         .minFontSize = 16, .textAlign = Qt::AlignHCenter},
                        this);
    body()->addSpacing(8);
    body()->addWidget(heading);
    body()->addSpacing(12);
    m_model->setUsers(std::move(users));
    m_list = new UserListView(UserRowDelegate::Kind::Picker, m_model, title, this);
    body()->addWidget(m_list, 1);
    connect(m_list, &QListView::clicked, this, [this](const QModelIndex &index) { choose(index.row()); });
    // A single click can emit both clicked and activated on some platforms, so choose may be
    // called twice for one choice.
    connect(m_list, &QListView::activated, this, [this](const QModelIndex &index) { choose(index.row()); });
}

void SelectFromUsersPopup::choose(int row)
{
    // m_chosen lets only the first call through, and the range check turns away the row -1 of an
    // invalid index.
    if (m_chosen || row < 0 || row >= m_model->users().size())
        return;
    m_chosen = true;
    const QString name = UserListModel::nameOf(m_model->users().at(row));
    // The name and the callback are copied to locals because dismiss gives the popup up for
    // deletion; after it, no member is touched.
    auto onChosen = m_onChosen;
    dismiss();
    if (onChosen)
        onChosen(name);
}

SelectFromUsersPopup *selectFromUsersPopup(const QString &title, QList<User> users,
                                           std::function<void(const QString &)> onChosen)
{
    auto *popup = new SelectFromUsersPopup(title, std::move(users), std::move(onChosen));
    popup->open();
    // The popup is deleted when it closes, so callers must not keep this pointer beyond that.
    return popup;
}

} // namespace velmo
