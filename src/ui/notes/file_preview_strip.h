#pragma once

#include <QScrollArea>
#include <QStringList>

#include <memory>

class QHBoxLayout;

namespace velmo {

class NotesController;

// The composer's attachments (filePreviewInCommentBoxWidget): a horizontal strip
// of tiles, each a twentieth of the window's width by a tenth of its height,
// showing the picture itself for image files and the file's name otherwise, with
// a close icon that removes that file. Hidden while nothing is attached.
class FilePreviewStrip : public QScrollArea {
    Q_OBJECT
public:
    explicit FilePreviewStrip(std::shared_ptr<NotesController> controller, QWidget *parent = nullptr);

    // The paths shown, in order.
    QStringList shownFiles() const { return m_shown; }
    // The size of one tile in the current window.
    QSize tileSize() const;

private:
    void rebuild();

    std::shared_ptr<NotesController> m_controller;
    QWidget *m_row = nullptr;
    QHBoxLayout *m_layout = nullptr;
    QStringList m_shown;
};

} // namespace velmo
