#pragma once

#include "kit/tap_area.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>

namespace velmo {

class AutoSizeText;

// One project tile: the title centred in white on a rounded box of the accent
// colour at half opacity that turns opaque under the mouse; the tooltip tells
// when the project was last opened. Tapping runs the tile's action.
class ProjectBox : public TapArea {
    Q_OBJECT
public:
    explicit ProjectBox(QWidget *parent = nullptr);

    // Shows another project (tiles are reused while scrolling).
    void setContent(std::optional<QDateTime> lastOpened, const QString &title);
    QString title() const { return m_title; }
    bool isHovered() const { return m_hovered; }
    AutoSizeText *titleText() const { return m_titleText; }

    // The narrowest tile (at most the tiles' maximum) on which each of these
    // titles reads whole.
    static int neededWidth(const QStringList &titles);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    void placeTitle();

    QString m_title;
    bool m_hovered = false;
    AutoSizeText *m_titleText;
};

// projectBox(lastOpened, title): a tile showing one project.
ProjectBox *projectBox(std::optional<QDateTime> lastOpened, const QString &title, QWidget *parent = nullptr);

// "last opened: Mar 4, 2024 and at 9:05 AM", in local time; empty without a time.
QString lastOpenedText(const std::optional<QDateTime> &lastOpened);

} // namespace velmo
