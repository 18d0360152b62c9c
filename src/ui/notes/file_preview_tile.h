#pragma once

#include <QPixmap>
#include <QWidget>

#include <functional>

namespace velmo {

class IconButton;

// One attachment in the composer's strip: the picture itself (image files) or the
// file's base name on the dark accent colour, and a close icon at the top right.
class FilePreviewTile : public QWidget {
    Q_OBJECT
public:
    FilePreviewTile(const QString &path, const QSize &size, std::function<void()> remove, QWidget *parent = nullptr);

    QString path() const { return m_path; }
    bool showsPicture() const { return m_isImage; }
    IconButton *closeButton() const { return m_close; }
    // The picture of an image file has been read and is shown.
    bool hasPicture() const { return !m_picture.isNull(); }
    // The image file could not be read as a picture: its name shows instead.
    bool pictureFailed() const { return m_pictureFailed; }

Q_SIGNALS:
    void pictureRead();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void loadPicture();

    QString m_path;
    QString m_name;
    bool m_isImage = false;
    QPixmap m_picture;
    bool m_pictureFailed = false;
    IconButton *m_close = nullptr;
};

} // namespace velmo
