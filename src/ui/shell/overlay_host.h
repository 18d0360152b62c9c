#pragma once

#include <QList>
#include <QObject>
#include <QPointer>

class QTimer;
class QWidget;

namespace velmo {

class DialogBarrier;
class DrawerFrame;

// What the window shows above its screens: modal dialogs over a dimming
// barrier, a drawer sliding in from the left or right edge, snack bars.
// Overlays follow the window's size. Navigator::back() closes the top dialog
// (then an open drawer) before it leaves a screen.
//
// Dialogs and drawers belong to the screen they were opened on: when another
// screen is pushed over it they are hidden and kept, and they come back when
// that screen is left; when their own screen leaves they are closed. Snack bars
// belong to the window.
class OverlayHost : public QObject {
    Q_OBJECT
public:
    static OverlayHost &instance();
    ~OverlayHost() override;

    // The widget overlays are laid over (the main window's content). Attaching
    // closes whatever was open on the previous surface.
    void attach(QWidget *surface);
    QWidget *surface() const { return m_surface; }

    // Shows the dialog centred over a barrier and takes ownership. The barrier
    // swallows clicks; Escape closes the top dialog. Dialogs stack; the newest
    // is on top. Give the dialog a window title: it becomes its accessible name.
    // To learn when it closes, watch its destroyed() signal.
    void openDialog(QWidget *dialog);
    // Closes (and deletes, at the next turn of the event loop) the top dialog;
    // false when none is open.
    bool closeTopDialog();
    // Closes this dialog wherever it is in the stack; false when it is not open.
    bool closeDialog(QWidget *dialog);
    QWidget *topDialog() const;
    int dialogCount() const;

    // Slides the content in from the edge (Qt::LeftEdge or Qt::RightEdge) and
    // takes ownership; a click on the barrier closes it. One drawer at a time:
    // opening one closes the other. The panel is width wide; 0 takes the
    // content's fixed width, or 304 when it has none.
    void openDrawer(Qt::Edge edge, QWidget *content, int width = 0);
    bool closeDrawer();
    bool isDrawerOpen(Qt::Edge edge) const;
    QWidget *drawerContent() const;

    // Shows the snack bar at the bottom centre (at most 600 wide) for
    // durationMs, then removes it. A newer snack bar replaces the one shown.
    // It is lifted above the controls kept clear (KeptClearControls) that it
    // would cover, on the screen or, while one is open, in the top dialog.
    void showSnackBar(QWidget *snackBar, int durationMs = 4000);
    QWidget *currentSnackBar() const;

    // One step back: closes the top dialog, else the drawer. False when neither was open.
    bool closeTopOverlay();

    // Kept in step with the navigator's screen stack.
    // A screen is pushed over the current one: its overlays are hidden and kept.
    void suspendLayer();
    // The current screen leaves: its overlays close, the kept ones of the screen below return.
    void dropLayer();
    // Every screen leaves: every overlay of every screen closes (snack bars stay).
    void clear();

Q_SIGNALS:
    void dialogsChanged();
    void drawerChanged();

private:
    struct Layer {
        QList<QPointer<DialogBarrier>> dialogs;
        QPointer<DrawerFrame> drawer;
    };

    OverlayHost();
    bool eventFilter(QObject *watched, QEvent *event) override;
    void layoutOverlays();
    Layer &current();
    const Layer &current() const;
    void prune(Layer &layer) const;
    void closeLayer(Layer &layer);
    void setLayerVisible(Layer &layer, bool visible);
    void layoutSnackBar();
    void removeSnackBar();
    void raiseSnackBar();

    QPointer<QWidget> m_surface;
    QList<Layer> m_layers;
    QPointer<QWidget> m_snackBar;
    QTimer *m_snackTimer = nullptr;
};

} // namespace velmo
