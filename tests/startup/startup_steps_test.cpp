/*
 * Unit tests of single startup steps, each on a Dialog wired to a PageRecorder with empty service
 * settings. They cover which addresses pass the transport check, how self-update progress is
 * scaled and throttled, how the address manifest fills the dialog, and how StartupWorker ends when
 * self-replacement is flagged as failed.
 */
#include <gtest/gtest.h>

#include "startup/startup_worker.h"
#include "startup/trusted_transport.h"
#include "support/page_recorder.h"

namespace orvanta {
namespace {

// Accepted: https in any letter case, and plain http to 127.x.x.x, localhost or [::1]. Refused:
// http to any other host, including hosts whose name or user part merely begins with a loopback
// address, other schemes, and the empty string.
TEST(TrustedTransport, OnlyHttpsOrThisMachine) {
  EXPECT_TRUE(IsTrustedTransport("https://updates.example.net/Update/orvanta/UpdateInfo.json"));
  EXPECT_TRUE(IsTrustedTransport("HTTPS://x/"));
  EXPECT_TRUE(IsTrustedTransport("http://127.0.0.1:8080/x"));
  EXPECT_TRUE(IsTrustedTransport("http://127.1.2.3/x"));
  EXPECT_TRUE(IsTrustedTransport("http://localhost:9/x"));
  EXPECT_TRUE(IsTrustedTransport("http://[::1]:9/x"));
  EXPECT_FALSE(IsTrustedTransport("http://updates.example.net/x"));
  EXPECT_FALSE(IsTrustedTransport("http://127.0.0.1.evil.net/x"));
  EXPECT_FALSE(IsTrustedTransport("http://127.0.0.1@evil.net/x"));
  EXPECT_FALSE(IsTrustedTransport("ftp://127.0.0.1/x"));
  EXPECT_FALSE(IsTrustedTransport("file:///tmp/orvanta"));
  EXPECT_FALSE(IsTrustedTransport(""));
}

TEST(ReportSelfUpdateProgress, ReportsAtMostOnceASecondInHalfPercents) {
  test::PageRecorder page;
  Dialog dialog(page, {}, ".");
  ReportSelfUpdateProgress(dialog, 3, 4);
  ReportSelfUpdateProgress(dialog, 4, 4);
  ASSERT_EQ(page.Count("SetProgress"), 1);
  // 3 of 4 gives 150, so progress is sent in half percents out of 200. The 4 of 4 right after it
  // is dropped because less than a second has passed.
  EXPECT_EQ(std::get<std::int32_t>(page.Events().front().arguments.front()), 150);
  // Clearing UpdateLastTick lets the next report through. 1 of 3 gives 66, not 67, so the division
  // truncates.
  dialog.UpdateLastTick = 0;
  ReportSelfUpdateProgress(dialog, 1, 3);
  EXPECT_EQ(std::get<std::int32_t>(page.Events().back().arguments.front()), 66);
}

TEST(AddressStep, TakesTheAddressesWithTimeSuffixesAndTheCafesOwnMember) {
  test::PageRecorder page;
  Dialog dialog(page, {}, ".");
  // Only the member named with the cafe id in plain decimal, Cyberbar_createaccounturl_7, is
  // taken. The zero-padded name is ignored.
  dialog.IsCyberbar = true;
  dialog.CyberbarId = 7;
  ASSERT_EQ(AddressStep(dialog, R"({"msg":"ok","game_shop_url":"http://h/shop","forget_password_url":"http://h/f",
      "Cyberbar_createaccounturl_07":"wrong","Cyberbar_createaccounturl_7":"http://h/cafe7"})"),
            StepResult::Continue);
  // GameNewsUrl is absent from the manifest yet still gets the suffix, so it holds only ?_time=
  // and the time value.
  EXPECT_EQ(dialog.GameNewsUrl.Get().rfind("?_time=", 0), 0U);
  EXPECT_EQ(dialog.GameShopUrl.Get().rfind("http://h/shop?_time=", 0), 0U);
  EXPECT_EQ(dialog.GameShopUrl.Get().substr(13), dialog.GameNewsUrl.Get());
  EXPECT_EQ(dialog.ForgetPasswordUrl.Get(), "http://h/f");
  // CreateAccountUrl stays empty because the manifest has no member for it.
  EXPECT_EQ(dialog.CreateAccountUrl.Get(), "");
  EXPECT_EQ(dialog.CyberbarCreateAccountUrl.Get(), "http://h/cafe7");
}

TEST(AddressStep, AManifestThatIsNotOkChangesNothing) {
  // msg must be exactly "ok". "OK", text that is not JSON and an empty answer must all stop the
  // step with one ExitWithMsg and leave the addresses untouched.
  for (const char* manifest : {R"({"msg":"OK","customer_url":"x"})", "not json", ""}) {
    test::PageRecorder page;
    Dialog dialog(page, {}, ".");
    EXPECT_EQ(AddressStep(dialog, manifest), StepResult::Stop);
    EXPECT_EQ(dialog.CustomerUrl.Get(), "");
    EXPECT_EQ(page.Names(), std::vector<std::string>{"ExitWithMsg"});
  }
}

TEST(StartupWorker, AFailedSelfReplacementEndsInTheUpdateFailure) {
  test::PageRecorder page;
  Dialog dialog(page, {}, ".");
  dialog.SelfReplacementFailed = true;
  StartupWorker(dialog);
  EXPECT_EQ(page.Names(), std::vector<std::string>{"ExitWithMsg"});
}

}  // namespace
}  // namespace orvanta
