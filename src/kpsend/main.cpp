// kpsend: sends source files to the board from a script, a Makefile or a CI job, through the
// same core the terminal window uses, with no windows.
#include "forth/SourceFile.h"
#include "kpsend/ManyBoards.h"
#include "library/LibraryFiles.h"
#include "library/LibraryIndex.h"
#include "library/RememberedLoads.h"
#include "link/ComPort.h"
#include "link/LineSettings.h"
#include "link/PortMap.h"
#include "link/qt/SystemPorts.h"
#include "platform/IniFile.h"
#include "platform/SettingsFolder.h"
#include "platform/WholeFile.h"
#include "platform/qt/QtClock.h"
#include "platform/qt/QtEventPump.h"
#include "platform/qt/QtSerialLink.h"
#include "terminal/MainSettings.h"
#include "terminal/PortControl.h"
#include "terminal/SessionLog.h"
#include "terminal/TermOptions.h"
#include "transfer/BoardWatch.h"
#include "transfer/ConsolePane.h"
#include "transfer/SendCommandLine.h"
#include "transfer/SendContext.h"
#include "transfer/SendState.h"
#include "transfer/SessionDriver.h"
#include "transfer/StoredTransferSettings.h"
#include "transfer/TextFileSend.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QSocketNotifier>
#include <QTime>
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <iostream>
#include <poll.h>
#include <sstream>
#include <unistd.h>
#include <unordered_set>

namespace {

int interruptPipe[2] = {-1, -1};
volatile std::sig_atomic_t signalsSeen = 0;

extern "C" void OnInterrupt(int signal) {
    // Nothing else is safe in a signal handler; the event loop sees the byte. From the second
    // signal on, a third ends the program even when the event loop cannot see the second.
    signalsSeen = signalsSeen + 1;
    if (signalsSeen >= 2) {
        struct sigaction dflt {};
        dflt.sa_handler = SIG_DFL;
        sigaction(SIGINT, &dflt, nullptr);
        sigaction(SIGTERM, &dflt, nullptr);
    }
    const char byte = static_cast<char>(signal);
    ssize_t ignored = write(interruptPipe[1], &byte, 1);
    (void)ignored;
}

// A message written for a box, with the box's CR line breaks, as lines of standard error.
void Warn(const std::string& text, const char* tail = "") {
    std::string lines;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\r') {
            lines += text[i];
        } else if (i + 1 >= text.size() || text[i + 1] != '\n') {
            lines += '\n';
        }
    }
    std::cerr << "kpsend: " << lines << tail << "\n";
}

class ConsoleDialogs : public Dialogs {
public:
    void ShowMessage(const std::string& text) override { Warn(text); }
    bool AskYesNo(const std::string& text) override {
        Warn(text, " (answered No)");
        return false;
    }
};

// The progress line on standard error: file, bar, lines sent / lines, rate.
class ProgressLine {
public:
    ProgressLine(SendProgress& progress, Clock& clock) : progress_(progress), clock_(clock) {
        enabled_ = isatty(STDERR_FILENO) != 0;
    }
    void Start() {
        startMs_ = clock_.NowMs();
        lastDrawMs_ = -1000;
    }
    void Changed() {
        if (!enabled_) return;
        std::int64_t now = clock_.NowMs();
        if (progress_.Running() && now - lastDrawMs_ < 100) return;
        lastDrawMs_ = now;
        if (progress_.Running())
            Draw(now);
        else
            Erase();
    }
    void Erase() {
        if (enabled_ && shown_) std::cerr << "\r\033[K" << std::flush;
        shown_ = false;
    }
    void Redraw() {
        if (enabled_ && progress_.Running()) Draw(clock_.NowMs());
    }

private:
    void Draw(std::int64_t now) {
        constexpr int Width = 30;
        const std::int32_t total = progress_.Total(), sent = progress_.Sent();
        const int filled = total > 0 ? static_cast<int>(static_cast<std::int64_t>(sent) * Width / total) : 0;
        const double seconds = static_cast<double>(now - startMs_) / 1000.0;
        char rate[32];
        std::snprintf(rate, sizeof rate, "%.0f lines/s", seconds > 0 ? sent / seconds : 0.0);
        std::cerr << "\r\033[K" << BaseName(progress_.Path()) << " [" << std::string(filled, '#')
                  << std::string(Width - filled, '.') << "] " << sent << "/" << total << "  " << rate;
        if (progress_.StatusText().starts_with("Fetching")) std::cerr << "  " << progress_.StatusText();
        std::cerr << std::flush;
        shown_ = true;
    }
    SendProgress& progress_;
    Clock& clock_;
    bool enabled_ = false;
    bool shown_ = false;
    std::int64_t startMs_ = 0, lastDrawMs_ = 0;
};

