/*
 * Writes style sets to a line-based text file and reads them back into a document. Saving goes
 * through SaveTo, which calls tSaveStyleSet once per set and closes the file with "$". Loading is
 * a small state machine in tLoadStyles: a header line picks the current set through SetForName,
 * and the lines after it go to StyleFor or ApplyOrderLine, depending on the last keyword seen.
 * Names tie the file to the structure, and a line whose names the structure lacks is passed over.
 */
#include "tools/StylesFile.h"

#include <vector>

#include "common/FileTargets.h"
#include "common/Services.h"
#include "fendcore/base/Files.h"
#include "fendcore/base/StrUtil.h"
#include "fendcore/base/Text.h"
#include "fendcore/base/TextFile.h"
#include "fendcore/dtd/DTD.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/log/Log.h"
#include "fendcore/model/Document.h"
#include "fendcore/styles/Styles.h"
#include "fendcore/docstyles/StylesDoc.h"
#include "tools/ToolCommon.h"

namespace {
const wchar_t* const kNewline = L"%%__newline__%%";

void PutStylesLine(FILE* f, const std::wstring& line) {
  const std::string utf8 = tToUTF8(line) + "\n";
  fwrite(utf8.data(), 1, utf8.size(), f);
}

// Builds one line of the $ORDER part, such as PCDATA,"Sense","pcdata",1 for the visible text of an
// element Sense. An item whose ID the structure does not resolve gives an empty string, which
// tSaveStyleSet leaves out of the file.
std::wstring OrderLine(const tcDTD* dtd, const tcElement* owner, const tcOrderItem* item) {
  std::wstring kind, name;
  switch (item->GetType()) {
    case ORDER_ELEMENT: {
      const tcElement* child = dtd->GetElementByID(static_cast<const tcOrderElement*>(item)->GetElementID());
      if (!child) return std::wstring();
      kind = L"Element";
      name = child->GetName();
      break;
    }
    case ORDER_ATTRIBUTE: {
      const tcAttribute* a = owner->FindAttributeByID(static_cast<const tcOrderAttribute*>(item)->GetAttributeID());
      if (!a) return std::wstring();
      kind = L"Attribute";
      name = a->GetName();
      break;
    }
    case ORDER_PCDATA:
      kind = L"PCDATA";
      name = L"pcdata";
      break;
    default:
      return std::wstring();
  }
  return kind + L",\"" + owner->GetName() + L"\",\"" + name + L"\"," + (item->IsVisible() ? L"1" : L"0");
}

// The style a style line names in the set (added when the set has none);
// null when the structure lacks the names.
tcStyle* StyleFor(const tcDTD* dtd, tcStyles* set, const std::wstring& name) {
  // A bar separates element and attribute: "Sense|Num" asks for the style of attribute Num of
  // Sense, a name without a bar for the element's own style.
  const size_t bar = name.find(L'|');
  const tcElement* e = dtd->FindElementByName(bar == std::wstring::npos ? name : name.substr(0, bar));
  if (!e) return nullptr;
  const int32_t eid = static_cast<int32_t>(e->GetID());
  if (bar == std::wstring::npos) {
    if (tcStyle* s = set->FindElementStyle(eid)) return s;
    set->AddStyle(new tcStyleElement(eid));
    return set->FindElementStyle(eid);
  }
  const tcAttribute* a = e->FindAttributeByName(name.substr(bar + 1));
  if (!a) return nullptr;
  const int32_t aid = static_cast<int32_t>(a->GetID());
  if (tcStyle* s = set->FindAttributeStyle(eid, aid)) return s;
  set->AddStyle(new tcStyleAttribute(eid, aid));
  return set->FindAttributeStyle(eid, aid);
}

// Applies one order line by moving the named item to the end of its element's items. When the file
// names every item, the lines together rebuild the file's order: with A B C in the set and the
// lines B, A, C, the steps give A C B, then C B A, then B A C. Items the file does not name keep
// their relative order and end up in front.
void ApplyOrderLine(const tcDTD* dtd, tcStyles* set, const std::vector<std::wstring>& f) {
  if (f.size() != 4) return;
  tcOrder& order = set->GetOrder();
  tcElementOrderItems* items = nullptr;
  const tcElement* owner = nullptr;
  for (int i = 0; i < order.GetNumElements() && !items; ++i) {
    tcElementOrderItems* candidate = order.GetOrderElementByIndex(i);
    const tcElement* e = candidate ? dtd->GetElementByID(candidate->GetElementID()) : nullptr;
    if (e && e->GetName() == f[1]) {
      items = candidate;
      owner = e;
    }
  }
  if (!items) return;
  int index = -1;
  if (f[0] == L"Attribute") {
    if (const tcAttribute* a = owner->FindAttributeByName(f[2])) index = items->FindIndexAttribute(a->GetID());
  } else if (f[0] == L"Element") {
    for (int i = 0; i < owner->GetNumChildElements() && index < 0; ++i) {
      const tcElement* child = owner->GetChildElement(i).GetElement();
      if (child && child->GetName() == f[2]) index = items->FindIndexElement(child->GetID());
    }
  } else if (f[0] == L"PCDATA") {
    index = items->FindIndexPCDATA();
  }
  tcOrderItem* item = items->GetOrderItem(index);
  if (!item) return;
  item->SetVisible(f[3] == L"1");
  // Swapping neighbour by neighbour carries the item to the end and keeps the others in order; one
  // swap with the last item would not.
  for (int i = index; i + 1 < items->GetNumOrderItems(); ++i) items->SwopItems(i, i + 1);
}

// The set a "[name]" header makes current.
tcStyles* SetForName(tcDocument* doc, const std::wstring& name) {
  // Goes from the back, so that a removal does not shift the sets still to be looked at. It stops
  // at 1 because set 0 is the source of the copies and must stay.
  for (int i = doc->GetNumStyleSets() - 1; i >= 1; --i)
    if (doc->GetStyleSet(i)->GetName() == name) doc->DeleteStyleSet(i);
  tcStyles* first = doc->GetStyleSet(0);
  if (first->GetName() == name) return first;
  tcStyles* copy = tCloneStyleSet(first, name);
  doc->AddStyleSet(copy);
  return copy;
}

// Written whole or not at all; a failure is told.
bool SaveTo(const std::wstring& path, const std::vector<const tcStyles*>& sets, const tcDocument* doc) {
  // A refusal of the chosen path leaves the write untried and is told as the error. The notice is
  // separate from the error and is shown after a successful write too.
  std::wstring error = tChosenFileRefusal(path), notice;
  const bool ok = error.empty() && tWriteTextFileAtomically(
      path,
      [&](FILE* f) {
        for (const tcStyles* s : sets) tSaveStyleSet(f, s, doc);
        fputs("$\n", f);
      },
      error, &notice);
  if (!ok) tToolMessage(teReportSeverity::Error, loc::TrFill("STYLES_NOT_SAVED", {path, error}), "MESSAGETITLE_ERROR");
  if (!notice.empty()) tToolMessage(teReportSeverity::Warning, notice, "MESSAGETITLE_WARNING");
  return ok;
}

std::wstring AskSavePath() {
  return tFileChoosers().SaveFile(tToolTr("DLG_FILE_SELECTOUTPUTFILE"), L"", L"Styles.txt",
                                  tToolTr("FILETYPE_TEXT") + L" (*.txt)|*.txt", nullptr);
}

}  // namespace

