#include "json/parse_document.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <vector>

#include "json/add_wrapping.h"
#include "json/json_array.h"
#include "json/json_object.h"
#include "json/json_parser.h"
#include "json/member_slot.h"
#include "json/node_arena.h"
#include "json/number_text.h"
#include "json/object_key.h"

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

bool isDigit(char c) {
    return static_cast<unsigned char>(c - '0') < 10;
}

static_assert(std::endian::native == std::endian::little, "the byte scan reads words as little-endian");

// Bit 7 of each byte of the result is set where `word` holds `byte` (exact for the lowest such
// byte, which is all the callers look at).
uint64_t bytesEqual(uint64_t word, unsigned char byte) {
    constexpr uint64_t kOnes = 0x0101010101010101ull;
    const uint64_t x = word ^ (kOnes * byte);
    return (x - kOnes) & ~x & (kOnes << 7);
}

class ParseRun {
  public:
    ParseRun(std::string_view text, std::string& error, const std::function<void()>* progress)
        : p_(text.data()),
          n_(static_cast<uint32_t>(text.size())),
          error_(error),
          progress_(progress && *progress ? progress : nullptr),
          nextProgress_(progress_ ? JSONPARSER::kProgressBytes : UINT32_MAX),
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
    // Every kProgressBytes of input the caller's progress callback runs once.
    void progressAt(uint32_t o) {
        if (o < nextProgress_) return;
        nextProgress_ = o + JSONPARSER::kProgressBytes;
        (*progress_)();
    }
    uint32_t parseObject(uint32_t offset, JSONOBJECT& object);
    uint32_t parseArray(uint32_t offset, JSONARRAY& array);
    // Reads the string whose opening quote is at `offset`. `text` views the bytes themselves
    // when the string holds no escape, else the decoded copy in scratch_ (valid until the next
    // string). Returns the offset after the closing quote; without one, `closed` is false, `text`
    // empty and the result the used length.
    uint32_t parseString(uint32_t offset, std::string_view& text, bool& closed);
    uint32_t decodeString(uint32_t o, uint32_t stop, bool& closed);
    // The value at `o` (a non-blank byte, or the end) onto the value stack. Returns the offset
    // after it; for a bare token that is no literal and no number nothing is pushed, `badToken`
    // is set and the result is the token's end. A string without closing quote pushes an empty
    // text and reports its own error.
    uint32_t parseValue(uint32_t o, bool& badToken);
    uint32_t parseNumber(uint32_t o, bool& badToken);
    uint32_t tokenEnd(uint32_t o) const {
        while (o < n_ && !kTokenStops.stop[static_cast<unsigned char>(p_[o])]) ++o;
        return o;
    }
    bool stopsAt(uint32_t o) const {
        return o >= n_ || kTokenStops.stop[static_cast<unsigned char>(p_[o])];
    }
    // The shared list of the `n` keys from `base` on the key stack: one the run made before for
    // the same keys, or a new one.
    struct KeptKeys {
        SharedKeys keys;
        bool plain = false;  // no key holds a double quote or backslash: its text is itself
    };
    const KeptKeys& sharedKeys(size_t base, size_t n);
    // A literal or number token into the null slot `value`; false for any other token.
    static bool simpleValue(std::string_view token, MemberSlot& value);
    // Containers of one run come from its arena; values are held in place by their container.
    template <class T>
    std::shared_ptr<T> make() {
        return std::allocate_shared<T>(ArenaAllocator<T>(arena_));
    }

