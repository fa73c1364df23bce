// The selected entry's snapshot in the preview's page replaced in the page
// itself (the smart preview, in the web view), as a new snapshot of the
// entry does: its part found by the entry's ID whatever its size, an ID
// above 2147483647 too, which the page writes as the unsigned number it is.
#include <gtest/gtest.h>

#include <string>

#include <wx/listctrl.h>

#include "app/Options.h"
#include "common/ui/HtmlProvider.h"
#include "fendcore/base/Text.h"
#include "fendcore/model/Node.h"
#include "SampleInMainWindow.h"
#include "section/ui/SectionPreview.h"
#include "section/ui/ZVListCtrl.h"
#include "support/HtmlViewText.h"
#include "support/WxTestEnvironment.h"

namespace {

using uitest::PumpUntil;

// What a script of the page answers, once the answer is this one's (a
// script's result may come back one call late): each answer starts with
// the tag.
std::wstring Ask(CHtmlProvider* view, const std::wstring& tag, const std::wstring& script) {
  std::wstring answer;
  PumpUntil([&] {
    answer = view->RunScriptWithResult(L"(function(){" + script + L"})()");
    return answer.rfind(tag, 0) == 0;
  }, 30000);
  return answer;
}

TEST(PreviewEntryPart, TheEntrysPartOfThePageIsFoundByItsIdWhateverItsSize) {
  {
    tsSampleInMainWindow sample;
    CSection* w = sample.window;
    ASSERT_NE(w, nullptr);
    tOptions()->SetBool(L"/Preview", L"SmartPreview", true);
    tOptions()->SetBool(L"/Preview", L"ShowOriginalSnapshot", true);
    CHtmlProvider* view = tShownPreview(w);
    ASSERT_TRUE(view && view->CanRunScripts()) << "the preview is the web view";
    w->Preview().Reinitialize();
    ASSERT_GT(w->Model().List().NumRows(), 3);
    const struct {
      int row;
      uint32_t id;
    } cases[] = {{1, 0}, {2, 2147483648u}, {3, 4000000000u}};
    for (const auto& c : cases) {
      SCOPED_TRACE("row " + std::to_string(c.row));
      tcEntry* entry = w->Model().List().RowEntry(c.row);
      ASSERT_NE(entry, nullptr);
      if (c.id) ASSERT_TRUE(entry->SetID(c.id));
      const std::wstring part = L"wp_entry-" + std::to_wstring(entry->GetID());
      tShownEntryList(w)->SetItemState(c.row, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                                      wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
      ASSERT_TRUE(PumpUntil([&] { return w->Model().Selection().SelectedEntry() == entry; }, 30000));
      // Its snapshot, shown below it in the part of the page the entry's ID
      // names.
      ASSERT_TRUE(w->Model().Marks().TakeSnapshot(entry, "<p id=\"first\">the entry at first</p>"));
      w->Preview().Refresh();
      const std::wstring find = L"var e=document.getElementById('" + part + L"');";
      ASSERT_TRUE(PumpUntil([&] {
        w->Refreshes().DoIdleWork();
        return Ask(view, L"part:", find + L"return e?'part:there':'part:none';") == L"part:there";
      }, 30000)) << "the page has no part " << tToUTF8(part);
      w->Preview().ReplaceEntryHTML(entry, "<p id=\"snapshot\">the entry as it was</p>");
      EXPECT_TRUE(PumpUntil([&] {
        return Ask(view, L"kept:", find + L"return 'kept:'+(e&&e.querySelector('#snapshot')?'new':'old');") ==
               L"kept:new";
      }, 30000)) << "the entry's part " << tToUTF8(part) << " was not replaced";
    }
    tOptions()->SetBool(L"/Preview", L"SmartPreview", false);
  }
}

}  // namespace
