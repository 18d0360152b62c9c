// The assets column and its dialogs, driven as a person would: clicks, keys
// and typing, against the real store with three members.
#include "support/assets_fixture.h"

#include "assets/add_asset_dialog.h"
#include "assets/add_file_asset_dialog.h"
#include "assets/add_link_asset_dialog.h"
#include "assets/asset_category_choice.h"
#include "assets/asset_file_tile.h"
#include "assets/asset_files_widget.h"
#include "assets/asset_list_model.h"
#include "assets/asset_list_view.h"
#include "assets/asset_row_delegate.h"
#include "assets/assets_section.h"
#include "assets/edit_asset_dialog.h"
#include "assets/edit_category_name_dialog.h"
#include "board/plus_icon_widget.h"
#include "kit/pop_up_text_field.h"
#include "shell/main_window.h"
#include "shell/overlay_host.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

using namespace velmo;
using namespace velmo::test;
using namespace Qt::StringLiterals;

namespace {

// Gives each test a shown main window on top of the seeded store. The section is not built in
// SetUp: a test seeds, calls load() and then showSection(), while tests that only need a dialog
// open it themselves.
class AssetsScreen : public AssetsFixture {
protected:
    void SetUp() override
    {
        AssetsFixture::SetUp();
        window = std::make_unique<MainWindow>();
        window->setMinimumSize(QSize(400, 300));
        window->resize(1600, 1000);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }
    void TearDown() override
    {
        // The widgets go before the fixture's services. No event loop runs at this point, so
        // objects left to deleteLater() need the explicit push to be gone before the base class
        // tears down.
        section.reset();
        window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        AssetsFixture::TearDown();
    }
    void showSection()
    {
        section = std::make_unique<AssetsSection>(assets);
        section->resize(320, 900);
        section->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(section.get()));
    }
    // Gives null both when no dialog is open and when the top one is of another type, so comparing
    // the result with a known dialog also proves that it is still on top.
    template<typename T>
    T *topDialog() const
    {
        return qobject_cast<T *>(OverlayHost::instance().topDialog());
    }
    AssetListView *list() const { return section->listView(); }
    AssetListModel *model() const { return section->listModel(); }
    // The rows as the model lists them, headers included; the rows of a folded group are absent,
    // not merely hidden.
    QStringList rowTexts() const
    {
        QStringList texts;
        for (int r = 0; r < model()->rowCount(); ++r)
            texts.append(model()->index(r).data().toString());
        return texts;
    }
    // Asks the delegate for the geometry it uses for the row, so the clicks follow a change of the
    // layout. Parts without a case of their own, such as Row, give the centre of the text.
    QPoint partCentre(int row, AssetRowDelegate::Part part) const
    {
        const QRect rect = list()->visualRect(model()->index(row));
        const auto g = list()->rowDelegate()->geometry(rect, row);
        switch (part) {
        case AssetRowDelegate::Part::Menu:
            return g.menu.center();
        case AssetRowDelegate::Part::Rename:
            return g.rename.center();
        case AssetRowDelegate::Part::Fold:
            return g.fold.center();
        default:
            return g.text.center();
        }
    }
    void click(int row, AssetRowDelegate::Part part)
    {
        // visualRect() works in viewport coordinates, and an item view takes its mouse events
        // there, so the click goes to the viewport and not to the list.
        QTest::mouseClick(list()->viewport(), Qt::LeftButton, {}, partCentre(row, part));
    }
    // Keys go in at the cursor and do not clear the field first; where a test replaces earlier
    // text it calls setText() instead.
    static void type(PopUpTextField *field, const QString &text)
    {
        field->lineEdit()->setFocus();
        QTest::keyClicks(field->lineEdit(), text);
    }
    // Seeds uncategorised assets, Docs and Videos, newest first as listed.
    void seedMixed()
    {
        // The stamps fall from 6 to 1 in their last digit and the categories alternate, so the
        // grouped order differs from the plain order by age. Videos holds the newest asset and
        // therefore comes before Docs, whose newest ends in 4.
        seed(u"v1"_s, u"Videos"_s, u"1600000006"_s, u"fileAssetType"_s, u"Clip.mp4"_s);
        seed(u"n1"_s, u"No category"_s, u"1600000005"_s, u"linkAssetType"_s, u"Home page"_s);
        seed(u"d1"_s, u"Docs"_s, u"1600000004"_s, u"fileAssetType"_s, u"Plan.pdf"_s);
        seed(u"v2"_s, u"Videos"_s, u"1600000003"_s, u"linkAssetType"_s, u"Channel"_s);
        seed(u"n2"_s, u"No category"_s, u"1600000002"_s, u"fileAssetType"_s, u"Notes.txt"_s);
        seed(u"d2"_s, u"Docs"_s, u"1600000001"_s, u"linkAssetType"_s, u"Wiki"_s);
    }

