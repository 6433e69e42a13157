/*
 * Stores, loads, wraps and draws the text object of a report, and publishes its properties with
 * their ranges. Text starts in FMemo; Draw and GetExportData pass working lines through FMemo1 to
 * WrapMemo, which leaves the wrapped lines in FSMemo and their height in FVHeight. A last line
 * holding just DQJustifyMark means the text was wrapped before, and FNeedWrapped carries that fact
 * into the layout. The layout itself is done by a TDQMemoLayout that FillLayout loads from the
 * object's fields. CalcGaps scales the font width for output and RestoreCoord puts it back, so the
 * two are called in pairs. SaveToStream and LoadFromStream must keep the same field order, which
 * depends on StreamMode and a version number.
 */
#include "report/model/MemoView.h"
#include "report/model/MemoLines.h"

#include "platform/core/Exception.h"
#include "platform/core/Rounding.h"
#include "platform/core/SysUtils.h"
#include "report/model/Dataset.h"
#include "report/model/MeasureCanvas.h"
#include "report/model/ObjectTypes.h"
#include "report/model/ReportStream.h"
#include "report/model/Units.h"

namespace {

// The largest font the designer offers (1638 points) in pixels; a larger
// stored size is damage: it may not even fit a pixel height (and come back
// as another font), and it overflows the text measures.
constexpr int MaxFontPixels = DQMaxFontPixels;
// Line and character spacing in pixels, far beyond any real layout.
constexpr int MaxSpacing = 1000;

// The ranges the reader takes, so that the inspector refuses what the
// file could not give back.
const TTypeInfo *TypeInfoDQSpacing()
{
    // Built on the first call and kept for the life of the program, so LineSpacing and
    // CharacterSpacing share one type description.
    static const TTypeInfo *t = IntegerTypeInfo(QStringLiteral("TDQSpacing"), -MaxSpacing, MaxSpacing);
    return t;
}

const TTypeInfo *TypeInfoDQFontScaleWidth()
{
    static const TTypeInfo *t = IntegerTypeInfo(QStringLiteral("TDQFontScaleWidth"), -MaxFontPixels, MaxFontPixels);
    return t;
}

} // namespace

DQ_BEGIN_CLASS(TDQRepeatedOptions)
    b.Str("MasterMemoView", &Self::MasterMemoView, &Self::SetMasterMemoView);
    b.Bool("SuppressRepeated", &Self::SuppressRepeated, &Self::SetSuppressRepeated, false);
    b.Bool("MergeRepeated", &Self::MergeRepeated, &Self::SetMergeRepeated, false);
    b.Bool("MergeStretchedHeight", &Self::MergeStretchedHeight, &Self::SetMergeStretchedHeight, false);
DQ_END_CLASS

DQ_BEGIN_CLASS(TDQCustomMemoView)
DQ_END_CLASS

