#include "change_log.h"

#include "pg_connection.h"

namespace velmo::server::changelog {

namespace {

// Rows per insert statement (six parameters each).
constexpr int kRowsPerStatement = 1000;
constexpr int kParamsPerRow = 6;

// Held from the first added row to the commit: numbers follow the commit order.
// The two-number form keeps it apart from the one-number locks on paths.
const char *const kOrderLock = "SELECT pg_advisory_xact_lock(4702113, 1)";

const char *const kColumns = "c.seq, c.owner, c.path, c.kind, c.origin, c.session, c.data";

std::vector<ChangeEvent> eventsOf(const PgResult &rows)
{
    std::vector<ChangeEvent> out;
    out.reserve(std::size_t(rows.rows()));
    for (int r = 0; r < rows.rows(); ++r) {
        ChangeEvent event;
        event.seq = rows.bigint(r, 0);
        event.owner = rows.text(r, 1);
        event.path = rows.text(r, 2);
        event.removed = rows.text(r, 3) == QLatin1String("removed");
        event.origin = rows.text(r, 4);
        if (!rows.isNull(r, 5))
            event.session = rows.bytes(r, 5);
        if (!rows.isNull(r, 6))
            event.document = rows.bytes(r, 6);
        out.push_back(std::move(event));
    }
    return out;
}

// What a row counts against a page's bound; the same as the page's query counts.
qint64 pageBytes(const ChangeEvent &row)
{
    return row.document.size() + row.path.toUtf8().size();
}

// The rows that match where (whose parameters are $1..$n of params), in order,
// as far as the bound reaches. Where the page ends is found from the sizes
// alone (octet_length reads no stored value), so only the rows sent are read.
Page readPage(PgConnection &db, const char *where, PgParams params, PageBound bound)
{
    const QByteArray rowsBound = "$" + QByteArray::number(params.size() + 1);
    const QByteArray bytesBound = "$" + QByteArray::number(params.size() + 2);
    params.integer(bound.rows).integer(bound.bytes);
    const QByteArray sql =
        "WITH sized AS (SELECT seq, coalesce(octet_length(data), 0) + octet_length(path) AS bytes"
        " FROM change_events WHERE " + QByteArray(where) + " ORDER BY seq LIMIT " + rowsBound + "),"
        " page AS (SELECT seq FROM (SELECT seq, sum(bytes) OVER (ORDER BY seq) - bytes AS before FROM sized) counted"
        " WHERE before < " + bytesBound + ")"
        " SELECT " + kColumns + " FROM change_events c JOIN page ON page.seq = c.seq ORDER BY c.seq";
    Page page;
    page.rows = eventsOf(db.exec(sql.constData(), params));
    // A page the bound did not end holds every row asked for; one it ended
    // reached the bound (the row that crossed it is the page's last).
    qint64 bytes = 0;
    for (const ChangeEvent &row : page.rows)
        bytes += pageBytes(row);
    page.more = int(page.rows.size()) >= bound.rows || bytes >= bound.bytes;
    return page;
}

} // namespace

void record(PgConnection &db, const ChangeOrigin &origin, const std::vector<ChangeEvent> &changes)
{
    if (changes.empty())
        return;
    db.exec(kOrderLock);
    for (std::size_t from = 0; from < changes.size(); from += kRowsPerStatement) {
        const std::size_t to = std::min(changes.size(), from + std::size_t(kRowsPerStatement));
        QByteArray sql = "INSERT INTO change_events (owner, path, kind, origin, session, data) VALUES ";
        PgParams params;
        for (std::size_t i = from; i < to; ++i) {
            const int n = int(i - from) * kParamsPerRow;
            sql += i > from ? ", (" : "(";
            for (int p = 1; p <= kParamsPerRow; ++p)
                sql += (p > 1 ? ", $" : "$") + QByteArray::number(n + p);
            sql += ")";
            const ChangeEvent &change = changes[i];
            params.text(change.owner).text(change.path);
            params.text(change.removed ? QByteArrayLiteral("removed") : QByteArrayLiteral("written")).text(origin.client);
            if (origin.session.isEmpty())
                params.null();
            else
                params.bytes(origin.session);
            if (change.removed)
                params.null();
            else
                params.bytes(change.document);
        }
        db.exec(sql.constData(), params);
    }
    db.exec("SELECT pg_notify($1, '')", PgParams().text(QByteArray(kChannel)));
}

Page readAfter(PgConnection &db, qint64 after, PageBound bound)
{
    return readPage(db, "seq > $1", PgParams().integer(after), bound);
}

Page readOwner(PgConnection &db, const QString &owner, qint64 after, qint64 through, PageBound bound)
{
    return readPage(db, "owner = $1 AND seq > $2 AND seq <= $3", PgParams().text(owner).integer(after).integer(through),
                    bound);
}

qint64 countOwner(PgConnection &db, const QString &owner, qint64 after, qint64 through, qint64 limit)
{
    const PgResult rows = db.exec("SELECT count(*)::bigint FROM (SELECT 1 FROM change_events "
                                  "WHERE owner = $1 AND seq > $2 AND seq <= $3 LIMIT $4) counted",
                                  PgParams().text(owner).integer(after).integer(through).integer(limit));
    return rows.bigint(0, 0);
}

qint64 newest(PgConnection &db)
{
    const PgResult rows = db.exec("SELECT greatest((SELECT coalesce(max(seq), 0) FROM change_events), "
                                  "(SELECT through FROM change_events_pruned))::bigint");
    return rows.bigint(0, 0);
}

qint64 prunedThrough(PgConnection &db)
{
    const PgResult rows = db.exec("SELECT through FROM change_events_pruned");
    return rows.rows() > 0 ? rows.bigint(0, 0) : 0;
}

qint64 prune(PgConnection &db, std::chrono::hours keep)
{
    const PgResult rows = db.exec(
        "WITH gone AS (DELETE FROM change_events WHERE changed_at < now() - make_interval(hours => $1::int) "
        "RETURNING seq) "
        "UPDATE change_events_pruned SET through = greatest(through, (SELECT coalesce(max(seq), 0) FROM gone)) "
        "RETURNING (SELECT count(*) FROM gone)::bigint",
        PgParams().integer(keep.count()));
    return rows.rows() > 0 ? rows.bigint(0, 0) : 0;
}

} // namespace velmo::server::changelog