class ConsoleHost : public SendHost {
public:
    ConsoleHost(SendProgress& progress, ProgressLine& line)
        : pane(std::cerr), progress_(progress), line_(line) {
        pane.beforeWrite = [this] { line_.Erase(); };
        pane.afterWrite = [this] { line_.Redraw(); };
    }
    RichPane& Messages() override { return pane; }
    std::string CurrentFileName() const override { return currentFile; }
    bool DebugOn() const override { return debug; }
    void SetLibraryGauge(std::int32_t) override {}
    void FocusTerminal() override {}
    void LibrariesChanged() override {}
    void LineSent(const SendState& send, std::int32_t line) override {
        answering = {send.SendOrigin.file, send.SendOrigin.line + line};
        ProgressLineSent(progress_, send, line);
        line_.Changed();
    }
    void FetchingWord(const std::string& word, std::int32_t depth) override {
        progress_.Fetching(word, depth + 1);
        line_.Changed();
    }

    ConsolePane pane;
    std::string currentFile;
    bool debug = false;
    bool interrupted = false; // Ctrl+C or SIGTERM
    LineOrigin answering;     // the line the board's text is the answer to

private:
    SendProgress& progress_;
    ProgressLine& line_;
};

// The messages of one load of library files, passed on, or kept (`keep`) so that the lines of
// each file loaded or skipped give way to one line: what went wrong is still told.
class QuietLoadHost : public LibraryHost {
public:
    QuietLoadHost(LibraryHost& host, bool keep) : host_(host), keep_(keep), pane_(kept_) {}
    RichPane& Messages() override { return keep_ ? pane_ : host_.Messages(); }
    std::string CurrentFileName() const override { return host_.CurrentFileName(); }
    void SetLibraryGauge(std::int32_t count) override { host_.SetLibraryGauge(count); }
    void LibrariesChanged() override { host_.LibrariesChanged(); }

    // The kept lines that are not a file's own progress.
    std::vector<std::string> Problems() {
        pane_.Flush();
        std::vector<std::string> lines;
        std::istringstream in(kept_.str());
        for (std::string line; std::getline(in, line);)
            if (!line.starts_with("Loading library ") && !line.starts_with("Skipping Library "))
                lines.push_back(line);
        return lines;
    }

private:
    LibraryHost& host_;
    bool keep_;
    std::ostringstream kept_;
    ConsolePane pane_;
};

// Where the library list came from and what it names that is there, said once before it loads;
// `gone` entries are named on lines of their own.
std::string LibraryListText(const std::string& settingsFile, const std::vector<RememberedLoad>& loads,
                            std::size_t gone) {
    const auto folders = std::count_if(loads.begin(), loads.end(), [](const RememberedLoad& l) {
        return l.kind == RememberedLoad::Kind::Folder;
    });
    const auto files = static_cast<std::ptrdiff_t>(loads.size()) - folders;
    auto some = [](std::ptrdiff_t n, const char* one, const char* many) {
        return std::to_string(n) + " " + (n == 1 ? one : many);
    };
    std::string named = files > 0 ? some(files, "file", "files") : std::string();
    if (folders > 0) named += (named.empty() ? "" : " and ") + some(folders, "folder", "folders");
    if (named.empty()) named = gone > 0 ? "nothing that is still there" : "nothing it understood";
    return "the library list of " + FileNameText(settingsFile) + ": " + named +
           " (--no-library-list leaves it out)";
}

