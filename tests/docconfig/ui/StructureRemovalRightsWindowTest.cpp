// The structure editor's removal of an element type deletes the type's
// nodes in a shared termbase only as changing their entries one by one
// would: the sample termbase in a SQLite database, bob in the main window
// with every right. While anna holds an entry with nodes of the type in a
// session of her own, he is told who holds it, and the type and all its
// nodes stay, nothing marked changed; with nothing held elsewhere the
// type goes, from an entry another session added since too (one this
// session never loaded), as the store then shows. (The built-in types holding entries the editor never
// removes; a type of entries the user may not delete would be refused
// with the rights sentence.)
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "common/Privileges.h"
#include "common/RequestLoad.h"
#include "docconfig/StructureEdit.h"
#include "fendcore/app/AppContext.h"
#include "fendcore/base/Text.h"
#include "fendcore/dtd/DTD.h"
#include "fendcore/io/IO.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/Language.h"
#include "fendcore/model/Users.h"
#include "frame/ui/FrameTestFixture.h"
#include "storage/DatabaseSupport.h"
#include "storage/LoadFixture.h"
#include "storage/ui/SampleDatabaseWindow.h"
#include "support/WxTestEnvironment.h"

namespace {
const auto* const g_envStructureRemovalRightsWindowTest =
    ::testing::AddGlobalTestEnvironment(new WxTestEnvironment);

class StructureRemovalRights : public FrameTestFixture {
 protected:
  std::wstring Told() const {
    std::wstring out;
    for (const auto& m : services->messages->shown) out += m.text + L"\n";
    return out;
  }
};

TEST_F(StructureRemovalRights, RemovingATypeChangesItsEntriesOnlyAsTheirOwnChangesWould) {
  for (const bool annaHolds : {true, false}) {
    SCOPED_TRACE(annaHolds ? "while anna holds an entry with nodes of the type" : "nothing held elsewhere");
    const std::wstring ds =
        L"Driver=SQLite3;Database=" + m_dir.wpath() + L"/remove" + std::to_wstring(annaHolds) + L".sqlite";
    ASSERT_TRUE(OpenSampleDatabase(frame, ds, L"bob:pw"));
    tcDocument* doc = tApp()->GetCurrentDoc();
    ASSERT_TRUE(doc && doc->GetNumSections() > 0 && doc->GetSection(0)->GetNumEntries() > 0);
    // As the structure editor's command does before it opens.
    ASSERT_EQ(1, tRequestLoadAll(doc, nullptr, false));
    tcEntry* first = doc->GetSection(0)->GetEntry(0);
    const uint32_t firstID = first->GetID();
    // A type of the nodes in the first entry that the editor may remove.
    std::vector<tcNode*> inside;
    first->GetAllDescendants(inside);
    tcElement* type = nullptr;
    for (tcNode* n : inside)
      if (n != first && n->GetElement() && !n->GetElement()->HasFlag(ELEMENTFLAG_NODELETE) && !type)
        type = n->GetElement();
    ASSERT_TRUE(type) << "no removable type in the first entry";
    const std::wstring typeName = type->GetName();
    const int nodes = doc->GetDocumentRoot()->GetNumDescendantsOfElementType(type->GetID());
    std::unique_ptr<dbtest::tsUserSession> anna;
    if (annaHolds) {
      anna = std::make_unique<dbtest::tsUserSession>(ds, L"anna", L"secret");
      ASSERT_TRUE(anna->ok);
      tcCheckout status;
      teChangedStatus changed = CHANGED_NONE;
      ASSERT_TRUE(anna->io.RequestCheckout(anna->Entry(firstID), status, changed));
    }
    services->messages->shown.clear();
    services->messages->answer = wxYES;  // yes, remove it
    tsStructureEdit edit;
    edit.doc = doc;
    edit.parent = frame;
    const bool removed = tStructRemoveElementType(edit, type);
    const std::wstring told = Told();
    if (annaHolds) {
      EXPECT_FALSE(removed);
      EXPECT_NE(std::wstring::npos, told.find(L"checked out by anna")) << "bob was not told: " << tToUTF8(told);
      EXPECT_TRUE(doc->GetDTD()->FindElementByName(typeName)) << "the type went";
      EXPECT_EQ(nodes, doc->GetDocumentRoot()->GetNumDescendantsOfElementType(type->GetID()))
          << "nodes went with a refused removal";
      EXPECT_FALSE(first->HasChanged());
      EXPECT_EQ(0, doc->m_cStructureChanged + 0);
    } else {
      EXPECT_TRUE(removed) << tToUTF8(told);
      EXPECT_FALSE(doc->GetDTD()->FindElementByName(typeName));
    }
    anna.reset();
    doc->ClearDirty();
    services->messages->answer = wxNO;
    ASSERT_TRUE(frame->Documents().TryCloseCurrentDocument());
  }
}

// The removal reaches the entries of the store that bob's session has not
// loaded: anna, in a session of her own, adds an entry holding a node of
// the type after bob loaded every entry (as the editor's command does
// before it opens). bob removes the type and saves, and a second session
// loading every entry finds no node of it, nor the store a row of one.
TEST_F(StructureRemovalRights, RemovingATypeReachesAnEntryAnotherSessionAdded) {
  const std::wstring ds = L"Driver=SQLite3;Database=" + m_dir.wpath() + L"/added.sqlite";
  ASSERT_TRUE(OpenSampleDatabase(frame, ds, L"bob:pw"));
  tcDocument* doc = tApp()->GetCurrentDoc();
  ASSERT_TRUE(doc && doc->GetNumSections() > 0 && doc->GetSection(0)->GetNumEntries() > 0);
  ASSERT_EQ(1, tRequestLoadAll(doc, nullptr, false));
  tcEntry* first = doc->GetSection(0)->GetEntry(0);
  // A type of the first entry's children that the editor may remove.
  tcElement* type = nullptr;
  for (int i = 0; i < first->GetNumChildren() && !type; ++i) {
    tcElement* e = first->GetChild(i)->GetElement();
    if (e && !e->HasFlag(ELEMENTFLAG_NODELETE)) type = e;
  }
  ASSERT_TRUE(type) << "no removable type among the first entry's children";
  const uint32_t typeID = type->GetID();
  const std::wstring typeName = type->GetName();
  {
    dbtest::tsUserSession anna(ds, L"anna", L"secret");
    ASSERT_TRUE(anna.ok);
    auto* added = static_cast<tcEntry*>(anna.doc.AllocateElementByID(first->GetElementTypeID()));
    tcNode* node = anna.doc.AllocateElementByID(typeID);
    ASSERT_TRUE(added && node);
    added->SetLemmaSign(L"added by anna");
    added->AddChildLast(node);
    added->SetNew(true);
    added->SetChanged(true, false);
    anna.doc.GetSection(0)->InsertEntry(added);
    std::vector<tcEntry*> saved;
    ASSERT_EQ(0, anna.io.Save(saved));
  }
  services->messages->shown.clear();
  services->messages->answer = wxYES;  // yes, remove it
  tsStructureEdit edit;
  edit.doc = doc;
  edit.parent = frame;
  EXPECT_TRUE(tStructRemoveElementType(edit, type)) << tToUTF8(Told());
  ASSERT_TRUE(frame->Documents().Save());
  {
    std::wstring prefix, error;
    auto db = dbtest::ConnectionOf(ds, prefix, error);
    ASSERT_TRUE(db) << tToUTF8(error);
    tsDbValue count;
    ASSERT_TRUE(db->ExecSql(L"SELECT COUNT(*) FROM " + prefix + L"tree WHERE type_id = " + std::to_wstring(typeID) +
                            L" AND sortorder < 0") &&
                db->GetNext() && db->GetData(0, DBCOL_INTEGER, count));
    db->RollbackTrans();
    EXPECT_EQ(0, count.i) << "rows of the removed type stay in the store";
  }
  dbtest::tsUserSession reader(ds, L"anna", L"secret");
  ASSERT_TRUE(reader.ok);
  bool invalidated = false, cancelled = false;
  ASSERT_TRUE(reader.io.LoadAll(nullptr, false, nullptr, invalidated, cancelled));
  EXPECT_FALSE(reader.doc.GetDTD()->FindElementByName(typeName));
  for (const std::wstring& e : reader.io.GetLoadErrors()) ADD_FAILURE() << "the reader's load: " << tToUTF8(e);
  doc->ClearDirty();
  services->messages->answer = wxNO;
  ASSERT_TRUE(frame->Documents().TryCloseCurrentDocument());
}

}  // namespace
