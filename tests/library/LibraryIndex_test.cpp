/*
 * Checks how library text becomes an index of defined names, and how a name is found again and its
 * definition loaded for sending. Most tests append lines with AddFile, which runs IndexLines on
 * them, then compare the entry names or pass FindWord's result on to LoadDefinition. The loading,
 * settling and clearing tests work through the shared context instead. Library, word types, send
 * state, cancel flag and recorded dialogs belong to the fixture, so files added within one test
 * build on each other, and their order decides file numbers, line numbers and which of two equal
 * names wins.
 */
#include "forth/SourceFile.h"
#include "library/LibraryFiles.h"
#include "library/LibraryIndex.h"
#include "support/SendFixture.h"
#include "support/TempFolder.h"
#include "transfer/Directives.h"

#include <gtest/gtest.h>

#include <random>

namespace {

// Joins the shared send fixture with helpers that fill the library and compare what a fetch loads.
struct LibraryIndexTest : ::testing::Test, SendFixture {
    // Appends a file's lines as the loader does and indexes them.
    void AddFile(const std::string& path, std::vector<std::string> lines, std::int32_t sid = 0) {
        // Both numbers are taken before anything is appended: the sizes as they stand are the new
        // file's index and the position of its first line.
        auto file = static_cast<std::int32_t>(library.LoadedLibraries.size());
        auto first = static_cast<std::int32_t>(library.LibraryLines.size());
        // The file number ends the stamp, so a path added twice gives two different names, and a
        // test can tell which copy a result came from. The four lists below must each grow by one
        // per file, as they share the file index.
        library.LoadedLibraries.push_back(path + "+01/01/2027 10:00:0" + std::to_string(file));
        library.LibraryPaths.push_back(path);
        library.LibraryFirstLines.push_back(first);
        library.LibrarySids.push_back(sid);
        for (auto& l : lines)
            library.LibraryLines.push_back(std::move(l));
        // The lines must already be in the library, as IndexLines gets just the place to start
        // from and reads the text there.
        IndexLines(library, wordTypes, file, first, sid, flags.CancelRequested, dialogs);
    }
    // Each word is found and loads these lines of `lines`: count of them from `first` (from 0).
    struct Fetch {
        const char* word;
        std::size_t first, count;
    };
    // Compares text, not positions: first and count refer to the given lines, so {"multi-line",
    // 13, 4} expects lines[13] to lines[16] wherever the file stands in the library.
    void ExpectFetches(const std::vector<std::string>& lines, std::initializer_list<Fetch> fetches) {
        for (const Fetch& f : fetches) {
            SCOPED_TRACE(f.word);
            TSearchResult r;
            ASSERT_TRUE(FindWord(library, f.word, r));
            LoadDefinition(library, r, send);
            // The range is not checked, so first + count must stay within lines.
            const auto from = lines.begin() + static_cast<std::ptrdiff_t>(f.first);
            EXPECT_EQ(send.SendLines,
                      std::vector<std::string>(from, from + static_cast<std::ptrdiff_t>(f.count)));
        }
    }
    // With the shipped word types, a fixture's lines added as the library file `as`; its lines,
    // none when it cannot be read.
    std::vector<std::string> AddShippedFixture(const std::string& name, const std::string& as) {
        // The grid is needed just for the call; the loaded wordTypes are what AddFile then indexes
        // with. The checks are EXPECT because a fatal ASSERT cannot be used in a function that
        // returns a value, so callers test for an empty result themselves.
        WordTypeGrid grid;
        EXPECT_TRUE(LoadWordTypes(grid, wordTypes, KELPO_SOURCE_DIR "/data/KPwordTypes.txt"));
        SourceRead fixture = ReadSourceFile(KELPO_SOURCE_DIR "/tests/library/fixtures/" + name);
        EXPECT_TRUE(fixture.ok) << fixture.error;
        AddFile(as, fixture.lines);
        return fixture.lines;
    }
    // The names in index order, which is the order they were entered, with repeated names kept.
    std::vector<std::string> Names() const {
        std::vector<std::string> n;
        for (const TLibIndex& e : library.LibraryIndex)
            n.push_back(e.Name);
        return n;
    }
};

// One source line and the names it must enter, in order and in upper case as the index stores
// them.
struct LineCase {
    const char* line;
    std::vector<std::string> names;
};

class IndexOneLine : public LibraryIndexTest, public ::testing::WithParamInterface<LineCase> {};

TEST_P(IndexOneLine, GivesTheseEntries) {
    // The comment line in front puts the tested line at 1, so an entry whose Line was left at 0
    // would show.
    AddFile("/lib/a.fth", {"\\ first line", GetParam().line});
    EXPECT_EQ(Names(), GetParam().names);
    for (const TLibIndex& e : library.LibraryIndex)
        EXPECT_EQ(e.Line, 1);
    EXPECT_TRUE(dialogs.messages.empty());
}

// A definer with no word after it still enters one entry, with an empty name; that differs from
// the lines that expect no entry at all. In the string case the colons before x and y sit in a
// string and a comment, so just the last one defines.
INSTANTIATE_TEST_SUITE_P(
    Lines, IndexOneLine,
    ::testing::Values(LineCase{": sq dup * ;", {"SQ"}}, LineCase{"  : Sq", {"SQ"}},
                      LineCase{"1 2 :", {""}},                // definer ends the line
                      LineCase{"( : x ) 1", {}},              // in a comment
                      LineCase{"1 \\ : x", {}},               // after an end-of-line comment
                      LineCase{": ( n -- n ) double", {"("}}, // a definer takes the next word
                      LineCase{"variable \\ x", {"\\"}},      // ... even a comment sign
                      LineCase{"variable a variable b", {"A", "B"}},
                      LineCase{"VARIABLE counter", {"COUNTER"}},
                      LineCase{": : create x ;", {":"}}, // a name, then a body that defines nothing
                      LineCase{":", {""}},
                      LineCase{"s\" : x\" type ( : y ) .\" z\" : w ;", {"W"}}, // strings closed on the line
                      LineCase{"create buf 10 allot", {"BUF"}}, LineCase{"dup swap", {}}));

// Uses two files with different sids and two kinds of definer, so that a value carried over from
// the first entry to the second would be noticed.
TEST_F(LibraryIndexTest, EntriesCarryTheirMarkerLineFileAndSid) {
    AddFile("/lib/a.fth", {"x", ": a ;"}, 0);
    AddFile("/lib/b.fth", {"variable v"}, 7);
    ASSERT_EQ(library.IndexCount(), 2);
    const TLibIndex& a = library.LibraryIndex[0];
    EXPECT_EQ(a.Ends, ";");
    EXPECT_EQ(a.WordType, 1);
    EXPECT_EQ(a.Line, 1);
    EXPECT_EQ(a.FileIndex, 0);
    EXPECT_EQ(a.Sid, 0);
    const TLibIndex& v = library.LibraryIndex[1];
    // The end marker is copied as the table writes it. "#13" makes the definition end with its own
    // line, where ";" can lie lines further on.
    EXPECT_EQ(v.Ends, "#13");
    EXPECT_EQ(v.WordType, 2);
    EXPECT_EQ(v.Line, 2);
    EXPECT_EQ(v.FileIndex, 1);
    EXPECT_EQ(v.Sid, 7);
}

TEST_F(LibraryIndexTest, TheWordAddedLastWins) {
    AddFile("/lib/a.fth", {": dup 1 ;"}, 1);
    AddFile("/lib/b.fth", {"", ": dup 2 ;"}, 2);
    TSearchResult r;
    // The key is trimmed, tabs and carriage returns included, and compared without regard to case.
    for (const char* key : {"dup", " DUP ", "Dup", "\tdup\r"}) {
        SCOPED_TRACE(key);
        // Cleared for each key, so that a lookup that set nothing could not pass on the values of
        // the round before.
        r = {};
        ASSERT_TRUE(FindWord(library, key, r));
        EXPECT_EQ(r.Library, library.LoadedLibraries[1]);
        EXPECT_EQ(r.Line, 2);
        EXPECT_EQ(r.Entry, 1);
        EXPECT_EQ(r.Sid, 2);
    }
    // Adding the path again replaces nothing: the old copy stays as entry 0 and the new one
    // becomes entry 2, ahead of b.fth's entry 1.
    AddFile("/lib/a.fth", {": dup 1 ;"}, 1); // a.fth again, changed on disk
    ASSERT_TRUE(FindWord(library, "dup", r));
    EXPECT_EQ(r.Library, library.LoadedLibraries[2]);
    EXPECT_EQ(r.Entry, 2);

    // A failed lookup leaves the caller's result as it was, so the return value has to be checked
    // before the result is used.
    TSearchResult kept{"unchanged", 5, 6, 7};
    EXPECT_FALSE(FindWord(library, "dupe", kept));
    EXPECT_EQ(kept.Library, "unchanged");
    EXPECT_EQ(kept.Entry, 6);
}

TEST_F(LibraryIndexTest, AnEmptyNameIsFoundOnlyByAnEmptyKey) {
    // The first line ends in its definer and enters an empty name as entry 0. The key of two
    // blanks below trims to the same empty name, while "1" is a word of the line but not a name.
    AddFile("/lib/a.fth", {"1 :", ": x ;"});
    TSearchResult r;
    EXPECT_TRUE(FindWord(library, "  ", r));
    EXPECT_EQ(r.Entry, 0);
    EXPECT_FALSE(FindWord(library, "1", r));
}

TEST_F(LibraryIndexTest, FindWordStaysExactWhenTheIndexWasChangedDirectly) {
    AddFile("/lib/a.fth", {": a ;", ": b ;"});
    // Put in behind the back of IndexLines, so the lookup table has not been told of it. FindWord
    // must still prefer it to entry 0 of the same name.
    library.LibraryIndex.push_back({"A", ";", 0, 0, 1, 9});
    TSearchResult r;
    ASSERT_TRUE(FindWord(library, "a", r));
    EXPECT_EQ(r.Entry, 2);
    // Leaves just entry 0, so the position remembered for B now lies past the end.
    library.LibraryIndex.erase(library.LibraryIndex.begin() + 1, library.LibraryIndex.end());
    EXPECT_FALSE(FindWord(library, "b", r));
    // C takes position 1, the one B had. A remembered position used without comparing the name
    // would now answer "b" with C's entry.
    AddFile("/lib/c.fth", {": c ;"});
    EXPECT_FALSE(FindWord(library, "b", r));
    ASSERT_TRUE(FindWord(library, "c", r));
    EXPECT_EQ(r.Entry, 1);
    library.LibraryIndex[1].Name = "D"; // renamed in place: the table's hit is checked
    EXPECT_FALSE(FindWord(library, "c", r));
}

TEST_F(LibraryIndexTest, FindWordAgreesWithTheNewestFirstScan) {
    // The seed is fixed, so each run tests the same names.
    std::mt19937 random(7);
    std::vector<std::string> lines;
    // 3000 definitions share at most 500 names, so many names have several entries and picking the
    // newest matters.
    for (int i = 0; i < 3000; ++i)
        lines.push_back(": w" + std::to_string(random() % 500) + " ;");
    AddFile("/lib/many.fth", lines);
    // The names run from W0 to W499, so keys 500 to 519 are misses for certain.
    for (int n = 0; n < 520; ++n) {
        const std::string key = "W" + std::to_string(n);
        std::int32_t expected = -1;
        // The plain scan gives the answer to compare with; it stops at the first match from the
        // end, as expected is then no longer negative.
        for (std::int32_t i = library.IndexCount() - 1; i >= 0 && expected < 0; --i)
            if (library.LibraryIndex[static_cast<std::size_t>(i)].Name == key) expected = i;
        TSearchResult r;
        ASSERT_EQ(FindWord(library, key, r), expected >= 0) << key;
        if (expected >= 0) {
            EXPECT_EQ(r.Entry, expected) << key;
        }
    }
}

TEST_F(LibraryIndexTest, LoadDefinitionTakesTheLinesToItsEnd) {
    // The last line opens a colon definition that this file does not close. Its lines are numbers
    // 0 to 7 of the library, and b.fth goes on at 8.
    AddFile("/lib/a.fth",
            {"\\ a", ": sq dup * ;", "variable v 1 2 3", ": long", "  1", "  2", "  3 ;", ": open"}, 4);
    AddFile("/lib/b.fth", {"  more", "  ; \\ closed in b", ": never"}, 5);
    struct Case {
        const char* word;
        std::vector<std::string> lines;
        std::string originFile;
        std::int32_t originLine;
        std::int32_t sid;
    } cases[] = {
        {"sq", {": sq dup * ;"}, "/lib/a.fth", 1, 4},
        {"v", {"variable v 1 2 3"}, "/lib/a.fth", 2, 4},
        {"long", {": long", "  1", "  2", "  3 ;"}, "/lib/a.fth", 3, 4},
        {"open", {": open", "  more", "  ; \\ closed in b"}, "/lib/a.fth", 7, 4},
        {"never", {": never"}, "/lib/b.fth", 2, 5}, // no end anywhere: up to the last line
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.word);
        TSearchResult r;
        ASSERT_TRUE(FindWord(library, c.word, r));
        // A value that must survive the call: LoadDefinition replaces the lines being sent but
        // leaves the depth of the saved contexts alone.
        send.StackDepth = 3;
        LoadDefinition(library, r, send);
        EXPECT_EQ(send.SendLines, c.lines);
        EXPECT_EQ(send.SendPos, 0);
        EXPECT_EQ(send.SendEnd, static_cast<std::int32_t>(c.lines.size()));
        EXPECT_EQ(send.SendSid, c.sid);
        EXPECT_EQ(send.SendOrigin.file, c.originFile);
        EXPECT_EQ(send.SendOrigin.line, c.originLine);
        EXPECT_EQ(send.StackDepth, 3);
    }
}

