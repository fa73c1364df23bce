// A new user's way through editing in the preview of the sample termbase:
// spell checking and a find match are painted into the page, Edit-in-Preview
// is switched on, a misspelt term is corrected in the page itself (the real
// web view's DOM), the list marks the entry changed, and the correction
// survives saving and opening the file again. A page the view navigated to
// on its own writes nothing.
#include <gtest/gtest.h>

#include <wx/webview.h>
#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/textctrl.h>

#include <fstream>

#include "FrameTestFixture.h"
#include "app/DocController.h"
#include "common/HtmlPages.h"
#include "common/ui/HtmlProvider.h"
#include "fendcore/search/Highlight.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/Language.h"
#include "fendcore/model/Node.h"
#include "fendcore/render/Render.h"
#include "fendcore/spell/Spellchecker.h"
#include "preview/PreviewEditController.h"
#include "preview/ui/PreviewAreaController.h"
#include "section/ui/Section.h"
#include "section/ui/SectionControls.h"
#include "support/HtmlViewText.h"
#include "support/TestSupport.h"
#include "support/WxTestEnvironment.h"
#include "fendcore/app/AppContext.h"

namespace {

class EditInPreviewStoryTest : public FrameTestFixture {
 protected:
  void TearDown() override {
    tFindHighlights().clear();
    tApp()->Switches().bSpellCheckEnabled = false;
    g_CheckerManager.DestroyCheckers();
    FrameTestFixture::TearDown();
  }
  CSection* Window() { return dynamic_cast<CSection*>(frame->SectionWindows().GetSelectedSectionWindow()); }
  // Edit-in-Preview on for the caller's scope, and off again at its end
  // however the test ends.
  static testsupport::AtScopeEnd EditInPreviewOn() {
    tOptions()->SetBool(L"/Preview", L"SmartPreview", true);
    tOptions()->SetBool(L"/Preview", L"EditPreview", true);
    return testsupport::AtScopeEnd([] {
      tOptions()->SetBool(L"/Preview", L"SmartPreview", false);
      tOptions()->SetBool(L"/Preview", L"EditPreview", false);
    });
  }
  // The first node of the entry with a text value containing what.
  static tcNode* NodeWithValue(tcNode* n, const std::wstring& what, tcAttribute*& attr) {
    if (n->GetElement())
      for (int i = 0; i < n->GetNumAttributes(); ++i) {
        tcAttribute* a = n->GetAttrDesc(i);
        if (a && a->GetType() == ATTR_CDATA && n->GetAttributeS(a).find(what) != std::wstring::npos) {
          attr = a;
          return n;
        }
      }
    for (tcNode* c : n->GetChildren())
      if (tcNode* hit = NodeWithValue(c, what, attr)) return hit;
    return nullptr;
  }
  // The entry of "spell checker" selected, with its English term.
  void SelectSpellChecker(CSection* w, tcEntry*& entry, tcNode*& term, tcAttribute*& attr) {
    w->Entries().TypeQuickSearch(wxT("spell"));
    entry = w->Model().Selection().SelectedEntry();
    ASSERT_NE(entry, nullptr);
    term = NodeWithValue(entry, L"spell checker", attr);
    ASSERT_NE(term, nullptr);
  }
  static std::wstring ValueID(const tcEntry* entry, const tcNode* node, const tcAttribute* attr) {
    return L"a" + std::to_wstring(entry->GetID()) + L"-" + std::to_wstring(node->GetID()) + L"_" +
           std::to_wstring(attr->GetID());
  }
  // The page shown once it has loaded and the idle work has settled.
  wxString Show(CSection* w) {
    w->Refreshes().DoIdleWork();
    w->Refreshes().DoIdleWork();
    return uitest::HtmlViewText(tShownPreview(w));
  }
};

TEST_F(EditInPreviewStoryTest, CorrectATypoInThePreview) {
  tApp()->Switches().nWebLayoutEngine = 2;
  frame->Documents().OpenDocument(sample, true, true);
  CSection* w = Window();
  ASSERT_NE(w, nullptr);
  CHtmlWXWebkit* web = static_cast<CHtmlProviderWXWebkit*>(tShownPreview(w))->GetWebWindow();
  ASSERT_TRUE(web && web->GetWebView()) << "the web view is needed";

  // A typo in the English term of "spell checker".
  tcEntry* entry = nullptr;
  tcNode* term = nullptr;
  tcAttribute* termAttr = nullptr;
  SelectSpellChecker(w, entry, term, termAttr);
  if (HasFatalFailure()) return;
  term->SetAttributeS(termAttr, L"spell chekcer");
  tcAttribute* germanAttr = nullptr;
  tcNode* german = NodeWithValue(entry, L"Rechtschreib", germanAttr);
  ASSERT_NE(german, nullptr);

  // Spell checking on and a find match in the German term.
  ASSERT_TRUE(g_CheckerManager.LoadSpellchecker(L"en-US"));
  ASSERT_TRUE(g_CheckerManager.LoadSpellchecker(L"de-DE"));
  tApp()->Switches().bSpellCheckEnabled = true;
  tsHighlight match;
  match.pNode = german;
  match.pAttr = germanAttr;
  match.nStart = 0;
  match.nLength = 5;
  match.style.sColourB = L"99CCFF";
  tFindHighlights().push_back(match);
  w->Preview().Refresh();
  wxString shown = Show(w);
  EXPECT_NE(shown.Find(wxT("chekcer")), wxNOT_FOUND) << shown;
  const std::string page = w->Preview().GetPreviewPage();
  const size_t typo = page.find(">chekcer</span>");
  ASSERT_NE(typo, std::string::npos) << "the misspelt word is painted";
  EXPECT_NE(page.rfind("900000", typo), std::string::npos);
  EXPECT_NE(page.find("99CCFF"), std::string::npos) << "the find match is painted";
  EXPECT_EQ(page.find(">spell</span>"), std::string::npos) << "a correct word is not painted";
  uitest::Screenshot(w, "preview_highlights_spelling");

  // Edit-in-Preview on: the entry is written with the ids of its values.
  tFindHighlights().clear();
  const testsupport::AtScopeEnd editing = EditInPreviewOn();
  w->Preview().Reinitialize();
  ASSERT_TRUE(w->Preview().EditPreviewOn());
  shown = Show(w);
  const std::wstring id = ValueID(entry, term, termAttr);
  ASSERT_NE(w->Preview().GetPreviewPage().find(tToUTF8(id)), std::string::npos) << w->Preview().GetPreviewPage();
  ASSERT_TRUE(uitest::PumpUntil([&] { return w->Preview().EditBridgeStarted(); }, 20000)) << "the bridge starts with the page";
  entry->ClearEditedFlags();

  // The user corrects the word in the page: the text inside the value's
  // element changes, the page's observer reports it.
  web->RunScript(L"var e=document.getElementById('" + tEscapeScriptString(id) +
                 L"');var walker=document.createTreeWalker(e,NodeFilter.SHOW_TEXT);var n;"
                 L"while((n=walker.nextNode())){if(n.data.indexOf('chekcer')>=0)n.data=n.data.replace('chekcer',"
                 L"'checker');}");
  ASSERT_TRUE(uitest::PumpUntil([&] { return term->GetAttributeS(termAttr) == L"spell checker"; }, 20000))
      << "the page's edit did not reach the document: " << tToUTF8(term->GetAttributeS(termAttr));
  EXPECT_TRUE(entry->HasChanged());
  EXPECT_TRUE(tApp()->GetCurrentDoc()->IsDirty());
  EXPECT_FALSE(tHtmlViewQueryRunning());

  // HTML pasted from the clipboard at the start of the term: bold becomes
  // the inline code.
  w->Refreshes().DoIdleWork();
  {
    wxClipboardLocker lock;
    ASSERT_FALSE(!lock);
    auto* data = new wxDataObjectComposite;
    // As another program offers HTML: the bytes alone (the toolkit's own
    // HTML object, as a source, copies one byte past its buffer).
    auto* html = new wxCustomDataObject(wxDF_HTML);
    const char kHtml[] = "<b>good</b> ";
    html->SetData(sizeof kHtml - 1, kHtml);
    data->Add(html, true);
    data->Add(new wxTextDataObject(wxT("good ")));
    wxTheClipboard->SetData(data);
  }
  web->RunScript(L"var e=document.getElementById('" + tEscapeScriptString(id) +
                 L"');var t=document.createTreeWalker(e,NodeFilter.SHOW_TEXT).nextNode();"
                 L"var r=document.createRange();r.setStart(t,0);r.collapse(true);var s=window.getSelection();"
                 L"s.removeAllRanges();s.addRange(r);"
                 L"e.dispatchEvent(new ClipboardEvent('paste',{bubbles:true,cancelable:true}));");
  ASSERT_TRUE(uitest::PumpUntil([&] { return term->GetAttributeS(termAttr) == L"%bgood%b spell checker"; }, 20000))
      << tToUTF8(term->GetAttributeS(termAttr));

  // The French element deleted in the page is deleted in the document.
  tcNode* french = nullptr;
  for (tcNode* c : entry->GetChildren())
    if (c->GetElement() && c->GetElementName() == L"French") french = c;
  ASSERT_NE(french, nullptr);
  const uint32_t frenchID = french->GetID();
  w->Refreshes().DoIdleWork();
  web->RunScript(L"var x=document.getElementById('Xe" + std::to_wstring(entry->GetID()) + L"-" +
                 std::to_wstring(frenchID) + L"');if(x)x.remove();");
  ASSERT_TRUE(uitest::PumpUntil([&] { return entry->FindDescendantByID(frenchID) == nullptr; }, 20000))
      << "the deletion did not reach the document";
  for (int i = 0; i < 3; ++i) w->Refreshes().DoIdleWork();
  uitest::Screenshot(w, "preview_edit_in_preview");

  // Saved and opened again: the correction is in the file.
  ASSERT_TRUE(frame->Documents().Save());
  ASSERT_TRUE(frame->Documents().TryCloseCurrentDocument());
  frame->Documents().OpenDocument(sample, true, true);
  ASSERT_NE(tApp()->GetCurrentDoc(), nullptr);
  bool found = false;
  for (int i = 0; i < tApp()->GetCurrentDoc()->GetSection(0)->GetNumEntries() && !found; ++i) {
    tcAttribute* a = nullptr;
    tcNode* n = NodeWithValue(tApp()->GetCurrentDoc()->GetSection(0)->GetEntry(i), L"spell checker", a);
    if (n) {
      found = true;
      EXPECT_EQ(n->GetAttributeS(a), L"%bgood%b spell checker");
      for (tcNode* c : n->GetParent()->GetChildren()) EXPECT_NE(c->GetElementName(), L"French");
    }
  }
  EXPECT_TRUE(found);
}

TEST_F(EditInPreviewStoryTest, APageTheViewNavigatedToWritesNothing) {
  const testsupport::ScopedValue<int> engine(tApp()->Switches().nWebLayoutEngine, 2);
  const testsupport::AtScopeEnd editing = EditInPreviewOn();
  frame->Documents().OpenDocument(sample, true, true);
  CSection* w = Window();
  ASSERT_NE(w, nullptr);
  tcEntry* entry = nullptr;
  tcNode* term = nullptr;
  tcAttribute* termAttr = nullptr;
  SelectSpellChecker(w, entry, term, termAttr);
  if (HasFatalFailure()) return;
  Show(w);
  CHtmlWXWebkit* web = static_cast<CHtmlProviderWXWebkit*>(tShownPreview(w))->GetWebWindow();
  ASSERT_TRUE(web && web->GetWebView());
  // A page of its own (as a "file://" link would open), calling the host.
  const std::wstring id = ValueID(entry, term, termAttr);
  const std::string foreign = m_dir.file("foreign.html");
  {
    std::ofstream f(foreign);
    f << "<html><body><p>elsewhere</p><script>wxWebKitHost.OnDOMCharacterDataModified('" << tToUTF8(id)
      << "','hacked');</script></body></html>";
  }
  const size_t ignoredBefore = web->GetNumIgnoredMessages();
  web->GetWebView()->LoadURL("file://" + wxString::FromUTF8(foreign.c_str()));
  ASSERT_TRUE(uitest::PumpUntil([&] { return web->GetNumIgnoredMessages() > ignoredBefore; }, 20000))
      << "the foreign page's call never arrived";
  EXPECT_EQ(term->GetAttributeS(termAttr), L"spell checker");
  EXPECT_FALSE(entry->HasChanged());
}

}  // namespace
