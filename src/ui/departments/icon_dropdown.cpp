/*
 * Shows a combo box whose closed face and menu rows are icons without text, tied to an icon code
 * held by the department controller. Picking a row sends that row's code to the controller, and
 * the observer set up in the constructor brings the combo box back in line with the controller's
 * value. The closed face is painted from the controller's code rather than from the current index.
 * Item texts serve only as tooltip and accessible description.
 */
#include "departments/icon_dropdown.h"

#include "constants/colors.h"
#include "constants/tile_grids.h"
#include "controllers/department_controller.h"
#include "departments/department_icon.h"
#include "kit/current_theme.h"
#include "kit/fonts.h"
#include "kit/screen_size.h"

#include <QAbstractItemView>
#include <QPainter>
#include <QStyledItemDelegate>

namespace velmo {

namespace {

constexpr int kArrowGlyph = 0xe5c5; // arrow_drop_down
// Each item keeps its code point here as a qint64. The delegate, choose() and syncFromController()
// all depend on this role.
constexpr int kIconCodeRole = Qt::UserRole + 1;

// Menu entries: the icon alone, as tall as 5 % of the window.
class IconItemDelegate : public QStyledItemDelegate {
public:
    explicit IconItemDelegate(QWidget *owner) : QStyledItemDelegate(owner), m_owner(owner) {}

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const override
    {
        // showPopup() computes the same height to count the rows that fit, so the two formulas
        // must change together. At a share of 0.05 an 800 px window gives 40, while 500 px gives
        // 25, which is raised to 32.
        const int height = qMax(32, qRound(screenHeight(m_owner) * gridlook::iconMenuItemHeightShare));
        return {option.rect.width(), height};
    }
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // The view paints its rows with one painter, so the render hint must not leak into the
        // next row.
        painter->save();
        if (option.state & (QStyle::State_Selected | QStyle::State_MouseOver)) {
            QColor hover = colors::accent;
            hover.setAlpha(60);
            painter->fillRect(option.rect, hover);
        }
        painter->setRenderHint(QPainter::Antialiasing);
        const QRectF glyph(option.rect.left() + 12, option.rect.top(), gridlook::iconDropdownGlyph + 8,
                           option.rect.height());
        paintDepartmentIcon(*painter, glyph, index.data(kIconCodeRole).toLongLong(), gridlook::iconDropdownGlyph,
                            themeIconColor());
        painter->restore();
    }

private:
    QWidget *m_owner;
};

} // namespace

IconDropdown::IconDropdown(std::shared_ptr<DepartmentController> controller, std::function<void()> onChosen,
                           QWidget *parent)
    : QComboBox(parent), m_controller(std::move(controller)), m_onChosen(std::move(onChosen))
{
    setAccessibleName(QStringLiteral("Icon"));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    for (const DepartmentIconChoice &choice : departmentIconChoices()) {
        addItem(choice.name);
        setItemData(count() - 1, qint64(choice.codePoint), kIconCodeRole);
    }
    setItemDelegate(new IconItemDelegate(this));
    // activated comes from a user's choice, not from setCurrentIndex(), so syncing from the
    // controller cannot call choose() again.
    connect(this, &QComboBox::activated, this, &IconDropdown::choose);
    m_controller->departmentIconCode().observe(this, [this] { syncFromController(); });
    onScreenResize(this, [this] { updateGeometry(); });
    // Adding the first item made it current, so the index must be set from the controller before
    // the first paint.
    syncFromController();
}

void IconDropdown::choose(int index)
{
    if (index < 0 || index >= count())
        return;
    m_controller->selectDepartmentIcon(int(itemData(index, kIconCodeRole).toLongLong()));
    // Runs after the controller has the new code, so a redraw reads the new value. An empty
    // callback is allowed.
    if (m_onChosen)
        m_onChosen();
}

qint64 IconDropdown::shownIconCode() const
{
    return m_controller->departmentIconCode()();
}

void IconDropdown::syncFromController()
{
    const qint64 code = m_controller->departmentIconCode()();
    // A code that no item carries gives -1, which clears the selection and leaves the name
    // "default".
    const int index = findData(code, kIconCodeRole);
    const QSignalBlocker blocker(this);
    setCurrentIndex(index);
    const QString name = index >= 0 ? itemText(index) : QStringLiteral("default");
    setAccessibleDescription(name);
    setToolTip(name);
    update();
}

QSize IconDropdown::sizeHint() const
{
    const QSize window = screenSize(this);
    return {qMax(90, qRound(window.width() * gridlook::iconDropdownWidthShare)),
            qMax(40, qRound(window.height() * gridlook::iconDropdownHeightShare))};
}

void IconDropdown::showPopup()
{
    const int itemHeight = qMax(32, qRound(screenHeight(this) * gridlook::iconMenuItemHeightShare));
    const int maxHeight = qRound(screenHeight(this) * gridlook::iconMenuMaxHeightShare);
    // The division drops a partial row: 300 px at 40 px a row gives 7. The limit must be set
    // before the base class sizes the popup.
    setMaxVisibleItems(qMax(1, maxHeight / itemHeight));
    QComboBox::showPopup();
}

void IconDropdown::paintEvent(QPaintEvent *)
{
    // No frame or underline: the chosen icon and the drop-down arrow.
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor color = themeIconColor();
    const QRectF glyph(0, 0, gridlook::iconDropdownGlyph + 16, height());
    paintDepartmentIcon(p, glyph, m_controller->departmentIconCode()(), gridlook::iconDropdownGlyph, color);
    const QRectF arrow(width() - 32, 0, 32, height());
    p.setFont(materialIcons(28));
    p.setPen(color);
    p.drawText(arrow, Qt::AlignCenter, QString(QChar(char16_t(kArrowGlyph))));
    if (hasFocus()) {
        QColor ring = colors::accent;
        ring.setAlpha(160);
        p.setPen(QPen(ring, 1.5, Qt::DotLine));
        p.setBrush(Qt::NoBrush);
        // The 1.5 px pen reaches 0.75 px beyond its path, so an inset of 1 keeps the ring inside
        // the widget.
        p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 6, 6);
    }
}

IconDropdown *iconDropdown(std::shared_ptr<DepartmentController> controller, std::function<void()> redraw,
                           QWidget *parent)
{
    return new IconDropdown(std::move(controller), std::move(redraw), parent);
}

} // namespace velmo
