// The preview of a section window on a real display, in both HTML engines:
// the sample termbase is opened in the main window, an entry is selected and
// the page is read back from the view.
#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

#include <wx/filefn.h>
#include <wx/textctrl.h>
#include <wx/webview.h>

#include "support/HtmlViewText.h"
#include "support/WxTestEnvironment.h"
#include "fendcore/io/IORegistry.h"
#include "app/Controller.h"
#include "app/ControllerCommands.h"
#include "app/main/IORegistration.h"
#include "app/Options.h"
#include "app/Preferences.h"
#include "app/ZVWindowList.h"
#include "common/HtmlPages.h"
#include "common/TextUtils.h"
#include "common/ui/HtmlProvider.h"
#include "fendcore/app/AppContext.h"
#include "fendcore/base/Text.h"
#include "fendcore/events/Events.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/model/Node.h"
#include "fendcore/model/Users.h"
#include "fendcore/dtd/DTD.h"
#include "fendcore/registry/Interface.h"
#include "fendcore/registry/LiveObjects.h"
#include "fendcore/settings/Config.h"
#include "fendcore/model/Document.h"
#include "fendcore/styles/Styles.h"
#include "frame/SampleTermbase.h"
#include "frame/ui/FrameWindow.h"
#include "fendcore/app/CoreSwitches.h"
#include "section/ui/SectionPart.h"
#include "frame/ui/FrameCommands.h"
#include "common/CommandRegistry.h"
#include "preview/PreviewPage.h"
#include "preview/ui/PreviewAreaController.h"
#include "section/ui/Section.h"
#include "section/ui/SectionControls.h"
#include "support/TestContext.h"
#include "support/TestSupport.h"

namespace {

const auto* const g_envPreviewViewTest = ::testing::AddGlobalTestEnvironment(new WxTestEnvironment);

// The sample termbase in the main window, with the HTML engine given.
class PreviewViewTest : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    tApp()->Switches().nWebLayoutEngine = GetParam();
    m_context.UseSettings();
    g_LocEngine.LoadLocStrings(tFromUTF8(NOMYRA_SOURCE_DIR "/Data/Nomyra/Languages/English.lang"), true, true);
    tRegisterAllIOTypes();
    m_controller = tStartController(tOptions());
    tApp()->SetNoUserInteraction(true);
    const std::wstring sample = m_dir.wpath() + L"/Sample.nomyra";
    ASSERT_TRUE(
        wxCopyFile(wxString(tSampleTermbasePath(tFromUTF8(NOMYRA_SOURCE_DIR "/Data/Nomyra"))), wxString(sample)));
    m_frame = new CFrameWindow(*g_pIORegistry, "Nomyra", wxDefaultPosition, wxSize(1200, 800));
    m_frame->Show();
    m_frame->Documents().OpenDocument(sample, true, true);
    wxYield();
    ASSERT_EQ(tGetNumZVWindowsOfType(0), 1);
    w = dynamic_cast<CSection*>(tGetZVWindow(0));
    ASSERT_NE(w, nullptr);
  }
  void TearDown() override {
    delete m_frame;
    tStopController(m_controller);
    tUnregisterAllIOTypes();
    tApp()->SetNoUserInteraction(false);
    tApp()->Switches().nWebLayoutEngine = 2;
    tApp()->Switches().bPreviewShowXML = false;
    tApp()->Switches().bPreviewShowXMLTree = false;
  }

  bool Web() const { return GetParam() != 0; }

  // Builds the page at idle time and reads the view's text once it shows.
  wxString ShowAndRead() {
    w->Refreshes().DoIdleWork();
    // A smart-preview redraw marks the entry's markers for the next pass:
    // let that pass run now, so that no page script runs while the text is
    // read (the web view's script results don't survive nested scripts).
    w->Refreshes().DoIdleWork();
    EXPECT_FALSE(w->Preview().RebuildPending());
    return Text();
  }
  wxString Text() { return uitest::HtmlViewText(tShownPreview(w)); }
  void Select(const wxString& quick) {
    w->Entries().TypeQuickSearch(quick);
    ASSERT_NE(w->Model().Selection().SelectedEntry(), nullptr);
  }

  CSection* w = nullptr;
  testsupport::TempDir m_dir;
  tcTestContext m_context;
  tcController* m_controller = nullptr;
  CFrameWindow* m_frame = nullptr;
};

