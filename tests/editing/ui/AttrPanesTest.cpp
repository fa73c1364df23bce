// The attribute panes on a small dictionary with a host double: rows made
// and reused, field edits written through the host, refusals that leave
// the stored values showing, new boxes that create their child, browse
// names, removed nodes and the F2 check lists.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/checklst.h>
#include <wx/choice.h>
#include <wx/frame.h>
#include <wx/settings.h>
#include <wx/stattext.h>

#include "common/Modify.h"
#include "common/ui/TextCtrl.h"
#include "editing/AttrPaneHost.h"
#include "editing/EditingDocs.h"
#include "editing/XMLText.h"
#include "editing/ui/AttrPanes.h"
#include "editing/ui/XMLEditor.h"
#include "frame/ui/DialogLayout.h"
#include "fendcore/dtd/DTD.h"
#include "fendcore/events/Events.h"
#include "fendcore/app/AppContext.h"
#include "fendcore/base/Text.h"
#include "fendcore/base/UserText.h"
#include "fendcore/io/IO.h"
#include "fendcore/io/CheckoutController.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/log/Log.h"
#include "fendcore/model/Language.h"
#include "fendcore/model/Users.h"
#include "import/ImportTestSupport.h"
#include "import/TMXXLIFFImporter.h"
#include "section/SectionDocs.h"
#include "support/AttrPaneKeyboard.h"
#include "support/ServiceDoubles.h"
#include "support/SharedStorageDouble.h"
#include "support/TestSupport.h"
#include "support/WxTestEnvironment.h"

namespace {

using editingtest::Dict;

struct Host : tiAttrPaneHost {
  Dict* d = nullptr;
  bool refuseSetters = false;
  int edits = 0;
  std::vector<uint32_t> singleIDs;
  tcDocument* AttrPane_Document() const override { return d->doc.get(); }
  tcEntry* AttrPane_SelectedEntry() const override { return d->entry; }
  tcNode* AttrPane_NodeToShow() const override { return d->entry; }
  bool AttrPane_CanEditEntries() const override { return canEdit; }
  bool canEdit = true;
  // The fields the window's rights let be seen but not written.
  std::set<std::pair<uint32_t, uint32_t>> readOnlyFields;
  bool AttrPane_FieldRight(uint32_t elem, uint32_t attr, int mode) const override {
    return mode != 1 || !readOnlyFields.count({elem, attr});
  }
  std::wstring AttrPane_FontFace(const std::wstring&, const std::wstring&) const override { return L""; }
  bool AttrPane_UseColours() const override { return true; }
  bool AttrPane_WideColumns() const override { return false; }
  void AttrPane_AttributeEdited(tcEntry*, tcNode*, tcAttribute*) override { ++edits; }
  bool AttrPane_SetAttributeI(tcEntry*, tcNode* node, tcAttribute* a, int value) override {
    if (refuseSetters) return false;
    node->SetAttributeI(a, value);
    return true;
  }
  bool AttrPane_SetSingleListItem(tcEntry*, tcNode* node, tcAttribute* a, uint32_t id) override {
    singleIDs.push_back(id);
    if (id)
      node->SetAttributeListID(a, id);
    else
      node->SetAttributeListIDs(a, {});
    return true;
  }
  bool AttrPane_SetMultiListItem(tcEntry*, tcNode* node, tcAttribute* a, uint32_t id, bool add) override {
    if (refuseSetters) return false;
    if (add)
      node->AddAttributeListID(a, id);
    else
      node->RemoveAttributeListID(a, id);
    return true;
  }
  // The window's command, as the section window runs it: the flag flipped
  // by the guarded edit.
  void AttrPane_ToggleIncomplete() override {
    ++toggles;
    tcAttribute* flag = d->entry->GetElement()->FindAttributeByID(8);
    AttrPane_SetAttributeI(d->entry, d->entry, flag, d->entry->GetAttributeI(flag) ? 0 : 1);
  }
  int toggles = 0;
  void AttrPane_RequestRefused(tcEntry*, int status) override { refusals.push_back(status); }
  std::vector<int> refusals;
};

class AttrPanesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The panes' messages are the shipped catalogue's.
    ASSERT_TRUE(g_LocEngine.LoadLocStrings(tFromUTF8(NOMYRA_SOURCE_DIR "/Data/Nomyra/Languages/English.lang"), true, true));
    host.d = &d;
    frame = new wxFrame(nullptr, wxID_ANY, "F1", wxDefaultPosition, wxSize(600, 500));
    f1 = new CAttributes1(&host, frame, wxID_ANY);
    f2 = new CAttributes2(&host, f1, frame, wxID_ANY);
    f1->SetSize(0, 0, 600, 300);
    f2->SetSize(0, 300, 600, 200);
    controller.InitF1Controller(d.doc.get(), f1, f2);
    f1->CreateIncompleteCheckBox();
    frame->Show();
  }
  void TearDown() override {
    f1->ClearControls();
    f2->ClearControls();
    frame->Destroy();
    wxTheApp->ProcessPendingEvents();
  }
  const tsAttrControl* Row(const std::wstring& attr) const {
    for (const tsAttrControl& r : f1->GetRows()) {
      const tcElement* e = r.pNode ? r.pNode->GetElement() : nullptr;
      const tcAttribute* a = e ? e->FindAttributeByID(r.idAttr) : nullptr;
      if (a && a->GetName() == attr) return &r;
    }
    return nullptr;
  }
  void Text(const tsAttrControl* r, const std::wstring& text) {
    r->pText->ChangeValue(wxString(text));
    wxCommandEvent e(wxEVT_TEXT, r->nID);
    f1->OnTextChange(e);
  }
  // The document's users managed, "reader" added and logged on (null when
  // the log-on failed).
  tcUser* LogOnReader() {
    tcUserManager* users = d.doc->GetUserManager();
    users->SetEnabled(true);
    tcUser* reader = users->AddUser(L"reader", L"pw");
    return reader && users->Logon(L"reader", L"pw") ? reader : nullptr;
  }
  // The panes rebuilt for the reader with or without the right to edit
  // entries.
  void RebuildFor(tcUser* reader, bool mayEdit) {
    if (mayEdit)
      reader->SetPrivilege(PRIV_EDITENTRIES);
    else
      reader->RemovePrivilege(PRIV_EDITENTRIES);
    host.canEdit = mayEdit;
    f1->Rebuild(f2, false);
  }
  std::set<wxWindow*> Shown() const {
    std::set<wxWindow*> out;
    for (wxWindow* w : f1->GetChildren())
      if (w->IsShown()) out.insert(w);
    return out;
  }
  Dict d;
  Host host;
  tcServiceDoubles services;
  CF1Controller controller;
  wxFrame* frame = nullptr;
  CAttributes1* f1 = nullptr;
  CAttributes2* f2 = nullptr;
};