DQ_BEGIN_CLASS(TDQMemoView)
    b.Obj("Highlight", TDQHighlight::StaticClass(), &Self::Highlight, &Self::SetHighlight);
    b.Bool("PrintFrame", &Self::GetPrintFrame, &Self::SetPrintFrame, true);
    b.Bool("Printable", &Self::GetPrintable, &Self::SetPrintable, true);
    b.Ord("BandAlign", TypeInfoDQBandAlign(), &Self::BandAlign, &Self::SetBandAlign, 0);
    b.Obj("Font", TFont::StaticClass(), &Self::Font, &Self::SetFont);
    b.Float("GapLeft", &Self::GetGapLeft, &Self::SetGapLeft);
    b.Float("GapTop", &Self::GetGapTop, &Self::SetGapTop);
    b.Ord("LineSpacing", TypeInfoDQSpacing(), &Self::GetLineSpacing, &Self::SetLineSpacing, 2);
    b.Ord("CharacterSpacing", TypeInfoDQSpacing(), &Self::GetCharacterSpacing, &Self::SetCharacterSpacing, 0);
    b.Bool("HideZeros", &Self::GetHideZeros, &Self::SetHideZeros, true);
    b.Obj("LeftFrame", TDQFrameLine::StaticClass(), &Self::LeftFrame, &Self::SetLeftFrame);
    b.Obj("TopFrame", TDQFrameLine::StaticClass(), &Self::TopFrame, &Self::SetTopFrame);
    b.Obj("RightFrame", TDQFrameLine::StaticClass(), &Self::RightFrame, &Self::SetRightFrame);
    b.Obj("BottomFrame", TDQFrameLine::StaticClass(), &Self::BottomFrame, &Self::SetBottomFrame);
    b.Obj("ShadowStyle", TDQShadowStyle::StaticClass(), &Self::ShadowStyle, &Self::SetShadowStyle);
    b.Obj("Memo", TStringList::StaticClass(), &Self::MemoProp, &Self::SetMemoProp);
    b.Str("ShiftWith", &Self::ShiftWith, &Self::SetShiftWith);
    b.Str("StretchWith", &Self::StretchWith, &Self::SetStretchWith);
    b.Ord("HAlign", TypeInfoDQHAlign(), &Self::HAlign, &Self::SetHAlign, 0);
    b.Ord("VAlign", TypeInfoDQVAlign(), &Self::VAlign, &Self::SetVAlign, 0);
    b.Bool("AutoAddBlank", &Self::GetAutoAddBlank, &Self::SetAutoAddBlank, true);
    // The published name differs from the flag behind it: AllowHtmlTag reads and writes
    // DQFlagMangeTag. Wrapping or showing a rotated text clears that flag on the object itself.
    b.Bool("AllowHtmlTag", &Self::GetMangeTag, &Self::SetMangeTag, false);
    b.Str("DisplayFormat", &Self::DisplayFormat, &Self::SetDisplayFormat);
    b.Bool("TextOnly", &Self::GetTextOnly, &Self::SetTextOnly, false);
    b.Ord("FillColor", TypeInfoColor(), &Self::FillColor, &Self::SetFillColor);
    b.Bool("ParentHeight", &Self::GetParentHeight, &Self::SetParentHeight, false);
    b.Bool("ParentWidth", &Self::GetParentWidth, &Self::SetParentWidth, false);
    b.Bool("DBFieldOnly", &Self::GetDBFieldOnly, &Self::SetDBFieldOnly, true);
    b.Bool("Underlines", &Self::GetUnderlines, &Self::SetUnderlines, false);
    b.Int("DisplayBeginLine", &Self::GetDisplayBeginLine, &Self::SetDisplayBeginLine, -1);
    b.Int("DisplayEndLine", &Self::GetDisplayEndLine, &Self::SetDisplayEndLine, -1);
    b.Ord("BrushStyle", TypeInfoBrushStyle(), &Self::GetBrushStyle, &Self::SetBrushStyle, 0);
    b.Ord("Cursor", TypeInfoCursor(), &Self::GetCursor, &Self::SetCursor, 0);
    b.Str("Url", &Self::Url, &Self::SetUrl);
    b.Bool("ReprintOnOverFlow", &Self::GetReprintOnOverFlow, &Self::SetReprintOnOverFlow, false);
    b.Bool("ShowAtNewColumn", &Self::GetShowAtNewColumn, &Self::SetShowAtNewColumn, true);
    b.Ord("TabOrder", TypeInfoTabOrder(), &Self::GetTabOrder, &Self::SetTabOrder, -1);
    b.Str("StyleName", &Self::StyleName, &Self::SetStyleName);
    // The event fields are declared in TDQReportView, so a pointer to one has that class's member
    // type; the cast turns it into a member pointer of Self. The same holds for the other events
    // below.
    b.Event("OnBeforeCalc", TypeInfoNotifyEvent(), static_cast<TNotifyEvent Self::*>(&TDQReportView::FOnBeforeCalc));
    b.Event("OnAfterCalc", TypeInfoNotifyEvent(), static_cast<TNotifyEvent Self::*>(&TDQReportView::FOnAfterCalc));
    b.Event("OnPreviewClick", TypeInfoDQPreviewClickEvent(),
            static_cast<TDQPreviewClickEvent Self::*>(&TDQReportView::FOnPreviewClick));
    b.Event("OnPreviewClickUrl", TypeInfoDQPreviewClickUrlEvent(),
            static_cast<TDQPreviewClickUrlEvent Self::*>(&TDQReportView::FOnPreviewClickUrl));
    b.Ord("RotationType", TypeInfoDQRotationType(), &Self::GetRotationType, &Self::SetRotationType, 0);
    b.Ord("ScaleFontType", TypeInfoDQScaleFontType(), &Self::GetScaleFontType, &Self::SetScaleFontType, 0);
    b.Ord("FontScaleWidth", TypeInfoDQFontScaleWidth(), &Self::GetFontScaleWidth, &Self::SetFontScaleWidth, 0);
    b.Bool("WordWrap", &Self::GetWordWrap, &Self::SetWordWrap, false);
    b.Bool("WordBreak", &Self::GetWordBreak, &Self::SetWordBreak, false);
    b.Bool("CharWrap", &Self::GetCharWrap, &Self::SetCharWrap, false);
    b.Bool("AutoWidth", &Self::GetAutoWidth, &Self::SetAutoWidth, false);
    b.Obj("RepeatedOptions", TDQRepeatedOptions::StaticClass(), &Self::RepeatedOptions, &Self::SetRepeatedOptions);
    b.Bool("ShowAtAppendBlank", &Self::GetPrintAtAppendBlank, &Self::SetPrintAtAppendBlank, false);
    b.Bool("ExportAsNumber", &Self::GetExportAsNumber, &Self::SetExportAsNumber, false);
    b.Str("DataField", &Self::GetDataField, &Self::SetDataField);
DQ_END_CLASS

namespace {


void ReadFont(TStream *Stream, TFont *Font, const char *What)
{
    // Taken before the font is read, so that the error names where the font starts and not where
    // reading stopped.
    const int64_t pos = Stream->Position();
    DQReadFont(Stream, Font);
    // Heights are negative pixel counts here: -13 passes, a positive height is refused, and so is
    // one below -MaxFontPixels. Zero passes this test, although ReadFontRun does not take it.
    if (Font->Height() > 0 || Font->Height() < -MaxFontPixels)
        throw EReadError(QStringLiteral("Invalid %1 size at position %2").arg(QLatin1String(What)).arg(pos));
}

QString FontText(TFont *F)
{
    return QStringLiteral("%1,%2,%3,%4,%5")
        .arg(F->Name())
        .arg(F->Size())
        .arg(DQGetFontStyle(F->Style()))
        .arg(F->Color())
        .arg(F->Charset());
}

} // namespace

