/*
 * Keeps the list of interface font items, loads and saves their faces and sizes, and reads the
 * optional Fonts.txt rows. BuildUIItems sets up the built-in items and then lays the saved
 * settings over them, matched by GUID. GetUIConfig fills the gaps of an item from the default
 * item, which has to be the first in m_aUIConfig. The Fonts.txt rows are a separate list, searched
 * by tFindUseFontFace.
 */
#include "app/InterfaceFonts.h"

#include "app/Options.h"
#include "fendcore/base/AppFolders.h"
#include "fendcore/base/Files.h"
#include "fendcore/base/StrUtil.h"
#include "fendcore/base/TextFile.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/log/Assert.h"
#include "fendcore/log/Debug.h"
#include "fendcore/log/Log.h"
#include "fendcore/app/AppContext.h"
#include "fendcore/settings/Config.h"
#include "fendcore/unicode/Fonts.h"

namespace {
tGUID GuidFrom(const wchar_t* text) {
  tGUID g;
  tStringToGUID(text, g);
  return g;
}
}  // namespace

// Saved fonts are matched to items by these values, so changing one cuts the item off from what
// users have stored for it.
const tGUID UI_ID_DEFAULT = GuidFrom(L"{38176E56-80D8-4C0B-B26C-15DDD51FFE7A}");
const tGUID UI_ID_TREE = GuidFrom(L"{825E9258-FFF0-43A2-87C0-1A01B61D1181}");
const tGUID UI_ID_ENTRYLIST = GuidFrom(L"{AD417CC4-3DC0-4939-9B0A-2F59508A4F72}");


// Appends without looking for an item of the same ID, which is why BuildUIItems empties the list
// first.
void tcInterfaceOptions::AddUIItem(const tGUID& id, const std::wstring& group, const std::wstring& szName,
                         const std::wstring& face, float size) {
  tcDebugInfo scope("tcInterfaceOptions::AddUIItem");
  tASSERT(!szName.empty());
  UIConfigItem item;
  item.ID = id;
  item.sGroup = group;
  item.sName = szName;
  item.sFace = face;
  item.fSize = size;
  m_aUIConfig.push_back(item);
}

void tcInterfaceOptions::ClearUIItems() {
  tcDebugInfo scope("tcInterfaceOptions::ClearUIItems");
  m_aUIConfig.clear();
}

// Returns a copy with gaps filled in: an empty face or a size below 1 comes from the default item.
// The entry list, built with face "" and size 0, thus gets the default's face and its size 9.
UIConfigItem tcInterfaceOptions::GetUIConfig(const tGUID& id) const {
  tcDebugInfo scope("tcInterfaceOptions::GetUIConfig");
  UIConfigItem r;
  const bool valid = !m_aUIConfig.empty() && m_aUIConfig[0].ID == UI_ID_DEFAULT;
  tASSERT(m_aUIConfig.size() > 0);
  tASSERT(valid);
  if (valid) {
    const UIConfigItem& def = m_aUIConfig[0];
    if (id == UI_ID_DEFAULT) {
      r = def;
    } else {
      for (const UIConfigItem& item : m_aUIConfig) {
        if (item.ID == id) {
          r = item;
          if (r.sFace.empty()) r.sFace = def.sFace;
          if (r.fSize < 1) r.fSize = def.fSize;
          break;
        }
      }
    }
  }
  // Last resort for an unknown ID, a list without its default item, or a default that has gaps
  // itself.
  if (r.sFace.empty()) r.sFace = L"Arial";
  if (r.fSize < 1) r.fSize = 9;
  return r;
}

// Changes only face and size of a known item, so its localised names stay. An unknown ID is added
// with "?" as its names, which keeps its setting in the list for the next save.
void tcInterfaceOptions::SetUIItem(const tGUID& id, const std::wstring& face, float size) {
  tcDebugInfo scope("tcInterfaceOptions::SetUIItem");
  for (UIConfigItem& item : m_aUIConfig) {
    if (item.ID == id) {
      item.sFace = face;
      item.fSize = size;
      return;
    }
  }
  UIConfigItem item;
  item.ID = id;
  item.sGroup = L"?";
  item.sName = L"?";
  item.sFace = face;
  item.fSize = size;
  m_aUIConfig.push_back(item);
}

bool tcInterfaceOptions::LoadFontSettings() {
  tcDebugInfo scope("tcInterfaceOptions::LoadFontSettings");
  tcConfig* cfg = tApp()->Settings();
  if (!cfg) return true;
  cfg->SetPath("/UserInterface/Fonts");
  long entries = 0;
  if (cfg->Read("Entries", &entries) && entries > 0) {
    // Bounds the loop, whatever count the settings hold.
    if (entries > 1000) entries = 1000;
    for (long i = 0; i < entries; ++i) {
      wxString prefix = wxString::Format("Entry%ld", i);
      wxString idText, face, sizeText;
      cfg->Read(prefix + "ID", &idText, wxString());
      cfg->Read(prefix + "Font", &face, wxString());
      cfg->Read(prefix + "Size", &sizeText, wxString("0"));
      float size = tStringToFloat(sizeText.ToStdWstring());
      // Only IDs of exactly 32 characters are taken; the form with braces and dashes has 38 and is
      // skipped.
      if (idText.length() != 32) continue;
      tGUID id;
      if (!tStringToGUID(idText.ToStdWstring(), id)) continue;
      std::wstring f = face.ToStdWstring();
      // A font that is not installed here is blanked, so GetUIConfig uses the default face while
      // the saved size still applies.
      if (!f.empty() && !kwFontExists(f)) f.clear();
      SetUIItem(id, f, size);
    }
  }
  // The path is a state of the shared settings object, so it goes back to the root for the next
  // user.
  cfg->SetPath("/");
  return true;
}

