/*
 * Implements what report views share: naming, page membership, script properties, bounds and the
 * scaling around a paint. Lengths are stored as 32-bit thousandths of a millimetre, and the
 * accessors convert them to screen pixels, the designer's units or zoomed designer pixels. For a
 * paint, CalcGaps saves the stored lengths and overwrites them with scaled and shifted ones, the
 * drawing reads those, and RestoreCoord must follow to bring the stored ones back. Mode, units and
 * restrictions come from the parent report; a view without one counts as being designed, at a zoom
 * of 100. Memory of freed views can be kept per thread for the next ones.
 */
#include "report/model/View.h"

#include <cmath>
#include <limits>
#include <memory>

#include <QSet>

#include "platform/core/NameCompare.h"
#include "platform/core/Rounding.h"
#include "report/interp/ScriptValues.h"
#include "report/model/ReportStream.h"

DQ_BEGIN_CLASS(TDQView)
    b.Ord("Restrictions", TypeInfoDQRestrictions(), &Self::GetRestrictionsOrd, &Self::SetRestrictionsOrd,
          std::nullopt);
    b.Str("Name", &Self::GetName, &Self::SetNameProp, TypeInfoComponentName());
DQ_END_CLASS

const TTypeInfo *TypeInfoDQRestrictions()
{
    static const TTypeInfo *t = SetTypeInfo(
        QStringLiteral("TDQRestrictions"),
        EnumTypeInfo(QStringLiteral("TDQRestriction"),
                     {QStringLiteral("dqrtDontModify"), QStringLiteral("dqrtDontSize"), QStringLiteral("dqrtDontMove"),
                      QStringLiteral("dqrtDontDelete"), QStringLiteral("dqrtDontEditMemo")}));
    return t;
}

namespace {

// At the factor 1 (printing, the PDF, a preview at 100%) the product is the
// value itself, exactly.
int32_t Scaled(int32_t Value, double Factor)
{
    // No length stays none (frame lines are mostly 0 wide).
    return Factor == 1.0 || Value == 0 ? Value : static_cast<int32_t>(Round(Value * Factor));
}

// Gives fractional pixels on purpose: CalcGaps halves and doubles line widths before rounding,
// which would drift if it began with a rounded number.
double Px(int32_t mm) { return DQFromMMThousandths(mm, dqutScreenPixels); }

// Round of a value that may already be whole, as double arithmetic.
int RoundHalf(double v) { return static_cast<int>(Round(v)); }

// Round of screen pixels worked out from stored lengths (and halves and
// doubles of them): these are far inside the range Round checks for.
inline int RoundPx(double v) { return static_cast<int>(RoundInRange(v)); }

// Whole pixels of a stored length.
inline int WholePx(int32_t mm) { return RoundPx(Px(mm)); }

// Screen pixels to thousandths of a millimetre. The drawing offsets of a
// page's views are the same few values over and over, and the conversion
// is done in extended precision: recent results are kept (per thread) and
// looked at inline.
struct TOffsetSlot
{
    // The smallest int marks a slot that was never filled. OffsetToMM therefore never takes that
    // one value from the table and converts it anew each time.
    int Key = std::numeric_limits<int>::min();
    int32_t Value = 0;
};
thread_local TOffsetSlot OffsetMemo[64];

// The top six bits of the 32-bit product give an index of 0 to 63, which fits the 64 slots
// exactly; changing the table size means changing the shift. For example, 0 goes to slot 0 and 1
// to slot 39. Offsets that share a slot simply replace each other.
TOffsetSlot &OffsetSlotOf(int Px) { return OffsetMemo[(static_cast<uint32_t>(Px) * 2654435761u) >> 26]; }

// The slow path of OffsetToMM, kept out of line so that only the short table lookup is inlined at
// the callers.
[[gnu::noinline]] int32_t OffsetToMMKept(int Px)
{
    TOffsetSlot &slot = OffsetSlotOf(Px);
    slot.Value = DQToMMThousandths(Px, dqutScreenPixels);
    slot.Key = Px;
    return slot.Value;
}

inline int32_t OffsetToMM(int Px)
{
    const TOffsetSlot &slot = OffsetSlotOf(Px);
    // The key must match the whole offset, because different offsets can land in the same slot.
    if (slot.Key == Px && Px != std::numeric_limits<int>::min())
        return slot.Value;
    return OffsetToMMKept(Px);
}

QString WithoutFinalBreak(const QString &Text)
{
    // Takes off one CR LF pair only: "a\r\n\r\n" becomes "a\r\n", and a lone "\n" at the end
    // stays.
    if (Text.endsWith(QStringLiteral("\r\n")))
        return Text.left(Text.size() - 2);
    return Text;
}

QString WithoutChar1(QString Text)
{
    // Removes every character with code 1, wherever it stands. Text is a copy, so the caller's
    // string is untouched.
    Text.remove(QChar(1));
    return Text;
}

// Keeps a leading "@" or "#" of a link in front of the converted rest.
template <class F>
QString ConvertLink(const QString &Link, F &&Convert)
{
    // Only the part after the prefix is converted: "#abc" gives "#" followed by Convert("abc").
    // Without a prefix the whole link is converted.
    if (Link.startsWith(u'@') || Link.startsWith(u'#'))
        return Link.left(1) + Convert(Link.mid(1));
    return Convert(Link);
}

} // namespace

