/*
 * Builds the print dialog and moves settings between it and the engine. SetOptions fills the
 * controls and fields, FormShow then reads the printer list and fills what depends on it, and
 * GetOptions collects the choices after OK. SetOptions has to come before FormShow, which reads
 * the duplex, offset and print-to-file fields. Picking a printer acts on CurrentPrinter at once,
 * so reject puts back the index that FormShow kept. OK goes through FormCloseQuery, which checks
 * the page list and asks for a file name where one is needed.
 */
#include "report/ui/PrintDialog.h"

#include <QCheckBox>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <QComboBox>
#include <QEvent>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>

#include "platform/core/Exception.h"
#include "platform/core/Rounding.h"
#include "platform/core/StringTable.h"
#include "platform/print/PrintBackend.h"
#include "platform/widgets/SpinEdit.h"
#include "report/engine/PageText.h"
#include "report/output/PrinterList.h"
#include "report/ui/DialogPictures.h"

namespace {

// Without a width the label takes the size of its text. The value labels pass 250 because they
// start empty and get their text later.
QLabel *MakeLabel(QWidget *parent, const QString &text, int x, int y, int w = -1)
{
    auto *l = new QLabel(text, parent);
    l->move(x, y);
    if (w > 0)
        l->resize(w, 16);
    else
        l->adjustSize();
    return l;
}

QString Str(int id) { return DQLoadStr(id); }

} // namespace

// Works in two steps: first a condition text, then, with jobs waiting, a colon and the job count
// in place of %d. With two jobs and the single reason "media-jam-error", text 46845 is taken, and
// text 46856 with 2 in it follows the colon.
QString DQPrinterStatusText(const PrinterStatus &Status)
{
    QString text = Str(Status.JobCount > 0 ? 46864 : 46865);
    // One condition the printer system names exactly replaces the text;
    // several together keep it, as a combined status does.
    static const struct
    {
        const char *Reason;
        int Id;
    } reasons[] = {
        {"paused", 46848},        {"media-jam", 46845},         {"media-empty", 46846},
        {"media-needed", 46846},  {"offline", 46841},           {"door-open", 46834},
        {"cover-open", 46834},    {"toner-low", 46852},         {"toner-empty", 46839},
        {"output-area-full", 46843}, {"marker-supply-empty", 46839},
    };
    QStringList known;
    for (QString r : Status.Reasons) {
        // The severity suffix is cut before the lookup, so "media-empty-warning" is found as
        // "media-empty". r is a copy, so Status keeps its own wording.
        for (const char *suffix : {"-error", "-warning", "-report"})
            if (r.endsWith(QLatin1String(suffix)))
                r.chop(int(strlen(suffix)));
        for (const auto &k : reasons)
            if (r == QLatin1String(k.Reason)) {
                known << Str(k.Id);
                break;
            }
    }
    // The state counts only when no reason is given. A single reason that is not in the table
    // leaves known empty, and the text chosen from the job count stays.
    if (Status.Reasons.isEmpty()) {
        if (Status.State == PrinterState::Stopped)
            text = Str(46848);
        else if (Status.State == PrinterState::Processing)
            text = Str(46850);
    } else if (Status.Reasons.size() == 1 && known.size() == 1) {
        text = known.first();
    }
    if (Status.JobCount > 0) {
        if (!text.isEmpty())
            text += u':';
        text += Str(46856).replace(QStringLiteral("%d"), QString::number(Status.JobCount));
    }
    return text;
}

