/*
 * Holds the common behaviour of report objects: bounds, frame, memo text, stream record and
 * drawing. Prepare turns the link and tag expressions into the report's converted form; for every
 * placement PlaceOnEndPage then positions the object with BeginDraw, expands FMemo into FMemo1,
 * lets events change the result, evaluates link and tag, and writes a record through
 * WriteToEndPage and SaveToStream. StreamMode selects between the design layout and the shorter
 * layout of a placed object, so it must be set before loading, saving or dumping. Geometry is kept
 * in thousandths of a millimetre and becomes pixels only for placing and drawing, which also use
 * the shared Canvas, offsets and factors.
 */
#include "report/model/ReportView.h"

#include "platform/core/Rounding.h"
#include "platform/core/StringTable.h"
#include "platform/core/SysUtils.h"
#include "platform/gui/Picture.h"
#include "report/interp/InterpreterEvent.h"
#include "report/model/MeasureCanvas.h"
#include "report/model/ReportStream.h"
#include "report/model/Styles.h"

const TTypeInfo *TypeInfoDQBandAlign()
{
    // A function-local static, so the description is built on the first call and later calls
    // return the same pointer. dqbaCenter ends the list, and the stream readers likewise take it
    // as the highest valid alignment; a new value has to be added here and to those range checks.
    static const TTypeInfo *t = EnumTypeInfo(
        QStringLiteral("TDQBandAlign"), {QStringLiteral("dqbaNone"), QStringLiteral("dqbaLeft"),
                                         QStringLiteral("dqbaRight"), QStringLiteral("dqbaBottom"),
                                         QStringLiteral("dqbaTop"), QStringLiteral("dqbaCenter")});
    return t;
}

const TTypeInfo *TypeInfoDQPreviewClickEvent()
{
    // Modified is marked pfVar, so a handler can change it and the caller sees the new value. The
    // other parameters go in by value.
    static const TTypeInfo *t = MethodTypeInfo(QStringLiteral("TDQPreviewClickEvent"),
                                               {{QStringLiteral("View"), 0, QStringLiteral("TDQReportView")},
                                                {QStringLiteral("Button"), 0, QStringLiteral("TMouseButton")},
                                                {QStringLiteral("Shift"), 0, QStringLiteral("TShiftState")},
                                                {QStringLiteral("Modified"), pfVar, QStringLiteral("Boolean")}});
    return t;
}

const TTypeInfo *TypeInfoDQPreviewClickUrlEvent()
{
    static const TTypeInfo *t = MethodTypeInfo(QStringLiteral("TDQPreviewClickUrlEvent"),
                                               {{QStringLiteral("View"), 0, QStringLiteral("TDQReportView")}});
    return t;
}

DQ_BEGIN_CLASS(TDQReportView)
    b.Bool("Visible", &Self::GetVisibleProp, &Self::SetVisibleProp, std::nullopt);
    b.Float("Left", &Self::GetLeftProp, &Self::SetLeftProp);
    b.Float("Top", &Self::GetTopProp, &Self::SetTopProp);
    b.Float("Width", &Self::GetWidthProp, &Self::SetWidthProp);
    b.Float("Height", &Self::GetHeightProp, &Self::SetHeightProp);
    b.Event("OnBeforePrint", TypeInfoNotifyEvent(), &Self::FOnBeforePrint);
DQ_END_CLASS

DQ_BEGIN_CLASS(TDQStretcheableView)
    b.Bool("Stretched", &Self::GetStretchedProp, &Self::SetStretchedProp, std::nullopt);
    b.Bool("StretchedMax", &Self::GetStretchedMaxProp, &Self::SetStretchedMaxProp, std::nullopt);
DQ_END_CLASS

void SetDesignFont(TFont *Font)
{
    // Name, size and charset come from the string table, each with its own fallback: an empty name
    // gives the built-in font name, and text that is not an integer gives size 9 or the GB2312
    // charset. Style and colour are reset too, so nothing of the font's earlier state in these
    // five settings survives.
    const QString name = DQLoadStr(47444);
    Font->SetName(name.isEmpty() ? QStringLiteral("宋体") : name);
    Font->SetSize(StrToIntDef(DQLoadStr(47445), 9));
    Font->SetCharset(TFontCharset(StrToIntDef(DQLoadStr(47337), GB2312_CHARSET)));
    Font->SetStyle({});
    Font->SetColor(clBlack);
}

