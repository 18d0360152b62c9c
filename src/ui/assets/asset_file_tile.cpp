/*
 * Presents one picked file as a tile with two stacked faces: the name over a progress bar during
 * the upload, and the name beside a remove button otherwise. setFile() drives it, refreshing the
 * names only when the filename changes and choosing the face from the progress on each call. The
 * tile does not remove itself; the button only emits the current filename for the owner to act on.
 * Which face is current also decides whether paintEvent() draws the border.
 */
#include "assets/asset_file_tile.h"

#include "constants/colors.h"
#include "constants/icons.h"
#include "kit/current_theme.h"
#include "kit/fonts.h"
#include "kit/plain_tool_tip.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QStackedLayout>
#include <QTextDocument>
#include <QTextLayout>
#include <QToolButton>
#include <QVBoxLayout>

namespace velmo {

using namespace Qt::StringLiterals;

namespace {

// A file name on at most two lines, wrapped at word boundaries where it can
// be and cut with an ellipsis at the end of the second line.
class TwoLineName : public QLabel {
public:
    explicit TwoLineName(QWidget *parent) : QLabel(parent)
    {
        setTextFormat(Qt::PlainText);
        // The lines are broken here; the label's width comes from the tile.
        setWordWrap(false);
        // With the ignored horizontal policy below, this lets the layout alone set the width, so a
        // long name cannot push the tile wider.
        setMinimumWidth(1);
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        setFont(montserrat(13, 600));
        setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    }
    void setName(const QString &name)
    {
        m_name = name;
        // Shown as the text it is, whatever marks it holds.
        setToolTip(plainToolTip(name));
        relayoutName();
    }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QLabel::resizeEvent(event);
        relayoutName();
    }

private:
    void relayoutName()
    {
        const int width = contentsRect().width();
        // Without a usable width no line can be broken, so the whole name stands in until a later
        // resizeEvent() lays it out.
        if (width <= 0) {
            setText(m_name);
            return;
        }
        QTextLayout layout(m_name, font());
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        QStringList lines;
        int restFrom = 0;
        // Only the first line is laid out here; whatever follows it is elided as one piece. If
        // "quarterly report" fits but "quarterly report final.pdf" does not, the second line
        // becomes "final.pdf".
        if (QTextLine first = layout.createLine(); first.isValid()) {
            first.setLineWidth(width);
            // Trimming affects only what is shown: restFrom uses the untrimmed length, so no
            // character is repeated in the rest.
            lines.append(m_name.mid(first.textStart(), first.textLength()).trimmed());
            restFrom = first.textStart() + first.textLength();
        }
        layout.endLayout();
        const QString rest = m_name.mid(restFrom);
        // A name that fits on one line leaves no rest and gets no second line.
        if (!rest.isEmpty())
            lines.append(QFontMetrics(font()).elidedText(rest, Qt::ElideRight, width));
        const QString shown = lines.join(u'\n');
        // setText() can trigger another layout pass, so unchanged text is not set again during
        // resizing.
        if (shown != text())
            setText(shown);
    }

    QString m_name;
};

// The upload's bar, filled in the accent colour, with its percentage written
// white over the filled part and in the theme's text colour over the rest, so
// that it reads at every percentage.
class UploadProgressBar : public QProgressBar {
public:
    using QProgressBar::QProgressBar;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The half-pixel inset centres the 1-pixel outline on whole pixels, so it stays sharp and
        // inside the widget.
        const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        // 40 in a range of 0 to 100 gives 0.4. An empty range gives 0 instead of a division by
        // zero, and a value below the minimum, as a bar has before its first setValue(), is
        // bounded to 0.
        const qreal share = maximum() > minimum() ? qreal(value() - minimum()) / (maximum() - minimum()) : 0;
        const QRectF filled(frame.left(), frame.top(), frame.width() * qBound<qreal>(0, share, 1), frame.height());
        QPainterPath outline;
        outline.addRoundedRect(frame, 6, 6);
        p.setPen(Qt::NoPen);
        p.setBrush(colors::accent);
        // The fill is a plain rectangle; clipping it to the outline gives it the rounded corners.
        p.setClipPath(outline);
        p.drawRect(filled);
        p.setClipping(false);
        p.setPen(QPen(colors::accent, 1));
        p.setBrush(Qt::NoBrush);
        p.drawPath(outline);
        p.setFont(font());
        // The same label is drawn twice at the same place, each pass clipped to one side of the
        // fill's edge. At 40 % of a frame 200 wide, the first 80 pixels show it in white and the
        // rest in the theme colour, even in the middle of a digit.
        const QString label = text();
        p.save();
        p.setClipRect(filled);
        p.setPen(colors::white);
        p.drawText(frame, Qt::AlignCenter, label);
        p.restore();
        p.setClipRect(QRectF(filled.right(), frame.top(), frame.right() - filled.right(), frame.height()));
        p.setPen(themeTextColor());
        p.drawText(frame, Qt::AlignCenter, label);
    }
};

} // namespace

