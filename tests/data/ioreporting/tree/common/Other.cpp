// Outside the IO folders the check reads nothing.
void Other() { kwLogVisibleWarning(L"fine here"); }
