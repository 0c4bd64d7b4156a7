#include "server_client.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "json/json_array.h"
#include "json/json_parser.h"
#include "order_server.h"
#include "runtime/settings.h"

namespace zv::demo::test {

std::unique_ptr<http::GLOBALVARIABLE> importerFor(const std::string& location, uint32_t dataId,
                                                  uint32_t version) {
    // Once per process, before any importer thread reads them.
    static const bool prepared = [] {
        rt::settings() = rt::Settings::startup();
        // A proxy from the environment must not stand between the importer and the loopback.
        ::setenv("no_proxy", "127.0.0.1,localhost", 1);
        ::setenv("NO_PROXY", "127.0.0.1,localhost", 1);
        return true;
    }();
    (void)prepared;
    auto importer = std::make_unique<http::GLOBALVARIABLE>();
    importer->CLOKASIWEB = location;
    importer->DWDATAID = dataId;
    importer->DWVERSI = version;
    return importer;
}

std::string requestOrders(http::GLOBALVARIABLE& importer) {
    importer.DATARESET();
    return importer.GETDOCUMENTFORM(kOrdersPath);
}

// GCC 12 with the sanitizers takes the move of a Value holding an integer for a read of an
// uninitialised text; the warning is false.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
std::string acknowledge(http::GLOBALVARIABLE& importer, const std::vector<uint32_t>& ids) {
    std::vector<rt::Value> values;
    for (uint32_t id : ids) values.push_back(rt::Value::integer(id));
    importer.DATARESET();
    importer.DATAADDARRAY("IDS", values);
    return importer.GETDOCUMENTFORM(kAcknowledgePath);
}
#pragma GCC diagnostic pop

std::shared_ptr<json::JSONOBJECT> parseReply(const std::string& text) {
    json::JSONPARSER parser;
    if (!parser.LOADFROMSTRING(text)) {
        ADD_FAILURE() << parser.CERRMSG << "\nreply: " << text.substr(0, 200);
        return nullptr;
    }
    auto root = parser.ROOTJSON()->VALASOBJECT();
    if (!root) ADD_FAILURE() << "the reply's root is not an object: " << text.substr(0, 200);
    return root;
}

std::vector<uint32_t> replyIds(const json::JSONOBJECT& reply) {
    std::vector<uint32_t> ids;
    auto salord = reply.GETJSONARRAY("salord");
    if (!salord) {
        ADD_FAILURE() << "the reply has no \"salord\" array";
        return ids;
    }
    for (uint32_t i = 1; i <= salord->SIZE(); ++i)
        ids.push_back(salord->GETJSON(i)->VALASOBJECT()->GETDWORD("ID"));
    return ids;
}

}  // namespace zv::demo::test
