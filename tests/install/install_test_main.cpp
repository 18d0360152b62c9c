#include <gtest/gtest.h>

#include <QCoreApplication>

// These tests start programs and wait for them; they need an event dispatcher,
// not a display.
int main(int argc, char **argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    QCoreApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