bool tcInterfaceOptions::SaveFontSettings() const {
  tcDebugInfo scope("tcInterfaceOptions::SaveFontSettings");
  tcConfig* cfg = tApp()->Settings();
  if (!cfg) return true;
  cfg->SetPath("/UserInterface/Fonts");
  // The reader stops at this count, so higher-numbered entries left from a longer list are
  // ignored.
  cfg->Write("Entries", static_cast<long>(m_aUIConfig.size()));
  for (size_t i = 0; i < m_aUIConfig.size(); ++i) {
    const UIConfigItem& item = m_aUIConfig[i];
    wxString prefix = wxString::Format("Entry%d", static_cast<int>(i));
    cfg->Write(prefix + "ID", wxString(tGUIDToString(item.ID)));
    cfg->Write(prefix + "Font", wxString(item.sFace));
    // FromCDouble writes a decimal point in any locale: 9.5 becomes "9.500000".
    cfg->Write(prefix + "Size", wxString::FromCDouble(item.fSize, 6));
  }
  cfg->SetPath("/");
  cfg->Flush();
  return true;
}

void tcInterfaceOptions::BuildUIItems() {
  std::wstring face = kwFontExists(L"Arial Unicode MS") ? L"Arial Unicode MS" : L"Arial";
  kwLog(L"Default UI font: %ls", face.c_str());
  ClearUIItems();
  const std::wstring section = g_LocEngine.FindTranslation("USERINTERFACE_ITEM_SECTIONWINDOW");
  // The default must be added first, since GetUIConfig looks for it at index 0.
  AddUIItem(UI_ID_DEFAULT, L"", g_LocEngine.FindTranslation("USERINTERFACE_ITEM_DEFAULT"), face, 9);
  AddUIItem(UI_ID_TREE, section, g_LocEngine.FindTranslation("USERINTERFACE_ITEM_TREE"), L"", 9);
  AddUIItem(UI_ID_ENTRYLIST, section, g_LocEngine.FindTranslation("USERINTERFACE_ITEM_ENTRYLIST"), L"", 0);
  // Comes last, because the saved values replace those of items already in the list.
  LoadFontSettings();
}

bool tLoadUseFontsFile(const std::wstring& path, std::vector<UseFontsEntry>& out) {
  if (!tFileExists(path)) return false;
  int encoding = 0;
  FILE* f = tOpenTextFile(path, encoding, kwDEFAULT_ENCODING);
  if (!f) return false;
  tcTextFileLineReader reader(f, encoding, kwDEFAULT_ENCODING);
  tcStrBufManager buf(65536);
  std::vector<std::wstring> fields;
  while (buf.szBuf && reader.ReadLineIntoStr(buf)) {
    if (buf.szBuf[0] == L'#') continue;  // a comment
    // Lines with another number of fields are skipped. Rows are appended, so what out held before
    // stays.
    if (tStrTok(std::wstring(buf.szBuf), fields, L",", L'"') == 3) out.push_back({fields[0], fields[1], fields[2]});
  }
  tCloseTextFile(f);
  return true;
}

void LoadUseFonts(std::vector<UseFontsEntry>& out) {
  std::wstring path = g_AppFolders.sAppPath;
  tStrPathAppend(path, L"Fonts.txt");
  if (!tFileExists(path)) {
    tcLog::Log(L"Optional Fonts.txt not found (this is not critical)");
    return;
  }
  tcLog::Log(L"Loading optional Fonts.txt that allows different fonts to be used under Attributes (F1)");
  tLoadUseFontsFile(path, out);
}

std::wstring tFindUseFontFace(const std::vector<UseFontsEntry>& rows, const std::wstring& sectionValue,
                              const std::wstring& elem, const std::wstring& attr, const std::wstring& def) {
  std::wstring face = def;
  // The loop does not stop at a match, so a later row overrides an earlier one. For "Entry|Name"
  // the bar is at 5: the first 5 characters must equal elem and the rest attr, with case counting.
  for (const UseFontsEntry& r : rows) {
    if (r.sSection != sectionValue) continue;
    size_t bar = r.sField.find(L'|');
    if (bar == std::wstring::npos) continue;
    if (r.sField.compare(0, bar, elem) == 0 && bar == elem.size() && r.sField.substr(bar + 1) == attr) face = r.sFace;
  }
  return face;
}
