#pragma once
// The importer's side in the tests: our own HTTP context posting to a running order server,
// and our own parser reading what it answers.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "http/global_variable.h"
#include "json/json_object.h"

namespace zv::demo::test {

// A context that posts to `location` ("127.0.0.1:PORT") with this data set and version.
std::unique_ptr<http::GLOBALVARIABLE> importerFor(const std::string& location, uint32_t dataId = 7,
                                                  uint32_t version = 900);

// Asks for orders, as an import cycle does; returns the reply text.
std::string requestOrders(http::GLOBALVARIABLE& importer);
// Acknowledges these ids in field "IDS"; returns the reply text.
std::string acknowledge(http::GLOBALVARIABLE& importer, const std::vector<uint32_t>& ids);

// The reply document's root object; a test failure and null when the text is not one.
std::shared_ptr<json::JSONOBJECT> parseReply(const std::string& text);
// The "ID" of each order in a reply document, in order.
std::vector<uint32_t> replyIds(const json::JSONOBJECT& reply);

}  // namespace zv::demo::test
