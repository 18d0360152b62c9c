#pragma once

#include "auth/credentials.h"

#include <QString>
#include <QUrl>

#include <chrono>
#include <semaphore>

namespace velmo::server {

// Asks Google about an access token a desktop hands in, and lets through only
// a token issued to this server's own client id, unexpired, for an e-mail
// address Google has verified:
//  1. the token-info endpoint says whom the token was issued to (aud, azp),
//     how long it lasts (expires_in), for which person (sub) and e-mail
//     (email, email_verified);
//  2. the user-info endpoint gives that person's name and picture (its sub
//     must be the same). A picture address other than http(s) is dropped.
// Each call has a deadline; only a few checks run at once, the others are
// answered 503 at once rather than queued behind a slow provider.
class GoogleTokenCheck {
public:
    struct Settings {
        QUrl tokenInfoUrl;
        QUrl userInfoUrl;
        QString clientId; // empty: Google sign-in is off
        std::chrono::seconds timeout{5};
        int maxConcurrent = 4;
    };

    explicit GoogleTokenCheck(Settings settings);

    // The person behind the token. Throws ApiError: 401 provider-rejected for a
    // token that does not pass (the only failure that counts as a guess), 403 when
    // Google sign-in is off, 502 or 504 when Google cannot be asked, 503 when too
    // many checks run already.
    ProviderProfile check(const QString &accessToken);

private:
    struct Answer {
        int status = 0;
        QByteArray body;
    };
    Answer fetch(const QUrl &url, const QString &bearer);

    const Settings m_settings;
    std::counting_semaphore<> m_slots;
};

} // namespace velmo::server
