/*
 * Words the error-detail parts that all transports share; durationText picks the unit for a limit.
 */
#include "http/error_detail_text.h"

namespace zv::http {

namespace {
std::string durationText(std::chrono::milliseconds limit) {
    // Whole seconds print as seconds: 30000 ms gives "30 seconds", while 1500 ms gives "1500
    // milliseconds".
    if (limit.count() % 1000 == 0) return std::to_string(limit.count() / 1000) + " seconds";
    return std::to_string(limit.count()) + " milliseconds";
}
}  // namespace

std::string errorDetail(long number, const std::string& text) {
    return std::to_string(number) + " : " + text;
}

std::string idleLimitText(std::chrono::milliseconds limit) {
    return "No data sent or received for " + durationText(limit) + "; transfer abandoned";
}

std::string totalLimitText(std::chrono::milliseconds limit) {
    return "Transfer not finished within " + durationText(limit) + "; transfer abandoned";
}

}  // namespace zv::http