AssetFileTile::AssetFileTile(QWidget *parent) : QWidget(parent)
{
    m_faces = new QStackedLayout(this);

    m_uploadingFace = new QWidget(this);
    auto *uploading = new QVBoxLayout(m_uploadingFace);
    uploading->setContentsMargins(10, 8, 10, 8);
    m_uploadingName = new TwoLineName(m_uploadingFace);
    // Room for the two lines that TwoLineName produces at most; taller space would go unused.
    m_uploadingName->setMaximumHeight(QFontMetrics(m_uploadingName->font()).lineSpacing() * 2);
    uploading->addWidget(m_uploadingName, 1);
    m_progress = new UploadProgressBar(m_uploadingFace);
    m_progress->setRange(0, 100);
    m_progress->setTextVisible(true);
    m_progress->setFormat(u"%p%"_s);
    m_progress->setAlignment(Qt::AlignCenter);
    m_progress->setFont(montserrat(13, 700));
    m_progress->setFixedHeight(22);
    uploading->addWidget(m_progress);
    // The first widget added becomes the current one, so a new tile counts as uploading until
    // setFile() says otherwise.
    m_faces->addWidget(m_uploadingFace);

    m_doneFace = new QWidget(this);
    auto *done = new QHBoxLayout(m_doneFace);
    done->setContentsMargins(10, 4, 4, 4);
    m_name = new TwoLineName(m_doneFace);
    done->addWidget(m_name, 1);
    m_remove = new QToolButton(m_doneFace);
    m_remove->setText(icons::glyph(icons::close));
    m_remove->setFont(materialIcons(18));
    m_remove->setAutoRaise(true);
    m_remove->setCursor(Qt::PointingHandCursor);
    m_remove->setStyleSheet(u"QToolButton { color: #958890; border: none; }"_s);
    done->addWidget(m_remove, 0, Qt::AlignTop);
    // The filename is read at the click, not captured now, so a tile reused for another file
    // reports the right one.
    connect(m_remove, &QToolButton::clicked, this, [this] { Q_EMIT removeRequested(m_filename); });
    m_faces->addWidget(m_doneFace);

    applyTheme();
    observeTheme(this, [this] { applyTheme(); });
}

void AssetFileTile::applyTheme()
{
    // Both names share one palette, taken from the first label, so the two faces look alike when
    // they switch.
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
    // Progress updates for the same file skip this block and so avoid breaking the name and
    // building the tool tips again.
    if (filename != m_filename) {
        m_filename = filename;
        // The members are typed QLabel because TwoLineName is local to this source; the casts hold
        // as the constructor creates both as TwoLineName.
        static_cast<TwoLineName *>(m_name)->setName(filename);
        static_cast<TwoLineName *>(m_uploadingName)->setName(filename);
        m_remove->setAccessibleName(u"Remove "_s + filename);
        m_remove->setToolTip(plainToolTip(u"Remove "_s + filename));
        setAccessibleName(filename);
    }
    // 0 and 99 still show the bar, while 100, a negative value or no progress at all shows the
    // name with the remove button.
    const bool uploading = progress && *progress >= 0 && *progress <= 99;
    if (uploading) {
        m_progress->setValue(*progress);
        m_progress->setAccessibleName(u"Uploading %1"_s.arg(filename));
    }
    m_faces->setCurrentWidget(uploading ? m_uploadingFace : m_doneFace);
    // The border belongs to the tile itself and not to a face, so the tile must repaint when the
    // face changes.
    update();
}

void AssetFileTile::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (!isUploading()) {
        p.setPen(QPen(colors::accent, 1.5));
        p.setBrush(Qt::NoBrush);
        // The inset of 1 leaves room for the outer half of the 1.5-wide pen, 0.75, which the
        // widget's edge would otherwise cut off.
        p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 8, 8);
    }
}

} // namespace velmo
