#pragma once

#include <QList>
#include <QWidget>

#include <memory>

class QGridLayout;
class QLabel;
class QProgressBar;
class QStackedWidget;
class QPushButton;
class QToolButton;

namespace velmo {

class ProjectController;

// taskDeliverablesWidget: the deliverables area of the task dialogs and the
// add-deliverables dialog. Empty below 800 px of window width; otherwise the
// label "Deliverables:" beside the first that applies of: the busy indicator
// while an upload starts, the progress bar while uploadProgress is neither 0
// nor 100, the busy indicator while the last upload finishes, the uploaded
// files as removable tiles with an attach icon, or the "upload" button.
class TaskDeliverablesWidget : public QWidget {
    Q_OBJECT
public:
    enum class Face { Empty, Starting, Progress, Finishing, Files, Upload };

    explicit TaskDeliverablesWidget(std::shared_ptr<ProjectController> controller, QWidget *parent = nullptr);

    Face face() const { return m_face; }
    QProgressBar *progressBar() const { return m_progress; }
    QPushButton *uploadButton() const { return m_upload; }
    QToolButton *attachButton() const { return m_attach; }
    // The close icons of the file tiles, in list order.
    QList<QToolButton *> removeButtons() const { return m_removeButtons; }

private:
    void refresh();
    void rebuildTiles();
    void layoutTiles();

    std::shared_ptr<ProjectController> m_controller;
    Face m_face = Face::Empty;
    QWidget *m_content = nullptr;
    QLabel *m_label = nullptr;
    QStackedWidget *m_stack = nullptr;
    QLabel *m_startingText = nullptr;
    QLabel *m_finishingText = nullptr;
    QProgressBar *m_progress = nullptr;
    QWidget *m_filesPage = nullptr;
    QWidget *m_tilesBox = nullptr;
    QGridLayout *m_tiles = nullptr;
    QToolButton *m_attach = nullptr;
    QPushButton *m_upload = nullptr;
    QList<QWidget *> m_tileWidgets;
    QList<QLabel *> m_tileNames;
    QStringList m_names;
    QList<QToolButton *> m_removeButtons;
};

TaskDeliverablesWidget *taskDeliverablesWidget(std::shared_ptr<ProjectController> controller,
                                               QWidget *parent = nullptr);

} // namespace velmo
