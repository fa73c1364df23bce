// The windows a terminologist meets every day, laid out as the user sees
// them at their first size and at the smallest size they allow: the find
// and replace dialog, the TBX import options and the lists page (F2) of a
// concept with several lists. No control is cut off, none lies on another
// and every label shows its whole text.
#include <wx/checklst.h>
#include <wx/display.h>
#include <wx/notebook.h>
#include <wx/sizer.h>
#include <wx/statbox.h>

#include <functional>

#include "DialogLayout.h"
#include "fendcore/app/AppContext.h"
#include "daily/DailyFixture.h"
#include "frame/ui/DlgSearchAndReplace.h"
#include "frame/ui/DocumentProperties.h"
#include "common/ui/PropertiesDialogs.h"
#include "fendcore/io/ExportXML.h"
#include "fendcore/props/Properties.h"
#include "import/TBXImporter.h"
#include "import/ui/DlgImportProperties.h"
#include "common/PreferenceStore.h"
#include "editing/ui/AttrPanes.h"
#include "fendcore/dtd/DTD.h"

namespace daily {
namespace {

class DialogLayoutStoryTest : public DailyFixture {
 protected:
  // The find dialog (replace: of find and replace) over the plant termbase.
  CDlgSearchAndReplace* OpenFind(bool replace) {
    if (!Window()) OpenFile(Write("plant.tbx", TermbaseTBX()));
    if (!Window()) return nullptr;
    frame->ToolWindows().OpenFindDialog(replace ? 1 : 0);
    return dynamic_cast<CDlgSearchAndReplace*>(frame->ToolWindows().GetFindDialog());
  }
  // The dialog's faults and picture at its first size, then at its
  // smallest (its minimum size, or its best size when it has none).
  void CheckBothSizes(wxWindow* dialog, const std::string& name) {
    // The main window hidden: no window manager stacks the dialog above it.
    frame->Hide();
    dialog->Show();
    dialog->Layout();
    Settle();
    EXPECT_EQ(uitest::Lines(uitest::LayoutFaults(dialog)), "") << name << " at its first size";
    uitest::Screenshot(dialog, (name + ".png").c_str(), 500);
    const wxSize smallest = dialog->GetMinSize().IsFullySpecified() ? dialog->GetMinSize() : dialog->GetBestSize();
    dialog->SetSize(smallest);
    dialog->Layout();
    Settle();
    EXPECT_EQ(uitest::Lines(uitest::LayoutFaults(dialog)), "") << name << " at its smallest size";
    uitest::Screenshot(dialog, (name + "-smallest.png").c_str(), 500);
    dialog->Hide();
    frame->Show();
    Settle();
  }
};

TEST_F(DialogLayoutStoryTest, FindAndReplace) {
  CDlgSearchAndReplace* dialog = OpenFind(true);
  ASSERT_NE(dialog, nullptr);
  ASSERT_TRUE(dialog->IsReplaceMode());
  CheckBothSizes(dialog, "find-replace");
  // The find-mode dialog has fewer rows.
  dialog->Close();
  Settle();
  dialog = OpenFind(false);
  ASSERT_NE(dialog, nullptr);
  CheckBothSizes(dialog, "find");
  dialog->Close();
  Settle();
  EXPECT_EQ(Told(), "");
}

// On a screen with room for it (1280x1024) the find page of find and of
// find and replace shows every option whole without scrolling, also when
// the other dialog was open before and left its size to the next one: the
// replace dialog opened at the find dialog's stored size scrolled its
// page, its last option cut at the bottom, its fields past the right edge.
TEST_F(DialogLayoutStoryTest, TheFindPageNeedsNoScrollingWhereTheScreenHasRoom) {
  const wxSize display = wxGetDisplaySize();
  if (display.x < 1280 || display.y < 1024) GTEST_SKIP() << "a screen smaller than 1280x1024";
  for (const std::vector<bool>& order : {std::vector<bool>{true, false, true}, std::vector<bool>{false, true, false}}) {
    for (const bool replace : order) {
      const std::string name = replace ? "find and replace" : "find";
      CDlgSearchAndReplace* dialog = OpenFind(replace);
      ASSERT_NE(dialog, nullptr);
      Settle();
      wxScrolledWindow* page = dynamic_cast<wxScrolledWindow*>(dialog->GetNotebook()->GetPage(0));
      ASSERT_NE(page, nullptr);
      ASSERT_NE(page->GetSizer(), nullptr);
      const wxSize need = page->GetSizer()->GetMinSize(), shown = page->GetClientSize();
      EXPECT_LE(need.y, shown.y) << "the " << name << " page scrolls: it needs " << need.y << " px, it has " << shown.y;
      EXPECT_LE(need.x, shown.x) << "the " << name << " page scrolls sideways: it needs " << need.x << " px, it has "
                                 << shown.x;
      EXPECT_TRUE(wxDisplay(0u).GetClientArea().Contains(dialog->GetScreenRect())) << name << " runs off the screen";
      uitest::Screenshot(dialog, (replace ? "find-replace-after.png" : "find-after.png"), 300);
      dialog->Close();
      Settle();
    }
  }
  EXPECT_EQ(Told(), "");
}

// The "Compare" page shows its two values, the operator and every label
// whole without scrolling, also on a 1024x768 screen (ctest runs it there
// as small-screen-1024.DialogLayoutStory), where the find page sets the
// dialog's height and the compare page's boxes, one above the other, came
// out taller than it and scrolled.
TEST_F(DialogLayoutStoryTest, ComparePageNeedsNoScrolling) {
  CDlgSearchAndReplace* dialog = OpenFind(false);
  ASSERT_NE(dialog, nullptr);
  frame->Hide();
  dialog->Show();
  Settle();
  wxNotebook* book = dialog->GetNotebook();
  book->SetSelection(2);
  Settle();
  wxScrolledWindow* page = dynamic_cast<wxScrolledWindow*>(book->GetPage(2));
  ASSERT_NE(page, nullptr);
  ASSERT_NE(page->GetSizer(), nullptr);
  const wxSize need = page->GetSizer()->GetMinSize(), shown = page->GetClientSize();
  EXPECT_LE(need.y, shown.y) << "the compare page scrolls: it needs " << need.y << " px, it has " << shown.y;
  EXPECT_LE(need.x, shown.x) << "the compare page scrolls sideways: it needs " << need.x << " px, it has " << shown.x;
  int x = 0, y = 0;
  page->GetViewStart(&x, &y);
  EXPECT_EQ(y, 0);
  // Every control of it in the page's area as shown (not only its virtual
  // area) and none on another.
  std::function<void(wxWindow*)> inSight = [&](wxWindow* parent) {
    for (wxWindow* c : parent->GetChildren()) {
      if (!c->IsShown() || c->IsTopLevel()) continue;
      const wxRect r = c->GetScreenRect();
      const wxRect area(page->ClientToScreen(wxPoint(0, 0)), page->GetClientSize());
      EXPECT_TRUE(area.Contains(r)) << uitest::Describe(c) << " at " << r.y - area.y << "+" << r.height
                                    << " of a page " << area.height << " high";
      if (uitest::IsContainer(c) || dynamic_cast<wxStaticBox*>(c)) inSight(c);
    }
  };
  inSight(page);
  EXPECT_EQ(uitest::Lines(uitest::LayoutFaults(dialog)), "");
  const wxRect screen = wxDisplay(0u).GetClientArea();
  EXPECT_TRUE(screen.Contains(dialog->GetScreenRect())) << "the dialog runs off the screen";
  const wxSize display = wxGetDisplaySize();
  uitest::Screenshot(dialog, ("find-compare-" + std::to_string(display.x) + "x" + std::to_string(display.y) + ".png").c_str(),
                     500);
  dialog->Close();
  frame->Show();
  Settle();
  EXPECT_EQ(Told(), "");
}

TEST_F(DialogLayoutStoryTest, TBXImportOptions) {
  // The options and note the TBX import asks with.
  CDlgImportProperties dialog(frame, tPreferenceStore(), L"TBX Import Options", L"/Importers/TBX",
                              tTBXOptionsNote(false));
  ASSERT_GE(dialog.GetRows().size(), 4u) << "the TBX options are not registered";
  CheckBothSizes(&dialog, "tbx-import-options");
}

// Document Properties of a termbase read from a TBX file two tools wrote:
// the advanced page lists the document's settings, none of what the import
// kept to write the file back (its form, header, own spellings and the IDs
// it read).
TEST_F(DialogLayoutStoryTest, DocumentPropertiesOfATBXTermbase) {
  OpenFile(Write("mixed-tools.tbx", testsupport::ReadFile(std::string(NOMYRA_SOURCE_DIR) +
                                                            "/tests/data/interchange/mixed-tools-basic.tbx")));
  tcDocument* doc = tApp()->GetCurrentDoc();
  ASSERT_NE(nullptr, doc);
  ASSERT_FALSE(doc->GetProperties()->GetValue(L"/TBX", L"SpellingsAsWritten", L"").empty()) << "the import kept them";
  doc->GetProperties()->SetString(L"Options", L"Zoom", L"2");
  CDlgDocumentProperties dialog(doc->GetDictionary(), L"Properties", frame);
  CPropertiesPanel* advanced = dialog.GetAdvanced();
  ASSERT_NE(nullptr, advanced);
  bool zoom = false;
  for (int row = 0; row < advanced->GetRowCount(); ++row) {
    const tcVar v = doc->GetProperties()->GetPropertyVar(static_cast<uint32_t>(advanced->GetEntryIndex(row)));
    EXPECT_FALSE(tIsOwnXMLCarriedProperty(v.GetPath())) << v.GetPath() << L"/" << v.GetName();
    zoom = zoom || (v.GetPath() == L"Options" && v.GetName() == L"Zoom");
  }
  EXPECT_TRUE(zoom) << "the document's own setting is listed";
  dialog.GetNotebook()->SetSelection(1);
  CheckBothSizes(&dialog, "document-properties-tbx-advanced");
}

// The lists page (F2) of a concept with list fields in each language: a
// column per field, each headed by its caption (cut short with "..." when
// the column is narrower, whole in its tip), the columns side by side and
// none on another, also scrolled to the last.
TEST_F(DialogLayoutStoryTest, ListsPageHeaders) {
  OpenFile(Write("plant.tbx", TermbaseTBX()));
  ASSERT_NE(Window(), nullptr);
  tcDTD* dtd = tApp()->GetCurrentDoc()->GetDTD();
  tcAttrList* subjects = dtd->AddAttrList(L"Subject fields");
  for (const wchar_t* item : {L"mechanical engineering", L"hydraulics", L"electrical engineering"})
    subjects->AddListItem(item);
  tcAttrList* status = dtd->AddAttrList(L"Administrative status");
  for (const wchar_t* item : {L"preferred term", L"admitted term", L"deprecated term"}) status->AddListItem(item);
  for (const wchar_t* language : {L"en", L"de", L"zh"}) {
    tcElement* e = dtd->FindElementByName(language);
    ASSERT_NE(e, nullptr) << tToUTF8(language);
    e->AddAttribute(L"subjectField", ATTR_LISTN)->SetList(subjects);
    e->AddAttribute(L"administrativeStatus", ATTR_LISTN)->SetList(status);
  }
  Window()->Model().Selection().SelectEntry(Window()->Model().List().RowEntry(0)->GetID(), true);
  Settle();
  wxCommandEvent f2(wxEVT_MENU, tCommands().Find("section.page.2")->id);
  f2.SetEventObject(Window());
  Window()->ProcessWindowEvent(f2);
  Settle();
  CAttributes2* lists = tShownListPane(Window());
  ASSERT_NE(lists, nullptr);
  const std::vector<tsAttrCheckList>& columns = lists->GetColumns();
  ASSERT_EQ(columns.size(), 6u);
  wxWindow* strip = columns[0].pCaption->GetParent();
  for (size_t i = 0; i < columns.size(); ++i) {
    const wxString caption = columns[i].pCaption->GetLabel();
    SCOPED_TRACE(caption.utf8_string());
    EXPECT_EQ(columns[i].pCaption->GetToolTipText(), caption);
    EXPECT_EQ(columns[i].pCaption->GetSize().x, lists->GetColumnWidth());
    EXPECT_EQ(columns[i].pList->GetCount(), 3u);
    if (i > 0) EXPECT_EQ(columns[i].pCaption->GetPosition().x, columns[i - 1].pCaption->GetRect().GetRight() + 1);
  }
  EXPECT_EQ(uitest::Lines(uitest::LayoutFaults(strip)), "");
  uitest::Screenshot(frame, "f2-lists.png", 500);
  // Scrolled to the last column: it is in view, whole.
  lists->ScrollToColumn(5);
  Settle();
  const wxRect last = columns[5].pCaption->GetScreenRect();
  const wxRect pane = lists->GetScreenRect();
  EXPECT_GE(last.x, pane.x);
  EXPECT_LE(last.GetRight(), pane.GetRight());
  EXPECT_EQ(uitest::Lines(uitest::LayoutFaults(strip)), "");
  uitest::Screenshot(frame, "f2-lists-scrolled.png", 500);
}

}  // namespace
}  // namespace daily
