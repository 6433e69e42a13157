// Calls of shared-library functions on a machine where libffi, which makes
// them, cannot be opened (no such file, or a library without its
// functions): a script error naming the library, never a crash, and the
// called library is released as after any failed call. The file is named
// by a test hook; the real one is opened again afterwards.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include "ScriptTestSupport.h"

namespace {

const char *const DefaultFfiFile = "libffi.so.8";

QString CallLibraryUnit(const QString &Body)
{
    GlobalInterpreterAdapter()->AddConst("T", "TestLib", Variant(QStringLiteral(INTERP_TESTLIB)));
    return "unit T;\nfunction AddOne(x: Integer): Integer; external TestLib name 'AddOne';\n"
           "function main: Integer;\n" +
           Body + "\nend.";
}

} // namespace

class ExternalCallsWithoutLibrary : public ::testing::TestWithParam<const char *>
{
protected:
    void TearDown() override { SetInterpreterCallLibraryFile(QString::fromLatin1(DefaultFfiFile)); }
};

TEST_P(ExternalCallsWithoutLibrary, FailAsAScriptErrorNamingTheLibrary)
{
    const QString file = QString::fromLatin1(GetParam());
    TAllowExternals allowed;
    SetInterpreterCallLibraryFile(file);
    EchoLines().clear();
    TRunResult r = RunScript(CallLibraryUnit("begin Echo('before'); Result := AddOne(1); Echo('after'); end;"));
    EXPECT_EQ(r.Code, 201) << r.Message.toStdString();
    EXPECT_TRUE(r.Message.contains(QStringLiteral("'AddOne'"))) << r.Message.toStdString();
    EXPECT_TRUE(r.Message.contains(QStringLiteral("external function call library ") + file))
        << r.Message.toStdString();
    EXPECT_EQ(EchoLines(), QStringList({"before"}));
    EXPECT_EQ(dlopen(INTERP_TESTLIB, RTLD_NOW | RTLD_NOLOAD), nullptr);

    // The real library is opened anew at the next call.
    SetInterpreterCallLibraryFile(QString::fromLatin1(DefaultFfiFile));
    EchoLines().clear();
    r = RunScript(CallLibraryUnit("begin Echo(AddOne(41)); end;"));
    EXPECT_EQ(r.Code, -100) << r.Message.toStdString();
    EXPECT_EQ(EchoLines(), QStringList({"42"}));
}

// A file that does not exist, and a library that lacks the functions.
INSTANTIATE_TEST_SUITE_P(Files, ExternalCallsWithoutLibrary, ::testing::Values("libdq-no-such-ffi.so.8", "libc.so.6"));
