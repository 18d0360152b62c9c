#include "document_pages.h"

#include "pg_connection.h"
#include "pg_text_array.h"

#include "store/value_order.h"
#include "values/cbor_codec.h"
#include "values/platform_error.h"

#include <QCborArray>
#include <QCborValue>

#include <algorithm>
#include <map>

namespace velmo::server::pages {

namespace {

// The documents read at a time while a query collects its keys.
constexpr qint64 kScanBytes = 4 * 1024 * 1024;

QByteArray scopeCondition(Scope scope)
{
    return scope == Scope::Collection
        ? QByteArray("collection = $1")
        : QByteArray("owner = $1 AND collection ~ '^users/[^/]+/departments/[^/]+/projects$'");
}

// $1 subject, $2 $3 the cursor's (collection, id), $4 the budget: the rows whose
// bytes before them in order stay under the budget, each with the number of rows
// after the cursor. One statement reads both, from one snapshot: a document
// another request adds meanwhile cannot make a whole answer look cut short.
QByteArray pageSql(Scope scope, bool idsOnly)
{
    const QByteArray size = idsOnly ? "octet_length(id)" : "octet_length(data)";
    return "SELECT d.collection, d.id, " + QByteArray(idsOnly ? "NULL::bytea" : "d.data")
        + ", p.remaining FROM documents d JOIN (SELECT collection, id, remaining FROM (SELECT collection, id, sum("
        + size + ") OVER (ORDER BY collection, id) - " + size
        + " AS before, count(*) OVER () AS remaining FROM documents WHERE " + scopeCondition(scope)
        + " AND (collection, id) > ($2, $3)) AS s WHERE before < $4) AS p"
          " ON d.collection = p.collection AND d.id = p.id ORDER BY d.collection, d.id";
}

[[noreturn]] void badCursor()
{
    throw ApiError::invalid(QStringLiteral("\"after\" is not a cursor this server gave"));
}

QByteArray pathCursor(const QString &collection, const QString &id)
{
    return QCborValue(QCborArray{collection, id}).toCbor();
}

std::pair<QString, QString> readPathCursor(const QByteArray &cursor)
{
    if (cursor.isEmpty())
        return {};
    const QCborArray pair = QCborValue::fromCbor(cursor).toArray();
    if (pair.size() != 2 || !pair.at(0).isString() || !pair.at(1).isString())
        badCursor();
    return {pair.at(0).toString(), pair.at(1).toString()};
}

qint64 budgetOf(const PageRequest &page)
{
    return page.pageBytes > 0 ? page.pageBytes : DocumentService::kMaxUnpagedBytes;
}

[[noreturn]] void tooLargeForOnePage()
{
    throw ApiError::tooLarge(QStringLiteral("The listing is larger than %1 bytes: ask for it in pages (\"pageBytes\")")
                                 .arg(DocumentService::kMaxUnpagedBytes));
}

// A document's place in a query's order.
struct Keyed {
    QVariant value;
    QString id;
    qint64 bytes = 0;
};

QByteArray keyCursor(const Keyed &at)
{
    QVariantMap cursor{{QStringLiteral("id"), at.id}};
    if (at.value.isValid())
        cursor.insert(QStringLiteral("v"), at.value);
    return cbor::encode(cursor);
}

Keyed readKeyCursor(const QByteArray &cursor)
{
    const std::optional<QVariantMap> map = cbor::decode(cursor);
    if (!map || map->value(QStringLiteral("id")).typeId() != QMetaType::QString)
        badCursor();
    return {map->value(QStringLiteral("v")), map->value(QStringLiteral("id")).toString(), 0};
}

// Every document's key value, id and size, in the query's order.
std::vector<Keyed> orderByKey(PgConnection &db, const QString &collection, const QString &key, bool descending)
{
    std::vector<Keyed> keyed;
    cbor::TextCache texts;
    PageRequest scan{kScanBytes, {}};
    do {
        DocumentPage chunk = byPath(db, Scope::Collection, collection, scan, false);
        for (const StoredDocument &doc : chunk.documents)
            keyed.push_back({cbor::decode(doc.data, &texts).value_or(QVariantMap()).value(key), doc.id,
                             qint64(doc.data.size())});
        scan.after = chunk.next;
    } while (!scan.after.isEmpty());
    // Rows come ordered by id; a stable sort on the value alone keeps ties in id order.
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const Keyed &a, const Keyed &b) { return compareValues(a.value, b.value) < 0; });
    if (descending)
        std::reverse(keyed.begin(), keyed.end());
    return keyed;
}

// Whether a lies before b in the query's order.
bool before(const Keyed &a, const Keyed &b, bool descending)
{
    const int byValue = compareValues(a.value, b.value);
    const int order = byValue != 0 ? byValue : (a.id < b.id ? -1 : a.id > b.id ? 1 : 0);
    return descending ? order > 0 : order < 0;
}

const char *const kSelectIds = "SELECT d.id, d.data FROM documents d JOIN unnest($2::text[]) AS k(i) "
                               "ON d.collection = $1 AND d.id = k.i COLLATE \"C\"";

} // namespace

DocumentPage byPath(PgConnection &db, Scope scope, const QString &subject, const PageRequest &page, bool idsOnly)
{
    const auto [afterCollection, afterId] = readPathCursor(page.after);
    const PgParams params = PgParams().text(subject).text(afterCollection).text(afterId).integer(budgetOf(page));
    const PgResult rows = db.exec(pageSql(scope, idsOnly).constData(), params);
    DocumentPage out;
    out.documents.reserve(std::size_t(rows.rows()));
    static const QByteArray empty = cbor::encode(QVariantMap());
    for (int r = 0; r < rows.rows(); ++r)
        out.documents.push_back({rows.text(r, 0), rows.text(r, 1), idsOnly ? empty : rows.bytes(r, 2)});
    if (out.documents.empty())
        return out;
    const StoredDocument &last = out.documents.back();
    if (rows.bigint(0, 3) > rows.rows()) {
        if (page.pageBytes <= 0)
            tooLargeForOnePage();
        out.next = pathCursor(last.collection, last.id);
    }
    return out;
}

DocumentPage byKey(PgConnection &db, const QString &collection, const QString &key, bool descending,
                   const PageRequest &page)
{
    const std::vector<Keyed> keyed = orderByKey(db, collection, key, descending);
    auto from = keyed.begin();
    if (!page.after.isEmpty()) {
        const Keyed cursor = readKeyCursor(page.after);
        from = std::find_if(keyed.begin(), keyed.end(), [&](const Keyed &k) { return before(cursor, k, descending); });
    }
    // The page: documents while the bytes before each stay under the budget.
    QStringList ids;
    qint64 bytes = 0;
    auto to = from;
    for (; to != keyed.end() && bytes < budgetOf(page); ++to) {
        ids.append(to->id);
        bytes += to->bytes;
    }
    if (to != keyed.end() && page.pageBytes <= 0)
        tooLargeForOnePage();
    DocumentPage out;
    if (to != keyed.end())
        out.next = keyCursor(*(to - 1));
    if (ids.isEmpty())
        return out;
    const PgResult rows = db.exec(kSelectIds, PgParams().text(collection).text(pgTextArray(ids)));
    std::map<QString, QByteArray> data;
    for (int r = 0; r < rows.rows(); ++r)
        data.emplace(rows.text(r, 0), rows.bytes(r, 1));
    for (const QString &id : std::as_const(ids)) {
        // A document removed since the keys were read is left out.
        if (const auto found = data.find(id); found != data.end())
            out.documents.push_back({collection, id, std::move(found->second)});
    }
    return out;
}

} // namespace velmo::server::pages
