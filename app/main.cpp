/*
 * Entry point: passes every argument, program path first, to RunClient and returns its exit code.
 */
#include <string>
#include <vector>

#include "app/client.h"

int main(int argc, char** argv) {
  return orvanta::RunClient(std::vector<std::string>(argv, argv + argc));
}