    std::unique_ptr<MainWindow> window;
    std::unique_ptr<AssetsSection> section;
};

TEST_F(AssetsScreen, AnEmptyProjectAsksForAssets)
{
    load();
    showSection();
    EXPECT_TRUE(section->showsEmptyText());
    EXPECT_FALSE(section->showsList());
}

// By age alone the list would be Clip, Home page, Plan, Channel, Notes, Wiki. Grouping lifts Home
// page and Notes to rows 0 and 1 without a header, puts the Videos header at row 2 with its two
// assets, and the Docs header at row 5.
TEST_F(AssetsScreen, UncategorisedComeFirstThenGroupsInOrderOfFirstAppearance)
{
    seedMixed();
    load();
    showSection();
    ASSERT_TRUE(section->showsList());
    EXPECT_EQ(rowTexts(), (QStringList{u"Home page"_s, u"Notes.txt"_s, u"Videos"_s, u"Clip.mp4"_s, u"Channel"_s,
                                       u"Docs"_s, u"Plan.pdf"_s, u"Wiki"_s}));
    // The accessible text carries what the display text leaves out: the kind of an asset, and for
    // a header that it is a category and whether it is open.
    EXPECT_EQ(model()->index(0).data(Qt::AccessibleTextRole).toString(), u"Home page, link"_s);
    EXPECT_EQ(model()->index(2).data(Qt::AccessibleTextRole).toString(), u"Videos, category, expanded"_s);
}

TEST_F(AssetsScreen, TheArrowFoldsAGroupAndTheRowsAreNotWidgets)
{
    seedMixed();
    load();
    showSection();
    // Counted while all eight rows are visible and compared again at the end, when there are nine.
    // An equal count shows that rows are painted and that neither folding nor adding creates child
    // widgets.
    const int widgetsBefore = int(section->findChildren<QWidget *>().size());
    click(2, AssetRowDelegate::Part::Fold);
    // The header stays at row 2 and only its two assets leave, so eight rows become six.
    EXPECT_EQ(rowTexts(), (QStringList{u"Home page"_s, u"Notes.txt"_s, u"Videos"_s, u"Docs"_s, u"Plan.pdf"_s,
                                       u"Wiki"_s}));
    EXPECT_EQ(model()->index(2).data(Qt::AccessibleTextRole).toString(), u"Videos, category, collapsed"_s);
    // The folded state survives a change of the list.
    runTask(assets->addNewAsset(u"Videos"_s, u"https://example.com/x"_s, u"Trailer"_s, u"linkAssetType"_s));
    settle();
    // This would also hold if the asset had never arrived; the rows checked after unfolding show
    // that it did.
    EXPECT_EQ(rowTexts().indexOf(u"Trailer"_s), -1);
    // Space on the header unfolds it again.
    list()->setFocus();
    // The key acts on the current row, so the header is looked up by its name and made current
    // first.
    list()->setCurrentIndex(model()->index(model()->groupRow(u"Videos"_s)));
    QTest::keyClick(list(), Qt::Key_Space);
    // Four rows from row 2: the header and its three assets, with Trailer first as the newest.
    EXPECT_EQ(rowTexts().mid(2, 4), (QStringList{u"Videos"_s, u"Trailer"_s, u"Clip.mp4"_s, u"Channel"_s}));
    EXPECT_EQ(int(section->findChildren<QWidget *>().size()), widgetsBefore);
}

