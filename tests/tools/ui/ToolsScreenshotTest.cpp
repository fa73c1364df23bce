// The section editor photographed on the sample termbase, into the build
// folder (screenshots/), for a look as a user sees it.
#include <gtest/gtest.h>

#include <wx/frame.h>
#include <wx/html/htmlwin.h>
#include <wx/listctrl.h>
#include <wx/checkbox.h>
#include <wx/stattext.h>

#include <algorithm>
#include <functional>
#include <optional>

#include <unistd.h>

#include "fendcore/dtd/DTD.h"
#include "fendcore/model/Document.h"
#include "fendcore/app/AppContext.h"
#include "fendcore/model/Language.h"
#include "frame/ui/FrameTestFixture.h"
#include "frame/ui/SectionHost.h"
#include "frame/ui/Tabs.h"
#include "support/WxTestEnvironment.h"
#include "fendcore/styles/Styles.h"
#include "common/Modify.h"
#include "common/PreferenceStore.h"
#include "fendcore/base/Files.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/props/Properties.h"
#include "frame/AppServices.h"
#include "app/main/WindowServices.h"
#include "common/Services.h"
#include "support/ScopedTranslation.h"
#include "support/TestSupport.h"
#include "tools/Sections.h"
#include "tools/BulkExport.h"
#include "tools/CacheReset.h"
#include "tools/CopyField.h"
#include "tools/StylesFile.h"
#include "tools/TextNodeTools.h"
#include "tools/ui/SectionEditor.h"

