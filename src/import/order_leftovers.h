#pragma once
// Records an import cut short can leave without a key that leads a later delivery to them: a
// header or line appended but never filled (a crash between the append and its first write, or
// a guarded append that lost its race). Such a record has no validity mark, so the package
// ignores it, but it must not stay live: each cycle takes them out before it writes orders.
//
// Found cheaply through the keys a blank record has: S_SALORD ID 0 (every header the package or
// this importer completes has a record id) and S_SALOEX SALORD_ID 0. Only a record that is live,
// unmarked, without server id (a header with one is completed by its next delivery) and not
// locked by anyone is taken out: deleted, its server id cleared, a line also dated. A record
// another process still holds (its own append in progress) is left alone.
#include <cstdint>

namespace zv::import {

// Requires S_SALORD and S_SALOEX open; returns how many records were taken out.
uint32_t takeOutLeftovers();

}  // namespace zv::import
