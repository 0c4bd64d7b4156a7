/*
 * Builds a multipart/form-data body one field at a time and posts it. CONVERTVALUE turns each
 * value into text, and DATAADD appends a part to formData_. GETDOCUMENT then closes a copy of that
 * text and hands it, with the header, to GETDOCUMENTBYFORM.
 */
#include "http/chttp_form_data.h"

#include <algorithm>

#include "runtime/convert.h"

namespace zv::http {

namespace {
constexpr std::string_view kCrLf = "\r\n";
}

std::string CHTTPFORMDATA::CONVERTVALUE(const rt::Value& value) const {
    switch (value.type()) {
        case rt::Type::Integer:
        case rt::Type::Float: {
            std::string text = rt::trim(rt::numberToText(value));
            // Every comma becomes a dot, so a number the run-time writes as 3,5 is sent as "3.5".
            std::replace(text.begin(), text.end(), ',', '.');
            return text;
        }
        case rt::Type::Logic:
            return value.asLogic() ? "1" : "0";
        case rt::Type::Date:
            // An empty date is sent as an empty text instead of going through dtos.
            return value.asDate().empty() ? std::string() : value.asDate().dtos();
        default:
            return rt::trim(value.asText());
    }
}

void CHTTPFORMDATA::DATAADD(std::string_view name, const rt::Value& value) {
    const std::string text = CONVERTVALUE(value);
    formData_.append("--").append(CBOUNDARY).append(kCrLf);
    formData_.append("Content-Disposition: form-data; name=\"").append(name).append("\"");
    formData_.append(kCrLf).append(kCrLf);
    formData_.append(text).append(kCrLf);
}

std::string CHTTPFORMDATA::GETDOCUMENT(std::string_view serverLocation,
                                       std::string_view documentPath) {
    std::string header = "Content-Type: multipart/form-data; boundary=";
    header.append(CBOUNDARY).append(kCrLf).append("Accept: */*").append(kCrLf).append(kCrLf);
    // Only the copy gets the closing delimiter, so formData_ stays open to further DATAADD calls.
    std::string body = formData_;
    body.append("--").append(CBOUNDARY).append("--").append(kCrLf);
    return GETDOCUMENTBYFORM(serverLocation, documentPath, body, header);
}

}  // namespace zv::http
