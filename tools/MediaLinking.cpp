#include "tools/MediaLinking.h"

#include <wx/filename.h>

#include <algorithm>
#include <memory>
#include <set>
#include <utility>

#include "common/RequestLoad.h"
#include "common/Services.h"
#include "fendcore/base/Files.h"
#include "fendcore/base/Regex.h"
#include "fendcore/base/StrUtil.h"
#include "fendcore/dtd/DTD.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/log/Log.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/FieldRights.h"
#include "fendcore/model/Language.h"
#include "fendcore/model/Node.h"
#include "fendcore/model/Query.h"
#include "tools/ToolCommon.h"

namespace {

struct tsKind {
  const wchar_t* word;
  int defType;
  const char* label;  // its catalogue key
};
const tsKind kKinds[3] = {{L"SOUND", ATTRDEF_SOUNDFILE, "TOOL_MEDIA_KIND_SOUND"},
                          {L"IMAGE", ATTRDEF_IMAGEFILE, "TOOL_MEDIA_KIND_IMAGE"},
                          {L"VIDEO", ATTRDEF_VIDEOFILE, "TOOL_MEDIA_KIND_VIDEO"}};

struct tsMediaAttr {
  tcElement* element;
  tcAttribute* attribute;
};

// Collects in structure order, which gives the variant number its meaning: variant 2 is the second
// pair in this list, and it may belong to another element than the first. The DTD must not be
// null.
std::vector<tsMediaAttr> MediaAttributes(const tcDTD* dtd, int defType) {
  std::vector<tsMediaAttr> out;
  for (int i = 0; i < dtd->GetNumElements(); ++i) {
    tcElement* e = dtd->GetElement(i);
    for (int j = 0; e && j < e->GetNumAttributes(); ++j)
      if (e->GetAttribute(j)->GetDefaultType() == defType) out.push_back({e, e->GetAttribute(j)});
  }
  return out;
}

// The record of one kind: (file path, entry), ordered by path, then by the
// entry's ID (so lists come out the same every run). An empty path: an
// entry without a file; a null entry: a file without an entry.
struct tsLinkLess {
  bool operator()(const std::pair<std::wstring, tcEntry*>& a, const std::pair<std::wstring, tcEntry*>& b) const {
    if (a.first != b.first) return a.first < b.first;
    // A null entry counts as ID 0, so both sides can be compared without a null test further on.
    const uint32_t ia = a.second ? a.second->GetID() : 0, ib = b.second ? b.second->GetID() : 0;
    if (ia != ib) return ia < ib;
    // The set drops pairs that compare equal. The pointer as last key keeps two different entries
    // with the same ID apart.
    return a.second < b.second;
  }
};
typedef std::set<std::pair<std::wstring, tcEntry*>, tsLinkLess> tcLinkRecord;

// An entry's line of the report, by its headword and number as the user
// may see them.
std::wstring EntryLine(const tcEntry* e) {
  const int hom = tHomNumShownToUser(e);
  return tHeadwordLabelForUser(e) + (hom >= 1 ? L" [" + std::to_wstring(hom) + L"]" : std::wstring()) + L"\n";
}

std::wstring WriteReport(const tcLinkRecord& record, const wchar_t* word) {
  tcToolReport report(L"AutoLinkFilesReport " + tToolReportStamp() + L" (" + word + L").txt");
  std::wstring text = L"SUCCESSFULLY LINKED ENTRIES:\n";
  for (const auto& p : record)
    if (!p.first.empty() && p.second) text += EntryLine(p.second);
  text += L"\nFILES THAT WERE NOT LINKED TO ENTRIES:\n";
  for (const auto& p : record)
    if (!p.second) text += p.first + L"\n";
  text += L"\nENTRIES THAT WERE NOT MATCHED TO FILES:\n";
  for (const auto& p : record)
    if (p.first.empty() && p.second) text += EntryLine(p.second);
  report.Write(text);
  report.Close();
  return report.Path();
}

// Text that is not wholly a number gives the fallback, as does empty text, so an optional group
// that matched nothing gets the default.
int ParseNumber(const std::wstring& s, int fallback) {
  if (s.empty()) return fallback;
  long v = 0;
  return wxString(s).ToLong(&v) ? static_cast<int>(v) : fallback;
}

}  // namespace

