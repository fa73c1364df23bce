#pragma once
// The main window's own modal dialogs that its commands open: the Options
// dialog, the new termbase's properties, the language choosers and the
// forms of the Tools menu's tools. The
// composition root installs the dialogs (tMakeFrameDialogs); tests install
// a double that answers in their place. The bodies here are the answers
// when no dialog takes part.
#include <memory>
#include <string>

#include "fendcore/app/Service.h"

class wxWindow;
class tcDocument;
struct tsTermbaseProperties;
struct tsToolForm;

class tiFrameDialogs : public tiService {
 public:
  static constexpr const char* kServiceName = "frame_dialogs";
  const char* ImplementationName() const override { return "unattended"; }
  // Tools, Options (the main window is the parent) for the open document
  // (null: none).
  virtual void Options(wxWindow*, tcDocument*) {}
  // The description of a new termbase; false when cancelled. Without a
  // user (and no stress test) nothing is asked: the description keeps its
  // defaults.
  virtual bool NewTermbase(wxWindow*, tsTermbaseProperties&) { return true; }
  // One language (name and code) for the languages page; false when
  // cancelled.
  virtual bool ChooseLanguage(wxWindow*, std::wstring&, std::wstring&) { return false; }
  // Languages (and per-term fields) to add to the open termbase, in a
  // languages page over the window of parent; false when cancelled.
  virtual bool ChooseAddedLanguages(wxWindow*, tsTermbaseProperties&) { return false; }
  // A tool's form (tiToolHost::AskForm); false when cancelled, else its
  // fields hold the answers. Without a user the form is confirmed as it
  // stands.
  virtual bool ToolForm(tsToolForm&) { return true; }
};

// The dialogs.
std::shared_ptr<tiFrameDialogs> tMakeFrameDialogs();
// The section windows' preview toolbars (tiPreviewToolbars), made while the
// main window is there.
class tiPreviewToolbars;
std::shared_ptr<tiPreviewToolbars> tMakePreviewToolbars();
