/*
 * Mirrors the controller's list of attached paths as a row of tiles. Changes flow one way: a
 * tile's close icon asks the controller to remove an index, the observed list changes, and rebuild
 * replaces the tiles. m_shown holds the list last built, so a notification with the same paths
 * leaves the tiles alone.
 */
#include "notes/file_preview_strip.h"

#include "constants/notes_style.h"
#include "controllers/notes_controller.h"
#include "kit/screen_size.h"
#include "notes/file_preview_tile.h"

#include <QHBoxLayout>
#include <QScrollBar>

namespace velmo {

using namespace Qt::StringLiterals;

FilePreviewStrip::FilePreviewStrip(std::shared_ptr<NotesController> controller, QWidget *parent)
    : QScrollArea(parent), m_controller(std::move(controller))
{
    setObjectName(u"filePreviewStrip"_s);
    setAccessibleName(u"Attached files"_s);
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    horizontalScrollBar()->setStyleSheet(QStringLiteral(
        "QScrollBar:horizontal { background: transparent; height: 6px; }"
        "QScrollBar::handle:horizontal { background: rgba(149, 136, 144, 170); border-radius: 3px; }"
        "QScrollBar::add-line:horizontal, QScrollBar::sub-line:horizontal { width: 0; }"));
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::transparent);
    setPalette(pal);
    viewport()->setAutoFillBackground(false);
    m_row = new QWidget(this);
    m_row->setAutoFillBackground(false);
    m_layout = new QHBoxLayout(m_row);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(6);
    // The trailing stretch keeps the tiles to the left. It must remain the last item, because
    // rebuild counts on it.
    m_layout->addStretch(1);
    setWidget(m_row);
    m_controller->commentFiles().observe(this, [this] { rebuild(); });
    onScreenResize(this, [this] {
        // The paths are unchanged on a resize, so without this rebuild would return early and keep
        // tiles of the old size.
        m_shown.clear();
        rebuild();
    });
    rebuild();
}

QSize FilePreviewStrip::tileSize() const
{
    // Each side is clamped on its own: with shares of 0.05 and 0.1, a 1600 x 900 window gives 80 x
    // 90 unless previewMinSide is larger.
    return QSize(qMax(notes::previewMinSide, qRound(screenWidth(this) * notes::previewWidthShare)),
                 qMax(notes::previewMinSide, qRound(screenHeight(this) * notes::previewHeightShare)));
}

void FilePreviewStrip::rebuild()
{
    const QStringList files = m_controller->commentFiles().value();
    setVisible(!files.isEmpty());
    const QSize tile = tileSize();
    // The extra 8 px make room for the 6 px scroll bar under the tiles. Visibility and height are
    // set before the early return, so they are refreshed even when the tiles stay.
    setFixedHeight(tile.height() + 8);
    if (files == m_shown)
        return;
    m_shown = files;
    // Stops at one item, the stretch. takeAt hands over ownership of the layout item, so the item
    // is deleted here, apart from its widget.
    while (m_layout->count() > 1) {
        QLayoutItem *item = m_layout->takeAt(0);
        // Later: the close icon that asked for this may still be in its click.
        if (QWidget *old = item->widget()) {
            old->hide();
            old->deleteLater();
        }
        delete item;
    }
    // The tiles' callbacks hold the controller weakly, so a tile awaiting its deferred deletion
    // does not keep it alive.
    const std::weak_ptr<NotesController> weak = m_controller;
    for (qsizetype i = 0; i < files.size(); ++i) {
        // The index is safe to capture because a changed list rebuilds all tiles with fresh
        // indices: once b is removed from a, b, c, the new tile for c carries 1. An index also
        // tells apart two entries with the same path.
        auto *preview = new FilePreviewTile(files.at(i), tile, [weak, i] {
            if (const auto c = weak.lock())
                c->removeCommentFile(i);
        }, m_row);
        m_layout->insertWidget(int(i), preview);
    }
}

} // namespace velmo
