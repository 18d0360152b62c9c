#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>

namespace velmo {

class AuthClient;
class Navigator;

// Tells the person, once per run, that their sign-in lasts only until the
// program closes because no system keychain can keep it: on the sign-in screen
// when the keychain was found missing at the start, else as soon as a sign-in
// could not be kept. An orange snack bar, like the sign-in forms' notices.
class SessionNotKeptNotice : public QObject {
    Q_OBJECT
public:
    static inline const QString kTitle = QStringLiteral("Sign in again next time");
    static inline const QString kMessage =
        QStringLiteral("No system keychain could keep your sign-in, so it lasts only until Velmo closes.");
    static constexpr int kDurationMs = 8000;

    SessionNotKeptNotice(std::shared_ptr<AuthClient> auth, Navigator &navigator, QObject *parent = nullptr);

    // Whether the notice has been shown in this run.
    bool told() const { return m_told; }

private:
    void tell();

    std::shared_ptr<AuthClient> m_auth;
    bool m_told = false;
};

} // namespace velmo