TDQPrintDialogForm::TDQPrintDialogForm(QWidget *parent) : TDQForm(parent)
{
    setObjectName("DQPrintDialogForm");
    setWindowTitle(QStringLiteral("Print"));
    setFixedSize(512, 349);

    auto *grbPrinter = new QGroupBox(this);
    grbPrinter->setGeometry(8, 4, 496, 116);
    auto *lblPrinterName = MakeLabel(grbPrinter, "Name:", 12, 24);
    cmbPrinters = new QComboBox(grbPrinter);
    cmbPrinters->setGeometry(64, 20, 320, 22);
    cmbPrinters->setIconSize(QSize(18, 16));
    btnPrinterProp = new QPushButton(grbPrinter);
    btnPrinterProp->setGeometry(398, 19, 84, 24);
    auto *lblStatusCaption = MakeLabel(grbPrinter, "Status:", 12, 50);
    auto *lblTypeCaption = MakeLabel(grbPrinter, "Type:", 12, 66);
    auto *lblPositionCaption = MakeLabel(grbPrinter, "Where:", 12, 82);
    auto *lblCommentCaption = MakeLabel(grbPrinter, "Comment:", 12, 98);
    lblStatus = MakeLabel(grbPrinter, QString(), 64, 50, 250);
    lblType = MakeLabel(grbPrinter, QString(), 64, 66, 250);
    lblPosition = MakeLabel(grbPrinter, QString(), 64, 82, 250);
    lblCommon = MakeLabel(grbPrinter, QString(), 64, 98, 250);
    chkTaoda = new QCheckBox(grbPrinter);
    chkTaoda->setGeometry(330, 54, 156, 18);
    chkColorPrint = new QCheckBox(grbPrinter);
    chkColorPrint->setGeometry(330, 78, 156, 18);
    // This box is not in the Localize list, so it keeps the text given here. It stays hidden until
    // FormShow decides whether it is offered.
    chkPrintToFile = new QCheckBox(QStringLiteral("Print to File"), grbPrinter);
    chkPrintToFile->setGeometry(330, 96, 156, 18);
    chkPrintToFile->hide();

    auto *grbRange = new QGroupBox(this);
    grbRange->setGeometry(8, 124, 224, 118);
    rdbPrintAll = new QRadioButton(grbRange);
    rdbPrintAll->setGeometry(12, 20, 120, 18);
    rdbPrintAll->setChecked(true);
    rbdPrintCurPage = new QRadioButton(grbRange);
    rbdPrintCurPage->setGeometry(12, 40, 120, 18);
    rbdPrintPapges = new QRadioButton(grbRange);
    rbdPrintPapges->setGeometry(12, 62, 72, 18);
    edtPages = new QLineEdit(grbRange);
    edtPages->setGeometry(84, 60, 128, 21);
    auto *lblPagesHint = new QLabel(grbRange);
    lblPagesHint->setGeometry(12, 84, 204, 30);
    lblPagesHint->setWordWrap(true);

    auto *grbCopies = new QGroupBox(this);
    grbCopies->setGeometry(238, 124, 266, 72);
    auto *lblCopies = MakeLabel(grbCopies, "Copies:", 10, 24);
    chkCollate = new QCheckBox(grbCopies);
    chkCollate->setGeometry(76, 48, 80, 18);
    chkCollate->setChecked(true);
    // Takes its position from the collate box, which therefore has to be placed first.
    FSpinCopies = DQNewSpinEdit(grbCopies, dqvtInteger, 1, 1, chkCollate->x(), 21, 64);
    imgCollate = new QLabel(grbCopies);
    imgCollate->setGeometry(156, 14, 102, 53);

    auto *grbScale = new QGroupBox(this);
    grbScale->setGeometry(8, 244, 224, 68);
    auto *lblScale = MakeLabel(grbScale, "Scale:", 12, 20);
    auto *lblScaleTo = MakeLabel(grbScale, "Scale to:", 12, 44);
    cmbScalePapers = new QComboBox(grbScale);
    cmbScalePapers->setGeometry(92, 41, 120, 21);
    // Lines up with the paper combo, whose geometry must be set before it is read here.
    FScale = DQNewSpinEdit(grbScale, dqvtInteger, 1, 1, cmbScalePapers->x(), 17, cmbScalePapers->width());
    FScale->SetValue(100);

    auto *grbOffset = new QGroupBox(this);
    grbOffset->setGeometry(238, 198, 266, 64);
    auto *lblPrnOffsetTop = MakeLabel(grbOffset, "Top (cm):", 12, 18);
    auto *lblPrnOffsetLeft = MakeLabel(grbOffset, "Left (cm):", 12, 41);
    FSpinOffsetTop = DQNewSpinEdit(grbOffset, dqvtFloat, -2147483647.0, 0.1, 120, 15, 141);
    // Both offset edits share one change handler, which tells them apart by this tag: 2 is the
    // left offset, anything else the top one.
    FSpinOffsetTop->setProperty("tag", 1);
    FSpinOffsetLeft = DQNewSpinEdit(grbOffset, dqvtFloat, -2147483647.0, 0.1, 120, 38, 141);
    FSpinOffsetLeft->setProperty("tag", 2);

    auto *grbPrint = new QGroupBox(this);
    grbPrint->setGeometry(238, 264, 266, 48);
    auto *lblPrintPages = MakeLabel(grbPrint, "Print:", 10, 22);
    cmbPrintAll = new QComboBox(grbPrint);
    cmbPrintAll->setGeometry(44, 19, 76, 21);
    auto *lblDuplex = MakeLabel(grbPrint, "Duplex", 128, 22);
    cmbDuplex = new QComboBox(grbPrint);
    cmbDuplex->setGeometry(186, 19, 70, 21);
    // The order of the items matters in both combos: GetOptions hands the index of the first to
    // the engine as PrintPages, and FormCloseQuery casts the index of the second to TDQDuplex.
    for (int id : {45053, 45054, 45055})
        cmbPrintAll->addItem(Str(id));
    for (int id : {45386, 45387, 45388, 45389})
        cmbDuplex->addItem(Str(id));
    cmbDuplex->setCurrentIndex(0);

    btnOK = new QPushButton(this);
    btnOK->setGeometry(348, 318, 75, 25);
    btnOK->setDefault(true);
    btnCancel = new QPushButton(this);
    btnCancel->setGeometry(429, 318, 75, 25);

    Localize({{this, "Caption", 45040},         {grbPrinter, "Caption", 45041},   {lblPrinterName, "Caption", 45049},
              {btnPrinterProp, "Caption", 45042}, {lblStatusCaption, "Caption", 45056},    {lblTypeCaption, "Caption", 45057},
              {lblPositionCaption, "Caption", 45058},         {lblCommentCaption, "Caption", 46831},    {chkTaoda, "Caption", 45375},
              {chkColorPrint, "Caption", 45369},  {grbRange, "Caption", 45044}, {rdbPrintAll, "Caption", 45045},
              {rbdPrintCurPage, "Caption", 45046}, {rbdPrintPapges, "Caption", 45047},
              {lblPagesHint, "Caption", 45048},         {grbCopies, "Caption", 45043}, {lblCopies, "Caption", 45050},
              {chkCollate, "Caption", 45051},     {grbScale, "Caption", 46860}, {lblScale, "Caption", 46863},
              {lblScaleTo, "Caption", 46861},         {grbOffset, "Caption", 45414},
              {lblPrnOffsetTop, "Caption", 45370}, {lblPrnOffsetLeft, "Caption", 45404},
              {grbPrint, "Caption", 45383},      {lblPrintPages, "Caption", 45052},    {lblDuplex, "Caption", 45385},
              {btnOK, "Caption", DQStrOK},        {btnCancel, "Caption", DQStrCancel}});
    // These labels were sized for the texts given at creation; the localized captions may be
    // longer or shorter.
    for (QLabel *l : {lblPrinterName, lblStatusCaption, lblTypeCaption, lblPositionCaption, lblCommentCaption, lblCopies, lblScale, lblScaleTo, lblPrnOffsetTop,
                      lblPrnOffsetLeft, lblPrintPages, lblDuplex})
        l->adjustSize();

    // FFilling holds the handler back while FormShow refills the combo. Clearing it gives index
    // -1, which PrinterIndexOf turns into entry 0, so the printer would be changed in the middle
    // of filling.
    connect(cmbPrinters, &QComboBox::currentIndexChanged, this, [this] {
        if (!FFilling)
            cmbPrintersChange();
    });
    connect(btnPrinterProp, &QPushButton::clicked, this, [this] { btnPrinterPropClick(); });
    connect(chkCollate, &QCheckBox::toggled, this, [this] { UpdateCollationSettings(); });
    // clicked comes only from the user, not from setChecked, so choosing this button in code does
    // not pull the focus into the page field.
    connect(rbdPrintPapges, &QRadioButton::clicked, this, [this] { edtPages->setFocus(); });
    edtPages->installEventFilter(this);
    FSpinOffsetTop->OnChange = [this](TDQSpinEdit *s) { SpinOffsetTopChangeEvent(s); };
    FSpinOffsetLeft->OnChange = [this](TDQSpinEdit *s) { SpinOffsetTopChangeEvent(s); };
    connect(btnOK, &QPushButton::clicked, this, [this] { accept(); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { reject(); });
    UpdateCollationSettings();
}

// Entering the page field by mouse or keyboard chooses the page list, so that a typed list is the
// one printed. The event is still passed on to the base class.
bool TDQPrintDialogForm::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == edtPages && event->type() == QEvent::FocusIn)
        rbdPrintPapges->setChecked(true);
    return TDQForm::eventFilter(watched, event);
}

