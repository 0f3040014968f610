/*
 * Turns the arguments into a SendCommandLine in one pass from left to right, throwing UsageError
 * at the first one that does not fit. An argument is a file, the end of the options, or an option
 * whose value follows an equals sign or stands in the next argument. Checks that involve several
 * options wait until the pass is over, since options may come in any order. The usage text is
 * written by hand beside the parser, so a changed option has to be changed in both.
 */
#include "transfer/SendCommandLine.h"

#include "platform/IniFile.h"
#include "transfer/TransferSettings.h"

#include <algorithm>

SendCommandLine ParseSendCommandLine(const std::vector<std::string>& args) {
    SendCommandLine cl;
    bool optionsDone = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string arg = args[i];
        // An empty argument and a lone "-" count as files, and files may stand between options.
        // After "--" even "--port" is a file name.
        if (optionsDone || arg.empty() || arg[0] != '-' || arg == "-") {
            cl.files.push_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsDone = true;
            continue;
        }
        std::optional<std::string> inlineValue;
        // Only the long form is split, at its first equals sign: "--log=a=b" becomes "--log" with
        // the value "a=b", while "-h=1" stays whole and ends as an unknown option. Cutting arg
        // leaves the bare name for the comparisons and messages below.
        if (std::size_t eq = arg.find('='); arg.starts_with("--") && eq != std::string::npos) {
            inlineValue = arg.substr(eq + 1);
            arg.resize(eq);
        }
        // Taking the next argument advances the loop's own index, so it is not read again as a
        // file. Call this once per option, since a second call could consume one more argument.
        // The next argument is taken whatever it looks like: "--log --quiet" names a log file
        // "--quiet".
        auto value = [&]() -> std::string {
            if (inlineValue) return *inlineValue;
            if (i + 1 >= args.size()) throw UsageError("option " + arg + " needs a value");
            return args[++i];
        };
        // Without the check "--quiet=no" would switch the option on.
        auto flag = [&](bool& target) {
            if (inlineValue) throw UsageError("option " + arg + " takes no value");
            target = true;
        };
        if (arg == "--port") {
            std::string port = value();
            if (port.empty()) throw UsageError("--port needs a port name");
            // The comparison is by exact text, so "COM3" and "com3" pass as two ports.
            if (std::find(cl.ports.begin(), cl.ports.end(), port) != cl.ports.end())
                throw UsageError("--port " + port + " is given twice");
            cl.ports.push_back(port);
            // The first port stands in both fields; later ones go to ports alone.
            if (!cl.port) cl.port = port;
        } else if (arg == "--jobs") {
            std::string text = value();
            std::optional<std::int32_t> n = IniFile::ParseInteger(text);
            // The test for a missing number comes first because *n may not be read when the text
            // gave none.
            if (!n || *n <= 0) throw UsageError("--jobs needs a positive whole number, not \"" + text + "\"");
            cl.jobs = *n;
        } else if (arg == "--baud") {
            std::string text = value();
            std::optional<std::int32_t> n = IniFile::ParseInteger(text);
            if (!n || *n <= 0) throw UsageError("--baud needs a positive whole number, not \"" + text + "\"");
            cl.baud = *n;
        } else if (arg == "--wait-port") {
            std::string text = value();
            std::optional<std::int32_t> n = IniFile::ParseInteger(text);
            // Zero is accepted here, unlike for --jobs and --baud, and equals the field's default.
            // The upper limit is one day.
            if (!n || *n < 0 || *n > 86400)
                throw UsageError("--wait-port needs a number of seconds from 0 to 86400, not \"" + text +
                                 "\"");
            cl.waitPortSeconds = *n;
        } else if (arg == "--timeout") {
            std::string text = value();
            std::optional<std::int32_t> n = IniFile::ParseInteger(text);
            // Both limits are themselves accepted. The message takes them from the constants and
            // follows a change to them; the range in the usage text is typed in and does not.
            if (!n || *n < ReplyTimeoutMin || *n > ReplyTimeoutMax)
                throw UsageError("--timeout needs milliseconds from " + std::to_string(ReplyTimeoutMin) +
                                 " to " + std::to_string(ReplyTimeoutMax) + ", not \"" + text + "\"");
            cl.replyTimeoutMs = *n;
        } else if (arg == "--log") {
            cl.logFile = value();
            // "--log=" arrives here as an empty value, which counts as given. A repeated --log
            // replaces the earlier name.
            if (cl.logFile->empty()) throw UsageError("--log needs a file name");
        } else if (arg == "--expect-no") {
            cl.expectNo.push_back(value());
            // The text is already stored when it is checked, but the throw discards the whole
            // result.
            if (cl.expectNo.back().empty()) throw UsageError("--expect-no needs a text");
        } else if (arg == "--quiet") {
            flag(cl.quiet);
        } else if (arg == "--lib") {
            cl.libraries.push_back(value());
        } else if (arg == "--no-library-list") {
            flag(cl.noLibraryList);
        } else if (arg == "--settings") {
            cl.settingsFolder = value();
        } else if (arg == "--simple") {
            flag(cl.simple);
        } else if (arg == "--debug") {
            flag(cl.debug);
        } else if (arg == "--verbose") {
            flag(cl.verbose);
        } else if (arg == "--help" || arg == "-h") {
            // The pass goes on after this, so "--help --bogus" still throws for the unknown
            // option.
            flag(cl.help);
        } else if (arg == "--version") {
            flag(cl.version);
        } else {
            throw UsageError("unknown option " + arg);
        }
    }
    // --help and --version lift only the need for a file; the check after this one applies with
    // them too.
    if (!cl.help && !cl.version && cl.files.empty()) throw UsageError("no file to send");
    // Standing after the loop, this catches the pair whichever of the two options came first.
    if (cl.simple && !cl.libraries.empty()) throw UsageError("--lib has no effect with --simple");
    return cl;
}

