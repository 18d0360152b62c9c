#pragma once

#include "models/task.h"

#include <QString>

namespace velmo {

// The card's label of a priority level: 1 "High Priority", 2 "Regular Priority",
// anything else "Future Priority".
QString priorityLabel(qint64 level);

// What a screen reader says about a card besides its title: its dates, its
// pilot and its priority ("Starts 2030/1/2, ends 2030/2/3, pilot Mia, High Priority").
QString cardDescription(const Task &task);

} // namespace velmo