void TDQRepeatedOptions::Assign(TPersistent *Source)
{
    // Copies all four options, unlike SetRepeatedOptions, which leaves FMergeStretchedHeight
    // alone. A null source or one of another class fails the cast and goes to the base class.
    if (auto *src = dynamic_cast<TDQRepeatedOptions *>(Source)) {
        FMasterMemoView = src->FMasterMemoView;
        FSuppressRepeated = src->FSuppressRepeated;
        FMergeRepeated = src->FMergeRepeated;
        FMergeStretchedHeight = src->FMergeStretchedHeight;
        return;
    }
    TPersistent::Assign(Source);
}

// Called by TDQMadeOnUse right after it creates the highlight, once for each object that asks for
// one. Any first access triggers it, reading included.
void DQInitMemoHighlight(TDQHighlight &Highlight)
{
    Highlight.Font()->SetColor(clBlack);
    Highlight.Font()->SetStyle(TFontStyles{fsBold});
}

// ---------------------------------------------------------------------------

TDQCustomMemoView::TDQCustomMemoView() : FFont(QStringLiteral("Arial"), 10, clBlack, DEFAULT_CHARSET)
{
    Typ = dqtcMemo;
    BaseName = QStringLiteral("Memo");
    // HideZeros, WordWrap, AutoAddBlank and DBFieldOnly get the same values here that the property
    // table passes for them, as LineSpacing does with the 2 in its field initializer. Change both
    // places together.
    SetStretched(false);
    SetHideZeros(true);
    SetWordWrap(false);
    SetAutoAddBlank(true);
    SetDBFieldOnly(true);
}

TDQCustomMemoView::~TDQCustomMemoView() = default;

// Asks for the document mode, which is separate from the StreamMode that decides the stream form.
// An object without a report counts as not being designed, and the report is tested first for that
// reason.
bool TDQCustomMemoView::ReportDesigning() const { return FParentReport && DocMode() == dqdmDesigning; }

TStringList *TDQCustomMemoView::SaveHtmlTagList()
{
    // Created on the first request and owned by the object. ShowMemoLines appends the tags still
    // open after a split part; it does not empty the list first.
    if (!FSaveHtmlTagList)
        FSaveHtmlTagList = std::make_unique<TStringList>();
    return FSaveHtmlTagList.get();
}

void TDQCustomMemoView::SetFont(TFont *Value)
{
    FFont->Assign(Value);
    // A font set by hand in the designer no longer matches the named style, so the name is
    // dropped. The alignment and fill colour setters follow the same rule; outside the designer
    // the name stays.
    if (ReportDesigning())
        FStyleName.clear();
}

void TDQCustomMemoView::SetHAlign(TDQHAlign Value)
{
    FHAlign = Value;
    if (ReportDesigning())
        FStyleName.clear();
}

void TDQCustomMemoView::SetVAlign(TDQVAlign Value)
{
    FVAlign = Value;
    if (ReportDesigning())
        FStyleName.clear();
}

void TDQCustomMemoView::SetFillColor(TColor Value)
{
    TDQStretcheableView::SetFillColor(Value);
    if (ReportDesigning())
        FStyleName.clear();
}

void TDQCustomMemoView::SetRepeatedOptions(TDQRepeatedOptions *Value)
{
    if (!Value)
        return;
    // The merge-height choice stays the object's own.
    FRepeatedOptions->FMasterMemoView = Value->FMasterMemoView;
    FRepeatedOptions->FSuppressRepeated = Value->FSuppressRepeated;
    FRepeatedOptions->FMergeRepeated = Value->FMergeRepeated;
}

void TDQCustomMemoView::ApplyStyle(TDQTextStyle *Style)
{
    if (!Style)
        return;
    // The fields are written directly, not through SetFont, SetHAlign, SetVAlign or SetFillColor:
    // those would clear FStyleName in the designer just after SetStyleName stored it.
    FFont->Assign(Style->Font());
    FHAlign = Style->HAlign();
    FVAlign = Style->VAlign();
    FFillColor = Style->FillColor();
    // A style with format index 0 brings no display format, and the object keeps its own.
    if (Style->FDisplayFormat.FormatIndex1 != 0)
        FormatFlag = Style->FDisplayFormat;
    // Indexes 0 and 1 of the style go to 2 and 3 of the object, which FillLayout reads as width
    // and height. Zero means the style sets no size: with 0 and 500, the width stays and the
    // height becomes 500.
    if (Style->GetspLeft(0) != 0)
        SetspLeft(2, Style->GetspLeft(0));
    if (Style->GetspLeft(1) != 0)
        SetspLeft(3, Style->GetspLeft(1));
}

void TDQCustomMemoView::SetStyleName(const QString &Value)
{
    // Stored before the lookup, so an object without a report keeps a name that nothing has
    // checked yet. With a report, a known name applies the style and an unknown one is cleared
    // again. LoadFromStream assigns FStyleName directly and thus applies no style.
    FStyleName = Value;
    if (Value.isEmpty() || !FParentReport)
        return;
    TDQTextStyles *styles = FParentReport->TextStyles();
    TDQTextStyle *style = styles ? styles->IndexOfName(Value) : nullptr;
    if (style)
        ApplyStyle(style);
    else
        FStyleName.clear();
}

