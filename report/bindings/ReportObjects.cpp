// Unit "DQ_Class" (with "DQ_Common" and "DQ_DataSet"): the report's own
// classes as script class names, the members scripts need beyond the
// published properties, the library's enumerations as constants, three
// functions and the page and band event types.
#include <QDesktopServices>
#include <QGuiApplication>
#include <QFileInfo>
#include <QUrl>
#include <cmath>
#include <utility>

#include "platform/core/GuiOnDemand.h"
#include "platform/core/ScopeGuard.h"
#include "platform/core/SysUtils.h"
#include "report/bindings/Units.h"
#include "report/engine/Bands.h"
#include "report/engine/CalcMemoView.h"
#include "report/engine/DQReport.h"
#include "report/engine/Dictionary.h"
#include "report/engine/EngineUi.h"
#include "report/engine/FieldLookup.h"
#include "report/engine/Pages.h"
#include "report/engine/ReportUnit.h"
#include "report/model/Dataset.h"
#include "report/model/DialogControls.h"
#include "report/model/LineShape.h"
#include "report/model/MemoView.h"
#include "report/model/ObjectFactory.h"
#include "report/model/OutlineSubReport.h"
#include "report/model/PictureDraw.h"
#include "report/model/PictureView.h"
#include "report/model/Styles.h"

// Orientation: portrait or landscape, nothing else.
template <>
struct DQBind::TEnumRange<TDQPrinterOrientation>
{
    // Both bounds are inclusive and match the constants dqpoPortrait = 0 and dqpoLandscape = 1
    // registered further down. A change to one has to be carried over to the other.
    static constexpr int64_t Low = 0;
    static constexpr int64_t High = 1;
};

