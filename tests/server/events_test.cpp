/*
 * Runs two server processes on one PostgreSQL database and checks what their event streams
 * deliver, refuse, replay and cut off. A test typically opens a stream, notes the number in its
 * ready line, writes documents through the signed-in desktops, then writes a marker whose arrival
 * shows that the earlier changes have come through too. Database, servers and desktops are shared
 * by the whole suite, while the documents are emptied and rebuilt before each test. That reset
 * does not touch the change log, so tests compare sequence numbers with a ready point or with each
 * other and expect no fixed values.
 */
#include "raw_batch.h"
#include "server_harness.h"
#include "sse_reader.h"

#include "auth/remote_auth_client.h"
#include "net/api_client.h"
#include "store/remote_document_store.h"
#include "support/test_support.h"
#include "values/paths.h"

#include <QCborMap>
#include <QCborValue>
#include <QFile>

#include <algorithm>
#include <array>
#include <cstdio>
#include <functional>
#include <map>

using namespace velmo;

namespace {

// Long enough for a loaded machine; every wait ends as soon as its condition holds.
constexpr int kPatience = 20000;

const QString kDept = QStringLiteral("d");
const QString kProject = QStringLiteral("p");

// The user is part of the path, so the same task id under alice and under bob names two separate
// documents, each in its owner's tree.
DocumentPath taskOf(const QString &uid, const QString &id)
{
    return paths::tasks(uid, kDept, kProject).document(id);
}

// A desktop's changes go through the first server; the streams under test are
// read from the second, so every event crosses from one server to the other
// through PostgreSQL. The second server checks sessions and sends keep-alives
// every second.
class EventStreams : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // Without a database the shared pointers stay null. SetUp checks the same requirement
        // before it touches any of them.
        if (test::testPostgres().isEmpty())
            return;
        // The database comes first because both servers are started on it, and the first server
        // must exist before the desktops can sign in to its address.
        s_database = std::make_unique<test::TestDatabase>();
        s_first = std::make_unique<test::ServerProcess>(*s_database);
        // The limit of eight streams per user applies to this server alone. The first one gets no
        // extra settings, and a later test opens twelve streams for one account there.
        s_second = std::make_unique<test::ServerProcess>(
            *s_database, QStringLiteral("[events]\nsessionCheckSeconds = 1\nkeepAliveSeconds = 1\nmaxStreamsPerUser = 8\n"));
        // One session per account lasts for the whole suite. A test that has to sign out, or needs
        // a second session for a user, creates a RemoteDesktop of its own, because ending a shared
        // session would break the tests after it.
        s_desktops = std::make_unique<std::map<QString, std::unique_ptr<test::RemoteDesktop>>>();
        for (const char *name : {"alice", "bob", "carol", "dora"}) {
            const QString uid = QString::fromUtf8(name);
            test::seedAccount(*s_database, uid, uid + QStringLiteral("@example.com"));
            auto desktop = std::make_unique<test::RemoteDesktop>(s_first->url());
            test::runTask(desktop->auth->signInWithEmail(uid + QStringLiteral("@example.com"), test::kSeededPassword));
            s_desktops->emplace(uid, std::move(desktop));
        }
    }

    static void TearDownTestSuite()
    {
        // The reverse of the order of creation: desktops before the servers they talk to, servers
        // before the database they use.
        s_desktops.reset();
        s_second.reset();
        s_first.reset();
        s_database.reset();
    }

    // Alice's project "p" with task t1 and asset a1; bob holds his copy of it (a
    // member); carol is listed as a member too, without a copy yet.
    void SetUp() override
    {
        VELMO_REQUIRE_POSTGRES();
        ASSERT_TRUE(s_first->isListening()) << s_first->output().toStdString();
        ASSERT_TRUE(s_second->isListening()) << s_second->output().toStdString();
        // Removes what the previous test left behind. The writes below are logged as changes like
        // any others, so a stream opened inside a test starts after them, and its ready point
        // tells them apart from the test's own.
        s_database->exec(QStringLiteral("TRUNCATE documents"));
        const QVariantMap project{{QStringLiteral("projectId"), kProject}, {QStringLiteral("title"), QStringLiteral("Launch")}};
        test::runTask(store("alice").replace(paths::project(QStringLiteral("alice"), kDept, kProject), project));
        test::runTask(store("bob").replace(paths::project(QStringLiteral("bob"), kDept, kProject), project));
        // Each holder writes the list into his own copy of the project, so this makes five member
        // documents: three in alice's tree and two in bob's.
        const std::pair<const char *, std::vector<const char *>> members[] = {{"alice", {"alice", "bob", "carol"}},
                                                                             {"bob", {"alice", "bob"}}};
        for (const auto &[holder, listed] : members) {
            for (const char *member : listed)
                test::runTask(store(holder).replace(
                    paths::members(QString::fromUtf8(holder), kDept, kProject).document(QString::fromUtf8(member)),
                    {{QStringLiteral("uid"), QString::fromUtf8(member)}}));
        }
        test::runTask(store("alice").replace(paths::tasks(QStringLiteral("alice"), kDept, kProject).document(QStringLiteral("t1")),
                                             {{QStringLiteral("taskTitle"), QStringLiteral("Plan")},
                                              {QStringLiteral("status"), QStringLiteral("todo")}}));
        test::runTask(store("alice").replace(paths::assets(QStringLiteral("alice"), kDept, kProject).document(QStringLiteral("a1")),
                                             {{QStringLiteral("name"), QStringLiteral("plan.pdf")}}));
    }

    // at() throws for a name outside the four accounts, where operator[] would insert a null
    // pointer and the dereference would follow it.
    static test::RemoteDesktop &desktop(const char *uid) { return *s_desktops->at(QString::fromUtf8(uid)); }
    static RemoteDocumentStore &store(const char *uid) { return *desktop(uid).store; }
    static QString token(const char *uid) { return desktop(uid).api->sessionToken(); }

    // A stream, once the server has answered it (a status, and for a stream its first line).
    static std::unique_ptr<test::SseReader> open(const QUrl &server, const QString &sessionToken,
                                                 std::optional<qint64> lastEventId = {}, const QString &query = {})
    {
        auto reader = std::make_unique<test::SseReader>(server, test::SseReader::Options{sessionToken, lastEventId, query});
        // A status of 200 is not enough to stop waiting, because readyPoint needs the first
        // comment line. Any other status ends the wait at once, and so does a closed connection,
        // so a refused stream does not use up the whole timeout.
        const bool answered = test::waitUntil(
            [&] {
                return reader->isClosed() || (reader->status() != 0 && reader->status() != 200)
                    || !reader->comments().isEmpty() || !reader->events().empty();
            },
            kPatience);
        // A failure here does not end the test and the reader is returned all the same, so callers
        // check the status or the events themselves.
        EXPECT_TRUE(answered) << "no answer from the event stream";
        return reader;
    }

    // The sequence number of the ": ready <seq>" line the stream started with.
    static qint64 readyPoint(const test::SseReader &reader)
    {
        // value(0) gives an empty array when no comment has arrived, which fails the check below
        // instead of reading out of range. For "ready 42" the six characters of "ready " are cut
        // off and 42 is returned.
        const QByteArray first = reader.comments().value(0);
        EXPECT_TRUE(first.startsWith("ready ")) << first.toStdString();
        return first.mid(6).toLongLong();
    }

    static bool waitForEvents(const test::SseReader &reader, std::size_t count)
    {
        // A closed stream ends the wait early, and the second size check then decides: true if
        // enough events had arrived before the close, false otherwise. More events than count also
        // give true, so tests that need an exact number compare the size afterwards.
        return test::waitUntil([&] { return reader.events().size() >= count || reader.isClosed(); }, kPatience)
            && reader.events().size() >= count;
    }

    // Writes a new marker into uid's own user document and waits until every
    // reader has it: each change made before it has then arrived too (the log
    // numbers them before it).
    static void writeMarkerAndWait(const char *uid, std::initializer_list<const test::SseReader *> readers)
    {
        // Counts on across tests, so each marker has a value of its own (m1, m2, ...). With a
        // fixed value, an older marker replayed from the log would be taken for the new one.
        static int markers = 0;
        const QString value = QStringLiteral("m%1").arg(++markers);
        test::runTask(store(uid).merge(paths::user(QString::fromUtf8(uid)), {{QStringLiteral("marker"), value}}));
        for (const test::SseReader *reader : readers) {
            // The marker has to be the reader's last event, so nothing else may write to uid's
            // tree while this waits. A closed stream ends the wait without a failure, and the
            // caller notices it by the events that are absent. A timeout leaves only this helper,
            // not the calling test.
            ASSERT_TRUE(test::waitUntil(
                [&] {
                    return reader->isClosed()
                        || (!reader->events().empty()
                            && reader->events().back().document().value(QStringLiteral("marker")).toString() == value);
                },
                kPatience))
                << "the marker did not arrive";
        }
    }

    // Large tasks for alice, one after the other, each with about 1 MB of text
    // (near the most a document may hold); returns their paths.
    static QStringList writeLargeTasks(const QString &prefix, int count)
    {
        // Built once and shared by all the writes. With one-byte characters, the length of
        // 1,000,000 is also the size in UTF-8.
        static const QString body(1000 * 1000, QLatin1Char('x'));
        QStringList written;
        for (int i = 0; i < count; ++i) {
            const DocumentPath path = taskOf(QStringLiteral("alice"), prefix + QString::number(i));
            // Waiting for each write before starting the next makes the log order equal the order
            // of the returned paths, which the callers compare position by position.
            test::runTask(store("alice").replace(path, {{QStringLiteral("body"), body}}));
            written.append(path.toString());
        }
        return written;
    }

    static std::vector<std::pair<QString, QString>> pathsAndKinds(const test::SseReader &reader)
    {
        // Events of other types are left out, a reset among them, so a test that cares about
        // resets has to look at events() itself.
        std::vector<std::pair<QString, QString>> out;
        for (const test::SseReader::Event &event : reader.events()) {
            if (event.type == QLatin1String("change"))
                out.emplace_back(event.json().value(QStringLiteral("path")).toString(),
                                 event.json().value(QStringLiteral("kind")).toString());
        }
        return out;
    }

    static std::unique_ptr<test::TestDatabase> s_database;
    static std::unique_ptr<test::ServerProcess> s_first;
    static std::unique_ptr<test::ServerProcess> s_second;
    static std::unique_ptr<std::map<QString, std::unique_ptr<test::RemoteDesktop>>> s_desktops;
};

