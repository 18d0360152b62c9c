#pragma once

#include "constants/box_decorations.h"

#include <QWidget>

namespace velmo {

class BoxShadowEffect;

// A box painted with a decoration: rounded fill, and the drop shadow outside it.
// Children are laid out inside as usual (give it a layout).
class DecoratedBox : public QWidget {
    Q_OBJECT
public:
    explicit DecoratedBox(const BoxDecoration &decoration, QWidget *parent = nullptr);
    // A box in the theme box decoration that switches with dark mode.
    static DecoratedBox *themed(QWidget *parent = nullptr);

    const BoxDecoration &decoration() const { return m_decoration; }
    void setDecoration(const BoxDecoration &decoration);
    // Follow dark mode: light or dark theme box decoration.
    void setFollowsTheme(bool follows);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    BoxDecoration m_decoration;
    BoxShadowEffect *m_shadow = nullptr;
    bool m_followsTheme = false;
};

} // namespace velmo
