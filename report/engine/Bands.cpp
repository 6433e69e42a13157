/*
 * Carries the behaviour shared by report bands, the property lists each band kind publishes, and
 * the table that ties stored type codes to classes. TDQCustomBandView keeps expressions and names
 * as text and column sizes in thousandths of a millimetre; its setters turn expressions into their
 * converted form, and resolve the child band, only while the document is previewing. SaveToStream
 * and LoadFromStream are a matched, versioned pair, and PlaceOnEndPage puts a type code in front
 * of the same data. The concrete kinds differ in the code, base name and band type their
 * constructors set, and DQRegisterBandClasses has to list the classes in the order of those codes.
 */
#include "report/engine/Bands.h"

#include "platform/core/NameCompare.h"
#include "platform/core/Rounding.h"
#include "report/model/ObjectFactory.h"
#include "report/model/ReportStream.h"

// Describes the band type for the property system. The list gives no explicit values, so a name's
// place is all that ties it to an ordinal: dqbtOverlay is ninth and stands for 8. These ordinals
// are not the stream's type codes, where an overlay is 66.
const TTypeInfo *TypeInfoDQBandType()
{
    // Built on the first call and kept, so later calls hand out the same pointer.
    static const TTypeInfo *t = EnumTypeInfo(
        QStringLiteral("TDQBandType"),
        {QStringLiteral("dqbtReportTitle"), QStringLiteral("dqbtReportSummary"), QStringLiteral("dqbtPageHeader"),
         QStringLiteral("dqbtPageFooter"), QStringLiteral("dqbtHeader"), QStringLiteral("dqbtFooter"),
         QStringLiteral("dqbtMasterData"), QStringLiteral("dqbtDetailData"), QStringLiteral("dqbtOverlay"),
         QStringLiteral("dqbtColumnHeader"), QStringLiteral("dqbtColumnFooter"), QStringLiteral("dqbtGroupHeader"),
         QStringLiteral("dqbtGroupFooter"), QStringLiteral("dqbtCrossHeader"), QStringLiteral("dqbtCrossFooter"),
         QStringLiteral("dqbtCrossMasterData"), QStringLiteral("dqbtCrossDetailData"),
         QStringLiteral("dqbtCrossGroupHeader"), QStringLiteral("dqbtCrossGroupFooter"),
         QStringLiteral("dqbtCrossChild"), QStringLiteral("dqbtChild"), QStringLiteral("dqbtNone")});
    return t;
}

namespace {

// The column counts the band's reader takes.
const TTypeInfo *TypeInfoDQBandColumns()
{
    // LoadFromStream checks the stored count against the same two bounds. They have to change
    // together, or a count accepted by the property could be refused when the report is read back.
    static const TTypeInfo *t = IntegerTypeInfo(QStringLiteral("TDQBandColumns"), 0, DQMaxBandColumns);
    return t;
}

} // namespace

const TTypeInfo *TypeInfoDQRangeBegin()
{
    static const TTypeInfo *t = EnumTypeInfo(
        QStringLiteral("TDQRangeBegin"),
        {QStringLiteral("dqrbFirst"), QStringLiteral("dqrbCurrent"), QStringLiteral("dqrbDefault")});
    return t;
}

const TTypeInfo *TypeInfoDQRangeEnd()
{
    static const TTypeInfo *t = EnumTypeInfo(QStringLiteral("TDQRangeEnd"),
                                             {QStringLiteral("dqreLast"), QStringLiteral("dqreCurrent"),
                                              QStringLiteral("dqreCount"), QStringLiteral("dqreDefault")});
    return t;
}

// The handler gets Value by reference (pfVar), so what it assigns reaches the caller. The
// parameter order and flags here have to agree with the event's real signature.
const TTypeInfo *TypeInfoDQBandBeforePrintRecordEvent()
{
    static const TTypeInfo *t = MethodTypeInfo(QStringLiteral("TDQBandBeforePrintRecordEvent"),
                                               {{QStringLiteral("Sender"), 0, QStringLiteral("TObject")},
                                                {QStringLiteral("Value"), pfVar, QStringLiteral("Integer")}});
    return t;
}

DQ_BEGIN_CLASS(TDQCustomBandView)
    b.Obj("Font", TFont::StaticClass(), &Self::Font, &Self::SetFont);
    // The notify event is bound straight to its field, so assigning it runs no setter.
    b.Event("OnAfterPrint", TypeInfoNotifyEvent(), &Self::FOnAfterPrint);
DQ_END_CLASS

DQ_IMPLEMENT_CLASS(TDQBand)

namespace {

// Pixels at 96 per inch as stored units (thousandths of a millimetre).
int32_t PxToMM(int px) { return DQToMMThousandths(px, dqutScreenPixels); }

} // namespace

// Starts a band with one set of column defaults for every kind. The sizes are given in pixels and
// stored as thousandths of a millimetre: 20 pixels are 20/96 inch, about 5292, and 200 pixels
// about 52917.
TDQCustomBandView::TDQCustomBandView() : FFont(std::make_unique<TFont>())
{
    FIsBand = true;
    // A starting value that equals the report title's code. The constructors of the concrete kinds
    // run after this one and put their own code here.
    Typ = 50;
    BaseName = QStringLiteral("BandView");
    SetPrintColumnFirst(true);
    FmmColumnGap = PxToMM(20);
    FmmColumnWidth = PxToMM(200);
}