namespace {

const QString EvPreviewClick = QStringLiteral("OnPreviewClick");
const QString EvPreviewClickUrl = QStringLiteral("OnPreviewClickUrl");

int RoundI(double v) { return static_cast<int>(Round(v)); }
// Takes thousandths of a millimetre, the unit of the Fmm fields, and leaves the pixels unrounded
// so that callers can add an offset or a zoom before they round once.
double Px(int32_t mm) { return DQFromMMThousandths(mm, dqutScreenPixels); }

template <class F>
QString ConvertLink(const QString &Link, F &&Convert)
{
    // A leading "@" or "#" marks the kind of link and is not part of the expression. It is kept
    // aside and put back, so "#x" becomes "#" plus the converted "x", and the marker is still in
    // front when a later pass runs over the result.
    if (Link.startsWith(u'@') || Link.startsWith(u'#'))
        return Link.left(1) + Convert(Link.mid(1));
    return Convert(Link);
}

// 0-based index of the "]" closing the "[" at Start (nested brackets
// counted, quoted parts skipped); -1 when it is never closed.
int MatchingBracket(const QString &S, int Start)
{
    // Traced on [a["]"]]: depth goes to 1 at index 0 and 2 at index 2, the bracket at index 4 is
    // skipped as quoted, index 6 brings depth back to 1 and index 7 to 0, so 7 is returned.
    int depth = 0;
    bool inSingle = false, inDouble = false;
    for (int k = Start; k < S.size(); ++k) {
        const QChar c = S[k];
        // Each quote sign only counts outside the other kind, so an apostrophe inside a
        // double-quoted text does not open a quoted part of its own.
        if (c == u'"' && !inSingle)
            inDouble = !inDouble;
        else if (c == u'\'' && !inDouble)
            inSingle = !inSingle;
        else if (!inSingle && !inDouble) {
            if (c == u'[')
                ++depth;
            else if (c == u']' && --depth == 0)
                return k;
        }
    }
    return -1;
}

QString BindingOf(TDQPersistent *P, const QString &Event)
{
    // Tested first, so that looking up a name never asks for the variable set of an object that
    // has none. No set, no such name and an empty or null value all come back as an empty string,
    // which callers read as "not bound".
    if (!P->HasEventPropVars())
        return QString();
    TDQVariables *vars = P->GetEventPropVars();
    const int i = vars->IndexOfName(Event);
    if (i < 0)
        return QString();
    const Variant v = vars->GetValue(i);
    return v.IsEmpty() || v.IsNull() ? QString() : v.AsString();
}

// The script routine a click event runs: the object's binding, else the
// routine a script assigned to the event while the report was built.
QString HandlerOf(TDQPersistent *P, const QString &Event, const TMethod &Bound)
{
    QString name = BindingOf(P, Event);
    // The cast gives null for a handler that is not a script bridge, so a native handler leaves
    // the name empty and the saved record carries no routine for it.
    if (name.isEmpty())
        if (auto *bridge = dynamic_cast<TInterpreterEvent *>(Bound.Data))
            name = bridge->FFunctionName;
    return name;
}


void DumpFrame(QStringList &L, const QString &Key, TDQFrameLine *F)
{
    // Reads the stored fields and not the getters, so the dump shows what the record held.
    L << Key + QStringLiteral(".Visible=") + DQBoolDigit(F->FVisible)
      << Key + QStringLiteral(".Style=") + QString::number(int(F->FStyle))
      << Key + QStringLiteral(".Color=") + QString::number(F->FColor)
      << Key + QStringLiteral(".Width=") + QString::number(F->FmmWidth)
      << Key + QStringLiteral(".DoubleFrame=") + DQBoolDigit(F->FDoubleFrame);
}

void DumpFormat(QStringList &L, const TDQFormat &F)
{
    L << QStringLiteral("FormatFlag=%1,%2,%3,%4")
             .arg(F.FormatIndex1)
             .arg(F.FormatIndex2)
             .arg(F.FormatPercent)
             .arg(QString(QChar(F.FormatdelimiterChar)));
}

} // namespace

TDQReportView::TDQReportView()
{
    FFillColor = clNone;
    // Every object starts with gaps of 2 screen pixels; converted once.
    static const int32_t defaultGap = DQToMMThousandths(2, dqutScreenPixels);
    FmmGapLeft = defaultGap;
    FmmGapTop = defaultGap;
    FactorX = FactorY = 1.0;
    // Until told otherwise an object reads and writes the full design record. Code that handles
    // records of finished pages has to switch the mode before it loads or saves.
    StreamMode = dqsmDesigning;
    SetPrintFrame(true);
    SetPrintable(true);
    FormatFlag.FormatPercent = 2;
    // The separator is copied when the object is created; a later change of the global format
    // settings does not reach objects that already exist.
    FormatFlag.FormatdelimiterChar = DQFormatSettings().DecimalSeparator.unicode();
}

TDQReportView::~TDQReportView() = default;

TDQStretcheableView::TDQStretcheableView() { SetStretchedMax(true); }

// ---------------------------------------------------------------------------
// Properties

double TDQReportView::GetGapX(int Index) const
{
    // Index 0 is the left gap and 1 the top gap; another index reads as 0 and is ignored by the
    // setter. The stored value does not depend on the unit, so changing the report's units changes
    // only the number shown.
    if (Index == 0)
        return DQFromMMThousandths(FmmGapLeft, GetUnits());
    if (Index == 1)
        return DQFromMMThousandths(FmmGapTop, GetUnits());
    return 0;
}

void TDQReportView::SetGapX(int Index, double Value)
{
    if (Index == 0)
        FmmGapLeft = DQToMMThousandths(Value, GetUnits());
    else if (Index == 1)
        FmmGapTop = DQToMMThousandths(Value, GetUnits());
}

// Whole pixels survive the trip through the stored unit because of the rounding here. At 96 dpi,
// for instance, 2 pixels are stored as 529 thousandths, which convert back to about 1.999 and
// round to 2.
int TDQReportView::GetspGapX(int Index) const
{
    if (Index == 0)
        return RoundI(Px(FmmGapLeft));
    if (Index == 1)
        return RoundI(Px(FmmGapTop));
    return 0;
}

void TDQReportView::SetspGapX(int Index, int Value)
{
    if (Index == 0)
        FmmGapLeft = DQToMMThousandths(Value, dqutScreenPixels);
    else if (Index == 1)
        FmmGapTop = DQToMMThousandths(Value, dqutScreenPixels);
}

// The data field has no storage of its own: it is the first memo line. The setter replaces the
// whole memo, so any further lines are lost.
QString TDQReportView::GetDataField() const { return FMemo->Count() > 0 ? FMemo->Strings(0) : QString(); }

void TDQReportView::SetDataField(const QString &Value) { FMemo->SetText(Value); }

// The text form and the parsed FormatFlag are updated together, since both go into the design
// record. For a text object changed in the designer the style name is dropped as well, because its
// format now departs from that style; outside the designer the name stays.
void TDQReportView::SetDisplayFormat(const QString &Value)
{
    FDisplayFormat = Value;
    DQGetFormatStr_1(FDisplayFormat, FormatFlag);
    TDQCustomReport *host = FParentReport;
    if (IsTextObject() && host && host->Designing())
        ClearStyleName();
}

// An object either shifts or stretches with another one, not both: a non-empty name here clears
// the stretch partner, and SetStretchWith does the reverse. An empty name only clears its own
// side, so resetting one link leaves the other alone.
void TDQReportView::SetShiftWith(const QString &Value)
{
    if (!Value.isEmpty())
        FStretchWith.clear();
    FShiftWith = Value;
}

void TDQReportView::SetStretchWith(const QString &Value)
{
    if (!Value.isEmpty())
        FShiftWith.clear();
    FStretchWith = Value;
}

