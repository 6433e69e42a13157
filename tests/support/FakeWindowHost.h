#pragma once
// One window host for the life of a test: the services the test fills
// answer, every other one is none; the host installed before comes back
// at the end. A test or fixture that swaps one service and keeps the rest
// installs DQWindowHostWith([&](TDQWindowHost &H) { H.EngineUi = &ui; }).
#include "report/engine/WindowHost.h"

class TFakeWindowHost : public TDQWindowHostScope
{
public:
    using TDQWindowHostScope::TDQWindowHostScope;
};