    const char* p_;
    uint32_t n_;
    std::string& error_;
    const std::function<void()>* progress_;
    uint32_t nextProgress_;
    bool ok_ = true;
    uint32_t depth_ = 0;
    NodeArena* arena_;
    // Members and items are collected on these run-wide stacks and moved into their container
    // when it ends (also after an error), so each container is allocated once at its final size.
    // Only object members have keys.
    std::vector<ObjectKey> keys_;
    // values_[0, top_) are this run's values; the slots above are null, ready for the next ones
    // (a slot moved into its container is left null, so the stack is never emptied slot by
    // slot).
    std::vector<MemberSlot> values_;
    size_t top_ = 0;
    MemberSlot& push() {
        if (top_ == values_.size()) values_.resize(values_.size() * 2 + 256);
        return values_[top_++];
    }
    // The key lists made last, most recently used first (a reply repeats a few of them).
    static constexpr size_t kKeyListsKept = 8;
    KeptKeys keyLists_[kKeyListsKept];
    // The key list of the last object ended at each depth.
    static constexpr uint32_t kGuessDepths = 16;
    KeptKeys guesses_[kGuessDepths];
    std::string scratch_;  // a string that needed decoding
    std::string wrapped_;  // a string value after ADD's wrapping rule changed it
};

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

uint32_t ParseRun::parseValue(uint32_t o, bool& badToken) {
    const char c = o < n_ ? p_[o] : 0;
    if (c == '"') {
        std::string_view text;
        bool closed = false;
        const uint32_t end = parseString(o, text, closed);
        // ADD's wrapping rule: spaces trimmed, a decoded backslash as its escape.
        text = addedText(text, wrapped_);
        push().holdText(text);
        if (!closed) fail("ParseString()", "No closing double quote found", o);
        return end;
    }
    if (c == '{') {
        auto child = make<JSONOBJECT>();
        push().holdContainer(child, false);
        return parseObject(o, *child);
    }
    if (c == '[') {
        auto child = make<JSONARRAY>();
        push().holdContainer(child, true);
        return parseArray(o, *child);
    }
    return parseNumber(o, badToken);
}

uint32_t ParseRun::parseNumber(uint32_t o, bool& badToken) {
    // The forms replies carry - an integer of up to 9 digits, a decimal of up to 15 digits -
    // are read here in one pass; the value is the one the text-to-number rule gives (an exact
    // mantissa divided by an exact power of ten, see holdDecimal). Every other token takes the
    // general path.
    uint32_t k = o;
    const bool negative = k < n_ && p_[k] == '-';
    if (negative) ++k;
    const uint32_t digitsStart = k;
    uint64_t m = 0;
    while (k < n_ && isDigit(p_[k]) && k - digitsStart < 16) m = m * 10 + (p_[k++] - '0');
    const uint32_t whole = k - digitsStart;
    if (whole > 0 && whole <= 9 && stopsAt(k)) {
        const auto v = static_cast<int64_t>(m);
        push().holdInteger(static_cast<int32_t>(negative ? -v : v));
        return k;
    }
    if (whole > 0 && k < n_ && p_[k] == '.') {
        const uint32_t fractionStart = ++k;
        while (k < n_ && isDigit(p_[k]) && k - fractionStart + whole < 16)
            m = m * 10 + (p_[k++] - '0');
        const uint32_t fraction = k - fractionStart;
        if (fraction > 0 && whole + fraction <= 15 && stopsAt(k)) {
            push().holdDecimal(m, static_cast<uint8_t>(fraction), negative);
            return k;
        }
    }
    const uint32_t end = tokenEnd(o);
    if (!simpleValue(std::string_view(p_ + o, end - o), push())) {
        --top_;  // still null
        badToken = true;
    }
    return end;
}