// ---------------------------------------------------------------------------
// Stream

bool TDQReportView::ReadFixedPart(TStream *Stream)
{
    // The fixed-width run of a current record after the name (geometry,
    // flags, frame lines, shadow), read in place from a memory stream in
    // one look. False, with nothing read or set, when the bytes are not all
    // there or a value is out of its range: the atoms are then read one by
    // one, and the first bad one raises its error as always.
    constexpr int64_t Size = 94;
    // Gives null when the stream's bytes are not held in memory, which sends the caller to the
    // reading of single atoms.
    TMemoryStream *m = DQMemoryBytes(Stream);
    const auto *p = m ? reinterpret_cast<const unsigned char *>(m->InPlace(Size)) : nullptr;
    if (!p)
        return false;
    // Every offset below counts from the start of the run, and values are little-endian whatever
    // the host's byte order. The run has no padding, so some integers, such as the shadow width at
    // 85, are unaligned and must be read through this helper and not through a cast pointer.
    const auto i32 = [p](int at) { return qFromLittleEndian<int32_t>(p + at); };
    const auto length = [&i32](int at) {
        const int32_t v = i32(at);
        return v >= -DQMaxStoredLength && v <= DQMaxStoredLength;
    };
    // The six bounds and gaps, then the shadow width at 85. All checks are finished before the
    // first field is assigned, because the fallback starts over from the same position on the same
    // object.
    for (int at : {0, 4, 8, 12, 16, 20, 85})
        if (!length(at))
            return false;
    if (p[36] > dqbaCenter)
        return false;
    // Each frame line takes 11 bytes: visible, style, colour (4), width (4), double. The four
    // lines start at 38, 49, 60 and 71 and end at 82, where the diagonal setting follows.
    for (int k = 0; k < 4; ++k) {
        const int at = 38 + 11 * k;
        if (p[at + 1] > 6 || !length(at + 6))
            return false;
    }
    FmmLeft = i32(0);
    FmmTop = i32(4);
    FmmWidth = i32(8);
    FmmHeight = i32(12);
    FmmGapLeft = i32(16);
    FmmGapTop = i32(20);
    FFlags = qFromLittleEndian<uint32_t>(p + 24);
    FNewFlags = qFromLittleEndian<uint32_t>(p + 28);
    FFillColor = i32(32);
    FBandAlign = static_cast<TDQBandAlign>(p[36]);
    FRestrictions = TDQRestrictions::FromOrd(p[37]);
    // Left, top, right, bottom is the stored order. WriteFixedPart and the atom loop in
    // LoadFromStream use the same one and must change together with it.
    TDQFrameLine *lines[4] = {FLeftFrame.get(), FTopFrame.get(), FRightFrame.get(), FBottomFrame.get()};
    for (int k = 0; k < 4; ++k) {
        const int at = 38 + 11 * k;
        TDQFrameLine *line = lines[k];
        line->FVisible = p[at] != 0;
        line->FColor = static_cast<TColor>(i32(at + 2));
        line->FmmWidth = i32(at + 6);
        // The earlier test against 6 keeps this index inside the range the table is used for.
        // WriteFixedPart stores the style's own number, so the table has to return the style with
        // that number.
        line->FStyle = DQPenStyles[p[at + 1]];
        line->FDoubleFrame = p[at + 10] != 0;
    }
    FLeftRightFrame = static_cast<int16_t>(qFromLittleEndian<uint16_t>(p + 82));
    FVisible = p[84] != 0;
    FShadowStyle->FmmWidth = i32(85);
    FShadowStyle->FColor = i32(89);
    FShadowStyle->FVisible = p[93] != 0;
    // InPlace only looked at the bytes; the stream moves past them here, once everything is taken
    // over. Leaving this out would make ReadRest start again at the bounds.
    m->Skip(Size);
    return true;
}

void TDQReportView::WriteFixedPart(TDQAtomWriter &Atoms)
{
    // The run ReadFixedPart reads, made in place and handed over in one
    // piece: the same bytes as its atoms one by one.
    unsigned char p[94];
    // The array is not initialised, so the writes below have to cover all 94 bytes without a gap.
    // A field added or widened here shifts the ones after it and needs the same change in
    // ReadFixedPart and in the atom reads of LoadFromStream, with a new record version.
    const auto i32 = [&p](int at, int32_t v) { qToLittleEndian<int32_t>(v, p + at); };
    i32(0, FmmLeft);
    i32(4, FmmTop);
    i32(8, FmmWidth);
    i32(12, FmmHeight);
    i32(16, FmmGapLeft);
    i32(20, FmmGapTop);
    qToLittleEndian<uint32_t>(FFlags, p + 24);
    qToLittleEndian<uint32_t>(FNewFlags, p + 28);
    i32(32, FFillColor);
    p[36] = static_cast<uint8_t>(FBandAlign);
    p[37] = static_cast<uint8_t>(FRestrictions.ToOrd());
    const TDQFrameLine *lines[4] = {FLeftFrame.get(), FTopFrame.get(), FRightFrame.get(), FBottomFrame.get()};
    for (int k = 0; k < 4; ++k) {
        const int at = 38 + 11 * k;
        const TDQFrameLine *line = lines[k];
        p[at] = line->FVisible ? 1 : 0;
        p[at + 1] = static_cast<uint8_t>(line->FStyle);
        i32(at + 2, static_cast<int32_t>(line->FColor));
        i32(at + 6, line->FmmWidth);
        p[at + 10] = line->FDoubleFrame ? 1 : 0;
    }
    qToLittleEndian<uint16_t>(static_cast<uint16_t>(FLeftRightFrame), p + 82);
    p[84] = FVisible ? 1 : 0;
    i32(85, FShadowStyle->FmmWidth);
    i32(89, FShadowStyle->FColor);
    p[93] = FShadowStyle->FVisible ? 1 : 0;
    Atoms.Block(p);
}

