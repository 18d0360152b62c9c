#pragma once

#include <QString>

#include <optional>

namespace velmo::server {

// An e-mail address as accounts keep it: the text as the person wrote it
// (trimmed, in Unicode compatibility form NFKC) and the key that finds the
// account (that text case-folded). Fullwidth, decomposed and differently
// cased spellings of one address share one key; an ASCII address's key is
// its lower-case form.
struct EmailAddress {
    QString text;
    QString key;
};

// The address, or nullopt when it is not one this server accepts: not of the
// form local@domain.tld, longer than 254 characters, holding control or format
// characters (bidirectional overrides, zero-width joiners), private-use or
// unassigned code points, or letters of more than one script (Latin mixed
// with Cyrillic or Greek look-alikes). Han may go with the Japanese kana,
// Hangul or Bopomofo and with Latin, as those languages write.
std::optional<EmailAddress> parseEmailAddress(const QString &input);

} // namespace velmo::server
