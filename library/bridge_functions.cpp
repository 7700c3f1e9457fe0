/*
 * Registers every script-callable function by name with its argument count and the thread it runs
 * on. Ui or SerialWorker is chosen per function, and each handler converts its arguments and wraps
 * the result in a ScriptValue. Handlers and the frame origin rule capture the Dialog by reference,
 * so it must outlive the bridge. AllowPlatformFrames allows the service base URL plus a rule that
 * checks the nine dialog addresses again on every origin test.
 */
#include "library/bridge_functions.h"

#include <algorithm>
#include <array>
#include <utility>

#include "install/install_job.h"
#include "launch/launch_worker.h"
#include "library/add_local_game.h"
#include "library/agreement.h"
#include "library/game_folders.h"
#include "library/list_membership.h"
#include "library/open_targets.h"
#include "library/uninstall_game.h"
#include "library/web_origin.h"
#include "service/signing.h"
#include "settings/config_file.h"
#include "signin/login.h"
#include "signin/token_upkeep.h"
#include "startup/startup_worker.h"

namespace orvanta {

namespace {

using Args = BridgeArguments;

// Int, Utf8 and System wrap results. Utf8Text and SystemText are distinct types so the bridge can
// tell the two kinds of text apart.
ScriptValue Int(std::int32_t value) {
  return value;
}

ScriptValue Utf8(std::string text) {
  return Utf8Text{std::move(text)};
}

ScriptValue System(std::string text) {
  return SystemText{std::move(text)};
}

// Queries of one game id.
void RegisterGameQueries(ScriptBridge& bridge, Dialog& d) {
  // Reads the first argument as int32. It is captured by value into each handler below.
  auto id = [](const Args& a) { return a[0].AsInt32(); };
  bridge.Register("GetDoWhat", 1, BridgeThread::Ui, [&d, id](const Args& a) { return Int(d.GetDoWhat(id(a))); });
  bridge.Register("GameIsLock", 1, BridgeThread::Ui,
                  [&d, id](const Args& a) { return ScriptValue{d.GameIsLock(id(a))}; });
  bridge.Register("IsInstall", 1, BridgeThread::Ui,
                  [&d, id](const Args& a) { return ScriptValue{d.IsInstall(id(a))}; });
  bridge.Register("GetDownloadPross", 1, BridgeThread::Ui,
                  [&d, id](const Args& a) { return Int(d.GetDownloadPross(id(a))); });
  bridge.Register("GetDownloadMsg", 1, BridgeThread::Ui,
                  [&d, id](const Args& a) { return Utf8(d.GetDownloadMsg(id(a))); });
  bridge.Register("GetDownStatus", 1, BridgeThread::Ui,
                  [&d, id](const Args& a) { return Int(d.GetDownStatus(id(a))); });
  bridge.Register("GetStartPross", 1, BridgeThread::Ui,
                  [&d, id](const Args& a) { return Int(d.GetStartPross(id(a))); });
  bridge.Register("GetStartMsg", 1, BridgeThread::Ui, [&d, id](const Args& a) { return Utf8(d.GetStartMsg(id(a))); });
  bridge.Register("GetGameHomeUrl", 1, BridgeThread::Ui,
                  [&d, id](const Args& a) { return System(d.GetGameHomeUrl(id(a))); });
  bridge.Register("GetIco", 1, BridgeThread::Ui, [&d, id](const Args& a) { return System(d.GetIco(id(a))); });
}

void RegisterSettingsAndAddresses(ScriptBridge& bridge, Dialog& d) {
  bridge.Register("GetLanguageID", 0, BridgeThread::Ui, [&d](const Args&) { return Int(d.GetLanguageID()); });
  bridge.Register("ChangeLanguage", 1, BridgeThread::Ui, [&d](const Args& a) {
    // The result is always 0, whatever ChangeLanguage does.
    ChangeLanguage(d.WorkFolder(), a[0].AsInt32());
    return Int(0);
  });
  bridge.Register("GetGameNewsUrl", 0, BridgeThread::Ui, [&d](const Args&) { return System(d.GetGameNewsUrl()); });
  bridge.Register("GetGameShopUrl", 0, BridgeThread::Ui, [&d](const Args&) { return System(d.GetGameShopUrl()); });
  bridge.Register("GetMd5WithKey", 1, BridgeThread::Ui,
                  [&d](const Args& a) { return Utf8(MakeSign(d.Service().SignKey, {a[0].AsText()})); });
}

void RegisterSignInAndList(ScriptBridge& bridge, Dialog& d) {
  bridge.Register("GoUpdate", 0, BridgeThread::Ui, [&d](const Args&) { return Int(GoUpdate(d)); });
  bridge.Register("Ready", 0, BridgeThread::Ui, [&d](const Args&) { return Int(Ready(d)); });
  bridge.Register("Login", 3, BridgeThread::Ui,
                  [&d](const Args& a) { return Int(Login(d, a[0].AsText(), a[1].AsText(), a[2].AsBoolean())); });
  bridge.Register("GoLoginUI", 0, BridgeThread::Ui, [&d](const Args&) { return Int(GoLoginUI(d)); });
  bridge.Register("UpdateUserGameList", 0, BridgeThread::Ui, [&d](const Args&) { return Int(UpdateUserGameList(d)); });
  // ListAdd and ListRemove run on the serial worker rather than the UI thread.
  bridge.Register("ListAdd", 1, BridgeThread::SerialWorker,
                  [&d](const Args& a) { return Int(ListAdd(d, a[0].AsInt32())); });
  bridge.Register("ListRemove", 1, BridgeThread::SerialWorker,
                  [&d](const Args& a) { return Int(ListRemove(d, a[0].AsInt32())); });
  bridge.Register("ReOpenShop", 1, BridgeThread::Ui, [&d](const Args& a) { return Int(ReOpenShop(d, a[0].AsText())); });
}

void RegisterLocalGames(ScriptBridge& bridge, Dialog& d) {
  bridge.Register("StartGame", 1, BridgeThread::SerialWorker, [&d](const Args& a) {
    // StartGame receives a starter that runs LaunchWorker on a worker thread. gameId is copied
    // into the lambda because the worker outlives this call.
    return Int(StartGame(d, a[0].AsInt32(),
                         [&d](std::int32_t gameId) { d.StartWorker([&d, gameId] { LaunchWorker(d, gameId); }); }));
  });
  bridge.Register("OpenUrl", 1, BridgeThread::Ui, [&d](const Args& a) { return Int(OpenUrl(d, a[0].AsInt32())); });
  bridge.Register("OpenWebUrl", 1, BridgeThread::Ui, [](const Args& a) { return Int(OpenWebUrl(a[0].AsText())); });
  bridge.Register("OpenGameDirectory", 1, BridgeThread::Ui,
                  [&d](const Args& a) { return Int(OpenGameDirectory(d, a[0].AsInt32())); });
  bridge.Register("GetDefaultFolder", 0, BridgeThread::Ui, [&d](const Args&) { return System(GetDefaultFolder(d)); });
  bridge.Register("GetMyFolder", 0, BridgeThread::Ui, [&d](const Args&) { return System(GetMyFolder(d)); });
  // Runs on the serial worker because AddLocalGame blocks while the service answers.
  bridge.Register("AddLocalGame", 1, BridgeThread::SerialWorker,
                  [&d](const Args& a) { return Int(AddLocalGame(d, a[0].AsText())); });
  bridge.Register("UninstallGame", 1, BridgeThread::Ui,
                  [&d](const Args& a) { return Int(UninstallGame(d, a[0].AsInt32())); });
  bridge.Register("IsAgreeAgreement", 1, BridgeThread::Ui,
                  [&d](const Args& a) { return Int(IsAgreeAgreement(d, a[0].AsInt32())); });
  bridge.Register("SaveAgreement", 2, BridgeThread::Ui,
                  [&d](const Args& a) { return Int(SaveAgreement(d, a[0].AsInt32(), a[1].AsInt32())); });
}

void RegisterInstall(ScriptBridge& bridge, Dialog& d) {
  bridge.Register("InstallGame", 2, BridgeThread::Ui,
                  [&d](const Args& a) { return Int(InstallGame(d, a[0].AsInt32(), a[1].AsText())); });
  bridge.Register("Pause", 1, BridgeThread::Ui, [&d](const Args& a) { return Int(Pause(d, a[0].AsInt32())); });
  // Pause runs on the UI thread, while Stop goes to the serial worker.
  bridge.Register("Stop", 1, BridgeThread::SerialWorker, [&d](const Args& a) { return Int(Stop(d, a[0].AsInt32())); });
}

}  // namespace

void RegisterBridgeFunctions(ScriptBridge& bridge, Dialog& dialog) {
  RegisterGameQueries(bridge, dialog);
  RegisterSettingsAndAddresses(bridge, dialog);
  RegisterSignInAndList(bridge, dialog);
  RegisterLocalGames(bridge, dialog);
  RegisterInstall(bridge, dialog);
}

void AllowPlatformFrames(ScriptBridge& bridge, const Dialog& dialog) {
  bridge.AllowFrameOrigin(dialog.Service().ServiceBaseUrl);
  // The rule reads each address when it is called, so a later change to a dialog address takes
  // effect on the next check.
  bridge.SetFrameOriginRule([&dialog](std::string_view origin) {
    const std::array<const GuardedText*, 9> addresses = {
        &dialog.CreateAccountUrl, &dialog.ForgetPasswordUrl, &dialog.GameNewsUrl,
        &dialog.GameShopUrl,      &dialog.LoginHomeUrl,      &dialog.AgreementUrl,
        &dialog.CustomerUrl,      &dialog.RechargeUrl,       &dialog.CyberbarCreateAccountUrl};
    // An origin passes when it equals the origin of any one of the nine addresses.
    return std::any_of(addresses.begin(), addresses.end(),
                       [origin](const GuardedText* address) { return OriginOf(address->Get()) == origin; });
  });
}

}  // namespace orvanta