TDQCustomBandView::~TDQCustomBandView() = default;

// The setters below ask this to choose between keeping an expression as typed and converting it
// for the build.
bool TDQCustomBandView::Previewing() const { return DocMode() == dqdmPreviewing; }

// Takes either a data set's name or a record count, told apart by the first character after
// trimming. " 25 " gives a virtual data set with the name "25", while "Orders" is an ordinary
// name. A leading 0 does not count as a number, so "0" is taken as a name.
void TDQCustomBandView::SetDataSetName(const QString &Value)
{
    const QString v = Value.trimmed();
    const QChar first = v.isEmpty() ? QChar() : v[0];
    if (first == u'-' || (first >= u'1' && first <= u'9')) {
        // A record count: the band makes a virtual data set of that size.
        FIsVirtualDataSet = true;
        bool ok = false;
        const int n = v.toInt(&ok);
        // Only a whole positive number replaces the stored text. For "-3" or "12abc" the band is
        // already marked virtual, but FDataSetName keeps what it held before.
        if (ok && n > 0)
            FDataSetName = v;
        return;
    }
    FIsVirtualDataSet = false;
    FDataSetName = v;
}

// Keeps the condition as typed while designing and replaces it with the result of the report's
// Str2OPZ while previewing. The getter then returns the converted form, so passing its value back
// through this setter during a preview would convert it twice. Master data bands publish this same
// field as PrintCondition, group headers as GroupCondition.
void TDQCustomBandView::SetGroupCondition(const QString &Value)
{
    FGroupCondition = Value.trimmed();
    if (Previewing())
        if (FParentReport)
            FGroupCondition = FParentReport->Str2OPZ(FGroupCondition);
}

// Follows the same scheme as SetGroupCondition: the trimmed source text in the designer, the
// converted text while previewing. Without a parent report the source text stays.
void TDQCustomBandView::SetOutlineText(const QString &Value)
{
    FOutlineText = Value.trimmed();
    if (Previewing())
        if (FParentReport)
            FOutlineText = FParentReport->Str2OPZ(FOutlineText);
}

// Unlike the two setters above, an empty text is not handed to Str2OPZ, so a band without a
// condition keeps an empty string that can be tested with isEmpty.
void TDQCustomBandView::SetNewPageCondition(const QString &Value)
{
    FNewPageCondition = Value.trimmed();
    if (Previewing() && !FNewPageCondition.isEmpty())
        if (FParentReport)
            FNewPageCondition = FParentReport->Str2OPZ(FNewPageCondition);
}

// Stores the name and, while previewing, turns it into a direct link in the band's run state.
// Outside a preview only the name changes and the link is left null.
void TDQCustomBandView::SetChildBandName(const QString &Value)
{
    FChildBandName = Value.trimmed();
    // While a build runs the child band is resolved at once.
    auto *self = dynamic_cast<TDQBand *>(this);
    // The link lives in the run state of TDQBand, so a view that is not one stores the name and is
    // done.
    if (!self)
        return;
    // The old link goes first, so that each early return below, and a search that finds nothing,
    // leaves no link to the previously named child.
    self->Run().FChildBand = nullptr;
    if (FChildBandName.isEmpty() || !Previewing())
        return;
    IDQViewPage *page = FParentPage;
    if (!page)
        return;
    // The first view with the name decides. If it is not a TDQBandChild the search still ends
    // there and the band stays without a child, even if a child band of the same name follows.
    for (int i = 0; i < page->ViewCount(); ++i) {
        TDQView *v = page->ViewAt(i);
        if (v && DQCmp(v->Name(), FChildBandName)) {
            if (auto *child = dynamic_cast<TDQBandChild *>(v)) {
                self->Run().FChildBand = child;
                // A link a script makes while the build runs may close a
                // cycle as well: it is undone and refused.
                try {
                    // The check is given only the band, so the new link has to be in place before
                    // it is called.
                    DQCheckChildBandCycle(self);
                } catch (const EDQBandCycle &) {
                    self->Run().FChildBand = nullptr;
                    // Passed on so that whoever set the property learns of the refusal.
                    // FChildBandName keeps the refused name; only the link is undone.
                    throw;
                }
            }
            return;
        }
    }
}

void TDQCustomBandView::SetRangeEndCount(int32_t Value)
{
    // The data set's own range follows once the page generator attaches
    // data sets to bands; until then the count is only stored.
    FRangeEndCount = Value;
}

// One accessor serves three sizes: Index 0 is the gap, 1 the width and 2 the offset. The result is
// in the units GetUnits reports, while the stored value stays in thousandths of a millimetre, so a
// change of units alters the number shown and not the layout. Other indexes give 0.
double TDQCustomBandView::GetColumnGap(int Index) const
{
    switch (Index) {
    case 0:
        return DQFromMMThousandths(FmmColumnGap, GetUnits());
    case 1:
        return DQFromMMThousandths(FmmColumnWidth, GetUnits());
    case 2:
        return DQFromMMThousandths(FmmColumnOffset, GetUnits());
    default:
        return 0;
    }
}

