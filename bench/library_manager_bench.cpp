// Library manager: the window's refresh over a full index, the word pane of one large initial,
// the word-list question the colouring asks for every word, and the list window's folder load
// in the shown window (the longest stall of the event loop).
//   library_manager_bench [repetitions [dir|start|file]]  (run with QT_QPA_PLATFORM=offscreen or under X)
// With "dir", only the folder load runs (for a profiler); with "start", only the start of the
// program with a remembered folder of 10,000 files; with "file", only Add single file of 15 MB.
#include "BenchSupport.h"
#include "library/ui/ChoicePane.h"
#include "library/ui/LibListWindow.h"
#include "library/ui/LibManWindow.h"
#include "transfer/SendState.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <vector>

namespace {

// count names; `sameInitial` of them begin with Q, the rest spread over letters, digits and
// signs. Types alternate between `types` values.
Library MakeIndex(int count, int sameInitial, int types) {
    std::mt19937 random(1);
    const std::string initials = "ABCDEFGHIJKLMNOPRSTUVWXYZ0123456789+-?!<>=@";
    Library library;
    library.LibraryIndex.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        TLibIndex entry;
        char first = i < sameInitial ? 'Q' : initials[random() % initials.size()];
        entry.Name = first + std::string("WORD") + std::to_string(i);
        entry.WordType = 1 + i % types;
        entry.Line = i;
        library.LibraryIndex.push_back(entry);
        library.LibraryLines.push_back(": " + entry.Name + " 1 ;");
    }
    library.LoadedLibraries.push_back("/bench/lib.fth+1.1.2026 10:00:00");
    return library;
}

// The program started, its library list shown, and the folder chooser answering `folder`.
void ShowListChoosing(Program& program, const std::string& folder) {
    program.Start();
    program.frmLibList->show();
    program.frmLibList->chooseFolder = [folder](const std::string&) -> std::optional<std::string> {
        return folder;
    };
}

// A settings folder as a user's: the word-types file the program ships, so that a folder load
// indexes what it indexes for them.
std::string UserFolder(const QTemporaryDir& home) {
    const std::string folder = QDir(home.path()).absolutePath().toStdString() + "/";
    PrepareProgramFolder(folder);
    return folder;
}

// A figure over a load that indexed nothing, or not every file, measures another path.
bool LoadedAll(const Library& library, std::size_t files, const char* what) {
    if (library.LoadedLibraries.size() == files && library.IndexCount() >= static_cast<std::int32_t>(files))
        return true;
    std::fprintf(stderr, "%s: %zu of %zu files loaded, %d entries indexed: no figure\n", what,
                 library.LoadedLibraries.size(), files, library.IndexCount());
    return false;
}

struct Stats {
    double median = 0, worst = 0;
};

template <class F> Stats Time(int repetitions, F&& f) {
    std::vector<double> ms;
    for (int i = 0; i < repetitions; ++i) {
        QElapsedTimer t;
        t.start();
        f();
        ms.push_back(static_cast<double>(t.nsecsElapsed()) / 1e6);
    }
    std::sort(ms.begin(), ms.end());
    return {ms[ms.size() / 2], ms.back()};
}

void Report(const char* what, Stats s, double goalMs) {
    std::printf("%-58s median %8.2f ms  worst %8.2f ms  (goal %.0f ms)%s\n", what, s.median, s.worst, goalMs,
                s.worst <= goalMs ? "" : "  OVER");
}

