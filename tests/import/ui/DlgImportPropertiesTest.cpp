// The importers' options dialog on a real display: the rows of one group,
// their values, and the edits written back on Apply.
#include <gtest/gtest.h>

#include <cwctype>
#include <functional>
#include <wx/button.h>
#include <wx/app.h>
#include <wx/checkbox.h>
#include <wx/frame.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "common/PropertyDisplay.h"
#include "common/Reporters.h"
#include "fendcore/base/Text.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/props/Properties.h"
#include "import/CSVLines.h"
#include "import/TBXImporter.h"
#include "import/ImportOpening.h"
#include "import/ImportUIHooks.h"
#include "import/ui/DlgImportProperties.h"
#include "support/ScopedTranslation.h"
#include "support/WxTestEnvironment.h"

namespace {

TEST(DlgImportProperties, ListsTheGroupAndWritesEditsBack) {
  tcProperties store;
  store.AddProperty(tTYPE_BOOL, L"/Importers/XML", L"AutoSort", L"ON", L"Sort new sections");
  store.AddProperty(tTYPE_STRING, L"/Importers/XML", L"StyleBetween", L",", L"Default 'between' value for styles");
  store.AddProperty(tTYPE_BOOL, L"/Importers/TBX", L"Other", L"OFF", L"Not in this group");
  {
    CDlgImportProperties dlg(nullptr, &store, L"XML Import Options", L"/Importers/XML", L"a note");
    EXPECT_EQ(dlg.GetTitle(), "XML Import Options");
    ASSERT_EQ(dlg.GetRows().size(), 2u);
    ASSERT_NE(dlg.GetRows()[0].check, nullptr);
    EXPECT_TRUE(dlg.GetRows()[0].check->GetValue());
    ASSERT_NE(dlg.GetRows()[1].text, nullptr);
    EXPECT_EQ(dlg.GetRows()[1].text->GetValue(), ",");
    dlg.GetRows()[0].check->SetValue(false);
    dlg.GetRows()[1].text->SetValue("; ");
    dlg.Apply();
  }
  EXPECT_FALSE(store.GetBool(L"/Importers/XML", L"AutoSort", true));
  EXPECT_EQ(store.GetString(L"/Importers/XML", L"StyleBetween", L""), L"; ");
  EXPECT_FALSE(store.GetBool(L"/Importers/TBX", L"Other", true));
}

// Options show as readable labels, the note wraps within the dialog, and OK
// is the default button.
TEST(DlgImportProperties, ReadableLabelsWrappedNoteAndOKDefault) {
  tcProperties store;
  store.AddProperty(tTYPE_BOOL, L"/Importers/TBX", L"ReplaceNewlinesWithOurPercentMarkup", L"OFF", L"d");
  store.AddProperty(tTYPE_INTEGER, L"/Importers/TBX", L"MaxMemoryUsage64bit", L"0", L"d");
  std::wstring longNote;
  for (int i = 0; i < 30; ++i) longNote += L"A long paragraph of the note that must wrap. ";
  CDlgImportProperties dlg(nullptr, &store, L"TBX Import Options", L"/Importers/TBX", longNote);
  ASSERT_EQ(dlg.GetRows().size(), 2u);
  const wxString label = dlg.GetRows()[0].check->GetLabel();
  EXPECT_NE(label, "ReplaceNewlinesWithOurPercentMarkup");
  EXPECT_EQ(label.find("ReplaceNewlines"), wxString::npos) << label;
  bool noteFits = false;
  for (wxWindow* w : dlg.GetChildren())
    if (auto* t = dynamic_cast<wxStaticText*>(w))
      if (t->GetLabel().find("must wrap") != wxString::npos)
        noteFits = t->GetLabel().find('\n') != wxString::npos && t->GetBestSize().x <= dlg.GetClientSize().x;
  EXPECT_TRUE(noteFits) << "the note is not wrapped to the dialog";
  wxWindow* ok = dlg.FindWindow(wxID_OK);
  ASSERT_NE(ok, nullptr);
  EXPECT_EQ(dlg.GetDefaultItem(), ok);
}

// Every option the importers' dialogs show has its label and its
// description in the catalogue: the TBX options, the XML options and the
// CSV import's advanced options.
TEST(DlgImportProperties, EveryOptionHasItsCatalogueLabelAndDescription) {
  auto labelKey = [](const std::wstring& name) {
    std::string key = "IMPORTOPTION_";
    for (wchar_t c : name)
      if (std::iswalnum(c)) key += (char)std::towupper(c);
    return key;
  };
  tcProperties tbx;
  SetupSettingsTBX(&tbx);
  tsCSVImportSettings csv;
  std::vector<tcVar> options;
  for (const tcProperties* store : {static_cast<const tcProperties*>(&tbx), static_cast<const tcProperties*>(csv.pAdvanced.get())})
    for (uint32_t i = 0; i < store->GetNumProperties(); ++i) options.push_back(store->GetPropertyVar(i));
  ASSERT_EQ(options.size(), 12u);
  for (const tcVar& var : options) {
    EXPECT_NE(g_LocEngine.FindEnglish(labelKey(var.GetName()).c_str()), tFromUTF8(labelKey(var.GetName())));
    EXPECT_EQ(tFormatCatalogText(g_LocEngine.FindEnglish(tPropertyDescriptionKey(var).c_str()), {}),
              var.GetDescription())
        << tPropertyDescriptionKey(var);
  }
  // The XML options are declared with the preferences; their labels here.
  for (const wchar_t* name : {L"AutoSort", L"PreferPCDATAToSecondChild", L"StyleBetween", L"VisibleLogging",
                              L"RemoveLeadingWhitespace", L"CombineEntryLines", L"StripEntryTags"})
    EXPECT_NE(g_LocEngine.FindEnglish(labelKey(name).c_str()), tFromUTF8(labelKey(name))) << labelKey(name);
  for (const char* key : {"IMPORT_XML_OPTIONS_TITLE", "IMPORT_TBX_OPTIONS_NOTE", "IMPORT_TBX_IATE_OPTIONS_NOTE"})
    EXPECT_NE(g_LocEngine.FindEnglish(key), tFromUTF8(key)) << key;
}

// The note stands below the options, which the IATE import's note speaks
// of as "the options above", and above the buttons: for both TBX imports,
// on their real options, the dialog shown.
TEST(DlgImportProperties, TheNoteStandsBelowTheOptionsItSpeaksOf) {
  tcProperties store;
  SetupSettingsTBX(&store);
  for (const bool iate : {false, true}) {
    SCOPED_TRACE(iate ? "IATE" : "TBX");
    CDlgImportProperties dlg(nullptr, &store, loc::Tr("IMPORT_TBX_OPTIONS_TITLE"), L"/Importers/TBX",
                             tTBXOptionsNote(iate));
    dlg.Show();
    uitest::PumpUntil([&] { return dlg.IsShownOnScreen(); }, 3000);
    wxWindow* note = wxWindow::FindWindowByName("text_note", &dlg);
    ASSERT_NE(note, nullptr);
    ASSERT_FALSE(dlg.GetRows().empty());
    wxWindow* options = dlg.GetRows().back().check ? static_cast<wxWindow*>(dlg.GetRows().back().check)
                                                   : static_cast<wxWindow*>(dlg.GetRows().back().text);
    // The options' list, which scrolls: its foot, not the last option's.
    wxWindow* list = options->GetParent();
    ASSERT_NE(list, &dlg);
    EXPECT_GE(note->GetScreenRect().GetTop(), list->GetScreenRect().GetBottom()) << "the note stands above the options";
    EXPECT_LE(note->GetScreenRect().GetBottom(), dlg.FindWindow(wxID_OK)->GetScreenRect().GetTop());
    if (iate) {
      EXPECT_NE(wxString(tTBXOptionsNote(iate)).find("the options above"), wxString::npos);
      uitest::Screenshot(&dlg, "import-options-iate-note.png", 300);
    }
    dlg.Hide();
  }
}

// With a translated catalogue the dialog shows the option's label, its
// description and the note in the translation, and the option is still
// read and written under the name it is stored by.
TEST(DlgImportProperties, ShowsTheTranslationAndKeepsTheStoredName) {
  tcProperties store;
  SetupSettingsTBX(&store);
  store.SetBool(L"/Importers/TBX", L"LoadAllLanguages", false);  // as stored by an earlier run
  testsupport::tcScopedTranslation localised({
      {"IMPORTOPTION_LOADALLLANGUAGES", L"Alle Sprachen laden"},
      {"PREF_IMPORTERS_TBX_LOADALLLANGUAGES", L"Ist dies an, werden alle Sprachen geladen."},
      {"IMPORT_TBX_OPTIONS_NOTE", L"Erster Absatz.\nZweiter Absatz."},
  });
  {
    CDlgImportProperties dlg(nullptr, &store, loc::Tr("IMPORT_TBX_OPTIONS_TITLE"), L"/Importers/TBX",
                             tTBXOptionsNote(false));
    const CDlgImportProperties::tsRow* row = nullptr;
    for (const auto& r : dlg.GetRows())
      if (r.check && r.check->GetLabel() == wxString::FromUTF8("Alle Sprachen laden")) row = &r;
    ASSERT_NE(row, nullptr) << "the translated label is not shown";
    EXPECT_FALSE(row->check->GetValue());
    bool described = false, english = false, note = false;
    std::function<void(wxWindow*)> walk = [&](wxWindow* parent) {
      for (wxWindow* w : parent->GetChildren()) {
        if (auto* t = dynamic_cast<wxStaticText*>(w)) {
          const wxString text = t->GetLabel();
          described |= text.StartsWith("Ist dies an, werden alle Sprachen");
          english |= text.StartsWith("If this is on, all languages");
          note |= text.StartsWith("Erster Absatz.\nZweiter Absatz.");
        }
        walk(w);
      }
    };
    walk(&dlg);
    EXPECT_TRUE(described);
    EXPECT_FALSE(english);
    EXPECT_TRUE(note);
    row->check->SetValue(true);
    dlg.Apply();
  }
  EXPECT_TRUE(store.GetBool(L"/Importers/TBX", L"LoadAllLanguages", false));
  EXPECT_EQ(store.FindPropertyIndex(L"/Importers/TBX", L"Alle Sprachen laden"), -1);
  g_LocEngine.ResetLocStrings();
}

// Cancel, Escape and OK as the user gives them: the first two leave the
// options as they were and say the dialog was cancelled (the import it was
// shown for does not run); OK writes the edit back.
TEST(DlgImportProperties, CancelAndEscapeLeaveTheOptionsAndSaySo) {
  auto press = [](int id) {
    return [id](wxDialog* d) {
      auto* box = dynamic_cast<CDlgImportProperties*>(d);
      if (box && !box->GetRows().empty() && box->GetRows()[0].check) box->GetRows()[0].check->SetValue(false);
      wxCommandEvent e(wxEVT_BUTTON, id);
      e.SetEventObject(d->FindWindow(id));
      d->FindWindow(id)->GetEventHandler()->ProcessEvent(e);
    };
  };
  auto escape = [](wxDialog* d) {
    if (auto* box = dynamic_cast<CDlgImportProperties*>(d)) box->GetRows()[0].check->SetValue(false);
    wxKeyEvent key(wxEVT_CHAR_HOOK);
    key.m_keyCode = WXK_ESCAPE;
    key.SetEventObject(d);
    d->GetEventHandler()->ProcessEvent(key);
    if (d->IsModal()) d->EndModal(wxID_OK);  // Esc did not close it: the check below fails
  };
  const struct {
    const char* how;
    std::function<void(wxDialog*)> answer;
    bool confirmed;
  } cases[] = {{"Cancel", press(wxID_CANCEL), false}, {"Escape", escape, false}, {"OK", press(wxID_OK), true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.how);
    tcProperties store;
    store.AddProperty(tTYPE_BOOL, L"/Importers/TBX", L"LoadAllLanguages", L"true", L"d");
    uitest::ModalAnswers answers({c.answer});
    EXPECT_EQ(c.confirmed, tShowImportPropertiesDialog(&store, L"TBX Import Options", L"/Importers/TBX", L""));
    EXPECT_EQ(std::vector<wxString>{"TBX Import Options"}, answers.titles);
    EXPECT_EQ(!c.confirmed, store.GetBool(L"/Importers/TBX", L"LoadAllLanguages", false));
  }
}

// Opening from the command line takes the remembered options unless the
// group's preference asks for the dialog always.
TEST(DlgImportProperties, CommandLineOpensUseTheRememberedOptions) {
  tcProperties store;
  store.AddProperty(tTYPE_BOOL, L"/Importers/TBX", kAskImportOptionsAlways, L"OFF", L"d");
  // The window set of the start-up shows the dialogs.
  ASSERT_TRUE(tService<tiImportWindows>().ShowsDialogs());
  EXPECT_TRUE(tAskImportOptions(&store, L"/Importers/TBX"));
  {
    tcRememberedImportOptions remembered;
    EXPECT_FALSE(tAskImportOptions(&store, L"/Importers/TBX"));
    store.SetBool(L"/Importers/TBX", kAskImportOptionsAlways, true);
    EXPECT_TRUE(tAskImportOptions(&store, L"/Importers/TBX"));
    EXPECT_FALSE(tAskImportOptions(&store, L"/Importers/XML"));
  }
  tcScopedService<tiImportWindows> none(std::make_shared<tiImportWindows>());
  EXPECT_FALSE(tAskImportOptions(&store, L"/Importers/TBX"));
}

}  // namespace

