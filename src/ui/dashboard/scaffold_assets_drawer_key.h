#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>

namespace velmo {

// Names the frame of the open project dashboard, so that the navigation column
// can open that frame's drawers: the one on the left (the assets) and the one
// on the right (the notes, or the profile drawer). One for the whole program;
// the dashboard attaches itself while it is shown.
class ScaffoldAssetsDrawerKey {
public:
    void attach(QWidget *frame, std::function<void()> openDrawer, std::function<void()> openEndDrawer)
    {
        m_frame = frame;
        m_openDrawer = std::move(openDrawer);
        m_openEndDrawer = std::move(openEndDrawer);
    }
    void detach(QWidget *frame)
    {
        if (m_frame == frame || !m_frame) {
            m_frame = nullptr;
            m_openDrawer = {};
            m_openEndDrawer = {};
        }
    }
    QWidget *currentFrame() const { return m_frame; }

    // False when no dashboard frame is attached.
    bool openDrawer() const { return call(m_openDrawer); }
    bool openEndDrawer() const { return call(m_openEndDrawer); }

private:
    bool call(const std::function<void()> &fn) const
    {
        if (!m_frame || !fn)
            return false;
        fn();
        return true;
    }

    QPointer<QWidget> m_frame;
    std::function<void()> m_openDrawer;
    std::function<void()> m_openEndDrawer;
};

inline ScaffoldAssetsDrawerKey &scaffoldAssetsDrawerKey()
{
    static ScaffoldAssetsDrawerKey key;
    return key;
}

} // namespace velmo