bool TDQCustomMemoView::GetPropValue(TObject *aObject, const QString &aPropName, Variant &aValue,
                                     const QList<Variant> &aArgs)
{
    // Names are compared exactly, so callers must pass them in upper case.
    if (aPropName == u"LASTVALUE") {
        // The last two characters of the stored value are left out: a value of 5 characters
        // returns its first 3. The lower bound of 0 matters for shorter values, because
        // QString::left returns the whole string for a negative count.
        aValue = Variant(FLastValue.left(std::max<qsizetype>(0, FLastValue.size() - 2)));
        return true;
    }
    if (aPropName == u"VALUECHANGED" || aPropName == u"LASTVALUECHANGED") {
        aValue = Variant(FLastValueChanged);
        return true;
    }
    return TDQStretcheableView::GetPropValue(aObject, aPropName, aValue, aArgs);
}

bool TDQCustomMemoView::SetPropValue(TObject *aObject, const QString &aPropName, const Variant &aValue)
{
    if (aPropName == u"LASTVALUE") {
        FLastValue = aValue.AsString();
        return true;
    }
    if (aPropName == u"VALUECHANGED" || aPropName == u"LASTVALUECHANGED") {
        FLastValueChanged = aValue.AsBoolean();
        return true;
    }
    struct StyleName { const char16_t *Name; TFontStyle Style; };
    static const StyleName styles[] = {{u"FONT.BOLD", fsBold},
                                       {u"FONT.ITALIC", fsItalic},
                                       {u"FONT.UNDERLINE", fsUnderline},
                                       {u"FONT.STRIKEOUT", fsStrikeOut}};
    for (const StyleName &s : styles) {
        if (aPropName == QString::fromUtf16(s.Name)) {
            // The style set is read, changed in one member and written back, so setting FONT.BOLD
            // leaves italic or underline as they were. It works on the font directly and therefore
            // does not drop the style name as SetFont can.
            TFontStyles st = FFont->Style();
            if (aValue.AsBoolean())
                st.Include(s.Style);
            else
                st.Exclude(s.Style);
            FFont->SetStyle(st);
            return true;
        }
    }
    return TDQStretcheableView::SetPropValue(aObject, aPropName, aValue);
}

// ---------------------------------------------------------------------------
// Stream

void TDQCustomMemoView::SaveToStream(TStream *Stream)
{
    // These two options travel as flag bits. They must be set before the base class writes its
    // part, since LoadFromStream takes them from the flags once the base class has read its own.
    SetFlag(DQFlagMergeRepeated, FRepeatedOptions->FMergeRepeated);
    SetFlag(DQFlagSuppressRepeated, FRepeatedOptions->FSuppressRepeated);
    TDQStretcheableView::SaveToStream(Stream);
    TDQAtomWriter atoms(Stream);
    // The version comes first because LoadFromStream needs it to know which of the later fields
    // are present. A new field needs a higher DQMemoViewVersion and a matching test in the reader.
    atoms.Word(DQMemoViewVersion).String(FFont->Name(), QStringLiteral("font name"));
    // The font's numbers, the alignments and the spacings in one run.
    unsigned char run[22];
    // Byte offsets in the run: 0 height, 4 style, 6 colour, 10 charset, 12 and 13 the alignments,
    // 14 line spacing, 18 character spacing, which ends at 22. ReadFontRun uses the same offsets,
    // so both must change together.
    qToLittleEndian<int32_t>(DQStoredFontHeight(FFont.get()), run);
    qToLittleEndian<uint16_t>(static_cast<uint16_t>(DQGetFontStyle(FFont->Style())), run + 4);
    qToLittleEndian<int32_t>(FFont->Color(), run + 6);
    qToLittleEndian<uint16_t>(FFont->Charset(), run + 10);
    run[12] = static_cast<uint8_t>(FHAlign);
    run[13] = static_cast<uint8_t>(FVAlign);
    qToLittleEndian<int32_t>(FLineSpacing, run + 14);
    qToLittleEndian<int32_t>(FCharacterSpacing, run + 18);
    atoms.Block(run);
    atoms.String(FRepeatedOptions->FMasterMemoView, QStringLiteral("MasterMemoView"));
    atoms.Byte(static_cast<uint8_t>(FRotationType)).Byte(static_cast<uint8_t>(FScaleFontType));
    atoms.Int32(FFontScaleWidth);
    // Only the template form carries the highlight, the merge-height option and the style name.
    // Testing the mode first also keeps a prepared page from creating a highlight just to write
    // it.
    if (StreamMode == dqsmDesigning) {
        atoms.Int32(FHighlight->Color());
        atoms.String(FHighlight->Condition(), QStringLiteral("Highlight.Condition"));
        // DQWriteFont writes straight to the stream, so the atoms gathered so far have to go out
        // first; otherwise they would land behind the font.
        atoms.Flush();
        DQWriteFont(Stream, FHighlight->Font());
        atoms.Boolean(FRepeatedOptions->FMergeStretchedHeight);
        atoms.String(FStyleName, QStringLiteral("StyleName"));
    }
    atoms.Int32(FDisplayBeginLine).Int32(FDisplayEndLine);
    atoms.Flush();
}

