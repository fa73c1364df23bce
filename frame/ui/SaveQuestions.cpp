// What the main window asks before a save writes over a file.
#include "frame/ui/SaveQuestions.h"

#include <wx/defs.h>

#include "common/DocumentHelpers.h"
#include "common/Services.h"
#include "fendcore/io/HalvorFile.h"
#include "fendcore/io/IO.h"
#include "fendcore/io/IORegistry.h"
#include "fendcore/io/Reporter.h"
#include "fendcore/io/SharedStorage.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/log/Log.h"
#include "fendcore/model/Document.h"
#include "frame/ui/FrameWindow.h"
#include "import/InterchangeSave.h"

using loc::Tr;

CSaveQuestions::CSaveQuestions(CFrameWindow& host, const tcIORegistry& formats)
    : CFramePart(host), m_Formats(formats) {}

teNativeSaveCheck CSaveQuestions::CheckNativeFile(tcHalvorFile* native, const tcIO* io) {
  // Nobody to ask: the file's own save refuses it, and its reason is told
  // where the save reports.
  if (tNoUserInteraction()) return teNativeSaveCheck::Proceed;
  if (native->IsReadOnly()) {
    const std::wstring text = loc::TrFill(
        "SAVE_OPENED_READ_ONLY_ASK_ANOTHER_NAME",
        {native->LockedBy() ? native->LockedBy()->Describe() : Tr("SAVE_HELD_BY_ANOTHER_PROGRAM")});
    if (tMessages().Ask(text, Tr("MESSAGETITLE_CONFIRM"), wxYES_NO | wxICON_WARNING, &Host()) == wxYES)
      return teNativeSaveCheck::SaveAs;
    return teNativeSaveCheck::Stop;
  }
  if (native->ChangedOnDiskSinceLoad()) {
    const std::wstring text = loc::TrFill("SAVE_FILE_CHANGED_ON_DISK", {io->GetDatasource()});
    if (tMessages().Ask(text, Tr("MESSAGETITLE_CONFIRM"), wxYES_NO | wxNO_DEFAULT | wxICON_WARNING, &Host()) != wxYES) {
      kwLog(L"Save: the file changed on disk; not overwritten");
      return teNativeSaveCheck::Stop;
    }
    native->AllowOverwriteOnce();
  }
  return teNativeSaveCheck::Proceed;
}

void CSaveQuestions::AgreeWriteBack(const tcIO* io) {
  m_pWriteBackIO = io;
  m_sWriteBackSource = io ? io->GetDatasource() : std::wstring();
}

teWriteBack CSaveQuestions::AskWriteBack(const tcDocument* doc, const tcIO* io, tiReporter& reporter) {
  const teInterchange format = tInterchangeOfTag(m_Formats.GetIOTag(io->GetDatasourceType()));
  if (format == teInterchange::None) return teWriteBack::Format;
  if (io == m_pWriteBackIO && io->GetDatasource() == m_sWriteBackSource) return teWriteBack::Format;
  const std::wstring name = tInterchangeName(format);
  const std::wstring refusal = tInterchangeSaveRefusal(*doc, format);
  // Nobody to ask (a watch folder's save, a script's command): the other
  // tool's file is written back only as the user's own Save does once he
  // agreed, and nothing is saved under a name he did not choose. He is
  // told why the document was not saved.
  if (tNoUserInteraction()) {
    const std::wstring why = refusal.empty()
                                 ? loc::TrFill("SAVE_WRITE_BACK_NOT_AGREED", {name, io->GetDatasource(), name})
                                 : loc::TrFill("SAVE_WRITE_BACK_REFUSED_NOT_SAVED", {refusal});
    kwLog(L"Save: not written back as %ls: nobody to ask", name.c_str());
    reporter.Message(teReportSeverity::Error, why, Tr("MESSAGETITLE_ERROR"));
    return teWriteBack::Cancel;
  }
  if (!refusal.empty()) {
    const std::wstring text = loc::TrFill("SAVE_WRITE_BACK_REFUSED_ASK_NATIVE", {refusal, name});
    return tMessages().Ask(text, Tr("MESSAGETITLE_CONFIRM"), wxYES_NO | wxICON_WARNING, &Host()) == wxYES
               ? teWriteBack::NativeFile
               : teWriteBack::Cancel;
  }
  const std::wstring text = loc::TrFill("SAVE_WRITE_BACK_QUESTION", {name, io->GetDatasource(), name, name});
  const int answer = tMessages().AskLabelled(text, Tr("MESSAGETITLE_CONFIRM"), wxICON_QUESTION,
                                             loc::TrFill("SAVE_WRITE_BACK_BUTTON", {name}),
                                             Tr("SAVE_AS_NATIVE_FILE_BUTTON"), Tr("DIALOG_CANCEL"), &Host());
  if (answer == wxYES) {
    AgreeWriteBack(io);
    return teWriteBack::Format;
  }
  if (answer == wxNO) return teWriteBack::NativeFile;
  kwLog(L"Save: writing back as %ls not confirmed", name.c_str());
  return teWriteBack::Cancel;
}

void CSaveQuestions::ForgetIO(const tcIO* io) {
  if (io == m_pWriteBackIO) AgreeWriteBack(nullptr);
}

bool CSaveQuestions::MayDropWhatTheSaveLeft(const tcDocument* doc, tcIO* io) {
  if (!doc || !tSharedStorage(io) || !tHoldsUnsavedChanges(doc)) return true;
  if (tNoUserInteraction()) return false;
  // Only a change of the structure, the styles or the users was left: no
  // count of entries to give.
  const size_t left = tEntriesUnsaved(doc).size();
  const std::wstring question = left ? loc::TrFill("DOC_CLOSE_LOSE_UNSTORED", {std::to_wstring(left)})
                                     : Tr("DOC_CLOSE_LOSE_UNSTORED_CHANGES");
  return tMessages().Ask(question, Tr("MESSAGETITLE_CONFIRM"), wxYES_NO | wxNO_DEFAULT | wxICON_WARNING, &Host()) ==
         wxYES;
}
