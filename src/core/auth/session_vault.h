#pragma once

#include <QCoroTask>
#include <QString>

namespace velmo {

// Where the team server's session token is kept between runs: the system
// keychain (QtKeychain: the Secret Service, KWallet, ...), one entry per key
// (the server's address and the data directory). Never a plain file, never a log. Where no keychain service runs,
// nothing is kept and the session lasts for the run; isAvailable() then turns
// false after the first attempt.
class SessionVault {
public:
    // key: what the entry is stored under.
    explicit SessionVault(QString key);

    // The kept token, or an empty string.
    QCoro::Task<QString> load();
    // True when the token is kept for the next run.
    QCoro::Task<bool> save(QString token);
    QCoro::Task<> clear();

    bool isAvailable() const { return m_available; }

    static inline const QString kService = QStringLiteral("Velmo team server");

private:
    QString m_key;
    bool m_available = true;
};

} // namespace velmo
