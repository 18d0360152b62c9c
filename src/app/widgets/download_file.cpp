/*
 * Sends JPEG and PNG addresses to the photo view and other valid ones with a scheme to the
 * desktop's URL handler.
 */
#include "widgets/download_file.h"

#include "widgets/photo_view.h"

#include <QDesktopServices>
#include <QUrl>

namespace velmo {

bool isImageAddress(const QString &urlDownload)
{
    // Taking the path drops any query, so "/a.PNG?w=200" still counts as an image.
    const QString path = QUrl(urlDownload).path().toLower();
    return path.endsWith(QLatin1String("jpg")) || path.endsWith(QLatin1String("jpeg"))
           || path.endsWith(QLatin1String("png"));
}

bool downloadFile(const QString &urlDownload, const QString &filename)
{
    if (isImageAddress(urlDownload)) {
        openPhotoView(urlDownload, filename);
        return true;
    }
    const QUrl url(urlDownload);
    if (url.isValid() && !url.scheme().isEmpty())
        QDesktopServices::openUrl(url);
    return false;
}

} // namespace velmo
