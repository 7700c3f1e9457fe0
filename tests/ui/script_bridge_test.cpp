/*
 * Tests the script bridge on its own, with no window: calls by name and exact argument count, one
 * registration per name, failure of a single call, serial worker functions, frame origin rules,
 * and reading arguments as 32-bit integers and as text. ScriptBridgeTest registers three UI-thread
 * functions that count their runs, so a test can show that a rejected call ran nothing. Dispatch
 * returns an optional value directly, while Call and CallFromFrame hand a BridgeOutcome with a
 * status to a callback, which for UI-thread functions runs before Call returns.
 */
#include "library/script_bridge.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <limits>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "library/web_origin.h"

namespace orvanta {
namespace {

using namespace std::chrono_literals;

// Despite its name, it passes any double through, so tests can feed fractional, huge and
// non-finite numbers.
ScriptArgument Int(double value) {
  return ScriptArgument::Number(value);
}
ScriptArgument Text(std::string text) {
  return ScriptArgument::Text(std::move(text));
}

class ScriptBridgeTest : public ::testing::Test {
 protected:
  ScriptBridgeTest() {
    bridge.Register("GetDoWhat", 1, BridgeThread::Ui, [this](const BridgeArguments& a) {
      ++runs;
      return ScriptValue{a[0].AsInt32() * 10};
    });
    bridge.Register("InstallGame", 2, BridgeThread::Ui, [this](const BridgeArguments&) {
      ++runs;
      return ScriptValue{std::int32_t{0}};
    });
    bridge.Register("GetLanguageID", 0, BridgeThread::Ui, [this](const BridgeArguments&) {
      ++runs;
      return ScriptValue{std::int32_t{2}};
    });
  }

  // Relies on UI-thread functions replying before Call returns: outcome is captured by reference
  // and must be filled synchronously, and the count catches a missing or doubled reply.
  BridgeOutcome CallNow(std::string_view name, BridgeArguments arguments) {
    BridgeOutcome outcome;
    int replies = 0;
    bridge.Call(name, std::move(arguments), [&](BridgeOutcome o) {
      outcome = std::move(o);
      ++replies;
    });
    EXPECT_EQ(replies, 1);
    return outcome;
  }