// Reads version and name, then the fixed part, then ReadRest for what depends on StreamMode.
// Fields that an older version did not store keep the value they had before the call, so a freshly
// constructed object ends up with its defaults for them.
void TDQReportView::LoadFromStream(TStream *Stream)
{
    const int ver = DQReadWord(Stream);
    FViewVersion = ver;
    const QString name = DQReadName(Stream);
    FName = name;
    SetName(name);
    // Only from version 10 on does the run have its full length: NewFlags came with version 9 and
    // the shadow with version 10. Older records are shorter and go through the conditional reads
    // below.
    if (ver >= 10 && ReadFixedPart(Stream)) {
        ReadRest(Stream, ver);
        return;
    }
    FmmLeft = DQReadLength(Stream, "left");
    FmmTop = DQReadLength(Stream, "top");
    FmmWidth = DQReadLength(Stream, "width");
    FmmHeight = DQReadLength(Stream, "height");
    FmmGapLeft = DQReadLength(Stream, "left gap");
    FmmGapTop = DQReadLength(Stream, "top gap");
    FFlags = DQReadLongWord(Stream);
    if (ver >= 9)
        FNewFlags = DQReadLongWord(Stream);
    FFillColor = DQReadInt32(Stream);
    FBandAlign = DQReadEnum(Stream, dqbaCenter, "band alignment");
    FRestrictions = TDQRestrictions::FromOrd(DQReadByte(Stream));
    for (TDQFrameLine *line : {FLeftFrame.get(), FTopFrame.get(), FRightFrame.get(), FBottomFrame.get()})
        DQReadFrameLine(Stream, line, ver);
    FLeftRightFrame = static_cast<int16_t>(DQReadWord(Stream));
    FVisible = DQReadBoolean(Stream);
    if (ver >= 10) {
        FShadowStyle->FmmWidth = DQReadLength(Stream, "shadow width");
        FShadowStyle->FColor = DQReadInt32(Stream);
        FShadowStyle->FVisible = DQReadBoolean(Stream);
    }
    ReadRest(Stream, ver);
}

// Nothing in the record tells which of the two layouts it has, so StreamMode must match the mode
// it was saved in; otherwise the strings and numbers are read from the wrong places. Within a
// layout the order of reads is the format itself, and each version test marks where a group of
// fields was added.
void TDQReportView::ReadRest(TStream *Stream, int ver)
{
    auto readText = [&]() {
        if (ver <= 10)
            FMemo->SetText(DQReadAnsiMemo_1(Stream));
        else
            DQReadUnicodeMemo(Stream, FMemo.get());
    };
    // The design layout keeps what is needed to edit and build: partner names, event bindings,
    // expressions, style and tab order.
    if (StreamMode == dqsmDesigning) {
        ObjectID = DQReadWord(Stream);
        FDisplayFormat = DQReadString(Stream);
        readText();
        FShiftWith = DQReadString(Stream);
        FStretchWith = DQReadString(Stream);
        _ReadDisplayFormat(Stream, FormatFlag, ver >= 15);
        if (ver >= 2)
            LoadEventInfo(Stream);
        if (ver >= 3)
            FParentFont = DQReadBoolean(Stream);
        if (ver >= 5) {
            FBrushStyle = DQReadEnum(Stream, bsDiagCross, "brush style");
            FTag = DQReadInt32(Stream);
            FTagStr = DQReadString(Stream);
            FUrl = DQReadString(Stream);
            FFlowTo = DQReadString(Stream);
            FStyle = DQReadString(Stream);
        }
        if (ver >= 6) {
            FCursor = static_cast<int16_t>(DQReadInt32(Stream));
            FExpressionDelimiters = DQReadString(Stream);
        }
        if (ver >= 9)
            FTabOrder = DQReadInt32(Stream);
    } else {
        // A placed object carries its finished text, which lands in FMemo although SaveToStream
        // took it from FMemo1.
        readText();
        if (ver >= 5)
            FBrushStyle = DQReadEnum(Stream, bsDiagCross, "brush style");
        if (ver >= 6) {
            FCursor = static_cast<int16_t>(DQReadInt32(Stream));
            const QString handler = DQReadString(Stream);
            // The routine name is stored as an ordinary binding, so HandlerOf finds it again when
            // the object is saved once more. An empty name creates no binding.
            if (!handler.isEmpty())
                GetEventPropVars()->SetVariable(EvPreviewClick, Variant(handler));
        }
        if (ver >= 7)
            FUrl = DQReadString(Stream);
        if (ver >= 8) {
            const QString handler = DQReadString(Stream);
            if (!handler.isEmpty())
                GetEventPropVars()->SetVariable(EvPreviewClickUrl, Variant(handler));
        }
        if (ver >= 12)
            _ReadDisplayFormat(Stream, FormatFlag, ver >= 15);
    }
    // Comes after the flags have been read, so the record cannot undo it: objects from versions up
    // to 3 get StretchedMax switched on whatever they stored.
    if (ver <= 3)
        SetStretchedMax(true);
}

void TDQReportView::SaveToStream(TStream *Stream)
{
    // One run of atoms for the record (a build writes one per object it
    // places); strings and texts too long for it go after what is gathered.
    TDQAtomWriter atoms(Stream);
    // The current version number is written, not FViewVersion, so saving an object loaded from an
    // old record brings it to the present layout.
    atoms.Word(DQReportViewVersion).String(FName, QStringLiteral("name"));
    WriteFixedPart(atoms);

    if (StreamMode == dqsmDesigning) {
        // The design fields go straight to the stream. Without this flush the gathered version,
        // name and fixed part could end up behind them.
        atoms.Flush();
        DQWriteWord(Stream, static_cast<uint16_t>(ObjectID));
        DQWriteString(Stream, FDisplayFormat, QStringLiteral("display format"));
        DQWriteUnicodeMemo(Stream, FMemo.get());
        DQWriteString(Stream, FShiftWith, QStringLiteral("shift-with name"));
        DQWriteString(Stream, FStretchWith, QStringLiteral("stretch-with name"));
        _WriteDisplayFormat(Stream, FormatFlag);
        SaveEventInfo(Stream);
        DQWriteBoolean(Stream, FParentFont);
        DQWriteByte(Stream, static_cast<uint8_t>(FBrushStyle));
        DQWriteInt32(Stream, FTag);
        DQWriteString(Stream, FTagStr, QStringLiteral("tag expression"));
        DQWriteString(Stream, FUrl, QStringLiteral("link"));
        DQWriteString(Stream, FFlowTo, QStringLiteral("flow target"));
        DQWriteString(Stream, FStyle, QStringLiteral("style"));
        DQWriteInt32(Stream, FCursor);
        DQWriteString(Stream, FExpressionDelimiters, QStringLiteral("expression delimiters"));
        DQWriteInt32(Stream, FTabOrder);
    } else {
        // Writes FMemo1, the expanded text, where the design layout writes the FMemo template.
        // FMemo1 therefore has to be filled first, as PlaceOnEndPage does.
        atoms.Lines(FMemo1.get()).Byte(static_cast<uint8_t>(FBrushStyle)).Int32(FCursor);
        atoms.String(HandlerOf(this, EvPreviewClick, FOnPreviewClick.Method()), QStringLiteral("click handler"));
        atoms.String(FUrl, QStringLiteral("link"));
        atoms.String(HandlerOf(this, EvPreviewClickUrl, FOnPreviewClickUrl.Method()), QStringLiteral("link handler"));
        DQWriteDisplayFormat(atoms, FormatFlag);
        atoms.Flush();
    }
}

