// The preview's commands of its view: the preview-area commands that print
// the page and show the document's information (the section toolbar's
// tools, the page's preview-area links and the window's preview interface),
// and the commands of the preview's own toolbar above the page: styling the
// editable page's selection, finding in the page, its element tags. The
// switches of the section toolbar and the configuration menu are the
// preview tools' (PreviewTools.cpp).
#include "app/Options.h"
#include "app/Preferences.h"
#include "common/CommandRegistry.h"
#include "common/Services.h"
#include "fendcore/app/AppContext.h"
#include "fendcore/log/Log.h"
#include "fendcore/loc/Localisation.h"
#include "preview/PreviewPage.h"
#include "preview/ui/PreviewAreaController.h"
#include "section/SectionModel.h"
#include "section/ui/SectionInterface.h"
#include "section/ui/SectionPreview.h"

namespace {

bool PreviewOption(const wchar_t* key, bool def) {
  tcOptions* options = tOptions();
  return options ? options->GetBool(L"/Preview", key, def) : def;
}

// A tool of the preview's toolbar, run on the preview part of its window;
// editing: it works only while the page is editable.
template <typename F>
tcCommandDeclarations& PreviewTool(tcCommandDeclarations& d, const std::string& name, bool editing, F fn) {
  tDeclarePartCommand<CPreviewPart>(d, name, false, fn);
  if (editing) d.When([](const tsCommandState& state) { return tSectionCommandTarget(state) && tPreviewPageEditable(); });
  return d;
}

}  // namespace

bool tPreviewPageEditable() { return PreviewOption(L"EditPreview", false) && PreviewOption(L"SmartPreview", false); }

void CPreviewPart::DeclareCommands(tcCommandDeclarations& d) {
  tDeclarePreviewAreaCommand<CPreviewPart>(d, "ShowDocumentInfo", [](CPreviewPart& p) { p.ShowDocumentInfo(); })
      .Label("PREVIEW_AREA_DOCUMENT_INFO");
  tDeclarePreviewAreaCommand<CPreviewPart>(d, "print", [](CPreviewPart& p) { p.Print(); })
      .Label("PREVIEW_AREA_PRINT")
      .Usage("cmd,PREVIEW_PRINT")  // the usage line the collected logs have carried
      .Popup();                    // the print dialog waits for the user

  // The preview toolbar's styling tools, and their keys in the editable page.
  struct tsStyleTool {
    const char* name;
    const char* label;
    const wchar_t* toolLabel;
    const wchar_t* image;
    const wchar_t* keys;
    teStyle style;
  };
  static const tsStyleTool kStyles[] = {
      {"preview.bold", "STYLE_BOLD", L"SHORT_BOLD", L"Bold.png", L"Ctrl+B", teStyle::Bold},
      {"preview.italics", "STYLE_ITALICS", L"SHORT_ITALICS", L"Italics.png", L"Ctrl+I", teStyle::Italics},
      {"preview.underline", "STYLE_UNDERLINE", L"SHORT_UNDERLINE", L"Underline.png", L"Ctrl+U", teStyle::Underline},
      {"preview.strikethrough", "STYLE_STRIKETHROUGH", L"SHORT_STRIKETHROUGH", L"Strikethrough.png", L"Ctrl+K",
       teStyle::Strikethrough},
      {"preview.superscript", "STYLE_SUPERSCRIPT", L"SHORT_SUPERSCRIPT", L"Superscript.png", L"Ctrl+R",
       teStyle::Superscript},
      {"preview.subscript", "STYLE_SUBSCRIPT", L"SHORT_SUBSCRIPT", L"Subscript.png", L"Ctrl+L", teStyle::Subscript},
  };
  // Styling is an edit of the entry: a reader (and a memory's document,
  // which takes no edits) finds the tools greyed, and a key or a click
  // that comes anyway is told why nothing changed.
  for (const tsStyleTool& t : kStyles) {
    const teStyle style = t.style;
    PreviewTool(d, t.name, true, [style](CPreviewPart& p, const tsCommandContext&, int) { p.StyleSelection(style); })
        .Rights(kRightEditEntries)
        .Label(t.label)
        .Tool(t.image, t.toolLabel)
        .Shortcut(t.keys, teShortcutScope::Preview);
  }
  // Find in the page: the text to find is the argument (the toolbar's search
  // box).
  struct tsFindTool {
    const char* name;
    const wchar_t* label;
    const wchar_t* toolLabel;
    const wchar_t* image;
    bool forward;
  };
  static const tsFindTool kFinds[] = {
      {"preview.find_previous", L"PREVIEW_FIND_PREVIOUS", L"SHORT_SEARCHPREVIOUS", L"Previous.png", false},
      {"preview.find_next", L"PREVIEW_FIND_NEXT", L"SHORT_SEARCHNEXT", L"Next.png", true},
  };
  for (const tsFindTool& t : kFinds) {
    const bool forward = t.forward;
    d.Add(t.name)
        .LookedUp(t.label)
        .Tool(t.image, t.toolLabel)
        .When([](const tsCommandState& state) { return tSectionCommandTarget(state) != nullptr; })
        .RunWith(
            [forward](const tsCommandContext& c, const tsCommandArguments& a) {
              if (CPreviewPart* p = tSectionPart<CPreviewPart>(tSectionCommandTarget(c))) p->FindInPage(a.Text(0), forward);
            },
            {teArgumentKind::Text}, 1);
  }
  PreviewTool(d, "preview.show_edit_tags", true, [](CPreviewPart& p, const tsCommandContext&, int) { p.ToggleShowEditTags(); })
      .LookedUp(L"PREVIEW_SHOW_EDIT_TAGS")
      .Tool(L"PreviewEditTags.png", L"SHORT_SHOWTAGS")
      .Check([] { return PreviewOption(L"EditInPreviewShowEditTags", true); });
}