TEST_P(PreviewViewTest, SelectedEntryIsShownInTheView) {
  ASSERT_NE(tShownPreview(w), nullptr);
  EXPECT_EQ(tShownPreview(w)->CanRunScripts(), Web());
  Select(wxT("spell"));
  const wxString shown = ShowAndRead();
  EXPECT_NE(shown.Find(wxT("spell checker")), wxNOT_FOUND) << shown;
  EXPECT_NE(shown.Find(wxString(L"Rechtschreibpr\u00fcfung")), wxNOT_FOUND) << shown;
  EXPECT_NE(shown.Find(wxT("correcteur orthographique")), wxNOT_FOUND) << shown;
  // The page is written for the engine the view has.
  const bool widgets = w->Preview().WidgetCount() > 0;
  EXPECT_EQ(widgets, Web()) << "page widgets need a view that runs scripts";
}

TEST_P(PreviewViewTest, LinksGoToTheSection) {
  Select(wxT("spell"));
  ShowAndRead();
  CHtmlProvider* view = tShownPreview(w);
  EXPECT_EQ(view->GetOwner(), w);
  // A command link of the page, run by the section: the error box's "hide"
  // link switches the real-time checks off.
  const std::string link = tPlovCommandsHexLink(
      L"," + tPointerToStringDec(FindNamedInterface("controller")) + L",ToggleUserSetting,/Preview,RealTimeErrorChecks");
  ASSERT_TRUE(tOptions()->GetBool(L"/Preview", L"RealTimeErrorChecks", true));
  if (auto* wx = dynamic_cast<CHtmlProviderWX*>(view)) {
    const wxString before = wx->GetHtmlWindow()->ToText();
    wx->GetHtmlWindow()->OnLinkClicked(wxHtmlLinkInfo(wxString::FromUTF8(link.c_str())));
    EXPECT_EQ(wx->GetHtmlWindow()->ToText(), before) << "the view did not follow the link";
  } else {
    CHtmlWXWebkit* web = static_cast<CHtmlProviderWXWebkit*>(view)->GetWebWindow();
    wxWebViewEvent click(wxEVT_WEBVIEW_NAVIGATING, web->GetWebView()->GetId(), wxString::FromUTF8(link.c_str()), "");
    web->GetWebView()->GetEventHandler()->ProcessEvent(click);
    EXPECT_FALSE(click.IsAllowed()) << "the view did not follow the link";
  }
  EXPECT_FALSE(tOptions()->GetBool(L"/Preview", L"RealTimeErrorChecks", true));
  tOptions()->SetBool(L"/Preview", L"RealTimeErrorChecks", true);
}

