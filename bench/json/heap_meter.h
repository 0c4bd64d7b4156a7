#pragma once
// Counts the bytes held through operator new while metering is on (the heap_meter.cpp
// replacement of the global allocation functions), for the peak memory of one parse.
#include <cstddef>

namespace zv::bench {

void heapMeterStart();   // zero the counters and start counting
size_t heapMeterPeak();  // the highest count since the start
size_t heapMeterCurrent();
void heapMeterStop();

}  // namespace zv::bench
