/*
 * Publishes the preview settings, routes function calls by name to a library, and collects the
 * text of chosen function calls from an expression. The library looks a name up in FList and hands
 * its position to DoFunction, which a subclass fills in. The splitter walks the text with a
 * 1-based index that it shares with its parser, and calls itself for parameters and variable
 * values, so inner calls reach the output list before the call around them.
 */
#include "report/model/Bases.h"

#include "platform/core/SysUtils.h"
#include "report/model/TextUtils.h"

const TTypeInfo *TypeInfoDQUnitType()
{
    static const TTypeInfo *t = EnumTypeInfo(
        QStringLiteral("TDQUnitType"), {QStringLiteral("dqutScreenPixels"), QStringLiteral("dqutInches"),
                                        QStringLiteral("dqutMillimeters"), QStringLiteral("dqutMMThousandths")});
    return t;
}

// The defaults given here repeat the initial values of the fields in the class; change both
// together.
DQ_BEGIN_CLASS(TDQPreviewOptions)
    b.Ord("RulerUnit", TypeInfoDQUnitType(), &Self::RulerUnit, &Self::SetRulerUnit, 0);
    b.Bool("RulerVisible", &Self::RulerVisible, &Self::SetRulerVisible, false);
    b.Bool("DrawBorder", &Self::DrawBorder, &Self::SetDrawBorder, false);
    b.Obj("BorderPen", TPen::StaticClass(), &Self::BorderPen, &Self::SetBorderPen);
DQ_END_CLASS

DQ_BEGIN_CLASS(TDQCustomPreview)
    b.Obj("Options", TDQPreviewOptions::StaticClass(), &Self::Options, &Self::SetOptions);
DQ_END_CLASS

DQ_IMPLEMENT_CLASS(TDQCustomExportFilter)
DQ_IMPLEMENT_CLASS(TDQCustomFunctionLibrary)
DQ_IMPLEMENT_CLASS(TDQFunctionSplitter)

TDQPreviewOptions::TDQPreviewOptions() : FBorderPen(std::make_unique<TPen>())
{
    FBorderPen->SetColor(RGB(128, 128, 128));
    FBorderPen->SetStyle(psDash);
    FBorderPen->SetWidth(1);
}

TDQPreviewOptions::~TDQPreviewOptions() = default;

// The pen's settings are copied into the pen already owned, so the two objects never share one. A
// null or foreign Source fails the cast and goes to the base class.
void TDQPreviewOptions::Assign(TPersistent *Source)
{
    if (auto *src = dynamic_cast<TDQPreviewOptions *>(Source)) {
        FRulerUnit = src->FRulerUnit;
        FRulerVisible = src->FRulerVisible;
        FDrawBorder = src->FDrawBorder;
        FBorderPen->Assign(src->FBorderPen.get());
        return;
    }
    TPersistent::Assign(Source);
}

TDQCustomPreview::TDQCustomPreview(TComponent *AOwner)
    : TComponent(AOwner), FOptions(std::make_unique<TDQPreviewOptions>())
{
}

TDQCustomPreview::~TDQCustomPreview() = default;

// ---------------------------------------------------------------------------

TDQCustomFunctionLibrary::TDQCustomFunctionLibrary() : FList(std::make_unique<TStringList>()) {}
TDQCustomFunctionLibrary::~TDQCustomFunctionLibrary() = default;

// Adds a description only. OnFunction searches FList, so a name must also be entered there before
// it can be called.
void TDQCustomFunctionLibrary::AddFunctionDesc(const QString &aFuncName, const QString &aCategory,
                                               const QString &aDescription, const QString &aFuncPara)
{
    FFunctionList.push_back(TDQFunctionDesc{aFuncName, aCategory, aDescription, aFuncPara});
}

bool TDQCustomFunctionLibrary::OnFunction(TDQParser *aParser, const QString &aFunctionName,
                                          QList<Variant> &aParams, Variant &aValue)
{
    const int i = FList->IndexOf(aFunctionName);
    if (i < 0)
        return false;
    DoFunction(aParser, i, aParams, aValue);
    return true;
}

// Leaves aValue as it came, while OnFunction still reports the name as handled.
void TDQCustomFunctionLibrary::DoFunction(TDQParser *, int, QList<Variant> &, Variant &) {}

// ---------------------------------------------------------------------------

TDQFunctionSplitter::TDQFunctionSplitter(TStrings *aMatchFuncs, TStrings *aSplitTo, TDQVariables *aVariables)
    : FMatchFuncs(aMatchFuncs), FSplitTo(aSplitTo), FParser(std::make_unique<TDQParser>()), FVariables(aVariables)
{
}

TDQFunctionSplitter::~TDQFunctionSplitter() = default;

void TDQFunctionSplitter::Split(const QString &aStr)
{
    const QString s = Trim(aStr);
    // A text that begins with a quote is taken as a literal and not searched at all.
    if (s.startsWith(u'\''))
        return;
    const int len = static_cast<int>(s.size());
    int i = 1;
    while (i <= len) {
        if (s[i - 1] == u'[') {
            int j = 0;
            const QString name = DQGetBrackedVariable(s, i, j);
            const int index = FVariables ? FVariables->IndexOfName(name) : -1;
            if (index >= 0) {
                // FExpanding holds the chain of variables now open. If A holds "[B]" and B holds
                // "[A]", the inner [A] is passed over and the recursion ends.
                if (!FExpanding.contains(name, Qt::CaseInsensitive)) {
                    FExpanding.append(name);
                    try {
                        Split(VarToStr(FVariables->GetItem(index)->Value()));
                    } catch (...) {
                        FExpanding.removeLast();
                        throw;
                    }
                    FExpanding.removeLast();
                }
            } else {
                // A name that is no variable may itself be an expression, so its text is searched
                // instead.
                Split(name);
            }
            // Taking the larger of the two moves on by at least one character even if no end was
            // found.
            i = std::max(j, i) + 1;
            continue;
        }
        const QString name = FParser->GetIdentify(s, i);
        // GetIdentify has moved i past the name: for "Sum(x)" i is 4 and the name has 3 letters,
        // so nameStart is 1.
        const int nameStart = i - static_cast<int>(name.size());
        if (i <= len && s[i - 1] == u'(') {
            QList<Variant> params;
            FParser->GetParameters(s, i, params);
            int done = 0;
            for (const Variant &p : params) {
                // At most three non-null parameters are searched; nulls do not count toward the
                // three.
                if (done == 3)
                    break;
                if (p.IsNull())
                    continue;
                Split(VarToStr(p));
                ++done;
            }
            // Added after its parameters, which gives the innermost-first order. With i at 7 after
            // "Sum(x)", the copy starts at offset 0 and takes 6 characters.
            if (FMatchFuncs && FMatchFuncs->IndexOf(name) >= 0)
                FSplitTo->Add(s.mid(nameStart - 1, i - nameStart));
        }
        if (i <= len && QStringView(u"\r *+-/<=>").contains(s[i - 1])) {
            ++i;
            continue;
        }
        // A bracketed name after a blank is still scanned.
        if (name.isEmpty() && !(i <= len && s[i - 1] == u'['))
            break;
    }
}
