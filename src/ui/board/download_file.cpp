#include "board/download_file.h"

#include "files/file_store.h"
#include "kit/photo_view.h"
#include "shell/navigator.h"
#include "state/platform.h"
#include "state/service_locator.h"
#include "values/platform_error.h"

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

// A kept address of the file store may have expired: the system's handler gets
// the store's current address for the object (the kept one when the store
// gives none, so that the handler shows the server's answer).
QCoro::Task<> openCurrentAddress(std::shared_ptr<FileStore> files, QString objectName, QUrl kept)
{
    QUrl address = kept;
    try {
        address = co_await files->downloadUrl(objectName);
    } catch (const PlatformError &) {
    }
    QDesktopServices::openUrl(address);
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
    if (!url.isValid() || url.scheme().isEmpty())
        return false;
    const std::shared_ptr<Platform> opened = ServiceLocator::instance().find<Platform>();
    const std::shared_ptr<FileStore> files = opened ? opened->files : nullptr;
    const QString objectName = files ? files->objectNameOf(url) : QString();
    if (objectName.isEmpty())
        QDesktopServices::openUrl(url);
    else
        openCurrentAddress(files, objectName, url); // started, not waited for
    return false;
}

} // namespace velmo
