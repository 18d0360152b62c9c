#include "assets/asset_file_tile.h"

#include "constants/colors.h"
#include "constants/icons.h"
#include "kit/current_theme.h"
#include "kit/fonts.h"
#include "kit/plain_tool_tip.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QStackedLayout>
#include <QToolButton>
#include <QVBoxLayout>

namespace velmo {

using namespace Qt::StringLiterals;

namespace {

QLabel *nameLabel(QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setFont(montserrat(13, 600));
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    return label;
}

} // namespace

AssetFileTile::AssetFileTile(QWidget *parent) : QWidget(parent)
{
    m_faces = new QStackedLayout(this);

    m_uploadingFace = new QWidget(this);
    auto *uploading = new QVBoxLayout(m_uploadingFace);
    uploading->setContentsMargins(10, 8, 10, 8);
    m_uploadingName = nameLabel(m_uploadingFace);
    m_uploadingName->setMaximumHeight(QFontMetrics(m_uploadingName->font()).lineSpacing() * 2);
    uploading->addWidget(m_uploadingName, 1);
    m_progress = new QProgressBar(m_uploadingFace);
    m_progress->setRange(0, 100);
    m_progress->setTextVisible(true);
    m_progress->setFormat(u"%p%"_s);
    m_progress->setAlignment(Qt::AlignCenter);
    m_progress->setStyleSheet(u"QProgressBar { border: 1px solid #958890; border-radius: 6px; color: #736879;"
                              " background: transparent; font-weight: 600; }"
                              "QProgressBar::chunk { background: rgba(149,136,144,110); border-radius: 5px; }"_s);
    uploading->addWidget(m_progress);
    m_faces->addWidget(m_uploadingFace);

    m_doneFace = new QWidget(this);
    auto *done = new QHBoxLayout(m_doneFace);
    done->setContentsMargins(10, 4, 4, 4);
    m_name = nameLabel(m_doneFace);
    done->addWidget(m_name, 1);
    m_remove = new QToolButton(m_doneFace);
    m_remove->setText(icons::glyph(icons::close));
    m_remove->setFont(materialIcons(18));
    m_remove->setAutoRaise(true);
    m_remove->setCursor(Qt::PointingHandCursor);
    m_remove->setStyleSheet(u"QToolButton { color: #958890; border: none; }"_s);
    done->addWidget(m_remove, 0, Qt::AlignTop);
    connect(m_remove, &QToolButton::clicked, this, [this] { Q_EMIT removeRequested(m_filename); });
    m_faces->addWidget(m_doneFace);

    applyTheme();
    observeTheme(this, [this] { applyTheme(); });
}

void AssetFileTile::applyTheme()
{
    QPalette palette = m_name->palette();
    palette.setColor(QPalette::WindowText, themeTextColor());
    m_name->setPalette(palette);
    m_uploadingName->setPalette(palette);
    update();
}

bool AssetFileTile::isUploading() const
{
    return m_faces->currentWidget() == m_uploadingFace;
}

void AssetFileTile::setFile(const QString &filename, std::optional<int> progress)
{
    if (filename != m_filename) {
        m_filename = filename;
        m_name->setText(filename);
        m_uploadingName->setText(filename);
        m_remove->setAccessibleName(u"Remove "_s + filename);
        m_remove->setToolTip(plainToolTip(u"Remove "_s + filename));
        setAccessibleName(filename);
    }
    const bool uploading = progress && *progress >= 0 && *progress <= 99;
    if (uploading) {
        m_progress->setValue(*progress);
        m_progress->setAccessibleName(u"Uploading %1"_s.arg(filename));
    }
    m_faces->setCurrentWidget(uploading ? m_uploadingFace : m_doneFace);
    update();
}

void AssetFileTile::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (!isUploading()) {
        p.setPen(QPen(colors::accent, 1.5));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 8, 8);
    }
}

} // namespace velmo
