#pragma once

#include "models/asset.h"

#include <QString>

namespace velmo {

// The two kinds of asset, as stored under "type".
inline const QString kLinkAssetType = QStringLiteral("linkAssetType");
inline const QString kFileAssetType = QStringLiteral("fileAssetType");

// Links are "linkAssetType"; anything else is a stored file.
inline bool isLinkAsset(const Asset &asset)
{
    return asset.type.value_or(QString()) == kLinkAssetType;
}

} // namespace velmo
