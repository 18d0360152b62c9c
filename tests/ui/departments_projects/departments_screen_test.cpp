/*
 * Works the departments screen with real clicks and key presses, then checks what it shows, what
 * reached the store and where navigation went. Tests seed their departments before the screen
 * opens, mostly through openLoaded, which returns once the first load has ended. After input they
 * call settle or wait for a condition before reading widgets, because the screen follows the
 * controllers' state and not the click itself. The popup for a new department is not part of the
 * page and is looked up through OverlayHost. A separate table checks how stored icon codes become
 * glyphs and needs no screen.
 */
#include "board/plus_icon_widget.h"
#include "departments/department_box.h"
#include "departments/department_icon.h"
#include "departments/icon_dropdown.h"
#include "kit/auto_size_text.h"
#include "kit/grid_area.h"
#include "kit/grid_search_row.h"
#include "kit/pop_up_text_field.h"
#include "kit/popup_button.h"
#include "services/snack_bars.h"
#include "shell/form_popup_frame.h"
#include "shell/overlay_host.h"
#include "shell/snack_bar_presenter.h"
#include "support/departments_fixture.h"
#include "support/desktop_services.h"

#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

using namespace velmo;
using velmo::test::runTask;
using velmo::test::waitUntil;

namespace {

class DepartmentsScreen : public test::ScreenFixture {
protected:
    DepartmentsGrid *openLoaded()
    {
        // The screen starts its load after its first frame: wait for that load to end,
        // not for the idle state before it.
        bool loadEnded = false;
        // Handed to observe along with the callback that writes loadEnded. Being declared later,
        // it is destroyed before loadEnded is.
        QObject watcher;
        // The former value is or-ed in, so once a load has ended the flag stays true even if
        // another one starts.
        profile->departmentsLoading().observe(&watcher,
                                            [&] { loadEnded = loadEnded || !profile->departmentsLoading()(); });
        auto *page = open<DepartmentsGrid>(routes::departments);
        // EXPECT is used because ASSERT returns without a value and so does not compile in a
        // function that returns a pointer.
        EXPECT_TRUE(waitUntil([&] { return loadEnded && page->body() != GridScreenFrame::Body::Loading; }));
        settle();
        return page;
    }
    static QStringList shownTitles(DepartmentsGrid *page)
    {
        QStringList out;
        for (const Department &d : page->shownDepartments())
            out.append(d.title.value_or(QString()));
        return out;
    }
    static DepartmentBox *tile(DepartmentsGrid *page, int index)
    {
        // The index counts within section 0. qobject_cast gives null for a null pointer or a
        // widget of another class, so callers check the result before using it.
        return qobject_cast<DepartmentBox *>(page->grid()->visibleTile(0, index));
    }
    // Null when the topmost dialog is not a form popup or there is none. It looks again on each
    // call, so the result follows the popup that is open now.
    FormPopupFrame *popup() const { return qobject_cast<FormPopupFrame *>(OverlayHost::instance().topDialog()); }
};

} // namespace

TEST_F(DepartmentsScreen, NewUserSeesTheInvitationAndNoSearch)
{
    // Nothing was seeded, so the load ends with an empty list, which is what brings up the
    // invitation.
    auto *page = openLoaded();
    EXPECT_EQ(page->body(), GridScreenFrame::Body::Empty);
    EXPECT_FALSE(page->searchRow()->isVisible());
    EXPECT_EQ(page->emptyText()->text(),
              QStringLiteral("Click below to make your first department for the projects with velmo"));
}

TEST_F(DepartmentsScreen, FailedReadStopsTheBusyIndicatorAndSaysSo)
{
    // Must come before the page opens, since the page starts its load by itself and would
    // otherwise find a user.
    auth->holdUser(std::nullopt); // nobody to read for
    auto *page = open<DepartmentsGrid>(routes::departments);
    ASSERT_TRUE(waitUntil([&] { return !profile->departmentsLoading()(); }));
    settle();
    EXPECT_NE(page->body(), GridScreenFrame::Body::Loading);
    EXPECT_EQ(test::snackBars().last().message, QStringLiteral("Something went wrong, Please try again"));
}

