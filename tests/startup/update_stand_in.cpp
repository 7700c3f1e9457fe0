// Stands in for the client in self-update tests: started with "-update" from an
// update copy it replaces its real executable, then leaves a note beside it.
#include <fstream>
#include <string>

#include "platform/own_path.h"
#include "platform/update_copy.h"
#include "startup/self_replacement.h"

int main(int argc, char** argv) {
  const std::filesystem::path own = orvanta::OwnExecutablePath();
  for (int i = 1; i < argc; ++i) {
    if (std::string(argv[i]) == "-update" && orvanta::IsUpdateCopy(own.string())) {
      const bool replaced = orvanta::ReplaceRealExecutable(own);
      std::ofstream(own.string() + ".note") << (replaced ? "replaced" : "failed");
    }
  }
  return 0;
}
