/*
 * Keeps the queued orders in a vector under one mutex, each entry a detached copy stored with its
 * id. add replaces an entry with the same id in place, pending hands out shared references from
 * the front, and acknowledge counts acknowledgements per id in a map that keeps them after an
 * entry is removed. Every method holds the lock for its whole body, so pending and ids each see
 * one consistent state.
 */
#include "order_queue.h"

#include <algorithm>

#include "detached_copy.h"

namespace zv::demo {

void OrderQueue::add(const OrderRef& given) {
    // The copy and the id are taken before locking, so the lock covers only the search and the
    // insert.
    OrderRef order = detachedCopy(*given);
    const uint32_t id = orderId(*order);
    std::lock_guard lock(mutex_);
    auto same =
        std::find_if(entries_.begin(), entries_.end(), [id](const Entry& e) { return e.id == id; });
    if (same != entries_.end())
        same->order = std::move(order);
    else
        entries_.push_back(Entry{id, std::move(order)});
}

void OrderQueue::add(const std::vector<OrderRef>& orders) {
    for (const OrderRef& order : orders) add(order);
}

std::vector<OrderRef> OrderQueue::pending(size_t limit) const {
    std::lock_guard lock(mutex_);
    // With five queued, a limit of 3 gives the first three, while a limit of 0 or 10 gives all
    // five.
    const size_t n = limit == 0 ? entries_.size() : std::min(limit, entries_.size());
    std::vector<OrderRef> out;
    out.reserve(n);
    for (size_t i = 0; i < n; ++i) out.push_back(entries_[i].order);
    return out;
}

size_t OrderQueue::acknowledge(const std::vector<uint32_t>& ids) {
    std::lock_guard lock(mutex_);
    auto acknowledged = [&ids](const Entry& e) {
        return std::find(ids.begin(), ids.end(), e.id) != ids.end();
    };
    size_t matched = 0;
    for (const Entry& entry : entries_) {
        if (!acknowledged(entry)) continue;
        // The loop runs over entries, and each id is queued at most once, so repeated ids count
        // once: ids {7, 7, 9} with only 7 queued return 1.
        ++taken_[entry.id];
        ++matched;
    }
    // With redelivery the entries stay, so each later acknowledgement of the same order raises its
    // count in taken_ again.
    if (!redeliver_) std::erase_if(entries_, acknowledged);
    return matched;
}

std::vector<uint32_t> OrderQueue::ids() const {
    std::lock_guard lock(mutex_);
    std::vector<uint32_t> out;
    out.reserve(entries_.size());
    for (const Entry& entry : entries_) out.push_back(entry.id);
    return out;
}

size_t OrderQueue::size() const {
    std::lock_guard lock(mutex_);
    return entries_.size();
}

uint32_t OrderQueue::timesTaken(uint32_t id) const {
    std::lock_guard lock(mutex_);
    auto it = taken_.find(id);
    return it == taken_.end() ? 0 : it->second;
}

}  // namespace zv::demo
