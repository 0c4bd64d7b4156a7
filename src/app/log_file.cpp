/*
 * Opens or creates the log without truncating it, reads its size to choose the separator, and
 * writes the block at that offset; the file closes when `file` leaves scope.
 */
#include "app/log_file.h"

#include "platform/file.h"
#include "platform/file_system.h"

namespace zv::app {

bool appendLogBlock(const std::string& path, const std::vector<std::string>& lines) {
    using platform::File;
    std::unique_ptr<File> file;
    bool empty = true;
    if (!platform::IsFilePresent(path)) {
        file = File::create(path, platform::Share::DenyNone, /*truncate=*/false);
    } else {
        file = File::open(path, platform::Access::WriteOnly, platform::Share::DenyNone);
    }
    if (!file) return false;
    auto size = file->size();
    // A size that cannot be read also means nothing is written.
    if (!size) return false;
    empty = *size == 0;

    std::string text = empty ? "" : "\r\n\r\n\r\n";
    for (const std::string& line : lines) text += line + "\r\n";
    return file->writeAt(*size, text.data(), text.size());
}

}  // namespace zv::app
