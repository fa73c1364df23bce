// A tour of the windows a translator opens on a realistic termbase, each
// looked at as the user sees it: on the screen and over its main window,
// every control whole and none on another, every list's columns wide
// enough for their headings, every tab's picture beside its label, and no
// text that a developer wrote for
// himself (a placeholder, a catalog key, markup) in sight. A picture of
// each window and each page of its books goes into the build folder's
// "screenshots"; run on a smaller display (1024 x 768, 800 x 600: ctest
// runs it there as small-screen.WindowTourTest) the pictures are named
// "small-...", for the eye to judge a small screen.
#include <wx/bookctrl.h>
#include <wx/checklst.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/dialog.h>
#include <wx/display.h>
#include <wx/listbox.h>
#include <wx/filename.h>
#include <wx/uiaction.h>
#include <wx/timer.h>
#include <wx/menu.h>
#include <wx/listctrl.h>
#include <wx/minifram.h>
#include <wx/propgrid/propgrid.h>
#include <wx/radiobox.h>
#include <wx/scrolwin.h>
#include <wx/textctrl.h>
#include <wx/treectrl.h>

#include <dlfcn.h>

#include <iostream>
#include <map>

#include <algorithm>
#include <functional>
#include <optional>
#include <regex>
#include <set>

#include <wx/sizer.h>

#include "../DialogLayout.h"
#include "DailyFixture.h"
#include "app/Options.h"
#include "common/PreferenceStore.h"
#include "common/ui/PropertiesDialogs.h"
#include "common/ui/TextCtrl.h"
#include "editing/ui/XMLEditor.h"
#include "fendcore/dtd/DTD.h"
#include "fendcore/props/Properties.h"
#include "fendcore/styles/Styles.h"
#include "network/ServerSettings.h"
#include "app/ui/MessageBoxDialog.h"
#include "common/CommandIds.h"
#include "common/ui/ControlHelpers.h"
#include "common/ui/DialogHelpers.h"
#include "common/ui/HtmlProvider.h"
#include "common/ui/SmallDialogs.h"
#include "common/ui/TextInputDialogs.h"
#include "corpus/ui/DlgCorpSearch.h"
#include "docconfig/ui/DlgDTD.h"
#include "docconfig/ui/OutputOrder.h"
#include "docconfig/ui/StylesGeneral.h"
#include "fendcore/io/HalvorFile.h"
#include "editing/ui/AttrPanes.h"
#include "preview/ui/FormatPane.h"
#include "section/ui/FilterPane.h"
#include "section/ui/EntryListPart.h"
#include "section/ui/LemmaTree.h"
#include "section/ui/SectionMenus.h"
#include "section/ui/TreeRowMenu.h"
#include "support/ScopedCatalogs.h"
#include "storage/DatabaseSupport.h"
#include "storage/LoadFixture.h"
#include "fendcore/app/AppContext.h"
#include "frame/AppServices.h"
#include "fendcore/loc/Localisation.h"
#include "storage/ui/DlgDocLock.h"
#include "terminology/ui/DlgWord.h"
#include "common/ui/DlgOverlay.h"
#include "common/ui/ViewSourceDialog.h"
#include "frame/ui/FrameServices.h"
#include "frame/ui/StartPage.h"
#include "docconfig/StyleEdit.h"
#include "docconfig/ui/Choosers.h"
#include "docconfig/ui/DlgNumberingStyle.h"
#include "export/OnlineUpload.h"
#include "export/ui/DlgQueueProgress.h"
#include "fendcore/collate/Sort.h"
#include "fendcore/model/References.h"
#include "fendcore/work/WorkQueue.h"
#include "import/ui/XpressiveImporter.h"
#include "preview/Format.h"
#include "section/ui/RefEditDialog.h"

namespace daily {
extern std::string g_noWindowManager;
namespace {

// A text no user should read: a format placeholder or a "%" doubled as
// model text holds it, a catalog key left untranslated, markup or an
// escape code.
bool LooksUnfinished(const wxString& text) {
  static const std::regex placeholder("%(%|l?s|d|ld|ls|i|u|\\d\\$)");
  static const std::regex key("^[A-Z][A-Z0-9]*(_[A-Z0-9]+)+$");
  static const std::regex markup("</?(b|i|u|br|p|span|font|a)[ >/]|&(lt|gt|amp|quot|nbsp);|\\x1b\\[");
  const std::string s = text.utf8_string();
  return std::regex_search(s, placeholder) || std::regex_match(s, key) || std::regex_search(s, markup) ||
         s == "staticText" || s == "MyLabel";
}

void CollectTexts(wxWindow* w, std::vector<std::pair<std::string, wxString>>& out) {
  for (wxWindow* c : w->GetChildren()) {
    if (!c->IsShown() || c->IsTopLevel()) continue;
    const std::string who = uitest::Describe(c);
    if (!dynamic_cast<wxTextCtrl*>(c)) out.push_back({who, c->GetLabel()});
    if (wxItemContainerImmutable* items = dynamic_cast<wxItemContainerImmutable*>(c))
      for (unsigned i = 0; i < items->GetCount(); ++i) out.push_back({who + " item", items->GetString(i)});
    if (wxBookCtrlBase* book = dynamic_cast<wxBookCtrlBase*>(c))
      for (size_t i = 0; i < book->GetPageCount(); ++i) out.push_back({who + " page", book->GetPageText(i)});
    if (wxListCtrl* list = dynamic_cast<wxListCtrl*>(c); list && list->InReportView())
      for (int col = 0; col < list->GetColumnCount(); ++col) {
        wxListItem item;
        item.SetMask(wxLIST_MASK_TEXT);
        list->GetColumn(col, item);
        out.push_back({who + " heading", item.GetText()});
      }
    CollectTexts(c, out);
  }
}

// The report lists' columns too narrow for their headings, and those that
// lie wholly out of sight, past the list's right edge, where no scroll bar
// in sight tells that the list scrolls sideways to them (whatever the
// number of columns).
void CollectColumnFaults(wxWindow* w, std::vector<std::string>& faults) {
  for (wxWindow* c : w->GetChildren()) {
    if (!c->IsShown() || c->IsTopLevel()) continue;
    if (wxListCtrl* list = dynamic_cast<wxListCtrl*>(c); list && list->InReportView()) {
      // A column that ends past the list's right edge shows its rows cut
      // there, short of the ellipsis the list gives a text longer than its
      // column: the whole text is out of reach but for a scroll bar in
      // sight (a few pixels of the column's margin aside).
      int left = 0;
      for (int col = 0; col < list->GetColumnCount(); ++col) {
        const int right = left + list->GetColumnWidth(col);
        if (list->GetColumnWidth(col) > 0 && right > list->GetClientSize().x + 8 && !tScrollBarsInSight(list)) {
          wxListItem item;
          item.SetMask(wxLIST_MASK_TEXT);
          list->GetColumn(col, item);
          faults.push_back(uitest::Describe(list) + " column \"" + item.GetText().utf8_string() + "\" ends at " +
                           std::to_string(right) + " px, past the list's " +
                           std::to_string(list->GetClientSize().x) + " px, without a scroll bar in sight");
        }
        left = right;
      }
      // Room for a row below the heading: a list squeezed to its heading
      // shows none of its rows.
      if (list->GetColumnCount() > 0 && list->GetSize().y < 3 * list->GetCharHeight())
        faults.push_back(uitest::Describe(list) + " is " + std::to_string(list->GetSize().y) +
                         " px high, too low for a row below its heading");
      for (int col = 0; col < list->GetColumnCount(); ++col) {
        wxListItem item;
        item.SetMask(wxLIST_MASK_TEXT | wxLIST_MASK_WIDTH);
        list->GetColumn(col, item);
        const int need = list->GetTextExtent(item.GetText()).x + 12;
        // A column of no width is one the window leaves out on purpose.
        if (list->GetColumnWidth(col) > 0 && list->GetColumnWidth(col) < need)
          faults.push_back(uitest::Describe(list) + " column \"" + item.GetText().utf8_string() + "\" is " +
                           std::to_string(list->GetColumnWidth(col)) + " px for a heading of " + std::to_string(need));
      }
    }
    // A tree's rows likewise: a label past its right edge is reached only by
    // a scroll bar in sight.
    if (wxTreeCtrl* tree = dynamic_cast<wxTreeCtrl*>(c); tree && !tScrollBarsInSight(tree))
      for (wxTreeItemId row = tree->GetFirstVisibleItem(); row.IsOk(); row = tree->GetNextVisible(row)) {
        wxRect r;
        if (tree->GetBoundingRect(row, r, true) && r.GetRight() >= tree->GetClientSize().x + 8) {
          faults.push_back(uitest::Describe(tree) + " row \"" + tree->GetItemText(row).utf8_string() + "\" ends at " +
                           std::to_string(r.GetRight() + 1) + " px in a tree of " +
                           std::to_string(tree->GetClientSize().x) + " without a scroll bar in sight");
          break;
        }
      }
    // A list box draws its rows unellipsized: one wider than the box is cut
    // at its edge, reached only by a scroll bar in sight.
    if (wxListBox* box = dynamic_cast<wxListBox*>(c); box && !tScrollBarsInSight(box))
      for (unsigned i = 0; i < box->GetCount(); ++i)
        if (box->GetTextExtent(box->GetString(i)).x + 8 > box->GetClientSize().x) {
          faults.push_back(uitest::Describe(box) + " row \"" + box->GetString(i).utf8_string() + "\" needs " +
                           std::to_string(box->GetTextExtent(box->GetString(i)).x + 8) + " px in a list of " +
                           std::to_string(box->GetClientSize().x) + " without a scroll bar in sight");
          break;
        }
    CollectColumnFaults(c, faults);
  }
}

// The pages that scroll (a dialog's page on a small screen) larger than
// the room they are given, whose scroll bar the toolkit draws over the
// page only while the pointer moves there: the page reads as cut at its
// edge, with no sign that it scrolls. A bar in sight takes its room beside
// the page.
void CollectScrollFaults(wxWindow* w, std::vector<std::string>& faults) {
  for (wxWindow* c : w->GetChildren()) {
    if (!c->IsShown() || c->IsTopLevel()) continue;
    if (wxScrolledWindow* page = dynamic_cast<wxScrolledWindow*>(c); page && page->GetSizer()) {
      const wxSize need = page->GetVirtualSize(), have = page->GetClientSize(), bars = page->GetSize() - have;
      if ((need.x > have.x + 1 && bars.y < 4) || (need.y > have.y + 1 && bars.x < 4))
        faults.push_back(uitest::Describe(page) + " scrolls over " + std::to_string(need.x) + "x" +
                         std::to_string(need.y) + " in " + std::to_string(have.x) + "x" + std::to_string(have.y) +
                         " without a scroll bar in sight");
    }
    // A note of more lines than it shows, likewise (a line cut by more
    // than a third of its height is not read): its lines as the toolkit
    // wraps them (its scroll range) or, before it has measured them, its
    // paragraphs.
    if (wxTextCtrl* text = dynamic_cast<wxTextCtrl*>(c); text && text->IsMultiLine()) {
      const int have = text->GetClientSize().y;
      const int need = std::max(text->GetNumberOfLines() * text->GetCharHeight(),
                                text->GetScrollRange(wxVERTICAL) - text->GetScrollThumb(wxVERTICAL) + have);
      if (need > have + text->GetCharHeight() / 3 && !tScrollBarsInSight(text))
        faults.push_back(uitest::Describe(text) + " of " + std::to_string(text->GetNumberOfLines()) + " lines in " +
                         std::to_string(have) + " px scrolls without a scroll bar in sight");
    }
    CollectScrollFaults(c, faults);
  }
}

// The boxes that frame a group of controls cut at the edge of the window or
// of a page they lie on, or drawn on that edge: a box flush with a book's
// page draws its side on the book's frame, where it reads as lost (and a
// page placed past the book's frame escapes the check of each control
// inside its parent). A box on a page that scrolls is reached by the
// page's scroll bar. (A static box's own screen position is that of its
// inside, below its label: its place is taken from its parent.) The
// controls a box holds lie inside it.
void CollectBoxFaults(wxWindow* top, wxWindow* w, std::vector<std::string>& faults, bool scrolls = false) {
  for (wxWindow* c : w->GetChildren()) {
    if (!c->IsShown() || c->IsTopLevel()) continue;
    if (wxStaticBox* box = dynamic_cast<wxStaticBox*>(c)) {
      const wxRect r(box->GetParent()->ClientToScreen(box->GetPosition()), box->GetSize());
      for (wxWindow* p = box->GetParent(); p && !scrolls; p = p->IsTopLevel() ? nullptr : p->GetParent()) {
        const wxRect area(p->ClientToScreen(wxPoint(0, 0)), p->GetClientSize());
        if (!wxRect(area).Deflate(1).Contains(r)) {
          faults.push_back(uitest::Describe(box) + " at " + std::to_string(r.x - area.x) + ".." +
                           std::to_string(r.GetRight() + 1 - area.x) + "," + std::to_string(r.y - area.y) + ".." +
                           std::to_string(r.GetBottom() + 1 - area.y) + " reaches the edge of " +
                           (p == top ? std::string("the window") : uitest::Describe(p)) + " of " +
                           std::to_string(area.width) + "x" + std::to_string(area.height));
          break;
        }
      }
      // What the box holds lies inside it: a box its sizer gave less room
      // than its controls need (a page squeezed on a small screen) draws
      // its frame short of them, the last cut off or out of sight below it.
      for (wxWindow* inside : box->GetChildren()) {
        if (!inside->IsShown() || inside->IsTopLevel()) continue;
        const wxRect at = inside->GetScreenRect();
        if (!wxRect(r).Inflate(1).Contains(at)) {
          faults.push_back(uitest::Describe(inside) + " at " + std::to_string(at.x - r.x) + ".." +
                           std::to_string(at.GetRight() + 1 - r.x) + "," + std::to_string(at.y - r.y) + ".." +
                           std::to_string(at.GetBottom() + 1 - r.y) + " lies outside " + uitest::Describe(box) +
                           " of " + std::to_string(r.width) + "x" + std::to_string(r.height));
          break;
        }
      }
    }
    CollectBoxFaults(top, c, faults, scrolls || dynamic_cast<wxScrolledWindow*>(c));
  }
}

// The labels of a property grid cut at its splitter, where the grid leaves
// the values more than a third of its width.
void CollectGridFaults(wxWindow* w, std::vector<std::string>& faults) {
  for (wxWindow* c : w->GetChildren()) {
    if (!c->IsShown() || c->IsTopLevel()) continue;
    if (wxPropertyGrid* grid = dynamic_cast<wxPropertyGrid*>(c)) {
      for (wxPropertyGridIterator it = grid->GetIterator(); !it.AtEnd(); ++it) {
        const int need = grid->GetMarginWidth() + grid->GetTextExtent((*it)->GetLabel()).x + 4;
        if (need > grid->GetSplitterPosition() && grid->GetSplitterPosition() < 2 * grid->GetClientSize().x / 3 - 2)
          faults.push_back(uitest::Describe(grid) + " label \"" + (*it)->GetLabel().utf8_string() + "\" needs " +
                           std::to_string(need) + " px, its column is " +
                           std::to_string(grid->GetSplitterPosition()));
      }
      continue;
    }
    CollectGridFaults(c, faults);
  }
}

class WindowTourTest : public TourFixture {
 protected:
  void SetUp() override {
    TourFixture::SetUp();
    tInstallDialogCentring();
    small = wxDisplay(0u).GetClientArea().width < 1200;
    Settle();
  }
  std::string Tag(const std::string& name) { return (small ? "small-" : "") + name; }

