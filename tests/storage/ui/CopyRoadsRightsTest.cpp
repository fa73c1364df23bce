// Every road that takes a database document's entries out of the program,
// taken by carl in the main window, on SQLite, PostgreSQL and MariaDB: the
// window's Save a copy, Export entry and Save as, an entry list's export
// action, a script's Test_ExportXML, ExportDictionary and SaveAs, the
// stress tester's XML export, the entry copied to the clipboard (as XML and
// as shown) and the preview's HTML (the entry's, the page's, which prints).
// With the English notes hidden from him nothing written holds one of them
// (each road writes without the notes or writes nothing); without the
// right to export, where the menus grey File > Export, no export writes
// anything, and the entry list's menu greys its exports of the entries.
// Each refused road is told why in its own words: a Save as as a Save as,
// every other copy as an export.
#include <gtest/gtest.h>

#include <wx/dialog.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "common/Privileges.h"
#include "common/CommandRegistry.h"
#include "fendcore/app/AppContext.h"
#include "fendcore/base/Files.h"
#include "fendcore/dtd/DTD.h"
#include "fendcore/io/HalvorFile.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/Language.h"
#include "fendcore/model/Users.h"
#include "fendcore/script/Lua.h"
#include "frame/MenuPlan.h"
#include "lua/LuaAPI.h"
#include "frame/ui/FrameTestFixture.h"
#include "section/EntryActions.h"
#include "section/ui/EntryEditPart.h"
#include "section/ui/SectionPreview.h"
#include "storage/ui/MariaDbWindowSuite.h"
#include "storage/ui/PgWindowSuite.h"
#include "storage/ui/SampleDatabaseWindow.h"
#include "stresstest/StressTests.h"
#include "stresstest/TickActions.h"
#include "support/TestSupport.h"
#include "support/WxTestEnvironment.h"