TEST_F(AttrPanesTest, RowsAreMadeOnceAndReused) {
  f1->Rebuild(f2, false);
  ASSERT_FALSE(f1->GetRows().empty());
  EXPECT_NE(f1->GetRows()[0].pHeading, nullptr);
  ASSERT_NE(Row(L"LemmaSign"), nullptr);
  EXPECT_EQ(Row(L"LemmaSign")->pText->GetValue(), "dog");
  EXPECT_GE(Row(L"LemmaSign")->nID, AttrPaneId(ID_F1_FIRST_ROW));
  ASSERT_NE(Row(L"POS"), nullptr);
  EXPECT_EQ(Row(L"POS")->pChoice->GetString(0), "-");
  EXPECT_NE(f1->GetRows().back().pXML, nullptr);
  EXPECT_EQ(f1->GetRows().back().pXML->GetWholeText(), L"old");
  EXPECT_EQ(f1->GetRows().back().pLabel->GetLabel(), "Notes#");
  ASSERT_NE(f1->GetIncompleteBox(), nullptr);
  EXPECT_EQ(f1->GetIncompleteBox()->GetId(), AttrPaneId(ID_F1_INCOMPLETE));
  // The set is taken before the second rebuild, and each window shown afterwards must be in it. A
  // window added by the rebuild is missing from the set and fails; one that is merely hidden
  // passes.
  const std::set<wxWindow*> first = Shown();
  f1->Rebuild(f2, true);
  for (wxWindow* w : Shown()) EXPECT_TRUE(first.count(w)) << "a second rebuild makes no new window";
  uitest::Screenshot(frame, "attributes_f1.png", 200);
}

// A field whose name is longer than the label column (an XLIFF file's
// "source-language") shows on one line, cut short with "..." and whole in
// its tip, not broken over two lines of which the second is cut off.
TEST_F(AttrPanesTest, ALongFieldNameShowsOnOneLineAndWholeInItsTip) {
  tcAttribute* language = d.Element(4)->AddAttribute(L"source-language");
  d.entry->SetAttributeS(language, L"en-US");
  f1->Rebuild(f2, false);
  const tsAttrControl* row = Row(L"source-language");
  ASSERT_NE(row, nullptr);
  ASSERT_NE(row->pLabel, nullptr);
  EXPECT_EQ(row->pLabel->GetToolTipText(), "source-language");
  for (const tsAttrControl& r : f1->GetRows()) {
    if (!r.pLabel) continue;
    const wxSize text = r.pLabel->GetTextExtent(r.pLabel->GetLabel());
    const bool fits = text.x + 4 <= r.pLabel->GetSize().x;
    const bool ellipsized = (r.pLabel->GetWindowStyle() & wxST_ELLIPSIZE_END) != 0;
    EXPECT_TRUE(fits || ellipsized) << r.pLabel->GetLabel() << " is cut off";
  }
  EXPECT_EQ(uitest::Lines(uitest::LayoutFaults(f1)), "");
  uitest::Screenshot(frame, "attributes_f1_long_name.png", 200);
}

// Clearing the pane frees its rows' ids: the next rebuild takes the same ids
// again, all among the rows' ids of the panes' block.
TEST_F(AttrPanesTest, ClearedRowsGiveTheirIdsBack) {
  const auto ids = [this] {
    std::set<int> out;
    for (const tsAttrControl& r : f1->GetRows()) {
      if (r.nID != 0) out.insert(r.nID);
      for (const tsAttrControl& m : r.members)
        if (m.nID != 0) out.insert(m.nID);
    }
    return out;
  };
  f1->Rebuild(f2, false);
  const std::set<int> first = ids();
  ASSERT_FALSE(first.empty());
  for (int id : first) {
    EXPECT_GE(id, AttrPaneId(ID_F1_FIRST_ROW));
    EXPECT_LT(id, AttrPaneId(ID_F1_FIRST_ROW) + kF1MaxRows);
  }
  f1->ClearControls();
  f1->Rebuild(f2, false);
  EXPECT_EQ(ids(), first);
}

TEST_F(AttrPanesTest, TextFieldsWriteThroughTheHost) {
  f1->Rebuild(f2, false);
  Text(Row(L"LemmaSign"), L"cat");
  EXPECT_EQ(d.entry->GetLemmaSignL(), L"cat");
  EXPECT_EQ(host.edits, 1);
  // Choosing "-" stores no value; choosing the stored one changes nothing.
  const tsAttrControl* pos = Row(L"POS");
  // Three events, two requests: selection 2 sends an item's ID, selection 0 sends 0, and the
  // repeated 0 equals what is stored and sends nothing. Hence singleIDs has two entries and the
  // second is 0.
  pos->pChoice->SetSelection(2);
  wxCommandEvent choice(wxEVT_CHOICE, pos->nID);
  choice.SetEventObject(pos->pChoice);
  f1->OnAttrChoice(choice);
  pos->pChoice->SetSelection(0);
  f1->OnAttrChoice(choice);
  f1->OnAttrChoice(choice);
  ASSERT_EQ(host.singleIDs.size(), 2u);
  EXPECT_EQ(host.singleIDs[1], 0u);
}

// How far in from the field's left edge its text starts, in pixels, as
// the display shows it: the first column from the edge, past its border,
// holding a pixel of the text's colour (dark on the field's light ground);
// -1 for none.
static int TextInset(wxWindow* field) {
  const wxRect r = field->GetScreenRect();
  std::vector<unsigned char> rgb;
  if (!testsupport::CaptureScreen(r.x, r.y, r.width, r.height, rgb)) return -1;
  for (int x = 2; x < r.width; ++x)
    for (int y = 3; y < r.height - 3; ++y) {
      const unsigned char* p = &rgb[(static_cast<size_t>(y) * r.width + x) * 3];
      if (p[0] + p[1] + p[2] < 3 * 110) return x;
    }
  return -1;
}

// The frame down a field's left edge as the display shows it: the mean
// brightness (0-255), over the field's middle half, of the darkest of the
// columns about its edge (GTK draws some frames just outside the place
// wxWidgets reports); -1 where the display was not read.
static int LeftFrameBrightness(wxWindow* field) {
  const wxRect r = field->GetScreenRect();
  int darkest = -1;
  for (int x = r.x - 1; x <= r.x + 1; ++x) {
    std::vector<unsigned char> rgb;
    if (!testsupport::CaptureScreen(x, r.y, 1, r.height, rgb)) return -1;
    int sum = 0, n = 0;
    for (int y = r.height / 4; y < 3 * r.height / 4; ++y, ++n) sum += (rgb[3 * y] + rgb[3 * y + 1] + rgb[3 * y + 2]) / 3;
    if (n && (darkest < 0 || sum / n < darkest)) darkest = sum / n;
  }
  return darkest;
}

