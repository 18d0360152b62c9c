// The task dialogs as a keyboard and screen-reader user meets them, and as they
// fit on screen: radio choices made any way are the ones stored, every field of
// the task, project and department dialogs is named by its label, and neither
// task dialog scrolls sideways, cuts a label or hides its button.
#include "tasks_fixture.h"

#include "board/popup_menu_button_widget.h"
#include "departments/create_department_popup.h"
#include "departments/icon_dropdown.h"
#include "kit/pop_up_text_field.h"
#include "projects/create_project_popup.h"
#include "shell/form_popup_frame.h"
#include "tasks/add_new_task_popup.h"
#include "tasks/date_picker_popup.h"
#include "tasks/deliverable_list_model.h"
#include "tasks/deliverable_tiles_view.h"
#include "tasks/edit_task_popup.h"
#include "tasks/task_deliverables_widget.h"
#include "tasks/task_dialog_fields.h"

#include <QAbstractScrollArea>
#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QLabel>
#include <QRadioButton>
#include <QScrollArea>
#include <QTextDocument>
#include <QScrollBar>
#include <QToolButton>

#include <functional>

using namespace velmo;
using namespace velmo::test;

namespace {

QString s(const char *text)
{
    return QString::fromUtf8(text);
}

// openEdit() is public because the lambdas in namesCases() call it through a reference, from
// outside the class.
class TaskDialogAccess : public TasksWindowFixture {
public:
    // The edit dialog of a seeded task with one deliverable, "a.pdf".
    EditTaskPopup *openEdit()
    {
        seedTask(me, taskDoc(s("t1"), s("Lens"), s("todo")));
        load();
        // The menu entry is chosen by its position: 3 opens the edit dialog here, so a change to
        // the order of the menu must be followed here.
        runTaskMenuEntry(controller, controller->todoTasks().at(0), 3);
        flush();
        return topDialog<EditTaskPopup>();
    }
};

// ----- radio choices, made any way, are stored -----

enum class Way { Click, LabelClick, ArrowKey, SpaceKey, AccessibleToggle };

struct RadioCase {
    const char *name;
    bool priority; // else the deliverable question
    Way way;
    // Counts from 1, like the group's buttons. It must not be 1, the choice both groups start
    // with, or a case would pass without any input having worked.
    int chosen;
};

class RadioChoice : public TaskDialogAccess, public ::testing::WithParamInterface<RadioCase> {};

// Follows one choice through four places: the group's value, the checked button, the dialog's
// draft and the stored document. PriorityClick, for example, must give 3 in each of them, while
// the deliverable answer, which nobody touched, is stored as 1.
TEST_P(RadioChoice, IsTheOneStored)
{
    const RadioCase c = GetParam();
    AddNewTaskPopup *dialog = addNewTaskPopUp(TaskStatus::Todo);
    ASSERT_NE(dialog, nullptr);
    flush();
    TaskRadioGroup *group = c.priority ? dialog->parts().priority : dialog->parts().answer;
    // The arrow key case steps on from choice 1, and the last check relies on the other group also
    // starting at 1.
    ASSERT_EQ(group->value(), 1);
    QRadioButton *target = group->button(c.chosen);
    switch (c.way) {
    case Way::Click:
        QTest::mouseClick(target, Qt::LeftButton);
        break;
    case Way::LabelClick:
        QTest::mouseClick(group->label(c.chosen), Qt::LeftButton);
        break;
    case Way::ArrowKey:
        // From the checked first choice to the next one.
        ASSERT_EQ(c.chosen, 2);
        // Focus goes to the checked button, since the arrow key moves on from there. One press to
        // the right is one step, from 1 to 2, which is why only 2 can be the goal of this case.
        group->button(1)->setFocus();
        QTest::keyClick(group->button(1), Qt::Key_Right);
        break;
    case Way::SpaceKey:
        target->setFocus();
        QTest::keyClick(target, Qt::Key_Space);
        break;
    case Way::AccessibleToggle: {
        // Acts as assistive technology does, with no mouse or key event. The interface and its
        // action part can each be null, so both are checked before use.
        QAccessibleInterface *radio = QAccessible::queryAccessibleInterface(target);
        ASSERT_NE(radio, nullptr);
        ASSERT_NE(radio->actionInterface(), nullptr);
        ASSERT_TRUE(radio->actionInterface()->actionNames().contains(QAccessibleActionInterface::toggleAction()));
        radio->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
        break;
    }
    }
    // Polls instead of reading once, so a group that takes its new value only after events have
    // run also passes. On a timeout the message shows the value it was left with.
    ASSERT_TRUE(waitUntil([&] { return group->value() == c.chosen; })) << group->value();
    EXPECT_TRUE(target->isChecked());
    // The draft is read before the button is pressed, because a successful add closes the dialog.
    const TaskDraft draft = dialog->draft();
    EXPECT_EQ(c.priority ? draft.priorityLevel : draft.deliverableAnswer, c.chosen);

    // The dialog refuses to add a task with an empty name, so without this line nothing would be
    // stored.
    dialog->parts().name->setText(s("Lens"));
    // The cast is unchecked: it holds as long as the button in parts() is a QAbstractButton.
    static_cast<QAbstractButton *>(dialog->parts().button)->click();
    settle();
    ASSERT_EQ(controller->todoTasks().size(), 1);
    const QVariantMap stored = storedTask(me, controller->todoTasks().at(0).taskID).data;
    // The flag picks the stored key, so each case reads its own choice here and the other
    // question's in the check that follows. That second check catches a mix-up of the two keys.
    EXPECT_EQ(stored.value(c.priority ? s("priorityLevel") : s("isDeliverableNeededForCompletion")).toLongLong(),
              c.chosen);
    EXPECT_EQ(stored.value(c.priority ? s("isDeliverableNeededForCompletion") : s("priorityLevel")).toLongLong(), 1);
}

// Priority has the values 1 to 3 and the answer only 1 and 2, so the answer cases can only go to
// 2. The names become part of the test names, where GoogleTest wants them unique and made of
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Ways, RadioChoice,
    ::testing::Values(RadioCase{"PriorityClick", true, Way::Click, 3},
                      RadioCase{"PriorityLabelClick", true, Way::LabelClick, 2},
                      RadioCase{"PriorityArrowKey", true, Way::ArrowKey, 2},
                      RadioCase{"PrioritySpaceKey", true, Way::SpaceKey, 3},
                      RadioCase{"PriorityAccessibleToggle", true, Way::AccessibleToggle, 3},
                      RadioCase{"AnswerClick", false, Way::Click, 2},
                      RadioCase{"AnswerArrowKey", false, Way::ArrowKey, 2},
                      RadioCase{"AnswerSpaceKey", false, Way::SpaceKey, 2},
                      RadioCase{"AnswerAccessibleToggle", false, Way::AccessibleToggle, 2}),
    [](const auto &info) { return std::string(info.param.name); });

