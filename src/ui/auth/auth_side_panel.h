#pragma once

#include <QWidget>

class QSpacerItem;

namespace velmo {

// The decorative panel beside the sign-in boxes on wide windows: the Velmo
// logo and "We manage your project from start to finish" on the dark accent.
class AuthSidePanel : public QWidget {
    Q_OBJECT
public:
    explicit AuthSidePanel(QWidget *parent = nullptr);
    void setWindowHeight(qreal height);

private:
    QSpacerItem *m_gap = nullptr;
};

} // namespace velmo