// The options dialog of an importer made for a window's open or merge
// stands over that window (the reporter it was made for), not over the
// application's first window; made for none, over the main window.
TEST(DlgImportProperties, ItStandsOverTheWindowWhoseOpenMakesTheImporter) {
  const size_t windowsBefore = wxTopLevelWindows.GetCount();
  wxFrame* first = new wxFrame(nullptr, wxID_ANY, "Nomyra");
  wxFrame* owner = new wxFrame(nullptr, wxID_ANY, "Nomyra");
  wxWindow* top = wxTheApp->GetTopWindow();
  wxTheApp->SetTopWindow(first);
  tcMessagesReporter reporter(owner);
  tcProperties store;
  store.AddProperty(tTYPE_BOOL, L"/Importers/TBX", L"LoadAllLanguages", L"true", L"d");
  std::vector<wxWindow*> parents;
  const auto answer = [&](wxDialog* d) {
    parents.push_back(d->GetParent());
    d->EndModal(wxID_CANCEL);
  };
  {
    uitest::ModalAnswers answers({answer});
    tcImportOptionsAsker asker(reporter);
    EXPECT_FALSE(tShowImportPropertiesDialog(&store, L"TBX Import Options", L"/Importers/TBX", L""));
  }
  {
    uitest::ModalAnswers answers({answer});
    EXPECT_FALSE(tShowImportPropertiesDialog(&store, L"TBX Import Options", L"/Importers/TBX", L""));
  }
  EXPECT_EQ(parents, (std::vector<wxWindow*>{owner, first}));
  EXPECT_EQ(tImportOptionsReporter(), nullptr) << "an asker outlived its scope";
  wxTheApp->SetTopWindow(top);
  first->Destroy();
  owner->Destroy();
  // They go at the next idle time: a later test counts the windows.
  EXPECT_TRUE(uitest::PumpUntil([&] { return wxTopLevelWindows.GetCount() == windowsBefore; }, 10000))
      << "the two main windows are still there";
}
