/*
 * Draws each note from a layout computed by the model, and answers clicks from that same layout.
 * sizeHint, paint and editorEvent all pass itemWidth, so the height, the drawing and the hit areas
 * agree. File tiles take one of three forms: upload progress, the picture itself, or a type
 * thumbnail with name and size. Pictures and sizes may not be there yet when a row is painted; the
 * row is then drawn with what is known, and a later repaint completes it.
 */
#include "notes/note_delegate.h"

#include "constants/colors.h"
#include "constants/icons.h"
#include "constants/notes_style.h"
#include "constants/theme.h"
#include "controllers/notes_controller.h"
#include "notes/note_layout.h"
#include "notes/note_pictures.h"
#include "notes/notes_list_model.h"

#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace velmo {

using namespace Qt::StringLiterals;

namespace {

const QColor kTimeGrey = QColor::fromRgba(0xFF9E9E9E);

void drawBlock(QPainter &p, const TextBlock &block, const QColor &color)
{
    p.setPen(color);
    block.draw(p);
}

} // namespace

NoteDelegate::NoteDelegate(QListView *view, NotesListModel *model, std::shared_ptr<NotesController> controller,
                           NotePictures *pictures)
    : QStyledItemDelegate(view), m_view(view), m_model(model), m_controller(std::move(controller)),
      m_pictures(pictures)
{
}

// Only stores the values; no repaint is requested here. An empty letter becomes "U", so the round
// avatar is not left blank when there is no photo.
void NoteDelegate::setAvatar(const QImage &photo, const QString &letter)
{
    m_photo = photo;
    m_letter = letter.isEmpty() ? u"U"_s : letter;
}

int NoteDelegate::itemWidth() const
{
    // The viewport can have no width before the view is laid out, and the clamp keeps the layout
    // width positive.
    return qMax(1, m_view->viewport()->width());
}

QSize NoteDelegate::sizeHint(const QStyleOptionViewItem &, const QModelIndex &index) const
{
    const int width = itemWidth();
    return QSize(width, m_model->itemHeight(index.row(), width));
}

void NoteDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const int row = index.row();
    const NoteLayout &l = m_model->layout(row, itemWidth());
    const NoteCard &card = m_model->card(row);
    QPainter &p = *painter;
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    // The layout's coordinates start at the row's own corner, so everything below is drawn
    // relative to it. editorEvent makes the matching subtraction for the mouse position.
    p.translate(option.rect.topLeft());

    if ((option.state & QStyle::State_HasFocus) && m_view->hasFocus()) {
        p.setPen(QPen(colors::accent, 2));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(1, 1, l.width - 2, l.height - 2), 8, 8);
    }
    paintAvatar(p, l.avatar);
    const QColor textColor = themeTextColor(m_dark);
    drawBlock(p, l.username, m_dark ? colors::white : colors::darkAccent);
    drawBlock(p, l.time, kTimeGrey);
    drawBlock(p, l.date, kTimeGrey);
    // Skipped while an editor lies over this row; otherwise the painted text would show as well as
    // the text being edited.
    if (row != m_textHiddenRow)
        drawBlock(p, l.text, textColor);
    // Tiles and files are paired by index. Testing both lengths keeps the loop within the shorter
    // list.
    for (int i = 0; i < l.tiles.size() && i < card.files.size(); ++i)
        paintTile(p, l.tiles.at(i), card.files.at(i));
    p.restore();
}

void NoteDelegate::paintAvatar(QPainter &p, const QRectF &rect) const
{
    // The saved state confines the circular clip to the avatar; without the restore, the name and
    // text drawn next would be cut off.
    p.save();
    QPainterPath circle;
    circle.addEllipse(rect);
    if (!m_photo.isNull()) {
        p.setClipPath(circle);
        p.drawImage(rect, m_photo);
    } else {
        p.fillPath(circle, colors::accent);
        p.setFont(notefonts::avatarLetter());
        p.setPen(colors::white);
        p.drawText(rect, Qt::AlignCenter, m_letter);
    }
    p.restore();
}

void NoteDelegate::paintTile(QPainter &p, const NoteTileLayout &t, const NoteFile &file) const
{
    // A file without an address is still being uploaded.
    if (file.url.isEmpty()) {
        // Progress is looked up by file name, as there is no address yet, and counts as 0 until a
        // value has been recorded.
        paintUploading(p, t, m_controller->commentFileProgress().get(file.name, 0));
        return;
    }
    if (file.picture == FilePicture::Itself)
        paintPicture(p, t.picture, file.url);
    else
        paintThumbnail(p, t, file);
}

void NoteDelegate::paintUploading(QPainter &p, const NoteTileLayout &t, int percent) const
{
    drawBlock(p, t.uploadingName, colors::accent);
    const QRectF bar = t.progressBar;
    const qreal radius = bar.height() / 2;
    p.setPen(Qt::NoPen);
    p.setBrush(m_dark ? QColor(255, 255, 255, 40) : QColor(0, 0, 0, 30));
    p.drawRoundedRect(bar, radius, radius);
    // The percentage is clamped here and in the label, so 130 fills the bar and reads "100%". A
    // bar 200 px wide at 35 is filled for 70 px.
    const qreal filled = bar.width() * qBound(0, percent, 100) / 100.0;
    if (filled > 0) {
        p.save();
        // The full rounded bar is drawn again under a clip as wide as the filled part. The left
        // end keeps its curve even at low percentages, where a narrow rounded rectangle would be
        // distorted.
        p.setClipRect(QRectF(bar.left(), bar.top(), filled, bar.height()));
        p.setBrush(colors::darkAccent);
        p.drawRoundedRect(bar, radius, radius);
        p.restore();
    }
    p.setFont(notefonts::progress());
    p.setPen(colors::white);
    p.drawText(bar, Qt::AlignCenter, u"%1%"_s.arg(qBound(0, percent, 100)));
}