// Entries 0, 1, 2 and 3 give items 0, 0, 1 and 2: entry 1 has no item of its own and falls to the
// first.
int TDQPrintDialogForm::ComboIndexOf(int PrinterIndex) { return PrinterIndex > 1 ? PrinterIndex - 1 : 0; }

// Items 0, 1 and 2 give entries 0, 2 and 3, so entry 1 is never the answer. An empty combo, with
// index -1, gives 0.
int TDQPrintDialogForm::PrinterIndexOf(int ComboIndex) { return ComboIndex >= 1 ? ComboIndex + 1 : 0; }

// The order matters: the list is refreshed before the combo is filled from it, and the combo has
// its item before cmbPrintersChange reads that item back into CurrentPrinter.
void TDQPrintDialogForm::FormShow()
{
    FFilling = true;
    cmbPrinters->clear();
    FOldIndex = ReadPrintersAgain();
    TStringList *names = DQPrinters()->Printers();
    const QIcon icon(QPixmap::fromImage(DQPrinterIcon()));
    // Leaving out entry 1 moves the later printers up by one item, the shift that ComboIndexOf and
    // PrinterIndexOf reckon with.
    for (int i = 0; i < names->Count(); ++i)
        if (i != 1)
            cmbPrinters->addItem(icon, names->Strings(i));
    // Asked of the printer again, because ReadPrintersAgain may have selected another entry than
    // the one it returned.
    const int shown = CurrentPrinter ? CurrentPrinter->PrinterIndex() : 0;
    // For an empty combo qMax keeps the upper bound at 0 instead of -1, since qBound needs its
    // bounds in order.
    cmbPrinters->setCurrentIndex(qBound(0, ComboIndexOf(shown), qMax(0, cmbPrinters->count() - 1)));
    FFilling = false;
    // With no printer installed the output can only go to a file: the
    // print-to-file box shows, checked, and the file is a PDF.
    // A script's dialog may offer it with printers too.
    const bool noPrinter = DQPrinters()->IsEmpty();
    chkPrintToFile->setVisible(noPrinter || FOfferPrintToFile);
    chkPrintToFile->setEnabled(noPrinter || !FDisablePrintToFile);
    if (noPrinter)
        chkPrintToFile->setChecked(true);
    UpdateCollationSettings();
    // This choice starts at its first item at each showing, while the duplex item follows FDuplex.
    cmbPrintAll->setCurrentIndex(0);
    cmbDuplex->setCurrentIndex(int(FDuplex));
    // Called directly because FFilling held the signal back while the item was set.
    cmbPrintersChange();
    // The offsets as centimetres; the change events write them back
    // unchanged.
    const int32_t top = FPrintOffsetTop, left = FPrintOffsetLeft;
    // An offset of 12500 shows as 1.25 cm. SetValue may run the change handler, which writes the
    // same two fields, so the copies taken above are put back afterwards.
    FSpinOffsetTop->SetValue(top / 10000.0);
    FSpinOffsetLeft->SetValue(left / 10000.0);
    FPrintOffsetTop = top;
    FPrintOffsetLeft = left;
}