int ExitStatusOf(SendOutcome outcome) {
    switch (outcome) {
    case SendOutcome::Sent:
        return SendExit::Sent;
    case SendOutcome::Cancelled:
        return SendExit::Refused;
    case SendOutcome::TimeOut:
    case SendOutcome::PortLost:
        return SendExit::NoAnswer;
    case SendOutcome::WordNotInLibrary:
    case SendOutcome::StackFull:
    case SendOutcome::RefusedAgain:
    case SendOutcome::DirectiveFailed:
    case SendOutcome::FileUnreadable:
    case SendOutcome::Failed:
        break;
    }
    return SendExit::Refused;
}

// File names stay bytes: a name in no valid encoding must still reach the file system as given.
std::string Absolute(const std::string& path) {
    std::error_code ec;
    const std::filesystem::path absolute = std::filesystem::absolute(std::filesystem::path(path), ec);
    return (ec ? std::filesystem::path(path) : absolute).lexically_normal().string();
}

struct Failure {
    int status;
    std::string text;
};

// Opens the port, trying again for up to `seconds` while it is not there; Ctrl+C ends the wait.
void OpenWaiting(SerialLink& serial, Clock& clock, int seconds) {
    const std::int64_t until = clock.NowMs() + std::int64_t{seconds} * 1000;
    bool told = false;
    for (;;) {
        try {
            serial.Open();
            return;
        } catch (const SerialError& e) {
            if (clock.NowMs() >= until) throw Failure{SendExit::Usage, e.what()};
            if (!told)
                std::cerr << "kpsend: waiting up to " << seconds << " s for the port: " << e.what() << "\n";
            told = true;
        }
        pollfd p{interruptPipe[0], POLLIN, 0};
        if (poll(&p, 1, 250) > 0)
            throw Failure{SendExit::Interrupted, "interrupted while waiting for the port"};
    }
}

