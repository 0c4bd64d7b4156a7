#pragma once
// Program text (Windows-1252 bytes) to and from Qt's strings. Line breaks CR LF become LF.
// Text that is valid UTF-8 beyond ASCII (a path from the file system in it) shows as UTF-8.
#include <QString>
#include <string>

namespace zv::ui::qt {

QString toQt(const std::string& ansi);
// Characters outside Windows-1252 become '?'.
std::string fromQt(const QString& text);

}  // namespace zv::ui::qt
