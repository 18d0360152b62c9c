/*
 * Builds the dialog in which a project's lead, co-pilot and members are chosen, working on a draft
 * taken from the open project. The user picker and the tick boxes change that draft, and
 * redrawRows copies it back into the fields and the list. redrawRows also runs when the project
 * controller notifies or its users change, so the draft, not the widgets, holds the choices. Done
 * turns the draft into a set of changes, hands them to the members controller and dismisses the
 * dialog.
 */
#include "members/select_project_members_popup.h"

#include "constants/colors.h"
#include "constants/members_style.h"
#include "controllers/profile_controller.h"
#include "controllers/project_controller.h"
#include "controllers/project_members_controller.h"
#include "kit/txt.h"
#include "members/filled_action_button.h"
#include "members/person_labels.h"
#include "members/select_from_users_popup.h"
#include "members/user_list_model.h"
#include "members/user_list_view.h"
#include "members/window_gaps.h"
#include "members/users_selection_text_field.h"
#include "models/field_reader.h"
#include "state/service_locator.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

namespace velmo {

using namespace memberslook;
using namespace Qt::StringLiterals;

namespace {

const QString kTitle = u"Select members for this project"_s;
const QString kPilotPickerTitle = u"Select Pilot for this Project"_s;
const QString kCopilotPickerTitle = u"Select CoPilot for this Project"_s;

} // namespace

SelectProjectMembersPopup::SelectProjectMembersPopup(QWidget *parent)
    : MembersDialogFrame(kTitle,
                         [](const QSize &window) {
                             return QSize(dialogWidth, qRound(window.height() * dialogHeightShare));
                         },
                         parent),
      m_projects(ServiceLocator::instance().findOrCreate<ProjectController>()),
      m_members(ServiceLocator::instance().findOrCreate<ProjectMembersController>()),
      m_profile(ServiceLocator::instance().findOrCreate<ProfileController>())
{
    // Taken once, here. redrawRows works on this draft without opening it again, so project
    // changes that arrive while the dialog is up do not replace what the user has picked. It has
    // to be set before the first redrawRows below.
    m_draft = MembersDraft::open(m_projects->projectMembers()(), m_projects->currentProject()());

    auto *gaps = new WindowGaps(this);
    auto *column = new QVBoxLayout();
    column->setContentsMargins(columnSideMargin, columnTopMargin, columnSideMargin, 0);
    column->setSpacing(0);
    const auto heightGap = [this, gaps, column](qreal share) { column->addWidget(gaps->vertical(share, this)); };
    // Both label texts go into one size, so the two rows are drawn with the same label font.
    const qreal labelSize = personLabelSize({u"Lead:"_s, u"Co-Pilot:"_s});
    const auto fieldRow = [this, gaps, labelSize](const QString &label, UsersSelectionTextField *field) {
        auto *row = new QHBoxLayout();
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(0);
        row->addWidget(personLabel(label, labelSize, true, this), 0, Qt::AlignVCenter);
        row->addWidget(gaps->horizontal(labelGapShare, this));
        // The stretch gives this cell the rest of the row, while the left alignment keeps the
        // field at its own width instead of filling the cell.
        row->addWidget(field, 1, Qt::AlignVCenter | Qt::AlignLeft);
        return row;
    };

    heightGap(smallGapShare);
    column->addWidget(txt(dialogTitleSize, kTitle, {.fontColor = colors::accent, .maxLines = 2}, this));
    heightGap(bigGapShare);
    m_pilotField = new UsersSelectionTextField(u"Lead"_s, [this] { openPicker(true); }, this);
    column->addLayout(fieldRow(u"Lead:"_s, m_pilotField));
    heightGap(smallGapShare);
    m_copilotField = new UsersSelectionTextField(u"Co-Pilot"_s, [this] { openPicker(false); }, this);
    column->addLayout(fieldRow(u"Co-Pilot:"_s, m_copilotField));
    heightGap(bigGapShare);

    m_model = new UserListModel(this);
    // The model stores no ticks: it asks the draft for each row's state and reports each toggle
    // back to it. A tick therefore survives a reset of the user list.
    m_model->setCheckable([this](const QString &uid) { return m_draft.isTicked(uid); },
                          [this](bool ticked, const QString &uid, const QString &name) {
                              m_draft.tick(ticked, uid, name);
                          });
    m_rows = new UserListView(UserRowDelegate::Kind::Tick, m_model, u"Project members to choose"_s, this);
    // The only stretch in the column: the list takes the spare height.
    column->addWidget(m_rows, 1);
    heightGap(smallGapShare);
    body()->addLayout(column, 1);

    m_done = new FilledActionButton(u"Done"_s, std::nullopt, doneMinWidth, doneMaxWidth, this);
    connect(m_done, &QPushButton::clicked, this, &SelectProjectMembersPopup::done);
    body()->addWidget(m_done, 0, Qt::AlignRight);

    // Redrawn whenever the project controller notifies or the users arrive.
    connect(m_projects.get(), &Controller::observersNotified, this, [this] { redrawRows(); });
    m_projects->allUsers().observe(this, [this] { redrawRows(); });
    // Fills the fields and rows from the users held now, without depending on the refresh below to
    // bring a change.
    redrawRows();
    // Read the users again: accounts made since the project was opened (on other
    // desktops of a team) are offered too.
    m_projects->refreshUsers();
}

void SelectProjectMembersPopup::redrawRows()
{
    const QList<User> &users = m_projects->allUsers()();
    // Comes first because it works on the draft, which the fields and tickRows read next.
    m_draft.resolvePilotIds(users);
    m_pilotField->setName(m_draft.pilots().lead);
    m_copilotField->setName(m_draft.pilots().copilot);
    m_model->setUsers(m_draft.tickRows(users, m_projects->ownerUid()()));
    // Needed besides setUsers, which returns early when the list is equal: a change of ticks alone
    // would otherwise not be repainted.
    m_model->refreshTicks();
}

void SelectProjectMembersPopup::openPicker(bool pilot)
{
    // The picker calls back later. If the dialog has been deleted by then, the guard is null and
    // the chosen name is dropped.
    QPointer<SelectProjectMembersPopup> guard(this);
    selectFromUsersPopup(pilot ? kPilotPickerTitle : kCopilotPickerTitle, m_projects->allUsers()(),
                         [guard, pilot](const QString &name) {
                             if (!guard)
                                 return;
                             if (pilot)
                                 guard->choosePilot(name);
                             else
                                 guard->chooseCopilot(name);
                         });
}

void SelectProjectMembersPopup::choosePilot(const QString &name)
{
    m_draft.choosePilot(name);
    redrawRows();
}

void SelectProjectMembersPopup::chooseCopilot(const QString &name)
{
    m_draft.chooseCopilot(name);
    redrawRows();
}

ProjectMember SelectProjectMembersPopup::self() const
{
    const QString uid = m_projects->ownerUid()();
    QString name = m_profile->currentUser()().name.value_or(QString());
    // The user document may not have been read yet: the name the member entry holds serves.
    if (name.isEmpty()) {
        // The loop runs to the end, so with several entries for this uid the last one decides. If
        // none matches, the name stays empty.
        for (const ProjectMember &former : m_draft.former()) {
            if (former.uid.value_or(QString()) == uid)
                name = former.username.value_or(QString());
        }
    }
    return projectMember(uid, name);
}

void SelectProjectMembersPopup::done()
{
    // The changes are a local value, complete before the dialog is dismissed, so the controller
    // call needs nothing more from the draft.
    const MemberChanges changes = m_draft.done(self());
    m_members->manageProjectMembers(changes.newMembers, changes.removed, changes.pilots);
    dismiss();
}

void SelectProjectMembersPopup::resizeEvent(QResizeEvent *event)
{
    MembersDialogFrame::resizeEvent(event);
    // The button's width follows the dialog's at each resize. m_done must exist before the first
    // resize event arrives.
    m_done->setPreferredWidth(qRound(width() * doneWidthShare));
}

SelectProjectMembersPopup *selectProjectMembersPopUp()
{
    auto *popup = new SelectProjectMembersPopup;
    popup->open();
    return popup;
}

} // namespace velmo
