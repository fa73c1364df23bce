// Blocks of control ids allocated by wxWidgets: what dialogs rely on when
// they number their controls by offset instead of by hand.
#include <wx/defs.h>
#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/window.h>

#include <set>
#include <vector>

#include "common/ui/ControlIds.h"
#include "support/WxTestEnvironment.h"

namespace {

// A dialog of the usual shape: an enum of offsets and one block per class.
class IdsProbeDialog : public wxDialog {
 public:
  enum { ID_FIRST_BUTTON, ID_SECOND_BUTTON, ID_COUNT };
  static const CControlIds& Ids() {
    static const CControlIds ids(ID_COUNT);
    return ids;
  }
  IdsProbeDialog() : wxDialog(nullptr, wxID_ANY, "ids") {
    first = new wxButton(this, Ids().Id(ID_FIRST_BUTTON), "first");
    second = new wxButton(this, Ids().Id(ID_SECOND_BUTTON), "second");
  }
  wxButton* first;
  wxButton* second;
};

// Every id wxWindow::NewControlId() hands out, drawn one by one until it
// hands out `last` (it goes round the whole pool of automatic ids at most
// once to get there), all given back afterwards.
#if wxUSE_AUTOID_MANAGEMENT
std::set<int> DrawAutomaticIdsUntil(int last) {
  std::vector<int> drawn;
  const int pool = wxID_AUTO_HIGHEST - wxID_AUTO_LOWEST + 1;
  while (static_cast<int>(drawn.size()) < pool) {
    drawn.push_back(wxWindow::NewControlId());
    if (drawn.back() == last || drawn.back() == wxID_NONE) break;
  }
  for (int id : drawn)
    if (id != wxID_NONE) wxWindow::UnreserveControlId(id);
  return {drawn.begin(), drawn.end()};
}
#endif

TEST(ControlIds, BlockIdsAreNegativeConsecutiveDistinctAndIndexed) {
  const int before = wxWindow::NewControlId();
  CControlIds a(5), b(3);
  const int after = wxWindow::NewControlId();
  std::set<int> seen = {before, after};
  for (const CControlIds* block : {&a, &b}) {
    for (int k = 0; k < block->Count(); ++k) {
      const int id = block->Id(k);
      EXPECT_LT(id, 0) << "offset " << k;
      EXPECT_EQ(id, block->First() + k);
      EXPECT_EQ(block->Index(id), k);
      EXPECT_TRUE(seen.insert(id).second) << "id " << id << " given twice";
    }
  }
  EXPECT_EQ(a.Last(), a.First() + 4);
  for (int id : {before, after}) wxWindow::UnreserveControlId(id);
  for (int outside : {a.First() - 1, a.Last() + 1, b.First(), int(wxID_OK), 0, 7056})
    EXPECT_EQ(a.Index(outside), -1) << outside;
}

TEST(ControlIds, SameIdsForDialogsOpenedInTurn) {
  int firstId, secondId;
  {
    IdsProbeDialog dialog;
    firstId = dialog.first->GetId();
    secondId = dialog.second->GetId();
    EXPECT_EQ(dialog.FindWindow(IdsProbeDialog::Ids().Id(IdsProbeDialog::ID_SECOND_BUTTON)), dialog.second);
  }
  for (int k = 0; k < 50; ++k) wxWindow::UnreserveControlId(wxWindow::NewControlId());
  IdsProbeDialog again;
  EXPECT_EQ(again.first->GetId(), firstId);
  EXPECT_EQ(again.second->GetId(), secondId);
  EXPECT_EQ(IdsProbeDialog::Ids().Index(again.second->GetId()), IdsProbeDialog::ID_SECOND_BUTTON);
}

TEST(ControlIds, NotReissuedAfterTheirDialogCloses) {
#if !wxUSE_AUTOID_MANAGEMENT
  GTEST_SKIP() << "this wxWidgets build hands out automatic ids from a counter and frees none";
#else
  int blockId;
  {
    IdsProbeDialog dialog;
    blockId = dialog.first->GetId();
  }
  // For comparison: an id drawn into a plain int is free again once its window
  // is gone, and is handed out anew.
  int plainId;
  {
    wxDialog other(nullptr, wxID_ANY, "plain");
    plainId = wxWindow::NewControlId();
    new wxButton(&other, plainId, "plain");
  }
  const std::set<int> reissued = DrawAutomaticIdsUntil(plainId);
  EXPECT_TRUE(reissued.count(plainId)) << "the freed id " << plainId
                                       << " was not handed out again within one round of the pool";
  EXPECT_FALSE(reissued.count(blockId));
  EXPECT_FALSE(reissued.count(blockId + 1));
#endif
}

}  // namespace
