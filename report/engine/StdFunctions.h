#pragma once
// The standard function library every report has and the engine's
// localised global texts. Each function is one row of the table in
// StdFunctions.cpp (name, category, description, parameter letters,
// operation): the expression editor lists the rows in table order and
// expressions call the rows that have an operation. Rows without one list
// what the parser (TRUE, AND, MOD ...) or the script (CurY, NewPage ...)
// provides.
#include <QString>

#include <vector>

#include "report/model/Bases.h"

class TDQStdFunctionLibrary : public TDQCustomFunctionLibrary
{
    DQ_CLASS(TDQStdFunctionLibrary, TDQCustomFunctionLibrary)
public:
    TDQStdFunctionLibrary();

    // Evaluates function aFuncNo (its index in FList) with the argument
    // texts aParams, each evaluated only when the function uses it. A
    // number past the functions leaves the start value, the text "0".
    void DoFunction(TDQParser *aParser, int aFuncNo, QList<Variant> &aParams, Variant &aValue) override;
    // As the base: the function's index among the names, in any letter
    // case. A build asks at every total it prints.
    bool OnFunction(TDQParser *aParser, const QString &aFunctionName, QList<Variant> &aParams,
                    Variant &aValue) override;

    // The functions expressions can call (the rows with an operation).
    static const int FunctionCount;

private:
    // The index of aName in FList (-1 without it). Names in ASCII are
    // compared with the upper-case copies made with the list, letter by
    // letter, which is what the list's case-blind comparison comes to for
    // them; other names, and a list that has since grown or shrunk, take
    // the list's own look-up. Nothing is kept from one look-up to the
    // next: the library is shared by every report in the process.
    int IndexOfFunction(const QString &aName) const;
    std::vector<QString> FUpperNames;
};

// The dialogs INPUT, MESSAGEBOX and SHOWMESSAGE show, a service of the
// window host (report/engine/WindowHost.h) the program installs at start-up
// (tests install fakes); without one these functions raise an error.
class IDQFunctionDialogs
{
public:
    virtual ~IDQFunctionDialogs() = default;
    // The text entered; aDefault when the user cancels.
    virtual QString InputBox(const QString &aCaption, const QString &aPrompt, const QString &aDefault) = 0;
    // The button pressed.
    virtual int MessageBox(const QString &aText, const QString &aCaption, int aFlags) = 0;
    virtual void ShowMessage(const QString &aText) = 0;
};
// The installed dialogs (the window host's), or null. Programs and tests
// install them with a whole host (report/engine/WindowHost.h).
IDQFunctionDialogs *DQFunctionDialogs();

// The date in Chinese numerals: 2014-12-25 gives 二○一四年十二月二十五日.
QString DQChinaDate(double aDate);
// aValue through an edit mask ("mask;0; ": literals not in the value,
// blank as the fill character).
QString DQFormatMaskText(const QString &aEditMask, const QString &aValue);

// Localised globals, filled by DQLocalizeGlobals.
extern int DQCharset;
extern QString dqfrAggregate, dqftDateTime, dqftString, dqftOther, dqftMath, dqftBoolean, dqftInterpreter;
// Indexed by the band kind's ordinal; the last entry (no kind) stays empty.
constexpr int DQBandNameCount = 22;
extern QString DQBandNames[DQBandNameCount];

// Loads the globals from the string table and creates every registered
// function library again, so their descriptions follow the current texts.
void DQLocalizeGlobals();