// A field's text shows as the user reads and types it, whether he may
// edit it or only read it: a note "<saved> & kept" shows so, never as its
// stored markup ("&lt;saved&gt; &amp; kept"); so do a text field's value,
// a text in front of an inline element and the heading's items. The
// note's field is framed as the text field beside it, in the theme's grey
// (it had a black line of its own), and keeps the row's height.
TEST_F(AttrPanesTest, AFieldsTextShowsAsTheUserTypedIt) {
  static_cast<tcText*>(d.notes->GetChild(0))->SetText(L"<saved> & kept");
  d.definition->SetAttributeSByName(L"Definition", L"<saved> & kept");
  for (const bool canEdit : {true, false}) {
    SCOPED_TRACE(canEdit ? "may edit" : "may read");
    host.canEdit = canEdit;
    f1->Rebuild(f2, false);
    const tsAttrControl* notes = nullptr;
    for (const tsAttrControl& r : f1->GetRows())
      if (r.pNode == d.notes && r.pXML) notes = &r;
    ASSERT_NE(notes, nullptr);
    EXPECT_EQ(tStripNodeIDs(notes->pXML->GetWholeText()), L"<saved> & kept");
    const tsAttrControl* definition = Row(L"Definition");
    ASSERT_NE(definition, nullptr);
    ASSERT_NE(definition->pText, nullptr);
    EXPECT_EQ(definition->pText->GetValue(), wxString(L"<saved> & kept"));
    for (const tsAttrControl& r : f1->GetRows()) {
      const wxString label = r.pLabel ? r.pLabel->GetLabel() : wxString();
      EXPECT_EQ(label.Find("&lt;"), wxNOT_FOUND) << label;
      EXPECT_EQ(label.Find("&amp;"), wxNOT_FOUND) << label;
    }
    uitest::Screenshot(frame, canEdit ? "attributes_f1_text_as_typed.png" : "attributes_f1_text_as_typed_read_only.png",
                       300);
    // The note's text stands off its field's border as the definition's
    // does in its own.
    const int note = TextInset(notes->pXML), field = TextInset(definition->pText);
    EXPECT_GE(note, 4) << "the text touches the border";
    EXPECT_LE(std::abs(note - field), 3) << "note " << note << " px in, definition " << field;
    int noteFrame = -1, fieldFrame = -1;
    uitest::PumpUntil([&] {
      noteFrame = LeftFrameBrightness(notes->pXML);
      fieldFrame = LeftFrameBrightness(definition->pText);
      // Black until drawn: the text field's grey frame tells the pane shows.
      return fieldFrame > 100 && fieldFrame < 230 && std::abs(noteFrame - fieldFrame) <= 40;
    }, 3000);
    EXPECT_LE(std::abs(noteFrame - fieldFrame), 40)
        << "the note's frame " << noteFrame << ", the text field's " << fieldFrame << " (0 black, 255 white)";
    EXPECT_LT(fieldFrame, 230) << "the text field beside it shows no frame to compare with";
    EXPECT_EQ(notes->pXML->GetSize().y, definition->pText->GetSize().y) << "the rows' heights changed";
  }
}

TEST_F(AttrPanesTest, ACDATAFieldWritesItsTextAndReports) {
  tcCDATA* cdata = new tcCDATA(L"raw <text>");
  d.definition->AddChildLast(cdata);
  f1->Rebuild(f2, false);
  const tsAttrControl* field = nullptr;
  for (const tsAttrControl& r : f1->GetRows())
    if (r.pNode == cdata) field = &r;
  ASSERT_NE(field, nullptr);
  EXPECT_EQ(field->pLabel->GetLabel().find("CDATA"), wxString::npos) << "the label names the field, not the markup";
  EXPECT_EQ(field->pText->GetValue(), "raw <text>");
  Text(field, L"new <text>");
  EXPECT_EQ(cdata->GetTextW(), L"new <text>");
  EXPECT_EQ(host.edits, 1) << "the edit is reported";
}

TEST_F(AttrPanesTest, RefusedSettersLeaveTheStoredValuesShowing) {
  tcElement* sense = d.Element(5);
  tcAttribute* usage = sense->AddAttribute(L"Usage", ATTR_LISTN);
  usage->SetList(d.doc->GetDTD()->FindListByName(L"POS"));
  f1->Rebuild(f2, false);
  host.refuseSetters = true;
  // SetValue here and Check further down change a box without raising an event, as if the user had
  // clicked and the handler had not yet run. After a refusal the handler must therefore put back
  // the old state itself, or the pane would show a value the node lacks.
  f1->GetIncompleteBox()->SetValue(true);
  wxCommandEvent box(wxEVT_CHECKBOX, AttrPaneId(ID_F1_INCOMPLETE));
  f1->OnIncomplete(box);
  EXPECT_FALSE(f1->GetIncompleteBox()->GetValue());

  ASSERT_EQ(f2->GetColumns().size(), 1u);
  EXPECT_EQ(f2->GetColumns()[0].pCaption->GetLabel(), "Sense[0]:Usage");
  EXPECT_EQ(f2->GetColumns()[0].pList->GetId(), AttrPaneId(ID_F2_FIRST_COLUMN));
  wxCheckListBox* list = f2->GetColumns()[0].pList;
  list->Check(1, true);
  wxCommandEvent tick(wxEVT_CHECKLISTBOX, AttrPaneId(ID_F2_FIRST_COLUMN));
  tick.SetInt(1);
  f2->OnCheckLists(tick);
  EXPECT_FALSE(list->IsChecked(1)) << "a refused tick is taken back";
  // The same tick event is sent again, now allowed. Entry 1 of the check list is item 1 of the
  // attribute's list; there is no "-" entry before the items as in the choices of the first pane.
  host.refuseSetters = false;
  list->Check(1, true);
  f2->OnCheckLists(tick);
  EXPECT_TRUE(list->IsChecked(1));
  EXPECT_TRUE(d.sense->HasAttributeListID(usage, usage->GetList()->GetItemID(1)));
}

// What is typed into a new box becomes the new child's text: there is a box
// only where the child's type takes text.
TEST_F(AttrPanesTest, ANewBoxCreatesItsChild) {
  Helper_AddAutoNewControls(f1->GetConfig(), d.doc.get(), L"", L"Sense/Example");
  const tsAttrControl* box = nullptr;
  auto findBox = [&] {
    f1->Rebuild(f2, false);
    box = nullptr;
    // The example's box (the empty definition has one of its own).
    for (const tsAttrControl& r : f1->GetRows())
      if (r.bNewBox && r.pBox && r.pBox->pChildElement == d.Element(9)) box = &r;
  };
  findBox();
  EXPECT_EQ(box, nullptr) << "the example's type takes no text";
  d.Element(9)->EnableFlags(ELEMENTFLAG_PCDATA);
  findBox();
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->pLabel->GetLabel(), wxString(L"\u00b0Example#"));
  ZVXMLEditor* field = box->pXML;
  field->AddText("an example");
  wxTheApp->ProcessPendingEvents();
  tcNode* example = d.sense->GetChild(d.sense->GetNumChildren() - 1);
  ASSERT_EQ(example->GetElementTypeID(), 9u);
  EXPECT_EQ(example->GetText(), L"an example");
  EXPECT_EQ(field->GetEditNode(), example) << "the same field edits the new node";
  EXPECT_TRUE(d.entry->HasChanged());
}