// With no end marker to look for, the ";" in the middle line ends nothing.
TEST_F(LibraryIndexTest, AnEmptyEndMarkerRunsToTheLastLine) {
    library.LibraryLines = {"code x", "a ;", "b"};
    library.LibraryIndex.push_back({"X", "", 0, 0, 5, 0}); // no definer gives one: placed directly
    TSearchResult r;
    ASSERT_TRUE(FindWord(library, "x", r));
    LoadDefinition(library, r, send);
    EXPECT_EQ(send.SendLines, (std::vector<std::string>{"code x", "a ;", "b"}));
}

// Against the shipped word types: what a library of real Forth defines, and nothing that only
// looks like a definer inside a string, a comment or a colon definition.
TEST_F(LibraryIndexTest, TheShippedWordTypesIndexWhatForthDefines) {
    const std::vector<std::string> lines = AddShippedFixture("definers.fth", "/lib/definers.fth");
    ASSERT_FALSE(lines.empty());
    // The expected order is the order in the file. A missing name means a definer was overlooked;
    // an extra one means that text inside a string, a comment or a definition was taken for code.
    EXPECT_EQ(Names(), (std::vector<std::string>{"X-LOOP-VAR-NOT-FOUND",
                                                 "SHOW-COLON",
                                                 "MAKE-BUFFER",
                                                 "TWO-BUFFERS",
                                                 "QUOTE-CHAR",
                                                 "SAY-SEMICOLON",
                                                 "MULTI-LINE",
                                                 "SQUARE",
                                                 "COUNTER",
                                                 "RATIO",
                                                 "TEN",
                                                 "ONE",
                                                 "V",
                                                 "PAIR",
                                                 "HALF",
                                                 "DPAIR",
                                                 "DCONST",
                                                 "ACTION",
                                                 "PAD16",
                                                 "FORGET-ME",
                                                 "TASK-ID",
                                                 "OLD-DUP",
                                                 "TWIN",
                                                 "POINT",
                                                 "P.X",
                                                 "P.FLAG",
                                                 "P.REAL",
                                                 "P.D",
                                                 "P.BYTES",
                                                 "LOOSE-FIELD",
                                                 "AFTER-ALL",
                                                 "ODD-SYNTAX",
                                                 "AFTER-ODD"})); // column 0 ends what was left open

    // A field fetches its whole structure: point, p.flag and p.bytes give the same six lines from
    // 25. The field outside a structure gives just its own line.
    ExpectFetches(lines, {{"multi-line", 13, 4},
                          {"pad16", 23, 1},
                          {"twin", 24, 1},
                          {"point", 25, 6},
                          {"p.flag", 25, 6},
                          {"p.bytes", 25, 6},
                          {"loose-field", 31, 1}});
}

