#pragma once

#include <QListView>

class QMenu;
class QVariantAnimation;

namespace velmo {

class AssetListModel;
class AssetRowDelegate;

// The scrolling list of the assets column (assetsList). Only the rows on screen
// are painted. A click on an asset opens it; its three-dot button opens the
// menu "Edit" / "Delete"; a header's pencil renames the category and its arrow
// (or a click on the header) folds or unfolds the group, scrolling an unfolded
// group into view.
//
// Keyboard: Up/Down move between rows; Return opens an asset or folds/unfolds a
// group; Space folds/unfolds; the menu key or Shift+F10 opens an asset's menu;
// F2 renames the current group's category.
class AssetListView : public QListView {
    Q_OBJECT
public:
    explicit AssetListView(AssetListModel *model, QWidget *parent = nullptr);

    AssetListModel *assetModel() const { return m_model; }
    AssetRowDelegate *rowDelegate() const { return m_delegate; }

    void toggleGroup(int headerRow);
    // Opens the asset row's menu at the global position (the menu deletes itself when closed).
    QMenu *openMenu(int row, const QPoint &globalPos);
    void setDark(bool dark);
    int hoverRow() const;

Q_SIGNALS:
    void openRequested(int row);
    void editRequested(int row);
    void deleteRequested(int row);
    void renameRequested(const QString &category);

protected:
    void mouseMoveEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    void setHoverRow(int row);
    void activate(int row);
    void updateRow(int row);

    AssetListModel *m_model;
    AssetRowDelegate *m_delegate;
    QVariantAnimation *m_fade;
    int m_pressedRow = -1;
};

} // namespace velmo
