#pragma once
// JSONPARSER: turns JSON text into a tree of JSONVALUE / JSONOBJECT / JSONARRAY nodes and writes
// such a tree back as text, through one reusable work buffer.
//
// Loading returns false on failure and leaves the message in CERRMSG (empty after success):
// "JSONParser:<label> - Error: <message>. Position = <byte offset>/<used length>". After a
// parse error ROOTJSON holds the part of the document read before the error. The root is always
// an object or array node; each load replaces it with a new node, so a root taken from an earlier
// load stays valid for its holders.
//
// One thread; a parser and its tree are used by one caller at a time.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "json/json_value.h"
#include "json/work_buffer.h"

namespace zv::json {

class JSONPARSER {
  public:
    // Containers nested deeper than this are refused with a parse error rather than
    // recursing further; no real reply comes near it. The writer refuses the same depth.
    static constexpr uint32_t kMaxDepth = 512;

    JSONPARSER();
    JSONPARSER(const JSONPARSER&) = delete;
    JSONPARSER& operator=(const JSONPARSER&) = delete;

    std::string CERRMSG;                  // last error; empty means none
    bool LESCAPESLASHESONOUTPUT = false;  // writer: escape "\" and "/" as well

    // Called about every kProgressBytes of text while a load parses (and every 4 MiB while it
    // copies a large text in), so that a caller on a window's thread can let waiting events run
    // during a long load. The load is incomplete meanwhile: the callback must not use this
    // parser.
    std::function<void()> progress;
    static constexpr uint32_t kProgressBytes = 256 * 1024;

    const NodeRef& ROOTJSON() const { return root_; }
    // An object or array node becomes the root; anything else gives a fresh empty object root.
    const NodeRef& ROOTJSON(NodeRef node);
    void INITROOTJSON(bool array);

    // A text whose first five characters are "ERROR" in any case is the server's own error:
    // CERRMSG becomes the whole text, nothing is parsed, the root stays. Else as LOADFROMMEMORY.
    bool LOADFROMSTRING(const std::string& text);
    // The same for a text the caller no longer needs: it is released once copied, before the
    // parse, so that a large text and its tree are not held at the same time.
    bool LOADFROMSTRING(std::string&& text);
    // Copies `size` bytes into the work buffer and parses them. The caller keeps `block`.
    bool LOADFROMMEMORY(const void* block, size_t size);
    // False without touching CERRMSG when the file cannot be opened or read, or is empty.
    bool LOADFROMFILE(const std::string& fileName);

    // Writes the root into the work buffer, laid out (`format`: CRLF lines, 4-blank steps) or
    // compact. False only for a tree nested deeper than kMaxDepth (a cycle, for one).
    bool SAVETOMEMORY(bool format);
    std::string SAVETOSTRING(bool format);  // "" when nothing was written
    // Replaces the file; false when nothing was written or the file cannot be written fully.
    bool SAVETOFILE(const std::string& fileName, bool format);

    // `text` escaped for output and enclosed in double quotes.
    std::string GETQUOTEDJSONSTRING(std::string_view text) const;

    // The work buffer: the last loaded or written bytes.
    std::string_view buffer() const { return {buf_.data(), buf_.used()}; }
    uint32_t capacity() const { return buf_.capacity(); }

  private:
    void copyIn(const void* block, size_t size);  // the work buffer holds these bytes only
    bool PARSE();

    WorkBuffer buf_;
    NodeRef root_;
    bool ok_ = true;
};

}  // namespace zv::json
