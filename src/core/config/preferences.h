#pragma once

#include <QCoroTask>
#include <QSettings>

#include <memory>
#include <optional>

namespace velmo {

// The machine-local preferences: only "theme" (true = dark).
class Preferences {
public:
    // Opens the preferences file (the application's default QSettings location
    // unless a file is given) and waits until it is loaded.
    static QCoro::Task<std::shared_ptr<Preferences>> open(QString filePath = {});

    std::optional<bool> theme() const;
    void setTheme(bool dark);

private:
    explicit Preferences(std::unique_ptr<QSettings> settings);
    std::unique_ptr<QSettings> m_settings;
};

} // namespace velmo
