#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

// The entry of tests that show windows: each run goes under a private X server
// with a window manager (run_with_display.sh), so ctest can run them in
// parallel on any machine. Listing the tests needs no display.
int main(int argc, char** argv) {
  bool listing = false;
  for (int i = 1; i < argc; ++i) {
    listing = listing || std::strcmp(argv[i], "--gtest_list_tests") == 0;
  }
  // No thread runs yet: reading and setting the environment is safe here.
  // NOLINTNEXTLINE(concurrency-mt-unsafe)
  if (!listing && std::getenv("ORVANTA_PRIVATE_DISPLAY") == nullptr) {
    setenv("ORVANTA_PRIVATE_DISPLAY", "1", 1);  // NOLINT(concurrency-mt-unsafe)
    std::vector<char*> arguments = {const_cast<char*>(ORVANTA_DISPLAY_WRAPPER)};
    arguments.insert(arguments.end(), argv, argv + argc);
    arguments.push_back(nullptr);
    execv(arguments[0], arguments.data());
    std::perror(ORVANTA_DISPLAY_WRAPPER);
    return 1;
  }
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
