#include "report/ui/PreviewForm.h"

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QActionGroup>
#include <QMenu>
#include <QTreeWidget>
#include <QKeyEvent>
#include <QWheelEvent>
#include <QPainter>
#include <QIcon>
#include <QPixmap>
#include <QLineEdit>
#include <QScreen>
#include <QVBoxLayout>
#include <cmath>

#include "platform/core/Rounding.h"
#include "platform/core/ScopeGuard.h"
#include "platform/core/StringTable.h"
#include "platform/widgets/Cursors.h"
#include "platform/widgets/DockToolbar.h"
#include "platform/widgets/FlatControls.h"
#include "platform/widgets/SpeedButton.h"
#include "platform/widgets/UiServices.h"
#include "report/engine/DQReport.h"
#include "report/engine/Bands.h"
#include "report/engine/ExportFilter.h"
#include "report/engine/PrintSettings.h"
#include "report/output/PrinterList.h"
#include "report/model/LibrarySettings.h"
#include "report/ui/Preview.h"
#include "report/ui/PreviewGlyphs.h"
#include "report/ui/ReportUi.h"

namespace {

const int ZoomSteps[] = {200, 150, 100, 75, 50, 25, 10};
// What every preview window of the process shares, kept for the process
// (it outlives each window).
struct TPreviewShared
{
    // The folders of the last opened and the last saved or exported file;
    // a window's Execute starts them at the report's preview folder.
    QString SaveOpenDialogDir;
    QString SaveSaveDialogDir;
    // The zoom last chosen from a toolbar button or the menu; a report
    // with the default initial zoom opens with it.
    struct
    {
        double Scale = 1.0;
        TDQScaleMode Mode = dqmdNone;
        bool Set = false;
    } SavedZoom;
};

TPreviewShared &Shared()
{
    static TPreviewShared shared;
    return shared;
}

QString PreparedFilter()
{
    return DQLoadStr(47211) + QStringLiteral(" (*.dqp)");
}

QString FormKeyName()
{
    return QStringLiteral("TDQPreviewForm");
}

} // namespace