bool TDQCustomMemoView::ReadFontRun(TStream *Stream)
{
    // The font (a current one, of a pixel height) and the fixed-width run
    // after it, in one look from a memory stream. False, with nothing set
    // and the position where it was, when the bytes are not all there or a
    // value is out of its range: the atoms are then read one by one, and
    // the first bad one raises its error as always.
    TMemoryStream *m = DQMemoryBytes(Stream);
    if (!m)
        return false;
    // Reading the name moves the position, so the start is kept for the way back when the bytes
    // after the name are refused.
    const int64_t start = m->GetPosition();
    const QString name = DQReadName(Stream);
    const auto *p = reinterpret_cast<const unsigned char *>(m->InPlace(22));
    const auto i32 = [&p](int at) { return qFromLittleEndian<int32_t>(p + at); };
    const auto spacing = [&i32](int at) { return i32(at) >= -MaxSpacing && i32(at) <= MaxSpacing; };
    // The null test has to stay first: the lambdas read through p, and the short circuit keeps
    // them from running without bytes. A height of 0 or more is left to the slower path as well.
    if (!p || i32(0) >= 0 || i32(0) < -MaxFontPixels || p[12] > dqhEuqal || p[13] > dqvBottom || !spacing(14) ||
        !spacing(18)) {
        m->Seek(start, soFromBeginning);
        return false;
    }
    // Nothing is assigned until every test has passed, so a refused run leaves the object
    // unchanged. The charset takes the low byte of its 16-bit field.
    FFont->SetStored(name, i32(0), DQSetFontStyle(qFromLittleEndian<uint16_t>(p + 4)), i32(6),
                     static_cast<TFontCharset>(p[10]));
    FHAlign = static_cast<TDQHAlign>(p[12]);
    FVAlign = static_cast<TDQVAlign>(p[13]);
    FLineSpacing = i32(14);
    FCharacterSpacing = i32(18);
    // InPlace only looks at the bytes; the position moves past them here.
    m->Skip(22);
    return true;
}

bool TDQCustomMemoView::ReadPrintedTail(TStream *Stream)
{
    // The rest of a prepared-page record of version 2 on (rotation, font
    // scaling, shown lines) in one look, as ReadFontRun does.
    TMemoryStream *m = DQMemoryBytes(Stream);
    // 14 bytes: rotation at 0, scale type at 1, scaled width at 2, first and last shown line at 6
    // and 10. SaveToStream writes these one after another when not in design mode. A false return
    // leaves fields and position alone, so the caller can read the values singly.
    const auto *p = m ? reinterpret_cast<const unsigned char *>(m->InPlace(14)) : nullptr;
    if (!p)
        return false;
    const int32_t scaleWidth = qFromLittleEndian<int32_t>(p + 2);
    if (p[0] > dqrt360 || p[1] > dqstByHeight || scaleWidth < -MaxFontPixels || scaleWidth > MaxFontPixels)
        return false;
    FRotationType = static_cast<TDQRotationType>(p[0]);
    FScaleFontType = static_cast<TDQScaleFontType>(p[1]);
    FFontScaleWidth = scaleWidth;
    FDisplayBeginLine = qFromLittleEndian<int32_t>(p + 6);
    FDisplayEndLine = qFromLittleEndian<int32_t>(p + 10);
    m->Skip(14);
    return true;
}

void TDQCustomMemoView::LoadFromStream(TStream *Stream)
{
    TDQStretcheableView::LoadFromStream(Stream);
    const int version = DQReadWord(Stream);
    FMemoVersion = version;
    // Either the whole run is taken at once or each value is read by itself in the same order. The
    // second way also reports which value is bad.
    if (!ReadFontRun(Stream)) {
        ReadFont(Stream, FFont.get(), "Font");
        FHAlign = DQReadEnum(Stream, dqhEuqal, "HAlign value");
        FVAlign = DQReadEnum(Stream, dqvBottom, "VAlign value");
        FLineSpacing = DQReadBoundedInt32(Stream, -MaxSpacing, MaxSpacing, "LineSpacing value");
        FCharacterSpacing = DQReadBoundedInt32(Stream, -MaxSpacing, MaxSpacing, "CharacterSpacing value");
    }
    FRepeatedOptions->FMasterMemoView = DQReadString(Stream);
    FRepeatedOptions->FMergeRepeated = GetFlag(DQFlagMergeRepeated);
    FRepeatedOptions->FSuppressRepeated = GetFlag(DQFlagSuppressRepeated);
    // The short cut fits only records where the shown lines directly follow the scaled width. The
    // template form has the highlight between them, and versions below 2 have no shown lines.
    if (StreamMode != dqsmDesigning && version >= 2 && ReadPrintedTail(Stream))
        return;
    FRotationType = DQReadEnum(Stream, dqrt360, "RotationType value");
    FScaleFontType = DQReadEnum(Stream, dqstByHeight, "ScaleFontType value");
    FFontScaleWidth = DQReadBoundedInt32(Stream, -MaxFontPixels, MaxFontPixels, "FontScaleWidth value");
    // StreamMode must be the one the record was written in, because the bytes do not say which
    // form they have. The version tests skip fields that older templates lack, leaving the current
    // values in place.
    if (StreamMode == dqsmDesigning) {
        FHighlight->SetColor(DQReadInt32(Stream));
        FHighlight->SetCondition(DQReadString(Stream));
        ReadFont(Stream, FHighlight->Font(), "Highlight.Font");
        if (version >= 3)
            FRepeatedOptions->FMergeStretchedHeight = DQReadBoolean(Stream);
        if (version >= 5)
            FStyleName = DQReadString(Stream);
    } else if (version == 0) {
        // Printed records of version 0 hold a number and a counted list of 4-byte values here.
        // Neither is kept, but both must be passed over to reach the end of the record.
        DQReadInt32(Stream);
        const int64_t pos = Stream->Position();
        const int32_t n = DQReadInt32(Stream);
        // The count is checked against the bytes left before seeking: 3 values need 12. The
        // product is taken in 64 bits, since 1073741824 * 4 would wrap to 0 in 32 bits and pass.
        if (n < 0 || int64_t(n) * 4 > Stream->Size() - Stream->Position())
            throw EReadError(QStringLiteral("Invalid value count %1 at position %2").arg(n).arg(pos));
        Stream->Seek(int64_t(n) * 4, soFromCurrent);
    }
    if (version >= 2) {
        FDisplayBeginLine = DQReadInt32(Stream);
        FDisplayEndLine = DQReadInt32(Stream);
    } else {
        // Older records get the same -1 a new object has, so loading into a used object leaves no
        // earlier line range behind.
        FDisplayBeginLine = -1;
        FDisplayEndLine = -1;
    }
}

