// A shared termbase (SQLite through ODBC) opened by a reader, who may only
// read it, and by an editor, who may add and edit entries but neither
// change its structure and styles nor manage its users. Every command of
// the registry its rule lets the user run is run with each dialog it opens
// answered as a user who agrees answers it, one field of a dialog edited
// first (OK or the default button, yes, a text, a file in the test's folder
// for a chooser), the user's preferences put back after each command; the store's tables
// are read before and after: the reader's run changes no row, the editor's
// no row of the structure, styles, sort orders, users, properties or
// settings. A greyed command run by name through the registry is refused,
// and a refusal for want of a right tells the user the rights sentence.
// The commands that take typed arguments are walked again, each run by
// name with arguments of its kinds.
#include <gtest/gtest.h>

#include <sqlite3.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/dialog.h>
#include <wx/menu.h>
#include <wx/modalhook.h>
#include <wx/textctrl.h>
#include <wx/timer.h>

#include <dlfcn.h>

#include <wx/filename.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/Controller.h"
#include "app/ControllerCommands.h"
#include "app/Options.h"
#include "app/Preferences.h"
#include "common/CommandRegistry.h"
#include "fendcore/app/AppContext.h"
#include "fendcore/base/Text.h"
#include "fendcore/io/CheckoutController.h"
#include "fendcore/io/IO.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/Users.h"
#include "fendcore/registry/LiveObjects.h"
#include "frame/ui/FrameTestFixture.h"
#include "frame/ui/FrameWindow.h"
#include "frame/ui/ToolWindowsPart.h"
#include "section/ui/Section.h"
#include "section/ui/SectionPart.h"
#include "storage/DatabaseSupport.h"
#include "storage/LoadFixture.h"
#include "support/FrameDialogsDouble.h"
#include "support/PopupCloser.h"
#include "support/ProgramState.h"
#include "support/WxTestEnvironment.h"

namespace {

// The rows of every table of a SQLite file, each table's rows as text,
// sorted; what a session writes of its own log-on (its sessions row, the
// users row's logged-in mark) left out, and the columns named.
typedef std::map<std::string, std::vector<std::string>> tStoredRows;

tStoredRows StoredRows(const std::string& file, const std::set<std::string>& skipColumns) {
  tStoredRows rows;
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    sqlite3_close(db);
    rows["(unreadable)"];
    return rows;
  }
  std::vector<std::string> tables;
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(db, "SELECT name FROM sqlite_master WHERE type='table'", -1, &st, nullptr) == SQLITE_OK)
    while (sqlite3_step(st) == SQLITE_ROW) tables.push_back(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
  sqlite3_finalize(st);
  for (const std::string& table : tables) {
    if (table.size() >= 8 && table.compare(table.size() - 8, 8, "sessions") == 0) continue;
    std::vector<std::string>& out = rows[table];
    const std::string sql = "SELECT * FROM \"" + table + "\"";
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) {
      out.push_back("(unreadable)");
      continue;
    }
    while (sqlite3_step(st) == SQLITE_ROW) {
      std::string row;
      for (int c = 0; c < sqlite3_column_count(st); ++c) {
        const std::string column = sqlite3_column_name(st, c);
        if (column == "loggedin" || skipColumns.count(column)) continue;
        const unsigned char* text = sqlite3_column_text(st, c);
        row += column + "=" + (text ? reinterpret_cast<const char*>(text) : "NULL") + " ";
      }
      out.push_back(row);
    }
    sqlite3_finalize(st);
    std::sort(out.begin(), out.end());
  }
  sqlite3_close(db);
  return rows;
}

