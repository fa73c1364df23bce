// The cross-reference editor on a real display: a cross-reference pointed
// at another entry's second sense by typing, choosing and adding, its type
// chosen, a row removed by a double click, and the dialog's look.
#include <gtest/gtest.h>

#include <wx/choice.h>
#include <wx/frame.h>
#include <wx/textctrl.h>

#include "fendcore/base/Text.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/model/References.h"
#include "section/SectionDocs.h"
#include "section/ui/RefEditDialog.h"
#include "support/WxTestEnvironment.h"

namespace {

TEST(RefEditDialog, PointACrossReferenceAtAnotherEntrysSecondSense) {
  g_LocEngine.LoadLocStrings(tFromUTF8(NOMYRA_SOURCE_DIR "/Data/Nomyra/Languages/English.lang"), true, true);
  sectiontest::Dict d({L"cat", L"dog", L"eel"}, true);
  tcEntry* cat = d.Find(L"cat");
  for (const wchar_t* def : {L"a small feline", L"a spiteful person"}) {
    tcNode* sense = d.doc->AllocateElementByID(5);
    tcNode* definition = d.doc->AllocateElementByID(10);
    definition->SetAttributeSByName(L"Definition", def);
    sense->AddChildLast(definition);
    cat->AddChildLast(sense);
  }
  tcReferences* refs = static_cast<tcReferences*>(d.doc->AllocateElementByID(6));
  d.Find(L"dog")->AddChildLast(refs);
  wxFrame* frame = new wxFrame(nullptr, wxID_ANY, "refs", wxDefaultPosition, wxSize(900, 700));
  frame->Show();
  {
    int w = 0, h = 0;
    tGetRefEditDialogSize(1280, 1024, w, h);
    CDlgRefEdit dialog(frame, wxSize(w, h), d.section, refs, SFormat());
    dialog.Show();
    EXPECT_EQ(dialog.GetRefsList()->GetItemCount(), 0);
    EXPECT_FALSE(dialog.FindWindow(RefEditId(ID_REFEDIT_REMOVE))->IsEnabled());
    // Typing "ca" selects cat; its senses fill the senses list.
    dialog.GetSearch()->ChangeValue(wxT("ca"));
    wxCommandEvent typed(wxEVT_TEXT, RefEditId(ID_REFEDIT_SEARCH));
    dialog.GetEventHandler()->ProcessEvent(typed);
    ASSERT_EQ(dialog.GetSensesList()->GetItemCount(), 2);
    EXPECT_NE(dialog.GetSensesList()->GetItemText(1).Find(wxT("spiteful")), wxNOT_FOUND);
    // The second sense added: the target's row and the sense's row.
    wxListEvent pick(wxEVT_LIST_ITEM_ACTIVATED, RefEditId(ID_REFEDIT_SENSES));
    pick.m_itemIndex = 1;
    dialog.GetEventHandler()->ProcessEvent(pick);
    ASSERT_EQ(dialog.GetRefsList()->GetItemCount(), 2);
    EXPECT_EQ(refs->GetNumRefSenses(cat->GetID()), 1);
    EXPECT_EQ(refs->GetRefSense(cat->GetID(), 0), cat->GetChild(1));
    EXPECT_TRUE(dialog.m_bChangesMade);
    EXPECT_EQ(dialog.GetSelectedRef(), 1) << "the new sense row is selected";
    EXPECT_NE(dialog.GetPreviewPage().find("spiteful"), std::string::npos);
    uitest::Screenshot(&dialog, "refedit_dialog", 1500);
    // Adding eel as a whole, then removing it with a double click: the new
    // last row is selected.
    dialog.GetSearch()->ChangeValue(wxT("eel"));
    dialog.GetEventHandler()->ProcessEvent(typed);
    wxCommandEvent add(wxEVT_BUTTON, RefEditId(ID_REFEDIT_ADD));
    dialog.GetEventHandler()->ProcessEvent(add);
    ASSERT_EQ(dialog.GetRefsList()->GetItemCount(), 3);
    wxListEvent remove(wxEVT_LIST_ITEM_ACTIVATED, RefEditId(ID_REFEDIT_REFS));
    remove.m_itemIndex = 2;
    dialog.GetEventHandler()->ProcessEvent(remove);
    EXPECT_EQ(dialog.GetRefsList()->GetItemCount(), 2);
    EXPECT_EQ(dialog.GetSelectedRef(), 1);
    EXPECT_FALSE(refs->HasRefEntry(d.Find(L"eel")->GetID()));
  }
  frame->Destroy();
  wxYield();
}

}  // namespace
