/*
 * Shows one picture full size and lets the user save it. The constructor builds the widgets and
 * starts load(), which fills the picture in when it arrives. Saving runs from the context menu
 * through the save dialog and saveTo() to download(), which reports its result with
 * downloadFinished(). Both coroutines are static and hold the view by QPointer, because it may be
 * destroyed while they wait.
 */
#include "kit/photo_view.h"

#include "constants/colors.h"
#include "constants/icons.h"
#include "constants/sizes.h"
#include "kit/fonts.h"
#include "kit/icon_button.h"
#include "kit/image_loader.h"
#include "kit/loading_indicator.h"
#include "kit/zoomable_image.h"
#include "services/navigation.h"
#include "services/snack_bars.h"
#include "state/platform.h"

#include <QCoroFuture>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QMenu>
#include <QSaveFile>
#include <QStackedLayout>
#include <QUrl>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

namespace velmo {

QString photoSuggestedName(const QString &fileName)
{
    // Cuts at the first dot, so "scan.tar.gz" gives "scan"; a name without a dot is returned
    // whole.
    const qsizetype dot = fileName.indexOf(QLatin1Char('.'));
    return dot < 0 ? fileName : fileName.left(dot);
}

namespace {

// Runs on a worker thread: the file appears whole or not at all.
bool writeWhole(const QString &path, const QByteArray &bytes)
{
    // QSaveFile writes to a temporary file and puts it in place of the target in commit(), so a
    // failed write leaves an existing file as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // A short write counts as a failure, and the temporary file is thrown away.
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

} // namespace

QString photoSavePath(const QString &chosenPath, const QString &fileName)
{
    // Uses the last dot, unlike photoSuggestedName(): with the file name "scan.tar.gz" the chosen
    // path "/tmp/scan" becomes "/tmp/scan.gz". A name ending in a dot has an empty extension and
    // adds nothing.
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    const QString extension = dot < 0 ? QString() : fileName.mid(dot + 1);
    if (extension.isEmpty())
        return chosenPath;
    return chosenPath + QLatin1Char('.') + extension;
}

PhotoView::PhotoView(const QString &url, const QString &fileName, QWidget *parent)
    : QWidget(parent), m_url(url), m_fileName(fileName)
{
    setAccessibleName(fileName);
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, colors::black);
    setPalette(palette);

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    auto *backColumn = new QVBoxLayout;
    backColumn->setContentsMargins(sizes::photoViewBackMargin, sizes::photoViewBackMargin,
                                   sizes::photoViewBackMargin, sizes::photoViewBackMargin);
    auto *back = new IconButton(icons::arrowBack, sizes::photoViewBackSize, colors::white, QStringLiteral("Back"),
                                [] {
                                    // There may be no navigation service, in which case the click
                                    // does nothing.
                                    if (Navigation *screens = navigation())
                                        screens->back();
                                }, this);
    backColumn->addWidget(back);
    backColumn->addStretch(1);
    row->addLayout(backColumn);

    auto *area = new QWidget(this);
    auto *stack = new QStackedLayout(area);
    // StackAll keeps both layers visible at once instead of showing just the current one.
    stack->setStackingMode(QStackedLayout::StackAll);
    m_image = new ZoomableImage(area);
    m_image->setAccessibleName(fileName);
    m_image->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_image, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &pos) { showContextMenu(m_image->mapToGlobal(pos)); });
    m_loading = new LoadingIndicator(colors::white, area);
    stack->addWidget(m_image);
    stack->addWidget(m_loading);
    // The picture was added first and is the current layer, so the indicator has to be raised
    // above it. It ignores the mouse, so the picture still receives the input.
    m_loading->raise();
    row->addWidget(area, 1);

    // Must stay last: the coroutine starts running at once, and for a picture already in memory it
    // can reach m_loading and m_image before the constructor returns.
    load(QPointer<PhotoView>(this), url);
}

// The parameters are taken by value because the coroutine outlives the call that started it;
// references could dangle after the first wait.
QCoro::Task<> PhotoView::load(QPointer<PhotoView> self, QString url)
{
    QImage image;
    try {
        image = co_await loadImage(url);
    } catch (...) {
        // A failed load is not reported: the indicator goes away and the area stays without a
        // picture.
        image = QImage();
    }
    // The view may have been closed during the wait, so no member may be touched before this
    // check.
    if (!self)
        co_return;
    self->m_loading->hide();
    if (!image.isNull())
        self->m_image->setImage(image);
}

QMenu *PhotoView::showContextMenu(const QPoint &globalPos)
{
    auto *menu = new QMenu(this);
    // The menu deletes itself when closed, so the returned pointer must not be kept beyond that.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->setStyleSheet(QStringLiteral("QMenu { background: black; color: white; border: 1px solid #333; }"
                                       "QMenu::item { padding: 8px 24px; }"
                                       "QMenu::item:selected { background: #333; }"));
    menu->setFont(montserrat(sizes::popTextSize, 600));
    QAction *download = menu->addAction(QStringLiteral("Download"));
    connect(download, &QAction::triggered, this, [this] { openSaveDialog(); });
    // popup() returns at once, which lets the caller receive the menu while it is open.
    menu->popup(globalPos);
    return menu;
}

QFileDialog *PhotoView::openSaveDialog()
{
    auto *dialog = new QFileDialog(this, QStringLiteral("Save file"));
    // As with the menu, the dialog deletes itself on closing and the returned pointer ends with
    // it.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->selectFile(photoSuggestedName(m_fileName));
    connect(dialog, &QFileDialog::fileSelected, this, [this](const QString &path) {
        if (!path.isEmpty())
            saveTo(path);
    });
    // open() does not block; the chosen path arrives later through fileSelected.
    dialog->open();
    return dialog;
}

void PhotoView::saveTo(const QString &chosenPath)
{
    download(QPointer<PhotoView>(this), m_url, photoSavePath(chosenPath, m_fileName));
}

QCoro::Task<> PhotoView::download(QPointer<PhotoView> self, QString url, QString path)
{
    bool ok = false;
    try {
        auto images = platform().images;
        if (images) {
            // Saves the fetched bytes as they are rather than re-encoding the decoded picture, so
            // the file keeps its format and quality.
            const QByteArray bytes = co_await images->fetch(QUrl(url));
            // The disk write runs on a worker; the result comes back here, on the UI thread.
            QFuture<bool> writing = QtConcurrent::run(writeWhole, path, bytes);
            ok = co_await writing;
        }
    } catch (...) {
        ok = false;
    }
    // A missing image cache, an exception and a failed write all end here with ok false. The snack
    // bar does not depend on the view and appears even if it has been closed.
    if (!ok)
        showErrorSnackBar(kSomethingWentWrong);
    // The path sent is the final one, with the extension already added.
    if (self)
        Q_EMIT self->downloadFinished(path, ok);
}

} // namespace velmo