// The rows of the tables that differ between two readings, as a user of
// the test reads them: table, rows gone (-) and rows come (+).
std::string Differences(const tStoredRows& before, const tStoredRows& after, const std::set<std::string>& allowed) {
  std::ostringstream out;
  std::set<std::string> names;
  for (const auto& t : before) names.insert(t.first);
  for (const auto& t : after) names.insert(t.first);
  for (const std::string& name : names) {
    bool isAllowed = false;
    for (const std::string& a : allowed)
      if (name.size() >= a.size() && name.compare(name.size() - a.size(), a.size(), a) == 0 &&
          (name.size() == a.size() || name[name.size() - a.size() - 1] == '_'))
        isAllowed = true;
    if (isAllowed) continue;
    const auto b = before.find(name);
    const auto a = after.find(name);
    const std::vector<std::string> none;
    const std::vector<std::string>& was = b == before.end() ? none : b->second;
    const std::vector<std::string>& is = a == after.end() ? none : a->second;
    if (was == is) continue;
    out << name << (b == before.end() ? " (made)" : a == after.end() ? " (dropped)" : "") << ":\n";
    for (const std::string& r : was)
      if (!std::binary_search(is.begin(), is.end(), r)) out << "  - " << r << "\n";
    for (const std::string& r : is)
      if (!std::binary_search(was.begin(), was.end(), r)) out << "  + " << r << "\n";
  }
  return out.str();
}

// A user's edit of one field of a dialog before he agrees: the first text
// he may type into gets one more (a number one more than it was), and the
// first check box he may click is clicked; false when the dialog has
// neither. Each change reaches the dialog as the user's would.
bool EditOneField(wxWindow* window, bool& textDone, bool& boxDone) {
  for (wxWindow* child : window->GetChildren()) {
    if (child->IsTopLevel() || !child->IsShown() || !child->IsEnabled()) continue;
    if (auto* text = dynamic_cast<wxTextCtrl*>(child); text && !textDone && text->IsEditable()) {
      long number = 0;
      const wxString was = text->GetValue();
      text->SetValue(!was.empty() && was.ToLong(&number) ? wxString::Format("%ld", number + 1) : was + "x");
      textDone = true;
    } else if (auto* box = dynamic_cast<wxCheckBox*>(child); box && !boxDone && !box->Is3State()) {
      box->SetValue(!box->GetValue());
      wxCommandEvent e(wxEVT_CHECKBOX, box->GetId());
      e.SetEventObject(box);
      e.SetInt(box->GetValue() ? 1 : 0);
      box->GetEventHandler()->ProcessEvent(e);
      boxDone = true;
    } else {
      EditOneField(child, textDone, boxDone);
    }
    if (textDone && boxDone) break;
  }
  return textDone || boxDone;
}

// Answers every modal dialog as a user who agrees, having edited one field
// of it (EditOneField): its OK (affirmative) button, else its default
// button; one whose OK does not close it (a check said no) is then
// cancelled, and so is every dialog past the twentieth of a run (a
// command that asks again and again).
class tcAgreeingAnswers : public wxModalDialogHook {
 public:
  tcAgreeingAnswers() { Register(); }
  ~tcAgreeingAnswers() override { Unregister(); }
  std::vector<wxString> titles;
  size_t edited = 0;  // dialogs with a field edited before OK


 protected:
  int Enter(wxDialog* dialog) override {
    titles.push_back(dialog->GetTitle());
    const bool agree = titles.size() <= 20;
    dialog->CallAfter([this, dialog, agree] {
      if (agree) {
        bool textDone = false, boxDone = false;
        if (EditOneField(dialog, textDone, boxDone)) ++edited;
        wxWindow* ok = dialog->FindWindow(dialog->GetAffirmativeId());
        if (!ok || !ok->IsEnabled()) ok = dialog->GetDefaultItem();
        if (ok && ok->IsEnabled()) {
          wxCommandEvent e(wxEVT_BUTTON, ok->GetId());
          e.SetEventObject(ok);
          ok->GetEventHandler()->ProcessEvent(e);
        }
      }
      if (!dialog->IsModal()) return;
      wxWindow* cancel = dialog->FindWindow(wxID_CANCEL);
      if (!cancel) cancel = dialog->FindWindow(dialog->GetEscapeId());
      if (cancel) {
        wxCommandEvent e(wxEVT_BUTTON, cancel->GetId());
        e.SetEventObject(cancel);
        cancel->GetEventHandler()->ProcessEvent(e);
      }
      if (dialog->IsModal()) dialog->EndModal(wxID_CANCEL);
    });
    return wxID_NONE;
  }
  void Exit(wxDialog*) override {}
};

struct tsStoreUser {
  const char* who;
  const wchar_t* name;
  const char* lacking;  // the users row's permissions: the privileges lacked
  // The tables the user's run may change ("entries": the document's own
  // table of that name, whatever its prefix), beside the session's own,
  // and the columns of other tables.
  std::set<std::string> mayChange;
  std::set<std::string> columns;
};

