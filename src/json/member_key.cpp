/*
 * Builds a MemberKey from a run-time Value; any type other than text or integer keeps the None
 * kind, so isText and isPosition are both false.
 */
#include "json/member_key.h"

namespace zv::json {

MemberKey::MemberKey(const rt::Value& key) {
    if (key.type() == rt::Type::Text) {
        kind_ = Kind::Text;
        text_ = key.asText();
    } else if (key.type() == rt::Type::Integer) {
        kind_ = Kind::Position;
        position_ = key.asInt();
    }
}

}  // namespace zv::json
