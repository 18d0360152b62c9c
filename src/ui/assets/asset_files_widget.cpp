/*
 * Shows the files picked for an upload and passes clicks on to the controller. Both buttons ask
 * the controller for more files, and a tile's remove request goes there too; nothing here edits
 * the file list itself. The controller's file list and its progress map both notify refresh(),
 * which picks the page, matches the number of tiles to the list and fills them by position. The
 * constructor has to build both pages and the grid before its closing refresh(), because that call
 * uses them.
 */
#include "assets/asset_files_widget.h"

#include "assets/asset_file_tile.h"
#include "constants/assets_style.h"
#include "constants/colors.h"
#include "constants/icons.h"
#include "controllers/assets_controller.h"
#include "kit/fonts.h"
#include "kit/txt.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedLayout>
#include <QToolButton>
#include <QVBoxLayout>

namespace velmo {

using namespace Qt::StringLiterals;
namespace look = assetlook;

namespace {

constexpr char16_t kUploadGlyph = 0xe2c6; // file_upload
// As many full-width tiles as fit side by side. n tiles need only n - 1 gaps, so one gap is added
// to the width before dividing: with the header's 500, 200 and 20 that is 520 / 220 = 2.
constexpr int kColumns = (look::filesAreaWidth + look::fileTileGap) / (look::fileTileMaxWidth + look::fileTileGap);

} // namespace

AssetFilesWidget::AssetFilesWidget(std::shared_ptr<AssetsController> controller, QWidget *parent)
    : QWidget(parent), m_controller(std::move(controller))
{
    m_faces = new QStackedLayout(this);

    m_upload = new QPushButton(icons::glyph(kUploadGlyph), this);
    m_upload->setAccessibleName(u"upload"_s);
    m_upload->setToolTip(u"Upload files from this device"_s);
    m_upload->setFont(materialIcons(look::uploadButtonSize * 0.6));
    m_upload->setFixedSize(look::uploadButtonSize, look::uploadButtonSize);
    m_upload->setCursor(Qt::PointingHandCursor);
    m_upload->setStyleSheet(u"QPushButton { color: white; background: #958890; border: none; border-radius: 16px; }"
                            "QPushButton:hover, QPushButton:focus { background: #736879; }"_s);
    auto *uploadPage = new QWidget(this);
    auto *uploadLayout = new QHBoxLayout(uploadPage);
    uploadLayout->setContentsMargins(0, 0, 0, 0);
    // Adding the button to this layout makes uploadPage its parent; refresh() relies on that when
    // it selects the page through m_upload->parentWidget().
    uploadLayout->addWidget(m_upload, 0, Qt::AlignLeft | Qt::AlignVCenter);
    m_faces->addWidget(uploadPage);
    connect(m_upload, &QPushButton::clicked, this, [this] { m_controller->addFileInAsset(); });

    m_filesFace = new QWidget(this);
    auto *files = new QVBoxLayout(m_filesFace);
    files->setContentsMargins(0, 0, 0, 0);
    files->setSpacing(8);
    TxtOptions labelStyle;
    labelStyle.maxLines = 1;
    files->addWidget(txt(18, u"Selected Files:"_s, labelStyle, m_filesFace));
    auto *row = new QHBoxLayout;
    row->setSpacing(12);
    auto *scroll = new QScrollArea(m_filesFace);
    scroll->setFixedSize(look::filesAreaWidth, look::filesAreaHeight);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setStyleSheet(u"QScrollArea { background: transparent; border: none; }"_s);
    m_grid = new QWidget(scroll);
    m_gridLayout = new QGridLayout(m_grid);
    m_gridLayout->setContentsMargins(0, 0, 0, 0);
    m_gridLayout->setHorizontalSpacing(look::fileTileGap);
    m_gridLayout->setVerticalSpacing(look::fileTileGap);
    // The resizable scroll area stretches m_grid to fill it, and without this alignment a few
    // tiles would be spread over the whole area.
    m_gridLayout->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    scroll->setWidget(m_grid);
    // Must follow setWidget(), which turns the background fill on for the widget it is given.
    m_grid->setAutoFillBackground(false);
    row->addWidget(scroll);
    m_attach = new QToolButton(m_filesFace);
    m_attach->setText(icons::glyph(icons::attachFile));
    m_attach->setFont(materialIcons(36));
    m_attach->setAutoRaise(true);
    m_attach->setCursor(Qt::PointingHandCursor);
    m_attach->setAccessibleName(u"Add more files"_s);
    m_attach->setToolTip(u"Add more files"_s);
    m_attach->setStyleSheet(u"QToolButton { color: #958890; border: none; }"_s);
    connect(m_attach, &QToolButton::clicked, this, [this] { m_controller->addFileInAsset(); });
    row->addWidget(m_attach, 0, Qt::AlignTop);
    row->addStretch(1);
    files->addLayout(row);
    m_faces->addWidget(m_filesFace);

    m_controller->assetFiles().observe(this, [this] { refresh(); });
    m_controller->assetFileProgress().observe(this, [this] { refresh(); });
    refresh();
}

bool AssetFilesWidget::hasFiles() const
{
    return !m_controller->assetFiles().isEmpty();
}

void AssetFilesWidget::refresh()
{
    const QList<AssetFile> &files = m_controller->assetFiles()();
    m_faces->setCurrentWidget(files.isEmpty() ? m_upload->parentWidget() : m_filesFace);
    // Tiles are reused in place; only their count changes the grid.
    while (m_tiles.size() > files.size())
        delete m_tiles.takeLast();
    // With two columns, (500 - 20) / 2 = 240 is capped to 200, so a tile measures 200 x 100.
    const int tileWidth = qMin(look::fileTileMaxWidth,
                               (look::filesAreaWidth - (kColumns - 1) * look::fileTileGap) / kColumns);
    while (m_tiles.size() < files.size()) {
        auto *tile = new AssetFileTile(m_grid);
        tile->setFixedSize(tileWidth, tileWidth / 2);
        connect(tile, &AssetFileTile::removeRequested, this,
                [this](const QString &name) { m_controller->removeAssetFile(name); });
        // The new tile's index is the old count. Tiles are dropped from the end only, so each one
        // keeps its cell: tile 3 sits in row 1, column 1 of a two-column grid.
        const int i = int(m_tiles.size());
        m_gridLayout->addWidget(tile, i / kColumns, i % kColumns);
        m_tiles.append(tile);
    }
    const auto &progress = m_controller->assetFileProgress();
    // Every tile is set again because a removal shifts the files: when the first file goes, the
    // last tile is deleted and the others each take over the next file. Progress is looked up by
    // file name; a file without an entry gets nullopt, not 0.
    for (int i = 0; i < files.size(); ++i) {
        const QString &name = files.at(i).filename;
        m_tiles.at(i)->setFile(name, progress.contains(name) ? std::optional<int>(progress.get(name)) : std::nullopt);
    }
}

} // namespace velmo
