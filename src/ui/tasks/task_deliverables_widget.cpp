/*
 * Shows the deliverables of a task and the state of their upload in one area. The constructor
 * builds a stack of five pages, and refresh() alone decides which one is shown, from the
 * controller's upload state, the number of files in the model and the window's width. Both buttons
 * start upload(); each file that arrives is appended to the model, whose change signal leads back
 * to refresh(). The controller's values, the theme and the window size lead there too, so no
 * caller has to switch pages itself.
 */
#include "tasks/task_deliverables_widget.h"

#include "constants/colors.h"
#include "constants/sizes.h"
#include "constants/task_board_style.h"
#include "controllers/project_controller.h"
#include "kit/current_theme.h"
#include "kit/field_label.h"
#include "kit/fonts.h"
#include "kit/glyph_icon.h"
#include "kit/loading_indicator.h"
#include "kit/screen_size.h"
#include "tasks/deliverable_list_model.h"
#include "tasks/deliverable_tiles_view.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QPointer>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>
#include <utility>

namespace velmo {

using namespace Qt::StringLiterals;

namespace {

// Makes a page with a loading indicator above a centred message. The label is handed back through
// text, which must not be null, so that refresh() can recolour it when the theme changes.
QWidget *busyPage(QLabel **text, const QString &message, QWidget *parent)
{
    auto *page = new QWidget(parent);
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(new LoadingIndicator(std::nullopt, page), 0, Qt::AlignHCenter);
    *text = new QLabel(message, page);
    (*text)->setAlignment(Qt::AlignCenter);
    (*text)->setFont(montserrat(taskdialog::areaTextSize, 600));
    column->addWidget(*text);
    return page;
}

// Sets both roles, so the colour applies to widgets that draw their text as window text and to
// those that draw it as button text.
void paintText(QWidget *w, const QColor &color)
{
    QPalette pal = w->palette();
    pal.setColor(QPalette::WindowText, color);
    pal.setColor(QPalette::ButtonText, color);
    w->setPalette(pal);
}

} // namespace

TaskDeliverablesWidget::TaskDeliverablesWidget(std::shared_ptr<ProjectController> controller,
                                               QList<TaskFile> entries, QWidget *parent)
    : QWidget(parent), m_controller(std::move(controller)), m_model(new DeliverableListModel(std::move(entries), this))
{
    auto *outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_content = new QWidget(this);
    outer->addWidget(m_content);
    auto *row = new QHBoxLayout(m_content);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    m_label = new QLabel(u"Deliverables:"_s, m_content);
    m_label->setFont(montserrat(taskdialog::labelSize, 600));
    row->addWidget(m_label, 0, Qt::AlignTop);

    m_stack = new QStackedWidget(m_content);
    // The pages are found by position: starting 0, progress 1, finishing 2, files 3, upload 4.
    // refresh() uses these numbers, so a page added or moved here needs the same change there.
    m_stack->addWidget(busyPage(&m_startingText, u"Please wait\n File is being uploaded"_s, m_stack));

    auto *progressPage = new QWidget(m_stack);
    auto *progressColumn = new QVBoxLayout(progressPage);
    progressColumn->setContentsMargins(0, 0, 0, 0);
    m_progress = new QProgressBar(progressPage);
    // A thousand steps for 0 to 100 percent, so the bar moves in tenths of a percent.
    m_progress->setRange(0, 1000);
    m_progress->setTextVisible(false);
    m_progress->setFixedWidth(taskdialog::progressBarWidth);
    m_progress->setMinimumHeight(taskdialog::progressBarMinHeight);
    m_progress->setMaximumHeight(taskdialog::progressBarHeight);
    m_progress->setAccessibleName(u"Upload progress"_s);
    m_progress->setStyleSheet(u"QProgressBar { border: 1px solid %1; border-radius: 6px; background: transparent; }"
                              "QProgressBar::chunk { background: %1; border-radius: 5px; }"_s.arg(
                                  colors::accent.name()));
    progressColumn->addWidget(m_progress, 0, Qt::AlignLeft | Qt::AlignTop);
    progressColumn->addStretch(1);
    m_stack->addWidget(progressPage);

    m_stack->addWidget(busyPage(&m_finishingText, u"Uploading, Almost finished"_s, m_stack));

    m_filesPage = new QWidget(m_stack);
    auto *filesRow = new QHBoxLayout(m_filesPage);
    filesRow->setContentsMargins(0, 0, 0, 0);
    m_tiles = new DeliverableTilesView(m_model, m_filesPage);
    nameFieldByLabel(m_tiles, m_label->text());
    filesRow->addWidget(m_tiles, 1);
    m_attach = new QToolButton(m_filesPage);
    m_attach->setAccessibleName(u"Add deliverables"_s);
    m_attach->setToolTip(u"Add deliverables"_s);
    m_attach->setIcon(glyphIcon(taskdialog::attachFileIcon, colors::accent, 32));
    m_attach->setIconSize(QSize(32, 32));
    m_attach->setAutoRaise(true);
    m_attach->setCursor(Qt::PointingHandCursor);
    connect(m_attach, &QToolButton::clicked, this, &TaskDeliverablesWidget::upload);
    filesRow->addWidget(m_attach, 0, Qt::AlignTop);
    m_stack->addWidget(m_filesPage);

    auto *uploadPage = new QWidget(m_stack);
    auto *uploadColumn = new QVBoxLayout(uploadPage);
    uploadColumn->setContentsMargins(0, 0, 0, 0);
    m_upload = new QPushButton(u"upload"_s, uploadPage);
    m_upload->setFont(montserrat(taskdialog::areaTextSize, 600));
    m_upload->setCursor(Qt::PointingHandCursor);
    m_upload->setStyleSheet(u"QPushButton { color: white; background: %1; border: none; border-radius: 8px;"
                            " padding: 8px 22px; } QPushButton:focus { border: 2px solid %2; }"_s.arg(
                                colors::accent.name(), colors::darkAccent.name()));
    connect(m_upload, &QPushButton::clicked, this, &TaskDeliverablesWidget::upload);
    uploadColumn->addWidget(m_upload, 0, Qt::AlignLeft | Qt::AlignTop);
    uploadColumn->addStretch(1);
    m_stack->addWidget(uploadPage);
    row->addWidget(m_stack, 1);

    m_controller->deliverableUploadStarting.observe(this, [this] { refresh(); });
    m_controller->deliverableUploadFinishing.observe(this, [this] { refresh(); });
    m_controller->uploadProgress.observe(this, [this] { refresh(); });
    for (auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
        connect(m_model, signal, this, [this] { refresh(); });
    // Connected apart from the two above because modelReset carries no row arguments and so has a
    // different signature from the pair in the loop.
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] { refresh(); });
    observeTheme(this, [this] { refresh(); });
    onScreenResize(this, [this] { refresh(); });
    refresh();
}

