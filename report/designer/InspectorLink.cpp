#include "report/designer/InspectorLink.h"

namespace {

TDQInspectorLinkFactory &Factory()
{
    static TDQInspectorLinkFactory factory;
    return factory;
}

} // namespace

void DQSetInspectorLinkFactory(TDQInspectorLinkFactory Factory_) { Factory() = std::move(Factory_); }

const TDQInspectorLinkFactory &DQInspectorLinkFactory() { return Factory(); }
