/*
 * Runs the expression parser and the number-to-words functions on command-line text, without a
 * report. Both commands check their arguments, call the model inside a try block and turn an
 * Exception into the error line and exit code of Fail.
 */
#include "tools/dqtool/ModelCommands.h"

#include <cstdio>

#include "platform/core/SysUtils.h"
#include "report/model/NumberWords.h"
#include "report/model/Parser.h"
#include "tools/dqtool/ToolOutput.h"

namespace {

// Writes a control character as # and its decimal code, so a tab becomes #9. A # already in the
// text stays as it is, so the result cannot be converted back reliably.
QString Visible(const QString &S)
{
    QString out;
    for (QChar c : S)
        out += c.unicode() < 32 ? QStringLiteral("#%1").arg(c.unicode()) : QString(c);
    return out;
}

} // namespace

int DQToolExpr(const QStringList &Args)
{
    if (Args.size() != 1)
        return Fail(QStringLiteral("usage: dqtool expr 'EXPRESSION'"));
    TDQParser parser;
    try {
        const QString rpn = parser.Str2OPZ(Args[0]);
        // Printed before the evaluation, so the reverse-Polish text is still shown when CalcOPZ
        // throws.
        Print(Visible(rpn));
        Print(VarToStr(parser.CalcOPZ(rpn)));
    } catch (const Exception &e) {
        return Fail(e.Message());
    }
    return 0;
}

int DQToolWords(const QStringList &Args)
{
    if (Args.size() < 2)
        return Fail(QStringLiteral("usage: dqtool words money|chinese|english|numtobig|smalltobig|single VALUE [INDEX]"));
    const QString kind = Args[0].toLower();
    const QString value = Args[1];
    try {
        if (kind == u"money") {
            int64_t amount = 0;
            // Bad text makes this conversion return false instead of throwing, so the message is
            // made here.
            if (!TryStrToCurr(value, amount))
                return Fail(QStringLiteral("'%1' is not a valid amount").arg(value));
            Print(DQCurrToBIGNum(amount));
        } else if (kind == u"chinese") {
            Print(DQChineseNumber(value));
        } else if (kind == u"english") {
            Print(DQNumToLetters(StrToFloat(value)));
        } else if (kind == u"numtobig") {
            Print(DQNumToBig(StrToInt64(value)));
        } else if (kind == u"smalltobig") {
            Print(DQSmallToBig(value));
        } else if (kind == u"single") {
            // This kind alone needs a third argument, so the count is checked here and not at the
            // top.
            if (Args.size() < 3)
                return Fail(QStringLiteral("usage: dqtool words single VALUE INDEX"));
            Print(DQSinglNumToBig(StrToFloat(value), StrToInt(Args[2])));
        } else {
            return Fail(QStringLiteral("unknown kind '%1'").arg(Args[0]));
        }
    } catch (const Exception &e) {
        return Fail(e.Message());
    }
    return 0;
}
