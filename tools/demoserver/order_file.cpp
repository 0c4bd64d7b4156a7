/*
 * Reads a JSON file into a list of orders. It accepts a top-level array, or an object whose
 * "salord" member holds the array. The whole file is refused at the first element that is not an
 * object or lacks a usable "ID", with a std::runtime_error prefixed by the path.
 */
#include "order_file.h"

#include <stdexcept>

#include "json/json_array.h"
#include "json/json_parser.h"
#include "runtime/runtime_error.h"

namespace zv::demo {

namespace {

[[noreturn]] void refuse(const std::string& path, const std::string& why) {
    throw std::runtime_error("order file " + path + ": " + why);
}

}  // namespace

std::vector<OrderRef> loadOrderFile(const std::string& path) {
    json::JSONPARSER parser;
    if (!parser.LOADFROMFILE(path)) {
        // An empty parser message is reported as unreadable or empty instead of as a blank reason.
        if (parser.CERRMSG.empty()) refuse(path, "cannot be read, or is empty");
        refuse(path, parser.CERRMSG);
    }
    const json::NodeRef& root = parser.ROOTJSON();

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
            // Called only for its check: a rt::RuntimeError from it becomes a refusal that quotes
            // the error's description.
            orderId(*order);
        } catch (const rt::RuntimeError& e) {
            refuse(path, where + ": \"ID\" is not an id: " + e.record().description);
        }
        orders.push_back(std::move(order));
    }
    return orders;
}

}  // namespace zv::demo
