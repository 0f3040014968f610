/*
 * Runs directive lines of a send list against files in a temporary folder and a scripted link. The
 * plain tests check how keyword, argument and options are cut from the text; the fixture tests
 * fill the send list, point SendPos at the directive and call DoDirective. They then look at the
 * state the directive shares with the engine: the library, the send list with its stack of
 * suspended lists, the bytes written and the messages in the pane. A directive that cannot go on
 * either leaves a message, throws, or ends the load by writing ";ss\r" and emptying the stack.
 */
#include "library/LibraryFiles.h"
#include "library/LibraryIndex.h"
#include "support/ScriptedBoard.h"
#include "support/SendFixture.h"
#include "support/TempFolder.h"
#include "transfer/Directives.h"
#include "transfer/SendEngine.h"
#include "transfer/TransferSettings.h"

#include <gtest/gtest.h>

#include <filesystem>
#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace fs = std::filesystem;

namespace {

// GoogleTest builds a new fixture for each test, so library, send list, link and folder do not
// carry over. Within one test they do, which is why loops over cases reset the pieces they depend
// on.
struct DirectivesTest : ::testing::Test, SendFixture {
    TempFolder dir;
    DirectivesTest() {
        // Relative names in directives are resolved against the folder of this file: "core.fth"
        // means src/core.fth.
        host.currentFile = dir.Path("src/main.fth");
        dir.Write("src/main.fth", "\\ the file being sent\r\n");
    }
    // Leaves sid and file untouched when the word is not found, so callers start sid at -1 to tell
    // a stored 0 from no answer.
    bool Defines(const std::string& word, std::int32_t* sid = nullptr, std::string* file = nullptr) {
        TSearchResult r;
        if (!FindWord(library, word, r)) return false;
        if (sid) *sid = r.Sid;
        // The search result holds an index entry, not a path: the entry's FileIndex leads to the
        // name in LibraryPaths.
        if (file)
            *file = library.LibraryPaths[static_cast<std::size_t>(
                library.LibraryIndex[static_cast<std::size_t>(r.Entry)].FileIndex)];
        return true;
    }
    // Gives the file a modification time of its own, as an edit and a save would.
    void Touch(const std::string& path, int secondsLater) {
        // Two writes within one test can get the same time from a coarse file system clock;
        // stepping the time forward makes the change certain to show.
        fs::last_write_time(path, fs::last_write_time(path) + std::chrono::seconds(secondsLater));
    }
};

TEST(DirectiveText, QuotedTextAndOptions) {
    // The text runs from the first mark to the last one, so inner quotes stay in it. With a single
    // mark there is no pair and the result is empty.
    EXPECT_EQ(QuotedText("// #send \"a \"b\" c\" delay=5", '"'), "a \"b\" c");
    EXPECT_EQ(QuotedText("// #library \"core.fth", '"'), "");
    EXPECT_EQ(QuotedText("// #library core.fth", '"'), "");
    EXPECT_EQ(QuotedText("x 'y' z", '\''), "y");
    EXPECT_EQ(QuotedText("\"\"", '"'), "");

    EXPECT_EQ(SidOption("// #library \"a\" sid=2"), 2);
    // The option name matches in either case, and blanks on both sides of the number are accepted
    // here; DelayOption accepts them in front but refuses one behind.
    EXPECT_EQ(SidOption("// #library \"a\" SID= -7  "), -7);
    EXPECT_EQ(SidOption("// #library \"a\""), 0);
    EXPECT_EQ(DelayOption("// #send \"reset\" delay=  500"), 500);
    EXPECT_EQ(DelayOption("// #send \"reset\""), 0);
    // Everything after "sid=" has to be the number, so "2 delay=5" fails whole instead of giving
    // 2. 99999999999 is beyond 2147483647, the largest 32-bit value, and is refused rather than
    // cut down.
    for (const char* bad : {"// #library \"a\" sid=abc", "// #library \"a\" sid=99999999999",
                            "// #library \"a\" sid=2 delay=5", "// #library \"a\" sid="}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(SidOption(bad), ConversionError);
    }
    EXPECT_THROW(DelayOption("// #send \"x\" delay=500 "), ConversionError); // trailing blank
    // The loop above already requires the throw for this text; this block checks that the message
    // quotes the part that was no number.
    try {
        SidOption("// #library \"a\" sid=2 delay=5");
    } catch (const ConversionError& e) {
        EXPECT_NE(std::string(e.what()).find("2 delay=5"), std::string::npos) << e.what();
    }
}

// The mark is exactly "// #" at the start of the line; blanks may follow it. The keyword comes
// back in lower case and ends at a quote, but "reloader" stays whole and so cannot pass for
// "reload".
TEST(DirectiveText, TheKeywordIsTheFirstWordAfterTheMark) {
    struct Case {
        const char* line;
        const char* keyword;
    } cases[] = {
        {"// #library \"core.fth\"", "library"},
        {"// #LIBRARY \"core.fth\"", "library"},
        {"// #   Include \"a\"", "include"},
        {"// #\tsend \"x\"", "send"},
        {"// #include\"a.fth\"", "include"},
        {"// #reloader", "reloader"},
        {" // #library \"a\"", ""},
        {"//#library \"a\"", ""},
        {"// #", ""},
        {"// # \"library\"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DirectiveKeyword(c.line), c.keyword) << c.line;
}

TEST_F(DirectivesTest, ALibraryDirectiveLoadsAndIndexesTheFileWithItsSid) {
    // Three lines are stored but two are indexed: sq and base2 define words, the comment line does
    // not.
    const std::string core = dir.Write("src/core.fth", "\\ core words\r\n: sq dup * ;\r\nvariable base2\r\n");
    SetLines({"// #library \"core.fth\" sid=2", "5 sq ."});
    DoDirective(ctx, send.SendLines[0]);
    EXPECT_EQ(library.LoadedLibraries, std::vector<std::string>{LibraryKey(core)});
    EXPECT_EQ(library.LibraryLines.size(), 3u);
    std::int32_t sid = -1;
    EXPECT_TRUE(Defines("sq", &sid));
    EXPECT_EQ(sid, 2);
    EXPECT_EQ(Messages(), "\rLoading library " + core + "\tIndexing Library\tIndex Lines 2");
    EXPECT_TRUE(Styled("Loading library", Styles::Bold, Colours::Purple));
    EXPECT_TRUE(Styled("Indexing Library", Styles::None, Colours::Purple));
    EXPECT_TRUE(Styled("Index Lines 2", Styles::None, Colours::Purple));
    EXPECT_EQ(host.librariesChanged, 1);
    // The engine sends the line itself: nothing of the list moved.
    EXPECT_EQ(send.SendPos, 0);
    EXPECT_EQ(send.SendEnd, 2);
    EXPECT_TRUE(link.written.empty());

    // Met again, unchanged: skipped.
    host.pane = FakeRichPane{};
    DoDirective(ctx, send.SendLines[0]);
    EXPECT_EQ(Messages(), "\rSkipping Library " + core + " already loaded");
    EXPECT_TRUE(Styled("Skipping Library", Styles::None, Colours::Green));
    EXPECT_TRUE(Styled("already loaded", Styles::None, Colours::Green));
    EXPECT_EQ(library.LoadedLibraries.size(), 1u);
    // The skip is decided before anything is read into the library, so the index still holds the
    // two entries of the first load.
    EXPECT_EQ(library.IndexCount(), 2);

    // Edited and saved: loaded again, and its new words are found.
    dir.Write("src/core.fth", ": sq dup * ;\r\n: cube dup sq * ;\r\n");
    Touch(core, 5);
    DoDirective(ctx, send.SendLines[0]);
    // A changed file gets a different key and is recorded as a further library beside the old one.
    // Both now define sq, and the search has to give the newer definition.
    EXPECT_EQ(library.LoadedLibraries.size(), 2u);
    EXPECT_NE(library.LoadedLibraries[0], library.LoadedLibraries[1]);
    TSearchResult r;
    ASSERT_TRUE(FindWord(library, "sq", r));
    EXPECT_EQ(r.Library, library.LoadedLibraries[1]);
    EXPECT_TRUE(Defines("cube"));
}

TEST_F(DirectivesTest, OnlyTheKeywordsOwnActionRuns) {
    // Each of these file names contains the keyword of another directive, so an action chosen by
    // searching the whole line would run the wrong one or two at once.
    dir.Write("src/mylibrary.fth", "1 2 +\r\n");
    dir.Write("src/sender.fth", ": s ;\r\n");
    dir.Write("src/reloader.fth", ": r ;\r\n");
    dir.Write("src/resend.fth", "3 4 +\r\n");

    SetLines({"x", "// #include \"mylibrary.fth\"", "y"});
    send.SendPos = 1;
    DoDirective(ctx, send.SendLines[1]);
    EXPECT_TRUE(library.LoadedLibraries.empty());
    EXPECT_EQ(send.SendLines, std::vector<std::string>{"1 2 +"});
    EXPECT_EQ(send.StackDepth, 1);

    SetLines({"// #library \"sender.fth\""});
    // The include above left its outer list on the stack; the depth is cleared by hand before the
    // next case.
    send.StackDepth = 0;
    DoDirective(ctx, send.SendLines[0]);
    EXPECT_TRUE(Defines("s"));
    EXPECT_EQ(send.SendPos, 0);
    EXPECT_TRUE(link.written.empty()); // no send action

    DoDirective(ctx, "// #library \"reloader.fth\"");
    // A reload would have emptied the library, so finding s from the earlier file shows that none
    // ran.
    EXPECT_TRUE(Defines("s")); // no reload
    EXPECT_TRUE(Defines("r"));

    SetLines({"// #include \"resend.fth\""});
    DoDirective(ctx, send.SendLines[0]);
    EXPECT_EQ(send.SendLines, std::vector<std::string>{"3 4 +"});
    EXPECT_TRUE(link.written.empty());
}

TEST_F(DirectivesTest, LinesThatAreNoKnownDirectiveChangeNothing) {
    dir.Write("src/core.fth", ": c ;\r\n");
    for (const char* line :
         {" // #library \"core.fth\"", "//#library \"core.fth\"", "// #", "// #frobnicate \"core.fth\"",
          "// #sendx \"a\"", "\\ // #library \"core.fth\"", ": a ; // #reload"}) {
        // The cases are a mark that is indented, lacks its blank, has no keyword or an unknown or
        // longer one, and a mark behind other text. None throws, and none leaves a message.
        SCOPED_TRACE(line);
        SetLines({line, "b"});
        DoDirective(ctx, line);
        EXPECT_EQ(send.SendPos, 0);
        EXPECT_EQ(send.SendLines.size(), 2u);
        EXPECT_TRUE(library.LoadedLibraries.empty());
        EXPECT_TRUE(link.written.empty());
        EXPECT_EQ(host.pane.Length(), 0);
    }
}

TEST_F(DirectivesTest, AnIncludeSuspendsTheListAndResumesAfterIt) {
    dir.Write("src/part2.fth", ": p2 ;\r\n2 p2\r\n");
    std::vector<std::string> lines;
    for (int i = 0; i < 10; ++i)
        lines.push_back("line" + std::to_string(i));
    lines[4] = "// #include \"part2.fth\" sid=3";
    // 8 is the SID of the outer list. The include's own 3 replaces it while the file is sent, and
    // the pop has to bring the 8 back.
    SetLines(lines, 8);
    send.SendOrigin = {host.currentFile, 0};
    send.SendPos = 4;
    DoDirective(ctx, lines[4]);
    EXPECT_EQ(send.SendLines, (std::vector<std::string>{": p2 ;", "2 p2"}));
    EXPECT_EQ(send.SendPos, 0);
    EXPECT_EQ(send.SendEnd, 2);
    EXPECT_EQ(send.SendSid, 3);
    EXPECT_EQ(send.SendOrigin.file, dir.Path("src/part2.fth"));
    EXPECT_EQ(send.StackDepth, 1);
    EXPECT_EQ(Messages(), "\rLoading  " + dir.Path("src/part2.fth"));

    send.SendPos = send.SendEnd; // the included file has been sent
    ASSERT_TRUE(PopContext(ctx));
    // The include stood at position 4, so the list resumes at 5; resuming at 4 would include the
    // same file again and again.
    EXPECT_EQ(send.SendPos, 5);
    EXPECT_EQ(send.SendEnd, 10);
    EXPECT_EQ(send.SendSid, 8);
    EXPECT_EQ(send.SendLines, lines);
}

// Quoted text wins. Without quotes the argument is the rest of the line after the keyword, less
// the blanks around it, cut where a blank is followed by an option.
TEST(DirectiveText, TheArgumentQuotedOrAsTyped) {
    struct Case {
        const char* text;
        const char* argument;
    } cases[] = {
        {"// #include \"a b.fth\" sid=2", "a b.fth"},
        {"// #include lib/core.fth", "lib/core.fth"},
        {"// #include lib/core.fth sid=2", "lib/core.fth"},
        {"// #INCLUDE \t /abs/x.fth  ", "/abs/x.fth"},
        {"// #include my file.fth", "my file.fth"}, // blanks and all, so a wrong name is named whole
        {"// #libdir /dir/", "/dir/"},
        {"// #libdir lib\\*.fth SID=1", "lib\\*.fth"},
        {"// #libdir", ""},
        {"// #libdir sid=3", ""},
        {"// #library lib/mysid=2.fth", "lib/mysid=2.fth"}, // an option stands after a blank
        {"// #send reset delay=500", "reset"},
        {"\"/lib/x.fth\"", "/lib/x.fth"}, // the form the library list gives
        {"/lib/x.fth", ""},               // no directive: only quotes give an argument
    };
    for (const Case& c : cases)
        EXPECT_EQ(DirectiveArgument(c.text), c.argument) << c.text;
    // QuotedText gives an empty string for a lone quote; here it is an error, so that a
    // half-quoted name cannot turn into a different path.
    for (const char* lone : {"// #include \"part2.fth", "// #send \"reset", "\"/lib/x.fth"}) {
        SCOPED_TRACE(lone);
        EXPECT_THROW(DirectiveArgument(lone), DirectiveError);
    }
}

// An option begins a word after the argument: "sid=" or "delay=" inside a path, quoted or not,
// neither cuts the path nor is read as a number.
TEST(DirectiveText, OptionsInsidePathsAreNoOptions) {
    struct Case {
        const char* text;
        const char* argument;
        std::int32_t sid, delay;
    } cases[] = {
        {"// #include lib/xsid=1.fth", "lib/xsid=1.fth", 0, 0},
        {"// #include lib/xsid=1.fth sid=2", "lib/xsid=1.fth", 2, 0},
        {"// #include \"lib/xsid=1.fth\"", "lib/xsid=1.fth", 0, 0},
        {"// #include \"lib/xsid=1.fth\" sid=2", "lib/xsid=1.fth", 2, 0},
        {"// #include \"lib/a sid=1.fth\"", "lib/a sid=1.fth", 0, 0},
        {"// #library \"a.fth\"sid=4", "a.fth", 4, 0}, // right after the closing quote
        {"// #send \"go delay=5\"", "go delay=5", 0, 0},
        {"// #send \"go delay=5\" delay=7", "go delay=5", 0, 7},
        {"// #send godelay=5 delay=7", "godelay=5", 0, 7},
        {"// #libdir lib/delay=1/*.fth SID=3", "lib/delay=1/*.fth", 3, 0},
        {"\"/lib/xsid=1.fth\"", "/lib/xsid=1.fth", 0, 0}, // as the library list gives it
    };
    // All three functions read the same text, so they must agree on where the argument ends: for
    // "go delay=5" followed by delay=7, the 5 belongs to the argument and the 7 is the option.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(DirectiveArgument(c.text), c.argument);
        EXPECT_EQ(SidOption(c.text), c.sid);
        EXPECT_EQ(DelayOption(c.text), c.delay);
    }
    // Unquoted, a blank before the option ends the path: the rest is no number, as it says.
    EXPECT_EQ(DirectiveArgument("// #include lib/a sid=1.fth"), "lib/a");
    // What follows "sid=" is "1.fth", and the whole of it would have to be a number.
    EXPECT_THROW(SidOption("// #include lib/a sid=1.fth"), ConversionError);
}

TEST_F(DirectivesTest, IncludeAndSendWithoutQuotes) {
    dir.Write("src/part2.fth", ": p2 ;\r\n");
    SetLines({"a", "// #include part2.fth sid=3", "b"});
    send.SendPos = 1;
    DoDirective(ctx, send.SendLines[1]);
    EXPECT_EQ(send.SendLines, std::vector<std::string>{": p2 ;"});
    EXPECT_EQ(send.SendSid, 3);
    EXPECT_EQ(send.StackDepth, 1);

    // A path holding "sid=" is the whole path, and no SID number.
    dir.Write("src/lib/xsid=1.fth", ": x1 ;\r\n");
    SetLines({"a", "// #include lib/xsid=1.fth", "b"});
    send.StackDepth = 0;
    send.SendPos = 1;
    DoDirective(ctx, send.SendLines[1]);
    EXPECT_EQ(send.SendLines, std::vector<std::string>{": x1 ;"});
    // 0 is the value for a directive without the option; a 1 here would mean the file name had
    // been read as one.
    EXPECT_EQ(send.SendSid, 0);

    // A quote that nothing closes is not guessed at: the send stops there, nothing moved.
    SetLines({"a", "// #include \"part2.fth", "b"});
    send.StackDepth = 0;
    send.SendPos = 1;
    // The argument is checked before the outer list is suspended, which is why position and depth
    // are unchanged after the throw.
    EXPECT_THROW(DoDirective(ctx, send.SendLines[1]), DirectiveError);
    EXPECT_EQ(send.SendPos, 1);
    EXPECT_EQ(send.StackDepth, 0);

    // The send directive waits for an answer to its text, so a board has to be on the link from
    // here on.
    ScriptedBoard board(link);
    SetLines({"// #send reset"});
    DoDirective(ctx, send.SendLines[0]);
    // Two lines go out: the text, then the ACK character (0x06) on a line of its own.
    EXPECT_EQ(link.written, "reset\r\n\x06\r\n");
}

// A folder given alone, quoted or not, with or without its trailing separator, is read as the
// directive without argument reads the sent file's folder; a folder that is not there is named.
TEST_F(DirectivesTest, LibdirOfAFolderAlone) {
    dir.Write("src/lib/x.fth", ": x ;\r\n");
    dir.Write("src/lib/z.txt", ": z ;\r\n");
    dir.Write("src/other.fth", ": other ;\r\n");
    const std::string x = dir.Path("src/lib/x.fth");
    struct Case {
        std::string line;
        std::vector<std::string> loaded;
        std::string message; // what the pane shows first
    } cases[] = {
        {"// #libdir lib/", {x}, "\rLoading library " + x},
        {"// #libdir lib", {x}, "\rLoading library " + x},
        {"// #libdir \"lib/\" sid=1", {x}, "\rLoading library " + x},
        {"// #libdir lib\\", {x}, "\rLoading library " + x},
        {"// #libdir " + dir.Path("src/lib") + "/", {x}, "\rLoading library " + x},
        {"// #libdir lib/*.txt",
         {dir.Path("src/lib/z.txt")},
         "\rLoading library " + dir.Path("src/lib/z.txt")},
        {"// #libdir ./", {dir.Path("src/other.fth")}, "\rLoading library " + dir.Path("src/other.fth")},
        {"// #libdir nowhere/", {}, "\rLibrary folder not found !! " + dir.Path("src/nowhere") + "/"},
        {"// #libdir \"nowhere/*.fth\"",
         {},
         "\rLibrary folder not found !! " + dir.Path("src/nowhere") + "/"},
        {"// #libdir \"lib/*.none\"", {}, ""}, // a folder without a match says nothing
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // Several cases name the same x.fth. Without emptying the library the second would find it
        // loaded and show the skip message instead.
        EmptyLibrary(library);
        host.pane = FakeRichPane{};
        DoDirective(ctx, c.line);
        EXPECT_EQ(library.LibraryPaths, c.loaded);
        // A successful load goes on to report its indexing after this text, so just the beginning
        // is compared.
        EXPECT_EQ(Messages().substr(0, c.message.size()), c.message);
        // An empty prefix matches whatever the pane holds, so silence needs its own check.
        if (c.message.empty()) {
            EXPECT_EQ(host.pane.Length(), 0);
        }
    }
}

TEST_F(DirectivesTest, AnIncludeWithABadSidChangesNothing) {
    dir.Write("src/part2.fth", "x\r\n");
    SetLines({"a", "// #include \"part2.fth\" sid=abc"});
    send.SendPos = 1;
    // The SID is read before the context is pushed; the other way round, the throw would leave a
    // suspended list on the stack.
    EXPECT_THROW(DoDirective(ctx, send.SendLines[1]), ConversionError);
    EXPECT_EQ(send.SendPos, 1);
    EXPECT_EQ(send.StackDepth, 0);
    EXPECT_EQ(send.SendLines.size(), 2u);
}

TEST_F(DirectivesTest, AnIncludeAtFullDepthEndsTheLoad) {
    dir.Write("src/part2.fth", "x\r\n");
    SetLines({"// #include \"part2.fth\""});
    // With the stack full there is no room to suspend the outer list. The include is not loaded;
    // instead the stack is emptied, the position is set to the end and ";ss\r" is written, while
    // the lines themselves stay as they were.
    send.StackDepth = StackCapacity;
    DoDirective(ctx, send.SendLines[0]);
    EXPECT_EQ(send.StackDepth, 0);
    EXPECT_EQ(send.SendLines, std::vector<std::string>{"// #include \"part2.fth\""});
    EXPECT_EQ(send.SendPos, send.SendEnd);
    EXPECT_EQ(link.written, ";ss\r");
}

TEST_F(DirectivesTest, ASendDirectiveWaitsForTheTextsAnswerThenPausesAndAcknowledges) {
    ScriptedBoard board(link);
    // The board answers the text after 30 ms and takes the acknowledge line silently.
    std::vector<std::pair<std::int64_t, std::string>> lines; // as the board got them, and when
    // Records each line with its time before answering. An empty string means the board stays
    // silent; nullopt leaves it to its usual answer.
    board.rule = [&](const std::string& line) -> std::optional<std::string> {
        lines.emplace_back(clock.NowMs(), line);
        if (line.find('\x06') != std::string::npos) return std::string();
        // Sleeping on the fixture's clock moves the time the directive sees, so the times below
        // can be compared exactly.
        clock.SleepMs(30);
        return std::nullopt;
    };
    struct Case {
        const char* line;
        std::int64_t ackAt; // when the acknowledge line goes out
    } cases[] = {{"// #send \"reset\" delay=500", 530}, {"// #send \"reset\"", 30}};
    // The delay counts from the answer, not from the sending: 30 ms for the answer plus 500 ms of
    // pause puts the acknowledge line at 530. Without a delay it follows at 30.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        link.written.clear();
        lines.clear();
        host.pane = FakeRichPane{};
        const std::int64_t start = clock.NowMs();
        SetLines({"a", c.line, "b"});
        send.SendPos = 1;
        EXPECT_TRUE(DoDirective(ctx, c.line)); // the line is taken: not sent itself
        EXPECT_EQ(link.written, "reset\r\n\x06\r\n");
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_EQ(lines[0].first, start);
        EXPECT_EQ(lines[1].first, start + c.ackAt);
        // Another 20 ms pass after the acknowledge line before the directive returns, so the first
        // case ends at 550 ms.
        EXPECT_EQ(clock.NowMs(), start + c.ackAt + 20);
        EXPECT_EQ(send.SendPos, 2); // the engine goes on with the line after it
        EXPECT_NE(Messages().find("\rSending: reset\r"), std::string::npos);
        EXPECT_TRUE(Styled("Sending: reset", Styles::None, Colours::WindowText));
    }
}

TEST_F(DirectivesTest, ASendDirectiveWhoseTextIsRefusedOrUnansweredEndsTheLoad) {
    ScriptedBoard board(link);
    struct Case {
        std::optional<std::string> answer;
        SendOutcome outcome;
        std::string detail;
    } cases[] = {
        {std::string("nosuch Undefined word nosuch\x05"), SendOutcome::DirectiveFailed,
         "the board refused the send directive's text: nosuch"},
        {std::string(), SendOutcome::TimeOut, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.detail);
        // In the first case the answer ends in ENQ (0x05) and counts as a refusal. In the second
        // the board stays silent, so the wait runs out and there is no detail to report.
        board.rule = [&](const std::string& line) {
            return line.find("nosuch") != std::string::npos ? c.answer : std::string();
        };
        link.written.clear();
        SetLines({"a", "// #send \"nosuch\"", "b"});
        send.SendOrigin = {"/src/main.fth", 0};
        send.SendPos = 1;
        try {
            DoDirective(ctx, send.SendLines[1]);
            ADD_FAILURE() << "no SendStop";
        } catch (const SendStop& stop) {
            EXPECT_EQ(stop.outcome, c.outcome);
            EXPECT_EQ(stop.line.file, "/src/main.fth");
            // The line number is the origin's line plus the position in the list: 0 + 1 = 1,
            // counted from zero.
            EXPECT_EQ(stop.line.line, 1);
            EXPECT_EQ(stop.detail, c.detail);
        }
        EXPECT_EQ(link.written, "nosuch\r\n;ss\r"); // no acknowledge line; the load is over
        EXPECT_EQ(send.SendPos, send.SendEnd);
        // Ending the load leaves this flag set; it is cleared so that the next case starts as a
        // load still under way.
        send.LoadEnded = false;
    }
}

TEST_F(DirectivesTest, SendRawDoesNotPauseForANegativeDelay) {
    // SendRaw writes the text as it is, without a line end. A negative delay counts as none, so
    // the clock stays at 0.
    SendRaw(ctx, "x", -5);
    EXPECT_EQ(clock.NowMs(), 0);
    EXPECT_EQ(link.written, "x");
}

TEST_F(DirectivesTest, ABadOptionStopsTheDirective) {
    dir.Write("src/core.fth", ": c ;\r\n");
    SetLines({"// #library \"core.fth\" sid=2 delay=5"});
    EXPECT_THROW(DoDirective(ctx, send.SendLines[0]), ConversionError);
    EXPECT_THROW(DoDirective(ctx, "// #library \"core.fth\" sid=99999999999"), ConversionError);
    EXPECT_THROW(DoDirective(ctx, "// #send \"x\" delay=abc"), ConversionError);
    EXPECT_TRUE(library.LoadedLibraries.empty());
    // The bad delay is found before the text "x" is written; otherwise the board would have acted
    // on a directive that failed.
    EXPECT_TRUE(link.written.empty());
}

TEST_F(DirectivesTest, LibdirWithoutArgumentLoadsTheOtherFilesOfTheFolder) {
    dir.Write("src/b.fth", ": b ;\r\n");
    dir.Write("src/a.FTH", ": a ;\r\n");
    dir.Write("src/notes.txt", ": n ;\r\n");
    dir.Write("src/sub/c.fth", ": c ;\r\n");
    DoDirective(ctx, "// #libdir");
    // Missing here are main.fth, the file being sent, notes.txt for its extension, and c.fth
    // because subfolders are not entered. The extension matches in either case, and a.FTH comes
    // before b.fth although it was written later.
    EXPECT_EQ(library.LibraryPaths, (std::vector<std::string>{dir.Path("src/a.FTH"), dir.Path("src/b.fth")}));
    std::int32_t sid = -1;
    EXPECT_TRUE(Defines("a", &sid));
    EXPECT_EQ(sid, 0);
    EXPECT_FALSE(Defines("n"));
    EXPECT_FALSE(Defines("c"));
}

TEST_F(DirectivesTest, LibdirWithAPatternLoadsItsFolderWithTheSid) {
    dir.Write("src/lib/x.fth", ": x ;\r\n");
    dir.Write("src/lib/y.fth", ": y ;\r\n");
    dir.Write("src/lib/z.txt", ": z ;\r\n");
    // A folder whose name matches the pattern. It is reported as not found, and the real files
    // beside it are still loaded.
    fs::create_directories(dir.Path("src/lib/folder.fth"));
    dir.Write("src/top.fth", ": top ;\r\n");
    // The backslash in the pattern works as a folder separator on either platform.
    DoDirective(ctx, "// #libdir \"lib\\*.fth\" sid=1");
    std::int32_t sid = -1;
    ASSERT_TRUE(Defines("x", &sid));
    EXPECT_EQ(sid, 1);
    ASSERT_TRUE(Defines("y", &sid));
    EXPECT_EQ(sid, 1);
    EXPECT_FALSE(Defines("z"));
    EXPECT_FALSE(Defines("top"));
    EXPECT_NE(Messages().find("\rLibrary File not found !! " + dir.Path("src/lib/folder.fth")),
              std::string::npos);
    EXPECT_EQ(library.LoadedLibraries.size(), 2u);

    host.pane = FakeRichPane{};
    DoDirective(ctx, "// #libdir \"lib/*.none\"");
    EXPECT_EQ(host.pane.Length(), 0); // no match, no message
}

TEST_F(DirectivesTest, ReloadEmptiesTheLibraryAndDropsTheFetchedDefinitionsLevels) {
    dir.Write("src/core.fth", ": c ;\r\n");
    DoDirective(ctx, "// #library \"core.fth\"");
    // One definition is indexed, and the gauge shows that count.
    EXPECT_EQ(host.gauge, std::vector<std::int32_t>{1}); // shown at once, not at the next line sent
    // Suspended: the file, a definition fetched for it, and an included file; the reload is in
    // a file the last one included.
    SetLines({": a", "x"});
    send.SendOrigin = {"/src/main.fth", 0};
    send.SendPos = 2;
    ASSERT_TRUE(PushContext(ctx));
    // Stands for text fetched from the library. Pushed next, it becomes the middle one of three
    // suspended levels: main.fth, w.fth, inc.fth.
    LoadDefinitionText(send, DefinitionText{{": w", "y ;"}, {"/lib/w.fth", 7}, 0});
    send.SendPos = 2;
    ASSERT_TRUE(PushContext(ctx));
    SetLines({"z", "// #reload"});
    send.SendOrigin = {"/src/inc.fth", 0};
    send.SendPos = 1;
    ASSERT_TRUE(PushContext(ctx));
    SetLines({"// #reload", "q"});
    send.SendPos = 0;
    DoDirective(ctx, "// #reload");
    EXPECT_EQ(library.IndexCount(), 0);
    EXPECT_TRUE(library.LoadedLibraries.empty());
    // The level of w.fth is gone, as its text came from the library just emptied. The stack counts
    // from 1, and the levels of main.fth and inc.fth close up in their old order.
    ASSERT_EQ(send.StackDepth, 2);
    EXPECT_EQ(send.DefinitionStack[1].origin.file, "/src/main.fth");
    EXPECT_EQ(send.DefinitionStack[2].origin.file, "/src/inc.fth");
    EXPECT_EQ(send.SendPos, 0); // the reload line itself goes next
    EXPECT_EQ(host.gauge.back(), 0);
}

TEST_F(DirectivesTest, AZeroLineLibraryIsRecordedWithoutEntries) {
    const std::string empty = dir.Write("src/empty.fth", "");
    DoDirective(ctx, "// #library \"empty.fth\"");
    // The file is listed although it gave no entries, so being loaded cannot be judged by the
    // index count.
    EXPECT_EQ(library.LoadedLibraries, std::vector<std::string>{LibraryKey(empty)});
    EXPECT_EQ(library.IndexCount(), 0);
    EXPECT_EQ(Messages(), "\rLoading library " + empty + "\tIndexing Library\tIndex Lines 0");
    EXPECT_TRUE(link.written.empty());
}

TEST_F(DirectivesTest, PathsFromWindowsAndFromLinux) {
    dir.Write("src/lib/core.fth", ": core ;\r\n");
    dir.Write("src/Upper.FTH", ": upper ;\r\n");
    const std::string abs = dir.Write("other/abs.fth", ": abs ;\r\n");
    DoDirective(ctx, "// #library \"lib\\core.fth\"");
    // The file on disk is Upper.FTH. The name is matched without regard to case, and the path
    // recorded is the one on disk, as checked below.
    DoDirective(ctx, "// #library \"upper.fth\"");
    DoDirective(ctx, "// #library \"" + abs + "\"");
    std::string file;
    ASSERT_TRUE(Defines("core", nullptr, &file));
    EXPECT_EQ(file, dir.Path("src/lib/core.fth"));
    ASSERT_TRUE(Defines("upper", nullptr, &file));
    EXPECT_EQ(file, dir.Path("src/Upper.FTH"));
    EXPECT_TRUE(Defines("abs"));
    // A path with a drive letter counts as absolute: it is not joined to the folder of the sent
    // file, and its backslashes become slashes. The file need not exist.
    EXPECT_EQ(ResolveLibraryPath(ctx, "// #library \"C:\\lib\\x.fth\""), "C:/lib/x.fth");
}

// However a directive or a folder names it (relative, absolute, through "..", "//" or a
// symbolic link), a file is one library file: loaded once, listed once, by its own name.
TEST_F(DirectivesTest, AFileReachedByTwoNamesIsLoadedOnce) {
    const std::string core = dir.Write("lib/core.fth", ": core ;\r\n");
    std::vector<std::string> names = {"../lib/core.fth", core, dir.Dir() + "src/../lib/./core.fth",
                                      dir.Dir() + "lib//core.fth"};
#ifndef _WIN32
    // Making symbolic links can need a special right on Windows, so the names that go through
    // links are tried on the other platforms.
    fs::create_directories(dir.Path("links"));
    fs::create_symlink(core, dir.Path("links/core-link.fth"));
    fs::create_directory_symlink(dir.Path("lib"), dir.Path("lib-link"));
    names.push_back("../links/core-link.fth");
    names.push_back(dir.Path("lib-link/core.fth"));
#endif
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        host.pane = FakeRichPane{};
        DoDirective(ctx, "// #library \"" + name + "\"");
        EXPECT_EQ(library.LibraryPaths, std::vector<std::string>{core});
        EXPECT_EQ(library.LoadedLibraries, std::vector<std::string>{LibraryKey(core)});
        EXPECT_EQ(library.IndexCount(), 1);
        // The first name loads the file. Each later one is skipped, and the message gives the
        // file's own path instead of the name that was used.
        if (name != names.front()) {
            EXPECT_EQ(Messages(), "\rSkipping Library " + core + " already loaded");
        }
    }
#ifndef _WIN32
    // A folder holding the file and a link to it gives the file once.
    fs::create_symlink(core, dir.Path("lib/again.fth"));
    // The pattern matches both core.fth and again.fth, but the link resolves to core.fth, so the
    // list still holds one path.
    DoDirective(ctx, "// #libdir \"../lib/*.fth\"");
    EXPECT_EQ(library.LibraryPaths, std::vector<std::string>{core});
#endif
    EXPECT_EQ(LibraryFileName(dir.Dir() + "lib/../lib/gone.fth"), dir.Path("lib/gone.fth")); // need not exist
}

