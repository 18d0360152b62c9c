/*
 * Constructs the QApplication from the command line and returns 0.
 */
#include "app/startup.h"

#include <QApplication>

namespace velmo {

int runVelmo(int argc, char **argv)
{
    QApplication app(argc, argv);
    return 0;
}

} // namespace velmo
