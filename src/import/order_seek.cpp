// Order selection with its information lines, and the exact seek.
#include <string>

#include "import/functions.h"
#include "import/window_notice.h"

namespace zv::import {

namespace {
constexpr uint16_t kErrorImage = 3;

bool refuse(std::string_view order, const std::string& ending) {
    detail::addInfo(kErrorImage, "CANNOT SET ORDER TO \"" + std::string(order) + "\"" + ending,
                    true);
    return false;
}
}  // namespace

bool VOSetOrder(std::string_view orderName) {
    engine::WorkArea* area = workspace().current();
    if (!area) return refuse(orderName, ", EMPTY ALIAS NAME !");
    if (orderName.empty()) return refuse(orderName, ", EMPTY ORDER NAME !");
    if (!area->setOrder(orderName))
        return refuse(orderName, ", ALIAS: " + area->alias() + ", PLEASE RUN CREATE INDEXES !");
    return true;
}

bool VOSetOrder(int orderNumber) {
    const std::string asText = std::to_string(orderNumber);
    engine::WorkArea* area = workspace().current();
    if (!area) return refuse(asText, ", EMPTY ALIAS NAME !");
    if (orderNumber == 0) return area->setOrder("");
    const std::vector<std::string> names = area->orderNames();
    if (orderNumber < 0 || static_cast<size_t>(orderNumber) > names.size())
        return refuse(asText, ", ALIAS: " + area->alias() + ", PLEASE RUN CREATE INDEXES !");
    return area->setOrder(names[static_cast<size_t>(orderNumber) - 1]);
}

bool VOSeek(const rt::Value& key) {
    return workspace().currentOr("DBSEEK").seek(key);
}

}  // namespace zv::import
