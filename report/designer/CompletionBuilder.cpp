// The script page's completion entries: the expression before the caret,
// the object it names and the members of that object's class.
#include "report/designer/CompletionBuilder.h"

#include <QSet>

#include "platform/core/NameCompare.h"
#include "platform/core/Object.h"
#include "report/engine/DQReport.h"
#include "report/engine/Dictionary.h"
#include "report/model/LibrarySettings.h"
#include "report/model/Persistent.h"
#include "report/model/ResourceManager.h"
#include "report/model/Variables.h"
#include "report/engine/Pages.h"
#include "report/interp/InterpreterAdapter.h"
#include "report/interp/ScriptValues.h"

// Turns the text left of the caret into completion entries in separate steps.
// DQCompletionExpression cuts out a dotted name, DQCompletionItems hands such a name to
// DQCompletionObject to get a live object, and that object's class decides which adapter members
// and published properties are listed. A step that finds nothing gives an empty string, null or an
// empty list. The adapter argument may be null; the object lookup and the member listing then fall
// back to the same process-wide adapter. DQCompletionPrefix and DQCompletionRealCode serve the
// finished entries, one for display and one for insertion.
const QList<TDQFuncDesc> &DQFuncDescList()
{
    // Built once, on the first call, and shared by reference afterwards. DQCompletionItems takes
    // the first row whose class and function names both match. Each FuncDesc has to begin with the
    // bare member name, because the duplicate check against published properties reads an entry's
    // leading letters, digits and underscores.
    static const QList<TDQFuncDesc> list{
        {"TDQCustomPage", "FindObject", "FindObject(aObjectName: string): TDQView;", 0},
        {"TDQCustomPage", "CreateObject", "CreateObject(aClassName: string): string;", 0},
        {"TDQReportPage", "LoadFromFile", "LoadFromFile(aBackPictureFileName: string);", 1},
        {"TDQReportPage", "ChangePaper",
         "ChangePaper(aSize, aWidth, aHeight, aBin: Integer; aOr: TDQPrinterOrientation);", 1},
        {"TDQReport", "AddAnchor", "AddAnchor(aName: string);", 1},
        {"TDQReport", "GetAnchorPage", "GetAnchorPage(aName: string): Integer;", 0},
        {"TDQPictureView", "LoadFromFile", "LoadFromFile(aFileName: String);", 1},
        {"TDQPictureView", "Assign", "Assign(aBmp: TGraphic);", 1},
        {"TDQPictureView", "AssignBlobFieldName", "AssignBlobFieldName(aFieldName: String);", 1},
        {"TDQDataset", "FieldValue", "FieldValue(aFieldName: String): Variant;", 1},
        {"TDQDataset", "IsBlobField", "IsBlobField(aFieldName: String): Boolean;", 0},
        {"TDQDataset", "FieldIsNull", "FieldIsNull(aFieldName: String): Boolean;", 0},
        {"TDQDataset", "SetFilter", "SetFilter(aFilter: String);", 1},
        {"TFont", "Create", "Create: TFont;", 1},
        {"TFont", "Assign", "Assign(Source: TPersistent);", 0},
        {"TDQReportPage", "CurrPageNo", "CurrPageNo: Integer", 2},
        {"TDQReportPage", "TotalPages", "TotalPages: Integer", 2},
    };
    return list;
}

