#pragma once
// One window host for the life of a test: the services the test fills
// answer, every other one is none; the host installed before comes back
// at the end.
#include <utility>

#include "report/engine/WindowHost.h"

class TFakeWindowHost
{
public:
    explicit TFakeWindowHost(TDQWindowHost Host) : FOld(DQInstallWindowHost(std::move(Host))) {}
    ~TFakeWindowHost() { DQInstallWindowHost(std::move(FOld)); }
    TFakeWindowHost(const TFakeWindowHost &) = delete;
    TFakeWindowHost &operator=(const TFakeWindowHost &) = delete;

private:
    TDQWindowHost FOld;
};
