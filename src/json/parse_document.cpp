#include "json/parse_document.h"

#include <cstring>
#include <vector>

#include "json/add_wrapping.h"
#include "json/json_array.h"
#include "json/json_object.h"
#include "json/json_parser.h"
#include "json/node_arena.h"
#include "json/number_text.h"

namespace zv::json::detail {

namespace {

// Bytes that end a bare token: blanks (0x00-0x20) and , } ] :
struct TokenStops {
    bool stop[256] = {};
    constexpr TokenStops() {
        for (int i = 0; i <= 0x20; ++i) stop[i] = true;
        stop[static_cast<unsigned char>(',')] = true;
        stop[static_cast<unsigned char>('}')] = true;
        stop[static_cast<unsigned char>(']')] = true;
        stop[static_cast<unsigned char>(':')] = true;
    }
};
constexpr TokenStops kTokenStops;

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

class ParseRun {
  public:
    ParseRun(std::string_view text, std::string& error)
        : p_(text.data()),
          n_(static_cast<uint32_t>(text.size())),
          error_(error),
          arena_(NodeArena::create()) {}
    ~ParseRun() { arena_->close(); }
    ParseRun(const ParseRun&) = delete;
    ParseRun& operator=(const ParseRun&) = delete;

    bool run(NodeRef& root);
    uint32_t object(uint32_t offset, JSONOBJECT& object) { return parseObject(offset, object); }
    uint32_t array(uint32_t offset, JSONARRAY& array) { return parseArray(offset, array); }
    uint32_t string(uint32_t offset, std::string& out);

  private:
    void fail(const char* label, std::string_view message, uint32_t position);
    uint32_t skipBlanks(uint32_t o) const {
        while (o < n_ && static_cast<unsigned char>(p_[o]) <= 0x20) ++o;
        return o;
    }
    bool enter(const char* label, uint32_t position);
    uint32_t parseObject(uint32_t offset, JSONOBJECT& object);
    uint32_t parseArray(uint32_t offset, JSONARRAY& array);
    // Returns the offset after the closing quote; on a missing closing quote `out` is empty,
    // `closed` false and the result the used length.
    uint32_t parseString(uint32_t offset, std::string& out, bool& closed) const;
    // parseString for a key: `key` views the text itself when the key holds no escape, else
    // keyText_ (valid until the next key).
    uint32_t parseKey(uint32_t offset, std::string_view& key, bool& closed);
    uint32_t tokenEnd(uint32_t o) const {
        while (o < n_ && !kTokenStops.stop[static_cast<unsigned char>(p_[o])]) ++o;
        return o;
    }
    // A literal or number token as a value; false for any other token.
    static bool simpleValue(std::string_view token, JSONVALUE& value);
    // Containers of one run come from its arena; values are held in place by their container.
    template <class T>
    std::shared_ptr<T> make() {
        return std::allocate_shared<T>(ArenaAllocator<T>(arena_));
    }
    static JSONVALUE containerValue(rt::ObjectRef container, bool array) {
        JSONVALUE value;
        if (array)
            value.VALASARRAY(std::move(container));
        else
            value.VALASOBJECT(std::move(container));
        return value;
    }

    // Members and items are collected on these run-wide stacks and moved into their container
    // when it ends (also after an error), so each container is allocated once at its final size.
    void push(JSONVALUE&& value) {
        keys_.emplace_back();
        values_.push_back(std::move(value));
    }
    void adopt(JSONOBJECT& object, size_t base);
    void adopt(JSONARRAY& array, size_t base);

