/*
 * Speaks the client side of a telnet connection that carries serial line settings, through
 * libtelnet and without touching a socket. Libtelnet reports back through OnEvent, which gathers
 * plain data in data_ and bytes for the server in output_; the caller has to fetch the latter with
 * TakeOutput and send them. Settings wait in requests_ until the server agrees to the COM-PORT
 * option, and stay pending until ServerAnswered or a deadline seen by TakeNotices ends that. There
 * is no timer here: the caller passes the time in.
 */
#include "platform/Rfc2217Client.h"

#include <algorithm>
#include <libtelnet.h>

namespace {

// What this side takes part in: binary both ways (a CR is a CR, byte 255 goes through doubled),
// no go-aheads, and the COM-PORT option on our side only.
const telnet_telopt_t Options[] = {
    {TELNET_TELOPT_BINARY, TELNET_WILL, TELNET_DO},
    {TELNET_TELOPT_SGA, TELNET_WILL, TELNET_DO},
    {Rfc2217Client::ComPortOption, TELNET_WILL, TELNET_DONT},
    {-1, 0, 0},
};

// The setting's number is its slot in requests_. OnEvent and TakeNotices cast slots back to
// settings, so the numbers and the slots must stay in step.
constexpr std::size_t Index(Rfc2217Client::Setting s) {
    return static_cast<std::size_t>(s);
}

// DTR has no command of its own: it travels as a value of the control command, which also carries
// break, flow control and RTS.
unsigned char CommandOf(Rfc2217Client::Setting s) {
    switch (s) {
    case Rfc2217Client::Setting::BaudRate:
        return Rfc2217Client::SetBaudRateCmd;
    case Rfc2217Client::Setting::DataBits:
        return Rfc2217Client::SetDataSizeCmd;
    case Rfc2217Client::Setting::Parity:
        return Rfc2217Client::SetParityCmd;
    case Rfc2217Client::Setting::StopBits:
        return Rfc2217Client::SetStopSizeCmd;
    case Rfc2217Client::Setting::Dtr:
        break;
    }
    return Rfc2217Client::SetControlCmd;
}

std::string ValueText(Rfc2217Client::Setting s, std::uint32_t value) {
    if (s == Rfc2217Client::Setting::Dtr)
        return value == Rfc2217Client::ControlDtrOn ? "asserted" : "cleared";
    if (s == Rfc2217Client::Setting::Parity) {
        // The position is the parity value sent to the server. A value past the end is shown as
        // its number.
        static const char* const names[] = {"?", "none", "odd", "even", "mark", "space"};
        return value < std::size(names) ? names[value] : std::to_string(value);
    }
    if (s == Rfc2217Client::Setting::StopBits && value == 3) return "1.5";
    return std::to_string(value);
}

} // namespace

// Libtelnet keeps this pointer and hands it to OnEvent, so the object must stay at the same
// address as long as telnet_ lives.
Rfc2217Client::Rfc2217Client() : telnet_(telnet_init(Options, &Rfc2217Client::OnEvent, 0, this)) {}

Rfc2217Client::~Rfc2217Client() {
    if (telnet_) telnet_free(telnet_);
}

std::string Rfc2217Client::SettingName(Setting s) {
    switch (s) {
    case Setting::BaudRate:
        return "the baud rate";
    case Setting::DataBits:
        return "the data bits";
    case Setting::Parity:
        return "the parity";
    case Setting::StopBits:
        return "the stop bits";
    case Setting::Dtr:
        break;
    }
    return "DTR";
}

// Makes the offers without waiting for the server to begin. The reply that matters is its DO for
// ComPortOption, on which OnEvent sends the stored settings.
void Rfc2217Client::Start() {
    telnet_negotiate(telnet_, TELNET_WILL, TELNET_TELOPT_BINARY);
    telnet_negotiate(telnet_, TELNET_DO, TELNET_TELOPT_BINARY);
    telnet_negotiate(telnet_, TELNET_WILL, TELNET_TELOPT_SGA);
    telnet_negotiate(telnet_, TELNET_DO, TELNET_TELOPT_SGA);
    telnet_negotiate(telnet_, TELNET_WILL, ComPortOption);
}

void Rfc2217Client::Write(std::string_view data) {
    // telnet_send doubles bytes of 255 and delivers the result through OnEvent into output_, so
    // nothing has left when this returns.
    if (!data.empty()) telnet_send(telnet_, data.data(), data.size());
}

