// The writing half of JSONPARSER: the SAVE operations over the shared work buffer.
#include <cstdio>
#include <memory>

#include "json/json_parser.h"
#include "json/write_document.h"

namespace zv::json {

bool JSONPARSER::SAVETOMEMORY(bool format) {
    // The status, the error text and the buffer length are all reset first, so a failed save never
    // reports an earlier result.
    ok_ = true;
    CERRMSG.clear();
    buf_.setUsed(0);
    if (!detail::writeDocument(*root_, format, LESCAPESLASHESONOUTPUT, kMaxDepth, buf_)) {
        ok_ = false;
        CERRMSG = "JSONParser:WriteValue() - Error: Nesting deeper than " +
                  std::to_string(kMaxDepth) + " levels. Position = " + std::to_string(buf_.used()) +
                  "/" + std::to_string(buf_.used());
    }
    return ok_;
}

std::string JSONPARSER::SAVETOSTRING(bool format) {
    // Returns empty both on failure and when nothing was written.
    if (!SAVETOMEMORY(format) || buf_.used() == 0) return {};
    return std::string(buffer());
}

bool JSONPARSER::SAVETOFILE(const std::string& fileName, bool format) {
    if (!SAVETOMEMORY(format) || buf_.used() == 0) return false;
    // Binary mode writes the buffer bytes unchanged and truncates any existing file.
    std::FILE* f = std::fopen(fileName.c_str(), "wb");
    if (!f) return false;
    const bool written = std::fwrite(buf_.data(), 1, buf_.used(), f) == buf_.used();
    // The file is closed even after a short write; the result is true only when every byte was
    // written and the close succeeded.
    const bool closed = std::fclose(f) == 0;
    return written && closed;
}

std::string JSONPARSER::GETQUOTEDJSONSTRING(std::string_view text) const {
    return detail::quoted(text, LESCAPESLASHESONOUTPUT);
}

}  // namespace zv::json
