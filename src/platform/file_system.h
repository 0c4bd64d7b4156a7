#pragma once
// File-system queries of the kernel seam: the program folder, the file-exists test and the folder
// test. No handle outlives a call.
#include <string>
#include <string_view>

namespace zv::platform {

// The folder that holds the running executable, ending in "/". Every file the program keeps
// beside itself is this folder followed by the file name. Falls back to the current directory
// when the executable's path cannot be read.
std::string programFolder();

// True when the trimmed path names something whose attributes can be read and that is not a
// directory; unreadable or missing paths and directories count as missing.
bool IsFilePresent(std::string_view path);

// True when the trimmed path, with one trailing separator removed, can be made the current
// directory. The current directory is the same after the call as before it, in every case.
bool folderExists(std::string_view path);

}  // namespace zv::platform
