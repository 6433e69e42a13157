// A memo during a build: its values, expanded text, height and the record
// it leaves on the prepared page. Drawing is in MemoView.cpp.
#include "report/model/MemoView.h"
#include "platform/core/ScopeGuard.h"
#include "report/model/MemoLines.h"

#include <optional>

#include "platform/core/Exception.h"
#include "platform/core/Rounding.h"
#include "platform/core/SysUtils.h"
#include "report/model/Dataset.h"
#include "report/model/MeasureCanvas.h"
#include "report/model/ObjectTypes.h"
#include "report/model/ReportStream.h"
#include "report/model/Units.h"

// ---------------------------------------------------------------------------
// Values and placement during a build

namespace {

bool EndsWithWrappedMark(TStrings *S)
{
    return S->Count() > 0 && S->Strings(S->Count() - 1) == QString(DQJustifyMark);
}

bool OnDataBand(const TDQView *V)
{
    const auto *band = dynamic_cast<const TDQView *>(V->ParentBand);
    return band && (band->Typ == dqtcBandMasterData || band->Typ == dqtcBandDetailData);
}

// A condition value that is neither null nor 0 (nor false).
bool Holds(const Variant &V)
{
    if (V.IsNull() || V.IsEmpty())
        return false;
    try {
        if (V.IsString()) {
            const QString t = V.AsString().trimmed();
            bool ok = false;
            const double d = t.toDouble(&ok);
            return ok ? d != 0 : !t.isEmpty() && t.compare(u"false", Qt::CaseInsensitive) != 0;
        }
        return V.AsDouble() != 0;
    } catch (const Exception &) {
        return false;
    }
}

int32_t PxToMM(int Px) { return DQToMMThousandths(Px, dqutScreenPixels); }

// aList holds aLine alone (nothing when it is empty). A list of one plain
// line takes the new text in place instead of freeing and making its
// storage again.
void SetOneLine(TStringList *aList, QString &&aLine)
{
    if (aLine.isEmpty()) {
        aList->Clear();
    } else if (aList->Count() == 1 && !aList->Sorted() && !aList->Objects(0)) {
        aList->SetStringMoved(0, std::move(aLine));
    } else {
        aList->Clear();
        aList->Add(aLine);
    }
}

// The two strings are the same characters at the same place (both empty,
// or one copied from the other and neither changed since).
bool SameStorage(const QString &a, const QString &b)
{
    return a.constData() == b.constData() && a.size() == b.size();
}

bool HasLineBreak(const QString &aText)
{
    for (const QChar c : aText)
        if (c == u'\r' || c == u'\n')
            return true;
    return false;
}

// A line that holds a break (CR LF, LF or CR), as an event handler may
// hand it over, becomes lines of its own: the height, the split and the
// drawing all count lines.
void SplitHeldBreaks(TStrings *aLines)
{
    const int count = aLines->Count();
    for (int i = 0; i < count; ++i)
        if (HasLineBreak(aLines->Strings(i))) {
            aLines->SetText(aLines->Text());
            return;
        }
}

} // namespace

void TDQCustomMemoView::Prepare()
{
    TDQStretcheableView::Prepare();
    FLastValueChanged = false;
    TDQCustomReport *host = FParentReport;
    if (!host || host->FinalPass())
        return;
    if (FFont->Height() > 0)
        FFont->SetHeight(-FFont->Height());
    if (!FHighlight->Condition().isEmpty())
        FHighlight->SetCondition(host->Str2OPZ(FHighlight->Condition()));
    FMasterView = nullptr;
    const QString master = FRepeatedOptions->FMasterMemoView;
    if (FRepeatedOptions->FSuppressRepeated && !master.isEmpty())
        if (auto *m = dynamic_cast<TDQCustomMemoView *>(host->FindObject(master));
            m && m->Name().compare(Name(), Qt::CaseInsensitive) != 0)
            FMasterView = m;
}

