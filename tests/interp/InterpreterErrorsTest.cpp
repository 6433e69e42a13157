/*
 * Checks the interpreter's error table and the exception built from it. A code is looked up to
 * give a message template, the raising routines fill in names and a position, and the resulting
 * exception can be partly reset or take over another exception's data.
 */
#include <gtest/gtest.h>

#include "report/interp/InterpreterErrors.h"

TEST(InterpreterErrors, TableHasAllCodesWithTheirTexts)
{
    // This counts table entries, not the highest code: codes have gaps and go past 400.
    EXPECT_EQ(InterpreterErrorCount(), 61);
    struct Case { int code; const char *text; };
    // Templates come back with their placeholders unfilled. Codes without an entry, such as 9 and
    // -1, give an empty string.
    const Case cases[] = {
        {0, "Ok"},
        {2, "Internal interpreter error: %s"},
        {5, "Error in unit '%0:s' on line %1:d : %2:s"},
        {8, "Expression is too complex - overflow"},
        {52, "Stack overflow"},
        {59, "Cannot free '%s': the script did not create it, or something else holds it"},
        {60, "String too long: more than %s characters"},
        {61, "Cannot move '%s' to another owner: the script did not create it"},
        {66, "Variable required: the var argument '%s' names no variable, element or field"},
        {63, "Time limit of %s seconds spent: the script was stopped"},
        {103, "%0:s expected but %1:s found"},
        {107, " not allowed before else"},
        {183, "Incompatible types: '%0:s' and '%1:s'"},
        {190, "Invalid calling convention for function '%s'"},
        {201, "Calling '%0:s' failed: '%1:s'"},
        {306, "Integer Constant'"},
        {401, "Implementation of unit not found"},
        {9, ""},
        {-1, ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(LoadStr2(c.code), QString::fromUtf8(c.text)) << c.code;
}

TEST(InterpreterErrors, RaisingRoutinesFillNamesAndPosition)
{
    try {
        InterpreterErrorN(104, 17, "Foo");
        // Reached only if nothing was raised.
        FAIL();
    } catch (const EInterpreterError &e) {
        EXPECT_EQ(e.Message(), "Undeclared Identifier 'Foo'");
        EXPECT_EQ(e.FErrMessage, e.Message());
        EXPECT_EQ(e.FErrPos, 17);
        EXPECT_EQ(e.FErrCode, 104);
        EXPECT_TRUE(e.FErrName2.isEmpty());
        EXPECT_FALSE(e.FExceptionPos);
        EXPECT_EQ(e.FErrLine, 0);
    }
    try {
        // Both names are table texts themselves: 302 fills %0:s and 309 fills %1:s of message 103.
        InterpreterErrorN2(103, 3, LoadStr2(302), LoadStr2(309));
        FAIL();
    } catch (const EInterpreterError &e) {
        EXPECT_EQ(e.Message(), "Identifier expected but Statement found");
    }
    try {
        // A code without text must still raise, just with an empty message.
        InterpreterError(9, 1);
        FAIL();
    } catch (const EInterpreterError &e) {
        EXPECT_TRUE(e.Message().isEmpty());
    }
}

TEST(InterpreterErrors, ClearAndAssign)
{
    EInterpreterError e(104, 5, "x");
    e.FErrUnitName = "U";
    e.FErrLine = 3;
    e.FExceptionPos = true;
    // Clear() drops the location only; code and message survive.
    e.Clear();
    EXPECT_EQ(e.FErrCode, 104);
    EXPECT_EQ(e.Message(), "Undeclared Identifier 'x'");
    EXPECT_EQ(e.FErrPos, -1);
    EXPECT_EQ(e.FErrLine, -1);
    EXPECT_FALSE(e.FExceptionPos);
    EXPECT_TRUE(e.FErrUnitName.isEmpty());

    EInterpreterError last(-1, -1);
    // A foreign exception supplies just its message, so the code reads -1; an interpreter error
    // also brings code and position.
    last.Assign(EConvertError("bad"));
    EXPECT_EQ(last.Message(), "bad");
    EXPECT_EQ(last.FErrCode, -1);
    last.Assign(EInterpreterError(110, 4));
    EXPECT_EQ(last.FErrCode, 110);
    EXPECT_EQ(last.FErrPos, 4);
    EXPECT_EQ(last.FErrMessage, "Missing operator or semicolon");
}
