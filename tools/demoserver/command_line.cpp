/*
 * Turns the server's argument list into a CommandLine and throws UsageError, with a readable
 * reason, at the first fault. Each numeric option is checked against its own range and the date
 * against the YYYY-MM-DD shape. parseCommandLine walks the arguments once and takes the next
 * argument as the value of any option that needs one. After the walk it checks the rules that
 * involve two options together. usageText gives the help text that is shown with such errors or on
 * --help.
 */
#include "command_line.h"

#include <charconv>
#include <limits>

namespace zv::demo {

namespace {

// Accepts only text that from_chars reads completely and that lies within low to high. Empty text,
// a leading plus or minus, trailing characters and an out-of-range value all give the same
// message. For example, "70000" for a uint16_t fails with result_out_of_range instead of wrapping.
template <class Number>
Number number(const std::string& option, const std::string& text, Number low, Number high) {
    Number value{};
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (text.empty() || ec != std::errc() || ptr != end || value < low || value > high)
        throw UsageError(option + " wants a whole number from " + std::to_string(low) + " to " +
                         std::to_string(high) + ", not \"" + text + "\"");
    return value;
}

// The fields are read only when the text has ten characters and dashes at positions 4 and 7;
// otherwise y, m and d stay zero. Values that fromYmd rejects, such as month 13, come back as an
// empty date and raise the same UsageError as a wrong shape.
rt::Date isoDate(const std::string& text) {
    int y = 0, m = 0, d = 0;
    const bool shaped = text.size() == 10 && text[4] == '-' && text[7] == '-';
    if (shaped) {
        std::from_chars(text.data(), text.data() + 4, y);
        std::from_chars(text.data() + 5, text.data() + 7, m);
        std::from_chars(text.data() + 8, text.data() + 10, d);
    }
    const rt::Date date = rt::Date::fromYmd(y, m, d);
    if (!shaped || date.empty()) throw UsageError("--date wants YYYY-MM-DD, not \"" + text + "\"");
    return date;
}

}  // namespace

CommandLine parseCommandLine(std::span<const std::string> args) {
    constexpr uint32_t kMaxU32 = std::numeric_limits<uint32_t>::max();
    CommandLine c;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& option = args[i];
        // Moves i past the value it returns, so the loop resumes after that value. An option that
        // is the last argument has no value and throws.
        auto value = [&]() -> const std::string& {
            if (i + 1 >= args.size()) throw UsageError(option + " wants a value");
            return args[++i];
        };
        if (option == "--port")
            c.port = number<uint16_t>(option, value(), 0, 65535);
        else if (option == "--orders")
            c.ordersFile = value();
        else if (option == "--generate")
            c.generate = number<uint32_t>(option, value(), 0, 1000000);
        else if (option == "--redeliver")
            c.redeliver = true;
        else if (option == "--seed")
            c.seed = number<uint64_t>(option, value(), 0, std::numeric_limits<uint64_t>::max());
        else if (option == "--data-id")
            c.dataId = number<uint32_t>(option, value(), 0, kMaxU32);
        else if (option == "--batch")
            c.batch = number<size_t>(option, value(), 0, 1000000);
        else if (option == "--first-id")
            c.firstId = number<uint32_t>(option, value(), 1, kMaxU32);
        else if (option == "--date")
            c.firstDay = isoDate(value());
        else if (option == "--help" || option == "-h")
            c.help = true;
        else
            throw UsageError("unknown option \"" + option + "\"");
    }
    // Only one source of orders may be named. An empty ordersFile counts as --orders being absent.
    if (!c.ordersFile.empty() && c.generate)
        throw UsageError("--orders and --generate exclude each other");
    // Generated ids run from firstId to firstId + count - 1, and the sum is done in 64 bits so it
    // cannot wrap. For example, first id 4294967290 with 10 orders would end past 4294967295 and
    // is refused. firstId is at least 1, so with --generate 0 the minus one cannot underflow.
    if (c.generate && uint64_t(c.firstId) + *c.generate - 1 > kMaxU32)
        throw UsageError("--first-id leaves no room for " + std::to_string(*c.generate) +
                         " orders");
    return c;
}

// The seed and first-id defaults shown here match the initialisers in CommandLine.
std::string usageText() {
    return "usage: zvdemoserver [--port N] [--orders FILE.json | --generate N] [--redeliver]\n"
           "                    [--seed S] [--data-id N] [--batch N] [--first-id N]\n"
           "                    [--date YYYY-MM-DD]\n"
           "\n"
           "Serves sales orders to the importer on 127.0.0.1 and prints\n"
           "\"listening on 127.0.0.1:PORT\" as its first line; one line per request follows.\n"
           "\n"
           "  --port N        port to listen on (default: any free port)\n"
           "  --orders FILE   queue the orders of FILE: an array of order objects, or a reply\n"
           "                  document with \"salord\"\n"
           "  --generate N    queue N generated orders with 1 to 8 lines each\n"
           "  --seed S        seed of the generated orders (default 1)\n"
           "  --first-id N    server id of the first generated order (default 60001)\n"
           "  --date DAY      day of the first generated order (default today)\n"
           "  --redeliver     keep acknowledged orders and deliver them again\n"
           "  --batch N       at most N orders per reply (default: all pending)\n"
           "  --data-id N     refuse requests whose DATAID is not N\n"
           "\n"
           "Stops on SIGINT or SIGTERM.\n";
}

}  // namespace zv::demo
