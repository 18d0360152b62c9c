// The sign-up checks and their orange snack bars.

#include "constants/colors.h"
#include "controllers/input_validators.h"
#include "kit/snack_bar_view.h"
#include "shell/overlay_host.h"

#include <QWidget>

#include <gtest/gtest.h>

#include <functional>

namespace velmo {
namespace {

// Runs a table of calls to the two sign-up checks and compares both the returned verdict and the
// snack bar each call leaves in the OverlayHost. A row holds its call as a stored function, so the
// check runs in the test body, after SetUp has attached a surface. A passing row must leave no
// snack bar; a failing row must leave an orange one titled Error with the row's message.
struct ValidatorCase {
    const char *name;
    std::function<bool()> check;
    bool passes;
    const char *message; // of the snack bar when the check fails
};

class InputValidatorTest : public ::testing::TestWithParam<ValidatorCase> {
protected:
    void SetUp() override
    {
        m_surface.resize(1200, 1000);
        OverlayHost::instance().attach(&m_surface);
    }
    // TearDown runs while m_surface still exists, so the host lets go of the widget before it is
    // destroyed.
    void TearDown() override { OverlayHost::instance().attach(nullptr); }

    QWidget m_surface;
};

TEST_P(InputValidatorTest, ChecksAndWarns)
{
    const ValidatorCase &c = GetParam();
    EXPECT_EQ(c.check(), c.passes);

    auto *snack = qobject_cast<SnackBarView *>(OverlayHost::instance().currentSnackBar());
    if (c.passes) {
        EXPECT_EQ(snack, nullptr);
        return;
    }
    // Stops the row here when no snack bar came up, because the lines below dereference it.
    ASSERT_NE(snack, nullptr);
    EXPECT_EQ(snack->title(), QStringLiteral("Error"));
    EXPECT_EQ(snack->message(), QString::fromUtf8(c.message));
    EXPECT_EQ(snack->background(), colors::orange);
}

const auto field = [](const char *label, const char *value) {
    // The capture copies the pointers, not the text. The rows pass string literals, which live as
    // long as the stored call.
    return [=] { return InputValidator::validateField(QString::fromUtf8(label), QString::fromUtf8(value)); };
};
const auto passwords = [](const char *password, const char *confirmation) {
    return [=] {
        return InputValidator::validatePassword(QString::fromUtf8(password), QString::fromUtf8(confirmation));
    };
};

// Blanks at the ends do not count, blanks inside do: "secret1 " matches "secret1", while "sec
// ret1" does not. Two empty passwords also match, so the password check alone does not demand a
// password.
INSTANTIATE_TEST_SUITE_P(
    Cases, InputValidatorTest,
    ::testing::Values(ValidatorCase{"NameGiven", field("Name", "Ada"), true, ""},
                      ValidatorCase{"NameWithBlanksAround", field("Name", "  Ada "), true, ""},
                      ValidatorCase{"NameEmpty", field("Name", ""), false, "Name is empty"},
                      ValidatorCase{"NameOnlyBlanks", field("Name", "   \t"), false, "Name is empty"},
                      ValidatorCase{"EmailEmpty", field("Email", ""), false, "Email is empty"},
                      ValidatorCase{"EmailOnlyBlanks", field("Email", "  "), false, "Email is empty"},
                      ValidatorCase{"PasswordsEqual", passwords("secret1", "secret1"), true, ""},
                      ValidatorCase{"PasswordTrailingBlank", passwords("secret1 ", "secret1"), true, ""},
                      ValidatorCase{"ConfirmationLeadingBlank", passwords("secret1", " secret1"), true, ""},
                      ValidatorCase{"BothEmpty", passwords("", ""), true, ""},
                      ValidatorCase{"Mismatch", passwords("secret1", "secret2"), false,
                                    "Confirm Password do not match"},
                      ValidatorCase{"CaseDiffers", passwords("Secret1", "secret1"), false,
                                    "Confirm Password do not match"},
                      ValidatorCase{"InnerBlankCounts", passwords("sec ret1", "secret1"), false,
                                    "Confirm Password do not match"}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
} // namespace velmo
