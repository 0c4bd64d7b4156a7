/*
 * Names the running system for report headers. On Windows, the version query's fields are copied
 * into a WindowsVersion and mapped to a name by platform, major and minor version. Elsewhere, the
 * kernel's name, release and machine are joined.
 */
#include "app/os_text.h"

#include "platform/system_info.h"

namespace zv::app {

std::string windowsVersionText(const std::optional<WindowsVersion>& version) {
    if (!version) return "Error using GetVersionEx() ...";
    const WindowsVersion& v = *version;
    auto n = [](uint32_t x) { return std::to_string(x); };
    switch (v.platformId) {
        case 0:
            return "Win32S Version";
        case 1: {
            // On the 9x platform only the low 16 bits carry the build: 0x040A0BB8 gives build
            // 3000.
            const std::string build = n(v.build & 0xFFFFu);
            if (v.major == 4 && v.minor == 0) return "Windows 95, Build: " + build;
            if (v.major == 4 && v.minor == 10) return "Windows 98, Build: " + build;
            if (v.major == 4 && v.minor == 90) return "Windows ME, Build: " + build;
            return "WIN32 PLATFORM - Unknown";
        }
        case 2: {
            const std::string build = n(v.build);
            if (v.major == 3 && v.minor == 51) return "Windows NT 3.51, Build: " + build;
            if (v.major == 4 && v.minor == 0) return "Windows NT 4.0, Build: " + build;
            if (v.major == 5 && v.minor == 0) return "Windows 2000, Build: " + build;
            if (v.major == 5 && v.minor == 1) return "Windows XP, Build: " + build;
            // Version 6 is split by build alone: 6.1 build 7601 gives "Windows 7, Build: 7601",
            // while 6.0 build 6002 gives Windows Vista.
            if (v.major == 6 && v.build >= 7000) return "Windows 7, Build: " + build;
            if (v.major == 6) return "Windows Vista, Build: " + build;
            // Any other NT version, such as 10.0, reaches this line and is reported with its raw
            // numbers.
            return "WIN32NT PLATFORM - Unknown, Minor Ver: " + n(v.minor) +
                   " Major Ver: " + n(v.major) + ", Build: " + build;
        }
        default:
            // Platform IDs above 2 keep their raw numbers.
            return "OS Unknown, Platform ID: " + n(v.platformId) + " Version: " + n(v.major) + "." +
                   n(v.minor) + " Build " + n(v.build);
    }
}

std::string operatingSystemText() {
#ifdef _WIN32
    std::optional<WindowsVersion> version;
    if (auto v = platform::osVersion())
        version = WindowsVersion{v->platformId, v->major, v->minor, v->build};
    return windowsVersionText(version);
#else
    auto k = platform::kernelInfo();
    if (!k) return "Error using uname() ...";
    return k->system + ", Release: " + k->release + ", Machine: " + k->machine;
#endif
}

}  // namespace zv::app
