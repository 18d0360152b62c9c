/*
 * Shows the user's picture or, without one, a filled circle with an initial. refresh reads photo,
 * name and upload state from the ProfileController and creates, updates or deletes the CachedImage
 * child; it runs once at construction and again on each change subscribed to there. The child's
 * existence selects the mode, since sizeHint and paintEvent both test m_image.
 */
#include "profile/profile_avatar.h"

#include "constants/colors.h"
#include "controllers/profile_controller.h"
#include "kit/accessible_role.h"
#include "kit/cached_image.h"
#include "kit/fonts.h"
#include "state/service_locator.h"

#include <QPainter>
#include <QTextBoundaryFinder>

namespace velmo {

ProfileAvatar::ProfileAvatar(const ProfileAvatarOptions &options, QWidget *parent)
    : QWidget(parent), m_options(options)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAccessibleRole(this, QAccessible::Graphic);
    setAccessibleName(QStringLiteral("Profile picture"));
    // When no controller is found, nothing is subscribed and refresh falls back to the letter U.
    if (const auto profile = ServiceLocator::instance().find<ProfileController>()) {
        connect(profile.get(), &Controller::observersNotified, this, &ProfileAvatar::refresh);
        profile->currentUser().observe(this, [this] { refresh(); });
        profile->photoUploading().observe(this, [this] { refresh(); });
    }
    refresh();
}

QString ProfileAvatar::initialFor(const std::optional<QString> &name)
{
    const QString value = name ? *name : QString();
    if (value.isEmpty())
        return QStringLiteral("U");
    // Cutting at a grapheme boundary keeps a character whole when it takes several code units. For
    // "anna" the boundary is 1 and the result "A"; an e followed by a combining accent has its
    // boundary at 2, so the accent stays.
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, value);
    const qsizetype end = graphemes.toNextBoundary();
    return value.left(end > 0 ? end : 1).toUpper();
}

void ProfileAvatar::refresh()
{
    QString photo;
    bool uploading = false;
    std::optional<QString> name;
    if (const auto profile = ServiceLocator::instance().find<ProfileController>()) {
        const User &user = profile->currentUser()();
        photo = user.profilePhoto.value_or(QString());
        name = user.name;
        uploading = profile->photoUploading()();
    }
    m_initial = initialFor(name);
    m_photoUrl = photo;
    if (!photo.isEmpty()) {
        if (!m_image) {
            m_image = new CachedImage(photo, {m_options.isAppBar, m_options.isDrawer, uploading}, this);
            m_image->show();
        } else {
            m_image->setUploading(uploading);
            m_image->setUrl(photo);
        }
    } else if (m_image) {
        // Deleted at once and reset to null, so that the sizeHint call below already returns the
        // circle's size.
        delete m_image;
        m_image = nullptr;
    }
    setFixedSize(sizeHint());
    if (m_image)
        m_image->move(0, 0);
    update();
}

QSize ProfileAvatar::sizeHint() const
{
    if (m_image)
        return m_image->sizeHint();
    // Rounded up so the circle is not clipped: a radius of 20 gives 40, a radius of 20.3 gives 41.
    const int d = qCeil(2 * m_options.maxRadius);
    return {d, d};
}

void ProfileAvatar::paintEvent(QPaintEvent *)
{
    if (m_image)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(m_options.isDrawer ? colors::darkAccent : colors::accent);
    const QRectF circle(0, 0, 2 * m_options.maxRadius, 2 * m_options.maxRadius);
    p.drawEllipse(circle);
    p.setPen(colors::white);
    p.setFont(montserrat(m_options.fontSize, 600));
    p.drawText(circle, Qt::AlignCenter, m_initial);
}

ProfileAvatar *profileAvatar(const ProfileAvatarOptions &options, QWidget *parent)
{
    return new ProfileAvatar(options, parent);
}

} // namespace velmo