QString DQCompletionExpression(const QString &Line, int CaretColumn)
{
    // The lower bound matters: QString::left with a negative count returns the whole string, so a
    // negative column would scan the entire line instead of nothing.
    const QString s = Line.left(std::max(CaretColumn, 0)).trimmed();
    QString result;
    bool single = false, dbl = false;
    int parens = 0, brackets = 0;
    // Starting at size - 2 leaves out the last character, the one just typed. With "x :=
    // Memo1.Font." the scan runs from the "t" back to the "=", which ends it, and gives "
    // Memo1.Font"; the leading blank is trimmed by the functions that take the expression. Fewer
    // than two characters give an empty result.
    for (qsizetype i = s.size() - 2; i >= 0; --i) {
        const QChar c = s[i];
        // Going backwards, a quoted text is entered at its closing quote and left at its opening
        // one; toggling works the same in both directions. A quote of the other kind inside it is
        // plain text.
        if (c == u'\'' && !dbl) {
            single = !single;
            continue;
        }
        if (c == u'"' && !single) {
            dbl = !dbl;
            continue;
        }
        // Brackets inside quoted text must not be counted. In "F(')')." the quoted parenthesis is
        // skipped, the outer pair balances, and the result is "F".
        if (!single && !dbl) {
            if (c == u')') {
                ++parens;
                continue;
            }
            if (c == u'(') {
                if (parens > 0)
                    --parens;
                continue;
            }
            if (c == u']') {
                ++brackets;
                continue;
            }
            if (c == u'[') {
                if (brackets > 0)
                    --brackets;
                continue;
            }
        }
        // Whatever lies inside quotes or an argument list is passed over without ending the scan,
        // so "Pages[0]." still yields "Pages".
        if (single || dbl || parens > 0 || brackets > 0)
            continue;
        const ushort u = c.unicode();
        // Blanks count as part of the expression, so "A . B" is kept whole and the single names
        // are trimmed later. Characters above Latin-1 end the scan even when they are letters.
        const bool word = u < 256 && (c.isLetterOrNumber() || c == u'_' || c == u'.' || c == u' ');
        if (!word)
            break;
        result.prepend(c);
    }
    return result;
}

namespace {

// A value's object, or null for any other value.
TObject *CompletionObjectOf(const Variant &Value)
{
    return Value.Type() == varObject() ? V2O(Value) : nullptr;
}

// The first name of the expression as a running script of the report
// resolves it: the interpreter's own constants first, then the report's
// value hook in its order. A name that stands for a value that is no
// object (a system variable, a dictionary variable's text) ends there,
// as it hides the names after it. Nothing is called: functions of the
// script, the adapter or the report are not run to see what they give.
TObject *CompletionRoot(TDQReport *Report, const QString &Name, TInterpreterAdapter *Adapter)
{
    if (Adapter)
        for (int i = 0; i < Adapter->FConstList.Count(); ++i) {
            // The cast is unchecked: FConstList must hold nothing but TInterpreterConst entries.
            // The same holds for the casts on the adapter's class, get and set lists further down.
            const auto *c = static_cast<const TInterpreterConst *>(Adapter->FConstList.Items(i));
            if (DQCmp(c->Identifier, Name))
                return CompletionObjectOf(c->Value);
        }
    if (TDQView *v = Report->FindObject(Name))
        return v;
    for (int i = 0; i < Report->Pages()->Count(); ++i)
        if (DQCmp(Report->Pages()->Pages(i)->Name(), Name))
            return Report->Pages()->Pages(i);
    // Tested after the report's objects and pages, so an object or page that carries one of these
    // names hides the report itself.
    if (DQCmp(Name, u"Self") || DQCmp(Name, u"DQCurReport") || DQCmp(Name, u"CurReport"))
        return Report;
    Variant value;
    // The value is fetched just because the call needs somewhere to put it; that the name is known
    // is enough to end the search.
    if (Report->IsGetSystemVariables(Name, value))
        return nullptr;
    if (TDQVariables *vars = Report->Dictionary() ? Report->Dictionary()->Variables() : nullptr;
        vars && vars->IndexOf(Name) >= 0)
        return CompletionObjectOf(vars->GetValue(vars->IndexOf(Name)));
    if (const int i = DQVariables()->IndexOf(Name); i >= 0)
        return CompletionObjectOf(DQVariables()->GetValue(i));
    for (TComponent *c : DQGlobalComponents())
        if (c && DQCmp(c->Name(), Name))
            return c;
    return DQFindComponent(Report->Owner(), Name);
}

} // namespace

