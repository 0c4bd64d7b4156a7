/*
 * Writes a value tree as JSON text into a WorkBuffer. writeDocument starts a Writer at level -1,
 * and value dispatches on the node's type. object and array walk their slots, handing each to
 * slot, which goes back to value for nested containers. Strings go through appendQuoted, where a
 * per-byte table decides between copying and escaping; quoted runs the same routine into a
 * std::string. depth_ counts the containers open at once, and passing maxDepth stops the write
 * with false.
 */
#include "json/write_document.h"

#include <charconv>

#include "json/json_array.h"
#include "json/json_object.h"
#include "json/number_text.h"

namespace zv::json::detail {

namespace {

// Per byte: 0 passes as it is, 1 is a two-character escape (letter in kShort), 2 is \u00XX,
// 3 is "\" or "/", escaped only on request.
struct EscapeTable {
    unsigned char kind[256] = {};
    char letter[256] = {};
    constexpr EscapeTable() {
        for (int c = 0; c < 0x20; ++c) kind[c] = 2;
        for (int c = 0x7F; c < 256; ++c) kind[c] = 2;
        const char pairs[][2] = {{'"', '"'},  {'\b', 'b'}, {'\f', 'f'},
                                 {'\n', 'n'}, {'\r', 'r'}, {'\t', 't'}};
        for (const auto& p : pairs) {
            kind[static_cast<unsigned char>(p[0])] = 1;
            letter[static_cast<unsigned char>(p[0])] = p[1];
        }
        kind[static_cast<unsigned char>('\\')] = 3;
        kind[static_cast<unsigned char>('/')] = 3;
    }
};
constexpr EscapeTable kEscapes;

// Plain bytes are not copied one at a time: run marks where the pending plain stretch starts, and
// the stretch is appended whole before each escape and once at the end. For the bytes a, line
// feed, b this appends "a", then backslash-n, then "b".
template <class Sink>
void appendQuoted(Sink& out, std::string_view text, bool escapeSlashes) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    out.append('"');
    size_t run = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        const unsigned char kind = kEscapes.kind[c];
        if (kind == 0 || (kind == 3 && !escapeSlashes)) continue;
        out.append(text.data() + run, i - run);
        run = i + 1;
        if (kind == 2) {
            const char u[6] = {'\\', 'u', '0', '0', kHex[c >> 4], kHex[c & 15]};
            out.append(u, 6);
        } else {
            const char e[2] = {'\\', kind == 1 ? kEscapes.letter[c] : static_cast<char>(c)};
            out.append(e, 2);
        }
    }
    out.append(text.data() + run, text.size() - run);
    out.append('"');
}

struct StringSink {
    std::string& s;
    void append(const char* p, size_t n) { s.append(p, n); }
    void append(char c) { s += c; }
};

class Writer {
  public:
    Writer(bool format, bool escapeSlashes, uint32_t maxDepth, WorkBuffer& out)
        : format_(format), escapeSlashes_(escapeSlashes), maxDepth_(maxDepth), out_(out) {}

    bool value(const JSONVALUE& node, int level);

  private:
    // A member or item as its container holds it: no node is made for writing.
    bool slot(const detail::MemberSlot& slot, int level);
    bool object(const JSONOBJECT& object, int level);
    bool array(const JSONARRAY& array, int level);
    void text(std::string_view t) { out_.append(t.data(), t.size()); }
    void blanks(size_t n) {
        static constexpr char kBlanks[] = "                                ";
        for (; n > 32; n -= 32) out_.append(kBlanks, 32);
        out_.append(kBlanks, n);
    }
    void newline() {
        if (format_) text("\r\n");
    }
    // The root container is at level 0 and gets no indent, so its members get 4 blanks. A
    // container at level 1 closes at 4 blanks and indents its members by 8.
    size_t indentOf(int level) const { return format_ && level > 0 ? 4 * size_t(level) : 0; }

    bool format_;
    bool escapeSlashes_;
    uint32_t maxDepth_;
    WorkBuffer& out_;
    uint32_t depth_ = 0;
};

