#pragma once
// The "controller" command interface (the controller owns and registers it): controller-level commands that menus,
// toolbars, command links and scripts reach by method name. Every known
// method answers true (or a true variant) whatever it did; an unknown name
// answers false. A node or document parameter is a live-object handle; a
// parameter that is missing or names nothing live makes the method do
// nothing. GUI thread only.
#include <functional>
#include <string>
#include <vector>

#include "fendcore/registry/Interface.h"

class tcController;
class tcDocument;

// The section windows are reached through tcSectionWindowOps; the
// text-commands menu and the termbase's languages chooser are window
// requests (common/Services.h).


class tcInterfaceController : public tcInterface {
 public:
  explicit tcInterfaceController(tcController* controller = nullptr) : m_pController(controller) {}
  bool ICallMethod(const char* method, const std::vector<std::wstring>& params) override;
  tcVariant ICallMethodNew(const char* method, const std::vector<tcVariant>& args) override;

 private:
  tcController* m_pController;
};

// The controller's settings commands as calls: the interface's methods of
// the same names and the section windows' registry commands run them.
//
// The preview's smart and edit-in-preview modes: both flipped together (on
// when either was off), the smart mode alone, or the edit mode alone (which
// turns the smart mode on with it).
enum class teEditPreviewToggle { Both, Smart, Edit };
void tToggleEditPreview(teEditPreviewToggle which);
// The superuser switches; nothing for a user who may not change the
// structure of the document the switch is flipped for
// (tMayUseSuperuserSwitches: any user without a document).
bool tMayUseSuperuserSwitches(const tcDocument* doc);
void tToggleSuspendEditEvents(const tcDocument* doc);
void tToggleNoUpdateTimestamps(const tcDocument* doc);
void tToggleAllowAddChildWithoutRelation(const tcDocument* doc);
// The administrator's switches.
void tToggleBenchmarkInfo();
void tToggleDebugInfo();
void tToggleRepairDupIDsOnSave();
void tToggleNewEditController();
void tTogglePreviewMaskedEntries();
// Flips the on/off user setting of group and key (made when missing);
// with fewer than two texts it reports the call and changes nothing.
void tToggleUserSetting(const std::vector<std::wstring>& groupAndKey);
// Stores the number of group, key and value; fewer than three texts are
// reported and change nothing.
void tChangeUserSettingInt(const std::vector<std::wstring>& groupKeyAndValue);
// The font size of the interface item of that id (its GUID text); false
// for an id no item has.
bool tSetInterfaceFontSize(float size, const std::wstring& itemId);
