// The preferences, jotter and scheme files, and the scheme commands.
#include "TMF.h"

using namespace qd;

void TMF::setupPrefs() {}
void TMF::ReadP() {}
void TMF::WriteP() {}
void TMF::ReadJ() {}
void TMF::WriteJ() {}
void TMF::ReadS() {}
void TMF::WriteS() {}
void TMF::AddSchClick() {}
void TMF::RemSchClick() {}
void TMF::AppSchClick() {}
