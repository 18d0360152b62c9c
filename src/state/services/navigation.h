#pragma once

#include <QString>
#include <QVariantMap>

namespace velmo {

// The screens a controller may open.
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

// The window's screen stack as controllers see it. The desktop registers its
// navigator in the service locator at start-up.
class Navigation {
public:
    virtual ~Navigation() = default;

    // Opens the route's screen on top.
    virtual void push(const QString &route, const QVariantMap &args = {}) = 0;
    // One step back (the top dialog, else the open drawer, else the top screen); true when something closed.
    virtual bool back() = 0;
    // Leaves every screen and opens the route's screen alone.
    virtual void replaceAll(const QString &route, const QVariantMap &args = {}) = 0;
    // Whether a screen of the route is open (on top or under others).
    virtual bool shows(const QString &route) const = 0;
};

// The registered navigation, or null (a warning is printed) when none is registered.
Navigation *navigation();

} // namespace velmo
