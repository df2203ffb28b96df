// libFuzzer entry for the WsMessage reader: any input must give a message or nothing.
#include "websocket/message.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto message =
      velto::websocket::read_message(std::string_view(reinterpret_cast<const char*>(data), size));
  if (message) {
    // What was accepted must write back to something the reader accepts again.
    auto again = velto::websocket::read_message(velto::websocket::write_message(*message));
    if (!again || again->type != message->type) __builtin_trap();
  }
  return 0;
}
