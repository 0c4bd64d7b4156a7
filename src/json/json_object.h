#pragma once
// JSONOBJECT: an ordered list of (key, value) members; insertion order kept, duplicate keys
// kept, keys stored exactly as given. Lookup by key finds the first member whose key is exactly
// equal (case-sensitive); positions are 1-based.
//
// ADD wraps what it is given: a node is stored as it is (the same node, not a copy); a text is
// trimmed of spaces and its backslashes become \u005C; other Values go through JSONVALUE's
// dispatch. Each typed getter returns a fixed default when the member is missing; a member that
// is present, even as null, goes through the conversion (which may raise the run-time error).
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "json/json_value.h"
#include "json/member_key.h"
#include "json/member_slot.h"
#include "json/object_key.h"
#include "json/slot_list.h"
#include "runtime/date.h"
#include "runtime/value.h"

namespace zv::json {

class JSONOBJECT : public rt::Object {
  public:
    JSONOBJECT() = default;
    const char* className() const override { return "JSONOBJECT"; }

    uint32_t SIZE() const { return static_cast<uint32_t>(values_.size()); }
    bool CLEAR();
    // Room for `members` members without regrowth (the parser's size hint).
    void reserve(size_t members);

    // Each appends a member (no check for an existing key) and returns its node.
    NodeRef ADD(std::string key, const rt::Value& value);
    NodeRef ADD(std::string key, std::string_view text);
    NodeRef ADD(std::string key, const char* text) {
        return ADD(std::move(key), std::string_view(text));
    }
    NodeRef ADD(std::string key, NodeRef node);
    NodeRef ADD(std::string key, rt::ObjectRef object);
    // ADD for a node that is not needed back, and for a value held in place (the parser's path:
    // no shared node until someone asks for one).
    void append(std::string_view key, NodeRef node) {
        addKey(key);
        values_.emplace_back(std::move(node));
    }
    void append(std::string_view key, JSONVALUE&& value) {
        addKey(key);
        values_.emplace_back(std::move(value));
    }
    // The parser's path: `n` members, their keys in `keys` (exactly n, shared with other objects
    // of the same keys), their values moved in from its stack (the sources are left empty).
    void appendMoved(const detail::SharedKeys& keys, detail::MemberSlot* values, size_t n);
    // One member per key; a key without a value at its position gets a null member.
    void ADDARRAY(const std::vector<std::string>& keys, const std::vector<rt::Value>& values);

    // The live keys, in member order: the list is made on the first call and from then on kept
    // in step with every change, so the reference stays valid and current for the object's life.
    const std::vector<std::string>& ALLKEYS() const;
    // The key at `index` (0-based, below SIZE()) without making the key list; valid until the
    // object changes.
    std::string_view keyAt(uint32_t index) const { return (*keys_)[index].view(); }
    std::vector<NodeRef> ALLVALUESFORKEY(std::string_view key) const;
    // Removes the first member with exactly this key; false when there is none.
    bool REMOVE(std::string_view key);

    // The member's node, or an empty reference when there is none.
    NodeRef GETJSONVALUE(const MemberKey& key) const;
    // The member's value at a stable address (its node, made on first use), or null when there
    // is none; valid until the object changes. Typed getters read without making a node.
    const JSONVALUE* find(const MemberKey& key) const;
    // The member at `index` (0-based, below SIZE()) as it is held (for the writer).
    const detail::MemberSlot& slotAt(uint32_t index) const { return values_[index]; }

    rt::Value GETUSUAL(const MemberKey& key) const;     // missing: an empty object reference
    std::string GETSTRING(const MemberKey& key) const;  // missing: ""
    uint8_t GETBYTE(const MemberKey& key) const;        // missing: 0
    int32_t GETLONGINT(const MemberKey& key) const;     // missing: 0
    int32_t GETLONGINTDEFVALUE(const MemberKey& key, int32_t def) const;
    uint16_t GETWORD(const MemberKey& key) const;  // low 16 bits; missing: 0
    uint16_t GETWORDDEFVALUE(const MemberKey& key, uint16_t def) const;
    uint16_t GETWORDDEFVALUE2(const MemberKey& key, uint16_t def) const;  // also def for 0
    uint32_t GETDWORD(const MemberKey& key) const;  // 32 bits read as unsigned; missing: 0
    uint32_t GETDWORDDEFVALUE(const MemberKey& key, uint32_t def) const;
    double GETFLOAT(const MemberKey& key) const;  // missing: 0.0
    double GETFLOATDEFVALUE(const MemberKey& key, double def) const;
    bool GETLOGIC(const MemberKey& key) const;         // missing: false
    bool GETLOGICDEFTRUE(const MemberKey& key) const;  // missing: true
    rt::Date GETDATE(const MemberKey& key) const;      // missing: the empty date
    std::string GETTIME(const MemberKey& key) const;   // missing: "" (not "00:00")
    std::shared_ptr<JSONOBJECT> GETJSONOBJECT(const MemberKey& key) const;
    std::shared_ptr<JSONARRAY> GETJSONARRAY(const MemberKey& key) const;

  private:
    size_t indexOf(const MemberKey& key) const;  // 0-based, or SIZE() when missing
    size_t indexOfText(std::string_view key) const;
    template <class R, class Read>
    R readMember(const MemberKey& key, R missing, Read read) const;
    void addKey(std::string_view key) {
        ownKeys().emplace_back(key);
        if (keyListMade_) keyList_.emplace_back(key);
    }
    // The key list to change: made, or copied when it is shared, first.
    detail::KeyList& ownKeys();

    // keys_[i] belongs to values_[i]; null while there are no members.
    detail::SharedKeys keys_;
    // ALLKEYS's list, once asked for (most parsed objects are only read by key or position).
    mutable std::vector<std::string> keyList_;
    mutable bool keyListMade_ = false;
    // Mutable: handing out a member's node is logically const.
    mutable detail::SlotList values_;
};

}  // namespace zv::json
