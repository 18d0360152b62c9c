/*
 * Turns typed text into an address and its lookup key. parseEmailAddress trims, refuses unwanted
 * code points, normalizes, then checks form and scripts on the normalized text, so the stored text
 * is exactly what was checked. Any failed step gives nullopt.
 */
#include "email_address.h"

#include "auth/credentials.h"

#include <QChar>
#include <QSet>

namespace velmo::server {

namespace {

bool isRefusedCategory(uint point)
{
    switch (QChar::category(point)) {
    case QChar::Other_Control:
    case QChar::Other_Format:
    case QChar::Other_Surrogate:
    case QChar::Other_PrivateUse:
    case QChar::Other_NotAssigned:
        return true;
    default:
        return false;
    }
}

// One script, or one of the combinations that a writing system uses together
// (Unicode TS 39's "highly restrictive" level).
bool isOneWritingSystem(const QSet<int> &scripts)
{
    if (scripts.size() <= 1)
        return true;
    static const QSet<int> kJapanese{QChar::Script_Latin, QChar::Script_Han, QChar::Script_Hiragana,
                                               QChar::Script_Katakana};
    static const QSet<int> kChinese{QChar::Script_Latin, QChar::Script_Han, QChar::Script_Bopomofo};
    static const QSet<int> kKorean{QChar::Script_Latin, QChar::Script_Han, QChar::Script_Hangul};
    // A subset test: Latin with Han and Hiragana fits the Japanese set, while Latin with Cyrillic,
    // or Hiragana with Hangul, fits none.
    return kJapanese.contains(scripts) || kChinese.contains(scripts) || kKorean.contains(scripts);
}

bool hasOneScript(const QString &text)
{
    QSet<int> scripts;
    for (const uint point : text.toUcs4()) {
        const QChar::Script script = QChar::script(point);
        // Digits, "@" and "." are Common, so they never count as a second script.
        if (script != QChar::Script_Common && script != QChar::Script_Inherited)
            scripts.insert(int(script));
    }
    return isOneWritingSystem(scripts);
}

} // namespace

std::optional<EmailAddress> parseEmailAddress(const QString &input)
{
    const QString trimmed = input.trimmed();
    for (const uint point : trimmed.toUcs4()) {
        if (isRefusedCategory(point))
            return std::nullopt;
    }
    const QString text = trimmed.normalized(QString::NormalizationForm_KC);
    if (!credentials::isValidEmail(text) || !hasOneScript(text))
        return std::nullopt;
    // Folding can undo the normal form, so the key is normalized again; fullwidth "Ａ" becomes "A"
    // in text and "a" in key.
    return EmailAddress{text, text.toCaseFolded().normalized(QString::NormalizationForm_KC)};
}

} // namespace velmo::server