const tsStoreUser kUsers[] = {
    {"a reader", L"rita", "100,200,300,301,302,400", {}, {}},
    // An entry's edit writes its rows, the next free ID, the editor's
    // check-outs and locks, and when the document changed.
    {"an editor", L"eddie", "100,200", {"entries", "tree", "nextid", "checkouts"},
     {"document_modified", "database_lock_user_id"}},
};

class StoreRightsWalkTest : public FrameTestFixture {
 protected:
  void SetUp() override {
    FrameTestFixture::SetUp();
    ASSERT_TRUE(uitest::PumpUntil([&] { return frame->IsShownOnScreen() && frame->GetClientSize().x > 600; }, 5000))
        << "the main window did not come up at its size";
    m_savedSwitches = tApp()->Switches();
    m_savedNoShell = std::getenv("NOMYRA_NO_SHELL") != nullptr;
    setenv("NOMYRA_NO_SHELL", "1", 1);
    m_file = m_dir.path() + "/shared.sqlite";
    m_database = L"Driver=SQLite3;Database=" + tFromUTF8(m_file) + L"|zv_";
    m_haveDatabase = dbtest::HaveSQLite(m_dir.wpath());
    // Files a chooser may open: one of each kind the program reads.
    wxMkdir(wxString(m_dir.wpath() + L"/in"));
    wxMkdir(wxString(m_dir.wpath() + L"/out"));
    for (const char* name : {"termbase.tbx", "sample.tmx", "sample.xlf", "sample.po", "cedict_excerpt.u8",
                             "book.xlsx", "book.xls", "own-first.xml"})
      ASSERT_TRUE(wxCopyFile(wxString(NOMYRA_SOURCE_DIR "/tests/data/import/") + name,
                             wxString(m_dir.wpath() + L"/in/") + name));
    testsupport::WriteFile(m_dir.path() + "/in/terms.csv", "English,German\nhouse,Haus\n");
    m_inputs = {L"termbase.tbx", L"sample.tmx", L"sample.xlf", L"sample.po", L"cedict_excerpt.u8",
                L"book.xlsx",    L"book.xls",   L"own-first.xml", L"terms.csv"};
    // A user who agrees: yes to each question, a text where one is asked
    // for, the first choice, every form as it is filled in.
    services->messages->answer = wxYES;
    services->messages->dontShowAgainAnswer = wxYES;
    services->messages->textAnswer = std::make_unique<std::wstring>(L"Agreed");
    services->messages->choice = 0;
    services->messages->formAnswer = [](std::vector<tcTextInputField>&, const std::wstring&, const std::wstring&,
                                        const std::wstring&) { return true; };
    services->files->answerWith = [this](const std::wstring&, const std::wstring& name) { return ChosenFile(name); };
  }
  void TearDown() override {
    if (tService<tiControllerWindows>().ServerIsRunning()) tService<tiControllerWindows>().StopServer();
    tApp()->SetNoUserInteraction(true);
    if (tFrameWindow() && tApp()->GetCurrentDoc()) {
      tApp()->GetCurrentDoc()->ClearDirty();
      frame->Documents().TryCloseCurrentDocument();
    }
    FrameTestFixture::TearDown();
    if (!m_savedNoShell) unsetenv("NOMYRA_NO_SHELL");
    tApp()->Switches() = m_savedSwitches;
  }

  // What a chooser answers: for an open chooser, a file of the kind its
  // wildcard asks for (none: cancelled); for a save chooser, a new file of
  // the test's folder under the name offered; for a folder, the test's.
  std::wstring ChosenFile(const std::wstring& name) {
    const std::string kind = services->files->kinds.back();
    if (kind == "folder") return m_dir.wpath() + L"/out";
    if (kind == "save") {
      const std::wstring file = wxFileName(wxString(name)).GetFullName().ToStdWstring();
      return m_dir.wpath() + L"/out/" + std::to_wstring(++m_saved) + L"-" + (file.empty() ? L"chosen" : file);
    }
    const std::wstring wildcard = services->files->wildcards.back();
    for (const std::wstring& in : m_inputs) {
      const std::wstring ext = in.substr(in.rfind(L'.'));
      if (wildcard.find(L"*" + ext + L";") != std::wstring::npos ||
          wildcard.find(L"*" + ext + L"|") != std::wstring::npos ||
          wildcard.find(L"*" + ext + L")") != std::wstring::npos ||
          (wildcard.size() >= ext.size() + 1 && wildcard.compare(wildcard.size() - ext.size() - 1, ext.size() + 1,
                                                                  L"*" + ext) == 0))
        return m_dir.wpath() + L"/in/" + in;
    }
    return std::wstring();
  }

