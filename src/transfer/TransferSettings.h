#pragma once
#include <array>
#include <cstdint>
#include <stdexcept>
#include <string>

#include "platform/AsciiText.h"

class IniFile;

constexpr int AutomationRowCount = 4;

// A flash write or `1500 ms` takes longer than a second; a typo must not make a send hang.
constexpr std::int32_t ReplyTimeoutDefault = 1000;
constexpr std::int32_t ReplyTimeoutMin = 100;
constexpr std::int32_t ReplyTimeoutMax = 600000;

// One row of the automation table, as typed.
struct AutomationRow {
    std::string mask;    // only its last three characters count, without regard to case
    std::string command; // sent to the target with a carriage return
    std::string wait;    // milliseconds, converted when used
};

// The transfer settings as the senders see them. Nothing is copied: every getter asks the
// implementation for the current state, so an edit counts from its next use on, and a number is
// converted from its text each time it is used.
class TransferSettings {
public:
    enum class Box { EolChar, OnError, EOPstr, EolDel, XferOpt };
    enum class Field { EolChar, OnErrCH, EOPstr, EolDel, ReplyTimeout };

    virtual ~TransferSettings() = default;
    virtual bool Checked(Box box) const = 0;
    virtual std::string Text(Field field) const = 0;
    virtual AutomationRow Row(int n) const = 0; // n = 1 .. 4, from the top

    bool EolCharOn() const { return Checked(Box::EolChar); }
    std::uint8_t EolChar() const { return LowByte(Text(Field::EolChar)); }
    bool OnErrorOn() const { return Checked(Box::OnError); }
    std::uint8_t OnErrorChar() const { return LowByte(Text(Field::OnErrCH)); }
    bool EOPstrOn() const { return Checked(Box::EOPstr); }
    std::string EOPstr() const { return Text(Field::EOPstr); }
    bool EolDelOn() const { return Checked(Box::EolDel); }
    std::int32_t EolDelMs() const { return ConvertInteger(Text(Field::EolDel)); }
    bool AutomationOn() const { return Checked(Box::XferOpt); }
    std::int32_t WaitMs(int n) const { return ConvertInteger(Row(n).wait); }
    // How long a line's reply may take; held within ReplyTimeoutMin .. ReplyTimeoutMax.
    std::int32_t ReplyTimeoutMs() const;

private:
    static std::uint8_t LowByte(const std::string& text) {
        return static_cast<std::uint8_t>(ConvertInteger(text) & 0xFF);
    }
};

// The dialog's state as "KelpoTerm.ini" holds it; the initial values are those of a first start.
struct TransferValues {
    bool chEolChar = true;
    std::string EolChar = "6";
    bool chOnError = true;
    std::string OnErrorCh = "5";
    bool EOPstrCH = true;
    std::string EOPstr = ";ss";
    bool chEolDel = false;
    std::string EolDel = "100";
    std::array<std::string, AutomationRowCount> File{"*.MWB", "*.HEX", "*.OBJ", "*.FTH"};
    std::array<std::string, AutomationRowCount> Send{"LOADB", "LOADH", "LOADH", "LOADF"};
    std::array<std::string, AutomationRowCount> Wait{"500", "500", "500", "500"};
    bool ActiveXfer = true;
    std::string ReplyTimeout = std::to_string(ReplyTimeoutDefault); // ms

    bool operator==(const TransferValues&) const = default;
};

// All 21 keys are taken back at start-up, each missing one giving its first-start value: a user
// who set the end-of-line character, the delay or the automation rows and pressed Ok keeps them.
TransferValues ReadTransferSettings(const IniFile& ini);

// All 21 keys of section Transfer, in their fixed order, then ReplyTimeout.
void WriteTransferSettings(IniFile& ini, const TransferValues& values);
