#include "app/Options.h"

#include "app/AppProperties.h"
#include "app/Preferences.h"
#include "common/TextUtils.h"
#include "fendcore/base/AppFolders.h"
#include "fendcore/base/Files.h"
#include "fendcore/log/Debug.h"
#include "fendcore/settings/Config.h"


namespace {
// The text fields read replace-as-you-type rules, shortcuts and interface
// fonts from the options.
bool RAYTRules(std::vector<tsRAYTRule>& rules) {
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
  if (tInterfaceOptions().m_aUIConfig.empty()) return false;
  const UIConfigItem item = tInterfaceOptions().GetUIConfig(id);
  face = item.sFace;
  size = item.fSize;
  return true;
}
tGUID DefaultFontItem() { return UI_ID_DEFAULT; }
tsTextFieldOptions TextFieldOptions() {
  tsTextFieldOptions o;
  o.raytRules = &RAYTRules;
  o.shortcut = &Shortcut;
  o.font = &Font;
  o.defaultFontItem = &DefaultFontItem;
  return o;
}
const bool g_bTextFieldOptions = (tSetTextFieldOptions(TextFieldOptions()), true);
}  // namespace

tcInterfaceOptions::tcInterfaceOptions() = default;

void tcInterfaceOptions::GetSomeSettingsFromOptions(tcProperties* store) {
  if (!store) store = tOptions();
  ShowWordCount = store->GetBool(L"/UserInterface", L"ShowWordCount", true);
  AutoCheckout = store->GetBool(L"/UserInterface", L"AutoCheckout", false);
}

void LoadOptions() {
  tcDebugInfo scope("LoadOptions");
  if (!g_pConfig) return;
  tcInterfaceOptions& o = tInterfaceOptions();
  wxString s;
  g_pConfig->SetPath("/Projects");
  if (g_pConfig->Read("ProjectFolder", &s) && !s.empty()) o.ProjectFolder = s.ToStdWstring();
  else o.ProjectFolder = tGetDefaultAppDocumentsFolder();

  g_pConfig->SetPath("/Backups");
  s.clear();
  if (g_pConfig->Read("BackupFolder", &s) && !s.empty()) {
    o.BackupFolder = s.ToStdWstring();
  } else {
    o.BackupFolder = tGetDefaultAppDocumentsFolder();
    tStrPathAppend(o.BackupFolder, L"Backups");
  }
  g_pConfig->Read("DoAutomaticBackups", &o.DoAutomaticBackups);
  long interval = 3600;
  g_pConfig->Read("AutomaticBackupInterval", &interval);
  o.AutomaticBackupInterval = (interval >= 60 && interval <= 86400) ? static_cast<int32_t>(interval) : 3600;

  g_pConfig->SetPath("/UserInterface");
  g_pConfig->Read("UseColoursInAttributesWindow", &o.UseColoursInAttributesWindow);
  g_pConfig->Read("WideToolsWindow", &o.WideToolsWindow);
  g_pConfig->Read("TreeViewDragAndDrop", &o.TreeViewDragAndDrop);
  o.PreviewSelectedSubtree = false;
  g_pConfig->Read("PreviewSelectedOnly", &o.PreviewSelectedOnly, false);
  g_pConfig->Read("UnderlineLinks", &o.UnderlineLinks, true);
  g_pConfig->Read("PreviewAllStyleSets", &o.PreviewAllStyleSets, true);
  g_pConfig->Read("HighlightSelected", &o.HighlightSelected, true);
  g_pConfig->Read("ClickToSelect", &o.ClickToSelect, true);
  o.HighlightUndefinedTEs = o.HighlightUndefinedEx = o.HighlightDuplicates = false;
  o.ShowWordCount = true;
  o.AutoCheckout = false;
  o.ViewFanouts = o.ShowAll = o.ShowTagged = false;

  g_pConfig->SetPath("/ReplaceAsYouType");
  g_pConfig->Read("EnableRAYT", &o.EnableRAYT);
  g_pConfig->SetPath("/");

  o.LoadKeyboardSettingsFromConfig();
  o.BuildUIItems();

  o.m_aRAYT.clear();
  for (const std::wstring& f : tFindRAYTFiles(g_AppFolders.sDataPath, tGetDefaultAppDocumentsFolder(), g_AppFolders.sAppPath))
    o.LoadRAYTFile(f);
}

void SaveOptions() {
  tcDebugInfo scope("SaveOptions");
  if (!g_pConfig) return;
  const tcInterfaceOptions& o = tInterfaceOptions();
  g_pConfig->SetPath("/Projects");
  g_pConfig->Write("ProjectFolder", wxString(o.ProjectFolder));
  g_pConfig->SetPath("/Backups");
  g_pConfig->Write("BackupFolder", wxString(o.BackupFolder));
  g_pConfig->Write("DoAutomaticBackups", o.DoAutomaticBackups);
  g_pConfig->Write("AutomaticBackupInterval", static_cast<long>(o.AutomaticBackupInterval));
  g_pConfig->SetPath("/UserInterface");
  g_pConfig->Write("UseColoursInAttributesWindow", o.UseColoursInAttributesWindow);
  g_pConfig->Write("WideToolsWindow", o.WideToolsWindow);
  g_pConfig->Write("TreeViewDragAndDrop", o.TreeViewDragAndDrop);
  g_pConfig->Write("PreviewSelectedOnly", o.PreviewSelectedOnly);
  g_pConfig->Write("PreviewSelectedSubtree", o.PreviewSelectedSubtree);
  g_pConfig->Write("UnderlineLinks", o.UnderlineLinks);
  g_pConfig->Write("PreviewAllStyleSets", o.PreviewAllStyleSets);
  g_pConfig->Write("HighlightSelected", o.HighlightSelected);
  g_pConfig->Write("ClickToSelect", o.ClickToSelect);
  g_pConfig->SetPath("/ReplaceAsYouType");
  g_pConfig->Write("EnableRAYT", o.EnableRAYT);
  g_pConfig->SetPath("/");
  g_pConfig->Flush();
  o.SaveKeyboardSettingsToConfig();
  o.SaveFontSettings();
}
