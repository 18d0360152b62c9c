/*
 * Drives the add and edit task dialogs, with the member chooser and date picker they open, and
 * compares what they show, what their draft holds and what ends up in the store. A test reaches
 * the fields through parts(), presses a button, and lets pending work finish with flush() or
 * settle() before it reads the result. Edit tests first seed and load a task, because the task
 * menu works on a task the controller already has. The choosers open above the task dialog, so
 * topDialog() tells whether one is still open. Priority and answer carry over from one add dialog
 * to the next, which makes the order of dialogs within a test matter.
 */
#include "tasks_fixture.h"

#include "board/popup_menu_button_widget.h"
#include "kit/pop_up_close_button.h"
#include "kit/pop_up_text_field.h"
#include "models/date_text.h"
#include "tasks/add_new_task_popup.h"
#include "tasks/date_picker_popup.h"
#include "tasks/edit_task_popup.h"
#include "tasks/select_task_members_popup.h"
#include "tasks/task_deliverables_widget.h"
#include "tasks/deliverable_list_model.h"
#include "tasks/task_dialog_fields.h"

#include <QCalendarWidget>
#include <QPushButton>
#include <QRadioButton>

using namespace velmo;
using namespace velmo::test;

namespace {

QString s(const char *text)
{
    return QString::fromUtf8(text);
}

class TaskDialogs : public TasksWindowFixture {
protected:
    // Takes a QWidget because that is how parts() hands out its button, but the cast is unchecked,
    // so only pass a QAbstractButton. The flush lets a dialog that closes on the click go away
    // before the caller asks for topDialog().
    void press(QWidget *button)
    {
        static_cast<QAbstractButton *>(button)->click();
        flush();
    }
    // Uses toDateText() so that the date is written in the same form as the dialogs' hints.
    QString today() const { return toDateText(QDate::currentDate()); }
};

// "Add Task" with only a name: phase "3D Design", empty texts and members,
// today as both dates, and the priority and answer chosen last time. Files
// uploaded in an earlier dialog do not come along.
TEST_F(TaskDialogs, AddDialogDefaults)
{
    AddNewTaskPopup *earlier = addNewTaskPopUp(TaskStatus::Todo);
    ASSERT_NE(earlier, nullptr);
    // With no add before it in this test, the dialog starts both questions at 1. Choosing 2 below
    // therefore makes the carry-over visible.
    EXPECT_EQ(earlier->draft().priorityLevel, 1);
    EXPECT_EQ(earlier->draft().deliverableAnswer, 1);
    earlier->parts().priority->button(2)->click();
    earlier->parts().answer->button(2)->click();
    // A leftover for the next dialog, which must open with no deliverables although this one had a
    // file.
    earlier->parts().deliverables->model()->setEntries(
        {{{s("urlDownload"), s("file:///left/over.pdf")}, {s("filename"), s("over.pdf")}}});
    earlier->parts().name->setText(s("Earlier"));
    press(earlier->parts().button);
    settle();

    // The earlier task went to the to-do list and this one goes to the tasks in progress, so a
    // count of one there later on means just this task.
    AddNewTaskPopup *dialog = addNewTaskPopUp(TaskStatus::InProgress);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(topDialog<AddNewTaskPopup>(), dialog);
    EXPECT_EQ(dialog->title(), s("Task Details"));
    EXPECT_TRUE(dialog->parts().deliverables->entries().isEmpty());
    // The default phase is already in the draft although nobody picked it. The edit dialog
    // differs: its draft leaves the phase empty.
    EXPECT_EQ(dialog->draft().phase, s("3D Design"));
    const TaskDialogParts &parts = dialog->parts();
    EXPECT_EQ(parts.name->hint(), s("..."));
    EXPECT_EQ(parts.phase->placeholderText(), s("3D Design"));
    EXPECT_EQ(parts.pilot->hint(), QString());
    // The date hints are more than decoration: with no date picked, today is also what gets
    // stored, as the checks on the stored task show.
    EXPECT_EQ(parts.startDate->hint(), today());
    EXPECT_EQ(parts.endDate->hint(), today());
    EXPECT_TRUE(parts.priority->button(2)->isChecked());
    EXPECT_TRUE(parts.answer->button(2)->isChecked());
    EXPECT_EQ(dialog->size(), QSize(1280, 700));

    parts.name->setText(s("Lens"));
    press(parts.button);
    EXPECT_EQ(topDialog<AddNewTaskPopup>(), nullptr);
    EXPECT_EQ(lastSnack().message, s("Task added successfully"));
    settle();
    ASSERT_EQ(controller->inProgressTasks().size(), 1);
    const QString id = controller->inProgressTasks().at(0).taskID;
    const QVariantMap stored = storedTask(me, id).data;
    EXPECT_EQ(stored.value(s("taskTitle")).toString(), s("Lens"));
    EXPECT_EQ(stored.value(s("phase")).toString(), s("3D Design"));
    EXPECT_EQ(stored.value(s("taskDescription")).toString(), QString());
    EXPECT_EQ(stored.value(s("pilot")).toString(), QString());
    EXPECT_EQ(stored.value(s("copilot")).toString(), QString());
    EXPECT_EQ(stored.value(s("startDate")).toString(), today());
    EXPECT_EQ(stored.value(s("endDate")).toString(), today());
    EXPECT_EQ(stored.value(s("status")).toString(), s("inProgress"));
    // Nobody clicked a choice in this dialog; both 2s come from the earlier one.
    EXPECT_EQ(stored.value(s("priorityLevel")).toLongLong(), 2);
    EXPECT_EQ(stored.value(s("isDeliverableNeededForCompletion")).toLongLong(), 2);
    EXPECT_TRUE(stored.value(s("deliverables")).toList().isEmpty());
}

TEST_F(TaskDialogs, AddDialogNeedsATaskName)
{
    AddNewTaskPopup *dialog = addNewTaskPopUp(TaskStatus::Todo);
    // Without this, a message left from before could be taken for the answer to the press.
    clearSnack();
    press(dialog->parts().button);
    EXPECT_EQ(lastSnack().message, s("Please fillout the taskname"));
    EXPECT_FALSE(lastSnack().success);
    // A refused press leaves the dialog open and the store empty, so the user can still fill in
    // the name.
    EXPECT_EQ(topDialog<AddNewTaskPopup>(), dialog);
    EXPECT_EQ(storedTaskCount(me), 0);

    dialog->parts().name->setText(s("  ")); // blanks count as a name
    press(dialog->parts().button);
    EXPECT_EQ(topDialog<AddNewTaskPopup>(), nullptr);
    settle();
    EXPECT_EQ(storedTaskCount(me), 1);
}

// The edit dialog shows the task's values as hints; "Edit Task" with nothing
// changed writes them back, with the task's own priority and answer.
TEST_F(TaskDialogs, EditDialogFallsBackToTheCurrentValues)
{
    // The 2 differs from the 1 a first add dialog starts with, so a draft that shows 2 must have
    // taken it from the task.
    QVariantMap doc = taskDoc(s("t1"), s("Lens"), s("todo"), 2);
    seedTask(me, doc);
    load();
    runTaskMenuEntry(controller, controller->todoTasks().at(0), 3);
    flush();
    auto *dialog = topDialog<EditTaskPopup>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->title(), s("Edit Task Details"));
    // 650 wide; as high as its content, from 400 px up to 90 % of the window.
    EXPECT_EQ(dialog->width(), 650);
    EXPECT_GE(dialog->height(), 400);
    EXPECT_LE(dialog->height(), 900);
    // An empty phase in the draft means that none was chosen. The current one appears only as the
    // placeholder, and saving falls back on it.
    EXPECT_EQ(dialog->draft().phase, QString());
    EXPECT_EQ(dialog->draft().priorityLevel, 2);
    EXPECT_EQ(dialog->draft().deliverableAnswer, 2);
    // The files, unlike the texts, are in the draft from the start.
    ASSERT_EQ(dialog->draft().deliverables.size(), 1);
    const TaskDialogParts &parts = dialog->parts();
    EXPECT_EQ(parts.name->hint(), s("Lens"));
    EXPECT_EQ(parts.description->hint(), s("Lens description"));
    EXPECT_EQ(parts.phase->placeholderText(), s("Optical Design"));
    EXPECT_EQ(parts.pilot->hint(), s("Mia"));
    EXPECT_EQ(parts.copilot->hint(), s("Yuri"));
    EXPECT_EQ(parts.startDate->hint(), s("2030/1/2"));
    EXPECT_EQ(parts.endDate->hint(), s("2030/2/3"));

