/*
 * Reads a single report object from a stream file and either lists its fields or draws it into a
 * PNG. Both commands take the same path: Parse checks the arguments, Load creates the object from
 * its type code, ties it to a minimal report and reads the stream, and the command then works on
 * the loaded view. An Exception from any of these steps becomes one error line through Fail.
 */
#include "tools/dqtool/ObjectCommands.h"

#include <QImage>

#include <cstdio>
#include <memory>

#include "platform/gui/QtCanvas.h"
#include "report/model/MeasureCanvas.h"
#include "report/model/ObjectFactory.h"
#include "report/model/View.h"
#include "tools/dqtool/ToolOutput.h"

namespace {

// Space around the object so frames and shadows drawn outside its bounds
// stay on the image.
constexpr int Margin = 8;

// Code stays -1 until --type is given, which is how Parse notices that the option is missing.
struct Args
{
    QString File, Png, ClassName;
    int Code = -1;
};

// Throws EConvertError with a usage hint on bad arguments.
Args Parse(const QStringList &List, bool WantPng)
{
    Args a;
    for (int i = 0; i < List.size(); ++i) {
        const QString &s = List[i];
        // Moves the loop index onto the value, so the loop does not take it for an option or a
        // file. s still refers to the option, so the message names the right one.
        auto next = [&]() -> QString {
            if (i + 1 >= List.size())
                throw EConvertError(QStringLiteral("%1 needs a value").arg(s));
            return List[++i];
        };
        if (s == u"--type") {
            bool ok = false;
            a.Code = next().toInt(&ok);
            // Load casts the code to uint8_t, where 256 would turn into 0, so anything outside
            // that range is refused here.
            if (!ok || a.Code < 0 || a.Code > 255)
                throw EConvertError(QStringLiteral("--type needs a type code 0..255"));
        } else if (s == u"--png")
            a.Png = next();
        else if (s == u"--class")
            a.ClassName = next();
        else if (s.startsWith(u"--"))
            throw EConvertError(QStringLiteral("unknown option %1").arg(s));
        else if (a.File.isEmpty())
            a.File = s;
        else
            throw EConvertError(QStringLiteral("one object file only"));
    }
    // Checked after the loop because the arguments may come in any order. Only rendering requires
    // --png; a dump accepts the option and does not use it.
    if (a.File.isEmpty() || a.Code < 0 || (WantPng && a.Png.isEmpty()))
        throw EConvertError(WantPng ? QStringLiteral("usage: dqtool render-object FILE.bin --type CODE --png OUT.png")
                                    : QStringLiteral("usage: dqtool dump-object FILE.bin --type CODE"));
    return a;
}

// A report without pages, data, designer or script: the objects drawn here
// stand alone.
class TStandaloneReport : public TDQCustomReport
{
public:
    int CurrentPageNo() const override { return 0; }
    IDQViewPage *CurrentPage() const override { return nullptr; }
    TDQView *CurrentBand() const override { return nullptr; }
    // The other pointers this class hands out are null. This one is the default canvas, so code
    // that asks the report for a canvas still gets one.
    TDQDrawCanvas *DrawCanvas() override { return DQDefaultDrawCanvas(); }
    bool Designing() const override { return false; }
    int DesignerFactor() const override { return 100; }
    TDQDesignerRestrictions DesignerRestrictions() const override { return {}; }
    IDQViewPage *DesignerPage() const override { return nullptr; }
    bool DesignerSelected(const TDQView *) const override { return false; }
    void SetCurrentView(TDQView *) override {}
    void BeforeChange() override {}
    void AfterChange() override {}
    TDQView *FindObject(const QString &) const override { return nullptr; }
    bool DialogFormHasComponent(const QString &) const override { return false; }
    int LastIdentifier() const override { return 0; }
    void SetLastIdentifier(int) override {}
    // No variable or function resolves here: both calls answer false and leave the result
    // untouched.
    bool GetValue(const QString &, Variant &) override { return false; }
    bool CallFunction(const QString &, QList<Variant> &, Variant &) override { return false; }
    // Both expression steps hand their text back unchanged, so "A+B" comes out as "A+B" and not as
    // a value.
    QString Str2OPZ(const QString &Text) override { return Text; }
    QString CalcOPZText(const QString &OPZ) override { return OPZ; }
    QString InternalOnGetValue(TDQView *, const QString &) override { return QString(); }
    void InternalOnBeforePrint(QStringList &, TDQView *) override {}
    bool EmptyTable() const override { return false; }
    void SetAddBrokenVariables(bool) override {}
    bool PrintBackGroundPicture() const override { return false; }
    bool FinalPass() const override { return false; }
    int PageCount() const override { return 0; }
    IDQViewPage *Page(int) const override { return nullptr; }
    TDQTextStyles *TextStyles() override { return nullptr; }
    void ReapplyTextStyles() override {}
    void ExportText(const TRect &, int, int, TDQCustomMemoView *, const QString &) override {}
};

// A report in printing mode, so the object draws as on a prepared page.
struct Loaded
{
    // Declared before Holder, so the object is destroyed first, while the report it points to
    // still exists.
    TStandaloneReport Report;
    std::unique_ptr<TDQCustomView> Holder;
    // The object owned by Holder, seen as a TDQView; it must not be deleted through this pointer.
    TDQView *View = nullptr;
};

// Leaves L ready for dumping or drawing, or throws. The parent report and both printing modes are
// set before the stream is read, and that order has to stay.
void Load(const Args &a, Loaded &L)
{
    L.Report.FDocMode = dqdmPrinting;
    L.Holder = DQCreateObject(static_cast<uint8_t>(a.Code), a.ClassName);
    L.View = dynamic_cast<TDQView *>(L.Holder.get());
    // Catches a class that is not a TDQView and also an empty Holder, since a dynamic_cast of null
    // gives null.
    if (!L.View)
        throw EConvertError(QStringLiteral("type code %1 names no drawable object class").arg(a.Code));
    L.View->SetParentReport(&L.Report);
    // The file holds the prepared-page form of the object, so the mode must be set before
    // LoadFromStream.
    L.View->StreamMode = dqsmPrinting;
    TMemoryStream stream;
    stream.LoadFromFile(a.File);
    L.View->LoadFromStream(&stream);
    // A matching class reads the file to its end, so remaining bytes mean a wrong type code or a
    // damaged file. With 120 bytes and the position at 100, the message reports 20 bytes left at
    // position 100.
    const int64_t left = stream.Size() - stream.Position();
    if (left > 0)
        throw EReadError(QStringLiteral("%1 bytes left after the object at position %2").arg(left).arg(stream.Position()));
}

} // namespace

