/*
 * Turns a dictionary entry's attributes into a regular-expression group of part-of-speech tags,
 * and removes such tags from text. For a pattern, control runs from the path check to reading the
 * entry's attribute lists, then to choosing tags joined by "|", and last to escaping each tag and
 * bracketing the group. When the entry gives no usable tag, the full tag list stands in, so the
 * group is not empty. Stripping is separate and uses a table of its own, where order matters.
 */
#include "corpus/POSTags.h"

#include <vector>

#include "fendcore/base/Files.h"
#include "fendcore/base/Regex.h"
#include "fendcore/dtd/DTD.h"
#include "fendcore/model/Node.h"

namespace {

// Joined by bare "|" like the lists built from an entry, so tBuildPOSTagPattern can split either
// kind the same way.
const wchar_t* const kAllTags =
    L"_ADJ|_ADV|_AGTp|_ASP|_ASP+go|_AUX_V|_CONJ|_CONp|_COP_V|_COPp|_CP15|_DEM|_DEM-COP|_ENUM|_EXCL|_FUT|_HRTp|"
    L"_IDEO|_INSp|_INTERJ|_ka+eng|_ke+eng|_ke+ka|_LOCp|_LOCps|_MPG|_N|_N+ng|_N_PROP|_N_PROP+ng|_NEG|_NEUT|_OC|"
    L"_OC1sg+V|_OCcl1+V|_PAST|_PC|_POSS|_POSS_constr|_POT|_PRES|_PRO_abs|_PRO_comm_poss|_PRO_poss|_PRO_quant|"
    L"_QSTp|_SC|_SC_ind|_TMPp|_V|_V+ng|_V+go|_V+eng|_unknown";

// Longer tags before the tags they begin with.
const wchar_t* const kStripOrder[] = {
    L"_PUNC",     L"_ADJ",       L"_ADV",      L"_AGTp",    L"_ASP+go",      L"_ASP",       L"_AUX_V",
    L"_CONJ",     L"_CONp",      L"_COP_V",    L"_COPp",    L"_CP15",        L"_DEM-COP",   L"_DEM",
    L"_ENUM",     L"_EXCL",      L"_FUT",      L"_HRTp",    L"_IDEO",        L"_INSp",      L"_INTERJ",
    L"_ka+eng",   L"_ke+eng",    L"_ke+ka",    L"_LOCps",   L"_LOCp",        L"_MPG",       L"_NEG",
    L"_NEUT",     L"_N_PROP+ng", L"_N_PROP",   L"_N+ng",    L"_N",           L"_OC1sg+V",   L"_OCcl1+V",
    L"_OC",       L"_PAST",      L"_PC",       L"_POSS_constr", L"_POSS",    L"_POT",       L"_PRES",
    L"_PRO_abs",  L"_PRO_comm_poss", L"_PRO_poss", L"_PRO_quant", L"_QSTp",  L"_SC_ind",    L"_SC",
    L"_TMPp",     L"_V+ng",      L"_V+go",     L"_V+eng",   L"_V",           L"_unknown",
};

// An absent attribute and one with no values both return an empty list; only present tells them
// apart.
std::vector<uint32_t> ListValues(const tcNode* entry, uint32_t id, bool& present) {
  present = false;
  const tcElement* el = entry->GetElement();
  const tcAttribute* a = el ? el->FindAttributeByID(id) : nullptr;
  if (!a) return {};
  present = true;
  return entry->GetAttributeListN(a);
}

bool Holds(const std::vector<uint32_t>& v, uint32_t x) {
  for (uint32_t y : v)
    if (y == x) return true;
  return false;
}

// Null for a value with no fixed tag. Values 4, 6, 183 and 209 are not here because their tags
// also depend on other attributes, which the caller tests.
const wchar_t* SimpleTag(uint32_t v) {
  switch (v) {
    case 10: return L"_ADV";
    case 22: return L"_POSS_constr";
    case 46: return L"_CONJ";
    case 47: return L"_INTERJ";
    case 52: return L"_DEM";
    case 53: return L"_DEM-COP";
    case 93: return L"_OC";
    case 94: return L"_SC";
    case 95: return L"_PC";
    case 122: return L"_AUX_V";
    case 123: return L"_ENUM";
    case 134: return L"_PRO_abs";
    case 135: return L"_IDEO";
    case 148: return L"_OCcl1+V";
    case 164: return L"_OC1sg+V";
    case 169: return L"_PRO_poss";
    case 170: return L"_POSS";
    case 177: return L"_PRO_quant";
    case 180: return L"_POT";
    case 181: return L"_FUT";
    case 184: return L"_NEG";
    case 189: return L"_SC_ind";
    case 190: return L"_NEUT";
    case 191: return L"_PRO_comm_poss";
    case 193: return L"_COP_V";
    case 196: return L"_AGTp";
    case 197: return L"_CONp";
    case 198: return L"_COPp";
    case 199: return L"_HRTp";
    case 200: return L"_INSp";
    case 201: return L"_LOCp";
    case 202: return L"_QSTp";
    case 203: return L"_TMPp";
    case 204: return L"_MPG";
    case 230: return L"_EXCL";
    case 260: return L"_PRES";
    case 261: return L"_PAST";
    case 262: return L"_LOCps";
    default: return nullptr;
  }
}

}  // namespace

