#include "report/designer/InspectorLink.h"

void DQSetInspectorLinkFactory(TDQInspectorLinkFactory Factory) { DQWindowHostForChange().InspectorLink = std::move(Factory); }

const TDQInspectorLinkFactory &DQInspectorLinkFactory() { return DQWindowHost().InspectorLink; }
