/*
 * Keeps the chosen category in m_selected and mirrors it into a drop-down, with an extra title row
 * while the create-new entry is chosen. A user's pick goes to choose(), which stores it, refreshes
 * the combo box through sync(), adjusts the title row and then emits chosen. setChoices() changes
 * only the offered list and leaves the selection alone. The combo box is just a view of the
 * selection, so a change made on it directly would bypass the title row and the signal.
 */
#include "assets/asset_category_choice.h"

#include "assets/field_name.h"
#include "constants/colors.h"
#include "constants/sizes.h"
#include "constants/tile_grids.h"
#include "kit/current_theme.h"
#include "kit/decorated_box.h"
#include "kit/fonts.h"
#include "kit/pop_up_text_field.h"
#include "models/asset_categories.h"
#include "shell/form_popup_frame.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace velmo {

using namespace Qt::StringLiterals;

namespace {

constexpr char16_t kArrowGlyph = 0xe5c5; // arrow_drop_down
// Must match the 40px drop-down width in the style sheet, so that the glyph sits over the area
// reserved for it.
constexpr int kArrowWidth = 40;

// The drop-down with the large accent arrow of the other form drop-downs
// instead of the style's small one.
class ArrowComboBox : public QComboBox {
public:
    using QComboBox::QComboBox;

protected:
    void paintEvent(QPaintEvent *event) override
    {
        QComboBox::paintEvent(event);
        QPainter p(this);
        p.setFont(materialIcons(28));
        p.setPen(colors::accent);
        // The glyph's box is the right-hand strip: in a combo box 300 wide it runs from x = 260 to
        // 300.
        p.drawText(QRectF(width() - kArrowWidth, 0, kArrowWidth, height()), Qt::AlignCenter,
                   QString(QChar(kArrowGlyph)));
    }
};

} // namespace

AssetCategoryChoice::AssetCategoryChoice(const QStringList &choices, const QString &selected, QWidget *parent)
    : QWidget(parent), m_choices(choices), m_selected(selected)
{
    m_rows = new QVBoxLayout(this);
    m_rows->setContentsMargins(0, 0, 0, 0);
    m_rows->setSpacing(16);

    auto *box = DecoratedBox::themed();
    box->setFixedSize(gridlook::categoryDropDownWidth, gridlook::categoryDropDownHeight);
    auto *boxLayout = new QHBoxLayout(box);
    boxLayout->setContentsMargins(0, 0, 4, 0);
    m_combo = new ArrowComboBox(box);
    m_combo->setAccessibleName(u"Category"_s);
    m_combo->setFont(montserrat(sizes::popUpTextFieldFontSize, 600));
    m_combo->setCursor(Qt::PointingHandCursor);
    m_combo->setStyleSheet(u"QComboBox { border: none; background: transparent; padding-left: 16px; color: #958890; }"
                           "QComboBox::drop-down { border: none; width: 40px; }"
                           "QComboBox::down-arrow { image: none; width: 0; }"
                           "QComboBox QAbstractItemView { color: #958890; selection-background-color: "
                           "rgba(149,136,144,60); selection-color: #736879; }"_s);
    boxLayout->addWidget(m_combo);
    m_rows->addWidget(FormPopupFrame::makeRow(u"Category:"_s, box, this));
    // activated comes only from user action, not from setCurrentIndex(), so sync() cannot lead
    // back into choose().
    connect(m_combo, &QComboBox::activated, this, [this](int index) { choose(m_combo->itemText(index)); });
    sync();
    // A create-new entry selected from the start gets its row here, without chosen being emitted.
    showNewTitleRow(m_selected == kCreateNewCategory);
}

PopUpTextField *AssetCategoryChoice::newTitleField() const
{
    return m_newTitle.data();
}

QString AssetCategoryChoice::newTitle() const
{
    // The QPointer turns null when the field is deleted, so a removed row yields an empty title
    // and not a dangling read.
    return m_newTitle ? m_newTitle->text() : QString();
}

void AssetCategoryChoice::choose(const QString &category)
{
    // Picking the current entry again keeps a title already typed and emits nothing.
    if (category == m_selected)
        return;
    m_selected = category;
    sync();
    showNewTitleRow(m_selected == kCreateNewCategory);
    // Emitted last, so listeners that measure the form find the title row already added or
    // removed.
    Q_EMIT chosen(m_selected);
}

void AssetCategoryChoice::setChoices(const QStringList &choices)
{
    if (choices == m_choices)
        return;
    m_choices = choices;
    sync();
}

void AssetCategoryChoice::sync()
{
    // Refilling the combo box moves its current index several times; those interim signals are
    // held back.
    const QSignalBlocker blocker(m_combo);
    QStringList shown = m_choices;
    // The current choice is listed even when the list does not hold it (a category
    // that only one copy knows, or one the list has not learnt yet).
    if (!shown.contains(m_selected))
        shown.prepend(m_selected);
    QStringList current;
    for (int i = 0; i < m_combo->count(); ++i)
        current.append(m_combo->itemText(i));
    // Refilled only when the entries differ. With choices A and B and selection C, shown is C, A,
    // B and the index set below is 0; the selection is in shown by now, so indexOf() cannot give
    // -1.
    if (current != shown) {
        m_combo->clear();
        m_combo->addItems(shown);
    }
    m_combo->setCurrentIndex(int(shown.indexOf(m_selected)));
}

void AssetCategoryChoice::showNewTitleRow(bool shown)
{
    // Deleting the row resets m_newTitleRow to null, so choosing the create-new entry again builds
    // a new row with an empty field, and repeated calls with the same state change nothing.
    if (shown && !m_newTitleRow) {
        m_newTitle = popUpTextField(u"exp: Media files"_s);
        m_newTitle->setObjectName(u"newCategoryTitle"_s);
        nameByLabel(m_newTitle, u"New category title:"_s);
        connect(m_newTitle, &PopUpTextField::submitted, this, &AssetCategoryChoice::newTitleSubmitted);
        m_newTitleRow = FormPopupFrame::makeRow(u"New category title:"_s, m_newTitle, this);
        m_rows->addWidget(m_newTitleRow);
        m_newTitle->setFocus();
    } else if (!shown && m_newTitleRow) {
        // Removed at once, so that the form no longer checks it.
        delete m_newTitleRow.data();
    }
    updateGeometry();
}

} // namespace velmo
