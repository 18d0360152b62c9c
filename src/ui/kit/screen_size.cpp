/*
 * Answers how large the window around a widget is and tells widgets when that changes.
 * screenSize() tries the widget's own window, then the main surface, then the primary screen, then
 * fixed minimum sizes. ScreenResizeWatcher follows the first two of these, so the window it
 * listens to matches the one that is measured.
 */
#include "kit/screen_size.h"

#include "constants/sizes.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QWidget>

namespace velmo {

namespace {

QPointer<QWidget> &mainSurface()
{
    // A QPointer turns null when the surface is destroyed, and lookups then move on to the next
    // fallback.
    static QPointer<QWidget> surface;
    return surface;
}

// The top-level window a widget lives in, when it lives in one.
QWidget *hostWindow(const QWidget *context)
{
    if (!context)
        return nullptr;
    QWidget *window = context->window();
    // A widget without a parent is its own window. While it is hidden it has most likely not been
    // placed yet, so its size says nothing about the screen and null is returned.
    if (window != context || context->isVisible())
        return window;
    return nullptr;
}

class ScreenResizeWatcher : public QObject {
public:
    ScreenResizeWatcher(QWidget *widget, std::function<void()> relayout)
        : QObject(widget), m_widget(widget), m_relayout(std::move(relayout))
    {
        widget->installEventFilter(this);
        // Passing false avoids calling relayout from the constructor, where the caller may not be
        // ready.
        rewatch(false);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_widget) {
            // A widget is often built before it has a parent, so its window is looked up again
            // when it is reparented or shown.
            if (event->type() == QEvent::ParentChange || event->type() == QEvent::Show)
                rewatch(true);
        } else if (watched == m_window && event->type() == QEvent::Resize) {
            m_relayout();
        }
        // Returning false lets the events go on to their receivers; the watcher just observes.
        return false;
    }

private:
    void rewatch(bool relayoutIfMoved)
    {
        QWidget *window = hostWindow(m_widget);
        if (!window) {
            if (QWidget *surface = mainSurface().data())
                window = surface->window();
        }
        // Showing the widget again in the same window ends here without a needless relayout.
        if (window == m_window)
            return;
        if (m_window)
            m_window->removeEventFilter(this);
        m_window = window;
        // When the widget is its own window, the filter from the constructor is already in place.
        if (m_window && m_window != m_widget)
            m_window->installEventFilter(this);
        if (relayoutIfMoved)
            m_relayout();
    }

    QWidget *m_widget;
    // The window can be destroyed before the widget, for example after reparenting, so it is held
    // by QPointer.
    QPointer<QWidget> m_window;
    std::function<void()> m_relayout;
};

} // namespace

void setMainSurface(QWidget *surface)
{
    mainSurface() = surface;
}

QSize screenSize(const QWidget *context)
{
    if (QWidget *window = hostWindow(context))
        return window->size();
    if (QWidget *surface = mainSurface().data())
        return surface->window()->size();
    if (QScreen *screen = QGuiApplication::primaryScreen())
        return screen->availableSize();
    return {sizes::windowMinWidth, sizes::windowMinHeight};
}

qreal screenWidth(const QWidget *context)
{
    return screenSize(context).width();
}

qreal screenHeight(const QWidget *context)
{
    return screenSize(context).height();
}

void onScreenResize(QWidget *widget, std::function<void()> relayout)
{
    // The watcher becomes a child of the widget, which deletes it; the callback can therefore use
    // the widget without outliving it.
    new ScreenResizeWatcher(widget, std::move(relayout));
}

} // namespace velmo
