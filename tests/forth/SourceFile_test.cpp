/*
 * Checks, with real files in a temporary folder, where a file name found inside a source file
 * leads.
 */
#include "forth/SourceFile.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

TEST(ResolveBeside, TheHoldersFolderFirstThenTheSentFilesFolder) {
    TempFolder dir;
    const std::string sent = dir.Write("nest/main.fth", "");
    const std::string holder = dir.Write("nest/sub/b.fth", "");
    // The same name in both folders shows which one is searched first.
    dir.Write("nest/sub/both.fth", "");
    dir.Write("nest/both.fth", "");
    dir.Write("nest/top.fth", "");
    // Asked for as "mixed.fth", it must come back spelled as on disk.
    dir.Write("nest/sub/Mixed.FTH", "");
    // A full path comes back as it is, whatever the holder. An empty holder leaves just the folder
    // of the sent file to search.
    struct Case {
        std::string name, holder, expected;
    } cases[] = {
        {"both.fth", holder, dir.Path("nest/sub/both.fth")}, // beside the holder wins
        {"top.fth", holder, dir.Path("nest/top.fth")},       // only beside the file being sent
        {"none.fth", holder, dir.Path("nest/sub/none.fth")}, // in neither place: beside the holder
        {"mixed.fth", holder, dir.Path("nest/sub/Mixed.FTH")},
        {"both.fth", "", dir.Path("nest/both.fth")}, // no holder: the file being sent
        {"both.fth", sent, dir.Path("nest/both.fth")},
        {dir.Path("nest/top.fth"), holder, dir.Path("nest/top.fth")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name + " held by " + c.holder);
        EXPECT_EQ(ResolveBeside(c.name, c.holder, sent), c.expected);
    }
}
