#pragma once

#include "values/cbor_codec.h"

#include <QByteArrayView>
#include <QVarLengthArray>
#include <QVariant>

#include <optional>
#include <string_view>

namespace velmo::cbor {

// Reads a stored document's entries straight from its bytes, without building
// the document's QVariantMap: a typed reader takes the keys it knows and turns
// only their values into fields.
//
// Only the plain form that encode() writes is read here: one map of definite
// length whose keys are texts, with definite-length texts (valid UTF-8), byte
// strings, lists and maps inside, at most kMaxPlainDepth deep, and nothing after
// the map. Anything else (damaged bytes, indefinite lengths, keys that are not
// texts, CBOR written by others) makes isPlain() false, and the caller reads the
// document with decode() instead, which knows every form: the two ways always
// agree on what a document holds.
//
//   DocumentView view(bytes);
//   while (view.next()) {
//       if (view.key() == "taskTitle") title = view.text().value_or(QString());
//   }
//   if (!view.isPlain()) ... decode(bytes) ...
//
// A value read before the end may come from a document that turns out not to be
// plain further on: check isPlain() after the last next().
class DocumentView {
public:
    static constexpr int kMaxPlainDepth = 64;

    explicit DocumentView(QByteArrayView bytes);

    // Moves to the next entry; false at the end of the map or at the first byte
    // that is not of the plain form.
    bool next();
    // False once anything was found that is not of the plain form; after next()
    // has returned false, true only when every byte was read.
    bool isPlain() const { return m_plain; }
    // The number of entries the map says it holds (damaged bytes may say more
    // than they hold: nothing is sized by it).
    quint64 size() const { return m_size; }

    // The current entry's key (UTF-8) and its encoded value: empty when there is
    // none (before the first next(), after the last, after damage).
    std::string_view key() const { return m_key; }
    QByteArrayView encodedValue() const { return m_bytes.sliced(m_valueStart, m_valueEnd - m_valueStart); }
    // The encoded key and value together, as stored.
    QByteArrayView encodedEntry() const { return m_bytes.sliced(m_entryStart, m_valueEnd - m_entryStart); }

    // The value when it is a text, which decode() reads as a QString (shared
    // through the cache when one is given); nothing for any other type.
    std::optional<QString> text(TextCache *cache = nullptr) const;
    // The value's UTF-8 bytes when it is a text; nothing for any other type.
    std::optional<std::string_view> textBytes() const;
    // The value when it is a timestamp in the form encode() writes (a date-time
    // text of exactly "yyyy-MM-ddTHH:mm:ss.zzzZ"), as milliseconds since the epoch;
    // nothing for any other value, which toVariant() reads.
    std::optional<qint64> timestampMs() const;
    // The value when it is an integer that decode() reads as qint64.
    std::optional<qint64> integer() const;
    // True when the value is null.
    bool isNull() const;
    // The value exactly as decode() reads it.
    QVariant toVariant(TextCache *cache = nullptr) const;
    // The encoded items of the value when it is a list, each readable on its own
    // (a map item by a DocumentView of its own); nothing for any other type.
    using Items = QVarLengthArray<QByteArrayView, 8>;
    std::optional<Items> listItems() const;
    // Whether an encoded item is a map.
    static bool isMap(QByteArrayView encoded);

    // The encoded head of a map of n entries (as encode() writes it).
    static QByteArray mapHead(quint64 n);
    // The encoded form of a text, as encode() writes a key.
    static QByteArray encodedText(const QString &text);

private:
    bool fail();
    bool head(qsizetype &at, int &major, quint64 &argument, int &info) const;
    // The head of the current entry's value; at moves past it. False when there is none.
    bool valueHead(qsizetype &at, int &major, quint64 &argument) const;
    bool skipItem(qsizetype &at, int depth) const;
    bool readPlain(qsizetype &at, TextCache *cache, QVariant &out) const;

    QByteArrayView m_bytes;
    qsizetype m_pos = 0;
    quint64 m_size = 0;
    quint64 m_read = 0;
    bool m_plain = true;
    std::string_view m_key;
    qsizetype m_entryStart = 0;
    qsizetype m_valueStart = 0;
    qsizetype m_valueEnd = 0;
};

// Strict UTF-8 (no overlong forms, no surrogates, nothing above U+10FFFF).
bool isValidUtf8(std::string_view text);

} // namespace velmo::cbor
