// A snack bar never hides the control the user is about to press: the plus
// icons, the members button, the note composer.

#include "board/plus_icon_widget.h"
#include "members/filled_action_button.h"
#include "members/project_members_list.h"
#include "notes/comment_box.h"
#include "layout_fixture.h"

#include <functional>

namespace velmo::test {
namespace {

using namespace Qt::StringLiterals;

// Opens a screen, notes where its pressable controls lie, shows a success or an error snack bar
// and checks that the bar's rectangle meets none of them. The window then grows and the check is
// repeated with freshly measured positions. All rectangles are in window coordinates, so bar and
// controls can be compared directly. Layout has to settle before each measurement.
class SnackBarPlace;

struct PlaceRow {
    const char *name;
    std::function<void(SnackBarPlace &)> open;
};

class SnackBarPlace : public LayoutFixture, public ::testing::WithParamInterface<std::tuple<PlaceRow, int, bool>> {
public:
    // Where the pressable controls on screen are, in window coordinates.
    QList<std::pair<QString, QRect>> controls() const
    {
        QList<std::pair<QString, QRect>> out;
        const auto add = [&](QWidget *w, QSize centred = {}) {
            // Leaves out controls that are hidden in the window's widget tree, since they cannot
            // be covered.
            if (!w->isVisibleTo(window.get()))
                return;
            QRect r(w->mapTo(window.get(), QPoint(0, 0)), w->size());
            // A valid size replaces the widget's full area by a box of that size around its
            // centre: for a 300 x 100 widget at 0,0 and a 40 x 40 size the box starts at 129,29.
            // The default QSize is invalid and keeps the full area.
            if (centred.isValid())
                r = QRect(r.center() - QPoint(centred.width() / 2, centred.height() / 2), centred);
            out.append({w->accessibleName(), r});
        };
        // Only the hinted size counts here, so empty space around a stretched icon is not taken
        // for the icon.
        for (auto *plus : window->findChildren<PlusIconWidget *>())
            add(plus, plus->sizeHint());
        for (auto *button : window->findChildren<FilledActionButton *>())
            add(button);
        for (auto *composer : window->findChildren<CommentBox *>())
            add(composer);
        return out;
    }
};

const PlaceRow placeRows[] = {
    {"Departments", [](SnackBarPlace &t) { t.openDepartments(); }},
    {"Projects",
     [](SnackBarPlace &t) {
         auto *page = t.open<ProjectsGrid>(routes::projects, {{u"departmentId"_s, t.department}});
         EXPECT_TRUE(waitUntil([&] { return page->body() == GridScreenFrame::Body::Grid; }));
     }},
    {"Board", [](SnackBarPlace &t) { t.openDashboard(); }},
    {"MembersPage",
     [](SnackBarPlace &t) {
         t.openDashboard();
         ASSERT_NE(t.open<ProjectMembersList>(routes::members), nullptr);
     }},
};

TEST_P(SnackBarPlace, LeavesThePlusIconAndPrimaryButtonsFree)
{
    const auto &[row, width, success] = GetParam();
    sizeWindow(width);
    row.open(*this);
    // An ASSERT inside a row's lambda ends only the lambda, hence this check.
    if (HasFatalFailure())
        return;
    settleLayout();
    const auto shown = controls();
    // Without controls the loops below would pass without testing a thing.
    ASSERT_FALSE(shown.isEmpty());
    if (success)
        snackBars().showSuccess(u"Department created successfully"_s);
    else
        snackBars().showError(u"Something went wrong, Please try again"_s);
    settleLayout();
    QWidget *bar = OverlayHost::instance().currentSnackBar();
    ASSERT_NE(bar, nullptr);
    ASSERT_TRUE(bar->isVisible());
    const QRect barRect(bar->mapTo(window.get(), QPoint(0, 0)), bar->size());
    // Staying clear of the controls must not be reached by sliding partly out of the window.
    EXPECT_TRUE(window->rect().contains(barRect));
    for (const auto &[name, rect] : shown)
        EXPECT_FALSE(barRect.intersects(rect)) << name.toStdString() << " is under the snack bar";

    // The window grows: the bar keeps clear of the controls' new places.
    sizeWindow(width + 300);
    // Widths are now 1500 or 2220; the same bar must still be up, and the controls are looked up
    // again because they have moved.
    settleLayout();
    const QRect grown(bar->mapTo(window.get(), QPoint(0, 0)), bar->size());
    for (const auto &[name, rect] : controls())
        EXPECT_FALSE(grown.intersects(rect)) << name.toStdString() << " is under the snack bar after a resize";
}

// Four screens, two widths and both kinds of bar make 16 tests, with names such as
// BoardAt1200Success.
INSTANTIATE_TEST_SUITE_P(Screens, SnackBarPlace,
                         ::testing::Combine(::testing::ValuesIn(placeRows), ::testing::Values(1200, 1920),
                                            ::testing::Bool()),
                         [](const ::testing::TestParamInfo<SnackBarPlace::ParamType> &info) {
                             return std::string(std::get<0>(info.param).name) + "At"
                                 + std::to_string(std::get<1>(info.param))
                                 + (std::get<2>(info.param) ? "Success" : "Error");
                         });

} // namespace
} // namespace velmo::test
