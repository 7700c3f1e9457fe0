#pragma once

#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "library/page_script.h"

namespace orvanta::test {

// Stands in for the pages: records every page call and page load in order and
// answers from a table of canned results.
class PageRecorder : public PageScript {
 public:
  struct Event {
    std::string name;  // the page function, or "LoadPage"
    std::vector<ScriptValue> arguments;
  };

  std::optional<ScriptValue> CallPage(std::string_view name, std::vector<ScriptValue> arguments) override;
  void LoadPage(std::string_view address) override;

  using Responder = std::function<ScriptValue(const std::vector<ScriptValue>&)>;

  // The value a page function answers with; functions not set answer nothing.
  void Answer(const std::string& name, ScriptValue value);
  // Computes the answer from the arguments.
  void Respond(const std::string& name, Responder responder);
  // GetLanguageByKey answers with the English texts of the install progress.
  void AnswerEnglishTexts();
  // Page functions that fail as if the page now shown lacked them.
  void Fail(const std::string& name);

  [[nodiscard]] std::vector<Event> Events() const;
  // Names in order, page loads written as "LoadPage <address>".
  [[nodiscard]] std::vector<std::string> Names() const;
  [[nodiscard]] int Count(const std::string& name) const;
  // The first argument of the first call of a page function, as text; nothing
  // when it was not called.
  [[nodiscard]] std::optional<std::string> FirstText(const std::string& name) const;
  // Waits until a call or load with this name (or "LoadPage <address>") arrives.
  bool WaitFor(const std::string& name, int seconds = 20) const;
  void Clear();

 private:
  mutable std::mutex lock_;
  mutable std::condition_variable changed_;
  std::vector<Event> events_;
  std::map<std::string, ScriptValue> answers_;
  std::map<std::string, Responder> responders_;
  std::vector<std::string> failing_;
};

std::string TextOf(const ScriptValue& value);

}  // namespace orvanta::test
