/*
 * Records every page call the code under test makes, under one mutex, so tests can read the
 * sequence back, wait for an event from another thread, and script the answers. CallPage checks
 * the failing list first, then a responder, then a fixed answer; a name with none of these gets an
 * empty ScriptValue. Names and Count describe LoadPage events by their address, so tests match a
 * specific page.
 */
#include "support/page_recorder.h"

#include <algorithm>
#include <chrono>
#include <variant>

namespace orvanta::test {

std::optional<ScriptValue> PageRecorder::CallPage(std::string_view name, std::vector<ScriptValue> arguments) {
  const std::scoped_lock guard(lock_);
  events_.push_back({std::string(name), std::move(arguments)});
  // notify_all wakes any WaitFor caller, which rechecks its predicate under the same lock.
  changed_.notify_all();
  // The event is recorded before the failure is returned, so failing calls still appear in Events
  // and Count.
  if (std::find(failing_.begin(), failing_.end(), name) != failing_.end()) {
    return std::nullopt;
  }
  if (const auto responder = responders_.find(std::string(name)); responder != responders_.end()) {
    // The responder gets the stored copy of the arguments, since the originals were moved into the
    // event.
    return responder->second(events_.back().arguments);
  }
  const auto found = answers_.find(std::string(name));
  return found != answers_.end() ? found->second : ScriptValue{};
}

void PageRecorder::LoadPage(std::string_view address) {
  const std::scoped_lock guard(lock_);
  // Stored as an event named LoadPage with the address as its only argument. NameOf turns it into
  // "LoadPage <address>".
  events_.push_back({"LoadPage", {Utf8Text{std::string(address)}}});
  changed_.notify_all();
}

void PageRecorder::Answer(const std::string& name, ScriptValue value) {
  const std::scoped_lock guard(lock_);
  answers_[name] = std::move(value);
}

void PageRecorder::Respond(const std::string& name, Responder responder) {
  const std::scoped_lock guard(lock_);
  responders_[name] = std::move(responder);
}

void PageRecorder::AnswerEnglishTexts() {
  // Installs a responder rather than fixed answers, because GetLanguageByKey must answer per key.
  Respond("GetLanguageByKey", [](const std::vector<ScriptValue>& arguments) {
    static const std::map<std::string, std::string> kTexts{
        {"DownloadMsg", "File %d/%d: %d%% remaining %d files %d/%d speed: %d/S remaining time: %dS"},
        {"CheckFile", "Check File: %s"},
        {"Installing", "Installing..."},
        {"InstallMsg", "Installing file:%d/%d"},
        {"Installerr", "Installation failed!"},
    };
    // A call with no argument or an unknown key gets an empty value.
    const auto found = kTexts.find(arguments.empty() ? std::string() : TextOf(arguments.front()));
    return found != kTexts.end() ? ScriptValue{Utf8Text{found->second}} : ScriptValue{};
  });
}

void PageRecorder::Fail(const std::string& name) {
  const std::scoped_lock guard(lock_);
  failing_.push_back(name);
}

std::vector<PageRecorder::Event> PageRecorder::Events() const {
  const std::scoped_lock guard(lock_);
  return events_;
}

std::optional<std::string> PageRecorder::FirstText(const std::string& name) const {
  const std::scoped_lock guard(lock_);
  for (const Event& event : events_) {
    if (event.name == name && !event.arguments.empty()) {
      return TextOf(event.arguments.front());
    }
  }
  return std::nullopt;
}

namespace {

std::string NameOf(const PageRecorder::Event& event) {
  // LoadPage events always carry one argument, as LoadPage stores it, so reading front() here is
  // sound.
  return event.name == "LoadPage" ? "LoadPage " + TextOf(event.arguments.front()) : event.name;
}

}  // namespace

std::vector<std::string> PageRecorder::Names() const {
  const std::scoped_lock guard(lock_);
  std::vector<std::string> names;
  for (const Event& event : events_) {
    names.push_back(NameOf(event));
  }
  return names;
}

int PageRecorder::Count(const std::string& name) const {
  // Counting goes through Names, so a LoadPage must be counted by its full "LoadPage <address>"
  // form. The lock is taken only inside Names.
  const std::vector<std::string> names = Names();
  return static_cast<int>(std::count(names.begin(), names.end(), name));
}

bool PageRecorder::WaitFor(const std::string& name, int seconds) const {
  std::unique_lock guard(lock_);
  // The predicate form ignores spurious wakeups. Events recorded before the call also count, and
  // the result is false if no matching name, LoadPage form included, arrives before the timeout.
  return changed_.wait_for(guard, std::chrono::seconds(seconds), [&] {
    return std::any_of(events_.begin(), events_.end(), [&](const Event& event) { return NameOf(event) == name; });
  });
}

void PageRecorder::Clear() {
  const std::scoped_lock guard(lock_);
  // Only the events are cleared; answers, responders and failing names stay in force.
  events_.clear();
}

// Any alternative not handled here, including an empty ScriptValue, gives an empty string.
std::string TextOf(const ScriptValue& value) {
  if (const auto* utf8 = std::get_if<Utf8Text>(&value)) {
    return utf8->text;
  }
  if (const auto* system = std::get_if<SystemText>(&value)) {
    return system->text;
  }
  if (const auto* number = std::get_if<std::int32_t>(&value)) {
    return std::to_string(*number);
  }
  if (const auto* flag = std::get_if<bool>(&value)) {
    return *flag ? "true" : "false";
  }
  return {};
}

}  // namespace orvanta::test
