// The printout of the day's messages.
#include "TMF.h"

using namespace qd;

void TMF::PrintButClick() {}
