// The Styles page and the style-sets dialog on the sample termbase, as a new
// user tries them: clone a style set, make the headword bold and red, see the
// entry preview follow, save and open again.
#include <algorithm>

#include <gtest/gtest.h>

#include <wx/display.h>
#include <wx/weakref.h>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/checklst.h>
#include <wx/choice.h>
#include <wx/listctrl.h>
#include <wx/notebook.h>
#include <wx/textctrl.h>

#include "common/CommandRegistry.h"
#include "docconfig/StyleEdit.h"
#include "docconfig/ui/StylesAdvanced.h"
#include "fendcore/app/AppContext.h"
#include "docconfig/ui/Choosers.h"
#include "docconfig/ui/DlgDTD.h"
#include "common/Privileges.h"
#include "docconfig/ui/Masks.h"
#include "docconfig/ui/OutputOrder.h"
#include "docconfig/ui/DlgNumberingStyle.h"
#include "docconfig/ui/DlgStyleSets.h"
#include "docconfig/ui/Styles.h"
#include "docconfig/ui/StylesGeneral.h"
#include "docconfig/ui/StylesBorders.h"
#include "docconfig/ui/StylesIndents.h"
#include "fendcore/dtd/DTD.h"
#include "fendcore/events/Events.h"
#include "fendcore/model/DTDEdit.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/Language.h"
#include "fendcore/render/Render.h"
#include "fendcore/styles/Styles.h"
#include "app/DocController.h"
#include "frame/ui/DialogLayout.h"
#include "frame/ui/FrameTestFixture.h"
#include "support/UserAtWork.h"
#include "support/WxTestEnvironment.h"

namespace {
// Tests the style pages of the document dialog and two dialogs that belong to them, by setting
// controls, sending their events and reading the style objects behind them. The fixture opens the
// sample document and counts the style change events, so the tests can tell storing a value from
// telling the views about it. Most tests call Open first, which sets the dialog and page pointers
// that the helpers use. Tests that save and reopen destroy the dialog beforehand and keep only
// ids, names and plain values across the reload, because pointers into the old document no longer
// hold.
const auto* const g_envStylesPageTest = ::testing::AddGlobalTestEnvironment(new WxTestEnvironment);

class StylesPageTest : public FrameTestFixture {
 protected:
  // A failed ASSERT here skips the test body, but googletest still runs TearDown. The handler is
  // added after the document is open, so events from loading are not counted.
  void SetUp() override {
    FrameTestFixture::SetUp();
    frame->SetSize(1200, 900);
    frame->Documents().OpenDocument(sample, true, true);
    ASSERT_NE(tApp()->GetCurrentDoc(), nullptr);
    Evt_StylesChanged.AddHandler(this, &CountChange);
  }
  // The handler goes first, so nothing the dialog does while closing reaches the counter. The
  // frame is shown again because Open and some tests hide it, and the document may be null if
  // opening it failed.
  void TearDown() override {
    Evt_StylesChanged.RemoveHandler(this);
    if (dlg) dlg->Destroy();
    frame->Show();
    if (tApp()->GetCurrentDoc()) tApp()->GetCurrentDoc()->ClearDirty();
    FrameTestFixture::TearDown();
  }
  // Static, so it has no object of its own; the owner given to AddHandler comes back as the second
  // argument and leads to the fixture's counter.
  static void CountChange(tcEvent*, void* owner, void*, void*) { ++static_cast<StylesPageTest*>(owner)->changes; }

  void Open(unsigned char mode = CDlgDTD::MODE_STYLES) {
    dlg = new CDlgDTD(frame, tApp()->GetCurrentDoc(), wxSize(1066, 800), mode, nullptr, nullptr);
    dlg->Show();
    frame->Hide();  // without a window manager it may stay above the dialog
    page = dlg->GetStyles();
    ASSERT_NE(page, nullptr);
  }
  int Row(const tcElement* e, const tcAttribute* a = nullptr) {
    const std::vector<tsStyleRow>& rows = page->GetRows();
    for (size_t i = 0; i < rows.size(); ++i)
      if (rows[i].pElement == e && rows[i].pAttribute == a) return static_cast<int>(i);
    return -1;
  }
  void Choose(teStyleChoice which, const wxString& entry) {
    ASSERT_TRUE(uitest::Choose(page->GetGeneral()->GetChoice(which), entry)) << entry;
  }
  void ShowPage(wxWindow* p) {
    wxNotebook* book = dlg->GetNotebook();
    for (size_t i = 0; i < book->GetPageCount(); ++i)
      if (book->GetPage(i) == p) book->SetSelection(i);
  }
  void Click(wxWindow* window, int id) {
    wxCommandEvent e(wxEVT_BUTTON, id);
    e.SetEventObject(window->FindWindow(id));
    window->FindWindow(id)->GetEventHandler()->ProcessEvent(e);
  }

  // The headword of the sample termbase: the term field of its first
  // language (the language drawn in the first language colour, its term bold).
  std::pair<tcElement*, tcAttribute*> Headword(tcStyles* set) {
    tcDTD* dtd = tApp()->GetCurrentDoc()->GetDTD();
    for (int i = 0; i < dtd->GetNumElements(); ++i) {
      tcElement* e = dtd->GetElement(i);
      tcStyleElement* s = set->FindElementStyle((int32_t)e->GetID());
      // The colour is read from the element's style in the given set and compared exactly,
      // including lower case. An element without a style is skipped.
      if (!s || s->GetColourF() != L"963c3c") continue;
      for (int j = 0; j < e->GetNumAttributes(); ++j) {
        tcStyle* a = set->FindAttributeStyle((int32_t)e->GetID(), (int32_t)e->GetAttribute(j)->GetID());
        // A match needs a bold attribute as well; a language with the right colour but no bold
        // attribute is passed over and the search goes on.
        if (a && a->GetBold() == 1) return {e, e->GetAttribute(j)};
      }
    }
    // Callers must check for null before they use the pair.
    return {nullptr, nullptr};
  }

