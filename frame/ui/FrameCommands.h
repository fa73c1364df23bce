#pragma once
// The main window's command handlers (Edit, Entry, Format, View, Tools and
// Window menus) and dropped files: what can be replaced from outside.
#include <functional>
#include <string>
#include <vector>

class tcInterface;
class wxCommandEvent;
class wxWindow;

// Binds a menu id of the main window to a method of a command interface:
// the binding goes into the global id table and choosing the id runs it
// (tGenericCommandExperiment1). A null interface binds nothing.
void tFrameBindHelperTestTemp2(tcInterface* iface, int id, const std::string& method,
                               const std::vector<std::wstring>& params);
// Runs the binding of the event's id from the id tables (tGenericCommand1).
void tGenericCommandExperiment1(wxCommandEvent& event);
