/*
 * Wires a property grid, an object list and a hint panel around one TDQInspectorCore, which holds
 * the inspected objects and their rows. Objects go in between BeginUpdate and EndUpdate, and edits
 * come back through core hooks that the constructor forwards to the window's own callbacks. Event
 * rows take a separate path: their editor reads the name bound to the object and writes it through
 * DQBindEventProc with the process-wide current report, so SetCurReport must come before event
 * edits meant to reach a report. DoLayout places the child widgets by hand from FBottomHeight,
 * while FSaveHeight and FRolledUp carry the window's height across a roll-up.
 */
#include "report/inspector/InspForm.h"

#include <QApplication>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTabBar>

#include <algorithm>

#include "platform/core/StringTable.h"
#include "platform/core/Strings.h"
#include "platform/gui/Graphics.h"
#include "platform/widgets/DQForm.h"
#include "platform/widgets/UiServices.h"
#include "report/engine/DQReport.h"
#include "report/engine/WindowHost.h"
#include "report/inspector/PropGrid.h"
#include "report/model/LibrarySettings.h"
#include "report/model/Persistent.h"
#include "report/model/ResourceManager.h"
#include "report/model/Variables.h"

namespace {

constexpr int TopPanelHeight = 26;
constexpr int SplitterHeight = 3;
constexpr int BottomBorder = 2;

// Kept outside the window because TDQEventNamePropEditor::SetValue needs the report and has no
// window to ask; setting it through one inspector therefore changes it for all of them.
TObjectRef<TDQReport> GCurReport;

// The name part of a list line ("Memo1 TDQMemoView" → "Memo1").
QString LineName(const QString &line)
{
    // The first blank ends the name, so names must not contain one; a line without a blank is
    // taken whole.
    const qsizetype blank = line.indexOf(u' ');
    return blank < 0 ? line : line.left(blank);
}

class TInspectorDialogs final : public IDQPropEditorDialogs
{
public:
    bool PickColor(int32_t &color) override
    {
        // The dialog works on a copy, so the caller's colour is untouched when the user cancels.
        TColor c = color;
        QList<TColor> custom;
        if (!DQUi().ColorDialog->ChooseColor(QApplication::activeWindow(), c, custom))
            return false;
        color = c;
        return true;
    }
    bool PickFont(TFont &font) override { return DQUi().FontDialog->ChooseFont(QApplication::activeWindow(), font); }
    // The string-list editor dialog is not part of the inspector yet.
    bool EditStrings(TStrings &) override { return false; }
};

// The line above the hint panel, dragged to share the height between the
// grid and the panel.
class TSplitterLine : public QWidget
{
public:
    explicit TSplitterLine(QWidget *parent) : QWidget(parent) { setCursor(Qt::SplitVCursor); }
    std::function<void(int)> OnDrag; // y in the parent's coordinates

protected:
    // Remembers where inside the line it was grabbed, so that OnDrag gets the line's new top edge
    // and not the pointer's position. With the line at 251, grabbed at 2 and pulled down by 5, the
    // pointer is at 258 in the parent and OnDrag gets 256.
    void mousePressEvent(QMouseEvent *e) override { FOffset = e->position().toPoint().y(); }
    void mouseMoveEvent(QMouseEvent *e) override
    {
        if ((e->buttons() & Qt::LeftButton) && OnDrag)
            OnDrag(mapToParent(e->position().toPoint()).y() - FOffset);
    }

private:
    int FOffset = 0;
};

} // namespace

// ---------------------------------------------------------------------------
// Event bindings

QString DQBoundEventProc(TObject *object, const QString &eventName)
{
    // A null object fails both casts and gives an empty string, as does an object without a list
    // of bindings.
    if (auto *p = dynamic_cast<TDQPersistent *>(object))
        return p->HasEventPropVars() ? VarToStr(p->GetEventPropVars()->GetVariable(eventName)) : QString();
    if (auto *c = dynamic_cast<TDQComponent *>(object))
        return c->HasEventPropVars() ? VarToStr(c->GetEventPropVars()->GetVariable(eventName)) : QString();
    return QString();
}