// Text typed into the search field and the titles that should remain, in list order.
struct ScreenSearchCase {
    const char *typed;
    std::vector<const char *> shown;
};

class DepartmentsScreenSearch : public DepartmentsScreen, public ::testing::WithParamInterface<ScreenSearchCase> {};

TEST_P(DepartmentsScreenSearch, TypingFiltersAndClearingShowsAll)
{
    seedDepartment(QStringLiteral("Engineering"), 1);
    seedDepartment(QStringLiteral("Sales"), 2);
    seedDepartment(QStringLiteral("Reengineering"), 3);
    auto *page = openLoaded();
    ASSERT_TRUE(page->searchRow()->isVisible());
    ASSERT_EQ(shownTitles(page), test::strings({"Engineering", "Sales", "Reengineering"}));

    // Sends one key press per character, so the filter passes through the partial texts "E" and
    // "EN" before "ENG"; the checks apply to the finished text.
    QTest::keyClicks(page->searchRow()->field(), QString::fromUtf8(GetParam().typed));
    settle();
    // The body stays the grid even when nothing matches. "nothing like it" gives a grid with 0
    // tiles and not the invitation meant for a user without departments.
    EXPECT_EQ(page->body(), GridScreenFrame::Body::Grid);
    EXPECT_EQ(shownTitles(page), test::strings(GetParam().shown));
    // Counts the tiles really drawn, besides the data behind them, so tiles left over from the
    // full list would show up here.
    EXPECT_EQ(page->grid()->visibleTiles().size(), qsizetype(GetParam().shown.size()));

    // Clears the field without key events, so the screen has to follow the change of text and not
    // the keyboard.
    page->searchRow()->field()->clear();
    settle();
    // The search text is held by the controller, outside the field, so both have to become empty.
    EXPECT_EQ(departments->departmentSearchText()(), QString());
    EXPECT_EQ(shownTitles(page), test::strings({"Engineering", "Sales", "Reengineering"}));
}

INSTANTIATE_TEST_SUITE_P(Texts, DepartmentsScreenSearch,
                         ::testing::Values(ScreenSearchCase{"ENG", {"Engineering", "Reengineering"}},
                                           ScreenSearchCase{"les", {"Sales"}},
                                           ScreenSearchCase{"nothing like it", {}}));

TEST_F(DepartmentsScreen, TappingASearchResultOpensThatDepartment)
{
    seedDepartment(QStringLiteral("Engineering"), 1);
    seedDepartment(QStringLiteral("Sales"), 2);
    const QString wanted = seedDepartment(QStringLiteral("Reengineering"), 3);
    // A label takes the place of the projects screen and shows the departmentId it was given, so
    // the test can read which department the tap passed on.
    Navigator::instance().registerRoute(routes::projects, [](const QVariantMap &args) -> QWidget * {
        return new QLabel(args.value(QStringLiteral("departmentId")).toString());
    });
    auto *page = openLoaded();
    QTest::keyClicks(page->searchRow()->field(), QStringLiteral("eng"));
    settle();
    // Tile 1 of the filtered list is Reengineering, but entry 1 of the full list is Sales. A tap
    // resolved against the full list would open the wrong department.
    DepartmentBox *second = tile(page, 1);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->title(), QStringLiteral("Reengineering"));
    QTest::mouseClick(second, Qt::LeftButton);
    auto *opened = qobject_cast<QLabel *>(Navigator::instance().currentPage());
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(opened->text(), wanted);
}

