// SpawnedProcess on Windows: CreateProcessW with inheritable pipe and file handles as its
// standard handles, and a command line quoted the way the C run-time splits it again.
#include <windows.h>

#include <map>

#include "spawned_process.h"

namespace zv::testsupport {

const char* const kNullDevice = "NUL";

namespace {

// Converts in two calls, one to measure the length and one to fill; empty input returns directly
// because a zero length would make the call fail.
std::wstring wide(const std::string& utf8) {
    if (utf8.empty()) return {};
    const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()),
                                      nullptr, 0);
    std::wstring out(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out.data(), n);
    return out;
}

// One argument as CommandLineToArgvW and the C run-time read it back: quoted when it holds
// spaces or quotes, backslashes doubled only before a quote.
std::wstring quoted(const std::wstring& arg) {
    // Plain arguments pass unquoted; an empty one is quoted so it still counts as an argument.
    if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring::npos) return arg;
    std::wstring out = L"\"";
    size_t backslashes = 0;
    for (wchar_t c : arg) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        // Backslashes wait for the next character: before a quote they double and one more escapes
        // the quote, otherwise they are copied as they are. Example: a\"b becomes "a\\\"b".
        out.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        out += c;
    }
    out.append(backslashes * 2, L'\\');
    return out + L"\"";
}

// This process's environment with `changes`, as a CreateProcessW environment block.
std::wstring environmentBlock(const std::vector<std::pair<std::string, std::string>>& changes) {
    // Names compare without case on Windows.
    std::map<std::wstring, std::wstring, decltype([](const std::wstring& a, const std::wstring& b) {
                 // Case-insensitive ordering makes Path and PATH one key, so a change replaces the
                 // entry whatever case it has.
                 return _wcsicmp(a.c_str(), b.c_str()) < 0;
             })>
        entries;
    if (wchar_t* all = GetEnvironmentStringsW()) {
        // The block is a run of NUL-terminated strings ended by an empty one; each step skips one
        // string and its terminator.
        for (const wchar_t* e = all; *e; e += wcslen(e) + 1) {
            const std::wstring entry = e;
            // The search starts at index 1 so entries whose name begins with '=' keep it.
            const size_t eq = entry.find(L'=', 1);  // "=C:=C:\..." entries start with '='
            if (eq != std::wstring::npos) entries[entry.substr(0, eq)] = entry.substr(eq + 1);
        }
        FreeEnvironmentStringsW(all);
    }
    // Changes overwrite or add, and the map keeps the finished block sorted by name.
    for (const auto& [name, value] : changes) entries[wide(name)] = wide(value);
    std::wstring block;
    for (const auto& [name, value] : entries) block += name + L"=" + value + L'\0';
    // The extra NUL after the last entry's own terminator ends the block.
    return block + L'\0';
}

// The duplicate is inheritable so the child can take over our standard handle; a null or invalid
// handle, or a failed duplicate, gives nullptr.
HANDLE inheritableCopy(HANDLE h) {
    HANDLE copy = nullptr;
    if (h == nullptr || h == INVALID_HANDLE_VALUE ||
        !DuplicateHandle(GetCurrentProcess(), h, GetCurrentProcess(), &copy, 0, TRUE,
                         DUPLICATE_SAME_ACCESS))
        return nullptr;
    return copy;
}