void DQBindEventProc(TDQReport *report, TObject *object, const QString &eventName, const QString &procName)
{
    // Persistents are bound through an event table, components through their own list, where the
    // report plays no part. An object that is neither, or null, is left alone without an error.
    if (dynamic_cast<TDQPersistent *>(object)) {
        if (report) {
            report->ReportEventVars()->SetEventPropVar(object, eventName, procName);
        } else {
            // With no report to hold the table, a temporary one does the binding and is gone at
            // the end of this block.
            TDQEventPropVars own(nullptr);
            own.SetEventPropVar(object, eventName, procName);
        }
    } else if (auto *c = dynamic_cast<TDQComponent *>(object)) {
        // For a component an empty name deletes the entry instead of storing an empty value under
        // the event's name.
        if (procName.isEmpty())
            c->GetEventPropVars()->DeleteByName(eventName);
        else
            c->GetEventPropVars()->SetVariable(eventName, Variant(procName));
    }
}

// Shows the first object's binding; AllEqual tells whether it also stands for the others.
QString TDQEventNamePropEditor::GetValue() { return DQBoundEventProc(GetInstance(0), GetPropInfo(0)->Name); }

bool TDQEventNamePropEditor::AllEqual()
{
    // Each object is asked with its own property info, and the first one that differs ends the
    // search. A single object is always equal to itself, as the loop then has nothing to compare.
    const QString first = GetValue();
    for (int i = 1; i < PropCount(); ++i)
        if (DQBoundEventProc(GetInstance(i), GetPropInfo(i)->Name).compare(first, Qt::CaseInsensitive) != 0)
            return false;
    return true;
}

void TDQEventNamePropEditor::SetValue(const QString &value)
{
    // Trimming makes a value of blanks only count as empty, which removes the binding. Every
    // selected object gets the same name, and Modified is called once, after the last one is
    // bound.
    const QString name = value.trimmed();
    for (int i = 0; i < PropCount(); ++i)
        DQBindEventProc(TDQInspForm::CurReport(), GetInstance(i), GetPropInfo(i)->Name, name);
    Modified();
}

IDQPropEditorDialogs *DQInspectorDialogs()
{
    // One instance serves the whole process, so the pointer stays valid after the window that
    // installed it is gone.
    static TInspectorDialogs dialogs;
    return &dialogs;
}

void TDQObjectCombo::showPopup()
{
    // Has to run before the base call, or the popup would open with the old lines.
    if (OnBeforeDropDown)
        OnBeforeDropDown();
    QComboBox::showPopup();
}

// ---------------------------------------------------------------------------

