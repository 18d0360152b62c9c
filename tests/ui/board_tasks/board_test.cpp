/*
 * Drives the task board with seeded tasks and checks what its columns, header and cards show and
 * how they answer clicks and keys. A test seeds the store, through seedTasks or through seedTask
 * and a load, calls draw before it reads card rectangles, and then looks at the result through
 * column(i), list(i) and the board model. The index i stands for a status: 0 is to do, 1 in
 * progress, 2 completed. Controller calls that run as coroutines are sometimes left half done on
 * purpose, so that the faces in between can be seen. The moc include at the end is needed because
 * a Q_OBJECT class is defined in this source.
 */
#include "board_fixture.h"

#include "board/kanban_column.h"
#include "board/list_of_tasks.h"
#include "board/plus_icon_widget.h"
#include "board/task_board_model.h"
#include "board/task_card.h"
#include "board/task_card_layout.h"
#include "dashboard/dashboard_main_section.h"
#include "dashboard/project_header.h"
#include "tasks/add_new_task_popup.h"

#include <QDesktopServices>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

using namespace velmo;
using namespace velmo::test;

namespace {

// ----- layout -----

struct WidthCase {
    int bodyWidth;
    bool sideBySide;
};

// Board is already a test fixture, so the parameter comes from WithParamInterface; TestWithParam
// would bring in a second testing::Test base.
class BoardLayout : public Board, public ::testing::WithParamInterface<WidthCase> {};

TEST_P(BoardLayout, ColumnsShareTheWidthFrom1200)
{
    const WidthCase c = GetParam();
    section->setBodyWidth(c.bodyWidth);
    flush();
    EXPECT_EQ(section->columnsSideBySide(), c.sideBySide);
    // Stacked columns keep a fixed width of 400, so the bodies of 900 and 1199 must give the same
    // result.
    for (KanbanColumn *col : section->columns()) {
        if (!c.sideBySide) {
            EXPECT_EQ(col->width(), 400);
        }
    }
    if (c.sideBySide) {
        // Equal thirds of 1200 would be 400 each, so the lower bound of 300 leaves up to 100 per
        // column for gaps and margins.
        EXPECT_EQ(column(0)->width(), column(2)->width());
        EXPECT_GT(column(0)->width(), 300);
    }
}

// 1199 and 1200 pin the switch to a single pixel: 1200 itself already counts as side by side.
INSTANTIATE_TEST_SUITE_P(Widths, BoardLayout,
                         ::testing::Values(WidthCase{1199, false}, WidthCase{1200, true}, WidthCase{1920, true},
                                           WidthCase{900, false}));

// Without an explicit body width the section follows its parent's width.
TEST_F(Board, FollowsTheBodyWidth)
{
    // 1100 is under the limit of 1200 even if the section got the whole window, and 1600 leaves up
    // to 400 for whatever stands beside it.
    resizeWindow(1100, 1000);
    EXPECT_FALSE(section->columnsSideBySide());
    resizeWindow(1600, 1000);
    EXPECT_TRUE(section->columnsSideBySide());
}

// Takes the columns from Empty through Loading, Cards and Busy back to Cards. Both coroutines are
// started and kept in a variable, checked while they are suspended, and only then finished with
// runTask.
TEST_F(Board, ColumnsShowTitlesEmptyTextsAndBusyView)
{
    const QStringList titles{s("TO DO"), s("IN PROGRESS"), s("COMPLETED")};
    const QStringList empty{s("No task in Todo list"), s("No task in is progress"), s("No task in completed list")};
    const QList<TaskStatus> statuses{TaskStatus::Todo, TaskStatus::InProgress, TaskStatus::Completed};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(column(i)->title(), titles.at(i));
        EXPECT_EQ(column(i)->emptyText(), empty.at(i));
        EXPECT_EQ(column(i)->status(), statuses.at(i));
        EXPECT_EQ(column(i)->face(), KanbanColumn::Face::Empty);
    }
    seedTask(me, taskDoc(s("t1"), s("Lens"), s("inProgress")));
    // Until the tasks have been read, the columns wait rather than say they have none.
    QCoro::Task<> loading = controller->getProjectTasks();
    // A QCoro task starts running when it is called, so the read is already under way here
    // although nothing has waited for it.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(column(i)->face(), KanbanColumn::Face::Loading);
    // Only column 1 receives t1, so column 0 must fall back from Loading to Empty.
    runTask(std::move(loading));
    EXPECT_EQ(column(1)->face(), KanbanColumn::Face::Cards);
    EXPECT_EQ(column(0)->face(), KanbanColumn::Face::Empty);
    // While an edit checks the members' copies, every column shows the busy view.
    counting->holdChecks();
    // The checks are held before this call; otherwise the save could run through before the Busy
    // face is seen.
    QCoro::Task<> saving = controller->updateTask(s("t1"), controller->inProgressTasks().at(0), TaskStatus::InProgress);
    ASSERT_TRUE(controller->taskSaving()());
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(column(i)->face(), KanbanColumn::Face::Busy);
    // Release comes before runTask, because the save waits for the held checks and could not
    // finish without them.
    counting->releaseChecks();
    runTask(std::move(saving));
    EXPECT_FALSE(controller->taskSaving()());
    EXPECT_EQ(column(1)->face(), KanbanColumn::Face::Cards);
}

