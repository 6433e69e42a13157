/*
 * Turns numeric error codes into message texts and throws them as EInterpreterError. The throw
 * helpers hand code, position and names to the constructor, which looks the text up with LoadStr2,
 * fills it in with FormatErrorText and keeps a second copy in FErrMessage. That copy stays free of
 * unit and line, so a message can be decorated later from the plain text. The table is constant,
 * and the lookup and formatting functions keep no state between calls.
 */
#include "report/interp/InterpreterErrors.h"

#include <iterator>

namespace {

struct TErrorEntry
{
    int32_t Code;
    const char16_t *Text;
};

// The texts of 301 to 309 are fragments, not whole messages: one of them becomes the first name of
// code 103, as in "Identifier expected but 'x' found". Code 5 has three placeholders and is filled
// by DecoratedMessage, because FormatErrorText has just two names to give.
const TErrorEntry InterpreterErrors[] = {
    {0, u"Ok"},
    {1, u"Unknown error"},
    {2, u"Internal interpreter error: %s"},
    {3, u"User break"},
    {4, u"Re-raising an exception only allowed in exception handler"},
    {5, u"Error in unit '%0:s' on line %1:d : %2:s"},
    {6, u"External error in unit '%0:s' on line %1:d : %2:s"},
    {7, u"Access denied to '%s'"},
    {8, u"Expression is too complex - overflow"},
    {31, u"Record '%s' not defined"},
    {52, u"Stack overflow"},
    {53, u"Type mismatch"},
    {55, u"Function 'main' undefined"},
    {56, u"Unit '%s' not found"},
    {57, u"Event '%s' not registered"},
    {58, u"DFM '%s' not found"},
    {59, u"Cannot free '%s': the script did not create it, or something else holds it"},
    {60, u"String too long: more than %s characters"},
    {61, u"Cannot move '%s' to another owner: the script did not create it"},
    {62, u"External function '%s' refused: scripts may call shared libraries only when the setting "
         u"AllowExternalFunctions (section Script of the report library's settings file) is on, or with --allow-externals"},
    {63, u"Time limit of %s seconds spent: the script was stopped"},
    {64, u"Memory budget of %s MB spent: the script was stopped (setting MemoryBudgetMB, section Script of the "
         u"report library's settings file)"},
    {65, u"%0:s has no event '%1:s': a script routine cannot be assigned to it"},
    {66, u"Variable required: the var argument '%s' names no variable, element or field"},
    {101, u"Error in remark"},
    {103, u"%0:s expected but %1:s found"},
    {104, u"Undeclared Identifier '%s'"},
    {105, u"Type of expression must be boolean"},
    {106, u"Class type required"},
    {107, u" not allowed before else"},
    {108, u"Type of expression must be integer"},
    {109, u"Record, object or class type required"},
    {110, u"Missing operator or semicolon"},
    {111, u"Identifier redeclared: '%s'"},
    {171, u"Array index out of bounds"},
    {172, u"Too many array bounds"},
    {173, u"Not enough array bounds"},
    {174, u"Invalid array dimension"},
    {175, u"Invalid array range"},
    {176, u"Array type required"},
    {181, u"Too many actual parameters"},
    {182, u"Not enough parameters"},
    {183, u"Incompatible types: '%0:s' and '%1:s'"},
    {184, u"Error loading library '%s'"},
    {185, u"Invalid type of argument in call to function '%s'"},
    {186, u"Invalid type of result in call to function '%s'"},
    {187, u"Can't get proc address for function '%s'"},
    {188, u"Invalid type of argument in call to function '%s'"},
    {189, u"Invalid type of result in call to function '%s'"},
    {190, u"Invalid calling convention for function '%s'"},
    {201, u"Calling '%0:s' failed: '%1:s'"},
    {301, u"Expression"},
    {302, u"Identifier"},
    {303, u"Declaration"},
    {304, u"End of File"},
    {305, u"Class Declaration"},
    {306, u"Integer Constant'"},
    {307, u"Integer Value"},
    {308, u"String Constant"},
    {309, u"Statement"},
    {401, u"Implementation of unit not found"},
};

} // namespace

