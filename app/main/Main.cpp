#include "app/ui/PlovdarApp.h"

wxIMPLEMENT_APP(PlovdarApp);
