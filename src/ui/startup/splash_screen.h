#pragma once

#include <QWidget>

class QLabel;
class QSvgWidget;

namespace velmo {

// The first screen: the logo and "We manage your project from start to finish"
// centred on the dark accent, until the authentication controller moves on.
class SplashScreen : public QWidget {
    Q_OBJECT
public:
    explicit SplashScreen(QWidget *parent = nullptr);

    QSvgWidget *logo() const { return m_logo; }
    QLabel *tagline() const { return m_tagline; }
    // The gap between logo and text: 2 % of the window's height.
    int gap() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void relayout();

    QSvgWidget *m_logo;
    QLabel *m_tagline;
    QWidget *m_spacer;
};

} // namespace velmo
