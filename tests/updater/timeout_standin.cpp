// Stand-in for Windows' "timeout /t N /nobreak", which Wine's cmd lacks. It waits N
// seconds like the real one. For the tests it also notes each call in the file named by
// VELTO_TEST_TIMEOUT_LOG, and first waits for the file named by VELTO_TEST_TIMEOUT_GATE to
// appear, so a test can look at the script's files before the script goes on.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
  int seconds = 0;
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::strcmp(argv[i], "/t") == 0 || std::strcmp(argv[i], "/T") == 0) {
      seconds = std::atoi(argv[i + 1]);
    }
  }
  if (const char* log = std::getenv("VELTO_TEST_TIMEOUT_LOG")) {
    if (FILE* out = std::fopen(log, "ab")) {
      std::fprintf(out, "%d\n", seconds);
      std::fclose(out);
    }
  }
  if (const char* gate = std::getenv("VELTO_TEST_TIMEOUT_GATE")) {
    while (GetFileAttributesA(gate) == INVALID_FILE_ATTRIBUTES) Sleep(50);
  }
  Sleep(static_cast<DWORD>(seconds) * 1000);
  return 0;
}
