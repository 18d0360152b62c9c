#pragma once

#include <QWidget>

#include <optional>

class QLabel;
class QProgressBar;
class QStackedLayout;
class QToolButton;

namespace velmo {

// One picked file of the upload dialog: while its upload runs (0 to 99 %) the
// name over a progress bar reading "N%", otherwise the name (up to two lines)
// in a bordered box with a close icon that drops the file.
class AssetFileTile : public QWidget {
    Q_OBJECT
public:
    explicit AssetFileTile(QWidget *parent = nullptr);

    void setFile(const QString &filename, std::optional<int> progress);
    QString filename() const { return m_filename; }
    bool isUploading() const;

    QProgressBar *progressBar() const { return m_progress; }
    QToolButton *removeButton() const { return m_remove; }

Q_SIGNALS:
    void removeRequested(const QString &filename);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void applyTheme();

    QString m_filename;
    QStackedLayout *m_faces = nullptr;
    QLabel *m_uploadingName = nullptr;
    QProgressBar *m_progress = nullptr;
    QWidget *m_uploadingFace = nullptr;
    QWidget *m_doneFace = nullptr;
    QLabel *m_name = nullptr;
    QToolButton *m_remove = nullptr;
};

} // namespace velmo
