#pragma once
// Owner of a WinINet handle. Internal to http on Windows. Closing a session handle closes the
// connection and request handles made from it; closing a request handle from another thread
// makes a call blocked on it return with an error.
#include <windows.h>
#include <wininet.h>

#include <memory>
#include <type_traits>

namespace zv::http {

struct InternetCloser {
    void operator()(HINTERNET handle) const { ::InternetCloseHandle(handle); }
};
using InternetHandle = std::unique_ptr<std::remove_pointer_t<HINTERNET>, InternetCloser>;

}  // namespace zv::http
