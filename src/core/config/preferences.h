#pragma once

#include <QCoroTask>
#include <QSettings>

#include <memory>
#include <optional>

namespace velmo {

// The machine-local preferences, an INI file: only "theme" (true = dark).
class Preferences {
public:
    // Opens the preferences file (defaultPath() unless a file is given) and waits
    // until it is loaded. The file is read off the calling thread.
    static QCoro::Task<std::shared_ptr<Preferences>> open(QString filePath = {});
    // "preferences.ini" in the application's XDG config location.
    static QString defaultPath();

    // Nothing when no theme was stored or the stored value is not a bool.
    std::optional<bool> theme() const;
    // Stores the choice and writes the file at once.
    void setTheme(bool dark);

    QString filePath() const { return m_settings->fileName(); }

private:
    explicit Preferences(std::unique_ptr<QSettings> settings);
    std::unique_ptr<QSettings> m_settings;
};

} // namespace velmo
