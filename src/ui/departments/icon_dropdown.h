#pragma once

#include <QComboBox>

#include <functional>
#include <memory>

namespace velmo {

class DepartmentController;

// The icon picker of the create-department dialog: shows the icon of
// departmentIconCode and lists the six department icons. Choosing one sets
// departmentIconCode, notifies the department controller's observers and runs
// onChosen (the dialog's redraw).
class IconDropdown : public QComboBox {
    Q_OBJECT
public:
    IconDropdown(std::shared_ptr<DepartmentController> controller, std::function<void()> onChosen,
                 QWidget *parent = nullptr);

    // Picks the entry at index of the six, as a click in the menu does.
    void choose(int index);
    // The code point the picker shows.
    qint64 shownIconCode() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }
    void showPopup() override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void syncFromController();

    std::shared_ptr<DepartmentController> m_controller;
    std::function<void()> m_onChosen;
};

// iconDropdown(controller, redraw): the icon picker.
IconDropdown *iconDropdown(std::shared_ptr<DepartmentController> controller, std::function<void()> redraw,
                           QWidget *parent = nullptr);

} // namespace velmo