int TDQPrintDialogForm::ReadPrintersAgain()
{
    TDQPrinterList *list = DQPrinters();
    // Held to the end of the method, so that taking the name, refreshing and looking it up work on
    // one list for all who use this lock.
    std::lock_guard guard(list->Lock());
    // The printer chosen by name (none: the default printer).
    QString chosen;
    // The name has to be taken before Refresh, which can shift the indexes. Entries 0 and 1 are
    // kept by index instead.
    if (CurrentPrinter && CurrentPrinter->PrinterIndex() > 1 && CurrentPrinter->PrinterIndex() < list->Count())
        chosen = list->Printers()->Strings(CurrentPrinter->PrinterIndex());
    // Printers added or removed since the list was read show as they are.
    list->Refresh();
    if (!CurrentPrinter)
        return 0;
    // A printer that moved from entry 3 to entry 2 is found again as 2; one no longer in the list
    // falls back to 0 below.
    int index = chosen.isEmpty() ? CurrentPrinter->PrinterIndex() : list->Printers()->IndexOf(chosen);
    if (index < 0 || index >= list->Count())
        index = 0;
    // Cancel puts this back, also when the offer below differs from it.
    const int before = index;
    // Without a default printer the first real one is offered, never the
    // virtual printer that cannot print.
    if (index <= 1 && list->DefaultPrinterIndex() == 1 && !list->IsEmpty())
        index = 2;
    try {
        CurrentPrinter->SetPrinterIndex(index);
    } catch (const Exception &) {
        // The dialog shows the list; the user chooses.
    }
    // The printer may stand at entry 2 by now while this is still 0 or 1, so callers must not take
    // it for the current selection.
    return before;
}

