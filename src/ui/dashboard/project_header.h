#pragma once

#include <QWidget>

#include <memory>

class QLabel;
class QPushButton;
class QToolButton;

namespace velmo {

class AutoSizeText;
class ProjectController;

// A member's round badge in the project header: their photo, or the first
// letter of their name (capital) on the accent colour, "U" without a name.
class MemberBadge : public QWidget {
    Q_OBJECT
public:
    MemberBadge(const QString &role, QWidget *parent = nullptr);

    // name: "lead" or "copilot"; photoUrl: "" for none.
    void setMember(const QString &name, const QString &photoUrl);
    QString letter() const { return m_letter; }
    QString photoUrl() const { return m_photoUrl; }
    bool showsPhoto() const { return !m_photo.isNull(); }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_role;
    QString m_letter;
    QString m_photoUrl;
    QImage m_photo;
    quint64 m_generation = 0;
};

// The header of the board: the project's title and subtitle in capitals on the
// left; on the right "ADD PROJECT MEMBERS" while the project has neither lead nor
// co-pilot, else "PROJECT MEMBERS" above the lead's and co-pilot's badges and a
// group-add icon. The button and the icon open the members page.
class ProjectHeader : public QWidget {
    Q_OBJECT
public:
    explicit ProjectHeader(std::shared_ptr<ProjectController> controller, QWidget *parent = nullptr);

    bool showsAddMembers() const;
    QPushButton *addMembersButton() const { return m_addMembers; }
    QToolButton *membersIcon() const { return m_membersIcon; }
    MemberBadge *leadBadge() const { return m_lead; }
    MemberBadge *copilotBadge() const { return m_copilot; }
    QString titleText() const;
    QString subtitleText() const;

    // Opens the members page when it exists; does nothing otherwise.
    static void openMembers();

private:
    void refresh();

    std::shared_ptr<ProjectController> m_controller;
    AutoSizeText *m_title = nullptr;
    AutoSizeText *m_subtitle = nullptr;
    QPushButton *m_addMembers = nullptr;
    QWidget *m_members = nullptr;
    QLabel *m_caption = nullptr;
    MemberBadge *m_lead = nullptr;
    MemberBadge *m_copilot = nullptr;
    QToolButton *m_membersIcon = nullptr;
};

} // namespace velmo
