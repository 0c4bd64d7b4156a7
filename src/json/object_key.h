#pragma once
// ObjectKey: how JSONOBJECT stores one member key (internal to the json library).
//
// 16 bytes where a std::string takes 32: a key of up to 15 bytes (nearly every key of a reply)
// is held inline, a longer one in a heap block of its own. Keys are bytes; NULs are kept.
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

namespace zv::json::detail {

class ObjectKey {
  public:
    ObjectKey() { b_[kTag] = 0; }  // the empty key
    explicit ObjectKey(std::string_view text) {
        if (text.size() <= kTag) {
            // Copy only the key's bytes; the rest of the inline room is never read.
            std::memcpy(b_, text.data(), text.size());
            b_[kTag] = static_cast<char>(text.size());
        } else {
            setFar(text);
        }
    }
    ObjectKey(const ObjectKey& other) : ObjectKey(other.view()) {}
    ObjectKey(ObjectKey&& other) noexcept {
        std::memcpy(b_, other.b_, sizeof b_);
        other.b_[kTag] = 0;
    }
    ObjectKey& operator=(const ObjectKey& other) {
        if (this != &other) *this = ObjectKey(other.view());
        return *this;
    }
    ObjectKey& operator=(ObjectKey&& other) noexcept {
        if (this != &other) {
            release();
            std::memcpy(b_, other.b_, sizeof b_);
            other.b_[kTag] = 0;
        }
        return *this;
    }
    ~ObjectKey() { release(); }

    bool operator==(const ObjectKey& other) const { return view() == other.view(); }
    // Equality with a key text, without a library call for the short keys replies carry.
    bool equals(std::string_view text) const {
        if (b_[kTag] == kFar) return view() == text;
        const size_t n = static_cast<size_t>(b_[kTag]);
        if (text.size() != n) return false;
        const char* t = text.data();
        if (n >= 8) return word(b_) == word(t) && word(b_ + n - 8) == word(t + n - 8);
        if (n >= 4) return half(b_) == half(t) && half(b_ + n - 4) == half(t + n - 4);
        for (size_t i = 0; i < n; ++i)
            if (b_[i] != t[i]) return false;
        return true;
    }

    std::string_view view() const {
        if (b_[kTag] != kFar) return {b_, static_cast<size_t>(b_[kTag])};
        return {farData(), farSize()};
    }

  private:
    // The last byte is the length of an inline key, or kFar for a key held in its own block,
    // whose address and length then occupy the first 12 bytes.
    static constexpr size_t kTag = 15;
    static constexpr char kFar = static_cast<char>(0x7F);

    void setFar(std::string_view text);
    static uint64_t word(const char* p) {
        uint64_t w;
        std::memcpy(&w, p, sizeof w);
        return w;
    }
    static uint32_t half(const char* p) {
        uint32_t h;
        std::memcpy(&h, p, sizeof h);
        return h;
    }
    char* farData() const {
        char* p;
        std::memcpy(&p, b_, sizeof p);
        return p;
    }
    uint32_t farSize() const {
        uint32_t n;
        std::memcpy(&n, b_ + sizeof(char*), sizeof n);
        return n;
    }
    void release() {
        if (b_[kTag] == kFar) delete[] farData();
    }

    alignas(8) char b_[16];
};

static_assert(sizeof(ObjectKey) == 16);

// The keys of an object, in member order. Objects read from one reply mostly repeat a few key
// sequences (every order line has the same keys), so parsed objects with equal keys share one
// list; an object changes its list only while it holds it alone.
using KeyList = std::vector<ObjectKey>;
using SharedKeys = std::shared_ptr<KeyList>;

}  // namespace zv::json::detail
