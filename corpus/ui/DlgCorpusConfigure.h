#pragma once
// The corpus configuration dialog: the texts (add a file or a folder,
// remove, mark right to left, encrypt) and the order of the result sort
// keys. Every change goes to the corpus at once; closing the dialog
// re-sorts the searches when the key order changed.
#include <wx/dialog.h>

#include <vector>

#include "common/CommandRegistry.h"
#include "common/ui/ControlIds.h"

class tcCorpus;
class wxGrid;
class wxListCtrl;
class wxNotebook;

// The dialog is what its commands act on ("corpus_config.add_text",
// "corpus_config.add_folder", "corpus_config.select_all",
// "corpus_config.remove", "corpus_config.encrypt",
// "corpus_config.encrypt_all", "corpus_config.move_up",
// "corpus_config.move_down": its buttons run them through the registry,
// scripts and the stress tester name them); it is part of no document
// window.
class CDlgCorpusConfigure : public wxDialog, public tiCommandTarget {
 public:
  // Offsets into the block of control ids (see Ids()).
  enum {
    ID_ADD_SINGLE,
    ID_ADD_MULTI,
    ID_SELECT_ALL,
    ID_REMOVE,
    ID_MOVE_UP,
    ID_MOVE_DOWN,
    ID_ENCRYPT,
    ID_ENCRYPT_ALL,
    ID_COUNT
  };
  static const CControlIds& Ids();
  static int Id(int offset) { return Ids().Id(offset); }

  CDlgCorpusConfigure(wxWindow* parent, tcCorpus* corpus);
  ~CDlgCorpusConfigure() override;

  void InitTextList();
  void InitSortList();
  std::vector<int> GetSelectedTexts();
  void EncryptTexts(const std::vector<int>& indexes);
  void AddFolder(const std::wstring& folder, const std::wstring& patterns, bool subfolders);
  void RemoveSelected();
  void MoveKey(int delta);
  bool SortOrderChanged() const { return m_bSortChanged; }

  // The buttons' commands (tDeclareButtonCommand): what each runs, whether
  // it may run now (texts to select or encrypt, rows selected to remove or
  // encrypt, a key selected that can move that way), why not (nothing to
  // tell); each button enabled as its rule says (at idle time).
  void RunButton(int offset);
  bool ButtonEnabled(int offset) const;
  std::wstring ButtonRefusal(int) const { return std::wstring(); }
  void UpdateButtons();
  tiCommandTarget* OwningWindow() override { return nullptr; }

  wxGrid* GetTextsGrid() const { return m_pGrid; }
  wxListCtrl* GetSortList() const { return m_pSortList; }
  wxNotebook* GetNotebook() const { return m_pNotebook; }

 private:
  bool AskPassword(std::wstring& password);
  void OnAddSingle();
  void OnAddMulti();

  tcCorpus* m_pCorpus;
  wxNotebook* m_pNotebook = nullptr;
  wxGrid* m_pGrid = nullptr;
  wxListCtrl* m_pSortList = nullptr;
  bool m_bSortChanged = false;
};