// ----- every field is named by its label -----

struct Named {
    // Compared exactly, without the colon a row's label may end with: the date row is labelled
    // "Start Date:", its field is named "Start Date".
    QString name;
    QAccessible::Role role;
    QString value; // checked when not empty
};

// The visible controls under a dialog, as a screen reader walks them.
void collect(QAccessibleInterface *node, QList<QAccessibleInterface *> &out, int depth = 0)
{
    // A hidden node ends the walk for its whole subtree, as a screen reader would not reach its
    // children either. The dialog itself has depth 0, so nodes down to depth 40 are taken and a
    // deeper or circular tree still comes to an end.
    if (!node || depth > 40 || node->state().invisible)
        return;
    out.append(node);
    for (int i = 0; i < node->childCount(); ++i)
        collect(node->child(i), out, depth + 1);
}

// open returns a plain QWidget so that dialogs of different classes fit into one table. It gets
// the running test because the edit case needs its openEdit().
struct NamesCase {
    const char *name;
    std::function<QWidget *(TaskDialogAccess &)> open;
    QList<Named> expected;
};

class FieldNames : public TaskDialogAccess, public ::testing::WithParamInterface<int> {};

// Builds the table anew on each call. No dialog is opened until a test calls the open function of
// its own entry.
QList<NamesCase> namesCases()
{
    using R = QAccessible::Role;
    // Shared by the add and edit dialogs; each takes a copy below and appends the controls that
    // only it has.
    const QList<Named> taskFields{
        {s("Task Name"), R::EditableText, {}},      {s("Phase"), R::ComboBox, {}},
        {s("Task Description"), R::EditableText, {}}, {s("Pilot"), R::EditableText, {}},
        {s("Co-Pilot"), R::EditableText, {}},         {s("Start Date"), R::EditableText, {}},
        {s("End Date"), R::EditableText, {}},         {s("High Priority"), R::RadioButton, {}},
        {s("Medium Priority"), R::RadioButton, {}},   {s("Future Priority"), R::RadioButton, {}},
        {s("Yes"), R::RadioButton, {}},               {s("No"), R::RadioButton, {}},
    };
    QList<Named> add = taskFields;
    add.append({{s("upload"), R::Button, {}}, {s("Add Task"), R::Button, {}}});
    QList<Named> edit = taskFields;
    // "Remove a.pdf" depends on the one deliverable that openEdit() seeds, so the two must change
    // together.
    edit.append({{s("Deliverables"), R::List, {}}, {s("Add deliverables"), R::Button, {}},
                 {s("Remove a.pdf"), R::Button, {}}, {s("Edit Task"), R::Button, {}}});
    return {
        {"AddTask", [](TaskDialogAccess &) -> QWidget * { return addNewTaskPopUp(TaskStatus::Todo); }, add},
        {"EditTask", [](TaskDialogAccess &t) -> QWidget * { return t.openEdit(); }, edit},
        {"NewDepartment",
         [](TaskDialogAccess &) -> QWidget * {
             FormPopupFrame *frame = createDepartmentPopUp(nullptr, QStringLiteral("me"));
             // Makes the pick that the expected value "engineering" stands for. The name must
             // still be "Icon" afterwards, which shows that name and value are kept apart.
             frame->findChild<IconDropdown *>()->choose(1);
             return frame;
         },
         {{s("Title"), R::EditableText, {}}, {s("Icon"), R::ComboBox, s("engineering")}, {s("Create"), R::Button, {}}}},
        {"NewProject",
         [](TaskDialogAccess &) -> QWidget * {
             return createProjectPopUp(nullptr, QStringLiteral("me"), QStringLiteral("dep"));
         },
         {{s("Name"), R::EditableText, {}}, {s("Description"), R::EditableText, {}}, {s("Category"), R::ComboBox, {}},
          {s("Create"), R::Button, {}}}},
        {"DatePicker",
         [](TaskDialogAccess &) -> QWidget * { return openDatePicker([](const QDate &) {}); },
         {{s("Previous month"), R::Button, {}}, {s("Next month"), R::Button, {}}, {s("OK"), R::Button, {}},
          {s("CANCEL"), R::Button, {}}}},
    };
}

