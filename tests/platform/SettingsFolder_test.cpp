/*
 * Checks where the program keeps its settings, first as a pure decision and then on a real disk.
 * ChooseSettingsFolder gets all facts as a struct, so cases such as root in /usr/bin need no such
 * machine. FindSettingsFolder gathers those facts from the environment and the disk, and creates
 * the user folder if that is the choice. The disk tests therefore change environment variables of
 * the whole process, which the fixture saves before each test and puts back after it.
 */
#include "platform/SettingsFolder.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace fs = std::filesystem;

TEST(SettingsFolder, ChoosesByTheFacts) {
    struct Case {
        const char* what;
        // The facts in order: program folder, KELPOTERM_HOME, XDG_CONFIG_HOME, HOME, whether the
        // program folder can be written, whether it already holds the files, and whether it is a
        // system folder. Most cases leave out the last one.
        SettingsFolderFacts facts;
        std::string folder;
    } cases[] = {
        {"writable program folder", {"/opt/kp/", std::nullopt, "/x", "/home/u", true, false}, "/opt/kp/"},
        {"read-only, files already there",
         {"/opt/kp/", std::nullopt, "/x", "/home/u", false, true},
         "/opt/kp/"},
        {"installed: XDG_CONFIG_HOME",
         {"/opt/kp/", std::nullopt, "/x", "/home/u", false, false},
         "/x/kelpoterm/"},
        {"installed: ~/.config",
         {"/opt/kp/", std::nullopt, std::nullopt, "/home/u", false, false},
         "/home/u/.config/kelpoterm/"},
        {"relative XDG_CONFIG_HOME is ignored",
         {"/opt/kp/", std::nullopt, "cfg", "/home/u", false, false},
         "/home/u/.config/kelpoterm/"},
        {"installed in a system folder that root can write",
         {"/usr/bin/", std::nullopt, std::nullopt, "/root", true, false, true},
         "/root/.config/kelpoterm/"},
        {"a system folder that already holds the files keeps them",
         {"/usr/bin/", std::nullopt, std::nullopt, "/root", true, true, true},
         "/usr/bin/"},
        {"nowhere else to go",
         {"/opt/kp/", std::nullopt, std::nullopt, std::nullopt, false, false},
         "/opt/kp/"},
        {"KELPOTERM_HOME wins over a writable folder",
         {"/opt/kp/", "/tmp/t", "/x", "/home/u", true, true},
         "/tmp/t/"},
        {"KELPOTERM_HOME wins when installed",
         {"/opt/kp/", "/tmp/t/", "/x", "/home/u", false, false},
         "/tmp/t/"},
    };
    // KELPOTERM_HOME comes first, then files already in the program folder, then a writable folder
    // outside the system, then the user folders. The result ends in exactly one slash: both
    // "/tmp/t" and "/tmp/t/" give "/tmp/t/".
    for (const Case& c : cases)
        EXPECT_EQ(ChooseSettingsFolder(c.facts), c.folder) << c.what;
}

#ifndef _WIN32 // setenv and a Unix-style HOME
#include <unistd.h>

// The facts as the real environment gives them, with the folders in a scratch place.
class SettingsFolderOnDisk : public ::testing::Test {
protected:
    void SetUp() override {
        // Process id and test name keep test runs going on at the same time out of each other's
        // folder.
        root = fs::temp_directory_path() /
               ("kelpo-folder-" + std::to_string(::getpid()) + "-" +
                std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(root);
        fs::create_directories(root / "bin");
        for (const char* name : {"KELPOTERM_HOME", "XDG_CONFIG_HOME"}) {
            const char* v = std::getenv(name);
            // An unset variable is saved as nullopt, so that TearDown can unset it again and not
            // leave it set but empty.
            saved.emplace_back(name, v ? std::optional<std::string>(v) : std::nullopt);
            unsetenv(name);
        }
        // Points the user folder into the scratch place, so no test writes to the real settings of
        // whoever runs it.
        setenv("XDG_CONFIG_HOME", (root / "xdg").string().c_str(), 1);
    }
    void TearDown() override {
        for (auto& [name, value] : saved)
            if (value)
                setenv(name.c_str(), value->c_str(), 1);
            else
                unsetenv(name.c_str());
        fs::remove_all(root);
    }
    fs::path root;
    std::vector<std::pair<std::string, std::optional<std::string>>> saved;
};

TEST_F(SettingsFolderOnDisk, AWritableProgramFolderKeepsTheFiles) {
    std::string bin = (root / "bin").string() + "/";
    EXPECT_EQ(FindSettingsFolder(bin), bin);
    EXPECT_FALSE(fs::exists(root / "xdg"));
    EXPECT_EQ(std::distance(fs::directory_iterator(root / "bin"), fs::directory_iterator()),
              0); // no probe left
}

TEST_F(SettingsFolderOnDisk, AnUnwritableProgramFolderSendsThemToTheUserFolder) {
    // A folder below a regular file can be written by nobody, root included.
    std::ofstream(root / "plain").put('x');
    std::string bin = (root / "plain" / "bin").string() + "/";
    std::string chosen = FindSettingsFolder(bin);
    EXPECT_EQ(chosen, (root / "xdg" / "kelpoterm").string() + "/");
    EXPECT_TRUE(fs::is_directory(chosen)); // created for the first write
}

TEST_F(SettingsFolderOnDisk, AProgramInstalledInTheSystemUsesTheUserFolderEvenForRoot) {
    // Files already in a system folder are kept there, so on such a machine the answer would
    // rightly be /usr/bin/.
    if (fs::exists(fs::path("/usr/bin") / SettingsFiles::Main))
        GTEST_SKIP() << "settings already in /usr/bin";
    std::string chosen = FindSettingsFolder("/usr/bin/");
    EXPECT_EQ(chosen, (root / "xdg" / "kelpoterm").string() + "/");
}

TEST_F(SettingsFolderOnDisk, KelpotermHomeWins) {
    setenv("KELPOTERM_HOME", (root / "home").string().c_str(), 1);
    // The bin folder is writable and would be chosen without the variable. The home folder does
    // not exist before the call.
    EXPECT_EQ(FindSettingsFolder((root / "bin").string() + "/"), (root / "home").string() + "/");
    EXPECT_TRUE(fs::is_directory(root / "home"));
}
TEST_F(SettingsFolderOnDisk, TheWriteProbeOpensNoExistingName) {
    // A link planted under the probe's old fixed name must not have its target emptied.
    std::ofstream(root / "victim") << "keep";
    fs::create_symlink(root / "victim", root / "bin" / ".kelpoterm-write-probe");
    std::string bin = (root / "bin").string() + "/";
    EXPECT_EQ(FindSettingsFolder(bin), bin);
    // Four bytes are the "keep" written above; opening the link for writing would have cut the
    // target to 0.
    EXPECT_EQ(fs::file_size(root / "victim"), 4u);
    EXPECT_TRUE(fs::is_symlink(root / "bin" / ".kelpoterm-write-probe"));
    // Only the planted link is left, so the probe removed its own file.
    EXPECT_EQ(std::distance(fs::directory_iterator(root / "bin"), fs::directory_iterator()), 1);
}

#endif