bool Writer::value(const JSONVALUE& node, int level) {
    switch (node.JSONTYPE()) {
        case kJsonString:
            appendQuoted(out_, *node.storedText(), escapeSlashes_);
            return true;
        case kJsonInteger: {
            char digits[16];
            auto r = std::to_chars(digits, digits + sizeof digits, node.VALASLONGINT());
            out_.append(digits, static_cast<size_t>(r.ptr - digits));
            return true;
        }
        case kJsonFloat: {
            const double v = node.VALASFLOAT();
            // Zero is written as a bare 0 whatever its count of decimals; any other float goes
            // through floatText with the node's decimals.
            if (v == 0.0) {
                out_.append('0');
            } else {
                char digits[kFloatTextMax];
                out_.append(digits, floatText(v, node.floatDecimals(), digits));
            }
            return true;
        }
        case kJsonObject: {
            // A node whose reference is no JSONOBJECT has nothing to write but must still
            // leave valid JSON behind: null.
            auto o = node.VALASOBJECT();
            if (!o) text("null");
            return !o || object(*o, level + 1);
        }
        case kJsonArray: {
            auto a = node.VALASARRAY();
            if (!a) text("null");
            return !a || array(*a, level + 1);
        }
        // Any other type is written as its VALASSTRING text, without quotes.
        default:
            text(node.VALASSTRING());
            return true;
    }
}

bool Writer::slot(const detail::MemberSlot& slot, int level) {
    // A slot holding a node is written from that node, and in-place text is quoted directly. Any
    // other slot is read into a JSONVALUE for value, and the result of that write is returned.
    if (const JSONVALUE* node = slot.nodeValue()) return value(*node, level);
    std::string_view inPlace;
    if (slot.inPlaceText(inPlace)) {
        appendQuoted(out_, inPlace, escapeSlashes_);
        return true;
    }
    return slot.read([&](const JSONVALUE& v) { return value(v, level); });
}

bool Writer::object(const JSONOBJECT& object, int level) {
    // A false return ends the whole write, because every caller passes it straight up.
    if (++depth_ > maxDepth_) return false;
    const size_t indent = indentOf(level);
    out_.append('{');
    newline();
    // keyAt rather than ALLKEYS: writing makes no key list, so a tree can be written from
    // several threads at once.
    const uint32_t size = object.SIZE();
    for (uint32_t i = 0; i < size; ++i) {
        if (format_) blanks(indent + 4);
        appendQuoted(out_, object.keyAt(i), escapeSlashes_);
        text(format_ ? " : " : ":");
        if (!slot(object.slotAt(i), level)) return false;
        // The comma goes only between members, and in formatted output the line break follows it.
        // An empty object therefore comes out as an opening brace, a line break and the closing
        // brace.
        if (i + 1 < size) out_.append(',');
        newline();
    }
    blanks(indent);
    out_.append('}');
    if (level <= 0) newline();
    --depth_;
    return true;
}

bool Writer::array(const JSONARRAY& array, int level) {
    if (++depth_ > maxDepth_) return false;
    const size_t indent = indentOf(level);
    out_.append('[');
    newline();
    const uint32_t size = array.SIZE();
    // Counting from 1 lets i < size mark every item but the last for a comma; the slot itself is
    // at i - 1.
    for (uint32_t i = 1; i <= size; ++i) {
        if (format_) blanks(indent + 4);
        if (!slot(array.slotAt(i - 1), level)) return false;
        if (i < size) out_.append(',');
        newline();
    }
    blanks(indent);
    out_.append(']');
    if (level <= 0) newline();
    --depth_;
    return true;
}

}  // namespace

bool writeDocument(const JSONVALUE& root, bool format, bool escapeSlashes, uint32_t maxDepth,
                   WorkBuffer& out) {
    // Level -1 makes the root container level 0, so it is unindented and only its closing bracket
    // is followed by a line break.
    return Writer(format, escapeSlashes, maxDepth, out).value(root, -1);
}

std::string quoted(std::string_view text, bool escapeSlashes) {
    std::string s;
    // Room for the text and its two quotes; escapes can still make the string grow.
    s.reserve(text.size() + 2);
    StringSink sink{s};
    appendQuoted(sink, text, escapeSlashes);
    return s;
}

}  // namespace zv::json::detail
