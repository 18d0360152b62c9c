#pragma once

#include "support/run_task.h"

#include <QCoroTask>

#include <utility>

namespace velmo::bench {

// Runs a coroutine to its end with the tests' runner, for as long as it takes;
// gives its result and rethrows what it threw.
template<typename T>
T run(QCoro::Task<T> task)
{
    return runTask(std::move(task), kWithoutTimeout);
}

} // namespace velmo::bench