// The printer is selected first, since both updates below read their data from CurrentPrinter.
void TDQPrintDialogForm::cmbPrintersChange()
{
    if (CurrentPrinter) {
        try {
            CurrentPrinter->SetPrinterIndex(PrinterIndexOf(cmbPrinters->currentIndex()));
        } catch (const Exception &) {
            // A printer that went away keeps the old selection.
        }
    }
    UpdatePrinterSettings();
    FillScalePapers();
}

void TDQPrintDialogForm::FillScalePapers()
{
    cmbScalePapers->clear();
    // Item 0 means no paper to scale to, so paper i sits at item i + 1; GetPageInfo takes the 1
    // off again.
    cmbScalePapers->addItem(Str(46862));
    if (CurrentPrinter) {
        if (TDQPrinterInfo *info = CurrentPrinter->GetPrinterInfo()) {
            TStringList *papers = info->PaperNames();
            // The bound leaves out the last name: five names give items 1 to 4, and one name or
            // none adds nothing.
            for (int i = 0; i + 1 < papers->Count(); ++i)
                cmbScalePapers->addItem(papers->Strings(i));
        }
    }
    cmbScalePapers->setCurrentIndex(0);
}

void TDQPrintDialogForm::UpdatePrinterSettings()
{
    // Cleared first, so that each early return below leaves empty lines and not those of the
    // printer shown before.
    for (QLabel *l : {lblStatus, lblType, lblPosition, lblCommon})
        l->clear();
    // No printer because the printer system is down: the clerk is told
    // why only a file can be printed to.
    if (DQPrinters()->IsEmpty() && !DQPrintBackend().ServiceRunning()) {
        lblStatus->setText(QStringLiteral("打印服务没有运行（只能打印到文件）"));
        return;
    }
    if (!CurrentPrinter)
        return;
    TDQPrinterInfo *info = CurrentPrinter->GetPrinterInfo();
    if (!info || info->Device().isEmpty())
        return;
    PrinterCapabilities caps;
    if (!DQPrintBackend().Capabilities(info->Device(), caps))
        return;
    const PrinterStatus status = DQPrintBackend().Status(info->Device());
    // The queue's driver, place and comment as the printer system has
    // them; the state goes to the status line only.
    lblType->setText(status.MakeAndModel.isEmpty() ? info->Driver() : status.MakeAndModel);
    lblPosition->setText(status.Location.isEmpty() ? info->Port() : status.Location);
    lblCommon->setText(status.Info);
    lblStatus->setText(DQPrinterStatusText(status));
}

