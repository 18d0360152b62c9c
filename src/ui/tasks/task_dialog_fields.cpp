/*
 * Provides the labelled rows, pickers and radio groups from which a task form is put together. A
 * TaskFieldRow places its label beside or above its field, depending on the width it tests. The
 * pickers are read-only line edits that raise pickRequested, open a member chooser or a date
 * picker, and write the answer back as their text. Old or default values are only shown as hints,
 * so an untouched text or picker field stays empty. The builder functions at the end create each
 * field, return its row and hand the field itself out through an optional pointer.
 */
#include "tasks/task_dialog_fields.h"

#include "constants/colors.h"
#include "constants/sizes.h"
#include "constants/task_board_style.h"
#include "controllers/project_controller.h"
#include "models/task_draft.h"
#include "kit/current_theme.h"
#include "kit/field_label.h"
#include "kit/fonts.h"
#include "kit/glyph_icon.h"
#include "kit/pop_up_text_field.h"
#include "kit/screen_size.h"
#include "models/date_text.h"
#include "tasks/date_picker_popup.h"
#include "tasks/select_task_members_popup.h"

#include <QButtonGroup>
#include <QEvent>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QRadioButton>

namespace velmo {

using namespace Qt::StringLiterals;

namespace {

QString fieldStyle()
{
    return u"QLineEdit { border: 1px solid %1; border-radius: 8px; padding: 4px 10px; color: %1;"
           " background: transparent; }"
           "QLineEdit:focus { border: 2px solid %2; }"_s.arg(colors::accent.name(), colors::darkAccent.name());
}

// Sets the label, hint and input colours for the current theme. It reads the theme once, so a
// widget that must follow a later change has to be passed in again, as TaskFieldRow does for its
// label.
void applyTextColours(QWidget *w)
{
    QPalette pal = w->palette();
    pal.setColor(QPalette::WindowText, isDarkTheme() ? colors::white60 : colors::accent);
    pal.setColor(QPalette::PlaceholderText, colors::accent);
    pal.setColor(QPalette::Text, isDarkTheme() ? colors::white : colors::darkAccent);
    w->setPalette(pal);
}

} // namespace

// ----- TaskFieldRow -----

TaskFieldRow::TaskFieldRow(const QString &label, QWidget *field, QWidget *widthSource, QWidget *parent)
    : QWidget(parent), m_field(field), m_widthSource(widthSource)
{
    m_label = new QLabel(label, this);
    m_label->setFont(montserrat(taskdialog::labelSize, 600));
    m_label->setWordWrap(true);
    m_label->setTextFormat(Qt::PlainText);
    nameFieldByLabel(field, label);
    m_label->setBuddy(labelledControlOf(field));
    applyTextColours(m_label);
    // The row takes the field over as its child, which is why the builders below can create their
    // fields without a parent.
    field->setParent(this);
    // Fields keep their width where the dialog has room and narrow where it has
    // not, so that nothing scrolls sideways.
    field->setMinimumWidth(qMin(field->minimumWidth(), taskdialog::fieldMinWidth));
    m_grid = new QGridLayout(this);
    m_grid->setContentsMargins(0, 0, 0, 0);
    m_grid->setHorizontalSpacing(10);
    m_grid->setVerticalSpacing(4);
    // When a width source is given, its width decides the arrangement and its resize events have
    // to be watched; without one the window's width is used.
    if (m_widthSource)
        m_widthSource->installEventFilter(this);
    onScreenResize(this, [this] { relayout(); });
    observeTheme(this, [this] { applyTextColours(m_label); });
    relayout();
}

QString TaskFieldRow::label() const
{
    return m_label->text();
}

bool TaskFieldRow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_widthSource && event->type() == QEvent::Resize)
        relayout();
    return QWidget::eventFilter(watched, event);
}

