#include "report/designerui/DesignerForm.h"
#include "report/designerui/ScriptPage.h"
#include "report/designerui/AddinToolbar.h"
#include "report/designerui/ModifyPreparedToolbar.h"
#include "report/designerui/InsFieldsForm.h"
#include "report/designerui/ToolDocking.h"
#include "report/inspector/InspForm.h"
#include <QWindow>
#include <algorithm>
#include <vector>
#include "report/designer/RecentFiles.h"
#include <QDesktopServices>
#include <QUrl>

#include <QAction>
#include <QApplication>
#include <QTimer>
#include <QKeyEvent>
#include <QClipboard>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QComboBox>
#include <QEventLoop>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTabBar>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "platform/core/Exception.h"
#include "platform/core/StringTable.h"
#include "report/designerui/FormatToolbars.h"
#include "report/designerui/PageMenus.h"
#include "platform/widgets/ModalKeys.h"
#include "platform/widgets/UiServices.h"
#include "report/designer/DesignSession.h"
#include "report/designer/DesignerComponent.h"
#include "report/designer/PageEditor.h"
#include "report/designerui/DesignerGlyphs.h"
#include "report/designerui/ObjectPaletteBar.h"
#include "report/designerui/PageView.h"
#include "report/designerui/WorkspaceWidget.h"
#include "report/engine/DQReport.h"
#include "report/model/AddIns.h"
#include "report/model/LibrarySettings.h"

namespace {

// The status bar's position box: the position picture with the left and
// top beside it, the size picture with the width and height, and the scale
// of a selected group. Its text stays what the panel reads as; set alone
// (the script tab's line and column) it is painted at the box's corner,
// with no picture.
class TPositionBoxLabel : public QLabel
{
public:
    using QLabel::QLabel;
    TDQPositionBox Box;
    bool Painted = false;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), palette().color(QPalette::Window));
        if (!Painted) {
            p.setPen(palette().color(QPalette::WindowText));
            p.drawText(QRect(0, 0, width(), height()), Qt::AlignLeft | Qt::AlignTop, text());
            return;
        }
        const int h = height();
        const int textY = (h - fontMetrics().height()) / 2;
        // The position: a cross on its corner; the size: a box with its
        // corner drawn out.
        p.setPen(QColor(0, 0, 128));
        const int iy = (h - 14) / 2;
        p.drawLine(2, iy + 4, 14, iy + 4);
        p.drawLine(6, iy, 6, iy + 12);
        p.drawRect(6, iy + 4, 7, 7);
        if (Box.SizeImage) {
            p.drawRect(92, iy + 1, 12, 11);
            p.drawLine(96, iy + 5, 103, iy + 5);
            p.drawLine(96, iy + 5, 96, iy + 11);
        }
        p.setPen(palette().color(QPalette::WindowText));
        auto text = [&](int x, const QString &t) {
            p.drawText(QRect(x, textY, width() - x, fontMetrics().height()), Qt::AlignLeft | Qt::AlignVCenter, t);
        };
        text(20, Box.Position);
        text(110, Box.Size);
        if (!Box.Scale.isEmpty())
            text(170, Box.Scale);
    }
};

int ReportPageButton()
{
    for (int i = 0; i < DQDsgPageButtonCount(); ++i)
        if (DQDsgPageButton(i)->FIsReportPage)
            return i;
    return -1;
}

} // namespace

