/*
 * Puts together the search row, the notes list and the composer, and decides which page is visible
 * from the profile and the load state. Observers on the controllers call refresh(), which picks
 * the pages, and refreshAvatar(), which may load a picture in the background and discards results
 * that come too late. Drag events reach handleDrag() by two ways, the section's own handlers and
 * an event filter on the text fields; m_dragging keeps the veil and the model in step, and dropped
 * files go to the controller.
 */
#include "notes/notes_section.h"

#include "constants/colors.h"
#include "constants/notes_style.h"
#include "constants/theme.h"
#include "kit/current_theme.h"
#include "controllers/notes_controller.h"
#include "controllers/profile_controller.h"
#include "kit/fonts.h"
#include "kit/image_loader.h"
#include "kit/loading_indicator.h"
#include "kit/txt.h"
#include "notes/comment_box.h"
#include "notes/comment_text_field.h"
#include "notes/drag_veil.h"
#include "notes/notes_list_model.h"
#include "notes/notes_list_view.h"
#include "notes/notes_search_row.h"
#include "profile/profile_avatar.h"

#include <QDragEnterEvent>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace velmo {

using namespace Qt::StringLiterals;

namespace {

// The arguments are taken by value because the coroutine outlives the call: references could
// dangle by the time the image arrives. The section may be deleted during the wait, so it is
// checked before done runs. A failed load ends quietly and leaves the letter that refreshAvatar()
// has already set.
QCoro::Task<> loadAvatar(QPointer<NotesSection> section, QString url, std::function<void(QImage)> done)
{
    QImage image;
    try {
        image = co_await loadImage(url);
    } catch (const std::exception &) {
        co_return;
    }
    if (section)
        done(image);
}

QLabel *plainLabel(const QString &text, int size, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    // Plain text keeps the label from reading its string as markup.
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    label->setFont(montserrat(size, 600));
    return label;
}

} // namespace

NotesSection::NotesSection(std::shared_ptr<NotesController> controller, std::shared_ptr<ProfileController> profile,
                           QWidget *parent)
    : QWidget(parent), m_controller(std::move(controller)), m_profile(std::move(profile))
{
    setObjectName(u"notesSection"_s);
    setAccessibleName(u"NOTES"_s);
    setAcceptDrops(true);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_pages = new QStackedWidget(this);
    outer->addWidget(m_pages);

    // While the profile is not read: only the busy indicator.
    auto *waitingPage = new QWidget(m_pages);
    auto *waitingLayout = new QVBoxLayout(waitingPage);
    m_waiting = new LoadingIndicator(std::nullopt, waitingPage);
    waitingLayout->addWidget(m_waiting, 0, Qt::AlignCenter);
    // The order of adding counts: refresh() selects this page as index 0 and the content as index
    // 1.
    m_pages->addWidget(waitingPage);

    auto *content = new QWidget(m_pages);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(notes::sectionPadding, notes::sectionPadding, notes::sectionPadding,
                               notes::sectionPadding);
    column->setSpacing(10);
    m_search = new NotesSearchRow(m_controller, content);
    column->addWidget(m_search);
    TxtOptions titleStyle;
    titleStyle.fontWeight = 700;
    titleStyle.letterSpacing = notes::titleLetterSpacing;
    titleStyle.maxLines = 1;
    titleStyle.textAlign = Qt::AlignHCenter;
    column->addWidget(txt(notes::titleSize, u"NOTES"_s, titleStyle, content));

    // These four pages are selected by pointer, so their order is free, except that the first one
    // added becomes the current page; the end of the constructor depends on that.
    m_listArea = new QStackedWidget(content);
    m_list = new NotesListView(m_controller, m_listArea);
    m_listArea->addWidget(m_list);
    m_listText = plainLabel(u"Add comments here"_s, notes::emptyTextSize, m_listArea);
    m_listArea->addWidget(m_listText);
    m_busy = new QWidget(m_listArea);
    auto *busyLayout = new QVBoxLayout(m_busy);
    busyLayout->addStretch(1);
    busyLayout->addWidget(new LoadingIndicator(std::nullopt, m_busy), 0, Qt::AlignCenter);
    busyLayout->addWidget(plainLabel(u"Please wait, the notes are loading"_s, 15, m_busy));
    busyLayout->addStretch(1);
    m_listArea->addWidget(m_busy);
    m_failed = new QWidget(m_listArea);
    auto *failedLayout = new QVBoxLayout(m_failed);
    failedLayout->addStretch(1);
    failedLayout->addWidget(plainLabel(u"The notes could not be loaded"_s, 15, m_failed));
    m_retry = new QPushButton(u"Try again"_s, m_failed);
    m_retry->setCursor(Qt::PointingHandCursor);
    connect(m_retry, &QPushButton::clicked, this, [this] { m_controller->getProjectComments(); });
    failedLayout->addWidget(m_retry, 0, Qt::AlignCenter);
    failedLayout->addStretch(1);
    m_listArea->addWidget(m_failed);
    column->addWidget(m_listArea, 1);

    m_composer = new CommentBox(m_controller, content);
    column->addWidget(m_composer);
    m_pages->addWidget(content);

    // The veil belongs to no layout, as it must cover the other widgets; resizeEvent() and
    // setDragging() give it its size.
    m_veil = new DragVeil(this);
    m_veil->hide();

    // Text fields accept drops themselves, so a drag over them would not reach the section's own
    // handlers.
    routeFileDrops(m_composer->field());
    routeFileDrops(m_search->field());

    m_controller->comments().observe(this, [this] { refresh(); });
    m_controller->loadState().observe(this, [this] { refresh(); });
    // Both parts depend on the user: refresh() leaves the waiting page once there is an author
    // name, and the avatar follows the name and photo.
    m_profile->currentUser().observe(this, [this] {
        refresh();
        refreshAvatar();
    });
    observeTheme(this, [this] { applyTheme(); });
    // Runs after the widgets are built, because it colours the labels it finds at the time of the
    // call.
    applyTheme();
    refreshAvatar();
    refresh();
    // The list is the current page from the start, so refresh() sees no change of page when it
    // picks the list and does not scroll. This call covers that case.
    m_list->scrollToEnd(false);
}