// The reverse of GetColumnGap with the same index meaning. Value is read in the current units, and
// an unknown index changes nothing.
void TDQCustomBandView::SetColumnGap(int Index, double Value)
{
    switch (Index) {
    case 0:
        FmmColumnGap = DQToMMThousandths(Value, GetUnits());
        break;
    case 1:
        FmmColumnWidth = DQToMMThousandths(Value, GetUnits());
        break;
    case 2:
        FmmColumnOffset = DQToMMThousandths(Value, GetUnits());
        break;
    default:
        break;
    }
}

// The same three sizes in screen pixels, whatever units the report uses.
int TDQCustomBandView::GetspColumnGap(int Index) const
{
    int32_t mm = 0;
    switch (Index) {
    case 0:
        mm = FmmColumnGap;
        break;
    case 1:
        mm = FmmColumnWidth;
        break;
    case 2:
        mm = FmmColumnOffset;
        break;
    default:
        return 0;
    }
    // Rounding to whole pixels hides the small error of the stored unit: the default gap of about
    // 5292 comes back as 20.001 and is returned as 20. A size set in other units can lose its
    // fraction here, so reading pixels and writing them back may shift it slightly.
    return static_cast<int>(Round(DQFromMMThousandths(mm, dqutScreenPixels)));
}

// Stores a pixel size through PxToMM, with the index meaning of GetspColumnGap. An unknown index
// is ignored.
void TDQCustomBandView::SetspColumnGap(int Index, int Value)
{
    const int32_t mm = PxToMM(Value);
    switch (Index) {
    case 0:
        FmmColumnGap = mm;
        break;
    case 1:
        FmmColumnWidth = mm;
        break;
    case 2:
        FmmColumnOffset = mm;
        break;
    default:
        break;
    }
}

// Writes the base view's data and then the band's own. Fields carry no names or lengths to find
// them by, so LoadFromStream must read the same types in the same order. A new field belongs at
// the end, together with a higher DQBandStreamVersion and a matching version test in the reader.
void TDQCustomBandView::SaveToStream(TStream *Stream)
{
    TDQReportView::SaveToStream(Stream);
    // The current version is written and not FBandVersion, because the complete layout follows
    // even when the band was loaded from an older stream.
    DQWriteWord(Stream, DQBandStreamVersion);
    DQWriteString(Stream, FDataSetName, QStringLiteral("data set name"));
    // This empty string and the Boolean after it only hold their places: the reader takes both and
    // drops them, and leaving either out would shift all that follows.
    DQWriteString(Stream, QString());
    DQWriteBoolean(Stream, false);
    DQWriteFont(Stream, FFont.get());
    DQWriteInt32(Stream, FLinesPerPage);
    DQWriteString(Stream, FNewPageCondition, QStringLiteral("new-page condition"));
    DQWriteString(Stream, FMasterBand, QStringLiteral("master band name"));
    DQWriteByte(Stream, FRangeBegin);
    DQWriteByte(Stream, FRangeEnd);
    DQWriteInt32(Stream, FRangeEndCount);
    DQWriteInt32(Stream, FmmColumnGap);
    DQWriteInt32(Stream, FColumns);
    DQWriteInt32(Stream, FmmColumnWidth);
    DQWriteString(Stream, FGroupCondition, QStringLiteral("group condition"));
    DQWriteInt32(Stream, FmmColumnOffset);
    DQWriteString(Stream, FChildBandName, QStringLiteral("child band name"));
    DQWriteLongWord(Stream, FFlags1);
    DQWriteString(Stream, FDataBandName, QStringLiteral("data band name"));
    DQWriteString(Stream, FOutlineText, QStringLiteral("outline text"));
    DQWriteString(Stream, FDrillDownTag, QStringLiteral("drill-down tag"));
}

// Reads what SaveToStream writes, and older layouts by their version number. A version 3 stream,
// for example, supplies the column offset, child band, flags and data band name, while outline
// text and drill-down tag become empty. Version 4 added no field; it only changed what the
// condition of master and detail data bands means, and that test relies on FBandType being set
// before loading.
void TDQCustomBandView::LoadFromStream(TStream *Stream)
{
    TDQReportView::LoadFromStream(Stream);
    const int v = DQReadWord(Stream);
    // Kept for DumpFields, which shows the version the band was read with; saving does not use it.
    FBandVersion = v;
    // Goes through the setter because the virtual data set mark is not stored by itself: it is
    // worked out again from the text.
    SetDataSetName(DQReadString(Stream));
    // Read only to move the stream past the two unused places.
    DQReadString(Stream);
    DQReadBoolean(Stream);
    DQReadFont(Stream, FFont.get());
    FLinesPerPage = DQReadInt32(Stream);
    // The expressions are put into the fields directly. Their setters would run Str2OPZ while
    // previewing, whereas here the text stays as it was stored.
    FNewPageCondition = DQReadString(Stream);
    FMasterBand = DQReadString(Stream);
    // The last enumerator is passed as the upper limit for the stored byte, so a value added to
    // the enumeration after it needs this argument changed as well.
    FRangeBegin = static_cast<TDQRangeBegin>(DQReadEnum(Stream, dqrbDefault, "band range begin"));
    FRangeEnd = static_cast<TDQRangeEnd>(DQReadEnum(Stream, dqreDefault, "band range end"));
    FRangeEndCount = DQReadInt32(Stream);
    FmmColumnGap = DQReadInt32(Stream);
    // A count of 0 is taken as one column, as the build does; beyond that
    // range the band is damaged.
    FColumns = DQReadBoundedInt32(Stream, 0, DQMaxBandColumns, "band column count");
    FmmColumnWidth = DQReadInt32(Stream);
    FGroupCondition = DQReadString(Stream);
    // Each field that came later gets a definite value when the stream is too old to hold it, so
    // nothing from before the load survives in the object.
    FmmColumnOffset = v >= 1 ? DQReadInt32(Stream) : 0;
    FChildBandName = v >= 2 ? DQReadString(Stream) : QString();
    // Cleared ahead of the version test for the same reason: streams below version 3 have neither
    // value.
    FFlags1 = 0;
    FDataBandName.clear();
    if (v >= 3) {
        FFlags1 = DQReadLongWord(Stream);
        FDataBandName = DQReadString(Stream);
    }
    FOutlineText = v >= 5 ? DQReadString(Stream) : QString();
    FDrillDownTag = v >= 6 ? DQReadString(Stream) : QString();
    // Older data bands kept something else in the condition field.
    if (v < 4 && (FBandType == dqbtMasterData || FBandType == dqbtDetailData))
        FGroupCondition.clear();
}

