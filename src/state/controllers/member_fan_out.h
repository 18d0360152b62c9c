#pragma once

// Every write that goes to the members' copies of a project (tasks, dates,
// members, notes, assets) goes through MemberFanOut, so that all of them start,
// wait and fail the same way:
//
//   * the writes start in member-list order, one member after another; with a
//     check, the check of a member is awaited before that member's write starts
//     and a member whose check says false is skipped;
//   * a start or a check that throws stops the fan-out there: the writes already
//     started keep running, and startError() holds what stopped it;
//   * the started writes can be left to run on their own (take writes()) or
//     waited for with waitAll(), which gives one combined outcome: the members
//     whose write failed and the text of the first failure.
//
// Example: start, then wait and tell the person once.
//
//   MemberFanOut fanOut = MemberFanOut::start(members, [&](const QVariantMap &member) {
//       return store->update(copyOf(member), change);
//   });
//   const FanOutOutcome outcome = co_await MemberFanOut::waitAll(fanOut.takeWrites());
//
// The same change to one document in every copy (a move, new dates) goes to the
// store as one call (startUpdate): one job for the whole batch rather than a
// write started and awaited per member, with the same order, stops and outcome.

#include "store/document_store.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <exception>
#include <functional>
#include <optional>
#include <vector>

namespace velmo {

// One member's write, started.
struct StartedWrite {
    QString memberUid;
    QCoro::Task<> write;
};

// The members' writes started as one store call (DocumentStore::updateEach); its
// outcomes come in the order of memberUids.
struct StartedBatch {
    QStringList memberUids;
    QCoro::Task<WriteOutcomes> outcomes;
};

// What waiting for the started writes of a fan-out found.
struct FanOutOutcome {
    // The uids of the members whose write failed, in member-list order.
    QStringList failedMembers;
    // The message of the first failure; "" when every write succeeded.
    QString firstError;

    bool succeeded() const { return failedMembers.isEmpty(); }
};

class MemberFanOut {
public:
    // Starts the write to one member's copy (the member's document entry, with its "uid").
    using MakeWrite = std::function<QCoro::Task<>(const QVariantMap &member)>;
    // Whether one member's copy is to be written (e.g. whether it holds the task).
    using Check = std::function<QCoro::Task<bool>(const QVariantMap &member)>;

    // The document of one member's copy that a change goes to.
    using PathOf = std::function<DocumentPath(const QVariantMap &member)>;

    // Starts makeWrite(member) for every member, in list order, without waiting.
    static MemberFanOut start(const QList<QVariantMap> &members, const MakeWrite &makeWrite);
    // Starts store.updateEach of the change at pathOf(member) for every member, in
    // list order, without waiting; a pathOf that throws stops the list there.
    static MemberFanOut startUpdate(const QList<QVariantMap> &members, const PathOf &pathOf,
                                    const QVariantMap &change, DocumentStore &store);
    // As start, awaiting check(member) before each member's write, one member after another.
    static QCoro::Task<MemberFanOut> startChecked(QList<QVariantMap> members, Check check,
                                                  MakeWrite makeWrite);

    // Waits for the writes one after another and combines their failures; never throws.
    static QCoro::Task<FanOutOutcome> waitAll(std::vector<StartedWrite> writes);
    // Waits for every write the fan-out started, single or batched, as waitAll does.
    static QCoro::Task<FanOutOutcome> waitAll(MemberFanOut fanOut);

    // The started writes, in member-list order; the fan-out keeps none afterwards.
    std::vector<StartedWrite> takeWrites() { return std::move(m_writes); }
    // What stopped the fan-out before its last member; null when nothing did.
    std::exception_ptr startError() const { return m_startError; }

private:
    void startOne(const QVariantMap &member, const MakeWrite &makeWrite);

    std::vector<StartedWrite> m_writes;
    std::optional<StartedBatch> m_batch;
    std::exception_ptr m_startError;
};

// The text a person can read for a failure (a PlatformError's message, else what()).
QString failureText(std::exception_ptr error);

} // namespace velmo
