// What a script stores lands where it was meant to: Word and DWord hold
// their whole unsigned ranges in variables, elements, fields and
// parameters; var arguments that are elements or fields are written back
// there, by native routines and script routines alike, on both the token
// interpreter and the compiled path.
#include <gtest/gtest.h>

#include <deque>

#include "BindingsTestSupport.h"

TEST(ScriptStorage, WordAndDWordHoldTheirUnsignedRanges)
{
    // {declared type, highest, one past it}; 0 is the lowest, -1 one below.
    const struct
    {
        const char *Type;
        const char *High;
        const char *Past;
    } types[] = {{"Word", "65535", "65536"}, {"DWord", "4294967295", "4294967296"}};
    // Where the value is stored: declarations, and the statements storing
    // %1 and echoing it.
    const struct
    {
        const char *Decls;
        const char *Body;
    } places[] = {
        {"var x: %T;", "x := %1; Echo(x);"},
        {"var a: array [1..2] of %T;", "a[2] := %1; Echo(a[2]);"},
        {"type R = record s: string; x: %T; end; var r: R;", "r.x := %1; Echo(r.x);"},
        {"type R = record x: %T; end; var a: array [0..1] of R;", "a[1].x := %1; Echo(a[1].x);"},
        {"procedure Take(x: %T); begin Echo(x); end;", "Take(%1);"},
        {"procedure Put(var x: %T; y: Int64); begin x := y; end; var v: %T;", "Put(v, %1); Echo(v);"},
    };
    std::vector<TBoundCase> cases;
    std::deque<std::string> texts; // what the cases point to
    for (const auto &t : types) {
        for (const auto &p : places) {
            const QString decls = QString::fromUtf8(p.Decls).replace("%T", t.Type);
            auto add = [&](const QString &value, bool fits) {
                const QString body = QString::fromUtf8(p.Body).arg(value);
                const char *source =
                    texts.emplace_back(QStringLiteral("program P; %1 begin %2 end.").arg(decls, body).toStdString()).c_str();
                if (fits)
                    cases.push_back({source, texts.emplace_back(value.toStdString()).c_str()});
                else
                    cases.push_back({source, nullptr, 0,
                                     texts.emplace_back(QStringLiteral("into type (%1)").arg(t.Type).toStdString()).c_str()});
            };
            add(QString::fromUtf8(t.High), true);
            add(QStringLiteral("0"), true);
            add(QString::fromUtf8(t.Past), false);
            add(QStringLiteral("-1"), false);
        }
    }
    RunBoundCasesOnBothPaths(cases.data(), cases.size());
}

TEST(ScriptStorage, VarArgumentsAreWrittenToElementsAndFields)
{
    const char *decls = "type D = record y, m, d: Word; n: Integer; end;\n"
                        "var ga: array [1..3] of Word; gr: D; gi: Integer; gs: array [0..1] of D;\n"
                        "procedure Add(var x: Integer; by: Integer); begin x := x + by; end;\n"
                        "procedure Both(var a, b: Integer); begin a := a + 1; b := b + 2; end;\n";
    const TBoundCase cases[] = {
        // A native routine's var parameters: unit variables' elements and
        // fields, a local's, an element of an array of records.
        {"begin DecodeDate(EncodeDate(2024, 2, 29), ga[1], ga[2], ga[3]); Echo(ga[1]); Echo(ga[2]); Echo(ga[3]); "
         "end.",
         "2024|2|29"},
        {"begin DecodeDate(EncodeDate(2023, 12, 31), gr.y, gr.m, gr.d); Echo(gr.y); Echo(gr.m); Echo(gr.d); end.",
         "2023|12|31"},
        {"procedure L; var a: array [0..2] of Word; r: D; i: Integer; begin i := 0; "
         "DecodeDate(EncodeDate(2024, 7, 4), a[i], a[i + 1], a[2]); DecodeDate(EncodeDate(2020, 1, 2), r.y, r.m, r.d); "
         "Echo(a[0] + a[1] + a[2]); Echo(r.y + r.m + r.d); end; begin L; end.",
         "2035|2023"},
        {"begin gi := 1; DecodeDate(EncodeDate(2021, 6, 7), gs[gi].y, gs[gi].m, gs[gi].d); Echo(gs[1].d); "
         "Echo(gs[0].d); end.",
         "7|0"},
        // A script routine's: elements, fields, the same element twice.
        {"begin gr.n := 1; Add(gr.n, 10); gs[1].n := 5; Add(gs[1].n, gr.n); Echo(gr.n); Echo(gs[1].n); end.",
         "11|16"},
        {"procedure L; var a: array [1..2] of Integer; r: D; i: Integer; begin i := 2; a[i] := 3; Add(a[i], 4); "
         "r.n := 1; Both(r.n, a[2]); Echo(a[2]); Echo(r.n); end; begin L; end.",
         "9|2"},
        // Only what names no storage is refused, naming the argument.
        {"begin gi := 1; Add(gi + 1, 2); end.", nullptr, 66, "'gi + 1'"},
        {"begin DecodeDate(Now, gr.y, gr.m, 3); end.", nullptr, 66, "'3'"},
    };
    std::deque<std::string> texts;
    std::vector<TBoundCase> all(std::begin(cases), std::end(cases));
    for (TBoundCase &c : all)
        c.Source = texts.emplace_back(std::string("program P;\n") + decls + c.Source).c_str();
    RunBoundCasesOnBothPaths(all.data(), all.size());
}
