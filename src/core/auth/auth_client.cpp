/*
 * Feeds an observer the sign-in state, reading currentUser() at each delivery, so a change made
 * before the first one is already included.
 */
#include "auth/auth_client.h"

#include <QPointer>
#include <QTimer>

namespace velmo {

void AuthClient::watchAuthState(QObject *context, std::function<void(const AuthState &)> observer)
{
    QPointer<QObject> guard(context);
    QTimer::singleShot(0, context, [this, guard, observer] {
        if (guard)
            observer(currentUser());
    });
    connect(this, &AuthClient::authStateChanged, context, [this, observer] { observer(currentUser()); });
}

} // namespace velmo