// Defining words a library makes itself (create ... does>, a colon definition around a definer,
// the struct words): the words they make are indexed, and nothing where a made word does not
// take a new name.
TEST_F(LibraryIndexTest, WordsOfDefiningWordsTheLibraryMakesAreIndexed) {
    // The fixture both makes defining words and uses them. COUNTER: is expected twice because each
    // definition of a name gets its own entry.
    const std::vector<std::string> lines = AddShippedFixture("made-definers.fth", "/lib/made.fth");
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(Names(), (std::vector<std::string>{
                           "MOVE:",      "COUNTER:",       "NAMED-BUFFER", "TABLED",          "LIST-MAKER",
                           "STEP-RIGHT", "STEP-LEFT",      "HITS",         "LISTS",           "NAMES",
                           "INSIDE",     "COUNTER:",       "FIELD",        "END-STRUCT",      "PT.X",
                           "PT.Y",       "POINT%",         "PT.COLOUR",    "COLOURED-POINT%", "STEP-THREE",
                           "STEP-FOUR",  "NOT-A-STRUCTURE"}));
    EXPECT_FALSE(library.ReindexWanted); // the only file: nothing before it to read again

    ExpectFetches(lines, {{"step-left", 7, 1},
                          {"hits", 8, 1},
                          {"pt.x", 21, 4},
                          {"point%", 21, 4},
                          {"pt.colour", 25, 4},
                          {"coloured-point%", 25, 4},
                          {"step-four", 31, 1},
                          {"not-a-structure", 32, 1}});
}

