/*
 * Turns command-line arguments into BoardOptions in one pass from left to right, and holds the
 * usage text. Each argument is split into a name and, for the --name=value form, an inline value;
 * two small lambdas then fetch the value or refuse one. Numbers go through ParseCount for their
 * range check. Bad input throws std::invalid_argument with a message fit to show the user, and an
 * option given twice keeps its last value.
 */
#include "Options.h"

#include <charconv>
#include <limits>
#include <stdexcept>

namespace {

// The result is between 0 and `max`, so callers that pass a `max` within int can narrow it without
// loss.
long ParseCount(const std::string& option, const std::string& text, long max) {
    long value = 0;
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    // from_chars stops at the first character that does not fit, so the whole text was a number
    // only if ptr reached the end: "12x" stops at the x and is refused. It takes no leading blank
    // or plus sign, and reports a number too big for long through ec. "-1" does parse, and falls
    // to the sign check.
    if (text.empty() || ec != std::errc() || ptr != end || value < 0 || value > max)
        throw std::invalid_argument(option + " wants a whole number from 0 to " + std::to_string(max) +
                                    ", not '" + text + "'");
    return value;
}

} // namespace

BoardOptions ParseOptions(const std::vector<std::string>& args) {
    // Options that are not given keep the defaults of BoardOptions. The loop starts at index 0, so
    // `args` must not include the program's name.
    BoardOptions options;
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string name = args[i];
        std::optional<std::string> inlineValue;
        // Splits at the first '=' only: --record=a=b gives the name --record and the value a=b.
        // Arguments without the two dashes are left whole, so -h=1 ends as an unknown argument.
        if (auto eq = name.find('='); name.rfind("--", 0) == 0 && eq != std::string::npos) {
            inlineValue = name.substr(eq + 1);
            name.resize(eq);
        }
        // Without an inline value this takes the next argument and moves `i` past it, so a branch
        // must call it just once. The next argument is taken whatever it looks like: --record
        // --help records to a file called --help.
        auto value = [&]() -> std::string {
            if (inlineValue) return *inlineValue;
            if (i + 1 >= args.size()) throw std::invalid_argument(name + " needs a value");
            return args[++i];
        };
        // Refuses forms such as --help=1, where the value would otherwise be ignored silently.
        auto noValue = [&] {
            if (inlineValue) throw std::invalid_argument(name + " takes no value");
        };

        if (name == "--delay") {
            // The limit is one hour in milliseconds, which fits an int.
            options.delayMs = static_cast<int>(ParseCount(name, value(), 3'600'000));
        } else if (name == "--silent-after") {
            // With the type's own maximum as the limit, only negative numbers and those that
            // overflow long are out of range.
            options.silentAfter = ParseCount(name, value(), std::numeric_limits<long>::max());
        } else if (name == "--record") {
            options.recordPath = value();
            // Catches --record= and an empty argument, both of which value() lets through.
            if (options.recordPath.empty()) throw std::invalid_argument("--record needs a file name");
        } else if (name == "--gforth") {
            options.gforth = value();
        } else if (name == "--listen") {
            // 0 is a valid value here, asking for a free port, and must not be read as "no port
            // given".
            options.listenPort = static_cast<int>(ParseCount(name, value(), 65535));
        } else if (name == "--reset-on-dtr") {
            noValue();
            options.resetOnDtr = true;
        } else if (name == "--no-stdin") {
            noValue();
            options.watchStdin = false;
        } else if (name == "--help" || name == "-h") {
            noValue();
            // Parsing goes on after this, so a bad argument later in the line still throws even
            // when help was asked for.
            options.help = true;
        } else if (name == "--version") {
            noValue();
            options.version = true;
        } else {
            // Quotes the argument as typed, since `name` has lost everything from the '=' on.
            throw std::invalid_argument("unknown argument '" + args[i] + "'");
        }
    }
    return options;
}

std::string UsageText() {
    // The pieces are joined into one string by the compiler. Option names, limits and defaults are
    // written out by hand, so a change in ParseOptions or in the board's behaviour has to be
    // repeated here.
    return "Usage: kpboard [options]\n"
           "A simulated board: a Forth (gforth) behind a pseudo-terminal. The first line printed is the\n"
           "terminal's device path; open it as the serial port.\n"
           "\n"
           "Each line (ended by CR, LF or CR LF) is echoed as it arrives, interpreted, and answered on\n"
           "the same line: the line without its end, a blank, what it printed, then ACK (6), or for a\n"
           "line the Forth refused its error text, a blank, the failing word and ENQ (5); then CR LF:\n"
           "  7 sq .   ->  7 sq . 49 <ACK><CR><LF>\n"
           "  foo      ->  foo Undefined word foo<ENQ><CR><LF>\n"
           "Lines beginning with // are comments, and LOADF, LOADB, LOADH and ;ss are accepted, all\n"
           "without the Forth. A line of a lone ACK (the host's acknowledge line) gets no answer.\n"
           "ACK and ENQ received are never echoed. SID is a variable, so \"3 SID !\" works.\n"
           "key, key? and accept in a running line read the host's next bytes (key without echo).\n"
           "A ^C (3) interrupts the running line as it arrives, as a board's Forth does: the line\n"
           "is answered with \"User interrupt\" and ENQ. At the prompt a ^C drops what was typed\n"
           "of the line. A ^C is never echoed, nor put in a line or given to key.\n"
           "\n"
           "Buffers block, they never drop: the board holds at most 64 KiB from the host and 64 KiB\n"
           "for it. Past that it stops reading, so the host's writes wait in the terminal and a Forth\n"
           "that prints faster than the host reads waits for it.\n"
           "\n"
           "This is a test tool: whoever can open the terminal runs a full gforth, its SYSTEM and\n"
           "file words included, with the rights of the user who started the board. The terminal\n"
           "is made readable and writable by its owner only (and so by root).\n"
           "\n"
           "Options:\n"
           "  --delay MS          wait MS milliseconds before interpreting each line\n"
           "  --silent-after N    answer N lines, then read and discard everything (no echo, no reply)\n"
           "  --record FILE       append every byte received from the host to FILE as it arrives\n"
           "  --gforth PATH       the Forth to run (default: gforth, looked up on PATH)\n"
           "  --listen PORT       serve the board on 127.0.0.1:PORT as well, as ser2net's RFC 2217\n"
           "                      port does (0: a free port); the second line printed is its URL.\n"
           "                      A newer connection takes the board from an older one. Only\n"
           "                      connections of the user who started the board are taken. Use\n"
           "                      it or the terminal, not both at once\n"
           "  --reset-on-dtr      on the network port, DTR asserted resets the board, as on boards\n"
           "                      whose reset line hangs on DTR: the Forth starts afresh and the\n"
           "                      board says \"kpboard VERSION\". A BREAK interrupts as a ^C does\n"
           "  --no-stdin          keep running when standard input ends; without it the board ends at\n"
           "                      the end of a pipe or terminal on standard input\n"
           "  --help              show this text\n"
           "  --version           show the version\n"
           "\n"
           "The board ends cleanly on SIGTERM, SIGINT or SIGHUP.\n";
}
