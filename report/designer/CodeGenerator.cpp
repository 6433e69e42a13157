// The script code generator: procedure lookup through a compile of the
// script, and the text edits that add, fill and rename procedures.
#include "report/designer/CodeGenerator.h"

#include "platform/core/Exception.h"
#include "platform/core/Object.h"
#include "report/interp/InterpreterAdapter.h"
#include "report/interp/InterpreterUnit.h"

namespace {

// Inserted text uses the same two-character break that the position arithmetic steps over. With a
// lone newline, the break tests in GetFunctionPos and AddFunctionCode would not match.
const QString CodeGenBreak = QStringLiteral("\r\n");

bool CodeGenIsBlank(const QString &S) { return S.trimmed().isEmpty(); }

// The index of Name as a whole word in S at or after From (case ignored),
// or -1.
qsizetype CodeGenFindWord(const QString &S, const QString &Name, qsizetype From)
{
    auto isWordChar = [](QChar c) { return c.isLetterOrNumber() || c == u'_'; };
    for (qsizetype i = S.indexOf(Name, From, Qt::CaseInsensitive); i >= 0;
         i = S.indexOf(Name, i + 1, Qt::CaseInsensitive)) {
        // A hit counts only with no letter, digit or underscore on either side. Looking for
        // "Click" in "OnClick, Click" passes over the hit at 2 and returns 9.
        const bool startOk = i == 0 || !isWordChar(S[i - 1]);
        const qsizetype end = i + Name.size();
        const bool endOk = end >= S.size() || !isWordChar(S[end]);
        if (startOk && endOk)
            return i;
    }
    return -1;
}

} // namespace

TDQCodeGenEngine::TDQCodeGenEngine() = default;
// Defined here because the header only forward-declares TInterpreterProgram, and the unique_ptr
// needs the complete type to delete it.
TDQCodeGenEngine::~TDQCodeGenEngine() = default;

TInterpreterProgram *TDQCodeGenEngine::GetScriptInterpreter()
{
    if (!FScriptInterpreter)
        FScriptInterpreter = std::make_unique<TInterpreterProgram>();
    return FScriptInterpreter.get();
}

TStrings *TDQCodeGenEngine::GetScript() { return GetScriptInterpreter()->Pas(); }

void TDQCodeGenEngine::SetScript(TStrings *Lines)
{
    // Passing the engine's own list back is a no-op, so it neither assigns the list to itself nor
    // forces a new compile.
    if (Lines && Lines != GetScript()) {
        GetScript()->Assign(Lines);
        Modified();
    }
}

QString TDQCodeGenEngine::GetScriptText() { return GetScript()->Text(); }

void TDQCodeGenEngine::SetScriptText(const QString &Text)
{
    GetScript()->SetText(Text);
    Modified();
}

void TDQCodeGenEngine::DoGetScript()
{
    if (!OnGetScript)
        return;
    // The callback writes straight into the interpreter's source list. It may have replaced the
    // whole text, so the compiled flag is dropped afterwards, and without a callback the present
    // script is kept.
    OnGetScript(GetScript());
    if (GetScript()->Text().isEmpty())
        throw Exception(QStringLiteral("Script Can't be nil!"));
    Modified();
}

void TDQCodeGenEngine::DoScriptChanged()
{
    if (OnScriptChanged)
        OnScriptChanged(this);
}

bool TDQCodeGenEngine::CompileScript()
{
    if (ScriptCompiled)
        return true;
    // This stays outside the try block: the exception for an empty script reaches the caller,
    // while a compile error only turns into false.
    DoGetScript();
    if (GetScriptText().isEmpty())
        return true;
    try {
        GetScriptInterpreter()->Compile();
    } catch (const Exception &) {
        return false;
    }
    // Set only after a successful compile. A script that fails, or an empty one, is therefore
    // fetched through OnGetScript again at the next call.
    ScriptCompiled = true;
    return true;
}

TInterpreterFunctionDesc *TDQCodeGenEngine::GetFunDesc(const QString &Name)
{
    if (Name.isEmpty() || GetScript()->Count() == 0)
        return nullptr;
    // The list reflects the last compile, not later text edits, so callers that need current
    // positions run CompileScript first. The returned description stays owned by its list entry
    // and must not be deleted.
    const TInterpreterIdentifierList &list = GetScriptInterpreter()->Adapter()->FSrcFunctionList;
    for (int i = 0; i < list.Count(); ++i) {
        auto *f = static_cast<TInterpreterSrcFunction *>(list.Items(i));
        TInterpreterFunctionDesc *d = f->FFunctionDesc.get();
        if (d->FClassIdentifier.isEmpty() && d->FIdentifier.compare(Name, Qt::CaseInsensitive) == 0)
            return d;
    }
    return nullptr;
}

