// The texts of the swap scripts that replace the running executable once it has ended.
#pragma once

#include <string>
#include <string_view>

namespace velto::updater {

inline constexpr int kSwapWaitSeconds = 2;
inline constexpr int kSwapAttempts = 30;

// The Windows command script: every 2 seconds it tries to copy the download over the
// executable; after a copy it starts the executable, after 30 failures it gives up, and
// either way it deletes the download, the lock and itself. CR LF line ends. The paths go
// in as they are: Windows paths cannot hold a double quote.
std::string windows_swap_script(std::string_view download, std::string_view exe,
                                std::string_view lock);

// The same steps as a POSIX shell script. Linux paths may hold any byte but NUL, so each
// is single-quoted.
std::string linux_swap_script(std::string_view download, std::string_view exe,
                              std::string_view lock);

// A text as one single-quoted shell word.
std::string shell_quote(std::string_view text);

// One argument quoted for a Windows command line (the rules CommandLineToArgvW undoes):
// left alone unless it is empty or holds white space or a double quote.
std::string quote_windows_argument(std::string_view argument);

}  // namespace velto::updater
