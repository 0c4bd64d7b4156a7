#include "order_file.h"

#include <stdexcept>
#include <string_view>

#include "json/json_array.h"
#include "json/json_parser.h"
#include "runtime/runtime_error.h"

namespace zv::demo {

namespace {

// A copy of a parsed node in ordinary heap nodes. Parsed trees live in their parse's arena, which
// counts releases on one thread only, while queued orders are shared and dropped by the
// server's handler threads.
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
            if (auto object = node.VALASOBJECT()) {
                auto members = std::make_shared<json::JSONOBJECT>();
                for (uint32_t i = 1; i <= object->SIZE(); ++i)
                    members->ADD(object->ALLKEYS()[i - 1], detachedCopy(*object->find(i)));
                copy->VALASOBJECT(rt::ObjectRef(members));
            }
            break;
        case json::kJsonArray:
            if (auto array = node.VALASARRAY()) {
                auto items = std::make_shared<json::JSONARRAY>();
                for (uint32_t i = 1; i <= array->SIZE(); ++i)
                    items->ADD(detachedCopy(*array->at(i)));
                copy->VALASARRAY(rt::ObjectRef(items));
            }
            break;
        default:
            break;  // null
    }
    return copy;
}

[[noreturn]] void refuse(const std::string& path, const std::string& why) {
    throw std::runtime_error("order file " + path + ": " + why);
}

}  // namespace

std::vector<OrderRef> loadOrderFile(const std::string& path) {
    json::JSONPARSER parser;
    if (!parser.LOADFROMFILE(path)) {
        if (parser.CERRMSG.empty()) refuse(path, "cannot be read, or is empty");
        refuse(path, parser.CERRMSG);
    }
    const json::NodeRef root = detachedCopy(*parser.ROOTJSON());

    std::shared_ptr<json::JSONARRAY> array = root->VALASARRAY();
    if (auto document = root->VALASOBJECT()) {
        array = document->GETJSONARRAY("salord");
        if (!array) refuse(path, "an object without a \"salord\" array");
    }

    std::vector<OrderRef> orders;
    orders.reserve(array->SIZE());
    for (uint32_t i = 1; i <= array->SIZE(); ++i) {
        auto order = array->GETJSON(i)->VALASOBJECT();
        const std::string where = "order " + std::to_string(i);
        if (!order || array->GETJSON(i)->JSONTYPE() != json::kJsonObject)
            refuse(path, where + " is not an object");
        if (!order->find("ID")) refuse(path, where + " has no \"ID\"");
        try {
            orderId(*order);
        } catch (const rt::RuntimeError& e) {
            refuse(path, where + ": \"ID\" is not an id: " + e.record().description);
        }
        orders.push_back(std::move(order));
    }
    return orders;
}

}  // namespace zv::demo
