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

TEST(RememberedLoads, AFileOrFolderIsRememberedOnce) {
    std::vector<RememberedLoad> loads;
    Remember(loads, {Kind::File, "/a.fth"});
    Remember(loads, {Kind::Folder, "/a.fth"});
    Remember(loads, {Kind::File, "/a.fth"});
    EXPECT_EQ(loads.size(), 2u);
}
