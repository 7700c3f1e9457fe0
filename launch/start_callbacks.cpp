#include "launch/start_callbacks.h"

#include <condition_variable>
#include <map>
#include <mutex>
#include <utility>

#include "library/page_calls.h"

namespace orvanta {

struct StartCallbacks::State {
  State(Dialog& d, GameEntry& e) : dialog(d), entry(e) {}

  Dialog& dialog;
  GameEntry& entry;
  int callsInProgress = 0;  // guarded by the registry's lock
  std::mutex replacementLock;
  std::string replacement;
};

namespace {

using State = StartCallbacks::State;

// The open callback sets, by the context value their plug-in holds. Keys are
// never reused, so a stale context can never reach a newer set.
class Registry {
 public:
  static Registry& Instance() {
    static Registry* registry = new Registry;  // outlives every plug-in thread
    return *registry;
  }

  void* Open(std::shared_ptr<State> state) {
    const std::scoped_lock guard(lock_);
    const std::uintptr_t key = ++lastKey_;
    open_.emplace(key, std::move(state));
    // A key, never dereferenced.
    return reinterpret_cast<void*>(key);  // NOLINT(performance-no-int-to-ptr)
  }

  // The set a call's context names, counted as busy; nullptr once closed.
  std::shared_ptr<State> Enter(void* context) {
    const std::scoped_lock guard(lock_);
    const auto found = open_.find(reinterpret_cast<std::uintptr_t>(context));
    if (found == open_.end()) {
      return nullptr;
    }
    ++found->second->callsInProgress;
    return found->second;
  }

  void Leave(State& state) {
    const std::scoped_lock guard(lock_);
    --state.callsInProgress;
    idle_.notify_all();
  }

  void Close(void* context, const std::shared_ptr<State>& state) {
    std::unique_lock guard(lock_);
    open_.erase(reinterpret_cast<std::uintptr_t>(context));
    idle_.wait(guard, [&] { return state->callsInProgress == 0; });
  }

 private:
  std::mutex lock_;
  std::condition_variable idle_;
  std::uintptr_t lastKey_ = 0;
  std::map<std::uintptr_t, std::shared_ptr<State>> open_;
};

// Runs `handle` for a call of an open set. Nothing may be thrown back into the
// plug-in.
template <typename Handler>
void Dispatch(void* context, Handler handle) noexcept {
  try {
    const std::shared_ptr<State> state = Registry::Instance().Enter(context);
    if (state == nullptr) {
      return;
    }
    try {
      handle(*state);
    } catch (...) {  // NOLINT(bugprone-empty-catch): a failed report must not end the plug-in's call
    }
    Registry::Instance().Leave(*state);
  } catch (...) {  // NOLINT(bugprone-empty-catch): as above
  }
}

std::string TextOf(const char* text) {
  return text != nullptr ? std::string(text) : std::string();
}

void MessageTrampoline(void* context, const char* text) {
  Dispatch(context, [text](State& state) { page::Msg2(state.dialog, TextOf(text)); });
}

void StatusTextTrampoline(void* context, const char* text) {
  Dispatch(context, [text](State& state) {
    state.entry.StartMsg.Set(TextOf(text));
    page::RefreshGameStatus(state.dialog);
  });
}

void ProgressTrampoline(void* context, std::int32_t value) {
  Dispatch(context, [value](State& state) {
    state.entry.StartPross = value;
    page::RefreshGameStatus(state.dialog);
  });
}

void ReplaceTrampoline(void* context, const char* path) {
  Dispatch(context, [path](State& state) {
    std::string replacement = TextOf(path);
    const std::scoped_lock guard(state.replacementLock);
    state.replacement = std::move(replacement);
  });
}

}  // namespace

StartCallbacks::StartCallbacks(Dialog& dialog, GameEntry& entry) : state_(std::make_shared<State>(dialog, entry)) {
  context_ = Registry::Instance().Open(state_);
}

StartCallbacks::~StartCallbacks() {
  Close();
}

OrvantaTextCallback StartCallbacks::OnMessage() const {
  return {&MessageTrampoline, context_};
}

OrvantaTextCallback StartCallbacks::OnStatusText() const {
  return {&StatusTextTrampoline, context_};
}

OrvantaProgressCallback StartCallbacks::OnProgress() const {
  return {&ProgressTrampoline, context_};
}

OrvantaTextCallback StartCallbacks::OnReplace() const {
  return {&ReplaceTrampoline, context_};
}

void StartCallbacks::Close() {
  Registry::Instance().Close(context_, state_);
}

std::string StartCallbacks::Replacement() const {
  const std::scoped_lock guard(state_->replacementLock);
  return state_->replacement;
}

}  // namespace orvanta
