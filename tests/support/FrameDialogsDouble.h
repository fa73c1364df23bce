#pragma once
// A double of the main window's dialogs (frame/ui/FrameServices.h): each
// answers as the test sets it, else cancels (a tool's form, else the real
// form dialog: a modal hook answers it, and without a user it is confirmed
// as it stands); installed for its lifetime.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "frame/ui/FrameServices.h"
#include "tools/ToolHost.h"
#include "tools/ui/ToolForm.h"

class tcFrameDialogsDouble : public tiFrameDialogs {
 public:
  const char* ImplementationName() const override { return "test"; }
  void Options(wxWindow* parent, tcDocument* open) override {
    ++optionsShown;
    optionsParent = parent;
    optionsDocument = open;
  }
  bool NewTermbase(wxWindow*, tsTermbaseProperties& props) override { return newTermbase && newTermbase(props); }
  bool ChooseLanguage(wxWindow*, std::wstring& name, std::wstring& code) override {
    return chooseLanguage && chooseLanguage(name, code);
  }
  bool ChooseAddedLanguages(wxWindow* parent, tsTermbaseProperties& props) override {
    addedLanguagesParents.push_back(parent);
    return chooseAddedLanguages && chooseAddedLanguages(props);
  }
  bool ToolForm(tsToolForm& form) override {
    toolFormTitles.push_back(form.title);
    return toolForm ? toolForm(form) : tAskToolFormDialog(form);
  }

  int optionsShown = 0;
  wxWindow* optionsParent = nullptr;
  tcDocument* optionsDocument = nullptr;
  // The window each languages chooser was asked over.
  std::vector<wxWindow*> addedLanguagesParents;
  std::function<bool(tsTermbaseProperties&)> newTermbase, chooseAddedLanguages;
  std::function<bool(std::wstring& name, std::wstring& code)> chooseLanguage;
  std::function<bool(tsToolForm&)> toolForm;
  std::vector<std::wstring> toolFormTitles;  // the title of each tool's form asked
};

// Installs a tcFrameDialogsDouble for the length of a scope.
struct tsFrameDialogsDoubleScope {
  std::shared_ptr<tcFrameDialogsDouble> dialogs = std::make_shared<tcFrameDialogsDouble>();
  tcScopedService<tiFrameDialogs> scope{dialogs};
};
