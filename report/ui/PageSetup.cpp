/*
 * Runs the page setup dialog over a page setting that the form owns. Opening it loads the setting
 * into the controls, then the printer list; choosing a printer fills its papers and bins, and the
 * paper step brings size edits, orientation and preview into line. Paper, orientation, bin and
 * title go into the setting as they are edited, while margins, columns and check boxes are read
 * only on OK. Accepting stores the controls first, then checks the printer name and applies the
 * setting to the printer before the dialog closes.
 */
#include "report/ui/PageSetup.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPaintEvent>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <cmath>

#include "platform/core/Exception.h"
#include "platform/core/Rounding.h"
#include "platform/core/StringTable.h"
#include "platform/gui/Colors.h"
#include "platform/widgets/SpinEdit.h"
#include "report/model/Persistent.h"
#include "report/output/PrinterList.h"
#include "report/ui/DialogPictures.h"

namespace {

// A label as tall as a spin edit, so that the edit's top is the label's.
QLabel *RowLabel(QWidget *parent, int x, int y)
{
    auto *l = new QLabel(parent);
    l->setGeometry(x, y, 110, 21);
    l->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    return l;
}

QCheckBox *Check(QWidget *parent, int x, int y, int w = 260)
{
    auto *c = new QCheckBox(parent);
    c->setGeometry(x, y, w, 20);
    return c;
}

QColor Qc(TColor c) { return ColorToQColor(c); }

} // namespace

TDQPageImage::TDQPageImage(TDQPageSetupForm *Form, QWidget *parent) : QWidget(parent), FForm(Form) {}

void TDQPageImage::SetLayout(int aColumns, float)
{
    FColumns = aColumns;
    DrawPage();
}

// Renders the page into FPageImage, which paintEvent only copies. The margins come from the form's
// spin edits rather than the setting, so unsaved values show at once; those edits must exist
// before the first call.
void TDQPageImage::DrawPage()
{
    const TDQPageSetting *s = FForm ? FForm->PageSetting() : nullptr;
    // A missing setting or an empty size would divide by zero below. The previous picture is left
    // in place.
    if (!s || s->PageHeight <= 0 || s->PageWidth <= 0 || width() <= 0 || height() <= 0)
        return;
    const double W = s->PageWidth, H = s->PageHeight;
    int h = height();
    // Starts at full height with the page's proportions. For a 21000 x 29700 page in the 136 x 292
    // preview, 292 gives a width of 206; the loop goes down to height 172, where the width is 122
    // and fits.
    int w = int(Round(h * W / H));
    // Shrink in steps of 20 until the page fits across; never below zero.
    while (w >= width() && h > 20) {
        h -= 20;
        w = int(Round(h * W / H));
    }
    // Pixels per page unit. The edits count in units a hundred times larger than PageWidth, hence
    // the factor 100: a top margin of 10 at height 172 is 10 * 100 * 172 / 29700, cut to 5 pixels.
    const double sx = w / W, sy = h / H;
    const int top = int(FForm->FSpinMarginTop->Value() * 100 * sy);
    const int bottom = int(FForm->FSpinMarginBottom->Value() * 100 * sy);
    const int left = int(FForm->FSpinMarginLeft->Value() * 100 * sx);
    const int right = int(FForm->FSpinMarginRight->Value() * 100 * sx);

    FPageImage = QImage(size(), QImage::Format_RGB32);
    QPainter p(&FPageImage);
    p.fillRect(FPageImage.rect(), Qc(clBtnFace));
    // Centres the page; the 122 x 172 page above starts at x 7, y 60.
    const int x0 = (width() - w) / 2, y0 = (height() - h) / 2;
    const int x1 = x0 + w, y1 = y0 + h;
    FPageRect = QRect(x0, y0, w, h);
    // A rectangle built from two points includes both corners, so the far ones are one less than
    // the edge. The sheet stops 5 pixels short at the right and bottom to leave room for the
    // shadow.
    p.fillRect(QRect(QPoint(x0, y0), QPoint(x1 - 5 - 1, y1 - 5 - 1)), Qc(clWindow));
    const QColor grey = ColorToQColor(8421504);
    p.fillRect(QRect(QPoint(x0 + 6, y1 - 5), QPoint(x1 - 1, y1 - 1)), grey);
    p.fillRect(QRect(QPoint(x1 - 5, y0 + 6), QPoint(x1 - 1, y1 - 1)), grey);
    // The extra 6 at the far corner is the 5-pixel shadow plus one pixel that keeps the frame off
    // the margin itself.
    const QRect area(QPoint(x0 + left + 1, y0 + top + 1), QPoint(x1 - right - 6 - 1, y1 - bottom - 6 - 1));
    // Margins that together exceed the page turn the area inside out; then no dotted frame is
    // drawn.
    if (area.isValid()) {
        p.fillRect(area, Qc(clWindow));
        p.setPen(QPen(Qt::black, 1, Qt::DotLine));
        p.setBrush(Qt::NoBrush);
        // An outline drawn with a one-pixel pen reaches one pixel beyond the rectangle's width and
        // height, so it is shrunk to stay inside the area.
        p.drawRect(area.adjusted(0, 0, -1, -1));
    }
    p.end();
    update();
}

