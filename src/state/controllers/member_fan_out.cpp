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
    for (StartedWrite &started : writes) {
        try {
            co_await std::move(started.write);
        } catch (...) {
            if (outcome.failedMembers.isEmpty())
                outcome.firstError = failureText(std::current_exception());
            outcome.failedMembers.append(started.memberUid);
        }
    }
    co_return outcome;
}

QString failureText(std::exception_ptr error)
{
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
    return QStringLiteral("Unknown failure");
}

} // namespace velmo
