#pragma once
// MemberSlot: how a container holds one member or item (24 bytes).
//
// A value the parser read is held in place in a compact form: a scalar by value, a text of up
// to 22 bytes inline and a longer one in a block of its own, a container by its reference. The
// slot becomes a shared node the first time a caller asks for the node (GETJSONVALUE, GETJSON,
// ALLVALUESFORKEY) or for the value's address (find, at), and from then on the slot holds that
// same node, so writes through it are seen by the container. Nobody can hold a value that is
// still in place, so the two forms cannot be told apart. A node given to ADD is held as the
// shared node from the start.
#include <cstdint>
#include <cstring>
#include <new>
#include <string_view>

#include "json/json_value.h"

namespace zv::json::detail {

class MemberSlot {
  public:
    explicit MemberSlot(JSONVALUE&& value);  // held in place
    explicit MemberSlot(NodeRef node);
    MemberSlot() { setKind(kNull); }  // null
    // The parser's path: each fills a null slot where it stands (a slot built elsewhere and
    // moved in would be read back before its bytes are all written). A text is taken as it is
    // (the caller has applied ADD's wrapping rule).
    void holdText(std::string_view text) { setText(text); }
    void holdInteger(int32_t value) {
        std::memcpy(b_, &value, sizeof value);
        setKind(kInteger);
    }
    // The number `mantissa` / 10^decimals (negated when `negative`), 1 <= decimals <= 15 and
    // mantissa below 10^15: held as read and divided when it is first read, so that the parse
    // does not wait on a division the caller may never need.
    void holdDecimal(uint64_t mantissa, uint8_t decimals, bool negative) {
        std::memcpy(b_, &mantissa, sizeof mantissa);
        b_[8] = static_cast<char>(decimals);
        b_[9] = negative ? 1 : 0;
        setKind(kDecimal);
    }
    void holdFloat(double value, int32_t decimals) {  // decimals 0..15
        std::memcpy(b_, &value, sizeof value);
        std::memcpy(b_ + 8, &decimals, sizeof decimals);
        setKind(kFloat);
    }
    void holdLogic(bool value) {
        b_[0] = value ? 1 : 0;
        setKind(kLogic);
    }
    void holdContainer(rt::ObjectRef ref, bool array) {
        new (b_) rt::ObjectRef(std::move(ref));
        setKind(array ? kArray : kObject);
    }
    MemberSlot(const MemberSlot& other);
    MemberSlot(MemberSlot&& other) noexcept {
        // Scalars and texts move by their bytes (a far text's block changes owner with them).
        if (other.holdsRef()) {
            moveRef(other);
        } else {
            std::memcpy(b_, other.b_, sizeof b_);
            other.setKind(kNull);
        }
    }
    MemberSlot& operator=(const MemberSlot& other);
    MemberSlot& operator=(MemberSlot&& other) noexcept;
    ~MemberSlot() {
        if (owns()) destroy();
    }

    // Calls `read` with the value: the node's own, or a value made from the compact form (for
    // typed reads, which only look at it).
    template <class Read>
    decltype(auto) read(Read&& f) const {
        if (kind() == kNode) return f(**nodeRef());
        const JSONVALUE value = toValue();
        return f(value);
    }
    // Whether releasing the slot frees something (a long text, a reference).
    bool owns() const { return kind() == kFarText || holdsRef(); }
    // The text of a string held in place, without a copy; false for any other form.
    bool inPlaceText(std::string_view& text) const;
    // The node when the slot holds one; null while the value is in place.
    const JSONVALUE* nodeValue() const { return kind() == kNode ? nodeRef()->get() : nullptr; }

    // The shared node, made on first use.
    const NodeRef& node();
    // The value at a stable address (the node's); valid until the slot changes.
    const JSONVALUE& value() { return *node(); }

  private:
    // Kinds; the last byte of b_ holds one. Inline texts keep their length in the byte before.
    enum Kind : uint8_t {
        kInlineText,
        kFarText,
        kInteger,
        kFloat,
        kDecimal,
        kLogic,
        kNull,
        kObject,
        kArray,
        kNode
    };
    static constexpr size_t kInlineMax = 22;
    static constexpr size_t kKind = 23;
    static constexpr size_t kLength = 22;

    Kind kind() const { return static_cast<Kind>(b_[kKind]); }
    void setKind(Kind k) { b_[kKind] = static_cast<char>(k); }
    // Object, array and node slots hold a shared reference at the start of b_.
    bool holdsRef() const { return kind() == kObject || kind() == kArray || kind() == kNode; }
    rt::ObjectRef* objectRef() { return std::launder(reinterpret_cast<rt::ObjectRef*>(b_)); }
    const rt::ObjectRef* objectRef() const {
        return std::launder(reinterpret_cast<const rt::ObjectRef*>(b_));
    }
    NodeRef* nodeRef() { return std::launder(reinterpret_cast<NodeRef*>(b_)); }
    const NodeRef* nodeRef() const { return std::launder(reinterpret_cast<const NodeRef*>(b_)); }
    std::string_view text() const;
    void setText(std::string_view text) {
        if (text.size() <= kInlineMax) {
            std::memcpy(b_, text.data(), text.size());
            b_[kLength] = static_cast<char>(text.size());
            setKind(kInlineText);
        } else {
            setFarText(text);
        }
    }
    void setFarText(std::string_view text);

    JSONVALUE toValue() const;
    void copyFrom(const MemberSlot& other);
    void moveFrom(MemberSlot& other) noexcept;
    void moveRef(MemberSlot& other) noexcept;  // moveFrom for a slot holding a reference
    void destroy() noexcept;

    alignas(8) char b_[24];
};

static_assert(sizeof(MemberSlot) == 24);
static_assert(sizeof(rt::ObjectRef) <= 16 && sizeof(NodeRef) <= 16);

}  // namespace zv::json::detail
