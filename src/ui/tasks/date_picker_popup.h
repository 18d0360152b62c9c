#pragma once

#include "tasks/task_dialog_frame.h"

#include <QDate>

#include <functional>

class QCalendarWidget;

namespace velmo {

// The date picker of the task dialogs: a calendar opening on today that offers
// no day before today and none after 1 January 2100. "OK" (or a double click on
// a day) hands the date on; "CANCEL" and the close button hand on nothing.
class DatePickerPopup : public TaskDialogFrame {
    Q_OBJECT
public:
    explicit DatePickerPopup(std::function<void(const QDate &)> onPicked, QWidget *parent = nullptr);

    static QDate firstDate();
    static QDate lastDate();
    QCalendarWidget *calendar() const { return m_calendar; }
    void pick(const QDate &date);

private:
    QCalendarWidget *m_calendar = nullptr;
    std::function<void(const QDate &)> m_onPicked;
};

DatePickerPopup *openDatePicker(std::function<void(const QDate &)> onPicked);

} // namespace velmo
