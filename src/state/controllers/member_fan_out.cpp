/*
 * Starts one write per member and folds the results into a single outcome. The start functions
 * catch what is thrown and keep it in m_startError beside the writes already started, so a partial
 * fan-out can still be waited for. waitAll() reports only failures of started writes; a caller
 * must read startError() separately to learn that later members were never reached.
 */
#include "controllers/member_fan_out.h"

#include "models/field_reader.h"
#include "values/platform_error.h"

namespace velmo {

namespace {

QString memberUid(const QVariantMap &member)
{
    return fields::textOr(member, QStringLiteral("uid"));
}

} // namespace

void MemberFanOut::startOne(const QVariantMap &member, const MakeWrite &makeWrite)
{
    // If makeWrite throws, nothing is appended, so the list holds only writes that really started.
    m_writes.push_back(StartedWrite{memberUid(member), makeWrite(member)});
}

MemberFanOut MemberFanOut::start(const QList<QVariantMap> &members, const MakeWrite &makeWrite)
{
    MemberFanOut fanOut;
    try {
        for (const QVariantMap &member : members)
            fanOut.startOne(member, makeWrite);
    } catch (...) {
        fanOut.m_startError = std::current_exception();
    }
    return fanOut;
}

MemberFanOut MemberFanOut::startUpdate(const QList<QVariantMap> &members, const PathOf &pathOf,
                                       const QVariantMap &change, DocumentStore &store)
{
    MemberFanOut fanOut;
    QStringList uids;
    QList<DocumentPath> copies;
    try {
        for (const QVariantMap &member : members) {
            // pathOf runs before either append; when it throws, both lists keep equal length and
            // index i still means the same member.
            copies.append(pathOf(member));
            uids.append(memberUid(member));
        }
    } catch (...) {
        fanOut.m_startError = std::current_exception();
    }
    // Members listed before a throw are still written. With none, no batch exists and waitAll()
    // has nothing to await.
    if (!copies.isEmpty())
        fanOut.m_batch = StartedBatch{std::move(uids), store.updateEach(std::move(copies), change)};
    return fanOut;
}

// The parameters are taken by value because the coroutine suspends at each check, and the caller's
// own objects may be gone when it resumes.
QCoro::Task<MemberFanOut> MemberFanOut::startChecked(QList<QVariantMap> members, Check check,
                                                     MakeWrite makeWrite)
{
    MemberFanOut fanOut;
    try {
        for (const QVariantMap &member : members) {
            const bool write = co_await check(member);
            if (write)
                fanOut.startOne(member, makeWrite);
        }
    } catch (...) {
        fanOut.m_startError = std::current_exception();
    }
    co_return fanOut;
}

QCoro::Task<FanOutOutcome> MemberFanOut::waitAll(std::vector<StartedWrite> writes)
{
    FanOutOutcome outcome;
    // The writes are already under way, so awaiting them in turn fixes the order of the report
    // without delaying any write. A failure is recorded and the loop goes on.
    for (StartedWrite &started : writes) {
        try {
            co_await std::move(started.write);
        } catch (...) {
            // Tested before the append: an empty list marks this failure as the first.
            if (outcome.failedMembers.isEmpty())
                outcome.firstError = failureText(std::current_exception());
            outcome.failedMembers.append(started.memberUid);
        }
    }
    co_return outcome;
}

QCoro::Task<FanOutOutcome> MemberFanOut::waitAll(MemberFanOut fanOut)
{
    // start() and startChecked() fill only the single writes, startUpdate() only the batch, so one
    // of the two parts is empty here.
    QCoro::Task<FanOutOutcome> singles = waitAll(fanOut.takeWrites());
    FanOutOutcome outcome = co_await singles;
    if (!fanOut.m_batch)
        co_return outcome;
    StartedBatch batch = std::move(*fanOut.m_batch);
    const auto record = [&outcome](const QString &uid, std::exception_ptr error) {
        if (outcome.failedMembers.isEmpty())
            outcome.firstError = failureText(error);
        outcome.failedMembers.append(uid);
    };
    try {
        const WriteOutcomes results = co_await std::move(batch.outcomes);
        for (qsizetype i = 0; i < batch.memberUids.size(); ++i) {
            // Results pair with uids by index, and null counts as success: uids a, b, c with
            // results null, error, null give failedMembers [b].
            const std::exception_ptr error = std::size_t(i) < results.size() ? results[std::size_t(i)] : nullptr;
            if (error)
                record(batch.memberUids.at(i), error);
        }
    } catch (...) {
        // The change itself could not be stored: no member's copy has it.
        const std::exception_ptr error = std::current_exception();
        for (const QString &uid : std::as_const(batch.memberUids))
            record(uid, error);
    }
    co_return outcome;
}

QString failureText(std::exception_ptr error)
{
    // Rethrowing a null exception_ptr is undefined, so null is answered with an empty text first.
    if (!error)
        return {};
    try {
        std::rethrow_exception(error);
    } catch (const PlatformError &e) {
        return e.message();
    } catch (const std::exception &e) {
        return QString::fromLocal8Bit(e.what());
    } catch (...) {
    }
    // Reached when the thrown object is neither a PlatformError nor a std::exception.
    return QStringLiteral("Unknown failure");
}

} // namespace velmo
