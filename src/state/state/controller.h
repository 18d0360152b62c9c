#pragma once

#include <QObject>

namespace velmo {

// Base of the registered controllers: a bundle of observable fields plus the
// operations that change them. notifyObservers() redraws every view bound to it.
class Controller : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    void notifyObservers() { Q_EMIT observersNotified(); }

Q_SIGNALS:
    void observersNotified();
};

} // namespace velmo
