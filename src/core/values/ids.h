#pragma once

#include <QString>

namespace velmo {

// 20 characters from [A-Za-z0-9], drawn from a cryptographic random source.
QString generateId();
// Random bytes from the same source, as lowercase hex (for tokens, state, salts).
QString randomHex(int bytes);

} // namespace velmo
