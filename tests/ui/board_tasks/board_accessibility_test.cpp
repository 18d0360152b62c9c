// The painted cards reach a screen reader and the keyboard: each card is a
// list item named by its task and described by its dates, pilot and priority;
// its menu opens by the menu key, Shift+F10, the accessibility action and the
// pencil alike, and an entry chosen by keyboard moves the task in the store.

#include "board_fixture.h"

#include "board/task_board_model.h"
#include "board/task_card_layout.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QMenu>

using namespace velmo;
using namespace velmo::test;

namespace {

// Seeds two to-do cards before loading: Lens (t1) in row 0 and Prism (t2) in row 1. Prism alone
// gets priority level 1, which the description check reads back as High Priority. The tests act on
// row 1, so code that wrongly took the first card would be noticed.
class BoardCards : public Board {
protected:
    void SetUp() override
    {
        Board::SetUp();
        QVariantMap prism = taskDoc(s("t2"), s("Prism"), s("todo"));
        prism.insert(s("priorityLevel"), 1);
        seedTask(me, taskDoc(s("t1"), s("Lens"), s("todo")));
        seedTask(me, prism);
        load();
        // The view needs a layout before a test asks for card rectangles or sends clicks.
        draw();
        view = list(0);
    }
    QAccessibleInterface *cards() const { return QAccessible::queryAccessibleInterface(view); }
    // Waits for a visible menu among the view's children. A timeout is recorded with EXPECT, since
    // ASSERT cannot be used in a function that returns a value; the result may then be null, so
    // callers check it before use.
    QMenu *openedMenu() const
    {
        QMenu *menu = nullptr;
        EXPECT_TRUE(waitUntil([&] {
            menu = view->findChild<QMenu *>();
            return menu && menu->isVisible();
        }));
        return menu;
    }
    static QStringList labels(QMenu *menu)
    {
        QStringList out;
        for (QAction *a : menu->actions())
            out.append(a->text());
        return out;
    }

    ListOfTasks *view = nullptr;
};

TEST_F(BoardCards, EachCardIsANamedListItem)
{
    QAccessibleInterface *list = cards();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->role(), QAccessible::List);
    EXPECT_EQ(list->text(QAccessible::Name), s("TO DO"));
    ASSERT_EQ(list->childCount(), 2);
    QAccessibleInterface *card = list->child(1);
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->role(), QAccessible::ListItem);
    EXPECT_EQ(card->text(QAccessible::Name), s("Prism"));
    EXPECT_EQ(card->text(QAccessible::Description), s("Starts 2030/1/2, ends 2030/2/3, pilot Mia, High Priority"));
    EXPECT_EQ(list->indexOfChild(card), 1);
    EXPECT_EQ(card->parent(), list);
    // Accessible rectangles and childAt both use screen coordinates, so the centre of a card must
    // lead back to that same card. The next check maps the viewport to the screen for the same
    // reason.
    EXPECT_EQ(list->childAt(card->rect().center().x(), card->rect().center().y()), card);
    const QRect onScreen(view->viewport()->mapToGlobal(QPoint(0, 0)), view->viewport()->size());
    EXPECT_TRUE(onScreen.contains(card->rect()));
    ASSERT_NE(card->actionInterface(), nullptr);
    EXPECT_EQ(card->actionInterface()->actionNames(),
              (QStringList{QAccessibleActionInterface::pressAction(), QAccessibleActionInterface::showMenuAction()}));
    // Press expands and collapses the card, as a tap does.
    EXPECT_TRUE(card->state().collapsed);
    // Row 1 starts collapsed. The press has to show both in the board's model and in the state the
    // screen reader is given.
    card->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_TRUE(view->boardModel()->isExpanded(1));
    EXPECT_TRUE(card->state().expanded);
    // A card that moves away leaves no stale item behind.
    controller->moveTask(s("t1"), TaskStatus::Completed);
    flush();
    // The interface is asked for again after the move. With t1 gone, Prism slides from child 1 to
    // child 0.
    ASSERT_EQ(cards()->childCount(), 1);
    EXPECT_EQ(cards()->child(0)->text(QAccessible::Name), s("Prism"));
    settle();
}