// The program started as a user starts it, with a folder of `files` files remembered in its
// library list: how long Start() took (the window shown and the settings applied), the time to
// the first paint, the longest time the event loop did not run from the start until the library
// was loaded, and the whole load. Medians of `rounds`.
bool StartWithRememberedFolder(const std::string& folder, std::size_t files, int rounds) {
    std::vector<double> start, paint, stall, whole;
    std::int32_t words = 0;
    for (int round = 0; round < rounds; ++round) {
        QTemporaryDir home;
        const std::string user = UserFolder(home);
        std::ofstream(user + "KelpoTED.ini", std::ios::binary)
            << "[Library]\r\nCount=1\r\nLoad1=folder " << folder << "/*.fth\r\n";
        BenchProgram running(user, user);
        QElapsedTimer t, sinceBeat;
        qint64 firstPaint = -1, longest = 0;
        struct PaintSeen : QObject {
            QElapsedTimer& since;
            qint64& at;
            PaintSeen(QElapsedTimer& timer, qint64& first) : since(timer), at(first) {}
            bool eventFilter(QObject*, QEvent* e) override {
                if (e->type() == QEvent::Paint && at < 0) at = since.elapsed();
                return false;
            }
        } seen(t, firstPaint);
        QApplication::instance()->installEventFilter(&seen);
        QTimer beat;
        QObject::connect(&beat, &QTimer::timeout, [&] { longest = std::max(longest, sinceBeat.restart()); });
        beat.start(5);
        t.start();
        sinceBeat.start();
        running.program.Start();
        start.push_back(static_cast<double>(t.nsecsElapsed()) / 1e6);
        const Library& library = running.bench.library;
        RunEventsUntil(
            [&] {
                return firstPaint >= 0 && !running.term.Sends().Running() &&
                       library.LoadedLibraries.size() >= files;
            },
            60000);
        whole.push_back(static_cast<double>(t.nsecsElapsed()) / 1e6);
        longest = std::max(longest, sinceBeat.elapsed());
        QApplication::instance()->removeEventFilter(&seen);
        if (!LoadedAll(library, files, "Start with a remembered folder")) return false;
        paint.push_back(static_cast<double>(firstPaint));
        stall.push_back(static_cast<double>(longest));
        words = library.IndexCount();
    }
    std::printf("%-58s Start() %.0f ms, first paint %.0f ms, longest stall %.0f ms, library loaded %.0f ms "
                "(medians of %zu; %zu files, %d entries indexed)\n",
                "Start with a remembered folder of 10000 files", Median(start), Median(paint), Median(stall),
                Median(whole), stall.size(), files, words);
    return true;
}

// "Add single file" of a file near the largest the library takes (15 MB: 45,000 colon
// definitions, then comment lines), in the shown window: the longest stall and the whole load.
bool AddLargeFile(int rounds) {
    QTemporaryDir dir;
    const std::string path = dir.filePath("big.fth").toStdString();
    {
        std::ofstream out(path, std::ios::binary);
        std::size_t bytes = 0;
        for (int i = 0; bytes < 15u << 20; ++i) {
            const std::string line =
                i < 45000
                    ? ": w" + std::to_string(i) + " ( a b -- c ) dup + swap over - 2dup * drop ;\r\n"
                    : "\\ a comment line " + std::to_string(i) + " with a few words in it to be read\r\n";
            out << line;
            bytes += line.size();
        }
    }
    std::vector<double> stall, whole;
    std::int32_t entries = 0;
    for (int round = 0; round < rounds; ++round) {
        QTemporaryDir home;
        const std::string user = UserFolder(home);
        BenchProgram running(user, user);
        ShowListChoosing(running.program, dir.path().toStdString());
        running.program.frmLibList->dlgOpen = [path](const std::string&) -> std::optional<std::string> {
            return path;
        };
        for (int i = 0; i < 20; ++i)
            QApplication::processEvents();
        QTimer beat;
        QElapsedTimer sinceBeat, t;
        qint64 longest = 0;
        QObject::connect(&beat, &QTimer::timeout, [&] { longest = std::max(longest, sinceBeat.restart()); });
        beat.start(5);
        t.start();
        sinceBeat.start();
        running.program.frmLibList->btnFileClick();
        RunEventsUntil([&] { return !running.term.Sends().Running(); }, 60000);
        QApplication::processEvents();
        longest = std::max(longest, sinceBeat.elapsed());
        if (!LoadedAll(running.bench.library, 1, "Add single file")) return false;
        entries = running.bench.library.IndexCount();
        stall.push_back(static_cast<double>(longest));
        whole.push_back(static_cast<double>(t.nsecsElapsed()) / 1e6);
    }
    std::printf("%-58s longest stall %.0f ms, whole load %.0f ms (medians of %zu; %d entries indexed)\n",
                "Add single file, 15 MB, 45000 definitions, shown", Median(stall), Median(whole),
                stall.size(), entries);
    return true;
}

} // namespace

