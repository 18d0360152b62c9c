/*
 * Reads, writes and deletes one keychain entry through QtKeychain jobs. Each operation builds a
 * job, awaits it in runJob() and turns its error into a plain result; load() and save() also
 * record in m_available that the keychain failed, and nothing sets it back.
 */
#include "auth/session_vault.h"

#include <QCoroSignal>
#include <QPointer>

#include <qt6keychain/keychain.h>

namespace velmo {

namespace {

// Runs the job and waits for it; its error, or NoError.
QCoro::Task<QKeychain::Error> runJob(QKeychain::Job *job)
{
    // The callers own the job through a unique_ptr and load() reads its text afterwards, so it
    // must not delete itself on finishing.
    job->setAutoDelete(false);
    const QPointer<QKeychain::Job> guard(job);
    job->start();
    co_await qCoro(job, &QKeychain::Job::finished);
    const QKeychain::Error error = guard ? guard->error() : QKeychain::OtherError;
    co_return error;
}

// A missing entry is not listed: load() then returns an empty string and the vault still counts as
// available.
bool meansNoKeychain(QKeychain::Error error)
{
    return error == QKeychain::NoBackendAvailable || error == QKeychain::NotImplemented
        || error == QKeychain::OtherError || error == QKeychain::AccessDenied;
}

} // namespace

SessionVault::SessionVault(QString key) : m_key(std::move(key)) {}

QCoro::Task<QString> SessionVault::load()
{
    auto job = std::make_unique<QKeychain::ReadPasswordJob>(kService);
    job->setKey(m_key);
    const QKeychain::Error error = co_await runJob(job.get());
    if (meansNoKeychain(error))
        m_available = false;
    co_return error == QKeychain::NoError ? job->textData() : QString();
}

QCoro::Task<bool> SessionVault::save(QString token)
{
    auto job = std::make_unique<QKeychain::WritePasswordJob>(kService);
    job->setKey(m_key);
    job->setTextData(token);
    const QKeychain::Error error = co_await runJob(job.get());
    // Stricter than load(): whatever the error, the token was not kept.
    if (error != QKeychain::NoError)
        m_available = false;
    co_return error == QKeychain::NoError;
}

QCoro::Task<> SessionVault::clear()
{
    auto job = std::make_unique<QKeychain::DeletePasswordJob>(kService);
    job->setKey(m_key);
    co_await runJob(job.get());
}

} // namespace velmo