TObject *DQCompletionObject(TDQReport *Report, const QString &Expression, TInterpreterAdapter *Adapter)
{
    if (!Report)
        return nullptr;
    const QStringList parts = Expression.split(u'.');
    if (parts.isEmpty())
        return nullptr;
    // A name that resolves to nothing may raise (a missing component):
    // then there is no object.
    TObject *obj = nullptr;
    try {
        // The first name needs the wide search through constants, objects and variables; the names
        // after it are looked up inside the object found so far.
        obj = CompletionRoot(Report, parts.first().trimmed(), Adapter ? Adapter : GlobalInterpreterAdapter());
    } catch (const std::exception &) {
        return nullptr;
    }
    // Further names follow published object properties, and a component's
    // child of that name: reading them has no side effects, unlike calling
    // a method to see what it gives.
    for (qsizetype i = 1; obj && i < parts.size(); ++i) {
        const QString name = parts[i].trimmed();
        const TPropInfo *prop = GetPropInfo(obj, name);
        if (prop && prop->Kind() == tkClass && prop->IsReadable()) {
            // A property that holds no object gives null here, and the loop condition then stops
            // the walk, so "A.B.C" ends as null when B is unset.
            obj = GetObjectProp(obj, prop);
            continue;
        }
        auto *component = dynamic_cast<TComponent *>(obj);
        // Child components are searched for plain components alone. Views, TDQPersistent and
        // TDQComponent objects can be followed through their published properties, but not by a
        // child's name.
        const bool ownChildren = component && !dynamic_cast<TDQView *>(obj) && !dynamic_cast<TDQPersistent *>(obj) &&
                                 !dynamic_cast<TDQComponent *>(obj);
        try {
            obj = ownChildren ? DQFindComponent(component, name) : nullptr;
        } catch (const std::exception &) {
            obj = nullptr;
        }
    }
    return obj;
}

QString DQCompletionPrefix(TDQCompletionKind Kind)
{
    // Each text is padded to the same 12 characters so that the names behind it line up; a new
    // kind needs the same width. The blanks after the switch cover a value outside the enum.
    switch (Kind) {
    case dqckProperty:
        return QStringLiteral("property    ");
    case dqckProcedure:
        return QStringLiteral("procedure   ");
    case dqckFunction:
        return QStringLiteral("function    ");
    case dqckVariable:
        return QStringLiteral("var         ");
    }
    return QString(12, u' ');
}

QString DQCompletionTypeName(int Code)
{
    // This code comes from a function call, unlike the constants in the switch, so it is tested on
    // its own first.
    if (Code == varObject())
        return QStringLiteral("TObject");
    switch (Code) {
    case varSmallint:
        return QStringLiteral("Smallint");
    case varInteger:
        return QStringLiteral("Integer");
    case varSingle:
        return QStringLiteral("Single");
    case varDouble:
        return QStringLiteral("Double");
    case varCurrency:
        return QStringLiteral("Currency");
    case varDate:
        return QStringLiteral("TDateTime");
    case varOleStr:
    case varString:
    case varUString:
        return QStringLiteral("String");
    case varBoolean:
        return QStringLiteral("Boolean");
    case varShortInt:
        return QStringLiteral("ShortInt");
    case varWord:
        return QStringLiteral("Word");
    case varLongWord:
        return QStringLiteral("LongWord");
    default:
        return QStringLiteral("Variant");
    }
}

QString DQCompletionRealCode(const QString &Entry)
{
    // The scan runs from the end, so whichever of the two characters comes last decides.
    // "FindObject(aObjectName: string): TDQView;" meets the colon of the result type first and
    // gives "FindObject(aObjectName: string)". "LoadFromFile(aFileName: String);" meets the
    // parenthesis first and keeps it, and "CurrPageNo: Integer" gives "CurrPageNo".
    for (qsizetype i = Entry.size() - 1; i >= 0; --i) {
        if (Entry[i] == u')')
            return Entry.left(i).trimmed() + u')';
        if (Entry[i] == u':')
            return Entry.left(i).trimmed();
    }
    return QString();
}

