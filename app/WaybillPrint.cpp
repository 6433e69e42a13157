#include "app/WaybillPrint.h"

#include <QFileInfo>
#include <QDir>
#include <cmath>

#include "platform/core/Resources.h"
#include "platform/core/Stream.h"
#include "platform/gui/Graphics.h"
#include "platform/gui/Picture.h"
#include "report/engine/DQReport.h"
#include "report/engine/Pages.h"
#include "report/model/MemoView.h"
#include "report/model/PictureView.h"
#include "report/model/Units.h"
#include "report/output/PrinterList.h"

namespace {

// Largest paper the printer layer takes, in millimetres (a roll of 10 m).
constexpr double MaxPaperMillimetres = 10000;

// Positions on the template panel are screen pixels; objects keep
// thousandths of a millimetre whatever unit the report is set to.
void SetPixelBound(TDQView *view, int index, double pixels)
{
    const int32_t value = DQToMMThousandths(pixels, dqutScreenPixels);
    switch (index) {
    case 0: view->FmmLeft = value; break;
    case 1: view->FmmTop = value; break;
    case 2: view->FmmWidth = value; break;
    case 3: view->FmmHeight = value; break;
    }
}

} // namespace

void TWaybillFont::AssignTo(TFont &font) const
{
    font.SetName(Name);
    font.SetHeight(-PixelSize);
    TFontStyles style;
    if (Bold)
        style.Include(fsBold);
    if (Italic)
        style.Include(fsItalic);
    if (Underline)
        style.Include(fsUnderline);
    if (StrikeOut)
        style.Include(fsStrikeOut);
    font.SetStyle(style);
    font.SetColor(Color);
}

bool ParsePaperMillimetres(const QString &text, double &millimetres)
{
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(value) || value <= 0 || value > MaxPaperMillimetres)
        return false;
    millimetres = value;
    return true;
}

TAppResult CheckWaybillPaper(const QString &width, const QString &height, double &widthMm, double &heightMm)
{
    // The range the printer layer takes: more than 0, at most a 10 m roll.
    const QString range = QStringLiteral("，请输入大于0、不超过%1的毫米数（可以带小数，如210.5）").arg(MaxPaperMillimetres);
    if (!ParsePaperMillimetres(width, widthMm))
        return {false, QStringLiteral("快递单宽“%1”不是有效的毫米数").arg(width) + range};
    if (!ParsePaperMillimetres(height, heightMm))
        return {false, QStringLiteral("快递单高“%1”不是有效的毫米数").arg(height) + range};
    return {true, QString()};
}