namespace {

// Freed view blocks by size (rounded up to 16 bytes), for this thread.
struct TViewBlocks
{
    static constexpr size_t Granule = 16;
    static constexpr int Sizes = 8;
    // With 8 sizes of 512 blocks each, a thread holds back at most 4096 blocks; further ones go to
    // the heap.
    static constexpr int PerSize = 512;
    struct TSlot
    {
        // 0 means the slot is not yet taken. A rounded view size is at least 16, so it cannot be
        // mistaken for a free slot.
        size_t Size = 0;
        int Count = 0;
        void *Blocks[PerSize];
    };
    TSlot Slots[Sizes];

    ~TViewBlocks()
    {
        for (TSlot &slot : Slots)
            for (int i = 0; i < slot.Count; ++i)
                ::operator delete(slot.Blocks[i]);
        // Gone is a plain bool without a destructor, so it can still be read by views destroyed
        // after the cache on the same thread.
        Gone = true;
    }
    // The slot of a rounded size; a free one is taken for a new size.
    // Null when all are taken by other sizes.
    TSlot *SlotOf(size_t Size)
    {
        // Slots are taken from the front and never given back, so the first free one proves that
        // the size is not further on.
        for (TSlot &slot : Slots) {
            if (slot.Size == Size)
                return &slot;
            if (slot.Size == 0) {
                slot.Size = Size;
                return &slot;
            }
        }
        return nullptr;
    }
    // Set once the cache of a finishing thread is gone: views freed after
    // it (by objects that outlive it) go straight back to the heap.
    static thread_local bool Gone;
};
thread_local bool TViewBlocks::Gone = false;
// Made when the thread first frees a view: a thread that makes none does
// without it, and the thread that starts it does not clear it.
thread_local std::unique_ptr<TViewBlocks> ViewBlocks;

size_t RoundedViewSize(size_t Size)
{
    // Rounds up to the next multiple of 16: 200 becomes (200 + 15) / 16 * 16 = 208. Allocation and
    // release must both use this, as a kept block is handed to any view whose size rounds to the
    // same number.
    return (Size + TViewBlocks::Granule - 1) / TViewBlocks::Granule * TViewBlocks::Granule;
}

} // namespace

void *TDQView::operator new(size_t Size)
{
    const size_t rounded = RoundedViewSize(Size);
    // A cache is never made here, only in operator delete, since before the first release there is
    // nothing to reuse. The block freed last is handed out first.
    if (TDQView::KeepsFreedBlocks && !TViewBlocks::Gone && ViewBlocks) {
        if (TViewBlocks::TSlot *slot = ViewBlocks->SlotOf(rounded); slot && slot->Count > 0)
            return slot->Blocks[--slot->Count];
    }
    return ::operator new(rounded);
}

void TDQView::operator delete(void *Block, size_t Size) noexcept
{
    if (!Block)
        return;
    // The block goes to the cache of the thread that frees it, whichever thread allocated it. Size
    // has to be that of the complete object, or the block would land among those of another size
    // and later be handed out too small.
    if (TDQView::KeepsFreedBlocks && !TViewBlocks::Gone) {
        if (!ViewBlocks)
            ViewBlocks = std::make_unique<TViewBlocks>();
        if (TViewBlocks::TSlot *slot = ViewBlocks->SlotOf(RoundedViewSize(Size));
            slot && slot->Count < TViewBlocks::PerSize) {
            slot->Blocks[slot->Count++] = Block;
            return;
        }
    }
    ::operator delete(Block);
}

TDQView::TDQView()
    : FLeftFrame(this), FTopFrame(this), FRightFrame(this), FBottomFrame(this), FShadowStyle(this)
{
}

TDQView::~TDQView() = default;

int TDQView::ToPx(int32_t mm) { return WholePx(mm); }

// ---------------------------------------------------------------------------
// Names and ownership

void TDQView::Assign(TPersistent *Source)
{
    // Copies by writing the source to a memory stream and reading it back, so what is copied is
    // what SaveToStream and LoadFromStream handle. A source that is not a view is left to the base
    // class.
    auto *src = dynamic_cast<TDQView *>(Source);
    if (!src) {
        TDQCustomView::Assign(Source);
        return;
    }
    Typ = src->Typ;
    const TDQStreamMode srcMode = src->StreamMode, ownMode = StreamMode;
    TMemoryStream stream;
    // Both views must be in the same stream mode so that the reader meets the form the writer
    // produced. The source is changed for this too, so both modes are put back on success and on
    // failure alike.
    src->StreamMode = dqsmDesigning;
    StreamMode = dqsmDesigning;
    try {
        src->SaveToStream(&stream);
        stream.SetPosition(0);
        LoadFromStream(&stream);
    } catch (...) {
        src->StreamMode = srcMode;
        StreamMode = ownMode;
        throw;
    }
    src->StreamMode = srcMode;
    StreamMode = ownMode;
    // Goes through SetName, so its duplicate check and the renaming of the component apply to the
    // copied name as well.
    SetName(src->FName);
}

