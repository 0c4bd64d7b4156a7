// The index lock against other processes on the same CDX: a writer queues on the gate and holds
// it while the readers leave the pool; a reader passing the gate waits for a writer that has it.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "import/engine/table.h"
#include "import/engine/workspace.h"
#include "import_harness.h"
#include "lock_holder.h"
#include "platform/file.h"

namespace zv::import::test {
namespace {

using testsupport::LockHolder;
using Clock = std::chrono::steady_clock;

class IndexLockSharing : public ImportTest {
  protected:
    std::unique_ptr<platform::File> probe(const std::string& file) {
        return platform::File::open(table(file), platform::Access::ReadWrite,
                                    platform::Share::None);
    }
};

TEST_F(IndexLockSharing, WriterHoldsTheGateWhileReadersLeave) {
    LockHolder reader(table("S_SALORD.KVX"), LockHolder::indexRead());
    ASSERT_TRUE(reader.held()) << reader.reply();
    engine::Workspace own;
    engine::WorkArea& salord = own.use(table("S_SALORD.KVX"), "", true, false);
    const engine::ByteRange write = salord.table().lockScheme().indexWrite();
    auto cdx = probe("S_SALORD.CDX");
    ASSERT_TRUE(cdx);

    // Another process sees the gate taken while our append's commit (where the new record's
    // keys go in) waits for the reader; then the reader leaves and the commit goes through.
    std::atomic<bool> gateSeen{false};
    std::thread other([&] {
        for (auto until = Clock::now() + std::chrono::seconds(5); Clock::now() < until;) {
            if (cdx->rangeLockedByOther(write.offset, 1)) {
                gateSeen = true;
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        reader.release();
    });
    const bool appended = salord.append(false);
    if (appended) salord.commit();
    other.join();
    EXPECT_TRUE(appended);
    EXPECT_TRUE(gateSeen) << "the waiting writer did not hold the gate";
    salord.unlockAll();
    EXPECT_FALSE(cdx->rangeLockedByOther(write.offset, write.length)) << "all released";
}

TEST_F(IndexLockSharing, ReadersPassingTheGateWaitForTheWriterHoldingIt) {
    makeDatabase({.orders = 3, .linesPerOrder = 0});
    engine::Workspace own;
    engine::WorkArea& salord = own.use(table("S_SALORD.KVX"), "", true, true);
    ASSERT_TRUE(salord.setOrder("ID"));
    const engine::ByteRange write = salord.table().lockScheme().indexWrite();
    auto gate = probe("S_SALORD.CDX");
    ASSERT_TRUE(gate);
    ASSERT_TRUE(gate->lockRange(write.offset, 1));  // a writer waiting for the pool
    const auto started = Clock::now();
    std::thread writer([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        gate->unlockRange(write.offset, 1);
    });
    // Readers come and go in the pool meanwhile, but every 16th passes the gate and waits.
    for (int i = 0; i < 32; ++i) EXPECT_TRUE(salord.seek(rt::Value::integer(1 + i % 3)));
    const auto waited = Clock::now() - started;
    writer.join();
    EXPECT_GE(waited, std::chrono::milliseconds(100));
}

}  // namespace
}  // namespace zv::import::test