  // What is wrong inside the window: its controls, lists and texts (the
  // main window's status bar and tool bar lie outside its client area by
  // the toolkit's design).
  std::string Inside(wxWindow* w, const std::string& name) {
    std::string faults;
    for (const std::string& f : uitest::LayoutFaults(w))
      if (w != frame || (f.find("wxStatusBar") == std::string::npos && f.find("wxToolBar") == std::string::npos))
        faults += name + ": " + f + "\n";
    // The panes of the main window lie in splitters, which the layout's
    // check does not enter: the search, format, filter and corpus pages are
    // checked themselves where they are shown (the attributes' pane places
    // and scrolls its rows itself).
    if (w == frame && Window()) {
      CSection* window = Window();
      for (wxWindow* pane : std::initializer_list<wxWindow*>{tShownSearchPane(window), tShownFormatPane(window),
                                                            tShownFilterPane(window), tShownCorpusPage(window)})
        if (pane && pane->IsShownOnScreen())
          for (const std::string& f : uitest::LayoutFaults(pane)) faults += name + ": " + f + "\n";
      faults += PaneFaults(window, name);
    }
    std::vector<std::string> columns;
    CollectColumnFaults(w, columns);
    CollectScrollFaults(w, columns);
    CollectGridFaults(w, columns);
    CollectBoxFaults(w, w, columns);
    for (const std::string& f : columns) faults += name + ": " + f + "\n";
    std::vector<std::pair<std::string, wxString>> texts;
    texts.push_back({"title", w->GetLabel()});
    CollectTexts(w, texts);
    for (const auto& t : texts)
      if (LooksUnfinished(t.second)) faults += name + ": " + t.first + " reads \"" + t.second.utf8_string() + "\"\n";
    return faults;
  }
  // What the panes of the document window that place their controls
  // themselves leave out of reach or too narrow to read.
  std::string PaneFaults(CSection* window, const std::string& name) {
    std::string faults;
    // F1's rows below its foot are reached by its scroll bar, in sight.
    if (CAttributes1* f1 = tShownAttributePane(window); f1 && f1->IsShownOnScreen()) {
      const int rows = static_cast<int>(f1->GetRows().size()) * f1->GetRowHeight(), high = f1->GetClientSize().y;
      if (rows > high && !(f1->IsScrollbarShown() && tScrollBarsInSight(f1) &&
                           f1->GetScrollRange(wxVERTICAL) > f1->GetScrollThumb(wxVERTICAL)))
        faults += name + ": the attributes' rows of " + std::to_string(rows) + " px in " + std::to_string(high) +
                  " px without a scroll bar in sight\n";
      // Its rows fit its width, a field with the keyboard too: none is
      // scrolled sideways, its label cut at the pane's left edge, nor ends
      // past the right one.
      for (wxWindow* c : f1->GetChildren()) {
        const wxRect r = c->GetRect();
        if (c->IsShown() && (r.x < 0 || r.GetRight() >= f1->GetClientSize().x + 1)) {
          faults += name + ": the attributes' " + uitest::Describe(c) + " lies at " + std::to_string(r.x) + ".." + std::to_string(r.GetRight() + 1) + " in " +
                    std::to_string(f1->GetClientSize().x) + " px\n";
          break;
        }
      }
    }
    // F5's conditions as wide as half the pane at least: beside the
    // buttons' column of a narrow pane they kept a strip of their check
    // boxes.
    if (CFilter* f5 = tShownFilterPane(window); f5 && f5->IsShownOnScreen()) {
      std::function<void(wxWindow*)> look = [&](wxWindow* p) {
        for (wxWindow* c : p->GetChildren()) {
          if (!c->IsShown()) continue;
          if (dynamic_cast<wxTreeCtrl*>(c) || dynamic_cast<wxCheckListBox*>(c)) {
            // What of the list lies in sight of its scrolled column.
            const int seen = c->GetScreenRect().Intersect(c->GetParent()->GetScreenRect()).width;
            if (seen < f5->GetClientSize().x / 2)
              faults += name + ": the filter's conditions show " + std::to_string(seen) + " px in a pane of " +
                        std::to_string(f5->GetClientSize().x) + "\n";
          } else {
            look(c);
          }
        }
      };
      look(f5);
    }
    // F4's attribute lists and label sets show their names whole.
    if (CFormat* f4 = tShownFormatPane(window); f4 && f4->IsShownOnScreen()) {
      std::function<void(wxWindow*)> look = [&](wxWindow* p) {
        for (wxWindow* c : p->GetChildren()) {
          if (wxListCtrl* list = dynamic_cast<wxListCtrl*>(c); list && list->IsShown()) {
            for (long i = 0; i < list->GetItemCount(); ++i) {
              const int need = list->GetTextExtent(list->GetItemText(i)).x + 12;
              if (need > list->GetClientSize().x)
                faults += name + ": \"" + list->GetItemText(i).utf8_string() + "\" needs " + std::to_string(need) +
                          " px in a list of " + std::to_string(list->GetClientSize().x) + "\n";
            }
          } else {
            look(c);
          }
        }
      };
      look(f4);
    }
    return faults;
  }
  // Everything wrong with the window as it is shown now, and its picture;
  // then the same for every page of its books.
  // A window that stands beside the main window by design (the word
  // processor's lookup window, the experimental importer's) is not held to
  // lie over it.
  std::string Look(wxWindow* w, const std::string& name, bool beside = false) {
    std::string faults;
    Settle();
    if (w != frame) {
      const wxRect screen = wxDisplay(0u).GetClientArea();
      const wxRect at = w->GetScreenRect();
      if (!screen.Contains(at))
        faults += name + ": not wholly on the screen: " + std::to_string(at.x) + "," + std::to_string(at.y) + " " +
                  std::to_string(at.width) + "x" + std::to_string(at.height) + "\n";
      // Room for the title beside the window's icon and its three buttons.
      // The parts after a " | " are figures that change as the user works
      // (the compare window's counts): a window manager may ellipsize them
      // on a small screen, the window's name and first part showing whole.
      const wxString label = w->GetLabel();
      // Every window is named, a window without a caption too: the desktop
      // names it so in its list of windows.
      if (label.empty()) faults += name + ": it has no title\n";
      const int title = w->GetTextExtent(label.substr(0, std::min(label.size(), label.find(" | ")))).x;
      // A window without a caption (the word processor's lookup window) has
      // no title to read.
      if ((w->GetWindowStyle() & wxCAPTION) && title + 130 > at.width)
        faults += name + ": its title \"" + w->GetLabel().utf8_string() + "\" is cut: " + std::to_string(title) +
                  " px in a window " + std::to_string(at.width) + " px wide\n";
      const wxRect over = frame->GetScreenRect();
      if (!beside && frame->IsShown() && !over.Contains(wxPoint(at.x + at.width / 2, at.y + at.height / 2)))
        faults += name + ": its centre lies off the main window\n";
    }
    faults += Inside(w, name);
    uitest::Screenshot(w, (Tag(name) + ".png").c_str(), 400);
    if (!pages) return faults;
    std::vector<wxBookCtrlBase*> books;
    std::function<void(wxWindow*)> find = [&](wxWindow* p) {
      for (wxWindow* c : p->GetChildren()) {
        if (c->IsTopLevel() || !c->IsShown()) continue;
        if (wxBookCtrlBase* b = dynamic_cast<wxBookCtrlBase*>(c)) {
          books.push_back(b);
          // A book on the page shown (the styles' tabs on their page) is
          // toured too, after the book it lies in.
          if (b->GetCurrentPage()) find(b->GetCurrentPage());
        } else {
          find(c);
        }
      }
    };
    find(w);
    // Each tab in sight shows its picture a few pixels from its label.
    auto tabs = [&](wxBookCtrlBase* book, const std::string& where) {
      std::string found;
      for (const uitest::tsTabGap& tab : uitest::TabPictureGaps(book))
        if (tab.gap < 2 || tab.gap > 8)
          found += where + ": the tab \"" + book->GetPageText(tab.page).utf8_string() + "\" shows its picture " +
                   std::to_string(tab.gap) + " px from its label\n";
      return found;
    };
    for (size_t n = 0; n < books.size(); ++n) {
      const int first = books[n]->GetSelection();
      faults += tabs(books[n], name);
      for (size_t i = 0; i < books[n]->GetPageCount(); ++i) {
        if (static_cast<int>(i) == first) continue;
        books[n]->SetSelection(i);
        Settle();
        const std::string page = name + "-" + std::to_string(n) + "-" + std::to_string(i);
        faults += Inside(w, page);
        faults += tabs(books[n], page);
        uitest::Screenshot(w, (Tag(page) + ".png").c_str(), 300);
      }
      if (first >= 0) books[n]->SetSelection(first);
    }
    return faults;
  }
  // The window open() shows, looked at and closed: a modal dialog (the
  // answers before it given first: a question to get past), else a window
  // it showed without a modal loop.
  std::string Open(const std::function<void()>& open, const std::string& name,
                   std::vector<std::function<void(wxDialog*)>> before = {}) {
    std::set<wxWindow*> earlier(wxTopLevelWindows.begin(), wxTopLevelWindows.end());
    std::string faults;
    bool seen = false;
    tApp()->SetNoUserInteraction(false);
    {
      before.push_back([&](wxDialog* d) {
        seen = true;
        if (g_noWindowManager.empty()) uitest::PumpUntil([&] { return d->IsActive(); }, 5000);
        faults += Look(d, name);
        if (lookAlso) faults += lookAlso(d, name);
        d->EndModal(wxID_CANCEL);
      });
      uitest::ModalAnswers answers(before);
      open();
    }
    tApp()->SetNoUserInteraction(true);
    Settle();
    if (seen) return faults;
    wxTopLevelWindow* shown = Shown(earlier);
    if (!shown) return name + ": no window came up\n";
    if (g_noWindowManager.empty()) uitest::PumpUntil([&] { return shown->IsActive(); }, 5000);
    // A floating HTML window (the word counts) is looked at with its page
    // in it and the window fitted to it, which the view loads after it
    // shows.
    if (tcPopup* popup = dynamic_cast<tcPopup*>(shown); popup && popup->GetView() && popup->GetView()->CanRunScripts()) {
      const bool loaded = uitest::PumpUntil(
          [&] {
            return popup->GetView()->RunScriptWithResult(
                       L"document.body && document.body.innerText.trim().length > 0 ? '1' : ''") == L"1";
          },
          10000);
      if (!loaded) faults += name + ": its page showed nothing within 10 s\n";
      Settle();
    }
    faults += Look(shown, name);
    shown->Close(true);
    Settle();
    return faults;
  }
  std::string OpenMenu(int id, const std::string& name) { return Open([&] { Menu(id); }, name); }
  // The lists of the window, on every page of its books, whose rows run on
  // below their foot with no scroll bar in sight: GTK draws it only while
  // the pointer moves over the list, and the list reads as ending there.
  std::string ListsWithoutBars(wxWindow* d, const std::string& name) {
    std::string found;
    std::set<wxWindow*> told;
    std::function<void(wxWindow*)> lists = [&](wxWindow* p) {
      for (wxWindow* c : p->GetChildren()) {
        if (!c->IsShownOnScreen() || c->IsTopLevel()) continue;
        bool runsOn = false;
        std::string heading;
        if (auto* list = dynamic_cast<wxListCtrl*>(c)) {
          runsOn = list->GetItemCount() > list->GetCountPerPage() + 1;
          wxListItem item;
          item.SetMask(wxLIST_MASK_TEXT);
          if (list->GetColumnCount() > 0 && list->GetColumn(0, item)) heading = " \"" + item.GetText().utf8_string() + "\"";
        }
        else if (auto* box = dynamic_cast<wxListBox*>(c))
          runsOn = static_cast<int>(box->GetCount()) * box->GetCharHeight() > box->GetClientSize().y;
        if (runsOn && !tScrollBarsInSight(c) && told.insert(c).second)
          found += name + ": " + uitest::Describe(c) + heading + " runs on below its foot without a scroll bar in sight\n";
        lists(c);
      }
    };
    std::vector<wxBookCtrlBase*> books;
    std::function<void(wxWindow*)> find = [&](wxWindow* p) {
      for (wxWindow* c : p->GetChildren()) {
        if (auto* book = dynamic_cast<wxBookCtrlBase*>(c)) books.push_back(book);
        find(c);
      }
    };
    find(d);
    if (books.empty()) lists(d);
    for (wxBookCtrlBase* book : books) {
      const int first = book->GetSelection();
      for (size_t i = 0; i < book->GetPageCount(); ++i) {
        book->SetSelection(i);
        Settle();
        lists(d);
      }
      if (first >= 0) book->SetSelection(first);
    }
    return found;
  }
  // The window of the command of that name (index: the format's place in a
  // command block's), run through the registry as a script or the stress
  // tester names it, looked at and closed.
  std::string ByName(const std::string& name, int index, const std::string& shot,
                     std::vector<std::function<void(wxDialog*)>> before = {}) {
    const tsCommand* command = tCommands().Find(name);
    if (!command) return name + ": no such command\n";
    return Open([&] { tCommands().Run(command->id + index, true); }, shot, std::move(before));
  }
  // The window shown that was not there before, once it is up (at most
  // five seconds), or null.
  wxTopLevelWindow* Shown(const std::set<wxWindow*>& earlier) {
    wxTopLevelWindow* shown = nullptr;
    uitest::PumpUntil([&] {
      for (wxWindow* w : wxTopLevelWindows)
        if (!earlier.count(w) && w->IsShown()) shown = dynamic_cast<wxTopLevelWindow*>(w);
      return shown != nullptr;
    }, 5000);
    return shown;
  }
  // The pop-up menu open() shows, as the display shows it: a picture of
  // the screen while it is up, then Escape closes it (a menu of wxWidgets'
  // that runs a loop of its own, and the toolkit's menu of a text field
  // alike). A menu that comes up changes what the screen shows.
  std::string PopUp(const std::function<void()>& open, const std::string& name) {
    const wxSize screen = wxGetDisplaySize();
    std::vector<unsigned char> shown;
    const int before = ShownPopups();
    int ticks = 0, shotAt = 0, during = before, cut = 0;
    wxTimer timer;
    timer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
      ++ticks;
      if (!shotAt && ticks >= 3) {
        testsupport::CaptureScreen(0, 0, screen.x, screen.y, shown);
        during = ShownPopups(&cut);
        shotAt = ticks;
      }
      // Escape once the picture is taken, and again should the menu have
      // missed it.
      if (shotAt && (ticks - shotAt) % 8 == 0) {
        wxUIActionSimulator sim;
        sim.Char(WXK_ESCAPE);
      }
    });
    timer.Start(200);
    open();
    uitest::PumpUntil([&] { return shotAt && ticks > shotAt; }, 10000);
    timer.Stop();
    Settle();
    if (shown.empty()) return name + ": the screen was not taken while the menu was up\n";
    SaveScreen(shown, name);
    if (during <= before) return name + ": no menu came up\n";
    return cut > 0 ? name + ": the menu is " + std::to_string(cut) + " pixels taller than its window (it scrolls)\n" : "";
  }
  // A picture of the whole screen (its pixels as CaptureScreen reads them).
  void SaveScreen(const std::vector<unsigned char>& pixels, const std::string& name) {
    const wxSize screen = wxGetDisplaySize();
    wxImage shot(screen.x, screen.y, false);
    std::copy(pixels.begin(), pixels.end(), shot.GetData());
    const wxString folder = wxString(NOMYRA_BINARY_DIR) + "/screenshots";
    wxFileName::Mkdir(folder, 0777, wxPATH_MKDIR_FULL);
    shot.SaveFile(folder + "/" + Tag(name) + ".png", wxBITMAP_TYPE_PNG);
  }
  // The toolkit's pop-up windows in sight (a menu is one, in a window of
  // its own); cut, when given, becomes the most that the content of one is
  // taller than the window (GTK scrolls a menu taller than the screen).
  static int ShownPopups(int* cut = nullptr) {
    struct tsList {
      void* data;
      tsList *next, *prev;
    };
    using tToplevels = tsList* (*)();
    using tAsk = int (*)(void*);
    using tFree = void (*)(tsList*);
    static const auto toplevels = reinterpret_cast<tToplevels>(dlsym(RTLD_DEFAULT, "gtk_window_list_toplevels"));
    static const auto mapped = reinterpret_cast<tAsk>(dlsym(RTLD_DEFAULT, "gtk_widget_get_mapped"));
    static const auto kind = reinterpret_cast<tAsk>(dlsym(RTLD_DEFAULT, "gtk_window_get_window_type"));
    static const auto release = reinterpret_cast<tFree>(dlsym(RTLD_DEFAULT, "g_list_free"));
    using tChild = void* (*)(void*);
    using tHeights = void (*)(void*, int*, int*);
    static const auto child = reinterpret_cast<tChild>(dlsym(RTLD_DEFAULT, "gtk_bin_get_child"));
    static const auto wanted = reinterpret_cast<tHeights>(dlsym(RTLD_DEFAULT, "gtk_widget_get_preferred_height"));
    static const auto height = reinterpret_cast<tAsk>(dlsym(RTLD_DEFAULT, "gtk_widget_get_allocated_height"));
    if (!toplevels || !mapped || !kind || !release) return 0;
    tsList* all = toplevels();
    int shown = 0;
    const int popup = 1;  // GTK_WINDOW_POPUP
    for (tsList* l = all; l; l = l->next) {
      if (kind(l->data) != popup || !mapped(l->data)) continue;
      ++shown;
      void* content = child ? child(l->data) : nullptr;
      if (!cut || !content || !wanted || !height) continue;
      int least = 0, natural = 0;
      wanted(content, &least, &natural);
      *cut = std::max(*cut, natural - height(l->data));
    }
    release(all);
    return shown;
  }
  // The items of a menu and its submenus: "path > label" and whether the
  // item is enabled, for their texts and states.
  static void MenuItems(wxMenu* menu, const std::string& path, std::vector<std::pair<std::string, bool>>& out) {
    for (wxMenuItem* item : menu->GetMenuItems()) {
      if (item->IsSeparator()) continue;
      const std::string here = path + " > " + item->GetItemLabelText().utf8_string();
      out.push_back({here, item->IsEnabled()});
      if (item->GetSubMenu()) MenuItems(item->GetSubMenu(), here, out);
    }
  }
  // The entry tree's menu of the row, as its items read, and a picture
  // of it popped up beside the row.
  std::string TreeRowMenu(const wxTreeItemId& row, const std::string& name,
                          std::vector<std::pair<std::string, bool>>& items) {
    CLemmaTree* tree = tShownEntryTree(Window());
    if (!tree || !row.IsOk()) return name + ": no tree row\n";
    tree->RowMenu().SetChooser([&](wxMenu* menu) {
      MenuItems(menu, name, items);
      return 0;
    });
    tree->RowMenu().Show(row, wxPoint(10, 10));
    tree->RowMenu().SetChooser(nullptr);
    std::string faults;
    if (items.empty()) faults += name + ": the menu has no items\n";
    for (const auto& i : items)
      if (LooksUnfinished(wxString::FromUTF8(i.first.substr(i.first.rfind(" > ") + 3))))
        faults += name + ": an item reads \"" + i.first + "\"\n";
    wxRect r;
    tree->GetBoundingRect(row, r, true);
    return faults + PopUp([&] { tree->RowMenu().Show(row, wxPoint(r.x + 10, r.GetBottom())); }, name);
  }
  // The experimental importer closed, the main window it laid out beside
  // itself (on a screen with room for it) back as the user has it.
  void CloseXpressive() {
    Done_Xpressive();
    Settle();
    TheUsersMainWindow();
    Settle();
  }
  // The termbase of several languages open, its first row chosen.
  void OpenThePlantTermbase() {
    OpenFile(Write("plant.tbx", TermbaseTBX()));
    ASSERT_NE(Window(), nullptr);
    ClickRow(0);
  }
  bool small = false;
  bool pages = true;
  // Looked at too in each modal dialog, after the checks of every window.
  std::function<std::string(wxDialog*, const std::string&)> lookAlso;
};