// Checks in two directions: each expected control must be found by name and role, then each
// visible field or button found in the walk must have a name, whether or not the table lists it.
TEST_P(FieldNames, EveryFieldIsNamedByItsLabel)
{
    const NamesCase c = namesCases().at(GetParam());
    QWidget *dialog = c.open(*this);
    ASSERT_NE(dialog, nullptr);
    flush();
    QList<QAccessibleInterface *> nodes;
    collect(QAccessible::queryAccessibleInterface(dialog), nodes);
    for (const Named &want : c.expected) {
        QAccessibleInterface *found = nullptr;
        for (QAccessibleInterface *node : nodes) {
            // The role has to match as well, because a plain text label can carry the same words
            // as the field beside it.
            if (node->text(QAccessible::Name) == want.name && node->role() == want.role)
                found = node;
        }
        ASSERT_NE(found, nullptr) << c.name << ": no " << qPrintable(want.name) << " of role " << int(want.role);
        if (!want.value.isEmpty()) {
            EXPECT_EQ(found->text(QAccessible::Value), want.value) << qPrintable(want.name);
        }
    }
    // No field is left nameless or named by its hint.
    for (QAccessibleInterface *node : nodes) {
        // Only controls that a user operates need a name here; frames, lists and static texts in
        // the walk are passed over.
        if (node->role() != QAccessible::EditableText && node->role() != QAccessible::ComboBox
            && node->role() != QAccessible::RadioButton && node->role() != QAccessible::Button)
            continue;
        const QString name = node->text(QAccessible::Name);
        EXPECT_FALSE(name.isEmpty()) << c.name << ": a nameless control of role " << int(node->role());
        // "..." is the hint of the add dialog's empty name field, so a field that falls back on
        // its hint for a name fails here.
        EXPECT_NE(name, s("...")) << c.name;
    }
}

