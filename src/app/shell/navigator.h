#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantMap>

#include <functional>

class QStackedWidget;
class QWidget;

namespace velmo {

// Screens by route name, so that controllers can move between screens without
// knowing the screen classes. Pages register a factory for their route.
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

// The screen stack of the window: push, back, replace-all, with a 300 ms fade.
class Navigator : public QObject {
    Q_OBJECT
public:
    using Factory = std::function<QWidget *(const QVariantMap &args)>;

    static Navigator &instance();

    void registerRoute(const QString &name, Factory factory);
    // The widget that shows the stack (set by the main window).
    void attach(QStackedWidget *stack);

    void push(const QString &route, const QVariantMap &args = {});
    void back();
    void replaceAll(const QString &route, const QVariantMap &args = {});

    QString currentRoute() const;
    QWidget *currentPage() const;
    int depth() const;

Q_SIGNALS:
    void currentChanged(const QString &route);

private:
    struct Entry {
        QString route;
        QPointer<QWidget> page;
    };
    QWidget *build(const QString &route, const QVariantMap &args);
    void show(QWidget *page, bool animate);

    QHash<QString, Factory> m_factories;
    QPointer<QStackedWidget> m_stack;
    QList<Entry> m_entries;
};

} // namespace velmo
