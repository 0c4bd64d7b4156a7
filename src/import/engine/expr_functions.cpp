/*
 * Resolves a function name in an index expression, full or abbreviated, to a table entry, checks
 * the argument count, then hands the arguments to that entry's builder. Each builder type-checks
 * its arguments with expect, works out the result Shape (type, text length or -1 when unknown,
 * whether a number's text form is known), and passes the evaluator functions to makeCall, which
 * may fold the call into a literal. The evaluators run once per record, reading their arguments
 * through the Node text, number, date and logic entries. Text lengths known at compile time come
 * from constant arguments through constantInt and probeLength.
 */
#include "import/engine/expr_functions.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "import/engine/expr_str.h"
#include "import/engine/expr_text.h"
#include "runtime/convert.h"
#include "runtime/runtime_error.h"

namespace zv::engine::expr {

namespace {

// ---------------------------------------------------------------- argument checks

[[noreturn]] void argError(const char* fn, size_t i, const std::string& what) {
    // The index is zero-based inside the code and one-based in the message, so i = 0 reads
    // "argument 1".
    throw CompileError(std::string(fn) + "(): argument " + std::to_string(i + 1) + " " + what);
}

// Only arguments that are present are checked, so an optional argument left out passes. Type
// letters are C, N, D and L.
void expect(const char* fn, const Args& a, size_t i, char type) {
    if (i < a.size() && a[i]->type() != type)
        argError(fn, i,
                 std::string("must be of type ") + type + ", not " + std::string(1, a[i]->type()));
}

// Length of a padded or repeated text: beyond the longest text the run-time holds it is the
// run-time's string overflow error, not an allocation of any size.
size_t textSize(int64_t n, const char* fn) {
    // A zero or negative length gives empty text, not an error.
    if (n <= 0) return 0;
    if (n > 65535)
        rt::raise(rt::GenCode::StrOverflow, "BASE", fn, "Text longer than 65535 characters");
    return static_cast<size_t>(n);
}

// Text length of a function result when the text argument's length and the numeric
// arguments are known at compile time: apply the function to blanks of that length.
template <typename F>
int probeLength(const Args& a, F apply) {
    // The text argument must have a fixed length and every other argument must be a constant
    // number, or the result length is unknown (-1). For example, LEFT on a C field of width 10
    // with a constant 3 applies leftText to ten blanks with nums = {3}, and returns the length
    // that call gives.
    int len = a[0]->shape().length;
    if (len < 0) return -1;
    std::vector<long long> nums;
    for (size_t i = 1; i < a.size(); ++i) {
        std::optional<int64_t> v = constantInt(*a[i]);
        // A single non-constant numeric argument makes the whole length unknown.
        if (!v) return -1;
        nums.push_back(*v);
    }
    return static_cast<int>(apply(std::string(len, ' '), nums).size());
}

// ---------------------------------------------------------------- number to text

std::string strOf(const Args& a, const RecordContext& rec) {
    // With one argument the Num's own width and decimals decide the text. With two or more, the
    // given width is used, and the decimals are -1 when the third argument is missing.
    Num n = a[0]->number(rec);
    if (a.size() == 1) return strDefault(n);
    int dec = a.size() > 2 ? static_cast<int>(intArg(*a[2], rec)) : -1;
    return strWidth(n.value, static_cast<int>(intArg(*a[1], rec)), dec);
}
std::string strZeroOf(const Args& a, const RecordContext& rec) {
    // STRZERO is STR's text passed through zeroFill, so both give the same length.
    return zeroFill(strOf(a, rec));
}

int strLength(const Args& a) {
    if (a.size() >= 2) {
        std::optional<int64_t> w = constantInt(*a[1]);
        return w ? strWidthSize(static_cast<int>(*w)) : -1;
    }
    const FieldInfo* f = a[0]->plainField();
    if (f) return f->type == 'I' ? 10 : f->length;
    return -1;
}

NodePtr buildStr(const char* fn, Args a, bool zeros) {
    expect(fn, a, 0, 'N');
    expect(fn, a, 1, 'N');
    expect(fn, a, 2, 'N');
    // A one-argument STR depends on the number's default format. Without a known format the key
    // text could not be fixed, so compiling stops here.
    if (a.size() == 1 && !a[0]->shape().formatKnown)
        throw CompileError(std::string(fn) +
                           "() without a width on a number whose default width is not known");
    int len = strLength(a);
    return makeCall({'C', len, true}, {.text = zeros ? strZeroOf : strOf}, std::move(a));
}

// ---------------------------------------------------------------- text functions

template <std::string (*F)(std::string_view)>
std::string mapText(const Args& a, const RecordContext& rec) {
    return F(a[0]->text(rec));
}
std::string upperOf(std::string_view t) {
    return rt::upper(t);
}
std::string lowerOf(std::string_view t) {
    return rt::lower(t);
}
std::string ltrimOf(std::string_view t) {
    return std::string(trimLeading(t));
}
std::string rtrimOf(std::string_view t) {
    return std::string(trimTrailing(t));
}
std::string alltrimOf(std::string_view t) {
    return std::string(trimLeading(trimTrailing(t)));
}

NodePtr buildMap(const char* fn, Args a, std::string (*f)(const Args&, const RecordContext&),
                 bool keepsLength) {
    expect(fn, a, 0, 'C');
    // UPPER and LOWER keep the argument's length, while the trims can shorten the text, so their
    // length is unknown.
    int len = keepsLength ? a[0]->shape().length : -1;
    return makeCall({'C', len, true}, {.text = f}, std::move(a));
}

std::string leftOf(const Args& a, const RecordContext& rec) {
    return std::string(leftText(a[0]->text(rec), intArg(*a[1], rec)));
}
std::string rightOf(const Args& a, const RecordContext& rec) {
    return std::string(rightText(a[0]->text(rec), intArg(*a[1], rec)));
}
std::string substrOf(const Args& a, const RecordContext& rec) {
    // A missing count is passed as -1, and a negative count is raised to 0.
    long long count = a.size() > 2 ? std::max<long long>(intArg(*a[2], rec), 0) : -1;
    return std::string(substrText(a[0]->text(rec), intArg(*a[1], rec), count));
}

// which is 0 for LEFT, 1 for RIGHT and 2 for SUBSTR. Each probe lambda repeats its evaluator's
// call, including SUBSTR's clamp of the count, so the compile-time length matches what the
// evaluator returns.
NodePtr buildCut(const char* fn, Args a, int which) {
    expect(fn, a, 0, 'C');
    expect(fn, a, 1, 'N');
    expect(fn, a, 2, 'N');
    int len;
    std::string (*f)(const Args&, const RecordContext&);
    if (which == 0) {
        f = leftOf;
        len = probeLength(a, [](const std::string& t, auto& n) { return leftText(t, n[0]); });
    } else if (which == 1) {
        f = rightOf;
        len = probeLength(a, [](const std::string& t, auto& n) { return rightText(t, n[0]); });
    } else {
        f = substrOf;
        len = probeLength(a, [](const std::string& t, auto& n) {
            return substrText(t, n[0], n.size() > 1 ? std::max<long long>(n[1], 0) : -1);
        });
    }
    return makeCall({'C', len, true}, {.text = f}, std::move(a));
}

// PADx converts a number as STR() does, without the leading blanks.
std::string padSource(const Node& n, const RecordContext& rec) {
    // Text passes through unchanged. A number takes the STR default text with its leading blanks
    // removed.
    if (n.type() == 'C') return n.text(rec);
    std::string s = strDefault(n.number(rec));
    return std::string(trimLeading(s));
}
char padChar(const Args& a, const RecordContext& rec) {
    if (a.size() < 3) return ' ';
    std::string p = a[2]->text(rec);
    // Only the first character of the pad argument is used, and an empty pad text falls back to a
    // blank.
    return p.empty() ? ' ' : p[0];
}
template <int Side>  // 0 left, 1 right, 2 centre
std::string padOf(const Args& a, const RecordContext& rec) {
    std::string s = padSource(*a[0], rec);
    // textSize raises the run-time's string overflow above 65535 and names the PAD function that
    // was called.
    long long n = static_cast<long long>(textSize(intArg(*a[1], rec), Side == 0   ? "PADL"
                                                                      : Side == 1 ? "PADR"
                                                                                  : "PADC"));
    char c = padChar(a, rec);
    // Left and right padding, and any case with no room to pad, go to padText. For centring, the
    // odd extra character goes to the right: "AB" with n = 7 gives total 5, so 2 pad characters
    // before and 3 after.
    if (Side != 2 || n <= 0 || static_cast<long long>(s.size()) >= n)
        return padText(s, n, c, Side == 0);
    size_t total = static_cast<size_t>(n) - s.size();
    std::string r(total / 2, c);
    r += s;
    r.append(total - total / 2, c);
    return r;
}

NodePtr buildPad(const char* fn, Args a, int side) {
    // Formatting a number without a known default format would give a text of unknown form, and
    // dates and logicals are rejected outright, so only C and known-format N reach the evaluator.
    if (a[0]->type() == 'N' && !a[0]->shape().formatKnown)
        argError(fn, 0, "is a number whose text form is not known");
    if (a[0]->type() != 'C' && a[0]->type() != 'N')
        argError(fn, 0, "must be text or a number (date text depends on the date format)");
    expect(fn, a, 1, 'N');
    expect(fn, a, 2, 'C');
    std::optional<int64_t> n = constantInt(*a[1]);
    // The result length is the constant width with negatives raised to 0, matching textSize at run
    // time. A width that is not constant gives -1.
    int len = n ? static_cast<int>(std::max<int64_t>(*n, 0)) : -1;
    // The side is fixed when the call is compiled, by choosing one template instance.
    auto f = side == 0 ? padOf<0> : side == 1 ? padOf<1> : padOf<2>;
    return makeCall({'C', len, true}, {.text = f}, std::move(a));
}

// ---------------------------------------------------------------- dates

std::string dtosOf(const Args& a, const RecordContext& rec) {
    return a[0]->date(rec).dtos();
}
Num yearOf(const Args& a, const RecordContext& rec) {
    rt::Date d = a[0]->date(rec);
    // An empty date gives 0 rather than failing. YEAR carries width 5, MONTH and DAY carry width
    // 3, all with no decimals.
    return {d.empty() ? 0.0 : static_cast<double>(d.year()), 5, 0};
}
Num monthOf(const Args& a, const RecordContext& rec) {
    rt::Date d = a[0]->date(rec);
    return {d.empty() ? 0.0 : static_cast<double>(d.month()), 3, 0};
}
Num dayOf(const Args& a, const RecordContext& rec) {
    rt::Date d = a[0]->date(rec);
    return {d.empty() ? 0.0 : static_cast<double>(d.day()), 3, 0};
}

// ---------------------------------------------------------------- any type

Num valOf(const Args& a, const RecordContext& rec) {
    return valueOf(a[0]->text(rec));
}

// Emptiness is judged by the argument's type. The default case covers L, where false counts as
// empty.
bool emptyOf(const Args& a, const RecordContext& rec) {
    const Node& n = *a[0];
    switch (n.type()) {
        case 'C':
            return blankText(n.text(rec));
        case 'N':
            return n.number(rec).value == 0.0;
        case 'D':
            return n.date(rec).empty();
        default:
            return !n.logic(rec);
    }
}

// DELETED and RECNO read record state, which is why their table entries pass pure = false so they
// are never folded.
bool deletedOf(const Args&, const RecordContext& rec) {
    return rec.deleted();
}
Num recnoOf(const Args&, const RecordContext& rec) {
    return {double(rec.recno()), 0, 0};
}

// DESCEND: text complemented byte by byte; a number negated; a date becomes the number
// 5231808 - its Julian day; a logical negated. The CDX encoder stores the N results as it
// stores any number, which yields the reversed order.
std::string descendTextOf(const Args& a, const RecordContext& rec) {
    return descendText(a[0]->text(rec));
}
Num descendNumberOf(const Args& a, const RecordContext& rec) {
    double v = a[0]->number(rec).value;
    // Zero stays +0.0 instead of becoming -0.0.
    return {v == 0.0 ? 0.0 : -v, 0, 0};
}
Num descendDateOf(const Args& a, const RecordContext& rec) {
    // A later date has a larger Julian day and so gives a smaller number.
    return {5231808.0 - static_cast<double>(a[0]->date(rec).julian()), 0, 0};
}
bool descendLogicOf(const Args& a, const RecordContext& rec) {
    return !a[0]->logic(rec);
}

// Only the selected branch is evaluated for the record.
const Node& chosen(const Args& a, const RecordContext& rec) {
    return a[0]->logic(rec) ? *a[1] : *a[2];
}
std::string iifText(const Args& a, const RecordContext& r) {
    return chosen(a, r).text(r);
}
Num iifNumber(const Args& a, const RecordContext& r) {
    return chosen(a, r).number(r);
}
rt::Date iifDate(const Args& a, const RecordContext& r) {
    return chosen(a, r).date(r);
}
bool iifLogic(const Args& a, const RecordContext& r) {
    return chosen(a, r).logic(r);
}

NodePtr buildIif(const char* fn, Args a) {
    expect(fn, a, 0, 'L');
    // Both branches must have the same type so that one result Shape fits either outcome.
    if (a[1]->type() != a[2]->type())
        throw CompileError(std::string(fn) + "(): both branches must have one type, not " +
                           std::string(1, a[1]->type()) + " and " + std::string(1, a[2]->type()));
    Shape s = a[1]->shape();
    // Text branches of different lengths make the result length unknown.
    if (s.type == 'C' && s.length != a[2]->shape().length) s.length = -1;
    // A numeric result has a known format only when both branches are known-format numbers with no
    // decimals and neither is a plain field.
    s.formatKnown = s.type == 'N' && wholeDefault(*a[1]) && wholeDefault(*a[2]) &&
                    !a[1]->plainField() && !a[2]->plainField();
    // All four entries are filled because the branches decide which type the call answers in.
    CallFns f{iifText, iifNumber, iifDate, iifLogic};
    return makeCall(s, f, std::move(a));
}

// ---------------------------------------------------------------- small helpers

Num lenOf(const Args& a, const RecordContext& rec) {
    return {static_cast<double>(a[0]->text(rec).size()), 0, 0};
}
Num atOf(const Args& a, const RecordContext& rec) {
    std::string needle = a[0]->text(rec), hay = a[1]->text(rec);
    // An empty needle finds nothing. A match is reported one-based, so a needle at the start of
    // the text gives 1.
    size_t at = needle.empty() ? std::string::npos : hay.find(needle);
    return {at == std::string::npos ? 0.0 : static_cast<double>(at + 1), 0, 0};
}
Num ascOf(const Args& a, const RecordContext& rec) {
    std::string t = a[0]->text(rec);
    // The byte is read as unsigned, so bytes above 127 give 128 to 255.
    return {t.empty() ? 0.0 : static_cast<double>(static_cast<unsigned char>(t[0])), 0, 0};
}
std::string chrOf(const Args& a, const RecordContext& rec) {
    // In C++, % keeps the sign of a negative operand, so adding 256 wraps it: CHR(-1) gives -1 %
    // 256 = -1, then 255.
    int64_t n = intArg(*a[0], rec) % 256;
    return std::string(1, static_cast<char>(n < 0 ? n + 256 : n));
}
std::string spaceOf(const Args& a, const RecordContext& rec) {
    return std::string(textSize(intArg(*a[0], rec), "SPACE"), ' ');
}
std::string replicateOf(const Args& a, const RecordContext& rec) {
    std::string t = a[0]->text(rec);
    int64_t n = intArg(*a[1], rec);
    // Empty text or a non-positive count returns empty before the size check is made.
    if (t.empty() || n <= 0) return {};
    // textSize is called only for its overflow check, and its result is not used.
    textSize(static_cast<int64_t>(t.size()) * n, "REPLICATE");
    std::string r;
    r.reserve(t.size() * static_cast<size_t>(n));
    for (int64_t i = 0; i < n; ++i) r += t;
    return r;
}
// INT keeps the width the number carries and drops its decimals; ABS keeps both.
Num intOf(const Args& a, const RecordContext& rec) {
    Num n = a[0]->number(rec);
    // trunc rounds toward zero, and -0.0, for example from -0.5, is turned into +0.0. The width
    // stays and the decimals become 0.
    double v = std::trunc(n.value);
    return {v == 0.0 ? 0.0 : v, n.width, 0};
}
Num absOf(const Args& a, const RecordContext& rec) {
    Num n = a[0]->number(rec);
    n.value = std::fabs(n.value);
    return n;
}

NodePtr buildSpace(const char* fn, Args a) {
    expect(fn, a, 0, 'N');
    std::optional<int64_t> n = constantInt(*a[0]);
    int len = n ? static_cast<int>(std::max<int64_t>(*n, 0)) : -1;
    return makeCall({'C', len, true}, {.text = spaceOf}, std::move(a));
}
NodePtr buildReplicate(const char* fn, Args a) {
    expect(fn, a, 0, 'C');
    expect(fn, a, 1, 'N');
    int len = probeLength(a, [](const std::string& t, auto& n) {
        return std::string(n[0] > 0 ? t.size() * static_cast<size_t>(n[0]) : 0, ' ');
    });
    return makeCall({'C', len, true}, {.text = replicateOf}, std::move(a));
}
NodePtr buildNumeric(const char* fn, Args a, Num (*f)(const Args&, const RecordContext&)) {
    expect(fn, a, 0, 'N');
    // The result is numeric with an unknown text format, so STR needs a width on it and PADx
    // refuses it.
    return makeCall({'N', -1, false}, {.number = f}, std::move(a));
}

// ---------------------------------------------------------------- the table

struct Function {
    // The builder receives the table's full name, not the abbreviation that was written, so error
    // messages show the full name.
    const char* name;
    size_t minArgs;
    size_t maxArgs;
    NodePtr (*build)(const char* name, Args args);
};

// oneType checks only the first argument. Callers check any others themselves.
NodePtr oneType(const char* fn, Args a, char in, Shape out, CallFns f, bool pure = true) {
    expect(fn, a, 0, in);
    return makeCall(out, f, std::move(a), pure);
}

// TRIM and RTRIM share rtrimOf, and IIF and IF share buildIif.
const Function kFunctions[] = {
    {"STR", 1, 3, [](const char* fn, Args a) { return buildStr(fn, std::move(a), false); }},
    {"STRZERO", 1, 3, [](const char* fn, Args a) { return buildStr(fn, std::move(a), true); }},
    {"PADL", 2, 3, [](const char* fn, Args a) { return buildPad(fn, std::move(a), 0); }},
    {"PADR", 2, 3, [](const char* fn, Args a) { return buildPad(fn, std::move(a), 1); }},
    {"PADC", 2, 3, [](const char* fn, Args a) { return buildPad(fn, std::move(a), 2); }},
    {"LEFT", 2, 2, [](const char* fn, Args a) { return buildCut(fn, std::move(a), 0); }},
    {"RIGHT", 2, 2, [](const char* fn, Args a) { return buildCut(fn, std::move(a), 1); }},
    {"SUBSTR", 2, 3, [](const char* fn, Args a) { return buildCut(fn, std::move(a), 2); }},
    {"UPPER", 1, 1,
     [](const char* fn, Args a) { return buildMap(fn, std::move(a), mapText<upperOf>, true); }},
    {"LOWER", 1, 1,
     [](const char* fn, Args a) { return buildMap(fn, std::move(a), mapText<lowerOf>, true); }},
    {"LTRIM", 1, 1,
     [](const char* fn, Args a) { return buildMap(fn, std::move(a), mapText<ltrimOf>, false); }},
    {"RTRIM", 1, 1,
     [](const char* fn, Args a) { return buildMap(fn, std::move(a), mapText<rtrimOf>, false); }},
    {"TRIM", 1, 1,
     [](const char* fn, Args a) { return buildMap(fn, std::move(a), mapText<rtrimOf>, false); }},
    {"ALLTRIM", 1, 1,
     [](const char* fn, Args a) { return buildMap(fn, std::move(a), mapText<alltrimOf>, false); }},
    {"DTOS", 1, 1,
     [](const char* fn, Args a) {
         // DTOS always yields 8 characters, so its length is fixed here.
         return oneType(fn, std::move(a), 'D', {'C', 8}, {.text = dtosOf});
     }},
    {"YEAR", 1, 1,
     [](const char* fn, Args a) {
         return oneType(fn, std::move(a), 'D', {'N', -1, false}, {.number = yearOf});
     }},
    {"MONTH", 1, 1,
     [](const char* fn, Args a) {
         return oneType(fn, std::move(a), 'D', {'N', -1, false}, {.number = monthOf});
     }},
    {"DAY", 1, 1,
     [](const char* fn, Args a) {
         return oneType(fn, std::move(a), 'D', {'N', -1, false}, {.number = dayOf});
     }},
    {"VAL", 1, 1,
     [](const char* fn, Args a) {
         return oneType(fn, std::move(a), 'C', {'N', -1, false}, {.number = valOf});
     }},
    {"IIF", 3, 3, buildIif},
    {"IF", 3, 3, buildIif},
    {"EMPTY", 1, 1,
     [](const char*, Args a) { return makeCall({'L'}, {.logic = emptyOf}, std::move(a)); }},
    {"DELETED", 0, 0,
     [](const char*, Args a) {
         // The false flag stops folding: evaluated against NoRecord, DELETED would give false and
         // RECNO 0.
         return makeCall({'L'}, {.logic = deletedOf}, std::move(a), false);
     }},
    {"RECNO", 0, 0,
     [](const char*, Args a) { return makeCall({'N'}, {.number = recnoOf}, std::move(a), false); }},
    {"DESCEND", 1, 1,
     [](const char*, Args a) {
         // Text and logical arguments keep their shape. Text is also marked descended. Numbers and
         // dates become numbers of unknown format.
         Shape s = a[0]->shape();
         CallFns f;
         switch (s.type) {
             case 'C':
                 f.text = descendTextOf;
                 s.descended = true;
                 break;
             case 'N':
                 f.number = descendNumberOf;
                 break;
             case 'D':
                 f.number = descendDateOf;
                 break;
             default:
                 f.logic = descendLogicOf;
                 break;
         }
         if (s.type == 'N' || s.type == 'D') s = {'N', -1, false};
         return makeCall(s, f, std::move(a));
     }},
    {"LEN", 1, 1,
     [](const char* fn, Args a) {
         return oneType(fn, std::move(a), 'C', {'N'}, {.number = lenOf});
     }},
    {"AT", 2, 2,
     [](const char* fn, Args a) {
         // AT checks its second argument here because oneType checks only the first.
         expect(fn, a, 1, 'C');
         return oneType(fn, std::move(a), 'C', {'N'}, {.number = atOf});
     }},
    {"ASC", 1, 1,
     [](const char* fn, Args a) {
         return oneType(fn, std::move(a), 'C', {'N'}, {.number = ascOf});
     }},
    {"CHR", 1, 1,
     [](const char* fn, Args a) {
         // CHR yields exactly one character.
         return oneType(fn, std::move(a), 'N', {'C', 1}, {.text = chrOf});
     }},
    {"SPACE", 1, 1, buildSpace},
    {"REPLICATE", 2, 2, buildReplicate},
    {"INT", 1, 1, [](const char* fn, Args a) { return buildNumeric(fn, std::move(a), intOf); }},
    {"ABS", 1, 1, [](const char* fn, Args a) { return buildNumeric(fn, std::move(a), absOf); }},
};

// An exact match is tried first, so STR is found even though it is also a prefix of STRZERO. Names
// shorter than four letters must match exactly. Otherwise a prefix must fit exactly one entry, as
// SUBS fits only SUBSTR.
const Function* lookup(std::string_view name) {
    for (const Function& f : kFunctions)
        if (name == f.name) return &f;
    if (name.size() < 4) return nullptr;
    const Function* found = nullptr;
    for (const Function& f : kFunctions) {
        if (std::string_view(f.name).substr(0, name.size()) == name) {
            if (found) return nullptr;  // ambiguous abbreviation
            found = &f;
        }
    }
    return found;
}

}  // namespace

// The count is checked before building, so a builder may index any argument up to minArgs - 1
// without a check. The message reads, for example, "PADL() takes 2 to 3 arguments, not 1".
NodePtr makeFunction(std::string_view upperName, Args args) {
    const Function* f = lookup(upperName);
    if (!f) throw CompileError("unknown function " + std::string(upperName) + "()");
    if (args.size() < f->minArgs || args.size() > f->maxArgs)
        throw CompileError(std::string(f->name) + "() takes " + std::to_string(f->minArgs) +
                           (f->maxArgs != f->minArgs ? " to " + std::to_string(f->maxArgs) : "") +
                           " arguments, not " + std::to_string(args.size()));
    return f->build(f->name, std::move(args));
}

}  // namespace zv::engine::expr