TDQDesignerForm::TDQDesignerForm(TDQDesignSession *Session) : FSession(Session)
{
    setObjectName(QStringLiteral("DesignerForm"));
    setWindowTitle(DQLoadStr(45080));
    setFont(QFont(DQLoadStr(47444), DQLoadStr(47445).toInt()));
    // After any dialog or box of the designer, its tool windows or the
    // script page, the keys go back where the user was.
    new TDQModalKeys(this);
    CreateActions();
    CreateMenus();
    CreateToolbar();
    FFormatBars = std::make_unique<TDQFormatToolbars>(this, FSession);
    FAddinBar = new TDQToolbarAddinTools(this, FSession);
    addToolBar(FAddinBar);
    // Shown only while a prepared page is edited (Open).
    FPreparedBar = new TDQToolbarModifyPrepared(this, FSession);
    addToolBar(FPreparedBar);
    FPreparedBar->hide();
    FInsFields = new TDQInsFieldsForm(this);
    FInsFields->ReportSource = [this] { return FSession->Report(); };
    FInsFields->FOnCloseEvent = [bar = QPointer<TDQToolbarAddinTools>(FAddinBar)] {
        if (bar)
            bar->BtnInsertFields()->setChecked(false);
    };
    // The tool button stays checked while the window shows, however shown.
    FInsFields->OnShown = [bar = QPointer<TDQToolbarAddinTools>(FAddinBar)] {
        if (bar)
            bar->BtnInsertFields()->setChecked(true);
    };
    connect(FAddinBar->BtnInsertFields(), &QAction::toggled, FInsFields, [this](bool On) {
        FInsFields->setVisible(On);
    });
    FPageMenus = std::make_unique<TDQPageMenus>(this, FSession, FFormatBars.get());

    auto *central = new QWidget(this);
    auto *layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    FTabs = new QTabBar(central);
    FTabs->setObjectName(QStringLiteral("PageTabs"));
    FTabs->setDrawBase(true);
    FTabs->setExpanding(false);
    FTabs->setFocusPolicy(Qt::NoFocus);
    FTabs->installEventFilter(this);
    layout->addWidget(FTabs);
    FStack = new QStackedWidget;
    FScriptPage = new TDQScriptPage(FSession, FStack);
    FScriptPage->setObjectName(QStringLiteral("ScriptPage"));
    FPageView = new TDQPageView(FSession, this, FStack);
    FStack->addWidget(FScriptPage);
    FStack->addWidget(FPageView);
    // The tool windows dock on either side of the page area.
    FDocks = new TDQDockHost(this, FStack, central);
    FDocks->Watch(FInsFields);
    layout->addWidget(FDocks, 1);
    setCentralWidget(central);
    connect(FTabs, &QTabBar::currentChanged, this, [this](int index) {
        if (!FUpdatingTabs && index >= 0)
            RunGuarded([this, index] { FSession->SelectTab(index); });
    });

    // The object panel, last, takes the rest of the bar: an object's name
    // and its text's first line show whole.
    const int widths[3] = {75, 260, 50};
    for (int i = 0; i < 3; ++i) {
        FStatus[i] = i == 1 ? new TPositionBoxLabel(this) : new QLabel(this);
        if (i < 2)
            FStatus[i]->setFixedWidth(widths[i]);
        else {
            FStatus[i]->setMinimumWidth(widths[i]);
            FStatus[i]->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        }
        statusBar()->addWidget(FStatus[i], i < 2 ? 0 : 1);
    }
    resize(1000, 760);
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState State) {
        if (State != Qt::ApplicationActive)
            SetOnTopForms(2);
        else if (FOnTopFlag)
            SetOnTopForms(0);
    });
    // Paste on the script tab follows the clipboard's text.
    connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, this, [this] {
        if (isVisible() && !FSession->PageTabActive())
            FSession->EnableControls();
    });
}

TDQDesignerForm::~TDQDesignerForm()
{
    // Nothing may leave a destructor: a failure here is dropped.
    try {
        if (FLoop)
            FLoop->exit(FModalResult);
    } catch (...) {
    }
}

void TDQDesignerForm::CreateActions()
{
    for (int i = 0; i < dqcmCount; ++i) {
        const TDQCommandRow &row = DQCommandRow(TDQDesignerCommand(i));
        auto *a = new QAction(DQDesignerGlyph(CommandActions()[i].Glyph), row.Caption ? DQLoadStr(row.Caption) : QString(), this);
        a->setObjectName(QString::fromLatin1(row.Name));
        if (row.Hint)
            a->setToolTip(DQLoadStr(row.Hint));
        if (*row.Shortcut)
            a->setShortcut(QKeySequence(QString::fromLatin1(row.Shortcut)));
        a->setEnabled(false);
        const TDQDesignerCommand c = row.Id;
        connect(a, &QAction::triggered, this, [this, c] { RunCommand(c); });
        FActions[row.Id] = a;
    }
    // F11 shows or hides the object inspector wherever the focus is in the
    // window (the page, the script, a tool bar).
    auto *inspector = new QAction(this);
    inspector->setObjectName(QStringLiteral("ToggleInspector"));
    inspector->setShortcut(QKeySequence(Qt::Key_F11));
    inspector->setShortcutContext(Qt::WindowShortcut);
    connect(inspector, &QAction::triggered, this, [this] { RunGuarded([this] { FSession->ToggleInspector(); }); });
    addAction(inspector);
    FActions[dqcmShowGrid]->setCheckable(true);
    FActions[dqcmAlignToGrid]->setCheckable(true);
    FActions[dqcmShowGrid]->setChecked(FSession->Grid().ShowGrid);
    FActions[dqcmAlignToGrid]->setChecked(FSession->Grid().GridAlign);
}

void TDQDesignerForm::CreateMenus()
{
    // The menus in the bar's order with their titles; each lists the
    // commands whose row names it, by group, in the commands' order.
    const std::pair<TDQCommandMenu, int> menus[] = {{dqmnFile, 45154}, {dqmnReport, 45942}, {dqmnHelp, 45190}};
    for (const auto &[place, title] : menus) {
        QMenu *menu = menuBar()->addMenu(DQLoadStr(title));
        int group = -1;
        for (int i = 0; i < dqcmCount; ++i) {
            const TDQCommandRow &row = DQCommandRow(TDQDesignerCommand(i));
            if (row.Menu != place)
                continue;
            if (group >= 0 && row.MenuGroup != group)
                menu->addSeparator();
            group = row.MenuGroup;
            menu->addAction(FActions[row.Id]);
        }
        if (place == dqmnFile)
            FRecentMenu = menu;
    }
    // Offered only when there is a help file to open.
    FActions[dqcmHelp]->setVisible(!DQDesignerHelpFile().isEmpty());
}

