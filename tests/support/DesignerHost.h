#pragma once
// The installed window host with the designer's services added, the
// designer's start-up registration made first: for the tests that open the
// real designer window (TFakeWindowHost host(DQWindowHostWithDesigner())).
#include "report/designer/DesignerComponent.h"
#include "report/designerui/DesignerUi.h"
#include "tests/support/FakeWindowHost.h"

inline TDQWindowHost DQWindowHostWithDesigner()
{
    DQRegisterDesigner();
    return DQWindowHostWith(DQAddDesignerUi);
}
