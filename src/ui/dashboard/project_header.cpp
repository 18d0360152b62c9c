/*
 * Shows the open project's title, subtitle and its two leading members, or a button for adding
 * members when there are none. ProjectHeader observes the project, the user list, the controller
 * and the theme, and each of them leads to refresh(), which rewrites all texts, badges and
 * colours. A MemberBadge draws a photo in a circle, or a letter until one is loaded. Photos arrive
 * through a coroutine, so a badge may have been given another member, or be gone, by the time its
 * image comes.
 */
#include "dashboard/project_header.h"

#include "constants/colors.h"
#include "constants/task_board_style.h"
#include "controllers/project_controller.h"
#include "kit/current_theme.h"
#include "kit/fonts.h"
#include "kit/glyph_icon.h"
#include "kit/image_loader.h"
#include "kit/plain_tool_tip.h"
#include "kit/txt.h"
#include "profile/profile_avatar.h"
#include "shell/navigator.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace velmo {

using namespace Qt::StringLiterals;

namespace {

// Takes its arguments by value because a coroutine outlives the call that started it, and
// references could dangle after the co_await. A failed load ends quietly and the badge keeps its
// letter. The QPointer is tested after the wait, as the badge may have been deleted meanwhile.
QCoro::Task<> loadBadgePhoto(QPointer<MemberBadge> badge, QString url, std::function<void(QImage)> done)
{
    QImage image;
    try {
        image = co_await loadImage(url);
    } catch (const std::exception &) {
        co_return;
    }
    if (badge)
        done(image);
}

} // namespace

// ----- MemberBadge -----

MemberBadge::MemberBadge(const QString &role, QWidget *parent) : QWidget(parent), m_role(role), m_letter(u"U"_s)
{
    setFixedSize(sizeHint());
    setAccessibleName(role);
}

QSize MemberBadge::sizeHint() const
{
    return QSize(2 * board::badgeRadius, 2 * board::badgeRadius);
}

// Letter, accessible name and tooltip are set on every call, but the photo is touched only when
// its URL changes. The header calls this on each refresh, and reloading every time would make the
// badge fall back to the letter again and again. An empty name reads as "Pilot: none".
void MemberBadge::setMember(const QString &name, const QString &photoUrl)
{
    m_letter = ProfileAvatar::initialFor(name);
    setAccessibleName(m_role + u": "_s + (name.isEmpty() ? u"none"_s : name));
    setToolTip(plainToolTip(name));
    if (photoUrl != m_photoUrl) {
        m_photoUrl = photoUrl;
        // Drops the previous member's photo at once, so it is not shown under the new name while
        // the next one loads.
        m_photo = QImage();
        // Numbers each change of URL so that late images can be told apart. If photo A is
        // requested as 1 and B as 2, A's image arriving last finds m_generation at 2 and is
        // dropped. The number also rises for an empty URL, so a pending load cannot fill a badge
        // that was cleared.
        const quint64 generation = ++m_generation;
        if (!photoUrl.isEmpty()) {
            // An image that is already decoded is used straight away, without showing the letter
            // first.
            if (auto cached = decodedImage(photoUrl)) {
                m_photo = *cached;
            } else {
                QPointer<MemberBadge> self(this);
                loadBadgePhoto(self, photoUrl, [self, generation](QImage image) {
                    if (self && self->m_generation == generation) {
                        self->m_photo = image;
                        self->update();
                    }
                });
            }
        }
    }
    update();
}

void MemberBadge::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath circle;
    circle.addEllipse(QRectF(rect()));
    if (!m_photo.isNull()) {
        p.setClipPath(circle);
        // Scales the image to the badge's square, whatever its own proportions, and the clip path
        // cuts it to the circle.
        p.drawImage(QRectF(rect()), m_photo);
        return;
    }
    p.fillPath(circle, colors::accent);
    p.setFont(montserrat(board::badgeLetterSize, 600));
    p.setPen(colors::white);
    p.drawText(rect(), Qt::AlignCenter, m_letter);
}

// ----- ProjectHeader -----