void TDQDesignerForm::CreateToolbar()
{
    FToolbar = addToolBar(DQLoadStr(45081));
    FToolbar->setObjectName(QStringLiteral("ToolbarStandard"));
    FToolbar->setIconSize(QSize(16, 16));
    FToolbar->setMovable(false);
    // The bar's New button starts a blank report at once; the menu's New
    // asks with the new-report dialog. It is enabled with the menu item.
    FNewButton = new QAction(DQDesignerGlyph(CommandActions()[dqcmNew].Glyph), QString(), this);
    FNewButton->setObjectName(QStringLiteral("BtnFileNew"));
    FNewButton->setToolTip(DQLoadStr(45087));
    FNewButton->setEnabled(false);
    connect(FNewButton, &QAction::triggered, this, [this] {
        bool posted = false;
        RunGuarded([this, &posted] { posted = FSession->PostInspectorEdit(); });
        if (posted && FSession->Commands()[dqcmNew])
            RunGuarded([this] { FSession->BlankReport(); });
    });
    FToolbar->addAction(FNewButton);
    // The commands with a tool-bar slot in the slots' order, a separator
    // after each group of ten; the zoom box stands before the last group.
    std::vector<const TDQCommandRow *> onBar;
    for (int i = 0; i < dqcmCount; ++i)
        if (const TDQCommandRow &row = DQCommandRow(TDQDesignerCommand(i)); row.ToolSlot > 0)
            onBar.push_back(&row);
    std::sort(onBar.begin(), onBar.end(),
              [](const TDQCommandRow *a, const TDQCommandRow *b) { return a->ToolSlot < b->ToolSlot; });
    for (std::size_t i = 0; i < onBar.size(); ++i) {
        if (onBar[i]->ToolSlot / 10 == 9 && !FZoomBox)
            AddZoomBox();
        FToolbar->addAction(FActions[onBar[i]->Id]);
        if (i + 1 == onBar.size() || onBar[i + 1]->ToolSlot / 10 != onBar[i]->ToolSlot / 10) {
            if (i + 1 < onBar.size())
                FToolbar->addSeparator();
        }
    }
    // The Open button's arrow drops the recent files down (ShowRecentFiles
    // fills it and gives it to the button while it lists any).
    FOpenFilesMenu = new QMenu(this);
    FOpenFilesMenu->setObjectName(QStringLiteral("FPopupMenuOpendFiles"));
    if (auto *open = qobject_cast<QToolButton *>(FToolbar->widgetForAction(FActions[dqcmOpen])))
        open->setPopupMode(QToolButton::MenuButtonPopup);
}

void TDQDesignerForm::AddZoomBox()
{
    FZoomBox = new QComboBox(FToolbar);
    FZoomBox->setObjectName(QStringLiteral("cmbScale"));
    FZoomBox->setEditable(true);
    FZoomBox->setInsertPolicy(QComboBox::NoInsert);
    FZoomBox->setFocusPolicy(Qt::ClickFocus);
    FZoomBox->addItems({QStringLiteral("25%"), QStringLiteral("50%"), QStringLiteral("75%"), QStringLiteral("100%"),
                        QStringLiteral("150%"), QStringLiteral("200%"), QStringLiteral("400%")});
    FZoomBox->setCurrentText(QStringLiteral("100%"));
    FZoomBox->setMinimumWidth(64);
    connect(FZoomBox, &QComboBox::textActivated, this, [this](const QString &) { ZoomEntered(); });
    connect(FZoomBox->lineEdit(), &QLineEdit::returnPressed, this, [this] { ZoomEntered(); });
    FToolbar->addWidget(FZoomBox);
    FToolbar->addSeparator();
}

void TDQDesignerForm::ZoomEntered()
{
    const QString text = FZoomBox->currentText();
    if (text.trimmed().isEmpty())
        return;
    RunGuarded([this, text] {
        if (!FSession->SetZoomText(text))
            ShowZoom(FSession->Factor());
    });
}

void TDQDesignerForm::RunGuarded(const std::function<void()> &Work)
{
    // Exceptions never cross the event loop: they are shown here.
    try {
        Work();
    } catch (const EAbort &) {
    } catch (const Exception &e) {
        DQMessageBox(e.Message(), DQLoadStr(45080), mtError, mbOK, this);
    }
}

void TDQDesignerForm::RunCommand(TDQDesignerCommand Command)
{
    // A value typed into the inspector goes into the report first: it may
    // be what makes the report worth saving.
    bool posted = false;
    RunGuarded([this, &posted] { posted = FSession->PostInspectorEdit(); });
    if (!posted || !FSession->Commands()[Command])
        return;
    if (RunScriptCommand(Command))
        return;
    RunGuarded([this, Command] {
        if (const TCommandAction &action = CommandActions()[Command]; action.Run)
            action.Run(*this, FSession->PageEditor());
        if (DQCommandRow(Command).ChangesDataList)
            FInsFields->RefreshData();
    });
}

