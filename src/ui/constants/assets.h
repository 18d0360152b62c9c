/*
 * Builds the resource paths of the pictures and names the ones used by the screens, so that a
 * moved folder needs a change in one place.
 */
#pragma once

#include <QString>

namespace velmo::assets {

// Resource paths of the design pictures (assets/assets.qrc).
inline QString svg(const QString &name)
{
    // The extension is added here, so names come without it: "home_icon" gives
    // ":/assets/svgs/home_icon.svg".
    return QStringLiteral(":/assets/svgs/") + name + QStringLiteral(".svg");
}
inline QString image(const QString &fileName)
{
    // Unlike svg(), this expects the extension in fileName, since no suffix is appended.
    return QStringLiteral(":/assets/images/") + fileName;
}

// Being inline, each path is one string shared by all sources that include this header.
inline const QString velmoLogo = svg(QStringLiteral("velmo_logo"));
inline const QString logoMini = image(QStringLiteral("logoMini.png"));
inline const QString homeIcon = svg(QStringLiteral("home_icon"));
inline const QString lastProjectIcon = svg(QStringLiteral("Group 13"));
inline const QString lastTimelineIcon = svg(QStringLiteral("Group 12"));
inline const QString commentIcon = svg(QStringLiteral("comment_icon"));
inline const QString searchIcon = svg(QStringLiteral("search_icon"));
inline const QString loginWatermark = svg(QStringLiteral("A"));
inline const QString googleIcon = svg(QStringLiteral("google-icon"));

} // namespace velmo::assets