void NoteDelegate::paintPicture(QPainter &p, const QRectF &rect, const QString &url) const
{
    const qreal dpr = m_view->devicePixelRatioF();
    // Requests the longer side in device pixels, rounded up: a 120 x 80 tile at ratio 1.5 asks for
    // 180.
    const int side = qMax(1, int(std::ceil(qMax(rect.width(), rect.height()) * dpr)));
    QPixmap pixmap;
    const NotePictures::State state = m_pictures->picture(url, side, &pixmap);
    QPainterPath rounded;
    rounded.addRoundedRect(rect, notes::tileRadius, notes::tileRadius);
    p.save();
    p.setClipPath(rounded);
    // Serves as the placeholder: when the picture is neither ready nor failed, this faint fill is
    // all that shows.
    p.fillRect(rect, m_dark ? QColor(255, 255, 255, 20) : QColor(0, 0, 0, 12));
    if (state == NotePictures::State::Ready) {
        // Cover the rectangle, keeping the picture's proportions.
        const QSizeF source = QSizeF(pixmap.size());
        // Scales by the larger ratio and crops the rest around the centre. A 120 x 80 tile at
        // ratio 2 covers 240 x 160 device pixels; a 240 x 240 picture then has scale 1, and its
        // middle 240 x 160 is drawn, starting 40 pixels down.
        const qreal scale = qMax(rect.width() * dpr / source.width(), rect.height() * dpr / source.height());
        const QSizeF shown(rect.width() * dpr / scale, rect.height() * dpr / scale);
        const QRectF from(QPointF((source.width() - shown.width()) / 2, (source.height() - shown.height()) / 2), shown);
        p.drawPixmap(rect, pixmap, from);
    } else if (state == NotePictures::State::Failed) {
        p.setFont(notefonts::icon());
        p.setPen(colors::accent);
        p.drawText(rect, Qt::AlignCenter, icons::glyph(notes::brokenImageGlyph));
    }
    p.restore();
}

void NoteDelegate::paintThumbnail(QPainter &p, const NoteTileLayout &t, const NoteFile &file) const
{
    const qreal dpr = m_view->devicePixelRatioF();
    // Thumbnails are drawn as a centred square on the shorter side: an area of 120 x 80 gives an
    // 80 x 80 square with 20 px free at the left and right.
    const qreal side = qMin(t.picture.width(), t.picture.height());
    const QRectF square(t.picture.center().x() - side / 2, t.picture.center().y() - side / 2, side, side);
    QPixmap pixmap;
    // Chosen by the file's kind and not its address, so files of the same kind share a thumbnail.
    const NotePictures::State state = m_pictures->thumbnail(file.picture, qMax(1, int(std::ceil(side * dpr))), &pixmap);
    if (state == NotePictures::State::Ready) {
        QPainterPath rounded;
        rounded.addRoundedRect(square, notes::tileRadius, notes::tileRadius);
        p.save();
        p.setClipPath(rounded);
        // Draws the whole pixmap without the cropping that paintPicture does.
        p.drawPixmap(square, pixmap, QRectF(QPointF(0, 0), QSizeF(pixmap.size())));
        p.restore();
    } else if (state == NotePictures::State::Failed) {
        p.setFont(notefonts::icon());
        p.setPen(colors::accent);
        p.drawText(square, Qt::AlignCenter, icons::glyph(notes::brokenImageGlyph));
    }
    drawBlock(p, t.name, colors::accent);
    p.setFont(notefonts::tileSize());
    p.setPen(colors::grey);
    // Stays empty until the size is known, and humanReadableSize receives it in that state too.
    // Painting is what triggers the request, so sizes are asked for only when a tile is drawn.
    std::optional<qint64> size;
    if (m_controller->fileSizes().contains(file.url))
        size = m_controller->fileSizes().get(file.url);
    else
        m_controller->requestFileSize(file.url); // once per address; the list repaints when it arrives
    p.drawText(t.sizeLine, Qt::AlignLeft | Qt::AlignVCenter, humanReadableSize(size));
}

bool NoteDelegate::editorEvent(QEvent *event, QAbstractItemModel *, const QStyleOptionViewItem &option,
                               const QModelIndex &index)
{
    // Acts on the release of the left button. Returning false for everything else leaves those
    // events to the view's own handling.
    if (event->type() != QEvent::MouseButtonRelease)
        return false;
    auto *mouse = static_cast<QMouseEvent *>(event);
    if (mouse->button() != Qt::LeftButton)
        return false;
    const int row = index.row();
    const NoteLayout &l = m_model->layout(row, itemWidth());
    int file = -1;
    // Converts the click to row coordinates: with the row's top at 300, a click at 340 is tested
    // at 40. hitTest fills in the file index, which is passed on only for a file hit.
    if (l.hitTest(mouse->position() - option.rect.topLeft(), &file) == NoteLayout::Hit::File) {
        Q_EMIT fileRequested(row, file);
        return true;
    }
    return false;
}

} // namespace velmo
