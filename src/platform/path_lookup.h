#pragma once
// Finding a file by name the way a Windows share would: the exact name first, then any entry of
// the same folder whose name differs only in letter case (ASCII). Copies of the accounting data
// made on Linux may carry names in another case than the package writes them.
#include <string>

namespace zv::platform {

// The path of the file `name` in `folder` (which ends with a separator or is empty for the
// current directory): folder + name when that file exists, else folder + the first entry (in
// name order) that matches `name` case-insensitively and is not a directory. Empty when none.
std::string findFileNoCase(const std::string& folder, const std::string& name);

}  // namespace zv::platform