std::string Rfc2217Client::Receive(std::string_view bytes, std::int64_t nowMs) {
    (void)nowMs; // answers count whenever they come; only giving up looks at the time
    // OnEvent runs inside this call, so data_ is filled before the swap below. Replies to the
    // server may have been added to output_ as well.
    if (!bytes.empty()) telnet_recv(telnet_, bytes.data(), bytes.size());
    std::string out;
    out.swap(data_);
    return out;
}

std::string Rfc2217Client::TakeOutput() {
    std::string out;
    out.swap(output_);
    return out;
}

void Rfc2217Client::OnEvent(telnet_t*, telnet_event_t* event, void* self) {
    auto& c = *static_cast<Rfc2217Client*>(self);
    switch (event->type) {
    case TELNET_EV_DATA:
        c.data_.append(event->data.buffer, event->data.size);
        break;
    case TELNET_EV_SEND:
        c.output_.append(event->data.buffer, event->data.size);
        break;
    case TELNET_EV_DO:
        if (event->neg.telopt == ComPortOption && !c.agreed_) {
            // Set before anything is sent, because SetNoFlowControlRtsOff returns early without
            // it. Settings go out when wanted, even if no longer pending, so one whose deadline
            // passed before the server agreed still reaches the port. After a DONT, a new DO sends
            // them all again.
            c.agreed_ = true;
            for (std::size_t i = 0; i < c.requests_.size(); ++i)
                if (c.requests_[i].wanted) c.SendRequest(static_cast<Setting>(i));
            if (c.flowRtsWanted_) c.SetNoFlowControlRtsOff();
        }
        break;
    case TELNET_EV_DONT:
        if (event->neg.telopt == ComPortOption) c.agreed_ = false;
        break;
    case TELNET_EV_SUBNEGOTIATION:
        if (event->sub.telopt == ComPortOption) c.ServerAnswered({event->sub.buffer, event->sub.size});
        break;
    case TELNET_EV_ERROR:
        // The first error is kept; a later one does not replace it.
        if (c.error_.empty()) c.error_ = std::string("telnet protocol error: ") + event->error.msg;
        break;
    default:
        break;
    }
}

void Rfc2217Client::SendCommand(unsigned char cmd, const std::string& value) {
    std::string sub(1, static_cast<char>(cmd));
    sub += value;
    // Libtelnet adds the framing and doubles any 255 in the value, so callers pass plain bytes.
    telnet_subnegotiation(telnet_, ComPortOption, sub.data(), sub.size());
}

void Rfc2217Client::SendRequest(Setting s) {
    const std::uint32_t v = requests_[Index(s)].value;
    if (s == Setting::BaudRate) {
        // The rate goes as four bytes, highest first: 115200 is 0x0001C200 and is sent as 00 01 C2
        // 00. The explicit length below is needed because such zero bytes would end a C string.
        const char bytes[] = {static_cast<char>(v >> 24), static_cast<char>(v >> 16),
                              static_cast<char>(v >> 8), static_cast<char>(v)};
        SendCommand(CommandOf(s), std::string(bytes, 4));
    } else {
        SendCommand(CommandOf(s), std::string(1, static_cast<char>(v)));
    }
}

// Each setting has one slot, so a newer value replaces an older one that is still waiting. The
// deadline counts from the asking, not the sending, and so also runs out when the server never
// agrees.
void Rfc2217Client::Ask(Setting s, std::uint32_t value, std::int64_t nowMs) {
    Request& r = requests_[Index(s)];
    r.wanted = true;
    r.pending = true;
    r.value = value;
    r.deadline = nowMs + ConfirmMs;
    if (agreed_) SendRequest(s);
}

void Rfc2217Client::SetBaudRate(std::uint32_t rate, std::int64_t nowMs) {
    // 0 would ask the server for its rate instead of setting one.
    if (rate > 0) Ask(Setting::BaudRate, rate, nowMs);
}

void Rfc2217Client::SetDataBits(int bits, std::int64_t nowMs) {
    // A size outside 5 to 8 is dropped without a notice, and the earlier request stays as it was.
    if (bits >= 5 && bits <= 8) Ask(Setting::DataBits, static_cast<std::uint32_t>(bits), nowMs);
}

void Rfc2217Client::SetParity(Parity parity, std::int64_t nowMs) {
    // The enumerator's number is what goes over the wire, so it must match the server's numbering
    // and the names in ValueText.
    Ask(Setting::Parity, static_cast<std::uint32_t>(parity), nowMs);
}

void Rfc2217Client::SetStopBits(int bits, std::int64_t nowMs) {
    if (bits == 1 || bits == 2) Ask(Setting::StopBits, static_cast<std::uint32_t>(bits), nowMs);
}