int main(int argc, char** argv) {
    const int repetitions = argc > 1 ? std::max(1, std::atoi(argv[1])) : 9;
    const std::string only = argc > 2 ? argv[2] : "";
    const bool folderOnly = only == "dir";
    QApplication app(argc, argv);
    NullDialogs dialogs;
    WordTypeTable wordTypes;
    for (int n = 1; n <= 4; ++n)
        wordTypes.SetEntry(
            n, {n, "w" + std::to_string(n), ";", static_cast<StyleSet>(n % 3), Colours::Rgb(0, 0, 60 * n)});

    if (only == "file") return AddLargeFile(5) ? 0 : 1;
    if (only == "start") {
        QTemporaryDir folder;
        for (int i = 0; i < 10000; ++i)
            std::ofstream(folder.filePath(QString("f%1.fth").arg(i)).toStdString(), std::ios::binary)
                << ": m" << i << " " << i << " ;\r\n";
        return StartWithRememberedFolder(folder.path().toStdString(), 10000, 5) ? 0 : 1;
    }

    if (!folderOnly) {
        Library library = MakeIndex(IndexCapacity, 0, 4);
        SendState send;
        TfrmLibMan window(library, send, wordTypes, dialogs);
        window.show();
        Report("RefreshLibraryManager, 50000 entries",
               Time(repetitions, [&] { window.RefreshLibraryManager(); }), 200);
        std::printf("  initials shown: %d characters\n",
                    static_cast<int>(window.rtTop->toPlainText().size()));

        std::mt19937 random(2);
        std::vector<std::string> words;
        for (int i = 0; i < 100000; ++i)
            words.push_back(i % 2 ? library.LibraryIndex[random() % library.LibraryIndex.size()].Name
                                  : "nosuch" + std::to_string(i));
        std::int32_t type = 0;
        int found = 0;
        QElapsedTimer t;
        t.start();
        for (const std::string& w : words)
            found += window.Manager().IsLibraryWord(w, type) ? 1 : 0;
        std::printf("%-58s %8.1f ns a word (%d of %zu found)\n", "IsLibraryWord over 50000 lines",
                    static_cast<double>(t.nsecsElapsed()) / static_cast<double>(words.size()), found,
                    words.size());
    }

    for (int types : {1, 4}) {
        if (folderOnly) break;
        Library library = MakeIndex(20000, 5000, types);
        SendState send;
        TfrmLibMan window(library, send, wordTypes, dialogs);
        window.show();
        window.RefreshLibraryManager();
        char what[96];
        std::snprintf(what, sizeof what, "ShowWordsFor, 5000 words of %d type%s", types,
                      types == 1 ? "" : "s, alternating");
        Report(what,
               Time(repetitions,
                    [&] {
                        window.Manager().ShowWordsFor("Q");
                        QApplication::processEvents(); // the pane's layout and paint
                    }),
               100);
        // The click in the initials as the user makes it: the words shown, then the word pane
        // widened to the longest of them.
        const int q = static_cast<int>(window.rtTop->toPlainText().indexOf('Q'));
        std::snprintf(what, sizeof what, "Choosing Q in the initials (%d type%s), pane fitted", types,
                      types == 1 ? "" : "s");
        Report(what,
               Time(repetitions,
                    [&] {
                        window.rtTopChosen(q);
                        QApplication::processEvents();
                    }),
               100);
        double clearMs = 0;
        for (int i = 0; i < repetitions; ++i) {
            window.Manager().ShowWordsFor("Q");
            QElapsedTimer c;
            c.start();
            window.rtLeft->clear();
            clearMs += static_cast<double>(c.nsecsElapsed()) / 1e6 / repetitions;
        }
        std::printf("  emptying the full pane: %.2f ms (mean)\n", clearMs);
        Stats fill = Time(repetitions, [&] { window.Manager().ShowWordsFor("Q"); });
        Stats paint = Time(repetitions, [&] {
            window.rtLeft->viewport()->update();
            QApplication::processEvents();
        });
        std::printf("  lines shown: %d; filling the pane %.2f ms, painting it %.2f ms (medians)\n",
                    window.rtLeft->document()->blockCount() - 1, fill.median, paint.median);
    }

    {
        // "Add directory using mask" over a folder of 10,000 small files in the shown window, as
        // the user clicks it: the longest time the event loop did not run (a 5 ms timer's late
        // ticks show it) and the whole load until the list shows every file.
        constexpr int Files = 10000;
        constexpr int Rounds = 5;
        QTemporaryDir folder;
        for (int i = 0; i < Files; ++i)
            std::ofstream(folder.filePath(QString("f%1.fth").arg(i)).toStdString(), std::ios::binary)
                << ": m" << i << " " << i << " ;\r\n";
        std::vector<double> stall, whole;
        std::size_t files = 0;
        std::int32_t words = 0;
        for (int round = 0; round < (folderOnly ? 1 : Rounds); ++round) {
            QTemporaryDir home;
            const std::string user = UserFolder(home);
            BenchProgram running(user, user);
            Program& program = running.program;
            ShowListChoosing(program, folder.path().toStdString());
            for (int i = 0; i < 20; ++i)
                QApplication::processEvents(); // the windows shown and painted
            QTimer beat;
            QElapsedTimer sinceBeat;
            qint64 longest = 0;
            QObject::connect(&beat, &QTimer::timeout,
                             [&] { longest = std::max(longest, sinceBeat.restart()); });
            beat.start(5);
            QElapsedTimer t;
            t.start();
            sinceBeat.start();
            program.frmLibList->btnDirClick();
            while (running.term.Sends().Running())
                QApplication::processEvents(QEventLoop::WaitForMoreEvents);
            QApplication::processEvents(); // the list's and the gauge's last layout and paint
            longest = std::max(longest, sinceBeat.elapsed());
            whole.push_back(static_cast<double>(t.nsecsElapsed()) / 1e6);
            stall.push_back(static_cast<double>(longest));
            files = running.bench.library.LoadedLibraries.size();
            words = running.bench.library.IndexCount();
            if (!LoadedAll(running.bench.library, Files, "Add directory using mask")) return 1;
        }
        std::printf("%-58s longest stall %.0f ms, whole load %.0f ms (medians of %zu; %zu files, %d entries "
                    "indexed)\n",
                    "Add directory using mask, 10000 files, shown", Median(stall), Median(whole),
                    stall.size(), files, words);

        // The same folder chosen while a file is being sent to a board (each line answered after
        // 2 ms): the longest stall from the click to the end of the send, and how long the send
        // went without a line while the folder loaded.
        if (folderOnly) return 0;
        Answerer board(2);
        setenv("KELPOTERM_PORTS", ("COM99=" + board.slave).c_str(), 1);
        QTemporaryDir src;
        const std::string sent = QDir(src.path()).absoluteFilePath("main.fth").toStdString();
        {
            std::ofstream out(sent, std::ios::binary);
            for (int i = 0; i < 300; ++i)
                out << i << " drop\r\n";
        }
        std::vector<double> sendStall, loaded;
        for (int round = 0; round < Rounds; ++round) {
            QTemporaryDir home;
            const std::string user = UserFolder(home);
            BenchProgram running(user, user);
            Program& program = running.program;
            ShowListChoosing(program, folder.path().toStdString());
            if (!WindowUp(running.term, running.serial, "COM99")) return 2;
            running.term.SetCurrentFileName(sent);
            QTimer beat;
            QElapsedTimer sinceBeat, sinceClick;
            qint64 longest = 0, loadedAt = -1;
            bool clicked = false;
            QObject::connect(&beat, &QTimer::timeout, [&] {
                const qint64 gap = sinceBeat.restart();
                if (clicked) longest = std::max(longest, gap);
                if (clicked && loadedAt < 0 && running.bench.library.LoadedLibraries.size() == Files)
                    loadedAt = sinceClick.elapsed();
            });
            beat.start(5);
            sinceBeat.start();
            QTimer::singleShot(100, [&] {
                sinceClick.start();
                clicked = true;
                program.frmLibList->btnDirClick();
            });
            running.term.ReSendTextFile1Click();
            while (running.term.Sends().Running())
                QApplication::processEvents(QEventLoop::WaitForMoreEvents);
            longest = std::max(longest, sinceBeat.elapsed());
            if (!LoadedAll(running.bench.library, Files, "Add directory using mask during a send")) return 1;
            files = running.bench.library.LoadedLibraries.size();
            words = running.bench.library.IndexCount();
            sendStall.push_back(static_cast<double>(longest));
            loaded.push_back(static_cast<double>(loadedAt));
        }
        std::printf("%-58s longest stall %.0f ms, folder loaded %.0f ms after the click (medians of %zu)\n",
                    "Add directory using mask during a send, 10000 files", Median(sendStall), Median(loaded),
                    sendStall.size());
        std::printf("  (%zu files, %d entries indexed)\n", files, words);
        if (!StartWithRememberedFolder(folder.path().toStdString(), Files, Rounds)) return 1;
        if (!AddLargeFile(Rounds)) return 1;
    }
    return 0;
}
