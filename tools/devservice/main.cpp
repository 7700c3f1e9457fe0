// orvanta-devservice: the local stand-in for the platform's web service, update
// server and download servers, on 127.0.0.1 only. See tools/devservice/README.md.

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "settings/service_settings.h"
#include "tools/devservice/dev_server.h"
#include "tools/devservice/options.h"

namespace orvanta::devservice {
namespace {

// The refresh-token lifetime is 30 days, which is 30 × 24 × 60 × 60 = 2,592,000 seconds. Unlike
// the access-token lifetime, it cannot be set on the command line.
constexpr std::int64_t kRefreshLifetimeSeconds = 30LL * 24 * 60 * 60;
constexpr auto kStopRetry = std::chrono::milliseconds(50);

// Fills state from the data folder. Each load runs only when the one before it succeeded, so
// problem holds the message of the first failure, and that message is printed once. On false,
// state may be partly filled.
bool LoadState(const Options& options, ServiceState& state) {
  const std::filesystem::path& dir = options.dataDir;
  const ServiceSettingsResult settings = LoadServiceSettings(dir / kServiceSettingsFile);
  if (!settings.settings) {
    std::cerr << "orvanta-devservice: " << settings.problem << std::endl;
    return false;
  }
  state.signKey = settings.settings->SignKey;
  state.webRoot = dir / "www";
  std::string problem;
  std::optional<Accounts> accounts = Accounts::Load(dir / "accounts.json", problem);
  std::optional<Catalogue> catalogue = accounts ? LoadCatalogue(dir / "catalogue.json", problem) : std::nullopt;
  state.store = catalogue ? GameStore::Open(dir / "devservice.db", problem) : nullptr;
  if (!state.store) {
    std::cerr << "orvanta-devservice: " << problem << std::endl;
    return false;
  }
  // Both optionals hold values here, because the store is opened only after both of them loaded.
  state.accounts = *std::move(accounts);
  state.catalogue = *std::move(catalogue);
  // This runs on every start. Seed leaves an existing list alone, so only accounts without a
  // stored list receive their initial games.
  for (const Account& account : state.accounts.All()) {
    state.store->Seed(account.name, account.initialGameList);
  }
  if (!options.clientBinary.empty()) {
    // With an empty md5 and an empty name, the digest is computed from the file and the build is
    // served under the file's own name.
    std::optional<ClientBuild> build = MakeClientBuild(options.clientBinary, {}, {});
    if (!build) {
      std::cerr << "orvanta-devservice: " << options.clientBinary.string() << ": cannot be read" << std::endl;
      return false;
    }
    state.build.Set(std::move(build));
  }
  return true;
}

void PrintStart(const Options& options, const ServiceState& state) {
  std::cout << state.baseUrl << '\n';
  if (!options.printPortOnly) {
    std::cout << "  manifest   " << state.baseUrl << kManifestPath << '\n'
              << "  catalogue  " << state.baseUrl << "/game/list\n"
              << "  data       " << options.dataDir.string() << '\n'
              << "  accounts   " << state.accounts.All().size() << " demo accounts, see tools/devservice/README.md\n"
              << "  stop with Ctrl+C\n";
  }
  std::cout.flush();
}

// Returns 0 when listening ended normally, 1 when signal setup, binding or listening failed, and 2
// when the data folder could not be loaded.
int Run(const Options& options) {
  // SIGTERM and SIGINT go to the stopper thread alone; every thread started from
  // here on inherits the blocked mask.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGTERM);
  sigaddset(&stopSignals, SIGINT);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
  // A client that hangs up in the middle of an answer must not end the server.
  if (std::signal(SIGPIPE, SIG_IGN) == SIG_ERR) {
    std::cerr << "orvanta-devservice: cannot ignore SIGPIPE" << std::endl;
    return 1;
  }

  ServiceState state(std::chrono::seconds(options.tokenLifetimeSeconds), std::chrono::seconds(kRefreshLifetimeSeconds));
  if (!LoadState(options, state)) {
    return 2;
  }
  DevServer server(state);
  const std::optional<int> port = server.Bind(options.port);
  if (!port) {
    std::cerr << "orvanta-devservice: cannot listen on 127.0.0.1:" << options.port << std::endl;
    return 1;
  }
  // The address uses the port actually bound rather than options.port, so with --port 0 it names
  // the free port that was picked.
  state.baseUrl = "http://127.0.0.1:" + std::to_string(*port);
  PrintStart(options, state);

  std::atomic<bool> listeningDone{false};
  std::thread stopper([&] {
    try {
      int signal = 0;
      sigwait(&stopSignals, &signal);
      // A stop that comes before the server has begun to listen has no effect,
      // so it is repeated until listening has ended.
      while (!listeningDone) {
        server.Stop();
        std::this_thread::sleep_for(kStopRetry);
      }
    } catch (const std::exception& error) {
      std::cerr << "orvanta-devservice: stopping failed: " << error.what() << std::endl;
      std::_Exit(1);
    }
  });
  // Blocks until the server stops, either because the stopper asked it to or on its own.
  const bool listened = server.Listen();
  // This is set before the wake-up signal, so the stopper's loop ends after at most one more Stop.
  listeningDone = true;
  // Wakes the stopper when listening ended by itself.
  kill(getpid(), SIGTERM);
  stopper.join();
  return listened ? 0 : 1;
}

}  // namespace
}  // namespace orvanta::devservice

// Returns 0 for --help, 2 for a refused command line, and otherwise Run's result. An exception
// from parsing or running gives 1.
int main(int argc, char** argv) {
  try {
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    const orvanta::devservice::OptionsResult parsed = orvanta::devservice::ParseOptions(arguments);
    if (!parsed.options) {
      if (!parsed.problem.empty()) {
        std::cerr << "orvanta-devservice: " << parsed.problem << '\n';
      }
      std::cerr << orvanta::devservice::kUsage;
      return parsed.problem.empty() ? 0 : 2;
    }
    return orvanta::devservice::Run(*parsed.options);
  } catch (const std::exception& error) {
    std::cerr << "orvanta-devservice: " << error.what() << std::endl;
    return 1;
  }
}