int Run(const SendCommandLine& cl) {
    std::string folder;
    if (cl.settingsFolder) {
        std::error_code ec;
        if (!std::filesystem::is_directory(*cl.settingsFolder, ec))
            throw Failure{SendExit::Usage, "settings folder " + *cl.settingsFolder + " not found"};
        folder = (std::filesystem::path(*cl.settingsFolder) / "").string();
    } else {
        std::string programFolder =
            QDir(QCoreApplication::applicationDirPath()).absolutePath().toStdString() + "/";
        folder = FindSettingsFolder(programFolder);
    }
    // A settings file that cannot be read leaves its defaults, as in the window, and is named
    // the way the window names it; a missing one is the normal first start and says nothing.
    auto loadIni = [](const std::string& path) {
        std::string problem;
        IniFile ini = IniFile::Load(path, &problem);
        if (!problem.empty()) Warn(problem);
        return ini;
    };
    const std::string mainPath = folder + SettingsFiles::Main;
    const IniFile mainIni = loadIni(mainPath);
    MainSettingsValues mainSettings = ReadMainSettings(mainIni);
    StoredTransferSettings transfer(ReadTransferSettings(loadIni(folder + SettingsFiles::Transfer)));
    if (cl.replyTimeoutMs) transfer.values.ReplyTimeout = std::to_string(*cl.replyTimeoutMs);
    SessionLog log;
    log.SetLimit(ReadTermOptions(mainIni).LogLimit);
    if (cl.logFile) {
        std::string problem;
        if (!log.Open(*cl.logFile, &problem)) throw Failure{SendExit::Usage, problem};
    }
    WordTypeGrid grid;
    WordTypeTable wordTypes;
    const std::string programFolder =
        QDir(QCoreApplication::applicationDirPath()).absolutePath().toStdString() + "/";
    const WordTypesFiles wordTypesFiles =
        FindWordTypesFiles(folder + SettingsFiles::WordTypes, programFolder);
    const WordTypesLoad wordTypesRead = LoadWordTypesWithDefaults(grid, wordTypes, wordTypesFiles);
    if (!wordTypesRead.ok && !wordTypesRead.missing) Warn(wordTypesRead.Message(wordTypesFiles.load));

    // Every file must be there before anything goes to the board.
    std::vector<std::string> files;
    for (const std::string& f : cl.files) {
        SourceRead read = ReadSourceFile(f);
        if (!read.ok) throw Failure{SendExit::Usage, "cannot send " + f + ": " + read.error};
        files.push_back(Absolute(f));
    }
    for (const std::string& f : cl.libraries) {
        SourceRead read = ReadSourceFile(f);
        if (!read.ok) throw Failure{SendExit::Usage, "cannot load library " + f + ": " + read.error};
    }

    QtClock clock;
    QtEventPump pump;
    ConsoleDialogs dialogs;
    QtSerialLink serial(clock, SystemPortList(folder));
    if (cl.port && !cl.port->starts_with("COM")) {
        serial.UseDevice(*cl.port);
    } else {
        std::string name = cl.port ? *cl.port : std::string();
        if (!cl.port) {
            // The window's port, found as the window finds it: by its name or device, since the
            // place it had in the list may now hold another board.
            const TermOptions stored = ReadTermOptions(mainIni);
            const std::vector<ListedPort> listed = PortListEntries(serial.ListPorts());
            const int entry = StoredPortEntry(listed, mainSettings.Port, stored.PortName, stored.PortDevice);
            if (entry > 0)
                name = listed[static_cast<std::size_t>(entry)].name;
            else if (entry == 0)
                name = stored.PortName; // not here now: its open fails naming it, or --wait-port waits
        }
        int number = 0;
        try {
            number = PortNumberOfText(name);
        } catch (const std::exception&) {
        }
        if (number <= 0) throw Failure{SendExit::Usage, "no port: give --port COMn or a device"};
        serial.SetPortNumber(number);
    }
    serial.SetBaudRate(cl.baud ? *cl.baud : BaudOfIndex(mainSettings.Baud).value_or(9600));
    if (mainSettings.DataBits >= 0) serial.SetDataBits(DataBitsOfIndex(mainSettings.DataBits));
    if (mainSettings.StopBits >= 0) serial.SetStopBits(StopBitsOfIndex(mainSettings.StopBits));
    serial.OnNotice([](const std::string& text) { std::cerr << "kpsend: " << text << "\n"; });
    OpenWaiting(serial, clock, cl.waitPortSeconds);
    try {
        serial.SetDtr(mainSettings.DTRLow);
    } catch (const SerialError& e) {
        throw Failure{SendExit::Usage, e.what()};
    }

    SendControl flags;
    ForthValues forth = mainSettings.forth;
    const std::int32_t sidRead = forth.CurrentSid;
    SendState send;
    Library library;
    SendProgress progress;
    ProgressLine line(progress, clock);
    ConsoleHost host(progress, line);
    host.debug = cl.debug;
    std::unique_ptr<TickTimer> timer2 = clock.CreateTimer(1000);
    ComPort com(serial, dialogs, *timer2);
    SessionDriver sends(clock, com);
    // Only for a log: the local time looks at the system's time zone file each time it is asked.
    auto timeOfDay = [] { return static_cast<std::int64_t>(QTime::currentTime().msecsSinceStartOfDay()); };
    BoardWatch watch(cl.expectNo);
    // A log that stops by itself (its size limit, a full disk) is told once; the send goes on.
    const auto logged = [&] {
        if (const std::string why = log.TakeStopReason(); !why.empty()) Warn(why);
    };
    com.sent = [&](const std::string& text) {
        if (log.IsOpen()) log.Sent(text, timeOfDay());
        logged();
        watch.Sent(text);
    };
    // The board's text on standard output as it comes, reading like the terminal: the handshake
    // characters out, every line end one LF.
    char ack = 6, enq = 5;
    try {
        ack = static_cast<char>(transfer.EolChar());
        enq = static_cast<char>(transfer.OnErrorChar());
    } catch (const ConversionError&) {
    }
    std::optional<std::string> boardPrinted; // the first watched text the board printed, and where
    bool afterCr = false;
    com.show = [&](const std::string& text) {
        if (log.IsOpen()) log.Received(text, timeOfDay());
        logged();
        if (!cl.quiet) {
            std::string out;
            for (char c : WithoutHandshake(text, ack, enq)) {
                if (c == '\n' && afterCr) {
                    afterCr = false;
                    continue;
                }
                afterCr = c == '\r';
                out += afterCr ? '\n' : c;
            }
            line.Erase();
            std::cout << out << std::flush;
            line.Redraw();
        }
        if (std::optional<std::string> seen = watch.Feed(text); seen && !boardPrinted) {
            boardPrinted =
                FailureLine(host.answering.file, host.answering.line, "the board printed \"" + *seen + "\"");
            sends.Cancel();
        }
    };
    serial.OnDeviceLost([&sends](const std::string& port, const std::string& error) {
        std::cerr << "kpsend: the connection to " << port << " was lost: " << error << "\n";
        sends.PortClosed();
    });
    SendContext ctx{send, library, com, transfer, forth, wordTypes, flags, clock, host};

    // The next send, here or in the window, must know which SID number the board was told last.
    auto keepSid = [&] {
        if (forth.CurrentSid == sidRead) return true;
        try {
            IniFile ini = IniFile::LoadForUpdate(mainPath);
            ini.WriteInteger("SID", "default", forth.CurrentSid);
            ini.Save(mainPath);
            return true;
        } catch (const std::exception& e) {
            std::cerr << "kpsend: Cant update settings " << mainPath << ": " << e.what() << "\n";
            return false;
        }
    };

    // The first signal ends the send as Cancel does; a second ends the program at once.
    bool& interrupted = host.interrupted;
    int signalStatus = 0;
    QSocketNotifier notifier(interruptPipe[0], QSocketNotifier::Read);
    QObject::connect(&notifier, &QSocketNotifier::activated, [&] {
        char byte = 0;
        if (read(interruptPipe[0], &byte, 1) != 1) return;
        if (interrupted) {
            host.pane.Flush();
            keepSid();
            std::cout.flush();
            std::cerr.flush();
            serial.CloseWithoutWaiting();
            std::_Exit(SendExit::Interrupted + byte);
        }
        interrupted = true;
        signalStatus = SendExit::Interrupted + byte;
        sends.Cancel();
    });

    int status = SendExit::Sent;
    bool listLoaded = false;
    // The library the window keeps, as the window loads it at its start: what is gone or cannot
    // be read is named and passed over, since the command line did not ask for it.
    if (!cl.simple && !cl.noLibraryList) {
        std::vector<std::string> passedOver;
        const std::vector<RememberedLoad> listed = ReadRememberedLoads(mainIni, &passedOver);
        // Counted as the window loads them: a file written twice once, one that is gone not.
        const auto [loads, gone] = PresentLoads(listed, folder);
        if (!listed.empty() || !passedOver.empty()) Warn(LibraryListText(mainPath, loads, gone.size()));
        for (const RememberedLoad& load : gone)
            Warn("library gone, passed over: " + FileNameText(RememberedPlace(load, folder)));
        listLoaded = !loads.empty();
        std::unordered_set<std::string> named; // a file a remembered folder holds too loads once
        const LibraryLoad at = ctx;
        IndexFullOnce boxes(at.dialogs); // a full index told once, not at each further file
        const auto unreadable = [](const std::string& path, const std::string& reason) {
            Warn("library file unreadable, skipped: " + FileNameText(path) + ": " + reason);
        };
        for (const RememberedLoad& load : loads) {
            // A folder of a hundred files would tell of each: one line says what it gave.
            const bool summed = load.kind == RememberedLoad::Kind::Folder && !cl.verbose;
            QuietLoadHost quiet(host, summed);
            const LibraryLoad one{library, wordTypes,  quiet, at.stopRequested, boxes, at.endLoad,
                                  {},      unreadable, false};
            host.currentFile.clear();
            const std::size_t filesBefore = library.LoadedLibraries.size();
            for (const std::string& path : RememberedFiles(one, load, folder, &named))
                LoadLibraryPath(one, path, 0);
            // The pane ends a line when the next begins: the last one is out before our own lines.
            host.pane.Flush();
            if (!summed) continue;
            for (const std::string& problem : quiet.Problems())
                Warn(problem);
            Warn("library folder " + FileNameText(RememberedPlace(load, folder)) + ": " +
                 std::to_string(library.LoadedLibraries.size() - filesBefore) + " files loaded");
        }
        for (const std::string& entry : passedOver)
            Warn("library setting not understood, passed over: " + entry);
    }
    LibraryLoad each = ctx;
    each.settleEach = false;
    for (const std::string& lib : cl.libraries) {
        host.currentFile = Absolute(lib);
        LoadLibraryFile(each, "\"" + host.currentFile + "\"");
    }
    SettleLibrary(ctx);
    // Counted once the library has been read again: a folder's own count would miss what that adds.
    if (listLoaded)
        Warn("the library: " + std::to_string(library.LoadedLibraries.size()) + " files, " +
             std::to_string(library.IndexCount()) + " entries in the index");
    if (send.FailedDirective) { // a library that did not fit
        std::cerr << "kpsend: " << send.FailedDirective->reason << "\n";
        files.clear();
        status = SendExit::Refused;
    }
    for (const std::string& file : files) {
        host.currentFile = file;
        line.Start();
        std::optional<SendResult> result;
        if (interrupted) break;
        SendEnvironment env{library, com, transfer, forth, wordTypes, clock, host, file};
        const bool simple = cl.simple;
        QEventLoop loop;
        sends.Run(std::make_unique<SendSession>(
                      env,
                      [&](SendContext& c, SessionCore& io) {
                          return SendTextFile(c, io, simple, progress,
                                              {[&] { host.pane.Clear(); }, [&] { line.Changed(); }});
                      },
                      !simple),
                  [&](const std::optional<SendResult>& r) {
                      result = r;
                      loop.quit();
                  });
        if (sends.Running()) loop.exec();
        host.pane.Flush();
        if (!result) {
            status = SendExit::NoAnswer;
            break;
        }
        if (boardPrinted) {
            std::cerr << *boardPrinted << "\n";
            status = interrupted ? signalStatus : SendExit::Refused;
            break;
        }
        if (std::optional<std::string> where = WhereItFailed(*result)) std::cerr << *where << "\n";
        status = interrupted ? signalStatus : ExitStatusOf(result->outcome);
        if (status != SendExit::Sent) break;
    }
    host.pane.Flush();

    if (!keepSid() && status == SendExit::Sent) status = SendExit::Usage;
    serial.Close(); // the last writes may still sit in the port's queue
    return status;
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName("kpsend");
    std::vector<std::string> args(argv + 1, argv + argc);
    SendCommandLine cl;
    try {
        cl = ParseSendCommandLine(args);
    } catch (const UsageError& e) {
        std::cerr << "kpsend: " << e.what() << "\nTry 'kpsend --help'.\n";
        return SendExit::Usage;
    }
    if (cl.help) {
        std::cout << SendUsageText();
        return SendExit::Sent;
    }
    if (cl.version) {
        std::cout << "kpsend " KELPO_VERSION "\n";
        return SendExit::Sent;
    }

    if (pipe(interruptPipe) != 0) return SendExit::Usage;
    struct sigaction sa {};
    sa.sa_handler = OnInterrupt;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
    // A reader that goes away (`| head`) must not end the send: output just stops.
    signal(SIGPIPE, SIG_IGN);

    if (cl.ports.size() > 1) {
        for (int fd : interruptPipe)
            fcntl(fd, F_SETFD, FD_CLOEXEC);
        const int jobs = cl.jobs.value_or(static_cast<int>(cl.ports.size()));
        return SendToEachBoard(QCoreApplication::applicationFilePath().toStdString(), args, cl.ports, jobs,
                               interruptPipe[0]);
    }
    try {
        return Run(cl);
    } catch (const Failure& f) {
        std::cerr << "kpsend: " << f.text << "\n";
        return f.status;
    } catch (const std::exception& e) {
        std::cerr << "kpsend: " << e.what() << "\n";
        return SendExit::Usage;
    }
}
