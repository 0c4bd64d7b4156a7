/*
 * Fills KernelInfo from the sysname, release and machine fields of uname; empty when uname fails.
 */
#include "platform/system_info.h"

#include <sys/utsname.h>

namespace zv::platform {

std::optional<KernelInfo> kernelInfo() {
    struct utsname u {};
    if (::uname(&u) != 0) return std::nullopt;
    return KernelInfo{u.sysname, u.release, u.machine};
}

}  // namespace zv::platform
