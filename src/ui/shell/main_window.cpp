/*
 * Builds the frameless top-level window and connects it to the navigation and overlay singletons.
 * Screens live in a stack inside the content widget, which a scaling container holds, so
 * layoutSize() can differ from the window's own size. With no system frame, eight grips along the
 * edges and corners do the resizing, and they are placed again after size and state changes.
 * Construction attaches the singletons and destruction detaches them.
 */
#include "shell/main_window.h"

#include "shell/navigator.h"
#include "shell/overlay_host.h"
#include "shell/resize_grip.h"
#include "shell/scaled_container.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace velmo {

namespace {
constexpr int kGripThickness = 6;
constexpr int kGripCorner = 14;
} // namespace

MainWindow::MainWindow(QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint), m_content(new QWidget), m_stack(new QStackedWidget)
{
    setObjectName(QStringLiteral("mainWindow"));
    setWindowTitle(QStringLiteral("Velmo"));
    setAccessibleName(QStringLiteral("Velmo"));

    m_content->setObjectName(QStringLiteral("content"));
    m_content->setAutoFillBackground(true);
    auto *layout = new QVBoxLayout(m_content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_stack->setObjectName(QStringLiteral("screens"));
    layout->addWidget(m_stack);

    m_scaler = new ScaledContainer(m_content, this);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addWidget(m_scaler);

    // The four sides come first and the corners after them. The grips are children of the window
    // itself, outside the scaled content.
    for (Qt::Edges edges : {Qt::Edges(Qt::LeftEdge), Qt::Edges(Qt::RightEdge), Qt::Edges(Qt::TopEdge),
                            Qt::Edges(Qt::BottomEdge), Qt::LeftEdge | Qt::TopEdge, Qt::RightEdge | Qt::TopEdge,
                            Qt::LeftEdge | Qt::BottomEdge, Qt::RightEdge | Qt::BottomEdge}) {
        m_grips.append(new ResizeGrip(edges, this));
    }

    Navigator::instance().attach(m_stack);
    OverlayHost::instance().attach(m_content);
}

// This body runs before QWidget deletes the children, so the pointers compared here are still
// valid. A singleton is detached only while it still points at this window's widgets, which leaves
// another window's attachment alone.
MainWindow::~MainWindow()
{
    // Overlays and screens are children of the content; let the singletons forget them first.
    if (OverlayHost::instance().surface() == m_content)
        OverlayHost::instance().attach(nullptr);
    if (Navigator::instance().stack() == m_stack)
        Navigator::instance().attach(nullptr);
}

QSize MainWindow::layoutSize() const
{
    return m_scaler->layoutSize();
}

void MainWindow::shapeAndShow(std::chrono::milliseconds maximiseDelay)
{
    setMinimumSize(kMinimumSize);
    resize(kMinimumSize);
    QScreen *screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    if (screen) {
        // Centred in the available geometry, which leaves out areas such as a taskbar.
        QRect r(QPoint(), kMinimumSize);
        r.moveCenter(screen->availableGeometry().center());
        move(r.topLeft());
    }
    show();
    // The window first appears at its minimum size and is maximised after the delay. If it is
    // destroyed sooner, the call is dropped because this is the timer's context.
    QTimer::singleShot(maximiseDelay, this, &QWidget::showMaximized);
}

MainWindow *MainWindow::of(const QWidget *widget)
{
    // Gives null when the host window is of another type.
    return qobject_cast<MainWindow *>(hostWindow(widget));
}

QSize MainWindow::layoutSizeFor(const QWidget *widget)
{
    if (MainWindow *w = of(widget))
        return w->layoutSize();
    // Outside a MainWindow the plain window size is used, and a null widget gives an invalid
    // QSize.
    return widget && widget->window() ? widget->window()->size() : QSize();
}

void MainWindow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeGrips();
}

void MainWindow::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // The state decides whether the grips show, so they are updated here as well as on a resize.
    if (event->type() == QEvent::WindowStateChange)
        placeGrips();
}

void MainWindow::placeGrips()
{
    // A maximised or full-screen window has no edges to drag, so its grips are hidden and not
    // placed until it is restored.
    const bool resizable = !(windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen));
    for (ResizeGrip *grip : m_grips) {
        grip->setVisible(resizable);
        if (resizable)
            grip->place(kGripThickness, kGripCorner);
    }
}

} // namespace velmo
