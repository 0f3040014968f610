/*
 * Runs one table of names through ParsePortUrl and checks the verdict and, for accepted names, the
 * kind, host and port. The scheme matches in either case, the brackets around an IPv6 host are
 * dropped, and the port must be a plain number from 1 to 65535 that ends the name.
 */
#include "platform/PortUrl.h"

#include <gtest/gtest.h>

TEST(PortUrl, NamesOfNetworkPorts) {
    struct Case {
        const char* name;
        bool valid;
        PortUrl::Kind kind;
        const char* host;
        int port;
    };
    const Case cases[] = {
        {"rfc2217://lab-pi:3000", true, PortUrl::Kind::Rfc2217, "lab-pi", 3000},
        {"RFC2217://10.0.0.7:2217", true, PortUrl::Kind::Rfc2217, "10.0.0.7", 2217},
        {"socket://127.0.0.1:65535", true, PortUrl::Kind::Socket, "127.0.0.1", 65535},
        {"socket://[::1]:4000", true, PortUrl::Kind::Socket, "::1", 4000},
        {"socket://host", false, {}, "", 0},
        {"socket://:4000", false, {}, "", 0},
        {"socket://host:0", false, {}, "", 0},
        {"socket://host:65536", false, {}, "", 0},
        {"socket://host:12a", false, {}, "", 0},
        {"rfc2217://host:3000/x", false, {}, "", 0},
        {"rfc2217://host/x:3000", false, {}, "", 0},
        {"socket://[::1:4000", false, {}, "", 0},
        {"/dev/ttyUSB0", false, {}, "", 0},
    };
    for (const Case& c : cases) {
        std::optional<PortUrl> url = ParsePortUrl(c.name);
        // ASSERT leaves the test on a mismatch, so the field checks below run only when the
        // verdict agrees with the table.
        ASSERT_EQ(url.has_value(), c.valid) << c.name;
        if (!url) continue;
        EXPECT_EQ(url->kind, c.kind) << c.name;
        EXPECT_EQ(url->host, c.host) << c.name;
        EXPECT_EQ(url->port, c.port) << c.name;
    }
    EXPECT_TRUE(IsPortUrl("Socket://host")); // meant as one, though malformed
    EXPECT_FALSE(IsPortUrl("/dev/socket://x"));
}