  ScriptBridge bridge;
  int runs = 0;
};

TEST_F(ScriptBridgeTest, NameAndArgumentCountMustMatchExactly) {
  struct Case {
    const char* name;
    BridgeArguments arguments;
  };
  // Names match exactly, letter case included, and the argument count must equal the registered
  // one, neither fewer nor more.
  const std::vector<Case> rejected = {
      {"GetDoWhat", {}},                // missing argument
      {"GetDoWhat", {Int(1), Int(2)}},  // extra argument
      {"getdowhat", {Int(1)}},          // other letter case
      {"GETDOWHAT", {Int(1)}},          //
      {"GetDoWhat ", {Int(1)}},         // anything added
      {"InstallGame", {Int(5)}},        // one argument of two
      {"GetLanguageID", {Int(0)}},      // none expected
      {"", {}},                         // no name
      {"Unknown", {}},                  //
  };
  for (const auto& c : rejected) {
    SCOPED_TRACE(c.name);
    // Dispatch returns no value, and Call reports NotHandled, for each of these same inputs.
    EXPECT_FALSE(bridge.Dispatch(c.name, c.arguments).has_value());
    EXPECT_EQ(CallNow(c.name, c.arguments).status, BridgeStatus::NotHandled);
  }
  // None of the rejected calls reached a function body.
  EXPECT_EQ(runs, 0);

  // GetDoWhat multiplies its argument by ten: 7 * 10 = 70.
  EXPECT_EQ(bridge.Dispatch("GetDoWhat", {Int(7)}), ScriptValue{std::int32_t{70}});
  const BridgeOutcome outcome = CallNow("InstallGame", {Int(5), Text("/games")});
  EXPECT_EQ(outcome.status, BridgeStatus::Done);
  EXPECT_EQ(outcome.value, ScriptValue{std::int32_t{0}});
  EXPECT_EQ(runs, 2);
}

TEST_F(ScriptBridgeTest, OneFunctionPerName) {
  // A second registration under a name already taken throws, even with a different argument count.
  EXPECT_THROW(bridge.Register("GetDoWhat", 2, BridgeThread::Ui, [](const BridgeArguments&) { return ScriptValue(); }),
               std::logic_error);
  // The first registration stays; the two-argument form was never added.
  EXPECT_FALSE(bridge.Dispatch("GetDoWhat", {Int(1), Int(2)}).has_value());
}

TEST_F(ScriptBridgeTest, AThrowingFunctionFailsTheCallOnly) {
  bridge.Register("Broken", 0, BridgeThread::Ui,
                  [](const BridgeArguments&) -> ScriptValue { throw std::runtime_error("x"); });
  // The exception becomes a Failed outcome instead of leaving Call.
  EXPECT_EQ(CallNow("Broken", {}).status, BridgeStatus::Failed);
  // The bridge goes on answering other functions after one of them threw.
  EXPECT_EQ(CallNow("GetLanguageID", {}).value, ScriptValue{std::int32_t{2}});
}

TEST(ScriptBridgeWorker, SerialFunctionsRunOffTheCallerInOrder) {
  ScriptBridge bridge;
  std::mutex mutex;
  std::vector<int> seen;
  std::vector<std::thread::id> threads;
  bridge.Register("ListAdd", 1, BridgeThread::SerialWorker, [&](const BridgeArguments& a) {
    std::this_thread::sleep_for(1ms);
    std::scoped_lock lock(mutex);
    seen.push_back(a[0].AsInt32());
    threads.push_back(std::this_thread::get_id());
    return ScriptValue{a[0].AsInt32() + 1};
  });
  bridge.Register("Stop", 1, BridgeThread::SerialWorker,
                  [](const BridgeArguments&) -> ScriptValue { throw std::runtime_error("x"); });

  constexpr int kCalls = 20;
  std::vector<std::future<BridgeOutcome>> outcomes;
  for (int i = 0; i < kCalls; ++i) {
    // Worker replies arrive on another thread, so each outcome goes through a promise that the
    // callback's copy keeps alive.
    auto promise = std::make_shared<std::promise<BridgeOutcome>>();
    outcomes.push_back(promise->get_future());
    // Call 5 goes to Stop, which throws, to show that one failure does not stop the queue.
    bridge.Call(i == 5 ? "Stop" : "ListAdd", {Int(i)},
                [promise](BridgeOutcome o) { promise->set_value(std::move(o)); });
  }
  for (int i = 0; i < kCalls; ++i) {
    // The 30 second bound keeps a stuck worker from hanging the test.
    ASSERT_EQ(outcomes[static_cast<std::size_t>(i)].wait_for(30s), std::future_status::ready);
    const BridgeOutcome outcome = outcomes[static_cast<std::size_t>(i)].get();
    if (i == 5) {
      EXPECT_EQ(outcome.status, BridgeStatus::Failed);
    } else {
      // ListAdd returns its argument plus one, so call 7 yields 8.
      EXPECT_EQ(outcome.value, ScriptValue{std::int32_t{i + 1}});
    }
  }
  std::scoped_lock lock(mutex);
  // Nineteen of the twenty calls reached ListAdd; Stop recorded nothing.
  ASSERT_EQ(seen.size(), static_cast<std::size_t>(kCalls - 1));
  for (std::size_t i = 1; i < seen.size(); ++i) {
    // Strictly increasing arguments show that the worker ran the calls in the order they were
    // made, and all of them on one thread.
    EXPECT_LT(seen[i - 1], seen[i]);
    EXPECT_EQ(threads[i], threads[0]);
  }
  // That worker thread is not the test's own thread.
  EXPECT_NE(threads[0], std::this_thread::get_id());
}

TEST(ScriptBridgeFrames, OnlyAllowedOriginsReachTheFrameFunctions) {
  ScriptBridge bridge;
  int runs = 0;
  const auto body = [&](const BridgeArguments&) {
    ++runs;
    return ScriptValue{std::int32_t{1}};
  };
  bridge.Register("ListAdd", 1, BridgeThread::Ui, body);
  bridge.Register("GetMd5WithKey", 1, BridgeThread::Ui, body);
  bridge.Register("ChangeLanguage", 1, BridgeThread::Ui, body);
  bridge.AllowFrameOrigin("https://Shop.Example.com:443/store/index.html?x=1");
  bridge.AllowFrameOrigin("http://127.0.0.1:8080");

  const auto status = [&](std::string_view origin, std::string_view name) {
    // It starts as Failed, so a call that never replied cannot pass for Done or NotHandled.
    BridgeStatus result = BridgeStatus::Failed;
    bridge.CallFromFrame(origin, name, {Int(3)}, [&](const BridgeOutcome& o) { result = o.status; });
    return result;
  };
  // A different host and a different port are both refused.
  EXPECT_EQ(status("https://evil.example.com", "ListAdd"), BridgeStatus::NotHandled);
  EXPECT_EQ(status("http://127.0.0.1:8081", "ListAdd"), BridgeStatus::NotHandled);
  // The opaque origin null is refused.
  EXPECT_EQ(status("null", "GetMd5WithKey"), BridgeStatus::NotHandled);
  // Even from an allowed origin, only ListAdd and GetMd5WithKey are reachable here; ChangeLanguage
  // is refused.
  EXPECT_EQ(status("https://shop.example.com", "ChangeLanguage"), BridgeStatus::NotHandled);
  // The refused calls ran nothing.
  EXPECT_EQ(runs, 0);
  EXPECT_EQ(status("https://shop.example.com", "ListAdd"), BridgeStatus::Done);
  EXPECT_EQ(status("http://127.0.0.1:8080", "GetMd5WithKey"), BridgeStatus::Done);
  EXPECT_EQ(runs, 2);
}

// Origins known only later are asked of the rule at each call; an empty origin
// is never asked.
TEST(ScriptBridgeFrames, TheOriginRuleIsAskedAtEachCall) {
  ScriptBridge bridge;
  bridge.Register("ListAdd", 1, BridgeThread::Ui, [](const BridgeArguments&) { return ScriptValue{std::int32_t{1}}; });
  std::string allowed = "https://shop.example.com";
  std::vector<std::string> asked;
  // The rule reads allowed by reference, so changing the string changes the answer for later
  // calls.
  bridge.SetFrameOriginRule([&](std::string_view origin) {
    asked.emplace_back(origin);
    return origin == allowed;
  });
  const auto status = [&](std::string_view origin) {
    BridgeStatus result = BridgeStatus::Failed;
    bridge.CallFromFrame(origin, "ListAdd", {Int(3)}, [&](const BridgeOutcome& o) { result = o.status; });
    return result;
  };
  EXPECT_EQ(status("https://shop.example.com"), BridgeStatus::Done);
  allowed = "https://other.example.com";
  // The same origin is now refused, because the rule is asked again instead of its first answer
  // being kept.
  EXPECT_EQ(status("https://shop.example.com"), BridgeStatus::NotHandled);
  EXPECT_EQ(status(""), BridgeStatus::NotHandled);
  // Only two entries: the empty origin was refused without asking the rule.
  EXPECT_EQ(asked, (std::vector<std::string>{"https://shop.example.com", "https://shop.example.com"}));
}

TEST(WebOrigin, IsWrittenAsBrowsersWriteIt) {
  // The scheme and host are lowercased; user info, path, query and fragment are dropped; a default
  // port is dropped even with a leading zero; IPv6 brackets stay. No scheme, or no host, gives an
  // empty origin.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"https://Shop.Example.com:443/a/b?c#d", "https://shop.example.com"},
      {"http://127.0.0.1:8080/Update/x.json", "http://127.0.0.1:8080"},
      {"HTTP://user:pw@Host.com:80", "http://host.com"},
      {"http://[::1]:9000/x", "http://[::1]:9000"},
      {"https://host.com:0443/", "https://host.com"},
      {"www.example.com", ""},
      {"http:///path", ""},
      {"", ""},
  };
  for (const auto& [address, origin] : cases) {
    EXPECT_EQ(OriginOf(address), origin) << address;
  }
}

TEST(ScriptArgument, ReadsIntegersAsThirtyTwoBits) {
  // Numbers are truncated toward zero and wrapped modulo 2^32, as JavaScript's ToInt32 does:
  // 2147483648 wraps to -2147483648, 4294967297 to 1, and -4294967295 + 4294967296 = 1. NaN and
  // infinities give 0, true gives 1, and null or an empty argument gives 0.
  const std::vector<std::pair<ScriptArgument, std::int32_t>> cases = {
      {Int(7), 7},
      {Int(-1.9), -1},
      {Int(2147483647), std::numeric_limits<std::int32_t>::max()},
      {Int(2147483648.0), std::numeric_limits<std::int32_t>::min()},
      {Int(4294967297.0), 1},
      {Int(-4294967295.0), 1},
      {Int(std::numeric_limits<double>::quiet_NaN()), 0},
      {Int(std::numeric_limits<double>::infinity()), 0},
      {ScriptArgument::Boolean(true), 1},
      {ScriptArgument::Null(), 0},
      {ScriptArgument(), 0},
      {Text(" 42 "), 42},
      {Text("0x10"), 16},
      {Text("4294967298"), 2},
      {Text("abc"), 0},
      {Text(""), 0},
  };
  // Text is trimmed and read as a number, 0x hex included, and then wrapped: 4294967298 -
  // 4294967296 = 2. Text that is no number, and empty text, give 0; on failure the argument is
  // printed through AsText.
  for (const auto& [argument, expected] : cases) {
    EXPECT_EQ(argument.AsInt32(), expected) << argument.AsText();
  }
}

TEST(ScriptArgument, ReadsTextsAsPageScriptWritesThem) {
  // Numbers are written as JavaScript writes them: -0 as 0, integers without a decimal point even
  // beyond 32 bits, and 1e21 in exponent form. Null and an empty argument give empty text.
  const std::vector<std::pair<ScriptArgument, std::string>> cases = {
      {Text("D:\\Games\\游戏 😀"), "D:\\Games\\游戏 😀"},
      {Int(5), "5"},
      {Int(-0.0), "0"},
      {Int(1.5), "1.5"},
      {Int(2147483648.0), "2147483648"},
      {Int(1e21), "1e+21"},
      {ScriptArgument::Boolean(false), "false"},
      {ScriptArgument::Null(), ""},
      {ScriptArgument(), ""},
  };
  for (const auto& [argument, expected] : cases) {
    EXPECT_EQ(argument.AsText(), expected);
  }
}

}  // namespace
}  // namespace orvanta