// Structures built with the struct words the board's Forth has itself (struct ... end-struct,
// a run of field: lines from 0 ended by constant): every field is indexed and fetches its whole
// structure, as a field line alone would leave the board without the offsets it takes.
TEST_F(LibraryIndexTest, FieldsOfTheForthsOwnStructWordsFetchTheirStructure) {
    const std::vector<std::string> lines = AddShippedFixture("struct-words.fth", "/lib/structs.fth");
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(Names(), (std::vector<std::string>{"NODE-NEXT", "NODE-TAG", "NODE-PAIR", "NODE%",
                                                 "TAGGED-VALUE", "TAGGED%", "PT-X", "PT-FLAG", "PT-D", "/PT",
                                                 "ONE-X", "ONE-Y", "/ONE", "AFTER-STRUCTURES"}));
    // The closing name fetches the same lines as the fields: node% and node-tag both give five
    // lines from 2. For one-y a single line is enough, as its whole structure stands on it.
    ExpectFetches(lines, {{"node-tag", 2, 5},
                          {"node%", 2, 5},
                          {"tagged-value", 8, 3},
                          {"pt-flag", 12, 5},
                          {"/pt", 12, 5},
                          {"one-y", 18, 1},
                          {"after-structures", 19, 1}});
}

// A folder is loaded in name order, so a file may use defining words of a file loaded after
// it: the library is read again once the load is done, in the same order of files.
TEST_F(LibraryIndexTest, AFileUsesTheDefiningWordsOfAFileLoadedAfterIt) {
    TempFolder dir;
    // move: is unknown when this file is read first, so neither of its lines can define anything
    // until b-moves.fth has been seen.
    dir.Write("lib/a-game.fth", "1 move: right\r\n-1 move: left\r\n");
    dir.Write("lib/b-moves.fth", ": move: ( n \"name\" -- ) create , does> @ + ;\r\n: right ;\r\n");
    LoadLibraryDir(ctx, "\"" + dir.Path("lib/*.fth") + "\"");
    // The second reading keeps the order of files: RIGHT and LEFT of a-game.fth come before the
    // entries of b-moves.fth, although they could be recognised only after it.
    EXPECT_EQ(Names(), (std::vector<std::string>{"RIGHT", "LEFT", "MOVE:", "RIGHT"}));
    EXPECT_FALSE(library.ReindexWanted);
    TSearchResult r;
    // LEFT exists only through move:, so finding it in file 0 shows that the earlier file was read
    // again.
    ASSERT_TRUE(FindWord(library, "left", r));
    EXPECT_EQ(library.LibraryIndex[static_cast<std::size_t>(r.Entry)].FileIndex, 0);
    ASSERT_TRUE(FindWord(library, "right", r)); // the later file's own definition still wins
    EXPECT_EQ(library.LibraryIndex[static_cast<std::size_t>(r.Entry)].FileIndex, 1);
    EXPECT_EQ(host.gauge.back(), 4);

    // A single file loaded later teaches them too; emptying the library forgets them.
    EmptyLibrary(library);
    // Were the made words kept, the next load would recognise move: at once and the count of 0
    // below would fail.
    EXPECT_TRUE(library.MadeDefiningWords.empty());
    LoadLibraryFile(ctx, "\"" + dir.Path("lib/a-game.fth") + "\"");
    EXPECT_EQ(library.IndexCount(), 0);
    // Loading this file makes move: known, and the load itself then reads a-game.fth again, with
    // no call from the test.
    LoadLibraryFile(ctx, "\"" + dir.Path("lib/b-moves.fth") + "\"");
    EXPECT_EQ(Names(), (std::vector<std::string>{"RIGHT", "LEFT", "MOVE:", "RIGHT"}));

    // Loads one after another, as those restored at start, read the library again once, after
    // the last.
    EmptyLibrary(library);
    // The copy still works on the same library. With settleEach off a load just marks that another
    // reading is wanted and leaves it to the caller.
    LibraryLoad each = ctx;
    each.settleEach = false;
    LoadLibraryFile(each, "\"" + dir.Path("lib/a-game.fth") + "\"");
    LoadLibraryFile(each, "\"" + dir.Path("lib/b-moves.fth") + "\"");
    EXPECT_TRUE(library.ReindexWanted);
    // Until the library is settled, the index holds only what b-moves.fth defines; the lines of
    // a-game.fth are in the library but have given no entries.
    EXPECT_EQ(Names(), (std::vector<std::string>{"MOVE:", "RIGHT"}));
    // Must follow the last of the deferred loads, or words used before their defining file stay
    // out of the index.
    SettleLibrary(ctx);
    EXPECT_EQ(Names(), (std::vector<std::string>{"RIGHT", "LEFT", "MOVE:", "RIGHT"}));
}