  // Null until Open runs, and for tests that build their own dialog.
  CDlgDTD* dlg = nullptr;
  // Belongs to the dialog and is not valid after it has been destroyed.
  CStyles* page = nullptr;
  // Tests set this to 0 just before the step they measure, since earlier steps may have counted
  // too.
  int changes = 0;
};

// The page's buttons are its commands: Edit style sets opens the style sets
// dialog, Next and Previous on the smart-styles tab step through the styles
// that have smart-style conditions; each button and a run by name do the
// same, and the commands go with the page.
TEST_F(StylesPageTest, ItsButtonsRunThePagesCommands) {
  Open();
  tcCommandRegistry& registry = tCommands();
  const struct {
    const char* command;
    int offset;
  } buttons[] = {{"styles.edit_style_sets", CStyles::ID_EDIT_STYLESETS},
                 {"styles.next_smart_style", CStyles::ID_NEXT_SMART_STYLE},
                 {"styles.previous_smart_style", CStyles::ID_PREVIOUS_SMART_STYLE}};
  {
    tcCommandRegistry::tcTargetScope on(registry, page);
    for (const auto& b : buttons) {
      const tsCommand* command = registry.Find(b.command);
      ASSERT_NE(command, nullptr) << b.command;
      EXPECT_FALSE(tCommandHelp(*command).empty()) << b.command;
      EXPECT_TRUE(registry.Enabled(*command)) << b.command;
      EXPECT_TRUE(page->FindWindow(CStyles::ButtonId(b.offset))->IsEnabled()) << b.command;
    }
  }
  // Two rows made smart styles: Next by the button, then by name; Previous back.
  tcStyles* set = page->GetCurrentStyleSet();
  ASSERT_NE(set, nullptr);
  const std::vector<tsStyleRow>& rows = page->GetRows();
  ASSERT_GT(rows.size(), 4u);
  std::vector<int> smart;
  for (int r : {1, 3}) {
    tcStyle* style = tGetRowStyle(set, rows[static_cast<size_t>(r)]);
    ASSERT_NE(style, nullptr);
    style->SetLuaModifier(L"return 1");
    smart.push_back(r);
  }
  page->SelectRow(0);
  Click(page, CStyles::ButtonId(CStyles::ID_NEXT_SMART_STYLE));
  EXPECT_EQ(smart[0], page->GetCurrentRow());
  {
    tcCommandRegistry::tcTargetScope on(registry, page);
    EXPECT_EQ(registry.Run("styles.next_smart_style"), teCommandRun::Ran);
  }
  EXPECT_EQ(smart[1], page->GetCurrentRow());
  Click(page, CStyles::ButtonId(CStyles::ID_PREVIOUS_SMART_STYLE));
  EXPECT_EQ(smart[0], page->GetCurrentRow());
  // Edit style sets opens the style sets dialog, from its button and by name.
  int opened = 0;
  {
    uitest::ModalAnswers answers({[&opened](wxDialog* d) {
                                    if (dynamic_cast<CDlgStyleSets*>(d)) ++opened;
                                    d->EndModal(wxID_OK);
                                  },
                                  [&opened](wxDialog* d) {
                                    if (dynamic_cast<CDlgStyleSets*>(d)) ++opened;
                                    d->EndModal(wxID_OK);
                                  }});
    Click(page, CStyles::Id(CStyles::ID_EDIT_STYLESETS));
    tcCommandRegistry::tcTargetScope on(registry, page);
    EXPECT_EQ(registry.Run("styles.edit_style_sets"), teCommandRun::Ran);
  }
  EXPECT_EQ(2, opened);
  for (int r : smart) tGetRowStyle(set, rows[static_cast<size_t>(r)])->SetLuaModifier(L"");
  dlg->Destroy();
  dlg = nullptr;
  EXPECT_TRUE(uitest::PumpUntil([&] { return registry.Find("styles.edit_style_sets") == nullptr; }, 10000))
      << "the commands outlived the page";
}

TEST_F(StylesPageTest, ListsSetsAndRowsAndLoadsWithoutWriting) {
  tApp()->GetCurrentDoc()->SetCurrentStyleSet(-1);  // opens on the last set
  Open();
  EXPECT_EQ(tApp()->GetCurrentDoc()->GetNumStyleSets() - 1, page->GetCurrentStyleSetIndex());
  EXPECT_EQ(page->GetStyleSetList()->GetItemCount(), tApp()->GetCurrentDoc()->GetNumStyleSets());
  EXPECT_EQ(-1, page->GetCurrentRow());
  EXPECT_FALSE(page->GetGeneral()->GetChoice(STYLECHOICE_BOLD)->IsEnabled());

  tcElement* entry = tApp()->GetCurrentDoc()->GetDTD()->GetElementByID(4);
  // Here this is simply the first attribute of element type 4; it does not come from Headword().
  tcAttribute* headword = entry->GetAttribute(0);
  const int row = Row(entry, headword);
  ASSERT_GE(row, 0);
  // Attribute rows are indented by four spaces under their element.
  EXPECT_EQ(L"    " + headword->GetName(), page->GetStylesList()->GetItemText(row).ToStdWstring());
  // Element rows are darker than the window.
  EXPECT_NE(page->GetStylesList()->GetItemBackgroundColour(Row(entry)),
            page->GetStylesList()->GetItemBackgroundColour(row));

  tApp()->GetCurrentDoc()->ClearDirty();
  // Counter and changed flag are both reset, so whatever shows up next can only come from
  // selecting the row.
  changes = 0;
  page->SelectRow(row);
  EXPECT_EQ(row, page->GetCurrentRow());
  EXPECT_EQ(0, changes);  // loading writes nothing back
  EXPECT_FALSE(tApp()->GetCurrentDoc()->IsDirty());
  EXPECT_TRUE(page->GetGeneral()->GetChoice(STYLECHOICE_BOLD)->IsEnabled());
  const std::wstring expected = L" " + tApp()->GetCurrentDoc()->GetStyleSet(page->GetCurrentStyleSetIndex())->GetName() + L" / " +
                                entry->GetName() + L"::" + headword->GetName();
  EXPECT_EQ(expected, page->GetSignpost()->GetValue().ToStdWstring());

  // Following the structure page's element selects its row.
  dlg->SelectElementRow(tApp()->GetCurrentDoc()->GetDTD()->GetElementIndex(entry));
  EXPECT_EQ(Row(entry), page->GetCurrentRow());
  uitest::Screenshot(dlg, "StylesPageGeneral.png");
}

TEST_F(StylesPageTest, CloneMakeHeadwordBoldAndRedSaveAndReopen) {
  Open();
  // Indexes start at 0, so the old count is also the index of the clone: with one set before, the
  // clone is set 1 and the count becomes 2.
  const int before = tApp()->GetCurrentDoc()->GetNumStyleSets();
  {
    // The block ends this dialog's life before the page is checked, so what the page shows then
    // does not depend on the dialog still being there.
    CDlgStyleSets sets(tApp()->GetCurrentDoc(), page);
    EXPECT_EQ(0, sets.GetCurrent());
    services->messages->textAnswer.reset(new std::wstring(L"Screen"));
    Click(&sets, CDlgStyleSets::Id(CDlgStyleSets::ID_CLONE));
    ASSERT_EQ(before + 1, tApp()->GetCurrentDoc()->GetNumStyleSets());
    // The clone is added at the end and becomes current, which is also why it cannot move down.
    EXPECT_EQ(before, sets.GetCurrent());
    EXPECT_EQ(L"Screen", sets.GetList()->GetItemText(before).ToStdWstring());
    EXPECT_FALSE(sets.GetButton(CDlgStyleSets::Id(CDlgStyleSets::ID_MOVE_DOWN))->IsEnabled());
  }
  // The page followed the new set through its events.
  EXPECT_EQ(tApp()->GetCurrentDoc()->GetNumStyleSets(), page->GetStyleSetList()->GetItemCount());
  // No event is sent by hand here: the list reports its own selection, and the next line makes
  // sure that the page took it.
  page->GetStyleSetList()->SetItemState(before, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                                        wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
  ASSERT_EQ(before, page->GetCurrentStyleSetIndex());
  tApp()->GetCurrentDoc()->SetCurrentStyleSet(before);  // the preview shows the new set

  auto [language, term] = Headword(tApp()->GetCurrentDoc()->GetStyleSet(before));
  ASSERT_NE(term, nullptr);
  // Language and term come from the DTD and are the same for each set; the set only decides which
  // style they lead to.
  page->SelectRow(Row(language, term));
  // Headword() picked this term because it is bold already, so choosing On at once would change
  // nothing. Off first makes the next choice a real change, counted as exactly one.
  Choose(STYLECHOICE_BOLD, L"Off");
  changes = 0;
  Choose(STYLECHOICE_BOLD, L"On");
  EXPECT_EQ(1, changes);
  // Typing a colour: each keystroke is stored and the document is changed at
  // once; the views are told once typing pauses.
  wxTextCtrl* colour = page->GetGeneral()->GetText(STYLETEXT_COLOURF);
  // SetValue sends a text event each time, so this acts like six keystrokes, with FF0000 as the
  // last value stored.
  for (const wchar_t* typed : {L"F", L"FF", L"FF0", L"FF00", L"FF000", L"FF0000"}) colour->SetValue(typed);
  tcStyle* style = tGetRowStyle(tApp()->GetCurrentDoc()->GetStyleSet(before), {language, term});
  EXPECT_EQ(L"FF0000", style->GetColourF());
  EXPECT_EQ(1, style->GetBold());
  EXPECT_TRUE(tApp()->GetCurrentDoc()->IsDirty());
  EXPECT_EQ(L"FF0000", page->GetGeneral()->GetSwatch(false)->GetLabel().ToStdWstring());
  EXPECT_TRUE(uitest::PumpUntil([&] { return changes >= 2; }, 30000)) << "the views were not told of the new colour";
  // One for bold and one for the colour: the six keystrokes together gave a single notice.
  EXPECT_EQ(2, changes);

  tcEntry* first = tApp()->GetCurrentDoc()->GetSection(0)->GetEntry(0);
  const std::string html = tEntryToHTML(tApp()->GetCurrentDoc(), first);
  // The style holds the bare digits; the # is added when the HTML is written.
  EXPECT_NE(std::string::npos, html.find("color:#FF0000;")) << html;
  uitest::Screenshot(dlg, "StylesPageHeadwordRed.png");

  // Ids are copied out because the element and attribute objects go away with the document.
  const int32_t languageID = (int32_t)language->GetID(), termID = (int32_t)term->GetID();
  // The dialog was built on this document, so it goes before the document is closed.
  dlg->Destroy();
  dlg = nullptr;
  ASSERT_TRUE(frame->Documents().Save());
  ASSERT_TRUE(frame->Documents().TryCloseCurrentDocument());
  frame->Documents().OpenDocument(sample, true, true);
  ASSERT_NE(tApp()->GetCurrentDoc(), nullptr);
  tcStyles* screen = tApp()->GetCurrentDoc()->FindStyleSet(L"Screen");
  ASSERT_NE(screen, nullptr);
  // Finding the style by set name and ids shows that the saved file carries the new set and not
  // just the open document.
  tcStyle* reread = screen->FindAttributeStyle(languageID, termID);
  ASSERT_NE(reread, nullptr);
  EXPECT_EQ(L"FF0000", reread->GetColourF());
  EXPECT_EQ(1, reread->GetBold());
}

TEST_F(StylesPageTest, IndentsTab) {
  Open();
  CStylesIndents* indents = page->GetIndents();
  ASSERT_NE(indents, nullptr);
  // No row is selected yet, so there is no style for the field to edit.
  EXPECT_FALSE(indents->GetNumber(STYLENUMBER_INDENT)->IsEnabled());
  tcElement* entry = tApp()->GetCurrentDoc()->GetDTD()->GetElementByID(4);
  const int row = Row(entry);
  page->SelectRow(row);
  ASSERT_TRUE(indents->GetNumber(STYLENUMBER_INDENT)->IsEnabled());
  changes = 0;
  indents->GetNumber(STYLENUMBER_INDENT)->SetValue(L"1.5");
  tcStyle* style = page->GetStyle(row);
  // The value is in the style at once, before any notice; 1.5 has an exact binary form, so
  // comparing for equality is sound.
  EXPECT_EQ(1.5f, style->GetIndent());
  // Leaving the row sends the waiting notice, and coming back refills the field from the style,
  // which turns the typed 1.5 into 1.500.
  page->SelectRow(row + 1);
  page->SelectRow(row);
  EXPECT_EQ(L"1.500", indents->GetNumber(STYLENUMBER_INDENT)->GetValue().ToStdWstring());
  EXPECT_EQ(1, changes);  // the typed change, told once when leaving the row; loading told nothing
  for (size_t i = 0; i < page->GetNotebook()->GetPageCount(); ++i)
    if (page->GetNotebook()->GetPage(i) == indents) page->GetNotebook()->SetSelection(i);
  uitest::Screenshot(dlg, "StylesPageIndents.png");
}

TEST_F(StylesPageTest, MaskAndOutputOrderSurviveSaveAndReopen) {
  // The list is made before the dialog opens, so it is there when the pages are filled.
  tcAttrList* domains = tEnsureListExists(tApp()->GetCurrentDoc(), L"Domains");
  for (const wchar_t* item : {L"botany", L"law", L"medicine"}) Helper_AddListItem(tApp()->GetCurrentDoc(), domains, item);
  // Index 1 is the second item added. Its id is kept because a mask stores item ids and not
  // positions.
  const uint32_t law = domains->GetItemID(1);
  Open(CDlgDTD::MODE_STRUCTURE);
  CMasks* masks = dlg->GetMasks();
  ASSERT_NE(masks, nullptr);
  const int set = masks->GetCurrentStyleSet();
  ASSERT_GE(set, 0);
  tcStyles* styles = tApp()->GetCurrentDoc()->GetStyleSet(set);
  // Without a mask there is nothing whose items could be ticked.
  EXPECT_FALSE(masks->GetItems()->IsEnabled());
  {
    // The chooser opens while the Add click is being processed, so its answer must be in place
    // first; the block limits it to this one click.
    uitest::ModalAnswers modal({[&](wxDialog* d) {
      CDlgSelectList* chooser = dynamic_cast<CDlgSelectList*>(d);
      ASSERT_NE(chooser, nullptr);
      const int row = tApp()->GetCurrentDoc()->GetDTD()->GetListIndex(domains) + 1;  // after "new list"
      chooser->GetList()->SetItemState(row, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
      wxListEvent e(wxEVT_LIST_ITEM_SELECTED, CDlgSelectList::Id(CDlgSelectList::ID_LIST));
      e.m_itemIndex = row;
      chooser->OnListSelected(e);
      chooser->EndModal(wxID_OK);
    }});
    Click(masks, CMasks::Id(CMasks::ID_ADD));
  }
  ASSERT_EQ(1u, styles->GetMasks().size());
  EXPECT_EQ(0, masks->GetCurrentMask());
  EXPECT_EQ(L"Domains", masks->GetMasks()->GetItemText(0).ToStdWstring());
  ASSERT_EQ(3u, masks->GetItems()->GetCount());
  // Check() changes the box without sending an event, so the tick is sent by hand with the item's
  // index.
  masks->GetItems()->Check(1);
  wxCommandEvent tick(wxEVT_CHECKLISTBOX, CMasks::Id(CMasks::ID_ITEMS));
  tick.SetInt(1);
  tick.SetEventObject(masks->GetItems());
  masks->GetItems()->GetEventHandler()->ProcessEvent(tick);
  EXPECT_EQ(std::vector<uint32_t>{law}, styles->GetMasks()[0]->aItems);
  ShowPage(masks);
  uitest::Screenshot(dlg, "MasksPage.png");
  masks->GetStyleSets()->Refresh();

  // The entry's output order in the same set: its first item moves down and is hidden.
  tcElement* entry = tApp()->GetCurrentDoc()->GetDTD()->GetElementByID(4);
  dlg->SelectElementRow(tApp()->GetCurrentDoc()->GetDTD()->GetElementIndex(entry));
  COutputOrder* order = dlg->GetOutputOrder();
  ASSERT_EQ(entry, order->GetElement());
  // The same set that received the mask, so a single style set shows both edits after reopening.
  order->GetStyleSets()->SetItemState(set, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                                      wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
  tcElementOrderItems* items = styles->GetOrder().GetOrderElement((int32_t)entry->GetID());
  ASSERT_NE(items, nullptr);
  ASSERT_GE(items->GetNumOrderItems(), 2);
  ASSERT_EQ(items->GetNumOrderItems(), order->GetItems()->GetItemCount());
  EXPECT_EQ(0, order->GetCurrentItem());
  const std::wstring firstName = order->GetItems()->GetItemText(0).ToStdWstring();
  // Keeping the pointer shows that moving shifts the same item object from index 0 to 1 and does
  // not build a new one.
  tcOrderItem* first = items->GetOrderItem(0);
  Click(order, COutputOrder::Id(COutputOrder::ID_MOVE_DOWN));
  EXPECT_EQ(1, order->GetCurrentItem());
  EXPECT_EQ(first, items->GetOrderItem(1));
  EXPECT_EQ(firstName, order->GetItems()->GetItemText(1).ToStdWstring());
  // Read and not assumed, so the test works from either state: if shown, the column goes from "y"
  // to empty, otherwise from empty to "y".
  const bool shown = first->IsVisible();
  EXPECT_EQ(shown ? L"y" : L"", order->GetItems()->GetItemText(1, 1).ToStdWstring());
  wxCommandEvent check(wxEVT_CHECKBOX, COutputOrder::Id(COutputOrder::ID_VISIBLE));
  check.SetEventObject(order->GetVisible());
  // The check box itself is left as it is; the event alone is expected to flip the item's
  // visibility.
  order->GetVisible()->GetEventHandler()->ProcessEvent(check);
  EXPECT_EQ(!shown, first->IsVisible());
  EXPECT_EQ(shown ? L"" : L"y", order->GetItems()->GetItemText(1, 1).ToStdWstring());
  // The type is copied as a number, since the item itself is gone after the reload.
  const int firstType = first->GetType();

  dlg->Destroy();
  dlg = nullptr;
  ASSERT_TRUE(frame->Documents().Save());
  ASSERT_TRUE(frame->Documents().TryCloseCurrentDocument());
  frame->Documents().OpenDocument(sample, true, true);
  ASSERT_NE(tApp()->GetCurrentDoc(), nullptr);
  // The set is found again by index, so the save has to keep the order of the sets.
  styles = tApp()->GetCurrentDoc()->GetStyleSet(set);
  ASSERT_EQ(1u, styles->GetMasks().size());
  EXPECT_EQ(1u, styles->GetMasks()[0]->aItems.size());
  entry = tApp()->GetCurrentDoc()->GetDTD()->GetElementByID(4);
  items = styles->GetOrder().GetOrderElement((int32_t)entry->GetID());
  ASSERT_NE(items, nullptr);
  // Index 1 must hold the item that started at index 0, so both its new place and its visibility
  // were stored.
  EXPECT_EQ(firstType, items->GetOrderItem(1)->GetType());
  EXPECT_EQ(!shown, items->GetOrderItem(1)->IsVisible());
}

TEST_F(StylesPageTest, BordersTab) {
  Open();
  CStylesBorders* borders = page->GetBorders();
  ASSERT_NE(borders, nullptr);
  EXPECT_FALSE(borders->GetWidth(BORDERSIDE_LEFT)->IsEnabled());
  auto [language, term] = Headword(tApp()->GetCurrentDoc()->GetStyleSet(page->GetCurrentStyleSetIndex()));
  ASSERT_NE(language, nullptr);
  // Uses the language's own row; the term found with it is not needed here.
  page->SelectRow(Row(language));
  tcStyle* style = page->GetStyle(page->GetCurrentRow());
  // A solid line on every side, two wide.
  borders->GetApplyToAll()->SetValue(true);
  wxChoice* left = borders->GetStyleChoice(BORDERSIDE_LEFT);
  // The border constants double as positions in the choice. SetSelection sends nothing, so the
  // event follows by hand.
  left->SetSelection(BORDER_SOLID);
  wxCommandEvent choose(wxEVT_CHOICE, left->GetId());
  choose.SetInt(BORDER_SOLID);
  choose.SetEventObject(left);
  left->GetEventHandler()->ProcessEvent(choose);
  // With apply to all on, a choice made on the left must reach the other three sides too.
  for (teBorderSide side : {BORDERSIDE_LEFT, BORDERSIDE_RIGHT, BORDERSIDE_TOP, BORDERSIDE_BOTTOM})
    EXPECT_EQ(BORDER_SOLID, tStyleBorder(style, side)->nStyle);
  borders->GetWidth(BORDERSIDE_LEFT)->SetValue(L"2");
  EXPECT_EQ(L"2", borders->GetWidth(BORDERSIDE_LEFT)->GetValue().ToStdWstring());
  // The field being typed in keeps its text "2", while the other sides are refilled from the
  // stored number and show six decimals.
  EXPECT_EQ(L"2.000000", borders->GetWidth(BORDERSIDE_RIGHT)->GetValue().ToStdWstring());
  EXPECT_EQ(2.0f, style->BorderB.fWidth);
  // A colour being typed is stored only once it is one.
  borders->GetColour(BORDERSIDE_TOP)->SetValue(L"00");
  // "00" is not stored and the colour stays empty, unlike on the general tab, where each keystroke
  // is kept.
  EXPECT_EQ(L"", style->BorderT.sColour);
  borders->GetColour(BORDERSIDE_TOP)->SetValue(L"0000FF");
  // Typed on the top but read on the left, because apply to all is still on.
  EXPECT_EQ(L"0000FF", style->BorderL.sColour);
  EXPECT_NE(std::string::npos, borders->GetPreviewPage().find("Sample text"));
  EXPECT_NE(std::string::npos, borders->GetPreviewPage().find("solid"));
  // No line on the top: its width, colour and button go, its padding stays.
  borders->GetApplyToAll()->SetValue(false);
  // Apply to all was switched off first, so this choice touches the top alone; the left side's
  // width must stay usable, as checked below.
  wxChoice* top = borders->GetStyleChoice(BORDERSIDE_TOP);
  top->SetSelection(BORDER_NONE);
  wxCommandEvent none(wxEVT_CHOICE, top->GetId());
  none.SetInt(BORDER_NONE);
  none.SetEventObject(top);
  top->GetEventHandler()->ProcessEvent(none);
  EXPECT_FALSE(borders->GetWidth(BORDERSIDE_TOP)->IsEnabled());
  EXPECT_FALSE(borders->GetPick(BORDERSIDE_TOP)->IsEnabled());
  EXPECT_TRUE(borders->GetPadding(BORDERSIDE_TOP)->IsEnabled());
  EXPECT_TRUE(borders->GetWidth(BORDERSIDE_LEFT)->IsEnabled());
  // Two steps, as the borders tab sits in a notebook inside the styles page: first the outer page,
  // then the tab.
  ShowPage(page);
  for (size_t i = 0; i < page->GetNotebook()->GetPageCount(); ++i)
    if (page->GetNotebook()->GetPage(i) == borders) page->GetNotebook()->SetSelection(i);
  uitest::Screenshot(dlg, "StylesPageBorders.png", 3000);
}

TEST_F(StylesPageTest, OutputOrderPagePicture) {
  Open(CDlgDTD::MODE_STYLES);
  tcElement* entry = tApp()->GetCurrentDoc()->GetDTD()->GetElementByID(4);
  dlg->SelectElementRow(tApp()->GetCurrentDoc()->GetDTD()->GetElementIndex(entry));
  COutputOrder* order = dlg->GetOutputOrder();
  ASSERT_EQ(entry, order->GetElement());
  EXPECT_GT(order->GetItems()->GetItemCount(), 1);
  // Special elements are not followed.
  dlg->SelectElementRow(0);
  // The page must drop the entry type and empty its list, not go on showing the previous element.
  EXPECT_EQ(nullptr, order->GetElement());
  EXPECT_EQ(0, order->GetItems()->GetItemCount());
  EXPECT_FALSE(order->FindWindow(COutputOrder::Id(COutputOrder::ID_MOVE_UP))->IsEnabled());
  // Selected again so that the picture shows a filled list.
  dlg->SelectElementRow(tApp()->GetCurrentDoc()->GetDTD()->GetElementIndex(entry));
  ShowPage(order);
  uitest::Screenshot(dlg, "OutputOrderPage.png");
}

TEST_F(StylesPageTest, StyleSetsDialogPicture) {
  frame->Hide();
  // A local dialog with the frame as parent: Open is not used, so dlg stays null and TearDown has
  // nothing to destroy.
  CDlgStyleSets sets(tApp()->GetCurrentDoc(), frame);
  services->messages->textAnswer.reset(new std::wstring(L"Print"));
  Click(&sets, CDlgStyleSets::Id(CDlgStyleSets::ID_CLONE));
  // Two sets means that the sample starts with one, so the clone is at index 1.
  ASSERT_EQ(2, sets.GetList()->GetItemCount());
  EXPECT_TRUE(sets.GetButton(CDlgStyleSets::Id(CDlgStyleSets::ID_DELETE))->IsEnabled());
  // Up and down again: the order is back and the moved set stays selected.
  Click(&sets, CDlgStyleSets::Id(CDlgStyleSets::ID_MOVE_UP));
  // Print goes from index 1 to 0 and back to 1; each time the set order in the document and the
  // dialog's selection must agree.
  EXPECT_EQ(0, sets.GetCurrent());
  EXPECT_EQ(L"Print", tApp()->GetCurrentDoc()->GetStyleSet(0)->GetName());
  Click(&sets, CDlgStyleSets::Id(CDlgStyleSets::ID_MOVE_DOWN));
  EXPECT_EQ(1, sets.GetCurrent());
  EXPECT_EQ(L"Print", tApp()->GetCurrentDoc()->GetStyleSet(1)->GetName());
  EXPECT_EQ(L"Print", sets.GetList()->GetItemText(1).ToStdWstring());
  sets.Show();
  uitest::Screenshot(&sets, "StyleSetsDialog.png");
}

// The general tab's Edit Numbering is the page's command: greyed on a row
// that is no numbered attribute's, the button and a run by name open the
// numbering dialog of the row's style; a user who may not change the
// styles finds it greyed as his right goes, and a run is refused with the
// rights sentence.
TEST_F(StylesPageTest, EditNumberingIsThePagesCommand) {
  tcElement* entry = tApp()->GetCurrentDoc()->GetDTD()->GetElementByID(4);
  tcAttribute* number = entry->AddAttribute(L"SenseNumber", 1);
  ASSERT_NE(tGetRowStyle(tApp()->GetCurrentDoc()->GetStyleSet(0), {entry, number}), nullptr);
  tApp()->GetCurrentDoc()->SetCurrentStyleSet(0);
  Open();
  tcCommandRegistry& registry = tCommands();
  const tsCommand* command = registry.Find("styles.edit_numbering");
  ASSERT_NE(command, nullptr);
  EXPECT_FALSE(tCommandLabel(*command).empty());
  EXPECT_FALSE(tCommandHelp(*command).empty());
  wxButton* button = page->GetGeneral()->GetNumberingButton();
  auto run = [&] {
    tcCommandRegistry::tcTargetScope on(registry, page);
    return registry.Run("styles.edit_numbering");
  };
  page->SelectRow(Row(entry));
  EXPECT_FALSE(button->IsEnabled()) << "an element's row has no numbering";
  EXPECT_EQ(run(), teCommandRun::NotEnabled);
  page->SelectRow(Row(entry, number));
  ASSERT_TRUE(button->IsEnabled());
  int opened = 0;
  {
    const auto answer = [&opened](wxDialog* d) {
      if (dynamic_cast<CDlgNumberingStyle*>(d)) ++opened;
      d->EndModal(wxID_CANCEL);
    };
    uitest::ModalAnswers answers({answer, answer});
    Click(page, CStyles::ButtonId(CStyles::ID_EDIT_NUMBERING));
    EXPECT_EQ(run(), teCommandRun::Ran);
  }
  EXPECT_EQ(2, opened);
  {
    tcUserAtWork user(tApp()->GetCurrentDoc(), L"stylist");
    ASSERT_TRUE(user.LoggedOn());
    user.Take(PRIV_STRUCTURE);
    EXPECT_FALSE(button->IsEnabled()) << "Edit Numbering stayed enabled as the right went";
    services->messages->shown.clear();
    uitest::ModalAnswers answers({});
    EXPECT_EQ(run(), teCommandRun::Refused);
    EXPECT_TRUE(answers.titles.empty()) << "the numbering dialog opened without the right";
    ASSERT_EQ(services->messages->shown.size(), 1u);
    EXPECT_EQ(services->messages->shown[0].text, tPrivilegeRefusalText(PRIV_STRUCTURE));
    user.Give(PRIV_STRUCTURE);
    EXPECT_TRUE(button->IsEnabled());
  }
}

// The numbering dialog on the screen it opens on (ctest runs it on a 1024
// pixel one and an 800x600 one too): the schemes' names and descriptions
// whole in sight (on five sixths of a 1024 pixel screen it showed the names
// and a strip of the descriptions; on an 800x600 one the levels, as wide as
// their options' labels beside the buttons, left the list the room for its
// names only), and their samples too where the screen has the room; the
// dialog on the screen, its controls whole and apart.
TEST_F(StylesPageTest, NumberingDialogShowsTheSchemesWhole) {
  tcElement* entry = tApp()->GetCurrentDoc()->GetDTD()->GetElementByID(4);
  tcAttribute* number = entry->AddAttribute(L"SenseNumber", 1);
  frame->Hide();
  CDlgNumberingStyle dialog(tApp()->GetCurrentDoc(), frame, entry, number, tApp()->GetCurrentDoc()->GetStyleSet(0));
  dialog.Show();
  const wxRect screen = wxDisplay(0u).GetClientArea();
  wxListCtrl* schemes = dialog.GetSchemeList();
  uitest::PumpUntil([&] { return dialog.IsShownOnScreen() && schemes->GetClientSize().x > 100; }, 3000);
  uitest::PumpUntil([] { return false; }, 200);
  int right = 0;
  std::string cut;
  for (int c = 0; c < schemes->GetColumnCount(); ++c) {
    right += schemes->GetColumnWidth(c);
    for (int row = 0; row < schemes->GetItemCount(); ++row)
      if (schemes->GetTextExtent(schemes->GetItemText(row, c)).x + 8 > schemes->GetColumnWidth(c))
        cut += "\"" + schemes->GetItemText(row, c).utf8_string() + "\" in a column of " +
               std::to_string(schemes->GetColumnWidth(c)) + "\n";
  }
  // Each description beside its name, in sight (a description wider than
  // half the list apart, on a small screen).
  const int shown = schemes->GetClientSize().x;
  for (int row = 0; row < schemes->GetItemCount(); ++row) {
    const int need = schemes->GetTextExtent(schemes->GetItemText(row, 1)).x + 8;
    if (screen.width < 1200 && need > shown / 2) continue;
    EXPECT_LE(schemes->GetColumnWidth(0) + need, shown) << "\"" << schemes->GetItemText(row, 1) << "\" out of sight";
  }
  EXPECT_EQ(cut, "");
  if (screen.width >= 1200) EXPECT_LE(uitest::ListPastItsWidth(schemes), 0) << "the samples run past the list";
  EXPECT_TRUE(screen.Contains(dialog.GetScreenRect())) << "the dialog is not wholly on the screen";
  EXPECT_EQ(uitest::Lines(uitest::LayoutFaults(&dialog)), "");
  uitest::Screenshot(&dialog, ("NumberingStyleSchemes-" + std::to_string(screen.width) + ".png").c_str(), 300);
  frame->Show();
}

TEST_F(StylesPageTest, NumberingDialogEditsAWorkingCopy) {
  tcElement* entry = tApp()->GetCurrentDoc()->GetDTD()->GetElementByID(4);
  tcAttribute* number = entry->AddAttribute(L"SenseNumber", 1);
  tcStyles* set = tApp()->GetCurrentDoc()->GetStyleSet(0);
  // The cast holds because the row names an attribute, so its style is an attribute style.
  tcStyleAttribute* style = static_cast<tcStyleAttribute*>(tGetRowStyle(set, {entry, number}));
  tNumberingAddLevel(style->aAutoNumber, AUTONUMBER_NUMBERS);
  // A copy made before the dialog exists, to compare with the style at the end.
  const std::vector<tcAutoNumber> stored = style->aAutoNumber;
  frame->Hide();
  CDlgNumberingStyle dialog(tApp()->GetCurrentDoc(), frame, entry, number, set);
  EXPECT_EQ(1, dialog.GetLevelList()->GetItemCount());
  EXPECT_EQ(0, dialog.GetCurrentLevel());
  EXPECT_EQ(17, dialog.GetSchemeList()->GetItemCount());
  EXPECT_EQ(L"1 2 3", dialog.GetSchemeList()->GetItemText(1, 2).ToStdWstring());
  // Two more levels: a, b, c and i, ii, iii.
  for (long scheme : {2L, 4L}) {
    // Selecting a scheme decides what Add appends; schemes 2 and 4 become levels 2 and 3 after the
    // one the style has already.
    dialog.GetSchemeList()->SetItemState(scheme, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    Click(&dialog, CDlgNumberingStyle::Id(CDlgNumberingStyle::ID_ADD));
  }
  ASSERT_EQ(3, dialog.GetLevelList()->GetItemCount());
  // The first column counts from 1, so row 2 reads "3".
  EXPECT_EQ(L"3", dialog.GetLevelList()->GetItemText(2, 0).ToStdWstring());
  EXPECT_EQ(L"i,ii,iii ...", dialog.GetLevelList()->GetItemText(2, 1).ToStdWstring());
  EXPECT_EQ(2, dialog.GetCurrentLevel());
  // The middle level is removed on purpose: the third then moves up to row 1 and must be
  // renumbered from "3" to "2".
  dialog.GetLevelList()->SetItemState(1, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
  Click(&dialog, CDlgNumberingStyle::Id(CDlgNumberingStyle::ID_REMOVE));
  // Removing leaves no level selected, and so Remove itself must be off.
  EXPECT_EQ(-1, dialog.GetCurrentLevel());
  EXPECT_EQ(L"2", dialog.GetLevelList()->GetItemText(1, 0).ToStdWstring());
  EXPECT_FALSE(dialog.FindWindow(CDlgNumberingStyle::Id(CDlgNumberingStyle::ID_REMOVE))->IsEnabled());
  // The dialog's copy now has two levels while the style still has its single one, which shows
  // that the edits stay in the copy.
  EXPECT_EQ(2u, dialog.GetLevels().size());
  dialog.Show();
  uitest::Screenshot(&dialog, "NumberingStyleDialog.png");
  // The style keeps its levels until the page copies them after OK.
  EXPECT_TRUE(stored == style->aAutoNumber);
}

}  // namespace

namespace {
// Opened from a main window that fills a 1024 x 768 screen (or a smaller
// one, the main window filling it), the styles dialog is as wide as its
// General tab and its element list need where the screen has the room, and
// no wider than the screen: every control of the tab lies in sight, none to
// be scrolled to sideways. (ctest runs it on a 1024 x 768 screen too.)
TEST_F(StylesPageTest, TheGeneralTabNeedsNoSidewaysScrollingOnASmallScreen) {
  int width = 0, height = 0;
  const wxRect screen = wxDisplay(0u).GetClientArea();
  tStylesDialogSize(std::min(1024, screen.width), std::min(768, screen.height), width, height);
  dlg = new CDlgDTD(frame, tApp()->GetCurrentDoc(), wxSize(width, height), CDlgDTD::MODE_STYLES, nullptr, nullptr);
  dlg->Show();
  frame->Hide();
  page = dlg->GetStyles();
  ASSERT_NE(page, nullptr);
  ShowPage(page);
  uitest::PumpUntil([&] { return dlg->IsShown() && page->GetGeneral()->IsShownOnScreen(); }, 3000);
  CStylesGeneral* general = page->GetGeneral();
  auto cut = [&] {
    const int shown = general->GetClientSize().x;
    std::string out;
    for (wxWindow* c : general->GetChildren())
      if (c->IsShown() && c->GetRect().GetRight() >= shown)
        out += uitest::Describe(c) + " ends at " + std::to_string(c->GetRect().GetRight()) + " of " +
               std::to_string(shown) + "\n";
    return out;
  };
  // The page takes its width once the dialog is up.
  uitest::PumpUntil([&] { return cut().empty(); }, 3000);
  EXPECT_EQ(cut(), "");
  EXPECT_LE(dlg->GetSize().x, wxDisplay(0u).GetClientArea().width) << "wider than the screen";
  uitest::Screenshot(dlg, "styles-small-screen.png", 300);
}

// Opened as Format > Styles opens it, from a main window of 1000 pixels
// (whose width holds the pages and the element list's least width) or of
// 800 (a small laptop's, the screen's whole width there), the dialog lies
// within the main window, its General tab whole: the element list's and
// the styles list's columns scroll sideways in it rather than widening the
// dialog past the main window's right edge.
TEST_F(StylesPageTest, TheDialogStaysWithinAMainWindowThatHoldsItsPages) {
  const wxRect screen = wxDisplay(0u).GetClientArea();
  // A field of a long name, as a user names his own: the styles' list of
  // fields asked for its whole width, and beside the pages the dialog grew
  // past an 800 pixel main window, squeezed by the screen below what the
  // pages need.
  tApp()->GetCurrentDoc()->GetDTD()->GetElementByID(4)->AddAttribute(L"AdministrativeStatusOfTheSourceTerm", 0);
  for (const wxSize size : {wxSize(1000, 700), wxSize(800, 560)}) {
    SCOPED_TRACE("a main window of " + std::to_string(size.x) + "x" + std::to_string(size.y));
    if (size.x > screen.width || size.y > screen.height) continue;
    frame->Show();
    frame->SetSize(0, 0, size.x, size.y);
    uitest::PumpUntil([&] { return frame->GetSize() == size; }, 3000);
    int width = 0, height = 0;
    tStylesDialogSize(frame->GetSize().x, frame->GetSize().y, width, height);
    dlg = new CDlgDTD(frame, tApp()->GetCurrentDoc(), wxSize(width, height), CDlgDTD::MODE_STYLES, nullptr, nullptr);
    dlg->Show();
    page = dlg->GetStyles();
    ASSERT_NE(page, nullptr);
    uitest::PumpUntil([&] { return dlg->IsShown() && page->GetGeneral()->IsShownOnScreen(); }, 3000);
    const wxRect main = frame->GetScreenRect(), shown = dlg->GetScreenRect();
    EXPECT_LE(shown.width, main.width) << "wider than its main window";
    EXPECT_GE(shown.x, main.x);
    EXPECT_LE(shown.GetRight(), main.GetRight()) << "reaches past the main window's right edge";
    // The element list keeps its least width; the General tab its controls whole.
    wxListCtrl* list = dlg->GetElementList();
    ASSERT_NE(list, nullptr);
    EXPECT_GE(list->GetSize().x, 150);
    CStylesGeneral* general = page->GetGeneral();
    uitest::PumpUntil([&] {
      for (wxWindow* c : general->GetChildren())
        if (c->IsShown() && c->GetRect().GetRight() >= general->GetClientSize().x) return false;
      return true;
    }, 3000);
    for (wxWindow* c : general->GetChildren())
      if (c->IsShown()) EXPECT_LT(c->GetRect().GetRight(), general->GetClientSize().x) << uitest::Describe(c);
    EXPECT_EQ(uitest::Lines(uitest::LayoutFaults(dlg)), "");
    frame->Hide();
    uitest::Screenshot(dlg, ("styles-within-main-window-" + std::to_string(size.x) + ".png").c_str(), 300);
    wxWeakRef<wxWindow> gone(dlg);
    dlg->Destroy();
    dlg = nullptr;
    ASSERT_TRUE(uitest::PumpUntil([&] { return !gone; }, 5000)) << "the dialog outlived its Destroy";
  }
}
}  // namespace
