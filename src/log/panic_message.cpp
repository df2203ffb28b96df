// The panic message of a caught exception.
#include "log/panic_message.h"

namespace velto::log {

std::string panic_message(const std::exception_ptr& caught) {
  try {
    std::rethrow_exception(caught);
  } catch (const std::exception& error) {
    return error.what();
  } catch (...) {
    return "unknown panic";
  }
}

}  // namespace velto::log
