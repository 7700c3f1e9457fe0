#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "tools/devservice/accounts.h"
#include "tools/devservice/catalogue.h"
#include "tools/devservice/faults.h"
#include "tools/devservice/game_store.h"
#include "tools/devservice/manifest.h"
#include "tools/devservice/request_log.h"
#include "tools/devservice/token_store.h"

namespace orvanta::devservice {

// Everything the server's handlers share. The parts that change while the server
// runs guard themselves.
struct ServiceState {
  ServiceState(TokenStore::Seconds tokenLifetime, TokenStore::Seconds refreshLifetime)
      : tokens(tokenLifetime, refreshLifetime) {}

  std::string signKey;
  std::filesystem::path webRoot;
  // "http://127.0.0.1:PORT", known once the socket is bound.
  std::string baseUrl;
  Accounts accounts;
  Catalogue catalogue;
  std::unique_ptr<GameStore> store;
  TokenStore tokens;
  PublishedBuild build;
  FaultTable faults;
  RequestLog log;
};

}  // namespace orvanta::devservice
