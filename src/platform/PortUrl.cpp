/*
 * Recognises and takes apart the names of network ports. Both public functions test for the same
 * two schemes, so a name that IsPortUrl accepts may still be refused by ParsePortUrl. Parsing runs
 * from left to right through scheme, host and port, and the first part that does not fit ends it
 * with nullopt.
 */
#include "platform/PortUrl.h"

#include <cctype>

namespace {

bool StartsWithNoCase(const std::string& text, const std::string& prefix) {
    if (text.size() < prefix.size()) return false;
    // Only the text is lowered, so the prefix must be given in lower case.
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
    return true;
}

const char Rfc2217Scheme[] = "rfc2217://";
const char SocketScheme[] = "socket://";

} // namespace

bool IsPortUrl(const std::string& name) {
    return StartsWithNoCase(name, Rfc2217Scheme) || StartsWithNoCase(name, SocketScheme);
}

std::optional<PortUrl> ParsePortUrl(const std::string& name) {
    PortUrl url;
    std::string rest;
    if (StartsWithNoCase(name, Rfc2217Scheme)) {
        url.kind = PortUrl::Kind::Rfc2217;
        // sizeof counts the terminating zero, hence the - 1.
        rest = name.substr(sizeof Rfc2217Scheme - 1);
    } else if (StartsWithNoCase(name, SocketScheme)) {
        url.kind = PortUrl::Kind::Socket;
        rest = name.substr(sizeof SocketScheme - 1);
    } else {
        return std::nullopt;
    }
    // pyserial's forms allow options after the address; none of them applies here.
    std::size_t colon;
    // An IPv6 address has colons of its own, so the brackets tell where it ends: "[::1]:4000"
    // gives the host "::1" and the colon at 5.
    if (!rest.empty() && rest.front() == '[') {
        std::size_t close = rest.find(']');
        if (close == std::string::npos || close + 1 >= rest.size() || rest[close + 1] != ':')
            return std::nullopt;
        url.host = rest.substr(1, close - 1);
        colon = close + 1;
    } else {
        colon = rest.find(':');
        if (colon == std::string::npos) return std::nullopt;
        url.host = rest.substr(0, colon);
        if (url.host.find_first_of("/?[]") != std::string::npos) return std::nullopt;
    }
    if (url.host.empty()) return std::nullopt;
    std::string digits = rest.substr(colon + 1);
    // At most five digits keep the sum at 99999 or less. Leading zeros count, so "004000" is
    // refused.
    if (digits.empty() || digits.size() > 5) return std::nullopt;
    unsigned long port = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return std::nullopt;
        port = port * 10 + static_cast<unsigned long>(c - '0');
    }
    if (port == 0 || port > 65535) return std::nullopt;
    url.port = static_cast<std::uint16_t>(port);
    return url;
}