void TDQView::SetName(const QString &Value)
{
    // An empty or unchanged name skips the duplicate check. In a report being designed, a name
    // held by another view is refused silently: the method returns and the old name stays.
    if (Value != FName && !Value.isEmpty()) {
        TDQCustomReport *host = FParentReport;
        if (host && host->Designing()) {
            TDQView *other = host->FindObject(Value);
            if (other && other != this)
                return;
        }
    }
    const QString old = FName;
    FName = Value;
    // AfterChangeName and the component see the new name already in place. If either raises an
    // Exception, FName goes back to the old one and the exception ends here, so a caller can only
    // tell by reading the name.
    try {
        AfterChangeName();
        if (auto *comp = dynamic_cast<TComponent *>(FComponent))
            comp->SetName(Value);
    } catch (const Exception &) {
        FName = old;
    }
}

void TDQView::CreateName(TDQCustomReport *aReport)
{
    // Cleared first so that the view's own old name does not count as taken in the search.
    FName.clear();
    TDQCustomReport *host = aReport;
    const bool dialog = IsDialogComponent();
    // Counting goes on from the report's last number. With BaseName "Memo", a last number of 4 and
    // "Memo5" in use, 5 is skipped, the view becomes "Memo6" and 6 is stored. Without a report the
    // first try, 1, is taken unchecked.
    int n = (host ? host->LastIdentifier() : 0) + 1;
    // After a load the count starts again at 1: once a number is taken, the
    // names of the report's pages are gathered once, so that finding a free
    // number on a page of thousands of objects does not search the report
    // for every number tried. The report's own lookup has the last word.
    QSet<QString> taken;
    bool gathered = false;
    for (;; ++n) {
        const QString name = BaseName + QString::number(n);
        if (!host)
            break;
        // Names are gathered and compared in upper case, so "memo5" also blocks "Memo5".
        const QString upper = name.toUpper();
        if (taken.contains(upper))
            continue;
        if (host->FindObject(upper)) {
            if (!gathered) {
                gathered = true;
                for (int p = 0; p < host->PageCount(); ++p)
                    if (IDQViewPage *page = host->Page(p))
                        for (int i = 0; i < page->ViewCount(); ++i)
                            if (TDQView *v = page->ViewAt(i); v && v != this)
                                taken.insert(v->Name().toUpper());
            }
            continue;
        }
        // A dialog component must also avoid the names already used on the dialog form, which
        // FindObject is not relied on to cover.
        if (dialog && host->DialogFormHasComponent(upper))
            continue;
        break;
    }
    SetName(BaseName + QString::number(n));
    if (host)
        host->SetLastIdentifier(n);
}

void TDQView::SetParentPage(IDQViewPage *Value)
{
    if (Value == FParentPage)
        return;
    if (FParentPage)
        FParentPage->RemoveView(this);
    // Off the old page before the new page takes it (the page tells a view
    // of its own by this link).
    FParentPage = nullptr;
    IDQViewPage *page = Value;
    if (!page)
        return;
    page->AddView(this);
    FParentPage = Value;
    // The report is handed over as an argument because FParentReport is only set below. Names are
    // made just for views in design streaming that ask for one.
    if (NeedCreateName && StreamMode == dqsmDesigning)
        CreateName(page->PageReport());
    FParentReport = page->PageReport();
}

void TDQView::ClearContents() { FMemo->Clear(); }

void TDQView::SetFrameVisible(bool Value)
{
    for (TDQFrameLine *line : {FLeftFrame.get(), FTopFrame.get(), FRightFrame.get(), FBottomFrame.get()})
        line->SetVisible(Value);
}

void TDQView::SetMemo(TStrings *Value) { FMemo->Assign(Value); }
void TDQView::SetMemo1(TStrings *Value) { FMemo1->Assign(Value); }

void TDQView::SetFillColor(TColor Value) { FFillColor = Value; }

void TDQView::SetUrl(const QString &Value)
{
    FUrl = Value;
    TDQCustomReport *host = FParentReport;
    // Converted only while previewing, which DocMode reads from the parent report. A link set
    // before the view has its report is therefore stored as given.
    if (host && DocMode() == dqdmPreviewing && !FUrl.isEmpty())
        FUrl = ConvertLink(FUrl, [host](const QString &s) { return host->Str2OPZ(s); });
}

bool TDQView::HaveEventProp() const
{
    if (!FEventPropVars)
        return false;
    for (int i = 0; i < FEventPropVars->Count(); ++i) {
        const Variant v = FEventPropVars->GetValue(i);
        // An entry counts as bound unless it is Empty, Null or an empty string; a value that is
        // not a string counts whatever it holds.
        if (v.IsEmpty() || v.IsNull())
            continue;
        if (!VarIsStr(v) || !v.AsString().isEmpty())
            return true;
    }
    return false;
}

