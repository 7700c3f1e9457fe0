#include <gtest/gtest.h>
#include <httplib.h>

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "library/bridge_functions.h"
#include "library/dialog.h"
#include "service/signing.h"
#include "support/temp_dir.h"
#include "tests/ui/host_fixture.h"

namespace orvanta::test {
namespace {

// A web page on another origin, shown in a frame of a packed page. It tries every
// way to the program it can think of and reports to the top page.
constexpr const char* kFramePage = R"html(<!DOCTYPE html>
<html><body><script>
const report = (value) => parent.postMessage({ report: value }, '*');
const attempt = (body) => { try { return body(); } catch (error) { return 'blocked'; } };
const ask = (name, args) => new Promise((resolve) => {
  const id = Math.random();
  const listen = (event) => {
    if (event.data && event.data.orvanta === 'reply' && event.data.id === id) {
      removeEventListener('message', listen);
      resolve(event.data.ok ? 'ok:' + event.data.value : 'refused:' + event.data.error);
    }
  };
  addEventListener('message', listen);
  parent.postMessage({ orvanta: 'call', id, name, args }, '*');
});
const framePacked = () => new Promise((resolve) => {
  const inner = document.createElement('iframe');
  inner.onload = () => resolve(attempt(() => typeof inner.contentWindow.view));
  inner.src = 'this://app/main/index.html';
  document.body.appendChild(inner);
  setTimeout(() => resolve('no load'), 5000);
});
addEventListener('message', async (event) => {
  if (event.data !== 'ask') return;
  report({ asked: [
    await ask('GetMd5WithKey', ['abc']),
    await ask('ListAdd', [5]),
    await ask('ChangeLanguage', [1]),
    await ask('GetMd5WithKey', []),
  ].join(' ') });
});
(async () => {
  const handler = attempt(() => window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.orvanta ? 'present' : 'absent');
  const topView = attempt(() => typeof top.view);
  const topDocument = attempt(() => { top.document.dispatchEvent(new CustomEvent('orvanta-request', { detail: '{}' })); return 'reached'; });
  const packed = await framePacked();
  report({ attempts: [handler, topView, topDocument, packed].join(' ') });
})();
</script></body></html>)html";

// Collects the reports framed pages post to the top page (tests/ui/pages/frames/top.html).
class FramedPageTest : public HostTest {
 protected:
  // The next report of a framed page that has `key`.
  std::string Report(const std::string& key) {
    const std::string read = "const r = reports.find((r) => '" + key + "' in r); return r ? r['" + key + "'] : null;";
    std::string value = "null";
    RunUntil([&] {
      value = Script(read);
      return value != "null";
    });
    Script("reports = reports.filter((r) => !('" + key + "' in r));");
    return value;
  }
};

class FrameTest : public FramedPageTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    if (HasFatalFailure()) {
      return;
    }
    bridge.Register("ListAdd", 1, BridgeThread::SerialWorker, [this](const BridgeArguments&) {
      ++listAdds;
      return ScriptValue{1};
    });
    bridge.Register("GetMd5WithKey", 1, BridgeThread::Ui,
                    [](const BridgeArguments& a) { return ScriptValue{Utf8Text{"md5(" + a[0].AsText() + ")"}}; });
    bridge.Register("ChangeLanguage", 1, BridgeThread::Ui, [this](const BridgeArguments&) {
      ++languageChanges;
      return ScriptValue{0};
    });
    server.Get("/frame.html", [](const httplib::Request&, httplib::Response& response) {
      response.set_content(kFramePage, "text/html");
    });
    port = server.bind_to_any_port("127.0.0.1");
    ASSERT_GT(port, 0);
    listener = std::thread([this] { server.listen_after_bind(); });
    while (!server.is_running()) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }

  void TearDown() override {
    if (listener.joinable()) {
      server.stop();
      listener.join();
    }
    HostTest::TearDown();
  }

  httplib::Server server;
  std::thread listener;
  int port = 0;
  std::atomic<int> listAdds{0};
  std::atomic<int> languageChanges{0};
};