// The range leaves out its end: 0 to 4 covers the five entries of namesCases(). A sixth entry
// would not run until the 5 is raised too.
INSTANTIATE_TEST_SUITE_P(Dialogs, FieldNames, ::testing::Range(0, 5), [](const auto &info) {
    return std::string(namesCases().at(info.param).name);
});

// A drop-down keeps its label's name after a pick; the pick is its value.
TEST_F(TaskDialogAccess, PhaseKeepsItsNameAfterAPick)
{
    AddNewTaskPopup *dialog = addNewTaskPopUp(TaskStatus::Todo);
    PhaseDropDownButton *phase = dialog->parts().phase;
    phase->setCurrentIndex(1);
    // Setting the index from code does not emit activated(), which Qt keeps for a pick by the
    // user, so the test sends it itself.
    Q_EMIT phase->activated(1);
    QAccessibleInterface *node = QAccessible::queryAccessibleInterface(phase);
    EXPECT_EQ(node->text(QAccessible::Name), s("Phase"));
    EXPECT_EQ(node->text(QAccessible::Value), s("Optical Design"));
    EXPECT_EQ(dialog->draft().phase, s("Optical Design"));
}

// ----- both dialogs fit at 1200 and 1920 px -----

struct FitCase {
    const char *name;
    bool edit;
    int windowWidth;
};

class DialogFit : public TaskDialogAccess, public ::testing::WithParamInterface<FitCase> {};

// Where a widget's text does not fit: a one-line label narrower than its text,
// or a wrapping one lower than its lines.
bool labelCut(const QLabel *label)
{
    // Rich text is left out because text() would return its tags too, and their width would be
    // measured as if they were shown.
    if (label->text().isEmpty() || label->textFormat() == Qt::RichText)
        return false;
    if (label->wordWrap())
        return label->heightForWidth(label->contentsRect().width()) > label->contentsRect().height() + 1;
    // One pixel is allowed for rounding: with 119 px of room a text of 120 px still passes and one
    // of 121 px counts as cut. The wrapping case above gives its height the same slack.
    return label->fontMetrics().horizontalAdvance(label->text()) > label->contentsRect().width() + 1;
}

