#pragma once

#include <QString>
#include <QWidget>

#include <functional>

class QAbstractButton;

namespace velmo {

class AutoSizeText;

// One row of the profile drawer: the label (size 20, white, at most 2 lines)
// filling the row and the trailing control at its right end, 20 from the sides
// and 16 from top and bottom. With onTap the whole row is one button.
class DrawerRow : public QWidget {
    Q_OBJECT
public:
    DrawerRow(const QString &label, QWidget *trailing, std::function<void()> onTap = {}, QWidget *parent = nullptr);

    AutoSizeText *labelText() const { return m_label; }
    // The button covering the row, or null when the row has no action.
    QAbstractButton *tapArea() const { return m_tap; }

private:
    AutoSizeText *m_label = nullptr;
    QAbstractButton *m_tap = nullptr;
};

DrawerRow *drawerRow(const QString &label, QWidget *trailing, std::function<void()> onTap = {},
                     QWidget *parent = nullptr);

// A white Material icon for the trailing end of a row.
QWidget *drawerRowIcon(char16_t glyph, QWidget *parent = nullptr);

} // namespace velmo
