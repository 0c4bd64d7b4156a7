/*
 * Keeps each member as a key in a shared key list, parallel to a slot list of values, plus a list
 * of key names that is made only when ALLKEYS is first called. The parser's objects may share one
 * key list, so every key change goes through ownKeys, which copies a shared list first. Lookup by
 * text scans the keys in order for the first exact match, and lookup by position is 1-based. Typed
 * getters read a member through readMember and fall back to a fixed default when the member is
 * missing.
 */
#include "json/json_object.h"

#include <cmath>

#include "json/add_wrapping.h"
#include "json/json_array.h"

namespace zv::json {

bool JSONOBJECT::CLEAR() {
    // Dropping the shared key list, rather than clearing it, leaves other objects that hold the
    // same list untouched.
    keys_.reset();
    values_.clear();
    keyList_.clear();  // a made list stays made: holders of ALLKEYS see the object empty
    return true;
}

const std::vector<std::string>& JSONOBJECT::ALLKEYS() const {
    // The list is made once; from then on addKey, appendMoved and REMOVE keep it in step, so the
    // reference handed out stays current.
    if (!keyListMade_) {
        keyList_.reserve(SIZE());
        for (uint32_t i = 0; i < SIZE(); ++i) keyList_.emplace_back(keyAt(i));
        keyListMade_ = true;
    }
    return keyList_;
}

void JSONOBJECT::reserve(size_t members) {
    ownKeys().reserve(members);
    values_.reserve(members);
}

detail::KeyList& JSONOBJECT::ownKeys() {
    // Copy on write: a key list that another object also holds is copied before this object
    // changes it.
    if (!keys_)
        keys_ = std::make_shared<detail::KeyList>();
    else if (keys_.use_count() > 1)
        keys_ = std::make_shared<detail::KeyList>(*keys_);
    return *keys_;
}

void JSONOBJECT::appendMoved(const detail::SharedKeys& keys, detail::MemberSlot* values,
                             size_t n) {
    if (n == 0) return;
    const size_t first = values_.size();
    // An empty object adopts the caller's key list without copying; otherwise the keys are
    // appended to this object's own list.
    if (first == 0)
        keys_ = keys;
    else
        ownKeys().insert(ownKeys().end(), keys->begin(), keys->end());
    values_.appendMoved(values, n);
    // When ALLKEYS has already been made, the new keys join that list too.
    if (keyListMade_)
        for (size_t i = first; i < values_.size(); ++i) keyList_.emplace_back(keyAt(i));
}

namespace {
// append takes its own copy of the node reference, so the same node can still be returned.
NodeRef appendReturning(JSONOBJECT& object, std::string_view key, NodeRef node) {
    object.append(key, node);
    return node;
}
}  // namespace

NodeRef JSONOBJECT::ADD(std::string key, const rt::Value& value) {
    return appendReturning(*this, key, detail::wrapValue(value));
}
NodeRef JSONOBJECT::ADD(std::string key, std::string_view text) {
    return appendReturning(*this, key, detail::wrapText(std::string(text)));
}
NodeRef JSONOBJECT::ADD(std::string key, NodeRef node) {
    if (!node) node = std::make_shared<JSONVALUE>();
    return appendReturning(*this, key, std::move(node));
}
NodeRef JSONOBJECT::ADD(std::string key, rt::ObjectRef object) {
    return appendReturning(*this, key, detail::wrapObject(std::move(object)));
}

void JSONOBJECT::ADDARRAY(const std::vector<std::string>& keys,
                          const std::vector<rt::Value>& values) {
    for (size_t i = 0; i < keys.size(); ++i) {
        if (i < values.size())
            ADD(keys[i], values[i]);
        else
            ADD(keys[i], rt::Value::object(nullptr));
    }
}

std::vector<NodeRef> JSONOBJECT::ALLVALUESFORKEY(std::string_view key) const {
    std::vector<NodeRef> found;
    for (uint32_t i = 0; i < SIZE(); ++i)
        if (keyAt(i) == key) found.push_back(values_.change(i).node());
    return found;
}

bool JSONOBJECT::REMOVE(std::string_view key) {
    // indexOfText gives SIZE() when no key matches, which is the not-found test here.
    const size_t i = indexOfText(key);
    if (i == SIZE()) return false;
    detail::KeyList& keys = ownKeys();
    keys.erase(keys.begin() + static_cast<ptrdiff_t>(i));
    values_.erase(i);
    // The key-name list, when it exists, loses the same position so that it stays in step with the
    // members.
    if (keyListMade_) keyList_.erase(keyList_.begin() + static_cast<ptrdiff_t>(i));
    return true;
}

size_t JSONOBJECT::indexOfText(std::string_view key) const {
    for (uint32_t i = 0; i < SIZE(); ++i)
        if (keyAt(i) == key) return i;
    return SIZE();
}

size_t JSONOBJECT::indexOf(const MemberKey& key) const {
    if (key.isText()) return indexOfText(key.text());
    // Position 1 is member 0; position 0, negative positions and positions past SIZE() count as
    // missing.
    if (key.isPosition() && key.position() >= 1 &&
        key.position() <= static_cast<int64_t>(SIZE()))
        return static_cast<size_t>(key.position() - 1);
    return SIZE();
}

NodeRef JSONOBJECT::GETJSONVALUE(const MemberKey& key) const {
    size_t i = indexOf(key);
    return i < values_.size() ? values_.change(i).node() : nullptr;
}

const JSONVALUE* JSONOBJECT::find(const MemberKey& key) const {
    size_t i = indexOf(key);
    return i < values_.size() ? &values_.change(i).value() : nullptr;
}

template <class R, class Read>
R JSONOBJECT::readMember(const MemberKey& key, R missing, Read read) const {
    const size_t i = indexOf(key);
    // The slot hands its value to read, so a typed getter converts in place without making a
    // shared node.
    return i < values_.size() ? values_[i].read(read) : missing;
}

rt::Value JSONOBJECT::GETUSUAL(const MemberKey& key) const {
    return readMember(key, rt::Value::object(nullptr),
                      [](const JSONVALUE& v) { return v.VALASUSUAL(); });
}
std::string JSONOBJECT::GETSTRING(const MemberKey& key) const {
    return readMember(key, std::string(), [](const JSONVALUE& v) { return v.VALASSTRING(); });
}
uint8_t JSONOBJECT::GETBYTE(const MemberKey& key) const {
    return readMember(key, uint8_t{0}, [](const JSONVALUE& v) { return v.VALASBYTE(); });
}
int32_t JSONOBJECT::GETLONGINT(const MemberKey& key) const {
    return GETLONGINTDEFVALUE(key, 0);
}
int32_t JSONOBJECT::GETLONGINTDEFVALUE(const MemberKey& key, int32_t def) const {
    return readMember(key, def, [](const JSONVALUE& v) { return v.VALASLONGINT(); });
}
uint16_t JSONOBJECT::GETWORD(const MemberKey& key) const {
    return GETWORDDEFVALUE(key, 0);
}
uint16_t JSONOBJECT::GETWORDDEFVALUE(const MemberKey& key, uint16_t def) const {
    return readMember(key, def, [](const JSONVALUE& v) {
        // Only the low 16 bits are kept: a long int of 65537 reads as 1.
        return static_cast<uint16_t>(static_cast<uint32_t>(v.VALASLONGINT()) & 0xFFFFu);
    });
}
uint16_t JSONOBJECT::GETWORDDEFVALUE2(const MemberKey& key, uint16_t def) const {
    // A missing member and a stored 0 both give def, because GETWORD yields 0 for both.
    uint16_t w = GETWORD(key);
    return w == 0 ? def : w;
}
uint32_t JSONOBJECT::GETDWORD(const MemberKey& key) const {
    return GETDWORDDEFVALUE(key, 0);
}
uint32_t JSONOBJECT::GETDWORDDEFVALUE(const MemberKey& key, uint32_t def) const {
    return readMember(key, def, [](const JSONVALUE& v) {
        if (v.JSONTYPE() == kJsonInteger) return static_cast<uint32_t>(v.VALASLONGINT());
        // Unsigned ids above 2^31-1 arrive as floats (or texts); they fit the result as they are.
        double r = std::round(v.VALASFLOAT());
        if (r > INT32_MAX && r <= UINT32_MAX) return static_cast<uint32_t>(r);
        return static_cast<uint32_t>(v.VALASLONGINT());
    });
}
double JSONOBJECT::GETFLOAT(const MemberKey& key) const {
    return GETFLOATDEFVALUE(key, 0.0);
}
double JSONOBJECT::GETFLOATDEFVALUE(const MemberKey& key, double def) const {
    return readMember(key, def, [](const JSONVALUE& v) { return v.VALASFLOAT(); });
}
bool JSONOBJECT::GETLOGIC(const MemberKey& key) const {
    return readMember(key, false, [](const JSONVALUE& v) { return v.VALASLOGIC(); });
}
bool JSONOBJECT::GETLOGICDEFTRUE(const MemberKey& key) const {
    // Only a missing member gives true; a member that is present, even as null, goes through
    // VALASLOGIC.
    return readMember(key, true, [](const JSONVALUE& v) { return v.VALASLOGIC(); });
}
rt::Date JSONOBJECT::GETDATE(const MemberKey& key) const {
    return readMember(key, rt::Date(), [](const JSONVALUE& v) { return v.VALASDATE(); });
}
std::string JSONOBJECT::GETTIME(const MemberKey& key) const {
    return readMember(key, std::string(), [](const JSONVALUE& v) { return v.VALASTIME(); });
}
std::shared_ptr<JSONOBJECT> JSONOBJECT::GETJSONOBJECT(const MemberKey& key) const {
    return readMember(key, std::shared_ptr<JSONOBJECT>(),
                      [](const JSONVALUE& v) { return v.VALASOBJECT(); });
}
std::shared_ptr<JSONARRAY> JSONOBJECT::GETJSONARRAY(const MemberKey& key) const {
    return readMember(key, std::shared_ptr<JSONARRAY>(),
                      [](const JSONVALUE& v) { return v.VALASARRAY(); });
}

}  // namespace zv::json