namespace {

class ToolsScreenshotTest : public FrameTestFixture {
 protected:
  // What the one box run shows says, shown by the program's own messages
  // as a user meets them; the box is photographed into png and answered
  // OK.
  std::wstring BoxShownBy(const char* png, const std::function<void()>& run) {
    tcScopedServices real(tsServices{tWindowServices().messages, services->progress, services->clipboard,
                                     services->html, services->files, services->windows});
    tApp()->SetNoUserInteraction(false);
    std::wstring said;
    size_t boxes = 0;
    {
      uitest::ModalAnswers answers({[&](wxDialog* d) {
        for (wxWindow* c : d->GetChildren())
          if (auto* text = dynamic_cast<wxStaticText*>(c)) said += text->GetLabel().ToStdWstring();
        uitest::Screenshot(d, png);
        d->EndModal(wxID_OK);
      }});
      run();
      boxes = answers.titles.size();
    }
    tApp()->SetNoUserInteraction(true);
    EXPECT_EQ(boxes, 1u) << png;
    return said;
  }
  // What the one form the run asks shows: its title, its labels and check
  // boxes, and those of them shown cut or standing outside the form; the
  // form is photographed into png and cancelled.
  struct tsFormShown {
    std::vector<wxString> titles;
    std::vector<std::wstring> labels;
    std::vector<std::string> cut;
  };
  tsFormShown FormShownBy(const char* png, const std::function<void()>& run) {
    tsFormShown shown;
    tApp()->SetNoUserInteraction(false);
    {
      uitest::ModalAnswers modal({[&](wxDialog* d) {
        uitest::PumpUntil([&] { return d->IsShownOnScreen(); }, 5000);
        const wxRect inside(wxPoint(0, 0), d->GetClientSize());
        std::function<void(wxWindow*)> walk = [&](wxWindow* w) {
          for (wxWindow* c : w->GetChildren()) {
            const bool label = dynamic_cast<wxStaticText*>(c) || dynamic_cast<wxCheckBox*>(c);
            if (label && c->IsShown()) {
              shown.labels.push_back(c->GetLabel().ToStdWstring());
              const wxSize best = c->GetBestSize(), has = c->GetSize();
              const wxRect at(d->ScreenToClient(c->GetScreenPosition()), has);
              if (has.x + 1 < best.x || has.y + 1 < best.y || !inside.Contains(at))
                shown.cut.push_back(c->GetLabel().utf8_string());
            }
            walk(c);
          }
        };
        walk(d);
        // The main window steps out of the dialog's way for the shot (a
        // display without a window manager keeps it above the dialog).
        const wxPoint at = frame->GetPosition();
        frame->Move(at.x, d->GetScreenRect().GetBottom() + 1);
        uitest::Screenshot(d, png);
        frame->Move(at);
        d->EndModal(wxID_CANCEL);
      }});
      run();
      shown.titles = modal.titles;
    }
    tApp()->SetNoUserInteraction(true);
    return shown;
  }
};

TEST_F(ToolsScreenshotTest, SectionEditor) {
  frame->Documents().OpenDocument(sample, true, true);
  ASSERT_NE(tApp()->GetCurrentDoc(), nullptr);
  tApp()->GetCurrentDoc()->GetDictionary()->AddLanguage(L"French");
  tApp()->GetCurrentDoc()->GetDictionary()->AddLanguage(L"German");
  frame->SectionWindows().OnSectionsChanged();
  tApp()->SetNoUserInteraction(false);
  // Choosing a row selects that section's window in the main window. A
  // display without a window manager keeps the main window above the modal
  // dialog, so the main window steps out of the dialog's way for the shot.
  CZVWindowBase* second = frame->GetSectionWindowByIndex(1);
  ASSERT_NE(second, nullptr);
  uitest::ModalAnswers modal({[&](wxDialog* d) {
    if (auto* panel = dynamic_cast<CEditSections*>(d->GetChildren().GetFirst()->GetData()))
      panel->GetList()->SetItemState(1, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    EXPECT_TRUE(uitest::PumpUntil(
        [&] { return static_cast<CZVWindowBase*>(frame->SectionWindows().GetSelectedSectionWindow()) == second; },
        5000))
        << "choosing the second row did not select its section window";
    const wxPoint at = frame->GetPosition();
    frame->Move(at.x, d->GetScreenRect().GetBottom() + 1);
    uitest::Screenshot(d, "SectionEditor.png");
    frame->Move(at);
    d->EndModal(wxID_OK);
  }});
  tSectionEditor(tApp()->GetCurrentDoc(), frame);
  EXPECT_EQ(modal.titles.size(), 1u);
  tApp()->SetNoUserInteraction(true);
  tApp()->GetCurrentDoc()->ClearDirty();
}

// The form of Edit section in a translation whose labels are longer than
// the English ones: the title and labels are the translation's, and no label
// is cut or stands outside the form.
TEST_F(ToolsScreenshotTest, EditSectionFormInATranslation) {
  frame->Documents().OpenDocument(sample, true, true);
  tcDocument* doc = tApp()->GetCurrentDoc();
  ASSERT_NE(doc, nullptr);
  const testsupport::tcScopedTranslation localised(
      {{"TOOL_SECTION_EDIT_TITLE", L"Angaben zum Abschnitt bearbeiten"},
       {"TOOL_SECTION_NAME_LABEL", L"Name des Abschnitts, wie ihn die Reiter zeigen"},
       {"TOOL_SECTION_LANG_LABEL", L"Sprachkennung des Abschnitts (xml:lang, z. B. de-CH)"}});
  const tsFormShown shown =
      FormShownBy("EditSectionFormTranslated.png", [&] { EXPECT_FALSE(tEditSection(doc, doc->GetSection(0))); });
  ASSERT_EQ(shown.titles.size(), 1u);
  EXPECT_EQ(shown.titles[0], wxString(L"Angaben zum Abschnitt bearbeiten"));
  for (const wchar_t* label :
       {L"Name des Abschnitts, wie ihn die Reiter zeigen", L"Sprachkennung des Abschnitts (xml:lang, z. B. de-CH)"})
    EXPECT_NE(std::find(shown.labels.begin(), shown.labels.end(), label), shown.labels.end()) << tToUTF8(label);
  EXPECT_TRUE(shown.cut.empty()) << "cut: " << shown.cut[0];
  EXPECT_FALSE(doc->IsDirty());
}

// The copy-field form in a translation: the label beside each of its
// settings, check boxes too, shows in the translation's words, whole and
// inside the dialog.
TEST_F(ToolsScreenshotTest, CopyFieldFormInATranslation) {
  frame->Documents().OpenDocument(sample, true, true);
  tcDocument* doc = tApp()->GetCurrentDoc();
  ASSERT_NE(doc, nullptr);
  const std::vector<std::pair<std::string, std::wstring>> german = {
      {"PREFLABEL_COPYFIELD_ELEMENT", L"Element (Ziel)"},
      {"PREFLABEL_COPYFIELD_ATTRIBUTE", L"Attribut (Ziel)"},
      {"PREFLABEL_COPYFIELD_COPYFROMQUERY1", L"Kopieren aus (1) (tQuery-Ausdruck auf Knoten oder Eintrag)"},
      {"PREFLABEL_COPYFIELD_COPYFROMQUERY2", L"Kopieren aus (2) (tQuery-Ausdruck auf Knoten oder Eintrag)"},
      {"PREFLABEL_COPYFIELD_COPYFROMQUERY3", L"Kopieren aus (3) (tQuery-Ausdruck auf Knoten oder Eintrag)"},
      {"PREFLABEL_COPYFIELD_REGEXEXTRACT", L"[Optional] Teiltreffer eines regul\u00E4ren Ausdrucks im kopierten Text"},
      {"PREFLABEL_COPYFIELD_CONDITIONQUERY", L"[Optional] Bedingung (tQuery-Ausdruck auf Knoten oder Eintrag)"},
      {"PREFLABEL_COPYFIELD_CONDITIONMATCH", L"[Optional] Bedingung (regul\u00E4rer Ausdruck auf die vorige tQuery)"},
      {"PREFLABEL_COPYFIELD_TRYADDLISTITEMSTODTD", L"Neue Listeneintr\u00E4ge wenn m\u00F6glich in die DTD aufnehmen"},
      {"PREFLABEL_COPYFIELD_USEFILTERS", L"Nur Eintr\u00E4ge, die der aktuelle Filter zeigt (ohne Filter alle)"},
      {"PREFLABEL_COPYFIELD_CURRENTSECTIONONLY", L"Nur im aktuellen Abschnitt (sonst in allen)"},
      {"PREFLABEL_COPYFIELD_APPENDIFVALUEEXISTS", L"Hat das Ziel schon einen Wert, anh\u00E4ngen statt \u00FCberspringen"},
  };
  const testsupport::tcScopedTranslation localised(german);
  const tsFormShown shown = FormShownBy("CopyFieldFormTranslated.png", [&] { EXPECT_FALSE(Tools_CopyField(doc)); });
  ASSERT_EQ(shown.titles.size(), 1u);
  for (const auto& [key, text] : german)
    EXPECT_NE(std::find(shown.labels.begin(), shown.labels.end(), text), shown.labels.end()) << key;
  EXPECT_TRUE(shown.cut.empty()) << "cut: " << shown.cut[0];
  EXPECT_FALSE(doc->IsDirty());
}

// Styles saved to a file come back after a change: the colour returns and
// the window shows the document as before.
TEST_F(ToolsScreenshotTest, StylesSavedAndLoadedBack) {
  frame->Documents().OpenDocument(sample, true, true);
  ASSERT_NE(tApp()->GetCurrentDoc(), nullptr);
  tcStyles* set = tApp()->GetCurrentDoc()->GetStyleSet(0);  // the first set is updated in place
  ASSERT_NE(set, nullptr);
  tcStyle* style = nullptr;
  for (int i = 0; i < set->GetNumStyles() && !style; ++i)
    if (!set->GetStyle(i)->sColourF.empty()) style = set->GetStyle(i);
  if (!style) {
    style = set->GetStyle(0);
    style->sColourF = L"1F4E79";
  }
  ASSERT_NE(style, nullptr);
  const std::wstring colour = style->sColourF;
  const std::wstring file = m_dir.wpath() + L"/Styles.txt";
  services->files->answers.push_back(file);
  Tool_SaveStyles(tApp()->GetCurrentDoc());
  style->sColourF = L"FF00FF";
  services->files->answers.push_back(file);
  Tool_LoadStyles(tApp()->GetCurrentDoc());
  EXPECT_EQ(style->sColourF, colour);
  EXPECT_TRUE(tApp()->GetCurrentDoc()->IsDirty());
  uitest::Screenshot(frame, "StylesLoadedBack.png");
  tApp()->GetCurrentDoc()->ClearDirty();
}

// The bulk export over two copies of the sample, through the main window's
// open and close, unattended.
TEST_F(ToolsScreenshotTest, BulkExportOverTwoSamples) {
  const std::wstring in = m_dir.wpath() + L"/bulk/in/", out = m_dir.wpath() + L"/bulk/out/";
  ASSERT_TRUE(tEnsureFolderTreeExists(in + L"more"));
  ASSERT_TRUE(wxCopyFile(wxString(sample), wxString(in + L"one.nomyra")));
  ASSERT_TRUE(wxCopyFile(wxString(sample), wxString(in + L"more/two.nomyra")));
  tcProperties* store = tPreferenceStore();
  store->SetString(L"/InternalTests/BulkExport", L"InFolder", in);
  store->SetString(L"/InternalTests/BulkExport", L"OutFolder", out);
  store->SetInt(L"/InternalTests/BulkExport", L"DoTheseExportOptionFlags", 0x41);
  tBulkExportTest(tApp()->GetCurrentDoc());
  EXPECT_EQ(tApp()->GetCurrentDoc(), nullptr);
  EXPECT_TRUE(tApp()->GetNoUserInteraction());
  std::vector<std::wstring> files;
  tFindAllFilesW(files, out, L"*.txt", true);  // the one in more/ into out/more/
  EXPECT_EQ(files.size() % 8, 0u);  // two documents, four flag values each, per style set
  EXPECT_GE(files.size(), 8u);
  EXPECT_TRUE(tFileExists(out + L"one.nomyra__#00000041#_u~dnexA.txt") ||
              tFileExists(out + L"one.nomyra_(1)_#00000041#_u~dnexA.txt"));
  EXPECT_FALSE(WarnedAbout(L"CANCELLING"));
}

// A second run over the same folder with replacing off keeps every file,
// and the program's own box says how many and names the first few
// ("BulkExportKeptFiles.png").
TEST_F(ToolsScreenshotTest, BulkExportSaysWhichFilesItKept) {
  const std::wstring in = m_dir.wpath() + L"/kept/in/", out = m_dir.wpath() + L"/kept/out/";
  ASSERT_TRUE(tEnsureFolderTreeExists(in));
  ASSERT_TRUE(wxCopyFile(wxString(sample), wxString(in + L"one.nomyra")));
  tcProperties* store = tPreferenceStore();
  store->SetString(L"/InternalTests/BulkExport", L"InFolder", in);
  store->SetString(L"/InternalTests/BulkExport", L"OutFolder", out);
  store->SetInt(L"/InternalTests/BulkExport", L"DoTheseExportOptionFlags", 0x41);
  store->SetBool(L"/InternalTests/BulkExport", L"OverwriteIfExists", false);
  tBulkExportTest(tApp()->GetCurrentDoc());
  std::vector<std::wstring> files;
  tFindAllFilesW(files, out, L"*", false);
  ASSERT_GE(files.size(), 4u);
  const std::wstring said =
      BoxShownBy("BulkExportKeptFiles.png", [&] { tBulkExportTest(tApp()->GetCurrentDoc()); });
  EXPECT_NE(said.find(std::to_wstring(files.size()) + L" files were not written: a file of that name was there already"),
            std::wstring::npos)
      << tToUTF8(said);
}

// Reset cache beside a link in the cache folder: the program's own box
// says which link stayed ("ResetCacheKeptLink.png"), and the user's files
// it leads to are all there. (The question before it is the toolkit's own
// box; the run is the one a Yes starts.)
TEST_F(ToolsScreenshotTest, ResetCacheSaysWhichLinkStayed) {
  const std::string cache = tToUTF8(m_dir.wpath()) + "/cache";
  const std::string mine = tToUTF8(m_dir.wpath()) + "/Translations";
  ASSERT_TRUE(tEnsureFolderTreeExists(tFromUTF8(cache + "/ODBCCache64__/Team-1a2b3c4d")));
  ASSERT_TRUE(tEnsureFolderTreeExists(tFromUTF8(mine)));
  testsupport::WriteFile(cache + "/ODBCCache64__/Team-1a2b3c4d/tb_-5e6f7a8b", "a cache");
  testsupport::WriteFile(mine + "/contract.tbx", "<tbx/>");
  ASSERT_EQ(0, ::symlink(mine.c_str(), (cache + "/ODBCCache64__/Archive-0f0f0f0f").c_str()));
  std::wstring said = BoxShownBy("ResetCacheKeptLink.png", [&] {
    EXPECT_EQ(tResetCacheFolders(tFromUTF8(cache), L""), 0);
  });
  std::replace(said.begin(), said.end(), L'\n', L' ');
  EXPECT_NE(said.find(L"it holds the link " + tFromUTF8(cache) + L"/ODBCCache64__/Archive-0f0f0f0f"),
            std::wstring::npos)
      << tToUTF8(said);
  EXPECT_EQ("<tbx/>", testsupport::ReadFile(mine + "/contract.tbx"));
  EXPECT_FALSE(wxFileExists(wxString(cache + "/ODBCCache64__/Team-1a2b3c4d/tb_-5e6f7a8b")));
}

// The XML regex replace over the sample for a user who may not see a
// field three of its entries hold: the program's own box says how many it
// left and names them ("XMLRegexLeftHiddenFields.png").
TEST_F(ToolsScreenshotTest, XMLRegexReplaceSaysWhichEntriesItLeftForTheirHiddenFields) {
  frame->Documents().OpenDocument(sample, true, true);
  tcDocument* doc = tApp()->GetCurrentDoc();
  ASSERT_NE(doc, nullptr);
  tcLanguage* section = doc->GetSection(0);
  ASSERT_GE(section->GetNumEntries(), 3);
  tcElement* element = section->GetEntry(0)->GetElement();
  tcAttribute* secret = element->AddAttribute(L"Secret");
  ASSERT_NE(secret, nullptr);
  std::vector<std::wstring> names;
  for (int i = 0; i < 3; ++i) {
    section->GetEntry(i)->SetAttributeS(secret, L"hush");
    names.push_back(tEntryNameForUser(section->GetEntry(i)));
  }
  const std::string rules = tToUTF8(m_dir.wpath()) + "/rules.txt";
  testsupport::WriteFile(rules, "no such text_none\n");
  services->files->answers.push_back(tFromUTF8(rules));
  testsupport::LogOnAsFieldViewer(*doc, testsupport::teFieldViewer::MayNotSeeIt, element->GetID(), secret->GetID());
  std::wstring said =
      BoxShownBy("XMLRegexLeftHiddenFields.png", [&] { Tools_XMLRegexReplace(doc, false); });
  testsupport::LogOnAsFieldViewer(*doc, testsupport::teFieldViewer::NoUsers, 0, 0);
  std::replace(said.begin(), said.end(), L'\n', L' ');
  EXPECT_EQ(said.find(L"3 entries were left unchanged: they hold fields your user account may not see"), 0u)
      << tToUTF8(said);
  for (const std::wstring& name : names)
    EXPECT_NE(said.find(L"\u201C" + name + L"\u201D was left unchanged"), std::wstring::npos) << tToUTF8(name);
  doc->ClearDirty();
}

// The screenshot command under the test display: a PNG in the documents
// folder and the message naming it.
TEST_F(ToolsScreenshotTest, TakeScreenshotSavesAPng) {
  testsupport::ScopedEnv home("HOME", tToUTF8(m_dir.wpath()));
  testsupport::ScopedEnv config("XDG_CONFIG_HOME", tToUTF8(m_dir.wpath() + L"/config"));
  ASSERT_TRUE(tRunToolPluginByName(L"Take screenshot"));
  std::vector<std::wstring> pngs;
  tFindAllFilesW(pngs, m_dir.wpath(), L"*_screenshot_*.png", true);
  ASSERT_EQ(pngs.size(), 1u);
  ASSERT_FALSE(services->messages->shown.empty());
  EXPECT_EQ(services->messages->shown.back().text, L"Saved to: " + pngs[0]);
}

// A screenshot the disk can't take: the program's own box says it was not
// saved, and no cut picture is left ("ScreenshotNotSaved.png").
TEST_F(ToolsScreenshotTest, AScreenshotTheDiskCannotTakeIsSaidNotSaved) {
  testsupport::ScopedEnv home("HOME", tToUTF8(m_dir.wpath()));
  testsupport::ScopedEnv config("XDG_CONFIG_HOME", tToUTF8(m_dir.wpath() + L"/config"));
  tcScopedServices real(tsServices{tWindowServices().messages, services->progress, services->clipboard,
                                   services->html, services->files, services->windows});
  tApp()->SetNoUserInteraction(false);
  std::optional<testsupport::FileSizeLimit> full(std::in_place, 16);
  ASSERT_TRUE(full->ok());
  std::wstring said;
  {
    uitest::ModalAnswers answers({[&](wxDialog* d) {
      full.reset();  // the look is written with room again
      for (wxWindow* c : d->GetChildren())
        if (auto* text = dynamic_cast<wxStaticText*>(c)) said += text->GetLabel().ToStdWstring();
      uitest::Screenshot(d, "ScreenshotNotSaved.png");
      d->EndModal(wxID_OK);
    }});
    ASSERT_TRUE(tRunToolPluginByName(L"Take screenshot"));
    ASSERT_EQ(answers.titles.size(), 1u);
    EXPECT_EQ(answers.titles[0].ToStdWstring(), g_LocEngine.FindTranslation("MESSAGETITLE_WARNING"));
  }
  full.reset();
  tApp()->SetNoUserInteraction(true);
  std::vector<std::wstring> pngs;
  tFindAllFilesW(pngs, m_dir.wpath(), L"*_screenshot_*.png", true);
  EXPECT_TRUE(pngs.empty()) << tToUTF8(pngs.empty() ? L"" : pngs[0]);
  EXPECT_EQ(said.find(L"Saved to"), std::wstring::npos) << tToUTF8(said);
}

// The report pages of the sample (smart styles, missing glyphs) as a user
// sees them in an HTML window.
class ReportPageTest : public ToolsScreenshotTest, public testing::WithParamInterface<int> {};

TEST_P(ReportPageTest, Shown) {
  const wchar_t* tools[] = {L"Generate a report of before/after/between styling with Lua smart-styling accounted for. [beta]",
                            L"List missing character glyphs"};
  const wchar_t* titles[] = {L"Smart Style Report", L"Missing glyph report"};
  const char* names[] = {"SmartStyleReport.png", "MissingGlyphReport.png"};
  const int k = GetParam();
  frame->Documents().OpenDocument(sample, true, true);
  ASSERT_NE(tApp()->GetCurrentDoc(), nullptr);
  ASSERT_TRUE(tRunToolPluginByName(tools[k]));
  ASSERT_EQ(services->html->popups.size(), 1u);
  EXPECT_EQ(services->html->popups[0].title, titles[k]);
  frame->Hide();  // the main window would cover the page on a display without a window manager
  wxFrame* popup = new wxFrame(nullptr, wxID_ANY, titles[k], wxDefaultPosition, wxSize(900, 500));
  wxHtmlWindow* html = new wxHtmlWindow(popup);
  html->SetPage(services->html->popups[0].html);
  popup->Show();
  uitest::Screenshot(popup, names[k]);
  popup->Hide();
  popup->Destroy();
  frame->Show();
}
INSTANTIATE_TEST_SUITE_P(Pages, ReportPageTest, testing::Values(0, 1));

}  // namespace
