#pragma once

#include "models/task_file.h"

#include <QList>
#include <QWidget>

#include <memory>

class QLabel;
class QProgressBar;
class QStackedWidget;
class QPushButton;
class QToolButton;

namespace velmo {

class DeliverableListModel;
class DeliverableTilesView;
class ProjectController;

// taskDeliverablesWidget: the deliverables area of the task dialogs and the
// add-deliverables dialog. Empty below 800 px of window width; otherwise the
// label "Deliverables:" beside the first that applies of: the busy indicator
// while an upload starts, the progress bar while uploadProgress is neither 0
// nor 100, the busy indicator while the last upload finishes, the uploaded
// files as removable tiles with an attach icon, or the "upload" button. The
// entries belong to the area (and so to its dialog): uploads started from it
// land in it.
class TaskDeliverablesWidget : public QWidget {
    Q_OBJECT
public:
    enum class Face { Empty, Starting, Progress, Finishing, Files, Upload };

    TaskDeliverablesWidget(std::shared_ptr<ProjectController> controller, QList<TaskFile> entries = {},
                           QWidget *parent = nullptr);

    Face face() const { return m_face; }
    // The entries uploaded here (or given), in the order they arrived.
    QList<TaskFile> entries() const;
    DeliverableListModel *model() const { return m_model; }
    DeliverableTilesView *tiles() const { return m_tiles; }
    QProgressBar *progressBar() const { return m_progress; }
    QPushButton *uploadButton() const { return m_upload; }
    QToolButton *attachButton() const { return m_attach; }

private:
    void refresh();
    void upload();

    std::shared_ptr<ProjectController> m_controller;
    DeliverableListModel *m_model = nullptr;
    Face m_face = Face::Empty;
    QWidget *m_content = nullptr;
    QLabel *m_label = nullptr;
    QStackedWidget *m_stack = nullptr;
    QLabel *m_startingText = nullptr;
    QLabel *m_finishingText = nullptr;
    QProgressBar *m_progress = nullptr;
    QWidget *m_filesPage = nullptr;
    DeliverableTilesView *m_tiles = nullptr;
    QToolButton *m_attach = nullptr;
    QPushButton *m_upload = nullptr;
};

TaskDeliverablesWidget *taskDeliverablesWidget(std::shared_ptr<ProjectController> controller,
                                               QList<TaskFile> entries = {}, QWidget *parent = nullptr);

} // namespace velmo
