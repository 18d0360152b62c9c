/*
 * Keeps accounts and the current session in SQLite. Statement and Transaction turn SQLite failures
 * into exceptions and release their resources at scope exit, so the functions below read as plain
 * steps. Password accounts are found by provider and e-mail key, provider accounts by provider and
 * subject. Both sign-in paths that write an account also set the session in the same transaction,
 * so a failure between the two writes leaves neither behind.
 */
#include "auth/local_accounts.h"

#include "store/sqlite_database.h"
#include "values/ids.h"
#include "values/platform_error.h"

#include <QDateTime>

#include <sqlite3.h>

namespace velmo::local_accounts {

namespace {

const QString kPasswordProvider = QStringLiteral("password");

// A prepared statement, finalised when it goes out of scope.
class Statement {
public:
    Statement(sqlite3 *db, const char *sql) : m_db(db)
    {
        // If this throws, the destructor does not run; nothing leaks, because a failed prepare
        // leaves the statement null.
        SqliteDatabase::check(db, sqlite3_prepare_v2(db, sql, -1, &m_statement, nullptr), "Preparing a statement");
    }
    ~Statement() { sqlite3_finalize(m_statement); }
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;

    // A null string binds SQL NULL.
    void bind(int index, const QString &value)
    {
        // Null and empty stay distinct: QString() is stored as NULL, "" as empty text.
        if (value.isNull())
            SqliteDatabase::check(m_db, sqlite3_bind_null(m_statement, index), "Binding a value");
        else
            bindText(index, value);
    }
    // Always text, "" for a null string.
    void bindText(int index, const QString &value)
    {
        // These bytes die with this call, before the statement is stepped, so SQLITE_TRANSIENT has
        // SQLite take its own copy.
        const QByteArray utf8 = value.toUtf8();
        SqliteDatabase::check(m_db,
                              sqlite3_bind_text(m_statement, index, utf8.constData(), static_cast<int>(utf8.size()),
                                                SQLITE_TRANSIENT),
                              "Binding a value");
    }
    void bind(int index, qint64 value)
    {
        SqliteDatabase::check(m_db, sqlite3_bind_int64(m_statement, index, value), "Binding a value");
    }

    // SQLite's result code of one step (SQLITE_ROW, SQLITE_DONE or an error).
    int stepCode() { return sqlite3_step(m_statement); }
    // true while rows come; throws on an error.
    bool step()
    {
        const int rc = stepCode();
        SqliteDatabase::check(m_db, rc, "Running a statement");
        return rc == SQLITE_ROW;
    }

