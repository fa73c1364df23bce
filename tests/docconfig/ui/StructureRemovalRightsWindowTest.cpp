// The structure editor's removal of an element type deletes the type's
// nodes in a shared termbase only as changing their entries one by one
// would: the sample termbase in a SQLite database, bob in the main window
// with every right. While anna holds an entry with nodes of the type in a
// session of her own, he is told who holds it, and the type and all its
// nodes stay, nothing marked changed; with nothing held elsewhere the
// type goes. (The built-in types holding entries the editor never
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
#include "fendcore/model/Document.h"
#include "fendcore/model/Language.h"
#include "fendcore/model/Users.h"
#include "frame/ui/FrameTestFixture.h"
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

}  // namespace
