#pragma once

#include "services/snack_bars.h"

#include <QObject>
#include <QString>

#include <memory>

namespace velmo {

// Shows the snack bars that controllers and validators ask for on the window's
// overlay host, and tells listeners about each error or success shown.
class SnackBarPresenter : public QObject, public SnackBars {
    Q_OBJECT
public:
    struct Shown {
        bool success = false;
        QString title;
        QString message;
    };

    // The program's presenter, registered as the SnackBars service by start-up and by tests.
    static std::shared_ptr<SnackBarPresenter> shared();

    void showError(const QString &message) override;
    void showSuccess(const QString &message) override;
    void showWarning(const QString &message) override;

    // The last error or success shown.
    Shown last() const { return m_last; }

Q_SIGNALS:
    void shown(bool success, const QString &title, const QString &message);

private:
    void showOutcome(bool success, const QString &message);

    Shown m_last;
};

} // namespace velmo
