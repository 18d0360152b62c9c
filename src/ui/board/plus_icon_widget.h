#pragma once

#include "kit/tap_area.h"
#include "models/task.h"

#include <QColor>
#include <QString>

#include <functional>
#include <optional>

namespace velmo {

struct PlusIconOptions {
    std::optional<QColor> color{};  // unset: the theme's icon colour
    std::function<void()> ontap{};  // unset: opens the add-task dialog for status
    TaskStatus status = TaskStatus::Todo; // the column the add-task dialog adds to
    QString accessibleName{};       // unset: "Add task" (or "Add" with an ontap)
};

// A plus icon of size 50 centred in a box 7 % of the window height high.
class PlusIconWidget : public TapArea {
    Q_OBJECT
public:
    explicit PlusIconWidget(const PlusIconOptions &options = {}, QWidget *parent = nullptr);

    QColor color() const { return m_color; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void relayout();
    std::optional<QColor> m_explicitColor;
    QColor m_color;
};

PlusIconWidget *plusIconWidget(const PlusIconOptions &options = {}, QWidget *parent = nullptr);

} // namespace velmo
