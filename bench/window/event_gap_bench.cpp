// event_gap_bench [--orders N]: one import cycle of N generated orders (default 47,662, the
// order count of a 50 MB reply from a real shop; the demo shop's orders make about 90 MB) from
// the demo shop (a process of its own) into the demo database, started by the main
// window's Start on the scripted GUI. Every time the window lets waiting events run is taken
// from the GUI seam; the bench prints the longest gap between two of them, overall and for each
// part of the cycle (request and parse, the order loop, the acknowledgement), and how many gaps
// were longer than 50 and 100 ms. Goal: no gap over 100 ms.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#include "bench_run.h"
#include "demo_database.h"
#include "fake_gui.h"
#include "http/global_variable.h"
#include "shop_process.h"
#include "ui/settings_table.h"
#include "ui/win_starting.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

struct Phase {
    double longestMs = 0;
    int pumps = 0;
};

// The part of the cycle the tray tip tells of.
std::string phaseOf(const std::string& tip) {
    if (tip.find("Importing ...") != std::string::npos) return "1 request and parse";
    if (tip.find("Importing ") != std::string::npos) return "2 order loop";
    return "3 acknowledgement and after";
}

}  // namespace

int main(int argc, char** argv) {
    const uint32_t orders = zv::bench::ordersArgument(argc, argv);
    const std::string folder = zv::bench::scratchFolder("zvgap");
    zv::bench::ShopProcess shop(orders);
    zv::tools::makeDemoDatabase(folder, {.kvSo = "http://" + shop.location()});
    zv::ui::setSettingsFolder(folder);

    zv::http::GLOBALVARIABLE context;
    zv::http::GLOBALVARIABLE::setInstance(&context);
    zv::ui::testing::FakeGui gui;
    zv::ui::WINSTARTING window(gui, context, [](const std::string&) {});

    std::map<std::string, Phase> phases;
    // The longest gaps, with the tip before and after them (where in the cycle they fell).
    std::multimap<double, std::string> worst;
    std::string lastTip;
    Clock::time_point last = Clock::now();
    double longest = 0;
    int over50 = 0, over100 = 0, pumps = 0;
    gui.onEveryPump = [&] {
        const Clock::time_point now = Clock::now();
        const double gap = std::chrono::duration<double, std::milli>(now - last).count();
        last = now;
        ++pumps;
        const std::string tip = gui.trayIcons[zv::ui::kTrayIconId].second;
        Phase& phase = phases[phaseOf(tip)];
        worst.emplace(gap, lastTip.substr(lastTip.find('\n') + 1) + " -> " +
                               tip.substr(tip.find('\n') + 1));
        if (worst.size() > 5) worst.erase(worst.begin());
        lastTip = tip;
        ++phase.pumps;
        phase.longestMs = std::max(phase.longestMs, gap);
        longest = std::max(longest, gap);
        over50 += gap > 50;
        over100 += gap > 100;
    };

    gui.setText(zv::ui::ctl::LOKASISTDB, folder);
    gui.setText(zv::ui::ctl::IMPORTSETIAP, "5");
    const Clock::time_point start = Clock::now();
    last = start;
    window.buttonClicked(zv::ui::ctl::BUTTONSTART);
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    window.buttonClicked(zv::ui::ctl::BUTTONSTOP);

    std::printf("orders %u, last line: %s\n", orders,
                gui.rows.empty() ? "" : gui.rows.back().cells.at(1).c_str());
    std::printf("cycle %.1f s, %d pumps, longest gap %.1f ms, gaps > 50 ms: %d, > 100 ms: %d\n",
                seconds, pumps, longest, over50, over100);
    for (const auto& [name, phase] : phases)
        std::printf("  %-28s %7d pumps, longest gap %8.1f ms\n", name.c_str(), phase.pumps,
                    phase.longestMs);
    std::printf("longest gaps (tray tip before -> after):\n");
    for (auto it = worst.rbegin(); it != worst.rend(); ++it)
        std::printf("  %8.1f ms  %s\n", it->first, it->second.c_str());
    window.buttonClicked(zv::ui::ctl::BUTTONSTOP);
    zv::ui::setSettingsFolder("");
    zv::http::GLOBALVARIABLE::setInstance(nullptr);
    std::error_code ec;
    fs::remove_all(folder, ec);
    return longest <= 100 ? 0 : 1;
}