const std::array<TDQDesignerForm::TCommandAction, dqcmCount> &TDQDesignerForm::CommandActions()
{
    using F = TDQDesignerForm;
    using E = TDQCustomPageEditor;
    // The page editor's clipboard and order commands on a report page.
    static constexpr auto onReportPage = [](F &f, E *e, void (*work)(TDQReportPageEditor &)) {
        if (auto *page = dynamic_cast<TDQReportPageEditor *>(e)) {
            work(*page);
            f.FPageView->RedrawPage();
        }
    };
    // clang-format off
    static constexpr std::array<TCommandAction, dqcmCount> actions = {{
        {dqcmNew, [](F &f, E *) { f.FSession->NewReportFromDialog(); }, dqglNew},
        {dqcmOpen, [](F &f, E *) { f.FSession->OpenFile(QString()); }, dqglOpen},
        {dqcmSave, [](F &f, E *) { f.FSession->FileSave(); }, dqglSave},
        {dqcmSaveAs, [](F &f, E *) { f.FSession->FileSaveAs(); }, dqglSave},
        {dqcmDictionary, [](F &f, E *) { f.FSession->EditDictionary(); }, dqglSheet},
        {dqcmImportDictionary, [](F &f, E *) { f.FSession->ImportDictionary(false); }, dqglSheet},
        {dqcmMergeDictionary, [](F &f, E *) { f.FSession->ImportDictionary(true); }, dqglSheet},
        {dqcmExportDictionary, [](F &f, E *) { f.FSession->ExportDictionary(); }, dqglSheet},
        {dqcmPageOptions, [](F &f, E *) {
             if (!f.FSession->GetDesignerRestrictions().Contains(dqdrDontEditPage))
                 f.FSession->PageSetup(true);
         }, dqglPageOptions},
        {dqcmHeaderFooter, nullptr, dqglSheet},
        {dqcmPreview, [](F &f, E *) { f.FSession->PreviewReport(); }, dqglPreview},
        {dqcmPrint, [](F &f, E *) { f.FSession->PrintFromDesigner(); }, dqglPrint},
        {dqcmTemplatePreview, nullptr, dqglPreview},
        {dqcmCut, [](F &f, E *e) { onReportPage(f, e, [](TDQReportPageEditor &p) { p.CutToClipboard(); }); }, dqglCut},
        {dqcmCopy, [](F &f, E *e) { onReportPage(f, e, [](TDQReportPageEditor &p) { p.CopyToClipboard(); }); }, dqglCopy},
        {dqcmPaste, [](F &f, E *e) {
             onReportPage(f, e, [](TDQReportPageEditor &p) { p.PasteFromClipboard(p.Mouse().MousePos()); });
         }, dqglPaste},
        {dqcmRedo, [](F &, E *e) { if (e) e->Editor_BtnRedoClick(); }, dqglRedo},
        {dqcmUndo, [](F &, E *e) { if (e) e->Editor_BtnUndoClick(); }, dqglUndo},
        {dqcmBringToFront, [](F &, E *e) {
             if (auto *page = dynamic_cast<TDQReportPageEditor *>(e))
                 page->BringToFront();
         }, dqglBringToFront},
        {dqcmSendToBack, [](F &, E *e) {
             if (auto *page = dynamic_cast<TDQReportPageEditor *>(e))
                 page->SendToBack();
         }, dqglSendToBack},
        {dqcmSelectAll, [](F &f, E *e) {
             onReportPage(f, e, [](TDQReportPageEditor &p) {
                 p.SelectAll();
                 p.Editor_SelectionChanged(true);
             });
         }, dqglSelectAll},
        {dqcmAddReportPage, [](F &f, E *) { f.FSession->AddReportPage(ReportPageButton()); }, dqglAddReportPage},
        {dqcmAddDialogPage, [](F &f, E *) { f.FSession->AddDialogPage(); }, dqglAddDialogPage},
        {dqcmDeletePage, [](F &, E *e) { if (e) e->Editor_BtnDeletePageClick(); }, dqglDeletePage},
        {dqcmShowGrid, [](F &f, E *) { f.FSession->ShowGrid(f.FActions[dqcmShowGrid]->isChecked()); }, dqglShowGrid},
        {dqcmAlignToGrid, [](F &f, E *) { f.FSession->AlignToGrid(f.FActions[dqcmAlignToGrid]->isChecked()); }, dqglAlignToGrid},
        {dqcmFitToGrid, [](F &, E *e) { if (e) e->Editor_SetObjectsToAlign(); }, dqglFitToGrid},
        {dqcmZoom, nullptr, dqglSheet},
        {dqcmExit, [](F &f, E *) {
             f.FModalResult = 1;
             f.close();
         }, dqglExit},
        {dqcmReportData, [](F &f, E *) { f.FSession->EditReportData(); }, dqglSheet},
        {dqcmVariables, [](F &f, E *) { f.FSession->EditVariables(); }, dqglSheet},
        {dqcmStyles, [](F &f, E *) { f.FSession->EditStyles(); }, dqglSheet},
        {dqcmReportOptions, [](F &f, E *) { f.FSession->EditReportInfo(); }, dqglSheet},
        {dqcmHelp, [](F &, E *) {
             if (const QString help = DQDesignerHelpFile(); !help.isEmpty())
                 QDesktopServices::openUrl(QUrl::fromLocalFile(help));
         }, dqglHelp},
        {dqcmAbout, [](F &f, E *) {
             if (DQDesignerComponent() && DQDesignerComponent()->OnShowAboutForm)
                 DQDesignerComponent()->OnShowAboutForm(nullptr);
             else if (f.FSession->Dialogs.About)
                 f.FSession->Dialogs.About();
         }, dqglSheet},
    }};
    // clang-format on
    // Every command's action sits at its own place: a row left out or put
    // out of order stops the build here.
    static_assert(
        [] {
            for (int c = 0; c < dqcmCount; ++c)
                if (actions[c].Id != c)
                    return false;
            return true;
        }(),
        "every designer command needs its action row, in the enum's order");
    return actions;
}

