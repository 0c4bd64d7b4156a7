// The shared-mode marker "CopyStv.rgt" of the accounting package. Holding it open with sharing
// denied to nobody keeps the package from taking it exclusively while imports may run; an
// exclusive holder makes the open fail, and imports are then refused.
#include "platform/file_system.h"
#include "runtime/product.h"
#include "ui/win_starting.h"

namespace zv::ui {

namespace {
constexpr const char* kSharedMarker = "CopyStv.rgt";
constexpr const char* kSharedRefused =
    "System failed enter to Shared Mode!\r\nAnother user is opening this application "
    "exclusively!";
}  // namespace

bool WINSTARTING::NEEDSHARED() {
    const std::string path = context_.LOKASIROOTKVAKUN() + kSharedMarker;
    if (!platform::IsFilePresent(path)) {
        // Not truncating: a holder that made the file a moment ago keeps its content. A failed
        // create is left to the open below to report.
        if (auto created = platform::File::create(path, platform::Share::DenyNone, false)) {
            const std::string banner = rt::makerNotice();
            created->writeAt(0, banner.data(), banner.size());
        }
    }
    // The marker held belongs to the root it was taken in; after a change of location it would
    // block the old root and leave the new one unprotected, so it is exchanged.
    if (sharedMarker_ && sharedMarkerPath_ == path) return true;
    NEEDSHAREDCLOSE();
    sharedMarker_ =
        platform::File::open(path, platform::Access::ReadOnly, platform::Share::DenyNone);
    if (sharedMarker_) {
        sharedMarkerPath_ = path;
        return true;
    }
    errorBox(kSharedRefused);
    return false;
}

void WINSTARTING::NEEDSHAREDCLOSE() {
    sharedMarker_.reset();
    sharedMarkerPath_.clear();
}

}  // namespace zv::ui
