#include "library/RememberedLoads.h"
#include "platform/IniFile.h"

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
    Remember(loads, {Kind::File, "/a.fth"});
    Remember(loads, {Kind::Folder, "/a.fth"});
    Remember(loads, {Kind::File, "/a.fth"});
    EXPECT_EQ(loads.size(), 2u);
}
