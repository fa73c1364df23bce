#pragma once
// The settings of one section window that are kept per data source: the
// preview's format (columns, labels, layout), the search pane's flags and the
// preview's limits. Read and written with the document's IO; each change is
// an intent that tells SettingsChanged; nothing hands out the record to
// change. Part of the section window's model (section/SectionModel.h), which
// owns it; headless.
#include <functional>

#include "fendcore/misc/Signal.h"
#include "preview/Format.h"

class tcConfig;
class tcDocument;
class tcNode;

class tcSectionWindowSettings {
 public:
  // node: the section, or the document root of a window of no section.
  tcSectionWindowSettings(tcDocument* doc, tcNode* node);
  tcSectionWindowSettings(const tcSectionWindowSettings&) = delete;
  tcSectionWindowSettings& operator=(const tcSectionWindowSettings&) = delete;

  const tsSectionSettings& SectionSettings() const { return m_Settings; }
  const SFormat& Format() const { return m_Settings.format; }
  // Any change to the format (change gets the record); the views show it
  // (SettingsChanged, true).
  void ChangeFormat(const std::function<void(SFormat&)>& change);
  // The search pane's flags (SettingsChanged, false).
  void SetSearchFlags(bool caseSensitive, bool wholeWord, bool regEx);
  // Reads (writes) the settings of the data source in the settings store
  // the window hands in (null: none, the defaults stay). They are read as
  // the window is made, before any view shows them: no notice then.
  void LoadSettings(tcConfig* settings);
  void SaveSettings(tcConfig* settings) const;

  // The settings changed (format: the format, else the search flags).
  tcSignal<bool> SettingsChanged;

 private:
  tcDocument* m_pDoc = nullptr;
  tcNode* m_pNode = nullptr;
  tsSectionSettings m_Settings;
};
