/*
 * Shows one attached file as a fixed-size tile with a close icon. For an image path the
 * constructor starts a background read, and its result comes back through a callback that stores
 * the pixmap or marks the failure, repaints and emits pictureRead. paintEvent chooses between
 * picture, name and plain background from those two results, so the tile can be painted at any
 * moment of the load.
 */
#include "notes/file_preview_tile.h"

#include "constants/colors.h"
#include "constants/icons.h"
#include "constants/notes_style.h"
#include "kit/fonts.h"
#include "kit/icon_button.h"
#include "kit/plain_tool_tip.h"
#include "models/note_files.h"

#include <QCoroFuture>
#include <QCoroTask>
#include <QFileInfo>
#include <QImageReader>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

namespace velmo {

using namespace Qt::StringLiterals;

namespace {

// Asks for the size before decoding, so that the reader can scale while it reads and a large photo
// need not be held at full size. Expanding covers the box: 4000 x 3000 for a box of 80 x 90
// becomes 120 x 90. If the size cannot be told in advance, the picture is read unscaled.
QImage readScaled(const QString &path, QSize box)
{
    QImageReader reader(path);
    // Applies the orientation stored in the file's metadata, so photos taken with a turned camera
    // appear upright.
    reader.setAutoTransform(true);
    const QSize full = reader.size();
    if (full.isValid())
        reader.setScaledSize(full.scaled(box, Qt::KeepAspectRatioByExpanding));
    return reader.read();
}

// Decodes the picture on a worker, at the tile's size; the pixmap is made back on
// the interface thread. The future stays in a variable across the wait (g++ 12
// destroys temporaries of a co_await expression twice).
QCoro::Task<> showPicture(QPointer<FilePreviewTile> tile, QString path, QSize box,
                          std::function<void(FilePreviewTile *, QImage)> done)
{
    QFuture<QImage> reading = QtConcurrent::run([path, box] { return readScaled(path, box); });
    const QImage image = co_await reading;
    // The tile may have been destroyed during the read, for example by a rebuild of the strip. The
    // QPointer is then null and the image is dropped.
    if (tile)
        done(tile, image);
}

} // namespace

FilePreviewTile::FilePreviewTile(const QString &path, const QSize &size, std::function<void()> remove,
                                 QWidget *parent)
    : QWidget(parent), m_path(path), m_name(QFileInfo(path).fileName()), m_isImage(getFileType(path) == "image"_L1)
{
    // Qt holds back the resize event of a widget that is not shown yet, so m_close exists by the
    // time resizeEvent moves it.
    setFixedSize(size);
    setAccessibleName(m_name);
    setToolTip(plainToolTip(m_name));
    m_close = new IconButton(icons::close, notes::previewCloseSize, colors::white, u"Remove %1"_s.arg(m_name),
                             std::move(remove), this);
    if (m_isImage)
        loadPicture();
}

void FilePreviewTile::loadPicture()
{
    // Reads in device pixels to stay sharp on dense screens: a tile of 80 x 90 at ratio 2 asks for
    // 160 x 180.
    const QSize box = size() * devicePixelRatioF();
    showPicture(QPointer<FilePreviewTile>(this), m_path, box, [](FilePreviewTile *tile, QImage image) {
        // A picture that cannot be read shows its name like any other file.
        tile->m_pictureFailed = image.isNull();
        if (!image.isNull())
            tile->m_picture = QPixmap::fromImage(image);
        tile->update();
        Q_EMIT tile->pictureRead();
    });
}

void FilePreviewTile::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    m_close->move(width() - m_close->width(), 0);
}

void FilePreviewTile::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
    QPainterPath rounded;
    rounded.addRoundedRect(box, 6, 6);
    p.fillPath(rounded, notes::previewFill);
    // While an image is still being read, neither this branch nor the next applies and only the
    // fill shows, so the name does not flash up before the picture.
    if (m_isImage && !m_picture.isNull()) {
        p.setClipPath(rounded);
        const QSizeF source = QSizeF(m_picture.size());
        // Takes the larger ratio so that the picture fills the box, then cuts the surplus evenly
        // from both sides. For a 120 x 90 picture in a 78 x 88 box the scale is about 0.98, and a
        // centred part of roughly 80 x 90 is drawn.
        const qreal scale = qMax(box.width() / source.width(), box.height() / source.height());
        const QSizeF shown(box.width() / scale, box.height() / scale);
        p.drawPixmap(box, m_picture,
                     QRectF(QPointF((source.width() - shown.width()) / 2, (source.height() - shown.height()) / 2),
                            shown));
        p.setClipping(false);
    } else if (!m_isImage || m_pictureFailed) {
        p.setPen(colors::white);
        const QFont font = montserrat(notes::previewNameSize, 600);
        p.setFont(font);
        // Eliding in the middle keeps the start of the name and its extension. The 8 leaves 4 px
        // free on each side.
        const QString elided = QFontMetrics(font).elidedText(m_name, Qt::ElideMiddle, int(box.width()) - 8);
        p.drawText(box, Qt::AlignCenter, elided);
    }
    // The close icon stays readable over light pictures.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 90));
    p.drawEllipse(QRectF(m_close->geometry()).adjusted(4, 4, -4, -4));
}

} // namespace velmo