int TDQCodeGenEngine::GetFunctionPos(const QString &Name)
{
    const TInterpreterFunctionDesc *d = GetFunDesc(Name);
    if (!d)
        return -1;
    const QString s = GetScriptText();
    const int b = d->FPosBeg;
    const QString t = s.mid(b, d->FPosEnd - b);
    const qsizetype i = t.indexOf(QLatin1String("BEGIN"), 0, Qt::CaseInsensitive);
    if (i < 0)
        return b;
    // The 5 is the length of "begin". With the body starting at 100 and "begin" at its very start,
    // the position is 105, and 107 once the line break is stepped over.
    int pos = b + int(i) + 5;
    if (s.mid(pos, 2) == CodeGenBreak)
        pos += 2;
    return pos;
}

void TDQCodeGenEngine::GetFunctionCode(const QString &Name, TStrings *List)
{
    const TInterpreterFunctionDesc *d = GetFunDesc(Name);
    if (!d || !List)
        return;
    // Cleared only after the checks, so an unknown name leaves the caller's list as it was.
    List->Clear();
    QString t = GetScriptText().mid(d->FPosBeg, d->FPosEnd - d->FPosBeg);
    const qsizetype b = t.indexOf(QLatin1String("begin"));
    t = b < 0 ? QString() : t.mid(b + 5);
    const qsizetype e = t.indexOf(QLatin1String("end"));
    if (e >= 0)
        t = t.left(e);
    if (CodeGenIsBlank(t))
        t.clear();
    List->SetText(t);
    // Runs backwards so that a deletion does not shift the lines still to be looked at.
    for (int i = List->Count() - 1; i >= 0; --i)
        if (CodeGenIsBlank(List->Strings(i)))
            List->Delete(i);
}

QString TDQCodeGenEngine::GetFunctionCode(const QString &Name)
{
    TStringList list;
    GetFunctionCode(Name, &list);
    return list.Text();
}

bool TDQCodeGenEngine::RenameFunction(const QString &CurrentName, const QString &NewName)
{
    if (CurrentName.isEmpty() || NewName.isEmpty() || CurrentName.compare(NewName, Qt::CaseInsensitive) == 0)
        return false;
    CompileScript();
    // Looked up after the compile, because the edit below relies on positions that match the
    // present text. A new name that is already taken is refused before anything changes.
    const TInterpreterFunctionDesc *d = GetFunDesc(CurrentName);
    if (!d || GetFunDesc(NewName))
        return false;
    QString s = GetScriptText();
    const int b = d->FPosBeg;
    // A routine with a result type, given by number or by name, was declared with "function". The
    // right keyword is needed to find its own heading and not that of an earlier routine.
    const QString keyword = d->FResTyp != 0 || !d->FResTypName.isEmpty() ? QStringLiteral("function")
                                                                           : QStringLiteral("procedure");
    // FPosBeg lies behind the heading, so the nearest keyword before it is searched backwards, and
    // the name is then searched forwards from there.
    const qsizetype k = s.left(b).lastIndexOf(keyword, -1, Qt::CaseInsensitive);
    if (k < 0)
        return false;
    // The name is looked for as a word after the keyword, so that a short
    // name such as "P" does not hit the keyword itself.
    const qsizetype at = CodeGenFindWord(s.left(b), CurrentName, k + keyword.size());
    if (at < 0)
        return false;
    s.replace(at, CurrentName.size(), NewName);
    SetScriptText(s);
    DoScriptChanged();
    return true;
}

bool TDQCodeGenEngine::DeleteFunction(const QString &)
{
    DoScriptChanged();
    return false;
}

int TDQCodeGenEngine::AddFunctionCode(const QString &Name, const QString &Heading, bool Append, const QString &Code)
{
    TStringList lines;
    lines.SetText(Code);
    QStringList code;
    for (int i = 0; i < lines.Count(); ++i)
        code << lines.Strings(i);
    // The list pointer is never null on this path, so empty code gives a body without lines,
    // whereas a null list gives one blank line in front of Main.
    return AddFunctionCode(Name, Heading, Append, &code);
}

