#include "startup/startup.h"

int main(int argc, char **argv)
{
    return velmo::runVelmo(argc, argv);
}
