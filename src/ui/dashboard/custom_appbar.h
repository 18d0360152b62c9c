#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

namespace velmo {

class AutoSizeText;
class DragArea;
class IconButton;
class TapArea;

struct AppBarOptions {
    bool isNeedAppbar = false; // given: no back arrow
    QString pageName{};          // shown in upper case when not empty
    QWidget *title = nullptr;  // a view after the leading part (the bar takes it)
};

// A title bar of the program's own: leading part (back arrow, logo, page name),
// title view, drag area, profile picture (signed-in screens only) and the
// minimise, maximise and close buttons.
class TitleBar : public QWidget {
    Q_OBJECT
public:
    enum class Kind { SignedIn, Auth };
    TitleBar(Kind kind, const AppBarOptions &options, QWidget *parent = nullptr);

    IconButton *backButton() const { return m_back; }
    AutoSizeText *pageNameText() const { return m_pageName; }
    DragArea *dragArea() const { return m_drag; }
    TapArea *profileButton() const { return m_profile; }
    QWidget *leadingPart() const { return m_leading; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void relayout();

    Kind m_kind;
    QWidget *m_leading = nullptr;
    QWidget *m_logoGap = nullptr;
    IconButton *m_back = nullptr;
    AutoSizeText *m_pageName = nullptr;
    DragArea *m_drag = nullptr;
    TapArea *m_profile = nullptr;
};

// The title bar of the screens after sign-in.
TitleBar *customAppBar(const AppBarOptions &options = {}, QWidget *parent = nullptr);
// The title bar of the sign-in screen: logo, drag area, window buttons.
TitleBar *authscreenCustomAppBar(QWidget *parent = nullptr);
// The small logo at its own size.
QWidget *logoWidget(QWidget *parent = nullptr);

} // namespace velmo