// A button of the dialog pressed: the one of the id, else the one that
// reads the label.
void PressButton(wxDialog* d, int id, const wxString& label = wxString()) {
  wxWindow* button = label.empty() ? d->FindWindow(id) : wxWindow::FindWindowByLabel(label, d);
  ASSERT_NE(button, nullptr) << "no button " << (label.empty() ? std::to_string(id) : label.utf8_string());
  wxCommandEvent e(wxEVT_BUTTON, button->GetId());
  e.SetEventObject(button);
  button->GetEventHandler()->ProcessEvent(e);
}
// Yes pressed on a question box.
void PressYes(wxDialog* d) { PressButton(d, wxID_YES); }

TEST_F(WindowTourTest, TheWindowsOfATermbase) {
  std::string faults;
  // The start page once its view has loaded it (on a small screen the
  // picture showed the page empty, taken before).
  if (CStartPage* start = frame->SectionWindows().GetStartPage(); start && start->GetView() &&
                                                                  start->GetView()->CanRunScripts()) {
    if (!uitest::PumpUntil(
            [&] {
              return start->GetView()->RunScriptWithResult(
                         L"document.body && document.body.innerText.trim().length > 0 ? '1' : ''") == L"1";
            },
            10000))
      faults += "start-page: its page showed nothing within 10 s\n";
  }
  faults += Look(frame, "start-page");
  faults += OpenMenu(frameid::kFileNew, "new-termbase");
  OpenFile(Write("plant.tbx", TermbaseTBX()));
  ASSERT_NE(Window(), nullptr);
  faults += Look(frame, "main-window");
  // The windows of the menus, in the order of a day's work; the compare
  // dialog compares with the sample.
  services->files->answerWith = [this](const std::wstring&, const std::wstring&) { return sample; };
  const std::pair<int, const char*> windows[] = {
      {frameid::kIOExport + IOIndex(L"html"), "export-html"},
      {frameid::kIOExport + IOIndex(L"TBXImporter"), "export-tbx"},
      {frameid::kIOExport + IOIndex(L"online"), "publish"},
      {frameid::kDatabaseProperties, "document-properties"},
      {frameid::kPreferences, "preferences"},
      {frameid::kDatabaseUserStatistics, "user-statistics"},
      {frameid::kDatabaseUserManagement, "users"},
      {frameid::kFormatStyles, "styles"},
      {frameid::kDatabaseCustomiseDTD, "structure-question"},
      {frameid::kDatabaseSorting, "sorting"},
      {frameid::kFileCompare, "compare"},
      {frameid::kEditFind, "find"},
      {frameid::kEditReplace, "find-replace"},
      {frameid::kAbout, "about"},
      {frameid::kToolsWordCount, "word-count"},
      {frameid::kFileMultiDocument, "multi-document"},
      {frameid::kToolsCharacter, "character"},
      {frameid::kToolsAdministration, "administration"},
  };
  {
    // The interface's catalogs where the program finds them, which the
    // preferences list (without them its choice of language showed none).
    tcScopedCatalogs catalogs(tSourceAppDataFolder() + L"Languages/", m_dir.wpath() + L"/");
    for (const auto& w : windows) faults += OpenMenu(w.first, w.second);
  }
  // The form of an entry script typed in, as the entry list's menu runs it
  // on the selected entry.
  ClickRow(0);
  faults += Open(
      [&] { Window()->GetSectionInterface()->ICallMethod("ApplyActionToEntries", {L"LuaEntryStr", L"selected"}); },
      "entry-script");
  // The forms behind buttons of those windows: a new user of the users
  // window, the style sets of the styles window, the corpus's texts of the
  // F6 page; and the editor of the interface's texts.
  services->messages->formAnswer = [this](std::vector<tcTextInputField>& fields, const std::wstring& note,
                                          const std::wstring& title, const std::wstring& image) {
    return tGetTextInputFromUser(frame, fields, note.c_str(), title.c_str(), wxString(image));
  };
  faults += Open([&] { Menu(frameid::kDatabaseUserManagement); }, "new-user",
                 {[](wxDialog* d) {
                   PressButton(d, wxID_ANY, "Add");
                   if (d->IsModal()) d->EndModal(wxID_CANCEL);
                 }});
  services->messages->formAnswer = nullptr;
  faults += Open([&] { Menu(frameid::kFormatStyles); }, "style-sets", {[](wxDialog* d) {
                   PressButton(d, wxID_ANY, wxString(tLoc("STYLESETS_EDIT")));
                   if (d->IsModal()) d->EndModal(wxID_CANCEL);
                 }});
  if (CDlgCorpSearch* corpus = tShownCorpusPage(Window()))
    faults += Open([&] { corpus->DoConfigure(); }, "corpus-texts");
  else
    faults += "no corpus page\n";
  {
    // A catalog of the interface begun anew, over the shipped English one.
    tcScopedCatalogs catalogs(tSourceAppDataFolder() + L"Languages/", m_dir.wpath() + L"/");
    faults += Open([&] { frame->ToolWindows().OpenLocalisationEditor(true); }, "interface-texts");
  }
  // The structure question answered Yes: the structure editor itself.
  faults += Open([&] { Menu(frameid::kDatabaseCustomiseDTD); }, "structure-editor", {PressYes});
  {
    // The document server's settings, as Tools > Start zvServer shows them.
    tcProperties* before = tPreferenceStore();
    tcProperties store;
    tSetPreferenceStore(&store);
    tDeclareServerSettings();
    faults += Open(
        [&] {
          CDlgProperties dialog(frame, &store, wxString(L"Server settings"), L"/Server");
          dialog.ShowModal();
        },
        "server-settings");
    tSetPreferenceStore(before);
  }
  {
    // The log-on of a shared document.
    wxString user = "anna", password;
    faults += Open([&] { GetUserNameAndPassword(frame, user, password, L"Log on"); }, "log-on");
  }
  // The statistics in the preview.
  pages = false;
  Menu(frameid::kDatabaseFullStatistics);
  faults += Look(frame, "statistics");
  // Its tables fit the preview's width: no figure lies out of sight to the
  // right (on a 1024 px screen the links of a row wrap).
  if (CHtmlProvider* preview = tShownPreview(Window()); preview && preview->CanRunScripts()) {
    const std::wstring beyond = PageBeyondThePreview(preview);
    if (beyond.empty())
      faults += "statistics: the preview shows no table\n";
    else if (std::stoi(beyond) > 0)
      faults += "statistics: the page is " + tToUTF8(beyond) + " px wider than the preview\n";
    // Nor does it fit by cutting a link's word into pieces a line each
    // where the preview has room for them whole (on a 1024 px screen
    // "Filter" read "Fi", "lt", "er"; an 800 px one has not the room).
    const std::wstring cut = preview->RunScriptWithResult(
        L"document.documentElement.clientWidth < 360 ? '' : "
        L"Array.from(document.querySelectorAll('td a')).filter(a => a.getClientRects().length > 1)"
        L".slice(0, 3).map(a => a.textContent).join(', ')");
    if (!cut.empty()) faults += "statistics: links broken across lines: " + tToUTF8(cut) + "\n";
  }
  Menu(frameid::kDatabaseErrorCheck);
  faults += Look(frame, "error-check");
  pages = true;
  // The CSV import of a small file, with its columns, and the TBX import's
  // options (each after the question whether to merge).
  const std::wstring csv = Write("terms.csv", "English;German\nvalve;Ventil\npump;Pumpe\n");
  services->files->answerWith = [csv](const std::wstring&, const std::wstring&) { return csv; };
  services->messages->answer = wxYES;
  faults += OpenMenu(frameid::kIOImport + IOIndex(L"csv"), "import-csv");
  const std::wstring tbx = tFromUTF8(NOMYRA_TESTDATA_DIR "/import/termbase.tbx");
  services->files->answerWith = [tbx](const std::wstring&, const std::wstring&) { return tbx; };
  faults += OpenMenu(frameid::kIOImport + IOIndex(L"TBXImporter"), "import-tbx");
  services->files->answerWith = nullptr;
  EXPECT_EQ(faults, "");
  EXPECT_TRUE(log.boxes.empty()) << Told();
}

