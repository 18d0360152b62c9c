#pragma once

#include <QString>
#include <QStringList>

namespace velmo {

// A path to a collection ("users", "users/u1/departments") or to a document
// ("users/u1"). Every segment is checked when the path is built: non-empty, no
// "/", no control characters. A bad segment throws PlatformError(Invalid).
class CollectionPath;

class DocumentPath {
public:
    DocumentPath() = default;
    QString toString() const { return m_segments.join(QLatin1Char('/')); }
    const QStringList &segments() const { return m_segments; }
    QString id() const { return m_segments.isEmpty() ? QString() : m_segments.last(); }
    CollectionPath parent() const;
    CollectionPath collection(const QString &name) const;
    bool isValid() const { return !m_segments.isEmpty(); }
    bool operator==(const DocumentPath &) const = default;

private:
    friend class CollectionPath;
    explicit DocumentPath(QStringList segments) : m_segments(std::move(segments)) {}
    QStringList m_segments;
};

class CollectionPath {
public:
    CollectionPath() = default;
    // A root collection.
    static CollectionPath root(const QString &name);
    QString toString() const { return m_segments.join(QLatin1Char('/')); }
    const QStringList &segments() const { return m_segments; }
    DocumentPath document(const QString &id) const;
    bool isValid() const { return !m_segments.isEmpty(); }
    bool operator==(const CollectionPath &) const = default;

private:
    friend class DocumentPath;
    explicit CollectionPath(QStringList segments) : m_segments(std::move(segments)) {}
    QStringList m_segments;
};

// Throws PlatformError(Invalid) when the segment could not name a document or collection.
void checkPathSegment(const QString &segment);
bool isValidPathSegment(const QString &segment);

// The fixed tree under "users".
namespace paths {
CollectionPath users();
DocumentPath user(const QString &uid);
CollectionPath departments(const QString &uid);
DocumentPath department(const QString &uid, const QString &departmentId);
CollectionPath projects(const QString &uid, const QString &departmentId);
DocumentPath project(const QString &uid, const QString &departmentId, const QString &projectId);
CollectionPath members(const QString &uid, const QString &departmentId, const QString &projectId);
CollectionPath tasks(const QString &uid, const QString &departmentId, const QString &projectId);
CollectionPath comments(const QString &uid, const QString &departmentId, const QString &projectId);
CollectionPath assets(const QString &uid, const QString &departmentId, const QString &projectId);
} // namespace paths

} // namespace velmo