TAppResult FillWaybillReport(TDQReport &report, const QString &templateFile, const TWaybillRequest &request,
                             bool withFonts)
{
    double width = 0;
    double height = 0;
    if (TAppResult paper = CheckWaybillPaper(request.PaperWidth, request.PaperHeight, width, height); !paper.Ok)
        return paper;
    report.Clear();
    if (!QFileInfo(templateFile).isFile())
        return {false, QStringLiteral("找不到快递单模板文件“%1”").arg(QDir::toNativeSeparators(templateFile))};
    bool loaded = false;
    QString why;
    try {
        loaded = report.LoadFromFile(templateFile);
        if (!loaded)
            why = report.ErrorMsg;
    } catch (const Exception &e) {
        why = e.Message();
    }
    if (!loaded) {
        report.Clear();
        // What the reader found is for the developers; the clerk learns
        // what to do.
        Q_UNUSED(why);
        return {false, QStringLiteral("快递单模板文件“%1”已损坏，无法读出。请从备份中取回这个文件；"
                                      "或者把它移到别处后重新启动程序，程序会装入原来的快递单模板"
                                      "（在设计器中对它所做的修改需要重新做）。")
                           .arg(QDir::toNativeSeparators(templateFile))};
    }

    // Everything the waybill needs, checked before anything is changed. A
    // field the template has no text object for (one deleted in the
    // designer, say) is not printed; the banner line, the picture and the
    // printable page must be there.
    QStringList missing;
    std::array<TDQCustomMemoView *, 14> memos{};
    for (int k = 1; k <= 13; ++k)
        memos[size_t(k)] = dynamic_cast<TDQCustomMemoView *>(report.FindObject(QStringLiteral("memo%1").arg(k)));
    if (!memos[13])
        missing << QStringLiteral("memo13");
    auto *picture = dynamic_cast<TDQPictureView *>(report.FindObject(QStringLiteral("Picture1")));
    if (!picture)
        missing << QStringLiteral("Picture1");
    auto *page = dynamic_cast<TDQReportPage *>(report.Pages()->Pages(1));
    if (!page)
        missing << QStringLiteral("第2页（打印页）");
    if (!missing.isEmpty()) {
        report.Clear();
        return {false, QStringLiteral("快递单模板文件“%1”缺少：%2").arg(QDir::toNativeSeparators(templateFile), missing.join(QStringLiteral("、")))};
    }

    {
        TPicture scanned;
        if (!request.Picture.isEmpty()) {
            auto jpeg = std::make_unique<TJPEGImage>();
            try {
                jpeg->LoadFromBytes(request.Picture);
                scanned.SetGraphic(std::move(jpeg));
            } catch (const Exception &) {
                // The window already said the picture cannot be read; the
                // waybill prints without it.
            }
        }
        picture->SetPicture(&scanned);
    }

    for (int k = 1; k <= 12; ++k) {
        TDQCustomMemoView *memo = memos[size_t(k)];
        if (!memo)
            continue;
        const TWaybillField &field = request.Memos[size_t(k)];
        memo->Memo()->SetText(field.Text);
        // Addresses may hold brackets: print them as typed, never as
        // expressions.
        memo->SetTextOnly(true);
        if (withFonts) {
            TFont font;
            field.Font.AssignTo(font);
            memo->SetFont(&font);
        }
        SetPixelBound(memo, 1, field.Top);
        SetPixelBound(memo, 0, field.Left);
        // Moved in the template window only: the designer leaves it there.
        TDQRestrictions locked = memo->Restrictions();
        locked.Include(dqrtDontMove);
        memo->SetRestrictions(locked);
    }
    memos[13]->Memo()->SetText(QString::fromUtf8(WaybillBanner));
    memos[13]->SetTextOnly(true);
    if (request.LeaveOutBackground)
        report.FPrintbackgroundPicture = *request.LeaveOutBackground;

    // The paper goes to the printer the waybill prints on, so that printer
    // comes first.
    QString notice;
    const bool told = request.NoDefaultPrinterTold && *request.NoDefaultPrinterTold;
    const TWaybillPrinter target = ChooseWaybillPrinter(request.Printer, told);
    if (target.NoDefault && request.NoDefaultPrinterTold)
        *request.NoDefaultPrinterTold = true;
    if (!target.Name.isEmpty())
        report.SetPrinterName(target.Name);
    else
        report.SetPrinterIndex(0);
    notice = target.Notice;
    page->ChangePaper(256, int32_t(std::lround(width * 10)), int32_t(std::lround(height * 10)), 0, dqpoPortrait);
    // The scan covers the paper from its corner whatever the template says
    // (a drag in the designer may have moved it), as the fields stand where
    // the template window puts them.
    SetPixelBound(picture, 0, 0);
    SetPixelBound(picture, 1, 0);
    SetPixelBound(picture, 2, width * 3.78);
    SetPixelBound(picture, 3, height * 3.78);
    // Drawn over the whole paper as both windows show it: a scan of another
    // shape than the paper is stretched to it, not kept to its own
    // proportions (the fields stand where the stretched scan puts them).
    picture->SetPictureStretched(true);
    picture->SetPictureRatio(false);
    // Printed with its background, the scan goes to the printer as drawn,
    // so its JPEG bytes reach the print job as they are instead of being
    // decoded into a bitmap and packed again (a scan of a few hundred
    // kilobytes would grow to megabytes).
    picture->SetDirectDraw(true);
    TDQRestrictions scanLocked = picture->Restrictions();
    scanLocked.Include(dqrtDontMove);
    scanLocked.Include(dqrtDontSize);
    picture->SetRestrictions(scanLocked);

    // Objects the load had to skip are said once, with the other notice.
    if (!report.LoadWarnings().isEmpty()) {
        const QString skipped = QStringLiteral("快递单模板文件“%1”中有对象无法读出，已略过：\n%2")
                                    .arg(QDir::toNativeSeparators(templateFile), report.LoadWarnings().join(u'\n'));
        notice = notice.isEmpty() ? skipped : notice + u'\n' + skipped;
    }
    return {true, notice};
}