TEST_F(DirectivesTest, LibraryFilesThatCannotBeLoaded) {
    fs::create_directories(dir.Path("src/folder.fth"));
    struct Missing {
        std::string line;
        std::string path;
    } missing[] = {
        {"// #library \"gone.fth\"", dir.Path("src/gone.fth")},
        {"// #library \"folder.fth\"", dir.Path("src/folder.fth")},
        {"// #library core.fth", dir.Path("src/core.fth")}, // unquoted, as typed
        {"// #library \"\"", dir.Dir() + "src/"},           // an empty argument names the folder
    };
    // These four give a message and let the send go on; the unreadable files further down throw
    // instead.
    for (const Missing& m : missing) {
        SCOPED_TRACE(m.line);
        host.pane = FakeRichPane{};
        DoDirective(ctx, m.line);
        EXPECT_EQ(Messages(), "\rLibrary File not found !! " + m.path);
        EXPECT_TRUE(Styled("Library File not found !! ", Styles::Bold, Colours::Red));
        EXPECT_TRUE(Styled(m.path, Styles::None, Colours::WindowText));
    }
    EXPECT_THROW(DoDirective(ctx, "// #library \"core.fth"), DirectiveError); // one quote: not guessed at

    // The length is given because the text holds NUL bytes: 1 + 3 + 3 = 7, where a plain literal
    // would stop after 4. The literal is split because E is a hex digit and would be taken into
    // the \x7f escape.
    dir.Write("src/bin.fth", std::string("\x7f"
                                         "ELF\0\0\0",
                                         7));
    // A single line of 1 MiB without any line end.
    dir.Write("src/longline.fth", std::string(1024 * 1024, 'x'));
    {
        // Seeking past the start and writing one byte gives a file of 50 MiB + 1 byte without
        // writing its content. The inner block closes the stream, so the file has its full size
        // before it is read.
        std::ofstream big(dir.Path("src/big.fth"), std::ios::binary);
        big.seekp(50 * 1024 * 1024);
        big << "x";
    }
    std::vector<std::string> unreadable{"bin.fth", "longline.fth", "big.fth"};
#ifndef _WIN32
    // A plain open of a FIFO for reading waits until something opens it for writing, so the kind
    // of file has to be checked first or the test would hang here.
    ASSERT_EQ(mkfifo(dir.Path("src/pipe.fth").c_str(), 0600), 0);
    unreadable.push_back("pipe.fth");
#endif
    for (const std::string& name : unreadable) {
        SCOPED_TRACE(name);
        EXPECT_THROW(DoDirective(ctx, "// #library \"" + name + "\""), LibraryReadError);
    }
    // A failed read leaves nothing behind: neither a record of the file nor part of its lines.
    EXPECT_TRUE(library.LoadedLibraries.empty());
    EXPECT_TRUE(library.LibraryLines.empty());
    EXPECT_TRUE(link.written.empty());
}

