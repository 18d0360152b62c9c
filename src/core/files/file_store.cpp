/*
 * Turns upload reports into signals and an awaitable result, and supplies the default for stores
 * whose addresses never expire.
 */
#include "files/file_store.h"

#include "values/platform_error.h"

#include <QCoroSignal>

namespace velmo {

QCoro::Task<> FileUpload::done()
{
    // An upload that is already over will not emit finished() again, so waiting for it would never
    // end.
    if (!isFinished())
        co_await qCoro(this, &FileUpload::finished);
    if (m_last.state == UploadProgress::State::Error)
        throw PlatformError(m_errorKind, m_error);
}

void FileUpload::report(const UploadProgress &progress)
{
    m_last = progress;
    Q_EMIT progressed(progress);
    if (progress.state != UploadProgress::State::Running)
        Q_EMIT finished();
}

void FileUpload::fail(const QString &error, PlatformError::Kind kind)
{
    m_error = error;
    m_errorKind = kind;
    // Keeps the last byte counts: a failure after 40 of 100 bytes still reports 40 of 100.
    UploadProgress p = m_last;
    p.state = UploadProgress::State::Error;
    report(p);
}

QCoro::Task<QUrl> FileStore::renewedUrl(QUrl refused)
{
    Q_UNUSED(refused);
    co_return QUrl();
}

} // namespace velmo
