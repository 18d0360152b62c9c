#pragma once

#include "kit/tap_area.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace velmo {

class AutoSizeText;

// One department tile: the department's icon in a white-bordered box, then its
// title in upper case on one line, shrinking from 30 to 24, then on two lines,
// and only then cut with an ellipsis. Tapping runs the tile's action.
class DepartmentBox : public TapArea {
    Q_OBJECT
public:
    explicit DepartmentBox(QWidget *parent = nullptr);

    // Shows another department (tiles are reused while scrolling).
    void setContent(std::optional<qint64> iconCode, const QString &title);
    std::optional<qint64> iconCode() const { return m_iconCode; }
    QString title() const { return m_title; }
    AutoSizeText *titleText() const { return m_titleText; }

    // The narrowest tile (at most the tiles' maximum) on which each of these
    // titles reads whole.
    static int neededWidth(const QStringList &titles);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QRectF iconBox() const;
    void placeTitle();

    std::optional<qint64> m_iconCode;
    QString m_title;
    AutoSizeText *m_titleText;
};

// departmentBox(iconCode, title): a tile showing one department.
DepartmentBox *departmentBox(std::optional<qint64> iconCode, const QString &title, QWidget *parent = nullptr);

// The title cut to what a tile can show (longer texts would only cost measuring time).
QString tileTitleCut(const QString &title);

} // namespace velmo
