#pragma once

#include <QString>
#include <QUrl>

#include <optional>

namespace velmo {

// A link address as typed into an asset dialog, made ready to store: trimmed,
// with "https://" put in front unless the text already holds it somewhere.
QString linkAddressFromInput(const QString &typed);

// Whether the text is an absolute address: it parses strictly, has a scheme and,
// where it names a host ("scheme://host"), a host and no empty port.
bool isAbsoluteAddress(const QString &text);

// What a click on an asset may hand to the system: web and mail addresses
// (http, https, mailto), and file:// addresses of files that really lie inside
// filesRoot (symbolic links and ".." resolved). Anything else gives nothing.
std::optional<QUrl> openableAssetAddress(const QString &path, const QString &filesRoot);

} // namespace velmo