void TDQCustomMemoView::GetMemoVariables()
{
    if (OutputOnly) {
        // Its lines were prepared before: a part placed after a page break
        // goes on with the rest it holds instead of starting again.
        if (DrawMode == dqdmAll)
            ExpandMemoVariables();
        return;
    }
    // The lines of a height calculation or of a split part stand.
    if (DrawMode != dqdmAll)
        return;
    if (FOnBeforeCalc)
        FOnBeforeCalc(this);
    bool changed = false;
    if (FOnBeforePrint) {
        const QString before = FMemo->Text();
        FOnBeforePrint(this);
        if (FMemo->Text() != before) {
            // The handler's text prints as it stands; the template stays.
            FMemo1->Assign(FMemo.get());
            SplitHeldBreaks(FMemo1.get());
            FMemo->SetText(before);
            changed = true;
        }
    }
    if (!changed) {
        // The report's relay sees a copy of the template lines; when it has
        // nothing to do, the copy is skipped and the lines are expanded.
        if (TDQCustomReport *host = FParentReport; host && host->BeforePrintRelayed(this)) {
            FMemo1->Assign(FMemo.get());
            const QStringList before = DQMemoLinesToList(FMemo1.get());
            QStringList lines = before;
            host->InternalOnBeforePrint(lines, this);
            if (lines != before) {
                DQSetMemoLines(FMemo1.get(), lines);
                SplitHeldBreaks(FMemo1.get());
                changed = true;
            }
        }
    }
    if (!changed)
        ExpandMemoVariables();
    if (FOnAfterCalc)
        FOnAfterCalc(this);
}

void TDQCustomMemoView::ExpandMemoVariables()
{
    TDQCustomReport *host = FParentReport;
    const bool empty = host && host->EmptyTable();
    // A blank row appended after the data shows only the objects that ask
    // for it, and those with their values.
    struct RestoreEmpty
    {
        TDQCustomReport *Host;
        bool Value, Active = false;
        ~RestoreEmpty()
        {
            if (Active)
                Host->SetEmptyTable(Value);
        }
    } restore{host, empty};
    if (!OutputOnly && empty && OnDataBand(this)) {
        if (!GetPrintAtAppendBlank()) {
            FMemo1->Clear();
            return;
        }
        restore.Active = true;
        host->SetEmptyTable(false);
    }
    if (GetDBFieldOnly() && FDataSet && !FDataFieldName.isEmpty() && !OutputOnly) {
        // The field's value replaces the last record's lines only once it
        // is read: reading a field runs no expression that could look at
        // them, and the list keeps its storage from record to record.
        QString value;
        if (host) {
            try {
                value = host->InternalOnGetDataFieldValue(this, FDataSet, FDataFieldName);
            } catch (...) {
                FMemo1->Clear();
                throw;
            }
        }
        if (!HasLineBreak(value)) {
            // One line, or none for an empty value: nothing left to trim.
            SetOneLine(FMemo1.get(), std::move(value));
            return;
        }
        FMemo1->SetText(value);
    } else {
        // Expressions may read the object's own lines (its value, its
        // text): they read as empty while its lines are expanded.
        FMemo1->Clear();
        // Expanded lines without breaks are the working lines as they are;
        // a value with breaks makes more lines of its own.
        const int count = FMemo->Count();
        QString lines[4];
        QStringList more;
        bool breaks = false;
        for (int i = 0; i < count; ++i) {
            QString line = FMemo->Strings(i);
            if (!line.isEmpty() && !GetTextOnly())
                ExpandVariables(line);
            breaks = breaks || HasLineBreak(line);
            if (i < 4)
                lines[i] = std::move(line);
            else
                more.append(std::move(line));
        }
        const auto lineAt = [&](int i) -> const QString & { return i < 4 ? lines[i] : more[i - 4]; };
        if (breaks) {
            QString text;
            for (int i = 0; i < count; ++i)
                text += lineAt(i) + QStringLiteral("\r\n");
            FMemo1->SetText(text);
        } else {
            if (FMemo1->Count() > 0)
                FMemo1->Clear();
            FMemo1->SetCapacity(count);
            for (int i = 0; i < count; ++i)
                FMemo1->Add(lineAt(i));
        }
    }
    if (FMemo1->Count() == 1 && FMemo1->Strings(0).isEmpty())
        FMemo1->Clear();
}

void TDQCustomMemoView::GetBlob()
{
    TDQCustomReport *host = FParentReport;
    auto *ds = dynamic_cast<TDQDataset *>(FDataSet);
    if ((host && host->EmptyTable()) || !ds)
        return;
    ds->AssignBlobFieldTo(FDataFieldName, FMemo1.get());
}

bool TDQCustomMemoView::HighlightHolds()
{
    // Most objects have no highlight: its condition is looked at first.
    if (FHighlight->Condition().isEmpty())
        return false;
    TDQCustomReport *host = FParentReport;
    const QString condition = FHighlight->Condition();
    if (!host || host->EmptyTable() || condition.isEmpty())
        return false;
    try {
        return Holds(host->CalcOPZValue(condition));
    } catch (const Exception &e) {
        host->DoError(e.Message());
        return false;
    }
}

