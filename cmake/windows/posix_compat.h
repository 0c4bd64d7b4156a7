#pragma once
// POSIX names that mingw-w64's C library lacks, on top of what it has. Included first in every
// C++ file of the Windows build.
#ifdef __cplusplus
#include <direct.h>
#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>

#include <random>

// Handles are not inherited by child processes.
#ifndef O_CLOEXEC
#define O_CLOEXEC O_NOINHERIT
#endif

// Replaces the trailing "XXXXXX" with random letters and creates that folder; the template, or
// null with errno set.
inline char* mkdtemp(char* tmpl) {
    static const char letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    const size_t n = strlen(tmpl);
    if (n < 6 || strcmp(tmpl + n - 6, "XXXXXX") != 0) {
        errno = EINVAL;
        return nullptr;
    }
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
        for (size_t i = n - 6; i < n; ++i) tmpl[i] = letters[random() % (sizeof letters - 1)];
        if (_mkdir(tmpl) == 0) return tmpl;
        if (errno != EEXIST) return nullptr;
    }
    return nullptr;
}

inline int setenv(const char* name, const char* value, int overwrite) {
    if (!overwrite && getenv(name)) return 0;
    return _putenv_s(name, value) == 0 ? 0 : -1;
}

inline int unsetenv(const char* name) { return _putenv_s(name, "") == 0 ? 0 : -1; }
#endif
