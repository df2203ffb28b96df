// The default gateways: the Get-NetRoute answers and the Linux routing tables.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace velto::collectors::network {

inline constexpr const char* kGatewayV4Script =
    "(Get-NetRoute -DestinationPrefix '0.0.0.0/0' | Select-Object -First 1).NextHop";
inline constexpr const char* kGatewayV6Script =
    "(Get-NetRoute -DestinationPrefix '::/0' | Select-Object -First 1).NextHop";

// PowerShell's output (nothing when it could not run) to the gateway text.
std::optional<std::string> gateway_v4_from_output(const std::optional<std::string>& output);
std::optional<std::string> gateway_v6_from_output(const std::optional<std::string>& output);

// The next hop of the first default route of /proc/net/route and /proc/net/ipv6_route.
std::optional<std::string> gateway_v4_from_proc_route(std::string_view table);
std::optional<std::string> gateway_v6_from_proc_route(std::string_view table);

}  // namespace velto::collectors::network
