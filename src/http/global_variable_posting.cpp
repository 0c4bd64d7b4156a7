// The context's form posting: the fields every request carries, the id-list field, the post to
// the configured server and the message for an unusable reply.
#include <string>

#include "http/global_variable.h"
#include "runtime/convert.h"

namespace zv::http {

namespace {

// The run-time's general value-to-text conversion (AsString).
std::string generalText(const rt::Value& value) {
    switch (value.type()) {
        case rt::Type::Nil:
            return "NIL";
        case rt::Type::Integer:
        case rt::Type::Float:
            return rt::numberToText(value);
        case rt::Type::Text:
            return value.asText();
        case rt::Type::Date:
            return rt::dateToText(value.asDate());
        case rt::Type::Logic:
            return value.asLogic() ? ".T." : ".F.";
        case rt::Type::Object:
            return value.asObject() ? value.asObject()->className() : std::string("NULL_OBJECT");
    }
    return {};
}

}  // namespace

void GLOBALVARIABLE::DATARESET() {
    CHTTPFORMDATA::DATARESET();
    DATAADD("DATAID", rt::Value::integer(DWDATAID));
    DATAADD("DBVERSI", rt::Value::integer(DWVERSI));
}

void GLOBALVARIABLE::DATAADDARRAY(std::string_view name, std::span<const rt::Value> values) {
    std::string joined;
    // Whether the joined text is still blank, kept as it grows: trimming all of it again for
    // every element made a list of 47,000 ids take over half a second.
    bool blank = true;
    for (const rt::Value& element : values) {
        std::string text = rt::trimLeft(generalText(element));
        if (!blank) joined += ", ";
        joined += text;
        blank = blank && rt::trim(text).empty();
    }
    DATAADD(name, rt::Value::text(std::move(joined)));
}

const std::string& GLOBALVARIABLE::GETDOCUMENTFORM(std::string_view documentPath) {
    COPENDOCUMENT = std::string(documentPath);
    CRESULTDOCUMENT = GETDOCUMENT(CLOKASIWEB, COPENDOCUMENT);
    return CRESULTDOCUMENT;
}

std::string GLOBALVARIABLE::GETERRORTEXT() const {
    const std::string address = CLOKASIWEB + COPENDOCUMENT;
    if (rt::upper(CRESULTDOCUMENT).find("OBJECT NOT FOUND") != std::string::npos)
        return "Missing php file: " + address;
    return CRESULTDOCUMENT + "\r\nError: " + address;
}

void GLOBALVARIABLE::handleWaitingEvents() {
    if (OWINSTARTING) OWINSTARTING->processWaitingEvents();
}

}  // namespace zv::http
