#pragma once

#include <QWidget>

#include <memory>

class QLineEdit;
class QMenu;
class QToolButton;

namespace velmo {

class NotesController;
class SvgIcon;

// The top row of the notes section (searchTextFieldAndFilterWidget): the search
// field (searchNotesWidget), the search icon, and the filter button (filterButton,
// "Filter notes") whose menu offers "All notes", "Text only" and "Media only".
class NotesSearchRow : public QWidget {
    Q_OBJECT
public:
    explicit NotesSearchRow(std::shared_ptr<NotesController> controller, QWidget *parent = nullptr);

    QLineEdit *field() const { return m_field; }
    QToolButton *filterButton() const { return m_filter; }
    QMenu *filterMenu() const { return m_menu; }
    void setDark(bool dark);

private:
    void showFilter();

    std::shared_ptr<NotesController> m_controller;
    QLineEdit *m_field = nullptr;
    SvgIcon *m_icon = nullptr;
    QToolButton *m_filter = nullptr;
    QMenu *m_menu = nullptr;
};

} // namespace velmo