std::string SendUsageText() {
    // The raw string keeps line breaks and quotes as typed, and ends at the first closing
    // parenthesis directly followed by a quote, so the text itself must not contain that pair.
    return R"(Usage: kpsend [OPTION]... FILE...
Sends source files to the board line by line, as the terminal window's Send Text File does:
the automation command first, then each line with the reply handshake; a word the board does
not know is fetched from the library and sent first. Files go in the order given.

Options:
  --port COMn|DEVICE|URL
                      the port: a number of the port list, a device such as /dev/ttyUSB0,
                      or a port on another machine: rfc2217://HOST:PORT (telnet with the
                      line settings, as ser2net's telnet(rfc2217) serves it) or
                      socket://HOST:PORT (the bytes alone)
                      Given more than once, the files go to every board, each board
                      its own run at the same time; each line of output starts with
                      its port in brackets ([COM3] ...), and the exit status is the
                      worst of all (0 only when every board got every file)
  --jobs N            with several ports: at most N boards at once
  --wait-port SECONDS wait up to this long for a port that is not there yet (a board
                      still booting, a server still starting) before giving up
  --baud N            the baud rate
  --simple            simple mode: wait only for the end-of-line character, no library
  --lib FILE          load a library file before the first file (as "Add single file");
                      may be given more than once
  --no-library-list   leave out the library files and folders the terminal program's
                      library list keeps (KelpoTED.ini [Library]); they are loaded first
                      otherwise, in engine mode, and standard error names the list once,
                      with one line for each folder (a relative entry is read beside
                      KelpoTED.ini)
  --verbose           name every file of a remembered folder as it loads
  --settings DIR      the folder of KelpoTED.ini, KelpoTerm.ini and KPwordTypes.txt
                      (default: the terminal program's own settings folder)
  --debug             the per-line trace
  --timeout MS        how long the board may take to answer a line (100 to 600000 ms;
                      default: the transfer settings' reply time-out, 1000 ms)
  --quiet             leave the board's text out of standard output
  --log FILE          append the session's transcript to FILE, as the window's session
                      log writes it: each line with its time, > sent, < received
  --expect-no TEXT    fail the run (exit status 1) when the board prints TEXT, naming
                      the line it answered; may be given more than once
  --help              this text
  --version           the version of kpsend

The options override the settings files, which give the port, baud rate, data and stop
bits, SID values and definer words (KelpoTED.ini), the transfer settings (KelpoTerm.ini) and
the word types (KPwordTypes.txt). Only the [SID] default entry of KelpoTED.ini is written
back, with the SID number the board was told last.

A settings file that cannot be read (a folder, a FIFO, a file over 16 MB, word types that do
not parse) is named on standard error and the run goes on with that file's defaults.

What the board says goes to standard output as it arrives, without the handshake
characters and with the echo of every line sent, so that it reads like the terminal. The
program's own messages (the message pane's text, one message per line) go to standard
error; when standard error is a terminal it also shows a progress line (file, lines sent /
lines, rate).

Exit status:
  0    every file was sent to its end
  1    the board refused a line (also again after its word's definition was sent), a word is
       in no library, a directive failed, a file could not be read when its turn came
       ("FILE:LINE: reason" or "FILE: reason" on stderr), or the board printed a text given
       with --expect-no ("FILE:LINE: the board printed "TEXT"")
  2    the board stopped answering, or the port was lost ("FILE:LINE: reason" on stderr)
  3    bad usage, unreadable settings or file, or the port could not be opened
  130  interrupted by Ctrl+C, 143 by SIGTERM: the run ended as Cancel ends it (the loading
       end string went out); a second signal ends it at once. The SID number told last is
       kept in either case.
)";
}
