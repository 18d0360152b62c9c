/*
 * Listens to the auth client and the navigator, and lets both lead to tell(), which shows the
 * notice at most once per object.
 */
#include "auth/session_not_kept_notice.h"

#include "auth/auth_client.h"
#include "constants/colors.h"
#include "kit/snack_bar_view.h"
#include "services/navigation.h"
#include "shell/navigator.h"
#include "shell/overlay_host.h"

namespace velmo {

SessionNotKeptNotice::SessionNotKeptNotice(std::shared_ptr<AuthClient> auth, Navigator &navigator, QObject *parent)
    : QObject(parent), m_auth(std::move(auth))
{
    connect(m_auth.get(), &AuthClient::sessionNotKept, this, &SessionNotKeptNotice::tell);
    connect(&navigator, &Navigator::currentChanged, this, [this](const QString &route) {
        // The client is asked on each arrival at the sign-in screen, not once at construction.
        if (route == routes::auth && !m_auth->keepsSessionAcrossRestarts())
            tell();
    });
}

void SessionNotKeptNotice::tell()
{
    if (m_told)
        return;
    // Set before showing, so a nested call returns early.
    m_told = true;
    OverlayHost::instance().showSnackBar(new SnackBarView(kTitle, kMessage, colors::orange), kDurationMs);
}

} // namespace velmo
