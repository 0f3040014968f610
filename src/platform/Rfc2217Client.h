#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct telnet_t;
union telnet_event_t;

// The client side of a telnet connection to a remote serial port with the COM-PORT option
// (RFC 2217). libtelnet does the telnet itself (IAC escaping, option negotiation, subnegotiation
// framing); this class asks for the line settings and reads the server's answers. It does no
// I/O: bytes from the network go in through Receive, bytes for the network come out of
// TakeOutput, and time is whatever the caller says it is.
class Rfc2217Client {
public:
    enum class Setting { BaudRate, DataBits, Parity, StopBits, Dtr };
    enum class Parity : std::uint8_t { None = 1, Odd = 2, Even = 3, Mark = 4, Space = 5 };

    // Option and command codes of the COM-PORT option; the server answers a command with the
    // code plus 100.
    static constexpr unsigned char ComPortOption = 44;
    static constexpr unsigned char SetBaudRateCmd = 1, SetDataSizeCmd = 2, SetParityCmd = 3,
                                   SetStopSizeCmd = 4, SetControlCmd = 5, ServerOffset = 100;
    static constexpr unsigned char ControlNoFlow = 1, ControlBreakOn = 5, ControlBreakOff = 6,
                                   ControlDtrOn = 8, ControlDtrOff = 9, ControlRtsOff = 12;

    // A setting not answered within this time is given up on (and said so once).
    static constexpr std::int64_t ConfirmMs = 2000;

    Rfc2217Client();
    ~Rfc2217Client();
    Rfc2217Client(const Rfc2217Client&) = delete;
    Rfc2217Client& operator=(const Rfc2217Client&) = delete;

    // Offers binary transmission both ways, no go-aheads and the COM-PORT option. Settings asked
    // for before the server agrees to the option are sent when it does.
    void Start();

    // The board's bytes for the network, byte 255 doubled.
    void Write(std::string_view data);
    // Bytes from the network; returns the board's bytes among them.
    std::string Receive(std::string_view bytes, std::int64_t nowMs);
    // Everything to be sent to the server since the last call.
    std::string TakeOutput();

    void SetBaudRate(std::uint32_t rate, std::int64_t nowMs);
    void SetDataBits(int bits, std::int64_t nowMs);
    void SetParity(Parity parity, std::int64_t nowMs);
    void SetStopBits(int bits, std::int64_t nowMs); // 1 or 2
    void SetDtr(bool asserted, std::int64_t nowMs);
    // The break state on or off; nothing waits for its answer. False before the server took the
    // COM-PORT option: then there is no way to say it.
    bool SetBreak(bool on);
    // No flow control and RTS cleared; sent as any setting is, though nothing waits for them.
    void SetNoFlowControlRtsOff();

    // When the earliest setting still waiting for its answer is given up on.
    std::optional<std::int64_t> NextDeadline() const;
    // What the user should hear: settings given up on by nowMs (each setting once per connection)
    // and answers that differ from what was asked.
    std::vector<std::string> TakeNotices(std::int64_t nowMs);

    bool ComPortAgreed() const { return agreed_; }
    // A telnet error libtelnet cannot recover from; the connection is useless after it.
    const std::string& ProtocolError() const { return error_; }

    static std::string SettingName(Setting s);

private:
    struct Request {
        bool wanted = false;  // asked for in this connection
        bool pending = false; // waiting for the server's answer
        std::uint32_t value = 0;
        std::int64_t deadline = 0;
        bool warned = false;
    };
    static void OnEvent(telnet_t*, telnet_event_t* event, void* self);
    void Ask(Setting s, std::uint32_t value, std::int64_t nowMs);
    void SendRequest(Setting s);
    void SendCommand(unsigned char cmd, const std::string& value);
    void ServerAnswered(std::string_view sub);

    telnet_t* telnet_ = nullptr;
    std::string output_, data_, error_;
    std::vector<std::string> notices_;
    std::array<Request, 5> requests_{};
    bool agreed_ = false;
    bool flowRtsWanted_ = false;
};
