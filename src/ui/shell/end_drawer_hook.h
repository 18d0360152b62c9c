#pragma once

#include "shell/overlay_host.h"

#include <QWidget>

#include <functional>

namespace velmo {

// The right-hand drawer of the signed-in screens. Its content (the profile
// drawer, or the notes while endDrawerShowsNotes is true) is built by a factory
// that the drawer's code sets at start-up.
struct EndDrawerHook {
    static inline std::function<QWidget *()> content;

    // Opens the right-hand drawer with fresh content; nothing when no factory is set.
    static void open()
    {
        if (!content)
            return;
        if (QWidget *widget = content())
            OverlayHost::instance().openDrawer(Qt::RightEdge, widget);
    }
};

} // namespace velmo