TEST_P(PreviewViewTest, XMLViewsFollowTheirSwitches) {
  Select(wxT("spell"));
  wxString shown = ShowAndRead();
  EXPECT_EQ(shown.Find(wxT("Close XML View")), wxNOT_FOUND);
  // The View menu's toggle: every window rebuilds its preview.
  tController()->DoCommand(tCMD_TOGGLE_PREVIEW_XML, tApp()->Switches());
  EXPECT_TRUE(w->Preview().RebuildPending());
  shown = ShowAndRead();
  EXPECT_NE(shown.Find(wxT("Close XML View")), wxNOT_FOUND) << shown;
  EXPECT_NE(shown.Find(wxT("<Concept id=")), wxNOT_FOUND) << "the XML shows as text: " << shown;
  // The box's own link closes it: the section's command interface flips the
  // switch and rebuilds the preview.
  const std::string page = w->Preview().GetPreviewPage();
  const size_t end = page.find("\">Close XML View</a>");
  ASSERT_NE(end, std::string::npos);
  const size_t start = page.rfind("href=\"", end) + 6;
  const std::wstring link = tFromUTF8(page.substr(start, end - start));
  EXPECT_TRUE(tShownPreview(w)->GetLinkCallback()(tShownPreview(w)->GetOwner(), link.c_str()));
  EXPECT_FALSE(tApp()->Switches().bPreviewShowXML);
  EXPECT_TRUE(w->Preview().RebuildPending());
  w->Preview().TogglePreviewXMLTree(tApp()->Switches());
  shown = ShowAndRead();
  EXPECT_EQ(shown.Find(wxT("Close XML View")), wxNOT_FOUND);
  EXPECT_NE(shown.Find(wxT("Close XML-Tree View")), wxNOT_FOUND) << shown;
  // The window's command flips the switches its context names, not the
  // program's.
  tsCoreSwitches handed = tApp()->Switches();
  const bool program = tApp()->Switches().bPreviewShowXMLTree;
  CFrameWindow* frame = m_frame;
  tCommands().SetContextSource(frame, [frame, &handed] {
    tsCommandContext c = tFrameCommandContext(*frame);
    c.switches = &handed;
    return c;
  });
  {
    tcSectionChoosingScope choosing(w);
    EXPECT_EQ(teCommandRun::Ran, tCommands().Run("preview.xml_tree_view"));
  }
  tCommands().SetContextSource(frame, [frame] { return tFrameCommandContext(*frame); });
  EXPECT_NE(program, handed.bPreviewShowXMLTree);
  EXPECT_EQ(program, tApp()->Switches().bPreviewShowXMLTree);
}

TEST_P(PreviewViewTest, ReinitialisingReadsTheSmartPreviewSwitches) {
  Select(wxT("spell"));
  ShowAndRead();
  EXPECT_FALSE(w->Preview().SmartPreviewOn());
  tOptions()->SetBool(L"/Preview", L"SmartPreview", true);
  tOptions()->SetBool(L"/Preview", L"EditPreview", true);
  w->Preview().Reinitialize();
  EXPECT_TRUE(w->Preview().SmartPreviewOn());
  EXPECT_TRUE(w->Preview().EditPreviewOn());
  EXPECT_TRUE(w->Preview().RebuildPending());
  EXPECT_EQ(w->Preview().WidgetCount(), 0u);
  ShowAndRead();
  tOptions()->SetBool(L"/Preview", L"SmartPreview", false);
  tOptions()->SetBool(L"/Preview", L"EditPreview", false);
}

// With the web view, a changed entry is redrawn in place: its widgets
// rewrite their elements and the page is not rebuilt.
TEST_P(PreviewViewTest, SmartPreviewRedrawsOneEntryInPlace) {
  if (!Web()) GTEST_SKIP() << "the wxHtmlWindow view runs no scripts";
  tOptions()->SetBool(L"/Preview", L"SmartPreview", true);
  w->Preview().Reinitialize();
  Select(wxT("spell"));
  ShowAndRead();
  tcEntry* e = w->Model().Selection().SelectedEntry();
  ASSERT_FALSE((w->Preview().EntryWidgetCount(e->GetID()) == 0));
  // Change a term of the entry behind the page's back, then ask for the
  // entry's redraw.
  std::vector<tcNode*> nodes;
  std::function<void(tcNode*)> walk = [&](tcNode* n) {
    nodes.push_back(n);
    for (tcNode* c : n->GetChildren()) walk(c);
  };
  walk(e);
  bool changed = false;
  for (tcNode* n : nodes)
    for (int i = 0; n->GetElement() && i < n->GetElement()->GetNumAttributes() && !changed; ++i) {
      tcAttribute* a = n->GetElement()->GetAttribute(i);
      if (n->GetAttributeS(a) == L"correcteur orthographique") changed = n->SetAttributeS(a, L"v\u00e9rificateur");
    }
  ASSERT_TRUE(changed);
  e->SetChanged(true, false);
  w->Preview().PreviewRefreshEntry(e);
  EXPECT_FALSE(w->Preview().RebuildPending());
  const std::string before = w->Preview().GetPreviewPage();
  ShowAndRead();
  EXPECT_EQ(w->Preview().GetPreviewPage(), before) << "no rebuild";
  // The element was rewritten by script; read until the page shows it.
  std::wstring shown;
  EXPECT_TRUE(uitest::PumpUntil(
      [&] {
        shown = tShownPreview(w)->RunScriptWithResult(L"document.body.innerText");
        return shown.find(L"v\u00e9rificateur") != std::wstring::npos &&
               shown.find(L"correcteur orthographique") == std::wstring::npos;
      },
      10000))
      << shown;
  tOptions()->SetBool(L"/Preview", L"SmartPreview", false);
}