QList<TDQCompletionItem> DQCompletionItems(TDQReport *Report, const QString &Expression, TInterpreterAdapter *Adapter)
{
    QList<TDQCompletionItem> items;
    const QString trimmed = Expression.trimmed();
    // A blank just before the last character, as in "Memo1 .", is not taken as member access and
    // offers nothing.
    if (trimmed.isEmpty() || (Expression.size() >= 2 && Expression[Expression.size() - 2] == u' '))
        return items;
    QString name = trimmed;
    // Without this, "Memo1." would split into "Memo1" and an empty second name, and the lookup
    // would go on to search for that empty name.
    if (name.endsWith(u'.'))
        name.chop(1);
    TObject *obj = DQCompletionObject(Report, name, Adapter);
    if (!obj)
        return items;
    TClass cls = obj->ClassType();
    QSet<QString> listed;
    // Finds the entry for a member by the identifier at the start of its text, so
    // "FindObject(aObjectName..." is found as "FindObject". It captures the list by reference and
    // therefore also sees entries added after this point.
    auto indexOf = [&items](const QString &Member) {
        for (qsizetype i = 0; i < items.size(); ++i) {
            const QString &t = items[i].Text;
            qsizetype end = 0;
            while (end < t.size() && (t[end].isLetterOrNumber() || t[end] == u'_'))
                ++end;
            if (DQCmp(t.left(end), Member))
                return i;
        }
        return qsizetype(-1);
    };

    TInterpreterAdapter *adapter = Adapter ? Adapter : GlobalInterpreterAdapter();
    if (adapter) {
        const TInterpreterIdentifierList &classes = adapter->FClassList;
        for (int c = 0; c < classes.Count(); ++c) {
            const auto *bound = static_cast<const TInterpreterClass *>(classes.Items(c));
            // Members bound to TObject and TPersistent are left out of the list on purpose,
            // although the object's class may descend from both.
            if (!bound->FClassType || DQCmp(bound->Identifier, u"TObject") || DQCmp(bound->Identifier, u"TPersistent"))
                continue;
            if (!cls->InheritsFrom(bound->FClassType))
                continue;
            const QString className = bound->FClassType->ClassName();
            for (int g = 0; g < adapter->FGetList.Count(); ++g) {
                const auto *m = static_cast<const TInterpreterMethod *>(adapter->FGetList.Items(g));
                // Members belong to a bound class by class name, not by the class pointer, and the
                // search for setters below compares in the same way.
                if (!m->FClassType || !DQCmp(m->FClassType->ClassName(), className))
                    continue;
                const QString key = m->Identifier.toUpper();
                // Names are compared in upper case across all the classes visited, so a member
                // bound for several of them appears once, taken from the class that comes first in
                // FClassList.
                if (listed.contains(key))
                    continue;
                listed.insert(key);
                QString description = m->Identifier + u';';
                int describedKind = -1;
                for (const TDQFuncDesc &d : DQFuncDescList())
                    if (DQCmp(d.ClassName, className) && DQCmp(d.FuncName, m->Identifier)) {
                        description = d.FuncDesc;
                        describedKind = d.FuncType;
                        break;
                    }
                bool writable = false;
                // A getter with a setter of the same name and class is writable and is treated as
                // a variable.
                for (int s = 0; s < adapter->FSetList.Count() && !writable; ++s) {
                    const auto *w = static_cast<const TInterpreterMethod *>(adapter->FSetList.Items(s));
                    writable = w->FClassType && DQCmp(w->Identifier, m->Identifier) &&
                               DQCmp(w->FClassType->ClassName(), className);
                }
                TDQCompletionItem item;
                if (writable) {
                    item.Kind = dqckVariable;
                    // A writable member with a known result type shows "Name: Type", and a
                    // hand-written description is then not used for its text, though its kind
                    // still applies below.
                    item.Text = m->ResTyp != 0 ? m->Identifier + QStringLiteral(": ") + DQCompletionTypeName(m->ResTyp)
                                               : description;
                } else {
                    item.Kind = m->ResTyp != 0 ? dqckFunction : dqckProcedure;
                    item.Text = description;
                }
                // The kind from the description table wins over the one inferred above. CurrPageNo
                // has kind 2, so it is shown as a variable even when the adapter has no setter for
                // it, where a result type alone would have made it a function.
                if (describedKind == 0)
                    item.Kind = dqckFunction;
                else if (describedKind == 1)
                    item.Kind = dqckProcedure;
                else if (describedKind == 2)
                    item.Kind = dqckVariable;
                items << item;
            }
        }
    }
    // The published properties, whether or not the class is bound.
    for (const TPropInfo *prop : GetPropList(cls)) {
        if (prop->Kind() == tkMethod)
            continue; // events are bound in the inspector, not called
        const QString text =
            prop->Name + QStringLiteral(": ") + (prop->PropType ? prop->PropType->Name : QStringLiteral("Variant"));
        // A published property that the adapter also binds keeps the place of the adapter's entry
        // but takes the property's text and kind, so the name is not listed twice.
        const qsizetype at = indexOf(prop->Name);
        if (at >= 0) {
            items[at].Text = text;
            items[at].Kind = dqckProperty;
        } else {
            items << TDQCompletionItem{dqckProperty, text};
        }
    }
    return items;
}
