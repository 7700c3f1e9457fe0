/*
 * Drives one client process over a line-based JSON control socket: each request is a JSON object
 * with a fresh id ending in a newline, and its answer is a JSON line carrying the same id.
 * ReadLine buffers partial reads in pending_ and splits off whole lines, and Request sends a whole
 * request and passes over answers with other ids. The page helpers wrap JavaScript in Script
 * calls, and the waits poll at kPollStep. A failed read or write closes the socket, after which
 * Ended() is true and every call returns at once.
 */
#include "tests/scenarios/client_window.h"

#include <poll.h>
#include <unistd.h>

#include <thread>

namespace orvanta::test {
namespace {

using Json = nlohmann::json;
using Clock = std::chrono::steady_clock;

constexpr auto kPollStep = std::chrono::milliseconds(100);

}  // namespace

// A JSON-serialized string is a double-quoted, escaped literal that JavaScript also accepts, so
// selectors and texts with quotes or backslashes can be spliced into scripts.
std::string Quoted(const std::string& text) {
  return Json(text).dump();
}

// The client's first line is a greeting with its pid and executable; when none comes within kWait,
// pid_ stays 0 and executable_ empty.
ClientWindow::ClientWindow(int socket) : socket_(socket) {
  if (const std::optional<Json> hello = ReadLine(kWait)) {
    pid_ = hello->value("pid", 0);
    executable_ = hello->value("exe", "");
  }
}

ClientWindow::~ClientWindow() {
  Drop();
}

// socket_ at -1 is what marks the client as ended; further calls do nothing.
void ClientWindow::Drop() {
  if (socket_ >= 0) {
    close(socket_);
    socket_ = -1;
  }
}

// Parses the next whole line, reading more only while pending_ holds no newline. A malformed line
// comes back as a discarded JSON value, not nullopt. Returns nullopt on timeout, or when the peer
// closes, which also drops the socket.
std::optional<Json> ClientWindow::ReadLine(std::chrono::seconds timeout) {
  const auto deadline = Clock::now() + timeout;
  while (socket_ >= 0) {
    if (const auto end = pending_.find('\n'); end != std::string::npos) {
      Json line = Json::parse(pending_.substr(0, end), nullptr, false);
      pending_.erase(0, end + 1);
      return line;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) {
      return std::nullopt;
    }
    pollfd wait{socket_, POLLIN, 0};
    if (poll(&wait, 1, static_cast<int>(left.count())) <= 0) {
      continue;
    }
    char buffer[4096];
    const ssize_t got = read(socket_, buffer, sizeof buffer);
    if (got <= 0) {
      Drop();
      return std::nullopt;
    }
    pending_.append(buffer, static_cast<std::size_t>(got));
  }
  return std::nullopt;
}

std::optional<Json> ClientWindow::Request(Json request) {
  if (socket_ < 0) {
    return std::nullopt;
  }
  // Ids start at 1 and rise by one per request, so each answer can be matched to its request.
  const std::int64_t id = ++lastId_;
  request["id"] = id;
  const std::string text = request.dump() + "\n";
  std::size_t sent = 0;
  // write may send only part of the line, so sending resumes from the offset until all of it is
  // out.
  while (sent < text.size()) {
    const ssize_t n = write(socket_, text.data() + sent, text.size() - sent);
    if (n <= 0) {
      Drop();
      return std::nullopt;
    }
    sent += static_cast<std::size_t>(n);
  }
  // An answer to an earlier request that timed out is passed over.
  const auto deadline = Clock::now() + kWait;
  // Lines that are not objects, or carry another id, are read past; a nullopt from ReadLine ends
  // the wait at once.
  while (Clock::now() < deadline) {
    std::optional<Json> answer = ReadLine(kWait);
    if (!answer) {
      return std::nullopt;
    }
    if (answer->is_object() && answer->value("id", std::int64_t{0}) == id) {
      return answer;
    }
  }
  return std::nullopt;
}

std::string ClientWindow::Script(const std::string& body) {
  const std::optional<Json> answer = Request({{"do", "script"}, {"body", body}});
  if (!answer) {
    return "error: the client has ended";
  }
  // A missing ok field counts as failure, and the client's error text follows "error: ".
  return answer->value("ok", false) ? answer->value("value", "") : "error: " + answer->value("error", "");
}

std::string ClientWindow::DialogScript(const std::string& body) {
  const std::optional<Json> answer = Request({{"do", "script"}, {"body", body}, {"dialog", true}});
  if (!answer) {
    return "error: the client has ended";
  }
  return answer->value("ok", false) ? answer->value("value", "") : "error: " + answer->value("error", "");
}

bool ClientWindow::WaitFor(const std::string& condition, std::chrono::seconds timeout) {
  const auto deadline = Clock::now() + timeout;
  // The try/catch makes a condition that throws, e.g. on a missing element, count as false. Only
  // the exact answer "true" ends the wait, and the deadline is checked only after an attempt.
  const std::string body = "try { return Boolean(" + condition + "); } catch (e) { return false; }";
  while (!Ended()) {
    if (Script(body) == "true") {
      return true;
    }
    if (Clock::now() > deadline) {
      return false;
    }
    std::this_thread::sleep_for(kPollStep);
  }
  return false;
}

bool ClientWindow::WaitForPage(const std::string& name, std::chrono::seconds timeout) {
  // The pages' start-up sets the language texts once the program has answered;
  // a filled text element shows that the page is ready for the player.
  return WaitFor("location.href.startsWith('this://app/" + name + "/" + name +
                     ".html') && document.readyState === 'complete' && "
                     "[...document.querySelectorAll('.Language')].some((e) => e.innerHTML !== '')",
                 timeout);
}

std::string ClientWindow::Text(const std::string& selector) {
  const std::string json =
      Script("const e = document.querySelector(" + Quoted(selector) + "); return e ? e.textContent : null");
  const Json value = Json::parse(json, nullptr, false);
  // Script answers with JSON text, so a string is decoded; null (no element) or an error string
  // comes back in angle brackets, e.g. <null>.
  return value.is_string() ? value.get<std::string>() : "<" + json + ">";
}

bool ClientWindow::Shown(const std::string& selector) {
  return Script("const e = document.querySelector(" + Quoted(selector) +
                "); return Boolean(e && e.offsetParent !== null && getComputedStyle(e).visibility !== 'hidden')") ==
         "true";
}

std::string ClientWindow::Property(const std::string& selector, const std::string& property) {
  return Script("const e = document.querySelector(" + Quoted(selector) + "); return e ? e[" + Quoted(property) +
                "] : null");
}

void ClientWindow::Click(const std::string& selector) {
  Script("document.querySelector(" + Quoted(selector) + ").click()");
}

void ClientWindow::Type(const std::string& selector, const std::string& text) {
  // The field is emptied and announced first, then set to the whole text with an insertText input
  // event and a change event, so listeners on either event see the new value.
  Script("const e = document.querySelector(" + Quoted(selector) +
         "); e.focus(); e.value = ''; e.dispatchEvent(new InputEvent('input', {bubbles: true}));"
         "e.value = " +
         Quoted(text) + "; e.dispatchEvent(new InputEvent('input', {bubbles: true, inputType: 'insertText', data: " +
         Quoted(text) + "})); e.dispatchEvent(new Event('change', {bubbles: true}));");
}

void ClientWindow::RightClick(const std::string& selector) {
  Script("const e = document.querySelector(" + Quoted(selector) +
         "); const box = e.getBoundingClientRect();"
         "e.dispatchEvent(new MouseEvent('contextmenu', {bubbles: true, cancelable: true, button: 2,"
         " clientX: box.left + box.width / 2, clientY: box.top + box.height / 2}));");
}

std::optional<MessageBoxTexts> ClientWindow::WaitForMessageBox(std::chrono::seconds timeout) {
  const auto deadline = Clock::now() + timeout;
  while (!Ended()) {
    const std::optional<Json> box = Request({{"do", "messageBox"}});
    if (box && box->value("shown", false)) {
      return MessageBoxTexts{box->value("caption", ""), box->value("headline", ""), box->value("text", "")};
    }
    if (Clock::now() > deadline) {
      break;
    }
    std::this_thread::sleep_for(kPollStep);
  }
  return std::nullopt;
}

bool ClientWindow::Dismiss() {
  const std::optional<Json> answer = Request({{"do", "dismiss"}});
  return answer && answer->value("shown", false);
}

bool ClientWindow::ChooseFolder(const std::filesystem::path& folder, std::chrono::seconds timeout) {
  const auto deadline = Clock::now() + timeout;
  while (!Ended()) {
    // The request repeats until the client reports the folder chosen, since the chooser may not be
    // open yet.
    const std::optional<Json> answer = Request({{"do", "chooseFolder"}, {"folder", folder.string()}});
    if (answer && answer->value("chosen", false)) {
      return true;
    }
    if (Clock::now() > deadline) {
      break;
    }
    std::this_thread::sleep_for(kPollStep);
  }
  return false;
}

bool ClientWindow::Close(std::chrono::seconds timeout) {
  Request({{"do", "close"}});
  return WaitForEnd(timeout);
}

bool ClientWindow::WaitForEnd(std::chrono::seconds timeout) {
  const auto deadline = Clock::now() + timeout;
  // ReadLine drops the socket when the client closes its end, and that is what makes Ended() true.
  while (!Ended() && Clock::now() < deadline) {
    // Any line that still arrives is a late answer; only the end counts.
    ReadLine(std::chrono::seconds(1));
  }
  return Ended();
}

}  // namespace orvanta::test
