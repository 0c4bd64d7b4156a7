#pragma once
// The product's fixed texts: the caption that titles the window, the tray tooltip, every balloon
// and every log block, and the maker's one-line notice.
#include <string>

namespace zv::rt {

inline constexpr int kBuildNumber = 5;

// "RE-ZA Zovuvu, Build: " without the build number; every user appends kBuildNumber.
std::string productCaptionText();
// The caption with the build number: "RE-ZA Zovuvu, Build: 5".
std::string productCaption();
// The maker's one-line notice (no line end): log banners, lock-file text, the first balloon.
std::string makerNotice();

}  // namespace zv::rt
