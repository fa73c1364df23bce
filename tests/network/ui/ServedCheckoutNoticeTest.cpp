// The check-out of another user as the main window of a client of the
// document server shows it: ann's window on a loopback server, "pear"
// selected in it, while bob, logged on in a second session, checks the
// entry out and gives it back. Her preview's status cell shows the entry
// held after the window's next poll (the one a pause of hers runs), and
// free again after the poll that follows his giving it back, without a
// click of hers. Pictures go to the build folder's "screenshots".
#include "network/ui/ServedWindowFixture.h"

#include "fendcore/app/AppContext.h"
#include "fendcore/model/Node.h"
#include "common/CommandIds.h"
#include "common/Modify.h"
#include "frame/FrameTimers.h"
#include "network/ClientIO.h"
#include "frame/ui/SectionHost.h"
#include "section/ui/Section.h"
#include "section/ui/SectionControls.h"
#include "support/WxTestEnvironment.h"

#include <wx/uiaction.h>
#include "common/ui/HtmlProvider.h"
#include "fendcore/io/SharedStorage.h"

namespace {

const auto* const g_envServedCheckoutNotice = ::testing::AddGlobalTestEnvironment(new WxTestEnvironment);

class ServedCheckoutNoticeTest : public tcServedWindowTest {
 protected:
  void SetUp() override {
    m_engine = tApp()->Switches().nWebLayoutEngine;
    tApp()->Switches().nWebLayoutEngine = 2;  // the preview the user has, whose page a script reads
    FrameTestFixture::SetUp();
    m_served.CreateEmptyPlovDTD();
    m_served.CreateDoc(L"served");
    tcLanguage* a = m_served.GetDictionary()->AddLanguage(L"A");
    for (const wchar_t* headword : {L"apple", L"pear", L"plum"}) {
      auto* e = static_cast<tcEntry*>(m_served.AllocateElementByID(4));
      e->SetLemmaSign(headword);
      e->AddChildLast(m_served.AllocateTextNodeWithValue(std::wstring(L"a note of ") + headword));
      a->InsertEntry(e);
      if (std::wstring(headword) == L"pear") m_pear = e->GetID();
    }
    tcUserManager* users = m_served.GetUserManager();
    users->AddUser(L"ann", L"pw");
    users->AddUser(L"bob", L"pw");
    users->SetEnabled(true);
    m_served.ClearDirty();
    Serve(&m_served);
  }
  void TearDown() override {
    tcServedWindowTest::TearDown();
    tApp()->Switches().nWebLayoutEngine = m_engine;
  }
  // The picture of the status cell of the selected entry's row, as the
  // page shows it: the name of its image file, "" while the page shows none.
  static std::wstring StatusPicture(CHtmlProvider* view) {
    return view->RunScriptWithResult(
        L"(function(){var i=document.querySelector('td.EntryStatus img');"
        L"return i?i.getAttribute('src').replace(/^.*\\//,''):'';})()");
  }
  // What the status picture tells when pointed at (its title).
  static std::wstring StatusTitle(CHtmlProvider* view) {
    return view->RunScriptWithResult(
        L"(function(){var i=document.querySelector('td.EntryStatus img');"
        L"return i&&i.hasAttribute('title')?i.getAttribute('title'):'';})()");
  }
  // The user pauses, and her window's idle tick comes: it polls the
  // server. (The tick is handed to the window here: a script run on the
  // page waits in an event loop of its own, where the window takes its
  // ticks for activity.)
  void PauseAndTick() {
    tApp()->SetLastActivity(wxDateTime::Now() - wxTimeSpan::Seconds(kUserIdleSeconds + 5));
    wxTimer timer(frame, frameid::kTimerUserIdle);
    wxTimerEvent tick(timer);
    frame->GetEventHandler()->ProcessEvent(tick);
  }

  // user, in a session of his own (client on doc), checks "pear" out.
  void CheckOutPearAs(tcClientIO& client, tcDocument& doc, const wchar_t* user) {
    client.AttachDoc(&doc);
    client.SetAuthCredentials(user, L"pw");
    ASSERT_EQ(1, client.OpenDatasource(L"http://127.0.0.1:" + std::to_wstring(Port()) + L"/jsonrpc/"))
        << ::testing::PrintToString(client.GetLoadErrors());
    int percent = 0;
    ASSERT_EQ(0, client.LoadDictionary(percent));
    auto* pear = tNodeCast<tcEntry>(doc.FindNodeInTree(m_pear));
    ASSERT_NE(nullptr, pear);
    bool invalidated = false;
    ASSERT_TRUE(client.LoadEntry(pear, invalidated));
    tcCheckout status;
    teChangedStatus changed = CHANGED_NONE;
    ASSERT_TRUE(client.RequestCheckout(pear, status, changed));
  }

