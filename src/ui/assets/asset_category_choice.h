#pragma once

#include <QPointer>
#include <QStringList>
#include <QWidget>

class QComboBox;
class QVBoxLayout;

namespace velmo {

class PopUpTextField;

// The category rows shared by the asset dialogs (categoryDropDown and
// newCategoryTextField): "Category:" with a drop-down of the choices, and while
// "Create new category" is chosen, "New category title:" with its field (hint
// "exp: Media files"). The choice is the dialog's own; nothing is stored until
// the dialog's action runs.
class AssetCategoryChoice : public QWidget {
    Q_OBJECT
public:
    AssetCategoryChoice(const QStringList &choices, const QString &selected, QWidget *parent = nullptr);

    QString selected() const { return m_selected; }
    // The typed title while "Create new category" is chosen, else "".
    QString newTitle() const;
    void choose(const QString &category);
    // Follows the controller's list of choices (the current choice stays).
    void setChoices(const QStringList &choices);

    QComboBox *comboBox() const { return m_combo; }
    // The new-category field while it is shown, else null.
    PopUpTextField *newTitleField() const;

Q_SIGNALS:
    // Another category was chosen (the dialog resizes for the extra row).
    void chosen(const QString &category);
    // Enter was pressed in the new-category field.
    void newTitleSubmitted();

private:
    void sync();
    void showNewTitleRow(bool shown);

    QStringList m_choices;
    QString m_selected;
    QComboBox *m_combo = nullptr;
    QVBoxLayout *m_rows = nullptr;
    QPointer<QWidget> m_newTitleRow;
    QPointer<PopUpTextField> m_newTitle;
};

} // namespace velmo
