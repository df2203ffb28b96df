// Stands in for a Windows test program whose end the Wine test runner must judge: it prints
// the lines it is given, one per argument, then ends as its first argument says: with that
// exit status, or "crash" for an access violation after the lines were out.
#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  for (int i = 2; i < argc; ++i) std::printf("%s\n", argv[i]);
  std::fflush(stdout);
  if (std::strcmp(argv[1], "crash") == 0) {
    volatile int* nowhere = nullptr;
    *nowhere = 1;
  }
  return std::atoi(argv[1]);
}