// A style set carried by a document whose own CSS names a picture on the
// network: the web view does not fetch it, the page's policy blocks it (the
// engine reports each block to the page, where the test reads it).
TEST_P(PreviewViewTest, AStylesCSSLoadsNothingFromTheNetwork) {
  if (!Web()) GTEST_SKIP() << "the wxHtmlWindow view loads no CSS resources";
  CHtmlWXWebkit* web = static_cast<CHtmlProviderWXWebkit*>(tShownPreview(w))->GetWebWindow();
  ASSERT_NE(web->GetWebView(), nullptr);
  web->GetWebView()->AddUserScript(
      "document.addEventListener('securitypolicyviolation', function (e) {"
      " window.__blocked = (window.__blocked || '') + e.blockedURI + ' '; });");
  tcStyles* styles = tApp()->GetCurrentDoc()->GetCurrentStyles();
  ASSERT_GT(styles->GetNumStyles(), 0);
  for (int i = 0; i < styles->GetNumStyles(); ++i)
    styles->GetStyle(i)->sHTMLStyle = L"background-image:url(http://192.0.2.1/nomyra-preview.png)";
  Select(wxT("spell"));
  EXPECT_NE(ShowAndRead().Find(wxT("spell checker")), wxNOT_FOUND);
  std::wstring blocked;
  EXPECT_TRUE(uitest::PumpUntil(
      [&] {
        blocked = tShownPreview(w)->RunScriptWithResult(L"window.__blocked || ''");
        return blocked.find(L"http://192.0.2.1/nomyra-preview.png") != std::wstring::npos;
      },
      10000))
      << "the address was not blocked by the page: " << tToUTF8(blocked);
}

// The multi-column view of the style sets: every set's column of an entry
// is as wide as the others, whatever each holds (a short entry's column
// left the next one a word a line).
TEST_P(PreviewViewTest, StyleSetColumnsShareTheEntrysWidthEqually) {
  if (!Web()) GTEST_SKIP() << "the wxHtmlWindow view lays tables out by their content";
  // A second set that leaves out all but the headword: its column holds
  // far less than the first's.
  tcDocument* doc = tApp()->GetCurrentDoc();
  doc->AddStyleSet(new tcStyles(L"Headwords"));
  ASSERT_EQ(doc->GetNumStyleSets(), 2);
  tOptions()->SetBool(L"/Preview", L"MultipleStyleSetsColumnView", true);
  w->Preview().Reinitialize();
  Select(wxT("spell"));
  EXPECT_NE(ShowAndRead().Find(wxT("spell checker")), wxNOT_FOUND);
  // Each columns table's row of entries: its cells' widths, "w1,w2;" a table.
  std::wstring widths;
  EXPECT_TRUE(uitest::PumpUntil(
      [&] {
        widths = tShownPreview(w)->RunScriptWithResult(
            L"Array.from(document.querySelectorAll('td.Entry table colgroup')).map(function (g) {"
            L" var row = g.parentNode.rows[1]; return Array.from(row.cells).map(function (c) {"
            L" return c.offsetWidth; }).join(','); }).join(';')");
        return !widths.empty();
      },
      10000))
      << "no columns table on the page";
  uitest::Screenshot(m_frame, "preview-style-set-columns.png");
  tOptions()->SetBool(L"/Preview", L"MultipleStyleSetsColumnView", false);
  int tables = 0;
  for (const wxString& table : wxSplit(wxString(widths), ';')) {
    ++tables;
    const wxArrayString cells = wxSplit(table, ',');
    ASSERT_GE(cells.size(), 2u) << widths;
    long first = 0, other = 0;
    cells[0].ToLong(&first);
    EXPECT_GT(first, 100) << widths;
    for (const wxString& c : cells) {
      c.ToLong(&other);
      EXPECT_LE(std::abs(other - first), 2) << "unequal columns: " << widths;
    }
  }
  EXPECT_GT(tables, 1) << "the following entries have their columns too: " << widths;
}