// Lists the fields roughly in record order and follows the same StreamMode split as ReadRest, so
// two dumps can be compared line by line. The placed branch shows FMemo, where loading puts the
// text, and not FMemo1.
void TDQReportView::DumpFields(QStringList &L)
{
    TDQView::DumpFields(L);
    L << QStringLiteral("Version=%1").arg(FViewVersion) << QStringLiteral("mmLeft=%1").arg(FmmLeft)
      << QStringLiteral("mmTop=%1").arg(FmmTop) << QStringLiteral("mmWidth=%1").arg(FmmWidth)
      << QStringLiteral("mmHeight=%1").arg(FmmHeight) << QStringLiteral("mmGapLeft=%1").arg(FmmGapLeft)
      << QStringLiteral("mmGapTop=%1").arg(FmmGapTop) << QStringLiteral("Flags=0x%1").arg(FFlags, 8, 16, QChar(u'0'))
      << QStringLiteral("NewFlags=0x%1").arg(FNewFlags, 8, 16, QChar(u'0'))
      << QStringLiteral("FillColor=%1").arg(FFillColor) << QStringLiteral("BandAlign=%1").arg(int(FBandAlign))
      << QStringLiteral("Restrictions=%1").arg(FRestrictions.ToOrd());
    DumpFrame(L, QStringLiteral("LeftFrame"), FLeftFrame.get());
    DumpFrame(L, QStringLiteral("TopFrame"), FTopFrame.get());
    DumpFrame(L, QStringLiteral("RightFrame"), FRightFrame.get());
    DumpFrame(L, QStringLiteral("BottomFrame"), FBottomFrame.get());
    L << QStringLiteral("LeftRightFrame=%1").arg(FLeftRightFrame) << QStringLiteral("Visible=") + DQBoolDigit(FVisible)
      << QStringLiteral("ShadowStyle.Width=%1").arg(FShadowStyle->FmmWidth)
      << QStringLiteral("ShadowStyle.Color=%1").arg(FShadowStyle->FColor)
      << QStringLiteral("ShadowStyle.Visible=") + DQBoolDigit(FShadowStyle->FVisible);
    auto memo = [&]() {
        for (int i = 0; i < FMemo->Count(); ++i)
            L << QStringLiteral("Memo=") + FMemo->Strings(i);
    };
    if (StreamMode == dqsmDesigning) {
        L << QStringLiteral("ObjectID=%1").arg(ObjectID) << QStringLiteral("DisplayFormat=") + FDisplayFormat;
        memo();
        L << QStringLiteral("ShiftWith=") + FShiftWith << QStringLiteral("StretchWith=") + FStretchWith;
        DumpFormat(L, FormatFlag);
        // Guards the direct use of FEventPropVars below, which is touched only when the object has
        // bindings.
        if (HasEventPropVars())
            for (int i = 0; i < FEventPropVars->Count(); ++i)
                L << QStringLiteral("Event.%1=%2").arg(FEventPropVars->GetName(i),
                                                      BindingOf(this, FEventPropVars->GetName(i)));
        L << QStringLiteral("ParentFont=") + DQBoolDigit(FParentFont) << QStringLiteral("BrushStyle=%1").arg(int(FBrushStyle))
          << QStringLiteral("Tag=%1").arg(FTag) << QStringLiteral("TagStr=") + FTagStr
          << QStringLiteral("Url=") + FUrl << QStringLiteral("FlowTo=") + FFlowTo
          << QStringLiteral("Style=") + FStyle << QStringLiteral("Cursor=%1").arg(FCursor)
          << QStringLiteral("ExpressionDelimiters=") + FExpressionDelimiters
          << QStringLiteral("TabOrder=%1").arg(FTabOrder);
    } else {
        memo();
        L << QStringLiteral("BrushStyle=%1").arg(int(FBrushStyle)) << QStringLiteral("Cursor=%1").arg(FCursor)
          << QStringLiteral("OnPreviewClick=") + BindingOf(this, EvPreviewClick) << QStringLiteral("Url=") + FUrl
          << QStringLiteral("OnPreviewClickUrl=") + BindingOf(this, EvPreviewClickUrl);
        DumpFormat(L, FormatFlag);
    }
}

// ---------------------------------------------------------------------------
// Output

void TDQReportView::Prepare()
{
    // The converted expression overwrites the source text. On the final pass the fields already
    // hold the converted form, and converting them again would treat that form as source, hence
    // the early return.
    TDQCustomReport *host = FParentReport;
    if (!host || host->FinalPass())
        return;
    if (!FUrl.isEmpty())
        FUrl = ConvertLink(FUrl, [host](const QString &s) { return host->Str2OPZ(s); });
    if (!FTagStr.isEmpty())
        FTagStr = host->Str2OPZ(FTagStr);
}