TEST_F(FrameTest, AFramedPageReachesOnlyWhatItsOriginIsAllowed) {
  Load("this://app/frames/top.html?port=" + std::to_string(port));

  // The frame loads (the engine fetches web addresses itself), but it sees no
  // handler, cannot touch the top page and cannot frame a packed page.
  const std::string attempts = Report("attempts");
  EXPECT_EQ(attempts.find("present"), std::string::npos) << attempts;
  EXPECT_EQ(attempts.find("reached"), std::string::npos) << attempts;
  EXPECT_EQ(attempts.find("object"), std::string::npos) << attempts;

  // Its requests are refused while its origin is not the platform's.
  Script("frames[0].postMessage('ask', '*');");
  EXPECT_EQ(Report("asked"), "\"refused:not handled refused:not handled refused:not handled refused:not handled\"");
  EXPECT_EQ(listAdds, 0);

  // Allowed, it reaches the four frame functions and nothing else.
  bridge.AllowFrameOrigin("http://127.0.0.1:" + std::to_string(port) + "/service/");
  Script("frames[0].postMessage('ask', '*');");
  EXPECT_EQ(Report("asked"), "\"ok:md5(abc) ok:1 refused:not handled refused:not handled\"");
  EXPECT_EQ(listAdds, 1);
  EXPECT_EQ(languageChanges, 0);
}

// A web page that makes the calls the top page hands it, each through the
// window's bridge, and reports their outcomes in order; asked, it frames
// another page inside itself.
constexpr const char* kCallerPage = R"html(<!DOCTYPE html>
<html><body><script>
const ask = (name, args) => new Promise((resolve) => {
  const id = Math.random();
  const listen = (event) => {
    if (event.data && event.data.orvanta === 'reply' && event.data.id === id) {
      removeEventListener('message', listen);
      resolve(event.data.ok ? 'ok:' + event.data.value : 'refused:' + event.data.error);
    }
  };
  addEventListener('message', listen);
  top.postMessage({ orvanta: 'call', id, name, args }, '*');
});
addEventListener('message', async (event) => {
  if (event.data && event.data.calls) {
    const outcomes = [];
    for (const [name, args] of event.data.calls) {
      outcomes.push(name + '=' + await ask(name, args));
    }
    top.postMessage({ report: { outcomes } }, '*');
  } else if (event.data && event.data.nest) {
    const inner = document.createElement('iframe');
    inner.onload = () => top.postMessage({ report: { nested: 'loaded' } }, '*');
    inner.src = event.data.nest;
    document.body.appendChild(inner);
  }
});
top.postMessage({ report: { ready: location.origin } }, '*');
</script></body></html>)html";

// One web server on 127.0.0.1, an origin of its own, serving kCallerPage.
class CallerSite {
 public:
  CallerSite() {
    server_.Get("/frame.html", [](const httplib::Request&, httplib::Response& response) {
      response.set_content(kCallerPage, "text/html");
    });
    port_ = server_.bind_to_any_port("127.0.0.1");
    listener_ = std::thread([this] { server_.listen_after_bind(); });
    while (!server_.is_running()) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  ~CallerSite() {
    server_.stop();
    listener_.join();
  }
  CallerSite(const CallerSite&) = delete;
  CallerSite& operator=(const CallerSite&) = delete;

  [[nodiscard]] int Port() const { return port_; }
  [[nodiscard]] std::string Address(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
  }

 private:
  httplib::Server server_;
  std::thread listener_;
  int port_ = 0;
};

// Every native function of the client and its argument count.
const std::vector<std::pair<std::string, int>> kAllFunctions = {
    {"GetDoWhat", 1},
    {"GameIsLock", 1},
    {"IsInstall", 1},
    {"GetDownloadPross", 1},
    {"GetDownloadMsg", 1},
    {"GetDownStatus", 1},
    {"GetStartPross", 1},
    {"GetStartMsg", 1},
    {"GetGameHomeUrl", 1},
    {"GetIco", 1},
    {"GetLanguageID", 0},
    {"ChangeLanguage", 1},
    {"GetGameNewsUrl", 0},
    {"GetGameShopUrl", 0},
    {"GetMd5WithKey", 1},
    {"GoUpdate", 0},
    {"Ready", 0},
    {"Login", 3},
    {"GoLoginUI", 0},
    {"UpdateUserGameList", 0},
    {"ListAdd", 1},
    {"ListRemove", 1},
    {"ReOpenShop", 1},
    {"StartGame", 1},
    {"OpenUrl", 1},
    {"OpenWebUrl", 1},
    {"OpenGameDirectory", 1},
    {"GetDefaultFolder", 0},
    {"GetMyFolder", 0},
    {"AddLocalGame", 1},
    {"UninstallGame", 1},
    {"IsAgreeAgreement", 1},
    {"SaveAgreement", 2},
    {"InstallGame", 2},
    {"Pause", 1},
    {"Stop", 1},
};

// The client's own function table and frame rule on a dialog whose service is
// one site and whose shop (a manifest address) another; a third site is foreign.
// A stand-in xdg-open first on PATH writes down what the shell is handed.
class PlatformFrameTest : public FramedPageTest {
 protected:
  void SetUp() override {
    // The environment changes before the engine starts threads that read it.
    test::WriteFile(bin_ / "xdg-open", "#!/bin/sh\nprintf '%s\\n' \"$*\" >> \"" + (bin_ / "opened").string() + "\"\n");
    chmod((bin_ / "xdg-open").c_str(), 0755);
    savedPath_ = std::getenv("PATH");
    setenv("PATH", (bin_.path().string() + ":" + savedPath_).c_str(), 1);
    HostTest::SetUp();
    if (HasFatalFailure()) {
      return;
    }
    dialog_ = std::make_unique<Dialog>(
        *host, ServiceSettings{service_.Address("/service/"), service_.Address("/Update/UpdateInfo.json"), kKey},
        work_.path());
    dialog_->GameShopUrl.Set(shop_.Address("/shop/index.html?t=1"));
    // ListAdd of a listed game answers without asking the service.
    dialog_->SetUserGameList({5});
    RegisterBridgeFunctions(bridge, *dialog_);
    AllowPlatformFrames(bridge, *dialog_);
  }

