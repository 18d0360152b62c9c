#pragma once

#include <QObject>

namespace velmo {

// The signal half of every observable: views connect to changed() with
// themselves as context, so the subscription ends with the view.
class Notifier : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    void notify() { Q_EMIT changed(); }

Q_SIGNALS:
    void changed();
};

} // namespace velmo