void TDQPrintDialogForm::UpdateCollationSettings()
{
    imgCollate->setPixmap(QPixmap::fromImage(DQCollatePicture(chkCollate->isChecked())));
}

void TDQPrintDialogForm::btnPrinterPropClick()
{
    // NeedRebuild is set here but not cleared, so opening the properties again without a change
    // keeps the mark for GetOptions.
    if (CurrentPrinter && CurrentPrinter->PropertiesDlg())
        NeedRebuild = true;
    UpdatePrinterSettings();
}

void TDQPrintDialogForm::SpinOffsetTopChangeEvent(TDQSpinEdit *Sender)
{
    const double cm = Sender->Value();
    // 1.25 cm gives 12500. The product stays a double until the range check has passed, because
    // converting one that does not fit into int32_t is undefined.
    const double thousandths = cm * 10000;
    // Out of range values keep the last good offset rather than wrapping.
    if (!std::isfinite(thousandths) || std::fabs(thousandths) > 2147483647.0)
        return;
    const int32_t v = int32_t(Round(thousandths));
    if (Sender->property("tag").toInt() == 2)
        FPrintOffsetLeft = v;
    else
        FPrintOffsetTop = v;
}

// Zero and negative values give 1, the smallest scale; if reading the edit throws, the answer is
// full size, 100.
int TDQPrintDialogForm::ScaleFactor() const
{
    try {
        const int v = FScale->AsInteger();
        return v > 0 ? v : 1;
    } catch (...) {
        return 100;
    }
}

void TDQPrintDialogForm::GetPageInfo(int &aPaperWidth, int &aPaperHeight, int &apgSize) const
{
    const int item = cmbScalePapers->currentIndex();
    if (item <= 0 || !CurrentPrinter) {
        apgSize = -1;
        return;
    }
    TDQPrinterInfo *info = CurrentPrinter->GetPrinterInfo();
    // The combo was filled from the paper names, but the sizes are counted separately, so the item
    // is checked against that count too. Item 3 reads index 2 and needs at least three sizes.
    if (!info || item - 1 >= info->PaperSizesCount()) {
        apgSize = -1;
        return;
    }
    apgSize = info->GetPaperSize(item - 1);
    aPaperWidth = info->GetPaperWidth(item - 1);
    aPaperHeight = info->GetPaperHeight(item - 1);
}

int TDQPrintDialogForm::GetCopies() const { return FSpinCopies->AsInteger(); }

void TDQPrintDialogForm::SetCopies(int Value) { FSpinCopies->SetAsInteger(Value); }

// Besides checking, this stores what GetOptions reads later: the duplex item goes to FDuplex and
// the file name to CurrentPrinter. Until it has run, GetOptions answers the earlier duplex mode.
bool TDQPrintDialogForm::FormCloseQuery()
{
    FDuplex = TDQDuplex(qBound(0, cmbDuplex->currentIndex(), 3));
    // Drops the file name of an earlier run, so that printing without a file leaves none behind.
    if (CurrentPrinter)
        CurrentPrinter->SetFileName(QString());
    // The pages first: a wrong list is mended before a file is asked for.
    if (!CheckPageText())
        return false;
    if (chkPrintToFile->isChecked()) {
        // Without a printer the file is the PDF a printer would have been
        // sent, named as such.
        const bool pdf = DQPrinters()->IsEmpty();
        QString name;
        if (!DQUi().FileDialogs->SaveFile(this, QStringLiteral("打印到文件"),
                                          pdf ? QStringLiteral("PDF 文件 (*.pdf)") : QStringLiteral("打印机文件 (*.prn)"),
                                          name)) {
            // Giving up the file dialog gives up the print dialog too: accept looks for this
            // result and then calls reject.
            SetModalResult(mrCancel);
            setResult(mrCancel);
            return false;
        }
        // completeBaseName drops only the last extension, so when a PDF is written "out/a.b.txt"
        // becomes "out/a.b.pdf". The extension always follows the kind of output, not what was
        // typed.
        const QFileInfo fi(name);
        if (CurrentPrinter)
            CurrentPrinter->SetFileName(fi.path() + u'/' + fi.completeBaseName() +
                                        (pdf ? QStringLiteral(".pdf") : QStringLiteral(".prn")));
    }
    return true;
}

