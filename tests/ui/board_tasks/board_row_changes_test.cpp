#include "board_fixture.h"

#include "board/list_of_tasks.h"
#include "board/task_board_model.h"

#include <QScrollBar>

#include <functional>

using namespace velmo;
using namespace velmo::test;

namespace {

// Everything a column's model tells its view, one line per signal.
class ModelLog : public QObject {
public:
    explicit ModelLog(QAbstractItemModel *model)
    {
        connect(model, &QAbstractItemModel::modelReset, this, [this] { lines.append(s("reset")); });
        connect(model, &QAbstractItemModel::layoutChanged, this, [this] { lines.append(s("layout")); });
        connect(model, &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex &, int first, int last) {
            lines.append(s("inserted %1-%2").arg(first).arg(last));
        });
        connect(model, &QAbstractItemModel::rowsRemoved, this, [this](const QModelIndex &, int first, int last) {
            lines.append(s("removed %1-%2").arg(first).arg(last));
        });
        connect(model, &QAbstractItemModel::rowsMoved, this,
                [this](const QModelIndex &, int first, int last, const QModelIndex &, int to) {
                    lines.append(s("moved %1-%2 before %3").arg(first).arg(last).arg(to));
                });
        connect(model, &QAbstractItemModel::dataChanged, this,
                [this](const QModelIndex &from, const QModelIndex &to, const QList<int> &roles) {
                    if (roles.isEmpty())
                        lines.append(s("changed %1-%2").arg(from.row()).arg(to.row()));
                });
    }
    QStringList lines;
};

struct RowChangeCase {
    const char *name;
    // Starts the change and returns once the board's lists show it.
    std::function<void(ProjectController &)> change;
    QStringList todo;       // what the to-do column's model says
    QStringList inProgress; // what the in-progress column's model says
};

class BoardRowChanges : public Board, public ::testing::WithParamInterface<RowChangeCase> {};

Task edited()
{
    Task t;
    t.taskTitle = s("Lens, polished");
    t.taskDescription = s("Polished until the edge holds no scratch at all, then coated twice");
    t.phase = s("Optical Design");
    t.pilot = s("Mia");
    t.copilot = s("Yuri");
    t.startDate = s("2030/1/2");
    t.endDate = s("2030/2/3");
    t.priorityLevel = 2;
    return t;
}

// Forty to-do cards (t00 .. t39) and three in progress; the to-do column is
// scrolled halfway with card t20 current. Each change touches t36, below the
// cards in view (and, for the add, the end of the column): the column keeps its
// place and its current card, and its model tells the view exactly the rows
// that changed, never a reset.
TEST_P(BoardRowChanges, EachChangeIsOneRowChange)
{
    const RowChangeCase &c = GetParam();
    for (int i = 0; i < 40; ++i)
        seedTask(me, taskDoc(s("t%1").arg(i, 2, 10, QLatin1Char('0')), s("Task %1").arg(i), s("todo")));
    for (int i = 0; i < 3; ++i)
        seedTask(me, taskDoc(s("p%1").arg(i), s("Started %1").arg(i), s("inProgress")));
    load();
    draw();
    ListOfTasks *view = list(0);
    ASSERT_EQ(view->model()->rowCount(), 40);
    QScrollBar *bar = view->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    view->setCurrentIndex(view->model()->index(20, 0));
    bar->setValue(view->visualRect(view->model()->index(18, 0)).top() + bar->value());
    draw();
    const int scrolled = bar->value();
    ASSERT_GT(scrolled, 0);
    ASSERT_GT(view->visualRect(view->model()->index(36, 0)).top(), view->viewport()->height());

    ModelLog todo(list(0)->model());
    ModelLog inProgress(list(1)->model());
    c.change(*controller);
    draw();
    settle();
    draw();

    EXPECT_EQ(todo.lines, c.todo);
    EXPECT_EQ(inProgress.lines, c.inProgress);
    EXPECT_EQ(bar->value(), scrolled);
    EXPECT_EQ(view->currentIndex().data(TaskBoardModel::TaskIdRole).toString(), s("t20"));
    EXPECT_TRUE(view->selectionModel()->isSelected(view->currentIndex()));
    // The rows hold what the controller's lists hold, in their order.
    QStringList shown;
    for (int row = 0; row < view->model()->rowCount(); ++row)
        shown.append(view->boardModel()->task(row).taskID);
    EXPECT_EQ(shown, ids(controller->todoTasks()));
}

INSTANTIATE_TEST_SUITE_P(
    Board, BoardRowChanges,
    ::testing::Values(
        RowChangeCase{"Move",
                      [](ProjectController &c) { c.moveTask(s("t36"), TaskStatus::InProgress); },
                      {s("removed 36-36")},
                      {s("inserted 3-3")}},
        RowChangeCase{"Edit",
                      [](ProjectController &c) { runTask(c.updateTask(s("t36"), edited(), TaskStatus::Todo)); },
                      {s("moved 36-36 before 40"), s("changed 39-39")},
                      {}},
        RowChangeCase{"Add",
                      [](ProjectController &c) {
                          runTask(c.addNewTask(edited(), TaskStatus::Todo));
                          ASSERT_TRUE(waitUntil([&c] { return c.todoTasks().size() == 41; }));
                      },
                      {s("inserted 40-40")},
                      {}},
        RowChangeCase{"TimelineDates",
                      [](ProjectController &c) {
                          runTask(c.updateTaskDateFromGanttChart(QDate(2031, 3, 9), QDate(2031, 3, 1), s("t36")));
                          ASSERT_EQ(c.findTask(s("t36"))->startDate, s("2031/3/1"));
                          ASSERT_EQ(c.findTask(s("t36"))->endDate, s("2031/3/9"));
                      },
                      {s("changed 36-36")},
                      {}},
        RowChangeCase{"Delete",
                      [](ProjectController &c) { runTask(c.deleteProjectTask(TaskStatus::Todo, s("t36"))); },
                      {s("removed 36-36")},
                      {}}),
    [](const auto &info) { return std::string(info.param.name); });

// An edited card is laid out again for its new text, also where the edit
// leaves it in its row (the last card stays last): taller, as its description
// now takes more lines, and still expanded.
TEST_F(Board, AnEditedCardIsMeasuredAgain)
{
    seedTask(me, taskDoc(s("t1"), s("Lens"), s("todo")));
    seedTask(me, taskDoc(s("t2"), s("Prism"), s("todo")));
    load();
    draw();
    ListOfTasks *view = list(0);
    view->toggleCard(1);
    draw();
    const int before = view->visualRect(view->model()->index(1, 0)).height();
    Task longer = Task::fromMap(taskDoc(s("t2"), s("Prism"), s("todo")));
    longer.taskDescription = QString(s("grind polish coat ")).repeated(40);
    runTask(controller->updateTask(s("t2"), longer, TaskStatus::Todo));
    draw();
    settle();
    ASSERT_EQ(view->boardModel()->task(1).taskID, s("t2"));
    EXPECT_TRUE(view->boardModel()->isExpanded(1));
    EXPECT_GT(view->visualRect(view->model()->index(1, 0)).height(), before);
}

} // namespace