TEST_F(DirectivesTest, ALibraryBeyondTheTextLimitEndsTheLoad) {
    const std::string a = dir.Write("src/a.fth", ": a ;\r\n");
    const std::string b = dir.Write("src/b.fth", ": b1 ;\r\n: b2 ;\r\n");
    // The line of a.fth takes 5 of the 10 characters. The two lines of b.fth need 12 more, so
    // b.fth does not fit and none of it may stay.
    library.TextLimit = 10;
    DoDirective(ctx, "// #library \"a.fth\"");
    SetLines({": x", "y"});
    send.SendPos = 1;
    // Puts one level on the stack, so that the depth of 0 below shows the load was ended.
    ASSERT_TRUE(PushContext(ctx));
    DoDirective(ctx, "// #library \"b.fth\"");
    EXPECT_EQ(library.LoadedLibraries, std::vector<std::string>{LibraryKey(a)}); // b is not listed
    EXPECT_EQ(library.LibraryLines, std::vector<std::string>{": a ;"});
    EXPECT_FALSE(Defines("b1"));
    EXPECT_EQ(send.StackDepth, 0);
    EXPECT_EQ(link.written, ";ss\r");
    EXPECT_NE(Messages().find("\r ****Cant open library file   " + LibraryKey(b) + " ****"),
              std::string::npos);
    // The send fails, naming the file.
    ASSERT_TRUE(send.FailedDirective);
    EXPECT_EQ(send.FailedDirective->reason, "the library is full (10 bytes of text): " + b);
}

TEST_F(DirectivesTest, AnEmptiedLibraryHasItsWholeTextLimitAgain) {
    const std::string a = dir.Write("src/a.fth", ": a1 ;\r\n: a2 ;\r\n");
    const std::string b = dir.Write("src/b.fth", ": b1 ;\r\n: b2 ;\r\n");
    // Each file holds 12 characters of text, so either one fits into 14 but the two together, 24,
    // do not.
    library.TextLimit = 14;
    DoDirective(ctx, "// #library \"a.fth\"");
    // Emptying must also set the count of used text back to zero, or b.fth would be refused with
    // no lines stored.
    EmptyLibrary(library);
    DoDirective(ctx, "// #library \"b.fth\"");
    EXPECT_EQ(library.LoadedLibraries, std::vector<std::string>{LibraryKey(b)});
    EXPECT_TRUE(Defines("b2"));
    EXPECT_FALSE(send.FailedDirective);
}

} // namespace