bool TDQDesignerForm::RunScriptCommand(TDQDesignerCommand Command)
{
    if (FSession->PageTabActive() || FSession->PreviewDesign())
        return false;
    TDQCodeEditor *editor = FScriptPage->Editor();
    switch (Command) {
    case dqcmCut:
        editor->DQClipBoardCut();
        break;
    case dqcmCopy:
        editor->DQClipBoardCopy();
        break;
    case dqcmPaste:
        editor->DQClipBoardPaste();
        break;
    case dqcmUndo:
        editor->DQUndo();
        break;
    case dqcmRedo:
        editor->DQRedo();
        break;
    case dqcmSelectAll:
        editor->Core()->SelectAll();
        break;
    default:
        return false;
    }
    editor->setFocus();
    editor->viewport()->update();
    RunGuarded([this] { FSession->EnableControls(); });
    return true;
}

TDQScriptEditorState TDQDesignerForm::ScriptEditorState()
{
    TDQScriptEditorState s;
    // In a prepared page's design tab 0 is a page, not the script.
    if (!FScriptPage || FSession->PageTabActive() || FSession->PreviewDesign())
        return s;
    TDQCodeEditor *editor = FScriptPage->Editor();
    TStrings *lines = editor->Core()->Lines();
    s.HasSelection = editor->DQCanCopy();
    s.CanUndo = editor->DQCanUndo();
    s.CanRedo = editor->DQCanRedo();
    s.CanPaste = editor->DQCanPaste();
    s.ReadOnly = editor->Core()->GetReadOnly();
    s.HasText = lines->Count() > 1 || (lines->Count() == 1 && !lines->Strings(0).isEmpty());
    return s;
}

namespace {

const QString InsFieldsPlaceSection = QStringLiteral("Form\\DQNew_TDQInsFieldsForm");

} // namespace

void TDQDesignerForm::SaveWindowPlaces(TCustomIniFile &Ini, bool EditingPrepared)
{
    // The window's bounds (those it has when not maximized) and its state.
    const QRect bounds = isMaximized() ? normalGeometry() : geometry();
    DQSaveFormPosition(Ini, TDQFormPlacement{QStringLiteral("TDQDesignerForm"), bounds.x(), bounds.y(),
                                             bounds.width(), bounds.height(), isMaximized()});
    if (!EditingPrepared) {
        TDQToolWindowPlacement place;
        place.ClassName = QStringLiteral("TDQInsFieldsForm");
        FDocks->GetPlacement(FInsFields, place);
        place.Visible = TDQDockHost::HostSite(FInsFields) ? !FInsFields->isHidden() : FInsFields->isVisible();
        DQSaveToolWinPosition(Ini, place);
    }
    for (const TDQDockSitePlacement &site : FDocks->SitePlacements())
        DQSaveDock(Ini, site);
    // The page editor's own section: the palette shows unless it was hidden.
    TDQDesignerSettings editor = FSession->Settings();
    if (QWidget *palette = FPageView ? FPageView->Palette() : nullptr)
        editor.PaletteVisible = !palette->isHidden();
    DQSavePageEditorSettings(Ini, editor);
}

