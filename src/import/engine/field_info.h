#pragma once
// One field descriptor of a DBF table, as the table engine and the key-expression evaluator
// both see it.
#include <cstdint>
#include <string>

namespace zv::engine {

struct FieldInfo {
    std::string name;       // upper case, at most 10 characters
    char type = 'C';        // 'C','N','F','D','L','I','M','Y','T','B','G', ...
    uint16_t length = 0;    // width in bytes in the record
    uint8_t decimals = 0;
    uint32_t offset = 0;    // offset in the record; 0 is the deletion flag, so fields start at 1
    uint8_t flags = 0;      // descriptor byte 18 (system, nullable, binary, autoincrement)
};

}  // namespace zv::engine