// Writes the band as one object record of a finished page: type code, class name where needed,
// then the SaveToStream data. The drill-down key has to be settled first, since SaveToStream
// writes it as its last field.
void TDQCustomBandView::PlaceOnEndPage(TStream *Stream)
{
    // A band read back from a sub-report's rows keeps the key it was
    // written with; it has no rows of its own.
    if (auto *band = dynamic_cast<TDQBand *>(this); band && !band->OutputOnly)
        FDrillDownTag = band->DrillDownRowTag();
    DQWriteByte(Stream, Typ);
    // Add-in objects share one type code, so the code alone does not identify the class and its
    // name has to follow.
    if (Typ == DQAddInObjectCode)
        DQWriteString(Stream, ClassName(), QStringLiteral("class name"));
    SaveToStream(Stream);
}

// Appends one "Name=value" line per field after those of the base view. Enumerations appear as
// ordinals and the flags as eight hexadecimal digits, so flags of 5 read 0x00000005.
void TDQCustomBandView::DumpFields(QStringList &L)
{
    TDQReportView::DumpFields(L);
    L << QStringLiteral("BandVersion=%1").arg(FBandVersion) << QStringLiteral("BandType=%1").arg(int(FBandType))
      << QStringLiteral("DataSetName=") + FDataSetName << QStringLiteral("LinesPerPage=%1").arg(FLinesPerPage)
      << QStringLiteral("NewPageCondition=") + FNewPageCondition << QStringLiteral("MasterBand=") + FMasterBand
      << QStringLiteral("RangeBegin=%1").arg(int(FRangeBegin)) << QStringLiteral("RangeEnd=%1").arg(int(FRangeEnd))
      << QStringLiteral("RangeEndCount=%1").arg(FRangeEndCount) << QStringLiteral("mmColumnGap=%1").arg(FmmColumnGap)
      << QStringLiteral("Columns=%1").arg(FColumns) << QStringLiteral("mmColumnWidth=%1").arg(FmmColumnWidth)
      << QStringLiteral("GroupCondition=") + FGroupCondition
      << QStringLiteral("mmColumnOffset=%1").arg(FmmColumnOffset) << QStringLiteral("ChildBand=") + FChildBandName
      << QStringLiteral("Flags1=0x%1").arg(FFlags1, 8, 16, QChar(u'0'))
      << QStringLiteral("DataBandName=") + FDataBandName << QStringLiteral("OutlineText=") + FOutlineText
      << QStringLiteral("DrillDownTag=") + FDrillDownTag;
}

// ---------------------------------------------------------------------------

TDQBand::TDQBand() { FVisible = true; }

TDQBand::~TDQBand() = default;

// Each kind publishes the properties that mean something for it; derived
// kinds add theirs to their base kind's.
DQ_BEGIN_CLASS(TDQBandReportTitle)
    b.Bool("HideIfEmpty", &Self::GetHideIfEmpty, &Self::SetHideIfEmpty);
    b.Bool("Stretched", &Self::GetStretchedProp, &Self::SetStretchedProp);
    // The published name differs from its accessors: AllowSplit reads and writes the PageBreaked
    // value. DQBandMenuItems looks properties up by their published names, so renaming one here
    // without the menu would leave its item unchecked.
    b.Bool("AllowSplit", &Self::GetPageBreaked, &Self::SetPageBreaked);
    b.Str("ChildBand", &Self::ChildBandName, &Self::SetChildBandName);
    b.Bool("KeepChild", &Self::GetKeepChild, &Self::SetKeepChild);
    b.Bool("PrintChildIfInvisible", &Self::GetPrintChildIfInvisible, &Self::SetPrintChildIfInvisible);
    b.Str("OutlineText", &Self::OutlineText, &Self::SetOutlineText);
DQ_END_CLASS

