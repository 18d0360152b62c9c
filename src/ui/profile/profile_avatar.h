#pragma once

#include <QString>
#include <QWidget>

#include <optional>

namespace velmo {

class CachedImage;
struct User;

struct ProfileAvatarOptions {
    qreal fontSize = 20;
    bool isAppBar = false;
    bool isDrawer = false;
    qreal maxRadius = 20;
};

// The signed-in user's picture (through CachedImage), or a filled circle with
// the first letter of their name ("U" without a name). Redrawn whenever the
// ProfileController notifies its observers.
class ProfileAvatar : public QWidget {
    Q_OBJECT
public:
    explicit ProfileAvatar(const ProfileAvatarOptions &options = {}, QWidget *parent = nullptr);

    // The letter shown for a user without a picture.
    static QString initialFor(const std::optional<QString> &name);

    // What is shown now: the picture's URL, or empty when the letter is shown.
    QString photoUrl() const { return m_photoUrl; }
    QString initial() const { return m_initial; }
    CachedImage *image() const { return m_image; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void refresh();

    ProfileAvatarOptions m_options;
    QString m_photoUrl;
    QString m_initial;
    CachedImage *m_image = nullptr;
};

ProfileAvatar *profileAvatar(const ProfileAvatarOptions &options = {}, QWidget *parent = nullptr);

} // namespace velmo
