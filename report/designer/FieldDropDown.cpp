#include "report/designer/FieldDropDown.h"

#include <QRegularExpression>
#include <algorithm>

#include "report/designer/DesignSession.h"
#include "report/designer/ObjectPalette.h"
#include "report/designer/PageEditor.h"
#include "report/designer/UndoHistory.h"
#include "report/engine/Bands.h"
#include "report/engine/DQReport.h"
#include "report/engine/Dictionary.h"
#include "report/engine/FieldLookup.h"
#include "report/engine/Pages.h"
#include "report/model/MemoView.h"
#include "report/model/Persistent.h"
#include "report/model/ReportView.h"
#include "report/model/TextUtils.h"
#include "platform/core/SysUtils.h"

namespace {

// Whether Reference, a data set's field reference written without its
// brackets, is read back as written: the bracket scan of a text line or an
// expression ends at its closing bracket, and splitting it gives the data
// set and (its quotes removed) the field.
bool ReadsBackAsField(const QString &Reference, const QString &DataSet, const QString &Field)
{
    const QString bracketed = u'[' + Reference + u']';
    int i = 1, j = 0;
    if (DQGetBrackedVariable(bracketed, i, j) != Reference || j != bracketed.size())
        return false;
    QStringList parts = DQSplitReference(Reference);
    return DQRemoveQuotes(Trim(parts.takeLast())) == Field && parts.join(u'.') == DataSet;
}

} // namespace

QString DQFieldBinding(const QString &DataSet, const QString &Field)
{
    const QString reference = DataSet + QStringLiteral(".\"") + Field + u'"';
    return ReadsBackAsField(reference, DataSet, Field) ? u'[' + reference + u']' : QString();
}

bool DQIsDropDownField(TDQView *View, int X, int Y)
{
    if (!dynamic_cast<TDQReportView *>(View))
        return false;
    const int right = View->DesignRight(), top = View->DesignTop();
    return X >= right - DQDropDownButtonSize && X <= right && Y >= top && Y <= top + DQDropDownButtonSize;
}

TDQView *DQDropDownTarget(TDQDesignSession &Session, int X, int Y, TDQBand *&Band)
{
    Band = nullptr;
    if (!Session.CurrentPage() || DQDesignPageKind(Session.CurrentPage()) == dqdpkDialog)
        return nullptr;
    const QList<TDQView *> &objects = Session.PageObjects();
    for (qsizetype i = objects.size() - 1; i >= 0; --i) {
        TDQView *v = objects[i];
        if (!v || v->FIsBand || !v->GetClipRgn(dqrtNormal).Contains(X, Y))
            continue;
        if (!dynamic_cast<TDQReportView *>(v) || !DQHavePropertyName(v, QStringLiteral("DataField")))
            continue;
        // The search ends at the first such object, shown or not.
        auto *band = dynamic_cast<TDQBand *>(Session.GetParentBand(v));
        if (band && (band->BandType() == dqbtMasterData || band->BandType() == dqbtDetailData) &&
            !band->FDataSetName.isEmpty() && !band->FIsVirtualDataSet) {
            Band = band;
            return v;
        }
        return nullptr;
    }
    return nullptr;
}

QRect DQFieldListBounds(const QRect &Object, int ClientHeight)
{
    QRect r(std::max(0, Object.left()), Object.top() + 18, std::max(140, Object.width()), 200);
    if (r.bottom() + 1 > ClientHeight)
        r.moveTop(ClientHeight - r.height());
    return r;
}

QStringList DQDropDownFields(TDQDesignSession &Session, TDQBand *Band, TDQView *View, int &Current)
{
    Current = -1;
    QStringList out;
    TDQReport *report = Session.Report();
    if (!Band || !report || !report->ReportDictionary())
        return out;
    TStringList list;
    report->ReportDictionary()->GetDataSetFields(Band->FDataSetName, &list);
    for (int i = 0; i < list.Count(); ++i)
        out << list.Strings(i);
    if (View && View->Memo() && View->Memo()->Count() > 0)
        Current = int(out.indexOf(DQGetFieldName(View->Memo()->Strings(0))));
    return out;
}

bool DQBindField(TDQDesignSession &Session, TDQView *View, TDQBand *Band, const QString &Field)
{
    if (!View || !Band || Field.isEmpty())
        return false;
    const QString binding = DQFieldBinding(Band->FDataSetName, Field);
    if (binding.isEmpty())
        return false;
    // The step names the bound object itself: it need not be selected, and
    // recording the selection instead would leave the binding out of undo.
    if (DQUndoEnabled() && !View->GetDontUndo()) {
        Session.History().AddStep(TDQUndoAction::Change, {View});
    }
    Session.SetModified(true);
    DQSetPropValue(View, QStringLiteral("DataField"), Variant(binding));
    if (auto *memo = dynamic_cast<TDQCustomMemoView *>(View))
        memo->SetDBFieldOnly(true);
    Session.AfterChange();
    return true;
}

QString DQDroppedField(const QString &Text)
{
    QString t = Text.trimmed();
    if (t.size() >= 2 && t.startsWith(u'[') && t.endsWith(u']'))
        t = t.mid(1, t.size() - 2).trimmed();
    // A data set (dotted names allowed), a dot, and a quoted field on one
    // line, which the report reads back as that field.
    static const QRegularExpression field(QStringLiteral("^([^\\[\\]\"\\r\\n]+)\\.\"([^\\r\\n]+)\"$"));
    const QRegularExpressionMatch m = field.match(t);
    return m.hasMatch() && ReadsBackAsField(t, m.captured(1), m.captured(2)) ? t : QString();
}

bool DQAcceptsFieldDrop(TDQDesignSession &Session)
{
    return Session.CurrentPage() && DQDesignPageKind(Session.CurrentPage()) == dqdpkReport &&
           !Session.GetDesignerRestrictions().Contains(dqdrDontCreateObj);
}

QRect DQFieldDropPreview(TDQReportPageEditor &Editor, int X, int Y)
{
    int w = 96, h = 24;
    Editor.GetDefaultSize(w, h);
    const bool align = Editor.Session() && Editor.Session()->Grid().GridAlign;
    const int x = int(DQTruncToGrid(X, Editor.FGridX, align));
    const int y = int(DQTruncToGrid(Y, Editor.FGridY, align));
    return QRect(x - 4, y - 4, w, h);
}

TDQView *DQDropField(TDQReportPageEditor &Editor, int X, int Y, const QString &DBField)
{
    TDQDesignSession *d = Editor.Session();
    if (!d || !DQAcceptsFieldDrop(*d) || DBField.isEmpty())
        return nullptr;
    // Inside the page (a band it then stands in grows to hold it).
    QRect preview = DQFieldDropPreview(Editor, X, Y);
    preview.moveTopLeft(
        DQPlaceOnPage(d->CurrentPage()->PageObjects(), preview, Editor.Geometry().Workspace.size(), false));
    d->UnSelectAll();
    Editor.ChooseTool(dqtlMemo);
    // Placed as a click places the preview: on the grid, at the default size.
    TDQView *view = Editor.InsertControlAt(preview);
    if (!view)
        return nullptr;
    view->Memo()->SetText(QStringLiteral("[") + DBField + QStringLiteral("]"));
    if (auto *memo = dynamic_cast<TDQCustomMemoView *>(view))
        memo->SetDBFieldOnly(true);
    Editor.Editor_RedrawPage();
    // The inspector and the status bar show the text it now has.
    Editor.Editor_SelectionChanged(true);
    return view;
}
