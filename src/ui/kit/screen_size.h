#pragma once

#include <QSize>

#include <functional>

class QWidget;

namespace velmo {

// The widget the window shows its screens and overlays on (set by the shell's
// overlay host), standing for the window when a context has none yet.
void setMainSurface(QWidget *surface);

// The size, in logical pixels, of the content of the window that holds context:
// the main window when context is null or not yet placed in a window, the
// primary screen when there is no window at all.
QSize screenSize(const QWidget *context = nullptr);
qreal screenWidth(const QWidget *context = nullptr);
qreal screenHeight(const QWidget *context = nullptr);

// Calls relayout whenever the window holding widget changes size or widget moves
// to another window. The subscription ends with the widget. The caller lays out
// once itself.
void onScreenResize(QWidget *widget, std::function<void()> relayout);

} // namespace velmo