void TDQCustomMemoView::DumpFields(QStringList &L)
{
    TDQStretcheableView::DumpFields(L);
    L << QStringLiteral("MemoVersion=%1").arg(FMemoVersion) << QStringLiteral("Font=") + FontText(FFont.get())
      << QStringLiteral("HAlign=%1").arg(int(FHAlign)) << QStringLiteral("VAlign=%1").arg(int(FVAlign))
      << QStringLiteral("LineSpacing=%1").arg(FLineSpacing)
      << QStringLiteral("CharacterSpacing=%1").arg(FCharacterSpacing)
      << QStringLiteral("MasterMemoView=") + FRepeatedOptions->FMasterMemoView
      << QStringLiteral("RotationType=%1").arg(int(FRotationType))
      << QStringLiteral("ScaleFontType=%1").arg(int(FScaleFontType))
      << QStringLiteral("FontScaleWidth=%1").arg(FFontScaleWidth);
    // Outside design mode these values are not in the stream, and asking for the highlight would
    // create one.
    if (StreamMode == dqsmDesigning) {
        L << QStringLiteral("Highlight.Color=%1").arg(FHighlight->Color())
          << QStringLiteral("Highlight.Condition=") + FHighlight->Condition()
          << QStringLiteral("Highlight.Font=") + FontText(FHighlight->Font())
          << QStringLiteral("MergeStretchedHeight=%1").arg(FRepeatedOptions->FMergeStretchedHeight ? 1 : 0)
          << QStringLiteral("StyleName=") + FStyleName;
    }
    L << QStringLiteral("DisplayBeginLine=%1").arg(FDisplayBeginLine)
      << QStringLiteral("DisplayEndLine=%1").arg(FDisplayEndLine);
}

// ---------------------------------------------------------------------------
// Layout and drawing

void TDQCustomMemoView::CalcGaps()
{
    TDQStretcheableView::CalcGaps();
    // Keeps the unscaled width for RestoreCoord: with FactorX 1.5 a width of 10 becomes 15 and
    // later 10 again. There is a single slot, so a second CalcGaps without a RestoreCoord between
    // them would save the scaled width and lose the real one.
    SaveFontWidth = FFontScaleWidth;
    FFontScaleWidth = static_cast<int>(Round(FFontScaleWidth * FactorX));
}

void TDQCustomMemoView::RestoreCoord()
{
    TDQStretcheableView::RestoreCoord();
    FFontScaleWidth = SaveFontWidth;
}

TDQMemoLayout TDQCustomMemoView::NewLayout(bool Geometry)
{
    TDQMemoLayout l;
    FillLayout(l, Geometry);
    return l;
}

