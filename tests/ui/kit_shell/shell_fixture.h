/*
 * Builds a fresh main window for each test and gives access to the navigator and the overlay host,
 * two singletons that outlive the window. SetUp registers the routes first, then creates the
 * window but leaves it hidden, so a test that needs clicks, focus or visibility calls showWindow
 * itself. TearDown destroys the window and then flushes, so deletions it has put off do not leak
 * into the next test.
 */
#pragma once

#include "shell/main_window.h"
#include "shell/navigator.h"
#include "shell/overlay_host.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

namespace velmo::test {

// A main window with three plain screens "a", "b" and "c", each a button named
// after its route, shown at its minimum size.
class ShellFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const QString &route : {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}) {
            // The route is captured by value because the factory runs at push time, long after the
            // loop variable is gone. A "suffix" argument is appended to the text, so "b" with "!"
            // reads "b!"; without one the text is the bare route.
            Navigator::instance().registerRoute(route, [route](const QVariantMap &args) -> QWidget * {
                auto *page = new QWidget;
                page->setAutoFillBackground(true);
                auto *layout = new QVBoxLayout(page);
                auto *button = new QPushButton(route + args.value(QStringLiteral("suffix")).toString());
                button->setObjectName(QStringLiteral("button"));
                layout->addWidget(button);
                return page;
            });
        }
        window = std::make_unique<MainWindow>();
        window->setMinimumSize(MainWindow::kMinimumSize);
        window->resize(MainWindow::kMinimumSize);
    }
    void TearDown() override
    {
        window.reset();
        flushDeletes();
    }

    void showWindow()
    {
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }

    static void flushDeletes()
    {
        // processEvents alone does not deliver deferred deletes posted at this loop level, so they
        // are sent explicitly; the null receiver means those of all objects.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }

    static QWidget *dialog(const QString &title, QSize size = {400, 300})
    {
        // Has no parent, so the caller owns it until it is handed on.
        auto *d = new QWidget;
        d->setWindowTitle(title);
        d->setFixedSize(size);
        auto *layout = new QVBoxLayout(d);
        auto *field = new QPushButton(title);
        field->setObjectName(QStringLiteral("dialogButton"));
        layout->addWidget(field);
        return d;
    }

    // A click at a point of the window, routed by the window like a real one.
    void clickWindowAt(QPoint pos)
    {
        // windowHandle() is null until the native window exists, so showWindow comes first.
        QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, pos);
    }

    Navigator &nav = Navigator::instance();
    OverlayHost &overlays = OverlayHost::instance();
    std::unique_ptr<MainWindow> window;
};

} // namespace velmo::test
