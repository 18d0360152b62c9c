#pragma once

#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

class QAbstractButton;

namespace velmo {

class AuthController;
class AutoSizeText;
class DarkModeSwitch;
class DrawerRow;
class ProfileAvatar;
class ProfileController;

// The profile drawer that slides in from the right: the user's picture and
// name, "Edit name", "Change profile picture", the dark-mode switch and LOGOUT.
// Redrawn whenever the ProfileController notifies its observers.
class EndDrawerWidget : public QWidget {
    Q_OBJECT
public:
    // Asks the user for one existing file and calls chosen with its path; never
    // calls it when the choice is cancelled.
    using FilePicker = std::function<void(QWidget *parent, std::function<void(const QString &path)> chosen)>;

    explicit EndDrawerWidget(QWidget *parent = nullptr);

    // Makes the title bars' profile picture open this drawer.
    static void install();
    // The system's file dialog by default.
    static FilePicker &filePicker();

    ProfileAvatar *avatar() const { return m_avatar; }
    AutoSizeText *nameText() const { return m_name; }
    DrawerRow *editNameRow() const { return m_editName; }
    DrawerRow *photoRow() const { return m_photo; }
    DarkModeSwitch *darkModeSwitch() const { return m_switch; }
    QAbstractButton *logoutButton() const { return m_logout; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void redraw();
    void relayout();
    void openEditName();
    void changePhoto();
    void setDarkMode(bool dark);

    std::shared_ptr<ProfileController> m_profile;
    std::shared_ptr<AuthController> m_auth;
    ProfileAvatar *m_avatar = nullptr;
    AutoSizeText *m_name = nullptr;
    DrawerRow *m_editName = nullptr;
    DrawerRow *m_photo = nullptr;
    DarkModeSwitch *m_switch = nullptr;
    QAbstractButton *m_logout = nullptr;
    QWidget *m_logoutGap = nullptr;
};

} // namespace velmo