int TDQCustomMemoView::CalcHeight()
{
    CalculatedHeight = 0;
    if (!FVisible)
        return 0;
    CalcGaps();
    TFont savedFont;
    savedFont.Assign(FFont.get());
    TScopeExit restore([this, &savedFont] {
        FFont->Assign(&savedFont);
        RestoreCoord();
    });
    DrawMode = dqdmAll;
    RefreshValue();
    GetMemoVariables();
    DrawMode = dqdmAfterCalcHeight;
    if (HighlightHolds())
        FFont->Assign(FHighlight->Font());
    if (FMemo1->Count() > 0) {
        FNeedWrapped = true;
        WrapMemo(true);
        FMemo1->Assign(FSMemo.get());
        CalcGeneratedData();
        const int px = 2 * GetspGapX(1) + FVHeight +
                       _CalcVFrameWidth(FTopFrame->GetspWidth(), FBottomFrame->GetspWidth());
        CalculatedHeight = PxToMM(px);
    }
    // A merged repeat does not stretch its band.
    if (FRepeatedOptions->FMergeRepeated && FmmHeight < CalculatedHeight && CanMergeCell())
        CalculatedHeight = FmmHeight;
    return CalculatedHeight;
}

int TDQCustomMemoView::RemainHeight()
{
    int px;
    if (GetMangeTag() && FMemo1->Count() > 0) {
        if (EndsWithWrappedMark(FMemo1.get()))
            FMemo1->Delete(FMemo1->Count() - 1);
        FNeedWrapped = true;
        WrapMemo(true);
        px = FVHeight;
    } else {
        const int n = FMemo1->Count() - (EndsWithWrappedMark(FMemo1.get()) ? 1 : 0);
        if (n <= 0) {
            ActualHeight = 0;
            return 0;
        }
        px = n * LineHeight;
    }
    ActualHeight = PxToMM(px) + 2 * mmSaveGapY;
    ActualHeight += PxToMM(_CalcVFrameWidth(ToPx(mmSaveFWTop), ToPx(mmSaveFWBottom)));
    return ActualHeight;
}

int TDQCustomMemoView::LinesThatFit(int32_t aPlacedTop)
{
    if (FMemo1->Count() == 0)
        return 0;
    TRestoreValue top(FmmTop, aPlacedTop);
    CalcGaps();
    TDQMemoLayout l = NewLayout();
    RestoreCoord();
    l.Lines = DQMemoLinesToList(FMemo1.get());
    l.VHeight = FVHeight;
    l.PlaceOnEndPage = true;
    TDQDrawCanvasLock lock(DQDrawCanvasOf(ReportServices()));
    l.Show(lock.Canvas());
    return l.CurStrNo;
}

bool TDQCustomMemoView::CanMergeCell()
{
    if (!FRepeatedOptions->FSuppressRepeated || !FRepeatedOptions->FMergeRepeated)
        return false;
    TDQCustomReport *host = FParentReport;
    if (!host || (host->EmptyTable() && !GetPrintAtAppendBlank()))
        return false;
    if (host->CurrentPageNo() != FLastValuePage)
        return false;
    if (FMemo1->Text() != FLastValue)
        return false;
    return !(FMasterView && FMasterView->FLastValueChanged);
}

void TDQCustomMemoView::ResetRepeatedValue()
{
    FLastValue.clear();
    FLastValue1.clear();
    FLastValuePage = -1;
}