// A new box for a text field of a child ("Sense/Example:Source") writes
// that field, not the child's text: the first letter makes the example with
// the source typed, more typing and a cleared box change that one source,
// what is typed stays text, and a rebuild shows the source's own row in the
// box's place. The example's type takes no text; the box is there all the
// same. A user who may not write the source gets no box.
TEST_F(AttrPanesTest, ANewBoxOfATextFieldWritesTheField) {
  tcElement* example = d.Element(9);
  tcAttribute* source = example->FindAttributeByName(L"Source");
  ASSERT_NE(source, nullptr);
  ASSERT_FALSE(example->AllowsPCDATA());
  Helper_AddAutoNewControls(f1->GetConfig(), d.doc.get(), L"", L"Sense/Example:Source");
  auto findBox = [&]() -> const tsAttrControl* {
    for (const tsAttrControl& r : f1->GetRows())
      if (r.bNewBox && r.pBox && r.pBox->pAttribute == source) return &r;
    return nullptr;
  };
  f1->Rebuild(f2, false);
  const tsAttrControl* box = findBox();
  ASSERT_NE(box, nullptr) << "no box for the example's source";
  EXPECT_EQ(box->pLabel->GetLabel(), wxString(L"\u00b0Example:Source#"));
  ZVXMLEditor* field = box->pXML;
  const int children = d.sense->GetNumChildren();
  auto typed = [&](const char* text) {
    field->SetText(text);
    wxTheApp->ProcessPendingEvents();
  };
  typed("a b");
  ASSERT_EQ(d.sense->GetNumChildren(), children + 1);
  tcNode* made = d.sense->GetChild(d.sense->GetNumChildren() - 1);
  ASSERT_EQ(made->GetElement(), example);
  EXPECT_EQ(made->GetAttributeS(source), L"a b");
  EXPECT_EQ(made->GetNumChildren(), 0) << "what was typed went into the example's text";
  EXPECT_TRUE(d.entry->HasChanged());
  typed("a book, R&D <2>");
  EXPECT_EQ(d.sense->GetNumChildren(), children + 1) << "a second example was made";
  EXPECT_EQ(tMarkupToUserText(made->GetAttributeS(source), teUserText::Edit), L"a book, R&D <2>");
  typed("");
  EXPECT_EQ(made->GetAttributeS(source), L"") << "the cleared box left the source";
  typed("Collins");
  EXPECT_EQ(made->GetAttributeS(source), L"Collins");
  uitest::Screenshot(frame, "attributes_f1_new_box_of_a_field.png", 300);
  f1->Rebuild(f2, false);
  EXPECT_EQ(findBox(), nullptr) << "the made example still has a box";
  const tsAttrControl* row = Row(L"Source");
  ASSERT_NE(row, nullptr);
  ASSERT_NE(row->pText, nullptr);
  EXPECT_EQ(row->pText->GetValue(), wxString("Collins"));
  // A user who may only see the source gets no box; one whose right went
  // after the pane was built makes nothing by typing into it, and is told.
  made->GetParent()->RemoveChild(made);
  tDeleteNode(made);
  tcUser* reader = LogOnReader();
  ASSERT_NE(reader, nullptr);
  reader->SetAllPrivileges(true);
  f1->Rebuild(f2, false);
  box = findBox();
  ASSERT_NE(box, nullptr);
  field = box->pXML;
  host.readOnlyFields.insert({example->GetID(), source->GetID()});
  reader->SetAttrPrivileges(example->GetID(), source->GetID(), ATTRRIGHT_SHOW);
  const size_t warnings = kwVisibleWarningCount();
  typed("Oxford");
  EXPECT_EQ(d.sense->GetNumChildren(), children) << "an example made for a source the user may not write";
  ASSERT_EQ(kwVisibleWarningCount(), warnings + 1);
  EXPECT_NE(kwVisibleWarnings(warnings).back().find(L"Example/Source"), std::wstring::npos);
  f1->Rebuild(f2, false);
  EXPECT_EQ(findBox(), nullptr) << "a box for a field the user may not write";
}

// The senders of the entry's change notices, with the entries.
std::vector<std::pair<void*, void*>> g_entryChanges;
void OnEntryChanged(tcEvent*, void*, void* sender, void* entry) { g_entryChanges.emplace_back(sender, entry); }

// A field added from the tree without text (its element takes text) has a
// box to type into at once, no "Add text" first: what is typed becomes the
// field's own text, no new field beside it, and the same box goes on
// editing it. The entry's change is told as the field's own, so that the
// window leaves the pane as it stands under the typing (not rebuilt, back
// at its top). A reader, who may type nowhere, gets no box.
TEST_F(AttrPanesTest, AnEmptyFieldThatTakesTextIsEditableAtOnce) {
  tcNode* added = d.doc->AllocateElementByID(14);
  d.entry->AddChildLast(added);
  const int children = d.entry->GetNumChildren();
  auto box = [&]() -> const tsAttrControl* {
    for (const tsAttrControl& r : f1->GetRows())
      if (r.bNewBox && r.pBox && r.pBox->pParent == added) return &r;
    return nullptr;
  };
  tcUser* reader = LogOnReader();
  ASSERT_NE(reader, nullptr);
  RebuildFor(reader, false);
  EXPECT_EQ(box(), nullptr) << "a reader's pane offers a box to type into";
  RebuildFor(reader, true);
  const tsAttrControl* empty = box();
  ASSERT_NE(empty, nullptr) << "the empty field has no box to type into";
  ASSERT_NE(empty->pXML, nullptr);
  EXPECT_EQ(empty->pLabel->GetLabel(), wxString(L"\u00b0") + wxString(added->GetElementName()) + "[text]#");
  EXPECT_FALSE(empty->pXML->GetReadOnly());
  ZVXMLEditor* field = empty->pXML;
  g_entryChanges.clear();
  Evt_EntryChanged.AddHandler(this, OnEntryChanged);
  field->AddText("a new note");
  wxTheApp->ProcessPendingEvents();
  Evt_EntryChanged.RemoveHandler(this);
  ASSERT_FALSE(g_entryChanges.empty());
  for (const auto& told : g_entryChanges) {
    EXPECT_EQ(told.second, static_cast<void*>(d.entry));
    EXPECT_EQ(told.first, static_cast<void*>(field)) << "not told as the field's own edit";
  }
  EXPECT_TRUE(f1->HasControlForNode(field));
  EXPECT_EQ(children, d.entry->GetNumChildren()) << "a field was made beside the empty one";
  EXPECT_EQ(added->GetText(), L"a new note");
  EXPECT_EQ(field->GetEditNode(), added) << "the same box edits the field";
  EXPECT_TRUE(d.entry->HasChanged());
  f1->Rebuild(f2, false);
  EXPECT_EQ(box(), nullptr) << "a field with text is edited in its own field";
}