// The windows a translator opens on a termbase of a hundred languages a
// concept, its largest concept chosen: the main window with its entry pane
// and preview, the search page with its hits, the preferences, the
// structure editor and the compare window (with a copy of it: every
// concept the same), every
// control whole and apart and every text finished.
TEST_F(WindowTourTest, TheWindowsOfATermbaseOfAHundredLanguages) {
  std::string faults;
  const std::wstring path = WriteManyLanguageTermbase("code-lists.tbx", 400);
  OpenFile(path);
  ASSERT_NE(Window(), nullptr);
  const auto [largest, most] = LargestConceptRow();
  ASSERT_GE(most, 60) << "no concept of many languages";
  ClickRow(largest);
  faults += Look(frame, "languages-main-window");
  // Every list of these windows whose rows run on below its foot (hundreds
  // of entries, element types and fields here) shows the bar that tells so.
  faults += ListsWithoutBars(frame, "languages-main-window");
  lookAlso = [this](wxDialog* d, const std::string& name) { return ListsWithoutBars(d, name); };
  CSearch* search = ShowSearchPage();
  ASSERT_NE(search, nullptr);
  const wxString term = wxString(Window()->Entries().ShownText(largest, 0)).BeforeFirst(' ');
  SearchFor(search, term);
  if (!uitest::PumpUntil([&] { return Window()->Search().LastResults().m_nEntriesFound > 0; }, 10000))
    faults += "languages-search: no hits for \"" + term.utf8_string() + "\"\n";
  faults += Look(frame, "languages-search");
  faults += ListsWithoutBars(frame, "languages-search");
  {
    tcScopedCatalogs catalogs(tSourceAppDataFolder() + L"Languages/", m_dir.wpath() + L"/");
    faults += OpenMenu(frameid::kPreferences, "languages-preferences");
  }
  faults += Open([&] { Menu(frameid::kDatabaseCustomiseDTD); }, "languages-structure-editor", {PressYes});
  lookAlso = nullptr;
  // Compared with a copy of it in the program's own format, the one the
  // compare window reads.
  const std::wstring copy = m_dir.wpath() + L"/code-lists-copy.nomyra";
  {
    tcDocument* doc = tApp()->GetCurrentDoc();
    ASSERT_NE(doc, nullptr);
    tcHalvorFile io;
    io.AttachDoc(doc);
    EXPECT_EQ(io.SaveAs(copy), 0);
    io.DetachDoc();
  }
  services->files->answerWith = [copy](const std::wstring&, const std::wstring&) { return copy; };
  faults += OpenMenu(frameid::kFileCompare, "languages-compare");
  // The compare window stays open beside the main one: its lists are looked
  // at while it is.
  Menu(frameid::kFileCompare);
  if (wxWindow* compare = frame->ExportImport().GetCompareDialog()) {
    uitest::PumpUntil([&] { return compare->IsShownOnScreen(); }, 5000);
    Settle();
    faults += ListsWithoutBars(compare, "languages-compare");
    compare->Close();
    Settle();
  } else {
    faults += "languages-compare: no window came up the second time\n";
  }
  services->files->answerWith = nullptr;
  EXPECT_EQ(faults, "");
  EXPECT_TRUE(log.boxes.empty()) << Told();
}

