#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QSize>

class QWidget;

namespace velmo {

// The controls that passing messages (snack bars) must not cover: the plus
// icons, the primary buttons and the note composer at the bottom of screens,
// which the user is likely to press next. Tells listeners when one of them is
// shown, hidden, moved or resized.
class KeptClearControls : public QObject {
    Q_OBJECT
public:
    static KeptClearControls &instance();

    // Keeps the control clear while it lives: all of it, or only an area of this
    // size centred in it (a glyph drawn in the middle of a wide strip).
    void add(QWidget *control, QSize centredArea = {});
    void setCentredArea(QWidget *control, QSize centredArea);
    // The areas, in surface coordinates, of the controls shown inside within
    // (itself inside surface).
    QList<QRect> areasIn(const QWidget *surface, const QWidget *within) const;

Q_SIGNALS:
    void changed();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Entry {
        QPointer<QWidget> control;
        QSize centredArea;
    };
    QList<Entry> m_entries;
};

// KeptClearControls::instance().add(control): a short form for screens.
void keepClearOfSnackBars(QWidget *control, QSize centredArea = {});

} // namespace velmo