// Copies just the exposed part of the ready picture. Until DrawPage has succeeded once there is
// none, and the background colour is painted instead.
void TDQPageImage::paintEvent(QPaintEvent *event)
{
    QPainter p(this);
    if (FPageImage.isNull())
        p.fillRect(rect(), Qc(clBtnFace));
    else
        p.drawImage(event->rect(), FPageImage, event->rect());
}

TDQPageSetupForm::TDQPageSetupForm(QWidget *parent)
    : TDQForm(parent), FPageSetting(std::make_unique<TDQPageSetting>())
{
    setObjectName("DQPageSetupForm");
    setWindowTitle(QStringLiteral("Page setup"));
    setFixedSize(472, 368);

    pgcSetup = new QTabWidget(this);
    pgcSetup->setGeometry(8, 8, 304, 322);
    auto *tabPaper = new QWidget;
    auto *tabSource = new QWidget;
    auto *tabMargins = new QWidget;
    FOptionsTab = new QWidget;
    // The tabs are added without captions; tabIds further down names them by position, so the two
    // orders must agree.
    pgcSetup->addTab(tabPaper, QString());
    pgcSetup->addTab(tabSource, QString());
    pgcSetup->addTab(tabMargins, QString());
    pgcSetup->addTab(FOptionsTab, QString());

    // Paper.
    auto *lblPrinterName = RowLabel(tabPaper, 8, 10);
    cmbPrinterNames = new QComboBox(tabPaper);
    cmbPrinterNames->setEditable(true);
    cmbPrinterNames->setGeometry(76, 10, 212, 22);
    auto *lblPaperSize = RowLabel(tabPaper, 8, 38);
    cmbPaperNames = new QComboBox(tabPaper);
    cmbPaperNames->setGeometry(76, 38, 212, 22);
    lblPaperWidth = RowLabel(tabPaper, 8, 66);
    lblPaperHeight = RowLabel(tabPaper, 8, 92);
    auto *grbOrientation = new QGroupBox(tabPaper);
    grbOrientation->setGeometry(8, 120, 280, 72);
    rdbPortrait = new QRadioButton(grbOrientation);
    rdbPortrait->setGeometry(14, 22, 100, 20);
    rdbPortrait->setChecked(true);
    rdbLandscape = new QRadioButton(grbOrientation);
    rdbLandscape->setGeometry(14, 46, 100, 20);
    imgPortrait = new QLabel(grbOrientation);
    imgPortrait->setGeometry(200, 22, 36, 40);
    imgPortrait->setPixmap(QPixmap::fromImage(DQOrientationPicture(false)));
    imgLandScape = new QLabel(grbOrientation);
    // Both pictures share one place, and PaperChange shows the one that fits the orientation.
    imgLandScape->setGeometry(200, 22, 36, 40);
    imgLandScape->setPixmap(QPixmap::fromImage(DQOrientationPicture(true)));
    imgLandScape->hide();
    chkUnlimitedHeight = Check(tabPaper, 8, 200);
    auto *lblTitle = RowLabel(tabPaper, 8, 228);
    edtTitle = new QLineEdit(tabPaper);
    edtTitle->setGeometry(76, 228, 212, 21);

    // Bins.
    auto *lblPaperTray = RowLabel(tabSource, 8, 8);
    lstBinNames = new QListWidget(tabSource);
    lstBinNames->setGeometry(8, 32, 280, 220);

    // Margins and columns.
    auto *grbMargins = new QGroupBox(tabMargins);
    grbMargins->setGeometry(8, 8, 280, 132);
    auto *lblMarginTop = RowLabel(grbMargins, 12, 22);
    auto *lblMarginBottom = RowLabel(grbMargins, 12, 48);
    auto *lblMarginLeft = RowLabel(grbMargins, 12, 74);
    auto *lblMarginRight = RowLabel(grbMargins, 12, 100);
    // The edits start at x 120, so 280 - 124 = 156 lets them end 4 pixels before the group's right
    // edge. The columns group has the same width and uses the same value.
    const int spinWidth = grbMargins->width() - 124;
    FSpinMarginTop = DQNewSpinEdit(grbMargins, dqvtFloat, -2147483647.0, 0.1, 120, lblMarginTop->y(), spinWidth);
    FSpinMarginBottom = DQNewSpinEdit(grbMargins, dqvtFloat, -2147483647.0, 0.1, 120, lblMarginBottom->y(), spinWidth);
    FSpinMarginLeft = DQNewSpinEdit(grbMargins, dqvtFloat, -2147483647.0, 0.1, 120, lblMarginLeft->y(), spinWidth);
    FSpinMarginRight = DQNewSpinEdit(grbMargins, dqvtFloat, -2147483647.0, 0.1, 120, lblMarginRight->y(), spinWidth);
    auto *grbColumns = new QGroupBox(tabMargins);
    grbColumns->setGeometry(8, 148, 280, 80);
    auto *lblColCount = RowLabel(grbColumns, 12, 22);
    auto *lblColGap = RowLabel(grbColumns, 12, 48);
    FSpinColCount = DQNewSpinEdit(grbColumns, dqvtInteger, 1, 1, 120, lblColCount->y(), spinWidth);
    FSpinColGap = DQNewSpinEdit(grbColumns, dqvtFloat, -2147483647.0, 0.1, 120, lblColGap->y(), spinWidth);

    // Other options.
    auto *grbOptions = new QGroupBox(FOptionsTab);
    grbOptions->setGeometry(8, 8, 280, 250);
    chkPrintToPrevPage = Check(grbOptions, 12, 22);
    chkDoublePass = Check(grbOptions, 12, 46);
    chkTaoda = Check(grbOptions, 12, 70);
    chkColorPrint = Check(grbOptions, 12, 94);
    chkNewPage = Check(grbOptions, 12, 118);
    chkConvertNulls = Check(grbOptions, 12, 142);
    chkPageMode = Check(grbOptions, 12, 166);
    auto *lblDuplex = RowLabel(grbOptions, 12, 196);
    cmbDuplex = new QComboBox(grbOptions);
    cmbDuplex->setGeometry(120, 196, 100, 21);
    // An item's position is the number stored as Duplex: FormShow selects by it and FormCloseQuery
    // converts it back, so the order must follow TDQDuplex.
    for (int id : {45386, 45387, 45388, 45389})
        cmbDuplex->addItem(DQLoadStr(id));
    cmbDuplex->setCurrentIndex(0);

    auto *grbPreview = new QGroupBox(this);
    grbPreview->setGeometry(318, 8, 146, 322);
    FPreviewPage = new TDQPageImage(this, grbPreview);
    FPreviewPage->setGeometry(5, 20, grbPreview->width() - 10, grbPreview->height() - 30);

    btnOK = new QPushButton(this);
    btnOK->setGeometry(308, 337, 75, 25);
    btnOK->setDefault(true);
    btnCancel = new QPushButton(this);
    btnCancel->setGeometry(389, 337, 75, 25);

    Localize({{this, "Caption", 45390},           {lblPrinterName, "Caption", 45371}, {lblPaperSize, "Caption", 45395},
              {lblPaperWidth, "Caption", 45396},   {lblPaperHeight, "Caption", 45397}, {grbOrientation, "Caption", 45392},
              {rdbPortrait, "Caption", 45393},     {rdbLandscape, "Caption", 45394},
              {chkUnlimitedHeight, "Caption", 45413}, {lblTitle, "Caption", 45372},
              {lblPaperTray, "Caption", 45412},    {grbMargins, "Caption", 45398},    {lblMarginTop, "Caption", 45401},
              {lblMarginBottom, "Caption", 45403}, {lblMarginLeft, "Caption", 45400},
              {lblMarginRight, "Caption", 45402},  {grbColumns, "Caption", 45408},    {lblColCount, "Caption", 45409},
              {lblColGap, "Caption", 45410},       {grbOptions, "Caption", 45406},
              {chkPrintToPrevPage, "Caption", 45407}, {chkDoublePass, "Caption", 45374},
              {chkTaoda, "Caption", 45375},        {chkColorPrint, "Caption", 45369}, {chkNewPage, "Caption", 45368},
              {chkConvertNulls, "Caption", 45415}, {chkPageMode, "Caption", 45270},  {lblDuplex, "Caption", 45385},
              {grbPreview, "Caption", 45399},      {btnOK, "Caption", DQStrOK},     {btnCancel, "Caption", DQStrCancel}});
    const int tabIds[] = {45391, 45411, 45398, 45405};
    for (int i = 0; i < 4; ++i)
        if (const QString t = DQLoadStr(tabIds[i]); !t.isEmpty())
            pgcSetup->setTabText(i, t);

    // The size edits start right of their labels' text.
    for (QLabel *l : {lblPaperWidth, lblPaperHeight})
        l->setFixedWidth(l->sizeHint().width());
    FSpinPaperWidth =
        DQNewSpinEdit(tabPaper, dqvtFloat, 0, 1, lblPaperWidth->geometry().right() + 2, lblPaperWidth->y(), 86);
    FSpinPaperHeight = DQNewSpinEdit(tabPaper, dqvtFloat, 0, 1, FSpinPaperWidth->x(), lblPaperHeight->y(), 86);

    // Both combo boxes use activated, which fires on the user's choice and not when code sets the
    // index. Filling the lists therefore starts no handler, and FormShow has to call PrinterChange
    // itself.
    connect(cmbPrinterNames, &QComboBox::activated, this, [this] { PrinterChange(); });
    connect(cmbPaperNames, &QComboBox::activated, this, [this] { cmbPaperNamesChange(); });
    connect(rdbPortrait, &QRadioButton::clicked, this, [this] { rdbPortraitClick(); });
    connect(rdbLandscape, &QRadioButton::clicked, this, [this] { rdbPortraitClick(); });
    connect(lstBinNames, &QListWidget::itemClicked, this, [this] { lstBinNamesClick(); });
    connect(edtTitle, &QLineEdit::editingFinished, this, [this] { edtTitleExit(); });
    for (TDQSpinEdit *s : {FSpinPaperWidth, FSpinPaperHeight}) {
        connect(s, &QLineEdit::editingFinished, this, [this] { OnPagerWidthExitEvent(); });
        // The arrow buttons do not end the editing, so they need their own way to the handler that
        // leaving the edit uses.
        s->OnTopClick = s->OnBottomClick = [this](TDQSpinEdit *) { OnPagerWidthExitEvent(); };
    }
    for (TDQSpinEdit *s : {FSpinMarginTop, FSpinMarginBottom, FSpinMarginLeft, FSpinMarginRight}) {
        connect(s, &QLineEdit::editingFinished, this, [this] { OnMarginExitEvent(); });
        s->OnTopClick = s->OnBottomClick = [this](TDQSpinEdit *) { OnMarginExitEvent(); };
    }
    for (TDQSpinEdit *s : {FSpinColCount, FSpinColGap})
        connect(s, &QLineEdit::editingFinished, this, [this] { OnMarginExitEvent(); });
    // Goes to the accept override below, where the setting is stored and checked before closing.
    connect(btnOK, &QPushButton::clicked, this, [this] { accept(); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { reject(); });
}

TDQPageSetupForm::~TDQPageSetupForm() = default;

// Asked by the handlers that run when an edit loses the focus. If the focus went to Cancel, they
// leave the edit's content unused.
bool TDQPageSetupForm::CancelActive() const { return focusWidget() == btnCancel; }

// Loads what does not depend on a printer. FPreviewVariant must be settled before, as it decides
// which field the shared check box shows. Margins and column gap are stored ten times larger than
// shown: 100 appears as 10. btnOKClick reverses this.
void TDQPageSetupForm::Init()
{
    TDQPageSetting *s = FPageSetting.get();
    chkPrintToPrevPage->setChecked(s->PrintToPrevPage);
    chkDoublePass->setChecked(s->DoublePass);
    // One box, two meanings: "apply to all pages" in the preview's variant,
    // "unlimited height" in the designer's.
    chkUnlimitedHeight->setChecked(FPreviewVariant ? s->ApplyToAllPages : s->UnlimitedHeight);
    chkTaoda->setChecked(s->PrintBackGroundPicture);
    chkColorPrint->setChecked(s->ColorPrint);
    chkNewPage->setChecked(s->NewPageAfterPrint);
    chkConvertNulls->setChecked(s->ConvertNulls);
    FSpinColCount->SetValue(s->ColCount());
    FSpinColGap->SetValue(s->ColGap() / 10);
    FSpinMarginLeft->SetValue(s->MarginLeft() / 10);
    FSpinMarginTop->SetValue(s->MarginTop() / 10);
    FSpinMarginRight->SetValue(s->MarginRight() / 10);
    FSpinMarginBottom->SetValue(s->MarginBottom() / 10);
}

void TDQPageSetupForm::FormShow()
{
    // A setting without a valid column count is shown, and on OK stored, as one column.
    if (FSpinColCount->AsInteger() <= 0)
        FSpinColCount->SetValue(1);
    cmbPrinterNames->clear();
    TStringList *names = DQPrinters()->Printers();
    for (int i = 0; i < names->Count(); ++i)
        cmbPrinterNames->addItem(names->Strings(i));
    // Without a current printer the first entry is chosen. An index beyond the list is pulled back
    // to its last entry.
    const int index = FCurPrinter ? FCurPrinter->PrinterIndex() : 0;
    cmbPrinterNames->setCurrentIndex(qBound(0, index, cmbPrinterNames->count() - 1));
    edtTitle->setText(FPageSetting->Title);
    cmbDuplex->setCurrentIndex(int(FPageSetting->Duplex));
    // Selecting the entry in code did not load its papers and bins, so that is done here; it also
    // leads to the first drawing of the preview.
    PrinterChange();
}

// Has to run before Init, which reads the variant set here. Columns cannot be changed in this
// variant, and with a report present the options tab shows only if CanRebuild holds.
void TDQPageSetupForm::PrepareForPreview()
{
    FPreviewVariant = true;
    FSpinColCount->setEnabled(false);
    FSpinColGap->setEnabled(false);
    chkUnlimitedHeight->setVisible(true);
    DQSetStrProp(chkUnlimitedHeight, "Caption", 45384);
    if (FCurReport)
        pgcSetup->setTabVisible(pgcSetup->indexOf(FOptionsTab), CanRebuild);
}

bool TDQPageSetupForm::Execute()
{
    // Init goes first: FormShow corrects the column count it loaded, and ends in a preview drawing
    // that reads the margin edits it filled. The form's own setting is edited in place, and Cancel
    // does not restore what was already written, so the return value tells whether to use it.
    Init();
    FormShow();
    return exec() == mrOk;
}

bool TDQPageSetupForm::PreviewPageSetup()
{
    PrepareForPreview();
    Init();
    FormShow();
    return exec() == mrOk;
}

// Reloads papers and bins for the chosen printer and matches the setting's size to one of its
// papers. The size itself is not replaced here, only the paper number.
void TDQPageSetupForm::PrinterChange()
{
    FPrinterInfo = nullptr;
    const int index = cmbPrinterNames->currentIndex();
    if (index >= 0) {
        try {
            FPrinterInfo = DQPrinters()->GetPrinterInfo(index);
        } catch (const Exception &) {
            // A printer that cannot be queried counts as one without information: both lists stay
            // empty and the setting is left alone.
            FPrinterInfo = nullptr;
        }
    }
    cmbPaperNames->clear();
    lstBinNames->clear();
    if (!FPrinterInfo)
        return;
    TDQPageSetting *s = FPageSetting.get();
    for (int i = 0; i < FPrinterInfo->PaperNames()->Count(); ++i)
        cmbPaperNames->addItem(FPrinterInfo->PaperNames()->Strings(i));
    for (int i = 0; i < FPrinterInfo->BinNames()->Count(); ++i)
        lstBinNames->addItem(FPrinterInfo->BinNames()->Strings(i));
    // Papers are listed upright: compare the setting upright too.
    int w = s->PageWidth, h = s->PageHeight;
    // A landscape setting of 29700 x 21000 is compared as 21000 x 29700. Only the local copies are
    // swapped.
    if (s->PageOr() == dqpoLandscape)
        std::swap(w, h);
    const int count = FPrinterInfo->PaperSizesCount();
    // The search falls back to the last entry, which the paper handlers treat as the custom size.
    // With no papers at all this is -1 and PageSize keeps its value.
    int found = count - 1;
    for (int i = 0; i < count; ++i) {
        // One unit of difference is allowed on each side, so a size rounded slightly differently
        // still finds its paper.
        if (std::abs(FPrinterInfo->GetPaperWidth(i) - w) <= 1 && std::abs(FPrinterInfo->GetPaperHeight(i) - h) <= 1) {
            found = i;
            break;
        }
    }
    if (found >= 0)
        s->PageSize = uint16_t(FPrinterInfo->GetPaperSize(found));
    PaperChange();
}

// Brings the paper controls and the preview into line with the setting. The paths that change
// printer, paper, orientation or size end here after writing their part, so this method is where
// the controls catch up.
void TDQPageSetupForm::PaperChange()
{
    if (FUpdating)
        return;
    // While this is set, a nested call returns at once and OnMarginExitEvent does nothing;
    // otherwise changing the edits could start the work again halfway through.
    FUpdating = true;
    TDQPageSetting *s = FPageSetting.get();
    const bool landscape = s->PageOr() == dqpoLandscape;
    rdbPortrait->setChecked(!landscape);
    rdbLandscape->setChecked(landscape);
    imgPortrait->setVisible(!landscape);
    imgLandScape->setVisible(landscape);
    // The setting holds hundredths of the shown unit: 21000 appears as 210.
    FSpinPaperWidth->SetValue(s->PageWidth / 100.0);
    FSpinPaperHeight->SetValue(s->PageHeight / 100.0);
    if (FPrinterInfo) {
        lstBinNames->setCurrentRow(FPrinterInfo->GetBinIndex(s->PageBin));
        const int paper = FPrinterInfo->GetPaperSizeIndex(s->PageSize);
        cmbPaperNames->setCurrentIndex(paper);
        // Only the last entry lets the user type a size; for the others the edits merely show the
        // paper's measurements.
        const bool custom = paper == cmbPaperNames->count() - 1;
        FSpinPaperWidth->setEnabled(custom);
        FSpinPaperHeight->setEnabled(custom);
        if (custom) {
            // Takes the size back from the edits, so the setting holds exactly what they accepted
            // and show.
            s->PageWidth = int32_t(Round(FSpinPaperWidth->Value() * 100));
            s->PageHeight = int32_t(Round(FSpinPaperHeight->Value() * 100));
        }
    }
    FPreviewPage->DrawPage();
    FUpdating = false;
}

// Choosing a listed paper overwrites the setting's size. Choosing the last, custom entry keeps the
// present width and height as the starting point for typing.
void TDQPageSetupForm::cmbPaperNamesChange()
{
    const int i = cmbPaperNames->currentIndex();
    if (!FPrinterInfo || i < 0 || i >= FPrinterInfo->PaperSizesCount())
        return;
    TDQPageSetting *s = FPageSetting.get();
    s->PageSize = uint16_t(FPrinterInfo->GetPaperSize(i));
    if (i != cmbPaperNames->count() - 1) {
        int w = FPrinterInfo->GetPaperWidth(i), h = FPrinterInfo->GetPaperHeight(i);
        // The printer lists papers upright, so a landscape setting needs the sides exchanged:
        // 21000 x 29700 is stored as 29700 x 21000.
        if (s->PageOr() == dqpoLandscape)
            std::swap(w, h);
        s->PageWidth = w;
        s->PageHeight = h;
    }
    PaperChange();
}

// Handles both radio buttons; the state of the portrait one is enough to tell them apart. The size
// edits are then loaded again from the setting.
void TDQPageSetupForm::rdbPortraitClick()
{
    FPageSetting->SetPageOr(rdbPortrait->isChecked() ? dqpoPortrait : dqpoLandscape);
    PaperChange();
}

void TDQPageSetupForm::OnPagerWidthExitEvent()
{
    if (CancelActive())
        return;
    // Rounded rather than cut, because a product such as 0.29 * 100 can come out just below 29 in
    // floating point. Both sides are stored whichever edit was left.
    FPageSetting->PageWidth = int32_t(Round(FSpinPaperWidth->Value() * 100));
    FPageSetting->PageHeight = int32_t(Round(FSpinPaperHeight->Value() * 100));
    PaperChange();
}

// Only redraws the preview from the edits; margins and columns enter the setting in btnOKClick.
void TDQPageSetupForm::OnMarginExitEvent()
{
    if (CancelActive() || FUpdating)
        return;
    FPreviewPage->DrawPage();
}

void TDQPageSetupForm::edtTitleExit()
{
    if (!CancelActive())
        FPageSetting->Title = edtTitle->text();
}

void TDQPageSetupForm::lstBinNamesClick()
{
    const int row = lstBinNames->currentRow();
    // The list row is a position, while the setting keeps the printer's own bin number;
    // PaperChange converts it back with GetBinIndex.
    if (FPrinterInfo && row >= 0)
        FPageSetting->PageBin = FPrinterInfo->GetBin(row);
}

// Collects the values that are not stored while editing. Paper size, orientation and bin are
// missing here because their handlers have already written them.
void TDQPageSetupForm::btnOKClick()
{
    TDQPageSetting *s = FPageSetting.get();
    s->PrintToPrevPage = chkPrintToPrevPage->isChecked();
    s->DoublePass = chkDoublePass->isChecked();
    (FPreviewVariant ? s->ApplyToAllPages : s->UnlimitedHeight) = chkUnlimitedHeight->isChecked();
    s->PrintBackGroundPicture = chkTaoda->isChecked();
    s->ColorPrint = chkColorPrint->isChecked();
    s->NewPageAfterPrint = chkNewPage->isChecked();
    s->ConvertNulls = chkConvertNulls->isChecked();
    // Indexes 0 to 3 are left, top, right and bottom, 4 is the column gap; FormCloseQuery relies
    // on the same order. A shown 12.5 is stored as 125.
    s->SetValue(0, FSpinMarginLeft->Value() * 10);
    s->SetValue(1, FSpinMarginTop->Value() * 10);
    s->SetValue(2, FSpinMarginRight->Value() * 10);
    s->SetValue(3, FSpinMarginBottom->Value() * 10);
    s->SetColCount(FSpinColCount->AsInteger());
    s->SetValue(4, FSpinColGap->Value() * 10);
    // Stored again because OK can be pressed with Enter while the title edit still has the focus
    // and has not reported its change.
    s->Title = edtTitle->text();
}

// Only an unknown printer name returns false and keeps the dialog open. Errors from the printer
// and either answer to the margin question still let it close.
bool TDQPageSetupForm::FormCloseQuery()
{
    // A typed printer name must name an entry; otherwise the setting keeps
    // its printer and the user can choose again.
    const int index = cmbPrinterNames->findText(cmbPrinterNames->currentText(), Qt::MatchFixedString);
    // The comparison looks at the whole name but ignores case, so a name typed in other capitals
    // finds its entry.
    if (index < 0) {
        DQMessageBox(QString::fromUtf8("找不到打印机 \"%1\"。").arg(cmbPrinterNames->currentText()),
                     DQLoadStr(47437), mtWarning, mbOK, this);
        return false;
    }
    // Typing a name does not by itself select its entry, so the box is moved to the one found.
    if (index != cmbPrinterNames->currentIndex())
        cmbPrinterNames->setCurrentIndex(index);
    TDQPageSetting *s = FPageSetting.get();
    // The printer chosen, for callers that look it up by name.
    s->PrinterName = cmbPrinterNames->itemText(index);
    // Clamped to the four known values; no selection, -1, becomes 0.
    s->Duplex = TDQDuplex(qBound(0, cmbDuplex->currentIndex(), 3));
    // With no printer object to apply it to, the stored setting is already the whole result.
    if (!FCurPrinter)
        return true;
    try {
        // The printer has to be switched first: the paper settings, gutters and resolution that
        // follow belong to the selected one.
        FCurPrinter->SetPrinterIndex(index);
        FCurPrinter->SetPrinterInfo(s->PageSize, s->PageWidth, s->PageHeight, s->PageBin, s->PageOr(), false);
        TDQPageInfo info{};
        FCurPrinter->FillPrinterInfo(info);
        const TRect g = FCurPrinter->PageGutters();
        const TPoint ppi = FCurPrinter->PixelsPerInch();
        // The resolution is a divisor in the conversion below; without a usable one the margin
        // check is left out.
        if (ppi.X <= 0 || ppi.Y <= 0)
            return true;
        // Pixels to millimetres, rounded to a tenth; 0.03937 is the length of a millimetre in
        // inches. 50 pixels at 300 dots per inch give 4.2. Horizontal and vertical sides use their
        // own resolution.
        auto mm = [](int px, int dpi) { return Round(px / 0.03937 / dpi * 10) / 10.0; };
        const double gutter[4] = {mm(g.Left, ppi.X), mm(g.Top, ppi.Y), mm(g.Right, ppi.X), mm(g.Bottom, ppi.Y)};
        bool inside = false;
        for (int i = 0; i < 4; ++i)
            inside = inside || s->GetValue(i) < gutter[i];
        if (inside &&
            DQMessageBox(DQLoadStr(45213), DQLoadStr(47437), mtWarning, mbYes | mbNo, this) == mrYes) {
            for (int i = 0; i < 4; ++i)
                if (s->GetValue(i) < gutter[i])
                    s->SetValue(i, gutter[i] + 2.5);
        }
    } catch (const std::exception &) {
        // The page closes with the setting as edited.
    }
    return true;
}

void TDQPageSetupForm::accept()
{
    // Must come before the check, which reads the margins and paper values from the setting, not
    // from the controls. If the check fails, the values stay stored and the dialog stays open for
    // another try.
    btnOKClick();
    if (!FormCloseQuery())
        return;
    SetModalResult(mrOk);
    setResult(mrOk);
}
