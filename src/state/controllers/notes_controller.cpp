/*
 * Loads the open project's notes and posts new ones. Each opened project starts a reload that
 * replaces the shown list and then applies the changes held back meanwhile. A post appends its
 * note locally first, uploads attachments if it has them, and then starts one write per member
 * copy; those writes are awaited in the background, and a failure there ends in another reload.
 * Every reload bumps a generation counter, which is how an operation resuming from a wait learns
 * that the list it knew is gone. The object must be owned by a shared_ptr, because its coroutines
 * hold it through shared_from_this.
 */
#include "controllers/notes_controller.h"

#include "controllers/member_fan_out.h"
#include "controllers/profile_controller.h"
#include "controllers/project_controller.h"
#include "services/file_picker.h"
#include "services/snack_bars.h"
#include "state/platform.h"
#include "state/service_locator.h"
#include "store/typed_listing.h"
#include "values/paths.h"

#include <QFileInfo>

#include <cmath>
#include <exception>
#include <utility>

namespace velmo {

using namespace Qt::StringLiterals;

namespace {

const QString kNotesFolder = u"files"_s;
const QString kTextType = u"text"_s;
const QString kFileType = u"file"_s;

} // namespace

// One file note on its way: the address map as the uploads fill it, and which
// attachment gave each name its address (of two attachments with one name, the
// later one's address is kept).
struct NotesController::FilePost {
    Comment note;
    int index = -1;          // the local note's position in comments
    quint64 generation = 0;  // comments was not reloaded since
    QVariantMap urls;
    QHash<QString, int> urlFrom;
};

NotesController::NotesController()
    : NotesController(ServiceLocator::instance().findOrCreate<ProjectController>(),
                      ServiceLocator::instance().findOrCreate<ProfileController>())
{
}

NotesController::NotesController(std::shared_ptr<ProjectController> projects,
                                 std::shared_ptr<ProfileController> profile)
    : m_projects(std::move(projects)), m_profile(std::move(profile))
{
    // The controller itself is the receiver, so Qt drops the connection when it is destroyed.
    // Nothing is loaded here: shared_from_this, which loading needs, does not work until
    // construction has finished.
    if (m_projects)
        connect(m_projects.get(), &ProjectController::projectOpened, this, &NotesController::projectOpened);
}

NotesController::~NotesController() = default;

NotesQuery NotesController::query() const
{
    return NotesQuery{m_notesFilter(), m_notesSearching(), m_notesSearchText()};
}

QString NotesController::authorName() const
{
    return m_profile ? m_profile->currentUser()().name.value_or(QString()) : QString();
}

QUrl NotesController::thumbnailUrl(FilePicture picture) const
{
    const auto p = ServiceLocator::instance().find<Platform>();
    if (!p)
        return {};
    const ThumbnailUrls &urls = p->settings.thumbnails;
    switch (picture) {
    case FilePicture::Pdf:
        return urls.pdf;
    case FilePicture::Document:
        return urls.doc;
    case FilePicture::Spreadsheet:
        return urls.xls;
    case FilePicture::Video:
        return urls.video;
    case FilePicture::Generic:
        return urls.other;
    case FilePicture::Itself:
        return {};
    }
    // Reached only for a value outside the enumerators above.
    return {};
}

// ----- intents -----

void NotesController::setNotesSearchText(const QString &text)
{
    // The text is set before the flag, so whoever reacts to the flag turning on already reads the
    // new text.
    if (!text.isEmpty())
        m_notesSearchText = text;
    m_notesSearching = !text.isEmpty();
}

void NotesController::setNotesFilter(NotesFilter filter)
{
    m_notesFilter = filter;
    notifyObservers();
}

void NotesController::attachFiles(const QStringList &paths)
{
    QStringList files;
    for (const QString &path : paths) {
        if (!path.isEmpty())
            files.append(path);
    }
    // A list that held nothing but empty paths leaves the attachments untouched.
    if (!files.isEmpty())
        m_commentFiles.appendAll(files);
}

void NotesController::removeCommentFile(qsizetype index)
{
    // A position that no longer exists is ignored, so a late removal does no harm.
    if (index >= 0 && index < m_commentFiles.size())
        m_commentFiles.removeAt(index);
}

void NotesController::pickCommentFiles()
{
    const auto picker = ServiceLocator::instance().find<FilePicker>();
    if (!picker)
        return;
    // A weak pointer keeps an open picker from prolonging the controller's life; paths that arrive
    // after it is gone are dropped.
    const std::weak_ptr<NotesController> weak = weak_from_this();
    picker->pickFiles(u"Attach files"_s, this, [weak](const QStringList &paths) {
        if (const auto self = weak.lock())
            self->attachFiles(paths);
    });
}

void NotesController::requestFileSize(const QString &url)
{
    if (url.isEmpty() || m_sizeRequests.contains(url) || m_fileSizes.contains(url))
        return;
    // Recorded before the fetch starts, so further requests for the same address return early
    // while it is still running. The entry stays afterwards, so a failed fetch is not repeated
    // either.
    m_sizeRequests.insert(url);
    fetchFileSize(shared_from_this(), url);
}

QCoro::Task<> NotesController::fetchFileSize(std::shared_ptr<NotesController> self, QString url)
{
    // Zero stands for an unknown size. It is stored below when the address maps to no object name
    // and when the lookup throws, so every finished request leaves an entry.
    qint64 size = 0;
    try {
        const auto files = platform().files;
        // Only the store's own record of the file, never the file itself.
        const QString objectName = files ? files->objectNameOf(QUrl(url)) : QString();
        if (!objectName.isEmpty()) {
            const FileMetadata metadata = co_await files->metadata(objectName);
            size = metadata.size;
        }
    } catch (const std::exception &) {
        // Unknown: the tile says so.
    }
    self->m_fileSizes.insert(url, size);
}

QCoro::Task<> NotesController::submitComment(QString text, QDateTime now)
{
    // Trimming counts only for this check: "  okay " has four characters left and is refused,
    // while "hello " has five and is posted with its trailing space.
    if (text.trimmed().size() <= 4)
        co_return;
    auto self = shared_from_this();
    const QString username = authorName();
    if (!m_commentFiles.isEmpty())
        co_await addNewCommentFile(text, now, m_commentFiles(), username);
    else if (!text.isEmpty())
        co_await addNewComment(text, now, username);
}

// ----- loading -----

void NotesController::projectOpened()
{
    getProjectComments();
}

QCoro::Task<> NotesController::getProjectComments()
{
    return loadComments(shared_from_this());
}

QCoro::Task<> NotesController::loadComments(std::shared_ptr<NotesController> self)
{
    // This load's own number. If another load starts while this one waits, the member moves on
    // (say from 4 to 5) and the comparisons below make this one discard its result.
    const quint64 generation = ++self->m_generation;
    self->m_comments.clear();
    self->m_loadState = LoadState::Loading;
    QList<Comment> notes;
    try {
        const auto store = platform().store;
        const CollectionPath collection = paths::comments(self->m_projects->ownerUid()(),
                                                          self->m_projects->departmentId()(),
                                                          self->m_projects->projectId()());
        QCoro::Task<IdentifiedRecords<Comment>> listing = queryIdentifiedRecords<Comment>(
            store, collection, u"createdAt"_s, SortOrder::Ascending, &Comment::fromCbor);
        IdentifiedRecords<Comment> read = co_await listing;
        notes = std::move(read.records);
        // Kept by id, so a change from another desktop can be placed.
        QHash<QString, Comment> stored;
        // Ids and records are parallel lists: the id at position i belongs to the note at position
        // i.
        stored.reserve(notes.size());
        for (qsizetype i = 0; i < notes.size(); ++i)
            stored.insert(read.ids.at(i), notes.at(i));
        // An outdated load must not overwrite the map that belongs to a newer one.
        if (generation == self->m_generation)
            self->m_storedNotes = std::move(stored);
    } catch (const std::exception &) {
        // Only the current load may report failure; an older one failing late would hide the newer
        // one's state.
        if (generation == self->m_generation)
            self->m_loadState = LoadState::Failed;
        co_return;
    }
    // A later reload (another project opened meanwhile) wins.
    if (generation != self->m_generation)
        co_return;
    self->m_comments.set(std::move(notes));
    self->m_loadState = LoadState::Loaded;
    // The held list is emptied before the loop, so each change is applied once. This must follow
    // the set above, because applying a change looks up and places notes in the loaded list.
    for (const ChangeEvent &event : std::exchange(self->m_heldChanges, {}))
        self->applyNoteChange(event);
}

// ----- posting -----

QCoro::Task<> NotesController::addNewComment(QString comment, QDateTime createdAt, QString username)
{
    auto self = shared_from_this();
    Comment note;
    note.type = kTextType;
    note.comment = comment;
    note.username = username;
    note.createdAt = createdAt;
    note.fileNameAndDownloadUrl = std::nullopt;
    m_comments.append(note);
    notifyObservers();
    Q_EMIT notePosted();
    // Not waited for: the note is already on screen, and writeToMembers reports its own failures.
    writeToMembers(note);
    co_return;
}

QCoro::Task<> NotesController::addNewCommentFile(QString comment, QDateTime createdAt, QStringList files,
                                                 QString username)
{
    auto self = shared_from_this();
    m_posting = true;
    m_commentFileProgress.clear();
    // The paths are kept locally because the composer is emptied here, ready for the next note
    // while the uploads run.
    const QStringList attached = files;
    m_commentFiles.clear();

    // Shared with all the upload coroutines, which each fill in their own address.
    auto post = std::make_shared<FilePost>();
    post->note.type = kFileType;
    post->note.comment = comment;
    post->note.username = username;
    post->note.createdAt = createdAt;
    // Every attachment shows at once as a tile in progress; its address fills in
    // when its upload is stored.
    for (const QString &path : attached)
        post->urls.insert(QFileInfo(path).fileName(), QString());
    // Attachments with the same base name share one entry, so the note can show fewer tiles than
    // there are files.
    post->note.fileNameAndDownloadUrl = post->urls;
    post->generation = m_generation;
    // Taken before the append, so it is the position the note is about to get: with three notes
    // shown, it is 3.
    post->index = int(m_comments.size());
    m_comments.append(post->note);
    notifyObservers();
    Q_EMIT notePosted();

    // All uploads run side by side; then wait for each in turn.
    std::vector<QCoro::Task<bool>> uploads;
    uploads.reserve(attached.size());
    // A QCoro task runs as soon as it is called, up to its first wait, so this loop gets every
    // upload going before any is awaited.
    for (int i = 0; i < attached.size(); ++i)
        uploads.push_back(uploadNoteFile(self, post, i, attached.at(i)));
    bool allStored = true;
    // The await stands on the left of the && so that it runs even after an earlier failure; the
    // other way round, the remaining uploads would not be waited for.
    for (auto &upload : uploads)
        allStored = (co_await std::move(upload)) && allStored;

    // Only the files whose addresses arrived stay on the note.
    QVariantMap stored;
    for (auto it = post->urls.cbegin(); it != post->urls.cend(); ++it) {
        if (!it->toString().isEmpty())
            stored.insert(it.key(), *it);
    }
    post->urls = stored;
    post->note.fileNameAndDownloadUrl = stored;
    // After a reload the index refers to a different list, so the note is then left out of the
    // local update.
    if (post->generation == m_generation && post->index < m_comments.size()) {
        m_comments.replaceAt(post->index, post->note);
        Q_EMIT noteChanged(post->index);
    }
    if (!allStored) {
        m_posting = false;
        showErrorSnackBar(kSomethingWentWrong);
        co_return;
    }
    // Members receive the note only now, when every address is known; the copies written are never
    // patched afterwards.
    writeToMembers(post->note);
    m_posting = false;
    notifyObservers();
}

QCoro::Task<bool> NotesController::uploadNoteFile(std::shared_ptr<NotesController> self,
                                                  std::shared_ptr<FilePost> post, int order, QString localPath)
{
    const QString name = QFileInfo(localPath).fileName();
    // Owned by this coroutine, so the upload object lives through both waits below and is deleted
    // on every way out.
    std::unique_ptr<FileUpload> upload;
    std::shared_ptr<FileStore> files;
    try {
        files = platform().files;
        upload.reset(files->upload(kNotesFolder, localPath, name));
    } catch (const std::exception &) {
        co_return false;
    }
    const std::weak_ptr<NotesController> weak = self;
    QObject::connect(upload.get(), &FileUpload::progressed, self.get(), [weak, name](const UploadProgress &p) {
        const auto controller = weak.lock();
        if (!controller)
            return;
        // One of three bytes gives 33 and two of three give 67. When the total is unknown the
        // entry stays at 0 until success sets it to 100.
        int percent = 0;
        if (p.total > 0)
            percent = int(std::lround(double(p.transferred) / double(p.total) * 100.0));
        else if (p.state == UploadProgress::State::Success)
            percent = 100;
        controller->m_commentFileProgress.insert(name, qBound(0, percent, 100));
    });
    try {
        co_await upload->done();
        // The address is asked for only after done() has finished, since it belongs to the stored
        // object.
        const QUrl url = co_await files->downloadUrl(upload->objectName());
        // The store knows the size now; no need to ask it later.
        self->m_fileSizes.insert(url.toString(), upload->lastProgress().total);
        self->setFileUrl(*post, order, name, url.toString());
    } catch (const std::exception &) {
        co_return false;
    }
    co_return true;
}

void NotesController::setFileUrl(FilePost &post, int order, const QString &name, const QString &url)
{
    // Uploads finish in any order, so the attachment's position decides, not its arrival. With two
    // files named plan.pdf at positions 0 and 1, if 1 finishes first, the later arrival of 0 is
    // ignored here.
    if (post.urlFrom.contains(name) && post.urlFrom.value(name) > order)
        return;
    post.urlFrom.insert(name, order);
    post.urls.insert(name, url);
    // The note carries its own copy of the map, so it has to be refreshed after each address.
    post.note.fileNameAndDownloadUrl = post.urls;
    if (post.generation == m_generation && post.index < m_comments.size()) {
        m_comments.replaceAt(post.index, post.note);
        Q_EMIT noteChanged(post.index);
    }
    notifyObservers();
}

bool NotesController::writeToMembers(const Comment &note)
{
    auto self = shared_from_this();
    std::shared_ptr<DocumentStore> store;
    try {
        store = platform().store;
    } catch (const std::exception &) {
        showErrorSnackBar(kSomethingWentWrong);
        return false;
    }
    // One document serves all members; only the uid in the collection path differs between their
    // copies.
    const QVariantMap doc = note.toJson();
    const QString departmentId = m_projects->departmentId()();
    const QString projectId = m_projects->projectId()();
    MemberFanOut fanOut = MemberFanOut::start(m_projects->projectMembers().value(), [&](const QVariantMap &member) {
        return addNote(store, paths::comments(member.value(u"uid"_s).toString(), departmentId, projectId), doc);
    });
    // Comes before the check for a start error: the writes that did start are still running and
    // must be awaited even when a later one could not be started.
    settleWrites(self, fanOut.takeWrites());
    if (fanOut.startError()) {
        showErrorSnackBar(kSomethingWentWrong);
        return false;
    }
    return true;
}

QCoro::Task<> NotesController::addNote(std::shared_ptr<DocumentStore> store, CollectionPath collection,
                                       QVariantMap doc)
{
    co_await store->add(std::move(collection), std::move(doc));
}

QCoro::Task<> NotesController::settleWrites(std::shared_ptr<NotesController> self, std::vector<StartedWrite> writes)
{
    if (writes.empty())
        co_return;
    // Counts posts, not single writes. With two posts under way it goes from 2 to 1 when the first
    // settles, and writesSettled is emitted only when the second brings it to 0.
    ++self->m_pendingWrites;
    const FanOutOutcome outcome = co_await MemberFanOut::waitAll(std::move(writes));
    // A write that failed after it started: tell the person and show what was stored.
    if (!outcome.succeeded())
        self->writeFailed();
    if (--self->m_pendingWrites == 0)
        Q_EMIT self->writesSettled();
}

void NotesController::writeFailed()
{
    showErrorSnackBar(kSomethingWentWrong);
    // The note was appended before its writes ran, so the list may show something the store lacks;
    // reading it again replaces the list with what is stored.
    getProjectComments();
}

} // namespace velmo
