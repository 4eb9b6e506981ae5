// Font and colours, and UDAll, which spreads them to the other controls.
#include "TMF.h"

#include <QApplication>

using namespace qd;

void TMF::setupAppearance() {}
void TMF::UDAll() {}
void TMF::ChFontClick() {}
void TMF::FontColClick() {}
void TMF::ChPageColClick() {}
void TMF::FormColClick() {}
void TMF::JotColClick() {}
void TMF::ResetColsClick() {}

QColor TMF::shownColour(qint32 value) const
{
    return resolveColour(value, QApplication::palette());
}
