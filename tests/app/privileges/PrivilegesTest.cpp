// The privilege questions: which document is asked, when user management
// applies, and which user decides.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <thread>

#include "app/Privileges.h"
#include "fendcore/app/AppContext.h"
#include "fendcore/base/Text.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/Users.h"

namespace {

// Every test starts from a fresh document with two users, anna with the rights AddUser gives and
// bob with some taken away. User management is switched per test through Manage, since the same
// question gets opposite answers with it on and off.
class Privileges : public ::testing::Test {
 protected:
  void SetUp() override {
    anna = doc.GetUserManager()->AddUser(L"anna", L"a");
    bob = doc.GetUserManager()->AddUser(L"bob", L"b");
    // bob loses deletion and export but keeps entry editing, so the tests can tell a privilege
    // that was removed from one that was left alone.
    bob->RemovePrivilege(PRIV_DELETEENTRIES);
    bob->RemovePrivilege(PRIV_EXPORT);
    bob->SetAttrPrivileges(5, 6, ATTRRIGHT_SHOW);
  }
  // A test may make doc the application's open document. doc dies with the fixture, so the
  // application has to let go of it first.
  void TearDown() override { tApp()->AppSetDoc(nullptr); }
  void Manage(bool on) { doc.GetUserManager()->SetEnabled(on); }
  tcDocument doc;
  tcUser* anna = nullptr;
  tcUser* bob = nullptr;
};

TEST_F(Privileges, WithoutAnyDocumentEverythingIsRefused) {
  // Not even the open document answers for a call given none.
  Manage(false);
  tApp()->AppSetDoc(&doc);
  EXPECT_FALSE(tUserHasPrivilege(PRIV_EDITENTRIES, nullptr));
  EXPECT_FALSE(tCanEditEntries(nullptr));
  EXPECT_FALSE(tCanExport(nullptr));
  EXPECT_FALSE(tCanEditDTD(nullptr));
  EXPECT_FALSE(tCheckUserPrivilege(anna, PRIV_EDITENTRIES, nullptr));
  EXPECT_FALSE(tHasAttrPrivileges(nullptr, 5, 6, ATTRRIGHT_SHOW));
}

TEST_F(Privileges, WithoutManagementEverythingIsAllowed) {
  Manage(false);
  EXPECT_TRUE(tCanDeleteEntries(&doc));
  EXPECT_TRUE(tCanExport(&doc));
  EXPECT_TRUE(tCheckUserPrivilege(nullptr, PRIV_DELETEENTRIES, &doc));
  // bob holds just ATTRRIGHT_SHOW on this field, yet the edit right is granted: with management
  // off his own settings are not consulted.
  EXPECT_TRUE(tCheckUserAttrPrivilege(bob, 5, 6, ATTRRIGHT_EDIT, &doc));
  EXPECT_TRUE(tCheckUserAttrPrivilege(nullptr, 5, 6, ATTRRIGHT_EDIT, &doc));
  EXPECT_TRUE(tHasAttrPrivileges(&doc, 5, 6, ATTRRIGHT_EDIT));

  tcDocument empty;  // management on, no active user
  // No user was added here. That differs from doc with management on and nobody logged on, where
  // the answer is a refusal.
  empty.GetUserManager()->SetEnabled(true);
  EXPECT_TRUE(tCanDeleteEntries(&empty));
  EXPECT_TRUE(tCheckUserPrivilege(nullptr, PRIV_STRUCTURE, &empty));
}

TEST_F(Privileges, TheUserAtWorkDecides) {
  Manage(true);
  EXPECT_FALSE(tCanEditEntries(&doc)) << "nobody logged on";
  EXPECT_FALSE(tCheckUserPrivilege(nullptr, PRIV_EDITENTRIES, &doc));
  ASSERT_TRUE(doc.GetUserManager()->Logon(L"anna", L"a"));
  EXPECT_TRUE(tCanDeleteEntries(&doc));
  EXPECT_TRUE(tCanExport(&doc));
  EXPECT_TRUE(tHasAttrPrivileges(&doc, 5, 6, ATTRRIGHT_EDIT));
  EXPECT_FALSE(tCheckUserPrivilege(bob, PRIV_DELETEENTRIES, &doc)) << "the given user, not the logged-on one";
  EXPECT_TRUE(tCheckUserPrivilege(bob, PRIV_EDITENTRIES, &doc));
  // A field's rights of a given user (as the document server asks them).
  const struct {
    const tcUser* user;
    int right;
    bool allowed;
  } fields[] = {{bob, ATTRRIGHT_SHOW, true}, {bob, ATTRRIGHT_EDIT, false}, {anna, ATTRRIGHT_EDIT, true},
                {nullptr, ATTRRIGHT_SHOW, false}};
  // With management on, a null user is refused; with it off, the same null user was allowed.
  for (const auto& f : fields)
    EXPECT_EQ(f.allowed, tCheckUserAttrPrivilege(f.user, 5, 6, f.right, &doc))
        << (f.user ? tToUTF8(f.user->GetName()) : "nobody") << " " << f.right;

  // anna stays logged on underneath: once the acting user is cleared, her rights count again
  // without a new logon.
  doc.GetUserManager()->SetActingUser(bob);
  EXPECT_FALSE(tCanDeleteEntries(&doc)) << "the acting user counts";
  EXPECT_FALSE(tCanExport(&doc));
  EXPECT_TRUE(tCanEditEntries(&doc));
  EXPECT_FALSE(tHasAttrPrivileges(&doc, 5, 6, ATTRRIGHT_EDIT));
  EXPECT_TRUE(tHasAttrPrivileges(&doc, 5, 6, ATTRRIGHT_SHOW));
  doc.GetUserManager()->SetActingUser(nullptr);
  EXPECT_TRUE(tCanDeleteEntries(&doc));
}

// One thread of its own, alive for the test, that runs each task handed
// to Run and is waited for at most a minute (else the program ends with a
// message rather than hang).
class tcOtherThread {
 public:
  tcOtherThread() : m_Thread([this] { Loop(); }) {}
  ~tcOtherThread() {
    Run(nullptr);
    m_Thread.join();
  }
  void Run(std::function<void()> task) {
    std::unique_lock<std::mutex> lock(m_Mutex);
    if (task)
      m_Task = std::move(task);
    else
      m_Task = [this] { m_bEnd = true; };
    m_bPending = true;
    m_Changed.notify_all();
    if (!m_Changed.wait_for(lock, std::chrono::seconds(60), [this] { return !m_bPending; })) {
      std::fprintf(stderr, "The other thread's task did not end within 60 s\n");
      std::_Exit(1);
    }
  }

