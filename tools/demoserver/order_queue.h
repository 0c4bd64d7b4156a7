#pragma once
// OrderQueue: the orders the shop holds for the importer, in the order they were queued.
//
// An order stays pending until the importer acknowledges its id. Without redelivery an
// acknowledged order leaves the queue; with redelivery it stays and is delivered again on every
// request, so each cycle re-imports it. Safe to use from the server's handler threads.
#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <vector>

#include "order_ref.h"

namespace zv::demo {

class OrderQueue {
  public:
    explicit OrderQueue(bool redeliver = false) : redeliver_(redeliver) {}

    bool redeliver() const { return redeliver_; }

    // Queues a copy of the order at the end (see detached_copy.h), so later changes to the
    // given tree do not reach the queue and any tree may be queued, a parsed one included. An
    // order whose id is already queued replaces that one in its place, as when the customer
    // changed the order before it was imported.
    void add(const OrderRef& order);
    void add(const std::vector<OrderRef>& orders);

    // The orders to deliver now, in queue order; at most `limit` of them unless it is 0.
    std::vector<OrderRef> pending(size_t limit = 0) const;

    // Marks the orders with these ids as taken and returns how many of the ids were queued
    // (each queued id counted once).
    size_t acknowledge(const std::vector<uint32_t>& ids);

    // Ids of the queued orders, in queue order.
    std::vector<uint32_t> ids() const;
    size_t size() const;
    // How often the order with this id was acknowledged (0 for an unknown id).
    uint32_t timesTaken(uint32_t id) const;

  private:
    struct Entry {
        uint32_t id;
        OrderRef order;
    };

    mutable std::mutex mutex_;
    const bool redeliver_;
    std::vector<Entry> entries_;
    std::map<uint32_t, uint32_t> taken_;  // acknowledgements per id, also of orders gone
};

}  // namespace zv::demo