    const char* p_;
    uint32_t n_;
    std::string& error_;
    bool ok_ = true;
    uint32_t depth_ = 0;
    NodeArena* arena_;
    std::vector<ObjectKey> keys_;  // an empty key for each array item
    std::vector<JSONVALUE> values_;
    std::string keyText_;  // a key that needed decoding
};

void ParseRun::adopt(JSONOBJECT& object, size_t base) {
    object.reserve(object.SIZE() + (values_.size() - base));
    for (size_t i = base; i < values_.size(); ++i)
        object.append(std::move(keys_[i]), std::move(values_[i]));
    keys_.erase(keys_.begin() + static_cast<ptrdiff_t>(base), keys_.end());
    values_.resize(base);
}

void ParseRun::adopt(JSONARRAY& array, size_t base) {
    array.reserve(array.SIZE() + (values_.size() - base));
    for (size_t i = base; i < values_.size(); ++i) array.append(std::move(values_[i]));
    keys_.erase(keys_.begin() + static_cast<ptrdiff_t>(base), keys_.end());
    values_.resize(base);
}

void ParseRun::fail(const char* label, std::string_view message, uint32_t position) {
    ok_ = false;
    error_ = "JSONParser:";
    error_ += label;
    error_ += " - Error: ";
    error_ += message;
    error_ += ". Position = " + std::to_string(position) + "/" + std::to_string(n_);
}

bool ParseRun::enter(const char* label, uint32_t position) {
    if (++depth_ <= JSONPARSER::kMaxDepth) return true;
    fail(label, "Nesting deeper than " + std::to_string(JSONPARSER::kMaxDepth) + " levels",
         position);
    return false;
}

bool ParseRun::run(NodeRef& root) {
    root = std::make_shared<JSONVALUE>();
    uint32_t o = 0;
    char open = 0;
    if (n_ == 0) {
        fail("Parse()", "Empty buffer", 0);
    } else {
        o = skipBlanks(0);
        if (o >= n_)
            fail("Parse()", "No JSON object/array found", o);
        else if (p_[o] != '{' && p_[o] != '[')
            fail("Parse()", "Expected '{' or '['", o);
        else
            open = p_[o];
    }
    if (open == '[') {
        auto array = make<JSONARRAY>();
        root->VALASARRAY(array);
        parseArray(o, *array);
    } else {
        auto object = make<JSONOBJECT>();
        root->VALASOBJECT(object);
        if (ok_) parseObject(o, *object);
    }
    return ok_;
}

uint32_t ParseRun::parseObject(uint32_t offset, JSONOBJECT& object) {
    const void* brace = offset < n_ ? std::memchr(p_ + offset, '{', n_ - offset) : nullptr;
    if (!brace) {
        fail("ParseObject()", "Could not find starting '{'", offset);
        return n_;
    }
    uint32_t o = static_cast<uint32_t>(static_cast<const char*>(brace) - p_);
    if (!enter("ParseObject()", o)) return n_;
    ++o;
    const size_t base = values_.size();
    bool first = true;
    while (ok_) {
        const uint32_t memberStart = o;
        o = skipBlanks(o);
        if (o >= n_) {
            fail("ParseObject()", "Nothing there", memberStart);
            break;
        }
        if (p_[o] == '}') {
            ++o;
            if (!first) fail("ParseObject()", "End of object '}' not allowed", o - 1);
            break;
        }
        if (p_[o] != '"') {
            fail("ParseObject()", "Expected a key - string enclosed by double quotes", o);
            break;
        }
        // The key goes on the key stack; its value joins it at the same index.
        const size_t slot = keys_.size();
        bool closed = false;
        std::string_view keyText;
        o = parseKey(o, keyText, closed);
        if (!closed || keyText.empty()) {
            fail("ParseObject()", "Empty key", o);
            break;
        }
        keys_.emplace_back(keyText);
        o = skipBlanks(o);
        if (o >= n_ || p_[o] != ':') {
            fail("ParseObject()", "No colon ':' found for key '" + std::string(keyText) + "'", o);
            break;
        }
        o = skipBlanks(o + 1);
        const char c = o < n_ ? p_[o] : 0;
        if (c == '"') {
            std::string text;
            const uint32_t quote = o;
            o = parseString(o, text, closed);
            values_.emplace_back().VALASSTRING(addedText(std::move(text)));
            if (!closed) fail("ParseString()", "No closing double quote found", quote);
        } else if (c == '{') {
            auto child = make<JSONOBJECT>();
            values_.push_back(containerValue(child, false));
            o = parseObject(o, *child);
        } else if (c == '[') {
            auto child = make<JSONARRAY>();
            values_.push_back(containerValue(child, true));
            o = parseArray(o, *child);
        } else {
            const uint32_t tokenStart = o;
            o = tokenEnd(o);
            std::string_view token(p_ + tokenStart, o - tokenStart);
            if (!simpleValue(token, values_.emplace_back())) {
                values_.pop_back();
                fail("ParseObject()",
                     "Invalid value = '" + std::string(token) + "' for key = '" +
                         std::string(keys_[slot].view()) + "'",
                     tokenStart);
                break;
            }
        }
        if (!ok_) break;
        o = skipBlanks(o);
        if (o < n_ && p_[o] == ',') {
            ++o;
            first = false;
        } else if (o < n_ && p_[o] == '}') {
            ++o;
            break;
        } else {
            fail("ParseObject()",
                 "Expected ',' or '}' after key = '" + std::string(keys_[slot].view()) + "'", o);
        }
    }
    adopt(object, base);
    --depth_;
    return o;
}

uint32_t ParseRun::parseArray(uint32_t offset, JSONARRAY& array) {
    const void* bracket = offset < n_ ? std::memchr(p_ + offset, '[', n_ - offset) : nullptr;
    if (!bracket) {
        fail("ParseArray()", "Could not find starting '['", offset);
        return n_;
    }
    uint32_t o = static_cast<uint32_t>(static_cast<const char*>(bracket) - p_);
    if (!enter("ParseArray()", o)) return n_;
    ++o;
    const size_t base = values_.size();
    bool first = true;
    while (ok_) {
        const uint32_t itemStart = o;
        o = skipBlanks(o);
        if (o >= n_) {
            fail("ParseArray()", "Nothing there", itemStart);
            break;
        }
        const char c = p_[o];
        if (c == ']') {
            ++o;
            if (!first) fail("ParseArray()", "End of array ']' not allowed", o - 1);
            break;
        }
        if (c == '"') {
            std::string text;
            bool closed = false;
            const uint32_t quote = o;
            o = parseString(o, text, closed);
            keys_.emplace_back();
            values_.emplace_back().VALASSTRING(addedText(std::move(text)));
            if (!closed) fail("ParseString()", "No closing double quote found", quote);
        } else if (c == '{') {
            auto child = make<JSONOBJECT>();
            push(containerValue(child, false));
            o = parseObject(o, *child);
        } else if (c == '[') {
            auto child = make<JSONARRAY>();
            push(containerValue(child, true));
            o = parseArray(o, *child);
        } else {
            const uint32_t tokenStart = o;
            o = tokenEnd(o);
            std::string_view token(p_ + tokenStart, o - tokenStart);
            keys_.emplace_back();
            if (!simpleValue(token, values_.emplace_back())) {
                values_.pop_back();
                fail("ParseArray()", "Invalid value = '" + std::string(token) + "'", tokenStart);
                break;
            }
        }
        if (!ok_) break;
        o = skipBlanks(o);
        if (o < n_ && p_[o] == ',') {
            ++o;
            first = false;
        } else if (o < n_ && p_[o] == ']') {
            ++o;
            break;
        } else {
            fail("ParseArray()", "Expected ',' or ']'", o);
        }
    }
    adopt(array, base);
    --depth_;
    return o;
}

uint32_t ParseRun::string(uint32_t offset, std::string& out) {
    out.clear();
    if (offset >= n_ || !std::memchr(p_ + offset, '"', n_ - offset)) {
        fail("ParseString()", "No opening double quote found", offset);
        return n_;
    }
    bool closed = false;
    uint32_t o = parseString(offset, out, closed);
    if (!closed) fail("ParseString()", "No closing double quote found", offset);
    return o;
}

uint32_t ParseRun::parseKey(uint32_t offset, std::string_view& key, bool& closed) {
    const uint32_t o = offset + 1;  // callers stand on the opening quote
    const uint32_t shortEnd = n_ - o > 64 ? o + 64 : n_;
    uint32_t k = o;
    while (k < shortEnd && p_[k] != '"' && p_[k] != '\\') ++k;
    if (k < shortEnd && p_[k] == '"') {
        key = std::string_view(p_ + o, k - o);
        closed = true;
        return k + 1;
    }
    const uint32_t end = parseString(offset, keyText_, closed);
    key = keyText_;
    return end;
}

uint32_t ParseRun::parseString(uint32_t offset, std::string& out, bool& closed) const {
    out.clear();
    closed = false;
    uint32_t o = offset + 1;  // callers stand on the opening quote
    // Most keys and values are short and plain: one byte loop finds their end.
    const uint32_t shortEnd = n_ - o > 64 ? o + 64 : n_;
    uint32_t k = o;
    while (k < shortEnd && p_[k] != '"' && p_[k] != '\\') ++k;
    if (k < shortEnd && p_[k] == '"') {
        out.assign(p_ + o, k - o);
        closed = true;
        return k + 1;
    }
    // Runs without escapes are copied whole; the closing quote is found with a byte search.
    for (;;) {
        const char* quote =
            o < n_ ? static_cast<const char*>(std::memchr(p_ + o, '"', n_ - o)) : nullptr;
        if (!quote) break;
        const uint32_t q = static_cast<uint32_t>(quote - p_);
        const char* slash = static_cast<const char*>(std::memchr(p_ + o, '\\', q - o));
        if (!slash) {
            out.append(p_ + o, q - o);
            closed = true;
            return q + 1;
        }
        uint32_t s = static_cast<uint32_t>(slash - p_);
        out.append(p_ + o, s - o);
        // The escape may swallow the quote found above; each one is decoded, then the search
        // starts again after it.
        if (s + 1 >= n_) break;
        const char e = p_[s + 1];
        o = s + 2;
        switch (e) {
            case 'b':
                out += '\b';
                break;
            case 'f':
                out += '\f';
                break;
            case 'n':
                out += '\n';
                break;
            case 'r':
                out += '\r';
                break;
            case 't':
                out += '\t';
                break;
            case '"':
            case '\\':
            case '/':
                out += e;
                break;
            case 'u': {
                if (n_ - o < 4) {
                    o = n_;
                    break;
                }
                // Hex digits from the start of the four bytes, up to the first non-digit.
                unsigned v = 0;
                for (uint32_t k = 0; k < 4; ++k) {
                    int d = hexValue(p_[o + k]);
                    if (d < 0) break;
                    v = v * 16 + static_cast<unsigned>(d);
                }
                out += v < 256 ? static_cast<char>(v) : ' ';
                o += 4;
                break;
            }
            default:
                out += ' ';
                break;
        }
        if (o >= n_) break;
    }
    out.clear();
    return n_;
}

bool ParseRun::simpleValue(std::string_view token, JSONVALUE& value) {
    if (token == "null") {
        value.SETJSONTYPEASNULL();
        return true;
    }
    if (token == "true" || token == "false") {
        value.VALASLOGIC(token[0] == 't');
        return true;
    }
    if (token.empty() || !((token[0] >= '0' && token[0] <= '9') || token[0] == '-')) return false;
    const NumberText n = readNumber(token);
    if (n.overflow) return false;
    const bool floatToken = !n.hex && token.find_first_of(".eE") != std::string_view::npos;
    if (floatToken)
        value.VALASFLOAT(n.value, n.decimals);
    else if (n.value >= INT32_MIN && n.value <= INT32_MAX)
        value.VALASLONGINT(static_cast<int32_t>(n.value));
    else
        value.VALASFLOAT(n.value, 0);
    return true;
}

}  // namespace

bool parseDocument(std::string_view text, NodeRef& root, std::string& error) {
    error.clear();
    return ParseRun(text, error).run(root);
}

uint32_t parseObjectAt(std::string_view text, uint32_t offset, JSONOBJECT& object,
                       std::string& error) {
    error.clear();
    return ParseRun(text, error).object(offset, object);
}

uint32_t parseArrayAt(std::string_view text, uint32_t offset, JSONARRAY& array,
                      std::string& error) {
    error.clear();
    return ParseRun(text, error).array(offset, array);
}

uint32_t parseStringAt(std::string_view text, uint32_t offset, std::string& out,
                       std::string& error) {
    error.clear();
    return ParseRun(text, error).string(offset, out);
}

}  // namespace zv::json::detail
