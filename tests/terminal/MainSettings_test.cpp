/*
 * Checks how the main settings pass between a MainSettingsValues and INI text, and how stored
 * window places are brought back onto a screen. The settings tests work on text in memory: Parse
 * or an empty IniFile feeds ReadMainSettings, and WriteMainSettings followed by Serialise gives
 * the text to compare. Defaults enter on reading, where an entry is absent or holds no usable
 * number, and a later write puts them out with the rest. FolderPart and KeepOnScreen are checked
 * apart from this, with tables of cases.
 */
#include "terminal/MainSettings.h"

#include "platform/IniFile.h"

#include <gtest/gtest.h>

// What a first start writes: every default, the sections in the order the entries first need
// them, each entry in its place.
TEST(MainSettings, AFreshFileHoldsEveryDefaultInOrder) {
    // Reading an empty IniFile yields the defaults; LastUpdate gets a fixed text so that the whole
    // output can be compared.
    MainSettingsValues v = ReadMainSettings(IniFile{});
    v.LastUpdate = "22/12/2026 12:30:50";
    IniFile ini;
    WriteMainSettings(ini, v);
    // The comparison is exact, so order, CR LF and entries with an empty value, such as LastFile
    // and Define6, all count. The Term numbers are character codes: 59 is ';' and 13 a carriage
    // return.
    EXPECT_EQ(ini.Serialise(),
              "[Date]\r\nLastUpdate=22/12/2026 12:30:50\r\n"
              "[Comms]\r\nBaud=6\r\nPort=1\r\nStopBits=2\r\nDataBits=4\r\nDTRLow=0\r\n"
              "[Window]\r\nFont=MS Sans Serif\r\nColour=-16777211\r\nFontColour=100\r\n"
              "[File]\r\nFilterIndex=1\r\nLastFile=\r\n"
              "[Form]\r\n"
              "widthTERM=375\r\nheightTERM=512\r\nleftTERM=506\r\ntopTERM=287\r\n"
              "widthED=406\r\nheightED=474\r\nleftED=98\r\ntopED=287\r\nshowED=0\r\n"
              "widthLM=367\r\nheightLM=302\r\nleftLM=882\r\ntopLM=287\r\nshowLM=1\r\n"
              "widthLL=329\r\nheightLL=205\r\nleftLL=882\r\ntopLL=592\r\nshowLL=1\r\n"
              "[Term]\r\nECHO=0\r\n"
              "[Transfer]\r\nSimple=0\r\n"
              "[SID]\r\ndefault=0\r\ndelay=150\r\ntext=SID !\r\n"
              "[Forth]\r\n"
              "Define1=:\r\nTerm1=59\r\nDefine2=constant\r\nTerm2=13\r\nDefine3=variable\r\nTerm3=13\r\n"
              "Define4=integer\r\nTerm4=13\r\nDefine5=vspace$\r\nTerm5=13\r\nDefine6=\r\nTerm6=13\r\n"
              "Define7=\r\nTerm7=13\r\nDefine8=\r\nTerm8=13\r\n");
}

TEST(MainSettings, WhatIsWrittenReadsBackTheSame) {
    // The values set here differ from the defaults a fresh file holds, so an entry that reading or
    // writing leaves out comes back as its default and fails the comparison. Negative numbers
    // check that the sign survives.
    MainSettingsValues v;
    v.Baud = -1;
    v.Port = 3;
    v.StopBits = 0;
    v.DataBits = 1;
    v.Font = "Courier New";
    v.Colour = Colours::Rgb(1, 2, 3);
    v.FontColour = Colours::WindowText;
    v.FilterIndex = 2;
    v.LastFile = "/home/kp/src/blink.fth";
    v.DTRLow = true;
    v.Term = {600, 700, -20, 10};
    v.Editor = {1, 2, 3, 4};
    v.showED = true;
    v.LibMan = {5, 6, 7, 8};
    v.showLM = false;
    v.LibList = {9, 10, 11, 12};
    v.showLL = false;
    v.Echo = true;
    v.Simple = true;
    v.forth.CurrentSid = 3;
    v.forth.SidDelay = -7;
    v.forth.SidCommand = "sid! now";
    // The empty first word must come back empty and not as the default ':'. The terminators 0 and
    // 255 are the two ends of a byte.
    v.forth.DefinerWords = {"", "create", "a", "b", "c", "d", "e", "value"};
    v.forth.DefinerTerminators = {0, 255, 1, 2, 3, 4, 5, 6};
    IniFile ini;
    WriteMainSettings(ini, v);
    EXPECT_EQ(ReadMainSettings(IniFile::Parse(ini.Serialise())), v);
}