// Replaces each bracketed expression by its value, in place and from left to right. In "ab[x]c"
// with x giving 42, k is 2 and end is 4; three characters are removed, "42" goes in at 2, and the
// search goes on at 4, giving "ab42c". Without a report the brackets are replaced by nothing.
void TDQReportView::ExpandVariables(QString &Text)
{
    TDQCustomReport *host = FParentReport;
    if (host)
        host->SetAddBrokenVariables(true);
    int p = 0;
    for (;;) {
        const int k = Text.indexOf(u'[', p);
        // An opening bracket that is the last character cannot enclose anything, so it stays as
        // text.
        if (k < 0 || k >= Text.size() - 1)
            break;
        const int end = MatchingBracket(Text, k);
        // An unmatched bracket leaves the rest of the line as written.
        if (end < 0)
            break;
        const QString inner = Text.mid(k + 1, end - k - 1);
        Text.remove(k, end - k + 1);
        const QString value = host ? host->InternalOnGetValue(this, inner) : QString();
        Text.insert(k, value);
        // Continues behind the inserted value, so brackets inside data are not expanded again, and
        // a value containing its own expression cannot loop forever.
        p = k + value.size();
    }
    if (host)
        host->SetAddBrokenVariables(false);
}

// Evaluates the form that Prepare produced and overwrites it, so the expression is gone afterwards
// and a second call would evaluate the result. PlaceOnEndPage works on a saved copy for this
// reason.
void TDQReportView::ExpandUrl()
{
    TDQCustomReport *host = FParentReport;
    if (host && !FUrl.isEmpty())
        FUrl = ConvertLink(FUrl, [host](const QString &s) { return host->CalcOPZText(s); });
}

void TDQReportView::WriteToEndPage(TStream *Stream)
{
    // One write of the whole record: a build places every object once per
    // record it prints.
    TDQRecordBuffer record(Stream);
    // The type code comes first, and for add-in objects the class name follows it, since that one
    // code is shared by different classes. A reader needs both before it can create the object
    // that loads the rest.
    DQWriteByte(&record, Typ);
    if (Typ == DQAddInObjectCode)
        DQWriteString(&record, ClassName(), QStringLiteral("class name"));
    SaveToStream(&record);
    record.Flush();
}

// The order matters: position, before-print event, expansion of the text, report-wide event,
// visibility test, write. With OutputOnly set the object's own event and GetEndPageData are
// skipped.
void TDQReportView::PlaceOnEndPage(TStream *Stream)
{
    TDQCustomReport *host = FParentReport;
    BeginDraw(Canvas);
    FMemo1->Assign(FMemo.get());
    if (!OutputOnly)
        FOnBeforePrint(this);
    // The text is rebuilt from FMemo after the event, so a handler that changes FMemo takes
    // effect, while what it puts into FMemo1 is discarded here.
    FMemo1->Clear();
    // During a normal build over an empty table the object prints without text; its frame and the
    // rest of the record are still written.
    if (!(host && host->EmptyTable() && !OutputOnly)) {
        for (int i = 0; i < FMemo->Count(); ++i) {
            QString line = FMemo->Strings(i);
            if (line.isEmpty()) {
                FMemo1->Add(QString());
                continue;
            }
            if (!GetTextOnly())
                ExpandVariables(line);
            // Goes through the whole text and not through Add, so a value with line breaks in it
            // is split into separate lines.
            FMemo1->SetText(FMemo1->Text() + line + QStringLiteral("\r\n"));
        }
    }
    if (host) {
        QStringList lines;
        for (int i = 0; i < FMemo1->Count(); ++i)
            lines << FMemo1->Strings(i);
        // The handler gets a copy of the expanded lines and may change, add or remove some; FMemo1
        // is then filled again from that copy.
        host->InternalOnBeforePrint(lines, this);
        FMemo1->Clear();
        for (const QString &l : lines)
            FMemo1->Add(l);
    }
    // Tested only now, because both events can hide or show the object. A hidden object still runs
    // its events and evaluates its variables.
    if (!FVisible)
        return;
    if (!OutputOnly)
        GetEndPageData(Stream);
    // Link and tag hold expressions that the next placement needs again. They are swapped for
    // their values just for the write and put back on success and on an exception; without that,
    // each later record would repeat the first one's link.
    const QString savedUrl = FUrl, savedTag = FTagStr;
    if (host) {
        if (!FUrl.isEmpty())
            FUrl = host->CalcOPZText(FUrl);
        if (!FTagStr.isEmpty())
            FTagStr = host->CalcOPZText(FTagStr);
    }
    try {
        WriteToEndPage(Stream);
    } catch (...) {
        FUrl = savedUrl;
        FTagStr = savedTag;
        throw;
    }
    FUrl = savedUrl;
    FTagStr = savedTag;
}

// ---------------------------------------------------------------------------
// Drawing

