#pragma once

#include <QList>

namespace velmo {

// Puts item into a list kept in an order: replaced in place when it keeps its
// place, else taken out and put where before() says it belongs (after every item
// it does not come before). index is where it was, or -1. False when the list
// already held exactly this item there.
template<typename T, typename Before>
bool upsertInOrder(QList<T> &list, qsizetype index, const T &item, Before before)
{
    if (index >= 0 && list.at(index) == item)
        return false;
    if (index >= 0) {
        const bool afterPrevious = index == 0 || !before(item, list.at(index - 1));
        const bool beforeNext = index + 1 == list.size() || !before(list.at(index + 1), item);
        if (afterPrevious && beforeNext) {
            list[index] = item;
            return true;
        }
        list.removeAt(index);
    }
    qsizetype at = list.size();
    while (at > 0 && before(item, list.at(at - 1)))
        --at;
    list.insert(at, item);
    return true;
}

} // namespace velmo