DQ_BEGIN_CLASS(TDQBandReportSummary)
    b.Bool("HideIfEmpty", &Self::GetHideIfEmpty, &Self::SetHideIfEmpty);
    b.Bool("Stretched", &Self::GetStretchedProp, &Self::SetStretchedProp);
    b.Str("ChildBand", &Self::ChildBandName, &Self::SetChildBandName);
    b.Bool("KeepChild", &Self::GetKeepChild, &Self::SetKeepChild);
    b.Bool("PrintChildIfInvisible", &Self::GetPrintChildIfInvisible, &Self::SetPrintChildIfInvisible);
    // Only the report summary and the footer publish this one.
    b.Bool("AlignToBottom", &Self::GetAlignToBottom, &Self::SetAlignToBottom);
    b.Str("OutlineText", &Self::OutlineText, &Self::SetOutlineText);
    b.Bool("AllowSplit", &Self::GetPageBreaked, &Self::SetPageBreaked);
DQ_END_CLASS

DQ_BEGIN_CLASS(TDQBandPageHeader)
    b.Bool("HideIfEmpty", &Self::GetHideIfEmpty, &Self::SetHideIfEmpty);
    b.Bool("Stretched", &Self::GetStretchedProp, &Self::SetStretchedProp);
    b.Bool("AllowSplit", &Self::GetPageBreaked, &Self::SetPageBreaked);
    b.Bool("PrintOnFirstPage", &Self::GetPrintOnFirstPage, &Self::SetPrintOnFirstPage);
    // A page header has this property too, although the designer's band menu offers it for page
    // footers alone.
    b.Bool("PrintOnLastPage", &Self::GetPrintOnLastPage, &Self::SetPrintOnLastPage);
    b.Bool("PrintChildIfInvisible", &Self::GetPrintChildIfInvisible, &Self::SetPrintChildIfInvisible);
    b.Str("OutlineText", &Self::OutlineText, &Self::SetOutlineText);
DQ_END_CLASS

DQ_BEGIN_CLASS(TDQBandPageFooter)
    b.Bool("HideIfEmpty", &Self::GetHideIfEmpty, &Self::SetHideIfEmpty);
    // Page footers publish neither Stretched nor AllowSplit, in step with DQBandMenuItems, which
    // leaves both items out for them.
    b.Bool("PrintOnFirstPage", &Self::GetPrintOnFirstPage, &Self::SetPrintOnFirstPage);
    b.Bool("PrintOnLastPage", &Self::GetPrintOnLastPage, &Self::SetPrintOnLastPage);
    b.Bool("PrintChildIfInvisible", &Self::GetPrintChildIfInvisible, &Self::SetPrintChildIfInvisible);
    b.Str("OutlineText", &Self::OutlineText, &Self::SetOutlineText);
DQ_END_CLASS

DQ_BEGIN_CLASS(TDQBandColumnHeader)
    b.Bool("HideIfEmpty", &Self::GetHideIfEmpty, &Self::SetHideIfEmpty);
    b.Bool("Stretched", &Self::GetStretchedProp, &Self::SetStretchedProp);
    b.Bool("AllowSplit", &Self::GetPageBreaked, &Self::SetPageBreaked);
    // Column headers, headers and group headers publish this; the other kinds do not.
    b.Bool("ReprintOnNewColumn", &Self::GetReprintOnNewColumn, &Self::SetReprintOnNewColumn);
    b.Bool("PrintChildIfInvisible", &Self::GetPrintChildIfInvisible, &Self::SetPrintChildIfInvisible);
    b.Str("OutlineText", &Self::OutlineText, &Self::SetOutlineText);
DQ_END_CLASS

DQ_BEGIN_CLASS(TDQBandColumnFooter)
    b.Bool("HideIfEmpty", &Self::GetHideIfEmpty, &Self::SetHideIfEmpty);
    b.Bool("PrintBeforeSummaryBand", &Self::GetPrintBeforeSummaryBand, &Self::SetPrintBeforeSummaryBand);
    b.Bool("PrintChildIfInvisible", &Self::GetPrintChildIfInvisible, &Self::SetPrintChildIfInvisible);
    b.Str("OutlineText", &Self::OutlineText, &Self::SetOutlineText);
DQ_END_CLASS

DQ_BEGIN_CLASS(TDQBandHeader)
    b.Bool("HideIfEmpty", &Self::GetHideIfEmpty, &Self::SetHideIfEmpty);
    b.Bool("NewPageAfter", &Self::GetNewPageAfter, &Self::SetNewPageAfter);
    b.Bool("Stretched", &Self::GetStretchedProp, &Self::SetStretchedProp);
    b.Bool("AllowSplit", &Self::GetPageBreaked, &Self::SetPageBreaked);
    b.Bool("ReprintOnNewPage", &Self::GetReprintOnNewPage, &Self::SetReprintOnNewPage);
    b.Bool("ReprintOnNewColumn", &Self::GetReprintOnNewColumn, &Self::SetReprintOnNewColumn);
    b.Str("ChildBand", &Self::ChildBandName, &Self::SetChildBandName);
    b.Bool("KeepChild", &Self::GetKeepChild, &Self::SetKeepChild);
    b.Bool("PrintChildIfInvisible", &Self::GetPrintChildIfInvisible, &Self::SetPrintChildIfInvisible);
    // Published by headers and footers. The name is stored from stream version 3 on, so bands from
    // older streams load with it empty.
    b.Str("DataBandName", &Self::DataBandName, &Self::SetDataBandName);
    b.Str("OutlineText", &Self::OutlineText, &Self::SetOutlineText);