TEST_F(DepartmentsScreen, DamagedAndUnusualTitlesDraw)
{
    // Title and icon code both have the wrong type, so the tile has to fall back on an empty title
    // and the default glyph.
    seedDepartment({{QStringLiteral("title"), 42},
                    {QStringLiteral("iconCode"), QStringLiteral("x")},
                    {QStringLiteral("createdAt"), at(1)}});
    // Ten thousand wide letters without a blank leave no word boundary to wrap at.
    const QString longTitle = QString(10000, QLatin1Char('W'));
    seedDepartment(longTitle, 2);
    // Mixes quotes, a character that takes two UTF-16 units and right-to-left letters.
    seedDepartment(QStringLiteral("\"Quoted\" \U0001F680 \u05E2\u05D1\u05E8\u05D9\u05EA"), 3);
    auto *page = openLoaded();
    ASSERT_EQ(page->shownDepartments().size(), 3);

    DepartmentBox *damaged = tile(page, 0);
    ASSERT_NE(damaged, nullptr);
    EXPECT_EQ(damaged->title(), QString());
    // Glyphs are compared and not codes, because the tile may hold no code at all; a missing code
    // and 57763 are drawn alike.
    EXPECT_EQ(departmentGlyph(damaged->iconCode()), departmentGlyph(57763));
    EXPECT_TRUE(damaged->isEnabled()); // no stored id: opens by its document's own id

    DepartmentBox *longOne = tile(page, 1);
    ASSERT_NE(longOne, nullptr);
    EXPECT_EQ(longOne->title(), longTitle);
    EXPECT_EQ(longOne->titleText()->lineCount(), 2); // shrunk, then wrapped, then cut
    EXPECT_TRUE(longOne->titleText()->isCut());
    EXPECT_LE(longOne->width(), 300);
    EXPECT_LE(longOne->titleText()->geometry().right(), longOne->width());
    // A maximum of 0 means there is nothing to scroll sideways, so the long title has not widened
    // the grid beyond its view.
    EXPECT_EQ(page->grid()->horizontalScrollBar()->maximum(), 0);

    DepartmentBox *mixed = tile(page, 2);
    ASSERT_NE(mixed, nullptr);
    // The accessible name has to carry the title unchanged, whatever the drawing does to fit it
    // into the tile.
    EXPECT_EQ(mixed->accessibleName(), QStringLiteral("\"Quoted\" \U0001F680 \u05E2\u05D1\u05E8\u05D9\u05EA"));
}

TEST_F(DepartmentsScreen, CreatingRequiresATitleAndAcceptsBlanks)
{
    auto *page = openLoaded();
    QTest::mouseClick(page->plusIcon(), Qt::LeftButton);
    FormPopupFrame *dialog = popup();
    ASSERT_NE(dialog, nullptr);
    auto *title = dialog->findChild<PopUpTextField *>(QStringLiteral("departmentTitle"));
    auto *create = dialog->findChild<PopupButton *>();
    ASSERT_TRUE(title && create);

    // The first click comes with an empty title: the field shows its error, the same popup stays
    // open and the store still holds no department.
    QTest::mouseClick(create, Qt::LeftButton);
    settle();
    EXPECT_TRUE(title->hasError());
    EXPECT_EQ(title->errorText(), QStringLiteral("This field is required"));
    EXPECT_EQ(popup(), dialog);
    EXPECT_TRUE(runTask(store()->list(paths::departments(uid))).isEmpty());

    // Three blanks pass as a title. The field is required in the sense of not being empty, and the
    // text is stored untrimmed.
    title->setText(QStringLiteral("   "));
    // Connected before the click, so that the message is caught even if it comes before the wait
    // begins.
    QSignalSpy shown(&test::snackBars(), &SnackBarPresenter::shown);
    QTest::mouseClick(create, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !shown.isEmpty(); }));
    // The message is the signal's third argument, hence index 2.
    EXPECT_EQ(shown.last().at(2).toString(), QStringLiteral("Department created successfully"));
    ASSERT_TRUE(waitUntil([&] { return OverlayHost::instance().dialogCount() == 0; }));
    const DocumentList stored = runTask(store()->list(paths::departments(uid)));
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored.at(0).value(QStringLiteral("title")).toString(), QStringLiteral("   "));
    settle();
    // The page opened on an empty list and was not reopened, so the change from invitation to grid
    // comes from the creation alone.
    EXPECT_EQ(page->body(), GridScreenFrame::Body::Grid);
    EXPECT_EQ(page->shownDepartments().size(), 1);
}

