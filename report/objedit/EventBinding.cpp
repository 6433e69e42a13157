/*
 * Works out what a typed or chosen procedure name means for an event. DQEventChangeProc carries
 * out the script side on the designer itself, but changes no binding: the caller does that from
 * the returned flags, and gets none when an exception leaves. The other functions only check or
 * build text, and the heading they build is what a newly defined procedure starts from.
 */
#include "report/objedit/EventBinding.h"

#include "report/engine/DesignerInterface.h"
#include "report/model/LibrarySettings.h"
#include "report/objedit/ExprCompose.h"

bool DQIsPascalIdentifier(const QString &Name)
{
    if (Name.isEmpty())
        return false;
    for (qsizetype i = 0; i < Name.size(); ++i) {
        const char16_t c = Name[i].unicode();
        const bool letter = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'_';
        const bool digit = c >= u'0' && c <= u'9';
        if (!letter && !(digit && i > 0))
            return false;
    }
    return true;
}

QString DQEventProcProposal(const QString &ObjectName, const QString &EventName)
{
    return QStringLiteral("%1_%2").arg(ObjectName, EventName);
}

QString DQEventProcHeader(const TTypeInfo *EventType, const QString &Name)
{
    QString header = EventType ? GetMethodDefinition(EventType) : QStringLiteral("procedure (Sender: TObject);");
    // Before the parameters, or before the result or the ";" of a heading
    // without any.
    qsizetype at = header.indexOf(u'(');
    // The bracket is sought first because a parameter list has colons of its own. "procedure
    // (Sender: TObject);" with the name A is cut after "procedure" and gives "procedure A(Sender:
    // TObject);".
    if (at < 0)
        at = header.indexOf(u':');
    if (at < 0)
        at = header.indexOf(u';');
    if (at < 0)
        return header.trimmed() + u' ' + Name;
    // "procedure (" loses the blank before the bracket.
    qsizetype cut = at;
    while (cut > 0 && header[cut - 1] == u' ')
        --cut;
    return header.left(cut) + u' ' + Name + header.mid(at);
}

TDQEventChange DQEventChangeProc(TDQReportDesigner *Designer, const QString &Old, const QString &New,
                                 const TTypeInfo *EventType)
{
    TDQEventChange change;
    const QString name = New.trimmed();
    // With Old empty this test is skipped, so an empty name on an unbound event still returns
    // Bind.
    if (!Old.isEmpty() && Old.compare(name, Qt::CaseInsensitive) == 0) {
        if (Designer)
            Designer->GotoMethod(name);
        return change;
    }
    if (name.isEmpty()) {
        change.Bind = true;
        return change;
    }
    if (!DQIsPascalIdentifier(name))
        throw EDQObjEditor(QString::fromUtf8("\"%1\"不是有效的过程名").arg(name));
    change.Bind = true;
    if (!Designer)
        return change;
    if (Designer->FunctionExists(name)) {
        Designer->GotoMethod(name);
        return change;
    }
    if (!Old.isEmpty()) {
        Designer->RenameMethod(Old, name);
        // The script is asked again to learn whether the rename took effect; going on to
        // DefineMethod after a successful one would define the same name twice.
        if (Designer->FunctionExists(name)) {
            change.RenameBindings = true;
            return change;
        }
    }
    if (Designer->DefineMethod(name, DQEventProcHeader(EventType, name))) {
        Designer->GotoMethod(name);
        return change;
    }
    throw EDQObjEditor(QString::fromUtf8("脚本中没有过程\"%1\"，也无法添加").arg(name));
}
