/*
 * Checks reading and replacing whole files, and turning their names and byte order marks into
 * text. WriteWholeFile returns nullopt on success and a message on failure, while ReadWholeFile
 * returns a status with the data or an error text. A save goes through a temporary file beside the
 * target, so the disk tests count the entries of the folder as well as reading the content: a
 * leftover shows as one entry too many. Each disk test has its own scratch folder, made and
 * removed by the fixture.
 */
#include "platform/WholeFile.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <vector>

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

TEST(WholeFile, ByteOrderMark) {
    std::string with = std::string(Utf8Bom) + "[Comms]";
    EXPECT_TRUE(StripUtf8Bom(with));
    EXPECT_EQ(with, "[Comms]");
    // The mark is gone after the first call, so a second one reports false and changes nothing.
    EXPECT_FALSE(StripUtf8Bom(with));
    // Two of the mark's three bytes do not count as a mark, and the text keeps them.
    std::string partial = "\xEF\xBB[x]";
    EXPECT_FALSE(StripUtf8Bom(partial));
    EXPECT_EQ(partial, "\xEF\xBB[x]");
}

#ifndef _WIN32
// A valid UTF-8 sequence becomes one 8-bit character: C3 BC gives 3 * 64 + 0x3C = 0xFC. A code
// point above 255, such as U+20AC, becomes a question mark. Bytes that form no valid sequence stay
// as they are, among them C0 BC, which would otherwise pass for a plain 0x3C.
TEST(WholeFile, FileNamesBecomeTextThroughTheirEncoding) {
    struct Case {
        const char* name;
        const char* text;
    } cases[] = {
        {"/home/a/plain.fth", "/home/a/plain.fth"},
        {"/home/a/Pr\xC3\xBC"
         "fung/x.fth",
         "/home/a/Pr\xFC"
         "fung/x.fth"},                             // ü fits in 8 bits
        {"/tmp/\xE2\x82\xAC.fth", "/tmp/?.fth"},    // € does not
        {"/tmp/\xF0\x9F\x98\x80", "/tmp/?"},        // four-byte form
        {"/tmp/\xFC.fth", "/tmp/\xFC.fth"},         // no valid sequence
        {"/tmp/\xC3", "/tmp/\xC3"},                 // cut short
        {"/tmp/\xC0\xBC", "/tmp/\xC0\xBC"},         // overlong
        {"/tmp/\xED\xA0\x80", "/tmp/\xED\xA0\x80"}, // surrogate
    };
    for (const Case& c : cases)
        EXPECT_EQ(FileNameText(c.name), c.text) << c.name;
}