ProjectHeader::ProjectHeader(std::shared_ptr<ProjectController> controller, QWidget *parent)
    : QWidget(parent), m_controller(std::move(controller))
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(4, 4, 4, 4);
    row->setSpacing(board::headerSpacing);

    auto *texts = new QVBoxLayout();
    texts->setSpacing(2);
    m_title = txt(board::headerTitleSize, QString(), {.fontWeight = 700, .maxLines = 1}, this);
    m_subtitle = txt(board::headerSubtitleSize, QString(), {.fontWeight = 500, .maxLines = 1}, this);
    texts->addWidget(m_title);
    texts->addWidget(m_subtitle);
    row->addLayout(texts, 1);

    m_addMembers = new QPushButton(u"ADD PROJECT MEMBERS"_s, this);
    m_addMembers->setIcon(glyphIcon(taskdialog::groupAddIcon, colors::white, 24));
    m_addMembers->setIconSize(QSize(24, 24));
    m_addMembers->setFont(montserrat(14, 700, 1));
    m_addMembers->setCursor(Qt::PointingHandCursor);
    m_addMembers->setMinimumHeight(board::addMembersButtonHeight);
    // In the style text %2 stands twice, for the hover fill and the focus border, and arg() fills
    // both.
    m_addMembers->setStyleSheet(u"QPushButton { color: white; background: %1; border: none; border-radius: 6px;"
                                " padding: 6px 16px; } QPushButton:hover { background: %2; }"
                                " QPushButton:focus { border: 2px solid %2; }"_s.arg(colors::accent.name(),
                                                                                      colors::darkAccent.name()));
    connect(m_addMembers, &QPushButton::clicked, this, &ProjectHeader::openMembers);
    row->addWidget(m_addMembers, 0, Qt::AlignVCenter);

    m_members = new QWidget(this);
    auto *membersColumn = new QVBoxLayout(m_members);
    membersColumn->setContentsMargins(0, 0, 0, 0);
    membersColumn->setSpacing(2);
    m_caption = new QLabel(u"PROJECT MEMBERS"_s, m_members);
    m_caption->setFont(montserrat(board::headerCaptionSize, 700, 1));
    membersColumn->addWidget(m_caption, 0, Qt::AlignHCenter);
    auto *badges = new QHBoxLayout();
    badges->setSpacing(8);
    m_lead = new MemberBadge(u"Pilot"_s, m_members);
    m_copilot = new MemberBadge(u"Co-pilot"_s, m_members);
    m_membersIcon = new QToolButton(m_members);
    m_membersIcon->setAccessibleName(u"Project members"_s);
    m_membersIcon->setToolTip(u"Project members"_s);
    m_membersIcon->setAutoRaise(true);
    m_membersIcon->setCursor(Qt::PointingHandCursor);
    m_membersIcon->setIconSize(QSize(board::groupAddIconSize, board::groupAddIconSize));
    connect(m_membersIcon, &QToolButton::clicked, this, &ProjectHeader::openMembers);
    badges->addWidget(m_lead);
    badges->addWidget(m_copilot);
    badges->addWidget(m_membersIcon);
    membersColumn->addLayout(badges);
    row->addWidget(m_members, 0, Qt::AlignVCenter);

    // The user list is watched as well, since refresh() looks up the badge photos by user id.
    m_controller->currentProject().observe(this, [this] { refresh(); });
    m_controller->allUsers().observe(this, [this] { refresh(); });
    connect(m_controller.get(), &Controller::observersNotified, this, &ProjectHeader::refresh);
    observeTheme(this, [this] { refresh(); });
    refresh();
}

// Asks isHidden() because isVisible() would also be false while the header itself is not on
// screen; this reports only what refresh() chose.
bool ProjectHeader::showsAddMembers() const
{
    return !m_addMembers->isHidden();
}

// Returns the text as displayed, so in capitals: a project titled "Poster" gives "POSTER".
QString ProjectHeader::titleText() const
{
    return m_title->text();
}

QString ProjectHeader::subtitleText() const
{
    return m_subtitle->text();
}

void ProjectHeader::openMembers()
{
    Navigator &navigator = Navigator::instance();
    // Without a registered members route a click does nothing.
    if (navigator.hasRoute(routes::members))
        navigator.push(routes::members);
}

// Exactly one of the button and the member badges is shown: a single name, pilot or co-pilot, is
// enough for the badges. Missing titles and names are treated as empty text.
void ProjectHeader::refresh()
{
    const Project &project = m_controller->currentProject()();
    m_title->setText(project.title.value_or(QString()).toUpper());
    m_subtitle->setText(project.subtitle.value_or(QString()).toUpper());
    const QString lead = project.lead.value_or(QString());
    const QString copilot = project.copilot.value_or(QString());
    const bool none = lead.isEmpty() && copilot.isEmpty();
    m_addMembers->setVisible(none);
    m_members->setVisible(!none);

    // Gives no URL when the name is empty, even if an id is still set, so an unfilled role does
    // not show a photo.
    auto photoOf = [this](const QString &name, const std::optional<QString> &id) {
        if (name.isEmpty() || !id || id->isEmpty())
            return QString();
        return m_controller->getProfileUrlFromUID(*id);
    };
    m_lead->setMember(lead, photoOf(lead, project.leadID));
    m_copilot->setMember(copilot, photoOf(copilot, project.copilotID));

    // The caption's palette and the icon are made for one theme, so they are set anew here; the
    // theme observer calls refresh() for this reason.
    const bool dark = isDarkTheme();
    QPalette pal = m_caption->palette();
    pal.setColor(QPalette::WindowText, dark ? colors::white60 : colors::accent);
    m_caption->setPalette(pal);
    m_membersIcon->setIcon(glyphIcon(taskdialog::groupAddIcon, dark ? colors::white60 : colors::accent,
                                     board::groupAddIconSize));
}

} // namespace velmo
