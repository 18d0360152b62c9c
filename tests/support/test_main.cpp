#include <gtest/gtest.h>

#include "kit/resources.h"
#include "startup/desktop_services.h"

#include <QApplication>

#include <cstring>
#include <memory>

int main(int argc, char **argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    bool listing = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--gtest_list_tests", 18) == 0)
            listing = true;
    }
    // Listing the tests needs no application (CTest lists them at build time).
    std::unique_ptr<QApplication> app;
    if (!listing) {
        qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen")
                                                                         : qgetenv("QT_QPA_PLATFORM"));
        app = std::make_unique<QApplication>(argc, argv);
        velmo::initResources();
        velmo::registerDesktopServices(nullptr);
    }
    const int result = RUN_ALL_TESTS();
    // Objects the tests left to deleteLater() go now, as when a program's event loop ends.
    if (app)
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return result;
}
