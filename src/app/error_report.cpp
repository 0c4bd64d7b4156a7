/*
 * Formats the two log blocks line by line. Both begin with the stars, the product caption and the
 * maker notice. The error block then adds the system line, the date and time, and the labelled
 * record fields around the call stack. The cycle block adds only the date, the time and the text.
 * Small helpers pad labels and stack file names to fixed widths.
 */
#include "app/error_report.h"

#include <cstdio>

#include "app/os_text.h"
#include "runtime/convert.h"
#include "runtime/product.h"

namespace zv::app {

namespace {
const char* const kStars = "************************* ERROR *************************";

// The field name padded to 17 characters, then ": ".
std::string label(const char* name) {
    // Longer names are not cut; "Tries" gets 12 spaces, giving "Tries" plus padding to 17
    // characters and then ": " before the value.
    std::string l = name;
    if (l.size() < 17) l.append(17 - l.size(), ' ');
    return l + ": ";
}

std::string number(uint32_t n) {
    return std::to_string(n);
}
std::string yesNo(bool b) {
    return b ? "Yes" : "No";
}

std::string pointerText(uintptr_t p) {
    // Hex is zero-padded to two digits per pointer byte, then the decimal value follows; with
    // 8-byte pointers, 255 gives "0x00000000000000FF  255", well inside the buffer.
    char buf[64];
    std::snprintf(buf, sizeof buf, "0x%0*llX  %llu", static_cast<int>(2 * sizeof(void*)),
                  static_cast<unsigned long long>(p), static_cast<unsigned long long>(p));
    return buf;
}

std::string stackLine(const rt::CallFrame& f) {
    std::string file = f.file;
    // File names shorter than 30 characters are padded so the colons line up; longer ones are kept
    // whole.
    if (file.size() < 30) file.append(30 - file.size(), ' ');
    return "   - " + file + ": " + f.proc + " (Line: " + std::to_string(f.line) + ")";
}

std::vector<std::string> header() {
    return {kStars, rt::productCaption(), rt::makerNotice()};
}
}  // namespace

ReportStamp currentStamp() {
    return {operatingSystemText(), rt::dateToText(rt::Date::today()), rt::timeNow()};
}

std::vector<std::string> errorBlock(const rt::ErrorRecord* record,
                                    const std::vector<rt::CallFrame>& stack,
                                    const ReportStamp& stamp) {
    std::vector<std::string> out = header();
    out.push_back(stamp.osText);
    out.push_back(stamp.date + " " + stamp.time);
    out.push_back("");
    out.push_back("Error message:");
    out.push_back("--------------");
    if (record) {
        const rt::ErrorRecord& r = *record;
        out.push_back(label("Argument") + rt::trimLeft(r.arg));
        out.push_back(label("Argument Number") + number(r.argNum));
        out.push_back(label("Argument Type") + rt::typeName(r.argType));
        out.push_back(label("Arg Type Required") + rt::typeName(r.argTypeReq));
        out.push_back(label("Call Func Sym") + r.callFuncSym);
        out.push_back(label("Description") + r.description);
        out.push_back(label("DOS Error") + rt::osErrorText(r.osCode));
        out.push_back(label("Sub Code") + number(r.subCode));
        out.push_back(label("Sub Code Text") + r.subCodeText);
        out.push_back(label("Sub System") + r.subSystem);
        out.push_back(label("Generated Code") + rt::genCodeText(r.genCode));
        out.push_back(label("Operation") + r.operation);
        out.push_back(label("File Handle") + number(r.fileHandle));
        out.push_back(label("File Name") + r.fileName);
        out.push_back(label("Func PTR") + pointerText(r.funcPtr));
        out.push_back(label("Func Symbol") + r.funcSym);
        out.push_back(label("Maximum Size") + number(r.maxSize));
        out.push_back(label("Method Self") + r.methodSelf);
    }
    out.push_back("Call Stack:");
    // At most ten levels are listed, and the first level whose line is zero or less ends the
    // listing, so no level after it is written either.
    for (size_t level = 0; level < stack.size() && level < 10; ++level) {
        if (stack[level].line <= 0) break;
        out.push_back(stackLine(stack[level]));
    }
    // The retry fields follow the stack, so with a null record the block ends with the stack
    // lines.
    if (record) {
        out.push_back(label("Can Default") + yesNo(record->canDefault));
        out.push_back(label("Can Retry") + yesNo(record->canRetry));
        out.push_back(label("Tries") + number(record->tries));
    }
    return out;
}

std::vector<std::string> cycleLogBlock(const std::string& text, const ReportStamp& stamp) {
    // Unlike the error block, no system line and no empty line follow the header.
    std::vector<std::string> out = header();
    out.push_back(stamp.date + " " + stamp.time);
    out.push_back("LOG ERROR Text:");
    out.push_back(text);
    return out;
}

}  // namespace zv::app