DQ_END_CLASS

DQ_BEGIN_CLASS(TDQBandFooter)
    b.Bool("HideIfEmpty", &Self::GetHideIfEmpty, &Self::SetHideIfEmpty);
    b.Bool("NewPageAfter", &Self::GetNewPageAfter, &Self::SetNewPageAfter);
    b.Bool("Stretched", &Self::GetStretchedProp, &Self::SetStretchedProp);
    b.Bool("AllowSplit", &Self::GetPageBreaked, &Self::SetPageBreaked);
    b.Bool("AlignToBottom", &Self::GetAlignToBottom, &Self::SetAlignToBottom);
    b.Str("ChildBand", &Self::ChildBandName, &Self::SetChildBandName);
    b.Bool("KeepChild", &Self::GetKeepChild, &Self::SetKeepChild);
    b.Bool("PrintChildIfInvisible", &Self::GetPrintChildIfInvisible, &Self::SetPrintChildIfInvisible);
    b.Str("DataBandName", &Self::DataBandName, &Self::SetDataBandName);
    b.Str("OutlineText", &Self::OutlineText, &Self::SetOutlineText);
DQ_END_CLASS

DQ_BEGIN_CLASS(TDQBandMasterData)
    b.Str("PrintCondition", &Self::GroupCondition, &Self::SetGroupCondition);
    b.Bool("HideIfEmpty", &Self::GetHideIfEmpty, &Self::SetHideIfEmpty);
    b.Bool("NewPageAfter", &Self::GetNewPageAfter, &Self::SetNewPageAfter);
    b.Bool("Stretched", &Self::GetStretchedProp, &Self::SetStretchedProp);
    b.Bool("AllowSplit", &Self::GetPageBreaked, &Self::SetPageBreaked);
    b.Float("ColumnGap", &Self::ColumnGapProp, &Self::SetColumnGapProp);
    // The type info limits the count to what LoadFromStream accepts. Design-time drawing outlines
    // columns only for a count above 1, so 0 and 1 look the same there.
    b.Ord("Columns", TypeInfoDQBandColumns(), &Self::Columns, &Self::SetColumns);
    b.Float("ColumnWidth", &Self::ColumnWidthProp, &Self::SetColumnWidthProp);
    b.Float("ColumnOffset", &Self::ColumnOffsetProp, &Self::SetColumnOffsetProp);
    // The text may also be a record count, as SetDataSetName explains.
    b.Str("DataSetName", &Self::DataSetName, &Self::SetDataSetName);
    b.Bool("PrintIfSubsetEmpty", &Self::GetPrintIfSubsetEmpty, &Self::SetPrintIfSubsetEmpty);
    b.Bool("PrintColumnFirst", &Self::GetPrintColumnFirst, &Self::SetPrintColumnFirst);
    b.Int("LinesPerPage", &Self::LinesPerPage, &Self::SetLinesPerPage);
    b.Bool("AutoAppendBlank", &Self::GetAutoAppendBlank, &Self::SetAutoAppendBlank);
    b.Bool("AppendBlankOnce", &Self::GetAppendBlankOnce, &Self::SetAppendBlankOnce);
    // Enumerations pass through accessors that work with ordinals; the type info supplies the
    // names for them.
    b.Ord("RangeBegin", TypeInfoDQRangeBegin(), &Self::GetRangeBeginOrd, &Self::SetRangeBeginOrd);
    b.Ord("RangeEnd", TypeInfoDQRangeEnd(), &Self::GetRangeEndOrd, &Self::SetRangeEndOrd);
    b.Int("RangeEndCount", &Self::RangeEndCount, &Self::SetRangeEndCount);
    b.Bool("PrintChildIfInvisible", &Self::GetPrintChildIfInvisible, &Self::SetPrintChildIfInvisible);
    b.Bool("PrintIfEmpty", &Self::GetPrintIfEmpty, &Self::SetPrintIfEmpty);
    b.Str("NewPageCondition", &Self::NewPageCondition, &Self::SetNewPageCondition);
    b.Str("OutlineText", &Self::OutlineText, &Self::SetOutlineText);
    b.Bool("AdjustColumns", &Self::GetAdjustColumns, &Self::SetAdjustColumns);
    b.Bool("CalcPriority", &Self::GetCalcPriority, &Self::SetCalcPriority);
    b.Bool("ShowDBFilter", &Self::GetShowDBFilter, &Self::SetShowDBFilter);
    b.Str("ChildBand", &Self::ChildBandName, &Self::SetChildBandName);
    b.Bool("KeepChild", &Self::GetKeepChild, &Self::SetKeepChild);
    b.Bool("KeepFooter", &Self::GetKeepFooter, &Self::SetKeepFooter);
    b.Bool("KeepTogether", &Self::GetKeepTogether, &Self::SetKeepTogether);
    // The record event goes through two small functions because its field is an object that yields
    // a TMethod and can be assigned from one. The notify event of the base class needs no such
    // step.
    b.Method(
        "OnBeforePrintRecord", TypeInfoDQBandBeforePrintRecordEvent(),
        [](Self &o) { return o.FOnBeforePrintRecord.Method(); },
        [](Self &o, const TMethod &m) { o.FOnBeforePrintRecord = m; });
DQ_END_CLASS