NotesSection::~NotesSection() = default;

bool NotesSection::isWaitingForProfile() const
{
    return m_controller->authorName().isEmpty();
}

QString NotesSection::listStateText() const
{
    if (m_listArea->currentWidget() == m_listText)
        return m_listText->text();
    // The texts for the busy and failed pages are written out again here; a change to the labels
    // in the constructor has to be made here as well. An empty result means that the list itself
    // is showing.
    if (m_listArea->currentWidget() == m_busy)
        return u"Please wait, the notes are loading"_s;
    if (m_listArea->currentWidget() == m_failed)
        return u"The notes could not be loaded"_s;
    return {};
}

// Chooses both pages afresh from the current state, so it may be called at any time and in any
// order with the other observers. Loading and Failed win over notes already present; Idle and
// Loaded differ only by whether there are notes.
void NotesSection::refresh()
{
    m_pages->setCurrentIndex(isWaitingForProfile() ? 0 : 1);
    QWidget *page = m_list;
    switch (m_controller->loadState()()) {
    case NotesController::LoadState::Loading:
        page = m_busy;
        break;
    case NotesController::LoadState::Failed:
        page = m_failed;
        break;
    case NotesController::LoadState::Idle:
    case NotesController::LoadState::Loaded:
        page = m_controller->comments().isEmpty() ? static_cast<QWidget *>(m_listText) : m_list;
        break;
    }
    // Scrolls just when the list replaces another page. Going from no notes to three shows the
    // list at its end; going from three to four keeps the page and leaves the position alone here,
    // and the list's own noteAppended handler does the scrolling.
    if (m_listArea->currentWidget() != page) {
        m_listArea->setCurrentWidget(page);
        if (page == m_list)
            m_list->scrollToEnd(false);
    }
}

void NotesSection::refreshAvatar()
{
    const User user = m_profile->currentUser()();
    const QString letter = ProfileAvatar::initialFor(user.name);
    const QString url = user.profilePhoto.value_or(QString());
    // Counted up before the early returns, so that a user without a photo or with a cached one
    // also cancels a load still under way. If the first load holds 1 and the user changes, the
    // member becomes 2 and the late result is dropped.
    const quint64 generation = ++m_avatarGeneration;
    if (url.isEmpty()) {
        m_list->setAvatar(QImage(), letter);
        return;
    }
    if (auto cached = decodedImage(url)) {
        m_list->setAvatar(*cached, letter);
        return;
    }
    // The letter stands in until the picture arrives, and stays if the load fails.
    m_list->setAvatar(QImage(), letter);
    QPointer<NotesSection> self(this);
    // The returned task is not kept: a QCoro task starts at once and runs on after its handle is
    // gone.
    loadAvatar(self, url, [self, generation, letter](QImage image) {
        if (self && self->m_avatarGeneration == generation)
            self->m_list->setAvatar(image, letter);
    });
}