TEST_F(AttrPanesTest, RefusalsOfTheStorageSaySoAndChangeNothing) {
  tcElement* ex = d.Element(9);
  tcAttribute* kind = ex->AddAttribute(L"Kind", ATTR_LIST);
  kind->SetList(d.doc->GetDTD()->FindListByName(L"POS"));
  Helper_AddAutoNewControls(f1->GetConfig(), d.doc.get(), L"", L"Sense/Example:Kind");
  f1->Rebuild(f2, false);
  const tsAttrControl* box = nullptr;
  for (const tsAttrControl& r : f1->GetRows())
    if (r.bNewBox && r.pBox && r.pBox->pChildElement == ex) box = &r;
  ASSERT_NE(box, nullptr);
  ASSERT_NE(box->pChoice, nullptr);
  tcIO io;
  io.AttachDoc(d.doc.get());
  {
    sectiontest::Checkouts storage(d.doc.get());
    storage.SetIO(&io);  // the IO keeps the document
    storage.refuseAll = true;
    wxCommandEvent choice(wxEVT_CHOICE, box->nID);
    choice.SetEventObject(box->pChoice);
    box->pChoice->SetSelection(1);
    for (teChangedStatus code : {CHANGED_CONTENT, CHANGED_DELETED}) {
      storage.status = code;
      services.messages->shown.clear();
      f1->OnAttrChoice(choice);
      ASSERT_EQ(services.messages->shown.size(), 1u) << code;
      EXPECT_EQ(services.messages->shown[0].caption, L"Edit failed due to entry-changed detection");
      EXPECT_EQ(d.sense->GetNumChildren(), 1) << "no child without permission";
      // A key in a text field is refused too, and the window hears why.
      host.refusals.clear();
      EXPECT_FALSE(CAttributes1::OnAttemptEditCallback(Row(L"LemmaSign")->pText, f1));
      EXPECT_EQ(host.refusals, std::vector<int>{code});
    }
    storage.refuseAll = false;
    f1->OnAttrChoice(choice);
  }
  io.DetachDoc();
  ASSERT_EQ(d.sense->GetNumChildren(), 2);
  EXPECT_EQ(d.sense->GetChild(1)->GetAttributeListID(kind), kind->GetList()->GetItemID(0));
}

TEST_F(AttrPanesTest, BrowseStoresTheBareNameAndRemovedNodesTurnDisabled) {
  tcElement* def = d.Element(10);
  tcAttribute* sound = def->AddAttribute(L"Sound", ATTR_CDATA, ATTRDEF_SOUNDFILE);
  f1->Rebuild(f2, false);
  const tsAttrControl* row = Row(L"Sound");
  ASSERT_NE(row, nullptr);
  ASSERT_NE(row->pBrowse, nullptr);
  EXPECT_EQ(row->pBrowse->GetId(), row->nID + kF1BrowseOffset);
  services.files->answers.push_back(L"/somewhere/else/dog.wav");
  wxCommandEvent browse(wxEVT_BUTTON, row->nID + kF1BrowseOffset);
  f1->OnBrowse(browse);
  EXPECT_EQ(d.definition->GetAttributeSByID(sound->GetID()), L"dog.wav");
  EXPECT_EQ(row->pText->GetValue(), "dog.wav");

  d.sense->RemoveChild(d.definition);
  controller.CheckForRemovedNodeControls(d.entry);
  EXPECT_FALSE(Row(L"LemmaSign") == nullptr);
  EXPECT_TRUE(Row(L"LemmaSign")->pText->IsEnabled());
  bool disabled = false;
  for (const tsAttrControl& r : f1->GetRows())
    if (r.pText && !r.pText->IsEnabled() && !r.pNode) disabled = true;
  EXPECT_TRUE(disabled);
  EXPECT_TRUE(f1->GetIncompleteBox() != nullptr);
  tDeleteNode(d.definition);
}

// Browsing to a file from elsewhere whose name a different file in the media
// folder already has: agreeing to the copy does not replace that file
// unasked; declining its replacement leaves it and the field as they were.
TEST_F(AttrPanesTest, BrowsingKeepsAnotherMediaFileOfTheSameName) {
  tcElement* def = d.Element(10);
  tcAttribute* sound = def->AddAttribute(L"Sound", ATTR_CDATA, ATTRDEF_SOUNDFILE);
  testsupport::TempDir dir;
  ASSERT_EQ(mkdir(dir.file("media").c_str(), 0755), 0);
  ASSERT_EQ(mkdir(dir.file("else").c_str(), 0755), 0);
  testsupport::WriteFile(dir.file("media/dog.wav"), "the dog other entries play");
  testsupport::WriteFile(dir.file("else/dog.wav"), "another dog");
  d.doc->GetDictionary()->SetDocumentSoundPath(tFromUTF8(dir.file("media")));
  f1->Rebuild(f2, false);
  const tsAttrControl* row = Row(L"Sound");
  ASSERT_NE(row, nullptr);
  services.files->answers.push_back(tFromUTF8(dir.file("else/dog.wav")));
  services.messages->answers = {wxYES, wxNO};
  wxCommandEvent browse(wxEVT_BUTTON, row->nID + kF1BrowseOffset);
  f1->OnBrowse(browse);
  EXPECT_EQ(testsupport::ReadFile(dir.file("media/dog.wav")), "the dog other entries play");
  EXPECT_EQ(services.messages->asked.size(), 2u);
  EXPECT_EQ(d.definition->GetAttributeSByID(sound->GetID()), L"");
}

// The pane's shown windows that end past the right edge of its client
// area, with their rectangles.
std::string PastTheRightEdge(CAttributes1* f1) {
  std::string out;
  const int right = f1->GetClientSize().x;
  for (wxWindow* w : f1->GetChildren()) {
    const wxRect r = w->GetRect();
    if (w->IsShown() && r.x + r.width > right)
      out += wxString(w->GetClassInfo()->GetClassName()).utf8_string() + " \"" + w->GetLabel().utf8_string() + "\" at " +
             std::to_string(r.x) + ".." + std::to_string(r.x + r.width) + "; ";
  }
  return out.empty() ? out : out + "the client area ends at " + std::to_string(right);
}

