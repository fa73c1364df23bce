#pragma once
// The general options record: folders, automatic backups, view flags and the
// lists of keyboard shortcuts, interface font items and replace-as-you-type
// rules. Read from and written to the settings store directly.
#include <cstdint>
#include <string>
#include <vector>

#include "app/InterfaceFonts.h"
#include "app/KeyboardShortcuts.h"
#include "app/ReplaceAsYouType.h"
#include "fendcore/app/Service.h"

class tcProperties;

// The program's options record is one object a run, made and installed by the
// composition root (app/main, tInstallProgramState); tests install their own
// with tcScopedService; the options dialog edits a copy.
class tcInterfaceOptions : public tiService {
 public:
  static constexpr const char* kServiceName = "interface_options";
  const char* ImplementationName() const override { return "program"; }

 public:
  tcInterfaceOptions();

  std::wstring ProjectFolder;
  std::wstring BackupFolder;
  int32_t AutomaticBackupInterval = 3600;  // seconds, 60 to 86400
  bool DoAutomaticBackups = true;
  std::vector<KeyboardShortcut> m_aShortcuts;
  std::vector<UIConfigItem> m_aUIConfig;
  // The optional "Fonts.txt" rows: faces for fields of the attributes
  // window by section (read once at start, LoadUseFonts).
  std::vector<UseFontsEntry> m_aUseFonts;
  bool EnableRAYT = true;
  std::vector<RAYTEntry> m_aRAYT;
  bool UseColoursInAttributesWindow = true;
  bool WideToolsWindow = false;
  bool TreeViewDragAndDrop = false;
  bool PreviewSelectedOnly = false;
  bool PreviewSelectedSubtree = false;
  bool UnderlineLinks = true;
  bool PreviewAllStyleSets = false;
  bool HighlightSelected = false;
  bool ClickToSelect = false;
  bool ViewFanouts = false;
  bool ShowAll = false;
  bool ShowTagged = false;
  bool HighlightUndefinedTEs = false;
  bool HighlightUndefinedEx = false;
  bool HighlightDuplicates = false;
  bool ShowWordCount = true;
  bool AutoCheckout = false;

  // Copies "/UserInterface" ShowWordCount and AutoCheckout from the
  // preference store (null: tOptions()).
  void GetSomeSettingsFromOptions(tcProperties* store = nullptr);

  // Keyboard shortcuts.
  void AddShortcut(int32_t keyCode, const std::wstring& text, bool ctrl, bool alt, bool shift);
  void LoadDefaultKeyboardShortcuts();
  // A ".zvkeys" file; false (table unchanged) when it can't be opened, has a
  // wrong magic or version, or ends before its entries do.
  bool LoadKeyboardSettings(const std::wstring& path, bool replace);
  // Written through the atomic write; false (with the reason in error, when
  // given) when the file could not be written. notice: as
  // tWriteFileAtomically's (other names of the file replaced).
  bool SaveKeyboardSettings(const std::wstring& path, std::wstring* error = nullptr,
                            std::wstring* notice = nullptr) const;
  bool LoadKeyboardSettingsFromConfig();
  bool SaveKeyboardSettingsToConfig() const;
  // The first shortcut with this key and exactly these modifiers, or null.
  const KeyboardShortcut* FindShortcut(int32_t keyCode, bool ctrl, bool alt, bool shift) const;

  // Interface fonts.
  void AddUIItem(const tGUID& id, const std::wstring& group, const std::wstring& szName,
                 const std::wstring& face, float size);
  void ClearUIItems();
  UIConfigItem GetUIConfig(const tGUID& id) const;
  void SetUIItem(const tGUID& id, const std::wstring& face, float size);
  bool LoadFontSettings();
  bool SaveFontSettings() const;
  // The default face ("Arial Unicode MS" when installed, else "Arial"), the
  // three built-in items, then the stored settings.
  void BuildUIItems();

  // Replace-as-you-type.
  void LoadRAYTFile(const std::wstring& path);
};

inline tcInterfaceOptions& tInterfaceOptions() { return tService<tcInterfaceOptions>(); }

// Fills tInterfaceOptions() from the settings store (nothing without one).
void LoadOptions();
// Writes tInterfaceOptions() to the settings store (nothing without one).
void SaveOptions();
