// Hooks of pages that the request cycle calls after answers and failures. Each page replaces
// its hook when it is built: the external indicator rows, the metrology controls and the
// scheme-and-ratio group. Until then there is nothing on screen for them to change.
#include "main/TForm1.h"

void TForm1::xNoInfoInd(int) {}
void TForm1::EnableCalibControls(bool) {}
void TForm1::EnableSchemeGroup(bool) {}
