// The fixes the error check's report offers as links: a missing child
// relation or an element order in the structure, redundant whitespace in
// an entry or in all of them.
#include <wx/msgdlg.h>
#include <wx/utils.h>

#include "app/Privileges.h"
#include "common/DocumentHelpers.h"
#include "common/HtmlPages.h"
#include "common/Modify.h"
#include "common/Services.h"
#include "fendcore/base/StrUtil.h"
#include "fendcore/dtd/DTD.h"
#include "fendcore/events/Events.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/log/Assert.h"
#include "fendcore/log/Debug.h"
#include "fendcore/log/Log.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/Language.h"
#include "fendcore/model/Node.h"
#include "fendcore/model/Users.h"
#include "search/MarkupChecks.h"
#include "section/LinkWords.h"
#include "section/SectionModel.h"
#include "section/ui/SectionErrorCheck.h"
#include "section/ui/SectionLinks.h"

namespace {

// No is the default button, so pressing Enter at once declines. Only an explicit Yes counts as
// consent; whatever else the message returns is taken as a refusal, and the callers then leave the
// structure alone.
bool Confirm(const std::wstring& question, wxWindow* parent) {
  return tMessages().Ask(question, loc::Tr("MESSAGETITLE_CONFIRM"), wxYES_NO | wxNO_DEFAULT | wxICON_QUESTION,
                         parent) == wxYES;
}

}  // namespace

// The link commands are registered for this part under the name "error check links". The
// destructor removes them with the same pointer and the same text, so a change to the text here
// must be made there too.
CErrorCheckPart::CErrorCheckPart(CSection& host, CSearchPart& search, std::function<void()> showSearchPage)
    : CSectionPart(host), m_Search(search), m_ShowSearchPage(std::move(showSearchPage)) {
  tAddSectionCommands(this, "error check links", &DeclareLinks);
}

CErrorCheckPart::~CErrorCheckPart() { tRemoveSectionCommands(this, "error check links"); }

// Runs without a part of its own: each handler is handed the part it works on, and the rules find
// theirs from the command state. The whitespace link gets no structure rule, since it edits
// entries and not the DTD.
void CErrorCheckPart::DeclareLinks(tcCommandDeclarations& d) {
  typedef const tsCommandContext& C;
  // The document of the window a link runs on; null for none.
  auto target = [](const tsCommandState& state) {
    const CErrorCheckPart* part = tSectionPart<CErrorCheckPart>(tSectionCommandTarget(state));
    return part ? part->Model().Document() : nullptr;
  };
  // The rule of a fix of the structure, as the report offers it: the right
  // to edit the structure, in a document no other user shares. A link run
  // anyway (a script's OnLinkClicked, a stored page, the stress tester) is
  // refused with the reason.
  // The right is the window's document's, whichever document the host
  // has open.
  auto structureFixRule = [&] {
    // The rule names no link, so structureFixRule() has to be called directly after the
    // declaration it belongs to. The two inner lambdas copy target because they are called after
    // DeclareLinks has returned, when its locals are gone.
    d.When([target](const tsCommandState& state) {
       const tcDocument* doc = target(state);
       return doc && FixesStructureOf(doc) && tUserHasPrivilege(PRIV_STRUCTURE, doc);
     }).RefusedWith([target](const tsCommandState& state, int) {
      // Tests the same conditions as the rule above, in the same order, so the reason given is the
      // first one that failed. With no document there is nothing to explain and the text stays
      // empty.
      const tcDocument* doc = target(state);
      if (!doc) return std::wstring();
      if (!FixesStructureOf(doc)) return loc::Tr("ERRORCHECK_FIX_SHARED_STRUCTURE");
      return tUserHasPrivilege(PRIV_STRUCTURE, doc) ? std::wstring() : tPrivilegeRefusalText(PRIV_STRUCTURE);
    });
  };
  tDeclarePartLink<CErrorCheckPart>(d, LINK_FIX_REDUNDANTWHITESPACE,
                                    [](CErrorCheckPart& e, const tsLink& l, C) { e.FixRedundantWhitespace(l.args); });
  tDeclarePartLink<CErrorCheckPart>(d, LINK_FIX_MISSINGCHILDRELATIONINDTD,
                                    [](CErrorCheckPart& e, const tsLink& l, C c) {
                                      // A No to the confirmation also makes the fix return false,
                                      // so a declined link is reported as not done, just like one
                                      // whose elements are not found.
                                      if (!e.FixChildRelation(l.args)) c.NotDone(L"the child relation was not added");
                                    });
  structureFixRule();
  tDeclarePartLink<CErrorCheckPart>(d, LINK_FIX_ELEMENTORDERINDTD,
                                    [](CErrorCheckPart& e, const tsLink& l, C c) {
                                      if (!e.FixElementOrder(l.args)) c.NotDone(L"the order was not changed");
                                    });
  structureFixRule();
}

// The selected entry is tried first, so its ID resolves even where the model has no section.
// Otherwise the section is searched. The result can be null, which the caller has to allow for.
tcEntry* CErrorCheckPart::EntryOfID(uint32_t id) const {
  const tcSectionModel& model = Model();
  if (model.Selection().SelectedEntry() && model.Selection().SelectedEntry()->GetID() == id) return model.Selection().SelectedEntry();
  return model.Section() ? model.Section()->FindEntryByID(id) : nullptr;
}