void TDQReportView::BeginDraw(TCanvas *aCanvas)
{
    // Fixes the object's position for the coming draw or placement. The report's current view is
    // shared by everyone using the report, so a page drawn apart leaves it alone.
    Canvas = aCanvas;
    TDQCustomReport *host = FParentReport;
    const bool apart = DQDrawingApart();
    if (host && !apart)
        host->SetCurrentView(this);
    // Nothing ties this object to its band, so its stored bounds hold as they are.
    if (FBandAlign == dqbaNone && !GetParentWidth() && !GetParentHeight())
        return;
    const bool design = DocMode() == dqdmDesigning;
    IDQViewPage *page = nullptr;
    TDQView *band = nullptr;
    if (design) {
        page = host ? host->DesignerPage() : nullptr;
        band = GetParentBand();
    } else if (host) {
        // A page drawn apart (read back from its stream) has no band being
        // printed: the report's current band, if any, is a build's, which
        // may be running on another thread for other pages.
        page = apart ? FParentPage : host->CurrentPage();
        band = apart ? nullptr : host->CurrentBand();
    }
    if (!page || !band)
        return;
    const bool cross = band->FIsCrossBand;
    // Width between the page margins in pixels. With a page of 800 and margins of 40 it is 720, so
    // an object 100 wide is centred at (720 - 100) / 2 = 310.
    const int inner = page->ScreenPageWidth() - page->LeftMarginPx() - page->RightMarginPx();
    // In the designer a place that already shows right is kept as stored.
    const auto place = [this, design](int Index, int Value) {
        if (design)
            FitspLeft(Index, Value);
        else
            SetspLeft(Index, Value);
    };
    // A cross band runs down the page, so horizontal alignment is relative to the band there and
    // to the page margins otherwise, while top and bottom apply only to normal bands. Cases that
    // work purely on stored lengths avoid the rounding to pixels.
    switch (FBandAlign) {
    case dqbaLeft:
        FmmLeft = cross ? band->FmmLeft : 0;
        break;
    case dqbaRight:
        if (cross)
            FmmLeft = band->FmmLeft + band->FmmWidth - FmmWidth;
        else
            place(0, inner - GetspLeft(2));
        break;
    case dqbaBottom:
        if (!cross)
            FmmTop = band->FmmTop + band->FmmHeight - FmmHeight;
        break;
    case dqbaTop:
        if (!cross)
            FmmTop = band->FmmTop;
        break;
    case dqbaCenter:
        if (cross)
            place(0, band->GetspLeft(0) + (band->GetspLeft(2) - GetspLeft(2)) / 2);
        else
            place(0, (inner - GetspLeft(2)) / 2);
        break;
    default:
        break;
    }
    if (!design)
        return;
    // Only the designer applies these sizes here. They come after the alignment and so override
    // it: on a normal band, full width puts the left edge back to 0 whatever the switch chose.
    if (GetParentWidth()) {
        if (cross) {
            FmmWidth = band->FmmWidth;
        } else {
            FmmLeft = 0;
            FitspLeft(2, inner);
        }
    }
    if (GetParentHeight() && !cross) {
        FmmTop = band->FmmTop;
        FmmHeight = band->FmmHeight;
    }
}

// Draws designer corner marks, the side lines and the diagonals, in that order, so that real frame
// lines cover the marks. Canvas must be set and the mmSave bounds must hold the object's unscaled
// bounds before the call, as they are only read here.
void TDQReportView::ShowFrame()
{
    if (!Canvas)
        return;
    const bool design = DocMode() == dqdmDesigning;
    TDQFrameLine *lines[4] = {FLeftFrame.get(), FTopFrame.get(), FRightFrame.get(), FBottomFrame.get()};
    const bool anySide = lines[0]->Visible() || lines[1]->Visible() || lines[2]->Visible() || lines[3]->Visible();
    if (!design) {
        TDQCustomReport *host = FParentReport;
        const bool background = host && host->PrintBackGroundPicture();
        // Outside the designer there is nothing to do without sides or diagonals, or when the
        // frame is not to be printed. Printing a background picture overrides that second reason.
        if ((!anySide && FLeftRightFrame == 0) || (!GetPrintFrame() && !background))
            return;
    }
    const int x1 = GetspLeft(0), y1 = GetspLeft(1);
    // The right edge is rounded from the sum of left and width, not from two rounded parts. With
    // 1.4 and 1.4 pixels the sum 2.8 gives 3, where separate rounding would give 2 and leave a gap
    // of one pixel.
    const int x2 = RoundI(Px(static_cast<int32_t>(Round((mmSaveLeft + mmSaveWidth) * FactorX))) + OffsetLeft);
    const int y2 = RoundI(Px(static_cast<int32_t>(Round((mmSaveTop + mmSaveHeight) * FactorY))) + OffsetTop);
    TCanvas *c = Canvas;
    c->Brush()->SetStyle(bsSolid);
    c->Pen()->SetStyle(psSolid);
    auto line = [c](int ax, int ay, int bx, int by) {
        c->MoveTo(ax, ay);
        c->LineTo(bx, by);
    };
    auto thinBlack = [c]() {
        c->Pen()->SetStyle(psSolid);
        c->Pen()->SetColor(clBlack);
        c->Pen()->SetWidth(1);
    };

    IDQViewPage *page = FParentPage;
    // Short strokes at each corner show the extent of an object that may have no frame. They need
    // a real size and a report page, and DrawFocusedFrame can turn them off.
    if (design && FmmWidth > 0 && FmmHeight > 0 && page && page->IsReportPage() && DrawFocusedFrame) {
        thinBlack();
        line(x1, y1 + 3, x1, y1);
        line(x1, y1, x1 + 4, y1);
        line(x1, y2 - 3, x1, y2);
        line(x1, y2, x1 + 4, y2);
        line(x2 - 3, y1, x2, y1);
        line(x2, y1, x2, y1 + 4);
        line(x2 - 3, y2, x2, y2);
        line(x2, y2, x2, y2 - 4);
    }

    auto selectPen = [c](TDQFrameLine *F) {
        c->Pen()->SetStyle(F->Style());
        c->Pen()->SetColor(F->Color());
        c->Pen()->SetWidth(RoundI(Px(F->FmmWidth)));
    };
    const bool allSame = anySide && lines[0]->Visible() && lines[1]->Visible() && lines[2]->Visible() &&
                         lines[3]->Visible() && [&]() {
                             for (int i = 1; i < 4; ++i)
                                 if (lines[i]->Style() != lines[0]->Style() || lines[i]->Color() != lines[0]->Color() ||
                                     lines[i]->FmmWidth != lines[0]->FmmWidth)
                                     return false;
                             return true;
                         }();
    if (allSame) {
        selectPen(lines[0]);
        // With a clear brush the rectangle draws only its outline; a solid one would paint over
        // what the object has already drawn. The solid brush is set back afterwards.
        c->Brush()->SetStyle(bsClear);
        c->Rectangle(x1, y1, x2 + 1, y2 + 1);
        if (lines[0]->DoubleFrame()) {
            const int d = RoundI(2 * lines[0]->GetWidth());
            c->Rectangle(x1 + d, y1 + d, x2 + 1 - d, y2 + 1 - d);
        }
        c->Brush()->SetStyle(bsSolid);
    } else if (anySide) {
        if (lines[0]->Visible()) {
            selectPen(lines[0]);
            line(x1, y1, x1, y2);
            if (lines[0]->DoubleFrame()) {
                // The second line of a double frame lies inside the first, at twice the line's
                // width, which leaves a space about one line wide between them. Each side below
                // moves its own second line inwards in the same way.
                const int d = RoundI(2 * lines[0]->GetWidth());
                line(x1 + d, y1, x1 + d, y2);
            }
        }
        if (lines[1]->Visible()) {
            selectPen(lines[1]);
            line(x1, y1, x2, y1);
            if (lines[1]->DoubleFrame()) {
                const int d = RoundI(2 * lines[1]->GetWidth());
                line(x1, y1 + d, x2, y1 + d);
            }
        }
        if (lines[2]->Visible()) {
            selectPen(lines[2]);
            line(x2, y1, x2, y2);
            if (lines[2]->DoubleFrame()) {
                const int d = RoundI(2 * lines[2]->GetWidth());
                line(x2 - d, y1, x2 - d, y2);
            }
        }
        if (lines[3]->Visible()) {
            selectPen(lines[3]);
            line(x1, y2, x2, y2);
            if (lines[3]->DoubleFrame()) {
                const int d = RoundI(2 * lines[3]->GetWidth());
                line(x1, y2 - d, x2, y2 - d);
            }
        }
    }

    // 1 is the full diagonal from the top left, 2 the two lines from that corner to the middle of
    // the bottom and of the right side, and 3 all of them; 4 to 6 do the same from the top right.
    // The value is loaded without a range check, and one outside 1 to 6 draws no diagonals.
    if (FLeftRightFrame >= 1 && FLeftRightFrame <= 6) {
        thinBlack();
        const int xm = x1 + (x2 - x1) / 2, ym = y1 + (y2 - y1) / 2;
        const int p = FLeftRightFrame;
        if (p == 1 || p == 3)
            line(x1, y1, x2, y2);
        if (p == 2 || p == 3) {
            line(x1, y1, xm, y2);
            line(x1, y1, x2, ym);
        }
        if (p == 4 || p == 6)
            line(x1, y2, x2, y1);
        if (p == 5 || p == 6) {
            line(x1, ym, x2, y1);
            line(xm, y2, x2, y1);
        }
    }
}