TDQPreviewForm::TDQPreviewForm(QWidget *aParent) : QDialog(aParent)
{
    setObjectName(QStringLiteral("DQPreviewForm"));
    setWindowTitle(QStringLiteral("Print Preview"));
    setFont(QFont(DQLoadStr(47444), DQLoadStr(47445).toInt()));
    resize(577, 322);
    FViewer = new TDQVirtualPreview(this);
    // The hands over the pages and while they are dragged.
    FViewer->FDefaultCursor = 13;
    FViewer->FDownCursor = 14;
    FViewer->DrawPanel()->setCursor(DQCursorShape(FViewer->FDefaultCursor));
    FImages = DQMakePreviewImages(this);

    // The commands are actions (keys, the menu and the tests reach them);
    // the tool bar's controls show them: each follows its action's
    // visible, enabled and checked state.
    auto command = [this](const char *Name, int Text, auto Slot) {
        auto *a = new QAction(Text ? DQLoadStr(Text) : QString::fromLatin1(Name), this);
        a->setObjectName(QString::fromLatin1(Name));
        connect(a, &QAction::triggered, this, Slot);
        return a;
    };
    // The dock along the top with the tool bar in it, its controls appended
    // in this order.
    FDock = new QWidget(this);
    FDock->setObjectName(QStringLiteral("Dock971"));
    FDock->setAutoFillBackground(true);
    FDock->setBackgroundRole(QPalette::Button);
    FToolbar = new TDQDockableToolbar(FDock);
    FToolbar->setObjectName(QStringLiteral("ToolbarPreviewStand"));
    FToolbar->setWindowTitle(DQLoadStr(45011));
    FToolbar->BeginUpdate();
    auto place = [this](QWidget *Control, QAction *Shows, int Hint) {
        Control->move(Control->x(), (FToolbar->height() - Control->height()) / 2);
        FToolbar->AddControl(Control);
        FToolbarControls << Control;
        if (Hint)
            Control->setProperty("dqHint", DQLoadStr(Hint));
        if (Shows)
            Mirror(Shows, Control);
    };
    auto button = [&](QAction *Shows, int Glyph, int Hint, int Group = 0) {
        auto *b = new TDQToolbarButton(FToolbar);
        b->setObjectName(Shows->objectName());
        b->SetFlat(true);
        b->SetImages(FImages);
        b->SetImageIndex(Glyph);
        b->setFixedSize(23, 22);
        if (Group) {
            b->SetGroupIndex(Group);
            b->SetAllowAllUp(true);
        }
        b->OnClick = [Shows](TDQSpeedButton *) { Shows->trigger(); };
        place(b, Shows, Hint);
        return b;
    };
    auto separator = [&](const char *Name) {
        auto *a = new QAction(this);
        a->setObjectName(QString::fromLatin1(Name));
        a->setSeparator(true);
        auto *sep = new TDQToolbarSep(FToolbar);
        sep->setObjectName(QString::fromLatin1(Name));
        sep->setFixedSize(8, 22);
        place(sep, a, 0);
        return a;
    };

    FZoom = new TDQComboBox97(FToolbar);
    FZoom->setObjectName(QStringLiteral("cmbZoom"));
    // No tab stop: the pages keep the keys until the box is clicked.
    FZoom->setFocusPolicy(Qt::ClickFocus);
    FZoom->setEditable(true);
    FZoom->lineEdit()->setFocusPolicy(Qt::ClickFocus);
    FZoom->setFixedSize(80, 22);
    FZoom->setMaxVisibleItems(12);
    for (int z : ZoomSteps)
        FZoom->addItem(QStringLiteral("%1%").arg(z));
    FZoom->addItem(DQLoadStr(46857));
    FZoom->addItem(DQLoadStr(46858));
    FZoom->addItem(DQLoadStr(46859));
    FZoom->setInsertPolicy(QComboBox::NoInsert);
    FZoomAction = new QAction(this);
    FZoomAction->setObjectName(QStringLiteral("cmbZoom"));
    place(FZoom, FZoomAction, 45007);
    connect(FZoom, &QComboBox::activated, this, [this](int Index) { ZoomChosen(Index); });
    connect(FZoom->lineEdit(), &QLineEdit::returnPressed, this, [this] { ZoomEntered(); });
    // The line after the zoom box goes with it.
    QAction *tbLine = separator("tbLine");
    connect(FZoomAction, &QAction::changed, tbLine, [this, tbLine] { tbLine->setVisible(FZoomAction->isVisible()); });

    button(command("btnOnePage", 46858, [this] { ZoomMenu(2); }), 1, 46858, 2);
    button(command("btn100", 0, [this] { ZoomMenu(100); }), 2, 0, 2)->setProperty("dqHint", QStringLiteral("100%"));
    Action(QStringLiteral("btn100"))->setText(QStringLiteral("100%"));
    button(command("btnPageWidth", 46857, [this] { ZoomMenu(1); }), 3, 46857, 2);
    separator("ToolbarSep974");
    button(command("btnTop", 45032, [this] { FViewer->First(); }), 4, 45032);
    button(command("btnPrev", 45033, [this] { FViewer->Prev(); }), 5, 45033);
    // The page number in a flat edit box on a panel of its own.
    auto *pagePanel = new TDQToolBarPanel(FToolbar);
    pagePanel->setObjectName(QStringLiteral("PageNoPanel"));
    auto *pageEdit = new TDQEdit(pagePanel);
    pageEdit->setObjectName(QStringLiteral("edtPageNo"));
    pageEdit->setFocusPolicy(Qt::ClickFocus);
    pageEdit->NewAdjustHeight();
    pageEdit->setGeometry(2, 2, 34, std::min(pageEdit->height(), 18));
    pagePanel->setFixedSize(38, 22);
    FPageNo = pageEdit;
    place(pagePanel, nullptr, 0);
    connect(FPageNo, &QLineEdit::returnPressed, this, [this] { PageEntered(); });
    button(command("btnNext", 45034, [this] { FViewer->Next(); }), 6, 45034);
    button(command("btnLast", 45035, [this] { FViewer->Last(); }), 7, 45035);
    separator("ToolbarSep972");
    button(command("btnFind", 45028, [this] { FViewer->Find(); }), 8, 45028);
    separator("ToolbarSep975");
    button(command("btnOpen", 45025, [this] { OpenFile(false); }), 9, 45025);
    QAction *save = command("btnSave", 45026, [this] { SaveFile(); });
    FSaveButton = button(save, 10, 45026);
    // The export filters drop down from the save button; every window has
    // its own menu, so closing one window takes nothing from another.
    FExportMenu = new QMenu(this);
    FExportMenu->setObjectName(QStringLiteral("mnuExport"));
    const QStringList filters = DQExportFilterNames();
    for (int i = 0; i < filters.size(); ++i) {
        std::unique_ptr<TDQExportFilter> filter = DQCreateExportFilter(filters[i]);
        const QString text = filter && !filter->Description.isEmpty() ? filter->Description : filters[i];
        QAction *item = FExportMenu->addAction(text, this, [this, i] { ExportClicked(i); });
        item->setObjectName(QStringLiteral("mnuExport%1").arg(i));
    }
    // The menu and its arrow only when there is something to choose (see
    // SetExportMenu).
    SetExportMenu(!FExportMenu->isEmpty());
    button(command("btnSaveToXLS", 45009, [this] { ExportToXls(); }), 15, 45009);
    button(command("btnPrint", 45027, [this] { PrintClicked(); }), 11, 45027);
    button(command("btnPageSetup", 45024, [this] { PageSetupClicked(); }), 12, 45024);
    separator("ToolbarSep973");
    button(command("btnDesign", 45010, [this] { DesignClicked(); }), 13, 45010);
    separator("ToolbarSep971");
    QAction *outline = command("btnShowOutline", 46871, [this](bool On) { FViewer->ShowOutline(On); });
    outline->setCheckable(true);
    button(outline, 18, 46871, 10);
    // The margin outline on and off (the preview option DrawBorder).
    QAction *border = command("FBtnShowBorder", 0, [this] { ShowBorderClicked(); });
    border->setText(QString());
    border->setCheckable(true);
    button(border, 16, 0, 3);
    separator("tbSep1");
    QAction *exit = command("BtnExit", 45023, [this] { ExitClicked(); });
    FExitButton = button(exit, 14, 45023);
    FExitButton->setFixedSize(50, 22);
    FExitButton->setProperty(DQStopsScriptProperty, true);
    FToolbar->EndUpdate();
    FDock->setFixedHeight(FToolbar->height() + 2);
    FToolbar->move(0, 1);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(FDock);
    layout->addWidget(FViewer, 1);

    FViewer->OnPageChanged = [this] { FPageNo->setText(QString::number(FViewer->CurPage())); };
    FViewer->OnStatusChange = [this] { UpdateZoomBox(); };
    FViewer->OnExit = [this] { ExitClicked(); };
    FViewer->OnCloseForm = [this] { close(); };
    FViewer->OnPrint = [this] { PrintClicked(); };
    FViewer->OnSetButtonsVisible = [this] { SetButtonsVisible(); };
    FViewer->OnEndPrepare = [this] {
        // Closed during the build: the close is done once the engine has
        // left the build.
        if (FCloseAfterBuild)
            QMetaObject::invokeMethod(this, [this] { close(); }, Qt::QueuedConnection);
    };
    FViewer->OnPopupMenu = [this](const QPoint &Pos) { PopupMenu(Pos); };
}