// The entry's Incomplete box sits beside the entry's heading, in the right
// half of its row; for a user who may not edit entries the read-only note
// takes the whole first row above them, and the box goes down with the
// heading rather than over the note.
TEST_F(AttrPanesTest, TheReadOnlyNoteAndTheIncompleteBoxShareNoRoom) {
  tcUser* reader = LogOnReader();
  ASSERT_NE(reader, nullptr);
  ASSERT_NE(f1->GetIncompleteBox(), nullptr);
  for (const bool mayEdit : {true, false}) {
    SCOPED_TRACE(mayEdit ? "an editor" : "a reader");
    RebuildFor(reader, mayEdit);
    ASSERT_FALSE(f1->GetRows().empty());
    const tsAttrControl& first = f1->GetRows().front();
    EXPECT_EQ(!mayEdit, first.bNote);
    const tsAttrControl& heading = f1->GetRows()[mayEdit ? 0 : 1];
    ASSERT_NE(heading.pHeading, nullptr);
    const wxRect box = f1->GetIncompleteBox()->GetRect();
    EXPECT_EQ(heading.pHeading->GetRect().y - 5, box.y) << "beside the entry's heading";
    for (wxWindow* w : Shown()) {
      if (w == f1->GetIncompleteBox()) continue;
      EXPECT_FALSE(w->GetRect().Intersects(box))
          << uitest::Describe(w) << " \"" << w->GetLabel().utf8_str() << "\" overlaps the Incomplete box";
    }
    if (!mayEdit) {
      ASSERT_NE(first.pHeading, nullptr);
      EXPECT_EQ(L"Read only: your account may not edit entries.", first.pHeading->GetLabel().ToStdWstring());
      uitest::Screenshot(frame, "attribute-pane-read-only.png", 300);
    }
  }
}

// A field that takes no typing (a reader's, every one of them) does not look
// like one that does: its text fields and its text's editor are drawn in the
// read-only colour, never in the colour of a field to type in; an editor's
// are drawn as ever.
TEST_F(AttrPanesTest, AFieldThatTakesNoTypingLooksReadOnly) {
  tcUser* reader = LogOnReader();
  ASSERT_NE(reader, nullptr);
  const wxColour typing = wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW);
  for (const bool mayEdit : {false, true, false}) {
    SCOPED_TRACE(mayEdit ? "an editor" : "a reader");
    RebuildFor(reader, mayEdit);
    const tsAttrControl* lemma = Row(L"LemmaSign");
    ASSERT_TRUE(lemma && lemma->pText);
    EXPECT_EQ(mayEdit, lemma->pText->IsEditable());
    EXPECT_EQ(mayEdit, lemma->pText->GetBackgroundColour() == typing)
        << lemma->pText->GetBackgroundColour().GetAsString().utf8_str();
    const ZVXMLEditor* notes = f1->GetRows().back().pXML;
    ASSERT_NE(notes, nullptr);
    EXPECT_EQ(mayEdit, notes->StyleGetBackground(wxSTC_STYLE_DEFAULT) == typing);
    if (!mayEdit) EXPECT_EQ(notes->StyleGetBackground(wxSTC_STYLE_DEFAULT), lemma->pText->GetBackgroundColour());
  }
  uitest::Screenshot(frame, "attribute-pane-reader-fields.png", 300);
}

