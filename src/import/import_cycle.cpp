#include "import/import_cycle.h"

#include <memory>
#include <string>
#include <vector>

#include "import/accounting_tables.h"
#include "import/damage_guard.h"
#include "import/functions.h"
#include "import/order_import.h"
#include "import/order_leftovers.h"
#include "import/sales_order.h"
#include "json/json_array.h"
#include "json/json_object.h"
#include "json/json_parser.h"
#include "runtime/call_level.h"
#include "runtime/runtime_error.h"

namespace zv::import {

namespace {
namespace t = tables;

constexpr uint16_t kInfo = 1;
constexpr uint16_t kError = 3;

struct CycleTable {
    const char* file;
    const char* alias;
};
// Opening order; closing goes the same way.
constexpr CycleTable kCycleTables[] = {
    {t::kontno::kFile, t::kontno::kAlias},
    {t::tablid::kFile, t::tablid::kAlias},
    {t::salord::kFile, t::salord::kAlias},
    {t::saloex::kFile, t::saloex::kAlias},
};

// The four tables of a cycle, closed in order when the cycle leaves, whatever the path.
class CycleTables {
  public:
    explicit CycleTables(http::WindowLink& window) : window_(window) {}
    CycleTables(const CycleTables&) = delete;
    CycleTables& operator=(const CycleTables&) = delete;
    // Every table is closed (its locks released) even when one fails its final commit, which is
    // reported as an error line: never an exception out of here, also while unwinding.
    ~CycleTables() {
        for (const CycleTable& table : kCycleTables) {
            try {
                VOCloseAlias(table.alias);
            } catch (const std::exception& e) {
                window_.ADDINFO(kError, std::string("Closing ") + table.file + ": " + e.what(),
                                true);
            }
        }
    }
    // Opens all four; false at the first that does not open.
    bool open(const std::string& folder) {
        for (const CycleTable& table : kCycleTables)
            if (!VOOpenTable(table.file, table.alias, folder, true)) return false;
        return true;
    }
    // Brings every table and index file written this cycle to stable storage; empty when done,
    // else what failed. The window's events run between the tables: a large table's sync alone
    // can take a second.
    std::string flush() {
        try {
            for (const CycleTable& table : kCycleTables) {
                workspace().find(table.alias)->flush();
                window_.processWaitingEvents();
            }
        } catch (const rt::RuntimeError& e) {
            return e.what();
        }
        return {};
    }
    // The first table this process may not write, as "<file>: <why>"; empty when all may be.
    std::string unwritable() {
        for (const CycleTable& table : kCycleTables) {
            std::string why;
            if (!workspace().find(table.alias)->canWrite(&why))
                return std::string(table.file) + ": " + why;
        }
        return {};
    }