TDQPreviewForm::~TDQPreviewForm() = default;

QAction *TDQPreviewForm::Action(const QString &Name) const
{
    return findChild<QAction *>(Name);
}

TDQToolbarButton *TDQPreviewForm::Button(const QString &Name) const
{
    for (QWidget *w : FToolbarControls)
        if (auto *b = dynamic_cast<TDQToolbarButton *>(w); b && b->objectName() == Name)
            return b;
    return nullptr;
}

void TDQPreviewForm::Mirror(QAction *Shows, QWidget *Control)
{
    auto follow = [this, Shows, Control] {
        const bool moved = Control->isHidden() == Shows->isVisible();
        Control->setVisible(Shows->isVisible());
        Control->setEnabled(Shows->isEnabled());
        if (auto *b = dynamic_cast<TDQSpeedButton *>(Control); b && Shows->isCheckable() && b->Down() != Shows->isChecked())
            b->SetDown(Shows->isChecked());
        if (moved)
            Reflow();
    };
    connect(Shows, &QAction::changed, Control, follow);
    follow();
}

void TDQPreviewForm::Reflow()
{
    int x = 1;
    for (QWidget *w : FToolbarControls) {
        if (w->isHidden())
            continue;
        if (w->x() != x)
            w->move(x, w->y());
        x += w->width() + 1;
    }
    FToolbar->AlignControls();
}

void TDQPreviewForm::ShowHints(bool Show)
{
    for (QWidget *w : FToolbarControls)
        w->setToolTip(Show ? w->property("dqHint").toString() : QString());
}

bool TDQPreviewForm::IsModal(const TDQReport *aDoc)
{
    return aDoc && aDoc->FModalPreview && !aDoc->FMDIPreview;
}

TDQCustomPreview *TDQPreviewForm::Preview() { return FViewer->Link(); }

void TDQPreviewForm::Execute(TDQReport *aDoc)
{
    FDoc = aDoc;
    if (aDoc) {
        Shared().SaveOpenDialogDir = aDoc->FPreviewInitialDir;
        Shared().SaveSaveDialogDir = aDoc->FPreviewInitialDir;
    }
    FViewer->Connect(aDoc);
    ShowHints(!aDoc || aDoc->ShowPreviewHint);
    if (const auto &zoom = Shared().SavedZoom; aDoc && aDoc->FInitialZoom == pzDefault && zoom.Set) {
        if (zoom.Mode == dqmdNone)
            FViewer->SetZoom(zoom.Scale * 100);
        else
            ZoomMenu(zoom.Mode == dqmdPageWidth ? 1 : zoom.Mode == dqmdOnePage ? 2 : 3);
    }
    // The box starts on its first item; show the scale the pages are drawn at.
    UpdateZoomBox();
    if (IsModal(aDoc)) {
        exec();
    } else {
        setAttribute(Qt::WA_DeleteOnClose);
        show();
    }
}

void TDQPreviewForm::ZoomChosen(int Index)
{
    if (Index >= 0 && Index < 7)
        FViewer->SetZoom(ZoomSteps[Index]);
    else if (Index == 7)
        FViewer->PageWidth();
    else if (Index == 8)
        FViewer->OnePage();
    else if (Index == 9)
        FViewer->TwoPages();
    FViewer->DrawPanel()->setFocus();
}