void TDQCustomMemoView::FillLayout(TDQMemoLayout &l, bool Geometry)
{
    l.Font = FFont.get();
    l.Rotation = FRotationType;
    l.ScaleFontType = FScaleFontType;
    l.HAlign = FHAlign;
    l.VAlign = FVAlign;
    l.LineSpacing = FLineSpacing;
    l.CharacterSpacing = FCharacterSpacing;
    l.FontScaleWidth = FFontScaleWidth;
    l.WordWrap = GetWordWrap();
    l.WordBreak = GetWordBreak();
    l.CharWrap = GetCharWrap();
    l.AllowHtmlTag = GetMangeTag();
    l.AutoAddBlank = GetAutoAddBlank();
    l.RtlReading = GetFlag(DQFlagRtlReading);
    l.DisplayBeginLine = FDisplayBeginLine;
    l.DisplayEndLine = FDisplayEndLine;
    l.DocMode = DocMode();
    l.NeedWrapped = FNeedWrapped;
    l.Measure = DQDrawCanvasOf(ReportServices());
    // Everything above is independent of size and zoom, which lets Draw decide about wrapping
    // before the gaps are calculated.
    if (!Geometry)
        return;
    if (TDQCustomReport *host = FParentReport)
        l.DesignZoom = host->DesignerFactor();
    l.Width = GetspLeft(2);
    l.Height = GetspLeft(3);
    // Wrapping gaps and output gaps start out equal. ShowMemoLines later replaces only GapX and
    // GapY, with the values of the device pass.
    l.WrapGapX = l.GapX = GetspGapX(0);
    l.WrapGapY = l.GapY = GetspGapX(1);
    l.HFrameWidth = _CalcHFrameWidth(FLeftFrame->GetspWidth(), FRightFrame->GetspWidth());
    l.VFrameWidth = _CalcVFrameWidth(FTopFrame->GetspWidth(), FBottomFrame->GetspWidth());
    l.RealRect = RealRect;
    l.FactorX = FactorX;
    l.FactorY = FactorY;
    l.UnderlineColor = FTopFrame->Color();
}

void TDQCustomMemoView::WrapMemo(bool MarkJustify)
{
    // The layout copies FNeedWrapped, so callers set it before this call; it is cleared below once
    // the lines are wrapped. The lines come from FMemo1, which callers must have filled too.
    TDQMemoLayout l = NewLayout();
    l.Lines = DQMemoLinesToList(FMemo1.get());
    l.Wrap(MarkJustify);
    DQSetMemoLines(FSMemo.get(), l.Lines);
    FVHeight = l.VHeight;
    LineHeight = l.LineHeight;
    FNeedWrapped = false;
    // Cleared only after the layout took the flag, so this pass still wrapped with it while later
    // output of a rotated text runs without it.
    if (FRotationType != dqrtNone)
        SetMangeTag(false);
}

void TDQCustomMemoView::Set_AutoWidth()
{
    if (FRotationType != dqrtNone)
        return;
    // Measures the original lines in FMemo, not the working ones, and stores the result as the
    // object's width. A rotated text keeps the width it has.
    TDQMemoLayout l = NewLayout();
    QStringList lines = DQMemoLinesToList(FMemo.get());
    SetspLeft(2, l.AutoWidth(lines));
}

void TDQCustomMemoView::AssignFont(TCanvas *aCanvas) { NewLayout().AssignFont(aCanvas); }

void TDQCustomMemoView::ShowUnderLines() { NewLayout().ShowUnderLines(Canvas); }

void TDQCustomMemoView::ShowMemo() { ShowMemoLines(DQMemoLinesToList(FMemo1.get())); }

void TDQCustomMemoView::ShowMemoLines(const QStringList &Lines)
{
    TDQMemoLayout l;
    ShowMemoLines(l, Lines);
}

void TDQCustomMemoView::ShowMemoLines(TDQMemoLayout &l, const QStringList &Lines, bool Filled)
{
    // Must precede the reading of the flag into the layout, in either branch below.
    if (FRotationType != dqrtNone)
        SetMangeTag(false);
    // Output needs the device geometry only, not the wrapping sizes.
    if (Filled) {
        // These are the values that may have changed since the layout was filled: CalcGaps scaled
        // the width, and the wrapping step cleared FNeedWrapped and perhaps the tag flag.
        l.FontScaleWidth = FFontScaleWidth;
        l.NeedWrapped = FNeedWrapped;
        l.AllowHtmlTag = GetMangeTag();
    } else {
        FillLayout(l, false);
    }
    l.GapX = GetspGapX(0);
    l.GapY = GetspGapX(1);
    l.RealRect = RealRect;
    l.FactorX = FactorX;
    l.FactorY = FactorY;
    l.Lines = Lines;
    l.VHeight = FVHeight;
    l.PlaceOnEndPage = FFlagPlaceOnEndPage;
    l.PartMode = DrawMode == dqdmPart;
    QStringList tags;
    // Open tags are collected only while a part of a split text is placed on a page;
    // SaveHtmlTagList receives them after the output.
    if (l.PlaceOnEndPage && l.PartMode)
        l.OpenTags = &tags;
    // While Exporting is set, the layout hands its output lines to DoExportLine, which passes them
    // to the report with the object's rectangle.
    if (Exporting)
        l.ExportLine = [this](int x, int y, const QString &text) { DoExportLine(x, y, text); };
    l.Show(Canvas);
    FVHeight = l.VHeight;
    CurStrNo = l.CurStrNo;
    if (l.OpenTags)
        for (const QString &t : tags)
            SaveHtmlTagList()->Add(t);
}

void TDQCustomMemoView::DoExportLine(int X, int Y, const QString &Text)
{
    // Without a report there is nobody to receive the line, and it is dropped.
    if (FParentReport)
        FParentReport->ExportText(RealRect, X, Y, this, Text);
}

namespace {

bool IsWrappedMarkLine(const QString &Line) { return Line.size() == 1 && Line[0] == DQJustifyMark; }

} // namespace

