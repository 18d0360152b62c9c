/*
 * Builds the search field and filter menu and links them to the notes controller, which holds the
 * search text and the filter. Typing and menu choices go straight to the controller; a filter
 * change comes back through its observer to showFilter(), which moves the check mark. The row
 * itself filters nothing and keeps no copy of either value.
 */
#include "notes/notes_search_row.h"

#include "constants/assets.h"
#include "constants/colors.h"
#include "constants/notes_style.h"
#include "constants/theme.h"
#include "controllers/notes_controller.h"
#include "kit/fonts.h"
#include "kit/glyph_icon.h"
#include "kit/svg_icon.h"

#include <QActionGroup>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QToolButton>

namespace velmo {

using namespace Qt::StringLiterals;

NotesSearchRow::NotesSearchRow(std::shared_ptr<NotesController> controller, QWidget *parent)
    : QWidget(parent), m_controller(std::move(controller))
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);

    m_field = new QLineEdit(this);
    m_field->setObjectName(u"searchNotes"_s);
    m_field->setAccessibleName(u"Search notes"_s);
    m_field->setFont(montserrat(15, 600));
    m_field->setFixedHeight(notes::searchFieldHeight);
    m_field->setClearButtonEnabled(true);
    row->addWidget(m_field, 1);

    m_icon = new SvgIcon(assets::searchIcon, QSize(notes::searchIconSize, notes::searchIconSize), colors::accent, this);
    m_icon->setAccessibleName(u"Search"_s);
    row->addWidget(m_icon);

    m_filter = new QToolButton(this);
    m_filter->setObjectName(u"filterNotes"_s);
    m_filter->setToolTip(u"Filter notes"_s);
    m_filter->setAccessibleName(u"Filter notes"_s);
    m_filter->setAutoRaise(true);
    m_filter->setCursor(Qt::PointingHandCursor);
    m_filter->setIconSize(QSize(notes::filterIconSize, notes::filterIconSize));
    m_filter->setIcon(glyphIcon(notes::filterListGlyph, colors::accent, notes::filterIconSize));
    m_filter->setFocusPolicy(Qt::TabFocus);
    row->addWidget(m_filter);

    m_menu = new QMenu(this);
    m_menu->setAccessibleName(u"Filter notes"_s);
    // An action group is exclusive by default, so choosing one filter unchecks the one before.
    auto *group = new QActionGroup(m_menu);
    for (NotesFilter filter : {NotesFilter::AllNotes, NotesFilter::TextOnly, NotesFilter::MediaOnly}) {
        QAction *action = m_menu->addAction(notesFilterLabel(filter));
        action->setCheckable(true);
        action->setData(int(filter));
        group->addAction(action);
        // triggered follows a user's choice but not setChecked(), so showFilter() can move the
        // mark without setting the filter again.
        connect(action, &QAction::triggered, this, [this, filter] { m_controller->setNotesFilter(filter); });
    }
    connect(m_filter, &QToolButton::clicked, this, [this] {
        m_menu->popup(m_filter->mapToGlobal(QPoint(0, m_filter->height())));
    });

    // textChanged also fires for the clear button and for text set by code, so the controller sees
    // an emptied field too.
    connect(m_field, &QLineEdit::textChanged, this,
            [this](const QString &text) { m_controller->setNotesSearchText(text); });
    m_controller->notesFilter().observe(this, [this] { showFilter(); });
    // Marks the filter already in force, so the menu is right before the first change.
    showFilter();
}

void NotesSearchRow::showFilter()
{
    // Compares with the number stored in the action's data, so the order and the labels of the
    // entries do not matter here.
    const int current = int(m_controller->notesFilter()());
    for (QAction *action : m_menu->actions())
        action->setChecked(action->data().toInt() == current);
}

void NotesSearchRow::setDark(bool dark)
{
    QPalette pal = m_field->palette();
    // An alpha of 20 out of 255 is about 8 % white, which lets the dark background show through
    // the field.
    pal.setColor(QPalette::Base, dark ? QColor(255, 255, 255, 20) : colors::white);
    pal.setColor(QPalette::Text, themeTextColor(dark));
    m_field->setPalette(pal);
}

} // namespace velmo