// The dialogs of the menus that the tour above leaves: the log-ons of a
// database and of a server, the options of the other exports and the
// installed extensions, on the termbase of many languages.
TEST_F(WindowTourTest, TheOtherDialogsOfTheMenus) {
  std::string faults;
  OpenFile(Write("plant.tbx", TermbaseTBX()));
  ASSERT_NE(Window(), nullptr);
  // The forms of the log-ons, as the program shows them.
  services->messages->formAnswer = [this](std::vector<tcTextInputField>& fields, const std::wstring& note,
                                          const std::wstring& title, const std::wstring& image) {
    return tGetTextInputFromUser(frame, fields, note.c_str(), title.c_str(), wxString(image));
  };
  const std::pair<int, const char*> logons[] = {
      {frameid::kIOOpen + IOIndex(L"odbc"), "database-log-on"},
      {frameid::kIOOpen + IOIndex(L"cached"), "cached-database-log-on"},
      {frameid::kIOOpen + IOIndex(L"zvclient"), "server-log-on"},
  };
  for (const auto& w : logons) faults += OpenMenu(w.first, w.second);
  services->messages->formAnswer = nullptr;
  // The exports' options, each to a file of the test's folder.
  const std::wstring out = m_dir.wpath() + L"/out";
  services->files->answerWith = [out](const std::wstring&, const std::wstring&) { return out; };
  const std::pair<int, const char*> exports[] = {
      {frameid::kIOExport + IOIndex(L"exportcsv"), "export-csv"},
      {frameid::kIOExport + IOIndex(L"xml"), "export-xml"},
      {frameid::kIOExport + IOIndex(L"rtf"), "export-rtf"},
      {frameid::kIOExport + IOIndex(L"text"), "export-text"},
  };
  for (const auto& w : exports) faults += OpenMenu(w.first, w.second);
  services->files->answerWith = nullptr;
  faults += OpenMenu(frameid::kToolsShowExtensions, "extensions");
  EXPECT_EQ(faults, "");
  EXPECT_TRUE(log.boxes.empty()) << Told();
}

// The windows of the Tools menu that stay open beside the main window: the
// word processor's lookup window, the duplicate finder with a column for
// each of the termbase's languages, and the wait of a lock that users
// still logged on hold.
TEST_F(WindowTourTest, TheToolWindowsOfATermbase) {
  std::string faults;
  pages = false;
  OpenFile(Write("plant.tbx", TermbaseTBX()));
  ASSERT_NE(Window(), nullptr);
  // The lookup window, once it is up (a small frame of its own, its drag
  // handle, comes with it); the command closes it again.
  Menu(frameid::kToolsWordIntegration);
  CDlgWord* lookup = nullptr;
  uitest::PumpUntil([&] {
    for (wxWindow* w : wxTopLevelWindows)
      if (CDlgWord* word = dynamic_cast<CDlgWord*>(w); word && word->IsShown()) lookup = word;
    return lookup != nullptr;
  }, 5000);
  if (lookup) {
    // It stands in a corner of the screen, beside the word processor, not
    // over the main window.
    faults += Look(lookup, "word-lookup", true);
  } else
    faults += "word-lookup: no window came up\n";
  Menu(frameid::kToolsWordIntegration);
  Settle();
  faults += Open([] { tRunToolPluginByName(L"Terminology Duplicate Finder [beta]"); }, "duplicate-finder");
  faults += OpenMenu(frameid::kToolsRAYTHelp, "replace-as-you-type-help");
  {
    tcDocLockDialogWindow wait(tsForceLogoff{});
    wait.SetNames({L"anna", L"bob (translator, logged on at 08:12)"});
    faults += Look(wait.GetDialog(), "lock-wait");
  }
  EXPECT_EQ(faults, "");
  EXPECT_TRUE(log.boxes.empty()) << Told();
}

// A termbase in English, Arabic, Hebrew, Chinese and Japanese.
std::string ScriptsTBX() {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<martif type=\"TBX\" xml:lang=\"en\"><martifHeader><fileDesc><titleStmt><title>Scripts</title>"
         "</titleStmt></fileDesc></martifHeader><text><body>\n"
         "<termEntry id=\"c1\"><descrip type=\"subjectField\">computing</descrip>"
         "<langSet xml:lang=\"en\"><tig><term>framework</term></tig></langSet>"
         "<langSet xml:lang=\"ar\"><descrip type=\"definition\">\xD9\x85\xD9\x86\xD8\xB5\xD8\xA9 "
         "\xD8\xA8\xD8\xB1\xD9\x85\xD8\xAC\xD9\x8A\xD8\xA9</descrip><tig><term>\xD8\xA5\xD8\xB7\xD8\xA7\xD8\xB1 "
         ".NET 4.0</term></tig></langSet>"
         "<langSet xml:lang=\"he\"><tig><term>\xD7\x9E\xD7\xA1\xD7\x92\xD7\xA8\xD7\xAA</term></tig></langSet>"
         "<langSet xml:lang=\"zh\"><tig><term>\xE6\xA1\x86\xE6\x9E\xB6</term></tig></langSet>"
         "<langSet xml:lang=\"ja\"><tig><term>\xE3\x83\x95\xE3\x83\xAC\xE3\x83\xBC\xE3\x83\xA0\xE3\x83\xAF"
         "\xE3\x83\xBC\xE3\x82\xAF</term></tig></langSet></termEntry>\n"
         "<termEntry id=\"c2\"><langSet xml:lang=\"en\"><tig><term>valve</term></tig></langSet>"
         "<langSet xml:lang=\"ar\"><tig><term>\xD8\xB5\xD9\x85\xD8\xA7\xD9\x85</term></tig></langSet>"
         "<langSet xml:lang=\"he\"><tig><term>\xD7\xA9\xD7\xA1\xD7\x95\xD7\x9D</term></tig></langSet>"
         "<langSet xml:lang=\"zh\"><tig><term>\xE9\x98\x80</term></tig></langSet>"
         "<langSet xml:lang=\"ja\"><tig><term>\xE5\xBC\x81</term></tig></langSet></termEntry>\n"
         "</body></text></martif>\n";
}

TEST_F(WindowTourTest, OtherDocumentsAndAnError) {
  std::string faults;
  pages = false;
  OpenFile(Write("scripts.tbx", ScriptsTBX()));
  ASSERT_NE(Window(), nullptr);
  ClickRow(0);
  faults += Look(frame, "scripts-termbase");
  Window()->DispatchLink(L"plov://STATS_LUA/", false);
  faults += Look(frame, "lua-page");
  ASSERT_TRUE(frame->Documents().TryCloseCurrentDocument());
  for (const char* file :
       {"import/memory.tmx", "import/sample.xlf", "interchange/two-langsets.tbx", "import/cedict_excerpt.u8"}) {
    OpenFile(tFromUTF8(std::string(NOMYRA_TESTDATA_DIR) + "/" + file));
    if (!Window()) {
      faults += std::string(file) + ": no window\n";
      continue;
    }
    if (List() && List()->GetItemCount() > 0) ClickRow(0);
    std::string name = file;
    std::replace(name.begin(), name.end(), '/', '-');
    faults += Look(frame, name);
    if (!frame->Documents().TryCloseCurrentDocument()) faults += std::string(file) + ": did not close\n";
  }
  // A file that does not parse: what the user is told.
  OpenFile(Write("broken.tbx", "<?xml version=\"1.0\"?>\n<martif type=\"TBX\"><text><body><termEntry id=\"c1\">"
                               "<langSet xml:lang=\"en\"><tig><term>valve</tig></langSet>"));
  const std::string told = Told();
  {
    tcMessageBox box(tFromUTF8(told.empty() ? std::string("(nothing)") : told), L"Error", wxICON_ERROR | wxOK, frame);
    box.Show();
    faults += Look(&box, "broken-file-message");
    box.Hide();
  }
  EXPECT_EQ(faults, "");
  EXPECT_NE(told.find("line 2"), std::string::npos) << told;
}


