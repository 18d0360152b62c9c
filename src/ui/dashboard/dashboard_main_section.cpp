/*
 * Shows the task board: a project header above three task columns that share one
 * ProjectController. Two paths keep it current. Width changes, from setBodyWidth(), the watched
 * parent or the widget's own resize, end in relayout(), which switches between columns side by
 * side and fixed columns that scroll sideways. Profile changes end in refreshAvatar(), which hands
 * the user's picture and initial to the card delegates, at once if the image is already decoded
 * and otherwise after a coroutine has loaded it.
 */
#include "dashboard/dashboard_main_section.h"

#include "board/kanban_column.h"
#include "board/list_of_tasks.h"
#include "board/task_card_delegate.h"
#include "constants/sizes.h"
#include "constants/task_board_style.h"
#include "controllers/profile_controller.h"
#include "controllers/project_controller.h"
#include "dashboard/project_header.h"
#include "kit/current_theme.h"
#include "kit/image_loader.h"
#include "profile/profile_avatar.h"
#include "state/service_locator.h"
#include "tasks/add_new_task_popup.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <exception>

namespace velmo {

struct DashboardMainSection::Private {
    std::shared_ptr<ProjectController> controller;
    // Negative means that no width was set and the parent's width counts; 0 is a valid set width.
    int bodyWidth = -1;
    // The parent carrying our event filter. QPointer turns null if that widget is deleted first,
    // so the filter is never removed from a dead object.
    QPointer<QWidget> watchedParent;
    ProjectHeader *header = nullptr;
    QScrollArea *scroller = nullptr;
    QWidget *row = nullptr;
    QList<KanbanColumn *> columns;
    bool sideBySide = true;
    // False until the first relayout(), which must set the columns up even though sideBySide
    // already starts with a value that may match.
    bool placed = false;
    QString avatarUrl;
    // Number of the latest avatar request; a loaded image with an older number is dropped.
    quint64 avatarGeneration = 0;
};

namespace {

// Takes its arguments by value because the coroutine outlives the call that started it. A failed
// load ends quietly, leaving the initial on the cards, since nobody awaits the task to receive an
// exception.
QCoro::Task<> loadCardAvatar(QPointer<DashboardMainSection> section, QString url, quint64 generation,
                             std::function<void(QImage, quint64)> done)
{
    QImage image;
    try {
        image = co_await loadImage(url);
    } catch (const std::exception &) {
        co_return;
    }
    // The section may have been destroyed while the load was suspended, so it is checked before
    // the callback runs.
    if (section)
        done(image, generation);
}

} // namespace

DashboardMainSection::DashboardMainSection(QWidget *parent) : QWidget(parent), d(std::make_unique<Private>())
{
    installTaskDialogHooks();
    d->controller = ServiceLocator::instance().findOrCreate<ProjectController>();
    setAccessibleName(QStringLiteral("Task board"));

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(8, 8, 8, 0);
    column->setSpacing(board::headerSpacing);
    d->header = new ProjectHeader(d->controller, this);
    column->addWidget(d->header);

    d->scroller = new QScrollArea(this);
    d->scroller->setAccessibleName(QStringLiteral("Task lists"));
    d->scroller->setFrameShape(QFrame::NoFrame);
    d->scroller->setWidgetResizable(true);
    d->scroller->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // No style sheet here: it would restyle every card list below it.
    d->scroller->setAutoFillBackground(false);
    d->row = new QWidget(d->scroller);
    d->row->setAutoFillBackground(false);
    auto *row = new QHBoxLayout(d->row);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(board::columnSpacing);
    d->columns = {todoKanbanList(d->controller, d->row), inprogressKanbanList(d->controller, d->row),
                  completedKanbanList(d->controller, d->row)};
    for (KanbanColumn *c : d->columns)
        row->addWidget(c, 1);
    d->scroller->setWidget(d->row);
    d->scroller->viewport()->setAutoFillBackground(false);
    d->row->setAutoFillBackground(false);
    column->addWidget(d->scroller, 1);

    observeTheme(this, [this] {
        const bool dark = isDarkTheme();
        for (KanbanColumn *c : d->columns)
            c->setDark(dark);
    });
    if (auto profile = velmo::find<ProfileController>()) {
        profile->currentUser().observe(this, [this] { refreshAvatar(); });
        // Listens to the controller's general notification as well as to the current user value,
        // so either signal refreshes the cards.
        connect(profile.get(), &Controller::observersNotified, this, [this] { refreshAvatar(); });
    }
    refreshAvatar();
    watchParent();
    relayout();
}

DashboardMainSection::~DashboardMainSection() = default;

void DashboardMainSection::setBodyWidth(int width)
{
    d->bodyWidth = width;
    relayout();
}

int DashboardMainSection::bodyWidth() const
{
    if (d->bodyWidth >= 0)
        return d->bodyWidth;
    return parentWidget() ? parentWidget()->width() : width();
}

bool DashboardMainSection::columnsSideBySide() const
{
    return d->sideBySide;
}

QList<KanbanColumn *> DashboardMainSection::columns() const
{
    return d->columns;
}

ProjectHeader *DashboardMainSection::header() const
{
    return d->header;
}

// Moves the event filter from the old parent to the present one. The early return makes repeated
// calls harmless, and removing the old filter stops a former parent from triggering layouts here.
void DashboardMainSection::watchParent()
{
    if (d->watchedParent == parentWidget())
        return;
    if (d->watchedParent)
        d->watchedParent->removeEventFilter(this);
    d->watchedParent = parentWidget();
    if (d->watchedParent)
        d->watchedParent->installEventFilter(this);
}

bool DashboardMainSection::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == d->watchedParent && event->type() == QEvent::Resize)
        relayout();
    return QWidget::eventFilter(watched, event);
}

