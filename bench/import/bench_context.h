#pragma once
// What every import benchmark sets up before its cycles: a database copy pointed at the
// benchmark's own order server, and the application context over it.
#include <cstdlib>
#include <string>

#include "bench_window.h"
#include "http/global_variable.h"
#include "import/database_checks.h"
#include "import/engine/workspace.h"
#include "runtime/value.h"

namespace zv::bench {

// Stores `web` as the web location (S_KONTRO KV_SO) of the database in `stdb` (ends in "/").
inline void setWebLocation(const std::string& stdb, const std::string& web) {
    engine::Workspace ws;
    engine::WorkArea& kontro = ws.use(stdb + "S_KONTRO.KVX", "", false, false);
    kontro.goTop();
    kontro.fieldPut(kontro.fieldPos("KV_SO"), rt::Value::text(web));
    kontro.commit();
}

// Makes `context` the program's context over the database in `stdb`, with `window` as its main
// window, and runs the database checks of Start; a database that fails them ends the benchmark.
inline void startContext(http::GLOBALVARIABLE& context, BenchWindow& window,
                         const std::string& stdb) {
    http::GLOBALVARIABLE::setInstance(&context);
    context.OWINSTARTING = &window;
    context.CLOKASISTDB = stdb;
    if (!import::checkAccountingDatabase(context, window)) std::exit(1);
}

}  // namespace zv::bench