int TDQCodeGenEngine::AddFunctionCode(const QString &Name, const QString &Heading, bool Append,
                                      const QStringList *Code)
{
    if (Name.isEmpty() || (Heading.isEmpty() && !Append))
        return -1;
    // The result is ignored on purpose of the lookup: routines found before a compile error can
    // still be extended or used as an anchor.
    CompileScript();
    const TInterpreterFunctionDesc *d = GetFunDesc(Name);
    // An existing routine is changed only with Append. Append for an unknown name falls through to
    // creating it, which needs a heading.
    if (d && !Append)
        return -1;
    if (!d && Append && Heading.isEmpty())
        return -1;
    QStringList code;
    if (Code) {
        code = *Code;
        // The frame goes only when both ends match, since the insertion below writes its own
        // "begin" and "end;". A lone "begin" line stays part of the code.
        if (code.size() >= 2 && code.first().trimmed().compare(u"begin", Qt::CaseInsensitive) == 0) {
            const QString last = code.last().trimmed();
            if (last.compare(u"end", Qt::CaseInsensitive) == 0 || last.compare(u"end;", Qt::CaseInsensitive) == 0) {
                code.removeFirst();
                code.removeLast();
            }
        }
    }
    QString codeText;
    for (const QString &line : code)
        codeText += line + CodeGenBreak;

    int result = -1;
    if (d && Append) {
        QString s = GetScriptText();
        // Searches back from the routine's end for its closing "end", so the new lines land behind
        // the existing statements. The result stays -1 on this path.
        const qsizetype e = s.left(d->FPosEnd).lastIndexOf(QLatin1String("end"), -1, Qt::CaseInsensitive);
        if (e < 0)
            return -1;
        s.insert(e, codeText);
        GetScript()->SetText(s);
    } else if (const TInterpreterFunctionDesc *main = GetFunDesc(QStringLiteral("Main"))) {
        // InitializeComponent is preferred as the anchor, with Main as the fallback. The new
        // procedure goes in front of the anchor's heading.
        const TInterpreterFunctionDesc *anchor = GetFunDesc(QStringLiteral("InitializeComponent"));
        if (!anchor)
            anchor = main;
        QString s = GetScriptText();
        const int b = anchor->FPosBeg;
        qsizetype p = s.left(b).toUpper().lastIndexOf(QLatin1String("PROCEDURE"));
        if (p < 0)
            p = 0;
        qsizetype f = s.left(p).lastIndexOf(CodeGenBreak);
        // When only blanks stand between the last line break and the heading, the insertion point
        // is that break, so the heading keeps its indentation. Otherwise it is the heading itself.
        if (f < 0 ? !CodeGenIsBlank(s.left(p)) : !CodeGenIsBlank(s.mid(f, p - f)))
            f = p; // the heading does not start its line
        if (f < 0)
            f = 0;
        const bool atBreak = s.mid(f, 2) == CodeGenBreak;
        // Keeps an empty line before the new heading: if another break already precedes the
        // insertion point, no extra one is added. The tail break is needed only when the text that
        // follows does not start with one.
        const QString leadIn = atBreak && f >= 2 && s.mid(f - 2, 2) == CodeGenBreak ? QString() : CodeGenBreak;
        const QString tail = atBreak ? QString() : CodeGenBreak;
        const QString body = Code ? codeText : CodeGenBreak;
        const QString head = leadIn + CodeGenBreak + Heading + CodeGenBreak + QStringLiteral("begin");
        s.insert(f, head + CodeGenBreak + body + QStringLiteral("end;") + CodeGenBreak + tail);
        GetScript()->SetText(s);
        // Points just behind the new "begin". With f at 40, no lead-in and the heading "procedure
        // OnClick;" of 18 characters, head is 2 + 18 + 2 + 5 = 27 long and the result is 67.
        result = int(f + head.size());
    } else {
        TStrings *script = GetScript();
        int at = 0;
        if (script->Count() == 0) {
            // An empty script first becomes a minimal unit. Index 2 is its "procedure Main;" line,
            // so the new procedure is placed before Main.
            script->SetText(QStringLiteral("Unit Report;\r\n\r\nprocedure Main;\r\nbegin\r\n\r\nend;\r\n\r\nend.\r\n"));
            at = 2;
        } else {
            // In front of the unit's closing "end.", so that the script still
            // reads as a unit; a script without one gets the procedure first.
            for (int i = script->Count() - 1; i >= 0; --i)
                if (script->Strings(i).trimmed().compare(u"end.", Qt::CaseInsensitive) == 0) {
                    at = i;
                    break;
                }
        }
        // Uses the bare code lines and not codeText, because the string list adds the line breaks
        // itself.
        QStringList insert;
        insert << QString() << Heading << QStringLiteral("begin") << code << QStringLiteral("end;") << QString();
        script->BeginUpdate();
        for (int i = 0; i < insert.size(); ++i)
            script->Insert(at + i, insert[i]);
        script->EndUpdate();
    }
    // The edits above go directly to the list and bypass SetScriptText, so the flag is cleared
    // here, before listeners are told and may ask for a compile.
    ScriptCompiled = false;
    Modified();
    DoScriptChanged();
    return result;
}

QStringList TDQCodeGenEngine::MethodsFor(const TTypeInfo *EventType)
{
    QStringList result;
    if (!EventType || EventType->Kind != tkMethod)
        return result;
    // A failed compile is not fatal: the procedures found up to the error are still offered.
    CompileScript();
    const TInterpreterIdentifierList &list = GetScriptInterpreter()->Adapter()->FSrcFunctionList;
    for (int i = 0; i < list.Count(); ++i) {
        const TInterpreterFunctionDesc *d = static_cast<TInterpreterSrcFunction *>(list.Items(i))->FFunctionDesc.get();
        if (d->FResTyp != 0 || !d->FResTypName.isEmpty() || !d->FClassIdentifier.isEmpty())
            continue;
        // Equal counts are required before the loop, which indexes the event's parameters by the
        // procedure's count. An event without parameters matches every remaining procedure that
        // has none.
        if (d->FParamCount != int(EventType->Params.size()))
            continue;
        bool fits = true;
        for (int p = 0; p < d->FParamCount && fits; ++p)
            fits = d->GetParamTypeNames(p).compare(EventType->Params[size_t(p)].TypeName, Qt::CaseInsensitive) == 0;
        if (fits)
            result << d->FIdentifier;
    }
    return result;
}
