/*
 * Checks the transfer settings from the stored text to the values used in a send. Settings are
 * kept as typed, and numbers are converted only when a reader such as EolChar or WaitMs asks for
 * them, so a bad text raises ConversionError at its use and not while loading.
 * ReadTransferSettings and WriteTransferSettings carry the same texts to and from the ini file.
 */
#include "transfer/TransferSettings.h"

#include "platform/IniFile.h"
#include "support/FakeTransferSettings.h"

#include <gtest/gtest.h>

TEST(TransferSettings, NumbersConvertOrNameTheBadText) {
    EXPECT_EQ(ConvertInteger("13"), 13);
    EXPECT_EQ(ConvertInteger("-100"), -100);
    // The whole text must be a decimal number: a trailing blank, a hex prefix or a value beyond 32
    // bits is refused, not cut short.
    for (const char* bad : {"", "abc", "1.5", "6 ", "0x06", "99999999999"}) {
        try {
            ConvertInteger(bad);
            ADD_FAILURE() << "no error for '" << bad << "'";
        } catch (const ConversionError& e) {
            EXPECT_EQ(e.what(), "'" + std::string(bad) + "' is not a valid integer value");
        }
    }
}

TEST(TransferSettings, ReadersConvertAtEachUse) {
    FakeTransferSettings s;
    EXPECT_EQ(s.EolChar(), 6);
    EXPECT_EQ(s.OnErrorChar(), 5);
    EXPECT_EQ(s.EolDelMs(), 100);
    EXPECT_EQ(s.WaitMs(4), 500);
    EXPECT_EQ(s.Row(4).command, "LOADF");
    // 262 is 256 + 6, which leaves 6; in the same way -1 leaves 255.
    s.values.EolChar = "262"; // only the low 8 bits are a character
    s.values.OnErrorCh = "-1";
    // Rows count from 1 and the arrays from 0, so Wait[1] is what WaitMs(2) reads.
    s.values.Wait[1] = "25";
    EXPECT_EQ(s.EolChar(), 6);
    EXPECT_EQ(s.OnErrorChar(), 255);
    EXPECT_EQ(s.WaitMs(2), 25);
    s.values.EolDel = "soon";
    EXPECT_THROW(s.EolDelMs(), ConversionError);
    s.values.Wait[0] = "x";
    EXPECT_THROW(s.WaitMs(1), ConversionError);
    EXPECT_EQ(s.Row(1).mask, "*.MWB"); // a bad wait does not spoil the rest of its row

    // The reply time-out stays within 100 ms and ten minutes, whatever was typed.
    const std::pair<const char*, std::int32_t> timeouts[] = {
        {"1000", 1000}, {"100", 100},       {"99", 100},       {"0", 100},
        {"-5", 100},    {"600000", 600000}, {"600001", 600000}};
    for (auto [text, ms] : timeouts) {
        s.values.ReplyTimeout = text;
        EXPECT_EQ(s.ReplyTimeoutMs(), ms) << text;
    }
    // The limits apply to numbers only; a text that does not convert still throws.
    s.values.ReplyTimeout = "1 s";
    EXPECT_THROW(s.ReplyTimeoutMs(), ConversionError);
}

TEST(TransferSettings, EveryKeyIsTakenBack) {
    // Missing keys take their defaults, so an empty file equals a fresh TransferValues.
    EXPECT_EQ(ReadTransferSettings(IniFile{}), TransferValues{});
    IniFile ini =
        IniFile::Parse("[transfer]\nchEolChar=0\nEolChar=13\nchOnError=0\nOnErrorCh=21\nEOPstrCH=0\n"
                       "EOPstr=bye\nchEolDel=1\nEolDel=7\nFile1=*.TXT\nSend1=RUN\nWait1=9\nActiveXfer=0\n"
                       "ReplyTimeout=2500\n");
    TransferValues expected;
    expected.chEolChar = false;
    expected.chOnError = false;
    expected.OnErrorCh = "21";
    expected.EOPstrCH = false;
    expected.EOPstr = "bye";
    expected.chEolDel = true;
    expected.ActiveXfer = false;
    expected.EolChar = "13";
    expected.EolDel = "7";
    expected.File[0] = "*.TXT";
    expected.Send[0] = "RUN";
    expected.Wait[0] = "9";
    expected.ReplyTimeout = "2500";
    EXPECT_EQ(ReadTransferSettings(ini), expected);
    // Written whole by Ok, read back whole: nothing drifts.
    TransferValues odd;
    odd.EolChar = "13";
    odd.EolDel = "";
    odd.File = {"*.A", "*.B", "*.C", "*.D"};
    odd.Send = {"1", "2", "3", "4"};
    // Texts that are no valid wait must survive the round trip too, because storing does not check
    // them.
    odd.Wait = {"10", "x", "30", "-1"};
    IniFile written;
    WriteTransferSettings(written, odd);
    EXPECT_EQ(ReadTransferSettings(written), odd);
    // A word where a box is kept gives the box's default.
    TransferValues words =
        ReadTransferSettings(IniFile::Parse("[Transfer]\nchEolDel=on\nchEolChar=off\nEOPstr=\n"));
    EXPECT_FALSE(words.chEolDel);
    // "off" does not switch the box off: it is not a recognised value, and the default here is on.
    EXPECT_TRUE(words.chEolChar);
    EXPECT_EQ(words.EOPstr, ""); // present and empty is an empty text
}

TEST(TransferSettings, OkWritesAllKeysInOrder) {
    // Section and key names match whatever their case. The existing EOLDEL is changed in place
    // with its spelling kept, the foreign key `mine` survives, and the keys not yet present are
    // added after them.
    IniFile ini = IniFile::Parse("[Other]\r\nk=v\r\n[TRANSFER]\r\nEOLDEL=1\r\nmine=2\r\n");
    TransferValues v;
    v.Wait[3] = "abc"; // stored as typed
    WriteTransferSettings(ini, v);
    EXPECT_EQ(ini.Serialise(),
              "[Other]\r\nk=v\r\n[TRANSFER]\r\nEOLDEL=100\r\nmine=2\r\n"
              "chEolChar=1\r\nEolChar=6\r\nchOnError=1\r\nOnErrorCh=5\r\nEOPstrCH=1\r\nEOPstr=;ss\r\n"
              "chEolDel=0\r\nFile1=*.MWB\r\nFile2=*.HEX\r\nFile3=*.OBJ\r\nFile4=*.FTH\r\n"
              "Send1=LOADB\r\nSend2=LOADH\r\nSend3=LOADH\r\nSend4=LOADF\r\n"
              "Wait1=500\r\nWait2=500\r\nWait3=500\r\nWait4=abc\r\nActiveXfer=1\r\nReplyTimeout=1000\r\n");
}