// Showing an entry of the sample termbase raises no toolkit message (in the
// program, a message box): every picture of the page and its toolbars, the
// icon theme's SVG stand-ins among them, is one the view reads.
TEST_P(PreviewViewTest, ShowingTheSampleRaisesNoMessage) {
  uitest::ToolkitMessages messages;
  Select(wxT("spell"));
  EXPECT_NE(ShowAndRead().Find(wxT("spell checker")), wxNOT_FOUND);
  uitest::Screenshot(m_frame, Web() ? "preview-sample-webview.png" : "preview-sample-wxhtml.png");
  EXPECT_TRUE(messages.Text().empty()) << messages.Text();
}

// A term of the sample kept as another tool wrote it ("termMarkup"), shown
// with every field: ann, who may see the terms, reads it, and bob, who may
// not, reads neither the term nor its kept spelling.
TEST_P(PreviewViewTest, AHiddenTermsKeptSpellingIsNotShownWithEveryField) {
  Select(wxT("spell"));
  tcDocument* doc = tApp()->GetCurrentDoc();
  tcEntry* entry = w->Model().Selection().SelectedEntry();
  tcNode* line = nullptr;
  const tcAttribute* term = nullptr;
  for (const tcAttributeDesc& d : tFindSpecialAttributes(doc->GetDTD(), SPECIAL_TERM_TERM))
    for (tcNode* c : entry->GetChildren())
      if (!line && c->GetElement() && c->GetElement()->GetID() == d.element_id) {
        line = c;
        term = c->GetElement()->FindAttributeByID(d.attr_id);
      }
  ASSERT_TRUE(line && term) << "the entry has a term";
  tcAttribute* kept = line->GetElement()->AddAttribute(L"termMarkup");
  line->SetAttributeS(kept, L"spell %bchecker%B as kept");
  // Placed in each style set's order, not shown unless every field is, as
  // the import places it.
  for (int i = 0; i < doc->GetNumStyleSets(); ++i)
    doc->GetStyleSet(i)->GetOrder().AddElementOrderAttribute((int32_t)line->GetElement()->GetID(),
                                                             (int32_t)kept->GetID(), false);
  tcUserManager* users = doc->GetUserManager();
  users->AddUser(L"ann", L"pw");
  users->AddUser(L"bob", L"pw")->SetAttrPrivileges(line->GetElement()->GetID(), term->GetID(), 0);
  users->SetEnabled(true);
  tInterfaceOptions().ShowAll = true;
  for (const wchar_t* user : {L"ann", L"bob"}) {
    SCOPED_TRACE(tToUTF8(user));
    ASSERT_TRUE(users->Logon(user, L"pw"));
    w->Preview().Reinitialize();
    w->Preview().Refresh();
    const wxString shown = ShowAndRead();
    const std::string shot = "preview-kept-spelling-" + tToUTF8(user) + (Web() ? "-webview.png" : "-wxhtml.png");
    uitest::Screenshot(m_frame, shot.c_str());
    EXPECT_EQ(user == std::wstring(L"ann"), shown.Find(wxT("as kept")) != wxNOT_FOUND) << shown;
    users->Logoff();
  }
  tInterfaceOptions().ShowAll = false;
  users->SetEnabled(false);
}

INSTANTIATE_TEST_SUITE_P(Engines, PreviewViewTest, ::testing::Values(0, 2),
                         [](const ::testing::TestParamInfo<int>& i) { return i.param ? "WebView" : "WxHtml"; });

}  // namespace