// The dialogs behind the buttons, links and keys of the windows above, each
// with what a user has in it: names at length, and scripts other than the
// Latin one.
TEST_F(WindowTourTest, TheDialogsBehindTheButtons) {
  std::string faults;
  OpenFile(sample);
  ASSERT_NE(Window(), nullptr);
  ClickRow(0);
  tcDocument* doc = tApp()->GetCurrentDoc();
  ASSERT_NE(doc, nullptr);
  faults += Open([] { tShowHelpTopic(L"import-csv"); }, "help");
  // Database > Sorting: Change on the first language, among methods named
  // at length, and Add.
  for (int i = 0; g_pSortRegistry && i < g_pSortRegistry->GetNumSortPlugins(); ++i) {
    tcSortMethod* method = new tcSortMethod;
    method->Init(g_pSortRegistry->GetSortPlugin(i).guid);
    method->SetName(L"Dictionary order of the printed edition, " + g_pSortRegistry->GetSortPlugin(i).sName);
    doc->AddSortMethod(method);
  }
  faults += Open([&] { Menu(frameid::kDatabaseSorting); }, "sort-method-chooser", {[](wxDialog* d) {
                   wxListCtrl* languages = nullptr;
                   std::function<void(wxWindow*)> first = [&](wxWindow* p) {
                     for (wxWindow* c : p->GetChildren())
                       if (!languages) {
                         languages = dynamic_cast<wxListCtrl*>(c);
                         if (!languages) first(c);
                       }
                   };
                   first(d);
                   if (languages && languages->GetItemCount() > 0)
                     languages->SetItemState(0, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
                   PressButton(d, wxID_ANY, wxString(tLoc("SORT_SELECT")));
                   if (d->IsModal()) d->EndModal(wxID_CANCEL);
                 }});
  faults += Open([&] { Menu(frameid::kDatabaseSorting); }, "sort-plugin-chooser", {[](wxDialog* d) {
                   PressButton(d, wxID_ANY, wxString(tLoc("SORTMETHOD_ADD")));
                   if (d->IsModal()) d->EndModal(wxID_CANCEL);
                 }});
  // Value lists and a numbered field, named as a terminologist would.
  tcDTD* dtd = doc->GetDTD();
  for (const wchar_t* name : {L"Grammatical gender (noun classes of the Bantu languages)", L"Register",
                              L"\u6587\u4f53 (Japanese register)"})
    ASSERT_NE(dtd->AddAttrList(name), nullptr);
  faults += Open(
      [&] {
        CDlgSelectList chooser(doc, frame);
        chooser.ShowModal();
      },
      "list-chooser");
  tcElement* entry = dtd->GetElementByID(4);
  ASSERT_NE(entry, nullptr);
  tcAttribute* number = entry->AddAttribute(L"Sense number as printed in the paper edition", 1);
  tcStyles* set = doc->GetStyleSet(0);
  ASSERT_NE(set, nullptr);
  if (tcStyleAttribute* style = static_cast<tcStyleAttribute*>(tGetRowStyle(set, {entry, number}))) {
    tNumberingAddLevel(style->aAutoNumber, AUTONUMBER_NUMBERS);
    tNumberingAddLevel(style->aAutoNumber, AUTONUMBER_ALPHABETL);
  }
  faults += Open(
      [&] {
        CDlgNumberingStyle numbering(doc, frame, entry, number, set);
        numbering.ShowModal();
      },
      "numbering-style");
  // The F12 box of a field, a text of several lines and scripts in it.
  {
    CDlgOverlay* overlay = tOverlay();
    overlay->SetTextValue(L"valve%nVentil (n.)%n\u0635\u0645\u0627\u0645%n\u9600 (\u30d0\u30eb\u30d6)", true);
    overlay->Show();
    faults += Look(overlay, "f12-box");
    tCloseOverlay();
    Settle();
  }
  {
    // An upload of three files under way.
    tcWorkQueue queue;
    tcOnlineUploadMonitor monitor(&queue, 3, L"URL=https://dictionary.example.org/r.php TablePrefix=zv_");
    CDlgQueueProgress* progress = new CDlgQueueProgress(&monitor);
    const wxSize asked = progress->GetSize();
    progress->Show();
    // Looked at once the toolkit shows it at its size: a few rounds of the
    // event loop after Show, on a loaded machine, it was measured at the
    // toolkit's first allocation of it (2x1 once).
    using tMapped = int (*)(void*);
    static const auto mapped = reinterpret_cast<tMapped>(dlsym(RTLD_DEFAULT, "gtk_widget_get_mapped"));
    ASSERT_NE(mapped, nullptr);
    if (uitest::PumpUntil([&] { return mapped(progress->GetHandle()) && progress->GetSize() == asked; }, 10000))
      faults += Look(progress, "upload-progress");
    else
      faults += "upload-progress: not shown at its " + std::to_string(asked.x) + "x" + std::to_string(asked.y) +
                " within 10 s: " + (mapped(progress->GetHandle()) ? "shown" : "not shown") + " at " +
                std::to_string(progress->GetSize().x) + "x" + std::to_string(progress->GetSize().y) + "\n";
    progress->Destroy();
    Settle();
  }
  {
    // The experimental importer and the editors of its rules, laid out
    // over the screen from its corner (by design not over the main
    // window's middle).
    std::set<wxWindow*> earlier(wxTopLevelWindows.begin(), wxTopLevelWindows.end());
    Settle();
    const wxRect main = frame->GetScreenRect();
    Init_Xpressive(frame, [] { return tApp()->GetCurrentDoc(); });
    Settle();
    // The main window stands beside the importer where that leaves it room
    // to work in (1280x1024), else it keeps its place and size (800x600).
    const auto text = [](const wxRect& r) {
      return std::to_string(r.x) + "," + std::to_string(r.y) + " " + std::to_string(r.width) + "x" +
             std::to_string(r.height);
    };
    const tcXpressiveImporter* importer = tFindXpressiveImporter();
    const std::optional<wxRect> place =
        importer ? tXpressiveMainWindowPlace(wxDisplay(0u).GetClientArea(), importer->GetSize(), frame->GetMinSize())
                 : std::nullopt;
    const wxRect expected = place ? *place : main;
    if (frame->GetScreenRect() != expected)
      faults += "xpressive: the main window went from " + text(main) + " to " + text(frame->GetScreenRect()) +
                ", not to " + text(expected) + "\n";
    if (!small && !place) faults += "xpressive: the main window was not laid out beside the importer\n";
    int n = 0;
    for (wxWindow* w : wxTopLevelWindows)
      if (!earlier.count(w) && w->IsShown()) faults += Look(w, "xpressive-" + std::to_string(n++), true);
    if (n == 0) faults += "xpressive: no window came up\n";
    // None of them, its title bar neither, stands on another's controls.
    std::vector<wxWindow*> shown;
    for (wxWindow* w : wxTopLevelWindows)
      if (!earlier.count(w) && w->IsShown()) shown.push_back(w);
    for (wxWindow* under : shown)
      for (wxWindow* over : shown)
        if (over != under && wxRect(under->ClientToScreen(wxPoint(0, 0)), under->GetClientSize())
                                 .Intersects(uitest::ShownScreenRect(over)))
          faults += "xpressive: " + uitest::Describe(over) + " stands on " + uitest::Describe(under) + "\n";
    // The screen as the user sees it, the main window behind.
    std::vector<unsigned char> pixels;
    if (testsupport::CaptureScreen(0, 0, wxGetDisplaySize().x, wxGetDisplaySize().y, pixels))
      SaveScreen(pixels, "xpressive-screen");
    CloseXpressive();
  }
  // The cross-references of a dictionary's first entry, its headwords in
  // Chinese, edited as its tree's menu does.
  doc->ClearDirty();
  ASSERT_TRUE(frame->Documents().TryCloseCurrentDocument());
  OpenFile(tFromUTF8(std::string(NOMYRA_TESTDATA_DIR) + "/import/cedict_excerpt.u8"));
  ASSERT_NE(Window(), nullptr);
  doc = tApp()->GetCurrentDoc();
  ASSERT_NE(doc, nullptr);
  ASSERT_NE(doc->GetSection(0), nullptr);
  ASSERT_GT(doc->GetSection(0)->GetNumEntries(), 0);
  tcEntry* first = doc->GetSection(0)->GetEntry(0);
  tcElement* see = nullptr;
  for (int i = 0; i < doc->GetDTD()->GetNumElements() && !see; ++i)
    if (doc->GetDTD()->GetElement(i)->GetClassType() == NODE_REFERENCES) see = doc->GetDTD()->GetElement(i);
  tcNode* node = see ? doc->AllocateElement(see) : nullptr;
  if (node && node->GetNodeKind() == NODEKIND_REFERENCES) {
    tcReferences* refs = static_cast<tcReferences*>(node);
    first->AddChildLast(refs);
    faults += Open([&] { tEditReferences(frame, refs, SFormat()); }, "cross-references");
  } else {
    faults += "cross-references: the dictionary has no cross-reference element\n";
  }
  EXPECT_EQ(faults, "");
  EXPECT_TRUE(log.boxes.empty()) << Told();
}


// The small forms and questions the program asks with: the language
// chooser of the termbase's languages page, the page of languages to add
// to an open termbase, a prompt for a name, the question of a shared
// document with its details, the folder chooser of the corpus's texts, the
// source of a page to edit, and the experimental importer's tester of
// regular expressions.
TEST_F(WindowTourTest, TheFormsAndQuestions) {
  std::string faults;
  pages = false;
  OpenFile(Write("plant.tbx", TermbaseTBX()));
  ASSERT_NE(Window(), nullptr);
  std::shared_ptr<tiFrameDialogs> dialogs = tMakeFrameDialogs();
  faults += Open(
      [&] {
        std::wstring name, code;
        dialogs->ChooseLanguage(frame, name, code);
      },
      "language-chooser");
  faults += Open(
      [&] {
        tsTermbaseProperties added;
        added.m_aLanguages = {{L"Portugu\u00eas (Brasil)", L"pt-BR"}, {L"\u4e2d\u6587 (\u7b80\u4f53)", L"zh-Hans"}};
        dialogs->ChooseAddedLanguages(frame, added);
      },
      "add-languages");
  faults += Open(
      [&] {
        wxString name;
        kwGetTextFromUser(name, "The new name of the sort method \"Dictionary order of the printed edition\":",
                          "Rename sort method", "Dictionary order of the printed edition", frame);
      },
      "name-prompt");
  faults += Open(
      [&] {
        tcDetailedQuestion question(
            L"The termbase \"Plant engineering (shared)\" on db.example.org asks to run its own scripts. Let it?",
            L"OnOpen.lua: 42 lines\nOnSave.lua: 17 lines\nOnExport.lua: 8 lines\n\u5c0e\u5165.lua: 3 lines",
            L"A shared termbase's scripts", wxYES_NO | wxICON_QUESTION, frame);
        question.ShowModal();
      },
      "detailed-question");
  faults += Open(
      [&] {
        CDlgSelectDirectory folder(frame, {"Plain text (*.txt)", "Word processor documents (*.docx, *.odt)"},
                                   wxString(m_dir.wpath()));
        folder.ShowModal();
      },
      "corpus-folder");
  faults += Open(
      [&] {
        tShowViewSource(frame, L"<html><body><h1>valve</h1><p>Ventil \u2014 \u0635\u0645\u0627\u0645</p></body></html>",
                        [](const std::string&) {});
      },
      "page-source");
  {
    // The importer's tester of regular expressions, from its button.
    Init_Xpressive(frame, [] { return tApp()->GetCurrentDoc(); });
    Settle();
    tcXpressiveImporter* importer = tFindXpressiveImporter();
    tcRegexTester* tester = nullptr;
    if (importer) {
      PressButton(importer, wxID_ANY, "Regex tester");
      uitest::PumpUntil([&] {
        for (wxWindow* w : wxTopLevelWindows)
          if (auto* t = dynamic_cast<tcRegexTester*>(w); t && t->IsShown()) tester = t;
        return tester != nullptr;
      }, 5000);
      // Once it is up at its size (till the window manager tells its frame
      // the toolkit holds it at 2 by 1 pixels).
      if (tester && g_noWindowManager.empty()) uitest::PumpUntil([&] { return tester->IsActive(); }, 5000);
    }
    faults += tester ? Look(tester, "regex-tester", true) : "regex-tester: no window came up\n";
    CloseXpressive();
  }
  EXPECT_EQ(faults, "");
  EXPECT_TRUE(log.boxes.empty()) << Told();
}


// The output order of the sample's concepts, on its page of the styles
// dialog, where the style set also places the concept's own text among
// its fields and child elements: each item named whole in the list (the
// text's, "[ Child Elements and text 'as is' in actual in-document
// order ]", was cut in a column of 140 px).
TEST_F(WindowTourTest, TheOutputOrderOfAnEntry) {
  OpenFile(sample);
  ASSERT_NE(Window(), nullptr);
  tcDocument* doc = tApp()->GetCurrentDoc();
  tcDTD* dtd = doc->GetDTD();
  tcElement* entry = dtd->GetElementByID(4);
  ASSERT_NE(entry, nullptr);
  ASSERT_NE(doc->GetCurrentStyles(), nullptr);
  tcOrder& order = doc->GetCurrentStyles()->GetOrder();
  const tcElementOrderItems* items = order.GetOrderElement(static_cast<int32_t>(entry->GetID()));
  if (!items || items->FindIndexPCDATA() < 0) order.AddElementOrderPCDATA(static_cast<int32_t>(entry->GetID()), true);
  std::string faults;
  int rows = 0;
  pages = false;
  tApp()->SetNoUserInteraction(false);
  {
    uitest::ModalAnswers answers({[&](wxDialog* d) {
      CDlgDTD* dialog = dynamic_cast<CDlgDTD*>(d);
      if (!dialog) {
        faults += "output-order: \"" + d->GetTitle().utf8_string() + "\" came up\n";
        d->EndModal(wxID_CANCEL);
        return;
      }
      dialog->SelectElementRow(dtd->GetElementIndex(entry));
      COutputOrder* order = dialog->GetOutputOrder();
      wxNotebook* book = dialog->GetNotebook();
      book->SetSelection(book->FindPage(order));
      faults += Look(d, "output-order");
      wxListCtrl* items = order->GetItems();
      rows = items->GetItemCount();
      for (long i = 0; i < rows; ++i) {
        const int need = items->GetTextExtent(items->GetItemText(i)).x + 8;
        if (need > items->GetColumnWidth(0))
          faults += "output-order: \"" + items->GetItemText(i).utf8_string() + "\" needs " + std::to_string(need) +
                    " px in a column of " + std::to_string(items->GetColumnWidth(0)) + "\n";
      }
      d->EndModal(wxID_CANCEL);
    }});
    Menu(frameid::kFormatStyles);
  }
  tApp()->SetNoUserInteraction(true);
  Settle();
  pages = true;
  EXPECT_GE(rows, 2) << "the element's output order shows too few items to tell";
  EXPECT_EQ(faults, "");
  EXPECT_TRUE(log.boxes.empty()) << Told();
}

// The pages of the document window's notebook, F1 to F7, each as the user
// brings it to the front on an entry of many fields.
TEST_F(WindowTourTest, ThePagesOfADocumentWindow) {
  std::string faults;
  pages = false;
  const std::pair<std::wstring, std::string> documents[] = {{Write("plant.tbx", TermbaseTBX()), "plant"},
                                                            {sample, "sample"}};
  for (const auto& d : documents) {
    OpenFile(d.first);
    ASSERT_NE(Window(), nullptr);
    if (d.second == "sample") {
      // An attribute list of the structure with a set of alternative
      // labels, each named as a terminologist would (F4 lists them).
      tcDTD* dtd = tApp()->GetCurrentDoc()->GetDTD();
      tcAttrList* gender = dtd->AddAttrList(L"Grammatical gender");
      ASSERT_NE(gender, nullptr);
      ASSERT_NE(dtd->AddLabelSet(gender, L"Labels in German"), nullptr);
      if (CFormat* f4 = tShownFormatPane(Window())) f4->Rebuild_FormatLabelSets();
    }
    ClickRow(0);
    for (int page = 1; page <= 7; ++page) {
      wxCommandEvent show(wxEVT_MENU, tCommands().Find("section.page." + std::to_string(page))->id);
      show.SetEventObject(Window());
      Window()->ProcessWindowEvent(show);
      Settle();
      faults += Look(frame, d.second + "-F" + std::to_string(page));
    }
    ASSERT_TRUE(frame->Documents().TryCloseCurrentDocument());
  }
  EXPECT_EQ(faults, "");
}


// The context menus of a document window: the entry tree's menu of the
// entry's row and of a term's, and the menu of an attribute field.
TEST_F(WindowTourTest, TheContextMenusOfADocumentWindow) {
  std::string faults;
  OpenFile(Write("plant.tbx", TermbaseTBX()));
  ASSERT_NE(Window(), nullptr);
  ClickRow(0);
  CLemmaTree* tree = tShownEntryTree(Window());
  ASSERT_NE(tree, nullptr);
  wxTreeItemIdValue cookie;
  const wxTreeItemId entry = tree->GetFirstVisibleItem();
  ASSERT_TRUE(entry.IsOk());
  const wxTreeItemId term = tree->GetFirstChild(entry, cookie);
  std::vector<std::pair<std::string, bool>> entryItems, termItems;
  faults += TreeRowMenu(entry, "tree-menu-entry", entryItems);
  faults += TreeRowMenu(term, "tree-menu-term", termItems);
  // The entry list's menu of the selected entry, whose texts are the
  // entry's too.
  for (const std::wstring& label : tSectionMenuLabels(Window()->Entries().EntryListMenuRows()))
    if (LooksUnfinished(wxString(label))) faults += "entry-list-menu: an item reads \"" + tToUTF8(label) + "\"\n";
  wxCommandEvent f1(wxEVT_MENU, tCommands().Find("section.page.1")->id);
  f1.SetEventObject(Window());
  Window()->ProcessWindowEvent(f1);
  Settle();
  CAttributes1* pane = tShownAttributePane(Window());
  ASSERT_NE(pane, nullptr);
  // F1's first field of marked-up text (a term's) and its first one-line
  // field.
  wxWindow *marked = nullptr, *line = nullptr;
  for (const tsAttrControl& r : pane->GetRows()) {
    if (!marked && r.pXML && r.pXML->IsShownOnScreen()) marked = r.pXML;
    if (!line && r.pText && r.pText->IsShownOnScreen()) line = r.pText;
  }
  const std::pair<wxWindow*, const char*> fields[] = {{marked, "field-menu"}, {line, "line-field-menu"}};
  for (const auto& f : fields) {
    if (!f.first) {
      faults += std::string(f.second) + ": no such field in sight\n";
      continue;
    }
    f.first->SetFocus();
    wxUIActionSimulator sim;
    sim.MouseMove(f.first->ClientToScreen(wxPoint(8, f.first->GetClientSize().y / 2)));
    Settle();
    faults += PopUp([&] { sim.MouseClick(wxMOUSE_BTN_RIGHT); }, f.second);
  }
  EXPECT_EQ(faults, "");
  EXPECT_TRUE(log.boxes.empty()) << Told();
}


// A termbase shared through a database: its administrator's dialog of
// users and their rights; a user without the right to manage users finds
// the item greyed, and the entry tree's menu offers him no change of the
// entry. Each opens Find and the document's properties on it, the
// administrator the export's options too, all looked at.
TEST_F(WindowTourTest, TheUsersOfASharedTermbase) {
  if (!dbtest::HaveSQLite(m_dir.wpath())) NOMYRA_SKIP_WITHOUT("the SQLite ODBC driver");
  const std::wstring database = L"Driver=SQLite3;Database=" + m_dir.wpath() + L"/shared.sqlite|zv_";
  {
    dbtest::ScopedSettings settings;
    ASSERT_NO_FATAL_FAILURE(dbtest::WriteFixture(database));
  }
  ASSERT_NO_FATAL_FAILURE(dbtest::SetLackingPrivileges(database, 2, L"100,200,300,301,302,400"));
  std::string faults;
  const struct {
    const wchar_t* account;
    const char* name;
    bool administrator;
  } users[] = {{L"anna:secret", "database-administrator", true}, {L"bob:pw", "database-reader", false}};
  for (const auto& u : users) {
    SCOPED_TRACE(u.name);
    OpenFile(std::wstring(u.account) + L"?odbc|" + database);
    ASSERT_NE(Window(), nullptr);
    ClickRow(0);
    frame->Menus().UpdateMenuStates();
    faults += Look(frame, u.name);
    ASSERT_NE(frame->GetMenuBar()->FindItem(frameid::kDatabaseUserManagement), nullptr);
    EXPECT_EQ(frame->GetMenuBar()->IsEnabled(frameid::kDatabaseUserManagement), u.administrator);
    if (u.administrator) faults += OpenMenu(frameid::kDatabaseUserManagement, std::string(u.name) + "-users");
    // The dialogs each opens on the database document, the reader's too;
    // the reader lacks the right to export.
    faults += ByName("edit.find", 0, std::string(u.name) + "-find");
    faults += ByName("database.properties", 0, std::string(u.name) + "-document-properties");
    if (u.administrator) faults += ByName("file.export", IOIndex(L"html"), std::string(u.name) + "-export-html");
    CLemmaTree* tree = tShownEntryTree(Window());
    ASSERT_NE(tree, nullptr);
    std::vector<std::pair<std::string, bool>> items;
    faults += TreeRowMenu(tree->GetFirstVisibleItem(), std::string(u.name) + "-tree-menu", items);
    // The items that would change the entry: greyed for the reader; its
    // administrator may add to it.
    static const std::regex change("^(\\d+ Add: |Cut$|Paste|Delete|Move|Merge)");
    bool adds = false;
    for (const auto& i : items) {
      const std::string label = i.first.substr(i.first.rfind(" > ") + 3);
      if (!std::regex_search(label, change)) continue;
      if (!u.administrator && i.second) faults += std::string(u.name) + ": \"" + i.first + "\" is enabled\n";
      adds = adds || (i.second && label.find(" Add: ") != std::string::npos);
    }
    if (u.administrator && !adds) faults += std::string(u.name) + ": no Add item is enabled\n";
    tApp()->GetCurrentDoc()->ClearDirty();
    ASSERT_TRUE(frame->Documents().TryCloseCurrentDocument());
  }
  EXPECT_EQ(faults, "");
}

// The dialogs of the menus once more, each opened by its command's name
// through the registry as a script or the stress tester names it (a
// command of a block, the importers' and exporters', by its name and the
// format's place in it), on the termbase of several languages: each
// looked at and photographed ("small-by-name-..." on a small screen: ctest
// runs it on a 1024 x 768 one as small-screen-1024.WindowTourByName).
TEST_F(WindowTourTest, TheDialogsOfTheCommandsByName) {
  std::string faults;
  ASSERT_NO_FATAL_FAILURE(OpenThePlantTermbase());
  pages = true;
  auto byName = [&](const std::string& name, int index, const std::string& shot,
                    std::vector<std::function<void(wxDialog*)>> before = {}) {
    return ByName(name, index, "by-name-" + shot, std::move(before));
  };
  // The log-ons of a database and of a server, as the program shows them.
  services->messages->formAnswer = [this](std::vector<tcTextInputField>& fields, const std::wstring& note,
                                          const std::wstring& title, const std::wstring& image) {
    return tGetTextInputFromUser(frame, fields, note.c_str(), title.c_str(), wxString(image));
  };
  faults += byName("file.open", IOIndex(L"odbc"), "database-log-on");
  faults += byName("file.open", IOIndex(L"zvclient"), "server-log-on");
  services->messages->formAnswer = nullptr;
  // The exports' options, each to a file of the test's folder.
  const std::wstring out = m_dir.wpath() + L"/out";
  services->files->answerWith = [out](const std::wstring&, const std::wstring&) { return out; };
  for (const wchar_t* format : {L"html", L"exportcsv", L"xml", L"TBXImporter"})
    faults += byName("file.export", IOIndex(format), "export-" + wxString(format).utf8_string());
  {
    // The options with the interface's catalogs where the program finds
    // them (without them its choice of language showed none), and the
    // parts of the interface whose fonts it sets, as start-up lists them.
    tInterfaceOptions().BuildUIItems();
    tcScopedCatalogs catalogs(tSourceAppDataFolder() + L"Languages/", m_dir.wpath() + L"/");
    const std::pair<const char*, const char*> dialogs[] = {
        {"edit.find", "find"},
        {"edit.replace", "find-replace"},
        {"database.properties", "document-properties"},
        {"database.user_management", "users"},
        {"database.user_statistics", "user-statistics"},
        {"database.sorting", "sorting"},
        {"tools.options", "options"},
        {"tools.word_count", "word-count"},
    };
    for (const auto& d : dialogs) faults += byName(d.first, 0, d.second);
  }
  // The CSV import of a small file with its columns, and the TBX import's
  // options (each after the question whether to merge).
  const std::wstring csv = Write("terms.csv", "English;German;Chinese\nvalve;Ventil;阀门\npump;Pumpe;泵\n");
  services->files->answerWith = [csv](const std::wstring&, const std::wstring&) { return csv; };
  services->messages->answer = wxYES;
  faults += byName("file.import", IOIndex(L"csv"), "import-csv");
  const std::wstring tbx = tFromUTF8(NOMYRA_TESTDATA_DIR "/import/termbase.tbx");
  services->files->answerWith = [tbx](const std::wstring&, const std::wstring&) { return tbx; };
  faults += byName("file.import", IOIndex(L"TBXImporter"), "import-tbx");
  services->files->answerWith = nullptr;
  // (Opened before the CSV import, this window left GTK complaining of a
  // check box squeezed below its size as the import's page was laid out.)
  faults += byName("tools.character_information", 0, "character");
  EXPECT_EQ(faults, "");
  EXPECT_TRUE(log.boxes.empty()) << Told();
}

// Every importer's options on a file of its kind, each opened by its
// command's name through the registry (after the question whether to
// merge): looked at and photographed ("import-options-<format>"; ctest
// runs it on a 1024 x 768 screen too).
TEST_F(WindowTourTest, EveryImportersOptions) {
  std::string faults;
  ASSERT_NO_FATAL_FAILURE(OpenThePlantTermbase());
  pages = true;
  const std::wstring data = tFromUTF8(NOMYRA_TESTDATA_DIR "/import/");
  const std::map<std::wstring, std::wstring> files = {
      {L"TBXImporter", data + L"termbase.tbx"},
      {L"TBXImpIATE", data + L"termbase.tbx"},
      {L"csv", Write("terms.csv", "English;German;Chinese\nvalve;Ventil;阀门\npump;Pumpe;泵\n")},
      {L"excel", data + L"book.xlsx"},
      {L"cedict", data + L"cedict_excerpt.u8"},
      {L"XMLImporter", data + L"own-first.xml"},
      {L"xmlgeneric", data + L"own-first.xml"},
  };
  // The CEDICT import has no options to set: it imports at once.
  const std::set<std::wstring> withoutOptions = {L"cedict"};
  services->messages->answer = wxYES;
  // The workbook's import has a title of its own and none of the controls
  // of a text file's form (its copy of the sheets has no form to choose);
  // the CSV import has them all.
  const std::vector<wxString> fileOnly = {
      "TIP: Use 'utf8 with signature (BOM)' file format for your import file for Unicode characters to work",
      loc::Tr("IMPORTCSV_ENCODING"),      loc::Tr("IMPORTCSV_CSVENABLE"), loc::Tr("IMPORTCSV_FIELDSEPARATOR"),
      loc::Tr("IMPORTCSV_TEXTQUALIFIER"), loc::Tr("IMPORTCSV_CSVOPTIONS")};
  lookAlso = [&](wxDialog* d, const std::string& name) {
    const bool workbook = name == "import-options-excel";
    if (!workbook && name != "import-options-csv") return std::string();
    std::set<wxString> shown;
    std::function<void(wxWindow*)> look = [&](wxWindow* p) {
      for (wxWindow* c : p->GetChildren()) {
        if (!c->IsShownOnScreen()) continue;
        shown.insert(c->GetLabel());
        look(c);
      }
    };
    look(d);
    std::string found;
    if (workbook && d->GetTitle() == loc::Tr("IMPORTCSV_TITLE"))
      found += name + ": it has the CSV import's title\n";
    for (const wxString& t : fileOnly)
      if (shown.count(t) == workbook)
        found += name + (workbook ? ": it shows \"" : ": it lacks \"") + t.utf8_string() + "\"\n";
    return found;
  };
  std::string toured;
  for (unsigned i = 0; i < g_pIORegistry->GetNumIO(); ++i) {
    const tGUID type = g_pIORegistry->GetIOType(static_cast<int>(i));
    if (!(g_pIORegistry->GetIOFlags(type) & IOFLAG_IMPORT)) continue;
    const std::wstring tag = g_pIORegistry->GetIOTag(type);
    if (withoutOptions.count(tag)) continue;
    const auto file = files.find(tag);
    if (file == files.end()) {
      faults += "an importer with no file to tour it on: " + tToUTF8(tag) + "\n";
      continue;
    }
    const std::wstring path = file->second;
    services->files->answerWith = [path](const std::wstring&, const std::wstring&) { return path; };
    toured += tToUTF8(tag) + " ";
    faults += ByName("file.import", static_cast<int>(i), "import-options-" + tToUTF8(tag));
  }
  services->files->answerWith = nullptr;
  lookAlso = nullptr;
  std::cout << "importers toured: " << toured << "\n";
  EXPECT_EQ(faults, "");
  EXPECT_TRUE(log.boxes.empty()) << Told();
}

// The dialogs of the menus on termbases as users bring them: code lists in
// a hundred and more languages (a publications office's, its largest
// concept chosen), and a TBX file as another tool writes it, with its data
// categories, and a translation memory of a software catalogue. Each
// looked at and photographed ("many-...", "interchange-..." and
// "catalogue-..."; ctest runs it on an 800x600 and a 1024x768 screen
// too).
TEST_F(WindowTourTest, TheDialogsOfTheMenusOnTermbasesAsUsersHaveThem) {
  std::string faults;
  pages = true;
  OpenFile(WriteManyLanguageTermbase("code-lists.tbx", 400));
  ASSERT_NE(Window(), nullptr);
  tcDocument* doc = tApp()->GetCurrentDoc();
  ASSERT_NE(doc, nullptr);
  const auto [largest, most] = LargestConceptRow();
  ASSERT_GE(most, 60) << "no concept of many languages";
  ClickRow(largest);
  tInterfaceOptions().BuildUIItems();
  const std::wstring out = m_dir.wpath() + L"/out";
  // The compare's chooser is answered with the sample, a file it reads.
  services->files->answerWith = [this, out](const std::wstring& title, const std::wstring&) {
    return title == g_LocEngine.FindTranslation("MERGE_CHOOSE_FILE") ? sample : out;
  };
  // The styles' General tab takes no more than its width, at every size
  // of screen: on an 800x600 one its two columns of labels and choices and
  // its colour rows needed some 30 px more, their right ends under the
  // scroll bar and the tab scrolling sideways.
  lookAlso = [](wxDialog* d, const std::string& name) {
    std::string found;
    std::function<void(wxWindow*)> find = [&](wxWindow* w) {
      for (wxWindow* c : w->GetChildren()) {
        if (CStylesGeneral* general = dynamic_cast<CStylesGeneral*>(c); general && general->IsShownOnScreen()) {
          const int shown = general->GetClientSize().x, need = general->GetSizer()->GetMinSize().x;
          if (need > shown)
            found += name + ": the styles' General tab scrolls sideways: " + std::to_string(need) + " px in " +
                     std::to_string(shown) + "\n";
        } else if (!c->IsTopLevel()) {
          find(c);
        }
      }
    };
    find(d);
    return found;
  };
  const auto tour = [&](const std::string& tag) {
    const std::pair<const char*, const char*> dialogs[] = {
        {"edit.find", "find"},
        {"edit.replace", "find-replace"},
        {"database.properties", "document-properties"},
        {"database.user_statistics", "user-statistics"},
        {"database.sorting", "sorting"},
        {"database.edit_sections", "sections"},
        {"format.styles", "styles"},
        {"file.compare", "compare"},
        {"tools.word_count", "word-count"},
    };
    for (const auto& d : dialogs) faults += ByName(d.first, 0, tag + d.second);
    // The structure question answered Yes: the structure editor itself.
    faults += ByName("database.customise_structure", 0, tag + "structure-editor", {PressYes});
    for (const wchar_t* format : {L"html", L"exportcsv", L"TBXImporter", L"online"})
      faults += ByName("file.export", IOIndex(format), tag + "export-" + wxString(format).utf8_string());
  };
  tour("many-");
  doc->ClearDirty();
  ASSERT_TRUE(frame->Documents().TryCloseCurrentDocument());
  OpenFile(Write("dct-basic.tbx", testsupport::ReadFile(NOMYRA_TESTDATA_DIR "/interchange/dct-basic.tbx")));
  ASSERT_NE(Window(), nullptr);
  ClickRow(0);
  tour("interchange-");
  // A translation memory as a catalogue's converter writes it (po2tmx):
  // the dialogs a translator opens on it.
  doc = tApp()->GetCurrentDoc();
  ASSERT_NE(doc, nullptr);
  doc->ClearDirty();
  ASSERT_TRUE(frame->Documents().TryCloseCurrentDocument());
  OpenFile(Write("catalogue.tmx", testsupport::ReadFile(NOMYRA_TESTDATA_DIR "/import/sample.tmx")));
  ASSERT_NE(Window(), nullptr);
  ClickRow(0);
  for (const auto& d : {std::pair<const char*, const char*>{"edit.find", "find"},
                        {"edit.replace", "find-replace"},
                        {"database.properties", "document-properties"}})
    faults += ByName(d.first, 0, std::string("catalogue-") + d.second);
  faults += ByName("file.export", IOIndex(L"html"), "catalogue-export-html");
  services->files->answerWith = nullptr;
  lookAlso = nullptr;
  EXPECT_EQ(faults, "");
  EXPECT_TRUE(log.boxes.empty()) << Told();
}

}  // namespace
}  // namespace daily