void TDQCustomMemoView::Draw(TCanvas *aCanvas)
{
    // Plain drawing is not page placement; with this off, ShowMemoLines collects no open tags.
    FFlagPlaceOnEndPage = false;
    // Runs before BeginDraw so that the rest of the pass works with the fitted width. In the
    // designer the width stays as the user set it.
    if (GetAutoWidth() && DocMode() != dqdmDesigning)
        Set_AutoWidth();
    BeginDraw(aCanvas);
    // The working lines are kept in a list of their own through the pass
    // and copied into Memo1 once.
    QStringList lines = DQMemoLinesToList(FMemo.get());
    // One layout for the decision about wrapping and for the output: the
    // options are filled in once, the output takes again the few the pass
    // changes, and reads none of the sizes a kept wrapping pass leaves.
    TDQMemoLayout keep;
    if (!lines.isEmpty()) {
        FNeedWrapped = true;
        // For lines a, b and the marker, FNeedWrapped becomes false and a, b remain. Only the
        // local list is shortened; FMemo keeps its marker for the next drawing.
        if (IsWrappedMarkLine(lines.last())) {
            FNeedWrapped = false;
            lines.removeLast();
        }
        // Comes after FNeedWrapped is settled, because the layout takes a copy of it for the
        // decision below.
        FillLayout(keep, false);
        keep.Lines = lines;
        if (keep.WrapKeepsLines()) {
            // Wrapped already on the prepared page, or nothing to wrap: no
            // wrapping pass (and no measuring) at scale 1. The marker line
            // the pass would add is dropped below anyway.
            const bool marked = keep.NeedWrapped && (FRotationType == dqrtNone || FRotationType == dqrt360);
            keep.KeepLines();
            // Without that marker line a last line of the marker alone is
            // the one dropped.
            if (!marked && !lines.isEmpty() && IsWrappedMarkLine(lines.last()))
                lines.removeLast();
            // From here the object is left in the state WrapMemo would leave: shown lines in
            // FSMemo, their height, no wrapping pending and no tag flag on rotated text.
            DQSetMemoLines(FSMemo.get(), lines);
            FVHeight = keep.VHeight;
            LineHeight = keep.LineHeight;
            FNeedWrapped = false;
            if (FRotationType != dqrtNone)
                SetMangeTag(false);
        } else {
            DQSetMemoLines(FMemo1.get(), lines);
            // Wrapping always happens at scale 1.
            const double fx = FactorX, fy = FactorY;
            // The factors go to 1 before CalcGaps, and RestoreCoord runs before they return. Line
            // breaks therefore do not shift with zoom or device; only the output below is scaled.
            FactorX = FactorY = 1;
            CalcGaps();
            WrapMemo(true);
            RestoreCoord();
            FactorX = fx;
            FactorY = fy;
            if (FSMemo->Count() > 0 && IsWrappedMarkLine(FSMemo->Strings(FSMemo->Count() - 1)))
                FSMemo->Delete(FSMemo->Count() - 1);
            lines = DQMemoLinesToList(FSMemo.get());
        }
    }
    DQSetMemoLines(FMemo1.get(), lines);
    // Second CalcGaps of the pass when the text was wrapped, now with the real factors for output.
    // Background, frame and underlines are drawn even if there are no lines.
    CalcGaps();
    ShowBackGround();
    ShowFrame();
    if (GetUnderlines())
        ShowUnderLines();
    // The layout was filled only if there was text at the start. A text of the marker alone ends
    // up with no lines and is skipped.
    if (!lines.isEmpty())
        ShowMemoLines(keep, lines, true);
    // Puts the extra character spacing back to zero, so that spacing set for this text does not
    // carry over to what is drawn next on the same canvas.
    Canvas->SetTextCharacterExtra(0);
    RestoreCoord();
}

void TDQCustomMemoView::ExportData()
{
    // Turns an ordinary Draw into an export: it runs on the measuring canvas, and the lines reach
    // the report through DoExportLine. The flag must be reset on an exception too, or the next
    // normal drawing would export its lines again.
    Exporting = true;
    TDQDrawCanvas *dc = DQDrawCanvasOf(ReportServices());
    TDQDrawCanvasLock lock(dc);
    try {
        Draw(lock.Canvas());
    } catch (...) {
        Exporting = false;
        throw;
    }
    Exporting = false;
}

QString TDQCustomMemoView::GetExportData()
{
    // Works on a copy, so FMemo is unchanged, but FMemo1, FSMemo and the stored heights are
    // overwritten. An empty memo returns the text of an empty list.
    FMemo1->Assign(FMemo.get());
    if (FMemo1->Count() > 0) {
        FNeedWrapped = true;
        if (FMemo1->Strings(FMemo1->Count() - 1) == QString(DQJustifyMark)) {
            FNeedWrapped = false;
            FMemo1->Delete(FMemo1->Count() - 1);
        }
        // Unlike Draw, this wraps in every case and does not set the factors to 1 itself. Text
        // that carried the marker goes in with FNeedWrapped false, and a marker line at the end of
        // the result is removed before the text is returned.
        WrapMemo(true);
        if (FSMemo->Count() > 0 && FSMemo->Strings(FSMemo->Count() - 1) == QString(DQJustifyMark))
            FSMemo->Delete(FSMemo->Count() - 1);
        FMemo1->Assign(FSMemo.get());
    }
    return FMemo1->Text();
}