const ParseRun::KeptKeys& ParseRun::sharedKeys(size_t base, size_t n) {
    const ObjectKey* keys = keys_.data() + base;
    for (size_t i = 0; i < kKeyListsKept && keyLists_[i].keys; ++i) {
        const KeyList& list = *keyLists_[i].keys;
        if (list.size() == n && std::equal(list.begin(), list.end(), keys)) {
            std::rotate(keyLists_, keyLists_ + i, keyLists_ + i + 1);
            return keyLists_[0];
        }
    }
    std::rotate(keyLists_, keyLists_ + kKeyListsKept - 1, keyLists_ + kKeyListsKept);
    KeptKeys& made = keyLists_[0];
    made.keys = std::make_shared<KeyList>(std::make_move_iterator(keys_.begin() + base),
                                          std::make_move_iterator(keys_.begin() + base + n));
    made.plain = std::none_of(made.keys->begin(), made.keys->end(), [](const ObjectKey& key) {
        return key.view().find_first_of("\"\\") != std::string_view::npos;
    });
    return made;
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
    const size_t keyBase = keys_.size();
    const size_t valueBase = top_;
    // Most objects repeat the keys of the object before them at the same depth: while the keys
    // read equal that object's, they are only counted, not copied.
    const KeptKeys* guessed =
        depth_ < kGuessDepths && guesses_[depth_].keys ? &guesses_[depth_] : nullptr;
    const SharedKeys* guess = guessed ? &guessed->keys : nullptr;
    size_t matched = 0;
    auto currentKey = [&] {
        return std::string(guess ? (**guess)[matched - 1].view() : keys_.back().view());
    };
    bool first = true;
    while (ok_) {
        if (progress_) progressAt(o);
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
        bool closed = false;
        std::string_view keyText;
        // The expected key, when its text is itself, is checked where it stands.
        const ObjectKey* expected =
            guess && guessed->plain && matched < (*guess)->size() ? &(**guess)[matched] : nullptr;
        if (const size_t length = expected ? expected->view().size() : 0;
            expected && n_ - o > length + 1 && p_[o + 1 + length] == '"' &&
            expected->equals(std::string_view(p_ + o + 1, length))) {
            keyText = expected->view();
            o += static_cast<uint32_t>(length) + 2;
        } else {
            o = parseString(o, keyText, closed);
            if (!closed || keyText.empty()) {
                fail("ParseObject()", "Empty key", o);
                break;
            }
        }
        // The key waits on its stack until the container ends; an error before its value
        // leaves it there without one, and it is dropped with the stack's rest.
        if (guess && matched < (*guess)->size() && (**guess)[matched].equals(keyText)) {
            ++matched;
        } else {
            if (guess) {
                keys_.insert(keys_.end(), (*guess)->begin(), (*guess)->begin() + matched);
                guess = nullptr;
            }
            keys_.emplace_back(keyText);
        }
        o = skipBlanks(o);
        if (o >= n_ || p_[o] != ':') {
            fail("ParseObject()", "No colon ':' found for key '" + std::string(keyText) + "'", o);
            break;
        }
        o = skipBlanks(o + 1);
        bool badToken = false;
        const uint32_t valueStart = o;
        o = parseValue(o, badToken);
        if (badToken) {
            fail("ParseObject()",
                 "Invalid value = '" + std::string(p_ + valueStart, o - valueStart) +
                     "' for key = '" + currentKey() + "'",
                 valueStart);
            break;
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
                 "Expected ',' or '}' after key = '" + currentKey() + "'",
                 o);
        }
    }
    const size_t members = top_ - valueBase;
    if (members > 0) {
        if (guess && (*guess)->size() != members) {
            keys_.insert(keys_.end(), (*guess)->begin(), (*guess)->begin() + matched);
            guess = nullptr;
        }
        const KeptKeys& keys = guess ? *guessed : sharedKeys(keyBase, members);
        object.appendMoved(keys.keys, values_.data() + valueBase, members);
        if (depth_ < kGuessDepths) guesses_[depth_] = keys;
    }
    keys_.resize(keyBase);
    top_ = valueBase;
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
    const size_t base = top_;
    bool first = true;
    while (ok_) {
        if (progress_) progressAt(o);
        const uint32_t itemStart = o;
        o = skipBlanks(o);
        if (o >= n_) {
            fail("ParseArray()", "Nothing there", itemStart);
            break;
        }
        if (p_[o] == ']') {
            ++o;
            if (!first) fail("ParseArray()", "End of array ']' not allowed", o - 1);
            break;
        }
        bool badToken = false;
        const uint32_t valueStart = o;
        o = parseValue(o, badToken);
        if (badToken) {
            fail("ParseArray()",
                 "Invalid value = '" + std::string(p_ + valueStart, o - valueStart) + "'",
                 valueStart);
            break;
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
    array.appendMoved(values_.data() + base, top_ - base);
    top_ = base;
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
    std::string_view text;
    uint32_t o = parseString(offset, text, closed);
    out.assign(text);
    if (!closed) fail("ParseString()", "No closing double quote found", offset);
    return o;
}

uint32_t ParseRun::parseString(uint32_t offset, std::string_view& text, bool& closed) {
    const uint32_t o = offset + 1;  // callers stand on the opening quote
    // The first quote or backslash, eight bytes at a time.
    uint32_t k = o;
    for (;;) {
        if (n_ - k < 8) {
            while (k < n_ && p_[k] != '"' && p_[k] != '\\') ++k;
            break;
        }
        uint64_t word;
        std::memcpy(&word, p_ + k, 8);
        const uint64_t hits = bytesEqual(word, '"') | bytesEqual(word, '\\');
        if (hits) {
            k += static_cast<uint32_t>(std::countr_zero(hits)) / 8;
            break;
        }
        k += 8;
    }
    if (k < n_ && p_[k] == '"') {
        text = std::string_view(p_ + o, k - o);
        closed = true;
        return k + 1;
    }
    scratch_.assign(p_ + o, k - o);
    const uint32_t end = decodeString(k, n_, closed);
    text = scratch_;
    return end;
}

// Decodes from `o` (at a backslash or the end) into scratch_, up to the closing quote.
uint32_t ParseRun::decodeString(uint32_t o, uint32_t stop, bool& closed) {
    closed = false;
    std::string& out = scratch_;
    for (;;) {
        const char* quote =
            o < stop ? static_cast<const char*>(std::memchr(p_ + o, '"', stop - o)) : nullptr;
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
        if (s + 1 >= stop) break;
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
                if (stop - o < 4) {
                    o = stop;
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
        if (o >= stop) break;
    }
    out.clear();
    return n_;
}

bool ParseRun::simpleValue(std::string_view token, MemberSlot& value) {
    if (token == "null") {
        return true;  // the slot is null already
    }
    if (token == "true" || token == "false") {
        value.holdLogic(token[0] == 't');
        return true;
    }
    if (token.empty() || !(isDigit(token[0]) || token[0] == '-')) return false;
    const NumberText n = readNumber(token);
    if (n.overflow) return false;
    const bool floatToken = !n.hex && token.find_first_of(".eE") != std::string_view::npos;
    if (floatToken)
        value.holdFloat(n.value, n.decimals);
    else if (n.value >= INT32_MIN && n.value <= INT32_MAX)
        value.holdInteger(static_cast<int32_t>(n.value));
    else
        value.holdFloat(n.value, 0);
    return true;
}

}  // namespace

bool parseDocument(std::string_view text, NodeRef& root, std::string& error,
                   const std::function<void()>* progress) {
    error.clear();
    return ParseRun(text, error, progress).run(root);
}

uint32_t parseObjectAt(std::string_view text, uint32_t offset, JSONOBJECT& object,
                       std::string& error) {
    error.clear();
    return ParseRun(text, error, nullptr).object(offset, object);
}

uint32_t parseArrayAt(std::string_view text, uint32_t offset, JSONARRAY& array,
                      std::string& error) {
    error.clear();
    return ParseRun(text, error, nullptr).array(offset, array);
}

uint32_t parseStringAt(std::string_view text, uint32_t offset, std::string& out,
                       std::string& error) {
    error.clear();
    return ParseRun(text, error, nullptr).string(offset, out);
}

}  // namespace zv::json::detail
