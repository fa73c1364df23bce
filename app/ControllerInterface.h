#pragma once
// The controller's commands: the program-wide switches and settings, the
// help by topic, the text commands' menu and the stored numbers of older
// scripts. Scripts and pages call them as the methods of the named
// interface "controller" (the controller's own, which its pages' command
// lists name by handle). GUI thread only.
#include <functional>
#include <string>
#include <vector>

#include "common/CommandInterface.h"

class tcCommandRegistry;
class tcController;
class tcDocument;
struct tsCoreSwitches;

// The interface "controller": its methods are the declared commands'.
class tcInterfaceController : public tcCommandInterface {
 public:
  tcInterfaceController() : tcCommandInterface("controller") {}
};

// Declares the controller's commands (once; the composition root does at
// start-up). The section windows are reached through tcSectionWindowOps;
// the text-commands menu and the termbase's languages chooser are window
// requests (common/Services.h).
void tDeclareControllerCommands(tcCommandRegistry& commands);

// The controller's settings commands as calls: the interface's methods of
// the same names and the section windows' registry commands run them, with
// the switches of the context they are handed.
//
// The preview's smart and edit-in-preview modes: both flipped together (on
// when either was off), the smart mode alone, or the edit mode alone (which
// turns the smart mode on with it).
enum class teEditPreviewToggle { Both, Smart, Edit };
void tToggleEditPreview(teEditPreviewToggle which, const tsCoreSwitches& switches);
// The superuser switches; nothing for a user who may not change the
// structure of the document the switch is flipped for
// (tMayUseSuperuserSwitches, common/Privileges.h: any user without a
// document).
void tToggleSuspendEditEvents(const tcDocument* doc);
void tToggleNoUpdateTimestamps(const tcDocument* doc, tsCoreSwitches& switches);
void tToggleAllowAddChildWithoutRelation(const tcDocument* doc);
// The administrator's switches.
void tToggleBenchmarkInfo();
void tToggleDebugInfo();
void tToggleRepairDupIDsOnSave(tsCoreSwitches& switches);
void tToggleNewEditController(tsCoreSwitches& switches);
void tTogglePreviewMaskedEntries(tsCoreSwitches& switches);
// Flips the on/off user setting of group and key (made when missing);
// with fewer than two texts it reports the call and changes nothing.
void tToggleUserSetting(const std::vector<std::wstring>& groupAndKey);
// Stores the number of group, key and value; fewer than three texts are
// reported and change nothing.
void tChangeUserSettingInt(const std::vector<std::wstring>& groupKeyAndValue);
// The font size of the interface item of that id (its GUID text); false
// for an id no item has.
bool tSetInterfaceFontSize(float size, const std::wstring& itemId);
