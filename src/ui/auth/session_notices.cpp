/*
 * Turns signals from the auth client and the navigator into snack bars. Two flags, kept as long as
 * this object lives, limit the restore problem and the keychain notice to one showing each.
 */
#include "auth/session_notices.h"

#include "auth/auth_client.h"
#include "constants/colors.h"
#include "kit/snack_bar_view.h"
#include "services/navigation.h"
#include "services/snack_bars.h"
#include "shell/navigator.h"
#include "shell/overlay_host.h"

namespace velmo {

SessionNotices::SessionNotices(std::shared_ptr<AuthClient> auth, Navigator &navigator, QObject *parent)
    : QObject(parent), m_auth(std::move(auth))
{
    connect(m_auth.get(), &AuthClient::sessionNotKept, this, &SessionNotices::tellNotKept);
    // No flag guards this one: each ended session is reported with its own reason.
    connect(m_auth.get(), &AuthClient::sessionEnded, this, [](const QString &reason) { showErrorSnackBar(reason); });
    connect(&navigator, &Navigator::currentChanged, this, [this](const QString &route) {
        if (route == routes::auth)
            onSignInScreen();
    });
}

void SessionNotices::onSignInScreen()
{
    const QString problem = m_auth->restoreProblem();
    if (!problem.isEmpty() && !m_toldRestoreProblem) {
        m_toldRestoreProblem = true;
        showErrorSnackBar(problem);
        // Only one notice is shown per arrival: after a restore problem, the keychain notice waits
        // for a later arrival or for sessionNotKept.
        return;
    }
    if (!m_auth->keepsSessionAcrossRestarts())
        tellNotKept();
}

void SessionNotices::tellNotKept()
{
    if (m_toldNotKept)
        return;
    m_toldNotKept = true;
    OverlayHost::instance().showSnackBar(new SnackBarView(kNotKeptTitle, kNotKeptMessage, colors::orange),
                                         kNotKeptDurationMs);
}

} // namespace velmo