// A ";" in a comment, a string or a longer word ends no definition: a fetch cut off there
// would leave the board compiling the lines that follow.
TEST_F(LibraryIndexTest, AFetchEndsAtTheEndWordNotAtASemicolonInsideText) {
    WordTypeGrid grid;
    ASSERT_TRUE(LoadWordTypes(grid, wordTypes, KELPO_SOURCE_DIR "/data/KPwordTypes.txt"));
    const std::vector<std::string> lines = {": doc ( -- )",
                                            "  \\ stops here; not the end",
                                            "  .\" a;b\" [char] ; emit ( ; )",
                                            "  1 ;code-like drop ;",
                                            ": two 1 ; : three",
                                            "  3 ;",
                                            ": open-at-the-end"};
    AddFile("/lib/semi.fth", lines);
    ExpectFetches(lines, {{"doc", 0, 4}, {"two", 4, 1}, {"three", 4, 2}, {"open-at-the-end", 6, 1}});
}

TEST_F(LibraryIndexTest, AFullIndexRefusesFurtherDefinersAndCancels) {
    // Leaves exactly one free place, so the next file meets the limit in the middle of a line.
    std::vector<std::string> lines(IndexCapacity - 1, "variable x");
    AddFile("/lib/big.fth", std::move(lines));
    ASSERT_EQ(library.IndexCount(), IndexCapacity - 1);
    EXPECT_TRUE(dialogs.messages.empty());
    // "last" takes the free place and "over" is refused, which shows the message and sets the
    // cancel flag. The two colon lines are then not read, hence one message and not three.
    AddFile("/lib/more.fth", {"variable last variable over", ": next ;", ": after ;"});
    EXPECT_EQ(library.IndexCount(), IndexCapacity);
    EXPECT_EQ(library.LibraryIndex.back().Name, "LAST");
    EXPECT_EQ(dialogs.messages, std::vector<std::string>{IndexFullMessage}); // stopped after that line
    EXPECT_TRUE(flags.CancelRequested);
    // The count is IndexCapacity - 1 plus 3: the text was appended before indexing began, and a
    // refused entry does not take its lines out again.
    EXPECT_EQ(library.LibraryLines.size(), static_cast<std::size_t>(IndexCapacity + 2));

    dialogs.messages.clear();
    // The flag is still set from before, but it is looked at only after a line is done, so both
    // definers of the first line are refused with a message each.
    AddFile("/lib/third.fth", {"variable a variable b", ": c ;"}); // once per definer of the line, then stop
    EXPECT_EQ(dialogs.messages.size(), 2u);
    EXPECT_EQ(library.IndexCount(), IndexCapacity);
}

