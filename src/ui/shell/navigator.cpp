/*
 * Keeps a list of route and page pairs beside the pages in a QStackedWidget, the last pair being
 * the screen on top. Each move builds or picks the page to show, takes a picture of the old one,
 * updates the list and OverlayHost's layers, makes the page current, which starts the fade, and
 * only then disposes of pages that leave and emits currentChanged. A stack has to be attached and
 * the route registered before push() or replaceAll() can open anything.
 */
#include "shell/navigator.h"

#include "shell/fade_curtain.h"
#include "shell/overlay_host.h"

#include <QStackedWidget>

namespace velmo {

namespace {
constexpr int kFadeMs = 300;
}

Navigator &Navigator::instance()
{
    static Navigator navigator;
    return navigator;
}

std::shared_ptr<Navigation> Navigator::asService()
{
    // The aliasing constructor with an empty owner gives a pointer without a reference count, so
    // dropping the last copy never deletes the static instance.
    return std::shared_ptr<Navigation>(std::shared_ptr<Navigation>(), &instance());
}

void Navigator::registerRoute(const QString &name, Factory factory)
{
    m_factories.insert(name, std::move(factory));
}

bool Navigator::hasRoute(const QString &name) const
{
    return m_factories.contains(name);
}

QStackedWidget *Navigator::stack() const
{
    return m_stack;
}

void Navigator::attach(QStackedWidget *stack)
{
    if (m_stack == stack)
        return;
    const QList<Entry> old = m_entries;
    m_entries.clear();
    // Runs while m_stack still names the old stack, because dispose() takes each page out of it.
    for (const Entry &e : old)
        dispose(e.page);
    delete m_curtain.data();
    m_stack = stack;
}

QWidget *Navigator::build(const QString &route, const QVariantMap &args)
{
    if (!m_stack) {
        qWarning("Navigator: no screen stack to show \"%s\" in", qUtf8Printable(route));
        return nullptr;
    }
    const auto it = m_factories.constFind(route);
    if (it == m_factories.constEnd()) {
        qWarning("Navigator: no screen is registered for \"%s\"", qUtf8Printable(route));
        return nullptr;
    }
    QWidget *page = (*it)(args);
    if (!page) {
        qWarning("Navigator: the screen of \"%s\" could not be built", qUtf8Printable(route));
        return nullptr;
    }
    if (page->objectName().isEmpty())
        page->setObjectName(route);
    return page;
}

void Navigator::push(const QString &route, const QVariantMap &args)
{
    // Built before anything else changes, so a route that fails leaves screens, overlays and fade
    // as they were.
    QWidget *page = build(route, args);
    if (!page)
        return;
    prune();
    // The first screen uses the layer OverlayHost starts with; a push over an existing screen adds
    // one. The picture must be taken before the new page is current.
    if (!m_entries.isEmpty()) {
        OverlayHost::instance().suspendLayer();
        startFade();
    }
    m_entries.append(Entry{route, page});
    m_stack->addWidget(page);
    show(page);
    Q_EMIT currentChanged(route);
}

bool Navigator::back()
{
    if (OverlayHost::instance().closeTopOverlay())
        return true;
    prune();
    if (m_entries.size() <= 1)
        return false;
    startFade();
    const Entry top = m_entries.takeLast();
    OverlayHost::instance().dropLayer();
    // The page below is made current before the old one is removed, so the stack never picks a
    // replacement by itself.
    show(m_entries.last().page);
    dispose(top.page);
    Q_EMIT currentChanged(m_entries.last().route);
    return true;
}

void Navigator::replaceAll(const QString &route, const QVariantMap &args)
{
    QWidget *page = build(route, args);
    if (!page)
        return;
    prune();
    if (!m_entries.isEmpty())
        startFade();
    OverlayHost::instance().clear();
    const QList<Entry> old = m_entries;
    m_entries = {Entry{route, page}};
    m_stack->addWidget(page);
    show(page);
    for (const Entry &e : old)
        dispose(e.page);
    Q_EMIT currentChanged(route);
}

bool Navigator::shows(const QString &route) const
{
    for (const Entry &entry : m_entries) {
        if (entry.page && entry.route == route)
            return true;
    }
    return false;
}

QString Navigator::currentRoute() const
{
    // Pages deleted elsewhere leave null entries until the next prune(), so the const readers skip
    // them.
    for (auto it = m_entries.crbegin(); it != m_entries.crend(); ++it) {
        if (it->page)
            return it->route;
    }
    return {};
}

QWidget *Navigator::currentPage() const
{
    for (auto it = m_entries.crbegin(); it != m_entries.crend(); ++it) {
        if (it->page)
            return it->page;
    }
    return nullptr;
}

int Navigator::depth() const
{
    int n = 0;
    for (const Entry &e : m_entries) {
        if (e.page)
            ++n;
    }
    return n;
}

bool Navigator::isFading() const
{
    return !m_curtain.isNull();
}

void Navigator::prune()
{
    m_entries.removeIf([](const Entry &e) { return e.page.isNull(); });
}

void Navigator::startFade()
{
    // A fade still running is cut short, so there is one curtain at most.
    delete m_curtain.data();
    if (!m_stack || !m_stack->isVisible() || !m_stack->currentWidget())
        return;
    m_curtain = new FadeCurtain(m_stack, m_stack->grab(), kFadeMs);
}

void Navigator::show(QWidget *page)
{
    m_stack->setCurrentWidget(page);
    if (m_curtain)
        m_curtain->start();
}

void Navigator::dispose(QWidget *page)
{
    if (!page)
        return;
    // removeWidget() leaves the page a child of the stack, so it still has to be deleted here.
    if (m_stack)
        m_stack->removeWidget(page);
    page->hide();
    page->deleteLater();
}

} // namespace velmo
