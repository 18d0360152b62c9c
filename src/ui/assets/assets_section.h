#pragma once

#include <QWidget>

#include <memory>

class QStackedLayout;

namespace velmo {

class AssetListModel;
class AssetListView;
class AssetsController;
class AutoSizeText;
class LoadingIndicator;
class PlusIconWidget;

// The assets column or drawer of the dashboard (assetsSection): the heading
// "ASSETS" over a divider, the list of the project's assets (uncategorised
// first, then one foldable group per category) or "Add assets here", and the
// plus icon that opens "ADD ASSET".
class AssetsSection : public QWidget {
    Q_OBJECT
public:
    explicit AssetsSection(std::shared_ptr<AssetsController> controller, QWidget *parent = nullptr);

    AssetListView *listView() const { return m_list; }
    AssetListModel *listModel() const { return m_model; }
    PlusIconWidget *plusIcon() const { return m_plus; }
    // What the content area shows: the list, "Add assets here" or the busy indicator.
    bool showsList() const;
    bool showsEmptyText() const;

    // What the rows' actions do (also reached by the keyboard).
    void openAssetAt(int row);
    void editAssetAt(int row);
    void deleteAssetAt(int row);
    void renameCategory(const QString &category);
    void addAsset();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void refresh();
    void relayout();
    void applyTheme();

    std::shared_ptr<AssetsController> m_controller;
    QWidget *m_heading = nullptr;
    QWidget *m_content = nullptr;
    QStackedLayout *m_faces = nullptr;
    AssetListModel *m_model = nullptr;
    AssetListView *m_list = nullptr;
    AutoSizeText *m_empty = nullptr;
    LoadingIndicator *m_loading = nullptr;
    PlusIconWidget *m_plus = nullptr;
};

} // namespace velmo
