#pragma once

#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <QWidget>

class QMenu;
class QFileDialog;

namespace velmo {

class LoadingIndicator;
class ZoomableImage;

// The name the save dialog suggests for a file: the name up to its first ".".
QString photoSuggestedName(const QString &fileName);
// Where a chosen path saves the file: the path, "." and the part of the file
// name after its last "." (the path alone when the name has no such part).
QString photoSavePath(const QString &chosenPath, const QString &fileName);

// The full-size picture screen: black, a white back arrow at the top left, the
// picture zoomable and pannable, and a right-click menu with "Download".
class PhotoView : public QWidget {
    Q_OBJECT
public:
    PhotoView(const QString &url, const QString &fileName, QWidget *parent = nullptr);

    QString url() const { return m_url; }
    QString fileName() const { return m_fileName; }
    ZoomableImage *imageView() const { return m_image; }

    // The context menu of the picture (built on demand, shown at a global position).
    QMenu *showContextMenu(const QPoint &globalPos);
    // Opens the save dialog (a Qt file dialog, opened with open()).
    QFileDialog *openSaveDialog();
    // Downloads the file into photoSavePath(chosenPath, fileName).
    void saveTo(const QString &chosenPath);

Q_SIGNALS:
    // A download finished (ok false when it failed; a failure also shows the error snack bar).
    void downloadFinished(const QString &path, bool ok);

private:
    static QCoro::Task<> load(QPointer<PhotoView> self, QString url);
    static QCoro::Task<> download(QPointer<PhotoView> self, QString url, QString path);

    QString m_url;
    QString m_fileName;
    ZoomableImage *m_image = nullptr;
    LoadingIndicator *m_loading = nullptr;
};

} // namespace velmo
