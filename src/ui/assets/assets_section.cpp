/*
 * Stacks a heading, a content area and a plus icon, and carries the list's requests to the
 * controller or to a dialog. Changes of the controller's asset list and of its loading flag both
 * end in refresh(), which picks one of three faces for the content area. The view names assets by
 * row number, so the row handlers check the number against the model and fetch the asset before
 * they act. Theme and screen size have their own observers, which repaint or resize without
 * touching the content.
 */
#include "assets/assets_section.h"

#include "assets/add_asset_dialog.h"
#include "assets/asset_list_model.h"
#include "assets/asset_list_view.h"
#include "assets/edit_asset_dialog.h"
#include "assets/edit_category_name_dialog.h"
#include "assets/open_at_field.h"
#include "kit/pop_up_text_field.h"
#include "constants/assets_style.h"
#include "constants/colors.h"
#include "constants/theme.h"
#include "controllers/assets_controller.h"
#include "kit/current_theme.h"
#include "kit/loading_indicator.h"
#include "kit/screen_size.h"
#include "kit/txt.h"
#include "board/plus_icon_widget.h"

#include <QPainter>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace velmo {

using namespace Qt::StringLiterals;
namespace look = assetlook;

AssetsSection::AssetsSection(std::shared_ptr<AssetsController> controller, QWidget *parent)
    : QWidget(parent), m_controller(std::move(controller))
{
    setAccessibleName(u"ASSETS"_s);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(12, 16, 12, 0);
    column->setSpacing(0);

    m_heading = new QWidget(this);
    auto *heading = new QVBoxLayout(m_heading);
    heading->setContentsMargins(0, 0, 0, 8);
    heading->addStretch(1);
    TxtOptions titleStyle;
    titleStyle.fontWeight = 700;
    titleStyle.letterSpacing = look::headingLetterSpacing;
    titleStyle.maxLines = 1;
    titleStyle.textAlign = Qt::AlignHCenter;
    heading->addWidget(txt(look::headingSize, u"ASSETS"_s, titleStyle, m_heading));
    auto *divider = new QWidget(m_heading);
    divider->setFixedHeight(1);
    divider->setAutoFillBackground(true);
    QPalette pal = divider->palette();
    pal.setColor(QPalette::Window, colors::accent);
    divider->setPalette(pal);
    heading->addWidget(divider);
    column->addWidget(m_heading);

    // The three faces share one stacked layout, so one shows at a time. The model comes before the
    // view because the view is constructed on it.
    m_content = new QWidget(this);
    m_faces = new QStackedLayout(m_content);
    m_model = new AssetListModel(m_controller, this);
    m_list = new AssetListView(m_model, m_content);
    m_faces->addWidget(m_list);
    TxtOptions emptyStyle;
    emptyStyle.textAlign = Qt::AlignCenter;
    m_empty = txt(look::emptyTextSize, u"Add assets here"_s, emptyStyle, m_content);
    m_faces->addWidget(m_empty);
    m_loading = new LoadingIndicator(std::nullopt, m_content);
    m_faces->addWidget(m_loading);
    column->addWidget(m_content, 1);

    PlusIconOptions plus;
    plus.ontap = [this] { addAsset(); };
    plus.accessibleName = u"Add asset"_s;
    m_plus = plusIconWidget(plus, this);
    column->addWidget(m_plus);

    connect(m_list, &AssetListView::openRequested, this, &AssetsSection::openAssetAt);
    connect(m_list, &AssetListView::editRequested, this, &AssetsSection::editAssetAt);
    connect(m_list, &AssetListView::deleteRequested, this, &AssetsSection::deleteAssetAt);
    connect(m_list, &AssetListView::renameRequested, this, &AssetsSection::renameCategory);

    m_controller->assets().observe(this, [this] { refresh(); });
    m_controller->loading().observe(this, [this] { refresh(); });
    observeTheme(this, [this] { applyTheme(); });
    onScreenResize(this, [this] { relayout(); });
    // These direct calls set the first look, so it does not depend on an observer firing. They use
    // the heading, the list and the faces, and so must follow their creation.
    applyTheme();
    relayout();
    refresh();
}

bool AssetsSection::showsList() const
{
    return m_faces->currentWidget() == m_list;
}

bool AssetsSection::showsEmptyText() const
{
    return m_faces->currentWidget() == m_empty;
}

void AssetsSection::refresh()
{
    // Any asset at all selects the list, even while loading is on, so a reload does not hide rows
    // already there. Only an empty list looks at the loading flag: on gives the indicator, off
    // gives the text. The cast gives both arms of the conditional a common pointer type.
    QWidget *face = m_list;
    if (m_controller->assets().isEmpty())
        face = m_controller->loading()() ? static_cast<QWidget *>(m_loading) : m_empty;
    m_faces->setCurrentWidget(face);
}

void AssetsSection::relayout()
{
    const qreal height = screenHeight(this);
    // The share of the screen height is rounded but never falls below 48: a product of 40.2 gives
    // 48, one of 60.6 gives 61.
    m_heading->setFixedHeight(qMax(48, qRound(height * look::headingHeightShare)));
}

void AssetsSection::applyTheme()
{
    // The list is told the theme, while this widget stores no colour: paintEvent() asks for it
    // afresh, so update() is enough.
    m_list->setDark(isDarkTheme());
    update();
}

void AssetsSection::openAssetAt(int row)
{
    // The order of the tests matters: kind() is asked only for a row inside the model. With 5
    // rows, -1 and 5 return before it, and a group header returns after it.
    if (row < 0 || row >= m_model->rowCount() || m_model->kind(row) != AssetListModel::Kind::Asset)
        return;
    // Addresses the system may not open are left alone.
    m_controller->openAsset(m_model->asset(row));
}

void AssetsSection::editAssetAt(int row)
{
    if (row < 0 || row >= m_model->rowCount() || m_model->kind(row) != AssetListModel::Kind::Asset)
        return;
    auto *dialog = new EditAssetDialog(m_controller, m_model->asset(row));
    // A file's dialog has no address field, so the keyboard goes to the name there and to the
    // address for a link.
    openAtField(dialog, dialog->addressField() ? dialog->addressField() : dialog->nameField());
}

void AssetsSection::deleteAssetAt(int row)
{
    if (row < 0 || row >= m_model->rowCount() || m_model->kind(row) != AssetListModel::Kind::Asset)
        return;
    m_controller->deleteProjectAsset(m_model->asset(row).assetID.value_or(QString()));
}

void AssetsSection::renameCategory(const QString &category)
{
    // The request carries the category's name instead of a row, so there is no row to check here.
    auto *dialog = new EditCategoryNameDialog(m_controller, category);
    openAtField(dialog, dialog->nameField());
}

void AssetsSection::addAsset()
{
    (new AddAssetDialog(m_controller))->open();
}

void AssetsSection::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), drawerColor(isDarkTheme()));
}

} // namespace velmo