namespace DQBind {

namespace {

// --- views ---------------------------------------------------------------
template <int Index>
int32_t TDQView_Read_spLeft(TDQView *View)
{
    // Index is a template argument, so each coordinate gets a function of its own whose address
    // can be registered as a plain property reader. The registration below uses 0 for left, 1 for
    // top, 2 for width and 3 for height.
    return View->GetspLeft(Index);
}
template <int Index>
void TDQView_Write_spLeft(TDQView *View, int32_t Value)
{
    // The writer for a coordinate has to be instantiated with the same Index as its reader. With
    // different numbers a script would set one edge and read back another.
    View->SetspLeft(Index, Value);
}

void TDQCalcMemoView_Reset(TDQCalcMemoView *View) { View->Reset(); }

// A missing file or an empty name leaves an empty bitmap.
void TDQPictureView_LoadFromFile(TDQPictureView *View, const QString &FileName)
{
    // Both failing cases go to the else branch, which puts a fresh bitmap in place. Without it the
    // view would go on showing the picture it held before the call.
    if (!FileName.isEmpty() && QFileInfo::exists(FileName))
        View->Picture()->LoadFromFile(FileName);
    else
        View->Picture()->SetGraphic(std::make_unique<TBitmap>());
}

void TDQPictureView_Assign(TDQPictureView *View, TPersistent *Source) { View->Picture()->Assign(Source); }

// Loads the picture from the blob field Name names, leaving the view's own
// data binding as it was.
void TDQPictureView_AssignBlobFieldName(TDQPictureView *View, const QString &Name)
{
    // The cast also yields null when the view has no parent report. In that case, and when the
    // parent is of another class, the call ends without touching the picture.
    auto *report = dynamic_cast<TDQReport *>(View->ParentReport());
    if (!report)
        return;
    // These start out null and empty so that a lookup that finds nothing can be told from one that
    // succeeds. The test before GetBlob depends on that.
    TDQDataset *dataset = nullptr;
    QString field;
    // A name the dictionary knows as a variable is resolved there first. A name that is no
    // variable, or a report without a dictionary, goes to the general lookup of data set and
    // field, so a variable wins over a field of the same name.
    TDQDictionary *dict = report->ReportDictionary();
    if (dict && dict->IsVariable(Name))
        dict->CachedField(Name, dataset, field);
    else
        DQGetDataSetAndField(report, Name, dataset, field);
    // The two guards take their copies before the binding is overwritten and put them back when
    // the function is left, also when GetBlob throws. They need names of their own: an unnamed
    // temporary would restore at the end of its own statement.
    TRestoreValue keepSet(View->FDataSet);
    TRestoreValue keepField(View->FDataFieldName);
    if (dataset && !field.isEmpty()) {
        // GetBlob takes no arguments and is steered through the view's own members, so the
        // resolved data set and field are lent to the view for this one call.
        View->FDataSet = dataset;
        View->FDataFieldName = field;
        View->GetBlob();
    }
}

// --- bands ---------------------------------------------------------------
TDQDataset *BandDataset(TDQBand *Band) { return dynamic_cast<TDQDataset *>(Band->FDataSet); }
// A band without a dataset has nowhere to move.
void TDQBand_Next(TDQBand *Band)
{
    // BandDataset gives null both for an unset FDataSet and for one that is no TDQDataset, so
    // either kind of band turns the call into a no-op instead of an error.
    if (TDQDataset *d = BandDataset(Band))
        d->Next();
}
void TDQBand_Prior(TDQBand *Band)
{
    if (TDQDataset *d = BandDataset(Band))
        d->Prior();
}
void TDQBand_First(TDQBand *Band)
{
    if (TDQDataset *d = BandDataset(Band))
        d->First();
}
TObject *TDQBand_Read_Objects(TDQBand *Band, int32_t Index)
{
    // The list comes from the band's run state, so the valid indexes depend on what that state
    // holds at the moment of the call.
    const auto &objects = Band->Run().FObjects;
    // The index comes from a script and is checked before the container is touched. With three
    // objects 0 to 2 are valid, while -1 and 3 raise EListError.
    if (Index < 0 || Index >= objects.size())
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(Index));
    return objects[Index];
}

// --- pages -----------------------------------------------------------------
TObject *TDQCustomPage_FindObject(TDQCustomPage *Page, const QString &Name) { return Page->FindObject(Name); }

// A kind that makes nothing gives an empty name.
QString TDQCustomPage_CreateObject(TDQCustomPage *Page, const QString &Kind, const QString &Name)
{
    // The new object belongs to this unique_ptr until it has proved to be a TDQView. An object of
    // any other class is destroyed by the early return, and a null result fails the same cast.
    std::unique_ptr<TDQCustomView> made = DQCreateObject(Kind);
    auto *view = dynamic_cast<TDQView *>(made.get());
    if (!view)
        return QString();
    // Ownership is given up only after the cast has succeeded. From this line on the unique_ptr no
    // longer frees the view, so no return may be put between here and SetParentPage.
    made.release();
    // The page owns it from here on.
    view->SetParentPage(Page);
    // The name is set after the view has been given its page.
    view->SetName(Name);
    // The test reads the name back from the view instead of looking at the argument, so whenever
    // the view ends up nameless it is given a generated name based on the page's report.
    if (view->Name().isEmpty())
        view->CreateName(Page->ParentReport());
    // The result may differ from the requested name: a script that passed an empty one learns the
    // generated name here and can hand it to FindObject.
    return view->Name();
}

void TDQDialogPage_Close(TDQDialogPage *Page)
{
    // The dialog is ended through its modal result and is not destroyed here. A page that has no
    // form at the moment ignores the call.
    if (IDQDialogForm *form = Page->Form())
        form->SetModalResult(2);
}

void TDQReportPage_LoadFromFile(TDQReportPage *Page, const QString &FileName)
{
    TPicture *pic = Page->bkPicture();
    // An empty or missing file clears the background, so the previous picture does not stay
    // behind.
    if (FileName.isEmpty() || !QFileInfo::exists(FileName)) {
        pic->Clear();
        return;
    }
    pic->LoadFromFile(FileName);
    // The graphic can be asked for only after loading. If there is none, the two size fields keep
    // the values they had.
    if (TGraphic *g = pic->Graphic()) {
        // The defaults stand before the call, so a graphic whose resolution is not filled in is
        // taken at 96 pixels per inch and keeps its pixel size.
        int xPerInch = 96, yPerInch = 96;
        DQGetBitmapPixels(g, xPerInch, yPerInch);
        // The resolution is used as a divisor below, so zero or a negative number is replaced by
        // 96. Each axis is checked by itself because a picture may have different resolutions
        // across and down.
        if (xPerInch <= 0)
            xPerInch = 96;
        if (yPerInch <= 0)
            yPerInch = 96;
        // The size is converted to units of 96 per inch: 600 pixels at 300 per inch become 600 *
        // 96 / 300 = 192. The calculation is done in double so that the fraction survives until
        // rounding: 500 pixels at 72 per inch give 666.67 and are stored as 667.
        Page->bkPictureWidth = int32_t(std::nearbyint(double(g->Width()) * 96.0 / xPerInch));
        Page->bkPictureHeight = int32_t(std::nearbyint(double(g->Height()) * 96.0 / yPerInch));
    }
}

// Width and height are checked before anything is changed, while size, bin and orientation are
// passed on as they come. A sheet of 2100 by 2970 passes; a width of 40000 raises ERangeError with
// the value and the limit 32767 in its text.
void TDQReportPage_ChangePaper(TDQReportPage *Page, int32_t Size, int32_t Width, int32_t Height, int32_t Bin,
                               TDQPrinterOrientation Orientation)
{
    // Only sizes a template can keep (tenths of a millimetre, as the page
    // reader takes them): a page of no size prints and reads back as nothing.
    constexpr int32_t MaxPaperSize = 0x7FFF;
    // Width is tested first, so it is the one named when both are out of range. The pairs are
    // built by value, which turns both literals into plain character pointers; otherwise their
    // different lengths would give the list two element types.
    for (const auto &[name, value] : {std::pair{"width", Width}, std::pair{"height", Height}})
        if (value < 0 || value > MaxPaperSize)
            throw ERangeError(QStringLiteral("ChangePaper: paper %1 %2 is not between 0 and %3 tenths of a millimetre")
                                  .arg(QLatin1String(name))
                                  .arg(value)
                                  .arg(MaxPaperSize));
    // This is reached only when both measures fit, so a rejected call leaves the page as it was.
    Page->ChangePaper(Size, Width, Height, Bin, Orientation);
}

// Reads a page value through the page's own property lookup by name, with no arguments. The result
// is a default Variant unless the lookup fills it.
Variant PageProp(TDQReportPage *Page, const QString &Name)
{
    Variant v;
    Page->GetPropValue(Page, Name, v, {});
    return v;
}
// The script name is CurrPageNo but the lookup key is CURPAGENO, with a single R. The two
// spellings are independent and changing one does not change the other.
Variant TDQReportPage_GetCurrPageNo(TDQReportPage *Page) { return PageProp(Page, QStringLiteral("CURPAGENO")); }
Variant TDQReportPage_GetTotalPages(TDQReportPage *Page) { return PageProp(Page, QStringLiteral("TOTALPAGES")); }

void TDQReport_AddAnchor(TDQReport *Report, const QString &Name) { Report->AddAnchor(Name); }
int32_t TDQReport_GetAnchorPage(TDQReport *Report, const QString &Name) { return Report->GetAnchorPage(Name); }

// --- datasets ----------------------------------------------------------------
void TDQDataset_Next(TDQDataset *D) { D->Next(); }
void TDQDataset_Prior(TDQDataset *D) { D->Prior(); }
void TDQDataset_First(TDQDataset *D) { D->First(); }
void TDQDataset_Last(TDQDataset *D) { D->Last(); }
bool TDQDataset_Eof(TDQDataset *D) { return D->Eof(); }
bool TDQDataset_Active(TDQDataset *D) { return D->Active(); }
int32_t TDQDataset_RecordNo(TDQDataset *D) { return D->RecordNo(); }
Variant TDQDataset_FieldValue(TDQDataset *D, const QString &Name) { return D->GetFieldValue(Name); }
bool TDQDataset_IsBlobField(TDQDataset *D, const QString &Name) { return D->IsBlobField(Name); }
bool TDQDataset_FieldIsNull(TDQDataset *D, const QString &Name) { return D->FieldIsNull(Name); }
void TDQDataset_SetFilter(TDQDataset *D, const QString &Text) { D->SetScriptFilter(Text); }

// Properties are registered from free functions that take the object first, so the member
// accessors are wrapped in a reader and a writer.
int32_t TDQFrameLine_Read_spWidth(TDQFrameLine *L) { return L->GetspWidth(); }
void TDQFrameLine_Write_spWidth(TDQFrameLine *L, int32_t Value) { L->SetspWidth(Value); }

// --- functions ---------------------------------------------------------------
} // namespace

