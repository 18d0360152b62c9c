/*
 * Checks the small parts that dialogs are built from: a button sized from its window, text fields
 * that must not be empty, validation of a whole form, the plus icon and the loading indicator.
 * Button sizes and the required rule run as tables of cases, the rest as single tests. The widgets
 * are used directly, without a page around them, and the plus icon's dialog is replaced by a hook
 * that records the call.
 */
#include "board/plus_icon_widget.h"
#include "kit/form_validator.h"
#include "kit/loading_indicator.h"
#include "kit/pop_up_text_field.h"
#include "kit/popup_button.h"
#include "shell/overlay_host.h"
#include "support/test_support.h"
#include "tasks/task_dialog_hooks.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <QVBoxLayout>

using namespace velmo;

namespace {

struct ButtonCase {
    int windowWidth;
    int windowHeight;
    QSize expected;
};

class PopupButtonSize : public ::testing::TestWithParam<ButtonCase> {};

// 10 % of the window width from 800 up, 30 % below, and 5 % of its height;
// the button follows the window when it is resized.
TEST_P(PopupButtonSize, FollowsTheWindow)
{
    const ButtonCase c = GetParam();
    QWidget window;
    // Larger than each case below, so the later resize is a real change and the button has to
    // follow it.
    window.resize(1600, 1200);
    auto *layout = new QVBoxLayout(&window);
    int runs = 0;
    PopupButton *button = popupButton([&runs] { ++runs; }, QStringLiteral("Create"), &window);
    layout->addWidget(button);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.resize(c.windowWidth, c.windowHeight);
    // The new size arrives through resize and layout events, so it is waited for and not read
    // straight after the resize.
    ASSERT_TRUE(test::waitUntil([&] { return button->size() == c.expected; })) << button->width();
    EXPECT_EQ(button->text(), QStringLiteral("Create"));
    button->click();
    EXPECT_EQ(runs, 1);
}

// The last two cases sit on either side of the limit: 800 gives 10 %, which is 80, while 799 gives
// 30 %, which is 239.7 and rounds to 240. The height is 5 % of 600, which is 30, in both.
INSTANTIATE_TEST_SUITE_P(Look, PopupButtonSize,
                         ::testing::Values(ButtonCase{1200, 1000, {120, 50}}, ButtonCase{700, 1000, {210, 50}},
                                           ButtonCase{800, 600, {80, 30}}, ButtonCase{799, 600, {240, 30}}));

struct FieldCase {
    const char *name;
    const char *text;
    int maxLines;
    bool valid;
};

class RequiredRule : public ::testing::TestWithParam<FieldCase> {};

TEST_P(RequiredRule, EmptyFailsBlanksPass)
{
    const FieldCase c = GetParam();
    // Made without a parent, so the test owns the field and has to delete it.
    std::unique_ptr<PopUpTextField> field(popUpTextField(QStringLiteral("Title"), 70, c.maxLines));
    EXPECT_EQ(field->editor()->accessibleName(), QStringLiteral("Title"));
    // A single-line field is built on a QLineEdit; with more lines lineEdit() is null, and text
    // has to go through setText or editor().
    EXPECT_EQ(field->lineEdit() != nullptr, c.maxLines == 1);
    field->setText(QString::fromUtf8(c.text));
    EXPECT_EQ(field->validate(), c.valid);
    EXPECT_EQ(field->hasError(), !c.valid);
    EXPECT_EQ(field->errorText(), c.valid ? QString() : QStringLiteral("This field is required"));
}

// Text is not trimmed before the check, so three blanks or a lone newline count as filled in. The
// names become part of the test names, where GoogleTest accepts no spaces.
INSTANTIATE_TEST_SUITE_P(Look, RequiredRule,
                         ::testing::Values(FieldCase{"empty", "", 1, false}, FieldCase{"blanks", "   ", 1, true},
                                           FieldCase{"text", "Design", 1, true},
                                           FieldCase{"emptyMultiLine", "", 4, false},
                                           FieldCase{"newlineMultiLine", "\n", 4, true}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(LookForm, ValidatesEveryFieldAndClearsFixedOnes)
{
    QWidget form;
    auto *layout = new QVBoxLayout(&form);
    auto *name = popUpTextField(QStringLiteral("Name"), 70, 1, &form);
    auto *description = popUpTextField(QStringLiteral("Description"), 200, 5, &form);
    layout->addWidget(name);
    layout->addWidget(description);
    // Both fields show an error after one call, so validation does not stop at the first field
    // that fails.
    EXPECT_FALSE(validateForm(&form));
    EXPECT_TRUE(name->hasError());
    EXPECT_TRUE(description->hasError());

    QTest::keyClicks(name->lineEdit(), QStringLiteral("Roadmap"));
    // The form still fails because of the description, yet the same call takes the error off the
    // name field.
    EXPECT_FALSE(validateForm(&form));
    EXPECT_FALSE(name->hasError());
    EXPECT_TRUE(description->hasError());

    description->setText(QStringLiteral("Q3"));
    EXPECT_TRUE(validateForm(&form));
    EXPECT_FALSE(description->hasError());
    EXPECT_EQ(name->text(), QStringLiteral("Roadmap"));
    EXPECT_EQ(name->size(), QSize(450, 70));
}

TEST(LookPlusIcon, WithoutActionOpensTheAddTaskDialogForItsStatus)
{
    QList<TaskStatus> opened;
    // The hook is shared by the whole program and this lambda refers to a local list, so it has to
    // be cleared before the test ends.
    TaskDialogs::openAddTask = [&opened](TaskStatus status) { opened << status; };
    std::unique_ptr<PlusIconWidget> plus(plusIconWidget({.status = TaskStatus::InProgress}));
    EXPECT_EQ(plus->accessibleName(), QStringLiteral("Add task"));
    plus->click();
    EXPECT_EQ(opened, QList<TaskStatus>{TaskStatus::InProgress});

    int taps = 0;
    std::unique_ptr<PlusIconWidget> own(
        plusIconWidget({.ontap = [&taps] { ++taps; }, .status = TaskStatus::Todo}));
    own->click();
    EXPECT_EQ(taps, 1);
    // An icon with its own action runs that alone; the count stays at 1 from the first icon.
    EXPECT_EQ(opened.size(), 1);
    TaskDialogs::openAddTask = nullptr;
}

TEST(LookLoadingIndicator, AnimatesOnlyWhileShown)
{
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *busy = new LoadingIndicator(std::nullopt, &window);
    layout->addWidget(busy);
    EXPECT_EQ(busy->color().rgba(), 0xFF736879u);
    // The indicator is in a layout, but its window is not shown yet, so it must stay still.
    EXPECT_FALSE(busy->isAnimating());
    window.show();
    EXPECT_TRUE(busy->isAnimating());
    busy->hide();
    EXPECT_FALSE(busy->isAnimating());
}

} // namespace