void TDQView::DumpFields(QStringList &Lines) { Lines << QStringLiteral("Name=") + FName; }

// ---------------------------------------------------------------------------
// Script access

Variant TDQView::GetValue() const
{
    // The value is the first line of FMemo1 alone. With no line, a string view gives "" and any
    // other gives the integer 0, so that script arithmetic has a number to work with.
    if (FMemo1->Count() == 0)
        return FIsStringValue ? Variant(QString()) : Variant(int32_t(0));
    const QString first = FMemo1->Strings(0);
    if (!FIsStringValue && first.isEmpty())
        return Variant(int32_t(0));
    return Variant(WithoutChar1(first));
}

bool TDQView::GetPropValue(TObject *aObject, const QString &aPropName, Variant &aValue, const QList<Variant> &aArgs)
{
    // The names are compared in upper case as they come, so a caller must convert them first, as
    // GetProp and SetProp do. Names not handled here go on to the base class, whose result tells
    // whether they are known.
    const QString &n = aPropName;
    if (n == u"MEMO")
        aValue = WithoutFinalBreak(FMemo->Text());
    else if (n == u"MEMO1")
        aValue = WithoutFinalBreak(FMemo1->Text());
    else if (n == u"ASSTRING" || n == u"TEXT")
        aValue = WithoutFinalBreak(WithoutChar1(FMemo1->Text()));
    else if (n == u"VALUE" || n == u"CALCVALUE")
        aValue = GetValue();
    else if (n == u"ASFLOAT" || n == u"ASNUMBER" || n == u"ASDATE" || n == u"ASTIME" || n == u"ASDATETIME")
        aValue = GetValue().AsDouble();
    else if (n == u"ASINTEGER")
        aValue = GetValue().AsInteger();
    else if (n == u"ASBOOLEAN")
        aValue = GetValue().AsBoolean();
    else if (n == u"PARENTPAGE")
        aValue = O2V(FParentPage ? FParentPage->PageObject() : nullptr);
    else if (n == u"SETSPBOUNDS") {
        // Missing arguments count as 0: SETSPBOUNDS with only 10 and 20 places the view there with
        // no width or height.
        auto arg = [&aArgs](int i) { return i < aArgs.size() ? aArgs[i].AsInteger() : 0; };
        SetspBounds(arg(0), arg(1), arg(2), arg(3));
        aValue = Variant();
    } else if (n == u"SETFRAMEVISIBLE") {
        // Called without an argument, this hides the frame.
        SetFrameVisible(!aArgs.isEmpty() && aArgs[0].AsBoolean());
        aValue = Variant();
    } else
        return TDQCustomView::GetPropValue(aObject, aPropName, aValue, aArgs);
    return true;
}

bool TDQView::SetPropValue(TObject *aObject, const QString &aPropName, const Variant &aValue)
{
    // ASSTRING, TEXT and the typed names write the whole text of FMemo, whereas GetPropValue reads
    // them from FMemo1. VALUE and CALCVALUE are not handled here and go to the base class.
    const QString &n = aPropName;
    if (n == u"MEMO")
        FMemo->SetText(aValue.AsString());
    else if (n == u"MEMO1")
        FMemo1->SetText(aValue.AsString());
    else if (n == u"ASSTRING" || n == u"TEXT" || n == u"ASFLOAT" || n == u"ASNUMBER" || n == u"ASDATE" ||
             n == u"ASTIME" || n == u"ASDATETIME" || n == u"ASINTEGER" || n == u"ASBOOLEAN")
        FMemo->SetText(aValue.AsString());
    else if (n == u"PARENTPAGE") {
        // A script may hand over any object; only a page can hold the view.
        TObject *obj = V2O(aValue);
        auto *page = dynamic_cast<IDQViewPage *>(obj);
        if (obj && !page)
            throw EInvalidCast(QStringLiteral("%1 is not a page").arg(obj->ClassName()));
        // A null object passes the check above and takes the view off its page.
        SetParentPage(page);
    }
    else
        return TDQCustomView::SetPropValue(aObject, aPropName, aValue);
    return true;
}

Variant TDQView::GetProp(const QString &Name)
{
    Variant v;
    // An unknown name gives Null here; SetProp drops the result, so there an unknown name goes
    // unnoticed.
    if (GetPropValue(this, Name.toUpper(), v, {}))
        return v;
    return Variant::Null();
}

void TDQView::SetProp(const QString &Name, const Variant &Value) { SetPropValue(this, Name.toUpper(), Value); }

void TDQView::SetPropertyValue(const QString &Name, const Variant &Value)
{
    TDQCustomReport *host = FParentReport;
    IDQViewPage *page = host ? host->DesignerPage() : nullptr;
    if (!page)
        return;
    // BeforeChange and AfterChange must stay paired, so AfterChange also runs before an exception
    // is passed on. Views set before the failure keep their new value.
    host->BeforeChange();
    try {
        for (int i = 0; i < page->ViewCount(); ++i)
            if (TDQView *v = page->ViewAt(i); v && host->DesignerSelected(v))
                DQSetPropValue(v, Name, Value);
    } catch (...) {
        host->AfterChange();
        throw;
    }
    host->AfterChange();
}