bool TDQPrintDialogForm::CheckPageText()
{
    // The list is checked with the parser that prints it, so what passes
    // here prints as shown; a stale text blocks OK even when every page is
    // chosen, as it always has.
    edtPages->setText(edtPages->text().trimmed());
    // An empty text passes whichever button is chosen, and the parser is not asked.
    if (edtPages->text().isEmpty())
        return true;
    try {
        const TDQPageList list = DQParsePageText(edtPages->text(), FMaxPage);
        // A script's dialog names the pages it allows.
        if (FMaxPage > 0 && rbdPrintPapges->isChecked()) {
            // A lower limit of 0 or less counts as 1. With limits 3 and 8, the range 2 to 5 fails
            // at its start and 7 to 9 at its end. Here every range must lie inside the limits,
            // while the page count check below is content with one that touches the document.
            const int low = std::max(1, FMinPage);
            for (const TDQPageRange &r : list.Ranges) {
                if (r.From < low || r.To > FMaxPage || r.From > r.To) {
                    DQMessageBox(QStringLiteral("页码应在 %1 到 %2 之间。").arg(low).arg(FMaxPage), Str(47437),
                                 mtError, mbOK, this);
                    edtPages->setFocus();
                    return false;
                }
            }
        }
        // A list naming no page there is would print nothing at all.
        if (FPageCount > 0 && rbdPrintPapges->isChecked() &&
            std::none_of(list.Ranges.cbegin(), list.Ranges.cend(),
                         [this](const TDQPageRange &r) { return r.From <= FPageCount && r.To >= 1; })) {
            // Reached only when no range touches the document: of 10 pages, 8 to 20 passes and 12
            // to 20 ends here.
            DQMessageBox(QStringLiteral("页码应在 %1 到 %2 之间。").arg(1).arg(FPageCount), Str(47437), mtError, mbOK,
                         this);
            edtPages->setFocus();
            return false;
        }
    } catch (const Exception &e) {
        // A list the parser refuses arrives as an exception, and its own text tells the user what
        // is wrong.
        DQMessageBox(e.Message(), Str(47437), mtError, mbOK, this);
        edtPages->setFocus();
        return false;
    }
    return true;
}

void TDQPrintDialogForm::accept()
{
    if (!FormCloseQuery()) {
        // The check fails in two ways. A bad page list leaves the dialog open for correction,
        // while a cancelled file dialog has set mrCancel and leaves through reject, so that the
        // old printer is restored as well.
        if (result() == mrCancel && chkPrintToFile->isChecked())
            reject();
        return;
    }
    SetModalResult(mrOk);
    setResult(mrOk);
}

void TDQPrintDialogForm::reject()
{
    // FOldIndex is 0 until FormShow has filled it, so cancelling without FormShow moves the
    // printer to entry 0.
    if (CurrentPrinter && CurrentPrinter->PrinterIndex() != FOldIndex) {
        // A failure to select the old printer is swallowed, so that the cancel result below is set
        // in any case.
        try {
            CurrentPrinter->SetPrinterIndex(FOldIndex);
        } catch (const Exception &) {
        }
    }
    SetModalResult(mrCancel);
    setResult(mrCancel);
}

