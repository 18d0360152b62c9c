#pragma once

// Changes "made on another desktop", handed to the registered controllers the
// way the server's change stream hands them out: through a change feed and the
// desktop's LiveChanges.

#include "controllers/live_changes.h"
#include "store/change_feed.h"

namespace velmo::test {

class ScriptedChanges {
public:
    ScriptedChanges() : m_live(&m_feed) {}

    void written(const DocumentPath &path, const QVariantMap &data)
    {
        ChangeEvent event = next(path, ChangeEvent::Kind::Written);
        event.document.exists = true;
        event.document.data = data;
        m_feed.publish(event);
    }
    void removed(const DocumentPath &path) { m_feed.publish(next(path, ChangeEvent::Kind::Removed)); }

    const LiveChanges &live() const { return m_live; }
    qint64 lastSeq() const { return m_seq; }

private:
    ChangeEvent next(const DocumentPath &path, ChangeEvent::Kind kind)
    {
        ChangeEvent event;
        event.seq = ++m_seq;
        event.kind = kind;
        event.path = path;
        event.document.id = path.id();
        return event;
    }

    ChangeFeed m_feed;
    LiveChanges m_live;
    qint64 m_seq = 0;
};

} // namespace velmo::test
