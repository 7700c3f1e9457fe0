/*
 * Runs the start-up sequence on a worker thread: the manifest is fetched once, then the
 * self-update, address and catalogue steps run in that order, any Stop ends the sequence, and the
 * login page loads only when all three continue. SelfUpdateStep compares the running executable's
 * MD5 with the manifest's, downloads and checks a replacement, and hands over to it with
 * "-update"; AddressStep copies the manifest's addresses into the dialog. The download reports
 * progress through ReportSelfUpdateProgress, which throttles reports with the dialog's
 * UpdateLastTick.
 */
#include "startup/startup_worker.h"

#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <optional>
#include <thread>

#include "library/list_membership.h"
#include "library/page_calls.h"
#include "platform/own_path.h"
#include "platform/process.h"
#include "platform/tick_count.h"
#include "platform/update_copy.h"
#include "service/download.h"
#include "service/http.h"
#include "service/json_answer.h"
#include "service/md5.h"
#include "startup/catalogue.h"
#include "startup/trusted_transport.h"

namespace orvanta {

namespace pt = boost::property_tree;

namespace {

StepResult Fail(Dialog& dialog) {
  page::ExitWithMsg(dialog, "UpdateFaild");
  return StepResult::Stop;
}

// The manifest when it is JSON whose msg is exactly "ok".
std::optional<pt::ptree> ReadManifest(const std::string& manifest) {
  std::optional<pt::ptree> tree = ParseJsonAnswer(manifest);
  if (!tree || ReadText(*tree, "msg") != std::string("ok")) {
    return std::nullopt;
  }
  return tree;
}

std::string Member(const pt::ptree& tree, const std::string& name) {
  return ReadText(tree, name.c_str()).value_or("");
}

// Downloads the published build beside the running one as its update copy.
bool DownloadUpdateCopy(Dialog& dialog, const std::string& url, const std::filesystem::path& copy) {
  if (!IsTrustedTransport(url)) {
    return false;
  }
  // Nothing here sets the stop flag, so the download is never asked to end early from this
  // function.
  std::atomic<std::uint8_t> stop{0};
  DownLoad download;
  download.Download(&stop, url, copy, [&dialog](std::uint64_t received, std::uint64_t total) {
    ReportSelfUpdateProgress(dialog, received, total);
  });
  return true;
}

}  // namespace

std::int32_t GoUpdate(Dialog& dialog) {
  dialog.StartWorker([&dialog] { StartupWorker(dialog); });
  return 0;
}

void StartupWorker(Dialog& dialog) {
  // When the dialog reports a failed self-replacement, the worker fails without fetching anything.
  if (dialog.SelfReplacementFailed) {
    Fail(dialog);
    return;
  }
  std::string manifest;
  // An address that is not trusted leaves the manifest empty, and SelfUpdateStep then fails
  // because no msg "ok" can be read from it.
  if (IsTrustedTransport(dialog.Service().ManifestUrl)) {
    HttpGet(dialog.Service().ManifestUrl, manifest);
  }
  if (SelfUpdateStep(dialog, manifest, OwnExecutablePath()) == StepResult::Stop ||
      AddressStep(dialog, manifest) == StepResult::Stop || CatalogueStep(dialog) == StepResult::Stop) {
    return;
  }
  dialog.Page().LoadPage(kLoginPage);
}

StepResult SelfUpdateStep(Dialog& dialog, const std::string& manifest, const std::filesystem::path& ownPath) {
  const std::optional<pt::ptree> tree = ReadManifest(manifest);
  if (!tree) {
    return Fail(dialog);
  }
  const std::string expected = Member(*tree, "self_update_md5");
  const std::string url = Member(*tree, "self_update_url");
  // A matching digest means the running build already is the published one, so no download
  // happens.
  if (Md5HexOfFile(ownPath) == expected) {
    return StepResult::Continue;
  }
  const std::filesystem::path copy = UpdateCopyOf(ownPath.string());
  if (!DownloadUpdateCopy(dialog, url, copy)) {
    return Fail(dialog);
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  const std::string downloaded = Md5HexOfFile(copy);
  // An empty digest means the copy could not be read; that or a mismatch rejects the download
  // before anything runs it.
  if (downloaded.empty() || downloaded != expected) {
    return Fail(dialog);
  }
  // A download arrives without the permission to run; the copy becomes the program.
  chmod(copy.c_str(), 0755);
  if (!StartProcess(copy, {"-update"})) {
    return Fail(dialog);
  }
  // Once the copy runs with "-update", this process exits and returns Stop, so the address and
  // catalogue steps never run here.
  page::Exit(dialog);
  return StepResult::Stop;
}

StepResult AddressStep(Dialog& dialog, const std::string& manifest) {
  const std::optional<pt::ptree> tree = ReadManifest(manifest);
  if (!tree) {
    return Fail(dialog);
  }
  const std::string createAccount = Member(*tree, "create_account_url");
  const std::string forgetPassword = Member(*tree, "forget_password_url");
  const std::string suffix = TimeSuffix();
  const std::string news = Member(*tree, "game_news_url") + suffix;
  const std::string shop = Member(*tree, "game_shop_url") + suffix;
  const std::string loginHome = Member(*tree, "login_home_url");
  const std::string agreement = Member(*tree, "agreement_url");
  const std::string customer = Member(*tree, "customer_url");
  const std::string recharge = Member(*tree, "recharge_url");
  // The member name ends in the dialog's cyberbar id, e.g. id 5 reads
  // "Cyberbar_createaccounturl_5"; outside a cyberbar the address is empty.
  const std::string cyberbar =
      dialog.IsCyberbar ? Member(*tree, "Cyberbar_createaccounturl_" + std::to_string(dialog.CyberbarId.load())) : "";

  dialog.CreateAccountUrl.Set(createAccount);
  dialog.ForgetPasswordUrl.Set(forgetPassword);
  dialog.GameNewsUrl.Set(news);
  dialog.GameShopUrl.Set(shop);
  dialog.LoginHomeUrl.Set(loginHome);
  dialog.AgreementUrl.Set(agreement);
  dialog.CustomerUrl.Set(customer);
  dialog.RechargeUrl.Set(recharge);
  dialog.CyberbarCreateAccountUrl.Set(cyberbar);
  return StepResult::Continue;
}

void ReportSelfUpdateProgress(Dialog& dialog, std::uint64_t received, std::uint64_t total) {
  const std::uint64_t now = TickCount();
  // A zero total is skipped, which keeps the division below from dividing by zero; the last tick
  // moves only when a report is actually sent.
  if (now - dialog.UpdateLastTick <= 1000 || total == 0) {
    return;
  }
  dialog.UpdateLastTick = now;
  // For example 50 of 100 bytes reports 100, the middle of the range.
  page::SetProgress(dialog, static_cast<std::int32_t>(received * 200 / total));
}

}  // namespace orvanta