TDQInspForm::TDQInspForm(QWidget *parent)
    : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint), FCore(std::make_unique<TDQInspectorCore>()),
      FPanelTop(new QWidget(this)), FCmbObjects(new TDQObjectCombo(FPanelTop)), FTabArea(new QWidget(this)),
      FTab(new QTabBar(FTabArea)), FInsp(new TDQPropGrid(FCore.get(), FTabArea)), FSplitter1(new TSplitterLine(this)),
      FPanelBottom(new QWidget(this)), FPanel2(new QFrame(FPanelBottom)), FLabelTitle(new QLabel(FPanel2)),
      FLabelCommon(new QLabel(FPanel2))
{
    // Its name is how a dock site's layout names it.
    setObjectName(QStringLiteral("DQInspForm"));
    // Dialogs that are already installed are kept, so a program or a test can put its own in place
    // before the first inspector is made.
    if (!DQPropEditorDialogs())
        DQInstallWindowHost(DQWindowHostWith([](TDQWindowHost &h) { h.PropEditorDialogs = DQInspectorDialogs(); }));
    setMinimumSize(0, 0);

    FCmbObjects->setMaxVisibleItems(12);
    FCmbObjects->OnBeforeDropDown = [this] { RefreshObjects(); };
    // The activated signal comes only from a choice by the user, not from setCurrentIndex, so
    // selecting a line from code does not call OnSelectionChanged back.
    connect(FCmbObjects, &QComboBox::activated, this, [this](int index) {
        if (index >= 0 && OnSelectionChanged)
            OnSelectionChanged(LineName(FCmbObjects->itemText(index)));
    });

    FTab->setExpanding(false);
    FTab->setDrawBase(true);
    FTab->addTab(QString());
    FTab->addTab(QString());
    // Connected after both tabs are added: the first tab becomes current when it is added, and
    // TabChanged would run in the middle of construction.
    connect(FTab, &QTabBar::currentChanged, this, [this](int index) { TabChanged(index); });

    // The cast is needed because the header declares the line as a plain QWidget, its class being
    // local to this source. The panel gets what lies below the line: in a window 308 high with the
    // line at 251, 308 - 251 - 3 = 54.
    static_cast<TSplitterLine *>(FSplitter1)->OnDrag = [this](int y) {
        FBottomHeight = std::clamp(height() - y - SplitterHeight, 0, MaxBottomHeight());
        DoLayout();
    };

    FPanel2->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    FLabelTitle->setGeometry(6, 1, 155, 13);
    FLabelCommon->setGeometry(12, 17, 154, 28);
    FLabelCommon->setWordWrap(true);
    FLabelCommon->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    FLabelCommon->setAutoFillBackground(true);
    FLabelCommon->setBackgroundRole(QPalette::Button);
    // A button-face background would draw the text in the button text
    // colour: the hint is written in the window text colour, made blue.
    FLabelCommon->setForegroundRole(QPalette::WindowText);

    // Events are bound by name; a registered editor for events replaces
    // this one.
    FCore->OnGetEditorClass = [](TDQInspectorCore *, TObject *, const TPropInfo *prop, TDQPropEditorClass &cls) {
        // For other kinds of property the class is left as it was passed in.
        if (prop->Kind() == tkMethod)
            cls = TDQEventNamePropEditor::StaticClass();
    };
    // The report itself shows only what its template keeps: the rest of its
    // settings belong to the program that owns it, and an edit there would
    // be lost at the next save.
    FCore->OnFilterProp = [](TDQInspectorCore *, TObject *object, const TPropInfo *prop, bool &include) {
        // Only a report is filtered; for other objects the flag keeps the value it came with.
        if (dynamic_cast<TDQReport *>(object))
            include = SameText(prop->Name, QStringLiteral("ReportType")) || SameText(prop->Name, QStringLiteral("DataSetName"));
    };
    // An error raised by OnBeforeModify must pass through here uncaught, as that is how a write is
    // refused. The first object is null when nothing is inspected.
    FCore->OnBeforeModify = [this](TDQPropsPageItem *, const QString &propName) {
        if (OnBeforeModify)
            OnBeforeModify(FCore->ObjectCount() > 0 ? FCore->Object(0) : nullptr, propName);
    };
    FCore->OnAfterModify = [this](TDQInspectorCore *, const QString &, const QString &) {
        if (OnAfterModify)
            OnAfterModify();
    };
    FCore->OnModifyRefused = [this](TDQPropsPageItem *, const QString &) {
        if (OnModifyRefused)
            OnModifyRefused();
    };
    FInsp->OnClick = [this] { UpdateHintPanel(); };
    FInsp->Editor()->installEventFilter(this);
    // Called after the default hooks are set, so a registration that sets one of them replaces the
    // default.
    if (const TDQInspectorRegistration &registration = DQWindowHost().InspectorRegistration)
        registration(*FCore);

    setGeometry(438, 179, 184, 308);
    // A hidden widget gets its resize event only when it is shown, so the height is stored and the
    // children are placed here directly.
    FSaveHeight = height();
    Localize();
    DoLayout();
}

TDQInspForm::~TDQInspForm()
{
    // The grid goes before the rows it draws, and its editor stops
    // reporting to this window first.
    TDQPropGrid *grid = FInsp;
    // Cleared before the grid is deleted, since eventFilter tests this pointer and would otherwise
    // ask a dying grid for its editor. Left to QWidget, the grid would be deleted as a child only
    // after the members, FCore among them, were gone.
    FInsp = nullptr;
    grid->Editor()->removeEventFilter(this);
    delete grid;
}

void TDQInspForm::SetCurReport(TDQReport *report) { GCurReport = report; }

TDQReport *TDQInspForm::CurReport() { return GCurReport.Get(); }