// The plus icon of a column opens the add dialog for the column's status.
TEST_F(Board, PlusIconOpensTheAddDialogForItsStatus)
{
    // Column 1 is used rather than column 0, so a dialog that simply started with the first status
    // would fail.
    column(1)->plusIcon()->click();
    flush();
    auto *dialog = topDialog<AddNewTaskPopup>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->status(), TaskStatus::InProgress);
}

// ----- header -----

TEST_F(Board, HeaderOffersMembersUntilLeadOrCopilotIsSet)
{
    ProjectHeader *header = section->header();
    EXPECT_EQ(header->titleText(), s("LENS"));
    EXPECT_EQ(header->subtitleText(), s("OPTICAL BENCH"));
    EXPECT_TRUE(header->showsAddMembers());
    // Without a members page the button stays and does nothing.
    if (!Navigator::instance().hasRoute(routes::members)) {
        const QString before = Navigator::instance().currentRoute();
        header->addMembersButton()->click();
        EXPECT_EQ(Navigator::instance().currentRoute(), before);
    }

    // The empty photo makes the badge fall back to a letter: the lead "yuri" gives Y, and the
    // copilot without a name gives U.
    seedUsers(*controller, *harness.store, {{{s("uid"), s("u2")}, {s("profilePhoto"), QString()}}});
    Project p = controller->currentProject()();
    p.lead = s("yuri");
    p.leadID = s("u2");
    p.copilot = QString();
    seedProject(*controller, *harness.store, p);
    EXPECT_FALSE(header->showsAddMembers());
    EXPECT_EQ(header->leadBadge()->letter(), s("Y"));
    EXPECT_FALSE(header->leadBadge()->showsPhoto());
    EXPECT_EQ(header->copilotBadge()->letter(), s("U"));
}

// ----- cards -----

struct TolerantCase {
    const char *name;
    // The raw map as stored; it is decoded both directly and by way of CBOR.
    QVariantMap entry;
    // Only the fields filled by expect() are compared, and the deliverables only by their number.
    Task expected;
};

class BoardTolerantCards : public Board, public ::testing::WithParamInterface<TolerantCase> {};

// Entries with missing keys or values of the wrong type still draw, with empty values.
TEST_P(BoardTolerantCards, DrawWithEmptyValues)
{
    const TolerantCase c = GetParam();
    const Task card = Task::fromMap(c.entry);
    // The board's listing reads the stored bytes: the same entry, the same task.
    cbor::TextCache texts;
    // Whole tasks are compared here, so the field checks below hold for both decoders.
    EXPECT_EQ(Task::fromCbor(cbor::encode(c.entry), texts), Task::fromMap(c.entry));
    EXPECT_EQ(card.taskTitle, c.expected.taskTitle);
    EXPECT_EQ(card.endDate, c.expected.endDate);
    EXPECT_EQ(card.priorityLevel, c.expected.priorityLevel);
    EXPECT_EQ(card.isDeliverableNeededForCompletion, c.expected.isDeliverableNeededForCompletion);
    EXPECT_EQ(card.deliverables.size(), c.expected.deliverables.size());

    // No entry in the table has a status, and such tasks are looked for in list 2, the completed
    // column. Each entry goes in twice, so two cards with equal contents and no id of their own
    // are laid out together.
    seedTasks(*controller, *harness.store, {c.entry, c.entry});
    draw();
    list(2)->toggleCard(0); // the expanded face too
    draw();
    EXPECT_TRUE(list(2)->boardModel()->isExpanded(0));
    EXPECT_GT(list(2)->visualRect(list(2)->model()->index(0, 0)).height(), 40);
}

// Builds the expected side of a case. The cases pass 3 for the priority and 2 for the deliverable
// flag wherever the entry has no such value, since these are the defaults of the decoders.
Task expect(const QString &title, const char *end, qint64 priority, qint64 needs, int deliverables)
{
    Task c;
    c.taskTitle = title;
    c.endDate = s(end);
    c.priorityLevel = priority;
    c.isDeliverableNeededForCompletion = needs;
    for (int i = 0; i < deliverables; ++i)
        c.deliverables.append(TaskFile{});
    return c;
}