TEST_F(AssetsScreen, HoverShowsTheMenuButtonWithEditAndDelete)
{
    seedMixed();
    load();
    showSection();
    const QPoint over = partCentre(1, AssetRowDelegate::Part::Row);
    // The event is built by hand and sent straight to the viewport, so the hover does not depend
    // on where the real pointer is. sendEvent() returns after delivery, and hoverRow() can be read
    // at once.
    QMouseEvent move(QEvent::MouseMove, over, list()->viewport()->mapToGlobal(over), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QCoreApplication::sendEvent(list()->viewport(), &move);
    EXPECT_EQ(list()->hoverRow(), 1);
    click(1, AssetRowDelegate::Part::Menu);
    // The menu is found as a child of the list after the click has returned, so it must be shown
    // without blocking; a menu run with exec() would hold the test inside the click.
    QMenu *menu = list()->findChild<QMenu *>();
    ASSERT_NE(menu, nullptr);
    QStringList actions;
    for (QAction *a : menu->actions())
        actions.append(a->text());
    EXPECT_EQ(actions, (QStringList{u"Edit"_s, u"Delete"_s}));
    // Entry 1 is Delete, as the comparison above has just checked; a change of the menu's order
    // has to be followed here.
    menu->actions().at(1)->trigger();
    settle();
    EXPECT_EQ(rowTexts().indexOf(u"Notes.txt"_s), -1);
    // Each member has a copy of the asset, and the delete must reach all of them, not only the one
    // behind this list.
    for (const QString &uid : uids)
        EXPECT_FALSE(stored(uid, u"n2"_s).exists);
}

TEST_F(AssetsScreen, TheKeyboardReachesTheMenuAndEditOpensTheRightDialog)
{
    seedMixed();
    load();
    showSection();
    list()->setFocus();
    list()->setCurrentIndex(model()->index(0));
    // Shift+F10 is the usual key for a context menu and acts on the current row. Row 0 is Home
    // page, a link, which is why the dialog must say that it edits one.
    QTest::keyClick(list(), Qt::Key_F10, Qt::ShiftModifier);
    QMenu *menu = list()->findChild<QMenu *>();
    ASSERT_NE(menu, nullptr);
    menu->actions().at(0)->trigger();
    auto *dialog = topDialog<EditAssetDialog>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->editsLink());
    EXPECT_EQ(dialog->windowTitle(), u"EDIT ASSET"_s);
    EXPECT_EQ(dialog->categoryChoice()->selected(), u"No category"_s);
}

TEST_F(AssetsScreen, ALinkIsAddedWithTheHttpsPrefixShownInTheField)
{
    load();
    showSection();
    QTest::mouseClick(static_cast<QWidget *>(section->plusIcon()), Qt::LeftButton);
    auto *chooser = topDialog<AddAssetDialog>();
    ASSERT_NE(chooser, nullptr);
    chooser->linkEntry()->click();
    // The link dialog may take the chooser's place only after events have run, so the test polls
    // for it and fetches the pointer afterwards.
    ASSERT_TRUE(waitUntil([this] { return topDialog<AddLinkAssetDialog>() != nullptr; }));
    auto *dialog = topDialog<AddLinkAssetDialog>();
    EXPECT_EQ(dialog->categoryChoice()->selected(), u"No category"_s);
    // The keyboard starts in the address field, not on the close button (the
    // window's focus: the section's own window is the active one here).
    EXPECT_EQ(dialog->window()->focusWidget(), dialog->addressField()->focusProxy());
    // A screen reader names the fields by their labels, not by their examples.
    EXPECT_EQ(dialog->addressField()->editor()->accessibleName(), u"URL Path"_s);
    EXPECT_EQ(dialog->nameField()->editor()->accessibleName(), u"Suggested name for URL"_s);
    type(dialog->addressField(), u"example.com/news"_s);
    type(dialog->nameField(), u"News"_s);
    // Half the window's height, and 60 % while the new-category row is shown.
    const int windowHeight = window->height();
    // Measured from the window's actual height: at the 1000 pixels asked for in SetUp this is 500,
    // and 600 with the new-category row.
    EXPECT_EQ(dialog->height(), qRound(windowHeight * 0.5));
    dialog->categoryChoice()->choose(u"Create new category"_s);
    // The title field exists only while "Create new category" is chosen. The test leaves that
    // choice and comes back to it, so it asks for the field again each time instead of keeping a
    // pointer.
    ASSERT_NE(dialog->categoryChoice()->newTitleField(), nullptr);
    EXPECT_TRUE(waitUntil([&] { return dialog->height() == qRound(windowHeight * 0.6); }));
    dialog->categoryChoice()->choose(u"No category"_s);
    EXPECT_TRUE(waitUntil([&] { return dialog->height() == qRound(windowHeight * 0.5); }));
    dialog->categoryChoice()->choose(u"Create new category"_s);
    ASSERT_NE(dialog->categoryChoice()->newTitleField(), nullptr);
    type(dialog->categoryChoice()->newTitleField(), u"Media"_s);
    // Enter in the last field adds, as the button does.
    QTest::keyClick(dialog->categoryChoice()->newTitleField()->lineEdit(), Qt::Key_Return);
    // The text was typed without a scheme, so the prefix was put into the field itself and not
    // only into the stored asset.
    EXPECT_EQ(dialog->addressField()->text(), u"https://example.com/news"_s);
    ASSERT_TRUE(waitUntil([this] { return assets->assets().size() == 1; }));
    settle();
    EXPECT_EQ(assets->assets().at(0).path, u"https://example.com/news"_s);
    EXPECT_EQ(assets->assets().at(0).assetCategory, u"Media"_s);
    // The only asset has a category, so the list begins with its header.
    EXPECT_EQ(rowTexts(), (QStringList{u"Media"_s, u"News"_s}));
}