void TDQPreviewForm::ZoomEntered()
{
    FViewer->SetZoom(DQParseZoomText(FZoom->currentText()));
    FViewer->DrawPanel()->setFocus();
}

void TDQPreviewForm::PageEntered()
{
    bool ok = false;
    const int page = FPageNo->text().trimmed().toInt(&ok);
    if (ok)
        FViewer->SetPage(page);
    FPageNo->setText(QString::number(FViewer->CurPage()));
}

void TDQPreviewForm::UpdateZoomBox()
{
    // The zoom buttons: the fitting mode's down, or 100 % at that zoom.
    const TDQScaleMode mode = FViewer->ZoomMode();
    const bool at100 = mode == dqmdNone && Round(FViewer->Zoom()) == 100;
    for (const auto &[name, down] : {std::pair{"btnPageWidth", mode == dqmdPageWidth},
                                     std::pair{"btnOnePage", mode == dqmdOnePage}, std::pair{"btn100", at100}})
        if (TDQToolbarButton *b = Button(QString::fromLatin1(name)); b && b->Down() != down)
            b->SetDown(down);
    QSignalBlocker block(FZoom);
    switch (FViewer->ZoomMode()) {
    case dqmdPageWidth:
        FZoom->setCurrentIndex(7);
        return;
    case dqmdOnePage:
        FZoom->setCurrentIndex(8);
        return;
    case dqmdTwoPages:
        FZoom->setCurrentIndex(9);
        return;
    default:
        break;
    }
    const QString text = QStringLiteral("%1%").arg(Round(FViewer->Zoom()));
    const int index = FZoom->findText(text);
    FZoom->setCurrentIndex(index);
    FZoom->setEditText(text);
}

void TDQPreviewForm::OpenFile(bool Append)
{
    if (!FDoc || !Idle())
        return;
    QString name = Shared().SaveOpenDialogDir;
    if (!DQUi().FileDialogs->OpenFile(this, DQLoadStr(45025), PreparedFilter(), name))
        return;
    Shared().SaveOpenDialogDir = QFileInfo(name).absolutePath();
    QString error;
    if (FViewer->OpenPreparedReport(name, Append, &error)) {
        // The window names what it shows now: the opened report's title,
        // else its file.
        const QString title = FDoc->ReportInfo.Title;
        SetCaption(DQLoadStr(47207) + QStringLiteral(" - ") + (title.isEmpty() ? QFileInfo(name).fileName() : title));
    } else if (!error.isEmpty()) {
        DQMessageBox(error, windowTitle(), mtError, mbOK);
    }
}

void TDQPreviewForm::Guarded(const std::function<void()> &Work)
{
    // A command may let events through while it runs (a print, an export):
    // a close asked for meanwhile stops it and is done once it has
    // returned, never under it.
    ++FCommandsRunning;
    TScopeExit ended([this] {
        if (--FCommandsRunning == 0 && FCloseAfterBuild && !FViewer->PrepareReportFlag())
            QMetaObject::invokeMethod(this, [this] { close(); }, Qt::QueuedConnection);
    });
    try {
        Work();
    } catch (const std::exception &e) {
        DQMessageBox(QString::fromUtf8(e.what()), DQLoadStr(47206), mtError, mbOK);
    }
}

void TDQPreviewForm::SaveFile()
{
    if (!FDoc || !Idle())
        return;
    if (FDoc->FOnPreviewSaveReportEvent) {
        Guarded([this] { FDoc->FOnPreviewSaveReportEvent(FDoc); });
        return;
    }
    // The prepared report first, then every export filter the report allows.
    QStringList filter{PreparedFilter()};
    QStringList extensions{QStringLiteral("dqp")};
    const QStringList names = DQExportFilterNames();
    const bool exports = FDoc->FCanExport && (FDoc->FPreviewButtons & (1u << 9));
    for (int i = 0; exports && i < names.size(); ++i) {
        std::unique_ptr<TDQExportFilter> f = DQCreateExportFilter(names[i]);
        if (!f || f->FileMask.size() < 2)
            continue;
        filter << QStringLiteral("%1 (%2)").arg(f->Description.isEmpty() ? names[i] : f->Description, f->FileMask);
        extensions << f->FileMask.mid(2);
    }
    QString name = Shared().SaveSaveDialogDir;
    if (!DQUi().FileDialogs->SaveFile(this, DQLoadStr(45026), filter.join(QStringLiteral(";;")), name))
        return;
    Shared().SaveSaveDialogDir = QFileInfo(name).absolutePath();
    const int found = extensions.indexOf(QFileInfo(name).suffix().toLower());
    const int index = found > 0 ? found + 1 : 1;
    Guarded([&] { FViewer->SaveToFile(name, index); });
}

