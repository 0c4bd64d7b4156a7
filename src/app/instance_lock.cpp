#include "app/instance_lock.h"

#include "platform/file_system.h"
#include "runtime/product.h"

namespace zv::app {

InstanceLock::InstanceLock(const std::string& folder) {
    using namespace platform;
    const std::string path = folder + kInstanceLockName;
    if (!IsFilePresent(path)) {
        // Created without truncation so that a racing second copy cannot empty the file.
        if (auto created = File::create(path, Share::None, /*truncate=*/false)) {
            const std::string banner = rt::makerNotice();
            if (created->size().value_or(1) == 0) created->writeAt(0, banner.data(), banner.size());
        }
    }
    file_ = File::open(path, Access::ReadOnly, Share::Exclusive);
}

}  // namespace zv::app
