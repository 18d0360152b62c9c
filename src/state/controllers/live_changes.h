#pragma once

#include "store/change_event.h"

#include <QObject>
#include <QPointer>
#include <QString>

namespace velmo {

class ChangeFeed;

// Hands each change another desktop made to the signed-in user's tree to the
// registered controllers that show it, in the order the changes were made, and
// has them read their lists again when the feed says changes were missed.
//
// When the open project's own document leaves the tree (the user was removed
// from it) while one of its screens is open, the user is told so and taken back
// to the departments screen.
class LiveChanges : public QObject {
    Q_OBJECT
public:
    static inline const QString kNoLongerMember = QStringLiteral("You are no longer a member of this project");

    explicit LiveChanges(ChangeFeed *feed, QObject *parent = nullptr);

    // The changes applied so far (tests and benchmarks wait on it).
    qint64 lastApplied() const { return m_lastApplied; }

Q_SIGNALS:
    // The change has been handed to every controller.
    void applied(qint64 seq);

private:
    void apply(const ChangeEvent &event);
    void reload();
    bool projectScreenOpen() const;

    QPointer<ChangeFeed> m_feed;
    qint64 m_lastApplied = 0;
};

} // namespace velmo
