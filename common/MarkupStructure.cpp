#include "common/MarkupStructure.h"

#include "common/ElementCreation.h"
#include "common/Privileges.h"
#include "common/StyleLookups.h"
#include "fendcore/app/AppContext.h"
#include "fendcore/dtd/DTD.h"
#include "fendcore/io/Reporter.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/log/Log.h"
#include "fendcore/model/DTDEdit.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/Users.h"

tsMarkupStructure tMarkupStructureOf(const tcNode* node, tcDocument* doc, int firstChild, const std::wstring& markup) {
  tsMarkupStructure out;
  if (!node || !doc || !tApp()->Switches().bParseAutoCreateElements) return out;
  out.errors = tCheckNodeXML(node, markup, doc, &out.problem, tParsedNodeVisit(), &out.lack);
  if (!out.Needed()) return out;
  auto refuse = [&](const std::wstring& why) {
    out.refusal = loc::TrFill("XML_AUTO_CREATE_REFUSED", {out.lack.Names(), why});
  };
  if (!tCanEditDTD(doc)) {
    refuse(tPrivilegeRefusalText(PRIV_STRUCTURE));
    return out;
  }
  // The nodes inside the new types' elements are held to what every parse
  // is held to: with the types they would be made, without them they stay
  // text of error nodes.
  if (const std::wstring field = tMarkupChangesLockedField(node, doc, firstChild, markup, true); !field.empty()) {
    refuse(loc::TrFill("XML_EDITOR_CHECK_LOCKED_FIELD", {field}));
    return out;
  }
  if (const std::wstring place = tMarkupPlacementRefusal(node, doc, markup, true); !place.empty())
    refuse(loc::TrFill("XML_EDITOR_CHECK_NO_PLACE", {place}));
  return out;
}

bool tMakeMarkupStructure(const tcNode* node, tcDocument* doc, int firstChild, const std::wstring& markup,
                          tiReportMessages& reporter) {
  const tsMarkupStructure needed = tMarkupStructureOf(node, doc, firstChild, markup);
  if (!needed.Needed()) return false;
  if (!needed.refusal.empty()) {
    kwLog(L"Parse: the structure it needs was not made: %ls", needed.refusal.c_str());
    reporter.Message(teReportSeverity::Warning, needed.refusal);
    return false;
  }
  tcDTD* dtd = doc->GetDTD();
  // What could not be made: the structure has no free number left for it
  // (a type or field of the highest number there is, read from a file,
  // ends the numbering). The user hears which, as their markup stays text.
  std::wstring notMade;
  bool made = false;
  auto failed = [&](const std::wstring& name) {
    kwLog(L"Parse: %ls could not be made in the structure", name.c_str());
    notMade += (notMade.empty() ? L"" : L", ") + name;
  };
  {
    // One notice for all of it, once it is all there.
    const tcStructureNoticeCoalescer notices;
    // A text field, implied, with its styles; no node holds it yet, and the
    // windows hear of it with the rest.
    auto addField = [&](tcElement* e, const std::wstring& name) {
      if (e->FindAttributeByName(name)) return;
      if (tcAttribute* a = tCreateAttribute(doc, e, name, ATTR_CDATA)) {
        tAddNewFieldStyles(doc, e, a);
        made = true;
      } else
        failed(e->GetName() + L"/" + name);
    };
    for (const tsStructureLack::tsType& type : needed.lack.types) {
      tcElement* e = tAddElement(doc, type.name, false);
      if (!e) {
        failed(type.name);
        continue;
      }
      made = true;
      if (type.text && !e->AllowsPCDATA()) e->SetAllowPCDATA(true);
      for (const std::wstring& field : type.fields) addField(e, field);
    }
    for (const auto& place : needed.lack.places) {
      tcElement* parent = dtd->FindElementByName(place.first);
      tcElement* child = dtd->FindElementByName(place.second);
      if (parent && child && !parent->HasChild(child))
        made = AddElementChild(doc, parent, child, CHILD_ZEROORMORE, 0) || made;
    }
    for (const auto& field : needed.lack.fields)
      if (tcElement* e = dtd->FindElementByName(field.first)) addField(e, field.second);
    tDTDStructureHasChanged(doc, true, nullptr);
    kwLog(L"Parse: made in the structure: %ls", needed.lack.Names().c_str());
  }
  if (!notMade.empty())
    reporter.Message(teReportSeverity::Warning, loc::TrFill("XML_AUTO_CREATE_NOT_MADE", {notMade}));
  return made;
}
