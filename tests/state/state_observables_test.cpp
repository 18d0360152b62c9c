/*
 * Pins down when observers are told about a change. A single value notifies on its first
 * assignment and then only when it differs, while in-place edits, lists and maps notify on each
 * changing call, even if the contents end up the same. Most tests attach a Counter before the
 * calls they want counted and read it right afterwards without running an event loop, so
 * notification has to be immediate. The remaining ones cover the end of an observer's life, the
 * row details a list reports, and a controller's signal reaching several receivers.
 */
#include "state/controller.h"
#include "state/rx.h"

#include <gtest/gtest.h>

#include <QObject>
#include <QString>

#include <memory>
#include <vector>

using namespace velmo;

namespace {

// Counts the notifications of one observable.
struct Counter {
    // The observation is tied to this object and ends with the Counter. The callback holds a
    // pointer to the Counter, which must stay in place; the QObject member already prevents
    // copying it.
    QObject context;
    int count = 0;
    explicit Counter(const Observable &observable)
    {
        observable.observe(&context, [this] { ++count; });
    }
};

struct AssignCase {
    const char *name;
    int initial;
    std::vector<int> assignments;
    int expectedNotifications;
};

class RxAssignment : public ::testing::TestWithParam<AssignCase> {};

} // namespace

TEST_P(RxAssignment, NotifiesOnFirstAssignmentAndOnChangesOnly)
{
    const AssignCase &c = GetParam();
    Rx<int> value{c.initial};
    Counter counter(value);
    for (int v : c.assignments)
        value = v;
    EXPECT_EQ(counter.count, c.expectedNotifications);
    // Calling back() on an empty vector is undefined, and the row without assignments has no final
    // value to compare.
    if (!c.assignments.empty()) {
        EXPECT_EQ(value(), c.assignments.back());
    }
}

// In changes_and_repeats, the first 0 notifies although the value is already 0, then 5, 6 and the
// final 0 are changes, while the repeated 5 and 6 are silent, which makes 4.
INSTANTIATE_TEST_SUITE_P(
    Rx, RxAssignment,
    ::testing::Values(AssignCase{"nothing_assigned", 1, {}, 0},
                      AssignCase{"first_assignment_of_the_same_value", 1, {1}, 1},
                      AssignCase{"same_value_again_later", 1, {1, 1, 1}, 1},
                      AssignCase{"first_assignment_of_another_value", 1, {2}, 1},
                      AssignCase{"changes_and_repeats", 0, {0, 5, 5, 6, 6, 0}, 4}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(Rx, RecordsEditedInPlaceNotifyEveryTime)
{
    Rx<QString> text{QString()};
    Counter counter(text);
    text.modify([](QString &s) { s = QStringLiteral("a"); });
    // The editing function may do nothing at all, and the notification still comes.
    text.modify([](QString &) {});
    EXPECT_EQ(counter.count, 2);
    // After an in-place change, assigning the value it already holds is no change.
    text = QStringLiteral("a");
    // The edits above count as the first assignment, so this one is compared with the held value
    // and stays silent.
    EXPECT_EQ(counter.count, 2);
}

TEST(Rx, ObserverEndsWithItsContext)
{
    Rx<int> value{0};
    int calls = 0;
    {
        // The view is destroyed at the end of the inner block, before 2 is assigned, so only the
        // assignment of 1 is counted.
        QObject view;
        value.observe(&view, [&calls] { ++calls; });
        value = 1;
    }
    value = 2;
    EXPECT_EQ(calls, 1);
}

TEST(RxList, EveryChangeOfContentsNotifies)
{
    RxList<QString> list;
    Counter counter(list);
    list.append(QStringLiteral("a"));
    list.set({QStringLiteral("a")}); // same contents: still a change of the list
    list.insert(0, QStringLiteral("b"));
    list.replaceAt(0, QStringLiteral("b"));
    list.removeAt(1);
    list.removeIf([](const QString &) { return false; });
    list.clear();
    list.clear();
    // Eight calls give eight notifications, including the removeIf that matches nothing and the
    // clear of an already empty list.
    EXPECT_EQ(counter.count, 8);
    EXPECT_TRUE(list.isEmpty());
}

// What observers are told while notified; afterwards the list says nothing.
TEST(RxList, TellsItsObserversWhichRowsChanged)
{
    using Kind = ListChange::Kind;
    RxList<QString> list;
    QObject context;
    QStringList told;
    list.observe(&context, [&] {
        const ListChange &c = list.lastChange();
        // Indexed by the number of the kind, so the names must follow the order in which the kinds
        // are declared.
        const char *kinds[] = {"reset", "inserted", "removed", "replaced", "movedToEnd"};
        told.append(QStringLiteral("%1 %2+%3").arg(QLatin1String(kinds[int(c.kind)])).arg(c.row).arg(c.count));
    });
    // After set the list is a, b, so the append lands in row 2 and the next two items start at row
    // 3 with a count of 2. Calls that replace or edit the list as a whole, and removeIf, report
    // "reset 0+0", which gives an observer no rows to go by.
    list.set({QStringLiteral("a"), QStringLiteral("b")});
    list.append(QStringLiteral("c"));
    list.appendAll({QStringLiteral("d"), QStringLiteral("e")});
    list.insert(1, QStringLiteral("x"));
    list.replaceAt(2, QStringLiteral("y"));
    list.removeAt(0);
    list.moveToEnd(1, QStringLiteral("z"));
    list.removeIf([](const QString &v) { return v == QStringLiteral("c"); });
    list.modify([](QList<QString> &items) { items.removeLast(); });
    list.clear();
    EXPECT_EQ(told, (QStringList{QStringLiteral("reset 0+0"), QStringLiteral("inserted 2+1"),
                                 QStringLiteral("inserted 3+2"), QStringLiteral("inserted 1+1"),
                                 QStringLiteral("replaced 2+1"), QStringLiteral("removed 0+1"),
                                 QStringLiteral("movedToEnd 1+1"), QStringLiteral("reset 0+0"),
                                 QStringLiteral("reset 0+0"), QStringLiteral("reset 0+0")}));
    EXPECT_EQ(list.lastChange().kind, Kind::Reset);
}

TEST(RxMap, EveryChangeOfContentsNotifies)
{
    RxMap<QString, int> map;
    Counter counter(map);
    map.insert(QStringLiteral("a.pdf"), 10);
    map.insert(QStringLiteral("a.pdf"), 10);
    map.insert(QStringLiteral("a.pdf"), 55);
    map.remove(QStringLiteral("a.pdf"));
    map.clear();
    // Three inserts, one of them repeating the same value, plus remove and clear make five. The
    // lookup after that finds no key and returns the fallback it was given.
    EXPECT_EQ(counter.count, 5);
    EXPECT_EQ(map.get(QStringLiteral("a.pdf"), -1), -1);
}

TEST(Controller, NotifyObserversReachesEveryBoundView)
{
    Controller controller;
    QObject viewA, viewB;
    int a = 0, b = 0;
    QObject::connect(&controller, &Controller::observersNotified, &viewA, [&a] { ++a; });
    QObject::connect(&controller, &Controller::observersNotified, &viewB, [&b] { ++b; });
    // One call must run both callbacks once each, before it returns, since the counts are read
    // straight after.
    controller.notifyObservers();
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 1);
}
