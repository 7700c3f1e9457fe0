/*
 * Copies the running update copy over the real executable and judges success by comparing the MD5
 * digests of the two files, not by the copy call's own result, retrying every 200 ms until the
 * digests match or the deadline passes; an empty digest of the copy never counts as a match.
 */
#include "startup/self_replacement.h"

#include <string>
#include <thread>

#include "platform/file_replace.h"
#include "platform/update_copy.h"
#include "service/md5.h"

namespace orvanta {

bool ReplaceRealExecutable(const std::filesystem::path& ownPath, std::chrono::milliseconds limit) {
  const std::filesystem::path target = RealExecutableOf(ownPath.string());
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    ReplaceFileByCopy(ownPath, target);
    const std::string own = Md5HexOfFile(ownPath);
    if (!own.empty() && Md5HexOfFile(target) == own) {
      return true;
    }
    if (std::chrono::steady_clock::now() >= deadline) {
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
}

}  // namespace orvanta
