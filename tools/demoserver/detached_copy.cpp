#include "detached_copy.h"

namespace zv::demo {

std::shared_ptr<json::JSONOBJECT> detachedCopy(const json::JSONOBJECT& object) {
    auto copy = std::make_shared<json::JSONOBJECT>();
    copy->reserve(object.SIZE());
    // Reading the source makes its member nodes on demand, so copy on the thread that owns it;
    // the copy shares nothing with the source afterwards.
    for (uint32_t i = 1; i <= object.SIZE(); ++i)
        copy->ADD(object.ALLKEYS()[i - 1], detachedCopy(*object.find(i)));
    return copy;
}

std::shared_ptr<json::JSONARRAY> detachedCopy(const json::JSONARRAY& array) {
    auto copy = std::make_shared<json::JSONARRAY>();
    copy->reserve(array.SIZE());
    for (uint32_t i = 1; i <= array.SIZE(); ++i) copy->ADD(detachedCopy(*array.at(i)));
    return copy;
}

json::NodeRef detachedCopy(const json::JSONVALUE& node) {
    auto copy = std::make_shared<json::JSONVALUE>();
    switch (node.JSONTYPE()) {
        case json::kJsonString:
            copy->VALASSTRING(*node.storedText());  // already in the form the writer expects
            break;
        case json::kJsonInteger:
            copy->VALASLONGINT(node.VALASLONGINT());
            break;
        case json::kJsonFloat:
            copy->VALASFLOAT(node.VALASFLOAT(), node.floatDecimals());
            break;
        case json::kJsonLogic:
            copy->VALASLOGIC(node.VALASLOGIC());
            break;
        case json::kJsonObject:
            if (auto object = node.VALASOBJECT()) copy->VALASOBJECT(detachedCopy(*object));
            break;
        case json::kJsonArray:
            if (auto array = node.VALASARRAY()) copy->VALASARRAY(detachedCopy(*array));
            break;
        default:
            break;  // null, or a container node holding no container
    }
    return copy;
}

}  // namespace zv::demo
