#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantMap>

#include <functional>

class QStackedWidget;
class QWidget;

namespace velmo {

class FadeCurtain;

// Screens by route name, so that controllers can move between screens without
// knowing the screen classes. Screens register a factory for their route in
// registerRoutes() (app/route_table.cpp).
namespace routes {
inline const QString splash = QStringLiteral("splash");
inline const QString auth = QStringLiteral("auth");
inline const QString departments = QStringLiteral("departments");
inline const QString projects = QStringLiteral("projects");
inline const QString dashboard = QStringLiteral("dashboard");
inline const QString members = QStringLiteral("members");
inline const QString timeline = QStringLiteral("timeline");
inline const QString photoView = QStringLiteral("photoView");
} // namespace routes

// The screen stack of the window: push, back, replace-all, with a 300 ms fade
// between the screen that leaves and the one that shows. A screen that leaves
// the stack is deleted (at the next turn of the event loop, so a screen may
// navigate away from inside one of its own signals).
class Navigator : public QObject {
    Q_OBJECT
public:
    using Factory = std::function<QWidget *(const QVariantMap &args)>;

    static Navigator &instance();

    void registerRoute(const QString &name, Factory factory);
    bool hasRoute(const QString &name) const;
    // The widget that shows the stack (set by the main window). Attaching to
    // another stack forgets the screens of the previous one.
    void attach(QStackedWidget *stack);
    QStackedWidget *stack() const;

    // Opens the route's screen on top. Unknown routes change nothing (a warning is printed).
    void push(const QString &route, const QVariantMap &args = {});
    // One step back: closes the top dialog, else the open drawer, else leaves
    // the top screen. The last screen stays. True when something closed.
    bool back();
    // Leaves every screen and opens the route's screen alone.
    void replaceAll(const QString &route, const QVariantMap &args = {});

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
