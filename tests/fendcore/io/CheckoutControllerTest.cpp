#include <gtest/gtest.h>

#include <map>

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
  bool RequestCheckout(tcNode*, tcCheckout& co, teChangedStatus& changed) override {
    ++requests;
    changed = found;
    co.nStatus = grant ? CHECKOUT_MINE : CHECKOUT_OTHER;
    if (grant) status = CHECKOUT_MINE;
    return grant;
  }
};

std::map<void*, int> g_calls;
void CountCall(tcEntry*, void* owner) { ++g_calls[owner]; }
bool g_bAnswer = true;
bool Ask(tcEntry*, void*) { return g_bAnswer; }

TEST(CheckoutController, DecidesByTheEntrysCheckoutStatus) {
  struct Row {
    const char* what;
    int status;
    int flag;
    bool autoCheckout;
    tPROC_ASKCHECKOUT ask;
    bool answer, grant;
    teChangedStatus found;
    bool expect;
    int requests;
    int statusNotices;
  } rows[] = {
      {"already mine", CHECKOUT_MINE, 0, false, nullptr, true, true, CHANGED_NONE, true, 0, 0},
      {"someone else has it", CHECKOUT_OTHER, 1, false, nullptr, true, true, CHANGED_NONE, false, 0, 0},
      {"flag checks out", CHECKOUT_NONE, 1, false, Ask, false, true, CHANGED_NONE, true, 1, 1},
      {"automatic check-out", CHECKOUT_NONE, 0, true, Ask, false, true, CHANGED_NONE, true, 1, 1},
      {"user says no", CHECKOUT_NONE, 0, false, Ask, false, true, CHANGED_NONE, false, 0, 0},
      {"user says yes", CHECKOUT_NONE, 0, false, Ask, true, true, CHANGED_NONE, true, 1, 1},
      {"no one to ask", CHECKOUT_NONE, 0, false, nullptr, false, true, CHANGED_NONE, true, 1, 1},
      {"refused by the server", CHECKOUT_NONE, 1, false, nullptr, true, false, CHANGED_NONE, false, 1, 1},
      {"changed meanwhile", CHECKOUT_NONE, 1, false, nullptr, true, true, CHANGED_CONTENT, true, 1, 1},
      {"deleted meanwhile", CHECKOUT_NONE, 1, false, nullptr, true, true, CHANGED_DELETED, false, 1, 1},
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
    g_pfnAskCheckout = r.ask;
    g_bAnswer = r.answer;
    g_calls.clear();
    int owner = 0;
    c.AddStatusChangeHandler(&owner, CountCall);
    teChangedStatus changed = CHANGED_UNKNOWN;
    EXPECT_EQ(c.RequestModify(d.sense1, changed, r.flag, nullptr, nullptr), r.expect);
    EXPECT_EQ(changed, r.found);
    EXPECT_EQ(io.requests, r.requests);
    EXPECT_EQ(g_calls[&owner], r.statusNotices);
  }
  g_pfnAskCheckout = nullptr;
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
  d.bank1->SetChanged(true, false);
  EXPECT_TRUE(c.RequestModify(d.sense1, 0, nullptr, nullptr));
  EXPECT_EQ(g_calls[&a], 1);
  EXPECT_EQ(g_calls[&b], 1);
  c.RemovePreChangeHandler(&a);
  d.bank2->ClearEditedFlags();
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
  EXPECT_TRUE(d.doc.RequestModify3(d.bank1, true)) << "no controller: allowed";
  {
    auto* c = new tcCheckoutControllerIO(&d.doc, &io);
    g_CheckoutControllers[&d.doc] = c;
    EXPECT_EQ(tFindCheckoutController(&d.doc), c);
    EXPECT_FALSE(d.doc.RequestModify3(d.bank1, true));
    io.status = CHECKOUT_NONE;
    EXPECT_TRUE(d.doc.RequestModify3(d.bank1, true));
    EXPECT_EQ(io.requests, 1);
    delete c;
  }
  EXPECT_EQ(tFindCheckoutController(&d.doc), nullptr) << "a deleted controller leaves the map";
  EXPECT_TRUE(d.doc.RequestModify3(d.bank1, true));
}

}  // namespace
