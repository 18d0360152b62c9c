#pragma once

#include <QObject>
#include <QString>

#include <memory>

namespace velmo {

class AuthClient;
class Navigator;

// What the person is told about their session:
// - on the sign-in screen, once, why the session kept from the last run could
//   not be restored (it had ended, or the server could not be reached): the
//   usual error snack bar;
// - whenever the server ends the session while signed in, that it has ended;
// - once per run, that a sign-in lasts only until the program closes because
//   no system keychain can keep it: on the sign-in screen when the keychain was
//   found missing at the start, else as soon as a sign-in could not be kept (an
//   orange snack bar, like the sign-in forms' notices).
class SessionNotices : public QObject {
    Q_OBJECT
public:
    static inline const QString kNotKeptTitle = QStringLiteral("Sign in again next time");
    static inline const QString kNotKeptMessage =
        QStringLiteral("No system keychain could keep your sign-in, so it lasts only until Velmo closes.");
    static constexpr int kNotKeptDurationMs = 8000;

    SessionNotices(std::shared_ptr<AuthClient> auth, Navigator &navigator, QObject *parent = nullptr);

    // Whether the keychain notice has been shown in this run.
    bool toldNotKept() const { return m_toldNotKept; }

private:
    void onSignInScreen();
    void tellNotKept();

    std::shared_ptr<AuthClient> m_auth;
    bool m_toldRestoreProblem = false;
    bool m_toldNotKept = false;
};

} // namespace velmo
