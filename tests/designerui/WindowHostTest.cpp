// The one window host: the program's reaches every layer's accessor, a
// fake replaces all of them at once and gives the previous ones back.
#include <gtest/gtest.h>

#include "report/bindings/FormsClasses.h"
#include "report/designer/InspectorLink.h"
#include "report/designerui/DesignerUi.h"
#include "report/engine/DesignerInterface.h"
#include "report/engine/EngineUi.h"
#include "report/engine/StdFunctions.h"
#include "report/inspcore/StdPropEditors.h"
#include "tests/support/FakePrinters.h"
#include "tests/support/FakeWindowHost.h"

namespace {

// What each layer's own accessor answers, side by side with the host's fields.
void ExpectLayersAnswer(const TDQWindowHost &Host)
{
    EXPECT_EQ(DQEngineUi(), Host.EngineUi);
    EXPECT_EQ(DQFunctionDialogs(), Host.FunctionDialogs);
    EXPECT_EQ(DQForms::DQFormsUi(), Host.FormsUi);
    EXPECT_EQ(DQPropEditorDialogs(), Host.PropEditorDialogs);
    EXPECT_EQ(bool(DQInspectorLinkFactory()), bool(Host.InspectorLink));
    EXPECT_EQ(bool(DQDesignerClass), bool(Host.DesignerClass));
    EXPECT_EQ(bool(DQWindowHost().InspectorRegistration), bool(Host.InspectorRegistration));
    EXPECT_EQ(bool(DQWindowHost().PrinterProperties), bool(Host.PrinterProperties));
}

} // namespace

TEST(WindowHost, TheProgramsHostFillsEveryWindowServiceButThePrintSystem)
{
    const TDQWindowHost program = DQProgramWindowHost();
    EXPECT_TRUE(program.EngineUi);
    EXPECT_TRUE(program.FunctionDialogs);
    EXPECT_TRUE(program.FormsUi);
    EXPECT_TRUE(program.PropEditorDialogs);
    EXPECT_TRUE(program.InspectorRegistration);
    EXPECT_TRUE(program.InspectorLink);
    EXPECT_TRUE(program.DesignerClass);
    EXPECT_TRUE(program.PrinterProperties);
    // The printer objects keep the system's own print system.
    EXPECT_FALSE(program.PrintSystem);

    TFakeWindowHost installed(program);
    ExpectLayersAnswer(program);
}

TEST(WindowHost, AFakeReplacesEveryServiceAndGivesThemBack)
{
    TFakeWindowHost program(DQProgramWindowHost());
    const IDQEngineUi *engineUi = DQEngineUi();
    const IDQFunctionDialogs *dialogs = DQFunctionDialogs();
    {
        // A host with nothing: no layer is left with a window of the program.
        TFakeWindowHost none{TDQWindowHost{}};
        ExpectLayersAnswer(TDQWindowHost{});
    }
    EXPECT_EQ(DQEngineUi(), engineUi);
    EXPECT_EQ(DQFunctionDialogs(), dialogs);
    EXPECT_TRUE(DQDesignerClass);
    EXPECT_TRUE(DQInspectorLinkFactory());
}

TEST(WindowHost, TheHostWithOneServiceChangedChangesOnlyThatService)
{
    TFakeWindowHost program(DQProgramWindowHost());
    TFakeWindowHost noEngineUi(DQWindowHostWith([](TDQWindowHost &H) { H.EngineUi = nullptr; }));
    EXPECT_EQ(DQWindowHost().EngineUi, nullptr);
    EXPECT_TRUE(DQFunctionDialogs());
    EXPECT_TRUE(DQForms::DQFormsUi());
    TFakeWindowHost noDesigner(DQWindowHostWith([](TDQWindowHost &H) { H.DesignerClass = nullptr; }));
    EXPECT_FALSE(DQWindowHost().DesignerClass);
    EXPECT_TRUE(DQInspectorLinkFactory());
}

TEST(WindowHost, TheFakeGivesBackThePrintSystemOfTheHostBefore)
{
    auto backend = std::make_shared<FakePrintBackend>();
    TFakeWindowHost before{TDQWindowHost{.PrintSystem = backend}};
    {
        TFakeWindowHost withOwnSystem{TDQWindowHost{.PrintSystem = std::make_shared<FakePrintBackend>()}};
        EXPECT_NE(DQPrintBackendShared(), backend);
    }
    EXPECT_EQ(DQPrintBackendShared(), backend);
}

TEST(WindowHost, ACopyWithAnotherServiceChangedKeepsThePrintLayersBackend)
{
    TFakeWindowHost none{TDQWindowHost{}};
    // The print layer makes its CUPS backend on first use.
    const std::shared_ptr<PrintBackend> made = DQPrintBackendShared();
    ASSERT_TRUE(made);
    {
        TFakeWindowHost noEngineUi(DQWindowHostWith([](TDQWindowHost &H) { H.EngineUi = nullptr; }));
        EXPECT_EQ(DQPrintBackendShared(), made);
    }
    EXPECT_EQ(DQPrintBackendShared(), made);
}