// In a pane too narrow for the read-only note on one row (an 800x600
// screen's, 228 pixels) the note takes as many rows as it needs, each line
// whole, and the entry's heading and the Incomplete box go down below it;
// widened again, the pane shows it on one row.
TEST_F(AttrPanesTest, TheReadOnlyNoteWrapsInANarrowPane) {
  tcUser* reader = LogOnReader();
  ASSERT_NE(reader, nullptr);
  // The rows as an editor had them first (the entry's bold headings), then
  // the user's right to edit taken away.
  reader->SetPrivilege(PRIV_EDITENTRIES);
  f1->Rebuild(f2, false);
  reader->RemovePrivilege(PRIV_EDITENTRIES);
  host.canEdit = false;
  const std::wstring note = L"Read only: your account may not edit entries.";
  const auto noteRows = [&] {
    std::vector<std::wstring> lines;
    for (const tsAttrControl& r : f1->GetRows()) {
      if (!r.bNote) break;
      if (r.pHeading) lines.push_back(r.pHeading->GetLabel().ToStdWstring());
    }
    return lines;
  };
  const auto joined = [](const std::vector<std::wstring>& lines) {
    std::wstring all;
    for (const std::wstring& l : lines) all += (all.empty() ? L"" : L" ") + l;
    return all;
  };
  const struct {
    int width;
    bool wraps;
  } cases[] = {{170, true}, {600, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE("a pane of " + std::to_string(c.width) + " px");
    f1->SetSize(0, 0, c.width, 300);
    ASSERT_TRUE(uitest::PumpUntil([&] { return f1->GetSize().x == c.width; }, 5000)) << "the pane kept its width";
    // The rows made for the narrow pane, then the pane widened with the
    // note in it: its rows follow the width as it changes.
    if (&c == &cases[0]) f1->Rebuild(f2, false);
    ASSERT_TRUE(uitest::PumpUntil([&] { return (noteRows().size() > 1) == c.wraps; }, 5000))
        << tToUTF8(joined(noteRows()));
    const std::vector<std::wstring> lines = noteRows();
    EXPECT_EQ(note, joined(lines));
    for (size_t i = 0; i < lines.size(); ++i) {
      wxStaticText* heading = f1->GetRows()[i].pHeading;
      EXPECT_LE(heading->GetTextExtent(heading->GetLabel()).x, heading->GetClientSize().x)
          << tToUTF8(lines[i]) << " is cut";
      EXPECT_NE(heading->GetFont().GetWeight(), wxFONTWEIGHT_BOLD) << tToUTF8(lines[i]) << " is bold";
    }
    const tsAttrControl& entryHeading = f1->GetRows()[lines.size()];
    ASSERT_NE(entryHeading.pHeading, nullptr);
    EXPECT_FALSE(entryHeading.bNote);
    EXPECT_EQ(entryHeading.pHeading->GetRect().y - 5, f1->GetIncompleteBox()->GetRect().y)
        << "beside the entry's heading";
    if (c.wraps) uitest::Screenshot(frame, "attribute-pane-read-only-narrow.png", 300);
  }
}

// The read-only notices a document's store gives (a served document's:
// the kind unknown, nobody able to log on, a guest) are the longest the
// pane shows. In a pane narrower than the least the window gives it, each
// takes the rows it needs, every line whole; the entry's rows follow below
// it, and the pane scrolls down to the last of them.
TEST_F(AttrPanesTest, EveryReadOnlyNoticeTakesTheRowsItNeedsInTheNarrowestPane) {
  struct tcRefusingIO : tcIO, tcSharedStorageDouble {
    std::wstring refusal;
    tiSharedStorage* SharedStorage() override { return this; }
    std::wstring EntryEditsRefusal() const override { return refusal; }
  } io;
  tcCheckoutController keeper(d.doc.get());
  keeper.SetIO(&io);
  host.canEdit = false;
  f1->SetSize(0, 0, 170, 300);
  ASSERT_TRUE(uitest::PumpUntil([&] { return f1->GetSize().x == 170; }, 5000)) << "the pane kept its width";
  size_t longest = 0;
  for (const char* key : {"CLIENT_SERVED_KIND_UNKNOWN", "SERVED_NOBODY_LOGS_ON", "CLIENT_GUEST_CHANGES_NO_ENTRY"}) {
    SCOPED_TRACE(key);
    io.refusal = loc::Tr(key);
    ASSERT_NE(tFromUTF8(key), io.refusal) << "not in the catalogue";
    f1->Rebuild(f2, false);
    wxTheApp->ProcessPendingEvents();
    std::wstring joined;
    size_t lines = 0;
    for (const tsAttrControl& r : f1->GetRows()) {
      if (!r.bNote) break;
      ASSERT_NE(r.pHeading, nullptr);
      ++lines;
      const std::wstring line = r.pHeading->GetLabel().ToStdWstring();
      joined += (joined.empty() ? L"" : L" ") + line;
      EXPECT_LE(r.pHeading->GetTextExtent(r.pHeading->GetLabel()).x, r.pHeading->GetClientSize().x)
          << tToUTF8(line) << " is cut";
      EXPECT_LE(r.pHeading->GetRect().GetRight(), f1->GetClientSize().x) << tToUTF8(line) << " runs past the pane";
    }
    EXPECT_EQ(io.refusal, joined);
    EXPECT_GT(lines, 3u) << "the notice fits fewer rows than a narrow pane needs";
    // The fields below it, reached by scrolling down.
    ASSERT_GT(f1->GetRows().size(), lines);
    EXPECT_FALSE(f1->GetRows()[lines].bNote);
    const int height = static_cast<int>(f1->GetRows().size()) *
                       (f1->GetRows()[1].pHeading->GetRect().y - f1->GetRows()[0].pHeading->GetRect().y);
    if (height > f1->GetClientSize().y)
      EXPECT_GE(f1->GetScrollRange(wxVERTICAL), height) << "the last rows cannot be scrolled to";
    if (io.refusal.size() > longest) {
      longest = io.refusal.size();
      uitest::Screenshot(frame, "attribute-pane-longest-notice-narrow.png", 300);
    }
  }
  // The document leaves the gate and the IO, which go with this test.
  keeper.SetIO(nullptr);
  d.doc->SetModifyGate(nullptr);
  host.canEdit = true;
  f1->Rebuild(f2, false);
}

// The rows take the pane's width, however narrow: every field and browse
// button ends inside, the label column as configured where a usable field
// and a browse button have room beside it, else narrower, and the pane
// never shows a side scroll bar (which showed the fields cut off the
// labels at their left).
TEST_F(AttrPanesTest, RowsFitThePanesWidthWithoutScrollingSideways) {
  d.Element(10)->AddAttribute(L"Sound", ATTR_CDATA, ATTRDEF_SOUNDFILE);
  f1->Rebuild(f2, false);
  ASSERT_NE(Row(L"Sound"), nullptr);
  ASSERT_NE(Row(L"Sound")->pBrowse, nullptr);
  const int configured = f1->GetConfig().options.nTextLabelWidth;
  for (const int width : {600, 273, 230, 200, 150, 600}) {
    SCOPED_TRACE("a pane of " + std::to_string(width) + " px");
    f1->SetSize(0, 0, width, 300);
    EXPECT_TRUE(uitest::PumpUntil([&] { return f1->GetSize().x == width && PastTheRightEdge(f1).empty(); }, 5000))
        << PastTheRightEdge(f1);
    EXPECT_TRUE(uitest::PumpUntil([&] { return !uitest::ToolkitShowsScrollbar(f1, wxHORIZONTAL); }, 5000))
        << "the side scroll bar is shown";
    const tsAttrControl* lemma = Row(L"LemmaSign");
    ASSERT_NE(lemma, nullptr);
    const int room = f1->GetClientSize().x;
    // The label stands a little off the pane's edge, its column as wide as
    // configured where there is room.
    const int labelX = lemma->pLabel->GetRect().x;
    EXPECT_GT(labelX, 0) << "the label's text touches the pane's edge";
    EXPECT_LT(labelX, 10);
    EXPECT_EQ(lemma->pLabel->GetRect().GetRight() + 1, tF1LabelWidth(room, configured));
    EXPECT_LE(lemma->pLabel->GetRect().GetRight() + 1, configured);
    EXPECT_EQ(lemma->pText->GetRect().x, lemma->pLabel->GetRect().GetRight() + 1);
    EXPECT_EQ(lemma->pText->GetRect().GetRight() + 1, room);
    EXPECT_EQ(Row(L"Sound")->pBrowse->GetRect().GetRight() + 1, room);
    // A side scroll event (a wheel tilted) leaves the rows where they are.
    wxScrollWinEvent end(wxEVT_SCROLLWIN_BOTTOM, 0, wxHORIZONTAL);
    f1->OnScroll(end);
    EXPECT_EQ(lemma->pLabel->GetRect().x, labelX);
    if (width == 150) uitest::Screenshot(frame, "attribute-pane-narrow.png", 300);
  }
}

// A keyboard user in a narrow pane, on an entry of three senses (a
// definition with its sound file each): Tab takes him through every field
// and browse button and Shift+Tab back, and each window he lands in shows
// whole in the pane, scrolled to it down or up, its label at the left.
TEST_F(AttrPanesTest, TabbingBringsEachFieldIntoSightInANarrowPane) {
  tcAttribute* sound = d.Element(10)->AddAttribute(L"Sound", ATTR_CDATA, ATTRDEF_SOUNDFILE);
  d.definition->SetAttributeS(sound, L"dog.wav");
  for (const wchar_t* meaning : {L"a male fox", L"a worthless person"}) {
    tcNode* sense = d.doc->AllocateElementByID(5);
    tcNode* definition = d.doc->AllocateElementByID(10);
    definition->SetAttributeSByName(L"Definition", meaning);
    sense->AddChildLast(definition);
    d.entry->AddChildLast(sense);
  }
  f1->Rebuild(f2, false);
  f1->SetSize(0, 0, 160, 300);
  ASSERT_TRUE(uitest::PumpUntil([&] { return f1->GetSize().x == 160; }, 5000)) << "the pane kept its width";
  ASSERT_TRUE(f1->IsScrollbarShown()) << "the entry is higher than the pane";
  const std::vector<wxWindow*> order = uitest::PaneKeyboardOrder(f1);
  ASSERT_GE(order.size(), 8u) << "too few fields to tell";
  frame->Raise();
  order.front()->SetFocus();
  ASSERT_TRUE(uitest::PumpUntil([&] { return uitest::ToolkitFocusIn(frame) == order.front(); }, 5000))
      << "the first field took the keyboard";
  std::set<wxWindow*> reached{order.front()};
  const auto shot = [&](size_t key) {
    if (key == 2) uitest::Screenshot(frame, "attribute-pane-tabbed-narrow.png", 300);
  };
  EXPECT_EQ(uitest::TabThroughPane(frame, f1, order, order.size() - 1, false, reached, shot), "");
  EXPECT_EQ(uitest::TabThroughPane(frame, f1, order, order.size() - 1, true, reached), "");
  EXPECT_EQ(reached.size(), order.size()) << "every field and browse button was reached";
}

TEST_F(AttrPanesTest, ScrollingFollowsTheFocus) {
  // ATTRFLAG_NOF1 keeps Secret out of the pane until bShowHidden is set. As it belongs to element
  // 10, each of the definitions added below brings one more hidden row.
  d.Element(10)->AddAttribute(L"Secret")->SetFlags(ATTRFLAG_NOF1);
  for (int i = 0; i < 30; ++i) {
    tcNode* n = d.doc->AllocateElementByID(10);
    n->SetAttributeSByName(L"Definition", L"d" + std::to_wstring(i));
    d.sense->AddChildLast(n);
  }
  f1->Rebuild(f2, false);
  ASSERT_TRUE(f1->IsScrollbarShown());
  const int last = static_cast<int>(f1->GetRows().size()) - 1;
  f1->ScrollToControl(last);
  EXPECT_GT(f1->GetScrollPosition(), 0);
  f1->ScrollToControl(0);
  EXPECT_EQ(f1->GetScrollPosition(), 1);
  // Hidden attributes come and go with the show-hidden flag.
  const size_t rows = f1->GetRows().size();
  f1->GetConfig().bShowHidden = true;
  f1->Rebuild(f2, true);
  EXPECT_GT(f1->GetRows().size(), rows);
}

// A translation unit whose English segment has text before, between and
// after its inline codes: the pane shows the text in front of the first
// code first, then the row of the rest from that code on, as the segment
// reads; the German segment, which starts with a code, has that row alone.
// A catalogue converter's memory, which escapes the HTML of its messages in
// the segments and writes a greater-than sign as it is, reads in the
// read-only rows as the file spells it ("&lt;b>"), not as the writer
// escapes a text of its own.
TEST(AttrPanesSegment, ASegmentsRowsReadInItsOrderAsTheFileSpellsIt) {
  const std::string head =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<tmx version=\"1.4\"><header creationtool=\"Help Writer\" creationtoolversion=\"4\" "
      "segtype=\"sentence\" o-tmf=\"hw\" adminlang=\"en\" srclang=\"en\" datatype=\"html\"/><body>\n";
  const struct {
    const char* name;
    std::string xml;
    std::vector<std::string> rows;
    const char* screenshot;
  } cases[] = {
      {"ui.tmx",
       head +
           "<tu tuid=\"save-hint\"><tuv xml:lang=\"en\"><seg>Click <bpt i=\"1\">&lt;b&gt;</bpt>Save"
           "<ept i=\"1\">&lt;/b&gt;</ept> or press <ph x=\"2\">&lt;kbd&gt;Ctrl+S&lt;/kbd&gt;</ph> to keep "
           "your changes</seg></tuv>\n"
           "<tuv xml:lang=\"de\"><seg><bpt i=\"1\">&lt;b&gt;</bpt>Speichern<ept i=\"1\">&lt;/b&gt;</ept> "
           "klicken oder <ph x=\"2\">&lt;kbd&gt;Strg+S&lt;/kbd&gt;</ph> drücken</seg></tuv></tu>\n"
           "</body></tmx>\n",
       {"seg->[text]# Click ",
        "seg# <bpt i=\"1\">&lt;b&gt;</bpt>Save<ept i=\"1\">&lt;/b&gt;</ept> or press <ph x=\"2\">&lt;kbd&gt;"
        "Ctrl+S&lt;/kbd&gt;</ph> to keep your changes",
        "seg# <bpt i=\"1\">&lt;b&gt;</bpt>Speichern<ept i=\"1\">&lt;/b&gt;</ept> klicken oder <ph x=\"2\">"
        "&lt;kbd&gt;Strg+S&lt;/kbd&gt;</ph> drücken"},
       "attributes_f1_segment_order.png"},
      {"catalogue.tmx",
       testsupport::ReadFile(std::string(NOMYRA_TESTDATA_DIR) + "/interchange/shape-escaped-markup-gt.tmx"),
       {"seg# &lt;b>Save&lt;/b> the file &amp; quit", "seg# &lt;b>Speichern&lt;/b> und beenden"},
       "attributes_f1_segment_escaped.png"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::TempDir dir;
    const std::string path = dir.file(c.name);
    testsupport::WriteFile(path, c.xml);
    tcServiceDoubles services;
    tcDocument doc;
    tcTMXImporter io;
    tsImportRun run;
    ASSERT_EQ(0, run.RunFile(doc, io, path)) << run.ErrorText();
    io.AttachDoc(&doc);
    tcNode* unit = nullptr;
    std::function<void(tcNode*)> find = [&](tcNode* n) {
      if (!unit && n->GetElement() && n->GetElement()->GetName() == L"tu") unit = n;
      for (tcNode* c : n->GetChildren()) find(c);
    };
    find(doc.GetDocumentRoot());
    ASSERT_TRUE(unit);

    struct UnitHost : Host {
      tcDocument* doc = nullptr;
      tcNode* unit = nullptr;
      tcDocument* AttrPane_Document() const override { return doc; }
      tcEntry* AttrPane_SelectedEntry() const override {
        tcNode* n = unit;
        while (n && !n->IsKindOfClass(NODE_ENTRY)) n = n->GetParent();
        return static_cast<tcEntry*>(n);
      }
      tcNode* AttrPane_NodeToShow() const override { return unit; }
    } host;
    host.doc = &doc;
    host.unit = unit;
    host.canEdit = false;  // a memory's texts are shown as they are
    wxFrame* frame = new wxFrame(nullptr, wxID_ANY, "F1", wxDefaultPosition, wxSize(640, 420));
    CAttributes1* f1 = new CAttributes1(&host, frame, wxID_ANY);
    CAttributes2* f2 = new CAttributes2(&host, f1, frame, wxID_ANY);
    f1->SetSize(0, 0, 640, 340);
    f2->SetSize(0, 340, 640, 80);
    CF1Controller controller;
    controller.InitF1Controller(&doc, f1, f2);
    frame->Show();
    f1->Rebuild(f2, false);

    std::vector<std::string> segRows;
    for (const tsAttrControl& r : f1->GetRows())
      if (r.pXML && r.pLabel && r.pLabel->GetLabel().StartsWith("seg"))
        segRows.push_back(r.pLabel->GetLabel().ToStdString(wxConvUTF8) + " " +
                          tToUTF8(tStripNodeIDs(r.pXML->GetWholeText())));
    EXPECT_EQ(c.rows, segRows);
    uitest::Screenshot(frame, c.screenshot, 300);
    f1->ClearControls();
    f2->ClearControls();
    frame->Destroy();
    wxTheApp->ProcessPendingEvents();
    // Nothing shown changed the memory: it saves as the file it was.
    const std::string saved = dir.file(std::string("saved-") + c.name);
    EXPECT_EQ(0, io.SaveAs(tFromUTF8(saved)));
    EXPECT_EQ(c.xml, testsupport::ReadFile(saved));
    io.DetachDoc();
  }
}

}  // namespace