TEST(MainSettings, ValueFormsAndTheirDefaults) {
    // Section names differ in case from the written ones too, and the lines end in a bare LF.
    IniFile ini = IniFile::Parse("[comms]\nBAUD=7\nPort=x1\nStopBits=\nDTRLow=5\n"
                                 "[Window]\nColour=-16777208\nFontColour=16711680\nFont=\n"
                                 "[FORM]\nHEIGHTTERM=600\nheightED=300\nwidthLM=1.5\nshowLM=0\nshowLL=yes\n"
                                 "[SID]\ntext=\n"
                                 "[Forth]\nDefine1=\nTerm1=315\nTerm2=-1\nDefine6=\nTerm3=abc\n");
    MainSettingsValues v = ReadMainSettings(ini);
    EXPECT_EQ(v.Baud, 7);     // key written by hand in another case
    EXPECT_EQ(v.Port, 1);     // not a whole number: the default
    EXPECT_EQ(v.StopBits, 2); // present but empty is no number either
    EXPECT_TRUE(v.DTRLow);    // any number but 0 is true
    // As a signed 32-bit number, -16777208 is 0xFF000008.
    EXPECT_EQ(v.Colour, Colours::WindowText);
    // 16711680 is 0xFF0000: blue sits in the high byte of the three and red in the low one.
    EXPECT_EQ(v.FontColour, Colours::Rgb(0, 0, 255));
    EXPECT_EQ(v.Font, "");         // an empty text is no missing text
    EXPECT_EQ(v.Term.height, 600); // Height... and height... are one entry
    EXPECT_EQ(v.Editor.height, 300);
    // 1.5 is not a whole number, so the default width stays.
    EXPECT_EQ(v.LibMan.width, 367);
    EXPECT_FALSE(v.showLM);
    EXPECT_TRUE(v.showLL); // a word is no number: the default
    EXPECT_EQ(v.forth.SidCommand, "");
    EXPECT_EQ(v.forth.DefinerWords[0], "");
    // Define2 is absent, so it takes its default, unlike Define1, which is present but empty.
    EXPECT_EQ(v.forth.DefinerWords[1], "constant");
    EXPECT_EQ(v.forth.DefinerWords[5], "");
    EXPECT_EQ(v.forth.DefinerTerminators[0], ';'); // 315 keeps its low byte, 59
    // -1 keeps its low byte as well, which is 255.
    EXPECT_EQ(v.forth.DefinerTerminators[1], 255);
    EXPECT_EQ(v.forth.DefinerTerminators[2], 13);
}

TEST(MainSettings, RewritingKeepsHandWrittenLinesAndReplacesInPlace) {
    IniFile ini = IniFile::Parse("; mine\r\n[comms]\r\nBAUD=7\r\n\r\n[Ports]\r\nCOM7=/dev/ttyUSB0\r\n"
                                 "[Form]\r\nHeightTERM=1\r\nextra=keep\r\n");
    MainSettingsValues v = ReadMainSettings(ini);
    v.Baud = 12;
    // Writing goes into the IniFile that was read, which is what carries the comment, the foreign
    // section and the extra entry over.
    WriteMainSettings(ini, v);
    std::string out = ini.Serialise();
    // rfind from position 0 tests for a beginning. The key keeps its hand-written spelling, and
    // the missing entries follow it within the section.
    EXPECT_EQ(out.rfind("; mine\r\n[comms]\r\nBAUD=12\r\nPort=1\r\n", 0), 0u) << out;
    // The search minds case, so a hit would mean a second entry had been added beside BAUD.
    EXPECT_EQ(out.find("Baud="), std::string::npos);
    // New entries of a section go in before the blank line that ends it, and after the last entry
    // it had.
    EXPECT_NE(
        out.find(
            "\r\n\r\n[Ports]\r\nCOM7=/dev/ttyUSB0\r\n[Form]\r\nHeightTERM=1\r\nextra=keep\r\nwidthTERM=375"),
        std::string::npos)
        << out;
    EXPECT_EQ(out.find("heightTERM"), std::string::npos); // the hand-written height was replaced
    // Sections already there keep their places; the missing ones are appended in the order of a
    // fresh file.
    std::vector<std::string> sections = ini.SectionNames();
    EXPECT_EQ(sections, (std::vector<std::string>{"comms", "Ports", "Form", "Date", "Window", "File", "Term",
                                                  "Transfer", "SID", "Forth"}));
}

