#pragma once
// The corpus configuration dialog: the texts (add a file or a folder,
// remove, mark right to left, encrypt) and the order of the result sort
// keys. Every change goes to the corpus at once; closing the dialog
// re-sorts the searches when the key order changed.
#include <wx/dialog.h>

#include <vector>

#include "common/ui/ControlIds.h"

class tcCorpus;
class wxGrid;
class wxListCtrl;
class wxNotebook;

class CDlgCorpusConfigure : public wxDialog {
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