void TDQPreviewForm::ExportClicked(int aIndex)
{
    if (!FDoc || !Idle() || !FDoc->FCanExport || !(FDoc->FPreviewButtons & (1u << 9)))
        return;
    const QStringList names = DQExportFilterNames();
    if (aIndex < 0 || aIndex >= names.size())
        return;
    std::unique_ptr<TDQExportFilter> f = DQCreateExportFilter(names[aIndex]);
    if (!f)
        return;
    // Proposed: the title, else the template's name, else "Untitled".
    QString proposed = FDoc->ReportInfo.Title;
    if (proposed.isEmpty())
        proposed = QFileInfo(FDoc->FileName()).fileName();
    if (proposed.isEmpty())
        proposed = DQLoadStr(47209);
    proposed = QFileInfo(proposed).completeBaseName();
    const QString &folder = Shared().SaveSaveDialogDir;
    QString name = folder.isEmpty() ? proposed : QDir(folder).filePath(proposed);
    const QString filter =
        QStringLiteral("%1 (%2)").arg(f->Description.isEmpty() ? names[aIndex] : f->Description, f->FileMask);
    if (!DQUi().FileDialogs->SaveFile(this, DQLoadStr(45026), filter, name))
        return;
    Shared().SaveSaveDialogDir = QFileInfo(name).absolutePath();
    Guarded([&] { FViewer->SaveToFile(name, aIndex + 2); });
}

void TDQPreviewForm::PrintClicked()
{
    Guarded([this] { FViewer->Print(); });
}

void TDQPreviewForm::PrintCurrentPageClicked()
{
    Guarded([this] { FViewer->PrintCurrentPage(); });
}

void TDQPreviewForm::DesignClicked()
{
    const QAction *a = Action(QStringLiteral("btnDesign"));
    if (!FViewer->Report() || !a || !a->isVisible())
        return;
    Guarded([this] { FViewer->DesignReport(); });
    SetButtonsVisible();
}

void TDQPreviewForm::ShowBorderClicked()
{
    TDQPreviewOptions *o = FViewer->Options();
    o->SetDrawBorder(!o->DrawBorder());
    FViewer->RedrawAll(false);
    // The report keeps the choice for its next preview.
    if (TDQReport *r = ShownReport())
        r->PreviewOptions()->SetDrawBorder(o->DrawBorder());
    if (QAction *a = Action(QStringLiteral("FBtnShowBorder")))
        a->setChecked(o->DrawBorder());
}

void TDQPreviewForm::PageSetupClicked()
{
    Guarded([this] { FViewer->DlgPageSetup(); });
}

void TDQPreviewForm::SetExportMenu(bool Offered)
{
    if (QAction *save = Action(QStringLiteral("btnSave")))
        save->setMenu(Offered ? FExportMenu : nullptr);
    // The arrow beside the button only with a menu to drop down.
    if (FSaveButton && FSaveButton->DropdownCombo() != Offered) {
        FSaveButton->SetDropdownMenu(Offered ? FExportMenu : nullptr);
        FSaveButton->SetDropdownCombo(Offered);
        FSaveButton->setFixedWidth(23 + (Offered ? FSaveButton->DropdownArrowWidth() : 0));
        Reflow();
    }
}

void TDQPreviewForm::ExportToXls()
{
    const QAction *a = Action(QStringLiteral("btnSaveToXLS"));
    if (!FViewer->Report() || !a || !a->isVisible())
        return;
    Guarded([this] { FViewer->ExportToXlsFile(); });
}

