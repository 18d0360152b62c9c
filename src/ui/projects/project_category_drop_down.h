#pragma once

#include <QWidget>

#include <functional>
#include <memory>

class QComboBox;

namespace velmo {

class ProfileController;

// The category choice of the create-project dialog: a 450 x 60 box in the theme
// box decoration listing categoryChoices and showing selectedProjectCategory.
// Choosing an entry sets selectedProjectCategory, notifies the profile
// controller's observers and runs onChosen (the dialog's redraw).
class ProjectCategoryDropDown : public QWidget {
    Q_OBJECT
public:
    ProjectCategoryDropDown(std::shared_ptr<ProfileController> profile, std::function<void()> onChosen,
                            QWidget *parent = nullptr);

    QComboBox *comboBox() const { return m_combo; }
    // Picks the entry with this text, as a click in the menu does.
    void choose(const QString &category);

private:
    void sync();

    std::shared_ptr<ProfileController> m_profile;
    std::function<void()> m_onChosen;
    QComboBox *m_combo;
};

ProjectCategoryDropDown *projectCategoryDropDown(std::shared_ptr<ProfileController> profile,
                                                 std::function<void()> redraw, QWidget *parent = nullptr);

} // namespace velmo