// A number stored as text is still read ("1" gives 1) and 2.0 gives 2, but a number is not turned
// into text: the title 7 and the end date 5 become empty. Of the deliverables "x", a map and a
// null, only the map counts, so the list has one item.
INSTANTIATE_TEST_SUITE_P(
    Entries, BoardTolerantCards,
    ::testing::Values(
        TolerantCase{"Empty", QVariantMap{}, expect(QString(), "", 3, 2, 0)},
        TolerantCase{"TextsForIntegers",
                     {{s("taskTitle"), s("A")}, {s("priorityLevel"), s("1")}, {s("isDeliverableNeededForCompletion"), s("1")}},
                     expect(s("A"), "", 1, 1, 0)},
        TolerantCase{"DeliverablesNotAList",
                     {{s("taskTitle"), s("B")}, {s("deliverables"), s("report.pdf")}, {s("endDate"), qint64(5)}},
                     expect(s("B"), "", 3, 2, 0)},
        TolerantCase{"DeliverableItemsOfAnyKind",
                     {{s("taskTitle"), qint64(7)},
                      {s("deliverables"), QVariantList{s("x"), QVariantMap{{s("filename"), qint64(3)}}, QVariant()}},
                      {s("priorityLevel"), 2.0}},
                     expect(QString(), "", 2, 2, 1)},
        TolerantCase{"LongTexts",
                     {{s("taskTitle"), QString(600, QLatin1Char('W'))},
                      {s("taskDescription"), QString(5000, QLatin1Char('d'))},
                      {s("phase"), s("a\nb\nc\nd")},
                      {s("endDate"), s("2030/1/1")}},
                     expect(QString(600, QLatin1Char('W')), "2030/1/1", 3, 2, 0)}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(Board, TapTogglesAndTheColumnKeepsTheCardInView)
{
    QList<Entry> many;
    for (int i = 0; i < 60; ++i)
        many.append(taskDoc(s("t") + QString::number(i), s("Task ") + QString::number(i), s("todo")));
    seedTasks(*controller, *harness.store, many);
    draw();
    ListOfTasks *view = list(0);
    const int collapsed = view->visualRect(view->model()->index(0, 0)).height();
    clickCard(view, cardCentre(view, 0));
    EXPECT_TRUE(view->boardModel()->isExpanded(0));
    EXPECT_GT(view->visualRect(view->model()->index(0, 0)).height(), collapsed);
    // The centre is worked out afresh, because the card has grown since the first click.
    clickCard(view, cardCentre(view, 0));
    EXPECT_FALSE(view->boardModel()->isExpanded(0));

    // A card at the bottom of the viewport is scrolled into view as it expands.
    view->verticalScrollBar()->setValue(0);
    int row = 0;
    // Finds the last card whose top is still inside the viewport, usually one that is cut off at
    // the bottom. This relies on 60 cards overflowing the viewport, so that a row starting below
    // it exists.
    while (view->visualRect(view->model()->index(row + 1, 0)).top() < view->viewport()->height())
        ++row;
    view->toggleCard(row);
    // Read straight after the toggle with no draw between, so the scrolling must already be in
    // effect.
    const QRect rect = view->visualRect(view->model()->index(row, 0));
    EXPECT_TRUE(view->boardModel()->isExpanded(row));
    EXPECT_LE(rect.bottom(), view->viewport()->height());
    EXPECT_GE(rect.top(), 0);
}

// Expansion belongs to the task and not to its row. t3 is expanded in row 2; when t1 leaves row 0,
// t3 moves up to row 1 and must still be expanded, while t1 arrives collapsed in its new column.
TEST_F(Board, MovesKeepOtherCardsExpanded)
{
    seedTask(me, taskDoc(s("t1"), s("Lens"), s("todo")));
    seedTask(me, taskDoc(s("t2"), s("Prism"), s("todo")));
    seedTask(me, taskDoc(s("t3"), s("Mirror"), s("todo")));
    load();
    draw();
    list(0)->toggleCard(2);
    controller->moveTask(s("t1"), TaskStatus::InProgress);
    draw();
    EXPECT_EQ(list(0)->model()->rowCount(), 2);
    EXPECT_EQ(list(1)->model()->rowCount(), 1);
    EXPECT_TRUE(list(0)->boardModel()->isExpanded(1));
    EXPECT_EQ(list(0)->boardModel()->task(1).taskID, s("t3"));
    EXPECT_FALSE(list(1)->boardModel()->isExpanded(0));
}

// Stands in for the system's URL handling, so that a click on a tile starts no outside program.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    QList<QUrl> opened;
public Q_SLOTS:
    // QDesktopServices calls this by name through the meta-object, so it has to stay a slot that
    // takes one QUrl.
    void open(const QUrl &url) { opened.append(url); }
};

// On an expanded card the pencil opens the menu of the task's own status and a
// deliverable tile opens its file.
TEST_F(Board, ExpandedCardMenuAndTiles)
{
    // "archived" is none of the three column statuses; the card is found in the completed column,
    // and its menu offers moves to the other two only.
    QVariantMap doc = taskDoc(s("t1"), s("Lens"), s("archived"));
    seedTasks(*controller, *harness.store, {doc});
    draw();
    ListOfTasks *view = list(2);
    view->toggleCard(0);
    draw();
    const TaskCardLayout &layout = view->boardModel()->layout(0, view->viewport()->width());
    // The rectangles of a layout are relative to the card, so the card's corner is added to get a
    // position in the viewport.
    const QPoint origin = view->visualRect(view->model()->index(0, 0)).topLeft();
    ASSERT_FALSE(layout.menuButton.isEmpty());
    ASSERT_EQ(layout.tiles.size(), 1);

    clickCard(view, origin + layout.menuButton.center().toPoint());
    auto *menu = view->findChild<QMenu *>();
    ASSERT_NE(menu, nullptr);
    QStringList labels;
    for (QAction *a : menu->actions())
        labels.append(a->text());
    EXPECT_EQ(labels, (QStringList{s("Add to Todo"), s("Add to Inprogress"), s("Edit"), s("Delete")}));
    EXPECT_TRUE(view->boardModel()->isExpanded(0)); // the menu tap does not toggle
    menu->close();
    flush();

    UrlCatcher catcher;
    // The handler holds for the whole process and points to a local object, so it is removed right
    // after the click.
    QDesktopServices::setUrlHandler(s("file"), &catcher, "open");
    clickCard(view, origin + layout.tiles.at(0).center().toPoint());
    QDesktopServices::unsetUrlHandler(s("file"));
    EXPECT_EQ(catcher.opened, QList<QUrl>{QUrl(s("file:///d/a.pdf"))});
    EXPECT_TRUE(view->boardModel()->isExpanded(0));
}

// The keyboard reaches every card: Return toggles, the menu key opens the menu.
TEST_F(Board, KeyboardTogglesAndOpensTheMenu)
{
    seedTasks(*controller, *harness.store, {taskDoc(s("t1"), s("Lens"), s("todo")), taskDoc(s("t2"), s("Prism"), s("todo"))});
    draw();
    ListOfTasks *view = list(0);
    view->setFocus();
    // Row 1 is made current, so a key that acted on the first row instead would be noticed.
    view->setCurrentIndex(view->model()->index(1, 0));
    QTest::keyClick(view, Qt::Key_Return);
    EXPECT_TRUE(view->boardModel()->isExpanded(1));
    QTest::keyClick(view, Qt::Key_Menu);
    flush();
    EXPECT_NE(view->findChild<QMenu *>(), nullptr);
    EXPECT_EQ(view->model()->data(view->model()->index(1, 0), Qt::AccessibleTextRole).toString(), s("Prism"));
}

// Many tasks: only the cards near the viewport are measured exactly.
TEST_F(Board, LargeColumnsMeasureOnlyWhatIsShown)
{
    QList<Entry> many;
    for (int i = 0; i < 3000; ++i)
        many.append(taskDoc(s("t") + QString::number(i), s("Task ") + QString::number(i), s("todo")));
    seedTasks(*controller, *harness.store, many);
    draw();
    ListOfTasks *view = list(0);
    const int width = view->viewport()->width();
    int measured = 0;
    // Counted before the scroll below, which brings other rows into view.
    for (int row = 0; row < 3000; ++row)
        measured += view->boardModel()->isMeasured(row, width) ? 1 : 0;
    EXPECT_GT(measured, 0);
    // How many cards fit depends on font and window, so the bound is loose; it only has to be far
    // below 3000. The check above it rules out that nothing counts as measured.
    EXPECT_LT(measured, 100);
    // Scrolling to the end keeps the first visible card drawn where it is laid out.
    view->verticalScrollBar()->setValue(view->verticalScrollBar()->maximum());
    draw();
    const QModelIndex last = view->model()->index(2999, 0);
    // Cards at the end get their exact heights only when they come into view. The last one may
    // then end at most one pixel or so below the viewport, or the end of the list would be out of
    // reach.
    EXPECT_LE(view->visualRect(last).bottom(), view->viewport()->height() + 1);
}

} // namespace

#include "board_test.moc"
