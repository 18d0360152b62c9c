/*
 * Sets up a frameless, transparent list that shows a UserListModel through a UserRowDelegate. It
 * passes theme changes on to the delegate and clears its cached names when the model resets.
 */
#include "members/user_list_view.h"

#include "kit/current_theme.h"
#include "members/user_list_model.h"

namespace velmo {

UserListView::UserListView(UserRowDelegate::Kind kind, UserListModel *model, const QString &accessibleName,
                           QWidget *parent)
    : QListView(parent), m_model(model), m_delegate(new UserRowDelegate(kind, this))
{
    setAccessibleName(accessibleName);
    setModel(m_model);
    setItemDelegate(m_delegate);
    setFrameShape(QFrame::NoFrame);
    // Holds because the delegate's row height depends on its kind and not on the user.
    setUniformItemSizes(true);
    setMouseTracking(true);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSelectionMode(QAbstractItemView::SingleSelection);
    // No editor opens; ticks go through the delegate's editorEvent instead.
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    setStyleSheet(QStringLiteral("QListView { background: transparent; border: none; }"));
    // The delegate caches names by row number, and after a reset a row may show another user.
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] { m_delegate->forgetTexts(); });
    m_delegate->setDark(isDarkTheme());
    observeTheme(this, [this] {
        m_delegate->setDark(isDarkTheme());
        viewport()->update();
    });
}

QModelIndex UserListView::indexOfUid(const QString &uid) const
{
    // The first match wins. Users without a uid carry an empty one, so an empty argument finds the
    // first of them.
    for (int row = 0; row < m_model->rowCount(); ++row) {
        const QModelIndex index = m_model->index(row);
        if (index.data(UserListModel::UidRole).toString() == uid)
            return index;
    }
    return {};
}

} // namespace velmo