void tSaveStyleSet(FILE* f, const tcStyles* set, const tcDocument* doc) {
  if (!f || !set || !doc || !doc->GetDTD()) return;
  tcLog::LogStr("tSaveStyleSet");
  const tcDTD* dtd = doc->GetDTD();
  PutStylesLine(f, L"$STYLES");
  PutStylesLine(f, L"[" + set->GetName() + L"]");
  fflush(f);
  for (int i = 0; i < set->GetNumStyles(); ++i) {
    const tcStyle* s = set->GetStyle(i);
    int32_t eid = 0, aid = 0;
    // The name "-" marks a style whose element or attribute the structure does not have. The line
    // is still written, with its IDs.
    std::wstring name = L"-";
    if (s->GetType() == STYLE_ELEMENT) {
      eid = static_cast<const tcStyleElement*>(s)->GetElementID();
      const tcElement* e = dtd->GetElementByID(eid);
      name = e ? e->GetName() : L"-";
    } else if (s->GetType() == STYLE_ATTRIBUTE) {
      const tcStyleAttribute* sa = static_cast<const tcStyleAttribute*>(s);
      eid = sa->GetElementID();
      aid = sa->GetAttributeID();
      const tcElement* e = dtd->GetElementByID(eid);
      const tcAttribute* a = e ? e->FindAttributeByID(aid) : nullptr;
      name = a ? e->GetName() + L"|" + a->GetName() : L"-";
    }
    kwLog(L"%ls (%d,%d)", name.c_str(), eid, aid);
    // The style's CSV becomes one field of an outer CSV line. Its line feeds must be replaced
    // first, because the loader reads line by line and would cut the style in two.
    std::wstring csv = s->GetStyleAsCSVString();
    tStrReplace(csv, L"\n", kNewline);
    PutStylesLine(f, std::to_wstring(eid) + L"," + std::to_wstring(aid) + L"," + tEscapeCSVString(name) + L"," +
               tEscapeCSVString(csv));
    fflush(f);
  }
  PutStylesLine(f, L"$ORDER");
  const tcOrder& order = set->GetOrder();
  for (int i = 0; i < order.GetNumElements(); ++i) {
    const tcElementOrderItems* items = order.GetOrderElementByIndex(i);
    const tcElement* owner = items ? dtd->GetElementByID(items->GetElementID()) : nullptr;
    for (int j = 0; owner && j < items->GetNumOrderItems(); ++j) {
      const std::wstring line = OrderLine(dtd, owner, items->GetOrderItem(j));
      if (!line.empty()) PutStylesLine(f, line);
    }
  }
}