// Gives false for everything it refuses and otherwise the answer of the desktop service. The three
// unnamed parameters are accepted and ignored, so a script can pass them without any effect. The
// checks run from the operation through the desktop to the kind of target, and only the last step
// opens something.
bool RTIntrp_ShellExecute(int64_t, const QString &Operation, const QString &File, const QString &, const QString &Directory,
                          int32_t)
{
    // Only documents and web addresses, opened by the desktop: a script
    // never starts a program, and an open that cannot happen says so.
    if (!Operation.isEmpty() && Operation.compare(u"open", Qt::CaseInsensitive) != 0)
        return false;
    // No desktop to hand it to (a program without a window system).
    DQNeedGuiApplication();
    // The cast fails both when there is no application object and when it is one without a GUI.
    // QDesktopServices needs a QGuiApplication, so the call stops here in either case.
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return false;
    const QUrl url(File);
    // A scheme of one letter is a drive letter: "C:/out/a.pdf" parses with the scheme "c" and has
    // to go on to the file branch. A longer scheme is treated as an address.
    if (!url.scheme().isEmpty() && url.scheme().size() > 1) {
        const QString scheme = url.scheme().toLower();
        // Every other scheme is turned down, "file" included, so a local file has to be given as a
        // path and then passes the file checks below.
        if (scheme != u"http" && scheme != u"https" && scheme != u"mailto")
            return false;
        return QDesktopServices::openUrl(url);
    }
    // Directory counts only for a relative File: "out" and "a.pdf" give "out/a.pdf", while an
    // absolute File is used alone. With no Directory a relative path is resolved against the
    // current directory of the process.
    QFileInfo info(Directory.isEmpty() || QFileInfo(File).isAbsolute() ? File : Directory + u'/' + File);
    // An empty File is tested by itself because joining it to Directory would name the directory.
    // A file that the system reports as executable is refused whatever its suffix.
    if (File.isEmpty() || !info.exists() || info.isDir() || info.isExecutable())
        return false;
    // This list adds to the executable test above: a .py or .jar file need not carry an execute
    // permission, yet opening it may start an interpreter. Entries must be in lower case, since
    // the suffix is lowered before the comparison.
    static const QStringList programs = {QStringLiteral("exe"), QStringLiteral("com"), QStringLiteral("bat"), QStringLiteral("cmd"), QStringLiteral("sh"), QStringLiteral("desktop"),
                                         QStringLiteral("run"), QStringLiteral("bin"), QStringLiteral("appimage"), QStringLiteral("jar"), QStringLiteral("py"), QStringLiteral("pl"),
                                         QStringLiteral("msi"), QStringLiteral("lnk"), QStringLiteral("vbs"), QStringLiteral("scr"), QStringLiteral("pif"), QStringLiteral("ps1")};
    // suffix() is the part after the last dot, so "report.pdf.exe" is judged as "exe" and
    // "SETUP.EXE" is matched too.
    if (programs.contains(info.suffix().toLower()))
        return false;
    // The path is made absolute first, because a relative one would give a URL that names no
    // definite place.
    return QDesktopServices::openUrl(QUrl::fromLocalFile(info.absoluteFilePath()));
}