TEST(MainSettings, FolderPartOfAPath) {
    // The folder runs up to and including the last '/', '\' or ':', so a file name can be appended
    // to it directly. A path with none of them has an empty folder part.
    const std::pair<const char*, const char*> cases[] = {{"/home/kp/blink.fth", "/home/kp/"},
                                                         {"C:\\kp\\a.fth", "C:\\kp\\"},
                                                         {"C:a.fth", "C:"},
                                                         {"blink.fth", ""},
                                                         {"", ""},
                                                         {"/", "/"}};
    for (auto [path, folder] : cases)
        EXPECT_EQ(FolderPart(path), folder) << path;
}

TEST(MainSettings, StoredPlacesAreKeptOnAScreen) {
    // The first screen covers 0 to 1280 across and 30 to 800 down; the second joins it on the
    // right, from 1280 to 3200.
    const std::vector<WindowPlace> screens{{1280, 770, 0, 30}, {1920, 1080, 1280, 0}}; // primary first
    // The largest 32-bit int: adding a left edge of 5000 to this width goes past the range of int.
    const int big = 2147483647;
    // The strip that must show is 100 wide: at left -275 a width of 375 ends at 100 and stays, at
    // -276 it ends at 99 and moves. A window brought back lies flush with the edge it had passed:
    // 1280 - 375 = 905 on the right, 800 - 512 = 288 at the bottom. The window at 1200 has 80 of
    // its 800 on the first screen and 720 on the second, so the second one's top, 0, applies.
    struct Case {
        const char* name;
        WindowPlace stored, kept; // width, height, left, top
    } cases[] = {
        {"inside stays as it is", {375, 512, 506, 287}, {375, 512, 506, 287}},
        {"partly off to the right stays", {400, 300, 1000, 100}, {400, 300, 1000, 100}},
        {"a strip showing on the left stays", {375, 512, -275, 287}, {375, 512, -275, 287}},
        {"less than a strip comes back", {375, 512, -276, 287}, {375, 512, 0, 287}},
        {"the bottom strip stays", {375, 512, 506, 750}, {375, 512, 506, 750}},
        {"far right comes back whole", {375, 512, 5000, 287}, {375, 512, 905, 287}},
        {"far left", {375, 512, -5000, 287}, {375, 512, 0, 287}},
        {"above the top: the title bar comes back", {375, 512, 506, -400}, {375, 512, 506, 30}},
        {"below the bottom", {375, 512, 506, 9000}, {375, 512, 506, 288}},
        {"huge shrinks to its screen", {big, big, 0, 30}, {1280, 770, 0, 30}},
        {"huge from far away", {big, 600, 5000, 100}, {1280, 600, 0, 100}},
        {"on the second screen, sized by it", {1900, 1000, 1300, 10}, {1900, 1000, 1300, 10}},
        {"mostly on the second screen", {800, 400, 1200, -100}, {800, 400, 1200, 0}},
        {"nowhere at all: the primary", {300, 200, -9000, -9000}, {300, 200, 0, 30}},
        {"no size", {0, -5, 10, 40}, {1, 1, 10, 40}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(KeepOnScreen(c.stored, screens), c.kept) << c.name;
    EXPECT_EQ(KeepOnScreen({10, 10, 5000, 5000}, {}), (WindowPlace{10, 10, 5000, 5000})); // no screen known
}