namespace {

// What the road wrote at path: the file, or every file of the folder an
// export into a folder made there.
std::string ReadAll(const std::wstring& path) {
  // A database file with its write-ahead log, which holds what the copy's
  // open connection has not yet moved into the file.
  std::vector<std::filesystem::path> files{tToUTF8(path), tToUTF8(path) + "-wal"};
  if (std::filesystem::is_directory(files[0])) {
    files.clear();
    for (const auto& f : std::filesystem::recursive_directory_iterator(tToUTF8(path)))
      if (f.is_regular_file()) files.push_back(f.path());
  }
  std::stringstream all;
  for (const auto& f : files) {
    std::ifstream in(f, std::ios::binary);
    all << in.rdbuf();
  }
  return all.str();
}

// The English notes the sample holds, as anna reads them, and the first
// entry that holds one.
std::vector<std::string> EnglishNotes(const std::wstring& ds, uint32_t& entryWithNote) {
  std::vector<std::string> notes;
  tcDocument doc;
  tcODBC io;
  EXPECT_TRUE(dbtest::OpenSession(io, doc, ds, L"anna", L"secret"));
  const tcElement* english = doc.GetDTD()->FindElementByName(L"English");
  const tcAttribute* note = english ? english->FindAttributeByName(L"Note") : nullptr;
  for (int s = 0; note && s < doc.GetNumSections(); ++s)
    for (int i = 0; i < doc.GetSection(s)->GetNumEntries(); ++i) {
      tcEntry* entry = doc.GetSection(s)->GetEntry(i);
      bool invalidated = false;
      EXPECT_TRUE(io.LoadEntry(entry, invalidated));
      std::vector<tcNode*> nodes;
      entry->GetAllDescendants(nodes);
      for (const tcNode* n : nodes)
        if (n->GetElement() == english)
          if (const std::wstring v = n->GetAttributeSByID(note->GetID()); v.size() >= 8) {
            notes.push_back(tToUTF8(v));
            if (!entryWithNote) entryWithNote = entry->GetID();
          }
    }
  io.DetachDoc();
  return notes;
}

void Write(const std::wstring& path, const std::wstring& text) {
  if (text.empty()) return;
  std::ofstream(tToUTF8(path), std::ios::binary) << tToUTF8(text);
}

// The entry list's menu as the window builds it: each export of the
// entries (in every scope's submenu) enabled or greyed as File > Export,
// the other actions (Tag) enabled whatever his right to export; a scope
// that holds no entry greys both.
void ExpectEntryListExports(CSection* w, bool enabled) {
  int exports = 0, tags = 0;
  for (const tsEntryListAction& a : EntryListActions(w)) {
    SCOPED_TRACE(a.label);
    if (tActionWritesEntriesOut(a.words[0])) {
      ++exports;
      EXPECT_EQ(enabled && a.inScope, a.enabled) << "an export of the entries";
    } else if (a.words[0] == L"Tag") {
      ++tags;
      EXPECT_EQ(a.inScope, a.enabled) << "tagging exports nothing";
    }
  }
  EXPECT_GE(exports, 20) << "five exports in each scope's submenu";
  EXPECT_GE(tags, 4);
}

std::wstring Script(const std::wstring& text) {
  std::wstring result;
  return tLuaExecuteScriptFromString(text, result, "main", 0) ? L"error: " + result : result;
}

// One road: what it is, and what it does to write the document (or the
// entries) into path.
struct tsCopyRoad {
  const char* what;
  bool whole;  // writes every field (else the shown ones alone)
  bool exports;  // takes the right to export
  std::function<std::wstring(CFrameWindow* frame, CSection* w, const std::wstring& path)> run;
  bool saveAs = false;  // a Save as, whose refusal names it (else an export's)
};

template <class Base>
class tCopyRoadsOf : public Base {
 protected:
  void SetUp() override {
    Base::SetUp();
    ASSERT_EQ(1, tInitLuaAPI());
  }
  // The road of a copy to the clipboard: what the window's copy put there.
  std::function<std::wstring(CFrameWindow*, CSection*, const std::wstring&)> Copied(void (CEntryEditPart::*copy)()) {
    return [this, copy](CFrameWindow*, CSection* w, const std::wstring& path) {
      this->services->clipboard->text.clear();
      (w->EntryEdit().*copy)();
      Write(path, this->services->clipboard->text);
      return std::wstring();
    };
  }
  std::vector<tsCopyRoad> Roads() {
    return {
        {"Save a copy into a Nomyra file", true, true,
         [this](CFrameWindow* f, CSection*, const std::wstring& path) {
           this->services->files->answers = {path};
           f->ExportImport().DoExportByIOTag(tApp()->GetCurrentDoc(), HALVORFILE_TAG);
           return std::wstring();
         }},
        {"Export entry as tree XML", true, true,
         [this](CFrameWindow* f, CSection*, const std::wstring& path) {
           this->services->files->answers = {path};
           f->ExportImport().DoExportByIOTag(tApp()->GetCurrentDoc(), L"xml_tree_entry");
           return std::wstring();
         }},
        {"the entry list's export action", false, true,
         [this](CFrameWindow*, CSection* w, const std::wstring& path) {
           this->services->files->answers = {path};
           tApplyActionToEntries({L"ExportSnapshots", L"all"}, &w->Ops(), {&w->Ops()});
           return std::wstring();
         }},
        {"a script's Test_ExportXML", true, true,
         [](CFrameWindow*, CSection*, const std::wstring& path) {
           return Script(L"return Test_ExportXML(tApp():GetCurrentDoc(), '" + path + L"')");
         }},
        {"a script's ExportDictionary", true, true,
         [](CFrameWindow*, CSection*, const std::wstring& path) {
           // A database's copy goes into another database.
           return Script(L"return tApp():GetCurrentIO():ExportDictionary('Driver=SQLite3;Database=" + path +
                         L"', SExportOptions())");
         }},
        {"the stress tester's XML export", true, true,
         [this](CFrameWindow*, CSection*, const std::wstring& path) {
           const std::wstring kept = tStressRun().sStressTestExportFolder;
           tStressRun().sStressTestExportFolder = this->m_dir.wpath();
           tTickExportXML(tApp()->GetCurrentDoc());
           tStressRun().sStressTestExportFolder = kept;
           const std::wstring written = this->m_dir.wpath() + L"/MonkeyDelmeTestExport.xml";
           if (tFileExists(written)) EXPECT_TRUE(tMoveFileWithoutReplacing(written, path));
           return std::wstring();
         }},
        // What leaves the window for the clipboard or a page, which the
        // menus offer without the right to export: written into path.
        {"the entry's XML copied to the clipboard", true, false, Copied(&CEntryEditPart::CopyEntryXML)},
        {"the entry as shown copied to the clipboard", false, false,
         Copied(&CEntryEditPart::CopySelectedArticleToClipboard)},
        {"the entry's preview HTML", false, false,
         [](CFrameWindow*, CSection* w, const std::wstring& path) {
           std::string html;
           w->Preview().GetEntryHTML(html, w->Model().Selection().SelectedEntry(), false);
           Write(path, tFromUTF8(html));
           return std::wstring();
         }},
        {"the preview's page (what prints)", false, false,
         [](CFrameWindow*, CSection* w, const std::wstring& path) {
           EXPECT_TRUE(w->Preview().CreatePreviewHtml(false, false));
           Write(path, tFromUTF8(w->Preview().GetPreviewPage()));
           return std::wstring();
         }},
        // These two move the document onto the copy when they write it:
        // last.
        {"a script's SaveAs", true, true,
         [](CFrameWindow*, CSection*, const std::wstring& path) {
           return Script(L"return tApp():GetCurrentIO():SaveAs('Driver=SQLite3;Database=" + path + L"', nil, true)");
         },
         true},
        {"the window's Save as a Nomyra file", true, true,
         [](CFrameWindow* f, CSection*, const std::wstring& path) {
           f->Documents().SaveAs(kGuidHalvorFile, path);
           return std::wstring();
         },
         true},
    };
  }

