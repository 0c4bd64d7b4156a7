#include "reply_document.h"

#include <stdexcept>

#include "json/json_array.h"
#include "json/json_parser.h"

namespace zv::demo {

std::string replyDocument(const std::vector<OrderRef>& orders) {
    if (orders.empty()) return kNothingPending;
    // The document refers to the queued order objects rather than copying them; a parser of
    // its own per reply, since replies are written on several handler threads at once.
    auto salord = std::make_shared<json::JSONARRAY>();
    salord->reserve(orders.size());
    for (const OrderRef& order : orders) salord->ADD(rt::ObjectRef(order));
    auto root = std::make_shared<json::JSONOBJECT>();
    auto total = std::make_shared<json::JSONVALUE>();
    total->VALASLONGINT(static_cast<int32_t>(orders.size()));
    root->ADD("totalsalord", total);
    root->ADD("salord", rt::ObjectRef(salord));

    json::JSONPARSER writer;
    auto node = std::make_shared<json::JSONVALUE>();
    node->VALASOBJECT(rt::ObjectRef(root));
    writer.ROOTJSON(node);
    std::string text = writer.SAVETOSTRING(false);
    if (text.empty()) throw std::runtime_error("order reply: the JSON writer refused the orders");
    return text;
}

}  // namespace zv::demo