  private:
    http::WindowLink& window_;
};

// The engine's notices (an interrupted write of an earlier run mended at the open, a commit that
// failed while closing) become information lines of the cycle while it runs.
class EngineNotices {
  public:
    explicit EngineNotices(http::WindowLink& window) {
        workspace().setNoticeSink(
            [&window](const std::string& text) { window.ADDINFO(kInfo, text, false); });
    }
    ~EngineNotices() { workspace().setNoticeSink(nullptr); }
    EngineNotices(const EngineNotices&) = delete;
    EngineNotices& operator=(const EngineNotices&) = delete;
};

bool startsWith(const std::string& text, std::string_view prefix) {
    return text.compare(0, prefix.size(), prefix) == 0;
}

// The order list of the reply; null with `why` set when the document has none.
std::shared_ptr<json::JSONARRAY> orderList(const json::NodeRef& document,
                                           std::shared_ptr<json::JSONOBJECT>& root,
                                           std::string& why) {
    root = document ? document->VALASOBJECT() : nullptr;
    if (!root) {
        why = "the reply is not an object";
        return nullptr;
    }
    const json::NodeRef list = root->GETJSONVALUE("salord");
    std::shared_ptr<json::JSONARRAY> orders = list ? list->VALASARRAY() : nullptr;
    if (!orders) why = "the reply holds no \"salord\" list";
    return orders;
}

std::string orderName(uint32_t position, const SalesOrder& order) {
    return order.serverId != 0 ? "SO ID " + std::to_string(order.serverId)
                               : "SO at position " + std::to_string(position);
}

// Records earlier cycles left unfinished are taken out before new ones are written.
void takeOutLeftoversReported(http::WindowLink& window) {
    try {
        if (const uint32_t taken = takeOutLeftovers(); taken > 0)
            window.ADDINFO(kInfo, "Unfinished records taken out: " + std::to_string(taken), false);
    } catch (const rt::RuntimeError& e) {
        window.ADDINFO(
            kError, std::string("Unfinished records could not be taken out: ") + e.what(), false);
    }
}
}  // namespace

void runImportCycle(http::GLOBALVARIABLE& context, http::WindowLink& window) {
    ZV_CALL_LEVEL("WINSTARTING:BUTTONSTARTEX");
    context.DATARESET();
    const std::string& reply = context.GETDOCUMENTFORM(kOrdersPath);
    if (startsWith(reply, "Ok:0")) {
        window.ADDINFO(kInfo, "No new record ...", true);
        return;
    }
    if (!startsWith(reply, "{")) {
        window.ADDINFO(kError, context.GETERRORTEXT(), true);
        return;
    }

    EngineNotices notices(window);
    CycleTables tables(window);
    if (!tables.open(context.CLOKASISTDB)) {
        window.ADDINFO(kError, "Could not open file S_KONTNO.KVX or S_SALORD.KVX or S_SALOEX.KVX !",
                       true);
        return;
    }
    if (!refuseDamagedTables(window)) return;
    if (std::string why = tables.unwritable(); !why.empty()) {
        window.ADDINFO(kError, "Could not write file " + why + " !", true);
        return;
    }
    const uint16_t noWidth =
        workspace().runIn(t::salord::kAlias, [](engine::WorkArea&) { return VOFieldLen("NO"); });
    takeOutLeftoversReported(window);

    // A large reply must not be held three times (the context's text, the parser's copy and the
    // tree): the context gives its text up to the parser, which lets it go once copied, and the
    // parser (with its copy) goes once the tree is built. Nothing reads the reply text later.
    json::NodeRef document;
    {
        json::JSONPARSER parser;
        parser.progress = [&window] { window.processWaitingEvents(); };
        parser.LOADFROMSTRING(std::move(context.CRESULTDOCUMENT));
        if (!parser.CERRMSG.empty()) {
            window.ADDINFO(kError, parser.CERRMSG, true);
            return;
        }
        document = parser.ROOTJSON();
    }
    std::shared_ptr<json::JSONOBJECT> root;
    std::string why;
    std::shared_ptr<json::JSONARRAY> orders = orderList(document, root, why);
    if (!orders) {
        window.ADDINFO(kError, "No SO Record could be read: " + why + " !", true);
        return;
    }
    window.ADDINFO(kInfo, "Get SO Records: " + std::to_string(root->GETDWORD("totalsalord")),
                   false);

    std::vector<rt::Value> taken;
    for (uint32_t i = 1; i <= orders->SIZE(); ++i) {
        window.orderProgress(i, orders->SIZE());
        SalesOrder order;
        std::string refusal;
        std::string halt;
        const json::NodeRef node = orders->GETJSON(i);
        std::shared_ptr<json::JSONOBJECT> object = node ? node->VALASOBJECT() : nullptr;
        if (!object) {
            refusal = "it is not an object";
        } else {
            try {
                readSalesOrder(*object, context.WOWNERID, order, refusal);
            } catch (const rt::RuntimeError& e) {
                refusal = e.what();
            }
        }
        // The order is read out: its part of the tree goes now, so that the tree shrinks as the
        // cycle goes on rather than being freed in one long piece at its end.
        object.reset();
        if (node) node->SETJSONTYPEASNULL();
        if (refusal.empty()) {
            const OrderOutcome outcome = importOrder(order, noWidth);
            if (outcome.imported) {
                taken.push_back(rt::Value::integer(order.serverId));
                continue;
            }
            refusal = outcome.failure;
            halt = outcome.halt;
        }
        window.ADDINFO(kError, orderName(i, order) + " not imported: " + refusal, false);
        if (!halt.empty()) {
            window.ADDINFO(kError, halt, true);
            break;
        }
    }
    // What is left of the tree goes now, with the window's events run after it, rather than at
    // the end with the closing of the tables.
    orders.reset();
    root.reset();
    document.reset();
    window.processWaitingEvents();

    // Nothing is acknowledged that a power cut could still take away.
    if (std::string failed = taken.empty() ? std::string() : tables.flush(); !failed.empty()) {
        window.ADDINFO(kError,
                       "The orders written could not be saved to disk, none is "
                       "acknowledged: " +
                           failed,
                       true);
        return;
    }
    if (!taken.empty()) {
        context.DATARESET();
        context.DATAADDARRAY("IDS", taken);
        context.GETDOCUMENTFORM(kAcknowledgePath);
        window.ADDINFO(kInfo, "Update SO Records: " + std::to_string(taken.size()), false);
    } else {
        window.ADDINFO(kError, "Failed, No SO Record was update !", false);
    }
}

}  // namespace zv::import