    press(parts.button);
    EXPECT_EQ(topDialog<EditTaskPopup>(), nullptr);
    settle();
    EXPECT_EQ(lastSnack().message, s("task updated successfully"));
    // Compares the whole document, so a key that was lost, added or changed fails as well.
    // differingKeys() only feeds the failure message.
    EXPECT_EQ(storedTask(me, s("t1")).data, doc) << differingKeys(storedTask(me, s("t1")).data, doc);

    // A typed title and a chosen phase replace theirs; the rest stays.
    runTaskMenuEntry(controller, controller->todoTasks().at(0), 3);
    flush();
    // The first dialog closed when it was saved, so the pointer has to be fetched again.
    dialog = topDialog<EditTaskPopup>();
    ASSERT_NE(dialog, nullptr);
    dialog->parts().name->setText(s("Lens 2"));
    dialog->parts().phase->setCurrentIndex(0);
    // Setting the index in code does not send activated(), the signal Qt keeps for a user's pick,
    // so it is sent by hand.
    Q_EMIT dialog->parts().phase->activated(0);
    press(dialog->parts().button);
    settle();
    // Starts from the seeded document and changes two keys, which makes an unwanted change to
    // another key show up too.
    QVariantMap expected = doc;
    expected.insert(s("taskTitle"), s("Lens 2"));
    expected.insert(s("phase"), s("3D Design"));
    EXPECT_EQ(storedTask(me, s("t1")).data, expected) << differingKeys(storedTask(me, s("t1")).data, expected);
}

