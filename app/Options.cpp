/*
 * Moves the interface options between memory and the settings store, and gives the text fields
 * callbacks that read the same record. LoadOptions fills the record and SaveOptions writes it
 * back; both set a path on the shared settings object first and then use key names relative to it.
 * The callbacks look the record up at each call, so a text field that calls them after a change
 * gets the new values.
 */
#include "app/Options.h"

#include "app/AppProperties.h"
#include "app/Preferences.h"
#include "common/TextUtils.h"
#include "fendcore/base/AppFolders.h"
#include "fendcore/base/Files.h"
#include "fendcore/log/Debug.h"
#include "fendcore/app/AppContext.h"
#include "fendcore/settings/Config.h"


namespace {
// The text fields read replace-as-you-type rules, shortcuts and interface
// fonts from the options.
bool RAYTRules(std::vector<tsRAYTRule>& rules) {
  // With the feature off the caller's list is left as it was. With it on, rules are appended to
  // whatever the list already holds.
  if (!tInterfaceOptions().EnableRAYT) return false;
  rules.reserve(tInterfaceOptions().m_aRAYT.size());
  for (const RAYTEntry& e : tInterfaceOptions().m_aRAYT) {
    tsRAYTRule r;
    r.sText = e.sKey;
    r.sReplacement = e.sReplacement;
    r.bWordRule = e.bWordEnd;
    rules.push_back(r);
  }
  return true;
}
bool Shortcut(int keyCode, bool ctrl, bool alt, bool shift, std::wstring& text) {
  const KeyboardShortcut* sc = tInterfaceOptions().FindShortcut(keyCode, ctrl, alt, shift);
  if (!sc) return false;
  text = sc->sText;
  return true;
}
bool Font(const tGUID& id, std::wstring& face, float& size) {
  // No font items exist until BuildUIItems has run; until then face and size stay untouched and
  // the answer is false.
  if (tInterfaceOptions().m_aUIConfig.empty()) return false;
  const UIConfigItem item = tInterfaceOptions().GetUIConfig(id);
  face = item.sFace;
  size = item.fSize;
  return true;
}
tGUID DefaultFontItem() { return UI_ID_DEFAULT; }
tsTextFieldOptions TextFieldOptions() {
  tsTextFieldOptions o;
  // Only function addresses are stored here. The options record is not touched until one of them
  // is called, which matters because this runs before main() has installed it.
  o.raytRules = &RAYTRules;
  o.shortcut = &Shortcut;
  o.font = &Font;
  o.defaultFontItem = &DefaultFontItem;
  return o;
}
// Hands the text fields their options before main() runs (no state).
const bool g_bTextFieldOptions = (tSetTextFieldOptions(TextFieldOptions()), true);
}  // namespace

tcInterfaceOptions::tcInterfaceOptions() = default;

// LoadOptions sets both of these fields to fixed values, so this has to run after it for the
// stored preferences to hold.
void tcInterfaceOptions::GetSomeSettingsFromOptions(tcProperties* store) {
  if (!store) store = tOptions();
  ShowWordCount = store->GetBool(L"/UserInterface", L"ShowWordCount", true);
  AutoCheckout = store->GetBool(L"/UserInterface", L"AutoCheckout", false);
}

