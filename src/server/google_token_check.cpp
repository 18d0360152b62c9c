/*
 * Turns a Google access token into a ProviderProfile with two GET requests made one after the
 * other. check() first refuses what it can judge without the network, then takes a slot, reads the
 * token-info answer and asks for the name and picture only once audience, lifetime and e-mail have
 * passed. Both requests go through fetch(), and the helpers in the unnamed namespace parse and
 * clean the answers. Failures are kept apart: rejected() when the token or account does not pass,
 * unreachable() when the provider gives no usable answer.
 */
#include "google_token_check.h"

#include "api_error.h"
#include "http/outbound_request.h"

#include <QJsonDocument>
#include <QJsonObject>


namespace velmo::server {

namespace {

constexpr qsizetype kMaxAnswerBytes = 64 * 1024;
// Both lengths count UTF-16 units, as QString does. A longer name is cut, but a longer picture
// address is dropped whole, since a cut address would no longer name the same picture.
constexpr qsizetype kMaxNameLength = 200;
constexpr qsizetype kMaxPictureLength = 2048;

// Carries the ProviderRejected code, which unreachable() leaves out, so that a provider outage is
// not taken for a bad token.
ApiError rejected(const QString &message)
{
    return ApiError(401, kindName(PlatformError::Kind::Authentication), message, PlatformError::ProviderRejected);
}

ApiError unreachable(const QString &message)
{
    return ApiError(502, kindName(PlatformError::Kind::Network), message);
}

// Malformed JSON and a top-level array both end here as a 502, not a 401: such an answer says
// nothing about the token.
QJsonObject jsonObject(const QByteArray &body)
{
    const QJsonDocument document = QJsonDocument::fromJson(body);
    if (!document.isObject())
        throw unreachable(QStringLiteral("Google's answer could not be read"));
    return document.object();
}

// Google writes numbers and booleans of the token-info answer as strings.
QString member(const QJsonObject &object, const char *key)
{
    // An absent key reads as an empty string, which the tests in check() rely on. A number is
    // written without decimals, so 3599 becomes "3599".
    const QJsonValue value = object.value(QLatin1String(key));
    if (value.isBool())
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    if (value.isDouble())
        return QString::number(value.toDouble(), 'f', 0);
    return value.toString();
}

// Text fit to show: no control or format characters, at most maxLength characters; null when nothing is left.
QString displayText(const QString &text, qsizetype maxLength)
{
    QString clean;
    // Line breaks and invisible marks such as U+200B vanish without a space in their place: "A\nB"
    // becomes "AB". The cut comes last, so removed characters do not count towards maxLength.
    for (const QChar c : text) {
        const QChar::Category category = c.category();
        if (category != QChar::Other_Control && category != QChar::Other_Format)
            clean.append(c);
    }
    clean = clean.trimmed().left(maxLength);
    return clean.isEmpty() ? QString() : clean;
}

QString pictureAddress(const QString &text)
{
    const QUrl url(text, QUrl::StrictMode);
    const bool web = url.scheme() == QLatin1String("https") || url.scheme() == QLatin1String("http");
    return url.isValid() && web && !url.host().isEmpty() && text.size() <= kMaxPictureLength ? text : QString();
}

} // namespace

// The semaphore reads m_settings, not the parameter, which has been moved from by then. This needs
// m_settings to stay declared before m_slots.
GoogleTokenCheck::GoogleTokenCheck(Settings settings)
    : m_settings(std::move(settings)), m_slots(m_settings.maxConcurrent)
{
}

GoogleTokenCheck::Answer GoogleTokenCheck::fetch(const QUrl &url, const QString &bearer)
{
    http::OutboundHeaders headers{{"Accept", "application/json"}};
    if (!bearer.isEmpty())
        headers.emplace_back("Authorization", "Bearer " + bearer.toStdString());
    // The whole exchange is bounded, so a provider that drips its answer is cut off too.
    const auto started = std::chrono::steady_clock::now();
    http::OutboundAnswer answer;
    try {
        answer = http::outboundGet(url, headers, m_settings.timeout, std::size_t(kMaxAnswerBytes));
    } catch (const std::exception &) {
        // The clock decides which error is reported, whatever the exception was: with a timeout of
        // 5 seconds, a failure after 1 second gives 502 and one after 5 seconds gives 504.
        if (std::chrono::steady_clock::now() - started >= m_settings.timeout)
            throw ApiError(504, kindName(PlatformError::Kind::Network), QStringLiteral("Google did not answer in time"));
        throw unreachable(QStringLiteral("Google cannot be reached"));
    }
    return Answer{answer.status, QByteArray::fromStdString(answer.body)};
}

ProviderProfile GoogleTokenCheck::check(const QString &accessToken)
{
    // Must stay ahead of the audience test: an absent aud reads as empty and would equal an empty
    // client id.
    if (m_settings.clientId.isEmpty())
        throw ApiError(403, kindName(PlatformError::Kind::Authentication),
                       QStringLiteral("This server does not offer Google sign-in"), PlatformError::ProviderRejected);
    if (accessToken.isEmpty())
        throw rejected(QStringLiteral("Google gave no access token"));
    if (!credentials::isBearerToken(accessToken))
        throw rejected(QStringLiteral("The Google access token is malformed"));
    if (!m_slots.try_acquire())
        throw ApiError::unavailable(QStringLiteral("Too many Google sign-ins at once; try again in a moment"));
    // Gives the slot back on every way out, including the throws below. It is declared only after
    // try_acquire() succeeded, so a refused check releases nothing. One slot covers both requests.
    struct Release {
        std::counting_semaphore<> &slots;
        ~Release() { slots.release(); }
    } release{m_slots};

    // A query already in the configured address is kept: "a=b" becomes "a=b&access_token=...".
    // Percent-encoding keeps a '+' or '&' inside the token from being read as part of the query's
    // syntax.
    QUrl tokenInfoUrl = m_settings.tokenInfoUrl;
    const QString query = tokenInfoUrl.query(QUrl::FullyEncoded);
    tokenInfoUrl.setQuery((query.isEmpty() ? QString() : query + QLatin1Char('&')) + QStringLiteral("access_token=")
                              + QString::fromLatin1(QUrl::toPercentEncoding(accessToken)),
                          QUrl::StrictMode);
    const Answer info = fetch(tokenInfoUrl, QString());
    // Google answers 400 for a token it does not know or that has expired.
    if (info.status == 400 || info.status == 401 || info.status == 403)
        throw rejected(QStringLiteral("Google refused the access token"));
    if (info.status != 200)
        throw unreachable(QStringLiteral("Google answered %1").arg(info.status));
    const QJsonObject token = jsonObject(info.body);
    const bool ours = member(token, "aud") == m_settings.clientId || member(token, "azp") == m_settings.clientId;
    if (!ours)
        throw rejected(QStringLiteral("The Google access token was issued to another application"));
    // An absent or non-numeric expires_in converts to 0 and is refused as expired.
    if (member(token, "expires_in").toLongLong() <= 0)
        throw rejected(QStringLiteral("The Google access token has expired"));
    ProviderProfile profile;
    profile.subject = member(token, "sub");
    profile.email = member(token, "email");
    if (profile.subject.isEmpty() || profile.email.isEmpty())
        throw rejected(QStringLiteral("The Google account has no e-mail address"));
    if (member(token, "email_verified") != QLatin1String("true"))
        throw rejected(QStringLiteral("Google has not verified the account's e-mail address"));

    // Here the token travels in the Authorization header instead of the query. A 400 from this
    // endpoint counts as a provider failure (502), unlike the one above.
    const Answer user = fetch(m_settings.userInfoUrl, accessToken);
    if (user.status == 401 || user.status == 403)
        throw rejected(QStringLiteral("Google refused the access token"));
    if (user.status != 200)
        throw unreachable(QStringLiteral("Google answered %1").arg(user.status));
    const QJsonObject person = jsonObject(user.body);
    // The subject is known to be non-empty here, so an answer without sub fails as well.
    if (member(person, "sub") != profile.subject)
        throw rejected(QStringLiteral("Google's answers name two different accounts"));
    // Name and picture are optional: an unusable one is left null and the check still succeeds.
    profile.name = displayText(member(person, "name"), kMaxNameLength);
    profile.picture = pictureAddress(member(person, "picture"));
    return profile;
}

} // namespace velmo::server
