#pragma once

namespace velmo {

// Registers the pictures (":/assets/...") and fonts (":/fonts/...") compiled
// into velmo_ui. The library is static, so its resources are not registered
// on their own; call this once after creating the application. Safe to call again.
void initResources();

} // namespace velmo