std::unique_ptr<test::TestDatabase> EventStreams::s_database;
std::unique_ptr<test::ServerProcess> EventStreams::s_first;
std::unique_ptr<test::ServerProcess> EventStreams::s_second;
std::unique_ptr<std::map<QString, std::unique_ptr<test::RemoteDesktop>>> EventStreams::s_desktops;

// One row of the change table. make is called when the test reaches the row, not when the table is
// built, and a null key means that the event must carry no document at all.
struct Change {
    const char *what;
    const char *watcher; // whose stream shows it
    // Makes the change through the first server; returns the changed document's path.
    std::function<QString()> make;
    const char *kind;
    const char *key; // a key of the document as written, and its value
    const char *value;
};

TEST_F(EventStreams, EveryKindOfChangeReachesTheOtherServerInOrder)
{
    // Both streams are open before the first change is made, so everything below arrives live and
    // not from a replay.
    std::map<QString, std::unique_ptr<test::SseReader>> readers;
    for (const char *uid : {"alice", "carol"})
        readers[QString::fromUtf8(uid)] = open(s_second->url(), token(uid));
    const qint64 aliceReady = readyPoint(*readers.at(QStringLiteral("alice")));
    const qint64 carolReady = readyPoint(*readers.at(QStringLiteral("carol")));

    const QString alice = QStringLiteral("alice");
    const QString carol = QStringLiteral("carol");
    // The order of the rows matters: t2 has to be written before it can be removed, and carol's
    // copy has to be created before it is removed. Six rows are for alice's stream and two for
    // carol's.
    const Change changes[] = {
        {"task written by a member", "alice",
         [&] {
             const DocumentPath path = paths::tasks(alice, kDept, kProject).document(QStringLiteral("t2"));
             test::runTask(store("bob").replace(path, {{QStringLiteral("taskTitle"), QStringLiteral("Draft")},
                                                       {QStringLiteral("status"), QStringLiteral("todo")}}));
             return path.toString();
         },
         "written", "taskTitle", "Draft"},
        {"task moved by a member", "alice",
         [&] {
             const DocumentPath path = paths::tasks(alice, kDept, kProject).document(QStringLiteral("t1"));
             test::runTask(store("bob").update(path, {{QStringLiteral("status"), QStringLiteral("inProgress")}}));
             return path.toString();
         },
         "written", "status", "inProgress"},
        {"task removed by a member", "alice",
         [&] {
             const DocumentPath path = paths::tasks(alice, kDept, kProject).document(QStringLiteral("t2"));
             test::runTask(store("bob").remove(path));
             return path.toString();
         },
         "removed", nullptr, nullptr},
        {"note added by a member", "alice",
         [&] {
             const CollectionPath notes = paths::comments(alice, kDept, kProject);
             const QString id = test::runTask(store("bob").add(notes, {{QStringLiteral("comment"), QStringLiteral("Ship it")}}));
             return notes.document(id).toString();
         },
         "written", "comment", "Ship it"},
        {"asset renamed by a member", "alice",
         [&] {
             const DocumentPath path = paths::assets(alice, kDept, kProject).document(QStringLiteral("a1"));
             test::runTask(store("bob").update(path, {{QStringLiteral("name"), QStringLiteral("plan-v2.pdf")}}));
             return path.toString();
         },
         "written", "name", "plan-v2.pdf"},
        {"task written by a desktop that names itself", "alice",
         [&] {
             const QString path = taskOf(alice, QStringLiteral("t3")).toString();
             // Sends a client id along with bob's session. Alice's stream must still show an empty
             // origin for this change, like for the rows that go through a store.
             test::rawReplace(s_first->url(), token("bob"), QStringLiteral("desk-7f3a"), path,
                        {{QStringLiteral("taskTitle"), QStringLiteral("Review")}});
             return path;
         },
         "written", "taskTitle", "Review"},
        {"member copy created", "carol",
         [&] {
             const DocumentPath path = paths::project(carol, kDept, kProject);
             test::runTask(store("alice").replace(path, {{QStringLiteral("projectId"), kProject},
                                                         {QStringLiteral("title"), QStringLiteral("Launch")}}));
             return path.toString();
         },
         "written", "title", "Launch"},
        {"member copy removed", "carol",
         [&] {
             const DocumentPath path = paths::project(carol, kDept, kProject);
             test::runTask(store("alice").remove(path));
             return path.toString();
         },
         "removed", nullptr, nullptr},
    };

    // Both maps are filled in the same step, so index i means the same change in each. The
    // pointers refer to the local array above, which outlives them.
    std::map<QString, std::vector<const Change *>> expected;
    std::map<QString, QStringList> expectedPaths;
    for (const Change &change : changes) {
        expectedPaths[QString::fromUtf8(change.watcher)].append(change.make());
        expected[QString::fromUtf8(change.watcher)].push_back(&change);
    }

    for (const auto &[uid, changesSeen] : expected) {
        const test::SseReader &reader = *readers.at(uid);
        ASSERT_TRUE(waitForEvents(reader, changesSeen.size())) << uid.toStdString() << " got " << reader.events().size();
        // waitForEvents accepts any larger number, so this catches a change delivered twice or one
        // from somebody else's tree.
        ASSERT_EQ(reader.events().size(), changesSeen.size()) << uid.toStdString();
        // The first event has to lie above the stream's ready point and each later one above its
        // predecessor. Gaps are fine: the numbers count the whole log, while a stream shows one
        // user's part of it.
        qint64 previous = uid == alice ? aliceReady : carolReady;
        for (std::size_t i = 0; i < changesSeen.size(); ++i) {
            const Change &change = *changesSeen[i];
            const test::SseReader::Event &event = reader.events()[i];
            SCOPED_TRACE(change.what);
            EXPECT_EQ(event.type, QStringLiteral("change"));
            EXPECT_GT(event.id, previous);
            previous = event.id;
            const QJsonObject json = event.json();
            EXPECT_EQ(json.value(QStringLiteral("path")).toString(), expectedPaths.at(uid).at(qsizetype(i)));
            EXPECT_EQ(json.value(QStringLiteral("kind")).toString(), QString::fromUtf8(change.kind));
            // Made by other sessions: no stream but the maker's own names an origin.
            EXPECT_EQ(json.value(QStringLiteral("origin")), QJsonValue(QString()));
            // A removal has no key to look up; its event must leave out the document member
            // entirely, not send it empty.
            if (change.key)
                EXPECT_EQ(event.document().value(QString::fromUtf8(change.key)).toString(), QString::fromUtf8(change.value));
            else
                EXPECT_FALSE(json.contains(QStringLiteral("document")));
        }
    }
}

