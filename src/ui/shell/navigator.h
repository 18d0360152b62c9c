#pragma once

#include "services/navigation.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <memory>

class QStackedWidget;
class QWidget;

namespace velmo {

class FadeCurtain;


// The screen stack of the window: push, back, replace-all, with a 300 ms fade
// between the screen that leaves and the one that shows. A screen that leaves
// the stack is deleted (at the next turn of the event loop, so a screen may
// navigate away from inside one of its own signals).
// Screens are found by route name (services/navigation.h), so that controllers
// can move between screens without knowing the screen classes; each screen
// registers a factory for its route in registerRoutes() (startup/route_table.cpp).
class Navigator : public QObject, public Navigation {
    Q_OBJECT
public:
    using Factory = std::function<QWidget *(const QVariantMap &args)>;

    static Navigator &instance();
    // The instance as a service for the locator (not owned by the pointer).
    static std::shared_ptr<Navigation> asService();

    void registerRoute(const QString &name, Factory factory);
    bool hasRoute(const QString &name) const;
    // The widget that shows the stack (set by the main window). Attaching to
    // another stack forgets the screens of the previous one.
    void attach(QStackedWidget *stack);
    QStackedWidget *stack() const;

    // Opens the route's screen on top. Unknown routes change nothing (a warning is printed).
    void push(const QString &route, const QVariantMap &args = {}) override;
    // One step back: closes the top dialog, else the open drawer, else leaves
    // the top screen. The last screen stays. True when something closed.
    bool back() override;
    // Leaves every screen and opens the route's screen alone.
    void replaceAll(const QString &route, const QVariantMap &args = {}) override;

    bool shows(const QString &route) const override;
    QString currentRoute() const;
    QWidget *currentPage() const;
    int depth() const;
    // Whether a fade between screens is running.
    bool isFading() const;

Q_SIGNALS:
    void currentChanged(const QString &route);

private:
    struct Entry {
        QString route;
        QPointer<QWidget> page;
    };
    QWidget *build(const QString &route, const QVariantMap &args);
    void prune();
    // Covers the stack with a picture of what it shows now, fading out over 300 ms.
    void startFade();
    void show(QWidget *page);
    void dispose(QWidget *page);

    QHash<QString, Factory> m_factories;
    QPointer<QStackedWidget> m_stack;
    QList<Entry> m_entries;
    QPointer<FadeCurtain> m_curtain;
};

} // namespace velmo
