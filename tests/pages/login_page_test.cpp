/*
 * Drives the login page inside the PagesTest fixture. Open loads the page in one row of the
 * language table, then waits for the page's Ready() call and for its texts to be filled. The
 * fixture's canned Ready answers by sending SetLoginInfo with the remembered fields, so those
 * fields must be set before Open. Script results come back as the page serialises them: strings in
 * double quotes, and booleans as true or false.
 */
#include <gtest/gtest.h>

#include <string>

#include "tests/pages/pages_fixture.h"

namespace orvanta::test {
namespace {

constexpr const char* kLoginPage = "this://app/login/login.html";
// Thirty-two characters; the third case below expects the password field to show only its first
// nineteen.
constexpr const char* kDigest = "0123456789ABCDEF0123456789ABCDEF";

class LoginPage : public PagesTest {
 protected:
  // Load sets the fixture's language to `row` before the page loads, so the page's GetLanguageID
  // call answers with that row.
  void Open(int row) {
    Load(kLoginPage, row);
    // CountCalls reads the calls recorded by the canned bridge functions. On a second Open,
    // Ready() is already recorded from the first load, so this wait passes at once and only the
    // text wait below holds the test back.
    ASSERT_TRUE(RunUntil([&] { return CountCalls("Ready()") > 0; }));
    ASSERT_TRUE(WaitFor("document.getElementById('enter').textContent !== ''"));
  }

  std::string Text(const std::string& id) { return Script("return document.getElementById('" + id + "').textContent"); }
  std::string Visible(const std::string& id) {
    // offsetParent is null when the element or an ancestor is not rendered, so this answers
    // "false" for hidden parts of the page.
    return Script("const e = document.getElementById('" + id + "'); return e.offsetParent !== null");
  }
};

TEST_F(LoginPage, ShowsTheFormInTheChosenRow) {
  // Set before Open because the canned Ready reads these fields when the page calls it.
  rememberSave = true;
  rememberName = "player01";
  rememberPassword = kDigest;
  Open(2);
  EXPECT_EQ(Text("enter"), "\"Login\"");
  EXPECT_EQ(Text("create"), "\"Create Account\"");
  EXPECT_EQ(Script("return document.querySelector('.check-label').textContent"), "\"Remember Password\"");
  EXPECT_EQ(Script("return document.getElementById('username').getAttribute('tishi')"), "\"Account\"");
  EXPECT_EQ(Script("return document.getElementById('passwd').getAttribute('tishi')"), "\"Password\"");
  EXPECT_EQ(Text("return"), "\"Re-Login\"");
  EXPECT_EQ(Script("return document.getElementById('forget-password').innerHTML"), "\"<u>Forgot Password?</u>\"");
  ASSERT_TRUE(WaitFor("document.getElementById('username').value === 'player01'"));
  Snapshot("login-row2");

  // The reload calls Ready again, which pushes the same remembered name, so the username wait
  // below holds for row 0 as well.
  Open(0);
  EXPECT_EQ(Text("enter"), "\"登录\"");
  ASSERT_TRUE(WaitFor("document.getElementById('username').value === 'player01'"));
  Snapshot("login-row0");
}

TEST_F(LoginPage, SetLoginInfoFillsTheFormAndMovesTheFocus) {
  Open(2);
  struct Case {
    const char* save;
    const char* name;
    const char* password;
    const char* checked;
    const char* focus;
    const char* shownPassword;
  };
  // Each case gives SetLoginInfo's save flag, name and password, followed by the expected checkbox
  // state, focused element id and password field value.
  for (const Case& c : {
           Case{"false", "", "", "false", "username", ""},
           Case{"true", "player01", "", "true", "passwd", ""},
           Case{"true", "player01", kDigest, "true", "enter", "0123456789ABCDEF012"},
       }) {
    SCOPED_TRACE(std::string(c.name) + "/" + c.password);
    // Blurring first means the focus checked afterwards comes only from SetLoginInfo. The values
    // are spliced into single-quoted script literals, so they must not contain quotes.
    Script(std::string("document.activeElement.blur(); SetLoginInfo(") + c.save + ", '" + c.name + "', '" + c.password +
           "')");
    EXPECT_EQ(Script("return document.getElementById('remember').checked"), c.checked);
    EXPECT_EQ(Script("return document.activeElement.id"), "\"" + std::string(c.focus) + "\"");
    EXPECT_EQ(Script("return document.getElementById('passwd').value"), "\"" + std::string(c.shownPassword) + "\"");
  }
}

TEST_F(LoginPage, EnterSubmitsAndAnErrorOffersTheWayBackToTheTypedForm) {
  Open(2);
  // The Enter keydown is sent to the focused password field and bubbles, as a real key press
  // would.
  Script(R"(
    document.getElementById('username').value = 'player01';
    const password = document.getElementById('passwd');
    password.value = 'secret99';
    password.focus();
    password.dispatchEvent(new KeyboardEvent('keydown', {key: 'Enter', keyCode: 13, bubbles: true, cancelable: true}));
  )");
  // The recorded call joins its arguments with commas and no spaces; the third argument is the
  // unticked remember box.
  ASSERT_TRUE(RunUntil([&] { return CountCalls("Login(player01,secret99,false)") == 1; }));
  EXPECT_EQ(Visible("login"), "false");
  EXPECT_EQ(Visible("logining"), "true");
  EXPECT_EQ(Text("loginingMsg"), "\"Verifying account and password...\"");
  EXPECT_EQ(Visible("return"), "false");

  // The login worker reports a wrong password.
  CallFromWorker("SetLoginingMsg", {ScriptValue{SystemText{"loginerr1"}}});
  CallFromWorker("ShowReturn", {ScriptValue{SystemText{"loginerr1"}}});
  EXPECT_EQ(Text("loginingMsg"), "\"Incorrect account or password!\"");
  EXPECT_EQ(Visible("return"), "true");
  Snapshot("login-error-row2");

  // Clicking the return button must bring the form back with the typed name and password still in
  // it.
  Script("document.getElementById('return').click()");
  EXPECT_EQ(Visible("login"), "true");
  EXPECT_EQ(Visible("logining"), "false");
  EXPECT_EQ(Script("return document.getElementById('username').value + '/' + document.getElementById('passwd').value"),
            "\"player01/secret99\"");
}

}  // namespace
}  // namespace orvanta::test