TEST_P(DialogFit, NothingScrollsSidewaysOrIsCut)
{
    const FitCase c = GetParam();
    // Done before the dialog opens, so that it is laid out for the width under test from the
    // start.
    resizeWindow(c.windowWidth, 1000);
    QWidget *dialog = nullptr;
    const TaskDialogParts *parts = nullptr;
    if (c.edit) {
        auto *d = openEdit();
        ASSERT_NE(d, nullptr);
        dialog = d;
        parts = &d->parts();
        EXPECT_EQ(d->width(), 650);
        // The cap is 90 % of the window's content height, plus one pixel for rounding: 1000 px of
        // content allows 901.
        EXPECT_LE(d->height(), qRound(window->content()->height() * 0.9) + 1);
    } else {
        auto *d = addNewTaskPopUp(TaskStatus::Todo);
        dialog = d;
        parts = &d->parts();
    }
    flush();

    for (auto *area : dialog->findChildren<QAbstractScrollArea *>()) {
        if (area->isVisible()) {
            EXPECT_FALSE(area->horizontalScrollBar()->isVisible()) << area->metaObject()->className();
        }
    }
    // Everything in the scrolling halves stays inside the viewport's width.
    QWidget *viewport = parts->scroll->viewport();
    for (QWidget *w : parts->content->findChildren<QWidget *>()) {
        // Hidden widgets have no place on screen, and a child that is a window of its own, such as
        // a drop-down's list, is not laid out in the viewport.
        if (!w->isVisible() || w->isWindow())
            continue;
        const QRect r(w->mapTo(viewport, QPoint(0, 0)), w->size());
        // QRect::right() is left + width - 1, so a widget filling a 500 px viewport ends at 499.
        EXPECT_LE(r.right(), viewport->width()) << w->metaObject()->className() << " " << qPrintable(w->objectName());
    }
    for (QLabel *label : dialog->findChildren<QLabel *>()) {
        if (label->isVisible()) {
            EXPECT_FALSE(labelCut(label)) << qPrintable(label->text()) << " " << label->width();
        }
    }
    // The radio labels read whole in at most two lines.
    for (TaskRadioGroup *group : {parts->priority, parts->answer}) {
        // Values count from 1: three priorities, but only two answers.
        for (int v = 1; v <= (group == parts->priority ? 3 : 2); ++v) {
            QLabel *label = group->label(v);
            // The limit grows with the font: a line spacing of 17 px allows 36 px, two lines and 2
            // px to spare.
            EXPECT_LE(label->height(), 2 * label->fontMetrics().lineSpacing() + 2) << qPrintable(label->text());
        }
    }
    // The button is in view, whole.
    QWidget *button = parts->button;
    ASSERT_TRUE(button->isVisible());
    // Takes the visible part away from the whole button. Whatever is left is clipped or covered,
    // so an empty rest means that the button can be seen entirely.
    EXPECT_TRUE((QRegion(button->rect()) - button->visibleRegion()).isEmpty());
    const QRect inDialog(button->mapTo(dialog, QPoint(0, 0)), button->size());
    EXPECT_TRUE(dialog->rect().contains(inDialog));
}

INSTANTIATE_TEST_SUITE_P(Widths, DialogFit,
                         ::testing::Values(FitCase{"Add1200", false, 1200}, FitCase{"Add1920", false, 1920},
                                           FitCase{"Edit1200", true, 1200}, FitCase{"Edit1920", true, 1920}),
                         [](const auto &info) { return std::string(info.param.name); });

// ----- names are text -----

TEST_F(TaskDialogAccess, DeliverableNamesShowLiterally)
{
    // Markup in a file name must come through as typed in three places: the list item, the remove
    // button's name and the tooltip.
    const QString hostile = s("<b>BIG</b><img src=x>");
    AddNewTaskPopup *dialog = addNewTaskPopUp(TaskStatus::Todo);
    DeliverableListModel *model = dialog->parts().deliverables->model();
    model->setEntries({TaskFile{s("file:///x/a.pdf"), hostile}});
    flush();
    DeliverableTilesView *tiles = dialog->parts().deliverables->tiles();
    QAccessibleInterface *list = QAccessible::queryAccessibleInterface(tiles);
    ASSERT_NE(list, nullptr);
    QList<QAccessibleInterface *> nodes;
    collect(list, nodes);
    bool itemNamed = false;
    // Only a list item counts, so another node that happens to bear the name cannot satisfy the
    // check.
    for (QAccessibleInterface *node : nodes)
        itemNamed = itemNamed || (node->role() == QAccessible::ListItem && node->text(QAccessible::Name) == hostile);
    EXPECT_TRUE(itemNamed);
    EXPECT_EQ(tiles->removeButton()->accessibleName(), s("Remove ") + hostile);
    // The tooltip takes markup: what it shows is the name as typed.
    QTextDocument tip;
    // Reads the tooltip the way Qt shows rich text. Had the name gone in unescaped, its tags would
    // be parsed away and the plain text would begin with "BIG" instead of "<b>".
    tip.setHtml(model->index(0).data(Qt::ToolTipRole).toString());
    EXPECT_EQ(tip.toPlainText(), hostile);
}

} // namespace
