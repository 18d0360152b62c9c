#pragma once

// The example encodings of RFC 8949 Appendix A, and documents damaged from them
// in the ways a reader of outside bytes must refuse without trusting what the
// bytes say about themselves: cut short anywhere, and with a length or count
// that declares more than the bytes left, wherever a reader meets it (a value,
// a key, a date-time's text, a chunk, after a list's first item, behind a tag).

#include <QByteArray>
#include <QList>

#include <array>

namespace velmo::test {

inline const char *const kRfc8949Examples[] = {
    "00", "01", "0a", "17", "1818", "1819", "1864", "1903e8", "1a000f4240", "1b000000e8d4a51000",
    "1bffffffffffffffff", "c249010000000000000000", "3bffffffffffffffff", "c349010000000000000000", "20", "29",
    "3863", "3903e7", "f90000", "f98000", "f93c00", "fb3ff199999999999a", "f93e00", "f97bff", "fa47c35000",
    "fa7f7fffff", "fb7e37e43c8800759c", "f90001", "f90400", "f9c400", "fbc010666666666666", "f97c00", "f97e00",
    "f9fc00", "fa7f800000", "fa7fc00000", "faff800000", "fb7ff0000000000000", "fb7ff8000000000000",
    "fbfff0000000000000", "f4", "f5", "f6", "f7", "f0", "f8ff", "c074323031332d30332d32315432303a30343a30305a",
    "c11a514b67b0", "c1fb41d452d9ec200000", "d74401020304", "d818456449455446",
    "d82076687474703a2f2f7777772e6578616d706c652e636f6d", "40", "4401020304", "60", "6161", "6449455446", "62225c",
    "62c3bc", "63e6b0b4", "64f0908591", "80", "83010203", "8301820203820405",
    "98190102030405060708090a0b0c0d0e0f101112131415161718181819", "a0", "a201020304", "a26161016162820203",
    "826161a161626163", "a56161614161626142616361436164614461656145", "5f42010243030405ff",
    "7f657374726561646d696e67ff", "9fff", "9f018202039f0405ffff", "9f01820203820405ff", "83018202039f0405ff",
    "83019f0203ff820405", "9f0102030405060708090a0b0c0d0e0f101112131415161718181819ff", "bf61610161629f0203ffff",
    "826161bf61626163ff", "bf6346756ef563416d7421ff",
};

// The head of a CBOR item of the major type with an 8-byte argument.
inline QByteArray longHead(int major, quint64 argument)
{
    QByteArray out(1, char(major << 5 | 27));
    for (int shift = 56; shift >= 0; shift -= 8)
        out.append(char((argument >> shift) & 0xff));
    return out;
}

// {"v": value}
inline QByteArray documentOf(const QByteArray &value)
{
    return QByteArray::fromHex("a16176") + value;
}

// Every example as a document, cut short at each byte, and with heads declaring
// 2^62, 2^63 or 2^64 - 1 bytes or items (text, byte string, list, map) put where
// a reader meets them. Not one of them is a document.
inline QList<QByteArray> damagedDocuments()
{
    constexpr std::array<quint64, 3> kDeclared = {quint64(1) << 62, quint64(1) << 63, ~quint64(0)};
    constexpr std::array<int, 4> kMajors = {2, 3, 4, 5};
    QList<QByteArray> out;
    for (const char *hex : kRfc8949Examples) {
        const QByteArray example = QByteArray::fromHex(hex);
        const QByteArray whole = documentOf(example);
        for (qsizetype cut = 0; cut < whole.size(); ++cut)
            out.append(whole.left(cut));
        for (quint64 declared : kDeclared) {
            const QByteArray text = longHead(3, declared);
            out.append(QByteArray::fromHex("a1") + text + example);               // a key
            out.append(documentOf(QByteArray::fromHex("c0") + text + example));   // a date-time's text
            out.append(documentOf(QByteArray::fromHex("7f") + text + example));   // a chunk of a text
            out.append(documentOf(longHead(4, declared) + example + QByteArray(1, '\xff'))); // a break too soon
            for (int major : kMajors) {
                const QByteArray head = longHead(major, declared);
                out.append(documentOf(head + example));                                 // a value
                out.append(documentOf(QByteArray::fromHex("82") + example + head));     // after an item
                out.append(documentOf(QByteArray::fromHex("d9d9f7") + head + example)); // behind a tag
            }
        }
    }
    return out;
}

} // namespace velmo::test
