#pragma once

#include "controllers/member_fan_out.h"
#include "models/comment.h"
#include "models/note_files.h"
#include "models/notes_filter.h"
#include "state/controller.h"
#include "state/rx.h"
#include "store/change_event.h"

#include <QCoroTask>
#include <QDateTime>
#include <QSet>
#include <QStringList>
#include <QUrl>

#include <memory>
#include <vector>

namespace velmo {

class CollectionPath;
class DocumentStore;
class ProjectController;
class ProfileController;

// The open project's notes: loading them from the signed-in user's copy, posting
// text and file notes into every member's copy, the composer's attachments and
// upload progress, and what the notes list is asked to show (search and filter).
class NotesController : public Controller, public std::enable_shared_from_this<NotesController> {
    Q_OBJECT
public:
    enum class LoadState { Idle, Loading, Loaded, Failed };

    // Follows the registered project and profile controllers (registering them when needed).
    NotesController();
    NotesController(std::shared_ptr<ProjectController> projects, std::shared_ptr<ProfileController> profile);
    ~NotesController() override;

    // The project's notes, oldest first; notes posted here are appended.
    const RxList<Comment> &comments() const { return m_comments; }
    // The local files attached to the note being written.
    const RxList<QString> &commentFiles() const { return m_commentFiles; }
    // A file's base name to the percentage (0 to 100) of its upload.
    const RxMap<QString, int> &commentFileProgress() const { return m_commentFileProgress; }
    // The search field holds text.
    const Rx<bool> &notesSearching() const { return m_notesSearching; }
    // The last non-empty text typed in the search field.
    const Rx<QString> &notesSearchText() const { return m_notesSearchText; }
    const Rx<NotesFilter> &notesFilter() const { return m_notesFilter; }
    const Rx<LoadState> &loadState() const { return m_loadState; }
    // A note is being posted (from the start of its operation until its member
    // writes have started, or until it failed).
    const Rx<bool> &posting() const { return m_posting; }
    // The size in bytes of stored files by download address, once known (0 or less:
    // the store knows none).
    const RxMap<QString, qint64> &fileSizes() const { return m_fileSizes; }
    // What the notes list shows now.
    NotesQuery query() const;
    // The author name of new notes: the signed-in user's name ("" until the profile is read).
    QString authorName() const;
    // The picture a deployment configured for this kind of file, or an empty address
    // when the program's own picture is to be shown.
    QUrl thumbnailUrl(FilePicture picture) const;

    // ----- intents -----

    // The search field changed: non-empty text searches for it; empty text stops
    // searching (the last text is kept).
    void setNotesSearchText(const QString &text);
    void setNotesFilter(NotesFilter filter);
    // Adds local files (paths) to the composer's attachments, in order.
    void attachFiles(const QStringList &paths);
    // Removes the attachment at this position.
    void removeCommentFile(qsizetype index);
    // Lets the person pick several files through the system picker and attaches
    // them; a cancelled pick adds nothing.
    void pickCommentFiles();
    // Asks the file store once for the size of the file at this download address.
    void requestFileSize(const QString &url);
    // Posts what the composer holds: nothing when the text, trimmed, has at most four
    // characters; a file note when files are attached; else a text note.
    QCoro::Task<> submitComment(QString text, QDateTime now);

    // ----- operations -----

    // Reloads comments from the signed-in user's copy, oldest first.
    QCoro::Task<> getProjectComments();
    // Appends a text note and starts writing it into every member's copy.
    QCoro::Task<> addNewComment(QString comment, QDateTime createdAt, QString username);
    // Appends a file note at once, uploads the files side by side into "files", and
    // once every upload has its download address starts writing the note into every
    // member's copy. A failed upload writes nothing: the note keeps the files whose
    // addresses had arrived and the error snack bar is shown.
    QCoro::Task<> addNewCommentFile(QString comment, QDateTime createdAt, QStringList files, QString username);

    // Applies a note written into (or removed from) the open project's copy
    // elsewhere: a new note takes its place by creation time, a known one is
    // replaced in place. Changes arriving while the notes load are applied after.
    void applyChange(const ChangeEvent &event);

    // Posts whose member writes were started and have not all finished yet.
    int pendingWrites() const { return m_pendingWrites; }

Q_SIGNALS:
    // The note at this position of comments() changed in place (a file's address arrived).
    void noteChanged(int index);
    // A note was appended by posting.
    void notePosted();
    // pendingWrites() went back to 0.
    void writesSettled();

private:
    struct FilePost;

    static QCoro::Task<> loadComments(std::shared_ptr<NotesController> self);
    static QCoro::Task<bool> uploadNoteFile(std::shared_ptr<NotesController> self, std::shared_ptr<FilePost> post,
                                            int order, QString localPath);
    static QCoro::Task<> fetchFileSize(std::shared_ptr<NotesController> self, QString url);
    static QCoro::Task<> addNote(std::shared_ptr<DocumentStore> store, CollectionPath collection, QVariantMap doc);
    static QCoro::Task<> settleWrites(std::shared_ptr<NotesController> self, std::vector<StartedWrite> writes);
    // Starts creating the note in every member's copy, in member order; false (after
    // the error snack bar) when a start failed.
    bool writeToMembers(const Comment &note);
    void setFileUrl(FilePost &post, int order, const QString &name, const QString &url);
    void writeFailed();
    void projectOpened();
    void applyNoteChange(const ChangeEvent &event);

    std::shared_ptr<ProjectController> m_projects;
    std::shared_ptr<ProfileController> m_profile;
    RxList<Comment> m_comments;
    RxList<QString> m_commentFiles;
    RxMap<QString, int> m_commentFileProgress;
    Rx<bool> m_notesSearching{false};
    Rx<QString> m_notesSearchText{QString()};
    Rx<NotesFilter> m_notesFilter{NotesFilter::AllNotes};
    Rx<LoadState> m_loadState{LoadState::Idle};
    Rx<bool> m_posting{false};
    RxMap<QString, qint64> m_fileSizes;
    QSet<QString> m_sizeRequests;
    // Bumped by every reload, so that a note posted before it is no longer edited in place.
    quint64 m_generation = 0;
    int m_pendingWrites = 0;
    // The note each stored document of the open copy shows, by document id.
    QHash<QString, Comment> m_storedNotes;
    QList<ChangeEvent> m_heldChanges;
};

} // namespace velmo