int DQToolDumpObject(const QStringList &List)
{
    try {
        const Args a = Parse(List, false);
        Loaded L;
        Load(a, L);
        QStringList lines;
        L.View->DumpFields(lines);
        for (const QString &l : lines)
            Print(l);
        return 0;
    } catch (const Exception &e) {
        return Fail(e.Message());
    }
}

int DQToolRenderObject(const QStringList &List)
{
    try {
        const Args a = Parse(List, true);
        Loaded L;
        Load(a, L);
        TDQView *v = L.View;
        // Slots 2 and 3 are used as width and height in pixels; slots 0 and 1, set further down,
        // are the left and top position.
        const int w = v->GetspLeft(2), h = v->GetspLeft(3);
        // Checked before the image is allocated, since the size comes from the file. A size of 0 x
        // 0 passes and gives an image of 17 x 17 pixels.
        if (w < 0 || h < 0 || w > 20000 || h > 20000)
            throw EConvertError(QStringLiteral("object size %1 x %2 pixels cannot be rendered").arg(w).arg(h));
        // One pixel more than the object's size plus the margin on both sides, so an object of 100
        // x 50 gives an image of 117 x 67.
        QImage img(w + 1 + 2 * Margin, h + 1 + 2 * Margin, QImage::Format_RGB32);
        img.fill(Qt::white);
        // 96 dpi in dots per metre: 96 / 0.0254 is 3779.5, rounded to 3780.
        img.setDotsPerMeterX(3780);
        img.setDotsPerMeterY(3780);
        // Moves the object to the margin wherever the stream had placed it, so that it lies inside
        // the image.
        v->SetspLeft(0, Margin);
        v->SetspLeft(1, Margin);
        {
            // The block destroys the canvas, and so ends the painting, before the image is saved.
            TQtCanvas canvas(&img);
            v->Draw(&canvas);
        }
        if (!img.save(a.Png, "PNG"))
            throw EFCreateError(QStringLiteral("Cannot write %1").arg(a.Png));
        Print(QStringLiteral("%1 x %2 pixels written to %3").arg(img.width()).arg(img.height()).arg(a.Png));
        return 0;
    } catch (const Exception &e) {
        return Fail(e.Message());
    }
}
