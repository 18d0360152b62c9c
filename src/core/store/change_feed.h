#pragma once

#include "store/change_event.h"

#include <QObject>

namespace velmo {

// Where a store hands out the changes other desktops make to the signed-in
// user's tree, in the order they were made. The embedded store has none: on one
// machine every change is made here.
class ChangeFeed : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    void publish(const ChangeEvent &event) { Q_EMIT changed(event); }
    void publishReset() { Q_EMIT reset(); }

Q_SIGNALS:
    void changed(const velmo::ChangeEvent &event);
    // Changes were missed and cannot be told one by one: what is shown is to be read again.
    void reset();
};

} // namespace velmo
