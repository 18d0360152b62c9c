#pragma once

#include <QCoroTask>
#include <QImage>
#include <QPixmap>
#include <QPointer>
#include <QWidget>

class QVariantAnimation;

namespace velmo {

struct CachedImageOptions {
    bool isAppBar = false;  // a margin of 8 on every side
    bool isDrawer = false;  // 90 x 90 instead of 40 x 40, circle and ring colours swapped
    bool uploading = false; // show the busy circle instead of the picture
};

// A picture from a URL clipped to a circle. While it uploads or loads: a filled
// circle with a spinning ring; then the picture fades in over 500 ms; when it
// cannot be loaded nothing is shown.
class CachedImage : public QWidget {
    Q_OBJECT
public:
    enum class State { Uploading, Loading, Loaded, Failed };

    CachedImage(const QString &url, const CachedImageOptions &options = {}, QWidget *parent = nullptr);

    QString url() const { return m_url; }
    void setUrl(const QString &url);
    void setUploading(bool uploading);
    State state() const { return m_state; }
    const CachedImageOptions &options() const { return m_options; }
    int side() const;

    QSize sizeHint() const override;

Q_SIGNALS:
    void stateChanged(velmo::CachedImage::State state);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    static QCoro::Task<> fetch(QPointer<CachedImage> self, QString url, quint64 generation);
    void start();
    void setState(State state);
    void setImage(const QImage &image, bool fade);
    void rescale();
    void updateSpinner();
    QRect circleRect() const;

    QString m_url;
    CachedImageOptions m_options;
    State m_state = State::Loading;
    quint64 m_generation = 0;
    QImage m_image;
    QPixmap m_scaled;
    qreal m_opacity = 1.0;
    qreal m_spin = 0;
    QVariantAnimation *m_fade = nullptr;
    QVariantAnimation *m_spinner = nullptr;
};

CachedImage *cachedImage(const CachedImageOptions &options, const QString &url, QWidget *parent = nullptr);

} // namespace velmo