void TDQPreviewForm::SetButtonsVisible()
{
    const bool building = FViewer->PrepareReportFlag();
    const bool connected = FViewer->Report() != nullptr;
    for (const char *name : {"btnOpen", "btnSave", "btnSaveToXLS", "btnPageSetup", "btnFind"})
        if (QAction *a = Action(QString::fromLatin1(name)))
            a->setEnabled(connected && !building);
    // The template opens in the designer only where one is linked and the
    // report can be built again.
    if (QAction *a = Action(QStringLiteral("btnDesign")))
        a->setEnabled(FViewer->CanDesign());
    if (QAction *a = Action(QStringLiteral("FBtnShowBorder")))
        a->setChecked(FViewer->Options()->DrawBorder());
    // Without a printer the print dialog prints to a PDF file.
    if (QAction *a = Action(QStringLiteral("btnPrint")))
        a->setEnabled(connected && !building);
    // During a build the exit button cancels it and says so.
    if (QAction *a = Action(QStringLiteral("BtnExit")))
        a->setText(building ? DQLoadStr(47001) : DQLoadStr(45023));
    // The exit button reads "取消" without its glyph while a build runs.
    if (FExitButton) {
        FExitButton->SetCaption(building ? DQLoadStr(47001) : QString());
        FExitButton->SetImageIndex(building ? -1 : 14);
    }
    SetExportMenu(!FExportMenu->isEmpty() && (!FDoc || (FDoc->FCanExport && (FDoc->FPreviewButtons & (1u << 9)))));
    if (!FDoc)
        return;
    const uint16_t b = FDoc->FPreviewButtons;
    auto show = [this](const char *Name, bool Visible) {
        if (QAction *a = Action(QString::fromLatin1(Name)))
            a->setVisible(Visible);
    };
    FZoomAction->setVisible(b & (1u << 0));
    show("btnFind", b & (1u << 4));
    // The outline button only when there is an outline to show.
    if (QAction *a = Action(QStringLiteral("btnShowOutline"))) {
        a->setVisible(FViewer->OutlineTree()->topLevelItemCount() > 0);
        a->setChecked(FViewer->OutlineTree()->isVisibleTo(FViewer));
    }
    show("btnOpen", b & (1u << 1));
    show("btnSave", b & (1u << 2));
    // The spreadsheet button only where a spreadsheet filter is registered.
    bool xls = false;
    for (const QString &name : DQExportFilterNames()) {
        std::unique_ptr<TDQExportFilter> f = DQCreateExportFilter(name);
        xls = xls || (f && f->FIsXLSExport);
    }
    show("btnSaveToXLS", (b & (1u << dqpbSaveToXLS)) && xls);
    show("btnPrint", b & (1u << 3));
    show("btnPageSetup", b & (1u << 5));
    show("BtnExit", b & (1u << 6));
    show("tbSep1", b & (1u << 6));
    show("btnDesign", b & (1u << 7));
    show("ToolbarSep971", b & (1u << 7));
    // The line before the design button stands when a file or print
    // button is there to part from it.
    bool filing = false;
    for (const char *name : {"btnOpen", "btnSave", "btnSaveToXLS", "btnPrint", "btnPageSetup"})
        if (QAction *a = Action(QString::fromLatin1(name)))
            filing = filing || a->isVisible();
    show("ToolbarSep973", filing);
    show("ToolbarSep975", b & (1u << 4));
    for (const char *name : {"btnTop", "btnPrev", "btnNext", "btnLast", "ToolbarSep972"})
        show(name, b & (1u << 10));
    // The page box goes with the navigator; its panel keeps the place.
    FPageNo->setVisible(b & (1u << 10));
}

TDQReport *TDQPreviewForm::ShownReport() const
{
    return FViewer->Report() ? FViewer->Report() : FDoc;
}

bool TDQPreviewForm::ScriptRuns() const
{
    // The viewer refuses its own commands then; these ask for a file first.
    const TDQReport *r = ShownReport();
    return r && r->OutsideScriptRunning();
}

bool TDQPreviewForm::Idle() const
{
    return !ScriptRuns() && !FViewer->PrepareReportFlag() && !FViewer->PagesEngaged();
}

void TDQPreviewForm::ExitClicked()
{
    // A click's script handler runs: Escape and the exit button stop it.
    if (TDQReport *r = ShownReport(); r && r->OutsideScriptRunning()) {
        r->RequestStop();
        return;
    }
    // During a build the exit button cancels it; the window stays.
    if (FViewer->PrepareReportFlag()) {
        if (TDQReport *r = ShownReport())
            r->RequestStop();
        return;
    }
    if (OnBtnExitClickEvent) {
        OnBtnExitClickEvent();
        return;
    }
    close();
}

void TDQPreviewForm::keyPressEvent(QKeyEvent *Event)
{
    // The toolbar's keys first, each only where its button may act; the
    // rest is the viewer's. Every key is consumed.
    const Qt::KeyboardModifiers m = Event->modifiers();
    auto usable = [this](const char *Name) {
        QAction *a = Action(QString::fromLatin1(Name));
        return a && a->isEnabled() && a->isVisible();
    };
    if (FViewer->Report() && (m & Qt::ControlModifier)) {
        switch (Event->key()) {
        case Qt::Key_P:
            if (usable("btnPrint")) {
                if (m & Qt::AltModifier)
                    PrintCurrentPageClicked();
                else
                    PrintClicked();
            }
            Event->accept();
            return;
        case Qt::Key_O:
            if (usable("btnOpen"))
                OpenFile(false);
            Event->accept();
            return;
        case Qt::Key_S:
            if (usable("btnSave"))
                SaveFile();
            Event->accept();
            return;
        case Qt::Key_F:
            if (usable("btnFind"))
                FViewer->Find();
            Event->accept();
            return;
        case Qt::Key_D:
            if (FViewer->CanModify())
                FViewer->DeletePage(FViewer->CurPage() - 1);
            Event->accept();
            return;
        default:
            break;
        }
    }
    FViewer->DoKeyDown(Event->key(), m);
    Event->accept();
}

void TDQPreviewForm::wheelEvent(QWheelEvent *Event)
{
    FViewer->WheelScroll(Event->angleDelta().y());
    Event->accept();
}

void TDQPreviewForm::RememberZoom()
{
    Shared().SavedZoom.Scale = FViewer->Zoom() / 100;
    Shared().SavedZoom.Mode = FViewer->ZoomMode();
    Shared().SavedZoom.Set = true;
}