class WholeFileOnDisk : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() /
              ("kelpo-whole-" + std::to_string(::getpid()) + "-" +
               std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        // Clears what an aborted run with the same process id may have left.
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override {
        std::error_code ec;
        // Gives the owner full rights again in case a test took them away, since removing entries
        // needs write permission on the folder. With ec the call reports a failure there and does
        // not throw.
        fs::permissions(dir, fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(dir);
    }
    static std::string Content(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }
    static void Put(const fs::path& p, const std::string& text) {
        std::ofstream(p, std::ios::binary) << text;
    }
    static mode_t Mode(const fs::path& p) {
        struct stat st {};
        ::stat(p.c_str(), &st);
        // Masks out the file type bits, leaving the permissions with setuid, setgid and sticky.
        return st.st_mode & 07777;
    }
    // Counts links as entries of their own, even those whose target does not exist.
    std::size_t Entries(const fs::path& d) const {
        return static_cast<std::size_t>(std::distance(fs::directory_iterator(d), fs::directory_iterator()));
    }
    fs::path dir;
};

TEST_F(WholeFileOnDisk, TheReplacedFileKeepsItsModeAlsoThroughALink) {
    fs::create_directories(dir / "dotfiles");
    fs::path direct = dir / "a.ini", real = dir / "dotfiles" / "b.ini", link = dir / "b.ini";
    // None of these modes is the 0644 that a new file gets under the common umask 022, so a mode
    // that was not carried over shows up.
    for (mode_t mode : {0600, 0640, 0604}) {
        Put(direct, "old");
        Put(real, "old");
        ::chmod(direct.c_str(), mode);
        ::chmod(real.c_str(), mode);
        // The link is made in the first round only; it has to outlive each save, which must
        // replace the file it points to and not the link.
        if (!fs::exists(link)) fs::create_symlink(real, link);
        ASSERT_EQ(WriteWholeFile(direct.string(), "new"), std::nullopt);
        ASSERT_EQ(WriteWholeFile(link.string(), "new"), std::nullopt);
        EXPECT_EQ(Mode(direct), mode);
        EXPECT_EQ(Mode(real), mode);
        EXPECT_TRUE(fs::is_symlink(link));
        EXPECT_EQ(Content(real), "new");
    }
    EXPECT_EQ(Entries(dir), 3u);              // a.ini, b.ini, dotfiles: no temporary left
    EXPECT_EQ(Entries(dir / "dotfiles"), 1u); // the temporary went beside the file, and is gone
}

TEST_F(WholeFileOnDisk, ANewFileGetsTheModeTheUmaskGives) {
    mode_t saved = ::umask(027);
    // The umask belongs to the whole process, so it is put back before the first assertion, which
    // could leave the test early.
    auto error = WriteWholeFile((dir / "new.ini").string(), "x");
    ::umask(saved);
    ASSERT_EQ(error, std::nullopt);
    // 0666 without the bits of 027 is 0640.
    EXPECT_EQ(Mode(dir / "new.ini"), 0640);
}

TEST_F(WholeFileOnDisk, RootKeepsTheOwnerOfTheFileItReplaces) {
    if (::geteuid() != 0) GTEST_SKIP() << "only root may give a file to another user";
    fs::path p = dir / "a.ini";
    Put(p, "old");
    // The ids are plain numbers and need no matching account on the machine.
    ASSERT_EQ(::chown(p.c_str(), 4242, 4343), 0);
    ASSERT_EQ(WriteWholeFile(p.string(), "new"), std::nullopt);
    struct stat st {};
    ::stat(p.c_str(), &st);
    EXPECT_EQ(st.st_uid, 4242u);
    EXPECT_EQ(st.st_gid, 4343u);
}

TEST_F(WholeFileOnDisk, WhatIsNoRegularFileIsNeverWritten) {
    fs::create_directories(dir / "folder");
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    fs::create_symlink(dir / "fifo", dir / "to-fifo.ini");
    fs::create_symlink(dir / "folder", dir / "to-folder.ini");
    fs::create_symlink(dir / "nowhere", dir / "dangling.ini");
    // Renaming a new file over a fifo or a link would succeed and destroy it, so WriteWholeFile
    // has to check what the name leads to before it replaces anything.
    for (const char* name : {"fifo", "folder", "to-fifo.ini", "to-folder.ini", "dangling.ini"}) {
        auto error = WriteWholeFile((dir / name).string(), "new");
        ASSERT_TRUE(error.has_value()) << name;
        // The message must hold the name the caller gave, also when a link leads elsewhere.
        EXPECT_NE(error->find(name), std::string::npos) << *error;
    }
    EXPECT_EQ(fs::status(dir / "fifo").type(), fs::file_type::fifo);
    EXPECT_TRUE(fs::is_directory(dir / "folder"));
    EXPECT_TRUE(fs::is_empty(dir / "folder"));
    // A write through the dangling link would have created its target.
    EXPECT_FALSE(fs::exists(dir / "nowhere"));
    // The folder, the fifo and three links: the refused saves left no temporary.
    EXPECT_EQ(Entries(dir), 5u);
}

TEST_F(WholeFileOnDisk, AReadOnlyFileIsLeftAlone) {
    fs::path p = dir / "a.ini", real = dir / "real.ini", link = dir / "link.ini";
    Put(p, "protected");
    Put(real, "protected");
    ::chmod(p.c_str(), 0444);
    ::chmod(real.c_str(), 0400);
    fs::create_symlink(real, link);
    // Replacing by rename needs write permission on the folder, not on the file, so the refusal
    // has to come from a look at the file's own mode. The second target shows that this also holds
    // for a file reached through a link.
    for (const fs::path& target : {p, link}) {
        auto error = WriteWholeFile(target.string(), "new");
        ASSERT_TRUE(error.has_value());
        EXPECT_NE(error->find("read-only"), std::string::npos) << *error;
    }
    EXPECT_EQ(Content(p), "protected");
    EXPECT_EQ(Mode(p), 0444);
    EXPECT_EQ(Content(real), "protected");
    EXPECT_EQ(Entries(dir), 3u);
}

TEST_F(WholeFileOnDisk, LinksPlantedUnderTemporaryNamesAreNotFollowed) {
    // The temporary name is not guessable; whatever stands beside the file is never opened.
    fs::path victim = dir / "victim";
    Put(victim, "untouched");
    for (int i = 0; i < 200; ++i) {
        fs::create_symlink(victim, dir / ("a.ini.tmp" + std::to_string(i)));
        fs::create_symlink(victim, dir / (".a.ini." + std::to_string(i)));
    }
    fs::path p = dir / "a.ini";
    ASSERT_EQ(WriteWholeFile(p.string(), "new"), std::nullopt);
    EXPECT_FALSE(fs::is_symlink(p));
    EXPECT_EQ(Content(p), "new");
    EXPECT_EQ(Content(victim), "untouched");
    // 400 links, the victim and the new a.ini.
    EXPECT_EQ(Entries(dir), 402u);
}

// A leftover is recognised by a dot, the file's name, another dot and six letters or digits. It is
// removed only if it is also a regular file, old enough and owned by the same user; the names in
// kept each miss at least one of these.
TEST_F(WholeFileOnDisk, LeftoversOfAKilledSaveGoAtTheNextSave) {
    fs::path p = dir / "b15.fth";
    Put(p, "old");
    // Sets the time of the last change two minutes back, so that age alone does not protect a
    // file.
    const auto aged = [](const fs::path& f) {
        fs::last_write_time(f, fs::file_time_type::clock::now() - std::chrono::minutes(2));
    };
    const fs::path leftover = dir / ".b15.fth.Ab3xYz";
    Put(leftover, "half");
    aged(leftover);
    std::vector<fs::path> kept;
    // These miss the pattern in turn by a suffix of two characters, one of seven, another file's
    // name, no leading dot, and a hyphen in the suffix.
    for (const char* name :
         {".b15.fth.ab", ".b15.fth.Ab3xYz9", ".other.fth.Ab3xYz", "b15.fth.Ab3xYz", ".b15.fth.Ab-xYz"}) {
        kept.push_back(dir / name); // not our pattern
        Put(kept.back(), "x");
        aged(kept.back());
    }
    kept.push_back(dir / ".b15.fth.Fresh1"); // another save may be writing it now
    Put(kept.back(), "x");
    fs::path victim = dir / "victim";
    Put(victim, "untouched");
    // The target is aged too, so a check that followed the link below would take it for an old
    // regular file.
    aged(victim);
    fs::create_symlink(victim, dir / ".b15.fth.LnK123");
    kept.push_back(dir / ".b15.fth.LnK123");
    fs::create_directory(dir / ".b15.fth.Dir123");
    kept.push_back(dir / ".b15.fth.Dir123");
    // Only root can give a file away. The name and age of this one fit the pattern, so its owner
    // is what saves it.
    if (::geteuid() == 0) {
        kept.push_back(dir / ".b15.fth.Other1"); // another user's
        Put(kept.back(), "x");
        ASSERT_EQ(::chown(kept.back().c_str(), 12345, 12345), 0);
        aged(kept.back());
    }

    ASSERT_EQ(WriteWholeFile(p.string(), "new"), std::nullopt);
    EXPECT_EQ(Content(p), "new");
    EXPECT_FALSE(fs::exists(leftover));
    for (const auto& k : kept)
        EXPECT_TRUE(fs::exists(fs::symlink_status(k))) << k;
    EXPECT_EQ(Content(victim), "untouched");
    // The two beyond kept are b15.fth and victim.
    EXPECT_EQ(Entries(dir), kept.size() + 2);
}

TEST_F(WholeFileOnDisk, AnExclusiveCreateNeverOpensAnExistingName) {
    Put(dir / "victim", "keep");
    fs::create_symlink(dir / "victim", dir / "link");
    // An ordinary open for writing would create the missing target; an exclusive one fails on the
    // link itself.
    fs::create_symlink(dir / "nowhere", dir / "dangling");
    for (const char* name : {"victim", "link", "dangling"})
        EXPECT_EQ(CreateExclusive((dir / name).string()), nullptr) << name;
    EXPECT_EQ(Content(dir / "victim"), "keep");
    EXPECT_FALSE(fs::exists(dir / "nowhere"));
    std::FILE* f = CreateExclusive((dir / "new").string());
    ASSERT_NE(f, nullptr);
    EXPECT_GE(std::fputs("x", f), 0);
    // The caller owns the stream, and closing it flushes the text that Content then reads.
    EXPECT_EQ(std::fclose(f), 0);
    EXPECT_EQ(Content(dir / "new"), "x");
}

TEST_F(WholeFileOnDisk, ReadsOnlyRegularFilesWithinTheLimit) {
    Put(dir / "small", std::string(100, 'x'));
    Put(dir / "big", std::string(101, 'x'));
    Put(dir / "empty", "");
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0); // no writer: opening it would wait
    // /dev/zero never ends, so it must be turned away by its type and not by reading up to the
    // limit.
    fs::create_symlink("/dev/zero", dir / "zero");
    fs::create_symlink(dir / "small", dir / "link");
    fs::create_symlink(dir / "nowhere", dir / "dangling");
    fs::create_directories(dir / "folder");
    using S = WholeFileRead::Status;
    struct Case {
        const char* name;
        S status;
        std::size_t size;
    } cases[] = {{"small", S::Ok, 100},        {"link", S::Ok, 100},        {"empty", S::Ok, 0},
                 {"big", S::TooLarge, 0},      {"fifo", S::NotRegular, 0},  {"zero", S::NotRegular, 0},
                 {"folder", S::NotRegular, 0}, {"dangling", S::Missing, 0}, {"missing", S::Missing, 0}};
    for (const Case& c : cases) {
        // The limit is inclusive: 100 bytes are read, 101 are too large. On failure the data is
        // empty, not cut short.
        WholeFileRead r = ReadWholeFile((dir / c.name).string(), 100);
        EXPECT_EQ(r.status, c.status) << c.name;
        EXPECT_EQ(r.data.size(), c.size) << c.name;
        if (c.status != S::Ok) {
            EXPECT_NE(r.error.find((dir / c.name).string()), std::string::npos) << r.error;
        }
    }
}

TEST_F(WholeFileOnDisk, TheDefaultLimitIsSixteenMegabytes) {
    fs::path p = dir / "huge.ini";
    Put(p, "");
    fs::resize_file(p, MaxWholeFileSize); // sparse: costs no disk
    // Exactly the limit still passes; one byte more is refused below.
    EXPECT_TRUE(ReadWholeFile(p.string()).Ok());
    fs::resize_file(p, MaxWholeFileSize + 1);
    WholeFileRead r = ReadWholeFile(p.string());
    EXPECT_EQ(r.status, WholeFileRead::Status::TooLarge);
    EXPECT_NE(r.error.find("16 MB"), std::string::npos) << r.error;
}
#endif