TEST_F(AssetsScreen, ABadAddressKeepsTheDialogOpen)
{
    load();
    auto *dialog = new AddLinkAssetDialog(assets);
    dialog->open();
    // The text contains an address but does not consist of one, so finding a valid part inside it
    // must not be enough.
    type(dialog->addressField(), u"see https://a.b"_s);
    type(dialog->nameField(), u"x"_s);
    dialog->submit();
    EXPECT_EQ(lastError(), u"Please enter a valid url path"_s);
    EXPECT_EQ(topDialog<AddLinkAssetDialog>(), dialog);
    // A new category named like the drop-down's own entry is refused as well.
    dialog->addressField()->setText(u"example.com"_s);
    dialog->categoryChoice()->choose(u"Create new category"_s);
    type(dialog->categoryChoice()->newTitleField(), u"Create new category"_s);
    dialog->submit();
    EXPECT_EQ(lastError(), u"Please enter a valid category name"_s);
    EXPECT_EQ(topDialog<AddLinkAssetDialog>(), dialog);
    // Neither refused submit may have stored anything on its way to the error.
    EXPECT_TRUE(assets->assets().isEmpty());
}

TEST_F(AssetsScreen, AddWhileAFileIsUploadingAsksToWait)
{
    load();
    auto *dialog = new AddFileAssetDialog(assets);
    dialog->open();
    // With no file picked there is nothing to file, so the category choice stays hidden until the
    // upload call adds one.
    EXPECT_FALSE(dialog->categoryChoice()->isVisible());
    assets->uploadAssetFiles({localFile(u"movie.mp4"_s, QByteArray(40960, 'm'))});
    // Picked, not yet stored: no address.
    EXPECT_TRUE(dialog->categoryChoice()->isVisible());
    // No event loop has run since the upload began, so it cannot have finished by now and the
    // refusal does not depend on timing.
    dialog->submit();
    EXPECT_EQ(lastError(), u"Please wait, The file is being uploaded"_s);
    EXPECT_EQ(topDialog<AddFileAssetDialog>(), dialog);
    ASSERT_TRUE(waitUntil([this] { return assets->assetFilesReady(); }));
    // The same dialog accepts the same call once the files are ready: the earlier refusal left the
    // picked file in place.
    dialog->submit();
    ASSERT_TRUE(waitUntil([this] { return assets->assets().size() == 1; }));
    settle();
    // "Create new category" left empty would file under "Category"; here: the default.
    EXPECT_EQ(assets->assets().at(0).assetCategory, u"No category"_s);
    EXPECT_EQ(assets->assets().at(0).type, u"fileAssetType"_s);
}

TEST_F(AssetsScreen, ARemovedTileCreatesNoAssetAndAnEmptyNewCategoryFilesUnderCategory)
{
    load();
    auto *dialog = new AddFileAssetDialog(assets);
    dialog->open();
    assets->uploadAssetFiles({localFile(u"a.pdf"_s, "a"), localFile(u"b.pdf"_s, "b")});
    ASSERT_TRUE(waitUntil([this] { return assets->assetFilesReady(); }));
    const auto tiles = dialog->filesArea()->tiles();
    ASSERT_EQ(tiles.size(), 2);
    // Removes a.pdf after its upload has finished, so the submit has to go by the remaining tiles
    // and not by everything that was uploaded.
    tiles.at(0)->removeButton()->click();
    ASSERT_EQ(dialog->filesArea()->tiles().size(), 1);
    dialog->categoryChoice()->choose(u"Create new category"_s);
    // The title field of the new category is still empty, which gives the name "Category" and not
    // an error.
    dialog->submit();
    ASSERT_TRUE(waitUntil([this] { return assets->assets().size() == 1; }));
    settle();
    EXPECT_EQ(assets->assets().at(0).pathName, u"b.pdf"_s);
    EXPECT_EQ(assets->assets().at(0).assetCategory, u"Category"_s);
}

