/*
 * Runs the two HTTP work items, one that fetches a page and one that uploads a file, against a
 * loopback server. DoWork is called directly, so it has finished when the checks begin and no
 * queue is involved. Its result says little about success: it is true even for a failed upload or
 * a page that could not be saved. The tests therefore read the item's fields and count the
 * requests that reached the server.
 */
#include <gtest/gtest.h>

#include <unistd.h>
#include <wx/filename.h>

#include <fstream>

#include "HttpTestSupport.h"
#include "support/LoopbackServer.h"
#include "support/TestSupport.h"
#include "common/WorkGetURL.h"
#include "common/WorkSendFile.h"
#include "fendcore/base/Files.h"
#include "fendcore/base/Text.h"

namespace {

// Builds a page that refers to target with no delay. The order of the two attributes can be
// swapped, because a page may have them either way round.
std::string MetaRefresh(const std::string& target, bool contentFirst) {
  if (contentFirst) return "<html><meta content=\"0; url=" + target + "\" http-equiv=\"refresh\"></html>";
  return "<html><meta http-equiv=\"refresh\" content=\"0; url=" + target + "\"></html>";
}

class tcWorkItemsTest : public tcHttpTest {
 protected:
  void SetUp() override {
    tcHttpTest::SetUp();
    m_dir = wxFileName::CreateTempFileName(L"nomyra-http").ToStdWstring();
    tRmFile(m_dir);
    tEnsureFolderTreeExists(m_dir);
  }
  void TearDown() override {
    tRmDir(m_dir, true);
    tcHttpTest::TearDown();
  }
  std::wstring m_dir;
};

TEST_F(tcWorkItemsTest, MetaRefreshIsFollowedAtMostThreeTimesAndOnlyToHttp) {
  // /hop/N refers to /hop/N+1, alternating the attribute order; /secure
  // refers to an https target.
  std::string base;
  // base is captured by reference because the server's address, with its port, is known only once
  // the server exists. It is filled in before the first request.
  tcLoopbackServer server([&base](const tsHttpRequest& r) {
    if (r.target.rfind("/hop/", 0) == 0) {
      const int n = std::stoi(r.target.substr(5));
      return tcLoopbackServer::Answer(200, MetaRefresh(base + "/hop/" + std::to_string(n + 1), n % 2 == 1));
    }
    if (r.target == "/secure") return tcLoopbackServer::Answer(200, MetaRefresh("https://127.0.0.1/", false));
    // Puts the tag behind 150000 blanks; a refresh that far into the page is not followed.
    if (r.target == "/late")
      return tcLoopbackServer::Answer(200, std::string(150000, ' ') + MetaRefresh(base + "/hop/9", false));
    return tcLoopbackServer::Answer(404, "");
  });
  base = server.Base();

  // The requests go to /hop/0, 1, 2 and 3: one for the page and three for refreshes. The body of
  // /hop/3 names /hop/4, which is never asked for.
  tcWorkGetURL hops(server.BaseW() + L"/hop/0", L"", 0, false, 5);
  EXPECT_TRUE(hops.DoWork());
  EXPECT_EQ(server.Requests().size(), 4u);
  EXPECT_EQ(hops.m_sURL, server.BaseW() + L"/hop/3");
  EXPECT_NE(hops.m_sBody.find("/hop/4"), std::string::npos);
  EXPECT_EQ(hops.m_sContentType, L"text/html");

  for (const wchar_t* path : {L"/secure", L"/late"}) {
    tcWorkGetURL once(server.BaseW() + path, L"", 0, false, 5);
    const size_t before = server.Requests().size();
    EXPECT_TRUE(once.DoWork());
    EXPECT_EQ(server.Requests().size(), before + 1) << path;
  }
  EXPECT_FALSE(tcWorkGetURL(L"", L"", 0, false, 5).DoWork());
}

// A reply taken as data (the document-server client's requests): a refresh
// tag in it is text, the request carries its own header lines, and an
// answer beyond the size limit or a redirect comes back empty.
TEST_F(tcWorkItemsTest, AnAnswerTakenAsDataIsNeverFollowedAndKeepsToItsLimits) {
  std::string base;
  tcLoopbackServer server([&base](const tsHttpRequest& r) {
    if (r.target == "/page") return tcLoopbackServer::Answer(200, MetaRefresh(base + "/elsewhere", false));
    if (r.target == "/big") return tcLoopbackServer::Answer(200, std::string(5000, 'x'));
    if (r.target == "/moved") return tcLoopbackServer::Answer(302, "", "text/html", "Location: " + base + "/page\r\n");
    return tcLoopbackServer::Answer(200, r.headers.find("X-Test: 1") != std::string::npos ? "seen" : "unseen");
  });
  base = server.Base();
  tsHttpGetLimits limits;
  limits.maxAnswerBytes = 1000;
  limits.followRedirects = false;
  limits.sendHeaders.push_back("X-Test: 1");
  // Path, expected body and expected requests. The 5000 bytes of /big exceed the limit of 1000 and
  // give an empty body, not a shortened one. For /moved the single request is the proof that the
  // redirect was not followed.
  struct {
    const wchar_t* path;
    std::string body;
    size_t requests;
  } cases[] = {{L"/page", MetaRefresh(base + "/elsewhere", false), 1},
               {L"/big", "", 1},
               {L"/moved", "", 1},
               {L"/echo", "seen", 1}};
  for (const auto& c : cases) {
    tcWorkGetURL get(server.BaseW() + c.path, L"", 0, false, 5);
    // The limits have to be set before DoWork, which makes the request.
    get.TakeAnswerAsData(limits, 10);
    const size_t before = server.Requests().size();
    EXPECT_TRUE(get.DoWork()) << c.path;
    EXPECT_EQ(get.m_sBody, c.body) << c.path;
    EXPECT_EQ(server.Requests().size(), before + c.requests) << c.path;
    EXPECT_EQ(get.m_sURL, server.BaseW() + c.path);
  }
}

TEST_F(tcWorkItemsTest, SavingMirrorsAndNumbersAndRefusesDotSegments) {
  tcLoopbackServer server([](const tsHttpRequest& r) {
    if (r.target == "/empty") return tcLoopbackServer::Answer(200, "", "text/plain");
    return tcLoopbackServer::Answer(200, "<p>" + r.target + "</p>", "text/html; charset=UTF-8");
  });
  const std::wstring host = L"127.0.0.1_" + std::to_wstring(server.Port());  // ":" is made "_"
  // With the fourth argument true, the path given is a base folder and the address is mirrored
  // below it, an address ending in a slash as index.html. With false, as further down, it is the
  // file itself.
  tcWorkGetURL dir(server.BaseW() + L"/docs/", m_dir, 0, true, 5);
  ASSERT_TRUE(dir.DoWork());
  EXPECT_EQ(dir.m_sSavedFile, m_dir + L"/" + host + L"/docs/index.html");
  EXPECT_EQ(dir.GetHTTPHeaderCharSet(), L"utf-8");
  EXPECT_TRUE(tFileExists(dir.m_sSavedFile));

  const std::wstring page = m_dir + L"/page.html";
  // The same page is saved three times under one name: the first keeps it and the others are
  // numbered from 002, before the extension.
  for (const wchar_t* expected : {L"/page.html", L"/page(002).html", L"/page(003).html"}) {
    tcWorkGetURL get(server.BaseW() + L"/x", page, 0, false, 5);
    ASSERT_TRUE(get.DoWork());
    EXPECT_EQ(get.m_sSavedFile, m_dir + expected);
  }

  // A link of the name is not written through: the page goes beside it.
  const std::wstring elsewhere = m_dir + L"/elsewhere.html";
  // The link's target does not exist, so a check that follows links would take the name for free
  // and the save would create elsewhere.html.
  ASSERT_EQ(0, symlink(tToUTF8(elsewhere).c_str(), tToUTF8(m_dir + L"/link.html").c_str()));
  tcWorkGetURL linked(server.BaseW() + L"/x", m_dir + L"/link.html", 0, false, 5);
  ASSERT_TRUE(linked.DoWork());
  EXPECT_EQ(linked.m_sSavedFile, m_dir + L"/link(002).html");
  EXPECT_FALSE(tFileExists(elsewhere));
  // A page the disk can't take whole leaves no part of it and no name.
  tcWorkGetURL full(server.BaseW() + L"/x", m_dir + L"/full.html", 0, false, 5);
  {
    // The page "<p>/x</p>" has 9 bytes, so a limit of 4 breaks the save partway. The fetch itself
    // still counts as done.
    testsupport::FileSizeLimit limit(4);
    ASSERT_TRUE(limit.ok());
    ASSERT_TRUE(full.DoWork());
  }
  EXPECT_EQ(full.m_sSavedFile, L"");
  EXPECT_FALSE(tFileExists(m_dir + L"/full.html"));

  tcWorkGetURL empty(server.BaseW() + L"/empty", m_dir + L"/empty.txt", 0, false, 5);
  EXPECT_TRUE(empty.DoWork());
  EXPECT_EQ(empty.m_sSavedFile, L"");
  EXPECT_FALSE(tFileExists(m_dir + L"/empty.txt"));

  // A location chosen by the server must not lead out of the base folder.
  tcWorkGetURL escape(server.BaseW() + L"/y", m_dir + L"/base", 0, true, 5);
  // The location is set by hand and only the name is asked for, so nothing is fetched or written.
  // An empty name means refused.
  escape.m_sLocation = L"http://h/a/../../etc/x";
  EXPECT_EQ(escape.GetOutputName(), L"");
  escape.m_sLocation = L"http://h/a/./x";
  EXPECT_EQ(escape.GetOutputName(), L"");
  // Only whole segments of "." or ".." are refused; "..b" is an ordinary name and stays.
  escape.m_sLocation = L"http://h/a/..b/x";
  EXPECT_EQ(escape.GetOutputName(), m_dir + L"/base/h/a/..b/x");
}

TEST_F(tcWorkItemsTest, UploadSendsPartsInOrder) {
  tcLoopbackServer server([](const tsHttpRequest&) { return tcLoopbackServer::Answer(200, "thanks"); });
  const std::wstring file = m_dir + L"/report.zip";
  std::ofstream(tToUTF8(file), std::ios::binary) << "ZIPDATA";
  struct tcRecorder : tcWorkSendFile {
    using tcWorkSendFile::tcWorkSendFile;
    // The code is 0 on success and not the HTTP status, hence "0:thanks" for an answer of 200.
    void OnSendDone(int code, const std::wstring&, const std::string& response) override {
      calls.push_back(std::to_string(code) + ":" + response);
    }
    std::vector<std::string> calls;
  };
  // A map is sorted by key, so a goes out before b although b is written first here.
  const std::map<std::string, std::string> fields = {{"b", "2"}, {"a", "1"}};
  tcRecorder w(file, server.Base() + "/up", &fields, 0);
  ASSERT_TRUE(w.DoWork());
  EXPECT_EQ(w.calls, std::vector<std::string>{"0:thanks"});
  ASSERT_EQ(server.Requests().size(), 1u);
  const std::string body = server.Requests()[0].body;
  const std::vector<std::string> order = {"name=\"file1\"", "ZIPDATA", "name=\"submit\"", "send",
                                          "name=\"a\"",     "1",       "name=\"b\"",      "2"};
  size_t at = 0;
  for (const std::string& part : order) {
    // Each search starts behind the part found before it, so parts in the wrong order would not be
    // found.
    const size_t found = body.find(part, at);
    ASSERT_NE(found, std::string::npos) << part;
    at = found + part.size();
  }

  // A file that is gone ends the work quietly: no request and no call to OnSendDone.
  tcRecorder missing(m_dir + L"/gone.zip", server.Base() + "/up", nullptr, 0);
  EXPECT_TRUE(missing.DoWork());
  EXPECT_TRUE(missing.calls.empty());
  EXPECT_EQ(server.Requests().size(), 1u);
}

TEST_F(tcWorkItemsTest, FailedUploadRetriesAndNamesTheRetries) {
  tcLoopbackServer server([](const tsHttpRequest&) { return tcLoopbackServer::Answer(500, "down"); });
  const std::wstring file = m_dir + L"/r.zip";
  std::ofstream(tToUTF8(file)) << "x";
  struct Case {
    int retries;
    size_t requests;
    bool longForm;
  };
  // Retries come on top of the first attempt, so 2 retries make 3 requests and 0 make 1.
  for (const Case& c : {Case{2, 3, true}, Case{0, 1, false}}) {
    const size_t before = server.Requests().size();
    tcWorkSendFile w(file, server.Base() + "/up", nullptr, c.retries);
    ASSERT_TRUE(w.DoWork());
    EXPECT_EQ(server.Requests().size() - before, c.requests);
    EXPECT_EQ(w.m_nRetriesDone, c.retries);
    // 22 is libcurl's code for an HTTP status of 400 or above, here the 500. The number of retries
    // is added to the text only if there were some.
    EXPECT_EQ(w.m_sError.rfind(L"LibCURL error code 22 (?", 0), 0u) << w.m_sError;
    EXPECT_EQ(w.m_sError.find(L"(Retries attempted: 2)") != std::wstring::npos, c.longForm) << w.m_sError;
  }
}

}  // namespace