int32_t DQIntrp_DayOfWeek(DateTime Date) { return DayOfWeek(Date.Value); }

int32_t DQIntrp_DaysInMonth(int32_t Year, int32_t Month)
{
    static const int32_t days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The month is checked before it is used as an index, since month 0 would read in front of the
    // table. The code relies on RangeError not returning.
    if (Month < 1 || Month > 12)
        RangeError(Month, 1, 12);
    // Gregorian rule: 2024 is a leap year, 1900 is not because it divides by 100, and 2000 is one
    // because it divides by 400.
    const bool leap = (Year % 4 == 0 && Year % 100 != 0) || Year % 400 == 0;
    // The extra day applies to month 2 only: February 2024 gives 28 + 1 = 29 and February 2023
    // gives 28.
    return days[Month - 1] + (Month == 2 && leap ? 1 : 0);
}

namespace {

// Brings event functions of different signatures to one pointer type so that they can be
// registered alike. The cast accepts ordinary and static member functions but not non-static ones,
// and the pointer must be cast back to its exact type before it is called.
template <class F>
void (*Code(F f))()
{
    return reinterpret_cast<void (*)()>(f);
}

} // namespace

static void BuildDQ_ClassUnit(TUnit &u)
{
    // Classes and constants are registered by one builder, but some are to carry another unit's
    // name. These strings are passed as the last argument where that is wanted.
    const QString dataSetUnit = QStringLiteral("DQ_DataSet");
    const QString commonUnit = QStringLiteral("DQ_Common");
    u.Class(TDQView::StaticClass())
        .Read<TDQView, &TDQView_Read_spLeft<0>>(QStringLiteral("spLeft"), varInteger)
        .Write<TDQView, &TDQView_Write_spLeft<0>>(QStringLiteral("spLeft"))
        .Read<TDQView, &TDQView_Read_spLeft<1>>(QStringLiteral("spTop"), varInteger)
        .Write<TDQView, &TDQView_Write_spLeft<1>>(QStringLiteral("spTop"))
        .Read<TDQView, &TDQView_Read_spLeft<2>>(QStringLiteral("spWidth"), varInteger)
        .Write<TDQView, &TDQView_Write_spLeft<2>>(QStringLiteral("spWidth"))
        .Read<TDQView, &TDQView_Read_spLeft<3>>(QStringLiteral("spHeight"), varInteger)
        .Write<TDQView, &TDQView_Write_spLeft<3>>(QStringLiteral("spHeight"));
    // This is the only class here that is registered with a constructor. Views of other kinds can
    // be made through a page's CreateObject.
    u.Class(TDQMemoView::StaticClass()).Constructor<TDQMemoView>();
    u.Class(TDQDialogComponent::StaticClass())
        .Class(TDQDialogControl::StaticClass())
        .Class(TDQReportView::StaticClass())
        .Class(TDQStretcheableView::StaticClass());
    u.Class(TDQCalcMemoView::StaticClass()).Method<TDQCalcMemoView, &TDQCalcMemoView_Reset>(QStringLiteral("Reset"));
    u.Class(TDQPictureView::StaticClass())
        .Method<TDQPictureView, &TDQPictureView_LoadFromFile>(QStringLiteral("LoadFromFile"))
        .Method<TDQPictureView, &TDQPictureView_Assign>(QStringLiteral("Assign"))
        .Method<TDQPictureView, &TDQPictureView_AssignBlobFieldName>(QStringLiteral("AssignBlobFieldName"));
    u.Class(TDQShapeView::StaticClass())
        .Class(TDQSubReportView::StaticClass())
        .Class(TDQCustomBandView::StaticClass());
    u.Class(TDQBand::StaticClass())
        .Method<TDQBand, &TDQBand_Next>(QStringLiteral("Next"))
        .Method<TDQBand, &TDQBand_Prior>(QStringLiteral("Prior"))
        .Method<TDQBand, &TDQBand_First>(QStringLiteral("First"))
        .IndexedRead<TDQBand, &TDQBand_Read_Objects>(QStringLiteral("Objects"));
    // These bands add no members of their own, so a loop is enough. A new band class has to be
    // entered here for this unit to register its name.
    for (TClass c : {TDQBandReportTitle::StaticClass(), TDQBandReportSummary::StaticClass(),
                     TDQBandPageHeader::StaticClass(), TDQBandPageFooter::StaticClass(),
                     TDQBandColumnHeader::StaticClass(), TDQBandColumnFooter::StaticClass(),
                     TDQBandHeader::StaticClass(), TDQBandFooter::StaticClass(),
                     TDQBandMasterData::StaticClass(), TDQBandGroupHeader::StaticClass(),
                     TDQBandGroupFooter::StaticClass(), TDQBandOverlay::StaticClass(),
                     TDQBandDetailData::StaticClass(), TDQBandCrossHeader::StaticClass(),
                     TDQBandCrossMasterData::StaticClass(), TDQBandCrossDetailData::StaticClass(),
                     TDQBandCrossGroupHeader::StaticClass(), TDQBandCrossGroupFooter::StaticClass(),
                     TDQBandCrossChild::StaticClass(), TDQBandCrossFooter::StaticClass()})
        u.Class(c);
    u.Class(TDQCustomPage::StaticClass())
        .Method<TDQCustomPage, &TDQCustomPage_FindObject>(QStringLiteral("FindObject"))
        .Method<TDQCustomPage, &TDQCustomPage_CreateObject>(QStringLiteral("CreateObject"));
    u.Class(TDQDialogPage::StaticClass()).Method<TDQDialogPage, &TDQDialogPage_Close>(QStringLiteral("Close"));
    // CurrPageNo and TotalPages get a reader and no writer, so this registration offers them for
    // reading only.
    u.Class(TDQReportPage::StaticClass())
        .Method<TDQReportPage, &TDQReportPage_LoadFromFile>(QStringLiteral("LoadFromFile"))
        .Method<TDQReportPage, &TDQReportPage_ChangePaper>(QStringLiteral("ChangePaper"))
        .Read<TDQReportPage, &TDQReportPage_GetCurrPageNo>(QStringLiteral("CurrPageNo"))
        .Read<TDQReportPage, &TDQReportPage_GetTotalPages>(QStringLiteral("TotalPages"));
    u.Class(TDQReport::StaticClass())
        .Method<TDQReport, &TDQReport_AddAnchor>(QStringLiteral("AddAnchor"))
        .Method<TDQReport, &TDQReport_GetAnchorPage>(QStringLiteral("GetAnchorPage"));
    // Registered under DQ_DataSet. The state values Eof, Active and RecordNo need no argument and
    // are properties, while the field queries take a name and are methods.
    u.Class(TDQDataset::StaticClass(), QString(), dataSetUnit)
        .Method<TDQDataset, &TDQDataset_Next>(QStringLiteral("Next"))
        .Method<TDQDataset, &TDQDataset_Prior>(QStringLiteral("Prior"))
        .Method<TDQDataset, &TDQDataset_First>(QStringLiteral("First"))
        .Method<TDQDataset, &TDQDataset_Last>(QStringLiteral("Last"))
        .Read<TDQDataset, &TDQDataset_Eof>(QStringLiteral("Eof"))
        .Read<TDQDataset, &TDQDataset_Active>(QStringLiteral("Active"))
        .Read<TDQDataset, &TDQDataset_RecordNo>(QStringLiteral("RecordNo"))
        .Method<TDQDataset, &TDQDataset_FieldValue>(QStringLiteral("FieldValue"))
        .Method<TDQDataset, &TDQDataset_IsBlobField>(QStringLiteral("IsBlobField"))
        .Method<TDQDataset, &TDQDataset_FieldIsNull>(QStringLiteral("FieldIsNull"))
        .Method<TDQDataset, &TDQDataset_SetFilter>(QStringLiteral("SetFilter"));
    u.Class(TDQFrameLine::StaticClass())
        .Read<TDQFrameLine, &TDQFrameLine_Read_spWidth>(QStringLiteral("spWidth"))
        .Write<TDQFrameLine, &TDQFrameLine_Write_spWidth>(QStringLiteral("spWidth"));

    u.Func<&RTIntrp_ShellExecute>(QStringLiteral("ShellExecute"))
        .Func<&DQIntrp_DayOfWeek>(QStringLiteral("DayOfWeek"))
        .Func<&DQIntrp_DaysInMonth>(QStringLiteral("DaysInMonth"));

    // Red is in the lowest byte of a colour, as clRed = 0xFF and clBlue = 0xFF0000 show. Numbers
    // repeat between groups and even between colours (clNone equals clTransparent), so a value
    // cannot be turned back into one name. Some groups, such as dqvTop, dqvBottom and dqvCenter,
    // are not listed in numeric order, so take the number and not the position.
    AddConsts(u, {
        // The library's named colours, in table order.
        {u"clWhite", 0xFFFFFF}, {u"clBlack", 0}, {u"clMaroon", 0x80}, {u"clGreen", 0x8000}, {u"clOlive", 0x8080},
        {u"clNavy", 0x800000}, {u"clPurple", 0x800080}, {u"clTeal", 0x808000}, {u"clGray", 0x808080},
        {u"clSilver", 0xC0C0C0}, {u"clRed", 0xFF}, {u"clLime", 0xFF00}, {u"clYellow", 0xFFFF},
        {u"clBlue", 0xFF0000}, {u"clFuchsia", 0xFF00FF}, {u"clAqua", 0xFFFF00}, {u"clTransparent", 0x1FFFFFFF},
        {u"clScrollBar", 0xFF000000}, {u"clBackground", 0xFF000001}, {u"clActiveCaption", 0xFF000002},
        {u"clInactiveCaption", 0xFF000003}, {u"clMenu", 0xFF000004}, {u"clWindow", 0xFF000005},
        {u"clWindowFrame", 0xFF000006}, {u"clMenuText", 0xFF000007}, {u"clWindowText", 0xFF000008},
        {u"clCaptionText", 0xFF000009}, {u"clActiveBorder", 0xFF00000A}, {u"clInactiveBorder", 0xFF00000B},
        {u"clAppWorkSpace", 0xFF00000C}, {u"clHighlight", 0xFF00000D}, {u"clHighlightText", 0xFF00000E},
        {u"clBtnFace", 0xFF00000F}, {u"clBtnShadow", 0xFF000010}, {u"clGrayText", 0xFF000011},
        {u"clBtnText", 0xFF000012}, {u"clInactiveCaptionText", 0xFF000013}, {u"clBtnHighlight", 0xFF000014},
        {u"cl3DDkShadow", 0xFF000015}, {u"cl3DLight", 0xFF000016}, {u"clInfoText", 0xFF000017},
        {u"clInfoBk", 0xFF000018}, {u"clNone", 0x1FFFFFFF},
        // Object kinds.
        {u"dqgtMemo", 0}, {u"dqgtPicture", 1}, {u"dqgtCalcMemo", 4}, {u"dqgtBand", 5}, {u"gtShape", 6},
        {u"dqgtAddIn", 100},
        {u"dqpoPortrait", 0}, {u"dqpoLandscape", 1},
        {u"dqvTop", 0}, {u"dqvBottom", 2}, {u"dqvCenter", 1},
        {u"dqhLeft", 0}, {u"dqhCenter", 1}, {u"dqhRight", 2}, {u"dqhTop", 3},
        {u"dqdmDesigning", 0}, {u"dqdmPrinting", 1}, {u"dqdmPreviewing", 2},
        {u"dqdmAll", 0}, {u"dqdmAfterCalcHeight", 1}, {u"dqdmPart", 2},
        {u"dqppAll", 0}, {u"dqppOdd", 1}, {u"dqppEven", 2},
        {u"dqcdTopBottomLeftRight", 0}, {u"dqcdLeftRightTopBottom", 1},
        {u"dqdcSum", 0}, {u"dqdcCount", 1}, {u"dqdcAvg", 2}, {u"dqdcMax", 3}, {u"dqdcMin", 4}, {u"dqdcUser", 5},
        {u"dqrtNone", 0}, {u"dqrt90", 1}, {u"dqrt180", 2}, {u"dqrt270", 3}, {u"dqrt360", 4},
        {u"dqstNone", 0}, {u"dqstByWidth", 1}, {u"dqstByHeight", 2},
        {u"dqReportPerReport", 0}, {u"dqPagePerPage", 1},
        {u"dqbaNone", 0}, {u"dqbaLeft", 1}, {u"dqbaRight", 2}, {u"dqbaBottom", 3}, {u"dqbaTop", 4},
        {u"dqbaCenter", 5},
        {u"dqsmAlways", 0}, {u"dqsmNever", 1}, {u"dqsmWhenOverlapped", 2},
        {u"dqstFixed", 0}, {u"dqstChild", 1},
        {u"dqskRectangle", 0}, {u"dqskRoundRectangle", 1}, {u"dqskEllipse", 2}, {u"dqskTriangle", 3},
        {u"dqskDiagonal1", 4}, {u"dqskDiagonal2", 5}, {u"dqskSquare", 6}, {u"dqskRoundSquare", 7},
        {u"dqskCircle", 8}, {u"dqHorLine", 9}, {u"dqRightAndLeft", 10}, {u"dqTopAndBottom", 11},
        {u"dqVertLine", 12},
    });
    AddConsts(u, {{u"dqutScreenPixels", 0}, {u"dqutInches", 1}, {u"dqutMillimeters", 2}, {u"dqutMMThousandths", 3}},
              commonUnit);
    AddConsts(u, {
        {u"dqptMetafile", 0}, {u"dqptBitmap", 1},
        {u"dqpsPicture", 0}, {u"dqpsFileName", 1}, {u"dqpsHttp", 2},
        {u"dqbtReportTitle", 0}, {u"dqbtReportSummary", 1}, {u"dqbtPageHeader", 2}, {u"dqbtPageFooter", 3},
        {u"dqbtHeader", 4}, {u"dqbtFooter", 5}, {u"dqbtMasterData", 6}, {u"dqbtDetailData", 7},
        {u"dqbtOverlay", 8}, {u"dqbtColumnHeader", 9}, {u"dqbtColumnFooter", 10}, {u"dqbtGroupHeader", 11},
        {u"dqbtGroupFooter", 12}, {u"dqbtCrossHeader", 13}, {u"dqbtCrossFooter", 14},
        {u"dqbtCrossMasterData", 15}, {u"dqbtCrossDetailData", 16}, {u"dqbtCrossGroupHeader", 17},
        {u"dqbtCrossGroupFooter", 18}, {u"dqbtCrossChild", 19}, {u"dqbtChild", 20}, {u"dqbtNone", 21},
    });
    // These are two separate groups that both count from 0, so dqrbCurrent and dqreCurrent are
    // both 1 while dqrbFirst and dqreLast are both 0.
    AddConsts(u, {{u"dqrbFirst", 0}, {u"dqrbCurrent", 1}, {u"dqreLast", 0}, {u"dqreCurrent", 1}, {u"dqreCount", 2}},
              dataSetUnit);
    // Windows show commands that scripts pass as the last argument of ShellExecute. That argument
    // is ignored above, but the names still have to resolve.
    AddConsts(u, {{u"SW_RESTORE", 9}, {u"SW_MAXIMIZE", 3}});

    // The five page and band events share one factory and differ only in the function given to
    // Code, whose signature must fit the event type named beside it. The two Event entries state
    // their signature as template arguments instead; their reference parameters let a handler hand
    // back a value.
    u.Handler(QStringLiteral("TDQBeginPageEvent"), TDQReportPageEvent::Create,
              Code(&TDQReportPageEvent::OnBeginPageEvent))
        .Handler(QStringLiteral("TDQEndPageEvent"), TDQReportPageEvent::Create,
                 Code(&TDQReportPageEvent::OnEndPageEvent))
        .Handler(QStringLiteral("TDQPreviewClickEvent"), TDQReportPageEvent::Create,
                 Code(&TDQReportPageEvent::OnPreviewClickEvent))
        .Handler(QStringLiteral("TDQPreviewClickUrlEvent"), TDQReportPageEvent::Create,
                 Code(&TDQReportPageEvent::OnPreviewClickUrlEvent))
        .Handler(QStringLiteral("TDQBandBeforePrintRecordEvent"), TDQReportPageEvent::Create,
                 Code(&TDQReportPageEvent::OnBandBeforePrintRecordEvent))
        // A report data set's own events, bound through its published names.
        .Event<TObject *, bool &>(QStringLiteral("TDQCheckEOFEvent"))
        .Event<TObject *, const QString &, Variant &>(QStringLiteral("TDQUserDatasetOnGetFieldValue"));
}

// Holds only the unit's name and the address of its builder, so defining it registers no class.
const TUnitSource DQ_ClassSource{u"DQ_Class", &BuildDQ_ClassUnit};

const TUnit &DQ_ClassUnit()
{
    // The unit is created on the first call and only once, even with several threads. Later calls
    // return the same object, so the reference may be kept.
    static const TUnit unit(DQ_ClassSource);
    return unit;
}

} // namespace DQBind
