/*
 * Windows version and processor for the error report. RtlGetVersion is looked up in ntdll at run
 * time, and kernelInfo formats its numbers as a release string.
 */
#include "platform/system_info.h"

#include <windows.h>

namespace zv::platform {

namespace {
// RtlGetVersion tells the real version; GetVersionEx reports what the manifest claims support for.
using RtlGetVersionFn = LONG(WINAPI*)(OSVERSIONINFOW*);
}  // namespace

std::optional<OsVersion> osVersion() {
    HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
    if (!ntdll) return std::nullopt;
    auto get = reinterpret_cast<RtlGetVersionFn>(
        reinterpret_cast<void*>(::GetProcAddress(ntdll, "RtlGetVersion")));
    OSVERSIONINFOW info{};
    info.dwOSVersionInfoSize = sizeof info;
    // The size field must be set before the call. A nonzero return is a failure status, and so is
    // a missing export.
    if (!get || get(&info) != 0) return std::nullopt;
    return OsVersion{info.dwPlatformId, info.dwMajorVersion, info.dwMinorVersion,
                     info.dwBuildNumber};
}

std::optional<KernelInfo> kernelInfo() {
    auto v = osVersion();
    if (!v) return std::nullopt;
    SYSTEM_INFO si{};
    ::GetNativeSystemInfo(&si);
    // GetNativeSystemInfo reports the machine's own architecture, so a 32-bit process on 64-bit
    // Windows still gets "x86_64".
    const char* machine = si.wProcessorArchitecture == PROCESSOR_ARCHITECTURE_AMD64   ? "x86_64"
                          : si.wProcessorArchitecture == PROCESSOR_ARCHITECTURE_INTEL ? "i686"
                          : si.wProcessorArchitecture == PROCESSOR_ARCHITECTURE_ARM64 ? "aarch64"
                                                                                      : "unknown";
    // Major 1, minor 2 and build 3 give the release "1.2.3".
    return KernelInfo{"Windows",
                      std::to_string(v->major) + "." + std::to_string(v->minor) + "." +
                          std::to_string(v->build),
                      machine};
}

}  // namespace zv::platform
