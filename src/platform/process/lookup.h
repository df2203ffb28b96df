// Where the command runner finds a program. A path is used as given; a bare name is looked
// for in the platform's own folders (Windows: the system folder, then the Windows folder) and
// then in the absolute PATH entries. Neither the current folder nor this program's own folder
// is searched: a portable copy of this program often runs from Downloads, where a planted
// powershell.exe or net.exe would otherwise run, elevated when we are.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace velto::platform {

// The path to start; nothing when a bare name is found nowhere. Never throws.
std::optional<std::filesystem::path> locate_program(const std::string& program);

// The folder a test put its stand-in programs in; empty when none.
std::filesystem::path test_program_root();

namespace testing {

// For tests only: a folder searched before every other one for a bare name, so that fake
// console programs stand in for the system's own. An empty path turns it off.
void set_program_search_root(const std::filesystem::path& folder);

}  // namespace testing
}  // namespace velto::platform
