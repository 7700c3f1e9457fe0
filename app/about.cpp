/*
 * Holds the fixed texts printed by the --help and --version switches. ORVANTA_VERSION must expand
 * to a string literal, because it is joined to the neighbouring literals at compile time.
 */
#include "app/about.h"

namespace orvanta {

std::string HelpText() {
  return "Usage: orvanta [-debug] [-update]\n"
         "The Orvanta game platform client. It reads config.ini, cyberbar.ini and\n"
         "service.ini from the folder it is started in and keeps its game list there.\n"
         "\n"
         "  -debug      open the pages to WebKit's inspector\n"
         "  -update     started by a self-update: replace the program with this copy first\n"
         "  --help      print this text and exit\n"
         "  --version   print the version and exit\n";
}

std::string VersionText() {
  return "orvanta " ORVANTA_VERSION "\n";
}

}  // namespace orvanta
