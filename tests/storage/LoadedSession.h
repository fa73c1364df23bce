#pragma once
// Sessions of users on a database document for the tests that take a route
// in one session and read back what it stored in another: the document
// stored in a new database with its accounts, and a session that logs on,
// reads every entry and logs off again as closing the document does.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "fendcore/io/CheckoutController.h"
#include "fendcore/io/IO.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/Users.h"
#include "fendcore/render/Render.h"
#include "storage/DatabaseSupport.h"
#include "storage/ODBC.h"
#include "support/TestReporter.h"

namespace dbtest {

// A session of a user on the database document through an IO of type T
// (the database IO, the local cache's), every entry loaded.
template <class T>
struct tsSessionOf {
  tcDocument doc;
  T io;
  bool ok = false;
  // loadAll false: the entries as the opening leaves them, their headers
  // alone.
  tsSessionOf(const std::wstring& ds, const wchar_t* user, const wchar_t* password, bool loadAll = true) {
    io.AttachDoc(&doc);
    io.SetAuthCredentials(user, password);
    if (io.OpenDatasource(ds) != 1) return;
    int step = 0, loaded = 0;
    do loaded = io.LoadDictionary(step);
    while (loaded > 0);
    bool invalidated = false, cancelled = false;
    ok = loaded == 0 && (!loadAll || io.LoadAll(nullptr, false, nullptr, invalidated, cancelled));
  }
  // Logs off, as closing the document does.
  ~tsSessionOf() {
    if (tcUser* me = doc.GetUserManager()->GetCurrentUser())
      tDatabaseIO(&io)->Users().SetLoggedInState(static_cast<int>(me->GetID()), 0);
    io.DetachDoc();
  }
  tsSessionOf(const tsSessionOf&) = delete;
  tsSessionOf& operator=(const tsSessionOf&) = delete;
  std::wstring Errors() const {
    std::wstring all;
    for (const std::wstring& e : io.GetLoadErrors()) all += e + L"\n";
    for (const std::wstring& e : io.GetSaveErrors()) all += e + L"\n";
    return all;
  }
};

// A session of a user on the database document as the program opens a
// large one: only the headwords read (OpenSession), each entry loaded when
// it is wanted, through the IO that keeps the document (its check-outs
// too), which tells the test's reporter. Logs off as closing the document
// does.
struct tsOnDemandSession {
  tcDocument doc;
  tcODBC io;
  tcCheckoutControllerIO keeper{&doc, &io};
  tcTestReporter reporter;
  bool ok = false;
  tsOnDemandSession(const std::wstring& ds, const wchar_t* user, const wchar_t* password) {
    io.SetReporter(&reporter);
    ok = OpenSession(io, doc, ds, user, password);
  }
  ~tsOnDemandSession() {
    io.SetReporter(nullptr);
    if (tcUser* me = doc.GetUserManager()->GetCurrentUser())
      tDatabaseIO(&io)->Users().SetLoggedInState(static_cast<int>(me->GetID()), 0);
    io.DetachDoc();
  }
  tsOnDemandSession(const tsOnDemandSession&) = delete;
  tsOnDemandSession& operator=(const tsOnDemandSession&) = delete;
};

// The document stored in a new database at ds by anna ("secret"), whom bob
// ("pw", his rights as bobsRights makes them) and carl ("pw") may join.
inline void StoreWithAccounts(tcDocument& doc, const std::wstring& ds,
                              const std::function<void(tcUser&)>& bobsRights = nullptr) {
  tcUserManager* users = doc.GetUserManager();
  while (users->GetNumUsers() > 0) users->PurgeUser(users->GetUser(0)->GetID());
  ASSERT_TRUE(users->AddUser(L"anna", L"secret"));
  tcUser* bob = users->AddUser(L"bob", L"pw");
  ASSERT_TRUE(bob);
  if (bobsRights) bobsRights(*bob);
  ASSERT_TRUE(users->AddUser(L"carl", L"pw"));
  tcODBC out;
  out.AttachDoc(&doc);
  out.SetAuthCredentials(L"anna", L"secret");
  const int exported = out.ExportDictionary(ds, SExportOptions(), nullptr);
  out.DetachDoc();
  ASSERT_EQ(1, exported) << (out.GetNumSaveErrors() ? wxString(out.GetSaveError(0)) : wxString());
}

}  // namespace dbtest
