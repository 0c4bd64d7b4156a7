/*
 * Returns the fixed caption, its build-numbered form and the maker's notice as new strings.
 */
#include "runtime/product.h"

namespace zv::rt {

std::string productCaptionText() {
    return "RE-ZA Zovuvu, Build: ";
}

std::string productCaption() {
    return productCaptionText() + std::to_string(kBuildNumber);
}

std::string makerNotice() {
    return "RE-ZA Zovuvu imports the web sales orders into VU-Voda. (c) RE-ZA";
}

}  // namespace zv::rt
