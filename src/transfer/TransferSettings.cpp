/*
 * Moves the transfer settings between the ini file and TransferValues, and keeps the reply
 * time-out within its limits. Numbers stay text both ways, so what the user typed is stored
 * unchanged and is converted only when a sender uses it. Reading and writing must name the same
 * keys, or a setting would fall back to its first-start value.
 */
#include "transfer/TransferSettings.h"

#include "platform/IniFile.h"

#include <algorithm>

std::int32_t TransferSettings::ReplyTimeoutMs() const {
    // "50" gives 100 and "900000" gives 600000; "1500" passes unchanged.
    return std::clamp(ConvertInteger(Text(Field::ReplyTimeout)), ReplyTimeoutMin, ReplyTimeoutMax);
}

namespace {
const char* const Section = "Transfer";
}

TransferValues ReadTransferSettings(const IniFile& ini) {
    // Starts out with the first-start values, and each read below passes the member's current
    // value as its fallback.
    TransferValues v;
    v.chEolChar = ini.ReadBool(Section, "chEolChar", v.chEolChar);
    v.EolChar = ini.ReadString(Section, "EolChar", v.EolChar);
    v.chOnError = ini.ReadBool(Section, "chOnError", v.chOnError);
    v.OnErrorCh = ini.ReadString(Section, "OnErrorCh", v.OnErrorCh);
    v.EOPstrCH = ini.ReadBool(Section, "EOPstrCH", v.EOPstrCH);
    v.EOPstr = ini.ReadString(Section, "EOPstr", v.EOPstr);
    v.chEolDel = ini.ReadBool(Section, "chEolDel", v.chEolDel);
    v.EolDel = ini.ReadString(Section, "EolDel", v.EolDel);
    for (int i = 0; i < AutomationRowCount; ++i) {
        // Keys count from 1 and the arrays from 0: index 0 is File1, Send1 and Wait1.
        const std::string n = std::to_string(i + 1);
        v.File[i] = ini.ReadString(Section, "File" + n, v.File[i]);
        v.Send[i] = ini.ReadString(Section, "Send" + n, v.Send[i]);
        v.Wait[i] = ini.ReadString(Section, "Wait" + n, v.Wait[i]);
    }
    v.ActiveXfer = ini.ReadBool(Section, "ActiveXfer", v.ActiveXfer);
    v.ReplyTimeout = ini.ReadString(Section, "ReplyTimeout", v.ReplyTimeout);
    return v;
}

void WriteTransferSettings(IniFile& ini, const TransferValues& v) {
    ini.WriteBool(Section, "chEolChar", v.chEolChar);
    ini.WriteString(Section, "EolChar", v.EolChar);
    ini.WriteBool(Section, "chOnError", v.chOnError);
    ini.WriteString(Section, "OnErrorCh", v.OnErrorCh);
    ini.WriteBool(Section, "EOPstrCH", v.EOPstrCH);
    ini.WriteString(Section, "EOPstr", v.EOPstr);
    ini.WriteBool(Section, "chEolDel", v.chEolDel);
    ini.WriteString(Section, "EolDel", v.EolDel);
    // Three loops keep the key order File1 to File4, then Send1 to Send4, then Wait1 to Wait4; a
    // single loop would mix them.
    for (int i = 0; i < AutomationRowCount; ++i)
        ini.WriteString(Section, "File" + std::to_string(i + 1), v.File[i]);
    for (int i = 0; i < AutomationRowCount; ++i)
        ini.WriteString(Section, "Send" + std::to_string(i + 1), v.Send[i]);
    for (int i = 0; i < AutomationRowCount; ++i)
        ini.WriteString(Section, "Wait" + std::to_string(i + 1), v.Wait[i]);
    ini.WriteBool(Section, "ActiveXfer", v.ActiveXfer);
    ini.WriteString(Section, "ReplyTimeout", v.ReplyTimeout);
}
