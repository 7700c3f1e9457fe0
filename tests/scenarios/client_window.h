#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace orvanta::test {

// Waits are generous: the machine may be loaded.
inline constexpr std::chrono::seconds kWait{120};

struct MessageBoxTexts {
  std::string caption;
  std::string headline;
  std::string text;
};

// The window of one running client, reached through the remote control of the
// scenario build (scenario_client.cpp). Everything a player does goes through
// the page's own elements: clicks and typing as DOM events, the folder chooser
// and message boxes through their buttons.
class ClientWindow {
 public:
  // Takes the connected control socket; reads the client's greeting.
  explicit ClientWindow(int socket);
  ~ClientWindow();
  ClientWindow(const ClientWindow&) = delete;
  ClientWindow& operator=(const ClientWindow&) = delete;

  [[nodiscard]] int Pid() const { return pid_; }
  // The file the process runs from.
  [[nodiscard]] const std::filesystem::path& Executable() const { return executable_; }

  // Runs `body` (an async function body) in the window's page, or in the page
  // of the dialog it has open. The result as JSON text, "undefined", or
  // "error: ..." (also once the client has ended).
  std::string Script(const std::string& body);
  std::string DialogScript(const std::string& body);
  // Waits until the page expression `condition` is true.
  bool WaitFor(const std::string& condition, std::chrono::seconds timeout = kWait);
  // Waits until the packed page "<name>/<name>.html" is shown and has started.
  bool WaitForPage(const std::string& name, std::chrono::seconds timeout = kWait);

  // What the page shows: the element's text, whether it is rendered, and a
  // property's value as JSON text.
  std::string Text(const std::string& selector);
  bool Shown(const std::string& selector);
  std::string Property(const std::string& selector, const std::string& property);

  void Click(const std::string& selector);
  // Focuses the field, replaces its text and sends the input events typing does.
  void Type(const std::string& selector, const std::string& text);
  // The right button on an element: its context menu event.
  void RightClick(const std::string& selector);

  std::optional<MessageBoxTexts> WaitForMessageBox(std::chrono::seconds timeout = kWait);
  // Presses the message box's OK button.
  bool Dismiss();
  // Picks `folder` in the folder chooser once it is open.
  bool ChooseFolder(const std::filesystem::path& folder, std::chrono::seconds timeout = kWait);

  // Closes the window (the program then ends) and waits until it has ended.
  bool Close(std::chrono::seconds timeout = kWait);
  // Whether the client has ended (its control went away) within `timeout`.
  bool WaitForEnd(std::chrono::seconds timeout = kWait);
  [[nodiscard]] bool Ended() const { return socket_ < 0; }

 private:
  std::optional<nlohmann::json> Request(nlohmann::json request);
  std::optional<nlohmann::json> ReadLine(std::chrono::seconds timeout);
  void Drop();

  int socket_;
  int pid_ = 0;
  std::filesystem::path executable_;
  std::string pending_;
  std::int64_t lastId_ = 0;
};

// A JavaScript string literal of `text`.
std::string Quoted(const std::string& text);

}  // namespace orvanta::test
