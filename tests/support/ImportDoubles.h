#pragma once
// The importers' dialogs (import/ImportUIHooks.h) answered by the test,
// installed for the life of the object:
//
//   tcImportDialogsDouble dialogs;
//   dialogs.windows->properties = [&](...) { ++asked; };
#include <functional>
#include <memory>
#include <string>

#include "common/Services.h"
#include "import/CSVLines.h"
#include "import/ImportUIHooks.h"

class tcRecordingImportWindows : public tiImportWindows {
 public:
  const char* ImplementationName() const override { return "test"; }
  bool ShowsDialogs() const override { return true; }
  bool CSVImportDialog(tcDocument* doc, const std::wstring& path, teCSVImportSource source,
                       tsCSVImportSettings& settings, std::wstring& separator, std::wstring& qualifier,
                       tiReporter& reporter) override {
    csvReporter = &reporter;
    csvSource = source;
    return csv && csv(doc, path, settings, separator, qualifier);
  }
  bool PropertiesDialog(tcProperties* store, const std::wstring& title, const std::wstring& group,
                        const std::wstring& note) override {
    if (properties) properties(store, title, group, note);
    return propertiesAnswer;
  }
  // Unset: the CSV dialog is cancelled, the options dialog changes nothing
  // and is confirmed (propertiesAnswer false: cancelled).
  std::function<bool(tcDocument*, const std::wstring&, tsCSVImportSettings&, std::wstring&, std::wstring&)> csv;
  std::function<void(tcProperties*, const std::wstring&, const std::wstring&, const std::wstring&)> properties;
  bool propertiesAnswer = true;
  // The reporter and the form the last CSV dialog was handed.
  tiReporter* csvReporter = nullptr;
  teCSVImportSource csvSource = teCSVImportSource::TextFile;
};

class tcImportDialogsDouble {
 public:
  std::shared_ptr<tcRecordingImportWindows> windows = std::make_shared<tcRecordingImportWindows>();

  // The CSV import dialog confirmed with each line's first field as the
  // headword of a "Lemma", fields split at commas and quoted in ".
  void AnswerCSVWithHeadwords() {
    windows->csv = [](tcDocument*, const std::wstring&, tsCSVImportSettings& settings, std::wstring& separator,
                      std::wstring& qualifier) {
      settings.bSplitIntoFields = true;
      settings.aColumns = {{L"Lemma::LemmaSign", 0}};
      separator = L",";
      qualifier = L"\"";
      return true;
    };
  }

 private:
  tcScopedService<tiImportWindows> m_scope{windows};
};