TWaybillPrinter ChooseWaybillPrinter(const QString &chosen, bool noDefaultTold)
{
    const QString printer = chosen.trimmed();
    QStringList names;
    bool hasDefault = false;
    try {
        TDQPrinterList *list = DQPrinters();
        std::lock_guard guard(list->Lock());
        // Printers come and go while the program runs.
        list->Refresh();
        names = WaybillPrinterNames();
        hasDefault = list->DefaultPrinterIndex() > 1;
    } catch (const Exception &) {
        // No printer system: no printer.
    }
    TWaybillPrinter result;
    if (!printer.isEmpty() && names.contains(printer)) {
        result.Name = printer;
        return result;
    }
    const QString gone =
        printer.isEmpty() ? QString() : QStringLiteral("找不到打印机“%1”（它已被删除或没有连接）。").arg(printer);
    if (names.isEmpty()) {
        result.Notice = gone + QStringLiteral("这台电脑上没有可用的打印机：快递单可以预览和保存，"
                                              "打印前请先安装打印机，再在“选择打印机”中选择它。");
        return result;
    }
    if (hasDefault) {
        // The system's default printer prints it.
        if (!gone.isEmpty())
            result.Notice = gone + QStringLiteral("快递单将在默认打印机上打印；请在“选择打印机”中重新选择。");
        return result;
    }
    result.Name = names.first();
    result.NoDefault = true;
    if (noDefaultTold && gone.isEmpty())
        return result;
    result.Notice = gone + QStringLiteral("没有设置默认打印机，快递单将在打印机“%1”上打印；"
                                          "请在“选择打印机”中选择要用的打印机。")
                               .arg(result.Name);
    return result;
}

QStringList WaybillPrinterNames()
{
    QStringList names;
    try {
        TDQPrinterList *list = DQPrinters();
        std::lock_guard guard(list->Lock());
        TStringList *printers = list->Printers();
        for (int i = 2; i < printers->Count(); ++i)
            names << printers->Strings(i);
    } catch (const Exception &) {
        // No printer system: no printer.
    }
    return names;
}

QString WaybillFieldCaption(int fieldNumber)
{
    switch (fieldNumber) {
    case 1: return QString::fromUtf8(SenderAddressCaption);
    case 2: return QStringLiteral("发件人姓名");
    case 3: return QStringLiteral("发件人电话");
    case 4: return QString::fromUtf8(RecipientAddressCaption);
    case 5: return QStringLiteral("收件人名称");
    case 6: return QStringLiteral("收件人手机");
    case 9: return QStringLiteral("发件人邮编");
    case 10: return QStringLiteral("收件人邮编");
    case 11: return QStringLiteral("发件人公司");
    case 12: return QStringLiteral("收件人公司");
    case 13: return QStringLiteral("发件人地区");
    case 14: return QStringLiteral("收件人地区");
    default: return QString();
    }
}

TAppResult RunWaybillPrint(TDQReport &report, const QString &templateFile, const TWaybillRequest &request,
                           IWaybillPreview &preview)
{
    // A field still showing its caption was never filled in.
    auto untouched = [&request](int memo) {
        return request.Memos[size_t(memo)].Text.trimmed() == WaybillFieldCaption(FieldOfMemo[size_t(memo)]);
    };
    if (!request.TemplateChosen)
        return {false, QStringLiteral("请选择快递模板")};
    if (untouched(1))
        return {false, QStringLiteral("请选择发件人")};
    if (untouched(4))
        return {false, QStringLiteral("请选择收件人")};
    // The caption's words must not land on the pre-printed form.
    TWaybillRequest printed = request;
    for (int k = 1; k <= 12; ++k)
        if (untouched(k))
            printed.Memos[size_t(k)].Text.clear();
    const TAppResult filled = FillWaybillReport(report, templateFile, printed, true);
    if (!filled.Ok)
        return filled;
    if (!filled.Message.isEmpty())
        preview.Notice(filled.Message);
    preview.ShowWaybill(report);
    return {true, QString()};
}