TEST_F(DepartmentsScreen, ChosenIconIsStoredDrawnAndKeptForTheNextPopup)
{
    auto *page = openLoaded();
    QTest::mouseClick(page->plusIcon(), Qt::LeftButton);
    auto *picker = popup()->findChild<IconDropdown *>();
    ASSERT_NE(picker, nullptr);
    // The default code, as nothing has been chosen yet.
    EXPECT_EQ(picker->shownIconCode(), 57763);
    picker->choose(2); // warehouse
    // The choice reaches the controller at once, before the popup is submitted. That is where the
    // next popup finds it.
    EXPECT_EQ(departments->departmentIconCode()(), 0xebb8);
    popup()->findChild<PopUpTextField *>(QStringLiteral("departmentTitle"))->setText(QStringLiteral("Stock"));
    QTest::mouseClick(popup()->findChild<PopupButton *>(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return OverlayHost::instance().dialogCount() == 0; }));

    // The first popup is gone by now, so the picker is looked up anew; the old pointer must not be
    // used again.
    QTest::mouseClick(page->plusIcon(), Qt::LeftButton);
    auto *again = popup()->findChild<IconDropdown *>();
    EXPECT_EQ(again->shownIconCode(), 0xebb8);
    EXPECT_EQ(again->currentText(), QStringLiteral("warehouse"));
    // Closed without creating, so the single department expected below is still the one named
    // Stock.
    OverlayHost::instance().closeTopDialog();

    // Loaded again, so that the icon code compared next has made the way through the store and is
    // not the one newDepartment left in the list.
    runTask(profile->getDepartments());
    settle();
    ASSERT_EQ(profile->departments().size(), 1);
    EXPECT_EQ(profile->departments().at(0).iconCode, 0xebb8);
    DepartmentBox *box = tile(page, 0);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(departmentGlyph(box->iconCode()), char16_t(0xebb8));
}

// A code as a department document may hold it, nullopt when there is none, and the character that
// is to be drawn for it.
struct GlyphCase {
    std::optional<qint64> stored;
    char16_t drawn;
};

class DepartmentGlyphs : public ::testing::TestWithParam<GlyphCase> {};

TEST_P(DepartmentGlyphs, StoredCodeToDrawnGlyph)
{
    EXPECT_EQ(departmentGlyph(GetParam().stored), GetParam().drawn);
}

// 57763 is 0xe1a3, yet it is drawn as 0xe0af. So are a missing code, a negative one, 0xe005 and
// 0x1f600, which does not fit into 16 bits and would be cut to 0xf600 by a plain cast. The other
// six codes are drawn as themselves.
INSTANTIATE_TEST_SUITE_P(Codes, DepartmentGlyphs,
                         ::testing::Values(GlyphCase{57763, 0xe0af}, GlyphCase{std::nullopt, 0xe0af},
                                           GlyphCase{-5, 0xe0af}, GlyphCase{0x1f600, 0xe0af},
                                           GlyphCase{0xe005, 0xe0af}, GlyphCase{0xe8b8, 0xe8b8},
                                           GlyphCase{0xea3d, 0xea3d}, GlyphCase{0xebb8, 0xebb8},
                                           GlyphCase{0xe558, 0xe558}, GlyphCase{0xe746, 0xe746},
                                           GlyphCase{0xe179, 0xe179}));

TEST_F(DepartmentsScreen, LeavingTheTopGrowsTheGridAndTheExactTopShrinksIt)
{
    // Enough tiles to overflow the grid. Without a scroll range, setValue(1) below would be
    // clamped to 0 and the grid would never leave the top.
    for (int i = 0; i < 40; ++i)
        seedDepartment(QStringLiteral("D%1").arg(i), i);
    auto *page = openLoaded();
    GridArea *area = page->gridArea();
    const int atTop = area->targetHeight();
    // Half of 1080 is 540 at the top; after leaving it, 60 percent gives 648.
    EXPECT_EQ(atTop, qRound(1080 * 0.5));
    // A single step is enough to leave the top; no threshold has to be passed.
    page->grid()->verticalScrollBar()->setValue(1);
    settle();
    EXPECT_FALSE(area->atTop());
    // The target height is compared and not the actual one, since the animation is still under
    // way, as the check after this one confirms.
    EXPECT_EQ(area->targetHeight(), qRound(1080 * 0.6));
    EXPECT_TRUE(area->isAnimating());
    // Only the exact value 0 counts as the top again and brings the target back to 540.
    page->grid()->verticalScrollBar()->setValue(0);
    settle();
    EXPECT_TRUE(area->atTop());
    EXPECT_EQ(area->targetHeight(), atTop);
}