void TDQPreviewForm::ZoomMenu(int Tag)
{
    if (Tag == 1)
        FViewer->PageWidth();
    else if (Tag == 2)
        FViewer->OnePage();
    else if (Tag == 3)
        FViewer->TwoPages();
    else
        FViewer->SetZoom(Tag);
    RememberZoom();
}

void TDQPreviewForm::PopupMenu(const QPoint &GlobalPos)
{
    if (!FViewer->Report())
        return;
    QMenu menu(this);
    menu.setObjectName(QStringLiteral("ProcMenu"));
    auto item = [&](QMenu *Parent, const char *Name, const QString &Text, auto Slot) {
        QAction *a = Parent->addAction(Text, this, Slot);
        a->setObjectName(QString::fromLatin1(Name));
        return a;
    };
    // Drill-down groups open and close all at once.
    if (FViewer->HaveDrillDown()) {
        item(&menu, "ExpandAll", DQLoadStr(46872), [this] { ExpandDrillDown(true); });
        item(&menu, "ExpandAll1", DQLoadStr(46873), [this] { ExpandDrillDown(false); });
        menu.addSeparator();
    }
    auto *zoom = new QActionGroup(&menu);
    const bool fitted = FViewer->ZoomMode() != dqmdNone;
    for (int z : ZoomSteps) {
        QAction *a = item(&menu, "itmScale", QStringLiteral("%1%").arg(z), [this, z] { ZoomMenu(z); });
        a->setObjectName(QStringLiteral("itmScale%1").arg(z));
        a->setCheckable(true);
        a->setChecked(!fitted && Round(FViewer->Zoom()) == z);
        zoom->addAction(a);
    }
    const struct
    {
        const char *name;
        int text, tag;
        TDQScaleMode mode;
    } fits[] = {{"itmPageWidth", 45020, 1, dqmdPageWidth},
                {"itmOnePage", 45021, 2, dqmdOnePage},
                {"itmDoublePage", 45022, 3, dqmdTwoPages}};
    for (const auto &f : fits) {
        QAction *a = item(&menu, f.name, DQLoadStr(f.text), [this, t = f.tag] { ZoomMenu(t); });
        a->setCheckable(true);
        a->setChecked(FViewer->ZoomMode() == f.mode);
        zoom->addAction(a);
    }
    menu.addSeparator();
    const QAction *print = Action(QStringLiteral("btnPrint"));
    const bool canPrint = print && print->isEnabled();
    const bool showPrint = print && print->isVisible();
    QAction *p1 = item(&menu, "itmPrint", DQLoadStr(46866), [this] { PrintClicked(); });
    QAction *p2 = item(&menu, "itmPrintCurrentPage", DQLoadStr(45376), [this] { PrintCurrentPageClicked(); });
    for (QAction *a : {p1, p2}) {
        a->setEnabled(canPrint);
        a->setVisible(showPrint);
    }
    // The current page prints at once, on a printer: none, no entry.
    p2->setEnabled(canPrint && FViewer->CanPrintCurrentPage());
    // The print settings from and to a file of the clerk's choosing.
    QAction *loadIni = item(&menu, "itmLoadIni", DQLoadStr(50271), [this] { LoadIni(false); });
    QAction *saveIni = item(&menu, "itmSaveIni", DQLoadStr(50272), [this] { SaveIni(false); });
    for (QAction *a : {loadIni, saveIni})
        a->setEnabled(Idle());
    if (FViewer->CanModify()) {
        const bool idle = !FViewer->PrepareReportFlag();
        menu.addSeparator();
        QMenu *add = menu.addMenu(DQLoadStr(45030));
        add->menuAction()->setObjectName(QStringLiteral("itmNewPage"));
        item(add, "InsertBefore1", DQLoadStr(46867), [this] { FViewer->InsertPageBefore(); });
        item(add, "InsertAfter1", DQLoadStr(46868), [this] {
            FViewer->InsertPageAfter();
            FViewer->SetPage(FViewer->CurPage() + 1);
        });
        add->addSeparator();
        item(add, "Append1", DQLoadStr(46869), [this] {
            FViewer->AddPage();
            FViewer->Last();
        });
        item(&menu, "itmDeletePage", DQLoadStr(45031), [this] { FViewer->DeletePage(FViewer->CurPage() - 1); })
            ->setEnabled(idle);
        item(&menu, "itmEditPage", DQLoadStr(45029), [this] { FViewer->EditPage(FViewer->CurPage() - 1); })
            ->setEnabled(idle);
        add->setEnabled(idle);
    }
    DQUi().PopupMenus->Popup(&menu, GlobalPos);
}

void TDQPreviewForm::ExpandDrillDown(bool Expand)
{
    TDQReport *r = FViewer->Report();
    // During a print nothing is changed that its rebuild would then miss.
    if (!r || !r->FCanRebuild || !Idle())
        return;
    for (int i = 0; i < r->Pages()->Count(); ++i)
        for (TDQView *v : r->Pages()->Pages(i)->Objects())
            if (auto *band = dynamic_cast<TDQBand *>(v);
                band && band->FBandType == dqbtGroupHeader && band->GetDrillDown())
                band->SetExpandDrillDown(Expand);
    // Every group as the flag now says: nothing toggled any more.
    if (QStringList *keys = r->DrillDownList())
        keys->clear();
    Guarded([this] { FViewer->RefreshReport(); });
}

