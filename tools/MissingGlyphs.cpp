#include "tools/MissingGlyphs.h"

#include <cstdio>
#include <set>

#include "common/Services.h"
#include "fendcore/base/StrUtil.h"
#include "fendcore/dtd/DTD.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/log/Log.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/Language.h"
#include "fendcore/model/FieldRights.h"
#include "fendcore/model/Node.h"
#include "fendcore/styles/Styles.h"
#include "fendcore/unicode/Fonts.h"
#include "fendcore/unicode/UnicodeDB.h"
#include "tools/ToolCommon.h"

namespace {

// The answers fill up on demand: a character that has not been asked about has no row.
struct tsFaceCoverage {
  bool installed = false;
  std::map<uint32_t, bool> answers;
};

// Built at the first call and returned by reference, so callers add to the one shared map.
std::map<std::wstring, tsFaceCoverage>& Cache() {
  static std::map<std::wstring, tsFaceCoverage> cache;
  return cache;
}

// Case is ignored on both sides, so "arial" finds "Arial".
bool Installed(const std::wstring& face) {
  for (const std::wstring& f : tGetFontFaces())
    if (tStrToLower(f) == tStrToLower(face)) return true;
  return false;
}

void Test(const std::wstring& face, const std::wstring& text, tcGlyphTally& tally) {
  // Each occurrence adds one, so a character missing in five places ends up with 5.
  for (wchar_t c : text)
    if (!tFontContainsCharacter(face, static_cast<uint32_t>(c))) ++tally[static_cast<uint32_t>(c)];
}

// At least four hex digits, then the decimal value: 0x0E01 gives "0e01 (3585)".
std::wstring Hex(uint32_t cp) {
  wchar_t buf[32];
  swprintf(buf, 32, L"%04x (%d)", cp, static_cast<int>(cp));
  return buf;
}

// What the reader is to do: nothing, or install fonts for the scripts
// (a character of no one script by its block) that no font draws. A code
// point Unicode leaves unassigned (a hole in a block) belongs to no script
// and no font is made to draw it: installing a font would not help, so it
// is counted apart and the reader is told so.
std::wstring ScriptsWithoutAFont(const tcGlyphTally& tally) {
  if (tally.empty()) return L"<p>Every character has a glyph in an installed font: none is missing.</p>";
  std::map<std::wstring, int> scripts;  // the script's name -> characters of it missing
  int unassigned = 0;
  for (const auto& row : tally) {
    if (!g_UnicodeDB.IsAssigned(row.first)) {
      ++unassigned;
      continue;
    }
    std::wstring name = g_UnicodeDB.GetScriptName(row.first);
    if (name.empty() && !g_UnicodeDB.GetBlockInfo(row.first, name)) {
      ++unassigned;
      continue;
    }
    ++scripts[name];
  }
  const auto characters = [](int n) {
    return std::to_wstring(n) + (n == 1 ? L" character" : L" characters");
  };
  std::wstring list;
  for (const auto& s : scripts)
    list += (list.empty() ? L"" : L", ") + tEscapeHTMLChars(s.first) + L" (" + characters(s.second) + L")";
  std::wstring text = L"<p>No installed font has a glyph for these characters.";
  if (!scripts.empty()) text += L" Scripts without a font: " + list + L". Install a font that covers them.";
  if (unassigned > 0)
    text += L" Unassigned characters (" + characters(unassigned) +
            L"): Unicode gives these code points no character, so no font draws them; the text that holds them "
            L"is to be corrected, not a font installed.";
  return text + L"</p>";
}

}  // namespace

bool tFontContainsCharacter(const std::wstring& face, uint32_t ch) {
  // The cache key is the face name exactly as spelled, so "Arial" and "arial" keep separate
  // answers.
  auto found = Cache().find(face);
  if (found == Cache().end()) {
    tsFaceCoverage coverage;
    coverage.installed = Installed(face);
    // A face that is not installed is drawn by the font fontconfig puts in
    // its place: that font's coverage is what the reader sees.
    if (!coverage.installed)
      kwLog(L"The face %ls is not installed: its characters are checked against the font that stands in for it",
            face.c_str());
    found = Cache().emplace(face, coverage).first;
  }
  // This must be a reference: the answer added below has to land in the cache and not in a copy.
  tsFaceCoverage& c = found->second;
  auto answer = c.answers.find(ch);
  // A character the face lacks is drawn with another installed font that
  // has it: it is missing only when no installed font has it.
  if (answer == c.answers.end())
    answer = c.answers.emplace(ch, kwFontCoversChars(face, {ch}) || kwAnyFontCoversChar(ch)).first;
  return answer->second;
}

