#pragma once
// The interface's catalogue as the lowest folder of the core reaches it:
// the reasons written here (a file that could not be written, ...) are shown
// to the user inside other messages, so they are worded in the interface's
// language. The catalogue (fendcore/loc), which sits above, implements the
// interface and installs itself when the program starts; until then a key
// stands for itself.
#include <initializer_list>
#include <string>

class tiCatalogueTexts {
 public:
  // The text of key with its "%ls" markers filled in, in order, by args.
  virtual std::wstring FillCatalogueText(const char* key, const std::initializer_list<std::wstring>& args) const = 0;

 protected:
  ~tiCatalogueTexts() = default;
};

void tSetCatalogueTexts(const tiCatalogueTexts* texts);
std::wstring tCatalogueText(const char* key, const std::initializer_list<std::wstring>& args = {});