// Puts the label beside the field from sizes::narrowBelow on and above it below that. The tested
// width may be the dialog's, but the label's width is a share of the window's in either case.
void TaskFieldRow::relayout()
{
    const qreal tested = m_widthSource ? m_widthSource->width() : screenWidth(this);
    const bool beside = tested >= sizes::narrowBelow;
    const int labelWidth = qRound(screenWidth(this) * taskdialog::labelBoxShare);
    // Resizes come often, so the grid is left as it is while the side does not change and only the
    // label's width follows the window. m_placed makes the first call go through even if m_beside
    // already has the right value.
    if (m_placed && beside == m_beside) {
        if (beside)
            m_label->setFixedWidth(labelWidth);
        return;
    }
    m_placed = true;
    m_beside = beside;
    m_grid->removeWidget(m_label);
    m_grid->removeWidget(m_field);
    if (m_rest) {
        // removeItem() gives the spacer back without deleting it, so it is deleted here before a
        // new one is made.
        m_grid->removeItem(m_rest);
        delete m_rest;
    }
    // The field fills its column up to its own width; what is left goes to an
    // empty column after it, so that the field stays at the start.
    m_rest = new QSpacerItem(0, 0, QSizePolicy::Expanding, QSizePolicy::Minimum);
    if (beside) {
        m_label->setFixedWidth(labelWidth);
        m_grid->addWidget(m_label, 0, 0, Qt::AlignLeft | Qt::AlignVCenter);
        m_grid->addWidget(m_field, 0, 1, Qt::AlignVCenter);
        m_grid->addItem(m_rest, 0, 2);
        // The grid remembers stretches from the last arrangement, so both branches set columns 0
        // and 1 explicitly.
        m_grid->setColumnStretch(0, 0);
        m_grid->setColumnStretch(1, 1);
    } else {
        // setFixedWidth() in the other arrangement has set both the minimum and the maximum width,
        // so both are released here. Otherwise the label would keep its narrow width above the
        // field.
        m_label->setMinimumWidth(0);
        m_label->setMaximumWidth(QWIDGETSIZE_MAX);
        // The label spans both columns, so that it can use the full row and not just the width of
        // the field.
        m_grid->addWidget(m_label, 0, 0, 1, 2, Qt::AlignLeft);
        m_grid->addWidget(m_field, 1, 0);
        m_grid->addItem(m_rest, 1, 1);
        m_grid->setColumnStretch(0, 1);
        m_grid->setColumnStretch(1, 0);
    }
}

// ----- PhaseDropDownButton -----

const QStringList &PhaseDropDownButton::phases()
{
    return taskPhases();
}

PhaseDropDownButton::PhaseDropDownButton(const QString &hint, const QString &chosen, QWidget *parent)
    : QComboBox(parent), m_chosen(chosen)
{
    addItems(phases());
    setPlaceholderText(hint);
    // Adding items to an empty combo box selects the first one. The selection is cleared
    // afterwards, so that the hint shows and chosenPhase() can tell that nothing has been picked
    // yet.
    setCurrentIndex(-1);
    setMinimumWidth(taskdialog::fieldMinWidth);
    setMaximumWidth(taskdialog::phaseDropDownWidth);
    setMinimumHeight(taskdialog::fieldHeight - 10);
    setStyleSheet(u"QComboBox { border: 1px solid %1; border-radius: 8px; padding: 4px 10px; color: %1;"
                  " background: transparent; }"
                  "QComboBox:focus { border: 2px solid %2; }"
                  "QComboBox::drop-down { border: none; width: 28px; }"_s.arg(colors::accent.name(),
                                                                              colors::darkAccent.name()));
    setFont(montserrat(taskdialog::labelSize, 600));
    setAccessibleName(u"Phase"_s);
    applyTextColours(this);
}

// Returns the picked phase, or the one given as chosen while nothing is picked. The hint plays no
// part: with hint "B" and chosen "A" the box shows "B" but this returns "A".
QString PhaseDropDownButton::chosenPhase() const
{
    return currentIndex() >= 0 ? currentText() : m_chosen;
}

// ----- PickerField -----

PickerField::PickerField(const QString &hint, char16_t icon, const QString &accessibleName, QWidget *parent)
    : QLineEdit(parent)
{
    // Typing is switched off, so the text changes only through setText(), which the derived fields
    // call with a picked value.
    setReadOnly(true);
    setPlaceholderText(hint);
    setAccessibleName(accessibleName);
    setFont(montserrat(taskdialog::labelSize, 600));
    setMinimumHeight(taskdialog::fieldHeight - 10);
    setCursor(Qt::PointingHandCursor);
    setStyleSheet(fieldStyle());
    applyTextColours(this);
    QAction *action = addAction(glyphIcon(icon, colors::accent, 24), QLineEdit::TrailingPosition);
    action->setText(accessibleName);
    connect(action, &QAction::triggered, this, &PickerField::pickRequested);
    // A fifth of the window's width where the dialog has room for it.
    const auto fit = [this] {
        // The maximum is never below the minimum: with a minimum of 150 and a share of a fifth, a
        // window of 1000 allows 200, while one of 500 gives 100 and is raised to 150.
        setMinimumWidth(taskdialog::pickerMinWidth);
        setMaximumWidth(qMax(taskdialog::pickerMinWidth, qRound(screenWidth(this) * taskdialog::memberFieldShare)));
    };
    onScreenResize(this, fit);
    fit();
}