void tMapMediaFilesIn(tcDocument* doc, tcLanguage* section, const std::wstring& folder,
                      const tsMediaLinkSettings& settings, std::vector<std::wstring>* reports) {
  if (!doc || !section || !doc->GetDTD()) return;
  // What could not be linked, told when the run ends.
  tcToolWarnings warnings;
  std::unique_ptr<tcRegEx> re(tAllocRegEx(settings.nameExpression, true));
  for (int k = 0; k < 3; ++k) {
    const std::vector<tsMediaAttr> attrs = MediaAttributes(doc->GetDTD(), kKinds[k].defType);
    if (attrs.empty()) continue;
    std::vector<std::wstring> files;
    // Empty pieces would match every file: they are dropped.
    for (const std::wstring& pattern : tcStrTok::StrTokFast(settings.patterns[k], L'/'))
      tFindAllFiles(files, folder, pattern, false);
    const std::unique_ptr<tcProgress> busy = tToolBusy();
    tcLinkRecord record;
    for (int i = 0; i < section->GetNumEntries(); ++i) record.insert({std::wstring(), section->GetEntry(i)});
    for (const std::wstring& file : files) {
      const wxFileName fn(file);
      const std::wstring name = fn.GetName().ToStdWstring();
      const std::wstring fullName = fn.GetFullName().ToStdWstring();
      std::wstring headword = name;
      int hom = 1, variant = 1;
      const std::vector<tcMatch> matches = re->IsCompiled() ? tRegSearch(name, *re) : std::vector<tcMatch>();
      if (!matches.empty() && matches[0].GetNumSubmatches() >= 3) {
        headword = matches[0].GetSubmatch(1).GetStrW();
        hom = std::max(1, ParseNumber(matches[0].GetSubmatch(2).GetStrW(), 1));
        if (matches[0].GetNumSubmatches() >= 4) variant = std::max(1, ParseNumber(matches[0].GetSubmatch(3).GetStrW(), 1));
      }
      std::vector<tcEntry*> candidates;
      if (settings.query.empty()) {
        section->FindEntries(headword, candidates);
        // An entry found by a headword the user may not see is no match for him.
        candidates.erase(std::remove_if(candidates.begin(), candidates.end(),
                                        [](const tcEntry* e) { return !tFoundByHeadwordShownToUser(e); }),
                         candidates.end());
      } else {
        for (int i = 0; i < section->GetNumEntries(); ++i)
          if (tQueryS(section->GetEntry(i), settings.query) == headword) candidates.push_back(section->GetEntry(i));
      }
      if (candidates.empty()) {
        record.insert({file, nullptr});
        continue;
      }
      if (hom > static_cast<int>(candidates.size())) continue;
      tcEntry* entry = candidates[hom - 1];
      if (variant > static_cast<int>(attrs.size())) {
        warnings.Add(loc::TrFill("TOOL_MEDIA_NO_VARIANT_ATTRIBUTE",
                                 {std::to_wstring(variant), fullName, std::to_wstring(attrs.size())}));
        continue;
      }
      const tsMediaAttr& target = attrs[variant - 1];
      tcNode* node = entry->GetElement() == target.element
                         ? static_cast<tcNode*>(entry)
                         : entry->GetNthDescendantOfElementType(target.element->GetID(), 0);
      if (!node) {
        warnings.Add(loc::TrFill("TOOL_MEDIA_NO_ELEMENT_INSTANCE", {target.element->GetName(), fullName}));
        continue;
      }
      if (!tToolMayChangeField(node, target.attribute, &warnings) || !tToolRequestModify(entry, &warnings)) {
        warnings.Add(loc::TrFill("TOOL_MEDIA_FILE_NOT_LINKED", {fullName}));
        continue;
      }
      const tsConceptHeadword before = tConceptHeadwordOf(entry);
      {
        tcToolEditLock lock(doc);
        node->SetAttributeS(target.attribute, fullName);
      }
      tToolEntryChanged(doc, node, before);
      record.erase({std::wstring(), entry});
      record.insert({file, entry});
    }
    const std::wstring path = WriteReport(record, kKinds[k].word);
    if (reports && !path.empty()) reports->push_back(path);
  }
}

bool MapMediaFiles(tcDocument* doc) {
  tcLog::Log(L"MapMediaFiles");
  if (!doc || !doc->GetDTD()) return false;
  if (tRequestLoadAll(doc, nullptr, true) != 1) return false;
  const std::wstring folder = doc->GetDictionary()->GetDocumentSoundPath();
  tcNode* selected = tToolHost().SelectedSection(doc);
  tcLanguage* section = selected && selected->IsClass(NODE_SECTION) ? static_cast<tcLanguage*>(selected) : nullptr;
  if (!section) {
    tToolInfo(loc::Tr("TOOL_MEDIA_NO_SECTION"));
    return false;
  }
  if (!tToolConfirm(loc::Tr("TOOL_MEDIA_CONFIRM"), "MESSAGETITLE_CONFIRM"))
    return false;
  tsMediaLinkSettings settings;
  tsToolForm form;
  form.title = loc::Tr("TOOL_MEDIA_TITLE");
  form.prompt = loc::Tr("TOOL_MEDIA_PROMPT");
  for (int k = 0; k < 3; ++k) {
    tsToolFormField f;
    f.label = loc::Tr(kKinds[k].label) + (MediaAttributes(doc->GetDTD(), kKinds[k].defType).empty()
                                              ? L" " + loc::Tr("TOOL_MEDIA_NO_DTD_ATTRIBUTE")
                                              : std::wstring());
    f.value = settings.patterns[k];
    form.fields.push_back(f);
  }
  tsToolFormField expr;
  expr.label = loc::Tr("TOOL_MEDIA_NAME_EXPRESSION");
  expr.value = settings.nameExpression;
  form.fields.push_back(expr);
  tsToolFormField query;
  query.label = loc::Tr("TOOL_MEDIA_QUERY");
  form.fields.push_back(query);
  if (!tToolHost().AskForm(form)) return false;
  for (int k = 0; k < 3; ++k) settings.patterns[k] = form.fields[k].value;
  settings.nameExpression = form.fields[3].value;
  settings.query = form.fields[4].value;
  tMapMediaFilesIn(doc, section, folder, settings);
  return true;
}