    // NULL reads as a null string.
    QString text(int column) const
    {
        // Fetch the text before its size: this call may convert the value, and
        // sqlite3_column_bytes then gives the length of the UTF-8 form.
        const auto *value = reinterpret_cast<const char *>(sqlite3_column_text(m_statement, column));
        if (!value)
            return {};
        return QString::fromUtf8(value, sqlite3_column_bytes(m_statement, column));
    }

private:
    sqlite3 *m_db;
    sqlite3_stmt *m_statement = nullptr;
};

// Rolls back unless committed.
class Transaction {
public:
    // IMMEDIATE takes the write lock at once, so no other connection can write between the lookup
    // and the insert in signInProviderAccount.
    explicit Transaction(sqlite3 *db) : m_db(db) { SqliteDatabase::exec(db, "BEGIN IMMEDIATE"); }
    ~Transaction()
    {
        // Uses sqlite3_exec directly and ignores its result, since a destructor that may run
        // during unwinding must not throw.
        if (!m_committed)
            sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
    }
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;
    void commit()
    {
        SqliteDatabase::exec(m_db, "COMMIT");
        // Set after COMMIT has succeeded; if COMMIT throws, the destructor still rolls back.
        m_committed = true;
    }

private:
    sqlite3 *m_db;
    bool m_committed = false;
};

// readAccount reads these by position, so a change of order must also be made there and in
// sessionAccount, which spells out its own list.
constexpr const char *kAccountColumns = "uid, email, password_hash, display_name, photo_url";

LocalAccount readAccount(const Statement &row)
{
    return LocalAccount{row.text(0), row.text(1), row.text(2), row.text(3), row.text(4)};
}

std::optional<LocalAccount> findOne(sqlite3 *db, const QByteArray &sql, const QStringList &values)
{
    Statement select(db, sql.constData());
    // SQL parameters count from 1, so values[0] fills ?1. A null value binds NULL, which "=" never
    // matches, so such a lookup finds nothing.
    for (int i = 0; i < values.size(); ++i)
        select.bind(i + 1, values.at(i));
    if (!select.step())
        return std::nullopt;
    return readAccount(select);
}

// The condition becomes part of the SQL text, so callers pass fixed strings and leave the values
// to numbered parameters.
QByteArray selectAccountsWhere(const char *condition)
{
    return QByteArray("SELECT ") + kAccountColumns + " FROM accounts WHERE " + condition;
}

} // namespace

QString emailKey(const QString &email)
{
    return credentials::emailKey(email);
}

std::optional<LocalAccount> findPasswordAccount(sqlite3 *db, const QString &key)
{
    return findOne(db, selectAccountsWhere("provider = ?1 AND email_key = ?2"), {kPasswordProvider, key});
}

LocalAccount createPasswordAccount(sqlite3 *db, const QString &email, const QString &passwordHash)
{
    // Declared before the insert statement and so destroyed after it: the statement is finalised
    // before any rollback.
    Transaction transaction(db);
    LocalAccount account;
    account.uid = generateId();
    account.email = email.trimmed();
    account.passwordHash = passwordHash;
    Statement insert(db, "INSERT INTO accounts (uid, email, email_key, password_hash, provider, created_at) "
                         "VALUES (?1, ?2, ?3, ?4, ?5, ?6)");
    insert.bind(1, account.uid);
    insert.bind(2, account.email);
    insert.bind(3, emailKey(email));
    insert.bind(4, passwordHash);
    insert.bind(5, kPasswordProvider);
    insert.bind(6, QDateTime::currentMSecsSinceEpoch());
    // stepCode() rather than step(), so that a constraint failure can be told apart before check()
    // throws.
    const int rc = insert.stepCode();
    // Extended codes keep the primary code in the low byte: 2067 (unique constraint) & 0xff is 19,
    // SQLITE_CONSTRAINT.
    if ((rc & 0xff) == SQLITE_CONSTRAINT)
        throw PlatformError(PlatformError::Kind::Authentication,
                            QStringLiteral("An account with this e-mail address exists already"),
                            PlatformError::EmailInUse);
    SqliteDatabase::check(db, rc, "Adding an account");
    setSession(db, account.uid);
    transaction.commit();
    return account;
}

LocalAccount signInProviderAccount(sqlite3 *db, const QString &provider, const ProviderProfile &profile)
{
    Transaction transaction(db);
    std::optional<LocalAccount> account = findOne(
        db, selectAccountsWhere("provider = ?1 AND provider_subject = ?2"), {provider, profile.subject});
    // The uid stays the same when the provider reports a new e-mail address, because the match is
    // on the subject.
    if (account) {
        Statement update(db, "UPDATE accounts SET email = ?2, email_key = ?3, display_name = ?4, photo_url = ?5 "
                             "WHERE uid = ?1");
        update.bind(1, account->uid);
        // A profile without an e-mail is stored as "", while a missing name or picture is stored
        // as NULL.
        update.bindText(2, profile.email);
        update.bindText(3, emailKey(profile.email));
        update.bind(4, profile.name);
        update.bind(5, profile.picture);
        update.step();
    } else {
        account.emplace();
        account->uid = generateId();
        Statement insert(db, "INSERT INTO accounts (uid, email, email_key, display_name, photo_url, provider, "
                             "provider_subject, created_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)");
        insert.bind(1, account->uid);
        insert.bindText(2, profile.email);
        insert.bindText(3, emailKey(profile.email));
        insert.bind(4, profile.name);
        insert.bind(5, profile.picture);
        insert.bind(6, provider);
        insert.bind(7, profile.subject);
        insert.bind(8, QDateTime::currentMSecsSinceEpoch());
        insert.step();
    }
    // An existing account was read before the update, so the profile's values are copied over the
    // old ones; for a new account they fill the empty fields.
    account->email = profile.email;
    account->displayName = profile.name;
    account->photoUrl = profile.picture;
    setSession(db, account->uid);
    transaction.commit();
    return *account;
}

std::optional<LocalAccount> sessionAccount(sqlite3 *db)
{
    // The inner join gives no row when the session is empty or its account no longer exists; both
    // read as signed out.
    return findOne(db,
                   QByteArray("SELECT a.uid, a.email, a.password_hash, a.display_name, a.photo_url "
                              "FROM session s JOIN accounts a ON a.uid = s.uid WHERE s.slot = 1"),
                   {});
}

void setSession(sqlite3 *db, const QString &uid)
{
    // The session uses the fixed slot 1, so a later sign-in overwrites the uid instead of adding a
    // row. ?1 appears twice but is bound once.
    Statement upsert(db, "INSERT INTO session (slot, uid) VALUES (1, ?1) ON CONFLICT (slot) DO UPDATE SET uid = ?1");
    upsert.bind(1, uid);
    upsert.step();
}

void clearSession(sqlite3 *db)
{
    SqliteDatabase::exec(db, "DELETE FROM session");
}

} // namespace velmo::local_accounts