struct ResumeWay {
    const char *name;
    bool header; // Last-Event-ID, or ?after=
};

class ResumeWays : public EventStreams, public ::testing::WithParamInterface<ResumeWay> {};

TEST_P(ResumeWays, ReconnectingGetsExactlyTheMissedChanges)
{
    // Both ways carry the same number, one as the reader's lastEventId and the other as a query
    // parameter, so one test body covers both with the same expectations.
    const auto resume = [](const QUrl &server, qint64 after) {
        return GetParam().header ? open(server, token("alice"), after)
                                 : open(server, token("alice"), std::nullopt, QStringLiteral("after=%1").arg(after));
    };
    qint64 ready = 0;
    {
        // This stream exists only to learn the ready point. It is destroyed at the end of the
        // block, so the writes that follow happen while alice has no stream in this test.
        const auto first = open(s_second->url(), token("alice"));
        ready = readyPoint(*first);
    }
    // Missed while away: three changes in alice's tree, one in bob's.
    const QString alice = QStringLiteral("alice");
    const DocumentPath missed[] = {taskOf(alice, QStringLiteral("m1")), taskOf(alice, QStringLiteral("m2")),
                                   taskOf(alice, QStringLiteral("t1"))};
    test::runTask(store("bob").replace(missed[0], {{QStringLiteral("taskTitle"), QStringLiteral("One")}}));
    // Falls between m1 and m2 in the log. It has to be absent from alice's replay although its
    // number lies inside the range she missed.
    test::runTask(store("bob").replace(taskOf(QStringLiteral("bob"), QStringLiteral("own")),
                                       {{QStringLiteral("taskTitle"), QStringLiteral("Bob's")}}));
    test::runTask(store("bob").replace(missed[1], {{QStringLiteral("taskTitle"), QStringLiteral("Two")}}));
    test::runTask(store("bob").remove(missed[2]));

    const auto back = resume(s_second->url(), ready);
    EXPECT_EQ(back->status(), 200);
    // A resumed stream names the point it resumes from, not the current end of the log, which is
    // four changes further on by now.
    EXPECT_EQ(readyPoint(*back), ready);
    writeMarkerAndWait("alice", {back.get()});
    const QString marker = paths::user(alice).toString();
    const std::vector<std::pair<QString, QString>> want = {
        {missed[0].toString(), QStringLiteral("written")},
        {missed[1].toString(), QStringLiteral("written")},
        {missed[2].toString(), QStringLiteral("removed")},
        {marker, QStringLiteral("written")},
    };
    EXPECT_EQ(pathsAndKinds(*back), want);

    // From the middle, through the other server: the rest, once, then live changes.
    const qint64 afterFirst = back->events().front().id;
    const auto again = resume(s_first->url(), afterFirst);
    // The three replayed events have to be in before m3 is written, otherwise m3 could become part
    // of the replay and the change to live events would go untested.
    EXPECT_TRUE(waitForEvents(*again, 3));
    const DocumentPath live = taskOf(alice, QStringLiteral("m3"));
    test::runTask(store("bob").replace(live, {{QStringLiteral("taskTitle"), QStringLiteral("Three")}}));
    writeMarkerAndWait("alice", {again.get()});
    // The marker's path appears twice because two markers were written to the same document: the
    // first is replayed, the second arrives live after m3.
    const std::vector<std::pair<QString, QString>> wantRest = {
        want[1], want[2], want[3], {live.toString(), QStringLiteral("written")}, want[3]};
    EXPECT_EQ(pathsAndKinds(*again), wantRest);
    // Strictly rising numbers also rule out an event delivered twice where the replay ends and
    // live events begin.
    for (std::size_t i = 1; i < again->events().size(); ++i)
        EXPECT_GT(again->events()[i].id, again->events()[i - 1].id);
}