void Rfc2217Client::SetDtr(bool asserted, std::int64_t nowMs) {
    Ask(Setting::Dtr, asserted ? ControlDtrOn : ControlDtrOff, nowMs);
}

bool Rfc2217Client::SetBreak(bool on) {
    // Unlike a setting, a break is not stored for later: false tells the caller that nothing was
    // sent.
    if (!agreed_) return false;
    SendCommand(SetControlCmd, std::string(1, static_cast<char>(on ? ControlBreakOn : ControlBreakOff)));
    return true;
}

void Rfc2217Client::SetNoFlowControlRtsOff() {
    // Remembered so that OnEvent can call this again once the server agrees. No request is made
    // pending, so no confirmation is awaited.
    flowRtsWanted_ = true;
    if (!agreed_) return;
    SendCommand(SetControlCmd, std::string(1, static_cast<char>(ControlNoFlow)));
    SendCommand(SetControlCmd, std::string(1, static_cast<char>(ControlRtsOff)));
}

void Rfc2217Client::ServerAnswered(std::string_view sub) {
    if (sub.empty()) return;
    const unsigned char cmd = static_cast<unsigned char>(sub[0]);
    std::string_view value = sub.substr(1);
    // The server answers with the command's number plus ServerOffset, which is taken off again for
    // the switch below.
    if (cmd <= ServerOffset || cmd > ServerOffset + SetControlCmd) return; // notifications
    std::uint32_t v = 0;
    // Highest byte first, as in SendRequest. A value too long for 32 bits loses its top bytes
    // here, but the length checks below drop it.
    for (char b : value)
        v = (v << 8) | static_cast<unsigned char>(b);
    Setting s;
    switch (cmd - ServerOffset) {
    case SetBaudRateCmd:
        if (value.size() != 4) return;
        s = Setting::BaudRate;
        break;
    case SetDataSizeCmd:
        s = Setting::DataBits;
        break;
    case SetParityCmd:
        s = Setting::Parity;
        break;
    case SetStopSizeCmd:
        s = Setting::StopBits;
        break;
    default:
        // The control command also answers flow control and RTS; only the DTR states count.
        if (v != ControlDtrOn && v != ControlDtrOff) return;
        s = Setting::Dtr;
        break;
    }
    if (s != Setting::BaudRate && value.size() != 1) return;
    Request& r = requests_[Index(s)];
    // An answer nobody waits for is ignored: one that was not asked for, a repeated one, or one
    // that comes after TakeNotices gave up.
    if (!r.pending) return;
    r.pending = false;
    // An answer settles the request even when the server chose another value; the user is then
    // told. Asked for 115200 and answered with 57600, the notice says "set the baud rate to 57600,
    // not 115200".
    if (v != r.value)
        notices_.push_back("the remote port set " + SettingName(s) + " to " + ValueText(s, v) + ", not " +
                           ValueText(s, r.value));
}

std::optional<std::int64_t> Rfc2217Client::NextDeadline() const {
    std::optional<std::int64_t> next;
    // The earliest deadline still pending, or nothing when no answer is awaited.
    for (const Request& r : requests_)
        if (r.pending && (!next || r.deadline < *next)) next = r.deadline;
    return next;
}

std::vector<std::string> Rfc2217Client::TakeNotices(std::int64_t nowMs) {
    bool refusedTold = false;
    for (std::size_t i = 0; i < requests_.size(); ++i) {
        Request& r = requests_[i];
        // A deadline equal to nowMs has passed, so calling exactly at the time NextDeadline gave
        // is enough.
        if (!r.pending || r.deadline > nowMs) continue;
        // Cleared before the test for an earlier warning, since NextDeadline would otherwise go on
        // returning a time already past.
        r.pending = false;
        if (r.warned) continue;
        if (!agreed_) {
            // One sentence for all of them: none of the settings can reach the port.
            for (Request& other : requests_)
                other.warned = true;
            if (!refusedTold)
                notices_.push_back(
                    "the remote port did not agree to RFC 2217: its line settings and DTR stay "
                    "as the server has them");
            refusedTold = true;
            continue;
        }
        // Not reset by Ask, so a setting that stays unconfirmed is reported once and not at every
        // change.
        r.warned = true;
        const Setting s = static_cast<Setting>(i);
        notices_.push_back("the remote port did not confirm " + SettingName(s) +
                           (s == Setting::Dtr ? ": Reset may not work" : ""));
    }
    // Hands over these notices together with those ServerAnswered left since the last call, and
    // leaves the list empty.
    std::vector<std::string> out;
    out.swap(notices_);
    return out;
}
