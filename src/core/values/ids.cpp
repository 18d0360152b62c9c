/*
 * Draws ids and hex strings from libsodium, which is initialised before the first draw.
 */
#include "values/ids.h"

#include <sodium.h>

namespace velmo {

namespace {
void ensureSodium()
{
    // A static local runs its initialiser once, even when several threads arrive together.
    static const bool ready = sodium_init() >= 0;
    Q_UNUSED(ready);
}
} // namespace

QString generateId()
{
    ensureSodium();
    static constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QString id;
    id.reserve(20);
    // 62 is the alphabet's length without its terminating zero.
    for (int i = 0; i < 20; ++i)
        id.append(QLatin1Char(alphabet[randombytes_uniform(62)]));
    return id;
}

// Each byte becomes two digits: 16 bytes give 32 characters.
QString randomHex(int bytes)
{
    ensureSodium();
    QByteArray buf(bytes, Qt::Uninitialized);
    randombytes_buf(buf.data(), static_cast<size_t>(buf.size()));
    return QString::fromLatin1(buf.toHex());
}

} // namespace velmo