void LoadOptions() {
  tcDebugInfo scope("LoadOptions");
  tcConfig* cfg = tApp()->Settings();
  if (!cfg) return;
  tcInterfaceOptions& o = tInterfaceOptions();
  wxString s;
  cfg->SetPath("/Projects");
  // A stored but empty folder counts as missing and gives way to the default documents folder.
  if (cfg->Read("ProjectFolder", &s) && !s.empty()) o.ProjectFolder = s.ToStdWstring();
  else o.ProjectFolder = tGetDefaultAppDocumentsFolder();

  cfg->SetPath("/Backups");
  s.clear();
  if (cfg->Read("BackupFolder", &s) && !s.empty()) {
    o.BackupFolder = s.ToStdWstring();
  } else {
    o.BackupFolder = tGetDefaultAppDocumentsFolder();
    tStrPathAppend(o.BackupFolder, L"Backups");
  }
  cfg->Read("DoAutomaticBackups", &o.DoAutomaticBackups);
  long interval = 3600;
  cfg->Read("AutomaticBackupInterval", &interval);
  // A value out of range falls back to one hour instead of moving to the nearest limit: 90000
  // becomes 3600, not 86400, while 60 and 86400 themselves are kept.
  o.AutomaticBackupInterval = (interval >= 60 && interval <= 86400) ? static_cast<int32_t>(interval) : 3600;

  cfg->SetPath("/UserInterface");
  cfg->Read("UseColoursInAttributesWindow", &o.UseColoursInAttributesWindow);
  cfg->Read("WideToolsWindow", &o.WideToolsWindow);
  cfg->Read("TreeViewDragAndDrop", &o.TreeViewDragAndDrop);
  o.PreviewSelectedSubtree = false;
  // The third argument is the value for a missing key. For the style sets, highlight and click
  // flags it is true, although a newly made record starts them as false.
  cfg->Read("PreviewSelectedOnly", &o.PreviewSelectedOnly, false);
  cfg->Read("UnderlineLinks", &o.UnderlineLinks, true);
  cfg->Read("PreviewAllStyleSets", &o.PreviewAllStyleSets, true);
  cfg->Read("HighlightSelected", &o.HighlightSelected, true);
  cfg->Read("ClickToSelect", &o.ClickToSelect, true);
  o.HighlightUndefinedTEs = o.HighlightUndefinedEx = o.HighlightDuplicates = false;
  o.ShowWordCount = true;
  o.AutoCheckout = false;
  o.ViewFanouts = o.ShowAll = o.ShowTagged = false;

  cfg->SetPath("/ReplaceAsYouType");
  cfg->Read("EnableRAYT", &o.EnableRAYT);
  cfg->SetPath("/");

  o.LoadKeyboardSettingsFromConfig();
  o.BuildUIItems();

  // Emptied before the files are read, so no rule of an earlier load survives a second one.
  o.m_aRAYT.clear();
  for (const std::wstring& f : tFindRAYTFiles(g_AppFolders.sDataPath, tGetDefaultAppDocumentsFolder(), g_AppFolders.sAppPath))
    o.LoadRAYTFile(f);
}

void SaveOptions() {
  tcDebugInfo scope("SaveOptions");
  tcConfig* cfg = tApp()->Settings();
  if (!cfg) return;
  const tcInterfaceOptions& o = tInterfaceOptions();
  cfg->SetPath("/Projects");
  cfg->Write("ProjectFolder", wxString(o.ProjectFolder));
  cfg->SetPath("/Backups");
  cfg->Write("BackupFolder", wxString(o.BackupFolder));
  cfg->Write("DoAutomaticBackups", o.DoAutomaticBackups);
  // Written as a long to match the long that LoadOptions reads.
  cfg->Write("AutomaticBackupInterval", static_cast<long>(o.AutomaticBackupInterval));
  cfg->SetPath("/UserInterface");
  cfg->Write("UseColoursInAttributesWindow", o.UseColoursInAttributesWindow);
  cfg->Write("WideToolsWindow", o.WideToolsWindow);
  cfg->Write("TreeViewDragAndDrop", o.TreeViewDragAndDrop);
  cfg->Write("PreviewSelectedOnly", o.PreviewSelectedOnly);
  cfg->Write("PreviewSelectedSubtree", o.PreviewSelectedSubtree);
  cfg->Write("UnderlineLinks", o.UnderlineLinks);
  cfg->Write("PreviewAllStyleSets", o.PreviewAllStyleSets);
  cfg->Write("HighlightSelected", o.HighlightSelected);
  cfg->Write("ClickToSelect", o.ClickToSelect);
  cfg->SetPath("/ReplaceAsYouType");
  cfg->Write("EnableRAYT", o.EnableRAYT);
  cfg->SetPath("/");
  cfg->Flush();
  o.SaveKeyboardSettingsToConfig();
  o.SaveFontSettings();
}
