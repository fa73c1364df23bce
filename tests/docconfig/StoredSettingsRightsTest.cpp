// The edits of what the settings pages change at once (the masks, the
// output orders, the entities, the lists, the special types, the element
// types) take the right to change the structure and styles, whoever calls
// them (a page's control or button, a handler run around it): bob,
// logged on, without the right changes nothing and is told the rights
// sentence once; given it back, the same call changes what the document
// stores (each edit going on from what the one before left).
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "StoredSettingsText.h"
#include "StructureFixture.h"
#include "common/Privileges.h"
#include "docconfig/EntityEdit.h"
#include "docconfig/FieldRoles.h"
#include "docconfig/ListEdit.h"
#include "docconfig/MaskEdit.h"
#include "support/TestSupport.h"
#include "support/UserAtWork.h"

namespace {

class StoredSettingsRights : public StructureFixture {
 protected:
  void SetUp() override {
    StructureFixture::SetUp();
    list = dtd->AddAttrList(L"Register");
    list->AddListItem(L"formal");
    list->AddListItem(L"slang");
    set = doc.GetStyleSet(0);
    set->GetMasks().push_back(new tcMask(static_cast<int32_t>(list->GetID()), false));
    dtd->AddEntity(L"co", L"company");
    items = set->GetOrder().GetOrderElement(static_cast<int32_t>(lemma->GetID()));
    ASSERT_NE(items, nullptr);
    ASSERT_GE(items->GetNumOrderItems(), 2);
    testsupport::WriteFile(path, "<!ENTITY ltd \"limited\">\n");
    testsupport::WriteFile(itemsPath, "neutral\n");
    const std::vector<tsSpecialRole> roles = tSpecialRoles(&doc);
    ASSERT_FALSE(roles.empty());
    role = roles[0].role;
    const std::vector<tsSpecialField> fields = tSpecialFields(&doc, role);
    ASSERT_FALSE(fields.empty());
    field = fields[0];
  }

  // What the document stores beside its entries.
  std::wstring Stored() { return tStoredSettingsText(&doc, set, lemma); }
  // The answer to the name or text asked for next.
  void Typed(const wchar_t* text) { Answer(text); }

  testsupport::TempDir dir;
  const std::string path = dir.file("in.ent");
  const std::string itemsPath = dir.file("items.txt");
  int role = -1;
  tsSpecialField field;
  tcAttrList* list = nullptr;
  tcStyles* set = nullptr;
  tcElementOrderItems* items = nullptr;
};

TEST_F(StoredSettingsRights, EachEditTakesTheStructureRight) {
  const std::wstring refusal = tPrivilegeRefusalText(PRIV_STRUCTURE);
  const struct {
    const char* what;
    std::function<bool()> edit;  // true: the call says it changed something
  } edits[] = {
      {"a mask added", [this] {
         return tMaskAdd(&doc, set, [this](uint32_t& id) { id = list->GetID(); return true; },
                         [](std::wstring&) { return false; }) >= 0;
       }},
      {"a mask deleted", [this] { return tMaskDelete(&doc, set, 0); }},
      {"a mask's tick", [this] { return tMaskSetItem(&doc, set, 0, list->GetItemID(1), true); }},
      {"an order item moved", [this] { return tOrderMove(&doc, set, lemma, 0, false, this) == 1; }},
      {"an order item's visible flag", [this] {
         const bool was = items->GetOrderItem(0)->IsVisible();
         return tOrderToggleVisible(&doc, set, lemma, 0, this) != was;
       }},
      {"an entity added", [this] { return tAddNewEntity(&doc) != nullptr; }},
      {"an entity removed", [this] { return tRemoveEntity(&doc, dtd->GetEntity(0), this); }},
      {"an entity's name typed", [this] { return tSetEntityName(&doc, dtd->GetEntity(0), L"corp"); }},
      {"an entity's value typed", [this] { return tSetEntityValue(&doc, dtd->GetEntity(0), L"Co."); }},
      {"an entities file loaded", [this] { return tLoadEntitiesFile(&doc, tFromUTF8(path)) == 1; }},
      {"a list added", [this] { Typed(L"Domain"); return tListAdd(edit) != nullptr; }},
      {"a list item renamed", [this] { Typed(L"casual"); return tListRenameItem(edit, list, 1); }},
      {"a list items file loaded", [this] { return tLoadListItemsFile(edit, list, tFromUTF8(itemsPath), nullptr) > 0; }},
      {"a special type's field ticked", [this] {
         return tSetSpecialField(&doc, 0, role, field, !tIsSpecialFieldAssigned(&doc, 0, role, field), this);
       }},
      {"an element type added", [this] { Typed(L"Gloss"); return tStructAddElementType(edit) != nullptr; }},
      {"an element type moved", [this] { return tStructMoveElementType(edit, dtd->GetNumElements() - 1, true) >= 0; }},
  };
  tcUserAtWork bob(&doc, L"bob");
  ASSERT_TRUE(bob.LoggedOn());
  for (const auto& e : edits) {
    for (bool may : {false, true}) {
      SCOPED_TRACE(std::string(e.what) + (may ? ", with the right" : ", without the right"));
      if (may)
        bob.Give(PRIV_STRUCTURE);
      else
        bob.Take(PRIV_STRUCTURE);
      ASSERT_EQ(tCanEditDTD(&doc), may);
      Messages().shown.clear();
      const std::wstring before = Stored();
      const bool changed = e.edit();
      EXPECT_EQ(changed, may);
      if (may) {
        EXPECT_NE(Stored(), before) << "nothing changed";
        EXPECT_TRUE(Messages().shown.empty());
      } else {
        EXPECT_EQ(Stored(), before) << "changed without the right";
        ASSERT_EQ(Messages().shown.size(), 1u);
        EXPECT_EQ(Messages().shown[0].text, refusal);
      }
    }
  }
}

}  // namespace