TEST_F(LibraryIndexTest, ReindexingReadsEachFileAgainWithTheTableAsItIsNow) {
    // The table does not know "code" as a definer yet, so the two code lines give no entry. The
    // open definition must not run on into b.fth, or LED would count as part of its body.
    AddFile("/lib/a.fth", {"code blink", ": open-in-a"}, 3); // its colon body ends with the file
    AddFile("/lib/b.fth", {": led ;", "code dim"}, 7);
    ASSERT_EQ(Names(), (std::vector<std::string>{"OPEN-IN-A", "LED"}));
    // From here on "code" defines a word that ends with its line. The entries stay as they were
    // until the library is indexed again.
    wordTypes.SetEntry(5, {5, "code", "#13", Styles::Bold, Colours::Blue});
    // The call is given no file numbers, first lines or sids, so it has to recover them from the
    // library itself.
    ReindexLibrary(library, wordTypes, flags.CancelRequested, dialogs);
    EXPECT_EQ(Names(), (std::vector<std::string>{"BLINK", "OPEN-IN-A", "LED", "DIM"}));
    struct Where {
        std::int32_t line, file, sid;
    } expected[] = {{0, 0, 3}, {1, 0, 3}, {2, 1, 7}, {3, 1, 7}};
    for (std::size_t i = 0; i < library.LibraryIndex.size(); ++i) {
        EXPECT_EQ(library.LibraryIndex[i].Line, expected[i].line) << i;
        EXPECT_EQ(library.LibraryIndex[i].FileIndex, expected[i].file) << i;
        EXPECT_EQ(library.LibraryIndex[i].Sid, expected[i].sid) << i;
    }
    TSearchResult r;
    ASSERT_TRUE(FindWord(library, "dim", r));
    EXPECT_EQ(r.Entry, 3);
    // Reading again rebuilds the entries only; the text must not be appended a second time.
    EXPECT_EQ(library.LibraryLines.size(), 4u);
}

