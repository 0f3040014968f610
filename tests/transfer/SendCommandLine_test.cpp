/*
 * Checks how a send's arguments become a SendCommandLine or a UsageError, and how a console pane
 * turns message fragments into plain lines of text. The parser calls are independent of each
 * other. The pane test feeds one pane in sequence, because a line may be put together from several
 * inserts.
 */
#include "transfer/ConsolePane.h"
#include "transfer/SendCommandLine.h"

#include <gtest/gtest.h>
#include <sstream>

TEST(SendCommandLineTest, ReadsEveryOptionAndKeepsTheFilesInOrder) {
    // --port takes its value from the next argument and --baud from behind the equals sign; both
    // forms must work. --lib takes one file at a time, so b.fth between two of them stays a file
    // to send. After -- even a name that starts with dashes is a file.
    SendCommandLine cl =
        ParseSendCommandLine({"--port", "/dev/ttyUSB0", "--baud=115200", "--lib", "a.fth", "b.fth", "--lib",
                              "c.fth", "--settings", "/etc/kp", "--debug", "--", "--odd-name.fth"});
    EXPECT_EQ(cl.port, "/dev/ttyUSB0");
    EXPECT_EQ(cl.baud, 115200);
    EXPECT_EQ(cl.libraries, (std::vector<std::string>{"a.fth", "c.fth"}));
    EXPECT_EQ(cl.files, (std::vector<std::string>{"b.fth", "--odd-name.fth"}));
    EXPECT_EQ(cl.settingsFolder, "/etc/kp");
    EXPECT_TRUE(cl.debug);
    EXPECT_FALSE(cl.simple);
    EXPECT_FALSE(cl.noLibraryList);
    EXPECT_FALSE(cl.verbose);
    EXPECT_TRUE(ParseSendCommandLine({"--no-library-list", "x"}).noLibraryList);
    EXPECT_TRUE(ParseSendCommandLine({"--verbose", "x"}).verbose);
    EXPECT_TRUE(ParseSendCommandLine({"--simple", "x"}).simple);
    EXPECT_TRUE(ParseSendCommandLine({"--help"}).help);
    EXPECT_TRUE(ParseSendCommandLine({"--version"}).version);

    SendCommandLine many =
        ParseSendCommandLine({"--port", "COM3", "--port=rfc2217://pi:3000", "--jobs", "2", "f"});
    EXPECT_EQ(many.ports, (std::vector<std::string>{"COM3", "rfc2217://pi:3000"}));
    EXPECT_EQ(many.jobs, 2);
}

TEST(SendCommandLineTest, RefusesWhatItCannotUse) {
    // The second string is only a fragment to be found in the error's text, so the wording around
    // it may change.
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{}, "no file to send"},
        {{"--port"}, "needs a value"},
        {{"--port", "", "f"}, "--port"},
        {{"--baud", "0", "f"}, "--baud"},
        {{"--baud", "9600x", "f"}, "9600x"},
        {{"--baud", "99999999999", "f"}, "--baud"},
        {{"--debug=1", "f"}, "takes no value"},
        {{"--what", "f"}, "unknown option --what"},
        {{"--simple", "--lib", "l", "f"}, "--lib"},
        {{"--port", "COM3", "--port", "COM3", "f"}, "COM3 is given twice"},
        {{"--jobs", "0", "f"}, "--jobs"},
        {{"--jobs", "x", "f"}, "--jobs"},
    };
    for (const auto& [args, text] : cases) {
        try {
            ParseSendCommandLine(args);
            ADD_FAILURE() << text;
        } catch (const UsageError& e) {
            EXPECT_NE(std::string(e.what()).find(text), std::string::npos) << e.what();
        }
    }
}

TEST(ConsolePaneTest, OneMessagePerLineWithoutEmptyLines) {
    std::ostringstream out;
    {
        ConsolePane pane(out);
        int before = 0, after = 0;
        pane.beforeWrite = [&] { ++before; };
        pane.afterWrite = [&] { ++after; };
        pane.InsertAtCaret("\rProcessing File: ");
        pane.InsertAtCaret("/x/a.fth\r");
        pane.InsertAtCaret("\r\n ****\rProcessing complete ****");
        pane.InsertAtCaret("a\r\nb\nc");
        EXPECT_EQ(before, after);
        // The inserts add 19, 10, 33 and 7: a lone \r, a lone \n and a \r\n pair are two each.
        EXPECT_EQ(pane.Length(), 69); // every break counts two, as in a pane
    }
    // Read after the pane is destroyed: by then the unfinished line c must be out, with its
    // newline.
    EXPECT_EQ(out.str(), "Processing File: /x/a.fth\n ****\nProcessing complete ****a\nb\nc\n");
}
