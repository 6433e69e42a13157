/*
 * Fetches the factory from the window host on each call, caching nothing.
 */
#include "report/designer/InspectorLink.h"

const TDQInspectorLinkFactory &DQInspectorLinkFactory() { return DQWindowHost().InspectorLink; }