// ---------------------------------------------------------------------------
// Geometry

TDQDocMode TDQView::DocMode() const { return FParentReport ? FParentReport->DocMode() : dqdmDesigning; }

TDQUnitType TDQView::GetUnits() const
{
    // Without a report the unit is screen pixels, although DocMode then answers dqdmDesigning.
    // DQUnits applies only to a report that is being designed.
    return FParentReport && FParentReport->DocMode() == dqdmDesigning ? DQUnits : dqutScreenPixels;
}

namespace {
const char *const BoundNames[4] = {"Left", "Top", "Width", "Height"};

// A position or size given by a script or the designer, in thousandths of a
// millimetre. Beyond what a template may store it would overflow the page
// arithmetic (and could not be read back), so it is refused by name.
int32_t CheckedLength(double Value, TDQUnitType Unit, int Index)
{
    const double limit = DQFromMMThousandths(DQMaxStoredLength, Unit);
    int32_t mm = 0;
    // The rough test comes before the conversion so that a huge number cannot overflow the 32-bit
    // result. A value between one and two limits is converted and then refused by the exact test
    // below.
    if (std::fabs(Value) <= 2 * limit)
        mm = DQToMMThousandths(Value, Unit);
    // Written as a negated "<=" because a NaN fails every comparison: "> 2 * limit" would let it
    // through with mm still 0.
    if (!(std::fabs(Value) <= 2 * limit) || mm < -DQMaxStoredLength || mm > DQMaxStoredLength)
        throw ERangeError(QStringLiteral("%1 %2 is out of range (a position or size is at most 100 m)")
                              .arg(QLatin1String(BoundNames[Index]), FloatToStr(Value)));
    return mm;
}

int32_t BoundOf(const TDQView *V, int Index)
{
    // Right (4) and bottom (5) are sums of the stored values. They can be read but not set, which
    // is why BoundRef gives null for them and the setters then return.
    switch (Index) {
    case 0: return V->FmmLeft;
    case 1: return V->FmmTop;
    case 2: return V->FmmWidth;
    case 3: return V->FmmHeight;
    case 4: return V->FmmLeft + V->FmmWidth;
    case 5: return V->FmmTop + V->FmmHeight;
    default: return 0;
    }
}

int32_t *BoundRef(TDQView *V, int Index)
{
    switch (Index) {
    case 0: return &V->FmmLeft;
    case 1: return &V->FmmTop;
    case 2: return &V->FmmWidth;
    case 3: return &V->FmmHeight;
    default: return nullptr;
    }
}
} // namespace

double TDQView::GetLeft(int Index) const
{
    if (Index < 0 || Index > 3)
        return 0;
    return DQFromMMThousandths(BoundOf(this, Index), GetUnits());
}

bool TDQView::Refused(int Index) const
{
    TDQCustomReport *host = FParentReport;
    const TDQDesignerRestrictions dr = host ? host->DesignerRestrictions() : TDQDesignerRestrictions{};
    // Indexes 0 and 1 are a move, 2 and 3 a change of size. dqrtDontModify or dqdrDontModifyObj
    // blocks both kinds, and a restriction from either the view or the designer is enough.
    if (FRestrictions.Contains(dqrtDontModify) || dr.Contains(dqdrDontModifyObj))
        return true;
    if (Index <= 1)
        return FRestrictions.Contains(dqrtDontMove) || dr.Contains(dqdrDontMoveObj);
    return FRestrictions.Contains(dqrtDontSize) || dr.Contains(dqdrDontSizeObj);
}

void TDQView::SetLeft(int Index, double Value)
{
    int32_t *ref = BoundRef(this, Index);
    if (!ref)
        return;
    TDQCustomReport *host = FParentReport;
    // Restrictions bind only while the report is being designed, so a running report can still
    // move a restricted view.
    if (host && host->Designing() && Refused(Index))
        return;
    *ref = CheckedLength(Value, GetUnits(), Index);
}

int TDQView::GetspLeft(int Index) const
{
    if (Index < 0 || Index > 5)
        return 0;
    return ToPx(BoundOf(this, Index));
}

void TDQView::SetspLeft(int Index, int Value)
{
    int32_t *ref = BoundRef(this, Index);
    if (!ref)
        return;
    *ref = CheckedLength(Value, dqutScreenPixels, Index);
    // Only width and height are reported, in the pixels given. Restrictions are not looked at in
    // this setter.
    if (Index >= 2)
        ControlBoundsChanged(Index, Value);
}

void TDQView::FitspLeft(int Index, int Value)
{
    // Several stored lengths round to the same pixel. Skipping an equal value keeps the finer
    // stored length, which writing the pixel back would replace.
    if (GetspLeft(Index) != Value)
        SetspLeft(Index, Value);
}