void TDQDesignerForm::LoadWindowPlaces(const TCustomIniFile &Ini, bool EditingPrepared)
{
    // Where the window was left; maximized unless it was left otherwise
    // (so the first time).
    TDQFormPlacement place{QStringLiteral("TDQDesignerForm"), x(), y(), width(), height(), true};
    DQRestoreFormPosition(Ini, place);
    if (place.Width >= 200 && place.Height >= 150)
        setGeometry(place.Left, place.Top, place.Width, place.Height);
    FOpenMaximized = place.Maximized;
    // The insert-fields window where it was left, shown unless it was left
    // hidden (so the first time; never while a prepared page is edited).
    TDQToolWindowPlacement fields;
    fields.ClassName = QStringLiteral("TDQInsFieldsForm");
    FDocks->GetPlacement(FInsFields, fields);
    DQRestoreToolWinPosition(Ini, fields);
    FDocks->SetPlacement(FInsFields, fields);
    const bool show = fields.Visible && !EditingPrepared;
    FShowInsFields = show && !isVisible();
    if (!show)
        FInsFields->hide();
    else if (isVisible())
        FInsFields->show();
    TDQDesignerSettings editor;
    DQLoadPageEditorSettings(Ini, editor);
    if (QWidget *palette = FPageView ? FPageView->Palette() : nullptr)
        palette->setVisible(editor.PaletteVisible);
}

void TDQDesignerForm::Open()
{
    RunGuarded([this] {
        FSession->LoadIni();
        FSession->Start();
    });
    FActions[dqcmShowGrid]->setChecked(FSession->Grid().ShowGrid);
    FActions[dqcmAlignToGrid]->setChecked(FSession->Grid().GridAlign);
    FScriptPage->LoadScript();
    FPreparedBar->setVisible(FSession->ModifyToolbarShown());
    FPreparedBar->Reflect();
    FInsFields->SetSplitterPos(FSession->Settings().InsFieldsSplitPos);
    show();
    if (FShowInsFields)
        FInsFields->show();
    FShowInsFields = false;
    FInsFields->RefreshData();
    // The first keys go to the page shown (not to the first box of a tool
    // bar), as they go to the script editor on the script tab.
    FocusPage();
}

void TDQDesignerForm::FocusPage()
{
    if (FSession && FSession->PageTabActive() && FStack->currentWidget() == FPageView && FPageView->WorkSpace())
        FPageView->WorkSpace()->setFocus(Qt::OtherFocusReason);
}

int TDQDesignerForm::ShowModal()
{
    // The other windows of the program wait while the designer is open.
    setWindowModality(Qt::ApplicationModal);
    // Transient for the window that opened it, so the window manager keeps
    // it above that window: a tool window dragged never brings the blocked
    // windows up over the designer.
    // (A window manager honours that for dialog windows only.)
    if (QWidget *opener = QApplication::activeWindow(); opener && opener->window() != this) {
        if (!windowFlags().testFlag(Qt::Dialog) && !isVisible())
            setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                           Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
        winId();
        if (QWindow *own = windowHandle())
            own->setTransientParent(opener->window()->windowHandle());
    }
    Open();
    if (FOpenMaximized)
        setWindowState(windowState() | Qt::WindowMaximized);
    return Run();
}

int TDQDesignerForm::Run()
{
    QEventLoop loop;
    FLoop = &loop;
    const int result = loop.exec();
    FLoop = nullptr;
    hide();
    return result;
}

void TDQDesignerForm::CloseWindow(int ModalResult)
{
    FModalResult = ModalResult;
    close();
}

void TDQDesignerForm::closeEvent(QCloseEvent *event)
{
    int result = FModalResult ? FModalResult : 2;
    bool canClose = false;
    RunGuarded([&] { canClose = FSession->CloseQuery(result); });
    FModalResult = 0;
    // The designer component's OnClose may keep the window open.
    if (canClose)
        RunGuarded([&] { canClose = FSession->FormClose(); });
    if (!canClose) {
        event->ignore();
        return;
    }
    if (FPageView)
        FPageView->ShowDialogHost(nullptr);
    // The options, splitters and recent files outlive the window (a
    // rolled-up window's split is the one it rolls down to).
    TDQDockHost::RollDown(FInsFields);
    FSession->SetInsFieldsSplitPos(FInsFields->SplitterPos());
    // With them the places of the window, its tool windows and dock sites.
    RunGuarded([this] { FSession->SaveIni(); });
    event->accept();
    if (FLoop)
        FLoop->exit(result);
}

void TDQDesignerForm::SetTitle(const QString &Title) { setWindowTitle(Title); }

void TDQDesignerForm::ShowTabs(const QStringList &Captions, int ActiveTab)
{
    FUpdatingTabs = true;
    while (FTabs->count() > Captions.size())
        FTabs->removeTab(FTabs->count() - 1);
    for (int i = 0; i < Captions.size(); ++i) {
        if (i < FTabs->count())
            FTabs->setTabText(i, Captions[i]);
        else
            FTabs->addTab(Captions[i]);
    }
    FTabs->setCurrentIndex(ActiveTab);
    FUpdatingTabs = false;
    FStack->setCurrentWidget(ActiveTab == 0 && !FSession->PreviewDesign() ? static_cast<QWidget *>(FScriptPage)
                                                                          : FPageView);
}

void TDQDesignerForm::ShowPopup(const QPoint &At)
{
    if (FPageMenus && FPageView && FPageView->WorkSpace())
        FPageMenus->Popup(FPageView->WorkSpace()->mapToGlobal(At));
}

