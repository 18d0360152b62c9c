#include "board/download_file.h"

#include "kit/photo_view.h"
#include "shell/navigator.h"

#include <QDesktopServices>
#include <QUrl>

namespace velmo {

namespace {

void registerPhotoViewRoute()
{
    Navigator::instance().registerRoute(routes::photoView, [](const QVariantMap &args) -> QWidget * {
        return new PhotoView(args.value(QStringLiteral("url")).toString(),
                             args.value(QStringLiteral("fileName")).toString());
    });
}

// Opens the photo view on top of the current screen, registering its route on first use.
void openPhotoView(const QString &url, const QString &fileName)
{
    static const bool registered = [] {
        registerPhotoViewRoute();
        return true;
    }();
    Q_UNUSED(registered);
    Navigator::instance().push(routes::photoView,
                               {{QStringLiteral("url"), url}, {QStringLiteral("fileName"), fileName}});
}

} // namespace

bool isImageAddress(const QString &urlDownload)
{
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