void TDQInspForm::Localize()
{
    const QFont font = DQDialogFont();
    setFont(font);
    FInsp->setFont(DQLocalizedPropertyNames ? font : QFont(QStringLiteral("Tahoma"), 8));
    setWindowTitle(DQLoadStr(45070));
    {
        const QSignalBlocker block(FTab);
        FTab->setTabText(0, DQLoadStr(45071));
        FTab->setTabText(1, DQLoadStr(45072));
    }
    QPalette pal = FLabelCommon->palette();
    pal.setColor(QPalette::WindowText, Qt::blue);
    FLabelCommon->setPalette(pal);
    // A new font can change the height of the tab bar, and the grid starts right below it.
    DoLayout();
}

void TDQInspForm::BeginUpdate() { FCore->BeginUpdate(); }

void TDQInspForm::EndUpdate()
{
    FCore->EndUpdate();
    UpdateHintPanel();
}

// Adding or clearing objects does not refresh the hint panel; EndUpdate does that, so callers
// bracket these calls.
void TDQInspForm::AddObject(TObject *object) { FCore->Add(object); }

void TDQInspForm::AddObjects(const std::vector<TObject *> &objects) { FCore->AddObjects(objects); }

void TDQInspForm::ClearObjects() { FCore->Clear(); }

void TDQInspForm::ItemsChanged()
{
    FCore->UpdateItems();
    UpdateHintPanel();
}

void TDQInspForm::SetReadOnly(bool value) { FCore->SetReadOnly(value); }

bool TDQInspForm::ReadOnly() const { return FCore->ReadOnly(); }

void TDQInspForm::TabChanged(int index)
{
    // The bracket also brings the hint panel up to date, through EndUpdate. Any index other than 1
    // shows the properties.
    BeginUpdate();
    FCore->SetPropKinds(index == 1 ? TDQPropertyInspectorPropKinds{pkEvents}
                                   : TDQPropertyInspectorPropKinds{pkProperties});
    EndUpdate();
}

// ---------------------------------------------------------------------------
// The object list

QStringList TDQInspForm::Objects() const
{
    QStringList lines;
    for (int i = 0; i < FCmbObjects->count(); ++i)
        lines << FCmbObjects->itemText(i);
    return lines;
}

QString TDQInspForm::SelectedObjectName() const
{
    const int i = FCmbObjects->currentIndex();
    return i < 0 ? QString() : LineName(FCmbObjects->itemText(i));
}

void TDQInspForm::SelectLine(const QString &name)
{
    // Names are compared with case, and the first match wins. An empty or unknown name leaves -1,
    // which clears the selection instead of keeping the old one.
    int found = -1;
    for (int i = 0; i < FCmbObjects->count() && found < 0 && !name.isEmpty(); ++i)
        if (LineName(FCmbObjects->itemText(i)) == name)
            found = i;
    const QSignalBlocker block(FCmbObjects);
    FCmbObjects->setCurrentIndex(found);
}

