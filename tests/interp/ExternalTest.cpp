/*
 * Runs short scripts that declare external functions and checks both ends of a call: the values
 * that come back, and the error code and message when it cannot be made. ExtUnit builds the
 * script's text, RunScript runs it, and the outcome is read from TRunResult and the echoed lines.
 * Whether calls are allowed is a process-wide policy, so tests expecting a call to go through hold
 * a TAllowExternals while they run.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <dlfcn.h>

#include "ScriptTestSupport.h"

namespace {

// The body must bring its own "begin ... end;", because the "end." added here closes the unit, not
// main.
QString ExtUnit(const QString &decls, const QString &body)
{
    // Scripts write "external TestLib", so the constant holding the library's path has to exist
    // before the unit is run.
    GlobalInterpreterAdapter()->AddConst("T", "TestLib", Variant(QStringLiteral(INTERP_TESTLIB)));
    return "unit T;\n" + decls + "\nfunction main: Integer;\n" + body + "\nend.";
}

} // namespace

TEST(InterpreterExternal, CallsByDeclaredCodes)
{
    const char *decls =
        "function AddOne(x: Integer): Integer; external TestLib name 'AddOne';\n"
        "procedure SetTo(var target: Integer; value: Integer); external TestLib name 'SetTo';\n"
        "function Utf16Len(s: string): Integer; external TestLib name 'Utf16Len';\n"
        "function IsPositive(x: Integer): Boolean; external TestLib name 'IsPositive';\n"
        "var v: Integer;";
    TAllowExternals allowed;
    // SetTo writes through its var parameter, so v must read 9 afterwards. The text has two
    // Chinese characters and three letters: 5 UTF-16 units, where UTF-8 would give 9 bytes.
    TRunResult r = RunScript(ExtUnit(decls, "begin Echo(AddOne(41)); SetTo(v, 9); Echo(v); "
                                            "Echo(Utf16Len('中文abc')); Echo(IsPositive(3)); Echo(IsPositive(-3)); end;"));
    ASSERT_EQ(r.Code, -100) << r.Message.toStdString();
    EXPECT_EQ(EchoLines(), QStringList({"42", "9", "5", "True", "False"}));
}

TEST(InterpreterExternal, ErrorsByTable)
{
    struct Case { const char *decl; const char *call; int code; const char *name; };
    const Case cases[] = {
        {"function F(x: Integer): Integer; external 'no-such-lib.so' name 'AddOne';", "F(1)", 184, "no-such-lib.so"},
        {"function F(x: Integer): Integer; external TestLib name 'Missing';", "F(1)", 187, "Missing"},
        {"function F(x: Integer): string; external TestLib name 'AddOne';", "F(1)", 186, "AddOne"},
        {"function F(x: Double): Integer; external TestLib name 'AddOne';", "F(1)", 185, "AddOne"},
        // Arguments are prepared before the result is looked at.
        {"function F(x: Double): string; external TestLib name 'AddOne';", "F(1)", 185, "AddOne"},
        {"function F(x: Integer): Integer; external TestLib index 3;", "F(1)", 187, ""},
    };
    TAllowExternals allowed;
    for (const Case &c : cases) {
        TRunResult r = RunScript(ExtUnit(c.decl, QString("begin Result := %1; end;").arg(c.call)));
        EXPECT_EQ(r.Code, c.code) << c.decl << " " << r.Message.toStdString();
        EXPECT_TRUE(r.Message.contains(QString("'%1'").arg(c.name))) << r.Message.toStdString();
    }
}

TEST(InterpreterExternal, LibraryIsReleasedAndErrnoKept)
{
    TAllowExternals allowed;
    TRunResult r = RunScript(ExtUnit("function FailWith(c: Integer): Integer; external TestLib name 'FailWith';",
                                     "begin Result := FailWith(33); end;"));
    ASSERT_EQ(r.Code, -100) << r.Message.toStdString();
    // Read after the whole run, so nothing the interpreter does once the function returns may
    // leave another errno. It also has to come before the dlopen below, which may set errno
    // itself.
    EXPECT_EQ(errno, 33);
    // RTLD_NOLOAD loads nothing and gives a handle only if the library is still in the process, so
    // null means the run let go of it.
    EXPECT_EQ(dlopen(INTERP_TESTLIB, RTLD_NOW | RTLD_NOLOAD), nullptr);
}

TEST(InterpreterExternal, DisabledExternalFunctionsAreNotFound)
{
    EnsureScriptSystem();
    TInterpreterProgram p;
    p.SetDisableExternalFunctions(true);
    TRunResult r = RunScript(ExtUnit("function AddOne(x: Integer): Integer; external TestLib name 'AddOne';",
                                     "begin Result := AddOne(1); end;"),
                             &p);
    // No TAllowExternals is held here, yet the code is 104 and not the policy's 62: the program's
    // own switch takes effect first.
    EXPECT_EQ(r.Code, 104);
}

TEST(InterpreterExternal, RefusedUnlessTheUserAllowsThem)
{
    // No policy (a host that never said), and one that says no: the call is
    // error 62 naming the function and the setting, and the library is not
    // even loaded.
    for (const TInterpreterExternalsPolicy policy : {TInterpreterExternalsPolicy(nullptr),
                                                     TInterpreterExternalsPolicy([] { return false; })}) {
        SetInterpreterExternalsPolicy(policy);
        // Emptied each round, so a 'before' from the first policy cannot satisfy the check for the
        // second.
        EchoLines().clear();
        TRunResult r = RunScript(ExtUnit("function AddOne(x: Integer): Integer; external TestLib name 'AddOne';",
                                         "begin Echo('before'); Result := AddOne(1); Echo('after'); end;"));
        EXPECT_EQ(r.Code, 62) << r.Message.toStdString();
        EXPECT_TRUE(r.Message.contains(QStringLiteral("'AddOne'"))) << r.Message.toStdString();
        EXPECT_TRUE(r.Message.contains(QStringLiteral("AllowExternalFunctions"))) << r.Message.toStdString();
        // 'before' shows that the script starts and is refused only on reaching the call; the
        // missing 'after' shows that the error ends it.
        EXPECT_EQ(EchoLines(), QStringList({"before"}));
        EXPECT_EQ(dlopen(INTERP_TESTLIB, RTLD_NOW | RTLD_NOLOAD), nullptr);
    }
    // Drops the refusing policy left by the loop, so the success below comes from TAllowExternals
    // alone.
    SetInterpreterExternalsPolicy(nullptr);
    TAllowExternals allowed;
    EXPECT_EQ(RunScript(ExtUnit("function AddOne(x: Integer): Integer; external TestLib name 'AddOne';",
                                "begin Result := AddOne(1); end;"))
                  .Code,
              -100);
}