void CPreviewPart::FindInPage(const std::wstring& text, bool forward) {
  kwLog(L"CSection::PreviewFind %ls: %d characters", forward ? L"next" : L"previous", static_cast<int>(text.size()));
  if (m_pPreviewArea) m_pPreviewArea->OnSearch(text, forward ? 1 : 0);
}

void CPreviewPart::StyleSelection(teStyle style) {
  kwLog(L"CSection::PreviewStyle %d", static_cast<int>(style));
  if (!m_pPreviewArea) return;
  switch (style) {
    case teStyle::Bold: m_pPreviewArea->OnBold(); break;
    case teStyle::Italics: m_pPreviewArea->OnItalic(); break;
    case teStyle::Underline: m_pPreviewArea->OnUnderline(); break;
    case teStyle::Strikethrough: m_pPreviewArea->OnStrikeThrough(); break;
    case teStyle::Superscript: m_pPreviewArea->OnSuperscript(); break;
    case teStyle::Subscript: m_pPreviewArea->OnSubscript(); break;
  }
}

void CPreviewPart::ToggleShowEditTags() {
  tcOptions* options = tOptions();
  if (!options) return;
  options->SetBool(L"/Preview", L"EditInPreviewShowEditTags", !options->GetBool(L"/Preview", L"EditInPreviewShowEditTags", true));
  // The editable page shows the choice once the entry is drawn again.
  if (options->GetBool(L"/Preview", L"EditPreview", false)) PreviewRefreshEntry(Model().Selection().SelectedEntry());
}

void CPreviewPart::Print() {
  kwLog(L"CSection::Preview_Print");
  // The web view's print dialog waits for a user: without one (a script, a
  // test) it would stop the program.
  if (tAppUnattended()) {
    kwLog(L"Preview print: no user to answer the print dialog");
    return;
  }
  if (PrintPage()) return;
  // Nothing was printed: the user is told.
  tTellWarning(loc::Tr("PREVIEW_PRINT_NEEDS_WEB_VIEW"), Window());
}

void CPreviewPart::ShowDocumentInfo() {
  kwLog(L"CSection::ShowDocumentInfo");
  if (!HasView()) return;
  // The page of the document as with no entry selected.
  tsPreviewContext context = MakePreviewContext();
  context.selectedEntry = nullptr;
  context.selectedNode = nullptr;
  std::string page;
  if (tCreatePreviewHtml(context, false, false, page)) DisplayHTML(page);
}