void PickerField::mouseReleaseEvent(QMouseEvent *event)
{
    QLineEdit::mouseReleaseEvent(event);
    // Only a left button released inside the field counts, so pressing and then dragging out of it
    // opens nothing.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        Q_EMIT pickRequested();
}

void PickerField::keyPressEvent(QKeyEvent *event)
{
    // These keys open the picker in place of a click. Returning without the base call leaves the
    // event accepted, so Enter is not passed on to the widgets around the field.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) {
        Q_EMIT pickRequested();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

// ----- SelectMemberField -----

QString SelectMemberField::chooserTitle(const QString &role)
{
    return u"Select "_s + role + u"  for this task"_s;
}

// The role serves twice: as the field's accessible name and as a part of the chooser's title.
SelectMemberField::SelectMemberField(std::shared_ptr<ProjectController> controller, const QString &role,
                                     const QString &hint, QWidget *parent)
    : PickerField(hint, taskdialog::personAddIcon, role, parent), m_controller(std::move(controller)), m_role(role)
{
    connect(this, &PickerField::pickRequested, this, &SelectMemberField::choose);
}

void SelectMemberField::choose()
{
    // The chooser stays open after this method returns, and the field may be gone before a name is
    // tapped. The guarded pointer then turns the answer into a no-op. Closing the chooser without
    // a choice leaves the text as it was.
    QPointer<SelectMemberField> self(this);
    selectTaskMembersPopup(m_controller, chooserTitle(m_role), [self](const QString &username) {
        if (!self)
            return;
        self->setText(username);
    });
}

// ----- DateSelectorField -----

DateSelectorField::DateSelectorField(const QString &label, const QString &hint, QWidget *parent)
    : PickerField(hint, taskdialog::dateRangeIcon, label, parent)
{
    connect(this, &PickerField::pickRequested, this, &DateSelectorField::pick);
}

void DateSelectorField::pick()
{
    // Guarded for the same reason as in choose(): the date arrives later, when the field may no
    // longer exist. It is stored as text in the form toDateText() gives.
    QPointer<DateSelectorField> self(this);
    openDatePicker([self](const QDate &date) {
        if (self)
            self->setText(toDateText(date));
    });
}

// ----- radio groups -----

QRadioButton *priorityWidget(const QString &label, QLabel **text, QWidget *parent)
{
    // The button has no text of its own, because a radio button does not wrap its text. The
    // caption is a separate label that can, and the accessible name stands in for the missing
    // text.
    auto *button = new QRadioButton(parent);
    button->setAccessibleName(label);
    button->setCursor(Qt::PointingHandCursor);
    // The indicator keeps its light face in both themes; its dot must show on it.
    QPalette pal = button->palette();
    pal.setColor(QPalette::Base, colors::white);
    pal.setColor(QPalette::Text, colors::darkAccent);
    button->setPalette(pal);
    auto *caption = new QLabel(label, parent);
    caption->setTextFormat(Qt::PlainText);
    caption->setWordWrap(true);
    caption->setFont(montserrat(taskdialog::radioLabelSize, 600));
    caption->setCursor(Qt::PointingHandCursor);
    // As a buddy the caption is tied to the button, but a click on it does not check the button;
    // TaskRadioGroup::eventFilter() takes care of that.
    caption->setBuddy(button);
    applyTextColours(caption);
    if (text)
        *text = caption;
    return button;
}

TaskRadioGroup::TaskRadioGroup(const QList<std::pair<QString, int>> &choices, int value, qreal heightShare,
                               QWidget *dialog, QWidget *parent)
    : QWidget(parent), m_value(value), m_heightShare(heightShare), m_dialog(dialog)
{
    m_group = new QButtonGroup(this);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(taskdialog::radioChoiceSpacing);
    for (const auto &[label, v] : choices) {
        QLabel *caption = nullptr;
        QRadioButton *button = priorityWidget(label, &caption, this);
        // The choice's value is the button's id in the group, so the two convert without a table.
        // A value must not be -1, which the group reads as a request to assign an id itself.
        m_group->addButton(button, v);
        m_buttons.append(button);
        // m_buttons and m_labels are filled in step: the same index means the same choice, and
        // label() and eventFilter() rely on it.
        m_labels.append(caption);
        caption->installEventFilter(this);
        auto *choice = new QHBoxLayout();
        choice->setSpacing(taskdialog::radioLabelGap);
        choice->addWidget(button, 0, Qt::AlignVCenter);
        choice->addWidget(caption, 0, Qt::AlignVCenter);
        row->addLayout(choice);
    }
    row->addStretch(1);
    // A value that matches no choice leaves all the buttons unchecked. This runs before the signal
    // is connected, so the starting value does not raise valueChanged.
    if (QAbstractButton *b = m_group->button(m_value))
        b->setChecked(true);
    // Toggles, not clicks: the keyboard and accessibility actions toggle without clicking.
    connect(m_group, &QButtonGroup::idToggled, this, [this](int id, bool checked) {
        // Moving from 1 to 3 toggles two buttons, 1 off and 3 on. Only the one switched on passes,
        // so valueChanged comes once for each change.
        if (!checked || id == m_value)
            return;
        m_value = id;
        Q_EMIT valueChanged(id);
    });
    onScreenResize(this, [this] { relayout(); });
    if (m_dialog)
        m_dialog->installEventFilter(this);
    relayout();
}

QRadioButton *TaskRadioGroup::button(int value) const
{
    return qobject_cast<QRadioButton *>(m_group->button(value));
}

QLabel *TaskRadioGroup::label(int value) const
{
    // An unknown value gives a null button, which is not in the list, so the index is -1 and the
    // result is null.
    const qsizetype i = m_buttons.indexOf(button(value));
    return i >= 0 ? m_labels.at(i) : nullptr;
}

// Serves two kinds of watched objects: the dialog, whose resize lays the group out again, and the
// captions, whose clicks are turned into a choice.
bool TaskRadioGroup::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_dialog && event->type() == QEvent::Resize)
        relayout();
    if (event->type() == QEvent::MouseButtonRelease) {
        // A click on a choice's label chooses it.
        const qsizetype i = m_labels.indexOf(qobject_cast<QLabel *>(watched));
        // For a watched object that is not a label the cast gives null, which m_labels does not
        // hold, so the index is -1 and the event goes on as usual.
        if (i >= 0 && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
            m_buttons.at(i)->setFocus(Qt::MouseFocusReason);
            // Checking the button raises idToggled, so a click on a caption updates m_value and
            // emits valueChanged on the same path as a click on the button. Returning true then
            // ends the event here.
            m_buttons.at(i)->setChecked(true);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Gives -1 when no button is checked, which happens when the starting value matches no choice.
int TaskRadioGroup::checkedValue() const
{
    return m_group->checkedId();
}

// Sizes the group and its captions from the window and the dialog. It has to run again whenever
// either of them changes its width, since the captions get fixed widths.
void TaskRadioGroup::relayout()
{
    const QSize window = screenSize(this);
    // Without a dialog to measure, the group counts as wide.
    const bool wide = !m_dialog || m_dialog->width() >= sizes::narrowBelow;
    const qreal share = wide ? taskdialog::radioGroupShare : taskdialog::radioGroupNarrowShare;
    // Its share of the window's width, or what the dialog has room for.
    const int width = qRound(window.width() * share);
    setMaximumWidth(width);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // The share of the window's height asks for at most 80 px, so a tall window does not spread
    // the form.
    setMinimumHeight(qMin(qRound(window.height() * m_heightShare), 80));
    // Each label wraps at 8 % of the window's width (two lines hold every
    // label), or at its share of the group when the group cannot give that.
    const qsizetype n = qMax<qsizetype>(1, m_buttons.size());
    const int indicator = m_buttons.isEmpty() ? 0 : m_buttons.first()->sizeHint().width();
    // What is left for one caption. For a width of 400, three choices, a spacing of 10, an
    // indicator of 20 and a gap of 5 it is (400 - 20) / 3 = 126, less 20 and 5, which makes 101.
    const int room = (width - int(n - 1) * taskdialog::radioChoiceSpacing) / int(n) - indicator
                     - taskdialog::radioLabelGap;
    const int labelWidth = wide ? qMin(qRound(window.width() * taskdialog::radioLabelShare), room) : room;
    for (QLabel *caption : m_labels) {
        // One line where that fits in the label's width, else wrapped at that
        // width; never narrower than its longest word, which would be cut.
        const QFontMetrics metrics(caption->font());
        int longestWord = 0;
        for (const QString &word : caption->text().split(QLatin1Char(' '), Qt::SkipEmptyParts))
            longestWord = qMax(longestWord, metrics.horizontalAdvance(word) + 2);
        const int oneLine = metrics.horizontalAdvance(caption->text()) + 2;
        // With a label width of 80, a text of 50 on one line gets 50, and one of 110 gets 80 and
        // wraps. If its longest word needs 95 it gets 95, even though that is more than its share.
        const int shown = qMax(longestWord, qMin(oneLine, labelWidth));
        caption->setMinimumWidth(shown);
        caption->setMaximumWidth(shown);
    }
}

// ----- the pieces -----

TaskFieldRow *titleWidget(PopUpTextField **field, const std::optional<QString> &taskTitle, QWidget *parent)
{
    // The current title is passed as the hint; without one the field shows "...".
    auto *f = popUpTextField(taskTitle.value_or(u"..."_s), sizes::popUpTextFieldHeight, 1);
    if (field)
        *field = f;
    return new TaskFieldRow(u"Task Name:"_s, f, nullptr, parent);
}

TaskFieldRow *descriptionWidget(PopUpTextField **field, const std::optional<QString> &description, QWidget *parent)
{
    // The height follows the window but does not drop below 70 px, which keeps the field usable in
    // a low window.
    const qreal height = qMax<qreal>(70, screenHeight(parent) * taskdialog::descriptionHeightShare);
    auto *f = popUpTextField(description.value_or(u"..."_s), height, taskdialog::descriptionMaxLines);
    if (field)
        *field = f;
    return new TaskFieldRow(u"Task Description:"_s, f, nullptr, parent);
}

TaskFieldRow *phaseWidget(PhaseDropDownButton **field, const QString &chosen, const std::optional<QString> &phase,
                          QWidget *parent)
{
    // The hint prefers the task's phase, but chosen is handed over separately and is what
    // chosenPhase() returns until the user picks.
    auto *f = new PhaseDropDownButton(phase.value_or(chosen), chosen);
    if (field)
        *field = f;
    return new TaskFieldRow(u"Phase:"_s, f, nullptr, parent);
}

TaskFieldRow *pilotWidget(std::shared_ptr<ProjectController> controller, SelectMemberField **field,
                          const QString &draftValue, const std::optional<QString> &oldPilotorCopilot, QWidget *parent)
{
    // The earlier pilot, or else the draft's value, appears only as the hint. The text stays empty
    // until a member is chosen, so an empty text means that nothing was changed here.
    auto *f = new SelectMemberField(std::move(controller), u"Pilot"_s, oldPilotorCopilot.value_or(draftValue));
    if (field)
        *field = f;
    return new TaskFieldRow(u"Pilot:"_s, f, nullptr, parent);
}

TaskFieldRow *copilotWidget(std::shared_ptr<ProjectController> controller, SelectMemberField **field,
                            const QString &draftValue, const std::optional<QString> &oldPilotorCopilot,
                            QWidget *parent)
{
    // Works like the pilot's row; "CoPilot" goes into the chooser's title, while the visible label
    // is "Co-Pilot:".
    auto *f = new SelectMemberField(std::move(controller), u"CoPilot"_s, oldPilotorCopilot.value_or(draftValue));
    if (field)
        *field = f;
    return new TaskFieldRow(u"Co-Pilot:"_s, f, nullptr, parent);
}

TaskFieldRow *dateSelectorBox(const QString &label, const QString &hint, DateSelectorField **field, QWidget *dialog,
                              QWidget *parent)
{
    auto *f = new DateSelectorField(accessibleNameOfLabel(label), hint);
    if (field)
        *field = f;
    // The dialog is the width source here, where the rows above pass null. A date row therefore
    // moves its label by the dialog's width and the others by the window's.
    return new TaskFieldRow(label, f, dialog, parent);
}

TaskRadioGroup *priorityBox(int value, QWidget *dialog, QWidget *parent)
{
    // The numbers are the ids that checkedValue() returns and valueChanged carries, and value must
    // be one of them for a choice to be checked at the start.
    return new TaskRadioGroup({{u"High Priority"_s, 1}, {u"Medium Priority"_s, 2}, {u"Future Priority"_s, 3}}, value,
                              taskdialog::priorityGroupHeightShare, dialog, parent);
}

TaskRadioGroup *deliverableQuestionBox(int value, QWidget *dialog, QWidget *parent)
{
    // Yes is 1 and No is 2, so the result must not be tested as a boolean: both answers are
    // non-zero.
    return new TaskRadioGroup({{u"Yes"_s, 1}, {u"No"_s, 2}}, value, taskdialog::answerGroupHeightShare, dialog,
                              parent);
}

} // namespace velmo