void TDQPrintDialogForm::SetOptions(const TDQPrintDialogOptions &Options)
{
    SetCopies(Options.Copies);
    chkCollate->setChecked(Options.Collate);
    // The box means the opposite of the option: checked leaves the background picture out.
    // GetOptions turns it round again.
    chkTaoda->setChecked(!Options.PrintBackGroundPicture);
    chkColorPrint->setChecked(Options.ColorPrint);
    // Only the fields are set here; FormShow brings them into the spin edits.
    FPrintOffsetTop = Options.PrintOffsetTop;
    FPrintOffsetLeft = Options.PrintOffsetLeft;
    rbdPrintCurPage->setEnabled(Options.CanPrintCurrentPage);
    rbdPrintPapges->setEnabled(Options.CanPrintPageList);
    edtPages->setEnabled(Options.CanPrintPageList);
    FDuplex = TDQDuplex(qBound(0, Options.Duplex, 3));
    // A choice the caller does not allow falls back to all pages, so that a disabled button is
    // never the checked one.
    switch (Options.PageChoice) {
    case TDQPrintDialogOptions::pcAll: rdbPrintAll->setChecked(true); break;
    case TDQPrintDialogOptions::pcCurrent:
        (Options.CanPrintCurrentPage ? rbdPrintCurPage : rdbPrintAll)->setChecked(true);
        break;
    case TDQPrintDialogOptions::pcList:
        (Options.CanPrintPageList ? rbdPrintPapges : rdbPrintAll)->setChecked(true);
        edtPages->setText(Options.CanPrintPageList ? Options.PageText : QString());
        break;
    }
    FMinPage = Options.MinPage;
    // A value of 0 here or in FPageCount turns off the check in CheckPageText that depends on it.
    FMaxPage = Options.MaxPage;
    FPageCount = Options.PageCount;
    FOfferPrintToFile = Options.OfferPrintToFile;
    FDisablePrintToFile = Options.DisablePrintToFile;
    // Not final: without a printer FormShow checks the box whatever is asked for here.
    chkPrintToFile->setChecked(Options.PrintToFile);
}

void TDQPrintDialogForm::GetOptions(TDQPrintDialogOptions &Options) const
{
    Options.Copies = GetCopies();
    Options.Collate = chkCollate->isChecked();
    Options.PrintBackGroundPicture = !chkTaoda->isChecked();
    Options.ColorPrint = chkColorPrint->isChecked();
    Options.PrintOffsetTop = FPrintOffsetTop;
    Options.PrintOffsetLeft = FPrintOffsetLeft;
    if (rdbPrintAll->isChecked())
        Options.PageChoice = TDQPrintDialogOptions::pcAll;
    else if (rbdPrintCurPage->isChecked())
        Options.PageChoice = TDQPrintDialogOptions::pcCurrent;
    else
        Options.PageChoice = TDQPrintDialogOptions::pcList;
    // Text left in the field while another choice is active is not passed on.
    Options.PageText = Options.PageChoice == TDQPrintDialogOptions::pcList ? edtPages->text() : QString();
    Options.PrintPages = qMax(0, cmbPrintAll->currentIndex());
    Options.ScaleFactor = ScaleFactor();
    // These values stay as they are when no paper is chosen: GetPageInfo then sets only the size,
    // to -1.
    int w = 0, h = 0, size = -1;
    GetPageInfo(w, h, size);
    Options.ScalePageSize = size;
    Options.ScalePageWidth = w;
    Options.ScalePageHeight = h;
    Options.Duplex = int(FDuplex);
    Options.NeedRebuild = NeedRebuild;
    // isHidden asks about the box itself. isVisible would be false for it whenever the dialog is
    // not on the screen, as after closing, and the choice would be lost.
    Options.PrintToFile = !chkPrintToFile->isHidden() && chkPrintToFile->isChecked();
    Options.FileName = Options.PrintToFile && CurrentPrinter ? CurrentPrinter->FileName() : QString();
}
