/*
 * Checks TaskIndex against the plain way of finding a task, a walk through the three lists. Lists
 * owns the lists and an index that reads them through a callback, and its append and remove change
 * a list first and then tell the index. Each IndexCase alters 300 indexed tasks in its own way,
 * after which index and walk must agree on every id tried. A list changed without those calls
 * needs a rebuild before the next find.
 */
#include "controllers/task_index.h"

#include <gtest/gtest.h>

#include <QList>
#include <QString>

#include <functional>
#include <optional>

using namespace velmo;

namespace {

QString idOf(int i)
{
    return QStringLiteral("t%1").arg(i);
}

Task taskWith(const QString &id, TaskStatus status)
{
    Task t;
    t.taskID = id;
    t.status = status;
    return t;
}

// Three lists as the board holds them, and an index over them.
struct Lists {
    QList<Task> todo;
    QList<Task> inProgress;
    QList<Task> completed;
    // The callback captures this and returns the live list, so a Lists must stay where it was
    // made. The written return type matters: without it the lambda would return a copy.
    TaskIndex index{[this](TaskStatus status) -> const QList<Task> & {
        return status == TaskStatus::Todo ? todo : status == TaskStatus::InProgress ? inProgress : completed;
    }};

    QList<Task> &of(TaskStatus status)
    {
        return status == TaskStatus::Todo ? todo : status == TaskStatus::InProgress ? inProgress : completed;
    }
    // The index is told only the status, so the task must already be at the end of that list when
    // appended() is called.
    void append(TaskStatus status, const QString &id)
    {
        of(status).append(taskWith(id, status));
        index.appended(status);
    }
    // The row has to be asked for before the list changes. The assertions stop a missing id or
    // wrong list from reaching removeAt with a bad row.
    void remove(TaskStatus status, const QString &id)
    {
        const std::optional<TaskIndex::Place> place = index.find(id);
        ASSERT_TRUE(place);
        ASSERT_EQ(place->status, status);
        of(status).removeAt(place->row);
        index.removed(id);
    }
    // Where the id is, by walking the lists: what the index must answer.
    std::optional<TaskIndex::Place> walk(const QString &id)
    {
        // Gives nothing for an id found twice as well as for one not found, which matches how
        // find() treats a shared id.
        std::optional<TaskIndex::Place> found;
        for (TaskStatus status : {TaskStatus::Todo, TaskStatus::InProgress, TaskStatus::Completed}) {
            for (qsizetype row = 0; row < of(status).size(); ++row) {
                if (of(status).at(row).taskID == id) {
                    if (found)
                        return std::nullopt;
                    found = TaskIndex::Place{status, row};
                }
            }
        }
        return found;
    }
};

struct IndexCase {
    const char *name;
    // Changes the lists (through the index's own calls) after 300 to-do tasks were indexed.
    std::function<void(Lists &)> change;
};

class TaskIndexFinds : public ::testing::TestWithParam<IndexCase> {};

// Whatever happened to the lists, the index answers what walking them answers.
TEST_P(TaskIndexFinds, WhatWalkingTheListsFinds)
{
    Lists lists;
    for (int i = 0; i < 300; ++i)
        lists.todo.append(taskWith(idOf(i), TaskStatus::Todo));
    // The tasks above were appended straight to the list, so the index knows of them only after
    // this call.
    lists.index.rebuild();
    GetParam().change(lists);
    // Goes past the 300 tasks so that absent ids are tried too: t300 to t304 exist in one case,
    // t305 to t309 in none.
    for (int i = 0; i < 310; ++i) {
        const std::optional<TaskIndex::Place> expected = lists.walk(idOf(i));
        const std::optional<TaskIndex::Place> found = lists.index.find(idOf(i));
        ASSERT_EQ(found.has_value(), expected.has_value()) << idOf(i).toStdString();
        if (expected) {
            EXPECT_EQ(found->status, expected->status) << idOf(i).toStdString();
            EXPECT_EQ(found->row, expected->row) << idOf(i).toStdString();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    TaskIndex, TaskIndexFinds,
    ::testing::Values(
        IndexCase{"Nothing", [](Lists &) {}},
        IndexCase{"AFewRemovedNearTheTop",
                  [](Lists &l) {
                      // Rows shift between the removals: t7 is at row 6 once t3 is gone and at row
                      // 5 once t0 is gone, so each row must be looked up afresh.
                      for (int i : {3, 0, 7})
                          l.remove(TaskStatus::Todo, idOf(i));
                  }},
        // Far more rows removed above the later tasks than the index looks up from its hints.
        IndexCase{"ManyMovedToAnotherList",
                  [](Lists &l) {
                      // Takes out the 100 even ids below 200, so t199 climbs from row 199 to row
                      // 99.
                      for (int i = 0; i < 200; i += 2) {
                          l.remove(TaskStatus::Todo, idOf(i));
                          l.append(TaskStatus::InProgress, idOf(i));
                      }
                  }},
        IndexCase{"MovedToTheEndOfItsList",
                  [](Lists &l) {
                      // The list keeps its length of 300 and ends with t5, t150 and t299 at rows
                      // 297, 298 and 299.
                      for (int i : {5, 150, 299}) {
                          l.remove(TaskStatus::Todo, idOf(i));
                          l.append(TaskStatus::Todo, idOf(i));
                      }
                  }},
        IndexCase{"NewTasksAdded",
                  [](Lists &l) {
                      for (int i = 300; i < 305; ++i)
                          l.append(TaskStatus::Completed, idOf(i));
                  }},
        IndexCase{"RemovedByTheCallerWithoutTheIndex",
                  [](Lists &l) {
                      l.todo.remove(0, 100);
                      l.index.rebuild();
                  }}),
    [](const auto &info) { return std::string(info.param.name); });

// An id held twice is not answered for: the caller walks the lists for it.
TEST(TaskIndex, AnIdHeldTwiceIsShared)
{
    Lists lists;
    lists.append(TaskStatus::Todo, idOf(1));
    lists.append(TaskStatus::Todo, idOf(2));
    EXPECT_FALSE(lists.index.isShared(idOf(1)));
    lists.append(TaskStatus::Completed, idOf(1));
    EXPECT_TRUE(lists.index.isShared(idOf(1)));
    EXPECT_FALSE(lists.index.find(idOf(1)));
    ASSERT_TRUE(lists.index.find(idOf(2)));
    EXPECT_EQ(lists.index.find(idOf(2))->row, 1);

    // Removed by hand because Lists::remove needs a place from find(), which gives none for a
    // shared id. The rebuild then leaves the completed t1 as the only holder.
    lists.todo.removeFirst();
    lists.index.rebuild();
    EXPECT_FALSE(lists.index.isShared(idOf(1)));
    ASSERT_TRUE(lists.index.find(idOf(1)));
    EXPECT_EQ(lists.index.find(idOf(1))->status, TaskStatus::Completed);
}

} // namespace