HANDLE openForOutput(const std::string& path) {
    // The handle is made inheritable at creation; CREATE_ALWAYS truncates an existing file, and
    // the share flags let others read and write it meanwhile.
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE h = CreateFileW(wide(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                           &inherit, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    return h == INVALID_HANDLE_VALUE ? nullptr : h;
}

// -1 marks an absent or closed handle in the intptr_t fields.
void closeHandle(intptr_t& h) {
    if (h != -1) CloseHandle(reinterpret_cast<HANDLE>(h));
    h = -1;
}

}  // namespace

SpawnedProcess::SpawnedProcess(const std::string& program, std::vector<std::string> arguments,
                               SpawnOptions options) {
    // The program path is quoted like any argument and comes first, as argv[0].
    std::wstring commandLine = quoted(wide(program));
    for (const std::string& a : arguments) commandLine += L" " + quoted(wide(a));
    std::wstring environment = environmentBlock(options.environment);

    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE childIn = nullptr, childOut = nullptr, childErr = nullptr;
    HANDLE ourIn = nullptr, ourOut = nullptr;
    // Both pipe ends start inheritable; clearing the flag on our write end keeps it out of the
    // child, or its input could never end. If CreatePipe fails, ourIn stays null and started_ is
    // false below.
    if (options.pipeInput && CreatePipe(&childIn, &ourIn, &inherit, 0))
        SetHandleInformation(ourIn, HANDLE_FLAG_INHERIT, 0);
    else if (!options.pipeInput)
        childIn = inheritableCopy(GetStdHandle(STD_INPUT_HANDLE));
    // Output goes to a pipe, else the named file, else our own output; a failed pipe leaves ourOut
    // null, so nothing is started.
    if (options.pipeOutput && CreatePipe(&ourOut, &childOut, &inherit, 0))
        SetHandleInformation(ourOut, HANDLE_FLAG_INHERIT, 0);
    else if (!options.outputFile.empty())
        childOut = openForOutput(options.outputFile);
    else if (!options.pipeOutput)
        childOut = inheritableCopy(GetStdHandle(STD_OUTPUT_HANDLE));
    childErr = options.errorFile.empty() ? inheritableCopy(GetStdHandle(STD_ERROR_HANDLE))
                                         : openForOutput(options.errorFile);

    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = childIn;
    startup.hStdOutput = childOut;
    startup.hStdError = childErr;
    PROCESS_INFORMATION info{};
    // Nothing starts when a requested pipe is missing. Inheritance is on so the child gets the
    // handles in startup, CREATE_UNICODE_ENVIRONMENT matches the wide block, and the command line
    // is passed as a writable buffer.
    started_ = (!options.pipeInput || ourIn) && (!options.pipeOutput || ourOut) &&
               CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE,
                              CREATE_UNICODE_ENVIRONMENT, environment.data(), nullptr, &startup,
                              &info);
    // The child holds its own copies now; ours would keep its pipes from ever ending.
    for (HANDLE h : {childIn, childOut, childErr})
        if (h) CloseHandle(h);
    // Our ends become -1 when absent, the marker closeHandle checks.
    input_ = ourIn ? reinterpret_cast<intptr_t>(ourIn) : -1;
    output_ = ourOut ? reinterpret_cast<intptr_t>(ourOut) : -1;
    if (!started_) {
        closeHandle(input_);
        closeHandle(output_);
        return;
    }
    // Only the process handle is kept, for waiting and killing; the thread handle is closed at
    // once.
    CloseHandle(info.hThread);
    process_ = reinterpret_cast<intptr_t>(info.hProcess);
    id_ = info.dwProcessId;
}

void SpawnedProcess::send(char byte) {
    DWORD written = 0;
    if (input_ != -1) WriteFile(reinterpret_cast<HANDLE>(input_), &byte, 1, &written, nullptr);
}

bool SpawnedProcess::readSome() {
    if (output_ == -1) return false;
    char chunk[4096];
    DWORD n = 0;
    // A failed read, as when the pipe breaks after the child exits, and a zero-byte read both mean
    // end of output.
    if (!ReadFile(reinterpret_cast<HANDLE>(output_), chunk, sizeof chunk, &n, nullptr) || n == 0)
        return false;
    buffered_.append(chunk, n);
    return true;
}

void SpawnedProcess::closeInput() {
    closeHandle(input_);
}

int SpawnedProcess::wait() {
    closeInput();
    // INFINITE as a millisecond count makes waitFor wait with no limit.
    waitFor(std::chrono::milliseconds(INFINITE));
    closeHandle(output_);
    return code_;
}

std::optional<int> SpawnedProcess::waitFor(std::chrono::milliseconds limit) {
    if (started_ && !ended_) {
        // Limits at or above INFINITE are clamped to it; a timeout or a failed wait leaves the
        // process running and returns nothing.
        const DWORD ms = limit.count() >= INFINITE ? INFINITE : static_cast<DWORD>(limit.count());
        if (WaitForSingleObject(reinterpret_cast<HANDLE>(process_), ms) != WAIT_OBJECT_0)
            return std::nullopt;
        DWORD code = 0;
        GetExitCodeProcess(reinterpret_cast<HANDLE>(process_), &code);
        // The DWORD is cast to int, so kill's 0xFFFFFFFF reads as -1; the handle is closed once
        // ended and later calls return the stored code.
        code_ = static_cast<int>(code);
        ended_ = true;
        closeHandle(process_);
    }
    return code_;
}

void SpawnedProcess::kill() {
    // The exit code -1, as a signal's end reads on POSIX.
    if (started_ && !ended_) TerminateProcess(reinterpret_cast<HANDLE>(process_), 0xFFFFFFFFu);
}

std::string currentProgram() {
    wchar_t path[32768];
    // 32768 wide characters is the longest path Windows allows; the UTF-8 conversion is measured
    // first, then filled.
    const DWORD n = GetModuleFileNameW(nullptr, path, 32768);
    const int bytes = WideCharToMultiByte(CP_UTF8, 0, path, static_cast<int>(n), nullptr, 0,
                                          nullptr, nullptr);
    std::string out(static_cast<size_t>(bytes), '\0');
    WideCharToMultiByte(CP_UTF8, 0, path, static_cast<int>(n), out.data(), bytes, nullptr,
                        nullptr);
    return out;
}

}  // namespace zv::testsupport
