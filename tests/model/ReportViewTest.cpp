/*
 * Checks how a printable report view is read from and written to byte streams, how its properties
 * and links behave, how its text expressions are computed, and what it draws. The stream tests
 * build a record with TViewBytes, load it into a TRVProbe and compare fields, error text or the
 * bytes saved again, in template form (dqsmDesigning) and prepared form (dqsmPrinting). The output
 * and drawing tests attach the view to a fake report whose document mode, page and current band
 * steer the result. Drawing is mostly compared as recorded canvas operations, and once as real
 * pixels.
 */
#include <gtest/gtest.h>

#include <QImage>

#include <algorithm>
#include <cstring>

#include "platform/gui/QtCanvas.h"
#include "platform/gui/RecordingCanvas.h"
#include "report/model/ReportStream.h"
#include "report/model/ReportView.h"
#include "tests/support/ByteWriter.h"
#include "tests/support/PlainStream.h"
#include "tests/model/ViewStream.h"
#include "platform/gui/Picture.h"
#include "report/model/ObjectFactory.h"
#include "tests/support/FakeReport.h"

namespace {

// The expression hooks wrap their input in visible marks, so an expected string shows which
// conversions ran and in what order. For example, "target" becomes "opz(target)" and then
// "val(opz(target))". FPage is a borrowed pointer that a test sets to its own page.
class TRVReport : public TFakeReport
{
public:
    IDQViewPage *FPage = nullptr;
    QStringList FBeforePrint;
    QString Str2OPZ(const QString &Text) override { return QStringLiteral("opz(") + Text + u')'; }
    QString CalcOPZText(const QString &OPZ) override { return QStringLiteral("val(") + OPZ + u')'; }
    QString InternalOnGetValue(TDQView *, const QString &Expr) override
    {
        // The value contains brackets of its own. If ExpandVariables scanned its replacements
        // again, the "[x]" would be expanded a second time and the expected strings would no
        // longer match.
        return QStringLiteral("<") + Expr.toUpper() + QStringLiteral("[x]>");
    }
    // Keeps a copy of the lines as they are at the moment of the call and leaves them unchanged,
    // so a test can tell whether expansion came before this hook.
    void InternalOnBeforePrint(QStringList &Lines, TDQView *) override { FBeforePrint = Lines; }
    IDQViewPage *DesignerPage() const override { return FPage; }
    IDQViewPage *CurrentPage() const override { return FPage; }
    TDQView *CurrentBand() const override { return FCurrentBand; }
    // FOpen returns to zero only if each BeforeChange is matched by an AfterChange. FUndoSteps
    // counts finished pairs, so a change to several objects can be checked to be one step.
    int FUndoSteps = 0, FOpen = 0;
    void BeforeChange() override { ++FOpen; }
    void AfterChange() override
    {
        --FOpen;
        ++FUndoSteps;
    }
};

class TRVPage : public TFakePage
{
public:
    // 800 less the two margins of 40 leaves 720, the same width as the full-width band in the
    // BandAlignment test.
    TRVPage()
    {
        FScreenWidth = 800;
        FLeftMargin = 40;
        FRightMargin = 40;
    }
};

struct TEventCounter : public TObject
{
    int N = 0;
    void Hit(TObject *) { ++N; }
};

// Background, then frame: what every printable object does around its content.
class TRVProbe : public TDQReportView
{
    DQ_CLASS(TRVProbe, TDQReportView)
public:
    int FDrawn = 0;
    // BeginDraw has to come first: it receives the canvas, which the later calls do not, and it
    // moves the view to its aligned place. The frame comes after the background so that the fill
    // does not cover it, and RestoreCoord ends the pass.
    void Draw(TCanvas *aCanvas) override
    {
        ++FDrawn;
        BeginDraw(aCanvas);
        CalcGaps();
        ShowBackGround();
        ShowFrame();
        RestoreCoord();
    }
};
DQ_IMPLEMENT_CLASS(TRVProbe)

class TRVBand : public TRVProbe
{
public:
    TRVBand() { FIsBand = true; }
};

// A view part with its own value in every field, so a field read into the
// wrong place shows.
TViewBytes Rich()
{
    // Bounds holds left, top, width, height, left gap and top gap. Frames holds the left, top,
    // right and bottom sides. Restrictions 5 sets bits 0 and 2, which the round-trip test finds
    // again as two separate restrictions.
    return TViewBytes{
        .Designing = true,
        .Name = QStringLiteral("Memo1"),
        .Bounds = {2646, 5292, 26458, 13229, 529, 529},
        .NewFlags = 1,
        .Fill = 0x0000FF,
        .BandAlign = 2,
        .Restrictions = 5,
        .Frames = {{true, 0, 0, 265, false}, {true, 1, 0xFF, 529, true}, {false, 0, 0, 265, false},
                   {true, 2, 0, 794, false}},
        .Diagonal = 3,
        .Shadow = {1058, 0x808080},
        .ShadowVisible = true,
        .Text = QStringLiteral("Hello\r\n[Date]\r\n"),
        .TextForm = TViewBytes::Utf8,
        .FormatBytes = QByteArray("\x01\x02\x03", 3),
        .Separator = u',',
        .ObjectID = 7,
        .DisplayFormat = QStringLiteral("#,##0.00"),
        .ShiftWith = QStringLiteral("Memo0"),
        .Events = {QStringLiteral("OnBeforePrint"), QStringLiteral("Memo1OnBeforePrint")},
        .ParentFont = false,
        .Tag = -3,
        .TagStr = QStringLiteral("tag"),
        .FlowTo = QStringLiteral("Memo9"),
        .Style = QStringLiteral("Style1"),
        .Delimiters = QStringLiteral("{;}"),
        .TabOrder = 4,
        .Brush = 6,
        .Cursor = -21,
        .Url = QStringLiteral("http://x"),
        .ClickHandler = QStringLiteral("Click"),
        .UrlHandler = QStringLiteral("ClickUrl"),
    };
}

// Returns the handler name bound to an event. An empty result can mean that the view has no event
// list or that the name is not in it, so tests using isEmpty do not tell these apart.
QString Binding(TDQView &v, const QString &Name)
{
    if (!v.HasEventPropVars())
        return QString();
    const int i = v.GetEventPropVars()->IndexOfName(Name);
    return i < 0 ? QString() : v.GetEventPropVars()->GetValue(i).AsString();
}

TEST(ReportViewStream, CurrentVersionRoundTripsExactBytesInBothForms)
{
    // The two forms carry different fields. The checks before the branch hold for both, and those
    // inside it cover what the form in question stores.
    for (bool designing : {true, false}) {
        TViewBytes part = Rich();
        part.Designing = designing;
        TRVProbe v;
        LoadView(&v, part.Bytes(), designing ? dqsmDesigning : dqsmPrinting);
        EXPECT_EQ(v.Name(), QStringLiteral("Memo1"));
        EXPECT_EQ(v.FmmWidth, 26458);
        EXPECT_EQ(v.FNewFlags, 1u);
        // The stored bit has the opposite sense of the property: 1 in FNewFlags means that the
        // view is not shown at a new column.
        EXPECT_FALSE(v.GetShowAtNewColumn());
        EXPECT_EQ(v.FBandAlign, dqbaRight);
        EXPECT_TRUE(v.FRestrictions.Contains(dqrtDontModify) && v.FRestrictions.Contains(dqrtDontMove));
        EXPECT_EQ(v.FTopFrame->Style(), psDash);
        EXPECT_TRUE(v.FTopFrame->DoubleFrame());
        EXPECT_EQ(v.FLeftRightFrame, 3);
        EXPECT_EQ(v.FShadowStyle->FmmWidth, 1058);
        // The text ends with a line break, which closes the second line and does not start a
        // third, so the count is 2.
        EXPECT_EQ(v.FMemo->Count(), 2);
        EXPECT_EQ(v.FMemo->Strings(1), QStringLiteral("[Date]"));
        EXPECT_EQ(char16_t(v.FormatFlag.FormatdelimiterChar), u',');
        EXPECT_EQ(v.FBrushStyle, bsCross);
        EXPECT_EQ(v.FCursor, -21);
        if (designing) {
            EXPECT_EQ(v.ObjectID, 7);
            EXPECT_EQ(v.FDisplayFormat, QStringLiteral("#,##0.00"));
            EXPECT_EQ(v.FShiftWith, QStringLiteral("Memo0"));
            EXPECT_EQ(Binding(v, QStringLiteral("OnBeforePrint")), QStringLiteral("Memo1OnBeforePrint"));
            EXPECT_EQ(v.FTag, -3);
            EXPECT_EQ(v.FUrl, QStringLiteral("http://x"));
            EXPECT_EQ(v.FFlowTo, QStringLiteral("Memo9"));
            EXPECT_EQ(v.FStyle, QStringLiteral("Style1"));
            EXPECT_EQ(v.FExpressionDelimiters, QStringLiteral("{;}"));
            EXPECT_EQ(v.FTabOrder, 4);
            // Comparing the whole record also covers fields without a check of their own, such as
            // the gaps and the right frame, and proves that the write order matches the read
            // order.
            EXPECT_EQ(SaveView(&v, dqsmDesigning), part.Bytes());
        } else {
            EXPECT_EQ(Binding(v, QStringLiteral("OnPreviewClick")), QStringLiteral("Click"));
            EXPECT_EQ(Binding(v, QStringLiteral("OnPreviewClickUrl")), QStringLiteral("ClickUrl"));
            EXPECT_EQ(v.FUrl, QStringLiteral("http://x"));
            // The writer writes the computed text.
            v.FMemo1->Assign(v.FMemo.get());
            EXPECT_EQ(SaveView(&v, dqsmPrinting), part.Bytes());
        }
    }
}

TEST(ReportViewStream, OlderVersionsReadTheirFields)
{
    // Each version is written with the same values, so a field that its layout lacks must show a
    // default or a converted value. The version limits in the conditions below are the points
    // where the reader has to change its path.
    for (int ver = 0; ver <= 16; ++ver) {
        for (bool designing : {true, false}) {
            SCOPED_TRACE(testing::Message() << "version " << ver << (designing ? " template" : " prepared"));
            TViewBytes part = Rich();
            part.Version = ver;
            part.Designing = designing;
            // This is the flag word that the constructor also sets. Keeping it the same for each
            // version means that the differing GetStretchedMax result below comes from the
            // version, not from the stored flags.
            part.Flags = 0x18000000;
            TRVProbe v;
            // 99 is neither the constructor's -1 nor the stored 4. It therefore shows that a
            // reader of a version below 9 leaves the field untouched instead of resetting it.
            v.FTabOrder = 99;
            LoadView(&v, part.Bytes(), designing ? dqsmDesigning : dqsmPrinting);
            EXPECT_EQ(v.FmmTop, 5292);
            EXPECT_EQ(v.FNewFlags, ver >= 9 ? 1u : 0u);
            EXPECT_EQ(v.FShadowStyle->FVisible, ver >= 10);
            EXPECT_EQ(v.GetStretchedMax(), ver <= 3);
            EXPECT_EQ(v.FMemo->Strings(0), QStringLiteral("Hello"));
            EXPECT_TRUE(v.FTopFrame->DoubleFrame());
            // Version 0 writes a double line as style 7 in place of its own style, so the dash of
            // the top side is lost and it reads back as a solid double line. The single bottom
            // side keeps its dots.
            EXPECT_EQ(v.FTopFrame->Style(), ver >= 1 ? psDash : psSolid);
            EXPECT_EQ(v.FBottomFrame->Style(), psDot);
            EXPECT_EQ(v.FBrushStyle, ver >= 5 ? bsCross : bsSolid);
            if (designing) {
                EXPECT_EQ(Binding(v, QStringLiteral("OnBeforePrint")).isEmpty(), ver < 2);
                EXPECT_EQ(v.FTabOrder, ver >= 9 ? 4 : 99);
                EXPECT_EQ(v.FExpressionDelimiters, ver >= 6 ? QStringLiteral("{;}") : QStringLiteral("[;]"));
                EXPECT_EQ(char16_t(v.FormatFlag.FormatdelimiterChar), u',');
            } else {
                EXPECT_EQ(v.FUrl, ver >= 7 ? QStringLiteral("http://x") : QString());
                EXPECT_EQ(Binding(v, QStringLiteral("OnPreviewClickUrl")).isEmpty(), ver < 8);
                // No format record before 12: the constructor's separator stays.
                EXPECT_EQ(v.FormatFlag.FormatIndex1, ver >= 12 ? 1 : 0);
            }
        }
    }
}

// Style 3 must stay an ordinary single line, while 7 must turn into solid plus the double flag.
// Treating 7 as a plain style would put it outside the enumeration.
TEST(ReportViewStream, VersionZeroFrameStyles)
{
    TViewBytes part = Rich();
    part.Version = 0;
    part.Frames[0] = {true, 3, 0, 265, false};
    part.Frames[1] = {true, 0, 0, 265, true}; // written as style 7
    TRVProbe v;
    LoadView(&v, part.Bytes(), dqsmDesigning);
    EXPECT_EQ(v.FLeftFrame->Style(), psDashDot);
    EXPECT_FALSE(v.FLeftFrame->DoubleFrame());
    EXPECT_EQ(v.FTopFrame->Style(), psSolid);
    EXPECT_TRUE(v.FTopFrame->DoubleFrame());
}

TEST(ReportViewStream, DamagedStreamsRaiseClearErrors)
{
    const QByteArray good = Rich().Bytes();
    // With the name "Memo1" the name ends at byte 16 and the fixed part at byte 110. The cuts
    // therefore fall before the name, inside it, inside the fixed part, and one byte short of the
    // end, where the last field must still raise.
    for (int cut : {1, 10, 40, int(good.size()) - 1}) {
        TRVProbe v;
        TMemoryStream s;
        LoadBytes(s, good.left(cut));
        EXPECT_THROW(v.LoadFromStream(&s), EReadError) << cut;
    }
    // Values outside their enumeration are refused with their name.
    struct Bad
    {
        void (*Spoil)(TViewBytes &);
        const char *Named;
    };
    // Each value lies past the end of its enumeration. Frame style 7 is refused here because the
    // record has the current version; in version 0 the same number stands for a double line.
    const Bad bads[] = {
        {[](TViewBytes &p) { p.BandAlign = 9; }, "band alignment"},
        {[](TViewBytes &p) { p.Frames[2].Style = 7; }, "frame line style"},
        {[](TViewBytes &p) { p.Brush = 8; }, "brush style"},
    };
    for (const Bad &b : bads) {
        TViewBytes bad = Rich();
        b.Spoil(bad);
        TRVProbe v;
        TMemoryStream s;
        LoadBytes(s, bad.Bytes());
        // A plain try block is used because the message has to be inspected as well as the
        // exception type. Reaching the line after the load means that the value was accepted.
        try {
            v.LoadFromStream(&s);
            ADD_FAILURE() << "no error for " << b.Named;
        } catch (const EReadError &e) {
            EXPECT_TRUE(e.Message().contains(QLatin1String(b.Named))) << e.Message().toStdString();
        }
    }
}

namespace {

// The fields a read left (or its error) and where it stopped.
QString RVReadOutcome(TStream &S, TDQStreamMode Mode)
{
    TRVProbe v;
    v.StreamMode = Mode;
    QStringList fields;
    // If the load throws, DumpFields is skipped, so a failed read is compared by its message and
    // final position and not by the fields it had half filled.
    try {
        v.LoadFromStream(&S);
        v.DumpFields(fields);
    } catch (const EReadError &e) {
        fields << e.Message();
    }
    fields << QStringLiteral("at %1").arg(S.Position());
    return fields.join(u'\n');
}

} // namespace

// A page's bytes are read with the fixed-width part of a record taken in
// one look; every value there, at its limits and past them, and every cut
// inside it, reads as the atom-by-atom way reads it from another stream.
TEST(ReportViewStream, FixedPartReadsAsFromAnyStream)
{
    using Spoil = void (*)(TViewBytes &);
    // Each case changes one aspect of the rich record. The values come in pairs around a limit
    // where possible: band alignment 5 is the last one allowed and 6 is past it, and a frame style
    // may be 6 but not 7.
    const struct
    {
        const char *Name;
        Spoil Change;
    } cases[] = {
        {"as written", [](TViewBytes &) {}},
        {"left at the limit", [](TViewBytes &p) { p.Bounds[0] = -DQMaxStoredLength; }},
        {"left past it", [](TViewBytes &p) { p.Bounds[0] = -DQMaxStoredLength - 1; }},
        {"top past it", [](TViewBytes &p) { p.Bounds[1] = DQMaxStoredLength + 1; }},
        {"width past it", [](TViewBytes &p) { p.Bounds[2] = DQMaxStoredLength + 1; }},
        {"height at the limit", [](TViewBytes &p) { p.Bounds[3] = DQMaxStoredLength; }},
        {"height past it", [](TViewBytes &p) { p.Bounds[3] = -DQMaxStoredLength - 7; }},
        {"left gap past it", [](TViewBytes &p) { p.Bounds[4] = INT32_MIN; }},
        {"top gap past it", [](TViewBytes &p) { p.Bounds[5] = INT32_MAX; }},
        {"every flag", [](TViewBytes &p) { p.Flags = p.NewFlags = 0xFFFFFFFFu; }},
        {"last band alignment", [](TViewBytes &p) { p.BandAlign = 5; }},
        {"band alignment past it", [](TViewBytes &p) { p.BandAlign = 6; }},
        {"every restriction bit", [](TViewBytes &p) { p.Restrictions = 0xFF; }},
        {"last frame style", [](TViewBytes &p) { p.Frames[3].Style = 6; }},
        {"first frame style past it", [](TViewBytes &p) { p.Frames[0].Style = 7; }},
        {"last frame style past it", [](TViewBytes &p) { p.Frames[3].Style = 200; }},
        {"frame width past it", [](TViewBytes &p) { p.Frames[1].Width = DQMaxStoredLength + 1; }},
        {"frame booleans not 0 or 1", [](TViewBytes &p) {
             p.Frames[2].Visible = true;
             p.Frames[2].Double = true;
         }},
        {"negative diagonal", [](TViewBytes &p) { p.Diagonal = 0xFFFF; }},
        {"shadow width past it", [](TViewBytes &p) { p.Shadow[0] = DQMaxStoredLength + 1; }},
        {"version 10", [](TViewBytes &p) { p.Version = 10; }},
        {"version 9, no shadow", [](TViewBytes &p) { p.Version = 9; }},
    };
    // Both modes are needed because the same record is followed by different fields in each, and
    // the reader must continue at the right byte after the fixed part.
    for (TDQStreamMode mode : {dqsmPrinting, dqsmDesigning}) {
        for (const auto &c : cases) {
            TViewBytes record = Rich();
            record.Designing = mode == dqsmDesigning;
            c.Change(record);
            const QByteArray bytes = record.Bytes();
            // Whole, and cut at each byte of the name and the fixed part.
            const int fixedEnd = 2 + 4 + 2 * int(record.Name.size()) + 94;
            // Cut 0 stands for the uncut record, not for an empty stream. The last cut, 111, keeps
            // one byte beyond the fixed part, so the switch back to reading single values is
            // tested too.
            for (int cut = 0; cut <= fixedEnd + 1; ++cut) {
                const QByteArray part = cut == 0 ? bytes : bytes.left(cut);
                SCOPED_TRACE(testing::Message() << c.Name << (mode == dqsmDesigning ? " template" : " page")
                                                << " cut " << cut);
                // Both streams hold the same bytes, so a difference in outcome can come only from
                // the way the stream is read. Each read uses a new view, which keeps fields from
                // an earlier read out of the dump.
                TMemoryStream memory;
                LoadBytes(memory, part);
                TPlainBytesStream plain(part);
                // The assertion leaves the test at the first mismatch, since a single fault would
                // otherwise repeat for many cuts. The trace above names the case, the form and the
                // cut.
                ASSERT_EQ(RVReadOutcome(memory, mode).toStdString(), RVReadOutcome(plain, mode).toStdString());
            }
        }
    }
}

TEST(ReportViewStream, DumpListsTheViewPart)
{
    TViewBytes part = Rich();
    for (bool designing : {true, false}) {
        part.Designing = designing;
        TRVProbe v;
        LoadView(&v, part.Bytes(), designing ? dqsmDesigning : dqsmPrinting);
        QStringList lines;
        v.DumpFields(lines);
        // QStringList::value gives an empty string when the index is missing, so an empty dump
        // fails this check instead of stopping the program.
        EXPECT_EQ(lines.value(0), QStringLiteral("Name=Memo1"));
        for (const char *want : {"mmWidth=26458", "BandAlign=2", "TopFrame.DoubleFrame=1", "LeftRightFrame=3",
                                 "Memo=Hello", "Memo=[Date]", "BrushStyle=6", "Cursor=-21"})
            EXPECT_TRUE(lines.contains(QLatin1String(want))) << want;
        // The same record yields a tab order only in template form and a preview click handler
        // only in prepared form. These two lines check presence and absence together.
        EXPECT_EQ(lines.contains(QStringLiteral("TabOrder=4")), designing);
        EXPECT_EQ(lines.contains(QStringLiteral("OnPreviewClick=Click")), !designing);
    }
}

TEST(ReportViewModel, ConstructorDefaultsAndFlagWords)
{
    TRVProbe v;
    EXPECT_EQ(v.FFlags, 0x18000000u);
    EXPECT_EQ(v.FmmGapLeft, 529);
    EXPECT_EQ(v.FmmGapTop, 529);
    EXPECT_EQ(v.FFillColor, clNone);
    EXPECT_EQ(v.FTabOrder, -1);
    EXPECT_EQ(v.FExpressionDelimiters, QStringLiteral("[;]"));
    EXPECT_TRUE(v.GetShowAtNewColumn());

    struct Flag
    {
        void (TDQReportView::*Set)(bool);
        bool (TDQReportView::*Get)() const;
        uint32_t Mask;
    };
    // None of the masks overlaps the default word 0x18000000, so setting a flag must add one bit.
    // ParentHeight, for example, gives 0x38000000, and clearing it must give the default back.
    const Flag flags[] = {
        {&TDQReportView::SetParentWidth, &TDQReportView::GetParentWidth, 0x00080000},
        {&TDQReportView::SetReprintOnOverFlow, &TDQReportView::GetReprintOnOverFlow, 0x00200000},
        {&TDQReportView::SetTextOnly, &TDQReportView::GetTextOnly, 0x00400000},
        {&TDQReportView::SetParentHeight, &TDQReportView::GetParentHeight, 0x20000000},
        {&TDQReportView::SetStretched, &TDQReportView::GetStretched, 0x80000000},
        {&TDQReportView::SetTransparent, &TDQReportView::GetTransparent, 0x00100000},
        {&TDQReportView::SetHideZeros, &TDQReportView::GetHideZeros, 0x00000020},
    };
    for (const Flag &f : flags) {
        // The word is reset for each flag, so one that fails to clear does not spoil the checks of
        // the next.
        v.FFlags = 0x18000000;
        (v.*f.Set)(true);
        EXPECT_EQ(v.FFlags, 0x18000000u | f.Mask);
        EXPECT_TRUE((v.*f.Get)());
        (v.*f.Set)(false);
        EXPECT_EQ(v.FFlags, 0x18000000u);
    }
    // Hiding sets the bit and showing clears it. A word of 0, which records before version 9 leave
    // behind, therefore means shown.
    v.SetShowAtNewColumn(false);
    EXPECT_EQ(v.FNewFlags, 1u);
    v.SetShowAtNewColumn(true);
    EXPECT_EQ(v.FNewFlags, 0u);
}

TEST(ReportViewModel, ShiftAndStretchLinksExcludeEachOther)
{
    TRVProbe v;
    v.SetStretchWith(QStringLiteral("Memo2"));
    // Setting an empty link must not clear the opposite one; only a real name does that. Without
    // this distinction, resetting one property would erase the other.
    v.SetShiftWith(QString());
    EXPECT_EQ(v.StretchWith(), QStringLiteral("Memo2"));
    v.SetShiftWith(QStringLiteral("Memo3"));
    EXPECT_EQ(v.StretchWith(), QString());
    EXPECT_EQ(v.ShiftWith(), QStringLiteral("Memo3"));
    v.SetStretchWith(QStringLiteral("Memo4"));
    EXPECT_EQ(v.ShiftWith(), QString());
}

TEST(ReportViewModel, AssignCopiesThroughTheTemplateStream)
{
    TViewBytes part = Rich();
    TRVProbe src;
    LoadView(&src, part.Bytes(), dqsmDesigning);
    // The source is put in the other mode on purpose. Assign has to copy in template form whatever
    // mode it finds, and put that mode back afterwards.
    src.StreamMode = dqsmPrinting;
    TRVProbe dst;
    dst.Assign(&src);
    EXPECT_EQ(dst.Name(), QStringLiteral("Memo1"));
    EXPECT_EQ(dst.FTag, -3);
    EXPECT_EQ(src.StreamMode, dqsmPrinting);
    EXPECT_EQ(SaveView(&dst, dqsmDesigning), part.Bytes());
}

// ---------------------------------------------------------------------------

TEST(ReportViewOutput, ExpandVariablesReplacesOnlyBracketedParts)
{
    TRVReport report;
    TRVProbe v;
    v.SetParentReport(&report);
    struct Case
    {
        QString In, Out;
    };
    // The text between the outer brackets is passed on whole, so "[[y]]" hands over "[y]" and
    // gives "<[Y][x]>". A closing bracket inside single quotes does not end the expression, as in
    // "[f('x]')]".
    const Case cases[] = {
        {QStringLiteral("a[b]c"), QStringLiteral("a<B[x]>c")},
        {QStringLiteral("[a][b]"), QStringLiteral("<A[x]><B[x]>")},
        {QStringLiteral("[f('x]')]!"), QStringLiteral("<F('X]')[x]>!")},
        {QStringLiteral("x[[y]]"), QStringLiteral("x<[Y][x]>")},
        // An unmatched bracket keeps the rest of the line as written.
        {QStringLiteral("a[b] c[d"), QStringLiteral("a<B[x]> c[d")},
        {QStringLiteral("end["), QStringLiteral("end[")},
    };
    for (const Case &c : cases) {
        // ExpandVariables changes its argument in place, so it works on a copy and the original
        // stays available for the failure message.
        QString t = c.In;
        v.ExpandVariables(t);
        EXPECT_EQ(t, c.Out) << c.In.toStdString();
    }
}

TEST(ReportViewOutput, PlaceOnEndPageWritesTheComputedText)
{
    TRVReport report;
    report.FDocMode = dqdmPrinting;
    TRVProbe v;
    v.SetParentReport(&report);
    v.SetName(QStringLiteral("Memo1"));
    v.FMemo->SetText(QStringLiteral("a[b]\r\n\r\n[c]"));
    v.FUrl = QStringLiteral("u");
    TEventCounter counter;
    v.FOnBeforePrint = MakeMethod<&TEventCounter::Hit>(&counter);
    int &events = counter.N;
    TMemoryStream s;
    v.StreamMode = dqsmPrinting;
    v.PlaceOnEndPage(&s);
    EXPECT_EQ(events, 1);
    // The hook sees the expanded lines, not the templates, and the empty line in the middle is
    // kept as a line of its own.
    EXPECT_EQ(report.FBeforePrint, (QStringList{QStringLiteral("a<B[x]>"), QString(), QStringLiteral("<C[x]>")}));
    EXPECT_EQ(v.FUrl, QStringLiteral("u")); // put back after writing

    // A record starts with the byte 100 and the class name. Both must be read before
    // LoadFromStream, which expects to start at the view's own data.
    s.SetPosition(0);
    EXPECT_EQ(DQReadByte(&s), 100);
    EXPECT_EQ(DQReadString(&s), QStringLiteral("TRVProbe"));
    TRVProbe back;
    back.StreamMode = dqsmPrinting;
    back.LoadFromStream(&s);
    EXPECT_EQ(back.FMemo->Text(), QStringLiteral("a<B[x]>\r\n\r\n<C[x]>\r\n"));
    // The link is "val(u)" and not "val(opz(u))" because Prepare was not called: writing computes
    // the link but does not convert it first.
    EXPECT_EQ(back.FUrl, QStringLiteral("val(u)"));

    // Text only: written unchanged. Invisible: events run, nothing written.
    v.SetTextOnly(true);
    v.FVisible = false;
    TMemoryStream s2;
    v.PlaceOnEndPage(&s2);
    // The count rises from 1 to 2, so the event runs once per call even when the view is invisible
    // and the stream stays empty.
    EXPECT_EQ(events, 2);
    EXPECT_EQ(report.FBeforePrint.value(0), QStringLiteral("a[b]"));
    EXPECT_EQ(s2.Size(), 0);
}

TEST(ReportViewOutput, PrepareConvertsLinkAndTag)
{
    TRVReport report;
    TRVProbe v;
    v.SetParentReport(&report);
    v.FUrl = QStringLiteral("#target");
    v.FTagStr = QStringLiteral("1+1");
    v.Prepare();
    // The leading "#" marks the kind of link and is kept outside the conversion; only the rest
    // goes through Str2OPZ. The tag has no such mark and is converted whole.
    EXPECT_EQ(v.FUrl, QStringLiteral("#opz(target)"));
    EXPECT_EQ(v.FTagStr, QStringLiteral("opz(1+1)"));
    // Works on the result of Prepare, hence the nested marks. Prepare has to run first for the
    // value to be computed from the converted form.
    v.ExpandUrl();
    EXPECT_EQ(v.FUrl, QStringLiteral("#val(opz(target))"));

    // Set while previewing, a link is converted at once; otherwise kept.
    v.SetUrl(QStringLiteral("@page"));
    EXPECT_EQ(v.Url(), QStringLiteral("@page"));
    // The same assignment gives a different result once the report previews, so the document mode
    // is read when the link is set.
    report.FDocMode = dqdmPreviewing;
    v.SetUrl(QStringLiteral("@page"));
    EXPECT_EQ(v.Url(), QStringLiteral("@opz(page)"));
}

// ---------------------------------------------------------------------------

QList<QList<TPoint>> Lines(const TRecordingCanvas &c)
{
    QList<QList<TPoint>> r;
    // Keeps the drawing order, so a comparison with an expected list also fixes the order in which
    // lines are drawn. Rectangles are left out and have to be counted separately.
    for (const TRecordedOp &op : c.Ops())
        if (op.Op == TRecordedOp::Line)
            r << op.Points;
    return r;
}

int Count(const TRecordingCanvas &c, TRecordedOp::Kind k)
{
    int n = 0;
    for (const TRecordedOp &op : c.Ops())
        n += op.Op == k;
    return n;
}

// The view spans x 10 to 110 and y 20 to 70, the numbers used in the expected points. Previewing
// mode keeps the designer's corner marks out of the recording. Report is declared before View, so
// the view, which refers to it, is destroyed first.
struct FramedFixture
{
    TRVReport Report;
    TRVProbe View;
    FramedFixture()
    {
        Report.FDocMode = dqdmPreviewing;
        View.SetParentReport(&Report);
        View.SetspBounds(10, 20, 100, 50);
        View.SetFrameVisible(true);
    }
};

TEST(ReportViewDraw, EqualSidesDrawOneRectangleDecidedByTheLeftSide)
{
    FramedFixture f;
    f.View.FTopFrame->SetDoubleFrame(true); // not compared; the left side decides
    TRecordingCanvas c;
    f.View.Draw(&c);
    EXPECT_EQ(Count(c, TRecordedOp::Rectangle), 1);
    EXPECT_TRUE(Lines(c).isEmpty());
    // The right and bottom edges of a rectangle are exclusive: 10 + 100 + 1 = 111 and 20 + 50 + 1
    // = 71. The separate lines further down end at 110 and 70 instead.
    EXPECT_EQ(c.Ops().last().Rect, (TRect{10, 20, 111, 71}));
    EXPECT_EQ(c.Ops().last().Brush.Style, bsClear);

    // A differing colour draws the sides one by one; the top side double.
    f.View.FTopFrame->SetColor(clRed);
    c.ClearOps();
    f.View.Draw(&c);
    EXPECT_EQ(Count(c, TRecordedOp::Rectangle), 0);
    // The order is left, top, right, bottom. The double top side adds its second line at y 22,
    // which is 20 plus twice the frame width of 1, directly after the first.
    const QList<QList<TPoint>> expected = {
        {TPoint{10, 20}, TPoint{10, 70}},  {TPoint{10, 20}, TPoint{110, 20}}, {TPoint{10, 22}, TPoint{110, 22}},
        {TPoint{110, 20}, TPoint{110, 70}}, {TPoint{10, 70}, TPoint{110, 70}},
    };
    EXPECT_EQ(Lines(c), expected);

    // A double left side doubles the rectangle, inset by Round(2 x width).
    f.View.FTopFrame->SetColor(clBlack);
    f.View.FLeftFrame->SetDoubleFrame(true);
    c.ClearOps();
    f.View.Draw(&c);
    ASSERT_EQ(Count(c, TRecordedOp::Rectangle), 2);
    // Each edge moves inward by 2: 10 to 12, 20 to 22, 111 to 109 and 71 to 69.
    EXPECT_EQ(c.Ops().last().Rect, (TRect{12, 22, 109, 69}));
}

TEST(ReportViewDraw, DiagonalPatterns)
{
    // The middles are halfway between the corners: x (10 + 110) / 2 = 60 and y (20 + 70) / 2 = 45.
    // The index in the list below is the pattern number, and patterns 0 and 7 draw no line.
    const TPoint tl{10, 20}, br{110, 70}, bl{10, 70}, tr{110, 20}, mb{60, 70}, mr{110, 45}, ml{10, 45};
    const QList<QList<QList<TPoint>>> expected = {
        {},
        {{tl, br}},
        {{tl, mb}, {tl, mr}},
        {{tl, br}, {tl, mb}, {tl, mr}},
        {{bl, tr}},
        {{ml, tr}, {mb, tr}},
        {{bl, tr}, {ml, tr}, {mb, tr}},
        {},
    };
    for (int p = 0; p < expected.size(); ++p) {
        FramedFixture f;
        // The diagonals do not depend on the frame: they must appear even though the sides are
        // hidden.
        f.View.SetFrameVisible(false);
        f.View.FLeftRightFrame = static_cast<int16_t>(p);
        TRecordingCanvas c;
        f.View.Draw(&c);
        EXPECT_EQ(Lines(c), expected[p]) << "pattern " << p;
    }
}

TEST(ReportViewDraw, FrameShownOnlyWhenPrintable)
{
    FramedFixture f;
    f.View.SetPrintFrame(false);
    TRecordingCanvas c;
    f.View.Draw(&c);
    EXPECT_EQ(c.Ops().size(), 0);
    // PrintFrame is still off here. Turning on the report's FBackground is enough to bring the
    // rectangle back.
    f.Report.FBackground = true;
    f.View.Draw(&c);
    EXPECT_EQ(Count(c, TRecordedOp::Rectangle), 1);
}

TEST(ReportViewDraw, CornerMarksInTheDesigner)
{
    TRVReport report;
    report.FDocMode = dqdmDesigning;
    TRVPage page;
    // Has to be set before the view joins the page, because the view finds its report through the
    // page.
    page.FReport = &report;
    TRVProbe v;
    v.NeedCreateName = false;
    v.SetParentPage(&page);
    EXPECT_EQ(v.ParentReport(), &report);
    v.SetspBounds(10, 20, 100, 50);
    TRecordingCanvas c;
    v.Draw(&c);
    // Each corner has two strokes: one starts 3 away and ends at the corner, the other starts at
    // the corner and ends 4 away. For the top left corner these are y 23 to 20 and x 10 to 14.
    const QList<QList<TPoint>> expected = {
        {{10, 23}, {10, 20}}, {{10, 20}, {14, 20}}, {{10, 67}, {10, 70}},  {{10, 70}, {14, 70}},
        {{107, 20}, {110, 20}}, {{110, 20}, {110, 24}}, {{107, 70}, {110, 70}}, {{110, 70}, {110, 66}},
    };
    EXPECT_EQ(Lines(c), expected);
    v.DrawFocusedFrame = false;
    c.ClearOps();
    v.Draw(&c);
    EXPECT_TRUE(Lines(c).isEmpty());
    // Leaving the page must also take the view off the page's list, or the list would keep a
    // pointer to a view that is about to be destroyed.
    v.SetParentPage(nullptr);
    EXPECT_TRUE(page.FViews.isEmpty());
}

TEST(ReportViewModel, SetPropertyValueChangesTheSelectedObjects)
{
    TRVReport report;
    TRVPage page;
    report.FPage = &page;
    TRVProbe a, b, c;
    for (TRVProbe *v : {&a, &b, &c}) {
        v->SetParentReport(&report);
        page.FViews << v;
    }
    // The call below is made on one view but must reach each selected one. The view b is on the
    // page without being selected, so it shows that membership of the page is not enough.
    report.FDesignerSelection = {&a, &c};
    a.SetPropertyValue(QStringLiteral("Visible"), Variant(false));
    EXPECT_FALSE(a.FVisible);
    EXPECT_TRUE(b.FVisible);
    EXPECT_FALSE(c.FVisible);
    EXPECT_EQ(report.FUndoSteps, 1);
    EXPECT_EQ(report.FOpen, 0);
}

TEST(ReportViewDraw, BandAlignment)
{
    TRVReport report;
    report.FDocMode = dqdmPreviewing;
    TRVPage page;
    TRVBand band;
    band.SetspBounds(0, 100, 720, 40);
    report.FPage = &page;
    report.FCurrentBand = &band;
    struct Case
    {
        TDQBandAlign Align;
        bool Cross;
        int Left, Top;
    };
    // On the normal band, right gives 720 - 100 = 620, centre (720 - 100) / 2 = 310, and bottom
    // 100 + 40 - 10 = 130. The cross band starts at 100 and is 250 wide, so right gives 100 + 250
    // - 100 = 250 and centre 100 + 75 = 175. Bottom does not move a view there.
    const Case cases[] = {
        {dqbaRight, false, 620, 5},   {dqbaCenter, false, 310, 5}, {dqbaLeft, false, 0, 5},
        {dqbaBottom, false, 50, 130}, {dqbaTop, false, 50, 100},   {dqbaRight, true, 250, 5},
        {dqbaCenter, true, 175, 5},   {dqbaBottom, true, 50, 5},
    };
    for (const Case &c : cases) {
        band.FIsCrossBand = c.Cross;
        band.SetspBounds(c.Cross ? 100 : 0, 100, c.Cross ? 250 : 720, 40);
        TRVProbe v;
        v.SetParentReport(&report);
        v.SetspBounds(50, 5, 100, 10);
        v.FBandAlign = c.Align;
        TRecordingCanvas canvas;
        // Called without RestoreCoord, so the moved coordinates can still be read. GetspLeft takes
        // an index: 0 is left, 1 is top and 2 is width.
        v.BeginDraw(&canvas);
        EXPECT_EQ(v.GetspLeft(0), c.Left) << int(c.Align) << c.Cross;
        EXPECT_EQ(v.GetspLeft(1), c.Top) << int(c.Align) << c.Cross;
    }

    // ParentWidth widens only while designing.
    band.FIsCrossBand = false;
    TRVProbe v;
    v.SetParentReport(&report);
    v.SetspBounds(50, 5, 100, 10);
    v.SetParentWidth(true);
    TRecordingCanvas canvas;
    v.BeginDraw(&canvas);
    EXPECT_EQ(v.GetspLeft(2), 100);
    report.FDocMode = dqdmDesigning;
    // The band now covers y 0 to 40 and is put on the page's list, so the view at 5 to 15 lies
    // inside it.
    band.SetspBounds(0, 0, 720, 40);
    page.FViews << &band;
    // The bounds are set again because the BeginDraw above was not followed by RestoreCoord, and
    // the second pass must start from the same place.
    v.SetspBounds(50, 5, 100, 10);
    v.BeginDraw(&canvas);
    EXPECT_EQ(v.GetspLeft(0), 0);
    EXPECT_EQ(v.GetspLeft(2), 720);
}

TEST(ReportViewDraw, ClipRegionAndFontScaling)
{
    TRVReport report;
    TRVProbe v;
    v.SetParentReport(&report);
    v.SetspBounds(10, 10, 40, 20);
    // The region reaches one past the far edges: 10 + 40 + 1 = 51 and 10 + 20 + 1 = 31.
    EXPECT_EQ(v.GetClipRgn(dqrtNormal).BoundingRect(), (TRect{10, 10, 51, 31}));
    v.SetFrameVisible(true);
    v.FLeftFrame->SetspWidth(4);
    v.FRightFrame->SetspWidth(5);
    // Half of a frame's width, rounded down, lies outside the bounds: 4 moves the left edge by 2
    // to 8, and 5 moves the right edge by 2 to 53. The extended region below adds 10 on each side,
    // giving -2, 0, 63 and 41.
    EXPECT_EQ(v.GetClipRgn(dqrtNormal).BoundingRect(), (TRect{8, 10, 53, 31}));
    EXPECT_EQ(v.GetClipRgn(dqrtExtended).BoundingRect(), (TRect{-2, 0, 63, 41}));

    TRecordingCanvas c;
    c.Font()->SetSize(9);
    v.SetFactorFont(&c);
    // 9 points at 96 dots per inch are 12 pixels. The minus sign marks a character height, as in
    // Windows fonts.
    EXPECT_EQ(c.Font()->Height(), -12);
    v.FactorY = 1.5;
    c.Font()->SetSize(10);
    v.SetFactorFont(&c);
    // Scaling must start from the unrounded 13.33. The rounded height of 13 times 1.5 would be cut
    // to 19.
    EXPECT_EQ(c.Font()->Height(), -20); // Trunc(13.33 x 1.5)
}

// Real pixels: a red fill inside a 2-pixel blue frame, with diagonal 1.
TEST(ReportViewDraw, RendersOnAnImage)
{
    FramedFixture f;
    f.View.FFillColor = clRed;
    f.View.FLeftRightFrame = 1;
    for (TDQFrameLine *l : {f.View.FLeftFrame.get(), f.View.FTopFrame.get(), f.View.FRightFrame.get(),
                            f.View.FBottomFrame.get()}) {
        l->SetColor(clBlue);
        l->SetspWidth(2);
    }
    QImage img(140, 100, QImage::Format_RGB32);
    img.fill(Qt::white);
    {
        // The inner scope destroys the canvas, and with it its hold on the image, before the
        // pixels are read.
        TQtCanvas canvas(&img);
        f.View.Draw(&canvas);
    }
    // QImage returns alpha, red, green and blue from the highest byte down. The mask drops alpha,
    // so blue reads as 0x0000FF and red as 0xFF0000.
    EXPECT_EQ(img.pixel(60, 20) & 0xFFFFFF, 0x0000FFu);  // top side
    EXPECT_EQ(img.pixel(10, 45) & 0xFFFFFF, 0x0000FFu);  // left side
    EXPECT_EQ(img.pixel(110, 45) & 0xFFFFFF, 0x0000FFu); // right side
    EXPECT_EQ(img.pixel(80, 35) & 0xFFFFFF, 0xFF0000u);  // fill
    // The diagonal runs from (10, 20) to (110, 70) and passes its midpoint at (60, 45). The fill
    // is sampled at (80, 35) because the diagonal is at y 55 there.
    EXPECT_EQ(img.pixel(60, 45) & 0xFFFFFF, 0x000000u);  // the diagonal through the middle
    EXPECT_EQ(img.pixel(5, 5) & 0xFFFFFF, 0xFFFFFFu);    // outside

    // The export picture without its frame; the frame stays visible after.
    std::unique_ptr<TBitmap> pic = f.View.GetExportPicture(false);
    // The picture includes both end pixels, so a view of 100 by 50 gives 101 by 51. Its pixels
    // count from the view's corner, so (50, 0) lies on the top side.
    EXPECT_EQ(pic->Width(), 101);
    EXPECT_EQ(pic->Height(), 51);
    const QImage p = pic->ToImage();
    EXPECT_EQ(p.pixel(50, 0) & 0xFFFFFF, 0xFF0000u);
    // The export hides the frame and moves the view for a while. Both must be undone, or the next
    // drawing would lose its frame or appear in the wrong place.
    EXPECT_TRUE(f.View.FTopFrame->Visible());
    EXPECT_EQ(f.View.GetspLeft(0), 10);
    std::unique_ptr<TBitmap> framed = f.View.GetExportPicture(true);
    EXPECT_EQ(framed->ToImage().pixel(50, 0) & 0xFFFFFF, 0x0000FFu);
}

} // namespace

namespace {

// The library's own printable classes come from the factory without any
// registration by the caller.
TEST(ReportViewFactory, OwnClassesAreCreatedByCode)
{
    for (uint8_t code : {uint8_t(1), uint8_t(2), uint8_t(3), uint8_t(6), uint8_t(7)}) {
        // The pointer owns the new object until the end of the loop pass, while the cast below
        // only borrows it.
        std::unique_ptr<TDQCustomView> made = DQCreateObject(code, QString());
        auto *view = dynamic_cast<TDQReportView *>(made.get());
        // Stops the test on a null result, since the next line reads through the pointer.
        ASSERT_NE(view, nullptr) << int(code);
        EXPECT_EQ(view->Typ, code);
    }
}

} // namespace
