#pragma once
// A record held in a map: the record-context contract in its plainest form, for tests.
#include <map>
#include <string>

#include "import/engine/record_context.h"

namespace zv::engine::testing {

class MapRecord : public RecordContext {
  public:
    std::map<std::string, rt::Value, std::less<>> values;
    bool isDeleted = false;
    uint32_t number = 1;

    std::optional<rt::Value> field(std::string_view upperName) const override {
        auto it = values.find(upperName);
        if (it == values.end()) return std::nullopt;
        return it->second;
    }
    bool deleted() const override { return isDeleted; }
    uint32_t recno() const override { return number; }
};

}  // namespace zv::engine::testing