void TDQCustomMemoView::PlaceOnEndPage(TStream *Stream)
{
    TDQCustomReport *host = FParentReport;
    FFlagPlaceOnEndPage = true;
    TScopeExit finish([this] {
        DrawMode = dqdmAll;
        FFlagPlaceOnEndPage = false;
    });
    BeginDraw(DQDrawCanvasOf(ReportServices())->GetCanvas());
    if (FVisible || (host && host->HaveHooks()) || FOnBeforePrint)
        GetMemoVariables();
    if (!FVisible)
        return;

    // The font is put aside only where this placement may change it: a
    // highlight, a link or tag whose expressions a script may answer, a
    // split part or a font scaled to the height. Most objects have none.
    std::optional<TFont> savedFont;
    if (!FHighlight->Condition().isEmpty() || !FUrl.isEmpty() || !FTagStr.isEmpty() || DrawMode == dqdmPart ||
        FScaleFontType == dqstByHeight) {
        savedFont.emplace();
        savedFont->Assign(FFont.get());
    }
    struct Restore
    {
        TDQCustomMemoView *V;
        TFont *Font;
        TColor Fill;
        QString Url, Tag;
        ~Restore()
        {
            V->FFillColor = Fill;
            if (Font)
                V->FFont->Assign(Font);
            // Texts still the copies kept (most often both empty) are
            // as they were.
            if (!SameStorage(V->FUrl, Url))
                V->FUrl = Url;
            if (!SameStorage(V->FTagStr, Tag))
                V->FTagStr = Tag;
        }
    } restore{this, savedFont ? &*savedFont : nullptr, FFillColor, FUrl, FTagStr};
    if (!FHighlight->Condition().isEmpty() && HighlightHolds()) {
        FFont->Assign(FHighlight->Font());
        FFillColor = FHighlight->Color();
    }
    // (Nothing to expand in an object without a link.)
    if (!FUrl.isEmpty())
        ExpandUrl();
    if (host && !FTagStr.isEmpty())
        FTagStr = host->CalcOPZText(FTagStr);

    const bool part = DrawMode == dqdmPart;
    if (part) {
        // Only the lines that fit the part's rectangle go on this page.
        CalcGaps();
        CalcGeneratedData();
        {
            TDQDrawCanvasLock lock(DQDrawCanvasOf(ReportServices()));
            Canvas = lock.Canvas();
            try {
                ShowMemo();
            } catch (...) {
                Canvas = nullptr;
                RestoreCoord();
                throw;
            }
            Canvas = nullptr;
        }
        RestoreCoord();
        const bool wrapped = EndsWithWrappedMark(FMemo1.get());
        FSMemo->Assign(FMemo1.get());
        while (FMemo1->Count() > CurStrNo)
            FMemo1->Delete(FMemo1->Count() - 1);
        if (GetWordWrap() && wrapped && !EndsWithWrappedMark(FMemo1.get()))
            FMemo1->Add(QString(DQJustifyMark));
    } else if (FScaleFontType == dqstByHeight && FMemo1->Count() > 0) {
        FNeedWrapped = true;
        CalcGaps();
        CalcGeneratedData();
        try {
            WrapMemo(false);
        } catch (...) {
            RestoreCoord();
            throw;
        }
        RestoreCoord();
    }

    bool equal = false;
    if (FRepeatedOptions->FSuppressRepeated && !FRepeatedOptions->FMergeRepeated &&
        FMemo1->Text() == FLastValue) {
        equal = true;
        if (!(FMasterView && FMasterView->FLastValueChanged))
            FMemo1->Clear();
    }

    bool merged = false;
    if (FRepeatedOptions->FMergeRepeated && CanMergeCell()) {
        // The previous copy grows down to this one's bottom. It is rewritten
        // in place only when the new copy takes exactly its bytes, since the
        // objects written after it follow directly.
        const int32_t top = FmmTop, height = FmmHeight;
        const QString text = FMemo1->Text();
        FmmHeight += FmmTop - FmmLastTop;
        FmmTop = FmmLastTop;
        FMemo1->SetText(FLastValue1);
        TMemoryStream copy;
        try {
            WriteToEndPage(&copy);
        } catch (...) {
            FmmTop = top;
            FmmHeight = height;
            throw;
        }
        FmmTop = top;
        FmmHeight = height;
        if (copy.Size() == FLastStreamEnd - FLastStreamPosition && FLastStreamEnd <= Stream->Size()) {
            const int64_t pos = Stream->Position();
            Stream->SetPosition(FLastStreamPosition);
            Stream->WriteBuffer(copy.Memory(), copy.Size());
            Stream->SetPosition(pos);
            FLastValueChanged = false;
            merged = true;
        } else {
            FMemo1->SetText(text);
        }
    }
    if (!merged) {
        FLastValueChanged = true;
        FLastStreamPosition = int32_t(Stream->Position());
        FmmLastTop = FmmTop;
        WriteToEndPage(Stream);
        FLastStreamEnd = Stream->Position();
        if (FRepeatedOptions->FSuppressRepeated && !equal) {
            FLastValue = FMemo1->Text();
            FLastValue1 = FLastValue;
            FLastValuePage = host ? host->CurrentPageNo() : -1;
        }
    }

    if (part) {
        // The rest waits for the next page, with its open font tags.
        FMemo1->Assign(FSMemo.get());
        for (int i = 0; i < CurStrNo && FMemo1->Count() > 0; ++i)
            FMemo1->Delete(0);
        if (FSaveHtmlTagList && FMemo1->Count() > 1) {
            QString tags;
            for (int i = 0; i < FSaveHtmlTagList->Count(); ++i)
                tags += FSaveHtmlTagList->Strings(i);
            QString first = FMemo1->Strings(0);
            if (first.startsWith(DQJustifyMark))
                first.insert(1, tags);
            else
                first.prepend(tags);
            FMemo1->SetStrings(0, first);
            FSaveHtmlTagList->Clear();
        }
    }
}
