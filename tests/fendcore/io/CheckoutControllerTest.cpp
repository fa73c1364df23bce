/*
 * Tests the controller that decides, before a node is modified, whether its entry is or can be
 * checked out. A fake back-end gives the status and the answer to a check-out, a fake question
 * plays the user, and a counter records handler calls. The first two tests call the controller
 * directly; the others go through the document, which finds its controller by registration, and
 * check that either can be destroyed first.
 */
#include <gtest/gtest.h>

#include <map>
#include <memory>

#include "IOFixture.h"
#include "fendcore/io/CheckoutController.h"
#include "fendcore/io/IO.h"

namespace {

// A multi-user back-end whose check-out answers the test sets.
class tcSharedIO : public tcIO {
 public:
  int status = CHECKOUT_NONE;
  bool grant = true;
  teChangedStatus found = CHANGED_NONE;
  int requests = 0;
  void GetCheckoutStatus(tcNode*, tcCheckout& co) override {
    co.nStatus = status;
    co.sUser = status == CHECKOUT_OTHER ? L"ben" : L"";
  }
  // Counts refused requests as well. A granted one changes the stored status, so the next status
  // query reports the entry as already checked out.
  bool RequestCheckout(tcNode*, tcCheckout& co, teChangedStatus& changed) override {
    ++requests;
    changed = found;
    co.nStatus = grant ? CHECKOUT_MINE : CHECKOUT_OTHER;
    if (grant) status = CHECKOUT_MINE;
    return grant;
  }
};

// Handlers are plain functions, so their calls are counted in a global, by owner. A test must
// clear it before counting: the owners are addresses of local variables, which can come up again
// in a later row or test.
std::map<void*, int> g_calls;
void CountCall(tcEntry*, void* owner) { ++g_calls[owner]; }
// The user's answer to the check-out question.
class tcCheckoutAnswer : public tiCheckoutQuestion {
 public:
  const char* ImplementationName() const override { return "test"; }
  bool AskCheckout(tcEntry*, void*) override {
    ++asked;
    return answer;
  }
  bool answer = true;
  int asked = 0;
};

// Each row is one path through the decision. With status CHECKOUT_NONE, the flag or automatic
// check-out leads straight to a request; otherwise the user is asked, and a "no" ends it with 0
// requests. A granted check-out can still end in false, when the entry turns out to be deleted.
TEST(CheckoutController, DecidesByTheEntrysCheckoutStatus) {
  struct Row {
    const char* what;
    int status;
    int flag;
    bool autoCheckout;
    bool user;  // a user answers the question (else nobody is there to ask)
    bool answer, grant;
    teChangedStatus found;
    bool expect;
    int requests;
    // Equal to the requests in every row: the handler is told after a refused check-out too.
    int statusNotices;
  } rows[] = {
      {"already mine", CHECKOUT_MINE, 0, false, false, true, true, CHANGED_NONE, true, 0, 0},
      {"someone else has it", CHECKOUT_OTHER, 1, false, false, true, true, CHANGED_NONE, false, 0, 0},
      {"flag checks out", CHECKOUT_NONE, 1, false, true, false, true, CHANGED_NONE, true, 1, 1},
      {"automatic check-out", CHECKOUT_NONE, 0, true, true, false, true, CHANGED_NONE, true, 1, 1},
      {"user says no", CHECKOUT_NONE, 0, false, true, false, true, CHANGED_NONE, false, 0, 0},
      {"user says yes", CHECKOUT_NONE, 0, false, true, true, true, CHANGED_NONE, true, 1, 1},
      {"no one to ask", CHECKOUT_NONE, 0, false, false, false, true, CHANGED_NONE, true, 1, 1},
      {"refused by the server", CHECKOUT_NONE, 1, false, false, true, false, CHANGED_NONE, false, 1, 1},
      {"changed meanwhile", CHECKOUT_NONE, 1, false, false, true, true, CHANGED_CONTENT, true, 1, 1},
      {"deleted meanwhile", CHECKOUT_NONE, 1, false, false, true, true, CHANGED_DELETED, false, 1, 1},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    tsRichDoc d;
    tcSharedIO io;
    io.status = r.status;
    io.grant = r.grant;
    io.found = r.found;
    tcCheckoutControllerIO c(&d.doc, &io);
    c.SetAutoCheckout(r.autoCheckout);
    auto user = std::make_shared<tcCheckoutAnswer>();
    user->answer = r.answer;
    // With the plain base class as the service there is nobody to ask, and the controller goes on
    // to request the check-out.
    tcScopedService<tiCheckoutQuestion> question(r.user ? user : std::make_shared<tiCheckoutQuestion>());
    g_calls.clear();
    int owner = 0;
    c.AddStatusChangeHandler(&owner, CountCall);
    // Starts at a value no row expects, so the comparison below shows that the controller sets it
    // even where it sends no request.
    teChangedStatus changed = CHANGED_UNKNOWN;
    EXPECT_EQ(c.RequestModify(d.sense1, changed, r.flag, nullptr, nullptr), r.expect);
    EXPECT_EQ(changed, r.found);
    EXPECT_EQ(io.requests, r.requests);
    EXPECT_EQ(g_calls[&owner], r.statusNotices);
    // Asked only when neither the flag nor automatic check-out decide.
    EXPECT_EQ(user->asked, r.user && r.status == CHECKOUT_NONE && !r.flag && !r.autoCheckout ? 1 : 0);
  }
}

TEST(CheckoutController, SnapshotListSeesTheFirstChangeOnly) {
  tsRichDoc d;
  tcSharedIO io;
  io.status = CHECKOUT_MINE;
  tcCheckoutControllerIO c(&d.doc, &io);
  int a = 0, b = 0;
  c.AddPreChangeHandler(&a, CountCall);
  c.AddPreChangeHandler(&b, CountCall);
  c.AddPreChangeHandler(&b, CountCall);  // replaces, not added twice
  g_calls.clear();
  d.bank1->ClearEditedFlags();
  EXPECT_TRUE(c.RequestModify(d.bank1, 0, nullptr, nullptr));
  // Plays the edit that follows a granted request. With the entry marked as changed, the next
  // request must not call the handlers again, so both counts stay at 1.
  d.bank1->SetChanged(true, false);
  EXPECT_TRUE(c.RequestModify(d.sense1, 0, nullptr, nullptr));
  EXPECT_EQ(g_calls[&a], 1);
  EXPECT_EQ(g_calls[&b], 1);
  c.RemovePreChangeHandler(&a);
  d.bank2->ClearEditedFlags();
  // Another entry with cleared flags calls the handlers anew: b goes to 2, while a, now removed,
  // stays at 1.
  EXPECT_TRUE(c.RequestModify(d.bank2, 0, nullptr, nullptr));
  EXPECT_EQ(g_calls[&a], 1);
  EXPECT_EQ(g_calls[&b], 2);
  EXPECT_FALSE(c.RequestModify(nullptr, 1, nullptr, nullptr));
  // Nodes outside entries need no check-out.
  io.status = CHECKOUT_OTHER;
  EXPECT_TRUE(c.RequestModify(d.en, 0, nullptr, nullptr));
}

TEST(CheckoutController, DocumentRequestsGoThroughTheRegisteredController) {
  tsRichDoc d;
  tcSharedIO io;
  io.status = CHECKOUT_OTHER;
  // The back-end would refuse, but nothing connects it to the document yet.
  EXPECT_TRUE(d.doc.RequestModify3(d.bank1, true)) << "no controller: allowed";
  {
    // The constructor alone registers the controller with the document, and the delete below takes
    // it out again.
    auto* c = new tcCheckoutControllerIO(&d.doc, &io);
    EXPECT_EQ(tFindCheckoutController(&d.doc), c);
    // The document's users decide first: nobody logged on may edit, and the
    // IO is not asked.
    io.status = CHECKOUT_NONE;
    EXPECT_FALSE(d.doc.RequestModify3(d.bank1, true));
    EXPECT_EQ(io.requests, 0);
    tcUserManager* users = d.doc.GetUserManager();
    ASSERT_TRUE(users->ForceLogon(users->FindUserByName(L"anna")->GetID()));
    io.status = CHECKOUT_OTHER;
    EXPECT_FALSE(d.doc.RequestModify3(d.bank1, true));
    io.status = CHECKOUT_NONE;
    EXPECT_TRUE(d.doc.RequestModify3(d.bank1, true));
    // One request in all: the refusal while someone else had the entry did not send any.
    EXPECT_EQ(io.requests, 1);
    delete c;
  }
  EXPECT_EQ(tFindCheckoutController(&d.doc), nullptr) << "a deleted controller leaves the document";
  EXPECT_TRUE(d.doc.RequestModify3(d.bank1, true));
}

// A document and its controller may go in either order; the one left
// forgets the other, and a second controller takes the document over.
TEST(CheckoutController, DocumentAndControllerForgetEachOtherWhicheverGoesFirst) {
  tcSharedIO io;
  {
    auto d = std::make_unique<tsRichDoc>();
    tcCheckoutControllerIO first(&d->doc, &io);
    EXPECT_EQ(first.GetGateDocument(), &d->doc);
    {
      tcCheckoutControllerIO second(&d->doc, &io);
      EXPECT_EQ(tFindCheckoutController(&d->doc), &second);
      EXPECT_EQ(first.GetGateDocument(), nullptr) << "taken over";
      // Destroys the document while both controllers live. Their destructors run later and must
      // not reach for it, which is why each has to have dropped its pointer by then.
      d.reset();
      EXPECT_EQ(second.GetGateDocument(), nullptr) << "the document went first";
    }
    EXPECT_EQ(first.GetGateDocument(), nullptr);
  }
  {
    tsRichDoc d;
    auto c = std::make_unique<tcCheckoutControllerIO>(&d.doc, &io);
    io.status = CHECKOUT_OTHER;
    EXPECT_FALSE(d.doc.RequestModify3(d.bank1, true));
    c.reset();
    EXPECT_EQ(d.doc.GetModifyGate(), nullptr) << "the controller went first";
    // The status is still CHECKOUT_OTHER, so a yes here shows the back-end is no longer consulted.
    EXPECT_TRUE(d.doc.RequestModify3(d.bank1, true));
  }
}

}  // namespace