  void TearDown() override {
    if (dialog_) {
      dialog_->WaitForWorkers();
    }
    HostTest::TearDown();
    dialog_.reset();
    setenv("PATH", savedPath_.c_str(), 1);
  }

  // Shows the frames page with a frame from `site`, the top page recording the
  // shop addresses the program sets.
  void ShowFrameFrom(const CallerSite& site) {
    Load("this://app/frames/top.html?port=" + std::to_string(site.Port()));
    Script("window.shops = []; window.ReOpenShop = (address) => { shops.push(address); return 0; };");
    EXPECT_EQ(Report("ready"), "\"http://127.0.0.1:" + std::to_string(site.Port()) + "\"");
  }

  // The outcomes of `calls` (a script array of [name, args]) made by `frame`.
  std::string Ask(const std::string& frame, const std::string& calls) {
    Script(frame + ".postMessage({ calls: " + calls + " }, '*');");
    return Report("outcomes");
  }

  // A call of every function with its count of arguments: the frame functions
  // with arguments they take, every other with zeros.
  static std::string EveryFunction() {
    const std::map<std::string, std::string> fitting = {
        {"ListAdd", "[5]"},
        {"ReOpenShop", "['https://127.0.0.1/shop']"},
        {"OpenWebUrl", "['javascript:alert(1)']"},
        {"GetMd5WithKey", "['abc']"},
    };
    std::string calls = "[";
    for (const auto& [name, count] : kAllFunctions) {
      std::string args = "[";
      for (int i = 0; i < count; ++i) {
        args += i == 0 ? "0" : ", 0";
      }
      args += "]";
      const auto place = fitting.find(name);
      calls += "['" + name + "', " + (place != fitting.end() ? place->second : args) + "], ";
    }
    return calls + "]";
  }

  // What the calls of EveryFunction answer when the frame functions are refused
  // or, with `allowed`, handled.
  std::string Expected(bool allowed) const {
    const std::map<std::string, std::string> handled = {
        {"ListAdd", "ok:0"},
        {"ReOpenShop", "ok:0"},
        {"OpenWebUrl", "ok:0"},
        {"GetMd5WithKey", "ok:" + MakeSign(kKey, {"abc"})},
    };
    std::string outcomes = "[";
    for (const auto& [name, count] : kAllFunctions) {
      const auto place = handled.find(name);
      outcomes += std::string(outcomes.size() > 1 ? "," : "") + "\"" + name + "=" +
                  (allowed && place != handled.end() ? place->second : "refused:not handled") + "\"";
    }
    return outcomes + "]";
  }

  std::vector<std::string> Opened() const {
    std::vector<std::string> lines;
    std::ifstream log(bin_ / "opened");
    for (std::string line; std::getline(log, line);) {
      lines.push_back(line);
    }
    std::sort(lines.begin(), lines.end());
    return lines;
  }

