#pragma once

#include <QObject>
#include <QString>

namespace velmo {

// Controllers report success and failure here; the window's snack-bar host
// shows them, and tests can listen.
class SnackBarBus : public QObject {
    Q_OBJECT
public:
    static SnackBarBus &instance();

    struct Shown {
        bool success = false;
        QString title;
        QString message;
    };
    // The last snack bar asked for (tests).
    Shown last() const { return m_last; }

    void show(bool success, const QString &message);

Q_SIGNALS:
    void shown(bool success, const QString &title, const QString &message);

private:
    Shown m_last;
};

// "Error" over the message, on 0xFFF44336.
void getErrorSnackBar(const QString &message);
// "Success" over the message, on 0xFF4CAF50.
void getSuccessSnackBar(const QString &message);

inline const QString kSomethingWentWrong = QStringLiteral("Something went wrong, Please try again");

} // namespace velmo