void tCheckForMissingGlyphs(const tcDocument* doc, const std::wstring& carried, const tcNode* node,
                            tcGlyphTally& tally) {
  if (!node) return;
  const tcStyles* set = doc ? doc->GetCurrentStyles() : nullptr;
  const tcElement* e = node->GetElement();
  std::wstring font = carried;
  if (e && set)
    if (const tcStyle* s = set->FindElementStyle(static_cast<int32_t>(e->GetID())))
      if (!s->GetFont().empty()) font = s->GetFont();
  for (int i = 0; i < node->GetNumChildren(); ++i) tCheckForMissingGlyphs(doc, font, node->GetChild(i), tally);
  if (node->IsClass(NODE_TEXTNODE)) {
    Test(font, static_cast<const tcText*>(node)->GetTextW(), tally);
    return;
  }
  if (!e || !set) return;
  for (int j = 0; j < e->GetNumAttributes(); ++j) {
    const tcAttribute* a = e->GetAttribute(j);
    const tcStyle* s = set->FindAttributeStyle(static_cast<int32_t>(e->GetID()), static_cast<int32_t>(a->GetID()));
    // A field the user may not see is not read for him: the report would
    // tell something of what it holds.
    if (!s || tFieldHiddenFromUser(doc, e, a)) continue;
    Test(s->GetFont().empty() ? font : s->GetFont(), node->GetAttributeDisplayAsString(a, L","), tally);
  }
}

std::wstring tMissingGlyphPage(const tcGlyphTally& tally) {
  std::wstring page =
      L"<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\"><html DIR=\"LTR\"><head>"
      L"<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\" /></head>";
  page += kwFontExists(L"Arial Unicode MS")
              ? L"<body scroll=\"auto\" text=\"#000000\" bgcolor=\"#FFFFFF\" style=\"font-family: Arial Unicode "
                L"MS,Arial,Verdana;font-size:1em\">"
              : L"<body scroll=\"auto\" text=\"#000000\" bgcolor=\"#FFFFFF\" style=\"font-family: "
                L"Arial,Verdana;font-size:1em\">";
  page += ScriptsWithoutAFont(tally);
  page += L"<table border=1 cellspacing=1 cellpadding=2 style=\"border: 1px solid black\"><tr><td><b>Character</b>"
          L"</td><td><b>Unicode Hex Value</b></td><td><b>Name</b></td><td><b>Quantity</b></td></tr>";
  // The tally is ordered by key, so the rows come in code point order. Characters and names are
  // escaped because "<" or "&" would otherwise be read as markup.
  for (const auto& row : tally)
    page += L"<tr><td>" + tEscapeHTMLChars(std::wstring(1, static_cast<wchar_t>(row.first))) + L"</td><td>" +
            Hex(row.first) + L"</td><td>" + tEscapeHTMLChars(g_UnicodeDB.GetCharName(row.first)) + L"</td><td>" +
            std::to_wstring(row.second) + L"</td></tr>";
  return page + L"</table></body></html>";
}

void Tools_ListMissingFontGlyphs(tcDocument* doc) {
  tcLog::LogStr("Tools_ListMissingFontGlyphs");
  if (!doc || !doc->GetDictionary()) return;
  const std::unique_ptr<tcProgress> busy = tToolBusy();
  tcGlyphTally tally;
  for (int i = 0; i < doc->GetNumSections(); ++i) {
    const tcLanguage* section = doc->GetSection(i);
    for (int k = 0; k < section->GetNumChildren(); ++k)
      tCheckForMissingGlyphs(doc, L"Arial", section->GetChild(k), tally);
  }
  tHtmlWindows().Popup(tMissingGlyphPage(tally), loc::Tr("TOOL_MISSING_GLYPHS_TITLE"), -1, -1);
}