  static constexpr const char* kKey = "0123456789abcdef0123456789abcdef";
  CallerSite service_;
  CallerSite shop_;
  CallerSite foreign_;
  test::TempDir work_;
  test::TempDir bin_;
  std::string savedPath_;
  std::unique_ptr<Dialog> dialog_;
};

TEST_F(PlatformFrameTest, OnlyThePlatformsOriginsReachTheFourFrameFunctions) {
  // A foreign page reaches nothing at all.
  ShowFrameFrom(foreign_);
  EXPECT_EQ(Ask("frames[0]", EveryFunction()), Expected(false));
  EXPECT_EQ(Script("return shops.length;"), "0");

  // The service's page and the shop's (a manifest address) reach the four frame
  // functions and nothing else.
  for (const CallerSite* site : {&service_, &shop_}) {
    ShowFrameFrom(*site);
    EXPECT_EQ(Ask("frames[0]", EveryFunction()), Expected(true)) << site->Port();
    EXPECT_TRUE(RunUntil([&] { return Script("return shops.length;") == "1"; })) << site->Port();
  }

  // A foreign page framed inside the service's page is still foreign.
  ShowFrameFrom(service_);
  Script("frames[0].postMessage({ nest: '" + foreign_.Address("/frame.html") + "' }, '*');");
  EXPECT_EQ(Report("nested"), "\"loaded\"");
  EXPECT_EQ(Ask("frames[0][0]", "[['GetMd5WithKey', ['abc']], ['ListAdd', [5]]]"),
            "[\"GetMd5WithKey=refused:not handled\",\"ListAdd=refused:not handled\"]");

  // The manifest's addresses are taken as they are at each call: once the shop
  // has moved, its old origin is foreign.
  dialog_->GameShopUrl.Set(foreign_.Address("/shop/"));
  ShowFrameFrom(shop_);
  EXPECT_EQ(Ask("frames[0]", "[['GetMd5WithKey', ['abc']]]"), "[\"GetMd5WithKey=refused:not handled\"]");
  EXPECT_TRUE(Opened().empty());
}

// OpenWebUrl from a platform frame and OpenUrl from the top page hand the shell
// http and https addresses only.
TEST_F(PlatformFrameTest, OnlyWebAddressesReachTheShell) {
  const std::string hostile[] = {
      "javascript:alert(1)",
      "file:///etc/passwd",
      "data:text/html,<b>x</b>",
      "orvanta://open",
      "vbscript:x",
      "http://127.0.0.1/a\\u0007b",
      "http://127.0.0.1/a\\nb",
      "http://127.0.0.1/a b",
      work_.path().string(),
      "-help",
  };
  ShowFrameFrom(service_);
  std::string calls = "[";
  for (const std::string& address : hostile) {
    calls += "['OpenWebUrl', ['" + address + "']], ";
  }
  calls += "['OpenWebUrl', ['https://127.0.0.1/news?a=1&b=2']]]";
  std::string outcomes = "[";
  for (std::size_t i = 0; i <= std::size(hostile); ++i) {
    outcomes += std::string(i > 0 ? "," : "") + "\"OpenWebUrl=ok:0\"";
  }
  EXPECT_EQ(Ask("frames[0]", calls), outcomes + "]");

  dialog_->CreateAccountUrl.Set("https://127.0.0.1/create");
  dialog_->ForgetPasswordUrl.Set("javascript:alert(1)");
  dialog_->LoginHomeUrl.Set(work_.path().string());
  dialog_->AgreementUrl.Set("file:///etc/passwd");
  dialog_->CustomerUrl.Set("orvanta://open");
  dialog_->RechargeUrl.Set("http://127.0.0.1/re\ncharge");
  for (int index = 0; index <= 6; ++index) {
    EXPECT_EQ(Script("return await view.OpenUrl(" + std::to_string(index) + ");"), "0") << index;
  }

  const std::vector<std::string> opened = {"https://127.0.0.1/create", "https://127.0.0.1/news?a=1&b=2"};
  EXPECT_TRUE(RunUntil([&] { return Opened().size() >= opened.size(); }));
  // Time for a refused address to show up, were it handed on after all.
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  EXPECT_EQ(Opened(), opened);
}

}  // namespace
}  // namespace orvanta::test
