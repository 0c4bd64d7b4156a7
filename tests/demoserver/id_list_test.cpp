// The acknowledgement's id list as the importer joins it, and what the server makes of others.
#include "id_list.h"

#include <gtest/gtest.h>

namespace zv::demo {
namespace {

TEST(IdListTest, ReadsTheIdsAndSkipsWhatIsNoId) {
    const struct {
        const char* text;
        std::vector<uint32_t> ids;
    } cases[] = {
        {"17, 18, 21", {17, 18, 21}},
        {"42", {42}},
        {"", {}},
        {"   ", {}},
        {"7,8 ,  9", {7, 8, 9}},
        {"1,,2,", {1, 2}},
        {"x, 9, 10a, -3, +4, 1.5", {9}},
        {"4294967295, 4294967296", {4294967295u}},
        {"60001, 60001", {60001, 60001}},
    };
    for (const auto& c : cases) EXPECT_EQ(parseIdList(c.text), c.ids) << '"' << c.text << '"';
}

}  // namespace
}  // namespace zv::demo