struct RoleCase {
    const char *role;
    // Matched to the letter, including the two spaces before "for".
    const char *title;
};

class TaskDialogMembers : public TaskDialogs, public ::testing::WithParamInterface<RoleCase> {};

// Runs the chooser twice on one field: the first time a member is picked, the second time it is
// closed without a pick, which must not clear the field.
TEST_P(TaskDialogMembers, ChooserFillsTheField)
{
    // The second member gives the chooser two names to offer, so that picking index 1 differs from
    // simply taking the first.
    addSecondMember();
    AddNewTaskPopup *dialog = addNewTaskPopUp(TaskStatus::Todo);
    // A role other than "Pilot" leads to the co-pilot field; the check on role() then confirms
    // that the right one was taken.
    SelectMemberField *field = s(GetParam().role) == s("Pilot") ? dialog->parts().pilot : dialog->parts().copilot;
    EXPECT_EQ(field->role(), s(GetParam().role));

    field->choose();
    auto *chooser = topDialog<SelectTaskMembersPopup>();
    ASSERT_NE(chooser, nullptr);
    EXPECT_EQ(chooser->title(), s(GetParam().title));
    QStringList names;
    for (QPushButton *b : chooser->memberButtons())
        names.append(b->text());
    // The order counts, as the next step presses the button at index 1 and expects Yuri.
    EXPECT_EQ(names, (QStringList{s("Mia"), s("Yuri")}));
    press(chooser->memberButtons().at(1));
    EXPECT_EQ(topDialog<AddNewTaskPopup>(), dialog);
    EXPECT_EQ(field->text(), s("Yuri"));

    // Closed with its close button: the field keeps its text.
    field->choose();
    chooser = topDialog<SelectTaskMembersPopup>();
    ASSERT_NE(chooser, nullptr);
    press(chooser->findChild<PopUpCloseButton *>());
    EXPECT_EQ(topDialog<AddNewTaskPopup>(), dialog);
    EXPECT_EQ(field->text(), s("Yuri"));
}

INSTANTIATE_TEST_SUITE_P(Roles, TaskDialogMembers,
                         ::testing::Values(RoleCase{"Pilot", "Select Pilot  for this task"},
                                           RoleCase{"CoPilot", "Select CoPilot  for this task"}));

