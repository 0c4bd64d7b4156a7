#include "ui/qt/ansi_text.h"

#include <QStringDecoder>
#include <algorithm>

namespace zv::ui::qt {

namespace {
// Windows-1252 0x80..0x9F; 0 where the code page has no character (those bytes pass as Latin-1).
constexpr char16_t kHigh[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};
}  // namespace

QString toQt(const std::string& ansi) {
    // Text with a path from the file system carries its bytes as they are (UTF-8 here); valid
    // UTF-8 with characters beyond ASCII is taken as that, which program text in the code page
    // practically never is.
    const bool wide = std::any_of(ansi.begin(), ansi.end(), [](char c) { return c & 0x80; });
    if (wide) {
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        QString decoded = utf8.decode(QByteArrayView(ansi.data(), qsizetype(ansi.size())));
        if (!utf8.hasError()) return decoded.replace("\r\n", "\n");
    }
    QString out;
    out.reserve(static_cast<qsizetype>(ansi.size()));
    for (size_t i = 0; i < ansi.size(); ++i) {
        const auto b = static_cast<unsigned char>(ansi[i]);
        if (b == '\r' && i + 1 < ansi.size() && ansi[i + 1] == '\n') continue;
        const char16_t high = (b >= 0x80 && b < 0xA0) ? kHigh[b - 0x80] : 0;
        out += QChar(high ? high : char16_t(b));
    }
    return out;
}

std::string fromQt(const QString& text) {
    std::string out;
    out.reserve(static_cast<size_t>(text.size()));
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if (u < 0x80 || (u >= 0xA0 && u < 0x100)) {
            out += static_cast<char>(u);
            continue;
        }
        char mapped = '?';
        for (int i = 0; i < 32; ++i)
            if (kHigh[i] == u) mapped = static_cast<char>(0x80 + i);
        out += mapped;
    }
    return out;
}

}  // namespace zv::ui::qt