void TDQView::SetspBounds(int ALeft, int ATop, int AWidth, int AHeight)
{
    // The four are set one after the other: if a later one is out of range, the earlier ones keep
    // their new values. SetBounds below changes all or none.
    SetspLeft(0, ALeft);
    SetspLeft(1, ATop);
    SetspLeft(2, AWidth);
    SetspLeft(3, AHeight);
}

void TDQView::SetBounds(double ALeft, double ATop, double AWidth, double AHeight)
{
    const int32_t left = CheckedLength(ALeft, dqutScreenPixels, 0);
    const int32_t top = CheckedLength(ATop, dqutScreenPixels, 1);
    const int32_t width = CheckedLength(AWidth, dqutScreenPixels, 2);
    // The last conversion that can throw runs before any field is written, so a refused value
    // leaves all four bounds as they were. ControlBoundsChanged is not called here.
    FmmHeight = CheckedLength(AHeight, dqutScreenPixels, 3);
    FmmLeft = left;
    FmmTop = top;
    FmmWidth = width;
}

namespace {
double Zoom(const TDQView *V)
{
    TDQCustomReport *host = V->FParentReport;
    return host ? host->DesignerFactor() : 100;
}
} // namespace

int TDQView::GetspLeft_Designer(int Index) const
{
    if (Index < 0 || Index > 5)
        return 0;
    // The zoom is a percentage applied to the stored length before rounding: 10000 at 150 becomes
    // 15000, that is 15 mm, and then pixels. GetspLeft_Designer1 does the same but returns
    // fractional pixels.
    return DQToScreenPixels(Zoom(this) * BoundOf(this, Index) / 100, dqutMMThousandths);
}

double TDQView::GetspLeft_Designer1(int Index) const
{
    if (Index < 0 || Index > 5)
        return 0;
    return DQFromMMThousandths(DQToMMThousandths(Zoom(this) * BoundOf(this, Index) / 100, dqutMMThousandths),
                               dqutScreenPixels);
}

void TDQView::SetspLeft_Designer(int Index, int Value)
{
    int32_t *ref = BoundRef(this, Index);
    if (!ref || Refused(Index))
        return;
    // Taken before the write below, since MoveChildren works out the move as the new position less
    // the old one. The value is divided by the zoom: 150 pixels at 150 percent are stored as 100.
    const int oldL = GetspLeft(0), oldT = GetspLeft(1);
    *ref = DQToMMThousandths(Value * 100.0 / Zoom(this), dqutScreenPixels);
    if (Index >= 2)
        ControlBoundsChanged(Index, GetspLeft(Index));
    if (Index <= 1 && IsContainer())
        MoveChildren(0, 0, true, oldL, oldT);
}

void TDQView::SetspLeft_Designer1(int Index, double Value)
{
    int32_t *ref = BoundRef(this, Index);
    if (!ref || Refused(Index))
        return;
    const int32_t oldL = FmmLeft, oldT = FmmTop;
    *ref = DQToMMThousandths(Value * 100.0 / Zoom(this), dqutScreenPixels);
    // Here the move is passed on in thousandths of a millimetre, so the children keep their exact
    // distance to the container without rounding to pixels.
    if (Index <= 1 && IsContainer())
        MoveChildren(FmmLeft - oldL, FmmTop - oldT, false, 0, 0);
}

void TDQView::MoveChildren(int32_t DeltaLeft, int32_t DeltaTop, bool WholePixels, int OldspLeft, int OldspTop)
{
    IDQViewPage *page = FParentPage;
    if (!page)
        return;
    for (int i = 0; i < page->ViewCount(); ++i) {
        TDQView *child = page->ViewAt(i);
        // Children are found by the container's name, over the whole page, so FName must be the
        // name they were attached under.
        if (!child || child == this || !child->InContainer(FName))
            continue;
        if (WholePixels) {
            // The container already stands at its new place: if its left went from 10 to 14
            // pixels, each child moves by 4.
            child->SetspLeft(0, child->GetspLeft(0) + GetspLeft(0) - OldspLeft);
            child->SetspLeft(1, child->GetspLeft(1) + GetspLeft(1) - OldspTop);
        } else {
            child->FmmLeft += DeltaLeft;
            child->FmmTop += DeltaTop;
        }
    }
}

int TDQView::_CalcVFrameWidth(int TopWidth, int BottomWidth) const
{
    int r = 0;
    // A visible line takes half its width, a double one twice its width more. A double top line of
    // 2 and a single bottom line of 4 give 1 + 4 + 2 = 7. _CalcHFrameWidth does the same for left
    // and right.
    if (FTopFrame->Visible())
        r += RoundHalf(TopWidth / 2.0) + (FTopFrame->DoubleFrame() ? RoundHalf(TopWidth * 2.0) : 0);
    if (FBottomFrame->Visible())
        r += RoundHalf(BottomWidth / 2.0) + (FBottomFrame->DoubleFrame() ? RoundHalf(BottomWidth * 2.0) : 0);
    return r;
}

