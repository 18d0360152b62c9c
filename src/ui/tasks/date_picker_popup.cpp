/*
 * Lets the user choose one day and passes it to the callback given at construction. The OK button
 * and the calendar's own activation both end in pick(), which closes the popup and then runs the
 * callback. CANCEL goes straight to dismiss(), so the callback is not run.
 */
#include "tasks/date_picker_popup.h"

#include "constants/colors.h"
#include "constants/task_board_style.h"
#include "kit/popup_button.h"

#include <QCalendarWidget>
#include <QHBoxLayout>
#include <QToolButton>
#include <QVBoxLayout>

namespace velmo {

using namespace Qt::StringLiterals;

// The size function ignores the window size it is given and asks for the same size each time.
DatePickerPopup::DatePickerPopup(std::function<void(const QDate &)> onPicked, QWidget *parent)
    : TaskDialogFrame(u"Select date"_s,
                      [](const QSize &) { return QSize(taskdialog::datePickerWidth, taskdialog::datePickerHeight + 120); },
                      parent),
      m_onPicked(std::move(onPicked))
{
    setTitleSize(20);
    m_calendar = new QCalendarWidget(this);
    m_calendar->setMinimumDate(firstDate());
    m_calendar->setMaximumDate(lastDate());
    // Pressing OK without touching the calendar therefore picks the first allowed day.
    m_calendar->setSelectedDate(firstDate());
    m_calendar->setGridVisible(false);
    m_calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    m_calendar->setAccessibleName(u"Date"_s);
    // The month buttons show arrows only; a screen reader needs their names.
    if (auto *previous = m_calendar->findChild<QToolButton *>(u"qt_calendar_prevmonth"_s))
        previous->setAccessibleName(u"Previous month"_s);
    // Both buttons are looked up by the object names Qt gives them inside the calendar. If a
    // lookup finds nothing, the name is just not set.
    if (auto *next = m_calendar->findChild<QToolButton *>(u"qt_calendar_nextmonth"_s))
        next->setAccessibleName(u"Next month"_s);
    QPalette pal = m_calendar->palette();
    pal.setColor(QPalette::Highlight, colors::accent);
    pal.setColor(QPalette::HighlightedText, colors::white);
    m_calendar->setPalette(pal);
    m_calendar->setStyleSheet(u"QWidget#qt_calendar_navigationbar { background-color: %1; }"
                              "QToolButton { color: white; background: transparent; border: none; padding: 4px; }"_s.arg(
                                  colors::accent.name()));
    body()->addWidget(m_calendar, 1);
    // Qt emits activated on a double click or on Enter; a single click only changes the selection
    // that OK reads later.
    connect(m_calendar, &QCalendarWidget::activated, this, &DatePickerPopup::pick);

    auto *buttons = new QHBoxLayout();
    buttons->addStretch(1);
    buttons->addWidget(popupButton([this] { dismiss(); }, u"CANCEL"_s, this));
    buttons->addWidget(popupButton([this] { pick(m_calendar->selectedDate()); }, u"OK"_s, this));
    body()->addLayout(buttons);
}

QDate DatePickerPopup::firstDate()
{
    return QDate::currentDate();
}

QDate DatePickerPopup::lastDate()
{
    return QDate(2100, 1, 1);
}

void DatePickerPopup::pick(const QDate &date)
{
    // The callback is copied first, so that calling it after dismiss() does not depend on this
    // popup's member.
    auto onPicked = m_onPicked;
    dismiss();
    // An empty std::function would throw when called, and an invalid date is dropped without
    // notice.
    if (onPicked && date.isValid())
        onPicked(date);
}

DatePickerPopup *openDatePicker(std::function<void(const QDate &)> onPicked)
{
    auto *popup = new DatePickerPopup(std::move(onPicked));
    popup->open();
    return popup;
}

} // namespace velmo
