#pragma once

#include <QString>

#include <functional>

class QPushButton;
class QWidget;

namespace velmo {

// The buttons of the sign-in boxes: 150 x 70, a white label on the accent
// colour (filled) or an accent label inside a 1-pixel accent border (outlined).
QPushButton *authFilledButton(const QString &label, std::function<void()> action, QWidget *parent = nullptr);
QPushButton *authOutlinedButton(const QString &label, std::function<void()> action, QWidget *parent = nullptr);
// A text in the accent colour that acts when tapped ("Forgot password?").
QPushButton *authTextButton(const QString &label, std::function<void()> action, QWidget *parent = nullptr);

} // namespace velmo