bool tLoadStyles(tcDocument* doc, const std::wstring& path) {
  if (!doc || !doc->GetDTD() || path.empty()) return false;
  tcLog::LogStr("tLoadStyles");
  std::vector<std::wstring> lines;
  if (!tReadTextFileLines(path, lines)) return false;
  if (doc->GetNumStyleSets() == 0) {
    tcStyles* set = new tcStyles(L"Default");
    doc->AddStyleSet(set);
    tCreateDefaultStyles(doc, set);
  }
  const tcDTD* dtd = doc->GetDTD();
  bool orderMode = false;
  // Stays null until the first header, and style or order lines before that are ignored.
  tcStyles* current = nullptr;
  for (std::wstring line : lines) {
    // Takes off the carriage return that Windows line ends can leave; with it, a keyword such as
    // $ORDER would not be recognised.
    if (!line.empty() && line.back() == L'\r') line.pop_back();
    if (line == L"$STYLES") {
      orderMode = false;
    } else if (line == L"$ORDER") {
      orderMode = true;
    } else if (line == L"$") {
      break;
    } else if (line.empty()) {
      continue;
    } else if (!orderMode && line.size() >= 2 && line.front() == L'[' && line.back() == L']') {
      // A bracketed line is a header only in the style part. After $ORDER, a new $STYLES has to
      // come before the next header.
      current = SetForName(doc, line.substr(1, line.size() - 2));
    } else if (current) {
      std::vector<std::wstring> f;
      tStrTok(line, f, L",", L'"');
      if (orderMode) {
        ApplyOrderLine(dtd, current, f);
      } else if (f.size() >= 4) {
        // The style is found by the name in f[2]. The IDs in f[0] and f[1] are not read, since the
        // same numbers can belong to other fields in another document.
        if (tcStyle* s = StyleFor(dtd, current, f[2])) {
          std::wstring csv = f[3];
          tStrReplace(csv, kNewline, L"\n");
          s->SetStyleFromCSVString(csv);
        }
      }
    }
  }
  // Called once after the last line, when the styles and the order of all blocks are in place.
  tStyleSetsChanged(doc, true, true);
  return true;
}

void Tool_SaveStyleSet(tcDocument* doc) {
  tcLog::LogStr("Tool_SaveStyleSet");
  if (!doc || !doc->GetCurrentStyles()) return;
  const std::wstring path = AskSavePath();
  if (path.empty()) return;
  const std::unique_ptr<tcProgress> busy = tToolBusy();
  SaveTo(path, {doc->GetCurrentStyles()}, doc);
}

void Tool_SaveStyles(tcDocument* doc) {
  tcLog::LogStr("Tool_SaveStyles");
  if (!doc) return;
  const std::wstring path = AskSavePath();
  if (path.empty()) return;
  const std::unique_ptr<tcProgress> busy = tToolBusy();
  tcLog::LogStr("tSaveStyles");
  std::vector<const tcStyles*> sets;
  // The sets go out in index order, so a later load meets the first set's block before the others.
  for (int i = 0; i < doc->GetNumStyleSets(); ++i) sets.push_back(doc->GetStyleSet(i));
  SaveTo(path, sets, doc);
}

void Tool_LoadStyles(tcDocument* doc) {
  tcLog::LogStr("Tool_LoadStyles");
  if (!doc) return;
  const std::wstring path =
      tFileChoosers().OpenFile(L"", L"", L"Styles.txt", tToolTr("FILETYPE_TEXT") + L" (*.txt)|*.txt", nullptr);
  if (path.empty()) return;
  const std::unique_ptr<tcProgress> busy = tToolBusy();
  tLoadStyles(doc, path);
}