void TDQDesignerForm::ShowCommands(const TDQCommandStates &States)
{
    if (FFormatBars)
        FFormatBars->Reflect();
    if (FAddinBar)
        FAddinBar->Reflect();
    if (FPageMenus)
        FPageMenus->Refresh();
    for (int c = 0; c < dqcmCount; ++c)
        if (FActions[c])
            FActions[c]->setEnabled(States[c]);
    if (FNewButton)
        FNewButton->setEnabled(States[dqcmNew]);
    if (FZoomBox)
        FZoomBox->setEnabled(States[dqcmZoom]);
}

void TDQDesignerForm::ShowZoom(int Factor)
{
    if (FZoomBox)
        FZoomBox->setCurrentText(QString::number(Factor) + u'%');
}

void TDQDesignerForm::ShowPage(const TDQPageGeometry &Geometry)
{
    FStack->setCurrentWidget(FPageView);
    FPageView->ShowPage(Geometry);
}

void TDQDesignerForm::ShowDialogHost(TDQDialogPage *Page) { FPageView->ShowDialogHost(Page); }

void TDQDesignerForm::ShowNotice(const QString &Text)
{
    FStack->setCurrentWidget(FPageView);
    FPageView->ShowNotice(Text);
}

void TDQDesignerForm::ShowScriptPage()
{
    FStack->setCurrentWidget(FScriptPage);
    FScriptPage->Editor()->setFocus();
    // The position box shows the caret's line and column; the object panel
    // says nothing about the script.
    ShowStatus(1, QString());
    ShowStatus(2, QString());
    FScriptPage->ShowCaretPlace();
}

void TDQDesignerForm::ShowScriptText() { FScriptPage->LoadScript(); }

void TDQDesignerForm::ShowScriptCaret(int Position) { FScriptPage->ShowCaret(Position); }

void TDQDesignerForm::ShowScriptError(const QString &Text) { FScriptPage->ShowError(Text); }

void TDQDesignerForm::MarkScriptErrorLine(int Line) { FScriptPage->MarkErrorLine(Line); }

void TDQDesignerForm::InsertScriptText(const QString &Text) { FScriptPage->InsertText(Text); }

void TDQDesignerForm::ShowRecentFiles(const QStringList &Files)
{
    // The items stand in the File menu above Exit, with a separator after
    // them while there are any.
    if (!FRecentMenu)
        return;
    for (QAction *a : FRecentMenu->actions())
        if (a->property("dqRecentFile").isValid()) {
            FRecentMenu->removeAction(a);
            a->deleteLater();
        }
    QAction *exit = FActions[dqcmExit];
    // An item may be the one being chosen: it goes once its click is over.
    if (FOpenFilesMenu)
        for (QAction *a : FOpenFilesMenu->actions()) {
            FOpenFilesMenu->removeAction(a);
            a->deleteLater();
        }
    const QFontMetrics metrics(font());
    for (int i = 0; i < Files.size(); ++i) {
        const QString caption =
            u'&' + QString::number(i + 1) + u' ' +
            DQMinimizeName(Files[i], [&metrics](const QString &T) { return metrics.horizontalAdvance(T); }, 400);
        auto *item = new QAction(caption, FRecentMenu);
        item->setProperty("dqRecentFile", i);
        item->setObjectName(QStringLiteral("itmFileFile%1").arg(i + 1));
        connect(item, &QAction::triggered, this, [this, i] {
            RunGuarded([this, i] { FSession->OpenRecentFile(i); });
            FInsFields->RefreshData();
        });
        FRecentMenu->insertAction(exit, item);
        if (FOpenFilesMenu) {
            QAction *drop = FOpenFilesMenu->addAction(caption);
            drop->setObjectName(QStringLiteral("popFile%1").arg(i + 1));
            connect(drop, &QAction::triggered, item, &QAction::trigger);
        }
    }
    if (!Files.isEmpty()) {
        QAction *separator = FRecentMenu->insertSeparator(exit);
        separator->setProperty("dqRecentFile", -1);
    }
    // No recent file: nothing to drop down (an empty list would drop an
    // empty box).
    if (auto *open = qobject_cast<QToolButton *>(FToolbar ? FToolbar->widgetForAction(FActions[dqcmOpen]) : nullptr))
        open->setMenu(Files.isEmpty() ? nullptr : FOpenFilesMenu);
}

void TDQDesignerForm::RedrawPage() { FPageView->RedrawPage(); }

void TDQDesignerForm::RedrawAreas(const QList<QRect> &Areas) { FPageView->RedrawAreas(Areas); }

void TDQDesignerForm::ShowStatus(int Panel, const QString &Text)
{
    if (Panel >= 0 && Panel < 3 && FStatus[Panel]) {
        // The position box shows its pictures only until it is told the
        // position again (ShowPositionBox).
        if (auto *box = dynamic_cast<TPositionBoxLabel *>(FStatus[Panel]))
            box->Painted = false;
        FStatus[Panel]->setText(Text);
        FStatus[Panel]->update();
    }
}

