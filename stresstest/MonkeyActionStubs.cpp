// Actions of the monkey that only log their name until they are built.
#include "stresstest/Monkey.h"
#include "stresstest/TickActions.h"

#include "fendcore/log/Log.h"

void tcMonkey::DlgFind() { tcLog::LogStr("tcMonkey::DlgFind"); }
void tcMonkey::DlgReplace() { tcLog::LogStr("tcMonkey::DlgReplace"); }
void tcMonkey::DlgReplaceAttachOnly() { tcLog::LogStr("tcMonkey::DlgReplaceAttachOnly"); }


void tInstallStressDialogTesters() { tcLog::LogStr("tInstallStressDialogTesters"); }
