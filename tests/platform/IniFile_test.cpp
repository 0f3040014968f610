/*
 * Checks the settings file class in two halves: parsing, reading, changing and serialising text in
 * memory, then loading and saving real files in a folder made for each test. Reads ignore case and
 * fall back to the given default when an entry is missing or is no valid number. Writes change a
 * line in place or add one, leaving foreign lines alone. On disk, Load turns an unusable file into
 * empty settings, while LoadForUpdate throws, so that a later Save cannot replace content that was
 * not read.
 */
#include "platform/IniFile.h"
#include "support/FileSizeLimit.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace fs = std::filesystem;

TEST(IniFile, ReadsWithoutRegardToCaseAndGivesDefaults) {
    IniFile ini = IniFile::Parse("[comms]\r\nBAUD=7\r\nName = some text \r\nEmpty=\r\nBad=12x\r\n");
    EXPECT_EQ(ini.ReadInteger("Comms", "Baud", 6), 7);
    EXPECT_EQ(ini.ReadString("COMMS", "name", "d"), "some text");
    EXPECT_EQ(ini.ReadString("Comms", "Empty", "default"), ""); // present and empty is not missing
    // 12x is refused as a whole rather than read as 12, so the default 3 comes back.
    EXPECT_EQ(ini.ReadInteger("Comms", "Bad", 3), 3);
    EXPECT_EQ(ini.ReadInteger("Comms", "Missing", -4), -4);
    EXPECT_EQ(ini.ReadInteger("Other", "Baud", 9), 9);
}

// A value must be a whole decimal text that fits 32 bits: 2147483647 is the largest, and one more
// gives no value instead of wrapping to a negative number.
TEST(IniFile, IntegerForms) {
    struct Case {
        const char* text;
        std::optional<std::int32_t> value;
    } cases[] = {{"0", 0},
                 {"-16777211", -16777211},
                 {"+5", 5},
                 {"2147483647", 2147483647},
                 {"-2147483648", INT32_MIN},
                 {"2147483648", std::nullopt},
                 {"", std::nullopt},
                 {"-", std::nullopt},
                 {"1.5", std::nullopt},
                 {"0x10", std::nullopt},
                 {"99999999999999999999", std::nullopt}};
    for (const Case& c : cases)
        EXPECT_EQ(IniFile::ParseInteger(c.text), c.value) << c.text;
}

TEST(IniFile, FlagsReadAsIntegers) {
    IniFile ini = IniFile::Parse("[T]\nA=1\nB=0\nC=-3\nD=word\n");
    EXPECT_TRUE(ini.ReadBool("T", "A", false));
    EXPECT_FALSE(ini.ReadBool("T", "B", true));
    EXPECT_TRUE(ini.ReadBool("T", "C", false));
    EXPECT_TRUE(ini.ReadBool("T", "D", true));
    EXPECT_FALSE(ini.ReadBool("T", "D", false));
}

TEST(IniFile, WritesReplaceAppendAndKeepForeignLines) {
    IniFile ini = IniFile::Parse("; hand comment\r\n[Comms]\r\nBAUD=7\r\nOdd line\r\n\r\n[Mine]\r\nx=1\r\n");
    ini.WriteInteger("Comms", "Baud", 3);       // replaces the entry written in another case
    ini.WriteInteger("Comms", "Port", 1);       // appended to its section, before the blank line
    ini.WriteString("Window", "Font", "Arial"); // a new section at the end
    EXPECT_EQ(ini.Serialise(),
              "; hand comment\r\n[Comms]\r\nBAUD=3\r\nOdd line\r\nPort=1\r\n\r\n[Mine]\r\nx=1\r\n"
              "[Window]\r\nFont=Arial\r\n");
}

TEST(IniFile, DuplicatesUseTheFirstOccurrence) {
    IniFile ini = IniFile::Parse("[A]\nk=1\nK=2\n[a]\nk=3\n");
    EXPECT_EQ(ini.ReadInteger("A", "k", 0), 1);
    // The write lands on the first k of the first [A], though named a and K, and the line keeps
    // its own spelling. The bare line feeds of the input come out as CR LF.
    ini.WriteInteger("a", "K", 9);
    EXPECT_EQ(ini.Serialise(), "[A]\r\nk=9\r\nK=2\r\n[a]\r\nk=3\r\n");
}

TEST(IniFile, AByteOrderMarkIsSkippedAndKept) {
    // Left on the first line, the three bytes would hide [Comms], and the read would give the
    // default 0.
    IniFile ini = IniFile::Parse("\xEF\xBB\xBF[Comms]\r\nBaud=7\r\n");
    EXPECT_EQ(ini.ReadInteger("Comms", "Baud", 0), 7);
    ini.WriteInteger("Comms", "Baud", 3);
    EXPECT_EQ(ini.Serialise(), "\xEF\xBB\xBF[Comms]\r\nBaud=3\r\n"); // no second section
    EXPECT_EQ(IniFile::Parse("[A]\r\n").Serialise(), "[A]\r\n");
}

