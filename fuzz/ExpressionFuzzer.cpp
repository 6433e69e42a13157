// The report expression parser: any text to reverse-Polish form and its
// value, and straight to a value, with names and functions answered by
// small hooks (two of them evaluate an expression themselves: SELF, and a
// bracketed name, which the report also takes for an expression).
#include <QString>

#include "fuzz/FuzzSupport.h"
#include "report/model/Parser.h"

namespace {

struct THooks : TObject
{
    TDQParser *Parser = nullptr;
    void GetValue(const QString &Name, Variant &Value)
    {
        if (Name.compare(u"S", Qt::CaseInsensitive) == 0)
            Value = Variant(QStringLiteral("x"));
        else if (Name.compare(u"N", Qt::CaseInsensitive) == 0)
            Value = Variant::Null();
        else if (Name.compare(u"SELF", Qt::CaseInsensitive) == 0)
            Value = Parser->Calc(Variant(QStringLiteral("[SELF]+1")));
        else if (Name.startsWith(u'['))
            Value = Parser->CalcOPZ(Parser->Str2OPZ(Name));
        else
            Value = Variant(2);
    }
    void Function(const QString &Name, QList<Variant> &Params, Variant &Value, bool &Found)
    {
        Found = Name.compare(u"F", Qt::CaseInsensitive) == 0;
        if (Found)
            Value = Variant(int(Params.size()));
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *Data, size_t Size)
{
    DQFuzzStart();
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(Data), qsizetype(Size));
    TDQParser parser;
    THooks hooks;
    hooks.Parser = &parser;
    parser.FOnGetValue = MakeMethod<&THooks::GetValue>(&hooks);
    parser.FOnFunction = MakeMethod<&THooks::Function>(&hooks);
    DQFuzzSurvive([&] { parser.CalcOPZ(parser.Str2OPZ(text)); });
    DQFuzzSurvive([&] { parser.Calc(Variant(text)); });
    return 0;
}
