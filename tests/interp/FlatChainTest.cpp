// Expressions chaining many operators on one level ("1+1+...+1") are
// worked out, or refused as too complex, without a stack frame per operand
// on either path: a long chain is no way to crash the program.
#include <gtest/gtest.h>

#include "ScriptTestSupport.h"
#include "report/interp/InterpreterCompiled.h"

namespace {

// "function main: Integer; begin Result := 1+1+...+1; end;" of N operands,
// with the operators of Ops taken in turn.
QString FlatChainUnit(int N, const QString &Ops)
{
    QString chain;
    chain.reserve(N * 2);
    chain += u'1';
    for (int i = 1; i < N; ++i) {
        chain += Ops[i % Ops.size()];
        chain += u'1';
    }
    return QStringLiteral("unit U;\nfunction main: Integer;\nbegin\n  Result := %1;\nend;\nend.").arg(chain);
}

struct TFlatChainOutcome
{
    TRunResult Run;
    int Compiled = 0;
};

TFlatChainOutcome RunFlatChain(const QString &Source, int Mode)
{
    SetInterpreterCompiledPath(Mode);
    TInterpreterProgram program;
    TFlatChainOutcome out;
    out.Run = RunScript(Source, &program);
    out.Compiled = program.CompiledCode().CompiledCount();
    SetInterpreterCompiledPath(-1);
    return out;
}

} // namespace

TEST(FlatChains, LongChainsAreWorkedOutOrRefusedOnBothPaths)
{
    EnsureScriptSystem();
    const struct
    {
        int N;
        const char *Ops;
        int Expected; // 0: too complex
        int Compiled; // routines the compiled path compiled
    } cases[] = {
        {50, "+", 50, 1},
        // Longer chains run on the token path.
        {150, "+", 150, 0},
        // Operators of two priorities: "1+1*1+1*1...": every product is 1.
        {151, "*+", 76, 0},
        {30000, "+", 0, 0},
        {200000, "+", 0, 0},
        {200001, "*+", 0, 0},
    };
    for (const auto &c : cases) {
        const QString source = FlatChainUnit(c.N, QString::fromLatin1(c.Ops));
        const TFlatChainOutcome token = RunFlatChain(source, 0);
        const TFlatChainOutcome compiled = RunFlatChain(source, 1);
        for (const TFlatChainOutcome *out : {&token, &compiled}) {
            if (c.Expected) {
                ASSERT_EQ(out->Run.Code, -100) << c.N << " " << out->Run.Message.toStdString();
                EXPECT_EQ(out->Run.Value.AsInteger(), c.Expected) << c.N;
            } else {
                EXPECT_EQ(out->Run.Code, 8) << c.N << " " << out->Run.Message.toStdString();
                EXPECT_EQ(out->Run.Line, 4) << c.N;
            }
        }
        EXPECT_EQ(compiled.Run.Message, token.Run.Message) << c.N;
        EXPECT_EQ(compiled.Compiled, c.Compiled) << c.N;
    }
}