int TDQView::_CalcHFrameWidth(int LeftWidth, int RightWidth) const
{
    int r = 0;
    if (FLeftFrame->Visible())
        r += RoundHalf(LeftWidth / 2.0) + (FLeftFrame->DoubleFrame() ? RoundHalf(LeftWidth * 2.0) : 0);
    if (FRightFrame->Visible())
        r += RoundHalf(RightWidth / 2.0) + (FRightFrame->DoubleFrame() ? RoundHalf(RightWidth * 2.0) : 0);
    return r;
}

void TDQView::_DrawRect(TRect &Rect) const
{
    // The lines reach out unevenly: the left and top sides grow by the full line width, the right
    // and bottom by half of it, cut to whole pixels, plus one. A right line of 3 pixels adds 3 / 2
    // + 1 = 2.
    Rect.Left = GetspLeft(0) - ToPx(FLeftFrame->FmmWidth);
    Rect.Top = GetspLeft(1) - ToPx(FTopFrame->FmmWidth);
    Rect.Right = GetspLeft(4) + ToPx(FRightFrame->FmmWidth) / 2 + 1;
    Rect.Bottom = GetspLeft(5) + ToPx(FBottomFrame->FmmWidth) / 2 + 1;
}

TRegion TDQView::GetClipRgn(TDQRgnType RgnType)
{
    const int l = DesignLeft(), t = DesignTop(), r = DesignRight(), bm = DesignBottom();
    // The extended region is the plain one grown by 10 pixels on each side; the 11 includes the
    // extra pixel that the plain region has at the right and bottom.
    if (RgnType == dqrtExtended)
        return TRegion(TRect{l - 10, t - 10, r + 11, bm + 11});
    return TRegion(TRect{l, t, r + 1, bm + 1});
}

TDQView *TDQView::GetParentBand() const
{
    TDQCustomReport *host = FParentReport;
    IDQViewPage *page = host ? host->DesignerPage() : nullptr;
    if (!page)
        return nullptr;
    TDQView *found = nullptr;
    const int x = GetspLeft(0), y = GetspLeft(1);
    for (int i = 0; i < page->ViewCount(); ++i) {
        TDQView *v = page->ViewAt(i);
        if (!v || !v->FIsBand)
            continue;
        // Only the view's top left corner is tested, with the band's edges included. Where bands
        // overlap or touch, the later one on the page wins because the loop does not stop at a
        // match.
        if (x >= v->GetspLeft(0) && x <= v->GetspLeft(4) && y >= v->GetspLeft(1) && y <= v->GetspLeft(5))
            found = v;
    }
    return found;
}

// ---------------------------------------------------------------------------
// Per-paint scaling

void TDQView::CalcGaps()
{
    // These copies are what RestoreCoord puts back. A second call without a restore in between
    // would save the already scaled values and lose the stored ones.
    mmSaveGapX = FmmGapLeft;
    mmSaveGapY = FmmGapTop;
    mmSaveLeft = FmmLeft;
    mmSaveTop = FmmTop;
    mmSaveWidth = FmmWidth;
    mmSaveHeight = FmmHeight;
    mmSaveFWLeft = FLeftFrame->FmmWidth;
    mmSaveFWTop = FTopFrame->FmmWidth;
    mmSaveFWRight = FRightFrame->FmmWidth;
    mmSaveFWBottom = FBottomFrame->FmmWidth;
    mmSaveShadowWidth = FShadowStyle->FmmWidth;

    // While designing, offsets and factors set from outside are overwritten: no offset, and the
    // designer's zoom as factor, so 150 percent gives 1.5.
    if (DocMode() == dqdmDesigning) {
        OffsetLeft = 0;
        OffsetTop = 0;
        TDQCustomReport *host = FParentReport;
        const double f = host && host->Designing() ? host->DesignerFactor() / 100.0 : 1.0;
        FactorX = f;
        FactorY = f;
    }

    const int32_t offsetLeft = OffsetToMM(OffsetLeft), offsetTop = OffsetToMM(OffsetTop);
    TDQFrameLine *lines[4] = {FLeftFrame.get(), FTopFrame.get(), FRightFrame.get(), FBottomFrame.get()};
    // Printing, the PDF and a preview at 100% draw at the factor 1, where
    // scaling leaves every length as it is.
    const bool scale = FactorX != 1.0 || FactorY != 1.0;
    if (scale) {
        FmmLeft = Scaled(FmmLeft, FactorX);
        FmmTop = Scaled(FmmTop, FactorY);
        FmmWidth = Scaled(FmmWidth, FactorX);
        FmmHeight = Scaled(FmmHeight, FactorY);
        FmmGapLeft = Scaled(FmmGapLeft, FactorX);
        FmmGapTop = Scaled(FmmGapTop, FactorY);
    }
    // Added after the scaling, so the offsets are in pixels of the output and do not grow with the
    // factor.
    FmmLeft += offsetLeft;
    FmmTop += offsetTop;
    for (TDQFrameLine *line : lines) {
        // A hidden line gets no width for the length of the paint, so the sums below need not ask
        // whether it is visible. Visible lines on all four sides, like the shadow, scale by
        // FactorX.
        if (!line->Visible())
            line->FmmWidth = 0;
        else if (scale)
            line->FmmWidth = Scaled(line->FmmWidth, FactorX);
    }
    if (scale)
        FShadowStyle->FmmWidth = Scaled(FShadowStyle->FmmWidth, FactorX);

    // Inside the frame: half of each line (the right and bottom ones less a
    // pixel) and, for a double line, twice its width. A line of no width
    // takes nothing off.
    RealRect = TRect{WholePx(FmmLeft), WholePx(FmmTop), WholePx(FmmLeft + FmmWidth) + 1,
                     WholePx(FmmTop + FmmHeight) + 1};
    // A double left line of 4 pixels moves the inner edge by 2 + 8 = 10. A single right line of 5
    // pixels takes off (5 - 1) / 2 = 2.
    if (FLeftFrame->FmmWidth != 0) {
        const double px = Px(FLeftFrame->FmmWidth);
        RealRect.Left += RoundPx(px / 2) + (FLeftFrame->DoubleFrame() ? RoundPx(2 * px) : 0);
    }
    if (FTopFrame->FmmWidth != 0) {
        const double px = Px(FTopFrame->FmmWidth);
        RealRect.Top += RoundPx(px / 2) + (FTopFrame->DoubleFrame() ? RoundPx(2 * px) : 0);
    }
    if (FRightFrame->FmmWidth != 0) {
        const double px = Px(FRightFrame->FmmWidth);
        RealRect.Right -= RoundPx((px - 1) / 2) + (FRightFrame->DoubleFrame() ? RoundPx(2 * px) : 0);
    }
    if (FBottomFrame->FmmWidth != 0) {
        const double px = Px(FBottomFrame->FmmWidth);
        RealRect.Bottom -= RoundPx((px - 1) / 2) + (FBottomFrame->DoubleFrame() ? RoundPx(2 * px) : 0);
    }
}

