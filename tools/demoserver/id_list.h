#pragma once
// The acknowledgement's id list: ids joined by a comma and a blank ("17, 18, 21").
#include <cstdint>
#include <string_view>
#include <vector>

namespace zv::demo {

// The ids in the order given. Blanks around an id are ignored; a piece that is not a whole
// number within 32 bits is skipped rather than refusing the whole list, so one bad id does not
// keep the good ones in the queue.
std::vector<uint32_t> parseIdList(std::string_view text);

}  // namespace zv::demo