void TDQPreviewForm::LoadIni(bool aDefault)
{
    TransferIni(aDefault, false);
}

void TDQPreviewForm::SaveIni(bool aDefault)
{
    TransferIni(aDefault, true);
}

void TDQPreviewForm::TransferIni(bool aDefault, bool Saving)
{
    TDQReport *r = FViewer->Report();
    if (!r || !Idle())
        return;
    TDQSaveReportOptions *o = r->SaveReportOptions();
    if (aDefault) {
        if (Saving)
            o->SaveReportSetting(r, QString(), true);
        else
            o->LoadReportSetting(r, QString(), true);
        return;
    }
    // The chosen file serves this one transfer; the report's own store
    // is back afterwards.
    const bool useRegistry = o->UseRegistry(), autoLoad = o->AutoLoadSaveSetting();
    const QString iniFile = o->IniFileName();
    TScopeExit restore([o, useRegistry, autoLoad, iniFile] {
        o->SetUseRegistry(useRegistry);
        o->SetAutoLoadSaveSetting(autoLoad);
        o->SetIniFileName(iniFile);
    });
    QString name = Shared().SaveOpenDialogDir;
    const QString filter = QStringLiteral("Ini Files (*.ini)");
    const bool chosen = Saving ? DQUi().FileDialogs->SaveFile(this, DQLoadStr(45026), filter, name)
                               : DQUi().FileDialogs->OpenFile(this, DQLoadStr(45025), filter, name);
    if (!chosen)
        return;
    if (Saving && QFileInfo(name).suffix().isEmpty())
        name += QStringLiteral(".ini");
    o->SetUseRegistry(false);
    o->SetIniFileName(name);
    o->SetAutoLoadSaveSetting(true);
    Guarded([&] {
        if (Saving)
            o->SaveReportSetting(r, QString(), false);
        else
            o->LoadReportSetting(r, QString(), false);
    });
}

void TDQPreviewForm::reject()
{
    // Escape reaches the viewer through keyPressEvent; a plain reject
    // (window manager) goes through closeEvent's checks.
    close();
}

void TDQPreviewForm::closeEvent(QCloseEvent *Event)
{
    // The window stays while a click's script handler runs; the handler
    // is stopped instead.
    if (TDQReport *r = ShownReport(); r && r->OutsideScriptRunning()) {
        r->RequestStop();
        Event->ignore();
        return;
    }
    if (FViewer->PrepareReportFlag()) {
        // The pages are still being written: stop the build and close
        // when it has ended.
        if (TDQReport *r = ShownReport())
            r->RequestStop();
        FCloseAfterBuild = true;
        Event->ignore();
        return;
    }
    if (FCommandsRunning > 0) {
        // A print or an export runs from this window: it stops, and the
        // window closes when it has ended.
        if (TDQReport *r = ShownReport())
            r->RequestStop();
        FCloseAfterBuild = true;
        Event->ignore();
        return;
    }
    TDQFormPlacement place;
    place.FormClassName = FormKeyName();
    const QRect g = normalGeometry().isValid() ? normalGeometry() : geometry();
    place.Left = g.x();
    place.Top = g.y();
    place.Width = g.width();
    place.Height = g.height();
    place.Maximized = isMaximized();
    DQSaveFormPosition(QString(), place);
    Event->accept();
    if (isModal() || result() != QDialog::Accepted)
        done(QDialog::Rejected);
}

void TDQPreviewForm::showEvent(QShowEvent *Event)
{
    QDialog::showEvent(Event);
    if (FPlacementRestored)
        return;
    FPlacementRestored = true;
    // Until the user has placed a preview, it opens maximized, as the window
    // is designed, over a normal size that shows the page and the whole
    // tool bar on the screen it opens on.
    TDQFormPlacement place;
    place.FormClassName = FormKeyName();
    QRect normal = geometry();
    if (const QScreen *on = screen()) {
        const QRect area = on->availableGeometry();
        normal.setSize(area.size() * 9 / 10);
        normal.moveCenter(area.center());
    }
    place.Left = normal.x();
    place.Top = normal.y();
    place.Width = normal.width();
    place.Height = normal.height();
    place.Maximized = true;
    DQRestoreFormPosition(QString(), place);
    if (place.Width > 0 && place.Height > 0)
        setGeometry(place.Left, place.Top, place.Width, place.Height);
    if (place.Maximized)
        setWindowState(windowState() | Qt::WindowMaximized);
}

void DQShowPreview(TDQReport *aDoc)
{
    if (!aDoc)
        return;
    if (!DQEngineUi())
        DQInstallReportUi();
    aDoc->ShowPreparedReport();
}
