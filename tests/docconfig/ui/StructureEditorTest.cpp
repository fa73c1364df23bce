// The structure editor on the sample termbase, as a user meets it: opened
// from the Database menu, an element type added with an attribute bound to
// one of the document's lists and allowed under the entry, the document
// saved and opened again.
#include <gtest/gtest.h>
#include <dlfcn.h>

#include <functional>

#include <wx/sizer.h>
#include <wx/splitter.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/checklst.h>
#include <wx/display.h>
#include <wx/choice.h>
#include <wx/listctrl.h>
#include <wx/notebook.h>
#include <wx/stattext.h>

#include "common/CommandIds.h"
#include "fendcore/app/AppContext.h"
#include "common/ElementCreation.h"
#include "docconfig/StructureEdit.h"
#include "docconfig/ui/Choosers.h"
#include "docconfig/ui/DlgDTD.h"
#include "docconfig/ui/Masks.h"
#include "docconfig/ui/Structure.h"
#include "docconfig/ui/StructureAttributes.h"
#include "docconfig/ui/StructureChildren.h"
#include "fendcore/dtd/DTD.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/model/DTDEdit.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/Language.h"
#include "fendcore/styles/Styles.h"
#include "frame/ui/DialogLayout.h"
#include "frame/ui/FrameTestFixture.h"
#include "support/ScopedTranslation.h"
#include "support/WxTestEnvironment.h"

