// kvxsim as the tests and benchmarks use it: what it prints is what it wrote.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <sstream>

#include "import/engine/workspace.h"
#include "import_harness.h"
#include "sim_process.h"

namespace zv::import::test {
namespace {

using rt::Value;

// "key=value" of a printed line.
std::string part(const std::string& line, const std::string& key) {
    // Returns the text after " key=" up to the next space or the end of the line. For example,
    // from "x HEADER=12 ID=5", part(line, "HEADER") gives "12" (from skips the space and the '='),
    // and a key that is missing gives "".
    const size_t at = line.find(" " + key + "=");
    if (at == std::string::npos) return {};
    const size_t from = at + key.size() + 2;
    return line.substr(from, line.find(' ', from) - from);
}

class Kvxsim : public ImportTest {};

TEST_F(Kvxsim, PrintsTheOrdersEditsAndDeletionsItMade) {
    makeDatabase({.orders = 5, .linesPerOrder = 1});
    // Two writers each make 12 orders with 2 lines, editing every third and deleting every fourth,
    // all dated 2026-05-02.
    tools::SimProcess sim(ZV_KVXSIM,
                          {"--db", db_, "--writers", "2", "--orders", "12", "--edit-every", "3",
                           "--delete-every", "4", "--lines", "2", "--date", "2026-05-02"});
    ASSERT_TRUE(sim.ready());
    // The simulator is started only after it reports ready.
    sim.go();
    ASSERT_EQ(sim.finish(), 0) << sim.output();

    std::map<uint32_t, std::string> ordered;  // header -> its line
    std::set<uint32_t> deleted;
    int edits = 0, done = 0;
    std::istringstream lines(sim.output());
    for (std::string line; std::getline(lines, line);) {
        // Each output line must be an order, delete, edit or done line; any other line fails the
        // test.
        if (line.find(" order ") != std::string::npos)
            ordered[std::stoul(part(line, "HEADER"))] = line;
        else if (line.find(" delete ") != std::string::npos)
            deleted.insert(std::stoul(part(line, "HEADER")));
        else if (line.find(" edit ") != std::string::npos)
            ++edits;
        else if (line.find(" done ") != std::string::npos)
            ++done;
        else
            ADD_FAILURE() << line;
    }
    EXPECT_EQ(done, 2);
    // 24 distinct headers means the two writers never reported the same record.
    EXPECT_EQ(ordered.size(), 24u);
    EXPECT_GT(edits, 0);
    EXPECT_FALSE(deleted.empty());

    engine::Workspace own;
    engine::WorkArea& salord = own.use(table("S_SALORD.KVX"), "", true, true);
    engine::WorkArea& saloex = own.use(table("S_SALOEX.KVX"), "", true, true);
    std::set<int64_t> numbers;
    for (const auto& [header, line] : ordered) {
        SCOPED_TRACE(line);
        salord.goTo(header);
        const int64_t id = std::stoll(part(line, "ID"));
        EXPECT_EQ(salord.fieldGet(salord.fieldPos("NO")),
                  Value::integer(std::stoll(part(line, "NO"))));
        EXPECT_EQ(salord.fieldGet(salord.fieldPos("ID")), Value::integer(id));
        EXPECT_EQ(salord.fieldGet(salord.fieldPos("TANGGAL")),
                  Value::date(rt::Date::fromYmd(2026, 5, 2)));
        EXPECT_EQ(salord.fieldGet(salord.fieldPos("DBF_VLD")), Value::text("MTST"));
        // NO must be unique across every order of both writers.
        EXPECT_TRUE(numbers.insert(std::stoll(part(line, "NO"))).second);
        // A deleted order must carry the deletion flag and a TGL_HAPUS date, and a kept one
        // neither.
        const bool gone = deleted.count(header) > 0;
        EXPECT_EQ(salord.deleted(), gone);
        EXPECT_EQ(salord.fieldGet(salord.fieldPos("TGL_HAPUS")).isBlank(), !gone);
        // LINES lists S_SALOEX record numbers separated by commas; each line must point back to
        // its order's ID and share its deleted state.
        std::istringstream recnos(part(line, "LINES"));
        int count = 0;
        for (std::string r; std::getline(recnos, r, ',');) {
            saloex.goTo(static_cast<uint32_t>(std::stoul(r)));
            EXPECT_EQ(saloex.fieldGet(saloex.fieldPos("SALORD_ID")), Value::integer(id));
            EXPECT_EQ(saloex.deleted(), gone);
            ++count;
        }
        EXPECT_EQ(count, 2);
    }
    own.closeAll();
    // The index check runs only after every area is closed.
    EXPECT_EQ(indexProblems(db_), std::vector<std::string>{});
}

}  // namespace
}  // namespace zv::import::test
