/*
 * Loads JSON text into the work buffer and hands it to parseDocument, which builds the tree under
 * root_ and fills CERRMSG. Each load path, whether from a string, memory or a file, ends in copyIn
 * followed by PARSE; a text that starts with ERROR skips both. The constructor starts with an
 * empty object root and allocates the buffer.
 */
#include "json/json_parser.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>

#include "json/json_array.h"
#include "json/json_object.h"
#include "json/parse_document.h"

namespace zv::json {

namespace {
struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;
}  // namespace

JSONPARSER::JSONPARSER() {
    INITROOTJSON(false);
    buf_.alloc();
}

void JSONPARSER::INITROOTJSON(bool array) {
    root_ = std::make_shared<JSONVALUE>();
    if (array)
        root_->VALASARRAY(std::make_shared<JSONARRAY>());
    else
        root_->VALASOBJECT(std::make_shared<JSONOBJECT>());
}

const NodeRef& JSONPARSER::ROOTJSON(NodeRef node) {
    if (node && (node->JSONTYPE() == kJsonObject || node->JSONTYPE() == kJsonArray))
        root_ = std::move(node);
    else
        INITROOTJSON(false);
    return root_;
}

namespace {
// The server's own error text: the first five characters are "ERROR" in any letter case.
bool isErrorText(const std::string& text) {
    static constexpr char kError[] = "ERROR";
    if (text.size() < 5) return false;
    for (size_t i = 0; i < 5; ++i) {
        char c = text[i];
        // Lowercase letters are folded to uppercase by subtracting 32, so texts starting "error"
        // or "Error" both match.
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
        if (c != kError[i]) return false;
    }
    return true;
}
}  // namespace

bool JSONPARSER::LOADFROMSTRING(const std::string& text) {
    if (isErrorText(text)) {
        CERRMSG = text;
        return false;
    }
    return LOADFROMMEMORY(text.data(), text.size());
}

bool JSONPARSER::LOADFROMSTRING(std::string&& text) {
    if (isErrorText(text)) {
        CERRMSG = std::move(text);
        return false;
    }
    copyIn(text.data(), text.size());
    // Swapping with an empty string frees the caller's storage itself, not just its contents,
    // before the tree is built.
    std::string().swap(text);
    return PARSE();
}

void JSONPARSER::copyIn(const void* block, size_t size) {
    buf_.setUsed(0);
    if (size > buf_.capacity()) buf_.expand(size);
    // Copying tens of MB (into pages touched for the first time) takes longer than a window
    // may wait: a large text is copied in steps with the progress callback between them.
    constexpr size_t kStep = size_t{16} * kProgressBytes;
    for (size_t done = 0; done < size;) {
        const size_t step = std::min(size - done, kStep);
        std::memcpy(buf_.data() + done, static_cast<const char*>(block) + done, step);
        done += step;
        // With 4 MiB steps, a 10 MiB text is copied as 4, 4 and 2 MiB with two callbacks in
        // between; no callback runs after the last step.
        if (done < size && progress) progress();
    }
    buf_.setUsed(static_cast<uint32_t>(size));
}

bool JSONPARSER::LOADFROMMEMORY(const void* block, size_t size) {
    copyIn(block, size);
    return PARSE();
}

bool JSONPARSER::LOADFROMFILE(const std::string& fileName) {
    std::error_code ec;
    // A missing path, a directory or any filesystem error gives false before the file is opened.
    if (!std::filesystem::is_regular_file(fileName, ec)) return false;
    File f(std::fopen(fileName.c_str(), "rb"));
    if (!f) return false;
    if (std::fseek(f.get(), 0, SEEK_END) != 0) return false;
    long size = std::ftell(f.get());
    // An empty file, a failed ftell result of -1, or a size above UINT32_MAX is refused, because
    // the buffer's used length is 32-bit.
    if (size <= 0 || static_cast<unsigned long>(size) > UINT32_MAX) return false;
    std::rewind(f.get());
    auto block = std::make_unique_for_overwrite<char[]>(static_cast<size_t>(size));
    if (std::fread(block.get(), 1, static_cast<size_t>(size), f.get()) != static_cast<size_t>(size))
        return false;
    // The file is closed before parsing, and the block lives until LOADFROMMEMORY has copied it.
    f.reset();
    return LOADFROMMEMORY(block.get(), static_cast<size_t>(size));
}

bool JSONPARSER::PARSE() {
    // ok_ records the outcome of the most recent parse.
    ok_ = detail::parseDocument(buffer(), root_, CERRMSG, &progress);
    return ok_;
}

}  // namespace zv::json