TRegion TDQReportView::GetClipRgn(TDQRgnType RgnType)
{
    TDQCustomReport *host = FParentReport;
    const double zoom = (host ? host->DesignerFactor() : 100) / 100.0;
    const double lw = Px(FLeftFrame->FmmWidth), tw = Px(FTopFrame->FmmWidth);
    const double rw = Px(FRightFrame->FmmWidth), bw = Px(FBottomFrame->FmmWidth);
    TRect r{DesignLeft(), DesignTop(), DesignRight() + 1, DesignBottom() + 1};
    if (FLeftFrame->Visible())
        r.Left -= RoundI(lw / 2 * zoom);
    if (FTopFrame->Visible())
        r.Top -= RoundI(tw / 2 * zoom);
    if (FRightFrame->Visible())
        r.Right += RoundI((rw - 1) / 2 * zoom);
    if (FBottomFrame->Visible())
        r.Bottom += RoundI((bw - 1) / 2 * zoom);
    // The extended region adds a fixed 10 pixels on each side, independent of the zoom.
    if (RgnType == dqrtExtended)
        r = TRect{r.Left - 10, r.Top - 10, r.Right + 10, r.Bottom + 10};
    return TRegion(r);
}

// Turns points into pixels at 96 dpi; the negative sign means character height without internal
// leading. Size 9 gives 12 pixels, and 18 with FactorY 1.5. Scaled heights are cut off and not
// rounded, so text does not grow beyond its scaled box. The factor applies to the size the font
// has on entry, so the object's own font must be set first.
void TDQReportView::SetFactorFont(TCanvas *aCanvas)
{
    TFont *font = aCanvas->Font();
    const double size = font->Size();
    if (FactorY != 1)
        font->SetHeight(-static_cast<int>(Trunc(size * 96 / 72 * FactorY)));
    else
        font->SetHeight(-RoundI(size * 96 / 72));
}

int TDQReportView::GetFactorSize(int Size) const
{
    TDQCustomReport *host = FParentReport;
    return RoundI(Size * (host ? host->DesignerFactor() : 100) / 100.0);
}

std::unique_ptr<TBitmap> TDQReportView::GetExportPicture(bool WithFrame)
{
    auto bmp = std::make_unique<TBitmap>();
    const int w = GetspLeft(2), h = GetspLeft(3);
    // One pixel more than the bounds in each direction, because the right and bottom frame lines
    // lie on w and h themselves: a width of 100 needs columns 0 to 100.
    bmp->SetSize(w + 1, h + 1);
    bmp->Canvas()->Brush()->SetColor(clWhite);
    bmp->Canvas()->FillRect(TRect{0, 0, w + 1, h + 1});
    TDQFrameLine *lines[4] = {FLeftFrame.get(), FTopFrame.get(), FRightFrame.get(), FBottomFrame.get()};
    bool vis[4];
    for (int i = 0; i < 4; ++i) {
        // The real visibility is remembered even when frames are wanted, so that restore can write
        // all four back without asking.
        vis[i] = lines[i]->FVisible;
        if (!WithFrame)
            lines[i]->FVisible = false;
    }
    const int32_t oL = OffsetLeft, oT = OffsetTop, mL = FmmLeft, mT = FmmTop;
    // Moves the object itself to the origin, since Draw works from its own bounds and has no
    // target position. The size was taken before this, and the old offsets and position were saved
    // just above.
    OffsetLeft = OffsetTop = 0;
    FmmLeft = FmmTop = 0;
    SetspBounds(0, 0, w, h);
    auto restore = [&]() {
        OffsetLeft = oL;
        OffsetTop = oT;
        FmmLeft = mL;
        FmmTop = mT;
        for (int i = 0; i < 4; ++i)
            lines[i]->FVisible = vis[i];
    };
    try {
        Draw(bmp->Canvas());
    } catch (...) {
        // The object belongs to a live report, so a failed draw must not leave it at the origin
        // with its frames hidden; the exception then goes on to the caller.
        restore();
        throw;
    }
    restore();
    return bmp;
}