DQ_BEGIN_CLASS(TDQBandDetailData)
    b.Str("MasterBandName", &Self::MasterBand, &Self::SetMasterBand);
DQ_END_CLASS

DQ_BEGIN_CLASS(TDQBandGroupHeader)
    b.Bool("HideIfEmpty", &Self::GetHideIfEmpty, &Self::SetHideIfEmpty);
    b.Bool("NewPageAfter", &Self::GetNewPageAfter, &Self::SetNewPageAfter);
    b.Bool("Stretched", &Self::GetStretchedProp, &Self::SetStretchedProp);
    b.Bool("AllowSplit", &Self::GetPageBreaked, &Self::SetPageBreaked);
    // The same field that master data bands publish as PrintCondition; only the published name
    // differs.
    b.Str("GroupCondition", &Self::GroupCondition, &Self::SetGroupCondition);
    b.Bool("ReprintOnNewPage", &Self::GetReprintOnNewPage, &Self::SetReprintOnNewPage);
    b.Bool("ReprintOnNewColumn", &Self::GetReprintOnNewColumn, &Self::SetReprintOnNewColumn);
    b.Str("MasterBandName", &Self::MasterBand, &Self::SetMasterBand);
    b.Bool("PrintChildIfInvisible", &Self::GetPrintChildIfInvisible, &Self::SetPrintChildIfInvisible);
    b.Str("OutlineText", &Self::OutlineText, &Self::SetOutlineText);
    b.Str("ChildBand", &Self::ChildBandName, &Self::SetChildBandName);
    b.Bool("KeepChild", &Self::GetKeepChild, &Self::SetKeepChild);
    b.Bool("KeepTogether", &Self::GetKeepTogether, &Self::SetKeepTogether);
    b.Bool("KeepFooter", &Self::GetKeepFooter, &Self::SetKeepFooter);
    b.Bool("ResetPageNo", &Self::GetResetPageNo, &Self::SetResetPageNo);
    // Drill-down is set on group headers only. The key that goes with a printed band is filled in
    // by PlaceOnEndPage.
    b.Bool("DrillDown", &Self::GetDrillDown, &Self::SetDrillDown);
    b.Bool("ExpandDrillDown", &Self::GetExpandDrillDown, &Self::SetExpandDrillDown);
    b.Bool("ShowFooterIfDrillDown", &Self::GetShowFooterIfDrillDown, &Self::SetShowFooterIfDrillDown);
DQ_END_CLASS

DQ_BEGIN_CLASS(TDQBandGroupFooter)
    b.Bool("NewPageAfter", &Self::GetNewPageAfter, &Self::SetNewPageAfter);
    b.Bool("HideIfEmpty", &Self::GetHideIfEmpty, &Self::SetHideIfEmpty);
    b.Bool("Stretched", &Self::GetStretchedProp, &Self::SetStretchedProp);
    b.Bool("AllowSplit", &Self::GetPageBreaked, &Self::SetPageBreaked);
    b.Bool("PrintChildIfInvisible", &Self::GetPrintChildIfInvisible, &Self::SetPrintChildIfInvisible);
    // Group footers name their header here, where headers and footers use DataBandName.
    b.Str("GroupHeaderBandName", &Self::GroupHeaderBandName, &Self::SetGroupHeaderBandName);
    b.Str("ChildBand", &Self::ChildBandName, &Self::SetChildBandName);
    b.Bool("KeepChild", &Self::GetKeepChild, &Self::SetKeepChild);
    b.Str("OutlineText", &Self::OutlineText, &Self::SetOutlineText);
DQ_END_CLASS

DQ_BEGIN_CLASS(TDQBandOverlay)
    b.Bool("PrintChildIfInvisible", &Self::GetPrintChildIfInvisible, &Self::SetPrintChildIfInvisible);
DQ_END_CLASS

DQ_BEGIN_CLASS(TDQBandChild)
    b.Bool("NewPageAfter", &Self::GetNewPageAfter, &Self::SetNewPageAfter);
    b.Bool("PrintChildIfInvisible", &Self::GetPrintChildIfInvisible, &Self::SetPrintChildIfInvisible);
    b.Bool("Stretched", &Self::GetStretchedProp, &Self::SetStretchedProp);
    b.Bool("AllowSplit", &Self::GetPageBreaked, &Self::SetPageBreaked);
    // A child band can have a child of its own, so chains are possible and could lead back to an
    // earlier band, as when A names B and B names A. SetChildBandName therefore runs
    // DQCheckChildBandCycle on each link it makes.
    b.Str("ChildBand", &Self::ChildBandName, &Self::SetChildBandName);
    b.Bool("KeepChild", &Self::GetKeepChild, &Self::SetKeepChild);
    b.Str("OutlineText", &Self::OutlineText, &Self::SetOutlineText);
DQ_END_CLASS

DQ_BEGIN_CLASS(TDQBandCrossHeader)
    b.Str("DataSetName", &Self::DataSetName, &Self::SetDataSetName);
DQ_END_CLASS

DQ_IMPLEMENT_CLASS(TDQBandCrossMasterData)
DQ_IMPLEMENT_CLASS(TDQBandCrossFooter)
DQ_IMPLEMENT_CLASS(TDQBandCrossDetailData)
DQ_IMPLEMENT_CLASS(TDQBandCrossGroupHeader)
DQ_IMPLEMENT_CLASS(TDQBandCrossGroupFooter)
DQ_IMPLEMENT_CLASS(TDQBandCrossChild)

