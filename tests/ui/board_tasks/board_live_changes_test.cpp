// The board while another member changes the project's tasks: the cards
// follow row by row, the column keeps its scroll position and an open edit
// dialog keeps what is being typed.

#include "board_fixture.h"

#include "board/popup_menu_button_widget.h"
#include "kit/pop_up_text_field.h"
#include "support/scripted_changes.h"
#include "tasks/edit_task_popup.h"
#include "tasks/task_dialog_fields.h"

#include <QScrollBar>
#include <QSignalSpy>

using namespace velmo;
using namespace velmo::test;

namespace {

TEST_F(Board, ChangesFromElsewhereKeepTheScrollAndTheOpenEditDialog)
{
    QList<Entry> many;
    for (int i = 0; i < 60; ++i)
        many.append(taskDoc(s("t") + QString::number(i), s("Task ") + QString::number(i), s("todo")));
    seedTasks(*controller, *harness.store, many);
    draw();
    ListOfTasks *view = list(0);
    QScrollBar *bar = view->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    bar->setValue(bar->maximum() / 2);
    draw();
    const int scrolled = bar->value();

    runTaskMenuEntry(controller, controller->todoTasks().at(5), 3);
    flush();
    auto *dialog = topDialog<EditTaskPopup>();
    ASSERT_NE(dialog, nullptr);
    dialog->parts().name->setText(s("Half typed"));
    const TaskDraft typed = dialog->draft();

    QSignalSpy resets(view->model(), &QAbstractItemModel::modelReset);
    QSignalSpy inserted(view->model(), &QAbstractItemModel::rowsInserted);
    ScriptedChanges changes;
    const CollectionPath tasks = paths::tasks(me, department, project);
    // The task being edited is edited elsewhere, one below moves on, one is added.
    changes.written(tasks.document(s("t5")), taskDoc(s("t5"), s("Task 5b"), s("todo")));
    changes.written(tasks.document(s("t50")), taskDoc(s("t50"), s("Task 50"), s("inProgress")));
    changes.written(tasks.document(s("t99")), taskDoc(s("t99"), s("Task 99"), s("todo")));
    draw();

    EXPECT_EQ(resets.count(), 0); // row by row, never rebuilt
    EXPECT_EQ(inserted.count(), 1); // the added task; the edited one changes in place
    EXPECT_EQ(view->model()->rowCount(), 60);
    EXPECT_EQ(list(1)->model()->rowCount(), 1);
    EXPECT_EQ(view->model()->index(5, 0).data().toString(), s("Task 5b"));
    EXPECT_EQ(bar->value(), scrolled);
    EXPECT_EQ(topDialog<EditTaskPopup>(), dialog);
    EXPECT_EQ(dialog->draft(), typed);
    EXPECT_EQ(dialog->parts().name->text(), s("Half typed"));
}

} // namespace