QList<TaskFile> TaskDeliverablesWidget::entries() const
{
    return m_model->entries();
}

void TaskDeliverablesWidget::upload()
{
    // An upload can end after this widget is gone. The model is the widget's child and dies with
    // it, so the callback holds a guarded pointer and drops the file when that has become null.
    QPointer<DeliverableListModel> model(m_model);
    m_controller->addTaskDeliverables([model](const TaskFile &entry) {
        if (model)
            model->append(entry);
    });
}

// Derives everything shown from the current state and keeps nothing from the last call but m_face,
// so it may run at any time and in any order of the signals.
void TaskDeliverablesWidget::refresh()
{
    const QSize window = screenSize(this);
    const double progress = m_controller->uploadProgress();
    // The first match wins, so the order is the priority. Files already in the model stay hidden
    // while an upload runs: with two files and a progress of 40 the face is Progress, and at 100
    // it becomes Finishing if that flag is set, otherwise Files.
    Face face;
    if (window.width() < sizes::narrowBelow)
        face = Face::Empty;
    else if (m_controller->deliverableUploadStarting())
        face = Face::Starting;
    else if (progress != 0.0 && progress != 100.0)
        face = Face::Progress;
    else if (m_controller->deliverableUploadFinishing())
        face = Face::Finishing;
    else if (m_model->rowCount() > 0)
        face = Face::Files;
    else
        face = Face::Upload;
    m_face = face;

    const QColor text = isDarkTheme() ? colors::white60 : colors::accent;
    for (QWidget *w : {static_cast<QWidget *>(m_label), static_cast<QWidget *>(m_startingText),
                       static_cast<QWidget *>(m_finishingText)})
        paintText(w, text);
    m_label->setFixedWidth(qRound(window.width() * taskdialog::labelBoxShare));
    // With the Empty face the whole content is hidden and the stack keeps its last page, which is
    // why the switch below has nothing to do for it.
    m_content->setVisible(face != Face::Empty);
    // Percent to tenths of a percent: 45.67 becomes 457 of 1000.
    m_progress->setValue(static_cast<int>(std::lround(progress * 10)));
    switch (face) {
    case Face::Empty:
        break;
    case Face::Starting:
        m_stack->setCurrentIndex(0);
        break;
    case Face::Progress:
        m_stack->setCurrentIndex(1);
        break;
    case Face::Finishing:
        m_stack->setCurrentIndex(2);
        break;
    case Face::Files:
        m_stack->setCurrentIndex(3);
        break;
    case Face::Upload:
        m_stack->setCurrentIndex(4);
        break;
    }
    const bool files = face == Face::Files;
    // A stacked widget's minimum size takes in its hidden pages as well. The files page is
    // therefore shrunk to nothing while another face shows, or its height would hold the whole
    // area open.
    const QSize area(qRound(window.width() * taskdialog::uploadAreaShare),
                     qRound(window.height() * taskdialog::uploadAreaShare));
    // A fifth of the window's width where the dialog has room for it.
    m_filesPage->setMinimumSize(files ? QSize(qMin(area.width(), taskdialog::uploadAreaMinWidth), area.height())
                                      : QSize(0, 0));
    // The minimum width above is capped by the area's width, so it cannot exceed this maximum in a
    // small window.
    m_filesPage->setMaximumSize(files ? area : QSize(0, 0));
}

TaskDeliverablesWidget *taskDeliverablesWidget(std::shared_ptr<ProjectController> controller,
                                               QList<TaskFile> entries, QWidget *parent)
{
    return new TaskDeliverablesWidget(std::move(controller), std::move(entries), parent);
}

} // namespace velmo
