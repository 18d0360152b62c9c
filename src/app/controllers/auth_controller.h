#pragma once

#include "auth/auth_client.h"
#include "state/controller.h"
#include "state/rx.h"

#include <QCoroTask>

#include <memory>

namespace velmo {

class AuthController : public Controller, public std::enable_shared_from_this<AuthController> {
    Q_OBJECT
public:
    AuthController();

    // The registered instance, looked up once and kept.
    static std::shared_ptr<AuthController> instance();

    // Follows the authentication client's sign-in state; every change runs the redirect.
    Rx<AuthState> _user;
    // true: the next redirect happens at once; false: it waits 2 seconds.
    bool signedIn = false;
    Rx<bool> isDarkMode{false};
    // 1 = the login box's password is hidden, 2 = shown.
    Rx<int> passwordVisibility{1};

    // ----- sign-in operations -----
};

} // namespace velmo
