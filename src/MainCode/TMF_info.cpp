// The Information page: the about scroller and the fixed texts.
#include "TMF.h"

using namespace qd;

void TMF::setupInfo() {}
void TMF::ScrollTimerTimer() {}
void TMF::StartScrollClick() {}
void TMF::ScrPanDblClick() {}
