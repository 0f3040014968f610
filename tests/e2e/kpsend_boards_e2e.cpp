// kpsend with several ports: the same files to every board at once, each board's lines marked
// with its port, the worst status as the exit status.
#include "support/BoardProcess.h"
#include "support/FileBytes.h"
#include "support/GTestQtMain.h"
#include "support/TempFolder.h"

#include <QProcess>
#include <gtest/gtest.h>
#include <sstream>

namespace {

struct Boards {
    TempFolder dir;
    std::vector<std::unique_ptr<BoardProcess>> boards;
    explicit Boards(int count) {
        for (int i = 0; i < count; ++i)
            boards.push_back(std::make_unique<BoardProcess>(
                std::vector<std::string>{"--record", dir.Path("record" + std::to_string(i))}));
        dir.Write("lib.fth", ": sq ( n -- n*n ) dup * ;\r\n");
        dir.Write("main.fth", "3 sq .\r\n");
    }
    std::string Record(int i) { return ReadBytes(dir.Path("record" + std::to_string(i))); }
};

struct Result {
    int status;
    std::string out, err;
};

Result Kpsend(const Boards& b, const std::vector<std::string>& ports,
              const std::vector<std::string>& more = {}) {
    QStringList args{"--settings", QString::fromStdString(b.dir.Path("")), "--lib",
                     QString::fromStdString(b.dir.Path("lib.fth"))};
    for (const std::string& p : ports)
        args << "--port" << QString::fromStdString(p);
    for (const std::string& m : more)
        args << QString::fromStdString(m);
    args << QString::fromStdString(b.dir.Path("main.fth"));
    QProcess kpsend;
    kpsend.start(KPSEND_PATH, args);
    if (!kpsend.waitForFinished(60000)) return {-1, "", "did not end"};
    return {kpsend.exitCode(), kpsend.readAllStandardOutput().toStdString(),
            kpsend.readAllStandardError().toStdString()};
}

// Every line of the text starts with one of the prefixes.
bool EachLineMarked(const std::string& text, const std::vector<std::string>& prefixes) {
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        bool marked = false;
        for (const std::string& p : prefixes)
            marked = marked || line.starts_with(p);
        if (!marked) return false;
    }
    return true;
}

} // namespace

TEST(KpsendBoards, EveryBoardGetsTheFilesWithItsLinesMarked) {
    Boards b(3);
    std::vector<std::string> ports, prefixes;
    for (const auto& board : b.boards) {
        ports.push_back(board->Path());
        prefixes.push_back("[" + board->Path() + "] ");
    }
    const Result r = Kpsend(b, ports, {"--jobs", "2"});
    EXPECT_EQ(r.status, 0) << r.err;
    for (int i = 0; i < 3; ++i) {
        // Refused at sq, sq fetched, the line again: each board its own run.
        EXPECT_EQ(b.Record(i), "LOADF\r3 sq .\r: sq ( n -- n*n ) dup * ;\r3 sq .\r;ss\r") << i;
        // The board's answers on standard output, the program's messages on standard error.
        EXPECT_NE(r.out.find(prefixes[static_cast<std::size_t>(i)] + "3 sq . 9 "), std::string::npos)
            << r.out;
        EXPECT_NE(r.err.find(prefixes[static_cast<std::size_t>(i)] + "Processing complete"),
                  std::string::npos)
            << r.err;
    }
    EXPECT_TRUE(EachLineMarked(r.out, prefixes)) << r.out;
    EXPECT_TRUE(EachLineMarked(r.err, prefixes)) << r.err;
}

TEST(KpsendBoards, OneBoardMissingFailsTheRunButNotTheOthers) {
    Boards b(2);
    const std::string missing = b.dir.Path("no-such-board");
    const Result r = Kpsend(b, {b.boards[0]->Path(), missing, b.boards[1]->Path()});
    EXPECT_EQ(r.status, 3);
    EXPECT_NE(r.err.find("[" + missing + "] kpsend: Cannot open " + missing), std::string::npos) << r.err;
    for (int i = 0; i < 2; ++i)
        EXPECT_NE(b.Record(i).find("3 sq .\r"), std::string::npos) << i;
}

TEST(KpsendBoards, OneJobAtATimeSendsToTheBoardsInTurn) {
    Boards b(2);
    const std::string first = "[" + b.boards[0]->Path() + "] ", second = "[" + b.boards[1]->Path() + "] ";
    const Result r = Kpsend(b, {b.boards[0]->Path(), b.boards[1]->Path()}, {"--jobs", "1"});
    EXPECT_EQ(r.status, 0) << r.err;
    // The second board's run starts only once the first has printed its last line: its board
    // text on standard output, its messages on standard error.
    const std::size_t firstDone = r.err.find(first + "Processing complete");
    ASSERT_NE(firstDone, std::string::npos) << r.err;
    EXPECT_GT(r.err.find(second), firstDone) << r.err;
    EXPECT_NE(r.err.find(second + "Processing complete"), std::string::npos) << r.err;
    const std::size_t firstAnswered = r.out.rfind(first);
    ASSERT_NE(firstAnswered, std::string::npos) << r.out;
    EXPECT_GT(r.out.find(second), firstAnswered) << r.out;
}

int main(int argc, char** argv) {
    return RunTestsWithQApplication(argc, argv);
}