TEST(IniFile, BrokenInputNeverBreaksTheReader) {
    std::string junk = "[unclosed\n=novalue\n\x01\x02\xff]]\nkey\n[]\n=\n";
    // A single line of 1048576 characters, followed by a section whose last line has no line end:
    // the entry there must still be found.
    junk += std::string(1 << 20, 'x');
    junk += "\n[S]\nk=5";
    IniFile ini = IniFile::Parse(junk);
    EXPECT_EQ(ini.ReadInteger("S", "k", 0), 5);
    EXPECT_EQ(ini.ReadString("nowhere", "k", "d"), "d");
}

class IniFileOnDisk : public ::testing::Test {
protected:
    void SetUp() override {
        // The test's name keeps the tests apart; the seed can come up again in another run, so
        // what an earlier one left is removed before the folder is made.
        dir = fs::temp_directory_path() /
              ("kelpo-ini-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override {
        // Gives the owner's rights back first, since a folder without write permission could not
        // be emptied.
        fs::permissions(dir, fs::perms::owner_all, fs::perm_options::add);
        fs::remove_all(dir);
    }
    fs::path dir;
};

TEST_F(IniFileOnDisk, SaveThenLoadRoundTripsAndLeavesNoTemporaryFile) {
    std::string path = (dir / "a.ini").string();
    EXPECT_EQ(IniFile::Load(path).ReadInteger("S", "k", 42), 42); // missing file: defaults
    IniFile ini;
    ini.WriteInteger("S", "k", -5);
    ini.WriteString("S", "t", "x=y");
    ini.Save(path);
    IniFile back = IniFile::Load(path);
    EXPECT_EQ(back.ReadInteger("S", "k", 0), -5);
    EXPECT_EQ(back.ReadString("S", "t", ""), "x=y");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
}

#ifndef _WIN32
TEST_F(IniFileOnDisk, AFullDiskMidWriteLeavesTheOldFileWhole) {
    std::string path = (dir / "a.ini").string();
    IniFile old;
    old.WriteString("S", "k", "old");
    old.Save(path);
    IniFile changed = IniFile::Load(path);
    // Far more than the 4096 allowed below, so the save fails part way. The inner block ends the
    // limit before the old file is read back.
    changed.WriteString("S", "k", std::string(100000, 'n'));
    {
        FileSizeLimit limit(4096);
        EXPECT_THROW(changed.Save(path), IniWriteError);
    }
    EXPECT_EQ(IniFile::Load(path).ReadString("S", "k", ""), "old");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1); // no temporary left
}
#endif

TEST_F(IniFileOnDisk, SavingIntoAMissingFolderThrows) {
    IniFile ini;
    ini.WriteString("S", "k", "v");
    EXPECT_THROW(ini.Save((dir / "no" / "such" / "a.ini").string()), IniWriteError);
}

TEST_F(IniFileOnDisk, LoadForUpdateRefusesWhatItCannotRead) {
    EXPECT_TRUE(IniFile::LoadForUpdate((dir / "missing.ini").string()).Lines().empty());
    std::ofstream((dir / "a.ini").string(), std::ios::binary) << "[S]\r\nk=v\r\n";
    EXPECT_EQ(IniFile::LoadForUpdate((dir / "a.ini").string()).ReadString("S", "k", ""), "v");
    std::ofstream((dir / "empty.ini").string(), std::ios::binary);
    EXPECT_TRUE(IniFile::LoadForUpdate((dir / "empty.ini").string()).Lines().empty());
    // Something is there, but no text can be had from it: saving over it would destroy it.
    fs::create_directory(dir / "folder.ini");
    EXPECT_THROW(IniFile::LoadForUpdate((dir / "folder.ini").string()), IniWriteError);
}

TEST_F(IniFileOnDisk, SavingThroughALinkReplacesTheFileItNames) {
    fs::path real = dir / "real.ini", link = dir / "a.ini";
    // Saved first so that the link names an existing file; replacing the link itself would leave
    // this empty one unchanged.
    IniFile().Save(real.string());
    fs::create_symlink(real, link);
    IniFile ini;
    ini.WriteString("S", "k", "v");
    ini.Save(link.string());
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(IniFile::Load(real.string()).ReadString("S", "k", ""), "v");
}

#ifndef _WIN32
TEST_F(IniFileOnDisk, OnlyRegularFilesOfSaneSizeAreRead) {
    // A FIFO would hang the start and /dev/zero would exhaust memory.
    ASSERT_EQ(::mkfifo((dir / "fifo.ini").c_str(), 0600), 0);
    // A link to a device: the check has to look at what the link leads to, not at the link.
    fs::create_symlink("/dev/zero", dir / "zero.ini");
    std::ofstream(dir / "huge.ini") << "[S]\r\nk=v\r\n";
    // The file starts with a valid entry and grows to 17 MiB, so empty Lines show that it was
    // refused for its size and not for its text.
    fs::resize_file(dir / "huge.ini", 17 * 1024 * 1024);
    for (const char* name : {"fifo.ini", "zero.ini", "huge.ini"}) {
        std::string path = (dir / name).string(), problem;
        EXPECT_TRUE(IniFile::Load(path, &problem).Lines().empty()) << name;
        EXPECT_NE(problem.find(path), std::string::npos) << problem;
        EXPECT_THROW(IniFile::LoadForUpdate(path), IniWriteError) << name;
    }
    std::string problem;
    IniFile::Load((dir / "missing.ini").string(), &problem);
    EXPECT_EQ(problem, ""); // a missing file just gives the defaults
}
#endif
