/*
 * Implements the compact member storage. A slot's 24 bytes hold a scalar, an inline or separately
 * allocated text, a shared container reference or a shared node, and the last byte records which.
 * Construction packs a JSONVALUE into these forms, and toValue unpacks them into a fresh
 * JSONVALUE. node() turns the slot into a shared node once, for good. Copy, move and destroy
 * switch on the kind, because only far texts and references own anything; every release path
 * leaves the slot marked null.
 */
#include "json/member_slot.h"

#include <cstring>
#include <memory>
#include <new>

namespace zv::json::detail {

// Far texts keep their block's address in the first 8 bytes and the length in the next 4;
// integers, floats and logic values sit at the start (a float's decimals after its double).

MemberSlot::MemberSlot(JSONVALUE&& value) {
    // Texts up to 22 bytes go inline and longer ones into their own block, so a 30-byte text
    // allocates. Container references are copied, not moved, out of the value.
    switch (value.JSONTYPE()) {
        case kJsonString:
            setText(*value.storedText());
            break;
        case kJsonInteger: {
            const int32_t i = value.VALASLONGINT();
            std::memcpy(b_, &i, sizeof i);
            setKind(kInteger);
            break;
        }
        case kJsonFloat: {
            const double d = value.VALASFLOAT();
            const int32_t decimals = value.floatDecimals();
            std::memcpy(b_, &d, sizeof d);
            std::memcpy(b_ + 8, &decimals, sizeof decimals);
            setKind(kFloat);
            break;
        }
        case kJsonLogic:
            b_[0] = value.VALASLOGIC() ? 1 : 0;
            setKind(kLogic);
            break;
        case kJsonObject:
        case kJsonArray:
            // The bytes hold no object yet, so the reference is constructed in place.
            new (b_) rt::ObjectRef(*value.storedRef());
            setKind(value.JSONTYPE() == kJsonObject ? kObject : kArray);
            break;
        default:
            setKind(kNull);
            break;
    }
}

MemberSlot::MemberSlot(NodeRef node) {
    new (b_) NodeRef(std::move(node));
    setKind(kNode);
}

MemberSlot::MemberSlot(const MemberSlot& other) {
    copyFrom(other);
}
MemberSlot& MemberSlot::operator=(const MemberSlot& other) {
    if (this != &other) {
        // The copy is built first, so if its far-text allocation throws, this slot is left
        // unchanged.
        MemberSlot copy(other);
        destroy();
        moveFrom(copy);
    }
    return *this;
}
MemberSlot& MemberSlot::operator=(MemberSlot&& other) noexcept {
    if (this != &other) {
        destroy();
        moveFrom(other);
    }
    return *this;
}

std::string_view MemberSlot::text() const {
    // An inline text keeps its length in b_[22]; a far text keeps a pointer and a 32-bit length at
    // the start.
    if (kind() == kInlineText) return {b_, static_cast<size_t>(b_[kLength])};
    const char* p;
    uint32_t n;
    std::memcpy(&p, b_, sizeof p);
    std::memcpy(&n, b_ + 8, sizeof n);
    return {p, n};
}

void MemberSlot::setFarText(std::string_view text) {
    // The block holds exactly the text's bytes, with no terminator; readers use the stored length.
    char* p = new char[text.size()];
    std::memcpy(p, text.data(), text.size());
    const auto n = static_cast<uint32_t>(text.size());
    std::memcpy(b_, &p, sizeof p);
    std::memcpy(b_ + 8, &n, sizeof n);
    setKind(kFarText);
}

bool MemberSlot::inPlaceText(std::string_view& text) const {
    if (kind() != kInlineText && kind() != kFarText) return false;
    text = this->text();
    return true;
}

JSONVALUE MemberSlot::toValue() const {
    JSONVALUE value;
    switch (kind()) {
        case kInlineText:
        case kFarText:
            value.VALASSTRING(std::string(text()));
            break;
        case kInteger: {
            int32_t i;
            std::memcpy(&i, b_, sizeof i);
            value.VALASLONGINT(i);
            break;
        }
        case kFloat: {
            double d;
            int32_t decimals;
            std::memcpy(&d, b_, sizeof d);
            std::memcpy(&decimals, b_ + 8, sizeof decimals);
            value.VALASFLOAT(d, decimals);
            break;
        }
        case kDecimal: {
            static constexpr double kPow10[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                                1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
            uint64_t m;
            std::memcpy(&m, b_, sizeof m);
            const int decimals = b_[8];
            // Both exact doubles: one correctly rounded division, as the text-to-number rule.
            double d = static_cast<double>(m) / kPow10[decimals];
            if (b_[9]) d = -d;
            value.VALASFLOAT(d, decimals);
            break;
        }
        case kLogic:
            value.VALASLOGIC(b_[0] != 0);
            break;
        case kObject:
            value.VALASOBJECT(*objectRef());
            break;
        case kArray:
            value.VALASARRAY(*objectRef());
            break;
        case kNode:
            // A node slot returns a copy of the shared node's value.
            return **nodeRef();
        default:
            break;  // null
    }
    return value;
}

const NodeRef& MemberSlot::node() {
    if (kind() != kNode) {
        // The value is built before destroy, because destroy frees the bytes toValue reads; later
        // calls return this same node.
        NodeRef made = std::make_shared<JSONVALUE>(toValue());
        destroy();
        new (b_) NodeRef(std::move(made));
        setKind(kNode);
    }
    return *nodeRef();
}

void MemberSlot::copyFrom(const MemberSlot& other) {
    switch (other.kind()) {
        case kFarText:
            // A far text gets a block of its own, so the two slots never free the same block.
            setText(other.text());
            break;
        case kObject:
        case kArray:
            new (b_) rt::ObjectRef(*other.objectRef());
            setKind(other.kind());
            break;
        case kNode:
            new (b_) NodeRef(*other.nodeRef());
            setKind(kNode);
            break;
        default:
            // Inline texts, scalars and null have no owner, so copying their bytes, kind byte
            // included, is enough.
            std::memcpy(b_, other.b_, sizeof b_);
            break;
    }
}

void MemberSlot::moveFrom(MemberSlot& other) noexcept {
    // A far text's block changes owner with its bytes; the source is left a null slot.
    if (other.holdsRef()) {
        moveRef(other);
    } else {
        std::memcpy(b_, other.b_, sizeof b_);
        other.setKind(kNull);
    }
}

void MemberSlot::moveRef(MemberSlot& other) noexcept {
    if (other.kind() == kNode) {
        new (b_) NodeRef(std::move(*other.nodeRef()));
        // The moved-from reference still sits in the source's bytes and must be destroyed by hand
        // before the source is marked null.
        other.nodeRef()->~shared_ptr();
    } else {
        new (b_) rt::ObjectRef(std::move(*other.objectRef()));
        other.objectRef()->~shared_ptr();
    }
    setKind(other.kind());
    other.setKind(kNull);
}

void MemberSlot::destroy() noexcept {
    switch (kind()) {
        case kFarText: {
            char* p;
            std::memcpy(&p, b_, sizeof p);
            delete[] p;
            break;
        }
        case kObject:
        case kArray:
            objectRef()->~shared_ptr();
            break;
        case kNode:
            nodeRef()->~shared_ptr();
            break;
        default:
            break;
    }
    // Marking the slot null makes a second destroy, or the destructor's owns() check, do nothing.
    setKind(kNull);
}

}  // namespace zv::json::detail