// Every test that can refuse comes before the first change, so false means the structure is
// untouched. The privilege is tested here again, independently of the rule on the link.
bool CErrorCheckPart::FixChildRelation(const std::wstring& args) {
  if (!Model().Document() || !tUserHasPrivilege(PRIV_STRUCTURE, Model().Document())) return false;
  int parentID = 0, childID = 0;
  tParseChildRelationArgs(args, parentID, childID);
  tcDTD* dtd = Model().Document()->GetDTD();
  tcElement* pParent = dtd->GetElementByID(static_cast<uint32_t>(parentID));
  tcElement* pChild = dtd->GetElementByID(static_cast<uint32_t>(childID));
  // tSoftAssert returns true when its condition does not hold, so these returns are the failure
  // path: an ID in the link that no longer names an element ends the fix before the user is asked.
  if (tSoftAssert(pParent != nullptr, __FILE__, __LINE__, "pParent!=NULL")) return false;
  if (tSoftAssert(pChild != nullptr, __FILE__, __LINE__, "pChild!=NULL")) return false;
  if (!Confirm(loc::Tr("DTD_CHANGE_CHILD_RELATION_CONFIRM"), Window())) return false;
  kwLog(L"FixMissingChildRelation: %d %d", parentID, childID);
  // An index of 0 or more means the parent already has this child. A second click on the same link
  // ends here, so the relation is not added twice.
  if (pParent->FindChildByID(pChild->GetID()) >= 0) return false;
  pParent->AddChildElement(pChild, CHILD_ZEROORMORE, 0);
  Evt_ElementChildRelationsChanged.Trigger(nullptr, pParent);
  tDTDStructureHasChanged(Model().Document(), true, dtd);
  return true;
}

// Moves one child of the parent to the place right behind another. As in FixChildRelation, all
// refusals come before the first swap, so false means the order is as it was.
bool CErrorCheckPart::FixElementOrder(const std::wstring& args) {
  if (!Model().Document() || !tUserHasPrivilege(PRIV_STRUCTURE, Model().Document())) return false;
  int parentID = 0, afterID = 0, moveID = 0;
  tParseElementOrderArgs(args, parentID, afterID, moveID);
  tcDTD* dtd = Model().Document()->GetDTD();
  tcElement* pParent = dtd->GetElementByID(static_cast<uint32_t>(parentID));
  tcElement* pMoveThis = dtd->GetElementByID(static_cast<uint32_t>(moveID));
  tcElement* pAfterThis = dtd->GetElementByID(static_cast<uint32_t>(afterID));
  if (tSoftAssert(pParent != nullptr, __FILE__, __LINE__, "pParent!=NULL")) return false;
  if (tSoftAssert(pMoveThis != nullptr, __FILE__, __LINE__, "pMoveThis!=NULL")) return false;
  if (tSoftAssert(pAfterThis != nullptr, __FILE__, __LINE__, "pAfterThis!=NULL")) return false;
  int nCurIndex = pParent->FindChildByID(pMoveThis->GetID());
  const int nOtherIndex = pParent->FindChildByID(pAfterThis->GetID());
  if (tSoftAssert(nCurIndex != -1, __FILE__, __LINE__, "nCurIndex!=-1")) return false;
  if (tSoftAssert(nOtherIndex != -1, __FILE__, __LINE__, "nOtherIndex!=-1")) return false;
  if (!Confirm(loc::Tr("DTD_CHANGE_CHILD_ORDER_CONFIRM"), Window())) return false;
  kwLog(L"%d %d (%d)", nCurIndex, nOtherIndex, pParent->GetNumChildElements());
  // The child already stands behind the other one, so there is nothing to move and the link
  // reports that the order was not changed.
  if (nCurIndex > nOtherIndex) return false;
  // Swapping neighbours keeps the other children in their order. With children A B C D, moving A
  // (index 0) behind C (index 2) takes two swaps: B A C D, then B C A D.
  for (; nCurIndex < nOtherIndex; ++nCurIndex) pParent->SwopChildElements(nCurIndex, nCurIndex + 1);
  // The new order must reach the next save.
  tDTDStructureHasChanged(Model().Document(), true, dtd);
  return true;
}

// The argument is either the word ALL, for every entry of the section, or the ID of a single
// entry. Both go through the same fix lambda.
void CErrorCheckPart::FixRedundantWhitespace(const std::wstring& args) {
  tcDebugContext scope("FixRedundantWhitespace");
  // Must stay ahead of the cast below, which is unchecked and relies on the window's node being a
  // section.
  if (!Model().IsSection()) return;
  tcLanguage* section = static_cast<tcLanguage*>(Model().WindowNode());
  const bool all = args == L"ALL";
  auto fix = [&](tcEntry* entry) {
    // With false the check only looks, with true it also repairs. Looking first means that entries
    // without redundant whitespace are never requested for modification.
    if (!entry || !tCheckRedundantWhitespace(Model().Document(), entry, false)) return;
    teChangedStatus status = CHANGED_NONE;
    // A refused entry is handed to the model with the status and left as it is. The return leaves
    // only the lambda, so a run over all entries goes on with the next one.
    if (!tRequestModify(entry, status, all ? 1 : 0, Window())) {
      Model().AfterRefusedEdit(entry, status);
      return;
    }
    if (tCheckRedundantWhitespace(Model().Document(), entry, true)) Model().EntryChangedHere(entry, true);
  };
  if (!all) {
    // An ID that finds no entry gives null, which the lambda ignores.
    fix(EntryOfID(static_cast<uint32_t>(tStringToID(args))));
    return;
  }
  wxBusyCursor busy;
  tcDebugContext allScope("All");
  for (int i = 0; i < section->GetNumEntries(); ++i) fix(section->GetEntry(i));
}
