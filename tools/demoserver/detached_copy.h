#pragma once
// A deep copy of a JSON tree in ordinary shared nodes.
//
// A parsed tree keeps its values in place and makes a node the first time one is asked for, and
// its nodes count their release in the parse's arena without synchronisation: both are fine for
// one thread, not for orders that the server's handler threads read and drop at the same time.
// A tree built from shared nodes, as ADD builds it, is only read by the getters and the writer.
#include <memory>

#include "json/json_array.h"
#include "json/json_object.h"
#include "json/json_value.h"

namespace zv::demo {

json::NodeRef detachedCopy(const json::JSONVALUE& node);
std::shared_ptr<json::JSONOBJECT> detachedCopy(const json::JSONOBJECT& object);
std::shared_ptr<json::JSONARRAY> detachedCopy(const json::JSONARRAY& array);

}  // namespace zv::demo
