#include "change_log.h"

#include "pg_connection.h"

namespace velmo::server::changelog {

namespace {

// Rows per insert statement (five parameters each).
constexpr int kRowsPerStatement = 1000;

// Held from the first added row to the commit: numbers follow the commit order.
// The two-number form keeps it apart from the one-number locks on paths.
const char *const kOrderLock = "SELECT pg_advisory_xact_lock(4702113, 1)";

const char *const kColumns = "seq, owner, path, kind, origin, data";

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
            event.document = rows.bytes(r, 5);
        out.push_back(std::move(event));
    }
    return out;
}

} // namespace

void record(PgConnection &db, const ChangeOrigin &origin, const std::vector<ChangeEvent> &changes)
{
    if (changes.empty())
        return;
    db.exec(kOrderLock);
    for (std::size_t from = 0; from < changes.size(); from += kRowsPerStatement) {
        const std::size_t to = std::min(changes.size(), from + std::size_t(kRowsPerStatement));
        QByteArray sql = "INSERT INTO change_events (owner, path, kind, origin, data) VALUES ";
        PgParams params;
        for (std::size_t i = from; i < to; ++i) {
            const int n = int(i - from) * 5;
            if (i > from)
                sql += ", ";
            sql += "($" + QByteArray::number(n + 1) + ", $" + QByteArray::number(n + 2) + ", $"
                + QByteArray::number(n + 3) + ", $" + QByteArray::number(n + 4) + ", $" + QByteArray::number(n + 5) + ")";
            const ChangeEvent &change = changes[i];
            params.text(change.owner).text(change.path);
            params.text(change.removed ? QByteArrayLiteral("removed") : QByteArrayLiteral("written")).text(origin.client);
            if (change.removed)
                params.null();
            else
                params.bytes(change.document);
        }
        db.exec(sql.constData(), params);
    }
    db.exec("SELECT pg_notify($1, '')", PgParams().text(QByteArray(kChannel)));
}

std::vector<ChangeEvent> readAfter(PgConnection &db, qint64 after, int limit)
{
    const QByteArray sql = QByteArray("SELECT ") + kColumns + " FROM change_events WHERE seq > $1 ORDER BY seq LIMIT $2";
    return eventsOf(db.exec(sql.constData(), PgParams().integer(after).integer(limit)));
}

std::vector<ChangeEvent> readOwner(PgConnection &db, const QString &owner, qint64 after, qint64 through, int limit)
{
    const QByteArray sql = QByteArray("SELECT ") + kColumns
        + " FROM change_events WHERE owner = $1 AND seq > $2 AND seq <= $3 ORDER BY seq LIMIT $4";
    return eventsOf(db.exec(sql.constData(), PgParams().text(owner).integer(after).integer(through).integer(limit)));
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