  tcDocument m_served;
  uint32_t m_pear = 0;
  int m_engine = 0;
};

TEST_F(ServedCheckoutNoticeTest, AnotherUsersCheckOutShowsInThePreviewAfterThePollAndGoesWhenGivenBack) {
  frame->Documents().OpenDocument(L"ann:pw?" + Source(), true, true);
  tcDocument* doc = tApp()->GetCurrentDoc();
  ASSERT_NE(nullptr, doc) << "the served document did not open";
  ASSERT_TRUE(uitest::PumpUntil([&] { return !frame->Documents().IsSetupPending(); }, 20000))
      << "the window's setup did not end";
  auto* window = dynamic_cast<CSection*>(frame->GetSectionWindowByIndex(0));
  ASSERT_NE(nullptr, window);
  window->Model().Selection().SelectEntry(m_pear, true);
  ASSERT_NE(nullptr, window->Model().Selection().SelectedEntry());
  CHtmlProvider* view = tShownPreview(window);
  ASSERT_NE(nullptr, view);
  ASSERT_TRUE(view->CanRunScripts()) << "the preview cannot be read";
  // Free, as the server first tells it.
  std::wstring shown;
  auto showsWithin = [&](const wchar_t* part, long ms) {
    return uitest::PumpUntil(
        [&] {
          window->Refreshes().DoIdleWork();  // the idle work the program's idle handler runs
          shown = StatusPicture(view);
          return shown.find(part) != std::wstring::npos;
        },
        ms);
  };
  const std::wstring free = L"emblem-default", held = L"changes-prevent";
  ASSERT_TRUE(showsWithin(free.c_str(), 20000)) << "the preview shows the entry's status as " << tToUTF8(shown);
  uitest::Screenshot(frame, "served_checkout_notice_free.png", 1000);

  // bob, in a session of his own, checks "pear" out.
  tcDocument bobsDoc;
  tcClientIO bob;
  ASSERT_NO_FATAL_FAILURE(CheckOutPearAs(bob, bobsDoc, L"bob"));

  // Nothing redraws ann's page but her window's poll while she pauses.
  PauseAndTick();
  ASSERT_TRUE(showsWithin(held.c_str(), 20000)) << "after the poll the preview still shows " << tToUTF8(shown);
  tcCheckout seen;
  tSharedStorage(tApp()->GetCurrentIO())->ShownCheckoutStatus(doc->FindNodeInTree(m_pear), seen);
  EXPECT_EQ(CHECKOUT_OTHER, seen.nStatus);
  EXPECT_EQ(L"bob", seen.sUser);
  // Pointed at, the picture names him and since when, by his name: neither
  // his account's number nor anything of his logon.
  const std::wstring title = StatusTitle(view);
  EXPECT_EQ(0u, title.find(L"Checked out by bob since ")) << tToUTF8(title);
  EXPECT_NE(std::wstring::npos, title.find(tCheckoutTimeText(seen.nTime))) << tToUTF8(title);
  EXPECT_GT(seen.nTime, 0);
  tcUser* bobUser = m_served.GetUserManager()->FindUserByName(L"bob");
  ASSERT_NE(nullptr, bobUser);
  EXPECT_EQ(std::wstring::npos, title.find(L"pw"));
  EXPECT_EQ(std::wstring::npos, title.find(L"(" + std::to_wstring(bobUser->GetID()) + L")"));
  uitest::Screenshot(frame, "served_checkout_notice_held.png", 1000);
  {
    // The pointer on the picture: its tip, as she sees it.
    const std::wstring at = view->RunScriptWithResult(
        L"(function(){var r=document.querySelector('td.EntryStatus img').getBoundingClientRect();"
        L"return Math.round(r.left+r.width/2)+','+Math.round(r.top+r.height/2);})()");
    long x = 0, y = 0;
    const size_t comma = at.find(L',');
    if (comma != std::wstring::npos && wxString(at.substr(0, comma)).ToLong(&x) &&
        wxString(at.substr(comma + 1)).ToLong(&y)) {
      wxUIActionSimulator pointer;
      const wxPoint p = view->GetWindow()->ClientToScreen(wxPoint((int)x, (int)y));
      pointer.MouseMove(p + wxPoint(4, 4));
      pointer.MouseMove(p);
      uitest::Screenshot(frame, "served_checkout_notice_held_pointed.png", 2500);
    }
  }

  // He gives it back: free again after her next poll.
  ASSERT_TRUE(bob.ReleaseAllCheckouts());
  PauseAndTick();
  ASSERT_TRUE(showsWithin(free.c_str(), 20000)) << "after the poll the preview still shows " << tToUTF8(shown);
  EXPECT_EQ(L"", StatusTitle(view)) << "a free entry's picture names nobody";
  uitest::Screenshot(frame, "served_checkout_notice_given_back.png", 1000);
  bob.LogOff();
  bob.DetachDoc();
  EXPECT_EQ(services->messages->Texts(), std::vector<std::wstring>{});
}

// ann sits still in a long task's progress (an event loop that yields)
// while bob checks "pear" out: her idle tick comes inside the yield, which
// is no time to poll; the time she sat still there counts all the same, so
// the first tick after the yield polls, and her window hears of his hold.
TEST_F(ServedCheckoutNoticeTest, IdleTimeInAYieldCountsAtTheFirstTickAfterIt) {
  frame->Documents().OpenDocument(L"ann:pw?" + Source(), true, true);
  tcDocument* doc = tApp()->GetCurrentDoc();
  ASSERT_NE(nullptr, doc) << "the served document did not open";
  ASSERT_TRUE(uitest::PumpUntil([&] { return !frame->Documents().IsSetupPending(); }, 20000))
      << "the window's setup did not end";
  tiSharedStorage* shared = tSharedStorage(tApp()->GetCurrentIO());
  ASSERT_NE(nullptr, shared);
  // Her window has shown the entry free (and keeps that until a poll).
  tcCheckout seen;
  shared->ShownCheckoutStatus(doc->FindNodeInTree(m_pear), seen);
  ASSERT_EQ(CHECKOUT_NONE, seen.nStatus);

  tcDocument bobsDoc;
  tcClientIO bob;
  ASSERT_NO_FATAL_FAILURE(CheckOutPearAs(bob, bobsDoc, L"bob"));

  const wxDateTime stillSince = wxDateTime::Now() - wxTimeSpan::Seconds(kUserIdleSeconds + 5);
  tApp()->SetLastActivity(stillSince);
  bool ticked = false, yielding = false;
  {
    wxGUIEventLoop loop;
    wxEventLoopActivator active(&loop);
    wxTheApp->CallAfter([&] {
      yielding = loop.IsYielding();
      wxTimer timer(frame, frameid::kTimerUserIdle);
      wxTimerEvent tick(timer);
      frame->GetEventHandler()->ProcessEvent(tick);
      ticked = true;
    });
    for (int i = 0; i < 200 && !ticked; ++i) loop.YieldFor(wxEVT_CATEGORY_ALL);
  }
  ASSERT_TRUE(ticked) << "the tick posted did not run in the yield";
  ASSERT_TRUE(yielding) << "the tick did not come inside a yield";
  EXPECT_EQ(stillSince, tApp()->GetLastActivity()) << "the tick in the yield took her stillness for activity";
  shared->ShownCheckoutStatus(doc->FindNodeInTree(m_pear), seen);
  EXPECT_EQ(CHECKOUT_NONE, seen.nStatus) << "the window polled inside the yield";

  // The first tick after it polls: she has sat still long enough.
  wxTimer timer(frame, frameid::kTimerUserIdle);
  wxTimerEvent tick(timer);
  frame->GetEventHandler()->ProcessEvent(tick);
  shared->ShownCheckoutStatus(doc->FindNodeInTree(m_pear), seen);
  EXPECT_EQ(CHECKOUT_OTHER, seen.nStatus) << "the tick after the yield did not poll";
  EXPECT_EQ(L"bob", seen.sUser);
  ASSERT_TRUE(bob.ReleaseAllCheckouts());
  bob.LogOff();
  bob.DetachDoc();
  EXPECT_EQ(services->messages->Texts(), std::vector<std::wstring>{});
}

}  // namespace
