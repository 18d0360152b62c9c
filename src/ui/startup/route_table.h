#pragma once

namespace velmo {

class Navigator;

// Registers the factory of every screen with the navigator.
void registerRoutes(Navigator &navigator);

} // namespace velmo