// The codes have gaps, so the table is searched by code and not indexed. A code such as -1 gives a
// null string, and an exception built with it starts with an empty message.
QString LoadStr2(int32_t code)
{
    for (const TErrorEntry &e : InterpreterErrors)
        if (e.Code == code)
            return QString::fromUtf16(e.Text);
    return QString();
}

int InterpreterErrorCount()
{
    return int(std::size(InterpreterErrors));
}

QString FormatErrorText(const QString &text, const QString &name1, const QString &name2)
{
    // Only string placeholders occur in the table texts that get names;
    // positional forms pick the name, plain "%s" takes the names in turn.
    QString result;
    result.reserve(text.size() + name1.size() + name2.size());
    // Index of the name that the next plain "%s" takes.
    int next = 0;
    const int n = int(text.size());
    for (int i = 0; i < n; ++i) {
        QChar c = text[i];
        // A percent sign at the very end has nothing after it to examine and is copied as it is.
        if (c != u'%' || i + 1 >= n) {
            result += c;
            continue;
        }
        if (text[i + 1] == u'%') {
            result += u'%';
            ++i;
            continue;
        }
        int j = i + 1;
        int index = -1;
        // Just one digit is read as a position. In "%1:s" at i = 0, j starts at 1, index becomes 1
        // and j moves to 3, the type letter.
        if (j + 2 < n && text[j].isDigit() && text[j + 1] == u':') {
            index = text[j].digitValue();
            j += 2;
        }
        if (j < n && (text[j] == u's' || text[j] == u'd')) {
            if (index < 0)
                index = next;
            // A plain "%s" after a positional one goes on from there: after "%0:s" it takes name2.
            // An index above 1 inserts nothing.
            next = index + 1;
            result += index == 0 ? name1 : index == 1 ? name2 : QString();
            // Continues behind the type letter. The inserted name is not scanned again, so a "%s"
            // inside a name stays as text.
            i = j;
            continue;
        }
        result += c;
    }
    return result;
}

EInterpreterError::EInterpreterError(int32_t errCode, int32_t errPos, const QString &name1,
                                     const QString &name2)
    : Exception(FormatErrorText(LoadStr2(errCode), name1, name2)),
      FErrCode(errCode),
      FErrPos(errPos),
      FErrName1(name1),
      FErrName2(name2)
{
    // DecorateError rebuilds the message from this plain text, so it must be taken before any
    // decoration.
    FErrMessage = Message();
}

// For an exception of another class FErrMessage and the code keep their old values;
// UpdateExceptionPos sets them itself in that case.
void EInterpreterError::Assign(const std::exception &e)
{
    SetMessage(ExceptionMessage(e));
    if (auto *ie = dynamic_cast<const EInterpreterError *>(&e)) {
        FErrCode = ie->FErrCode;
        FErrPos = ie->FErrPos;
        FErrName1 = ie->FErrName1;
        FErrName2 = ie->FErrName2;
        FErrMessage = ie->FErrMessage;
    }
}

// Code and message texts stay as they were. Resetting FExceptionPos matters most: while it is set,
// UpdateExceptionPos does not record a foreign exception.
void EInterpreterError::Clear()
{
    FExceptionPos = false;
    FErrName1.clear();
    FErrName2.clear();
    FErrUnitName.clear();
    FErrPos = -1;
    FErrLine = -1;
}

// Pass -1 as errPos when the place is not known; DecorateError then puts in the evaluator's
// current position.
void InterpreterError(int32_t errCode, int32_t errPos)
{
    throw EInterpreterError(errCode, errPos);
}

void InterpreterErrorN(int32_t errCode, int32_t errPos, const QString &name1)
{
    throw EInterpreterError(errCode, errPos, name1);
}

void InterpreterErrorN2(int32_t errCode, int32_t errPos, const QString &name1, const QString &name2)
{
    throw EInterpreterError(errCode, errPos, name1, name2);
}

QString ExceptionMessage(const std::exception &e)
{
    if (auto *ex = dynamic_cast<const Exception *>(&e))
        return ex->Message();
    return QString::fromUtf8(e.what());
}
