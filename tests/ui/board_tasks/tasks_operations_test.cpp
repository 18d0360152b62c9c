/*
 * Tests what the project controller does with board tasks: sorting them into lists on load,
 * moving, adding, editing and deleting them, and writing each change into the copy of every
 * project member. Most tests run one pattern: seed the copies, load, run an operation, check the
 * local lists, then settle() and compare the stored documents. The parameterized suites keep their
 * cases in tables, where an operation is a function that takes the fixture's controller. Together
 * they pin down that a copy lacking the task stays without it, that each member costs one write,
 * and that a failure shows a message and clears the busy flag.
 */
#include "support/project_seed.h"
#include "tasks_fixture.h"

#include "board/popup_menu_button_widget.h"

using namespace velmo;
using namespace velmo::test;

namespace {

// Lets the case tables hold plain character pointers, which are turned into QString only when a
// test runs.
QString s(const char *text)
{
    return QString::fromUtf8(text);
}

// ----- loading -----

struct LoadCase {
    // Becomes the last part of the generated test's name, so it must be unique within the table
    // and made of letters and digits.
    const char *name;
    QVariant status; // invalid: no "status" key
    const char *list;
};

// TasksFixture already derives from ::testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class TasksLoad : public TasksFixture, public ::testing::WithParamInterface<LoadCase> {};

// Each stored task lands in the list of its status; a missing or unknown status
// lands in COMPLETED.
TEST_P(TasksLoad, SortsByStatus)
{
    const LoadCase c = GetParam();
    QVariantMap doc = taskDoc(s("t1"), s("Lens"), QString());
    // An invalid QVariant removes the key, while the "null" case is a valid QVariant holding
    // nullptr, so there the key is stored with a null value. The two cases therefore test
    // different documents.
    if (c.status.isValid())
        doc.insert(s("status"), c.status);
    else
        doc.remove(s("status"));
    seedTask(me, doc);
    // A normal neighbour, to show that a document with an odd status does not stop the others from
    // loading.
    seedTask(me, taskDoc(s("t0"), s("Other"), s("todo")));
    load();
    const QString list = s(c.list);
    // Comparing two booleans checks both directions: the task must be in the expected list and
    // absent from the other two. For "archived" that is false, false, true.
    EXPECT_EQ(ids(controller->todoTasks()).contains(s("t1")), list == s("todo"));
    EXPECT_EQ(ids(controller->inProgressTasks()).contains(s("t1")), list == s("inProgress"));
    EXPECT_EQ(ids(controller->completedTasks()).contains(s("t1")), list == s("completed"));
    EXPECT_EQ(ids(controller->todoTasks()).count(s("t0")), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Statuses, TasksLoad,
    ::testing::Values(LoadCase{"todo", QVariant(s("todo")), "todo"},
                      LoadCase{"inProgress", QVariant(s("inProgress")), "inProgress"},
                      LoadCase{"completed", QVariant(s("completed")), "completed"},
                      LoadCase{"unknown", QVariant(s("archived")), "completed"},
                      LoadCase{"wrongCase", QVariant(s("Todo")), "completed"},
                      LoadCase{"missing", QVariant(), "completed"},
                      LoadCase{"integer", QVariant(qint64(1)), "completed"},
                      LoadCase{"null", QVariant::fromValue(nullptr), "completed"}),
    [](const auto &info) { return std::string(info.param.name); });

// ----- the transition table -----

struct MoveCase {
    const char *name;
    const char *from;  // the task's own status
    const char *entry; // menu entry chosen
    // Not the same as the task's status text when that is unknown: a task stored as "archived" is
    // loaded into the completed list and leaves from there.
    const char *left;  // list it leaves
    const char *joined;
    const char *stored; // "status" afterwards in every copy
};

class TasksTransitions : public TasksFixture, public ::testing::WithParamInterface<MoveCase> {};

TEST_P(TasksTransitions, MovesLocallyAndWritesOnlyTheStatus)
{
    // The menu entry is looked up by its label and run as the menu would run it. The lists are
    // checked before settle() and the stored copies after it, so the test separates the local move
    // from the writes that follow.
    const MoveCase c = GetParam();
    addSecondMember();
    const QVariantMap doc = taskDoc(s("t1"), s("Lens"), s(c.from));
    seedTask(me, doc);
    seedTask(you, doc);
    // A task already in the target list, without which "appended at the end" could not be told
    // from "inserted at the front".
    seedTask(me, taskDoc(s("t2"), s("Prism"), s(c.joined)));
    load();
    // Held by reference, so the checks after the move see the lists' new contents.
    const RxList<Task> &left = controller->taskListFor(taskStatusFromText(s(c.left)));
    const RxList<Task> &joined = controller->taskListFor(taskStatusFromText(s(c.joined)));
    ASSERT_TRUE(ids(left).contains(s("t1")));

    // Zero stands for "not found", since the entries are numbered from 1.
    int value = 0;
    for (const auto &[v, label] : taskMenuEntries(taskStatusFromText(s(c.from)))) {
        if (label == s(c.entry))
            value = v;
    }
    ASSERT_NE(value, 0) << "no menu entry " << c.entry << " for " << c.from;
    // A copy, because the move takes the entry out of the list it was read from.
    const Task task = left.at(ids(left).indexOf(s("t1")));
    // Nothing is awaited here: both lists must already have changed when this call returns.
    runTaskMenuEntry(controller, task, value);

    EXPECT_FALSE(ids(left).contains(s("t1")));
    ASSERT_EQ(ids(joined).last(), s("t1")); // appended at the end
    EXPECT_EQ(taskStatusText(joined.value().last().status), s(c.stored));
    settle();
    for (const QString &copy : {me, you}) {
        // The whole document is compared with the seeded one, with only the status replaced. A
        // move that wrote any other field back would fail here, even though the status was right.
        QVariantMap expected = doc;
        expected.insert(s("status"), s(c.stored));
        EXPECT_EQ(storedTask(copy, s("t1")).data, expected) << qPrintable(copy);
    }
}

// All six moves between the three known lists, then two from an unknown status. A task with an
// unknown status gets the menu of a completed one, so there is no "Add to Completed" row for it.
INSTANTIATE_TEST_SUITE_P(
    Menu, TasksTransitions,
    ::testing::Values(
        MoveCase{"TodoToInProgress", "todo", "Add to Inprogress", "todo", "inProgress", "inProgress"},
        MoveCase{"TodoToCompleted", "todo", "Add to Completed", "todo", "completed", "completed"},
        MoveCase{"InProgressToTodo", "inProgress", "Add to Todo", "inProgress", "todo", "todo"},
        MoveCase{"InProgressToCompleted", "inProgress", "Add to Completed", "inProgress", "completed", "completed"},
        MoveCase{"CompletedToTodo", "completed", "Add to Todo", "completed", "todo", "todo"},
        MoveCase{"CompletedToInProgress", "completed", "Add to Inprogress", "completed", "inProgress", "inProgress"},
        MoveCase{"UnknownToTodo", "archived", "Add to Todo", "completed", "todo", "todo"},
        MoveCase{"UnknownToInProgress", "archived", "Add to Inprogress", "completed", "inProgress", "inProgress"}),
    [](const auto &info) { return std::string(info.param.name); });

struct MenuCase {
    const char *status;
    std::vector<const char *> labels;
};

// The menu entries depend only on the status passed in, so no store or controller is set up.
class TasksMenuEntries : public ::testing::TestWithParam<MenuCase> {};

TEST_P(TasksMenuEntries, DependOnTheTasksOwnStatus)
{
    const MenuCase c = GetParam();
    QStringList labels;
    QList<int> values;
    for (const auto &[v, label] : taskMenuEntries(taskStatusFromText(s(c.status)))) {
        values.append(v);
        labels.append(label);
    }
    QStringList expected;
    for (const char *l : c.labels)
        expected.append(s(l));
    EXPECT_EQ(labels, expected);
    EXPECT_EQ(values, (QList<int>{1, 2, 3, 4}));
}

// The last row has an empty status text, which gets the same entries as completed.
INSTANTIATE_TEST_SUITE_P(
    Statuses, TasksMenuEntries,
    ::testing::Values(MenuCase{"todo", {"Add to Inprogress", "Add to Completed", "Edit", "Delete"}},
                      MenuCase{"inProgress", {"Add to Todo", "Add to Completed", "Edit", "Delete"}},
                      MenuCase{"completed", {"Add to Todo", "Add to Inprogress", "Edit", "Delete"}},
                      MenuCase{"", {"Add to Todo", "Add to Inprogress", "Edit", "Delete"}}));

// ----- add, edit, delete -----

Task fieldsNamed(const QString &title)
{
    // Only what a user would fill in: id, status and required deliverables are left unset, as the
    // operations take the id and status as separate arguments. Phase, dates, priority and files
    // differ from those in taskDoc(), so an edit shows up in the stored document.
    Task f;
    f.taskTitle = title;
    f.taskDescription = s("Grind the lens");
    f.phase = s("3D Design");
    f.pilot = s("Mia");
    f.copilot = s("Yuri");
    f.startDate = s("2030/3/7");
    f.endDate = s("2030/4/1");
    f.priorityLevel = 3;
    f.isDeliverableNeededForCompletion = 1;
    f.deliverables = {TaskFile{s("file:///x/b.png"), s("b.png")}};
    return f;
}

TEST_F(TasksFixture, AddNewTaskWritesOneIdIntoEveryCopy)
{
    addSecondMember();
    runTask(controller->addNewTask(fieldsNamed(s("Lens")), TaskStatus::InProgress));
    // Checked before settle(): the busy flag and the message must be right as soon as the
    // operation's task ends, even if writes are still pending.
    EXPECT_FALSE(controller->taskSaving()());
    EXPECT_EQ(lastSnack().message, s("Task added successfully"));
    EXPECT_TRUE(lastSnack().success);
    settle();

    ASSERT_EQ(controller->inProgressTasks().size(), 1);
    // The id is generated during the operation, so the test takes it from the local list and then
    // expects both copies to hold the same document under it.
    const QVariantMap local = controller->inProgressTasks().at(0).toJson();
    const QString id = local.value(s("taskID")).toString();
    ASSERT_FALSE(id.isEmpty());
    for (const QString &copy : {me, you}) {
        const Document doc = storedTask(copy, id);
        ASSERT_TRUE(doc.exists) << qPrintable(copy);
        EXPECT_EQ(doc.data, local);
        QStringList keys = doc.data.keys();
        QStringList expected = Task::keyOrder();
        // Both lists are sorted because a QVariantMap returns its keys in sorted order, which need
        // not be the order of keyOrder().
        keys.sort();
        expected.sort();
        EXPECT_EQ(keys, expected);
        // Null but present: the key comparison above would already fail if the key had been left
        // out.
        EXPECT_TRUE(doc.data.value(s("requiredDeliverables")).isNull());
        EXPECT_EQ(doc.data.value(s("status")).toString(), s("inProgress"));
        EXPECT_EQ(doc.data.value(s("taskID")).toString(), id);
    }
}

TEST_F(TasksFixture, AddNewTaskInCompletedSkipsTheDeliverableCheck)
{
    // The fields ask for a deliverable (isDeliverableNeededForCompletion is 1) and carry no
    // required deliverables, yet the task must land in the completed list.
    runTask(controller->addNewTask(fieldsNamed(s("Lens")), TaskStatus::Completed));
    settle();
    ASSERT_EQ(controller->completedTasks().size(), 1);
    EXPECT_EQ(controller->completedTasks().at(0).status, TaskStatus::Completed);
}

TEST_F(TasksFixture, EditMovesTheTaskToTheEndAndKeepsRequiredDeliverables)
{
    addSecondMember();
    const QList<TaskFile> required{TaskFile{s("file:///r/proof.pdf"), s("proof.pdf")}};
    QVariantMap first = taskDoc(s("t1"), s("Lens"), s("completed"));
    // Stored only on t1. The fields passed to updateTask() leave requiredDeliverables unset, so
    // the values found after the edit must have been carried over from the old task.
    first.insert(s("requiredDeliverables"), toJson(required));
    for (const QString &copy : {me, you}) {
        seedTask(copy, first);
        seedTask(copy, taskDoc(s("t2"), s("Prism"), s("completed")));
    }
    load();
    ASSERT_EQ(ids(controller->completedTasks()), (QStringList{s("t1"), s("t2")}));

    runTask(controller->updateTask(s("t1"), fieldsNamed(s("Lens v2")), TaskStatus::Completed));
    EXPECT_EQ(lastSnack().message, s("task updated successfully"));
    EXPECT_FALSE(controller->taskSaving()());
    // The edited task is taken out and appended again, so t1, t2 becomes t2, t1 although the
    // status did not change.
    EXPECT_EQ(ids(controller->completedTasks()), (QStringList{s("t2"), s("t1")}));
    const Task local = controller->completedTasks().at(1);
    EXPECT_EQ(local.taskTitle, s("Lens v2"));
    EXPECT_EQ(local.requiredDeliverables, required);
    settle();
    for (const QString &copy : {me, you}) {
        const Document doc = storedTask(copy, s("t1"));
        EXPECT_EQ(doc.data.value(s("taskTitle")).toString(), s("Lens v2")) << qPrintable(copy);
        // The seeded priority is 2 and the edited one 3, which shows that the fields beyond the
        // title were written too.
        EXPECT_EQ(doc.data.value(s("priorityLevel")).toLongLong(), 3);
        EXPECT_EQ(doc.data.value(s("requiredDeliverables")).toList(), toJson(required));
        EXPECT_EQ(doc.data.value(s("status")).toString(), s("completed"));
    }
}

TEST_F(TasksFixture, DeleteRemovesEveryEntryOfTheIdAndEveryCopy)
{
    addSecondMember();
    for (const QString &copy : {me, you}) {
        seedTask(copy, taskDoc(s("t1"), s("Lens"), s("todo")));
        seedTask(copy, taskDoc(s("t2"), s("Prism"), s("todo")));
    }
    load();
    // A second stored entry with the same task id goes from the list as well.
    runTask(harness.store->replace(paths::tasks(me, department, project).document(s("t1copy")),
                                   taskDoc(s("t1"), s("Lens copy"), s("todo"))));
    // Loading again must replace the lists, not add to them: t1 and t1copy give two entries with
    // the id t1, where adding would give three.
    load();
    ASSERT_EQ(ids(controller->todoTasks()).count(s("t1")), 2);
    runTask(controller->deleteProjectTask(TaskStatus::Todo, s("t1")));
    EXPECT_EQ(ids(controller->todoTasks()), QStringList{s("t2")});
    settle();
    EXPECT_FALSE(storedTask(me, s("t1")).exists);
    EXPECT_FALSE(storedTask(you, s("t1")).exists);
    // The neighbour with another id must survive in the other member's copy.
    EXPECT_TRUE(storedTask(you, s("t2")).exists);
}

// ----- a copy without the task -----

struct SkipCase {
    const char *name;
    // The table is built before any fixture exists, so each row takes the controller as an
    // argument when the test runs. The lambdas capture nothing and only pass on the controller's
    // task.
    std::function<QCoro::Task<>(ProjectController &)> run;
};

class TasksCopyWithoutTask : public TasksFixture, public ::testing::WithParamInterface<SkipCase> {};

// The other member's copy lacks the task: it is skipped, never given a partial document.
TEST_P(TasksCopyWithoutTask, IsLeftAlone)
{
    // The second member is known to the controller but gets no task, so each operation reaches a
    // copy where t1 does not exist.
    addSecondMember();
    seedTask(me, taskDoc(s("t1"), s("Lens"), s("todo")));
    load();
    runTask(GetParam().run(*controller));
    settle();
    EXPECT_FALSE(storedTask(you, s("t1")).exists);
    // The count also catches a document written under some other id, which the check of t1 alone
    // would miss.
    EXPECT_EQ(storedTaskCount(you), 0);
    // The user's own copy must still hold the task, except after the delete. The name is compared
    // as std::string because comparing two character pointers would compare addresses.
    EXPECT_TRUE(storedTask(me, s("t1")).exists || std::string(GetParam().name) == "Delete");
}

INSTANTIATE_TEST_SUITE_P(
    Operations, TasksCopyWithoutTask,
    ::testing::Values(
        SkipCase{"Update", [](ProjectController &c) { return c.updateTask(s("t1"), fieldsNamed(s("X")), TaskStatus::Todo); }},
        SkipCase{"ToInProgress",
                 [](ProjectController &c) { return c.addToInProgress(s("t1"), fieldsNamed(s("X")), TaskStatus::Todo); }},
        SkipCase{"ToCompleted",
                 [](ProjectController &c) {
                     return c.addToCompleted(s("t1"), fieldsNamed(s("X")), TaskStatus::Todo, QList<TaskFile>{});
                 }},
        SkipCase{"ToTodo", [](ProjectController &c) { return c.addToTodo(s("t1"), fieldsNamed(s("X")), TaskStatus::Completed); }},
        SkipCase{"RequiredDeliverables",
                 [](ProjectController &c) { return c.addRequiredTaskDeliverables({}, s("t1")); }},
        SkipCase{"Delete", [](ProjectController &c) { return c.deleteProjectTask(TaskStatus::Todo, s("t1")); }}),
    [](const auto &info) { return std::string(info.param.name); });

// ----- writes per member -----

struct WriteCountCase {
    const char *name;
    std::function<QCoro::Task<>(ProjectController &)> run;
    // Only the update looks first whether the task exists. The move makes no such check, so its
    // skipping of a copy without the task, required by the suite above, cannot rest on exists().
    int checks; // existence checks per member
};

class TasksWritesPerMember : public TasksFixture, public ::testing::WithParamInterface<WriteCountCase> {};

// One member: exactly one document written; two members: one each.
TEST_P(TasksWritesPerMember, OneWritePerMember)
{
    const WriteCountCase c = GetParam();
    // Both rounds share one fixture: the first runs with "me" alone, the second after "you" has
    // joined.
    for (int members : {1, 2}) {
        if (members == 2)
            addSecondMember();
        for (const QString &copy : {me, you})
            seedTask(copy, taskDoc(s("t1"), s("Lens"), s("todo")));
        load();
        // Drops what the first round counted. The seeds do not matter here, as they bypass the
        // counting store.
        counting->resetCounts();
        runTask(c.run(*controller));
        settle();
        // For the update with two members this means 2 writes and 2 checks; for the add, 2 writes
        // and no check.
        EXPECT_EQ(counting->writes(), members) << members << " member(s)";
        EXPECT_EQ(counting->checks(), c.checks * members);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Operations, TasksWritesPerMember,
    ::testing::Values(
        WriteCountCase{"Add", [](ProjectController &c) { return c.addNewTask(fieldsNamed(s("X")), TaskStatus::Todo); }, 0},
        WriteCountCase{"Update",
                       [](ProjectController &c) { return c.updateTask(s("t1"), fieldsNamed(s("X")), TaskStatus::Todo); }, 1},
        WriteCountCase{"Move",
                       [](ProjectController &c) { return c.addToInProgress(s("t1"), fieldsNamed(s("X")), TaskStatus::Todo); },
                       0},
        WriteCountCase{"RequiredDeliverables",
                       [](ProjectController &c) { return c.addRequiredTaskDeliverables({}, s("t1")); }, 0},
        WriteCountCase{"Delete", [](ProjectController &c) { return c.deleteProjectTask(TaskStatus::Todo, s("t1")); }, 0}),
    [](const auto &info) { return std::string(info.param.name); });

// ----- failures -----

struct FailureCase {
    const char *name;
    std::function<QCoro::Task<>(ProjectController &)> run;
    // The exact message the user sees; two of the operations name themselves in it.
    const char *text;
};

class TasksFailures : public TasksFixture, public ::testing::WithParamInterface<FailureCase> {};

// A member entry without a uid stops the operation with its own failure text;
// the busy flag does not stay set.
TEST_P(TasksFailures, MalformedMemberShowsTheOperationsText)
{
    const FailureCase c = GetParam();
    seedTask(me, taskDoc(s("t1"), s("Lens"), s("todo")));
    load();
    // Stored after "me", so the fan-out reaches it second.
    runTask(harness.store->replace(paths::members(me, department, project).document(s("nobody")),
                                   QVariantMap{{s("username"), s("Nobody")}}));
    // The controller has to read the list again to meet the malformed entry. The size check then
    // makes sure that loading kept it; if it had been dropped, the operation would have nothing to
    // fail on.
    runTask(controller->getProjectMembers());
    ASSERT_EQ(controller->projectMembers().size(), 2);
    // Puts a success in place of the last message, so the failure found below comes from this
    // operation.
    clearSnack();
    runTask(c.run(*controller));
    settle();
    EXPECT_FALSE(lastSnack().success);
    EXPECT_EQ(lastSnack().message, s(c.text));
    EXPECT_FALSE(controller->taskSaving()());
}

INSTANTIATE_TEST_SUITE_P(
    Operations, TasksFailures,
    ::testing::Values(
        FailureCase{"Add", [](ProjectController &c) { return c.addNewTask(fieldsNamed(s("X")), TaskStatus::Todo); },
                    "Something went wrong, Please try again"},
        FailureCase{"Update", [](ProjectController &c) { return c.updateTask(s("t1"), fieldsNamed(s("X")), TaskStatus::Todo); },
                    "Something went wrong, Please try again"},
        FailureCase{"Delete", [](ProjectController &c) { return c.deleteProjectTask(TaskStatus::Todo, s("t1")); },
                    "Something went wrong, Please try again"},
        FailureCase{"ToTodo", [](ProjectController &c) { return c.addToTodo(s("t1"), fieldsNamed(s("X")), TaskStatus::InProgress); },
                    "Something went wrong, Please try again"},
        FailureCase{"ToInProgress",
                    [](ProjectController &c) { return c.addToInProgress(s("t1"), fieldsNamed(s("X")), TaskStatus::Todo); },
                    "Something went wrong, Please try again"},
        FailureCase{"ToCompleted",
                    [](ProjectController &c) { return c.addToCompleted(s("t1"), fieldsNamed(s("X")), TaskStatus::Todo); },
                    "Something went wrong in addToCompleted, Please try again"},
        FailureCase{"RequiredDeliverables",
                    [](ProjectController &c) { return c.addRequiredTaskDeliverables({}, s("t1")); },
                    "Something went wrong in addRequiredTaskDeliverables, Please try again"}),
    [](const auto &info) { return std::string(info.param.name); });

// ----- photos -----

TEST_F(TasksFixture, ProfileUrlFromUidTakesTheLastMatch)
{
    // Before any users are loaded, the lookup gives an empty string.
    EXPECT_EQ(controller->getProfileUrlFromUID(s("u1")), QString());
    // The uid u1 appears twice with different photos, and u4 has no photo key at all.
    seedUsers(*controller, *harness.store,
              {{{s("uid"), s("u1")}, {s("profilePhoto"), s("http://a/1.png")}},
               {{s("uid"), s("u2")}, {s("profilePhoto"), s("http://a/2.png")}},
               {{s("uid"), s("u1")}, {s("profilePhoto"), s("http://a/3.png")}},
               {{s("uid"), s("u4")}}});
    // The first and third entries both match u1 and the third wins, giving 3.png. A user without a
    // photo and an unknown uid both give an empty string, so callers cannot tell these two apart.
    EXPECT_EQ(controller->getProfileUrlFromUID(s("u1")), s("http://a/3.png"));
    EXPECT_EQ(controller->getProfileUrlFromUID(s("u2")), s("http://a/2.png"));
    EXPECT_EQ(controller->getProfileUrlFromUID(s("u4")), QString());
    EXPECT_EQ(controller->getProfileUrlFromUID(s("nobody")), QString());
}

// ----- two accounts -----

// Every change made by one member reaches the other's copy under the same id,
// and the other account sees it when it opens the project.
TEST_F(TasksFixture, TwoAccountsShareEveryChange)
{
    addSecondMember();
    runTask(controller->addNewTask(fieldsNamed(s("Lens")), TaskStatus::Todo));
    settle();
    ASSERT_EQ(controller->todoTasks().size(), 1);
    // Both copies are looked up by this one id through all the steps below.
    const QString id = controller->todoTasks().at(0).taskID;
    // Waits for the writes, requires both copies to agree and returns the other member's document,
    // so each step below checks what the second account would read.
    auto sameInBoth = [&] {
        settle();
        const Document mine = storedTask(me, id);
        const Document theirs = storedTask(you, id);
        // Existence is compared as well as the data, so a deletion that reached only one copy is
        // caught.
        EXPECT_EQ(mine.exists, theirs.exists);
        EXPECT_EQ(mine.data, theirs.data);
        return theirs;
    };
    EXPECT_EQ(sameInBoth().data.value(s("taskID")).toString(), id);

    runTask(controller->updateTask(id, fieldsNamed(s("Lens v2")), TaskStatus::Todo));
    EXPECT_EQ(sameInBoth().data.value(s("taskTitle")).toString(), s("Lens v2"));

    runTask(controller->addToInProgress(id, fieldsNamed(s("Lens v2")), TaskStatus::Todo));
    EXPECT_EQ(sameInBoth().data.value(s("status")).toString(), s("inProgress"));

    const QList<TaskFile> proof{TaskFile{s("file:///p.pdf"), s("p.pdf")}};
    // The files are stored first and then passed again with the move. There is no settle() between
    // the two calls, so the second may start while writes of the first are still pending.
    runTask(controller->addRequiredTaskDeliverables(proof, id));
    runTask(controller->addToCompleted(id, fieldsNamed(s("Lens v2")), TaskStatus::InProgress, proof));
    const Document done = sameInBoth();
    EXPECT_EQ(done.data.value(s("status")).toString(), s("completed"));
    EXPECT_EQ(done.data.value(s("requiredDeliverables")).toList(), toJson(proof));

    // The other account opens the project.
    auto other = std::make_shared<ProjectController>();
    // Created directly and not through the locator, so the fixture's controller stays in place for
    // the deletion below. Pointing it at "you" makes it read the second member's copy.
    other->pointAt(department, project, you);
    runTask(other->getProjectTasks());
    ASSERT_EQ(ids(other->completedTasks()), QStringList{id});
    EXPECT_EQ(other->completedTasks().at(0).taskTitle, s("Lens v2"));

    // The list named here must be the one the task is in by now, which is completed after the
    // moves above.
    runTask(controller->deleteProjectTask(TaskStatus::Completed, id));
    EXPECT_FALSE(sameInBoth().exists);
}

} // namespace
