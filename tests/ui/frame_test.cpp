#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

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

class FrameTest : public HostTest {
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

  // The next report of the framed page that has `key`.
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

}  // namespace
}  // namespace orvanta::test