void TDQDesignerForm::ShowPositionBox(const TDQPositionBox &Box)
{
    if (auto *label = dynamic_cast<TPositionBoxLabel *>(FStatus[1])) {
        label->Box = Box;
        label->Painted = true;
        label->update();
    }
    FPageView->ShowGuides(Box.GuideX, Box.GuideY);
}

void TDQDesignerForm::TabContextMenu(const QPoint &At)
{
    QMenu menu(this);
    for (TDQDesignerCommand c : {dqcmAddReportPage, dqcmAddDialogPage, dqcmDeletePage, dqcmPageOptions})
        menu.addAction(FActions[c]);
    DQUi().PopupMenus->Popup(&menu, FTabs->mapToGlobal(At));
}

void TDQDesignerForm::keyPressEvent(QKeyEvent *event)
{
    const Qt::KeyboardModifiers mods =
        event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    const int key = event->key();
    const bool ctrl = mods == Qt::ControlModifier;
    const bool editing = (ctrl && (key == Qt::Key_Z || key == Qt::Key_Y || key == Qt::Key_C || key == Qt::Key_X ||
                                   key == Qt::Key_V || key == Qt::Key_A || key == Qt::Key_Insert)) ||
                         (mods == (Qt::ControlModifier | Qt::ShiftModifier) && key == Qt::Key_Z) ||
                         (mods == Qt::ShiftModifier && key == Qt::Key_Insert) ||
                         (key == Qt::Key_Delete && !(mods & (Qt::AltModifier | Qt::MetaModifier)));
    QWidget *page = FPageView ? FPageView->WorkSpace() : nullptr;
    QWidget *focus = QApplication::focusWidget();
    if (!editing || FForwardingKey || !page || !page->isVisible() || !FSession->PageTabActive() ||
        (focus && FScriptPage->isAncestorOf(focus))) {
        QMainWindow::keyPressEvent(event);
        return;
    }
    FForwardingKey = true;
    QKeyEvent copy(QEvent::KeyPress, key, event->modifiers(), event->text(), event->isAutoRepeat());
    QApplication::sendEvent(page, &copy);
    FForwardingKey = false;
    event->setAccepted(copy.isAccepted());
}

void TDQDesignerForm::SetOnTopForms(int Mode)
{
    QList<QWidget *> tools;
    for (TDQInspForm *insp : findChildren<TDQInspForm *>())
        tools << insp;
    tools << FInsFields;
    for (QWidget *w : tools) {
        // Docked, a tool window is part of the designer window.
        if (!w || !w->isWindow())
            continue;
        const bool top = Mode == 0;
        if (w->windowFlags().testFlag(Qt::WindowStaysOnTopHint) != top) {
            // The platform window changes in place: no hiding, moving or
            // activating, as setting the widget's flags would do.
            w->overrideWindowFlags(top ? w->windowFlags() | Qt::WindowStaysOnTopHint
                                       : w->windowFlags() & ~Qt::WindowStaysOnTopHint);
            if (QWindow *handle = w->windowHandle())
                handle->setFlag(Qt::WindowStaysOnTopHint, top);
        }
        if (Mode == 2 && w->isVisible())
            w->lower();
    }
}

bool TDQDesignerForm::event(QEvent *event)
{
    // A modal dialog over the designer blocks it, as it blocks the tool
    // windows: they must not cover the dialog.
    if (event->type() == QEvent::WindowBlocked) {
        FOnTopFlag = false;
        SetOnTopForms(1);
    } else if (event->type() == QEvent::WindowUnblocked) {
        FOnTopFlag = true;
        SetOnTopForms(0);
        // The dialog gone, the designer comes up again unless another
        // modal window took its place; the keys go back where the user was
        // (TDQModalKeys).
        QTimer::singleShot(0, this, [this] {
            QWidget *modal = QApplication::activeModalWidget();
            if (isVisible() && (!modal || modal == this) && !QApplication::activePopupWidget())
                raise();
        });
    }
    return QMainWindow::event(event);
}

bool TDQDesignerForm::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != FTabs)
        return QMainWindow::eventFilter(watched, event);
    if (event->type() == QEvent::MouseButtonPress) {
        auto *m = static_cast<QMouseEvent *>(event);
        if (m->button() == Qt::RightButton) {
            TabContextMenu(m->position().toPoint());
            return true;
        }
        FPressedTab = FTabs->tabAt(m->position().toPoint());
    } else if (event->type() == QEvent::MouseButtonRelease) {
        // A page tab released over a tab to its left moves the page there.
        auto *m = static_cast<QMouseEvent *>(event);
        const int hit = FTabs->tabAt(m->position().toPoint());
        const int pressed = FPressedTab;
        FPressedTab = -1;
        if (pressed > 0 && hit >= 0 && hit != pressed && pressed == FTabs->currentIndex() &&
            FSession->CanDropTab(hit)) {
            RunGuarded([this, hit] { FSession->DropTab(hit); });
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}
