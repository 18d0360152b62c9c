#pragma once

namespace velmo {

// The start-up sequence: open the preferences, the store, the file store, the
// image cache and the authentication client, each awaited in turn; register the
// AuthController; start the root and shape the window. Returns the exit code.
int runVelmo(int argc, char **argv);

} // namespace velmo
