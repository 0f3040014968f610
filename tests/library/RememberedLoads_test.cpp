#include "library/RememberedLoads.h"
#include "platform/IniFile.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

using Kind = RememberedLoad::Kind;

TEST(RememberedLoads, WrittenAndReadBackInOrderWithOtherSettingsKept) {
    IniFile ini = IniFile::Parse("[Comms]\r\nBaud=6\r\n[Library]\r\nCount=3\r\nLoad1=file /a.fth\r\n"
                                 "Load2=folder /lib/*.fs\r\nLoad3=file /c.fth\r\n");
    EXPECT_EQ(ReadRememberedLoads(ini),
              (std::vector<RememberedLoad>{
                  {Kind::File, "/a.fth"}, {Kind::Folder, "/lib/*.fs"}, {Kind::File, "/c.fth"}}));
    WriteRememberedLoads(ini, {{Kind::Folder, "/my lib/*.fth"}});
    EXPECT_EQ(ReadRememberedLoads(ini), (std::vector<RememberedLoad>{{Kind::Folder, "/my lib/*.fth"}}));
    EXPECT_EQ(ini.ReadString("Library", "Load2", "?"), ""); // the longer list's rest is emptied
    EXPECT_EQ(ini.ReadInteger("Comms", "Baud", 0), 6);
}

TEST(RememberedLoads, DamagedEntriesArePassedOver) {
    IniFile ini =
        IniFile::Parse("[Library]\r\nCount=5\r\nLoad1=file \r\nLoad2=dir /x\r\nLoad3=file /ok.fth\r\n");
    EXPECT_EQ(ReadRememberedLoads(ini), (std::vector<RememberedLoad>{{Kind::File, "/ok.fth"}}));
    EXPECT_TRUE(ReadRememberedLoads(IniFile::Parse("[Library]\r\nCount=-4\r\n")).empty());
}

// A section edited by hand: entries past its Count, or under a Count that is no number, still
// count, and what is neither a file nor a folder is reported rather than lost without a word.
TEST(RememberedLoads, EntriesRunOnPastTheCountAndTheRestIsReported) {
    struct Case {
        const char* count;
        std::size_t loads;
    };
    for (const Case& c :
         {Case{"Count=1\r\n", 2}, Case{"Count=x\r\n", 2}, Case{"", 2}, Case{"Count=99999999999\r\n", 2}}) {
        IniFile ini = IniFile::Parse(std::string("[Library]\r\n") + c.count +
                                     "Load1=file /a.fth\r\nLoad2=garbage\r\nLoad3=\r\n"
                                     "Load4=folder /lib/*.fs\r\nLoad6=file /beyond-a-gap.fth\r\n");
        std::vector<std::string> passedOver;
        EXPECT_EQ(ReadRememberedLoads(ini, &passedOver).size(), c.loads) << c.count;
        EXPECT_EQ(passedOver, std::vector<std::string>{"Load2=garbage"}) << c.count;
        WriteRememberedLoads(ini, {{Kind::File, "/only.fth"}});
        EXPECT_EQ(ini.ReadString("Library", "Load4", "?"), "") << c.count; // past the old Count too
        EXPECT_EQ(ReadRememberedLoads(ini), (std::vector<RememberedLoad>{{Kind::File, "/only.fth"}}));
    }
}

TEST(RememberedLoads, AFileOrFolderIsRememberedOnce) {
    std::vector<RememberedLoad> loads;
    Remember(loads, {Kind::File, "/a.fth"}, "/");
    Remember(loads, {Kind::Folder, "/a.fth"}, "/");
    Remember(loads, {Kind::File, "/a.fth"}, "/");
    EXPECT_EQ(loads.size(), 2u);
}

// One file or folder, however the list spells it, is one entry: the first as written stays.
TEST(RememberedLoads, TheSameFileOrFolderSpelledAnotherWayIsOneEntry) {
    TempFolder dir;
    const std::string settings = dir.Dir() + "settings/";
    std::filesystem::create_directories(settings);
    const std::string core = dir.Write("lib/core.fth", ": core ;\r\n");
    dir.Write("lib/other.fth", ": other ;\r\n");
    std::filesystem::create_symlink(core, dir.Path("link.fth"));
    std::filesystem::create_directory_symlink(dir.Path("lib"), dir.Path("shelf"));
    struct Case {
        RememberedLoad first, second;
        bool same;
    } cases[] = {
        {{Kind::File, "../lib/core.fth"}, {Kind::File, core}, true},
        {{Kind::File, core}, {Kind::File, dir.Path("link.fth")}, true},
        {{Kind::File, core}, {Kind::File, dir.Path("lib/../lib//core.fth")}, true},
        {{Kind::File, core}, {Kind::File, dir.Path("lib/other.fth")}, false},
        {{Kind::File, core}, {Kind::Folder, core}, false},
        {{Kind::Folder, dir.Path("lib/*.fth")}, {Kind::Folder, "../shelf/lib*.FTH"}, true},
        {{Kind::Folder, dir.Path("lib/*.fth")}, {Kind::Folder, dir.Path("lib/*.fs")}, false},
        {{Kind::Folder, dir.Path("lib/*.fth")}, {Kind::Folder, dir.Path("lib/*")}, false},
        {{Kind::File, "../gone.fth"}, {Kind::File, dir.Path("gone.fth")}, true}, // gone: by its path
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.first.path + " / " + c.second.path);
        std::vector<RememberedLoad> loads{c.first};
        Remember(loads, c.second, settings);
        EXPECT_EQ(loads.size(), c.same ? 1u : 2u);
        EXPECT_EQ(loads.front(), c.first);
        EXPECT_EQ(DistinctLoads({c.first, c.second, c.first}, settings), loads);
    }
}

// A name with a line break cannot stand on a settings line: written, it would end its entry
// early and leave the rest as a line of its own. It is left out; the others are kept.
TEST(RememberedLoads, ANameWithALineBreakIsNotWritten) {
    IniFile ini;
    WriteRememberedLoads(ini, {{Kind::File, "/a.fth"},
                               {Kind::File, "/odd\nname.fth"},
                               {Kind::Folder, "/odd\rlib/*.fth"},
                               {Kind::File, "/c.fth"}});
    EXPECT_EQ(ReadRememberedLoads(ini),
              (std::vector<RememberedLoad>{{Kind::File, "/a.fth"}, {Kind::File, "/c.fth"}}));
    EXPECT_EQ(ini.Serialise().find("name.fth"), std::string::npos);
    EXPECT_FALSE(Rememberable({Kind::File, "/odd\nname.fth"}));
    EXPECT_TRUE(Rememberable({Kind::File, "/odd name.fth"}));
}