 private:
  void Loop() {
    std::unique_lock<std::mutex> lock(m_Mutex);
    while (!m_bEnd) {
      m_Changed.wait(lock, [this] { return m_bPending; });
      m_Task();
      m_bPending = false;
      m_Changed.notify_all();
    }
  }
  std::mutex m_Mutex;
  std::condition_variable m_Changed;
  std::function<void()> m_Task;
  bool m_bPending = false, m_bEnd = false;
  std::thread m_Thread;
};

// The acting user (a client's request on a server thread, a save judging
// its user by his stored row) acts on the thread that set him only: the
// logged-on user keeps his rights on every other thread; a log-on again on
// one thread leaves another's acting user, and a removed user acts nowhere.
// A save's hold of the management is its thread's too.
TEST_F(Privileges, AnActingUserActsOnTheThreadThatSetHimOnly) {
  Manage(true);
  tcUserManager* users = doc.GetUserManager();
  ASSERT_TRUE(users->Logon(L"anna", L"a"));
  tcOtherThread request;
  bool mayDelete = true;
  const auto asked = [&] { mayDelete = tCanDeleteEntries(&doc); };
  request.Run([&] { users->SetActingUser(bob); });
  request.Run(asked);
  EXPECT_FALSE(mayDelete) << "the acting user counts on his own thread";
  EXPECT_TRUE(tCanDeleteEntries(&doc)) << "the acting user of another thread counted here";
  EXPECT_EQ(anna, users->GetActingUser());
  ASSERT_TRUE(users->Logon(L"anna", L"a"));
  request.Run(asked);
  EXPECT_FALSE(mayDelete) << "a log-on on another thread took the request's acting user away";
  ASSERT_TRUE(users->RemoveUser(bob->GetID()));
  bob = nullptr;
  tcUser* acting = anna;
  request.Run([&] { acting = users->GetActingUser(); });
  EXPECT_EQ(nullptr, acting) << "a removed user's request went on with another user's rights";
  mayDelete = true;
  request.Run(asked);
  EXPECT_FALSE(mayDelete) << "the rest of a removed user's request took the rights of the user at the window";
  EXPECT_TRUE(tCanDeleteEntries(&doc)) << "the removal took the rights of the user at the window";
  // Once the request ends, the thread acts as the logged-on user again.
  request.Run([&] { users->SetActingUser(nullptr); });
  request.Run(asked);
  EXPECT_TRUE(mayDelete);

  // So is a save's hold of the management on (the rights asked whatever
  // the users in memory say of it): its end on one thread leaves another's.
  Manage(false);
  bool applies = false;
  request.Run([&] {
    users->HoldManagementOnHere(true);
    applies = users->ManagementApplies();
  });
  EXPECT_TRUE(applies);
  EXPECT_FALSE(users->ManagementApplies()) << "another thread's hold counted here";
  users->HoldManagementOnHere(true);
  request.Run([&] { users->HoldManagementOnHere(false); });
  EXPECT_TRUE(users->ManagementApplies()) << "another thread's end of its hold ended this one's";
  users->HoldManagementOnHere(false);
  EXPECT_FALSE(users->ManagementApplies());
}

TEST_F(Privileges, GenericXMLTakesNoEntryEdits) {
  Manage(false);
  // The document type decides before any user does: management is off, and entry edits are still
  // refused while DTD edits and export stay open.
  doc.SetDocumentType(L"TMX");
  EXPECT_FALSE(tCanEditEntries(&doc));
  EXPECT_FALSE(tCanAddEntries(&doc));
  EXPECT_TRUE(tCanEditDTD(&doc));
  EXPECT_TRUE(tCanExport(&doc));
}

}  // namespace
