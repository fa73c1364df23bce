/*
 * Pins down what surrounds the pages a browser control shows: keeping page text in private files,
 * building the script that swaps an element's content, turning paths into file URLs and opening
 * the links a page carries. Most tests walk a table and print the input that failed. The page-file
 * tests check the store against the disk through ReadAll and Exists. The tests that handle a link
 * set NOMYRA_NO_SHELL beforehand, so an opened address shows up as a result or a log line and not
 * on the desktop.
 */
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>

#include <climits>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "support/LogCapture.h"
#include "support/TestSupport.h"
#include "common/CommandRegistry.h"
#include "common/HtmlPages.h"
#include "fendcore/base/Files.h"
#include "fendcore/base/Text.h"
#include "fendcore/dtd/DTD.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/Language.h"
#include "fendcore/model/Node.h"

namespace {

// Reads in binary, so the bytes compare exactly with the UTF-8 page that was written. A file that
// cannot be opened gives an empty string, which makes a comparison with a real page fail without
// throwing.
std::string ReadAll(const std::wstring& path) {
  std::ifstream in(tToUTF8(path), std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

bool Exists(const std::wstring& path) {
  struct stat st;
  return stat(tToUTF8(path).c_str(), &st) == 0;
}

// Every stored value but 0 gives engine 2, negatives included. LONG_MIN catches a narrowing before
// the test: where long has 64 bits, its low 32 bits are all zero, so a cast to int would turn it
// into 0 and pick the wrong engine.
TEST(WebLayoutEngine, StoredValuesMapToWxHtmlOnlyForZero) {
  const struct {
    long stored;
    int engine;
  } cases[] = {{0, 0}, {1, 2}, {2, 2}, {3, 2}, {7, 2}, {-1, 2}, {LONG_MAX, 2}, {LONG_MIN, 2}};
  for (const auto& c : cases) EXPECT_EQ(tMapWebLayoutEngine(c.stored), c.engine) << c.stored;
}

// The prefix must stand at the very start, in any case, and counts even with no address after it.
// A leading space or a later "mailto:" inside a query does not make a mail link.
TEST(MailtoLinks, OnlyThePrefixCounts) {
  const struct {
    const wchar_t* url;
    bool mail;
  } cases[] = {{L"mailto:a@b.org", true},
               {L"MAILTO:a@b.org", true},
               {L"mailto:", true},
               {L"mailto", false},
               {L"", false},
               {L"http://x.org/?next=mailto:a@b.org", false},
               {L" mailto:a@b.org", false}};
  for (const auto& c : cases) EXPECT_EQ(tIsMailtoLink(c.url), c.mail) << c.url;
}

// Writes 33 pages, one more than the store keeps, so the last write has to delete the oldest file:
// index 0 goes, 1 to 32 stay.
TEST(PageFiles, TheNewest32StayInThePrivateFolder) {
  tcPageFileStore store;
  std::vector<std::wstring> written;
  for (int i = 0; i < 33; ++i) {
    std::wstring path;
    std::string page = "<p>page " + std::to_string(i) + "</p>\xC3\xA9";
    ASSERT_TRUE(store.Write(page, path));
    EXPECT_EQ(ReadAll(path), page);
    written.push_back(path);
  }
  EXPECT_FALSE(Exists(written[0]));
  EXPECT_EQ(store.Files().size(), 32u);
  const std::wstring folder = tGetPrivateTempFolder();
  for (size_t i = 1; i < written.size(); ++i) {
    const std::wstring& p = written[i];
    ASSERT_TRUE(Exists(p));
    EXPECT_EQ(p.compare(0, folder.size(), folder), 0) << p;
    // The name starts right after the folder's length, so this also needs tGetPrivateTempFolder()
    // to end in a separator.
    const std::wstring name = p.substr(folder.size());
    EXPECT_EQ(name.compare(0, 5, L"zvTmp"), 0) << name;
    EXPECT_EQ(name.substr(name.size() - 5), L".html");
    struct stat st;
    ASSERT_EQ(stat(tToUTF8(p).c_str(), &st), 0);
    // The mask drops the file-type bits of st_mode. What is left must be read and write for the
    // owner and nothing for anybody else.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
  }
  store.Clear();
  EXPECT_FALSE(Exists(written[32]));
}

TEST(PageFiles, APageTheDiskCannotTakeIsRefusedAndLeavesNoFile) {
  // The page fits the stream's buffer, so only the close writes it and fails:
  // the write is refused, no half page stays, and the store keeps working.
  tcPageFileStore store;
  // Starts non-empty, so the check for an empty path below proves that a refused write clears it.
  std::wstring path = L"x";
  {
    rlimit was{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &was), 0);
    // The default action of SIGXFSZ ends the process. With the signal ignored, a write past the
    // limit fails with an error that the store can report.
    auto* oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = was;
    // Lowers the soft limit alone. The hard limit stays as it was, so the process may raise the
    // soft one again afterwards.
    small.rlim_cur = 4;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    // The limit holds for the whole process, so the result is kept and checked only after limit
    // and handler are back; a failure message going to a file would hit the limit too.
    const bool written = store.Write("<p>a page longer than four bytes</p>", path);
    setrlimit(RLIMIT_FSIZE, &was);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_FALSE(written);
  }
  EXPECT_TRUE(path.empty());
  EXPECT_TRUE(store.Files().empty());
  std::wstring next;
  ASSERT_TRUE(store.Write("<p>next</p>", next));
  EXPECT_EQ(ReadAll(next), "<p>next</p>");
}

TEST(ScriptSetElementContent, ValuesCannotLeaveTheStringLiteral) {
  const struct {
    const char* html;
    const wchar_t* escaped;
  } cases[] = {
      {"plain <b>x</b>", L"plain \\u003cb\\u003ex\\u003c/b\\u003e"},
      {"it's", L"it\\u0027s"},
      {"say \"hi\"", L"say \\u0022hi\\u0022"},
      {"back\\slash", L"back\\u005cslash"},
      {"a\r\nb", L"a\\u000d\\u000ab"},
      {"</script><script>alert(1)", L"\\u003c/script\\u003e\\u003cscript\\u003ealert(1)"},
      {"\xE2\x80\xA8", L"\\u2028"},
      {"\xC3\xA9", L"\u00e9"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(tScriptForSetElementContent(L"id", c.html),
              std::wstring(L"(function(){var e=document.getElementById('id');e.setAttribute('data-nomyra-content','1');e.innerHTML='") +
                  c.escaped + L"';})();")
        << c.html;
  }
  // The element's id goes through the same escaping as the content, and empty content still gives
  // a script, one that empties the element.
  EXPECT_EQ(tScriptForSetElementContent(L"a'b", ""),
            L"(function(){var e=document.getElementById('a\\u0027b');e.setAttribute('data-nomyra-content','1');"
            L"e.innerHTML='';})();");
}

}  // namespace

namespace {

TEST(CommonLinks, OpenLinksGoToTheBrowserAndKeepSecureAddresses) {
  EXPECT_EQ(tOpenLinkTarget(L"plov://openlink:www.example.org/a?b=1"), L"http://www.example.org/a?b=1");
  EXPECT_EQ(tOpenLinkTarget(L"plov://openlink:https://www.example.org/"), L"https://www.example.org/");
  EXPECT_EQ(tOpenLinkTarget(L"plov://FILTERED"), L"");
  EXPECT_EQ(tOpenLinkTarget(L"http://www.example.org/"), L"");
  // Handled links are opened (only logged here: no shell in tests).
  testsupport::ScopedEnv noShell("NOMYRA_NO_SHELL", "1");
  EXPECT_TRUE(tHandleCommonLink(L"plov://openlink:www.example.org/"));
  EXPECT_FALSE(tHandleCommonLink(L"plov://SEARCH_TAG_ALL"));
  EXPECT_FALSE(tHandleCommonLink(L""));
}

// An open link is opened by the registry's command, which scripts and the
// stress tester reach by its name too: the address is its one argument, and
// what the desktop's handler does not open is not done.
TEST(CommonLinks, AnOpenLinkIsTheRegistrysCommand) {
  testsupport::ScopedEnv noShell("NOMYRA_NO_SHELL", "1");
  ASSERT_TRUE(tHandleCommonLink(L"plov://openlink:www.example.org/"));
  const tsCommand* command = tCommands().Find("page.open_link");
  ASSERT_NE(nullptr, command) << "the link was opened beside the registry";
  EXPECT_EQ(std::vector<teArgumentKind>{teArgumentKind::Text}, command->argumentKinds);
  EXPECT_EQ(1u, command->argumentCount);
  const struct {
    const wchar_t* address;
    teCommandRun run;
  } cases[] = {{L"https://www.example.org/", teCommandRun::Ran},
               {L"mailto:someone@example.org", teCommandRun::Ran},
               {L"javascript:alert(1)", teCommandRun::NotDone},
               {L"file:///etc/passwd", teCommandRun::NotDone},
               // a text that names a file of the working folder, not an address
               {L"notes:today", teCommandRun::NotDone}};
  // The file makes "notes:today" name something that exists, so the refusal must come from the
  // text being no address and not from a missing file.
  testsupport::WriteFile("notes:today", "a local file, not an address\n");
  for (const auto& c : cases)
    EXPECT_EQ(c.run, tCommands().Run("page.open_link", tsCommandArguments({std::wstring(c.address)}), true))
        << tToUTF8(c.address);
  EXPECT_EQ(teCommandRun::TooFewArguments, tCommands().Run("page.open_link", tsCommandArguments(), true));
  std::remove("notes:today");
  // Declared once, however many links it opened.
  ASSERT_TRUE(tHandleCommonLink(L"plov://openlink:https://www.example.org/"));
  // Counts over the whole list, because Find would return one command even if the name were
  // declared twice.
  size_t declared = 0;
  for (const tsCommand* c : tCommands().Commands())
    if (c->name == "page.open_link") ++declared;
  EXPECT_EQ(1u, declared);
}

// Each link the pages write opens the address it names, every "/" and query
// text as written, through the command's own link.
TEST(CommonLinks, AnOpenLinkOpensTheAddressAsWritten) {
  testsupport::ScopedEnv noShell("NOMYRA_NO_SHELL", "1");
  const struct {
    const wchar_t* link;
    const wchar_t* opened;  // null: refused
  } cases[] = {
      {L"plov://openlink:www.example.org/", L"http://www.example.org/"},
      {L"plov://openlink:www.example.org", L"http://www.example.org"},
      {L"plov://openlink:https://www.fileformat.info/info/unicode/char/1f600/",
       L"https://www.fileformat.info/info/unicode/char/1f600/"},
      {L"plov://openlink:https://a.example//", L"https://a.example//"},
      {L"plov://openlink:www.example.org:8080/a?b=1&c=/", L"http://www.example.org:8080/a?b=1&c=/"},
      {L"plov://openlink:https://dl.example/get?a=1&b=<2>", L"https://dl.example/get?a=1&b=<2>"},
      {L"plov://openlink:mailto:someone@example.org", L"mailto:someone@example.org"},
      {L"plov://openlink:javascript:alert(1)", nullptr},
      {L"plov://openlink:file:///etc/passwd", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(tToUTF8(c.link));
    // A new capture for each row, so that a line logged for an earlier link cannot satisfy this
    // one.
    tcLogCapture log;
    // True for refused addresses as well: the result says that the link was an open link, not that
    // anything was opened.
    EXPECT_TRUE(tHandleCommonLink(c.link));
    if (c.opened) {
      // The text before the address and the space after it fix both ends, so a lost or added final
      // "/" fails the search.
      EXPECT_TRUE(log.Has(std::wstring(L"no user interaction): ") + c.opened + L" ")) << log.Text();
      EXPECT_EQ(c.opened, tOpenLinkTarget(c.link));
    } else {
      EXPECT_FALSE(log.Has(L"no user interaction)")) << log.Text();
      EXPECT_TRUE(log.Has(L"did not run page.open_link")) << log.Text();
    }
  }
}

TEST(FileURLs, ByEngine) {
  const struct {
    const wchar_t* path;
    int engine;
    const wchar_t* url;
  } cases[] = {
      {L"C:\\Program Files\\Nomyra\\a.png", 2, L"file:///C:/Program%20Files/Nomyra/a.png"},
      {L"C:\\Program Files\\Nomyra\\a.png", 0, L"C:/Program%20Files/Nomyra/a.png"},
      {L"/usr/share/nomyra/my page.html", 2, L"file:///usr/share/nomyra/my%20page.html"},
      {L"/usr/share/nomyra/p.html", 0, L"/usr/share/nomyra/p.html"},
      {L"file:///tmp/x.html", 2, L"file:///tmp/x.html"},
  };
  for (const auto& c : cases) EXPECT_EQ(tMakeHTMLFileURLFor(c.path, c.engine), c.url) << c.path;
}

TEST(FileURLs, WebViewTargets) {
  const struct {
    const wchar_t* target;
    const wchar_t* url;
  } cases[] = {
      {L"https://example.org/x", L"https://example.org/x"},
      {L"http://example.org/x", L"http://example.org/x"},
      {L"C:\\Help\\index.html", L"file:///C:/Help/index.html"},
      {L"/tmp/zvTmp1.html", L"file:///tmp/zvTmp1.html"},
      {L"HTTP://EXAMPLE.ORG/", L"file:///HTTP://EXAMPLE.ORG/"},  // the scheme test is case-sensitive
  };
  for (const auto& c : cases) EXPECT_EQ(tWebViewURLForTarget(c.target), c.url) << c.target;
}

}  // namespace