INSTANTIATE_TEST_SUITE_P(EventStreams, ResumeWays,
                         ::testing::Values(ResumeWay{"LastEventIdHeader", true}, ResumeWay{"AfterParameter", false}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(EventStreams, AStreamNeverCarriesAnotherUsersTree)
{
    // One stream on each server, because the writes below go through the first: one reader sits
    // where the changes are made, the other gets them from across.
    const auto carols = open(s_second->url(), token("carol"));
    const auto carolsFromFirst = open(s_first->url(), token("carol"));
    // Busy trees all around: alice's, bob's (a member's copies), dora's.
    test::runTask(store("bob").update(paths::tasks(QStringLiteral("alice"), kDept, kProject).document(QStringLiteral("t1")),
                                      {{QStringLiteral("status"), QStringLiteral("completed")}}));
    test::runTask(store("alice").add(paths::comments(QStringLiteral("bob"), kDept, kProject),
                                     {{QStringLiteral("comment"), QStringLiteral("Hi bob")}}));
    test::runTask(store("dora").replace(paths::user(QStringLiteral("dora")), {{QStringLiteral("name"), QStringLiteral("Dora")}}));
    test::runTask(store("alice").remove(paths::project(QStringLiteral("bob"), kDept, kProject)));
    // An absence can't be waited for. The marker is logged after the foreign changes, so once it
    // is there, any of them meant for this stream would have arrived before it.
    writeMarkerAndWait("carol", {carols.get(), carolsFromFirst.get()});
    const std::vector<std::pair<QString, QString>> onlyMarker = {
        {paths::user(QStringLiteral("carol")).toString(), QStringLiteral("written")}};
    EXPECT_EQ(pathsAndKinds(*carols), onlyMarker);
    EXPECT_EQ(pathsAndKinds(*carolsFromFirst), onlyMarker);

    // A resume from the start of the log holds carol's tree only, too.
    const auto everything = open(s_second->url(), token("carol"), 0);
    writeMarkerAndWait("carol", {everything.get()});
    // With no events the loop below would pass without having checked anything.
    ASSERT_FALSE(everything->events().empty());
    // The slash in the prefix matters: "users/carol" alone would also accept a user whose id
    // merely begins with carol. Her own user document has no slash after the id and is compared as
    // a whole.
    for (const auto &[path, kind] : pathsAndKinds(*everything))
        EXPECT_TRUE(path.startsWith(QStringLiteral("users/carol/")) || path == QStringLiteral("users/carol")) << path.toStdString();
}

struct Refused {
    const char *name;
    const char *signedIn; // whose session the request carries, or nullptr
    const char *token;    // else this as the token ("" sends none)
    const char *query;
    int status;
};

void PrintTo(const Refused &c, std::ostream *os) { *os << c.name; }

class RefusedStreams : public EventStreams, public ::testing::WithParamInterface<Refused> {};

TEST_P(RefusedStreams, AnswerWithAReasonAndNoStream)
{
    const Refused &c = GetParam();
    // The session is looked up here and not in the case list because GoogleTest builds the cases
    // before SetUpTestSuite has signed anybody in.
    const QString sessionToken = c.signedIn ? token(c.signedIn) : QString::fromUtf8(c.token);
    const auto reader = open(s_second->url(), sessionToken, std::nullopt, QString::fromUtf8(c.query));
    // open() may return as soon as the status is known, when the body is still on its way.
    ASSERT_TRUE(test::waitUntil([&] { return reader->isClosed() || !reader->plainBody().isEmpty(); }, kPatience));
    EXPECT_EQ(reader->status(), GetParam().status);
    EXPECT_TRUE(reader->events().empty());
    // A body that is not a CBOR map turns into an empty map here, so the check for a message also
    // fails on a wrong format.
    const QCborMap body = QCborValue::fromCbor(reader->plainBody()).toMap();
    EXPECT_FALSE(body.value(QStringLiteral("message")).toString().isEmpty());
}

// The three 400 cases carry alice's valid session, so only the query can be the reason for the
// refusal. The last number has 23 digits, while a signed 64-bit integer ends at
// 9223372036854775807.
INSTANTIATE_TEST_SUITE_P(
    EventStreams, RefusedStreams,
    ::testing::Values(
        Refused{"NoToken", nullptr, "", "", 401},
        Refused{"MalformedToken", nullptr, "not-a-token", "", 401},
        Refused{"UnknownToken", nullptr, "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", "", 401},
        Refused{"ResumePointNotANumber", "alice", nullptr, "after=abc", 400},
        Refused{"ResumePointNegative", "alice", nullptr, "after=-4", 400},
        Refused{"ResumePointTooLarge", "alice", nullptr, "after=99999999999999999999999", 400}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(EventStreams, ResumePointThePruningRemovedGetsAReset)
{
    const auto watching = open(s_second->url(), token("alice"));
    const qint64 ready = readyPoint(*watching);
    for (const char *id : {"p1", "p2"})
        test::runTask(store("bob").replace(taskOf(QStringLiteral("alice"), QString::fromUtf8(id)),
                                           {{QStringLiteral("taskTitle"), QString::fromUtf8(id)}}));
    // Both changes have to arrive first, because their sequence numbers are known only from the
    // events.
    ASSERT_TRUE(waitForEvents(*watching, 2));
    const qint64 firstSeq = watching->events()[0].id;
    const qint64 secondSeq = watching->events()[1].id;

    // The first change is made a day and more old; a server starting up prunes it.
    s_database->exec(QStringLiteral("UPDATE change_events SET changed_at = now() - interval '25 hours' WHERE seq <= %1")
                         .arg(firstSeq));
    // Everything up to firstSeq is now 25 hours old, changes of earlier tests included, while p2
    // keeps its real time. After the pruning the log therefore still holds secondSeq, the number
    // the first case expects.
    test::ServerProcess pruning(*s_database);
    ASSERT_TRUE(pruning.isListening());
    // A server that listens need not have pruned yet, so the recorded pruning point is polled
    // until it reaches firstSeq.
    ASSERT_TRUE(test::waitUntil(
        [&] { return s_database->value(QStringLiteral("SELECT through::text FROM change_events_pruned")).toLongLong() >= firstSeq; },
        kPatience));

    struct Case {
        const char *name;
        qint64 resume;
        bool reset;
    };
    // The case without a reset has to stay first. Each pass writes a marker into alice's log, and
    // a replay after firstSeq would bring the earlier markers along: run second, it would show p2,
    // the old marker and the new one, three events instead of the two expected below.
    const Case cases[] = {
        {"at the pruned change: nothing after it is gone", firstSeq, false},
        {"before the pruned change", ready, true},
        {"a number the log never gave", secondSeq + 1000000, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const auto back = open(s_second->url(), token("alice"), c.resume);
        ASSERT_TRUE(waitForEvents(*back, 1));
        const test::SseReader::Event &first = back->events().front();
        if (c.reset) {
            // The reset replaces the whole replay, so p2 is not sent after it. Its id is at least
            // secondSeq and not exactly that, because the markers of earlier passes have moved the
            // end of the log on.
            EXPECT_EQ(first.type, QStringLiteral("reset"));
            EXPECT_EQ(first.data, QByteArray("{}"));
            EXPECT_GE(first.id, secondSeq);
        } else {
            EXPECT_EQ(first.type, QStringLiteral("change"));
            EXPECT_EQ(first.id, secondSeq);
        }
        // Live changes follow either way.
        writeMarkerAndWait("alice", {back.get()});
        // Two in either case: p2 and the marker, or the reset and the marker.
        EXPECT_EQ(back->events().size(), 2u);
    }
}

TEST_F(EventStreams, StreamEndsWithItsSessionAndIsKeptAliveUntilThen)
{
    // A second session for carol, so that signing out below does not end the one the other tests
    // use through desktop("carol").
    test::RemoteDesktop laptop(s_first->url());
    test::runTask(laptop.auth->signInWithEmail(QStringLiteral("carol@example.com"), test::kSeededPassword));
    const QString session = laptop.api->sessionToken();
    const auto reader = open(s_second->url(), session);
    EXPECT_EQ(reader->status(), 200);
    EXPECT_EQ(reader->header("Content-Type"), QByteArray("text/event-stream"));
    EXPECT_EQ(reader->header("Cache-Control"), QByteArray("no-store"));
    ASSERT_TRUE(test::waitUntil([&] { return reader->comments().contains("keep-alive"); }, kPatience));

    // The sign-out goes to the first server while the stream hangs on the second, which has to
    // find out by its own session check, set to once a second.
    test::runTask(laptop.auth->signOut());
    ASSERT_TRUE(test::waitUntil([&] { return reader->isClosed(); }, kPatience)) << "the stream outlived its session";
    // The same token must now be refused from the start, as a new stream and not only as a running
    // one.
    const auto again = open(s_second->url(), session);
    ASSERT_TRUE(test::waitUntil([&] { return again->isClosed() || !again->plainBody().isEmpty(); }, kPatience));
    EXPECT_EQ(again->status(), 401);
}

// Each open stream holds a thread of the server: more streams than request
// threads (8 in the harness) must not hold up anybody's requests, and one
// account cannot take them all.
TEST_F(EventStreams, OpenStreamsLeaveRequestsServedAndOneAccountCannotTakeThemAll)
{
    std::vector<std::unique_ptr<test::SseReader>> streams;
    // Twelve is above the eight request threads of the first server. The streams stay in the
    // vector, and so stay open, while the requests below are made.
    for (int i = 0; i < 12; ++i) {
        streams.push_back(open(s_first->url(), token("dora")));
        ASSERT_EQ(streams.back()->status(), 200);
    }
    const DocumentPath mine = paths::user(QStringLiteral("dora"));
    // A write and a read through the same server that holds the twelve streams. If streams used up
    // request threads, these would not be answered.
    test::runTask(store("dora").replace(mine, {{QStringLiteral("name"), QStringLiteral("Dora")}}));
    EXPECT_EQ(test::runTask(store("dora").read(mine)).value(QStringLiteral("name")).toString(), QStringLiteral("Dora"));
    for (const auto &stream : streams)
        EXPECT_TRUE(waitForEvents(*stream, 1));

    // The second server lets one account hold eight.
    std::vector<std::unique_ptr<test::SseReader>> held;
    // Dora's twelve streams on the first server are still open, yet eight more are accepted here,
    // so the limit counts per server and not across both.
    for (int i = 0; i < 8; ++i) {
        held.push_back(open(s_second->url(), token("dora")));
        EXPECT_EQ(held.back()->status(), 200);
    }
    // Refused only because held keeps the other eight open; letting one of them go first would
    // make room for this one.
    const auto ninth = open(s_second->url(), token("dora"));
    ASSERT_TRUE(test::waitUntil([&] { return ninth->isClosed() || !ninth->plainBody().isEmpty(); }, kPatience));
    EXPECT_EQ(ninth->status(), 429);
    EXPECT_EQ(open(s_second->url(), token("alice"))->status(), 200) << "another account is not held back";
}

// What a stream shows as an event's origin, for every pairing of the request
// that made the change (its session, its X-Velmo-Client) and the stream that
// receives it (its session, its X-Velmo-Client): the maker's id only on the
// stream of the same session and the same desktop id; "" everywhere else, so
// that every other desktop applies the change. Live events and replayed ones
// follow the same rule.
TEST_F(EventStreams, AnEventNamesItsOriginOnlyToTheSessionAndDesktopThatMadeIt)
{
    // Alice again but with a session of her own, so that a receiver can differ from a maker in the
    // session alone, with the same user and the same desktop id.
    test::RemoteDesktop laptop(s_first->url());
    test::runTask(laptop.auth->signInWithEmail(QStringLiteral("alice@example.com"), test::kSeededPassword));
    const QString desk = QStringLiteral("alice-desk");
    const QString window = QStringLiteral("alice-window-2");
    const std::map<std::string, QString> sessions = {
        {"alice", token("alice")}, {"laptop", laptop.api->sessionToken()}, {"bob", token("bob")}};

    struct Receiver {
        const char *session;
        std::optional<QString> client;
    };
    // All of them alice's streams.
    constexpr std::size_t kReceivers = 4;
    // Compared with a change made by alice's first session as desk, the first receiver matches
    // fully, the second differs in the id, the third in the session, and the fourth names no id.
    const Receiver receivers[kReceivers] = {{"alice", desk}, {"alice", window}, {"laptop", desk}, {"alice", std::nullopt}};
    struct Write {
        const char *what;
        const char *session;
        std::optional<QString> client;
        std::array<QString, kReceivers> seen; // the origin each receiver sees
    };
    // Compared below as a JSON string, so an event has to carry an empty origin: a missing key
    // would give an undefined value, which is not equal to it.
    const QString none;
    // The columns of seen follow the order of receivers. For the fourth row, laptop with desk,
    // only the third column is filled: the first receiver has the same id but another session, so
    // it sees "".
    const Write writes[] = {
        {"own session, own id", "alice", desk, {desk, none, none, none}},
        {"own session, the other window's id", "alice", window, {none, window, none, none}},
        {"own session, no id", "alice", std::nullopt, {none, none, none, none}},
        {"the same user's other session with the same id", "laptop", desk, {none, none, desk, none}},
        {"another user forging the reader's id", "bob", desk, {none, none, none, none}},
        {"another user forging the other window's id", "bob", window, {none, none, none, none}},
        {"another user with an id of his own", "bob", QStringLiteral("bob-desk"), {none, none, none, none}},
    };

    const auto openAll = [&](std::optional<qint64> after) {
        std::vector<std::unique_ptr<test::SseReader>> streams;
        for (const Receiver &receiver : receivers) {
            // Built directly because open() has no way to pass a client id. Without a value in
            // after the stream is live; with one it replays from there.
            auto reader = std::make_unique<test::SseReader>(
                s_second->url(), test::SseReader::Options{sessions.at(receiver.session), after, {}, receiver.client});
            EXPECT_TRUE(test::waitUntil([&] { return reader->isClosed() || !reader->comments().isEmpty(); }, kPatience));
            streams.push_back(std::move(reader));
        }
        return streams;
    };
    const auto check = [&](const std::vector<std::unique_ptr<test::SseReader>> &streams) {
        std::vector<const test::SseReader *> readers;
        for (const auto &stream : streams)
            readers.push_back(stream.get());
        // The helper takes an initializer list, which can't be made from a vector, so the four
        // readers are spelled out. A change to kReceivers has to be followed here.
        writeMarkerAndWait("alice", {readers[0], readers[1], readers[2], readers[3]});
        for (std::size_t w = 0; w < std::size(writes); ++w) {
            // Write number w goes to task "o" plus w, so the path leads from an event back to its
            // row in writes: o3 is the laptop's change.
            const QString path = taskOf(QStringLiteral("alice"), QStringLiteral("o%1").arg(w)).toString();
            for (std::size_t r = 0; r < kReceivers; ++r) {
                SCOPED_TRACE(std::string(writes[w].what) + ", seen by stream " + std::to_string(r));
                const auto &events = streams[r]->events();
                const auto found = std::find_if(events.begin(), events.end(), [&](const test::SseReader::Event &e) {
                    return e.json().value(QStringLiteral("path")).toString() == path;
                });
                // Has to stop here when the event is missing, because the next line dereferences
                // found.
                ASSERT_NE(found, events.end());
                EXPECT_EQ(found->json().value(QStringLiteral("origin")), QJsonValue(writes[w].seen[r]));
            }
        }
    };

    const auto live = openAll(std::nullopt);
    // Taken before the writes, so all seven lie after it and the second round gets them from the
    // log.
    const qint64 before = readyPoint(*live.front());
    for (std::size_t w = 0; w < std::size(writes); ++w)
        test::rawReplace(s_first->url(), sessions.at(writes[w].session), writes[w].client,
                         taskOf(QStringLiteral("alice"), QStringLiteral("o%1").arg(w)).toString(),
                         {{QStringLiteral("taskTitle"), QString::fromUtf8(writes[w].what)}});
    {
        SCOPED_TRACE("live");
        check(live);
    }
    {
        SCOPED_TRACE("replayed");
        // The replay also holds the marker of the live round. That does no harm: events are looked
        // up by path, and the helper waits for the new marker's value.
        check(openAll(before));
    }
}

// The resident memory of a process, from /proc: now (VmRSS) or its peak (VmHWM).
qint64 residentBytes(qint64 pid, const QByteArray &field)
{
    // For a line such as "VmRSS:   1234 kB" and the field "VmRSS", the name and its colon are cut
    // off, the rest is trimmed and its first word read: 1234 * 1024 = 1263616 bytes.
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(field + ':'))
            return line.mid(field.size() + 1).trimmed().split(' ').value(0).toLongLong() * 1024;
    }
    // The field was not in the file. A file that can't be opened gives the same -1.
    return -1;
}

// A desktop 64 MB of changes behind catches up through a server that reads
// them from the log a page at a time as the stream is written, never all at
// once: every change arrives, once and in order, and the server's resident
// memory grows by far less than what it sent.
TEST_F(EventStreams, AResumingStreamReplaysLargeChangesAPageAtATime)
{
    qint64 ready = 0;
    {
        // Closed again at the end of the block, so that the large changes are written with no
        // stream of this test open and have to come from the log.
        const auto first = open(s_second->url(), token("alice"));
        ready = readyPoint(*first);
    }
    constexpr int kChanges = 64;
    const QStringList paths = writeLargeTasks(QStringLiteral("big"), kChanges);

    // A fresh process, because VmHWM is the peak over a process's whole life: on the shared
    // servers it would include the work of earlier tests and of the writes just made.
    test::ServerProcess replaying(*s_database);
    ASSERT_TRUE(replaying.isListening()) << replaying.output().toStdString();
    const qint64 idle = residentBytes(replaying.pid(), "VmRSS");
    const auto back = open(replaying.url(), token("alice"), ready);
    // The marker comes after the 64 changes, so the peak read next covers the complete replay.
    // Reading it earlier would miss part of it.
    writeMarkerAndWait("alice", {back.get()});
    const qint64 peak = residentBytes(replaying.pid(), "VmHWM");

    // The 64 changes and the marker. An exact number also excludes duplicates and a reset.
    ASSERT_EQ(back->events().size(), std::size_t(kChanges + 1));
    for (int i = 0; i < kChanges; ++i) {
        const test::SseReader::Event &event = back->events()[std::size_t(i)];
        EXPECT_EQ(event.json().value(QStringLiteral("path")).toString(), paths.at(i));
        EXPECT_EQ(event.document().value(QStringLiteral("body")).toString().size(), 1000 * 1000);
        if (i > 0) {
            EXPECT_GT(event.id, back->events()[std::size_t(i - 1)].id);
        }
    }
    const qint64 growth = peak - idle;
    std::printf("replay of %d changes of 1 MB: resident memory %.1f MiB idle, %.1f MiB at its peak (+%.1f MiB)\n",
                kChanges, double(idle) / (1 << 20), double(peak) / (1 << 20), double(growth) / (1 << 20));
    // The documents alone are 64 MB (their texts 85 MB): a replay held whole
    // takes several times that (510 MiB when the log was read at once). Read a
    // page at a time, the server holds less than the texts it sent, pages and
    // what the threads' allocators keep included (about 64 MiB on a debug build).
    EXPECT_LT(growth, 85LL * 1000 * 1000) << "the replay was held in memory";
}

// A desktop that stops reading (hung, or on a link that stalled) has its
// stream closed once what waits for it passes the server's bound, instead of
// the server keeping every change for it; it reconnects and resumes after the
// last change it got, and loses nothing.
TEST_F(EventStreams, AStreamWhoseReaderStopsIsClosedAndResumesWithoutLoss)
{
    const auto stalled = open(s_second->url(), token("alice"));
    // Read before the pause, while the ready line can still come in. It is the resume point if not
    // a single change gets through.
    const qint64 ready = readyPoint(*stalled);
    stalled->pause();
    // On the same server as the stalled stream, so its progress tells how far that server has got
    // in handing out changes.
    const auto watching = open(s_second->url(), token("alice"));

    constexpr int kChanges = 32;
    const QStringList paths = writeLargeTasks(QStringLiteral("slow"), kChanges);
    // Once the watching stream has the marker, the stalled one has been handed
    // every change too.
    writeMarkerAndWait("alice", {watching.get()});
    // Reading on any earlier would drain the queue and could keep it within the bound. Now the
    // reader picks up what had already been sent and then sees the end of the stream.
    stalled->resume();
    ASSERT_TRUE(test::waitUntil([&] { return stalled->isClosed(); }, kPatience))
        << "the server kept a stream that fell " << kChanges << " MB behind";
    // A complete set of changes would mean that nothing was cut off, and the resume below would
    // then prove nothing.
    EXPECT_LT(stalled->events().size(), std::size_t(kChanges));

    // What the reader actually received counts, not what the server had queued: changes dropped at
    // the close have higher numbers, so the replay brings them.
    const qint64 last = stalled->events().empty() ? ready : stalled->events().back().id;
    const auto back = open(s_second->url(), token("alice"), last);
    writeMarkerAndWait("alice", {back.get()});
    QStringList got;
    // The two streams are joined in the order they were read. If the stalled one got slow0 to
    // slow4, the other has to continue with slow5: a gap or a repeat at the seam makes the
    // comparison fail.
    for (const auto *reader : {stalled.get(), back.get()}) {
        for (const test::SseReader::Event &event : reader->events())
            got.append(event.json().value(QStringLiteral("path")).toString());
    }
    // The local list named paths does not hide the namespace here, because a name before :: is
    // looked up among namespaces and types only.
    const QString marker = paths::user(QStringLiteral("alice")).toString();
    // Two markers end the list: the one written for the watching stream, which the resumed stream
    // replays, and the one written for the resumed stream itself. With the 32 changes that makes
    // 34 paths.
    EXPECT_EQ(got, (paths + QStringList{marker, marker}));
}

} // namespace
