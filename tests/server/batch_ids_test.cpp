// Every batch carries the desktop's id for it; the server applies a batch id
// once per caller and answers a repeat with the first outcome, so that a
// desktop which lost an answer can send the batch again safely.

#include "team_fixture.h"

#include "net/api_client.h"
#include "values/cbor_codec.h"
#include "values/platform_error.h"

#include <QCborArray>
#include <QTcpServer>
#include <QTcpSocket>

using namespace velmo;

namespace {

class BatchIds : public test::TeamFixture {
protected:
    static CollectionPath notes() { return projectOf("alice").collection(QStringLiteral("comments")); }

    static QCborMap addNote(const QString &batchId)
    {
        const QCborMap add{{QStringLiteral("op"), QStringLiteral("add")},
                           {QStringLiteral("path"), notes().toString()},
                           {QStringLiteral("data"), cbor::encode({{QStringLiteral("comment"), QStringLiteral("once")}})}};
        QCborMap body{{QStringLiteral("operations"), QCborArray{add}}};
        if (!batchId.isNull())
            body.insert(QStringLiteral("batchId"), batchId);
        return body;
    }

    static QString addedId(const QCborMap &answer)
    {
        return answer.value(QStringLiteral("results")).toArray().at(0).toMap().value(QStringLiteral("id")).toString();
    }

    static qsizetype notesNamed(const QString &text)
    {
        qsizetype count = 0;
        for (const Document &doc : test::runTask(desktop("alice").store->list(notes())))
            count += doc.value(QStringLiteral("comment")).toString() == text ? 1 : 0;
        return count;
    }
};

const QString kBatchRoute = QStringLiteral("/v1/documents/batch");

TEST_F(BatchIds, ARepeatGetsTheFirstOutcomeAndAppliesNothing)
{
    auto api = desktop("alice").api;
    const QString first = addedId(test::runTask(api->post(kBatchRoute, addNote(QStringLiteral("batch-1")))));
    const QString again = addedId(test::runTask(api->post(kBatchRoute, addNote(QStringLiteral("batch-1")))));
    EXPECT_EQ(again, first);
    EXPECT_EQ(notesNamed(QStringLiteral("once")), 1);
    // Ids are the caller's own: bob's batch of the same id is his, and applies.
    const QCborMap bobs = test::runTask(desktop("bob").api->post(kBatchRoute, addNote(QStringLiteral("batch-1"))));
    EXPECT_EQ(bobs.value(QStringLiteral("results")).toArray().at(0).toMap().value(QStringLiteral("exists")).toBool(), false);
    EXPECT_EQ(notesNamed(QStringLiteral("once")), 2);
    // Without an id (an older desktop) every request applies.
    test::runTask(api->post(kBatchRoute, addNote(QString())));
    test::runTask(api->post(kBatchRoute, addNote(QString())));
    EXPECT_EQ(notesNamed(QStringLiteral("once")), 4);
}

// Sent twice at once (the desktop gave up on the first and retried while it
// still ran): the second waits for the first and answers with its outcome.
TEST_F(BatchIds, RepeatsArrivingTogetherApplyOnce)
{
    auto api = desktop("alice").api;
    std::vector<QCoro::Task<QCborMap>> sent;
    for (int i = 0; i < 6; ++i)
        sent.push_back(api->post(kBatchRoute, addNote(QStringLiteral("together"))));
    QStringList ids;
    for (QCoro::Task<QCborMap> &answer : sent)
        ids.append(addedId(test::runTask(std::move(answer))));
    ids.removeDuplicates();
    EXPECT_EQ(ids.size(), 1) << ids.join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(notesNamed(QStringLiteral("once")), 1);
}

TEST_F(BatchIds, MalformedIdsAreRefused)
{
    for (const QString &bad : {QString(), QStringLiteral("with space"), QString(65, QLatin1Char('x'))}) {
        QCborMap body = addNote(QStringLiteral("x"));
        body.insert(QStringLiteral("batchId"), bad);
        try {
            test::runTask(desktop("alice").api->post(kBatchRoute, body));
            ADD_FAILURE() << "batch id \"" << bad.toStdString() << "\" was taken";
        } catch (const PlatformError &e) {
            EXPECT_EQ(e.kind(), PlatformError::Kind::Invalid) << e.what();
        }
    }
    EXPECT_EQ(notesNamed(QStringLiteral("once")), 0);
}

// A loopback relay to the server that loses the first answer to a batch: the
// request reaches the server (which commits it), and the connection to the
// desktop is cut as the answer starts to come back. (Other requests, the
// desktop's change stream, pass.)
class AnswerLosingRelay : public QObject {
public:
    explicit AnswerLosingRelay(QUrl server) : m_server(std::move(server))
    {
        m_listener.listen(QHostAddress::LocalHost);
        QObject::connect(&m_listener, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *desktop = m_listener.nextPendingConnection())
                relay(desktop);
        });
    }

    QUrl url() const
    {
        QUrl url = m_server;
        url.setPort(m_listener.serverPort());
        return url;
    }
    int answersLost() const { return m_lost; }

private:
    void relay(QTcpSocket *desktop)
    {
        auto *server = new QTcpSocket(desktop);
        server->connectToHost(m_server.host(), quint16(m_server.port()));
        auto batch = std::make_shared<bool>(false); // the request on this connection is a batch
        QObject::connect(desktop, &QTcpSocket::readyRead, server, [desktop, server, batch] {
            const QByteArray bytes = desktop->readAll();
            if (bytes.startsWith("POST ") || bytes.startsWith("GET "))
                *batch = bytes.startsWith("POST /v1/documents/batch ");
            server->write(bytes);
        });
        QObject::connect(server, &QTcpSocket::readyRead, desktop, [this, desktop, server, batch] {
            if (*batch && m_lost == 0) {
                ++m_lost;
                desktop->abort();
                server->abort();
                return;
            }
            desktop->write(server->readAll());
        });
        QObject::connect(server, &QTcpSocket::disconnected, desktop, &QTcpSocket::disconnectFromHost);
        QObject::connect(desktop, &QTcpSocket::disconnected, desktop, &QObject::deleteLater);
    }

    QUrl m_server;
    QTcpServer m_listener;
    int m_lost = 0;
};

TEST_F(BatchIds, TheDesktopRetriesALostAnswerAndTheAddMakesOneDocument)
{
    AnswerLosingRelay relay(server().url());
    test::RemoteDesktop flaky(relay.url());
    flaky.api->setSessionToken(desktop("alice").api->sessionToken());
    const QString id = test::runTask(flaky.store->add(notes(), {{QStringLiteral("comment"), QStringLiteral("once")}}));
    EXPECT_EQ(relay.answersLost(), 1);
    EXPECT_EQ(notesNamed(QStringLiteral("once")), 1);
    EXPECT_TRUE(test::runTask(desktop("alice").store->exists(notes().document(id))));
}

} // namespace