  // Every road, as carl, on the database of the data source source(name)
  // gives for a name of its own.
  void Walk(const std::function<std::wstring(const std::wstring& name)>& source) {
    enum teCase { EveryRight, HiddenNotes, NoExportRight };
    for (const teCase c : {EveryRight, HiddenNotes, NoExportRight}) {
      SCOPED_TRACE(c == EveryRight ? "every right" : c == HiddenNotes ? "the English notes hidden" : "no right to export");
      const std::wstring name = c == EveryRight ? L"every" : c == HiddenNotes ? L"hidden" : L"noexport";
      const std::wstring ds = source(name);
      ASSERT_NO_FATAL_FAILURE(
          dbtest::ExportNativeToDatabase(tSampleTermbasePath(tFromUTF8(NOMYRA_SOURCE_DIR "/Data/Nomyra")), ds,
                                         {{L"anna", L"secret"}, {L"carl", L"pw"}}));
      uint32_t entryWithNote = 0;
      const std::vector<std::string> notes = EnglishNotes(ds, entryWithNote);
      ASSERT_FALSE(notes.empty()) << "the sample has English notes";
      if (c == HiddenNotes) ASSERT_NO_FATAL_FAILURE(SetFieldRightOf(ds, L"carl", L"English", L"Note", 0));
      if (c == NoExportRight) ASSERT_NO_FATAL_FAILURE(SetRightsOf(ds, L"carl", {PRIV_EXPORT}, false));
      CSection* w = OpenDatabaseWindow(this->frame, ds, L"carl:pw");
      ASSERT_TRUE(w);
      // The entry shown holds an English note.
      ASSERT_TRUE(entryWithNote);
      w->Model().Selection().SelectEntry(entryWithNote, true);
      ASSERT_TRUE(w->Model().Selection().SelectedEntry());
      ASSERT_EQ(entryWithNote, w->Model().Selection().SelectedEntry()->GetID());
      // The menus grey File > Export by the right the roads ask.
      EXPECT_EQ(c != NoExportRight, (tDocumentCommandRights(tApp()->GetCurrentDoc()) & kRightExport) != 0);
      ExpectEntryListExports(w, c != NoExportRight);
      const std::vector<tsCopyRoad> roads = Roads();
      for (size_t i = 0; i < roads.size(); ++i) {
        const tsCopyRoad& road = roads[i];
        SCOPED_TRACE(road.what);
        const std::wstring path = this->m_dir.wpath() + L"/" + name + L"_" + std::to_wstring(i) + L".out";
        this->services->messages->shown.clear();
        const std::wstring result = road.run(this->frame, w, path);
        std::wstring told = L"the script's answer: " + result;
        for (const std::wstring& t : this->services->messages->Texts()) told += L"\ntold: " + t;
        SCOPED_TRACE(tToUTF8(told));
        const std::string written = ReadAll(path);
        // A refused Save as is told of as the Save as it is, every other
        // whole copy as an export.
        const std::vector<std::wstring> toldTexts = this->services->messages->Texts();
        const auto toldStarting = [&toldTexts](const wchar_t* start) {
          for (const std::wstring& t : toldTexts)
            if (t.rfind(start, 0) == 0) return true;
          return false;
        };
        if ((c == HiddenNotes && road.whole) || (c == NoExportRight && road.exports)) {
          EXPECT_FALSE(toldStarting(road.saveAs ? L"Export" : L"Save as refused")) << "told in another's words";
          if (road.saveAs) {
            const std::wstring why = c == HiddenNotes ? loc::Tr("SAVE_AS_REFUSED_HIDDEN_FIELDS") : tSaveAsNoPrivilegeMessage();
            EXPECT_NE(toldTexts.end(), std::find(toldTexts.begin(), toldTexts.end(), why)) << "not told why";
          }
        }
        if (c == NoExportRight && road.exports) {
          EXPECT_FALSE(tFileExists(path)) << "written without the right to export";
          continue;
        }
        if (c == NoExportRight) continue;
        // With the notes hidden only what leaves them out is written.
        EXPECT_EQ(c == EveryRight || !road.whole, !written.empty()) << "written";
        size_t held = 0;
        for (const std::string& note : notes) held += written.find(note) != std::string::npos;
        if (c == HiddenNotes) EXPECT_EQ(0u, held) << "notes in the file: " << held;
        // A copy of the whole (or of the entry) holds them where he sees them.
        if (c == EveryRight && road.whole) EXPECT_LT(0u, held) << "the copy holds the notes";
      }
      if (c == HiddenNotes) {
        // The window's Save as refused, as the user sees it: the program's
        // message box, over the window.
        tcScopedServices real(this->WithRealMessageBoxes());
        tApp()->SetNoUserInteraction(false);
        uitest::ModalAnswers answers({[](wxDialog* d) {
          EXPECT_TRUE(uitest::PumpUntil([d] { return d->IsShownOnScreen(); }, 5000)) << "the message box did not show";
          d->EndModal(wxID_OK);
        }});
        EXPECT_FALSE(this->frame->Documents().SaveAs(kGuidHalvorFile, this->m_dir.wpath() + L"/shown.nomyra"));
        tApp()->SetNoUserInteraction(true);
        EXPECT_EQ(1u, answers.titles.size());
      }
      tApp()->GetCurrentDoc()->ClearDirty();
      ASSERT_TRUE(this->frame->Documents().TryCloseCurrentDocument());
    }
  }
};

class CopyRoadsRights : public tCopyRoadsOf<FrameTestFixture> {};

TEST_F(CopyRoadsRights, NoRoadWritesAFieldTheUserMayNotSeeNorAnyWithoutTheRightToExport) {
  Walk([this](const std::wstring& name) {
    return L"Driver=SQLite3;Database=" + m_dir.wpath() + L"/" + name + L".sqlite";
  });
}

class CopyRoadsRightsOnPostgreSQL : public tCopyRoadsOf<PgWindowSuite> {};

TEST_F(CopyRoadsRightsOnPostgreSQL, NoRoadWritesAFieldTheUserMayNotSeeNorAnyWithoutTheRightToExport) {
  Walk([](const std::wstring& name) { return L"NomyraTest|cr" + name + L"_"; });
}

class CopyRoadsRightsOnMariaDb : public tCopyRoadsOf<MariaDbWindowSuite> {};

TEST_F(CopyRoadsRightsOnMariaDb, NoRoadWritesAFieldTheUserMayNotSeeNorAnyWithoutTheRightToExport) {
  Walk([this](const std::wstring& name) { return server->ConnectionString() + L"|cr" + name + L"_"; });
}

}  // namespace