bool tIsPOSTaggedPath(const std::wstring& path) { return tFilenameGetExt(path) == L"pos"; }

std::wstring tPOSTagAlternatives(const tcNode* entry) {
  if (!entry) return kAllTags;
  bool havePOS = false, have49 = false, have31 = false;
  const std::vector<uint32_t> pos = ListValues(entry, 10003, havePOS);
  const std::vector<uint32_t> v49 = ListValues(entry, 10049, have49);
  const std::vector<uint32_t> v31 = ListValues(entry, 10031, have31);
  return tPOSTagAlternativesFor(havePOS ? &pos : nullptr, v49, v31, entry->GetAttributeSByID(1));
}

// Goes through the part-of-speech values in order, appending the tags for each. A tag may occur
// twice, which does not change what the alternation matches.
std::wstring tPOSTagAlternativesFor(const std::vector<uint32_t>* posValues, const std::vector<uint32_t>& v49,
                                    const std::vector<uint32_t>& v31, const std::wstring& lemma) {
  const bool havePOS = posValues != nullptr;
  static const std::vector<uint32_t> kNone;
  const std::vector<uint32_t>& pos = posValues ? *posValues : kNone;
  const wchar_t* lemmaTag = lemma == L"kang" ? L"_ka+eng" : lemma == L"keng" ? L"_ke+eng" : lemma == L"nka" ? L"_ke+ka"
                                                                                                            : nullptr;
  std::vector<std::wstring> alts;
  for (uint32_t v : pos) {
    switch (v) {
      case 4: {
        // The suffix goes on both noun tags: with 166 in v49, value 4 gives "_N+ng|_N_PROP+ng".
        const std::wstring ng = Holds(v49, 166) ? L"+ng" : L"";
        alts.push_back(L"_N" + ng);
        alts.push_back(L"_N_PROP" + ng);
        break;
      }
      case 6: {
        std::wstring tail;
        // 263 or 165 wins over 192 when both are held. With 192 alone, value 6 gives
        // "_V+go|_V+eng".
        if (Holds(v49, 263) || Holds(v49, 165))
          tail = L"+ng";
        else if (Holds(v49, 192))
          tail = L"+go";
        alts.push_back(L"_V" + tail);
        alts.push_back(L"_V+eng");
        break;
      }
      case 183:
        alts.push_back(Holds(v49, 192) ? L"_ASP+go" : L"_ASP");
        break;
      case 209:
        if (Holds(v31, 108)) alts.push_back(L"_CP15");
        break;
      default:
        if (const wchar_t* t = SimpleTag(v)) alts.push_back(t);
        break;
    }
    // Added once per value, even one that has no tag itself. So "kang" with a single unmapped
    // value yields just "_ka+eng", not the full list.
    if (lemmaTag) alts.push_back(lemmaTag);
  }
  // Also reached when the attribute is there but none of its values gave a tag.
  if (!havePOS || alts.empty()) return kAllTags;
  std::wstring out;
  for (size_t i = 0; i < alts.size(); ++i) {
    if (i) out += L'|';
    out += alts[i];
  }
  return out;
}

std::wstring tBuildPOSTagPattern(const std::wstring& path, const tcNode* entry) {
  // A null entry must stop here, since tPOSTagAlternatives would answer it with the full list.
  if (!entry || !tIsPOSTaggedPath(path)) return std::wstring();
  // Each tag matches as written: its "+" is part of the tag.
  const std::wstring alts = tPOSTagAlternatives(entry);
  std::wstring out = L"(";
  size_t start = 0;
  for (;;) {
    // Splitting before escaping keeps "|" as an operator while "+" becomes literal. For
    // "_V+go|_V+eng" the bar is at 5, so "_V+go" is escaped first and the next piece starts at 6.
    const size_t bar = alts.find(L'|', start);
    out += tRegExEscape(alts.substr(start, bar == std::wstring::npos ? std::wstring::npos : bar - start));
    if (bar == std::wstring::npos) break;
    out += L'|';
    start = bar + 1;
  }
  return out + L")";
}

// Works in place, clearing one tag from the whole text before trying the next. Were "_V" tried
// before "_V+ng", a "+ng" would stay behind. The search resumes at the erased position, where the
// following text has moved up.
void tStripPOSTags(std::wstring& text) {
  for (const wchar_t* tag : kStripOrder) {
    const std::wstring t(tag);
    size_t p = 0;
    while ((p = text.find(t, p)) != std::wstring::npos) text.erase(p, t.size());
  }
}
