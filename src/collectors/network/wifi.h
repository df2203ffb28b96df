// Reading the Wi-Fi connection from "netsh wlan show interfaces".
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "collectors/model.h"

namespace velto::collectors::network {

// The first interface of the sorted list flagged Wi-Fi, or nothing.
const NetworkInterface* first_wifi_interface(const std::vector<NetworkInterface>& interfaces);

// "80%" gives -60; nothing when the value does not end in "%" or the number does not parse.
std::optional<std::int32_t> signal_dbm_from(std::string_view value);

// The key table over the whole netsh output.
WifiInfo parse_wifi_output(const std::string& interface_name, std::string_view output);

}  // namespace velto::collectors::network
