#pragma once
// Demo orders as a web shop on Java would send them: regular customers with their addresses,
// groceries and household goods in their selling units, Rupiah amounts with line discounts, an
// occasional order discount and 11% VAT.
//
// The same options give the same orders on every build: dates, times and ids follow from the
// seed, the first id and the first day alone. Orders come out in time order, ids increasing by
// one, each with 1 to 8 lines and every header and line key the importer reads.
#include <cstdint>
#include <vector>

#include "order_ref.h"
#include "runtime/date.h"

namespace zv::demo {

struct GeneratorOptions {
    uint64_t seed = 1;
    uint32_t count = 10;
    uint32_t firstId = 60001;  // clear of the ids the demo database already holds
    rt::Date firstDay{};       // the empty date: today
};

std::vector<OrderRef> generateOrders(const GeneratorOptions& options);

}  // namespace zv::demo