TEST_F(AssetsScreen, ALongFileNameTakesTwoLinesAtMostOnItsTile)
{
    AssetFileTile tile;
    tile.resize(200, 100);
    // The name is far too long for two lines of a tile 200 pixels wide, so it has to be both
    // broken and cut.
    tile.setFile(u"mount drawing with a rather long file name and a few more words.png"_s, std::nullopt);
    tile.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&tile));
    // Counts the labels examined. Without the check at the end, a tile showing no label would
    // pass, as the loop would have compared nothing.
    int checked = 0;
    for (const QLabel *label : tile.findChildren<QLabel *>()) {
        if (!label->isVisible())
            continue;
        ++checked;
        // The line break is part of the label's text, so the tile does the wrapping and the lines
        // can be counted and measured one by one.
        const QStringList lines = label->text().split(u'\n');
        EXPECT_EQ(lines.size(), 2);
        // U+2026 is the ellipsis, expected on the last line only, where the name is cut.
        EXPECT_TRUE(lines.last().endsWith(QChar(0x2026))) << lines.last().toStdString();
        for (const QString &line : lines)
            EXPECT_LE(QFontMetrics(label->font()).horizontalAdvance(line), label->contentsRect().width());
    }
    EXPECT_EQ(checked, 1);
}

TEST_F(AssetsScreen, EditingWithoutChangesAsksForChanges)
{
    seed(u"d1"_s, u"Docs"_s, u"1600000001"_s, u"fileAssetType"_s, u"Plan.pdf"_s);
    load();
    auto *dialog = new EditAssetDialog(assets, assets->assets().at(0));
    dialog->open();
    EXPECT_EQ(dialog->categoryChoice()->selected(), u"Docs"_s);
    // A file asset has no address to edit, so the dialog has no such field; callers must expect
    // null here.
    EXPECT_EQ(dialog->addressField(), nullptr);
    EXPECT_EQ(dialog->nameField()->editor()->accessibleName(), u"Filename"_s);
    dialog->submit();
    EXPECT_EQ(lastError(), u"Please make some changes first"_s);
    EXPECT_EQ(topDialog<EditAssetDialog>(), dialog);
    type(dialog->nameField(), u"Plan v2.pdf"_s);
    dialog->submit();
    settle();
    // Read back from the store and not from the dialog: the new name has arrived and the address
    // is still the seeded one.
    EXPECT_EQ(Asset::fromSnap(stored(zoe, u"d1"_s)).pathName, u"Plan v2.pdf"_s);
    EXPECT_EQ(Asset::fromSnap(stored(zoe, u"d1"_s)).path, u"https://example.com/d1"_s);
}

TEST_F(AssetsScreen, ThePencilRenamesTheCategory)
{
    seedMixed();
    load();
    showSection();
    click(model()->groupRow(u"Docs"_s), AssetRowDelegate::Part::Rename);
    auto *dialog = topDialog<EditCategoryNameDialog>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->window()->focusWidget(), dialog->nameField()->focusProxy());
    EXPECT_EQ(dialog->nameField()->editor()->accessibleName(), u"Name"_s);
    // An empty name is reported at the field itself, while the reserved name below is reported
    // through lastError(); both leave the dialog open.
    dialog->submit();
    EXPECT_EQ(dialog->nameField()->errorText(), u"This field is required"_s);
    // The drop-down uses this text as its own entry, so a category may not be renamed to it, just
    // as none may be created with it.
    type(dialog->nameField(), u"Create new category"_s);
    dialog->submit();
    EXPECT_EQ(lastError(), u"Please enter a valid category name"_s);
    ASSERT_EQ(topDialog<EditCategoryNameDialog>(), dialog);
    dialog->nameField()->setText(u"Papers"_s);
    dialog->submit();
    settle();
    // Rows 0 to 4 are the two uncategorised assets and Videos with its two, so the renamed group
    // starts at row 5 and keeps its place.
    EXPECT_EQ(rowTexts().mid(5), (QStringList{u"Papers"_s, u"Plan.pdf"_s, u"Wiki"_s}));
    // The category is text stored with each asset, so a rename has to rewrite the assets, in every
    // member's copy.
    for (const QString &uid : uids)
        EXPECT_EQ(Asset::fromSnap(stored(uid, u"d2"_s)).assetCategory, u"Papers"_s);
}

} // namespace