// The flag is tested after a line has been indexed and not before, so one line still gets through.
TEST_F(LibraryIndexTest, ASetCancelFlagStopsAfterTheFirstLine) {
    flags.CancelRequested = true;
    AddFile("/lib/a.fth", {": a ;", ": b ;"});
    EXPECT_EQ(Names(), std::vector<std::string>{"A"});
}

TEST_F(LibraryIndexTest, AFirstLineBeyondTheTextIndexesNothing) {
    library.LibraryLines = {": a ;"};
    // A first line of 1 is just past the single line and 5 is well past it; both must return
    // without reading any text.
    IndexLines(library, wordTypes, 0, 1, 0, flags.CancelRequested, dialogs);
    IndexLines(library, wordTypes, 0, 5, 0, flags.CancelRequested, dialogs);
    EXPECT_EQ(library.IndexCount(), 0);
}

// A file read a few lines at a time gives the entries one reading gives, definitions open across
// a step's end included; a step after the index was read again in between enters nothing twice.
TEST_F(LibraryIndexTest, AFileIndexedInStepsGivesWhatOneReadingGives) {
    WordTypeGrid grid;
    ASSERT_TRUE(LoadWordTypes(grid, wordTypes, KELPO_SOURCE_DIR "/data/KPwordTypes.txt"));
    // The two fixtures are joined into one file, so the steps also cross from plain definers to
    // words the text makes itself.
    std::vector<std::string> text;
    for (const char* name : {"definers.fth", "made-definers.fth"}) {
        SourceRead fixture = ReadSourceFile(std::string(KELPO_SOURCE_DIR "/tests/library/fixtures/") + name);
        ASSERT_TRUE(fixture.ok) << fixture.error;
        text.insert(text.end(), fixture.lines.begin(), fixture.lines.end());
    }
    AddFile("/lib/once.fth", text);
    // Has to be a copy, as EmptyLibrary below clears the index it is taken from.
    const std::vector<TLibIndex> once = library.LibraryIndex;
    // FileIndex is left out of the comparison: there is one file here, and it is number 0 both
    // times.
    auto same = [](const TLibIndex& a, const TLibIndex& b) {
        return a.Name == b.Name && a.Ends == b.Ends && a.Line == b.Line && a.EndLine == b.EndLine &&
               a.WordType == b.WordType && a.Sid == b.Sid;
    };
    for (std::int64_t step : {1, 2, 7, 100000}) {
        SCOPED_TRACE(step);
        EmptyLibrary(library);
        // Registers the file without any lines, so nothing is indexed yet. The text is then put in
        // directly, which leaves all the reading to the LineIndexer.
        AddFile("/lib/once.fth", {});
        library.LibraryLines = text;
        LineIndexer indexer(library, wordTypes, 0, 0, static_cast<std::int64_t>(text.size()), 0);
        // Starts at 1 because the call that returns false does the last piece of work too, and the
        // loop does not count it.
        int steps = 1;
        while (indexer.Step(step, flags.CancelRequested, dialogs))
            ++steps;
        // The number of lines divided by the step, rounded up: 15 lines in steps of 7 would take
        // (15 + 6) / 7 = 3 calls.
        EXPECT_EQ(steps, static_cast<int>((static_cast<std::int64_t>(text.size()) + step - 1) / step));
        ASSERT_EQ(library.LibraryIndex.size(), once.size());
        for (std::size_t i = 0; i < once.size(); ++i)
            EXPECT_TRUE(same(library.LibraryIndex[i], once[i])) << i << " " << once[i].Name;
    }

    EmptyLibrary(library);
    AddFile("/lib/once.fth", {});
    library.LibraryLines = text;
    LineIndexer indexer(library, wordTypes, 0, 0, static_cast<std::int64_t>(text.size()), 0);
    // Reads the first ten lines and must report that more are left, or the case below would not be
    // tested.
    ASSERT_TRUE(indexer.Step(10, flags.CancelRequested, dialogs));
    // Indexes the whole text, including the lines the indexer has not reached yet.
    ReindexLibrary(library, wordTypes, flags.CancelRequested, dialogs); // the word types saved meanwhile
    EXPECT_FALSE(indexer.Step(10, flags.CancelRequested, dialogs));
    EXPECT_EQ(library.LibraryIndex.size(), once.size());
}

