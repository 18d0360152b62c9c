#pragma once

class QWidget;

namespace velmo {

class PopUpTextField;

// The row "New category title:" with its required text field (hint
// "exp: Optical Design"), shown while "Create new category" is chosen.
QWidget *newProjectCategoryTextField(QWidget *parent, PopUpTextField **field);

} // namespace velmo
