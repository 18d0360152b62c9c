#pragma once

#include <QWidget>

#include <functional>

namespace velmo {

class AutoSizeText;

// The frame of a dashboard side section (assets or notes): its spaced title
// over a divider, and under it the section's state: the empty-state text while
// its list is empty, else how many entries it holds.
class DashboardSideSection : public QWidget {
    Q_OBJECT
public:
    // count gives the number of entries of the section's list.
    DashboardSideSection(const QString &title, const QString &emptyText, std::function<qsizetype()> count,
                         QWidget *parent = nullptr);

    QString title() const { return m_title; }
    QString stateText() const;
    // Recomputes the state text (the dashboard calls it when the lists change).
    void refresh();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_title;
    QString m_emptyText;
    std::function<qsizetype()> m_count;
    AutoSizeText *m_state;
};

} // namespace velmo
