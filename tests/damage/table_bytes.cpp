#include "table_bytes.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sstream>

#include "import/engine/table.h"
#include "import/engine/workspace.h"

namespace zv::testing {

std::string fileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void writeBytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    ASSERT_TRUE(out.good()) << path;
}

void pokeNumber(const std::string& tablePath, uint32_t recno, const std::string& field,
                int64_t value) {
    uint64_t offset = 0;
    size_t width = 0;
    {
        engine::Workspace ws;
        engine::Table& t = ws.use(tablePath, "", true, true).table();
        const engine::FieldInfo* f = t.header().field(field);
        ASSERT_NE(f, nullptr) << field;
        offset = t.header().recordOffset(recno) + f->offset;
        width = f->length;
    }
    std::string text = std::to_string(value);
    ASSERT_LE(text.size(), width);
    text.insert(0, width - text.size(), ' ');
    std::string bytes = fileBytes(tablePath);
    ASSERT_LE(offset + width, bytes.size());
    bytes.replace(offset, width, text);
    writeBytes(tablePath, bytes);
}

}  // namespace zv::testing