namespace {
// Sends hand-made wxWidgets events to the structure editor and compares three views of the result:
// the widgets, the page objects and the document's DTD. The first test shows the dialog without a
// modal loop and checks how selection enables the controls. The second goes through the frame's
// menu command, which blocks while the dialog is open, so its edits run in callbacks held by
// ModalAnswers. It then saves, closes and reopens the document and looks every type up again,
// because the earlier pointers belonged to the closed one. The initialiser below registers the wx
// environment before main starts, and googletest takes ownership of it.
const auto* const g_envStructureEditorTest = ::testing::AddGlobalTestEnvironment(new WxTestEnvironment);

class StructureEditorTest : public FrameTestFixture {
 protected:
  void Click(wxWindow* window, int id) {
    wxCommandEvent e(wxEVT_BUTTON, id);
    e.SetEventObject(window->FindWindow(id));
    window->GetEventHandler()->ProcessEvent(e);
  }
  void Choose(wxWindow* page, int id, int selection) {
    wxChoice* choice = static_cast<wxChoice*>(page->FindWindow(id));
    choice->SetSelection(selection);
    wxCommandEvent e(wxEVT_CHOICE, id);
    e.SetInt(selection);
    e.SetEventObject(choice);
    page->GetEventHandler()->ProcessEvent(e);
  }
  bool Enabled(wxWindow* window, int id) { return window->FindWindow(id)->IsEnabled(); }
  // The editor as the Database menu opens it, over a main window as wide
  // as the screen, handed to look while it is up (the main window hidden:
  // without a window manager it may stay above the dialog); false when no
  // editor came up.
  bool OpenFromMenu(const std::function<void(CDlgDTD*)>& look) {
    bool seen = false;
    uitest::ModalAnswers editor({[&](wxDialog* d) {
      CDlgDTD* dlg = dynamic_cast<CDlgDTD*>(d);
      if (dlg) {
        seen = true;
        frame->Hide();
        look(dlg);
        frame->Show();
      }
      d->EndModal(wxID_OK);
    }});
    wxCommandEvent open(wxEVT_MENU, frameid::kDatabaseCustomiseDTD);
    open.SetEventObject(frame);
    frame->ProcessWindowEvent(open);
    return seen;
  }
  void FrameAsWideAsTheScreen() {
    const wxRect screen = wxDisplay(0u).GetClientArea();
    frame->SetSize(screen.x, screen.y, screen.width, std::min(860, screen.height));
  }
};

// The Structure page of the editor opened over a main window of 1280 by
// 900 pixels (the editor takes eight ninths of it) shows the children and
// attribute boxes with every button and field whole without scrolling, for
// the entry type, which has the most children and attributes; the page
// scrolled down at that height.
TEST_F(StructureEditorTest, TheStructurePageNeedsNoScrollingAtNineHundredPixels) {
  frame->SetSize(0, 0, 1280, 900);
  frame->Documents().OpenDocument(sample, true, true);
  ASSERT_NE(tApp()->GetCurrentDoc(), nullptr);
  tcDTD* dtd = tApp()->GetCurrentDoc()->GetDTD();
  ASSERT_TRUE(OpenFromMenu([&](CDlgDTD* dlg) {
    dlg->SelectElementRow(dtd->GetElementIndex(dtd->GetElementByID(4)));
    uitest::PumpUntil([] { return false; }, 300);
    CStructure* page = dlg->GetStructure();
    ASSERT_NE(page, nullptr);
    ASSERT_NE(page->GetSizer(), nullptr);
    const wxSize need = page->GetSizer()->GetMinSize(), shown = page->GetClientSize();
    EXPECT_LE(need.y, shown.y) << "the page scrolls: it needs " << need.y << " px, it has " << shown.y << " (dialog "
                               << dlg->GetSize().y << " px high)";
    int x = 0, y = 0;
    page->GetViewStart(&x, &y);
    EXPECT_EQ(y, 0);
    int virtualWidth = 0, virtualHeight = 0;
    page->GetVirtualSize(&virtualWidth, &virtualHeight);
    EXPECT_LE(virtualHeight, shown.y) << "the page scrolls down";
    // Every control of it in the page's area as shown.
    const wxRect area(page->ClientToScreen(wxPoint(0, 0)), page->GetClientSize());
    std::function<void(wxWindow*)> inSight = [&](wxWindow* parent) {
      for (wxWindow* c : parent->GetChildren()) {
        if (!c->IsShown() || c->IsTopLevel()) continue;
        EXPECT_TRUE(area.Contains(c->GetScreenRect()))
            << uitest::Describe(c) << " at " << c->GetScreenRect().y - area.y << "+" << c->GetScreenRect().height
            << " of a page " << area.height << " high";
      }
    };
    inSight(page);
    EXPECT_EQ(uitest::Lines(uitest::LayoutFaults(dlg)), "");
    uitest::Screenshot(dlg, "structure-page-1280x900.png", 500);
  }));
  tApp()->GetCurrentDoc()->ClearDirty();
}

// The tips of the child elements' Move up, Move down and "Move in
// document" come from the interface's catalogue, as their labels do.
TEST_F(StructureEditorTest, TheChildOrderTipsAreInTheInterfaceLanguage) {
  testsupport::tcScopedTranslation german({{"DTD_CHILD_MOVE_TIP", L"Reihenfolge der Unterelemente festlegen"},
                                           {"DTD_CHILD_MOVE_IN_DOCUMENT_TIP", L"Auch die Daten umordnen"}});
  frame->Documents().OpenDocument(sample, true, true);
  ASSERT_NE(tApp()->GetCurrentDoc(), nullptr);
  CDlgDTD* dlg = new CDlgDTD(frame, tApp()->GetCurrentDoc(), wxSize(1000, 700), CDlgDTD::MODE_STRUCTURE, nullptr, nullptr);
  CStructure* page = dlg->GetStructure();
  ASSERT_NE(page, nullptr);
  for (const auto& [offset, tip] : {std::pair<int, const wchar_t*>{CStructure::ID_CHILD_MOVEUP, L"Reihenfolge der Unterelemente festlegen"},
                                    {CStructure::ID_CHILD_MOVEDOWN, L"Reihenfolge der Unterelemente festlegen"},
                                    {CStructure::ID_MOVE_IN_DOCUMENT, L"Auch die Daten umordnen"}}) {
    wxWindow* control = page->FindWindow(CStructure::Id(offset));
    ASSERT_NE(control, nullptr) << offset;
    EXPECT_EQ(control->GetToolTipText(), wxString(tip)) << offset;
  }
  dlg->Destroy();
  tApp()->GetCurrentDoc()->ClearDirty();
}

TEST_F(StructureEditorTest, ListsTypesAndEnablesTheButtonsBySelection) {
  frame->Documents().OpenDocument(sample, true, true);
  ASSERT_NE(tApp()->GetCurrentDoc(), nullptr);
  tcDTD* dtd = tApp()->GetCurrentDoc()->GetDTD();
  CDlgDTD* dlg = new CDlgDTD(frame, tApp()->GetCurrentDoc(), wxSize(1000, 700), CDlgDTD::MODE_STRUCTURE, nullptr, nullptr);
  dlg->Show();
  wxListCtrl* list = dlg->GetElementList();
  ASSERT_EQ(list->GetItemCount(), dtd->GetNumElements());
  EXPECT_EQ(list->GetItemText(2, 2), tGetElementIDText(dtd->GetElement(2)->GetID()));
  EXPECT_EQ(list->GetItemText(2, 1), L"Entry");
  CStructure* page = dlg->GetStructure();
  ASSERT_NE(page, nullptr);
  // Nothing selected: only the element direction choice of the page works.
  for (int id : {CStructure::Id(CStructure::ID_CHILD_ADD), CStructure::Id(CStructure::ID_CHILD_REMOVE), CStructure::Id(CStructure::ID_CHILD_MOVEUP),
                 CStructure::Id(CStructure::ID_CONSTRAINT), CStructure::Id(CStructure::ID_PCDATA), CStructure::Id(CStructure::ID_ATTR_DATATYPE),
                 CStructure::Id(CStructure::ID_ATTR_DEFTYPE), CStructure::Id(CStructure::ID_ATTR_DEFAULT), CStructure::Id(CStructure::ID_ATTR_DELETE),
                 CStructure::Id(CStructure::ID_MOVE_IN_DOCUMENT)})
    EXPECT_FALSE(Enabled(page, id)) << id;
  EXPECT_TRUE(Enabled(page, CStructure::Id(CStructure::ID_ELEM_DIRECTION)));
  EXPECT_FALSE(Enabled(dlg, CDlgDTD::Id(CDlgDTD::ID_ELEMENT_RENAME)));
  EXPECT_TRUE(Enabled(dlg, CDlgDTD::Id(CDlgDTD::ID_ELEMENTS_SORT)));

  // The entry type: built in (no Remove), row 2 (no Move up).
  dlg->SelectElementRow(2);
  EXPECT_EQ(dlg->GetSelectedElement(), dtd->GetElement(2));
  EXPECT_EQ(page->GetElement(), dtd->GetElement(2));
  EXPECT_TRUE(Enabled(dlg, CDlgDTD::Id(CDlgDTD::ID_ELEMENT_RENAME)));
  EXPECT_FALSE(Enabled(dlg, CDlgDTD::Id(CDlgDTD::ID_ELEMENT_REMOVE)));
  EXPECT_FALSE(Enabled(dlg, CDlgDTD::Id(CDlgDTD::ID_ELEMENT_MOVEUP)));
  EXPECT_EQ(Enabled(dlg, CDlgDTD::Id(CDlgDTD::ID_ELEMENT_MOVEDOWN)), dtd->GetNumElements() > 3);
  EXPECT_EQ(page->Attributes().GetAttrList()->GetItemCount(), dtd->GetElement(2)->GetNumAttributes());
  // Its first child row is selected: Move down works, and with it the
  // choice whether a move takes the document's data along; on its own it
  // was enabled with no child selected, while the moves were greyed.
  ASSERT_GT(dtd->GetElement(2)->GetNumChildElements(), 1);
  EXPECT_FALSE(Enabled(page, CStructure::Id(CStructure::ID_CHILD_MOVEUP)));
  EXPECT_TRUE(Enabled(page, CStructure::Id(CStructure::ID_CHILD_MOVEDOWN)));
  EXPECT_TRUE(Enabled(page, CStructure::Id(CStructure::ID_MOVE_IN_DOCUMENT)));
  // The section type contains the entry type: light green.
  EXPECT_EQ(list->GetItemBackgroundColour(1), wxColour(200, 255, 200));
  uitest::Screenshot(dlg, "StructureEditor.png");

  // The last row: no Move down.
  dlg->SelectElementRow(list->GetItemCount() - 1);
  EXPECT_FALSE(Enabled(dlg, CDlgDTD::Id(CDlgDTD::ID_ELEMENT_MOVEDOWN)));
  dlg->SelectElementRow(-1);
  EXPECT_FALSE(Enabled(dlg, CDlgDTD::Id(CDlgDTD::ID_ELEMENT_RENAME)));
  EXPECT_EQ(page->GetElement(), nullptr);
  for (int offset : {CStructure::ID_CHILD_MOVEUP, CStructure::ID_CHILD_MOVEDOWN, CStructure::ID_MOVE_IN_DOCUMENT})
    EXPECT_FALSE(Enabled(page, CStructure::Id(offset))) << offset << ": no element selected";
  dlg->Destroy();
  tApp()->GetCurrentDoc()->ClearDirty();
}

TEST_F(StructureEditorTest, AddTypeWithListAttributeSaveAndReopen) {
  frame->SetSize(1200, 900);  // the editor takes eight ninths of it
  frame->Documents().OpenDocument(sample, true, true);
  ASSERT_NE(tApp()->GetCurrentDoc(), nullptr);
  tcDTD* dtd = tApp()->GetCurrentDoc()->GetDTD();
  // A list the document has already (the sample has none of its own).
  tcAttrList* domains = tEnsureListExists(tApp()->GetCurrentDoc(), L"Domains");
  for (const wchar_t* item : {L"botany", L"law", L"medicine"}) Helper_AddListItem(tApp()->GetCurrentDoc(), domains, item);
  ASSERT_GT(dtd->GetNumLists(), 0);
  // A copy of the name, since the list object goes away with the document and the name is compared
  // again after reopening.
  const std::wstring listName = dtd->GetList(0)->GetName();
  // Looked up by id 4 here and again after reopening, so the test relies on the id surviving the
  // save.
  tcElement* entryType = dtd->GetElementByID(4);
  ASSERT_NE(entryType, nullptr);

  // An ASSERT inside a callback leaves just that callback, not the test. This flag is set after
  // the last check in the editor callback, so a script that stopped early or did not run is
  // noticed below.
  bool played = false;
  uitest::ModalAnswers modal({
      [&](wxDialog* d) {
        CDlgDTD* dlg = dynamic_cast<CDlgDTD*>(d);
        ASSERT_NE(dlg, nullptr);
        CStructure* page = dlg->GetStructure();
        // Add the element type "Gloss": it is the new last row, selected.
        services->messages->textAnswer.reset(new std::wstring(L"Gloss"));
        // The answer is set before the click because the handler asks for the name while the click
        // is being processed.
        Click(dlg, CDlgDTD::Id(CDlgDTD::ID_ELEMENT_ADD));
        tcElement* gloss = dtd->FindElementByName(L"Gloss");
        ASSERT_NE(gloss, nullptr);
        EXPECT_EQ(dlg->GetSelectedElement(), gloss);
        // Its attribute "Domain", made a list attribute with the document's first list.
        services->messages->textAnswer.reset(new std::wstring(L"Domain"));
        Click(page, CStructure::Id(CStructure::ID_ATTR_ADD));
        ASSERT_EQ(page->Attributes().GetAttrRow(), 0);
        services->messages->answer = wxYES;
        // ATTR_LIST serves as the index in the choice too. The list chooser opens inside this call
        // and is answered by the second callback, so the list name can be checked on the next
        // line.
        Choose(page, CStructure::Id(CStructure::ID_ATTR_DATATYPE), ATTR_LIST);
        EXPECT_EQ(page->Attributes().GetAttrList()->GetItemText(0, 4), listName);
        // Allowed under the entry.
        dlg->SelectElementRow(dtd->GetElementIndex(entryType));
        // The type rows follow the DTD order, so the row is computed from the element and not
        // fixed.
        page->Children().SelectTypeRow(dtd->GetElementIndex(gloss));
        EXPECT_TRUE(Enabled(page, CStructure::Id(CStructure::ID_CHILD_ADD)));
        Click(page, CStructure::Id(CStructure::ID_CHILD_ADD));
        // The search returns an index, so zero or more means that the entry type now allows Gloss
        // as a child.
        EXPECT_GE(entryType->FindChildByID(gloss->GetID()), 0);
        EXPECT_EQ(dlg->GetElementList()->GetItemCount(), dtd->GetNumElements());
        EXPECT_EQ(page->Children().GetChildList()->GetItemCount(), entryType->GetNumChildElements());
        EXPECT_EQ(page->Children().GetChildList()->GetItemText(page->Children().GetChildRow()), L"Gloss");
        played = true;
        // Photographed once the dialog's own loop has drawn the changes.
        dlg->CallAfter([dlg] {
          // Runs after the callback has returned, hence the dialog pointer captured by value.
          // EndModal comes last: it lets the menu command return and the test go on.
          uitest::Screenshot(dlg, "StructureEditorStory.png");
          dlg->EndModal(wxID_OK);
        });
      },
      [&](wxDialog* d) {
        // The list chooser: the document's first list (row 1).
        CDlgSelectList* chooser = dynamic_cast<CDlgSelectList*>(d);
        ASSERT_NE(chooser, nullptr);
        // Row 0 is not one of the document's lists, so list i is at row i + 1; with one list there
        // are two rows.
        EXPECT_EQ(chooser->GetList()->GetItemCount(), dtd->GetNumLists() + 1);
        chooser->GetList()->SetItemState(1, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
        wxListEvent e(wxEVT_LIST_ITEM_SELECTED, CDlgSelectList::Id(CDlgSelectList::ID_LIST));
        e.m_itemIndex = 1;
        // The handler is called directly with the row, so the result does not depend on the
        // control sending its own selection event.
        chooser->OnListSelected(e);
        EXPECT_EQ(chooser->GetListID(), dtd->GetList(0)->GetID());
        chooser->EndModal(wxID_OK);
      },
  });
  wxCommandEvent open(wxEVT_MENU, frameid::kDatabaseCustomiseDTD);
  open.SetEventObject(frame);
  // Returns only after the editor has closed, so the edits are complete from here on.
  frame->ProcessWindowEvent(open);
  ASSERT_TRUE(played);
  EXPECT_TRUE(services->messages->shown.empty());
  // Two dialogs in all: the editor and the list chooser opened from it.
  EXPECT_EQ(modal.titles.size(), 2u);

  ASSERT_TRUE(frame->Documents().Save());
  ASSERT_TRUE(frame->Documents().TryCloseCurrentDocument());
  frame->Documents().OpenDocument(sample, true, true);
  ASSERT_NE(tApp()->GetCurrentDoc(), nullptr);
  // The DTD and the types are fetched anew, as the earlier pointers belong to the closed document.
  dtd = tApp()->GetCurrentDoc()->GetDTD();
  tcElement* gloss = dtd->FindElementByName(L"Gloss");
  ASSERT_NE(gloss, nullptr);
  tcAttribute* domain = gloss->FindAttributeByName(L"Domain");
  ASSERT_NE(domain, nullptr);
  EXPECT_EQ(domain->GetType(), ATTR_LIST);
  ASSERT_NE(domain->GetList(), nullptr);
  EXPECT_EQ(domain->GetList()->GetName(), listName);
  entryType = dtd->GetElementByID(4);
  EXPECT_GE(entryType->FindChildByID(gloss->GetID()), 0);

  // A Gloss in an entry, with a value of the list.
  tcEntry* entry = tApp()->GetCurrentDoc()->GetSection(0)->GetEntry(0);
  tcNode* node = AllocateElementHelper(gloss, tApp()->GetCurrentDoc());
  ASSERT_NE(node, nullptr);
  entry->AddChildOrdered(node);
  ASSERT_GT(domain->GetList()->GetNumItems(), 0);
  const std::wstring item = domain->GetList()->GetItemText(0);
  node->SetAttributeS(domain, item);
  EXPECT_EQ(node->GetAttributeS(domain), item);
  // The argument is one past the last child type index, and the expected answer is the number of
  // children, that is the end position.
  EXPECT_EQ(entry->FindChildElementInChildNodes(entryType->GetNumChildElements()), entry->GetNumChildren());
  // The Gloss node was added after the save and is not meant to be kept, so the changed flag is
  // cleared.
  tApp()->GetCurrentDoc()->ClearDirty();
}

}  // namespace

// The element type list as the Database menu opens the editor, over a main
// window as wide as the screen (ctest runs it on a 1024 px screen too):
// every text in sight whole, no column past the list's edge, the pages
// beside it at their width. Where the screen is too narrow for all three
// columns beside the pages, the type column alone gives way.
TEST_F(StructureEditorTest, TheElementListShowsEveryRowWhole) {
  const wxRect screen = wxDisplay(0u).GetClientArea();
  FrameAsWideAsTheScreen();
  frame->Documents().OpenDocument(sample, true, true);
  ASSERT_NE(tApp()->GetCurrentDoc(), nullptr);
  const bool seen = OpenFromMenu([&](CDlgDTD* dlg) {
    ASSERT_TRUE(uitest::PumpUntil(
        [&] { return dlg->IsShownOnScreen() && dlg->SashPlaced() && dlg->GetElementList()->GetClientSize().x > 100; },
        5000));
    uitest::PumpUntil([] { return false; }, 100);  // the list laid out at its width
    wxListCtrl* list = dlg->GetElementList();
    std::string cut;
    for (int c = 0; c < list->GetColumnCount(); ++c) {
      if (list->GetColumnWidth(c) == 0) continue;
      for (int row = 0; row < list->GetItemCount(); ++row) {
        const wxString text = list->GetItemText(row, c);
        if (list->GetTextExtent(text).x + 8 > list->GetColumnWidth(c))
          cut += "\"" + text.utf8_string() + "\" in a column of " + std::to_string(list->GetColumnWidth(c)) + "\n";
      }
    }
    EXPECT_EQ(cut, "");
    if (screen.width >= 1024)
      EXPECT_LE(uitest::ListPastItsWidth(list), 0) << "the columns run past the list's " << list->GetClientSize().x;
    EXPECT_GT(list->GetColumnWidth(0), 0);
    EXPECT_GT(list->GetColumnWidth(2), 0);
    if (screen.width >= 1200) EXPECT_GT(list->GetColumnWidth(1), 0) << "the type column on a wide screen";
    // The pages whole beside the list; on a small screen (800 by 600) the
    // list has what they leave and scrolls sideways, its bar in sight.
    wxNotebook* pages = dlg->GetNotebook();
    int least = 0;
    for (size_t i = 0; i < pages->GetPageCount(); ++i) least = std::max(least, pages->GetPage(i)->GetMinSize().x);
    EXPECT_GE(pages->GetSize().x, pages->GetBestSize().x) << "the pages squeezed";
    if (screen.width < 1024 && uitest::ListPastItsWidth(list) > 0)
      EXPECT_TRUE(uitest::ToolkitShowsScrollbar(list, wxHORIZONTAL)) << "columns past the list, no bar in sight";
    EXPECT_LE(dlg->GetScreenRect().GetRight(), screen.GetRight());
    uitest::Screenshot(dlg, ("ElementList-" + std::to_string(screen.width) + ".png").c_str(), 400);

    // The user drags the sash: as far right as it goes, which leaves the
    // pages their least width and the list more room (on an 800 pixel
    // screen about 100 pixels more), then back to give the pages their whole
    // width; the list's columns follow its width each time.
    const int before = list->GetSize().x;
    wxSplitterWindow* sash = dlg->GetSplitter();
    ASSERT_NE(sash, nullptr);
    auto drag = [&](int to) {
      wxSplitterEvent moving(wxEVT_SPLITTER_SASH_POS_CHANGING, sash);
      moving.SetSashPosition(to);
      sash->ProcessWindowEvent(moving);
      sash->SetSashPosition(moving.GetSashPosition());
      return moving.GetSashPosition();
    };
    const int far = drag(sash->GetClientSize().x - 40);
    EXPECT_LT(far, sash->GetClientSize().x - 40) << "the sash went past the pages' least width";
    ASSERT_TRUE(uitest::PumpUntil([&] { return list->GetSize().x >= far - 8; }, 5000));
    EXPECT_GE(pages->GetSize().x, least) << "the pages squeezed below their least width";
    if (screen.width < 1024) EXPECT_GE(list->GetSize().x, before + 80) << "the list got no wider";
    EXPECT_GT(list->GetColumnWidth(0), 0);
    EXPECT_GT(list->GetColumnWidth(2), 0);
    const int wide = sash->GetClientSize().x - sash->GetSashSize() - pages->GetBestSize().x;
    drag(wide);
    ASSERT_TRUE(uitest::PumpUntil([&] { return pages->GetSize().x >= pages->GetBestSize().x; }, 5000))
        << "the pages did not take the room: " << pages->GetSize().x << " of " << pages->GetBestSize().x;
    EXPECT_GT(list->GetColumnWidth(0), 0);
    EXPECT_GT(list->GetColumnWidth(2), 0);
    if (uitest::ListPastItsWidth(list) > 0)
      EXPECT_TRUE(uitest::ToolkitShowsScrollbar(list, wxHORIZONTAL)) << "columns past the list, no bar in sight";
  });
  EXPECT_TRUE(seen) << "the editor did not open";
}

// The masks page as a user meets it: the values of the selected mask's
// list, each with its tick, and where there are none to list a line that
// says why (no mask in the style set, none selected, a list without
// values), whole and clear of the other controls.
TEST_F(StructureEditorTest, TheMasksPageListsTheValuesOrSaysWhyNone) {
  const wxRect screen = wxDisplay(0u).GetClientArea();
  FrameAsWideAsTheScreen();
  frame->Documents().OpenDocument(sample, true, true);
  tcDocument* doc = tApp()->GetCurrentDoc();
  ASSERT_NE(doc, nullptr);
  tcAttrList* reg = doc->GetDTD()->AddAttrList(L"Register");
  reg->AddListItem(L"formal");
  reg->AddListItem(L"slang");
  tcAttrList* empty = doc->GetDTD()->AddAttrList(L"Regions");
  const int set = doc->GetCurrentStyleSet() >= 0 ? doc->GetCurrentStyleSet() : 0;
  ASSERT_NE(doc->GetStyleSet(set), nullptr);
  for (tcAttrList* list : {reg, empty})
    doc->GetStyleSet(set)->GetMasks().push_back(new tcMask(static_cast<int32_t>(list->GetID()), false));
  const int bare = doc->AddStyleSet(new tcStyles(L"Print"));
  const bool seen = OpenFromMenu([&](CDlgDTD* dlg) {
    CMasks* masks = dlg->GetMasks();
    ASSERT_NE(masks, nullptr);
    wxNotebook* book = dlg->GetNotebook();
    for (size_t i = 0; i < book->GetPageCount(); ++i)
      if (book->GetPage(i) == masks) book->SetSelection(i);
    wxCheckListBox* items = masks->GetItems();
    wxStaticText* note = masks->GetItemsNote();
    // What the user reads beside the masks, and whether the page is
    // whole: every control in sight, none over another, every text whole.
    auto reads = [&](const std::string& shot) {
      uitest::PumpUntil([] { return false; }, 200);
      std::string faults = uitest::Lines(uitest::LayoutFaults(masks));
      if (note->IsShown() && !note->IsShownOnScreen()) faults += "the note is out of sight\n";
      if (items->GetCount() > 0 && items->GetClientSize().y < 2 * items->GetCharHeight())
        faults += "the values' list shows no row\n";
      EXPECT_EQ(faults, "") << shot;
      uitest::Screenshot(dlg, (shot + "-" + std::to_string(screen.width) + ".png").c_str(), 300);
      std::wstring text;
      for (unsigned i = 0; i < items->GetCount(); ++i) text += items->GetString(i).ToStdWstring() + L"|";
      // (its words as the user reads them, on however many lines)
      wxString said = note->GetLabel();
      said.Replace("\n", " ");
      return (note->IsShown() ? L"note: " + said.ToStdWstring() : std::wstring(L"values: ")) + text;
    };
    ASSERT_TRUE(uitest::PumpUntil([&] { return masks->GetCurrentMask() == 0; }, 5000)) << "the first mask";
    EXPECT_EQ(reads("MasksValues"), L"values: formal|slang|");
    masks->GetMasks()->SetItemState(1, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    ASSERT_TRUE(uitest::PumpUntil([&] { return masks->GetCurrentMask() == 1; }, 5000)) << "the second mask";
    EXPECT_EQ(reads("MasksEmptyList"), L"note: " + loc::Tr("MASKS_ITEMS_EMPTY_LIST"));
    masks->GetStyleSets()->SetItemState(bare, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    ASSERT_TRUE(uitest::PumpUntil([&] { return masks->GetCurrentStyleSet() == bare; }, 5000)) << "the bare set";
    EXPECT_EQ(reads("MasksNone"), L"note: " + loc::Tr("MASKS_ITEMS_NO_MASKS"));
  });
  EXPECT_TRUE(seen) << "the editor did not open";
  doc->ClearDirty();
}