void TDQInspForm::RefreshObjects()
{
    // Read before the list is cleared, because clearing loses the selection. If the object is gone
    // from the new lines, SelectLine ends with nothing selected.
    const QString selected = SelectedObjectName();
    QStringList lines;
    if (OnGetObjects)
        OnGetObjects(lines);
    // A sorted list, as the user looks names up in it.
    std::stable_sort(lines.begin(), lines.end(),
                     [](const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    // Filled again only when the objects changed: a page of thousands of
    // objects is not listed anew after every click.
    if (lines != FObjectLines || FCmbObjects->count() != lines.size()) {
        // Clearing and filling move the current index, and listeners must not take that for a
        // change of selection.
        const QSignalBlocker block(FCmbObjects);
        FCmbObjects->clear();
        FCmbObjects->addItems(lines);
        FObjectLines = lines;
    }
    SelectLine(selected);
}

void TDQInspForm::SetCurrentObject(const QString &className, const QString &objectName)
{
    // The index is tested too because with nothing selected the name is empty and would equal an
    // empty objectName, skipping the refresh. When the object is selected already, the stored
    // class name stays as well.
    if (FCmbObjects->currentIndex() >= 0 && SelectedObjectName() == objectName)
        return;
    FCurObjectClassName = className;
    RefreshObjects();
    SelectLine(objectName);
}

// ---------------------------------------------------------------------------
// Hint panel

void TDQInspForm::UpdateHintPanel()
{
    // Without an active row both labels are emptied, so no text of an earlier row remains.
    TDQPropsPageItem *item = FCore->ActiveItem();
    if (!item) {
        FLabelTitle->clear();
        FLabelCommon->clear();
        return;
    }
    const QString title = DQLocalizedPropertyNames ? item->VirtualCaption() : item->Caption();
    FLabelTitle->setText(title);
    const TPropInfo *event = nullptr;
    // The lookup uses Caption and not the title shown, which may be localized and would then match
    // no property. The first object decides whether the row is an event.
    if (FCore->ObjectCount() > 0)
        if (const TPropInfo *p = GetPropInfo(FCore->Object(0), item->Caption()); p && p->Kind() == tkMethod)
            event = p;
    if (event) {
        QString text = GetMethodDefinition(event->PropType);
        // The hint goes on a line below the procedure header, unless it would only repeat the
        // title above.
        if (item->PropCommon() != title)
            text += QStringLiteral("\n") + item->PropCommon();
        FLabelCommon->setText(text);
    } else {
        FLabelCommon->setText(item->PropCommon());
    }
}

// ---------------------------------------------------------------------------
// Layout, splitters and roll-up

int TDQInspForm::TabBarHeight() const { return FTab->sizeHint().height(); }

int TDQInspForm::MaxBottomHeight() const
{
    // Keeps room for the top panel, the line and the tab bar, so a drag can shrink the grid to
    // nothing but cannot cover the tabs. It never goes below 0, which std::clamp needs for its
    // upper bound.
    return std::max(0, height() - contentsMargins().top() - TopPanelHeight - SplitterHeight - TabBarHeight());
}

void TDQInspForm::DoLayout()
{
    // Below a caption strip the window may have at its top (its margin).
    const int y0 = contentsMargins().top();
    const int w = width(), h = std::max(0, height() - y0);
    FPanelTop->setGeometry(0, y0, w, TopPanelHeight);
    FCmbObjects->setGeometry(0, 2, w, std::min(FCmbObjects->sizeHint().height(), TopPanelHeight - 2));
    // Limits only this layout and leaves FBottomHeight alone, so the panel gets its height back
    // when a small or rolled-up window grows again.
    const int bottom = std::min(FBottomHeight, std::max(0, h - TopPanelHeight - SplitterHeight));
    const int bottomTop = y0 + h - bottom;
    FPanelBottom->setGeometry(0, bottomTop, w, bottom);
    FSplitter1->setGeometry(0, bottomTop - SplitterHeight, w, SplitterHeight);
    // What remains between the top panel and the line. With a height of 308, no margin and a panel
    // of 54, the panel starts at 254, the line at 251, and the tab area takes 254 - 3 - 26 = 225
    // from y 26 down.
    const int tabHeight = std::max(0, bottomTop - SplitterHeight - TopPanelHeight - y0);
    FTabArea->setGeometry(0, y0 + TopPanelHeight, w, tabHeight);
    const int bar = std::min(TabBarHeight(), tabHeight);
    FTab->setGeometry(0, 0, w, bar);
    FInsp->setGeometry(0, bar, w, std::max(0, tabHeight - bar));
    FPanel2->setGeometry(BottomBorder, BottomBorder, std::max(0, w - 2 * BottomBorder),
                         std::max(0, bottom - 2 * BottomBorder));
    // Both labels stretch with the panel; neither sizes itself.
    const int pw = FPanel2->width(), ph = FPanel2->height();
    FLabelTitle->setGeometry(6, 1, std::max(0, pw - 6 - 2), 13);
    FLabelCommon->setGeometry(12, 17, std::max(0, pw - 12 - 2), std::max(0, ph - 17 - 2));
}

void TDQInspForm::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // A rolled-up height is never remembered, so rolling down restores
    // the height the window had.
    if (!FRolledUp && height() > std::max(10, contentsMargins().top()))
        FSaveHeight = height();
    DoLayout();
}

int TDQInspForm::SplitterPos() const { return FInsp->Splitter(); }

void TDQInspForm::SetSplitterPos(int value)
{
    // Values outside the range are ignored, not moved to its edge: a grid 184 wide accepts 11 to
    // 173.
    if (value > 10 && value < FInsp->viewport()->width() - 10)
        FInsp->SetSplitter(value);
}

int TDQInspForm::SplitterPos1() const { return FInsp->height(); }

void TDQInspForm::SetSplitterPos1(int value)
{
    // The inverse of the layout: with a height of 308, no margin and a tab bar of 24, 255 are
    // available, and a grid of 201 leaves 54 for the panel. A value above what is available gives
    // a panel of height 0.
    const int available = height() - contentsMargins().top() - TopPanelHeight - SplitterHeight - TabBarHeight();
    FBottomHeight = std::clamp(available - value, 0, MaxBottomHeight());
    DoLayout();
}

void TDQInspForm::RestorePos()
{
    if (FRolledUp || height() <= contentsMargins().top()) {
        // The flag is cleared before resizing, so that resizeEvent treats the new height as a
        // normal one.
        FRolledUp = false;
        resize(width(), FSaveHeight);
    }
}

void TDQInspForm::TitleDoubleClick()
{
    // Rolled up to its title: a caption strip of its own (its top margin)
    // stays, so it can be rolled down again.
    const int title = contentsMargins().top();
    // A window squeezed to 10 or less by hand counts as rolled up too, so the double click opens
    // it again instead of storing that height.
    if (FRolledUp || height() <= std::max(10, title)) {
        FRolledUp = false;
        resize(width(), FSaveHeight);
    } else {
        FSaveHeight = height();
        // Set before the resize, because resizeEvent would otherwise store the title's height as
        // the one to restore whenever the strip is higher than 10.
        FRolledUp = true;
        resize(width(), title);
    }
}

bool TDQInspForm::event(QEvent *event)
{
    // A caption strip put above it (or taken away) moves the contents.
    if (event->type() == QEvent::ContentsRectChange)
        DoLayout();
    // The title bar's double click rolls the window up instead of what the
    // desktop would do with it.
    if (event->type() == QEvent::NonClientAreaMouseButtonDblClick) {
        // Handled here and not passed on to the base class, unlike the margin change above.
        TitleDoubleClick();
        event->accept();
        return true;
    }
    return QWidget::event(event);
}

// ---------------------------------------------------------------------------
// Keys of the value cell

bool TDQInspForm::EditorShortcut(int key)
{
    QLineEdit *ed = FInsp->Editor();
    // True means the key is used up, even when it changed nothing: Ctrl+C without a selection
    // leaves the clipboard as it is.
    switch (key) {
    case Qt::Key_A:
        ed->selectAll();
        return true;
    case Qt::Key_C:
        if (ed->hasSelectedText())
            DQUi().Clipboard->SetText(ed->selectedText());
        return true;
    case Qt::Key_X:
    case Qt::Key_V:
        // Read-only blocks the two keys that change the text but still uses them up, so the line
        // edit does not see them.
        if (ed->isReadOnly())
            return true;
        // Ctrl+X empties the whole cell, whatever is selected, and puts nothing on the clipboard.
        if (key == Qt::Key_X)
            ed->clear();
        else
            ed->insert(DQUi().Clipboard->Text());
        // The new text goes to the core at once, without waiting for Enter. An error is shown here
        // because exceptions must not escape from a Qt event handler.
        try {
            FCore->SetEditText(ed->text());
        } catch (const Exception &e) {
            DQMessageBox(e.Message(), DQLoadStr(45080), mtError, mbOK, this);
        }
        return true;
    default:
        return false;
    }
}

bool TDQInspForm::eventFilter(QObject *watched, QEvent *event)
{
    if (FInsp && watched == FInsp->Editor()
        && (event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride)) {
        auto *key = static_cast<QKeyEvent *>(event);
        // The modifiers must be exactly Ctrl, so combinations such as Ctrl+Shift+V go on to the
        // editor's own handling.
        if (key->modifiers() == Qt::ControlModifier
            && (key->key() == Qt::Key_A || key->key() == Qt::Key_C || key->key() == Qt::Key_X
                || key->key() == Qt::Key_V)) {
            // Qt asks with this event before it tries shortcuts. Accepting it makes the key arrive
            // as an ordinary KeyPress, which does the work below; otherwise an application
            // shortcut on the same keys would take it from the cell.
            if (event->type() == QEvent::ShortcutOverride) {
                event->accept();
                return true;
            }
            return EditorShortcut(key->key());
        }
    }
    return QWidget::eventFilter(watched, event);
}
