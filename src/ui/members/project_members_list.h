#pragma once

#include <QStringList>
#include <QWidget>

#include <memory>

class QScrollArea;
class QStackedLayout;
class QVBoxLayout;

namespace velmo {

class AutoSizeText;
class DepartmentController;
class FilledActionButton;
class LeftSideIcons;
class LoadingIndicator;
class Navigator;
class ProjectController;
class ProjectMembersController;
class TitleBar;

// The members page of the open project: the title bar "Department - Project"
// with its back arrow, the navigation column, and either the waiting text while
// the members are being updated, or the members (pilot, co-pilot, everyone) -
// or, while the signed-in user is the only member, a hint - above the button
// that opens the members dialog.
class ProjectMembersList : public QWidget {
    Q_OBJECT
public:
    explicit ProjectMembersList(QWidget *parent = nullptr);

    static void registerRoute(Navigator &navigator);

    TitleBar *titleBar() const { return m_titleBar; }
    LeftSideIcons *navigation() const { return m_navigation; }
    QString pageName() const { return m_pageName; }
    FilledActionButton *manageButton() const { return m_manage; }
    // What the body shows now.
    bool showsWaiting() const;
    bool showsOnlyMemberHint() const;
    QString pilotText() const;
    QString copilotText() const;
    QStringList memberNames() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QWidget *buildWaitingPage();
    QWidget *buildMembersPage();
    QWidget *buildMemberColumn();
    void redraw();
    void redrawTitle();
    void redrawNames();

    std::shared_ptr<DepartmentController> m_departments;
    std::shared_ptr<ProjectController> m_projects;
    std::shared_ptr<ProjectMembersController> m_members;
    QString m_pageName;
    QVBoxLayout *m_root = nullptr;
    TitleBar *m_titleBar = nullptr;
    LeftSideIcons *m_navigation = nullptr;
    QStackedLayout *m_stack = nullptr;
    QWidget *m_waitingPage = nullptr;
    QWidget *m_membersPage = nullptr;
    AutoSizeText *m_onlyMemberHint = nullptr;
    QScrollArea *m_scroll = nullptr;
    AutoSizeText *m_pilot = nullptr;
    AutoSizeText *m_copilot = nullptr;
    QVBoxLayout *m_names = nullptr;
    QList<AutoSizeText *> m_nameTexts;
    QStringList m_shownNames;
    FilledActionButton *m_manage = nullptr;
    class WindowGaps *m_gaps = nullptr;
};

} // namespace velmo
