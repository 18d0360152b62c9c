#pragma once

#include <QListView>
#include <QPointer>

class QToolButton;

namespace velmo {

class DeliverableListModel;
class DeliverableTileDelegate;

// The uploaded deliverables of a dialog as a grid of tiles, built only for what
// is on screen however long the list is. Each tile's close icon removes its
// entry; so do the Delete key on the current tile and the "Remove <name>"
// button that stands on the current tile's close icon (reached with Tab and by
// screen readers).
class DeliverableTilesView : public QListView {
    Q_OBJECT
public:
    explicit DeliverableTilesView(DeliverableListModel *model, QWidget *parent = nullptr);

    DeliverableListModel *entries() const { return m_model; }
    DeliverableTileDelegate *tileDelegate() const { return m_delegate; }
    // The button that removes the current tile's entry.
    QToolButton *removeButton() const { return m_remove; }
    // Sizes the tiles (at most 200 px wide, twice as wide as high, 20 px apart)
    // for this width of the viewport; the view does so whenever it is resized.
    void fitTilesTo(int width);
    void removeAt(int row);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    void updateGeometries() override;

private:
    void placeRemoveButton();

    DeliverableListModel *m_model = nullptr;
    DeliverableTileDelegate *m_delegate = nullptr;
    QToolButton *m_remove = nullptr;
};

} // namespace velmo