TWaybillRequest WaybillRequestFromDatabase(const TAppDatabase &db, int64_t nodeId, const QString &sender,
                                           const QString &recipient)
{
    TWaybillRequest request;
    const std::optional<TTemplateRow> row = db.LoadTemplate(nodeId);
    if (!row)
        throw Exception(QStringLiteral("节点 %1 没有快递单模板").arg(nodeId));
    request.TemplateChosen = true;
    request.Picture = row->Picture.value_or(QByteArray());
    request.PaperWidth = TDBValue(row->Width).AsString();
    request.PaperHeight = TDBValue(row->Height).AsString();
    std::array<QString, 15> texts;
    texts[1] = QString::fromUtf8(SenderAddressCaption);
    texts[4] = QString::fromUtf8(RecipientAddressCaption);

    // Field numbers of the address columns: sender, then recipient.
    struct TColumn { const char *Name; int Sender; int Recipient; };
    static const TColumn columns[] = {
        {"shname", 2, 5}, {"gongsi", 11, 12}, {"diqu", 13, 14}, {"youbian", 9, 10}, {"phone", 3, 6}, {"address", 1, 4},
    };
    auto take = [&](const QString &name, bool isSender) {
        if (name.isEmpty())
            return;
        TDBQuery query;
        db.OpenCustomerAddresses(query, name);
        if (query.IsEmpty())
            throw Exception(QStringLiteral("找不到客户“%1”的地址").arg(name));
        for (const TColumn &c : columns)
            texts[size_t(isSender ? c.Sender : c.Recipient)] = query.FieldByName(QLatin1String(c.Name)).AsString();
    };
    take(sender, true);
    take(recipient, false);
    for (int k = 1; k <= 12; ++k) {
        const int n = FieldOfMemo[size_t(k)];
        TWaybillField &field = request.Memos[size_t(k)];
        field.Text = texts[size_t(n)];
        field.Left = row->Fields[size_t(n)].Left;
        field.Top = row->Fields[size_t(n)].Top;
    }
    return request;
}

QString WaybillTemplateFile(const QString &folder)
{
    return QDir(folder).filePath(QStringLiteral("dqf/Frwobelidan.dqf"));
}

namespace {

// Copies one of the program's own files into the working folder when it
// is not there; one that is there is never replaced.
bool InstallProgramFile(const QString &resource, const QString &target, QString &why)
{
    if (QFileInfo::exists(target))
        return true;
    const QString source = QDir(DQResourceDir()).filePath(resource);
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly)) {
        why = QStringLiteral("Cannot read \"%1\": %2").arg(source, in.errorString());
    } else if (!QDir().mkpath(QFileInfo(target).absolutePath())) {
        why = QStringLiteral("Cannot create the folder of \"%1\"").arg(target);
    } else {
        try {
            SaveFileAtomically(target, in.readAll());
            return true;
        } catch (const Exception &e) {
            why = e.Message();
        }
    }
    return false;
}

} // namespace

QString HelpFile(const QString &folder)
{
    return QDir(folder).filePath(QStringLiteral("说明文档.txt"));
}

bool InstallWaybillTemplate(const QString &folder, QString *error)
{
    QString why;
    bool ok = InstallProgramFile(QStringLiteral("waybill/Frwobelidan.dqf"), WaybillTemplateFile(folder), why);
    QString helpWhy;
    if (!InstallProgramFile(QStringLiteral("waybill/说明文档.txt"), HelpFile(folder), helpWhy)) {
        ok = false;
        why = why.isEmpty() ? helpWhy : why + QStringLiteral("; ") + helpWhy;
    }
    if (!ok && error)
        *error = why;
    return ok;
}