#define DQ_BAND_KIND(Cls, Code, Kind, Base, Cross)                                                                   \
    Cls::Cls()                                                                                                       \
    {                                                                                                                \
        Typ = Code;                                                                                                  \
        BaseName = QStringLiteral(Base);                                                                             \
        FBandType = Kind;                                                                                            \
        if (Cross)                                                                                                   \
            FIsCrossBand = true;                                                                                     \
    }

DQ_BAND_KIND(TDQBandReportTitle, 50, dqbtReportTitle, "ReportTitle", false)
DQ_BAND_KIND(TDQBandReportSummary, 51, dqbtReportSummary, "ReportSummary", false)
DQ_BAND_KIND(TDQBandColumnHeader, 54, dqbtColumnHeader, "ColumnHeader", false)
DQ_BAND_KIND(TDQBandColumnFooter, 55, dqbtColumnFooter, "ColumnFooter", false)
DQ_BAND_KIND(TDQBandHeader, 56, dqbtHeader, "Header", false)
DQ_BAND_KIND(TDQBandFooter, 57, dqbtFooter, "Footer", false)
DQ_BAND_KIND(TDQBandGroupHeader, 58, dqbtGroupHeader, "GroupHeader", false)
DQ_BAND_KIND(TDQBandGroupFooter, 59, dqbtGroupFooter, "GroupFooter", false)
DQ_BAND_KIND(TDQBandMasterData, 60, dqbtMasterData, "MasterData", false)
DQ_BAND_KIND(TDQBandDetailData, 61, dqbtDetailData, "DetailData", false)
DQ_BAND_KIND(TDQBandChild, 62, dqbtChild, "Child", false)
DQ_BAND_KIND(TDQBandCrossHeader, 63, dqbtCrossHeader, "CrossHeader", true)
DQ_BAND_KIND(TDQBandCrossMasterData, 64, dqbtCrossMasterData, "CrossMasterData", true)
DQ_BAND_KIND(TDQBandCrossFooter, 65, dqbtCrossFooter, "CrossFooter", true)
DQ_BAND_KIND(TDQBandOverlay, 66, dqbtOverlay, "Overlay", false)
DQ_BAND_KIND(TDQBandCrossDetailData, 67, dqbtCrossDetailData, "CrossDetailData", true)
DQ_BAND_KIND(TDQBandCrossGroupHeader, 68, dqbtCrossGroupHeader, "CrossGroupHeader", true)
DQ_BAND_KIND(TDQBandCrossGroupFooter, 69, dqbtCrossGroupFooter, "CrossGroupFooter", true)
DQ_BAND_KIND(TDQBandCrossChild, 70, dqbtCrossChild, "CrossChild", true)
#undef DQ_BAND_KIND

// Page header and footer also print on the first and last page by default.
TDQBandPageHeader::TDQBandPageHeader()
{
    // Codes 52 and 53 fill the gap left in the list above. These two kinds have constructors of
    // their own because the shared pattern sets no print flags.
    Typ = 52;
    BaseName = QStringLiteral("PageHeader");
    FBandType = dqbtPageHeader;
    SetPrintOnFirstPage(true);
    SetPrintOnLastPage(true);
}

TDQBandPageFooter::TDQBandPageFooter()
{
    Typ = 53;
    BaseName = QStringLiteral("PageFooter");
    FBandType = dqbtPageFooter;
    SetPrintOnFirstPage(true);
    SetPrintOnLastPage(true);
}

// Lets stored type codes be turned back into band classes. A class gets its code from its place in
// the list, not from its constructor, so both must agree: TDQBandMasterData is at index 10, is
// registered as 60 and sets Typ to 60. Inserting a class in the middle would shift every later
// code and break the match with stored reports.
void DQRegisterBandClasses()
{
    const TClass classes[] = {
        TDQBandReportTitle::StaticClass(),      TDQBandReportSummary::StaticClass(),
        TDQBandPageHeader::StaticClass(),       TDQBandPageFooter::StaticClass(),
        TDQBandColumnHeader::StaticClass(),     TDQBandColumnFooter::StaticClass(),
        TDQBandHeader::StaticClass(),           TDQBandFooter::StaticClass(),
        TDQBandGroupHeader::StaticClass(),      TDQBandGroupFooter::StaticClass(),
        TDQBandMasterData::StaticClass(),       TDQBandDetailData::StaticClass(),
        TDQBandChild::StaticClass(),            TDQBandCrossHeader::StaticClass(),
        TDQBandCrossMasterData::StaticClass(),  TDQBandCrossFooter::StaticClass(),
        TDQBandOverlay::StaticClass(),          TDQBandCrossDetailData::StaticClass(),
        TDQBandCrossGroupHeader::StaticClass(), TDQBandCrossGroupFooter::StaticClass(),
        TDQBandCrossChild::StaticClass()};
    // The list holds 21 classes, so the codes run without a gap from 50 to 70 and fit the single
    // byte in which PlaceOnEndPage writes them.
    for (int i = 0; i < int(std::size(classes)); ++i)
        DQRegisterObjectClass(static_cast<uint8_t>(50 + i), classes[i]);
}
