// One rule for a termbase concept's headword on every road that edits the
// concept: the attributes pane, the XML editor, Replace all in the field
// search and in the XML search, and a script. A headword kept as the
// concept's first term follows an edited term; one the user set apart from
// the term stays his, and an edit that touches no term leaves either as
// it was.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "common/Modify.h"
#include "common/ui/TextCtrl.h"
#include "editing/EditQueue.h"
#include "editing/ui/AttrPanes.h"
#include "fendcore/app/AppContext.h"
#include "fendcore/base/Text.h"
#include "fendcore/base/UserText.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/Language.h"
#include "fendcore/model/Node.h"
#include "lua/LuaAPI.h"
#include "lua/ScriptRun.h"
#include "search/FindReplace.h"
#include "section/SectionModel.h"
#include "section/ui/SectionControls.h"
#include "section/ui/Section.h"
#include "section/ui/SectionRefresh.h"
#include "support/ServiceDoubles.h"
#include "support/WxTestEnvironment.h"
#include "SampleInMainWindow.h"

namespace {

// Each value picks one case of the switch below; every case makes the same edit, `from` replaced
// by `to` in one attribute of the concept's first line, so the checks after the switch serve all
// of them.
enum class teRoute { Pane, XMLEditor, ReplaceAllFields, ReplaceAllXML, Script };

// Runs 5 routes x 2 edited attributes x 2 kinds of headword, 20 combinations. A failed ASSERT ends
// the whole test, so the combinations after it do not run; a failed EXPECT lets them go on.
TEST(ConceptHeadwordRoutes, EveryRoadFollowsTheFirstTermOnlyWhereTheHeadwordIsKeptAsIt) {
  ASSERT_EQ(1, tInitLuaAPI());
  const struct {
    teRoute route;
    const char* name;
  } routes[] = {
      {teRoute::Pane, "the attributes pane"},
      {teRoute::XMLEditor, "the XML editor"},
      {teRoute::ReplaceAllFields, "Replace all, field search"},
      {teRoute::ReplaceAllXML, "Replace all, XML search"},
      {teRoute::Script, "a script"},
  };
  for (const auto& r : routes) {
    for (bool termChanged : {true, false}) {
      for (bool setApart : {true, false}) {
        SCOPED_TRACE(std::string(r.name) + (termChanged ? ", the term changed" : ", a note changed") +
                     (setApart ? ", the headword set apart" : ", the headword kept as the first term"));
        // Built anew for each combination, so no edit or headword carries over into the next.
        tsSampleInMainWindow s;
        tcServiceDoubles services;
        services.messages->answer = wxYES;  // Replace all's "replace in N entries?"
        CSection* w = s.window;
        ASSERT_NE(w, nullptr);
        tcDocument* doc = tApp()->GetCurrentDoc();
        tcLanguage* section = doc->GetSection(0);
        tcEntry* concept = section->GetEntry(0);
        ASSERT_NE(concept, nullptr);
        // The concept's first term line, with a term and a note of its own.
        tcNode* line = concept->GetNumChildren() > 0 ? concept->GetChild(0) : nullptr;
        ASSERT_NE(line, nullptr);
        tcAttribute* term = line->GetElement()->FindAttributeByName(L"Term");
        tcAttribute* note = line->GetElement()->FindAttributeByName(L"Note");
        ASSERT_TRUE(term && note);
        // Made-up values, so that the searches below find this line and not the sample's own text:
        // Replace all is expected to change exactly one entry.
        line->SetAttributeS(term, L"zqterm");
        line->SetAttributeS(note, L"zqnote");
        concept->SetLemmaSign(setApart ? L"zqown" : L"zqterm");
        tLemmaSignHasChanged(concept, true);
        // Checks the starting state before the edit; if the headword did not begin as kept or set
        // apart, the result at the end would prove nothing.
        ASSERT_EQ(tFirstTermOf(concept), L"zqterm");
        ASSERT_EQ(tHeadwordIsFirstTerm(concept), !setApart);
        tcAttribute* changed = termChanged ? term : note;
        const std::wstring from = termChanged ? L"zqterm" : L"zqnote";
        const std::wstring to = termChanged ? L"zqnew" : L"zqremark";
        switch (r.route) {
          case teRoute::Pane: {
            w->Model().Selection().SelectEntry(concept->GetID(), false);
            // Does the window's pending idle work now, since no event loop runs between the
            // selection and the look at the pane.
            w->Refreshes().DoIdleWork();
            CAttributes1* f1 = tShownAttributePane(w);
            ASSERT_NE(f1, nullptr);
            const tsAttrControl* field = tF1FieldOf(f1, line, changed->GetID());
            ASSERT_TRUE(field && field->pText) << "the pane shows no field of the value";
            // ChangeValue sends no wxEVT_TEXT, unlike SetValue, so the event is built by hand and
            // the pane handles the change once.
            field->pText->ChangeValue(wxString(to));
            wxCommandEvent e(wxEVT_TEXT, field->nID);
            e.SetEventObject(field->pText);
            f1->OnTextChange(e);
            break;
          }
          case teRoute::XMLEditor: {
            std::wstring text = tMarkupToUserText(concept->GenerateXMLChildren(false, false), teUserText::Edit);
            const size_t at = text.find(from);
            ASSERT_NE(at, std::wstring::npos) << tToUTF8(text);
            text.replace(at, from.size(), to);
            tcEditController queue;
            EditEvent e;
            e.m_pDoc = doc;
            e.m_pNode = concept;
            e.m_pEntry = concept;
            e.m_sText = text;
            queue.AddEditEvent(e, 0);
            // Carries out the queued edit at once; the checks below read the concept straight
            // afterwards.
            queue.Flush();
            // The edit was given as the text of all the concept's children, so the old line
            // pointer is not relied on. `changed` stays usable, as it belongs to the line's
            // element in the structure and not to the node.
            line = concept->GetNumChildren() > 0 ? concept->GetChild(0) : nullptr;
            ASSERT_NE(line, nullptr);
            break;
          }
          case teRoute::ReplaceAllFields:
          case teRoute::ReplaceAllXML: {
            tcFindReplace f(doc);
            f.nSearchMode = r.route == teRoute::ReplaceAllXML ? FINDMODE_XML : FINDMODE_FIELDS;
            f.sLiveFind = from;
            f.sReplace = to;
            EXPECT_EQ(1, f.ReplaceAll(nullptr).nChanged);
            // The XML search parses the entry again: new nodes.
            line = concept->GetNumChildren() > 0 ? concept->GetChild(0) : nullptr;
            ASSERT_NE(line, nullptr);
            break;
          }
          case teRoute::Script: {
            // Looks at the first child of each entry, skips entries without one or without the
            // attribute, and stops at the first value equal to `from`. The returned word tells a
            // script that found nothing from one whose edit left the headword wrong.
            const std::wstring script =
                L"local sec = tApp():GetCurrentDoc():GetSection(0)\n"
                L"for i = 0, sec:GetNumEntries() - 1 do\n"
                L"  local n = sec:GetEntry(i):GetChild(0)\n"
                L"  local a = n and n:GetElement() and n:GetElement():FindAttributeByName('" + changed->GetName() + L"')\n"
                L"  if a and n:GetAttributeS(a) == '" + from + L"' then\n"
                L"    n:SetAttributeS(a, '" + to + L"')\n"
                L"    return 'changed'\n"
                L"  end\n"
                L"end\n"
                L"return 'not found'";
            EXPECT_EQ(L"changed", scripttest::Run(script));
            break;
          }
        }
        // Checked before the headword: where the headword should stay as it was, a route that
        // edited nothing would otherwise pass.
        EXPECT_EQ(line->GetAttributeS(changed), to) << "the road did not make the edit";
        // Set apart gives zqown whatever was edited. Kept as the first term, it becomes zqnew when
        // the term changed and remains zqterm when only the note did.
        const std::wstring expected = setApart ? L"zqown" : termChanged ? L"zqnew" : L"zqterm";
        EXPECT_EQ(concept->GetLemmaSignL(), expected);
        // The section keeps it in its sorted place under that headword.
        EXPECT_EQ(section->GetEntry(section->FindLemmaIndex(concept)), concept);
      }
    }
  }
}

}  // namespace
