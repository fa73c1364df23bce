#pragma once
// The locale-based sort ("Windows built-in"): ICU collation for one locale.
// Its configuration block is Int32 1 followed by the locale name as a String
// ("de", "sv_SE", "es@collation=traditional"); an empty name means the
// process's default locale. Texts that collate equal are ordered by code
// point, so only equal texts compare equal. Safe to use from several
// threads: each thread compares with its own collator for the locale.
#include <string>

#include "fendcore/sort/Sort.h"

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

// The window layer may install a chooser that asks the user for a locale
// (true when one was chosen); without one, ConfigureSortMethod returns false.
typedef bool (*tSortLocaleChooser)(std::wstring& locale);
void tSetSortLocaleChooser(tSortLocaleChooser chooser);

tcSort* tCreateSortWindows();
// Registers and unregisters the plug-in under its fixed GUID.
bool tRegisterSortPluginWindows();
bool tUnregisterSortPluginWindows();
extern const wchar_t* const kwSORT_WINDOWS_GUID;
