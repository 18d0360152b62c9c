#pragma once

#include <QList>
#include <QWidget>

#include <memory>

class QGridLayout;
class QPushButton;
class QStackedLayout;
class QToolButton;

namespace velmo {

class AssetFileTile;
class AssetsController;

// The file area of the upload dialog (assetFilesWidget): the large "upload"
// button while nothing is picked; then "Selected Files:", the tiles of the
// picked files (at most 200 wide, twice as wide as high, 20 apart, in a 500 x 300
// area that scrolls) and the paper clip that picks more.
class AssetFilesWidget : public QWidget {
    Q_OBJECT
public:
    explicit AssetFilesWidget(std::shared_ptr<AssetsController> controller, QWidget *parent = nullptr);

    QPushButton *uploadButton() const { return m_upload; }
    QToolButton *attachButton() const { return m_attach; }
    QList<AssetFileTile *> tiles() const { return m_tiles; }
    bool hasFiles() const;

private:
    void refresh();

    std::shared_ptr<AssetsController> m_controller;
    QStackedLayout *m_faces = nullptr;
    QPushButton *m_upload = nullptr;
    QWidget *m_filesFace = nullptr;
    QWidget *m_grid = nullptr;
    QGridLayout *m_gridLayout = nullptr;
    QToolButton *m_attach = nullptr;
    QList<AssetFileTile *> m_tiles;
};

} // namespace velmo