TEST_F(TaskDialogs, DatePickerOffersTodayUntil2100)
{
    AddNewTaskPopup *dialog = addNewTaskPopUp(TaskStatus::Todo);
    DateSelectorField *field = dialog->parts().startDate;
    field->pick();
    auto *picker = topDialog<DatePickerPopup>();
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(picker->calendar()->minimumDate(), QDate::currentDate());
    EXPECT_EQ(picker->calendar()->maximumDate(), QDate(2100, 1, 1));
    EXPECT_EQ(picker->calendar()->selectedDate(), QDate::currentDate());
    // Three days ago lies below the minimum date, and QCalendarWidget pulls such a date back to
    // the minimum, so the selection is still today.
    picker->calendar()->setSelectedDate(QDate::currentDate().addDays(-3));
    EXPECT_EQ(picker->calendar()->selectedDate(), QDate::currentDate());
    // Hands the date over directly, without the OK button. The field then shows it without leading
    // zeros: 7 March 2031 becomes "2031/3/7".
    picker->pick(QDate(2031, 3, 7));
    flush();
    EXPECT_EQ(field->text(), s("2031/3/7"));

    // Cancelled: the field keeps its date.
    field->pick();
    picker = topDialog<DatePickerPopup>();
    ASSERT_NE(picker, nullptr);
    press(picker->findChild<PopUpCloseButton *>());
    EXPECT_EQ(field->text(), s("2031/3/7"));
    EXPECT_EQ(topDialog<AddNewTaskPopup>(), dialog);
}

struct NarrowCase {
    const char *name;
    int windowWidth;
    bool edit;
    bool labelsBeside;     // the rows that test the window
    bool dateLabelsBeside; // the date rows test the dialog
    // The part of the window's content width that the priority group asks for; it gets less when
    // its half of the dialog is too narrow.
    double radioShare;
};

class TaskDialogWidths : public TaskDialogs, public ::testing::WithParamInterface<NarrowCase> {};

TEST_P(TaskDialogWidths, LabelsAndRadiosFollowTheWidths)
{
    const NarrowCase c = GetParam();
    // The window gets its size before the dialog opens, since both the label positions and the
    // radio width depend on it.
    resizeWindow(c.windowWidth, 1000);
    seedTask(me, taskDoc(s("t1"), s("Lens"), s("todo")));
    load();
    TaskDialogFrame *frame = nullptr;
    const TaskDialogParts *parts = nullptr;
    if (c.edit) {
        runTaskMenuEntry(controller, controller->todoTasks().at(0), 3);
        flush();
        auto *d = topDialog<EditTaskPopup>();
        ASSERT_NE(d, nullptr);
        frame = d;
        parts = &d->parts();
    } else {
        auto *d = addNewTaskPopUp(TaskStatus::Todo);
        frame = d;
        parts = &d->parts();
    }
    flush();
    // The checks below go by index, so the count must hold first. Rows 5 and 6 are the two date
    // rows, and the label check on row 5 reveals a shift in their order.
    ASSERT_EQ(parts->rows.size(), 7);
    EXPECT_EQ(parts->rows.at(0)->labelBeside(), c.labelsBeside);
    EXPECT_EQ(parts->rows.at(5)->label(), s("Start Date:"));
    // The two kinds of row can disagree: in WideEdit the window is 1600 px wide, so row 0 has its
    // label beside it, while the dialog of 650 px makes the date rows put theirs elsewhere.
    EXPECT_EQ(parts->rows.at(5)->labelBeside(), c.dateLabelsBeside) << frame->width();
    EXPECT_EQ(parts->rows.at(6)->labelBeside(), c.dateLabelsBeside);
    // Its share of the window, or what its half of the dialog holds.
    const int share = qRound(window->content()->width() * c.radioShare);
    const int room = parts->priority->parentWidget()->contentsRect().width() - 8;
    // The smaller of the two wins. With 1600 px of content, WideEdit asks for 800 px, more than
    // the whole 650 px dialog, so the room decides; WideAdd asks for 480 px.
    EXPECT_EQ(parts->priority->width(), qMin(share, room));
    EXPECT_LE(parts->priority->geometry().right(), parts->priority->parentWidget()->width());
}

// Only the wide add dialog uses the 0.30 share; the other three cases expect half of the window.
INSTANTIATE_TEST_SUITE_P(
    Widths, TaskDialogWidths,
    ::testing::Values(NarrowCase{"WideAdd", 1600, false, true, true, 0.30},
                      NarrowCase{"WideEdit", 1600, true, true, false, 0.50},
                      NarrowCase{"NarrowAdd", 780, false, false, false, 0.50},
                      NarrowCase{"NarrowEdit", 780, true, false, false, 0.50}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
