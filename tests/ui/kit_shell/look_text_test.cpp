/*
 * Checks how text and snack bars turn out once laid out: the font size chosen, the lines used,
 * whether the text is cut, and which fonts load. The parameterised tests take a row of expected
 * values, build a text of a given word count and read the widget after resizing it, since the fit
 * depends on the width. The snack bar tests first attach a surface to the shared OverlayHost, then
 * show a message and read back the view the host holds.
 */
#include "kit/auto_size_text.h"
#include "kit/fonts.h"
#include "kit/snack_bar_view.h"
#include "kit/txt.h"
#include "services/snack_bars.h"
#include "shell/overlay_host.h"
#include "support/desktop_services.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <QFontMetricsF>
#include <QSet>

using namespace velmo;

namespace {

// Cycles through the nine pool words, so a count gives the same text each time: 11 gives all nine,
// then "planning deliverable" again. Zero gives an empty string.
QString words(int count)
{
    static const QStringList pool{
        QStringLiteral("planning"), QStringLiteral("deliverable"), QStringLiteral("kanban"),
        QStringLiteral("timeline"), QStringLiteral("members"), QStringLiteral("project"),
        QStringLiteral("review"),   QStringLiteral("assets"),      QStringLiteral("notes")};
    QStringList out;
    for (int i = 0; i < count; ++i)
        out << pool.at(i % pool.size());
    return out.join(QLatin1Char(' '));
}

struct WidthCase {
    const char *name;
    int width;
    bool comfortaa;
    int maxLines;  // what the width allows by default
    bool ellipsis; // how a cut shows
};

class TxtFits : public ::testing::TestWithParam<WidthCase> {};

// Sweeps texts from one word to far too many: every one is drawn in at most the
// allowed lines, at a size between 20 and 15, as large as fits; only texts that
// do not fit at 15 are cut.
TEST_P(TxtFits, ShrinksInStepsThenCuts)
{
    const WidthCase c = GetParam();
    QSet<int> sizesSeen;
    bool sawCut = false;
    // Tries 40 lengths: 1, 4, 7 and so on up to 118 words.
    for (int n = 1; n <= 120; n += 3) {
        std::unique_ptr<AutoSizeText> text(txt(20, words(n), {.comfortaa = c.comfortaa}));
        text->resize(c.width, 400);
        const qreal size = text->fittedFontSize();
        SCOPED_TRACE(n);
        EXPECT_EQ(text->maxLinesFor(c.width), c.maxLines);
        EXPECT_LE(text->lineCount(), c.maxLines);
        EXPECT_GE(size, 15);
        EXPECT_LE(size, 20);
        sizesSeen.insert(qRound(size));
        const QFontMetricsF metrics(text->fittedFont());
        // A wrapped line may end in the space it broke at, which is not counted; the half pixel
        // allows for fractional font metrics.
        for (const QString &line : text->lines())
            EXPECT_LE(metrics.horizontalAdvance(line.trimmed()), c.width + 0.5) << line.toStdString();
        if (text->isCut()) {
            sawCut = true;
            EXPECT_EQ(size, 15);
            EXPECT_EQ(text->lines().last().endsWith(QChar(0x2026)), c.ellipsis);
        } else if (size < 20) {
            // One step larger would not have fitted.
            AutoSizeTextStyle larger = text->style();
            // With the largest and smallest size equal there is no room to shrink, so isCut tells
            // whether this one size fits: after 17 was chosen, 18 alone must be cut.
            larger.fontSize = size + 1;
            larger.minFontSize = size + 1;
            AutoSizeText check(text->text(), larger);
            check.resize(c.width, 400);
            EXPECT_TRUE(check.isCut());
        }
        EXPECT_EQ(text->heightForWidth(c.width),
                  qCeil(QFontMetricsF(text->fittedFont()).height() * text->lineCount()));
    }
    // Without these checks the sweep could pass while never reaching a branch. Cut texts are at 15
    // and the short ones at 20, so a third size proves there is one in between.
    EXPECT_TRUE(sawCut);
    EXPECT_TRUE(sizesSeen.contains(20));
    EXPECT_GT(sizesSeen.size(), 2) << "texts between fitting and cut are shrunk";
}

INSTANTIATE_TEST_SUITE_P(Look, TxtFits,
                         ::testing::Values(WidthCase{"montserrat500", 500, false, 2, true},
                                           WidthCase{"comfortaa500", 500, true, 2, false},
                                           WidthCase{"montserrat600", 600, false, 10, true}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(LookTxt, ExplicitLimitsWin)
{
    // The smallest size equals the largest, so 30 words cannot shrink and, held to one line, must
    // be cut.
    std::unique_ptr<AutoSizeText> text(txt(20, words(30), {.maxLines = 1, .minFontSize = 20}));
    text->resize(300, 100);
    EXPECT_EQ(text->lineCount(), 1);
    EXPECT_EQ(text->fittedFontSize(), 20);
    EXPECT_TRUE(text->isCut());
}

struct SnackCase {
    const char *name;
    bool success;
    int messageWords;
    bool shrinks; // the message is drawn below 22
    bool cut;
};

class SnackBarLook : public ::testing::TestWithParam<SnackCase> {
protected:
    void SetUp() override
    {
        surface.resize(1200, 900);
        OverlayHost::instance().attach(&surface);
        test::resetServices();
    }
    // The host is a singleton that outlives the fixture, so it lets go of surface before that
    // member is destroyed.
    void TearDown() override { OverlayHost::instance().attach(nullptr); }
    QWidget surface;
};

// Both snack bars reach the window through the presenter, at most 600 wide, with the
// message wrapped into two lines and shrunk (down to 17) before it is cut.
TEST_P(SnackBarLook, FitTheMessageIntoSixHundred)
{
    const SnackCase c = GetParam();
    const QString message = words(c.messageWords);
    if (c.success)
        showSuccessSnackBar(message);
    else
        showErrorSnackBar(message);
    // The cast gives null for no snack bar as well as for another kind of widget, so the check
    // below must stop the test before view is used.
    auto *view = qobject_cast<SnackBarView *>(OverlayHost::instance().currentSnackBar());
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->width(), 600);
    EXPECT_EQ(view->title(), c.success ? QStringLiteral("Success") : QStringLiteral("Error"));
    EXPECT_EQ(view->background().rgba(), c.success ? 0xFF4CAF50u : 0xFFF44336u);
    EXPECT_EQ(view->message(), message);
    AutoSizeText *text = view->messageText();
    EXPECT_LT(text->width(), 600);
    EXPECT_LE(text->lineCount(), 2);
    EXPECT_GE(text->fittedFontSize(), 17);
    EXPECT_EQ(text->fittedFontSize() < 22, c.shrinks);
    EXPECT_EQ(text->isCut(), c.cut);
    EXPECT_EQ(view->titleText()->fittedFontSize(), 24);
    EXPECT_GE(view->height(), view->titleText()->height() + text->height());
}

// A cut message has also shrunk, since cutting comes after shrinking: hence both flags are true at
// 40 words.
INSTANTIATE_TEST_SUITE_P(Look, SnackBarLook,
                         ::testing::Values(SnackCase{"shortError", false, 3, false, false},
                                           SnackCase{"wrappingSuccess", true, 9, false, false},
                                           SnackCase{"shrinkingError", false, 13, true, false},
                                           SnackCase{"cutError", false, 40, true, true}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(LookSnackBars, NarrowWindowKeepsMargins)
{
    QWidget surface;
    surface.resize(500, 600);
    OverlayHost::instance().attach(&surface);
    test::resetServices();
    showErrorSnackBar(kSomethingWentWrong);
    QWidget *view = OverlayHost::instance().currentSnackBar();
    ASSERT_NE(view, nullptr);
    // At most 468 here, so the usual width of 600 has to give way to the margins.
    EXPECT_LE(view->width(), 500 - 2 * 16);
    OverlayHost::instance().attach(nullptr);
}

TEST(LookFonts, FamiliesLoadFromResources)
{
    loadFonts();
    EXPECT_FALSE(montserratFamily(600).isEmpty());
    EXPECT_FALSE(comfortaaFamily(400).isEmpty());
    EXPECT_FALSE(materialIconsFamily().isEmpty());
    // QFontInfo reports the font really matched, so a family that failed to load would show up
    // here as a substitute.
    EXPECT_EQ(QFontInfo(montserrat(20, 700)).family(), montserratFamily(700));
    EXPECT_TRUE(QFontMetrics(materialIcons(24)).inFont(QChar(0xe5cd)));
}

} // namespace
