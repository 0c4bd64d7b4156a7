#pragma once
// MemberKey: how JSONOBJECT's getters name a member, by exact key text or by 1-based position.
//
// A MemberKey only views the text it was made from: it is meant as a parameter type and must
// not outlive the call it is passed to.
#include <cstdint>
#include <string>
#include <string_view>

#include "runtime/value.h"

namespace zv::json {

class MemberKey {
  public:
    MemberKey(const char* key) : kind_(Kind::Text), text_(key) {}
    MemberKey(std::string_view key) : kind_(Kind::Text), text_(key) {}
    MemberKey(const std::string& key) : kind_(Kind::Text), text_(key) {}
    MemberKey(int position) : kind_(Kind::Position), position_(position) {}
    MemberKey(unsigned position) : kind_(Kind::Position), position_(position) {}
    MemberKey(int64_t position) : kind_(Kind::Position), position_(position) {}
    MemberKey(uint64_t position)
        : kind_(Kind::Position), position_(static_cast<int64_t>(position)) {}
    // Text keys by text, integers by position; any other Value names no member.
    MemberKey(const rt::Value& key);

    bool isText() const { return kind_ == Kind::Text; }
    bool isPosition() const { return kind_ == Kind::Position; }
    std::string_view text() const { return text_; }
    int64_t position() const { return position_; }

  private:
    enum class Kind { Text, Position, None };
    Kind kind_ = Kind::None;
    std::string_view text_;
    int64_t position_ = 0;
};

}  // namespace zv::json
