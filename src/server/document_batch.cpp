/*
 * Runs a list of document operations against an in-memory picture of the rows and writes the
 * result at the end. run takes the locks, reads the needed rows into m_working, applies the
 * operations in order and then flushes the changed entries to the documents table and the change
 * log. Operations see what earlier ones in the list did, because apply works on m_working and not
 * on the table. The locks last until the transaction ends, so the caller must hold one open around
 * run and commit it afterwards.
 */
#include "document_batch.h"

#include "access_rules.h"
#include "change_log.h"
#include "document_paths.h"
#include "pg_connection.h"
#include "pg_text_array.h"

#include "values/cbor_codec.h"
#include "values/ids.h"
#include "values/platform_error.h"

#include <algorithm>
#include <set>

namespace velmo::server {

namespace {

using Kind = DocumentOperation::Kind;

// Rows per write statement (four parameters each).
constexpr int kRowsPerStatement = 1000;

QString pathText(const QStringList &segments)
{
    return segments.join(QLatin1Char('/'));
}

QStringList segmentsOf(const QString &path)
{
    return path.split(QLatin1Char('/'));
}

bool patches(Kind kind)
{
    return kind == Kind::Update || kind == Kind::Merge;
}

// Add is left out: its document has no path until apply draws an id, so there is nothing to lock
// yet.
bool writes(Kind kind)
{
    return patches(kind) || kind == Kind::Replace || kind == Kind::Remove;
}

// Turns an encoder failure into an ApiError, which run records as the failure of one operation
// instead of ending the batch.
QByteArray encodeChecked(const QVariantMap &data)
{
    try {
        return cbor::encode(data);
    } catch (const PlatformError &error) {
        throw ApiError::from(error);
    }
}

// Named locks in name order (no two batches wait for each other in a circle):
// $1 the names, $2 whether each is taken exclusively.
const char *const kLock = "SELECT CASE WHEN s.x THEN pg_advisory_xact_lock(hashtextextended(s.k, 0)) "
                          "ELSE pg_advisory_xact_lock_shared(hashtextextended(s.k, 0)) END "
                          "FROM (SELECT k, x FROM unnest($1::text[], $2::bool[]) AS u(k, x) ORDER BY k) AS s";

// Whether a write there changes who the copy lists: its project document, or a member entry.
bool changesMembers(const QStringList &segments)
{
    // users/u/departments/d/projects/p has 6 segments and is the project document; with members/m
    // after it there are 8. Another subcollection, such as tasks/t, also gives 8, so the name at
    // index 6 decides.
    return segments.size() == 6 || (segments.size() == 8 && segments.at(6) == QLatin1String("members"));
}

bool storable(const QStringList &segments)
{
    // Turns the exception into an answer, so prefetch can pass over such a path without failing
    // the whole batch.
    try {
        checkStorablePath(segments);
        return true;
    } catch (const ApiError &) {
        return false;
    }
}

// Rows are locked in key order, so overlapping statements do not wait for each other in a circle.
// OF d limits the locking to the table's rows.
const char *const kSelectLocked =
    "SELECT d.collection, d.id, d.data FROM documents d "
    "JOIN unnest($1::text[], $2::text[]) AS k(c, i) ON d.collection = k.c COLLATE \"C\" AND d.id = k.i COLLATE \"C\" "
    "ORDER BY d.collection, d.id FOR UPDATE OF d";
const char *const kSelect =
    "SELECT d.collection, d.id, d.data FROM documents d "
    "JOIN unnest($1::text[], $2::text[]) AS k(c, i) ON d.collection = k.c COLLATE \"C\" AND d.id = k.i COLLATE \"C\"";
// RETURNING names just the rows that were there, which is what flush logs as removed.
const char *const kDeleteMany =
    "DELETE FROM documents d USING unnest($1::text[], $2::text[]) AS k(c, i) "
    "WHERE d.collection = k.c COLLATE \"C\" AND d.id = k.i COLLATE \"C\" RETURNING d.collection, d.id";

} // namespace

std::vector<DocumentOutcome> DocumentBatch::run(const std::vector<DocumentOperation> &operations)
{
    // The locks come first: rows and member lists read before them could be changed by another
    // batch before this one writes.
    lock(operations);
    prefetch(operations);
    std::vector<DocumentOutcome> outcomes;
    outcomes.reserve(operations.size());
    for (const DocumentOperation &op : operations) {
        try {
            // An ApiError takes the operation's own place, so outcomes match operations by index;
            // the others still run, and earlier changes stay. Any other exception passes through
            // and skips the flush.
            outcomes.push_back(apply(op));
        } catch (const ApiError &error) {
            DocumentOutcome failed;
            failed.error = error;
            outcomes.push_back(std::move(failed));
        }
    }
    flush();
    return outcomes;
}

void DocumentBatch::lock(const std::vector<DocumentOperation> &operations)
{
    std::map<QString, bool> locks; // name -> exclusive
    std::set<access::ProjectCopy> foreign;
    // Exclusive wins over shared, whatever the order, and each name is locked once. Taking it
    // shared first and exclusive later could deadlock two batches that both hold it shared.
    const auto take = [&locks](const QString &name, bool exclusive) { locks[name] = locks[name] || exclusive; };
    for (const DocumentOperation &op : operations) {
        if (writes(op.kind))
            take(pathText(op.segments), true); // (an added document has a new id: nobody else can touch it)
        const std::optional<access::ProjectCopy> copy = access::copyOf(op.segments);
        // checkRead decides without the membership, so Read needs no lock on the list; Exists does
        // depend on it.
        if (!copy || op.kind == Kind::Read)
            continue;
        if (writes(op.kind) && changesMembers(op.segments))
            take(CopyMembership::lockName(*copy), true);
        if (copy->holder != m_caller) {
            take(CopyMembership::lockName(*copy), false);
            take(CopyMembership::lockName(copy->heldBy(m_caller)), false); // a new member's copy depends on it
            foreign.insert(*copy);
        }
    }
    if (!locks.empty()) {
        QStringList names;
        QByteArray exclusive = "{";
        for (const auto &[name, alone] : locks) {
            // The flags follow the map's order like the names, so position i in both arrays is one
            // lock; an exclusive lock followed by a shared one gives {t,f}.
            exclusive += QByteArray(names.isEmpty() ? "" : ",") + (alone ? "t" : "f");
            names.append(name);
        }
        m_db.exec(kLock, PgParams().text(pgTextArray(names)).text(exclusive + '}'));
    }
    // Loaded once the locks are held and before any write, so the rights rest on committed lists
    // and not on what this batch does to them.
    m_membership.load(foreign);
}

void DocumentBatch::prefetch(const std::vector<DocumentOperation> &operations)
{
    std::set<QString> patched;
    std::set<QString> read;
    for (const DocumentOperation &op : operations) {
        if (op.kind == Kind::Add || !storable(op.segments))
            continue; // a path too long to key fails on its own when it runs
        const QString path = pathText(op.segments);
        // Replace and Remove match neither test: they overwrite the entry without looking at the
        // old one.
        if (patches(op.kind))
            patched.insert(path);
        else if (op.kind == Kind::Read || op.kind == Kind::Exists)
            read.insert(path);
    }
    const auto load = [this](const std::set<QString> &paths, const char *sql) {
        if (paths.empty())
            return;
        QStringList collections;
        QStringList ids;
        for (const QString &path : paths) {
            const RowKey key = rowKey(segmentsOf(path));
            collections.append(key.collection);
            ids.append(key.id);
            m_working.emplace(path, Entry{}); // absent unless a row comes back
        }
        const PgResult rows = m_db.exec(sql, PgParams().text(pgTextArray(collections)).text(pgTextArray(ids)));
        for (int r = 0; r < rows.rows(); ++r) {
            // The key put back together must equal the path used above, or entry would not find
            // the row.
            Entry &found = m_working[rows.text(r, 0) + QLatin1Char('/') + rows.text(r, 1)];
            found.exists = true;
            found.data = rows.bytes(r, 2);
        }
    };
    load(patched, kSelectLocked);
    std::set<QString> onlyRead;
    for (const QString &path : read) {
        // A path that is both read and patched is loaded once, by the locking query.
        if (!patched.count(path))
            onlyRead.insert(path);
    }
    load(onlyRead, kSelect);
}

// Gives the batch's current state of a document. The reference points into m_working, so assigning
// to it, as Merge does, changes what later operations and flush see.
DocumentBatch::Entry &DocumentBatch::entry(const QStringList &segments)
{
    const QString path = pathText(segments);
    auto found = m_working.find(path);
    if (found != m_working.end())
        return found->second;
    // Not read up front (a document the batch only replaced or removed before).
    Entry loaded;
    const RowKey key = rowKey(segments);
    const PgResult rows = m_db.exec("SELECT data FROM documents WHERE collection = $1 AND id = $2",
                                    PgParams().text(key.collection).text(key.id));
    if (rows.rows() > 0) {
        loaded.exists = true;
        loaded.data = rows.bytes(0, 0);
    }
    // A missing row is kept too, with exists false, so the next lookup needs no query.
    return m_working.emplace(path, loaded).first->second;
}

DocumentOutcome DocumentBatch::apply(const DocumentOperation &op)
{
    const access::RightIn rights = m_membership.lookup();
    DocumentOutcome out;
    switch (op.kind) {
    case Kind::Read:
    case Kind::Exists: {
        // The right is checked before the entry is looked up, so a refusal does not depend on
        // whether the document exists.
        if (op.kind == Kind::Read)
            access::checkRead(m_caller, op.segments);
        else
            access::checkExists(m_caller, op.segments, rights);
        const Entry &found = entry(op.segments);
        out.exists = found.exists;
        if (found.exists && op.kind == Kind::Read)
            out.data = found.data;
        return out;
    }
    case Kind::Replace:
        access::checkWrite(m_caller, op.segments, rights);
        checkStorablePath(op.segments);
        // The bytes encoded at parsing are stored unchanged; the last field, dirty, marks the
        // entry for flush.
        m_working[pathText(op.segments)] = Entry{true, op.encoded, true};
        return out;
    case Kind::Update:
    case Kind::Merge: {
        access::checkWrite(m_caller, op.segments, rights);
        checkStorablePath(op.segments);
        Entry &target = entry(op.segments);
        // Merge goes on from an empty map instead. A document written earlier in the same batch
        // counts as existing.
        if (!target.exists && op.kind == Kind::Update)
            throw ApiError::notFound(QStringLiteral("No document at %1").arg(pathText(op.segments).left(200)));
        QVariantMap merged = target.exists ? cbor::decode(target.data).value_or(QVariantMap()) : QVariantMap();
        // Replaces whole top-level values, with no deeper merge: {a:1, b:{x:1}} patched with
        // {b:{y:2}} becomes {a:1, b:{y:2}}.
        for (auto it = op.data.cbegin(); it != op.data.cend(); ++it)
            merged.insert(it.key(), it.value());
        // Encoding comes before the assignment, so a throw leaves the entry as it was.
        target = Entry{true, encodeChecked(merged), true};
        return out;
    }
    case Kind::Remove:
        access::checkWrite(m_caller, op.segments, rights);
        checkStorablePath(op.segments);
        // The entry is marked absent, not erased: flush needs it to delete the row, and a later
        // Update in the batch must see that the document is gone.
        m_working[pathText(op.segments)] = Entry{false, QByteArray(), true};
        return out;
    case Kind::Add: {
        // The new document's path decides, as for every other write.
        QString id = generateId();
        // Draws again if the batch already holds that path, since the assignment below would
        // overwrite that entry.
        while (m_working.count(pathText(op.segments) + QLatin1Char('/') + id))
            id = generateId();
        const QStringList segments = op.segments + QStringList{id};
        access::checkWrite(m_caller, segments, rights);
        checkStorablePath(segments);
        m_working[pathText(segments)] = Entry{true, op.encoded, true};
        out.id = id;
        return out;
    }
    }
    return out;
}

void DocumentBatch::flush()
{
    QStringList removedCollections;
    QStringList removedIds;
    std::vector<std::pair<RowKey, const QByteArray *>> upserts;
    // Each path has one entry holding its final state, so a document replaced and then removed
    // costs one delete and no insert.
    for (const auto &[path, state] : m_working) {
        if (!state.dirty)
            continue;
        const RowKey key = rowKey(segmentsOf(path));
        if (state.exists) {
            // Points at the bytes instead of copying them, so m_working must not change until the
            // inserts are done.
            upserts.emplace_back(key, &state.data);
        } else {
            removedCollections.append(key.collection);
            removedIds.append(key.id);
        }
    }
    // Only documents that were there count as removed.
    std::vector<ChangeEvent> changes;
    if (!removedIds.isEmpty()) {
        const PgResult gone =
            m_db.exec(kDeleteMany, PgParams().text(pgTextArray(removedCollections)).text(pgTextArray(removedIds)));
        for (int r = 0; r < gone.rows(); ++r) {
            const QString path = gone.text(r, 0) + QLatin1Char('/') + gone.text(r, 1);
            // The number and origin are left unset: the log's table numbers the rows, and record
            // takes the origin from m_origin.
            changes.push_back({0, ownerOf(segmentsOf(path)), path, true, {}, {}});
        }
    }
    for (const auto &[key, data] : upserts)
        changes.push_back({0, key.owner, key.collection + QLatin1Char('/') + key.id, false, {}, *data});
    for (std::size_t from = 0; from < upserts.size(); from += kRowsPerStatement) {
        const std::size_t to = std::min(upserts.size(), from + kRowsPerStatement);
        QByteArray sql = "INSERT INTO documents (collection, id, owner, data) VALUES ";
        PgParams params;
        for (std::size_t i = from; i < to; ++i) {
            // The second row of a statement has n = 4 and takes $5 to $8. With 2500 upserts the
            // statements hold 1000, 1000 and 500 rows.
            const int n = int(i - from) * 4;
            sql += QByteArray(i > from ? ", " : "") + "($" + QByteArray::number(n + 1) + ", $" + QByteArray::number(n + 2)
                + ", $" + QByteArray::number(n + 3) + ", $" + QByteArray::number(n + 4) + ")";
            const RowKey &key = upserts[i].first;
            params.text(key.collection).text(key.id).text(key.owner).bytes(*upserts[i].second);
        }
        // PostgreSQL refuses to update one row twice in such a statement; one entry per path rules
        // that out.
        sql += " ON CONFLICT (collection, id) DO UPDATE SET data = excluded.data";
        m_db.exec(sql.constData(), params);
    }
    // Every document lies in some user's tree (nothing else is writable); the
    // check keeps a row without an owner out of the log all the same.
    std::erase_if(changes, [](const ChangeEvent &change) { return change.owner.isEmpty(); });
    // Parents before children: a project before its tasks.
    std::sort(changes.begin(), changes.end(),
              [](const ChangeEvent &a, const ChangeEvent &b) { return a.path < b.path; });
    // Comes last because record takes one lock shared by all batches and keeps it until the
    // commit. With no changes it returns without locking.
    changelog::record(m_db, m_origin, changes);
}

} // namespace velmo::server
