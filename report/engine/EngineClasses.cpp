#include "report/engine/EngineClasses.h"

#include "report/engine/Bands.h"

void DQRegisterEngineClasses() { DQRegisterBandClasses(); }