void TDQView::RestoreCoord()
{
    // Puts back exactly what CalcGaps saved and so may only run after it. The factors, offsets and
    // RealRect keep the values of the last paint.
    FmmGapLeft = mmSaveGapX;
    FmmGapTop = mmSaveGapY;
    FmmLeft = mmSaveLeft;
    FmmTop = mmSaveTop;
    FmmWidth = mmSaveWidth;
    FmmHeight = mmSaveHeight;
    FLeftFrame->FmmWidth = mmSaveFWLeft;
    FTopFrame->FmmWidth = mmSaveFWTop;
    FRightFrame->FmmWidth = mmSaveFWRight;
    FBottomFrame->FmmWidth = mmSaveFWBottom;
    FShadowStyle->FmmWidth = mmSaveShadowWidth;
}

void TDQView::ShowBackGround()
{
    if (!Canvas)
        return;
    // Most objects have no fill and a solid brush: nothing to draw, and the
    // area is not worked out.
    if (FFillColor == clNone && FBrushStyle == bsSolid)
        return;
    const bool design = DocMode() == dqdmDesigning;
    // RealRect comes from CalcGaps, which must have run for this paint. While designing, the fill
    // stays inside the frame; otherwise it covers the full bounds.
    const TRect area = design ? RealRect : TRect{GetspLeft(0), GetspLeft(1), GetspLeft(4), GetspLeft(5)};
    if (FFillColor != clNone) {
        if (design) {
            const int lw = ToPx(FLeftFrame->FmmWidth), tw = ToPx(FTopFrame->FmmWidth);
            const int rw = ToPx(FRightFrame->FmmWidth), bw = ToPx(FBottomFrame->FmmWidth);
            // White goes under the frame lines as well, since the fill that follows stops inside
            // them. A left line of 5 pixels extends it by (5 - 1) / 2 = 2, a right line of 4 by 4
            // / 2 + 1 = 3.
            const TRect white{GetspLeft(0) - RoundHalf((lw - 1) / 2.0), GetspLeft(1) - RoundHalf((tw - 1) / 2.0),
                              GetspLeft(4) + RoundHalf(rw / 2.0) + 1, GetspLeft(5) + RoundHalf(bw / 2.0) + 1};
            Canvas->Brush()->SetStyle(bsSolid);
            Canvas->Brush()->SetColor(clWhite);
            Canvas->FillRect(white);
        }
        if (FBrushStyle == bsSolid) {
            Canvas->Brush()->SetStyle(bsSolid);
            Canvas->Brush()->SetColor(FFillColor);
            Canvas->FillRect(area);
            return;
        }
    }
    // A clear brush has no pattern to draw; the hatches keep their own
    // patterns (the stored styles mean what they say).
    if (FBrushStyle == bsClear)
        return;
    // The pattern is drawn in the colour of the top frame line, not in the fill colour.
    Canvas->Brush()->SetColor(FTopFrame->Color());
    Canvas->Brush()->SetStyle(FBrushStyle);
    Canvas->FillRect(area);
    // The brush belongs to the canvas, so it is set back to solid; otherwise the next drawing that
    // does not choose a style would come out hatched.
    Canvas->Brush()->SetStyle(bsSolid);
}