TEST_F(LibraryIndexTest, ClearLibraryEmptiesEverything) {
    AddFile("/lib/a.fth", {": a ;"});
    // Sets up a send that is under way and saves it, so that there is a stack for the clear to
    // empty.
    SetLines({": x", "y"});
    send.SendPos = 2;
    ASSERT_TRUE(PushContext(ctx));
    // Taken before the clear and kept, so its line and entry numbers point into a library that is
    // no longer there.
    TSearchResult stale;
    ASSERT_TRUE(FindWord(library, "a", stale));

    ClearLibrary(ctx);
    TSearchResult r;
    EXPECT_FALSE(FindWord(library, "a", r));
    EXPECT_EQ(library.IndexCount(), 0);
    EXPECT_TRUE(library.LibraryLines.empty());
    EXPECT_TRUE(library.LoadedLibraries.empty());
    // Exactly one value is expected: AddFile calls IndexLines directly and does not move the
    // gauge, so the 0 comes from the clear.
    EXPECT_EQ(host.gauge, std::vector<std::int32_t>{0});
    EXPECT_EQ(send.StackDepth, 0);
    EXPECT_EQ(host.librariesChanged, 1);

    LoadDefinition(library, stale, send); // a result from before the clear loads nothing
    EXPECT_TRUE(send.SendLines.empty());
    EXPECT_EQ(send.SendEnd, 0);

    // Numbering starts again at 0 for both files and entries, so nothing remembered from the
    // cleared library may shift or shadow the new word.
    AddFile("/lib/b.fth", {": b ;"});
    ASSERT_TRUE(FindWord(library, "b", r));
    EXPECT_EQ(r.Entry, 0);
    EXPECT_EQ(r.Library, library.LoadedLibraries[0]);
}

} // namespace