void NotesSection::applyTheme()
{
    m_dark = isDarkTheme();
    m_list->setDark(m_dark);
    m_search->setDark(m_dark);
    const QColor text = themeTextColor(m_dark);
    // The search goes through children at any depth, so labels inside the composer and the list
    // pages are coloured too. The one named commentError keeps the error colour in both themes.
    for (QLabel *label : findChildren<QLabel *>()) {
        QPalette pal = label->palette();
        pal.setColor(QPalette::WindowText, label->objectName() == u"commentError"_s ? colors::error : text);
        label->setPalette(pal);
    }
    QPalette fieldPalette = m_composer->field()->palette();
    fieldPalette.setColor(QPalette::Base, Qt::transparent);
    fieldPalette.setColor(QPalette::Text, m_dark ? colors::white : colors::accent);
    fieldPalette.setColor(QPalette::PlaceholderText, m_dark ? colors::white50 : colors::accent);
    m_composer->field()->setPalette(fieldPalette);
    // The cast holds because the constructor creates m_veil as a DragVeil; another type there
    // would break it.
    static_cast<DragVeil *>(m_veil)->setDark(m_dark);
    update();
}

void NotesSection::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), drawerColor(m_dark));
}

void NotesSection::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    m_veil->setGeometry(rect());
}

// Gives paths in the order of the data, and an empty list for null data or data without addresses.
// From a file, a folder and a web link, just the file's path is returned, since folders and
// missing files fail isFile().
QStringList NotesSection::droppedFiles(const QMimeData *data)
{
    QStringList files;
    if (!data || !data->hasUrls())
        return files;
    for (const QUrl &url : data->urls()) {
        if (!url.isLocalFile())
            continue;
        const QString path = url.toLocalFile();
        if (QFileInfo(path).isFile())
            files.append(path);
    }
    return files;
}

void NotesSection::setDragging(bool dragging)
{
    // Drag moves arrive in quick succession, so an unchanged state returns before touching the
    // model or the veil.
    if (dragging == m_dragging)
        return;
    m_dragging = dragging;
    m_list->notesModel()->setDragging(dragging);
    m_veil->setGeometry(rect());
    m_veil->setVisible(dragging);
    if (dragging)
        m_veil->raise();
}

// True means the event was taken as a file drag and must go no further. Leaving returns false
// although it hides the veil, so that a text field still receives the event.
bool NotesSection::handleDrag(QEvent *event)
{
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        // QDragEnterEvent derives from QDragMoveEvent, so one cast serves both cases.
        auto *drag = static_cast<QDragMoveEvent *>(event);
        if (droppedFiles(drag->mimeData()).isEmpty())
            return false;
        drag->setDropAction(Qt::CopyAction);
        drag->accept();
        setDragging(true);
        return true;
    }
    case QEvent::DragLeave:
        setDragging(false);
        return false;
    // Qt sends no leave event after a drop, so the dragging state has to end here, even when the
    // data holds no usable files.
    case QEvent::Drop: {
        auto *drop = static_cast<QDropEvent *>(event);
        // A drop first counts as leaving.
        setDragging(false);
        const QStringList files = droppedFiles(drop->mimeData());
        if (files.isEmpty())
            return false;
        drop->setDropAction(Qt::CopyAction);
        drop->accept();
        m_controller->attachFiles(files);
        return true;
    }
    default:
        return false;
    }
}

void NotesSection::dragEnterEvent(QDragEnterEvent *event)
{
    // Ignoring the event lets a parent widget have the drag.
    if (!handleDrag(event))
        event->ignore();
}

void NotesSection::dragMoveEvent(QDragMoveEvent *event)
{
    if (!handleDrag(event))
        event->ignore();
}

void NotesSection::dragLeaveEvent(QDragLeaveEvent *event)
{
    handleDrag(event);
}

void NotesSection::dropEvent(QDropEvent *event)
{
    if (!handleDrag(event))
        event->ignore();
}

// In a scroll area the viewport receives the drag events, so the filter goes on it as well; for a
// plain line edit the cast gives null and the widget alone is watched.
void NotesSection::routeFileDrops(QWidget *widget)
{
    widget->installEventFilter(this);
    if (auto *area = qobject_cast<QAbstractScrollArea *>(widget))
        area->viewport()->installEventFilter(this);
}

bool NotesSection::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
        // Files go to the composer's attachments; text stays the field's.
        if (handleDrag(event))
            return true;
        break;
    case QEvent::DragLeave:
        // The result is not used: the field must see the leave too, to end its own handling of the
        // drag.
        handleDrag(event);
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace velmo
