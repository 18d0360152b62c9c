/*
 * Shows the profile controller's category choices in a themed box and passes a pick back to that
 * controller. A rounded field paints the fill and the arrow, and a transparent combo box lies over
 * it, so the combo supplies text, menu and clicks while the field supplies the look. A pick goes
 * through choose(), which stores it in the controller before running the callback. The way back is
 * sync(), run once at construction and again whenever the observed choices or selection change.
 */
#include "projects/project_category_drop_down.h"

#include "constants/colors.h"
#include "constants/sizes.h"
#include "constants/tile_grids.h"
#include "controllers/profile_controller.h"
#include "kit/current_theme.h"
#include "kit/decorated_box.h"
#include "kit/fonts.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QPainter>

namespace velmo {

namespace {

constexpr char16_t kArrowGlyph = 0xe5c5; // arrow_drop_down
constexpr int kArrowWidth = 40;

// The field inside the box: white in light mode, black at 12 % in dark mode.
class FilledField : public QWidget {
public:
    // The colours are read at paint time, so a theme change needs nothing more than a repaint.
    explicit FilledField(QWidget *parent) : QWidget(parent) { observeTheme(this, [this] { update(); }); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(isDarkTheme() ? gridlook::categoryDropDownDarkFill : colors::white);
        p.drawRoundedRect(QRectF(rect()), lightThemeBoxDecoration.radius, lightThemeBoxDecoration.radius);
        // The drop-down arrow, under the transparent combo box.
        p.setFont(materialIcons(28));
        // The glyph is drawn as text in the icon font, centred in a strip at the right edge. In a
        // field 450 wide, that strip runs from x = 410 to 450.
        p.setPen(colors::accent);
        p.drawText(QRectF(width() - kArrowWidth, 0, kArrowWidth, height()), Qt::AlignCenter,
                   QString(QChar(kArrowGlyph)));
    }
};

QString comboStyle()
{
    // The combo's own border, background and arrow are switched off so that the field painted
    // beneath shows through. The 40px drop-down part matches kArrowWidth; change the two together.
    return QStringLiteral("QComboBox { border: none; background: transparent; padding-left: 16px; color: #958890; }"
                          "QComboBox::drop-down { border: none; width: 40px; } QComboBox::down-arrow { image: none; width: 0; }"
                          "QComboBox QAbstractItemView { color: #958890; selection-background-color: rgba(149,136,144,60);"
                          " selection-color: #736879; }");
}

} // namespace

ProjectCategoryDropDown::ProjectCategoryDropDown(std::shared_ptr<ProfileController> profile,
                                                 std::function<void()> onChosen, QWidget *parent)
    : QWidget(parent), m_profile(std::move(profile)), m_onChosen(std::move(onChosen))
{
    setFixedSize(gridlook::categoryDropDownWidth, gridlook::categoryDropDownHeight);
    auto *box = DecoratedBox::themed(this);
    box->setGeometry(rect());
    auto *boxLayout = new QHBoxLayout(box);
    boxLayout->setContentsMargins(0, 0, 0, 0);
    auto *fill = new FilledField(box);
    boxLayout->addWidget(fill);
    auto *fillLayout = new QHBoxLayout(fill);
    fillLayout->setContentsMargins(0, 0, 4, 0);
    m_combo = new QComboBox(fill);
    m_combo->setAccessibleName(QStringLiteral("Category"));
    m_combo->setFont(montserrat(sizes::popUpTextFieldFontSize, 600));
    m_combo->setStyleSheet(comboStyle());
    m_combo->setCursor(Qt::PointingHandCursor);
    fillLayout->addWidget(m_combo);
    // activated comes from a user's pick, not from setCurrentIndex(), so the index reset in sync()
    // cannot lead back into choose().
    connect(m_combo, &QComboBox::activated, this, [this](int index) { choose(m_combo->itemText(index)); });
    m_profile->categoryChoices().observe(this, [this] { sync(); });
    m_profile->selectedProjectCategory().observe(this, [this] { sync(); });
    sync();
}

void ProjectCategoryDropDown::choose(const QString &category)
{
    // The selection is stored first, so the callback already reads the new category.
    m_profile->selectProjectCategory(category);
    if (m_onChosen)
        m_onChosen();
}

void ProjectCategoryDropDown::sync()
{
    // Refilling the list and resetting the index would emit the combo's change signals, and code
    // that reached it through comboBox() could take them for a pick.
    const QSignalBlocker blocker(m_combo);
    QStringList choices(m_profile->categoryChoices()().cbegin(), m_profile->categoryChoices()().cend());
    QStringList shown;
    for (int i = 0; i < m_combo->count(); ++i)
        shown.append(m_combo->itemText(i));
    // The menu is refilled when its entries differ, so a mere change of selection leaves the items
    // alone.
    if (shown != choices) {
        m_combo->clear();
        m_combo->addItems(choices);
    }
    // The chosen category is shown as the field's hint.
    m_combo->setPlaceholderText(m_profile->selectedProjectCategory()());
    // The placeholder appears while no entry is current, hence index -1 after every sync.
    m_combo->setCurrentIndex(-1);
}

ProjectCategoryDropDown *projectCategoryDropDown(std::shared_ptr<ProfileController> profile,
                                                 std::function<void()> redraw, QWidget *parent)
{
    return new ProjectCategoryDropDown(std::move(profile), std::move(redraw), parent);
}

} // namespace velmo