bool DashboardMainSection::event(QEvent *event)
{
    // A new parent brings a new width to measure and a new widget to watch, so both steps run
    // again, the watching first.
    if (event->type() == QEvent::ParentChange) {
        watchParent();
        relayout();
    }
    return QWidget::event(event);
}

void DashboardMainSection::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    relayout();
}

void DashboardMainSection::relayout()
{
    const bool sideBySide = bodyWidth() >= sizes::boardColumnsSideBySide;
    // Resizes that stay on the same side of the breakpoint change nothing here; the layout
    // stretches the columns by itself. From 1300 to 1250 returns early, from 1250 to 1100 goes on.
    if (d->placed && sideBySide == d->sideBySide)
        return;
    d->placed = true;
    d->sideBySide = sideBySide;
    for (KanbanColumn *c : d->columns) {
        if (sideBySide) {
            // setFixedWidth() sets both the minimum and the maximum, so both must be released
            // before the columns can share the width again.
            c->setMinimumWidth(0);
            c->setMaximumWidth(QWIDGETSIZE_MAX);
        } else {
            // Three columns of 400 and two gaps of 16 need 1232 pixels, more than a body below the
            // breakpoint offers, which is why the horizontal scroll bar is allowed in this mode.
            c->setFixedWidth(board::scrolledColumnWidth);
        }
    }
    d->scroller->setHorizontalScrollBarPolicy(sideBySide ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
}

void DashboardMainSection::refreshAvatar()
{
    auto profile = velmo::find<ProfileController>();
    const User user = profile ? profile->currentUser()() : User();
    const QString letter = ProfileAvatar::initialFor(user.name);
    const QString url = user.profilePhoto.value_or(QString());
    auto apply = [this, letter](const QImage &photo) {
        for (KanbanColumn *c : d->columns) {
            c->list()->cardDelegate()->setAvatar(photo, letter);
            c->list()->viewport()->update();
        }
    };
    // Counted up before the early returns too, so that a switch to an empty or cached picture also
    // invalidates a load still under way.
    const quint64 generation = ++d->avatarGeneration;
    d->avatarUrl = url;
    if (url.isEmpty()) {
        apply(QImage());
        return;
    }
    if (auto cached = decodedImage(url)) {
        apply(*cached);
        return;
    }
    // Shows the initial without a picture while loading, so the previous user's photo doesn't stay
    // on the cards.
    apply(QImage());
    QPointer<DashboardMainSection> self(this);
    loadCardAvatar(self, url, generation, [self, apply](QImage image, quint64 gen) {
        // If request 3 finishes after request 4 has begun, 3 differs from the stored 4 and its
        // image is ignored. The check of self comes first because apply uses the raw this pointer.
        if (self && self->d->avatarGeneration == gen)
            apply(image);
    });
}

} // namespace velmo
