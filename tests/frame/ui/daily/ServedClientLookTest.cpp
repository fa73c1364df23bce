// The main window of a client of the document server as its user meets it:
// a termbase of several languages and a translation memory, each served on
// a loopback port by the program started as a server (another process, as
// a user's colleague runs it), opened in this main window; the entry list,
// the tree and the preview show the served entry, and the title and the
// status bar tell that the document is served and count what it holds.
// Pictures go to the build
// folder's "screenshots" ("served-...").
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "DailyFixture.h"
#include "network/ServerFixture.h"
#include "support/LoopbackServer.h"

namespace daily {
namespace {

class ServedClientLookTest : public DailyFixture {
 protected:
  void TearDown() override {
    if (tcDocument* doc = tApp()->GetCurrentDoc()) {
      doc->ClearDirty();
      frame->Documents().TryCloseCurrentDocument();
    }
    StopServer();
    DailyFixture::TearDown();
  }
  // The program started on this display serving the file on a free port of
  // loopback, with settings of its own; true once it answers.
  bool Serve(const std::wstring& file) {
    m_port = tcLoopbackServer::DeadPort();
    const std::string home = m_dir.file("server-home") + "/";
    wxFileName::Mkdir(home, 0777, wxPATH_MKDIR_FULL);
    const std::string port = "port=" + std::to_string(m_port), path = tToUTF8(file);
    m_server = fork();
    if (m_server == 0) {
      setenv("NOMYRA_USER_DATA_DIR", home.c_str(), 1);
      setenv("HOME", home.c_str(), 1);
      execl(NOMYRA_BINARY_DIR "/bin/nomyra", "nomyra", "--nouserinteraction", "--serverstart", "--serversetting",
            port.c_str(), path.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    if (m_server < 0) return false;
    wxStopWatch waited;
    while (waited.Time() < 60000) {
      try {
        if (tHttp(m_port, "GET", "/jsonrpc/ServerStatus/%7B%7D").status == 200) return true;
      } catch (...) {
      }
      int status = 0;
      if (waitpid(m_server, &status, WNOHANG) == m_server) {
        m_server = -1;
        return false;
      }
      wxMilliSleep(250);
    }
    return false;
  }
  void StopServer() {
    if (m_server <= 0) return;
    kill(m_server, SIGTERM);
    wxStopWatch waited;
    int status = 0;
    while (waitpid(m_server, &status, WNOHANG) != m_server) {
      if (waited.Time() > 15000) {
        kill(m_server, SIGKILL);
        waitpid(m_server, &status, 0);
        break;
      }
      wxMilliSleep(100);
    }
    m_server = -1;
  }
  void OpenAsClient() {
    // The server's own main window came up on this display after ours and
    // lies over it: the user brings the client's window to the front.
    frame->Raise();
    if (g_noWindowManager.empty())
      ASSERT_TRUE(uitest::PumpUntil([&] { return frame->IsActive(); }, 10000)) << "the client's window stayed behind";
    OpenFile(L"zvclient|http://127.0.0.1:" + std::to_wstring(m_port) + L"/jsonrpc/");
    ASSERT_NE(Window(), nullptr) << Told();
  }
  // The first row clicked: the tree shows its entry, the title names the
  // server's address and that the document is served, in words, not as
  // the Open item's command; the status bar counts what is served.
  void Look(const char* name, const std::string& firstRow, const wxString& counted) {
    ASSERT_FALSE(Column().empty()) << "no rows listed";
    EXPECT_EQ(tToUTF8(Column()[0]), firstRow);
    ClickRow(0);
    Settle();
    uitest::Screenshot(frame, name, 1500);
    EXPECT_NE(Joined(TreeLabels()).find(firstRow), std::string::npos) << Joined(TreeLabels());
    const wxString title = frame->GetTitle();
    EXPECT_NE(title.Find("127.0.0.1:" + std::to_string(m_port)), wxNOT_FOUND) << title;
    EXPECT_NE(title.Find("zvServer"), wxNOT_FOUND) << title;
    EXPECT_EQ(title.Find("(Open "), wxNOT_FOUND) << "a command's label for the format: " << title;
    EXPECT_NE(Status(2).Find(counted), wxNOT_FOUND) << Status(2);
    EXPECT_EQ(Told(), "");
  }

  int m_port = 0;
  pid_t m_server = -1;
};

TEST_F(ServedClientLookTest, AServedTermbaseShowsItsEntryAndTellsItIsServed) {
  ASSERT_TRUE(Serve(Write("Plant engineering.tbx", TermbaseTBX()))) << "the server did not answer";
  ASSERT_NO_FATAL_FAILURE(OpenAsClient());
  Look("served-termbase.png", "100% stacked column chart", wxString::Format("%d entries", TermbaseConcepts()));
}

TEST_F(ServedClientLookTest, AServedMemoryShowsItsUnitAndTellsItIsServed) {
  ASSERT_TRUE(Serve(Write("memory.tmx", MemoryTMX()))) << "the server did not answer";
  ASSERT_NO_FATAL_FAILURE(OpenAsClient());
  Look("served-memory.png", "Check the pressure gauge.", "4 translation units");
}

// The tree of a served entry shows what the tree of the same entry opened
// from its file shows, row by row of the list: a memory's unit, a
// catalog's units and a termbase's concepts.
TEST_F(ServedClientLookTest, AServedEntrysTreeIsTheTreeOfTheEntryInItsFile) {
  struct tsCase {
    const char* name;
    std::string content;
  };
  for (const tsCase& c : {tsCase{"Plant engineering.tbx", TermbaseTBX()}, tsCase{"memory.tmx", MemoryTMX()},
                          tsCase{"catalog.xliff", CatalogXLIFF()}}) {
    SCOPED_TRACE(c.name);
    const std::wstring file = Write(c.name, c.content);
    OpenFile(file);
    ASSERT_NE(Window(), nullptr) << Told();
    auto trees = [&](const std::string& shot) {
      std::vector<std::string> t;
      for (int row = 0; row < (int)Column().size() && row < 6; ++row) {
        // The row chosen as the list's click chooses it.
        Window()->Model().Selection().SelectRow(row, false);
        Settle();
        t.push_back(tToUTF8(Column()[row]) + ":\n" + Joined(TreeLabels()));
      }
      uitest::Screenshot(frame, shot.c_str(), 1500);
      return t;
    };
    const std::vector<std::string> fromFile = trees(std::string("file-tree-") + c.name + ".png");
    tApp()->GetCurrentDoc()->ClearDirty();
    frame->Documents().TryCloseCurrentDocument();
    Settle();

    ASSERT_TRUE(Serve(file)) << "the server did not answer";
    ASSERT_NO_FATAL_FAILURE(OpenAsClient());
    const std::vector<std::string> served = trees(std::string("served-tree-") + c.name + ".png");
    ASSERT_EQ(served.size(), fromFile.size());
    for (size_t i = 0; i < served.size(); ++i) EXPECT_EQ(served[i], fromFile[i]);
    EXPECT_EQ(Told(), "");
    tApp()->GetCurrentDoc()->ClearDirty();
    frame->Documents().TryCloseCurrentDocument();
    StopServer();
    Settle();
  }
}

}  // namespace
}  // namespace daily
