/*
 * Loads an INI settings object on a worker thread, hands it to the thread that asked, and reads
 * and writes a theme flag through it. Callers go through open(), since the constructor is private
 * and expects a QSettings that is already loaded; theme() and setTheme() then use that one object
 * directly.
 */
#include "config/preferences.h"

#include <QCoreApplication>
#include <QCoroFuture>
#include <QDir>
#include <QStandardPaths>
#include <QThread>
#include <QtConcurrent/QtConcurrentRun>

namespace velmo {

namespace {
const QString kTheme = QStringLiteral("theme");
} // namespace

Preferences::Preferences(std::unique_ptr<QSettings> settings) : m_settings(std::move(settings)) { }

QString Preferences::defaultPath()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation))
        .filePath(QStringLiteral("preferences.ini"));
}

QCoro::Task<std::shared_ptr<Preferences>> Preferences::open(QString filePath)
{
    const QString path = filePath.isEmpty() ? defaultPath() : filePath;
    QThread *const home = QThread::currentThread();
    // QSettings reads its file on first access: do that on a worker, then hand the
    // object to this thread, where it is used from now on.
    QFuture<QSettings *> loading = QtConcurrent::run([path, home] {
        auto *settings = new QSettings(path, QSettings::IniFormat);
        settings->contains(kTheme);
        // An object can only be pushed away by the thread it lives in, so the worker that created
        // it makes this call. The target thread was noted before the worker started.
        settings->moveToThread(home);
        return settings;
    });
    QSettings *const loaded = co_await loading;
    co_return std::shared_ptr<Preferences>(new Preferences(std::unique_ptr<QSettings>(loaded)));
}

std::optional<bool> Preferences::theme() const
{
    const QVariant value = m_settings->value(kTheme);
    // A value read from the INI file arrives as text, while one set in this session can still be a
    // bool. "TRUE" gives true, "yes" gives nothing.
    if (value.typeId() == QMetaType::Bool)
        return value.toBool();
    const QString text = value.toString().trimmed().toLower();
    if (text == QLatin1String("true") || text == QLatin1String("1"))
        return true;
    if (text == QLatin1String("false") || text == QLatin1String("0"))
        return false;
    return std::nullopt;
}

void Preferences::setTheme(bool dark)
{
    m_settings->setValue(kTheme, dark);
    m_settings->sync();
}

} // namespace velmo
