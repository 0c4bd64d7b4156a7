/*
 * Implements the JSON node, whose payload is a variant with its alternative index equal to the
 * type code, so each typed write replaces the payload with emplace and sets kind and code in one
 * step. Typed reads switch on that index. The numeric views all go through numberOf, which reads
 * blank payloads as zero, parses string payloads with readNumber and raises a type mismatch for
 * the rest. The integer views then round and range-check through narrow. Container nodes keep a
 * shared run-time reference, which storedRef, VALASOBJECT and VALASARRAY read back.
 */
#include "json/json_value.h"

#include <cmath>
#include <cstdio>

#include "json/conversion_error.h"
#include "json/json_array.h"
#include "json/json_object.h"
#include "json/number_text.h"

namespace zv::json {

namespace {
// Maps a type code to the run-time type named in mismatch errors; object and array codes, and any
// code outside 0..4, both report Object.
rt::Type hostType(int32_t code) {
    switch (code) {
        case kJsonString:
            return rt::Type::Text;
        case kJsonInteger:
            return rt::Type::Integer;
        case kJsonFloat:
            return rt::Type::Float;
        case kJsonLogic:
            return rt::Type::Logic;
        case kJsonNull:
            return rt::Type::Nil;
        default:
            return rt::Type::Object;
    }
}

// Only space, tab, CR and LF count as blank, so an empty string is blank too.
bool blankText(const std::string& t) {
    for (char c : t)
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n') return false;
    return true;
}

// Member count for the placeholder text of a container node; a reference of any other class, or an
// empty one, reports 0.
size_t containerSize(const rt::ObjectRef& ref) {
    if (auto o = dynamic_cast<const JSONOBJECT*>(ref.get())) return o->SIZE();
    if (auto a = dynamic_cast<const JSONARRAY*>(ref.get())) return a->SIZE();
    return 0;
}

// Narrowing of the integer views: round half away from zero, raise when out of range.
int64_t narrow(const char* view, double v, double lo, double hi) {
    // The negated test also rejects NaN. For VALASBYTE, 254.5 rounds to 255 and passes, while
    // 255.5 rounds to 256 and raises.
    double r = std::round(v);
    if (!(r >= lo && r <= hi)) detail::numericOverflow(view, v);
    return static_cast<int64_t>(r);
}
}  // namespace

// Both container alternatives keep their reference in a member named ref; scalar and null nodes
// give nullptr.
const rt::ObjectRef* JSONVALUE::storedRef() const {
    if (auto o = std::get_if<ObjectNode>(&payload_)) return &o->ref;
    if (auto a = std::get_if<ArrayNode>(&payload_)) return &a->ref;
    return nullptr;
}

// Blank means a zero number, false, null, whitespace-only text or an empty container reference.
bool JSONVALUE::isBlank() const {
    switch (payload_.index()) {
        case kJsonString:
            return blankText(std::get<std::string>(payload_));
        case kJsonInteger:
            return std::get<int32_t>(payload_) == 0;
        case kJsonFloat:
            return std::get<Float>(payload_).value == 0.0;
        case kJsonLogic:
            return !std::get<bool>(payload_);
        case kJsonNull:
            return true;
        default:
            // Only codes 5 and 6 reach here, so storedRef is not null.
            return *storedRef() == nullptr;
    }
}

rt::Value JSONVALUE::VALASUSUAL() const {
    switch (payload_.index()) {
        case kJsonString:
            return rt::Value::text(std::get<std::string>(payload_));
        case kJsonInteger:
            return rt::Value::integer(std::get<int32_t>(payload_));
        case kJsonFloat: {
            const Float& f = std::get<Float>(payload_);
            // The decimals travel with the number so the run-time value keeps the stored
            // precision.
            return rt::Value::floating(f.value, f.decimals);
        }
        case kJsonLogic:
            return rt::Value::logic(std::get<bool>(payload_));
        case kJsonNull:
            return rt::Value::integer(0);
        default:
            return rt::Value::object(*storedRef());
    }
}

// Each branch hands off to the matching typed write, so the type code follows the write's rule;
// the argument is returned unchanged.
const rt::Value& JSONVALUE::VALASUSUAL(const rt::Value& v) {
    switch (v.type()) {
        case rt::Type::Logic:
            VALASLOGIC(v.asLogic());
            break;
        case rt::Type::Integer: {
            int64_t i = v.asInt();
            // The run-time's integers are 32-bit; larger ones are floats there.
            if (i >= INT32_MIN && i <= INT32_MAX)
                VALASLONGINT(static_cast<int32_t>(i));
            else
                VALASFLOAT(static_cast<double>(i), 0);
            break;
        }
        case rt::Type::Float:
            VALASFLOAT(v.asDouble(), v.decimals());
            break;
        case rt::Type::Date:
            // A date becomes YYYY-MM-DD text, so the node's type code is 0, not a date code.
            VALASDATE(v.asDate());
            break;
        case rt::Type::Text:
            VALASSTRING(v.asText());
            break;
        case rt::Type::Object: {
            const rt::ObjectRef& ref = v.asObject();
            // Only the two JSON container classes are kept; any other object, like any other
            // run-time type, turns the node into null.
            if (dynamic_cast<const JSONOBJECT*>(ref.get()))
                VALASOBJECT(ref);
            else if (dynamic_cast<const JSONARRAY*>(ref.get()))
                VALASARRAY(ref);
            else
                SETJSONTYPEASNULL();
            break;
        }
        default:
            SETJSONTYPEASNULL();
            break;
    }
    return v;
}

std::string JSONVALUE::VALASSTRING() const {
    switch (payload_.index()) {
        case kJsonString:
            return std::get<std::string>(payload_);
        case kJsonInteger:
            return std::to_string(std::get<int32_t>(payload_));
        case kJsonFloat: {
            const Float& f = std::get<Float>(payload_);
            // Always "." whatever the regional separator.
            if (f.value == 0.0) return "0";
            char text[kFloatTextMax];
            // floatText writes into the stack buffer and returns the length used.
            return std::string(text, floatText(f.value, f.decimals, text));
        }
        case kJsonLogic:
            return VALASLOGIC() ? "true" : "false";
        case kJsonNull:
            return "null";
        case kJsonObject:
            // Containers print a placeholder with their member count, not their JSON text.
            return "<JSONObject; Size = " + std::to_string(containerSize(*storedRef())) + ">";
        default:
            return "<JSONArray; Size = " + std::to_string(containerSize(*storedRef())) + ">";
    }
}

const std::string& JSONVALUE::VALASSTRING(std::string text) {
    // The returned reference points into the payload and stays valid only until the next write.
    return payload_.emplace<std::string>(std::move(text));
}

// The blank check comes first, so null, false and whitespace text read as 0 without raising. A
// true logic node is not blank and falls to the mismatch branch, so numeric views raise on true
// but give 0 on false.
double JSONVALUE::numberOf(const char* view) const {
    if (isBlank()) return 0.0;
    switch (payload_.index()) {
        case kJsonString: {
            NumberText n = readNumber(std::get<std::string>(payload_));
            if (n.overflow) detail::numericOverflow(view, n.value);
            return n.value;
        }
        case kJsonInteger:
            return std::get<int32_t>(payload_);
        case kJsonFloat:
            return std::get<Float>(payload_).value;
        default:
            // Raises, so no value is returned on this path.
            detail::typeMismatch(view, hostType(JSONTYPE()), rt::Type::Float);
    }
}

uint8_t JSONVALUE::VALASBYTE() const {
    // A text of "-0.4" rounds to zero and gives 0, while 300 raises.
    return static_cast<uint8_t>(narrow("VALASBYTE", numberOf("VALASBYTE"), 0, 255));
}
uint8_t JSONVALUE::VALASBYTE(uint8_t value) {
    payload_.emplace<int32_t>(value);
    return value;
}

int32_t JSONVALUE::VALASLONGINT() const {
    // An integer node is returned directly, skipping the double round trip.
    if (auto i = std::get_if<int32_t>(&payload_)) return *i;
    return static_cast<int32_t>(
        narrow("VALASLONGINT", numberOf("VALASLONGINT"), INT32_MIN, INT32_MAX));
}
int32_t JSONVALUE::VALASLONGINT(int32_t value) {
    payload_.emplace<int32_t>(value);
    return value;
}

double JSONVALUE::VALASFLOAT() const {
    return numberOf("VALASFLOAT");
}

double JSONVALUE::VALASFLOAT(double value, int decimals) {
    // Infinity and NaN raise before anything is stored.
    if (!std::isfinite(value)) detail::numericOverflow("VALASFLOAT", value);
    if (decimals < 0) decimals = shortestDecimals(value);
    // Decimals are capped at 15: a request for 20 stores 15, and -1 for 0.1 stores the fewest
    // places, 1.
    if (decimals > 15) decimals = 15;
    payload_.emplace<Float>(Float{value, decimals});
    return value;
}

int JSONVALUE::floatDecimals() const {
    auto f = std::get_if<Float>(&payload_);
    return f ? f->decimals : 0;
}

bool JSONVALUE::VALASLOGIC() const {
    // Blank values read false without raising. Otherwise only an exact 1 is true, as "1", 1 or
    // 1.0; "true" as text and 2 both read false, and containers raise.
    if (isBlank()) return false;
    switch (payload_.index()) {
        case kJsonString:
            return std::get<std::string>(payload_) == "1";
        case kJsonInteger:
            return std::get<int32_t>(payload_) == 1;
        case kJsonFloat:
            return std::get<Float>(payload_).value == 1.0;
        case kJsonLogic:
            return std::get<bool>(payload_);
        default:
            detail::typeMismatch("VALASLOGIC", hostType(JSONTYPE()), rt::Type::Logic);
    }
}
bool JSONVALUE::VALASLOGIC(bool value) {
    payload_.emplace<bool>(value);
    return value;
}

// Only text nodes convert. An 8-character text goes to fromDtos as it stands; a 10- or
// 19-character text has its digits at positions 0-3, 5-6 and 8-9 joined into that 8-digit form.
// Any other length gives an empty Date, and a non-blank non-text node raises.
rt::Date JSONVALUE::VALASDATE() const {
    if (isBlank()) return rt::Date();
    const std::string* t = storedText();
    if (!t) detail::typeMismatch("VALASDATE", hostType(JSONTYPE()), rt::Type::Date);
    if (t->size() == 8) return rt::Date::fromDtos(*t);
    if (t->size() == 10 || t->size() == 19)
        return rt::Date::fromDtos(t->substr(0, 4) + t->substr(5, 2) + t->substr(8, 2));
    return rt::Date();
}

rt::Date JSONVALUE::VALASDATE(rt::Date value) {
    char buf[32];
    // The 32-byte buffer leaves room for years wider than four digits.
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", value.year(), value.month(), value.day());
    payload_.emplace<std::string>(buf);
    return value;
}

// Blank gives "00:00". A 5-character text is returned as it is, a 19-character text gives its
// characters 11 to 15, and other lengths give "00:00".
std::string JSONVALUE::VALASTIME() const {
    if (isBlank()) return "00:00";
    const std::string* t = storedText();
    if (!t) detail::typeMismatch("VALASTIME", hostType(JSONTYPE()), rt::Type::Text);
    if (t->size() == 5) return *t;
    if (t->size() == 19) return t->substr(11, 5);
    return "00:00";
}

std::shared_ptr<JSONOBJECT> JSONVALUE::VALASOBJECT() const {
    const rt::ObjectRef* ref = storedRef();
    return ref ? std::dynamic_pointer_cast<JSONOBJECT>(*ref) : nullptr;
}
std::shared_ptr<JSONARRAY> JSONVALUE::VALASARRAY() const {
    const rt::ObjectRef* ref = storedRef();
    return ref ? std::dynamic_pointer_cast<JSONARRAY>(*ref) : nullptr;
}
const rt::ObjectRef& JSONVALUE::VALASOBJECT(rt::ObjectRef object) {
    // Returns the reference as stored in the node, valid until the next write.
    return payload_.emplace<ObjectNode>(ObjectNode{std::move(object)}).ref;
}
const rt::ObjectRef& JSONVALUE::VALASARRAY(rt::ObjectRef array) {
    return payload_.emplace<ArrayNode>(ArrayNode{std::move(array)}).ref;
}

}  // namespace zv::json
