/*
 * Checks the order, the limit and the ini storage of a list of recent files.
 */
#include "editor/RecentFiles.h"
#include "platform/IniFile.h"

#include <gtest/gtest.h>

TEST(RecentFiles, LatestFirstTenAtMostNoRepeats) {
    RecentFiles r;
    for (int i = 1; i <= 12; ++i)
        r.Add("/f/" + std::to_string(i));
    // Paths 12 down to 3 are held by now, so 5 only moves and 3 stays last.
    r.Add("/f/5"); // again: back to the front, not twice
    r.Add("bad\nname");
    r.Add("");
    EXPECT_EQ(r.Paths(), (std::vector<std::string>{"/f/5", "/f/12", "/f/11", "/f/10", "/f/9", "/f/8", "/f/7",
                                                   "/f/6", "/f/4", "/f/3"}));
}

TEST(RecentFiles, KeptInTheirSectionBesideOtherSettings) {
    // Empty and repeated entries are passed over on reading: five keys give three paths.
    IniFile ini = IniFile::Parse("[Comms]\r\nBaud=6\r\n[Recent]\r\nFile1=/old/a\r\nFile2=/old/b\r\n"
                                 "File3=/old/a\r\nFile4=\r\nFile5=/old/c\r\n");
    RecentFiles r;
    r.Read(ini);
    EXPECT_EQ(r.Paths(), (std::vector<std::string>{"/old/a", "/old/b", "/old/c"}));
    r.Remove("/old/b");
    r.Add("/new/d");
    // Three paths remain, so Write must also blank File5 from the five keys read earlier.
    r.Write(ini);
    EXPECT_EQ(ini.ReadInteger("Comms", "Baud", 0), 6);
    RecentFiles back;
    back.Read(IniFile::Parse(ini.Serialise()));
    EXPECT_EQ(back.Paths(), (std::vector<std::string>{"/new/d", "/old/a", "/old/c"}));
    EXPECT_EQ(ini.ReadString("Recent", "File5", "x"), ""); // the stale entry is gone
}
