#pragma once

#include <QString>

namespace velmo {

// downloadFile: opens a stored file. A file whose address path ends in "jpg",
// "jpeg" or "png" (any case) opens in the photo view; anything else goes to the
// system's handler for the address, when it has one (an address of the file
// store at its current address: kept ones expire). Nothing is shown either way.
// Returns true when the photo view was chosen.
bool downloadFile(const QString &urlDownload, const QString &filename);

// Whether downloadFile shows this address in the photo view.
bool isImageAddress(const QString &urlDownload);

} // namespace velmo
