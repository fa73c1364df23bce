// The entry tree part of a section window.
#include <wx/artprov.h>
#include <wx/bmpbuttn.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "app/CommandItem.h"
#include "app/ui/CommandMenus.h"
#include "common/DocHelpers.h"
#include "common/ui/ControlHelpers.h"
#include "fendcore/app/AppContext.h"
#include "fendcore/log/Debug.h"
#include "fendcore/model/Document.h"
#include "fendcore/registry/Interface.h"
#include "fendcore/styles/Colours.h"
#include "fendcore/styles/ui/ColourUI.h"
#include "fendcore/styles/Styles.h"
#include "section/ui/LemmaTree.h"
#include "section/ui/Section.h"
#include "section/ui/SectionMenus.h"
#include "section/ui/SectionTree.h"

namespace {

tcCommandItem TreeMenuSeparator() { return tcCommandItem(); }


}  // namespace

CTreePart::CTreePart(CSection& host) : CSectionPart(host) { tRetainNodeCommands(); }

CTreePart::~CTreePart() { tReleaseNodeCommands(); }

void CTreePart::AddTreeSettingsButton(wxSizer* sizer) {
  const wxBitmap bmp = tSectionImage(L"Images/Toolbar/MiniConfig.png");
  // Without the data folder's picture, the theme's settings icon (never a
  // blank square).
  wxBitmapButton* button = new wxBitmapButton(
      m_pTreeHeader, wxID_ANY,
      bmp.IsOk() ? bmp : wxArtProvider::GetBitmap("preferences-system", wxART_BUTTON, wxSize(16, 16)));
  button->SetToolTip(wxT("Change local user Tree-View-related settings"));
  button->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { MiniConfig_TreeView(); });
  sizer->Add(button, 0, wxALL, 0);
}

void CTreePart::MiniConfig_TreeView() {
  tcDebugContext scope("CSection::MiniConfig_TreeView");
  std::vector<tcCommandItem> items;
  tPopulateMenuMiniConfigTreeView(items, m_pTree, &Host());
  items.push_back(TreeMenuSeparator());
  tcCommandItem tools;
  tools.m_sLabel = L"Attributes and Tools Menu";
  tPopulateAttributesMenuItems(tools.m_aChildren, &Host());
  items.push_back(tools);
  items.push_back(TreeMenuSeparator());
  if (!tAppUnattended()) tPopupSectionItems(Host(), items);
}

void CTreePart::PopulateMenuMiniConfigTreeView(std::vector<tcCommandItem>& items) {
  tPopulateMenuMiniConfigTreeView(items, m_pTree, &Host());
}

void CTreePart::Create() {
  tcDebugContext scope("CSection::TreeCreate");
  m_pTree = new CLemmaTree(&Host(), Host().GetSectionNode());
  m_pTreeHeader = new wxPanel(&Host(), wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxNO_BORDER);
  wxBoxSizer* s = new wxBoxSizer(wxHORIZONTAL);
  m_pTreeTitle = new wxStaticText(m_pTreeHeader, wxID_ANY,
                                  wxT("Tree View: Entry Structure (Right-click to Edit): (Focus: Ctrl+1)"));
  wxFont f = m_pTreeTitle->GetFont();
  f.SetPointSize(8);
  m_pTreeTitle->SetFont(f);
  m_pTreeTitle->SetToolTip(
      wxT("The Tree View is where most editing of an entry's structure takes place (e.g. add/remove/re-order "
          "elements). Right-click on nodes for editing options."));
  AddTreeSettingsButton(s);
  s->Add(m_pTreeTitle, 1, wxEXPAND | wxLEFT | wxRIGHT, 0);
  m_pTreeHeader->SetSizer(s);
}

void CTreePart::Destroy() {
  if (m_pTree) m_pTree->Destroy();
  m_pTree = nullptr;
  if (m_pTreeHeader) m_pTreeHeader->Destroy();
  m_pTreeHeader = nullptr;
  m_pTreeTitle = nullptr;
}

void CTreePart::ToggleTreeView() {
  if (m_pTree) {
    Destroy();
  } else {
    Create();
    RecreateLemmaTree();
  }
  Host().UpdateLayout();
}

void CTreePart::RecreateLemmaTree() {
  if (!m_pTree) return;
  const bool nodeRows = Host().GetDocument() && tDocIsGenericXML(Host().GetDocument());
  tcNode* root = nodeRows ? Host().Selection().GetSelectedNode() : Host().Selection().GetSelectedEntry();
  const tcStyles* styles = Host().GetDocument() ? Host().GetDocument()->GetCurrentStyles() : nullptr;
  if (styles) m_pTree->SetBackgroundColour(HexToColour(wxString(tGetColourB(styles))));
  if (!root) {
    m_pTree->BuildTree(nullptr);
    return;
  }
  m_pTree->RebuildTree(root);
}
