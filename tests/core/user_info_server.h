/*
 * Serves canned user-info replies over loopback HTTP. A test registers a body for a token, and the
 * handler, which runs on httplib's threads, finds it by the whole Authorization header value. One
 * mutex guards the map those threads share with the test; the request counter and the delay are
 * atomics, so a test can use them while a request is in progress.
 */
#pragma once

#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <QUrl>

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <string>
#include <thread>

namespace velmo::test {

// A user-info endpoint on 127.0.0.1: answers the profile registered for the
// bearer token of a request, 401 for any other token.
class UserInfoServer {
public:
    UserInfoServer()
    {
        m_server.Get("/v1/userinfo", [this](const httplib::Request &request, httplib::Response &response) {
            // Counted before the delay and the token check, so refused and still waiting requests
            // are included.
            ++requests;
            if (delayMs > 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(delayMs.load()));
            // Locked only after the sleep, so a delayed reply does not hold up answer() or
            // answerRaw().
            std::lock_guard lock(m_mutex);
            const std::string authorization = request.get_header_value("Authorization");
            const auto profile = m_profiles.find(authorization);
            if (profile == m_profiles.end()) {
                response.status = 401;
                response.set_header("WWW-Authenticate", "Bearer error=\"invalid_token\"");
                response.set_content(R"({"error":"invalid_token"})", "application/json");
                return;
            }
            response.set_content(profile->second, "application/json");
        });
        // The port is fixed before the thread starts, so url() can be used as soon as the
        // constructor returns.
        m_port = m_server.bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
    }
    ~UserInfoServer()
    {
        m_server.stop();
        m_thread.join();
    }

    void answer(const QString &token, const QJsonObject &profile)
    {
        std::lock_guard lock(m_mutex);
        m_profiles["Bearer " + token.toStdString()] = QJsonDocument(profile).toJson().toStdString();
    }
    void answerRaw(const QString &token, std::string body)
    {
        // The body goes out unchanged, valid JSON or not, still labelled application/json.
        std::lock_guard lock(m_mutex);
        m_profiles["Bearer " + token.toStdString()] = std::move(body);
    }

    QUrl url() const { return QUrl(QStringLiteral("http://127.0.0.1:%1/v1/userinfo").arg(m_port)); }

    std::atomic<int> requests{0};
    std::atomic<int> delayMs{0};

private:
    httplib::Server m_server;
    std::thread m_thread;
    int m_port = 0;
    std::mutex m_mutex;
    std::map<std::string, std::string> m_profiles;
};

inline QJsonObject profile(const QString &subject, const QString &email, const QString &name = {},
                    const QString &picture = {})
{
    QJsonObject object{{QStringLiteral("sub"), subject}, {QStringLiteral("email"), email},
                       {QStringLiteral("email_verified"), true}};
    // Tests for null, not empty: an omitted name leaves the claim out, while "" is sent as an
    // empty claim.
    if (!name.isNull())
        object.insert(QStringLiteral("name"), name);
    if (!picture.isNull())
        object.insert(QStringLiteral("picture"), picture);
    return object;
}

} // namespace velmo::test