  // A new database of the fixture's rows with the two users beside its
  // administrator anna.
  void MakeStore() {
    if (tcDocument* doc = tApp()->GetCurrentDoc()) {
      doc->ClearDirty();
      if (doc->GetUserManager()) doc->GetUserManager()->Logoff();
      ASSERT_TRUE(frame->Documents().TryCloseCurrentDocument());
    }
    for (const char* end : {"", "-wal", "-shm"})
      if (wxFileExists(wxString(tFromUTF8(m_file + end)))) wxRemoveFile(wxString(tFromUTF8(m_file + end)));
    {
      dbtest::ScopedSettings settings;
      ASSERT_NO_FATAL_FAILURE(dbtest::WriteFixture(m_database));
    }
    sqlite3* db = nullptr;
    ASSERT_EQ(SQLITE_OK, sqlite3_open(m_file.c_str(), &db));
    int32_t id = 100;
    for (const tsStoreUser& u : kUsers) {
      // bob's row (password "pw") under the user's name and rights.
      const std::string sql =
          "INSERT INTO zv_users SELECT " + std::to_string(++id) + ", '" + tToUTF8(u.name) +
          "', pass, fullname, description, 0, '" + u.lacking + "', fieldpermissions, 0 FROM zv_users WHERE name='bob'";
      char* error = nullptr;
      EXPECT_EQ(SQLITE_OK, sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error)) << (error ? error : "");
      sqlite3_free(error);
    }
    sqlite3_close(db);
  }

  // The store opened as the user, its second entry selected; false when it
  // did not open.
  bool Open(const tsStoreUser& user) {
    tApp()->SetNoUserInteraction(true);
    CloseOtherWindows();
    if (tcDocument* doc = tApp()->GetCurrentDoc()) {
      doc->ClearDirty();
      if (doc->GetUserManager()) doc->GetUserManager()->Logoff();
      if (!frame->Documents().TryCloseCurrentDocument()) return false;
    }
    frame->Documents().OpenDocument(std::wstring(user.name) + L":pw?odbc|" + m_database, true, true);
    tcDocument* doc = tApp()->GetCurrentDoc();
    if (!doc || !doc->GetUserManager() || !doc->GetUserManager()->GetCurrentUser() ||
        doc->GetUserManager()->GetCurrentUser()->GetName() != user.name)
      return false;
    m_opened = doc;
    SelectAnEntry();
    m_openedRights = tCommands().State().rights;
    return true;
  }
  // Whether the store is open as it was opened: a command may have opened
  // another document in its place, and the walk goes on with the store as
  // opened.
  bool StillOpen() const {
    return m_opened && tApp()->GetCurrentDoc() == m_opened && tCommands().State().rights == m_openedRights;
  }
  void SelectAnEntry() {
    // A filter an earlier command applied goes: each command starts from
    // the whole list, with an entry to act on.
    if (const tsCommand* unapply = tCommands().Find("section.filter.unapply"); unapply && tCommands().Enabled(*unapply)) {
      tCommands().Run("section.filter.unapply");
      EXPECT_TRUE(uitest::RunPosted(5000)) << "what the filter's unapply posted did not end";
    }
    CSection* s = dynamic_cast<CSection*>(frame->SectionWindows().GetSelectedSectionWindow());
    if (s && s->Model().List().NumRows() > 1) {
      s->Model().Selection().ShowRow(1);
      s->Model().Selection().SelectRow(1, true);
    }
    frame->Menus().UpdateMenuStates();
  }

  // What a walk did: commands run, refused, and runs that stored something.
  struct tsWalked {
    size_t ran = 0, refused = 0, stored = 0, edited = 0;
  };
  // The user's preferences and the options record as they were before a
  // command: what a dialog of one command changed of them (a field edited
  // before OK) goes back before the next, so each command starts from the
  // same program.
  struct tsPreferences {
    std::vector<std::wstring> values;
    tcInterfaceOptions options;
  };
  static tsPreferences TakePreferences() {
    tsPreferences p;
    tcOptions* store = tOptions();
    for (uint32_t i = 0; store && i < store->GetNumProperties(); ++i) p.values.push_back(store->GetPropertyValue(i));
    p.options = tService<tcInterfaceOptions>();
    return p;
  }
  static void PutBack(const tsPreferences& p) {
    tcOptions* store = tOptions();
    for (uint32_t i = 0; store && i < p.values.size() && i < store->GetNumProperties(); ++i)
      if (store->GetPropertyValue(i) != p.values[i]) store->SetPropertyValue(i, p.values[i]);
    tService<tcInterfaceOptions>() = p.options;
  }
  // One command of the walk, found again by name (a command may take its
  // window's away), run by name with valid arguments of its kinds (without:
  // by its id) as the user's choice when its rule lets it run, each dialog
  // answered as one who agrees; else run by name and refused, the user
  // told why when it is his rights that grey it. The
  // store's rows before and after: only what the user may change changed,
  // and the session's rights are his.
  void WalkOne(const tsStoreUser& user, const std::string& name, int id, bool withArguments, tsWalked& walked) {
    if (!StillOpen()) ASSERT_TRUE(Open(user)) << user.who << ": the store did not open again before " << name;
    SelectAnEntry();
    const tsCommand* c = tCommands().Find(name);
    if (!c || !c->Covers(id)) return;
    const tsCommandArguments given = withArguments ? ValidArguments(*c) : tsCommandArguments();
    const tsCommandArguments* arguments = withArguments ? &given : nullptr;
    const std::string what = name + (c->count > 1 ? " #" + std::to_string(id - c->id) : "");
    SCOPED_TRACE(what);
    const tStoredRows before = StoredRows(m_file, user.columns);
    const size_t told = Warnings().size() + services->messages->shown.size();
    if (tCommands().Enabled(*c, id)) {
      // A switch the run flips is flipped back after it (a view's, a
      // setting's): the walk leaves the program's switches as it found them.
      const bool wasChecked = c->kind == teCommandKind::Check && c->checked && c->checked();
      const tsPreferences preferences = TakePreferences();
      tcAgreeingAnswers agree;
      tcPopupCloser closePopups;
      tApp()->SetNoUserInteraction(false);
      if (arguments) {
        // The arguments are valid ones of the command's kinds: it takes them.
        const teCommandRun r = tCommands().Run(name, *arguments, true);
        EXPECT_TRUE(r != teCommandRun::TooFewArguments && r != teCommandRun::BadArgument)
            << what << " did not take its arguments (" << static_cast<int>(r) << ")";
      } else
        tCommands().Run(id, true);
      EXPECT_TRUE(uitest::RunPosted(5000)) << what << ": what it posted did not end";
      // A command that waits for the user in a popup menu says so: the
      // walks, the toolbar and the quick settings' menu treat it apart.
      EXPECT_EQ(0, closePopups.shown) << what << " showed a popup menu but is not declared to wait for it (.Popup())";
      tApp()->SetNoUserInteraction(true);
      CloseOtherWindows();
      // What the editor changed is saved, as far as he may save it.
      if (StillOpen() && !user.mayChange.empty())
        if (const tsCommand* save = tCommands().Find("file.save"))
          if (tCommands().Enabled(*save)) {
            tApp()->SetNoUserInteraction(false);
            tCommands().Run("file.save");
            uitest::RunPosted(5000);
            tApp()->SetNoUserInteraction(true);
          }
      const tsCommand* again = tCommands().Find(name);
      if (again && again->Covers(id) && again->kind == teCommandKind::Check && again->checked &&
          again->checked() != wasChecked && tCommands().Enabled(*again, id))
        tCommands().Run(id, false);
      else if (name == "view.full_screen" || name == "view.status_bar")
        tCommands().Run(name);
      PutBack(preferences);
      walked.edited += agree.edited;
      ++walked.ran;
    } else {
      // A greyed command run by name through the registry refuses.
      const teCommandRun r = arguments      ? tCommands().Run(name, *arguments, false)
                             : c->count > 1 ? tCommands().Run(id, false)
                                            : tCommands().Run(name);
      EXPECT_TRUE(r == teCommandRun::NotEnabled || r == teCommandRun::Refused) << what << " ran greyed";
      // One greyed only for want of the user's rights says so.
      tsCommandState allRights = tCommands().State();
      allRights.rights = ~0u;
      allRights.hasPrivilege = [](int) { return true; };
      if (tcCommandRegistry::EnabledIn(*c, id, allRights)) {
        tCommands().TellNotEnabled(name, id);
        const size_t toldScript = Warnings().size() + services->messages->shown.size();
        EXPECT_GT(toldScript, told) << what << ": refused without telling the user";
        EXPECT_NE(std::wstring::npos, tCommands().WhyNotEnabled(*c, id).find(L"user account"))
            << what << ": " << tCommands().WhyNotEnabled(*c, id);
        // Chosen (a key, a tool, a link, a control), it is refused and told
        // by the run itself.
        const teCommandRun chosen = arguments ? tCommands().Run(name, *arguments, true) : tCommands().Run(id, true);
        EXPECT_EQ(static_cast<int>(teCommandRun::Refused), static_cast<int>(chosen)) << what << " chosen";
        EXPECT_GT(Warnings().size() + services->messages->shown.size(), toldScript)
            << what << ": chosen, refused without telling the user";
      }
      ++walked.refused;
    }
    // No command changes what the session's user may do in the store (a
    // document opened in its place may be made where it was).
    if (m_opened && tApp()->GetCurrentDoc() == m_opened && tDocumentIO(m_opened) &&
        tDocumentIO(m_opened)->GetDatasource().find(tFromUTF8(m_file)) != std::wstring::npos)
      EXPECT_EQ(m_openedRights, tCommands().State().rights) << what << " changed the session's rights";
    const tStoredRows after = StoredRows(m_file, user.columns);
    if (Differences(before, after, {}) != "") ++walked.stored;
    const std::string changed = Differences(before, after, user.mayChange);
    EXPECT_EQ("", changed) << user.who << " ran " << what << " and the store changed";
  }

  // Arguments of their kinds that the command takes as valid: a text, the
  // number 1, a yes, the selected entry's ID and handle (the handle of its
  // first node for a command of the tree's nodes), the first section, the
  // code point of an "A", the open document's handle; for the tree's node
  // commands whose text names what they do, what the tree's menu would give
  // (a merge with the next node, the type of the node's sibling, the node's
  // type for a new parent).
  tsCommandArguments ValidArguments(const tsCommand& c) {
    CSection* s = dynamic_cast<CSection*>(frame->SectionWindows().GetSelectedSectionWindow());
    tcEntry* entry = s ? s->Model().Selection().SelectedEntry() : nullptr;
    tcNode* child = nullptr;
    for (int i = 0; entry && !child && i < entry->GetNumChildren(); ++i)
      if (entry->GetChild(i)->IsElementNode() && entry->GetChild(i)->GetElement()) child = entry->GetChild(i);
    const bool onANode = c.name.rfind("tree.node.", 0) == 0 && c.name != "tree.node.add_child_rug_insert" && child;
    std::vector<std::wstring> texts;
    const size_t n = std::max(c.argumentCount, c.argumentKinds.size());
    for (size_t i = 0; i < n; ++i) {
      const teArgumentKind kind = i < c.argumentKinds.size() ? c.argumentKinds[i] : teArgumentKind::Text;
      switch (kind) {
        case teArgumentKind::Text: texts.push_back(L"house"); break;
        case teArgumentKind::Number: texts.push_back(L"1"); break;
        case teArgumentKind::Flag: texts.push_back(L"yes"); break;
        case teArgumentKind::Entry: texts.push_back(std::to_wstring(entry ? entry->GetID() : 1u)); break;
        case teArgumentKind::Section: texts.push_back(L"0"); break;
        case teArgumentKind::CodePoint: texts.push_back(L"65"); break;
        case teArgumentKind::Node:
          texts.push_back(std::to_wstring(tcLiveObjects::Register(onANode ? child : entry, tLiveNode)));
          break;
        case teArgumentKind::Document:
          texts.push_back(std::to_wstring(tcLiveObjects::Register(tApp()->GetCurrentDoc(), tLiveDocument)));
          break;
      }
    }
    if (texts.size() >= 2 && child) {
      if (c.name == "tree.node.action") texts[1] = L"tcNodeActionMergeNext";
      if (c.name == "tree.node.add_child_rug_insert") texts[1] = child->GetElement()->GetName();
      if (c.name == "tree.node.replace_with")
        for (int i = 0; i < entry->GetElement()->GetNumChildElements(); ++i)
          if (const tcElement* e = entry->GetElement()->GetChildElement(i).pElement; e && e != child->GetElement())
            texts[1] = std::to_wstring(e->GetID());
    }
    return tsCommandArguments(texts);
  }

  // The walk of each user, with arguments or without: many commands run,
  // some refused, and the editor's edits reach the store (the walk sees
  // what a command stores).
  void WalkEveryUser(bool withArguments) {
    for (const tsStoreUser& user : kUsers) {
      SCOPED_TRACE(user.who);
      tsWalked walked;
      ASSERT_NO_FATAL_FAILURE(WalkAs(user, withArguments, walked));
      EXPECT_GT(walked.ran, 50u) << user.who;
      EXPECT_GT(walked.refused, 10u) << user.who;
      if (!user.mayChange.empty()) EXPECT_GT(walked.stored, 0u) << user.who;
      // The commands without arguments open the dialogs (those run with
      // arguments take what the dialog would ask).
      if (!withArguments) EXPECT_GT(walked.edited, 5u) << user.who << ": few dialogs had a field to edit before OK";
    }
  }

  // The walk of the user through every command, in a new store.
  void WalkAs(const tsStoreUser& user, bool withArguments, tsWalked& walked) {
    ASSERT_NO_FATAL_FAILURE(MakeStore());
    ASSERT_TRUE(Open(user)) << user.who << ": the store did not open";
    for (const auto& run : Commands(withArguments))
      ASSERT_NO_FATAL_FAILURE(WalkOne(user, run.first, run.second, withArguments, walked));
  }

  // The commands as the registry holds them with the store open, each id of
  // a block: those that take arguments, or the others.
  std::vector<std::pair<std::string, int>> Commands(bool takingArguments) const {
    std::vector<std::pair<std::string, int>> runs;
    for (const tsCommand* c : tCommands().Commands()) {
      if (c->popup || c->endsTheProgram) continue;
      if (takingArguments ? !(c->TakesArguments() && (c->argumentCount > 0 || !c->argumentKinds.empty()))
                          : c->argumentCount > 0)
        continue;
      for (int id = c->id; id < c->id + c->count; ++id) runs.push_back({c->name, id});
    }
    return runs;
  }

  tsProgramStateForTest m_state;
  tsFrameDialogsDoubleScope m_frameDialogs;
  tsCoreSwitches m_savedSwitches;
  bool m_savedNoShell = false;
  bool m_haveDatabase = false;
  std::string m_file;
  std::wstring m_database;
  std::vector<std::wstring> m_inputs;
  int m_saved = 0;
  tcDocument* m_opened = nullptr;
  unsigned m_openedRights = 0;
};

}  // namespace

TEST_F(StoreRightsWalkTest, EveryCommandLeavesTheStoreAsTheUsersRightsSay) {
  if (!m_haveDatabase) NOMYRA_SKIP_WITHOUT("the SQLite ODBC driver (libsqliteodbc)");
  ASSERT_NO_FATAL_FAILURE(WalkEveryUser(false));
}

// The commands that take typed arguments (a script's, a link's, a menu
// row's), each run by name with arguments of its kinds that it takes, as
// the reader and as the editor: the store changes as their rights say.
TEST_F(StoreRightsWalkTest, EveryCommandWithArgumentsLeavesTheStoreAsTheUsersRightsSay) {
  if (!m_haveDatabase) NOMYRA_SKIP_WITHOUT("the SQLite ODBC driver (libsqliteodbc)");
  ASSERT_NO_FATAL_FAILURE(WalkEveryUser(true));
}
