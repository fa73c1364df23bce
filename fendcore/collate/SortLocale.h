#pragma once
// The locale-based sort ("Windows built-in"): ICU collation for one locale.
// Its configuration block is Int32 1 followed by the locale name as a String
// ("de", "sv_SE", "es@collation=traditional"); an empty name means the
// process's default locale. Texts that collate equal are ordered by code
// point, so only equal texts compare equal. Safe to use from several
// threads: each thread compares with its own collator for the locale.
#include <string>
#include <vector>

#include "fendcore/app/Service.h"
#include "fendcore/collate/Sort.h"

class tcSortWindows : public tcSort {
 public:
  tcSortWindows();
  explicit tcSortWindows(const std::wstring& locale);
  ~tcSortWindows() override;

  int Cmp(const std::wstring& a, const std::wstring& b) override;
  // Appends the collation sort key of s to out. Keys compared bytewise
  // order texts as Cmp does, except that Cmp then tells collation-equal
  // texts apart by their characters (equal keys leave that to the caller).
  void AppendSortKey(const std::wstring& s, std::string& out);
  int InitializeSort(void* pData, unsigned nSize) override;
  bool CanConfigure() override;
  bool ConfigureSortMethod() override;
  void SaveCfgBlock(wxOutputStream& out) override;
  bool ReadCfgBlock(wxInputStream& in) override;

  const std::wstring& GetLocale() const { return m_sLocale; }
  void SetLocale(const std::wstring& locale) { m_sLocale = locale; }

 private:
  std::wstring m_sLocale;
};

// Asks the user for the locale to sort by (configuring the sort method).
// Its own body is the answer without a user: nothing chosen.
class tiSortLocaleChooser : public tiService {
 public:
  static constexpr const char* kServiceName = "sort_locale_chooser";
  const char* ImplementationName() const override { return "unattended"; }
  // locale holds the current name and receives the one chosen; false when
  // the user chose none.
  virtual bool Choose(std::wstring& /*locale*/) { return false; }
};

// A locale ICU has collation rules for: its name (as the configuration
// block keeps it) and its name in English ("German (Switzerland)").
struct tsSortLocale {
  std::wstring id;
  std::wstring name;
};
// Every such locale, by name in English; the first is the process's
// default locale (id "").
std::vector<tsSortLocale> tSortLocales();

tcSort* tCreateSortWindows();
// Registers and unregisters the plug-in under its fixed GUID.
bool tRegisterSortPluginWindows();
bool tUnregisterSortPluginWindows();
extern const wchar_t* const kwSORT_WINDOWS_GUID;