TEST_F(BoardCards, ArrowKeysMoveTheFocusFromCardToCard)
{
    view->setFocus(Qt::TabFocusReason);
    // A widget has keyboard focus only while its window is the active one, so hasFocus() below
    // depends on this call.
    QApplication::setActiveWindow(window.get());
    ASSERT_TRUE(view->hasFocus());
    // Arriving by Tab must already pick a current card, otherwise a screen reader would have
    // nothing to announce until an arrow key is pressed.
    ASSERT_TRUE(view->currentIndex().isValid());
    EXPECT_EQ(view->currentIndex().row(), 0);
    EXPECT_TRUE(cards()->child(0)->state().focused);
    QTest::keyClick(view, Qt::Key_Down);
    EXPECT_EQ(view->currentIndex().row(), 1);
    EXPECT_TRUE(cards()->child(1)->state().focused);
    EXPECT_TRUE(cards()->child(1)->state().selected);
    EXPECT_FALSE(cards()->child(0)->state().focused);
    EXPECT_EQ(cards()->focusChild(), cards()->child(1));
    QTest::keyClick(view, Qt::Key_Up);
    EXPECT_EQ(view->currentIndex().row(), 0);
}

// The ways to open a card's menu. Each is run through the same test body, so they cannot drift
// apart in entries, position or effect.
enum class Opener { MenuKey, ShiftF10, AccessibleAction, Pencil };

class BoardCardMenu : public BoardCards, public ::testing::WithParamInterface<Opener> {};

TEST_P(BoardCardMenu, OpensTheSameMenuAndTheKeyboardChoosesAnEntry)
{
    view->setFocus(Qt::TabFocusReason);
    QApplication::setActiveWindow(window.get());
    // Focus starts on row 0, so one Down makes Prism current. The two keyboard ways act on the
    // current card, while the other two name row 1 themselves.
    QTest::keyClick(view, Qt::Key_Down);
    ASSERT_EQ(view->currentIndex().row(), 1);
    switch (GetParam()) {
    case Opener::MenuKey:
        QTest::keyClick(view, Qt::Key_Menu);
        break;
    case Opener::ShiftF10:
        QTest::keyClick(view, Qt::Key_F10, Qt::ShiftModifier);
        break;
    case Opener::AccessibleAction:
        cards()->child(1)->actionInterface()->doAction(QAccessibleActionInterface::showMenuAction());
        break;
    case Opener::Pencil: {
        // Toggles the card and draws again before the pencil's place is read, so that the layout
        // matches what is on the screen.
        view->toggleCard(1);
        draw();
        const TaskCardLayout &l = view->boardModel()->layout(1, view->viewport()->width());
        // menuButton is relative to the card, so the card's top left corner is added to get a
        // point in the viewport.
        clickCard(view, view->visualRect(view->model()->index(1, 0)).topLeft() + l.menuButton.center().toPoint());
        break;
    }
    }
    QMenu *menu = openedMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(labels(menu), (QStringList{s("Add to Inprogress"), s("Add to Completed"), s("Edit"), s("Delete")}));
    EXPECT_EQ(menu->accessibleName(), s("Task menu"));
    // Opened beside the card it belongs to.
    const QRect card(view->viewport()->mapToGlobal(view->visualRect(view->model()->index(1, 0)).topLeft()),
                     view->visualRect(view->model()->index(1, 0)).size());
    // Allows the menu's corner to lie up to 4 pixels outside the card on any side.
    EXPECT_TRUE(card.adjusted(-4, -4, 4, 4).contains(menu->pos())) << menu->pos().x() << "," << menu->pos().y();
    // The first Down highlights the first entry, Add to Inprogress, and Return chooses it.
    QTest::keyClick(menu, Qt::Key_Down);
    QTest::keyClick(menu, Qt::Key_Return);

    // The controller's list is waited for first, then pending work is settled, and only then is
    // the stored document read. This shows that the move reached the store and not just the
    // screen.
    ASSERT_TRUE(waitUntil([this] { return controller->inProgressTasks().size() == 1; }));
    settle();
    ASSERT_EQ(controller->inProgressTasks().size(), 1);
    EXPECT_EQ(controller->inProgressTasks().at(0).taskID, s("t2"));
    EXPECT_EQ(storedTask(me, s("t2")).value(s("status")).toString(), s("inProgress"));
}

INSTANTIATE_TEST_SUITE_P(Ways, BoardCardMenu,
                         ::testing::Values(Opener::MenuKey, Opener::ShiftF10, Opener::AccessibleAction, Opener::Pencil),
                         [](const auto &info) {
                             switch (info.param) {
                             case Opener::MenuKey:
                                 return std::string("MenuKey");
                             case Opener::ShiftF10:
                                 return std::string("ShiftF10");
                             case Opener::AccessibleAction:
                                 return std::string("AccessibleAction");
                             case Opener::Pencil:
                                 // Pencil leaves the switch and takes the return below it, so each
                                 // path through the lambda gives a name.
                                 break;
                             }
                             return std::string("Pencil");
                         });

} // namespace
