#pragma once

#include "constants/sizes.h"

#include <QList>
#include <QWidget>

#include <chrono>

class QStackedWidget;

namespace velmo {

class ResizeGrip;
class ScaledContainer;

// The program's one window: frameless (the screens draw their own title bars),
// resizable from its edges, holding the screen stack of the Navigator with the
// OverlayHost's dialogs, drawers and snack bars over it, laid out by the width
// breakpoints of ScaledContainer.
class MainWindow : public QWidget {
    Q_OBJECT
public:
    static constexpr QSize kMinimumSize{sizes::windowMinWidth, sizes::windowMinHeight};
    static constexpr std::chrono::milliseconds kMaximiseDelay{2000};

    explicit MainWindow(QWidget *parent = nullptr);
    ~MainWindow() override;

    // The widget the screens and overlays live in (laid out at layoutSize()).
    QWidget *content() const { return m_content; }
    QStackedWidget *stack() const { return m_stack; }
    ScaledContainer *scaler() const { return m_scaler; }
    // The size the screens are laid out at: the window's size, or the scaled
    // layout's size above the widest breakpoint.
    QSize layoutSize() const;

    // The opening of the window: minimum size and size 1200 x 1000, centred on
    // its screen, shown; maximised after maximiseDelay.
    void shapeAndShow(std::chrono::milliseconds maximiseDelay = kMaximiseDelay);

    // The window a widget is shown in, when it is the main window.
    static MainWindow *of(const QWidget *widget);
    // The layout size of the main window the widget is shown in, or the size
    // of its window when it is shown elsewhere.
    static QSize layoutSizeFor(const QWidget *widget);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void placeGrips();

    QWidget *m_content;
    QStackedWidget *m_stack;
    ScaledContainer *m_scaler;
    QList<ResizeGrip *> m_grips;
};

} // namespace velmo
