/*
 * Calls page functions by running kCallBody in the web view, with the function name and a JSON
 * argument list as its parameters. A worker's call shares a Pending with the UI thread. The worker
 * waits on its future, while Issue, running on the UI thread, records the Pending in pending_ and
 * hands a heap shared_ptr to Finished, which settles it with the result. Close and FailPending
 * settle every recorded Pending as empty. The settled flag makes a later Finished or a second
 * failure do nothing.
 */
#include "ui/page_caller.h"

#include <future>
#include <utility>

#include "ui/glib_ptr.h"
#include "ui/js_values.h"
#include "ui/ui_thread.h"

namespace orvanta {
namespace {

// Runs in the page's own world. A promise the function returns is awaited;
// results other than texts, numbers and booleans come back as null, so that
// nothing a page returns can make the call fail.
constexpr const char* kCallBody = R"js(
const target = globalThis[name];
if (typeof target !== 'function') {
  throw new ReferenceError(name + ' is not a function of this page');
}
const result = await target.apply(globalThis, JSON.parse(list));
return typeof result === 'string' || typeof result === 'number' || typeof result === 'boolean' ? result : null;
)js";

}  // namespace

struct PageCaller::Pending {
  std::promise<std::optional<ScriptValue>> promise;
  bool settled = false;  // UI thread only

  // Only the first settlement counts, since both Finished and FailPending can reach one Pending
  // and a second set_value on a std::promise throws.
  void Settle(std::optional<ScriptValue> result) {
    if (!settled) {
      settled = true;
      promise.set_value(std::move(result));
    }
  }
};

PageCaller::PageCaller(WebKitWebView* view) : view_(view) {}

PageCaller::~PageCaller() {
  Close();
}

std::optional<ScriptValue> PageCaller::Call(std::string_view name, std::vector<ScriptValue> arguments) {
  // closed_ is atomic because worker threads read it here; a name that is not valid UTF-8 ends
  // empty before reaching the page.
  if (closed_ || g_utf8_validate(name.data(), static_cast<gssize>(name.size()), nullptr) == FALSE) {
    return std::nullopt;
  }
  if (OnUiThread()) {
    // No Pending is made, so Finished discards the page's result and the caller gets an empty
    // value at once.
    Issue(std::string(name), arguments, nullptr);
    return ScriptValue{};
  }
  auto pending = std::make_shared<Pending>();
  std::future<std::optional<ScriptValue>> result = pending->promise.get_future();
  RunOnUiThread([this, name = std::string(name), arguments = std::move(arguments), pending]() mutable {
    Issue(name, arguments, std::move(pending));
  });
  // Blocks the worker until the UI thread settles the Pending: in Finished, in FailPending or
  // Close, or in Issue when the caller is already closed.
  return result.get();
}

void PageCaller::Issue(const std::string& name, const std::vector<ScriptValue>& arguments,
                       std::shared_ptr<Pending> pending) {
  if (closed_) {
    if (pending) {
      pending->Settle(std::nullopt);
    }
    return;
  }
  // Removes calls that have already ended, so pending_ does not grow with every finished call.
  std::erase_if(pending_, [](const std::shared_ptr<Pending>& p) { return p->settled; });
  if (pending) {
    pending_.push_back(pending);
  }
  // Arguments travel as JSON text that kCallBody parses, so only two strings, name and list, cross
  // as GVariant values.
  const std::string list = JsonArrayOf(arguments);
  GVariantDict parameters;
  g_variant_dict_init(&parameters, nullptr);
  g_variant_dict_insert(&parameters, "name", "s", name.c_str());
  g_variant_dict_insert(&parameters, "list", "s", list.c_str());
  // No world name is given, so the body runs in the page's main world; "orvanta:page-call" is the
  // script's source URI. The heap shared_ptr keeps the Pending alive until Finished takes it.
  webkit_web_view_call_async_javascript_function(view_, kCallBody, -1, g_variant_dict_end(&parameters), nullptr,
                                                 "orvanta:page-call", nullptr, Finished,
                                                 pending ? new std::shared_ptr<Pending>(std::move(pending)) : nullptr);
}

void PageCaller::Finished(GObject* source, GAsyncResult* result, gpointer data) {
  // The finish call still runs when there is no Pending, so that the returned value and the error
  // are released.
  std::unique_ptr<std::shared_ptr<Pending>> pending(static_cast<std::shared_ptr<Pending>*>(data));
  GError* error = nullptr;
  GObjectPtr<JSCValue> value(
      webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source), result, &error));
  GErrorPtr failure(error);
  if (!pending) {
    return;
  }
  if (failure) {
    (*pending)->Settle(std::nullopt);
  } else {
    (*pending)->Settle(ScriptValueOf(value.get()));
  }
}

void PageCaller::FailPending() {
  for (const auto& pending : pending_) {
    pending->Settle(std::nullopt);
  }
  pending_.clear();
}

// Setting closed_ before failing the list means a call already posted to the UI thread is settled
// empty by Issue.
void PageCaller::Close() {
  closed_ = true;
  FailPending();
}

}  // namespace orvanta
