/*
 * Shows a report's variables, field aliases and text styles on three tabs and edits them through a
 * TDQDictionaryEdit, which Run makes anew for each showing and applies only after mrOk. Slots pass
 * a change to that object and then refresh the widgets from it. Text typed into the expression and
 * alias boxes waits behind a changed flag until CommitExpression or CommitAlias stores it, so
 * steps that rebuild a tree commit first. FFilling and FBusyFlag mark changes made by the code
 * itself, so that the signals they send are not taken for the user's.
 */
#include "report/objeditui/DictionaryForm.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QImage>
#include <QPainter>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "platform/core/StringTable.h"
#include "platform/gui/QtCanvas.h"
#include "report/engine/DQReport.h"
#include "report/model/MemoView.h"
#include "report/model/Styles.h"
#include "report/model/Variables.h"
#include "report/objeditui/AtLeastButton.h"
#include "report/objeditui/DictionaryFillButton.h"
#include "report/objeditui/EditorCommon.h"
#include "report/objeditui/ExprBuilder.h"
#include "report/objeditui/FormatEditor.h"

namespace {

// What a node of the variables tree is.
enum TDictVarNode { dvnCategory, dvnVariable, dvnPlaceholder };
// What a node of the alias tree is.
enum TDictAliasNode { danRoot, danDataSet, danField, danPlaceholder };

// Each node carries its kind and its name beside the caption. The caption may read "Name {Alias}"
// or hold a text just typed, while NameRole still has the name the edit object knows. ExcludedRole
// is set by ShowExcluded, on field nodes.
constexpr int KindRole = Qt::UserRole;
constexpr int NameRole = Qt::UserRole + 1;
constexpr int ExcludedRole = Qt::UserRole + 2;

// A null item gives -1, which is in neither enum, so callers can pass currentItem() unchecked. The
// two enums share their numbers (0 is both dvnCategory and danRoot), so a kind means something
// only together with its tree.
int KindOf(const QTreeWidgetItem *Item) { return Item ? Item->data(0, KindRole).toInt() : -1; }
QString NameOf(const QTreeWidgetItem *Item) { return Item ? Item->data(0, NameRole).toString() : QString(); }

// Glyph: the node's picture (DQFieldGlyph), 0 for none.
QTreeWidgetItem *MakeNode(QTreeWidgetItem *Parent, const QString &Text, int Kind, const QString &Name,
                          bool Editable, int Glyph = 0)
{
    // With a parent the node is appended to it and owned by it; with null it stays loose until the
    // caller adds it at the top level. Setting data on a node already in a tree sends itemChanged,
    // which is why FillVariables does this with FFilling set.
    auto *item = new QTreeWidgetItem(Parent, QStringList{Text});
    if (Glyph)
        item->setIcon(0, DQFieldGlyph(Glyph));
    item->setData(0, KindRole, Kind);
    item->setData(0, NameRole, Name);
    if (Editable)
        item->setFlags(item->flags() | Qt::ItemIsEditable);
    return item;
}

QString AliasCaption(const QString &Name, const QString &Alias)
{
    // "Price" with the alias "Cost" becomes "Price {Cost}"; CaptionAlias takes the alias out
    // again.
    return Alias.isEmpty() ? Name : Name + QStringLiteral(" {") + Alias + u'}';
}

// The alias a node's caption shows: between "{" and "}", or the caption.
QString CaptionAlias(const QString &Caption)
{
    // In "Price {Cost}" the braces are at 6 and 11, so four characters from 7 on give "Cost".
    // Without a closing brace the length is -1, which takes the rest; without an opening one the
    // plain name comes back, so a node with no alias offers its name as the text to start from.
    const qsizetype open = Caption.indexOf(u'{');
    if (open < 0)
        return Caption;
    const qsizetype close = Caption.indexOf(u'}', open + 1);
    return Caption.mid(open + 1, close < 0 ? -1 : close - open - 1);
}

void ShowExcluded(QTreeWidgetItem *Item, bool Excluded)
{
    // Works in both directions: with false the italics and the strike-out are taken off, and an
    // empty QBrush gives the node the view's own text colour again.
    Item->setData(0, ExcludedRole, Excluded);
    Item->setIcon(0, DQFieldGlyph(Excluded ? 5 : 3));
    QFont f = Item->font(0);
    f.setItalic(Excluded);
    f.setStrikeOut(Excluded);
    Item->setFont(0, f);
    Item->setForeground(0, Excluded ? QBrush(Qt::gray) : QBrush());
}

// The style preview: a box with a grey frame and, inside, an empty text
// object in the style chosen.
class TDictStylePreview : public QWidget
{
public:
    // The preview keeps no style of its own. It asks the form for the current one at each paint,
    // so the form only has to call update() after a change.
    TDictStylePreview(TDQDictionaryForm *Form, TDQReport *Report, QWidget *Parent)
        : QWidget(Parent), FForm(Form), FReport(Report)
    {
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        // Drawn on an image of the box first: the object's drawing works in
        // the box's own coordinates and cannot reach past it.
        QImage image(size(), QImage::Format_RGB32);
        // A QImage made from a size has undefined contents, so it is filled first; this is also
        // what shows when there is no style or the drawing throws.
        image.fill(palette().color(QPalette::Base));
        if (TDQTextStyle *style = FForm->CurrentStyle()) {
            try {
                TDQMemoView memo;
                memo.SetParentReport(FReport);
                memo.DrawFocusedFrame = false;
                memo.ApplyStyle(style);
                // The object is set in by one pixel to leave room for the grey frame: a box 200 by
                // 60 passes 1, 1, 198 and 58.
                memo.SetspLeft(0, 1);
                memo.SetspLeft(1, 1);
                memo.SetspLeft(2, width() - 2);
                memo.SetspLeft(3, height() - 2);
                TQtCanvas canvas(&image, 96);
                memo.Draw(&canvas);
            } catch (...) {
                // A paint must not throw: the box stays plain.
            }
        }
        QPainter painter(this);
        painter.drawImage(0, 0, image);
        painter.setPen(QPen(QColor(0x80, 0x80, 0x80), 1));
        // A one-pixel pen draws a rectangle's right and bottom lines one pixel beyond its size, so
        // both are taken in by 1: in a box 200 wide the right line falls on column 199, the last
        // one visible.
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
    }

private:
    TDQDictionaryForm *FForm;
    TDQReport *FReport;
};

// A tool button of the dictionary's pages, at least W by H; it never takes
// the focus.
QToolButton *DictToolButton(QWidget *Parent, const QString &Text, int W, int H = 24)
{
    QToolButton *b = DQAtLeastToolButton(Text, Parent, W, H);
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

// A page's own layout with the margins the pages are drawn with.
QVBoxLayout *DictPageLayout(QWidget *Page, int Top)
{
    auto *main = new QVBoxLayout(Page);
    main->setContentsMargins(8, Top, 8, 6);
    main->setSpacing(8);
    return main;
}

} // namespace

// The order of the steps matters. The Build methods create the widgets and actions that the texts
// and the connections below refer to, and FillAll comes last, with the signals already connected,
// so it relies on the filling flags.
TDQDictionaryForm::TDQDictionaryForm(TDQReport *Report, QWidget *Parent)
    : TDQForm(Parent), FReport(Report), FEdit(std::make_unique<TDQDictionaryEdit>(Report))
{
    setWindowTitle(QStringLiteral("Dictionary"));
    FPages = new QTabWidget(this);
    FVariablesPage = new QWidget;
    FAliasesPage = new QWidget;
    FStylesPage = new QWidget;
    FPages->addTab(FVariablesPage, QStringLiteral("Variables"));
    FPages->addTab(FAliasesPage, QStringLiteral("Fields aliases"));
    FPages->addTab(FStylesPage, QStringLiteral("Styles"));
    BuildVariablesPage();
    BuildAliasesPage();
    BuildStylesPage(Report);

    FOkButton = DQAtLeastPushButton(QStringLiteral("OK"), this);
    FCancelButton = DQAtLeastPushButton(QStringLiteral("Cancel"), this);
    // Switched off so that Enter in an edit box does not reach for OK or Cancel as the dialog's
    // default button.
    FOkButton->setAutoDefault(false);
    FCancelButton->setAutoDefault(false);
    QHBoxLayout *buttons = DQButtonRow({}, {FOkButton, FCancelButton}, 6);
    auto *main = new QVBoxLayout(this);
    main->setContentsMargins(8, 8, 8, 9);
    main->setSpacing(10);
    main->addWidget(FPages, 1);
    main->addLayout(buttons);
    resize(560, 436);

    // The texts of the string table replace the design captions.
    setWindowTitle(DQLoadStr(45340).isEmpty() ? windowTitle() : DQLoadStr(45340));
    const struct
    {
        QWidget *Page;
        int Id;
    } tabs[] = {{FVariablesPage, 45341}, {FAliasesPage, 45342}, {FStylesPage, 45938}};
    // A text that is empty in the string table leaves the caption given above. The tab is found
    // through its page, so the order of the tabs can change without touching this table.
    for (const auto &t : tabs)
        if (!DQLoadStr(t.Id).isEmpty())
            FPages->setTabText(FPages->indexOf(t.Page), DQLoadStr(t.Id));
    for (auto [action, id] : {std::pair{FNewCategoryAction, 45347}, std::pair{FNewVariableAction, 45348},
                              std::pair{FDeleteAction, 45350}})
        if (!DQLoadStr(id).isEmpty())
            action->setText(DQLoadStr(id));
    // The four node buttons were made without any text, so it is here that they get one; each uses
    // the same id for its hint and its caption.
    Localize({{FVariablesLabel, "Caption", 45344},
              {FValueLabel, "Caption", 45345},
              {FNewCategoryButton, "Hint", 45347},
              {FNewVariableButton, "Hint", 45348},
              {FEditNodeButton, "Hint", 45349},
              {FDeleteNodeButton, "Hint", 45350},
              {FNewCategoryButton, "Caption", 45347},
              {FNewVariableButton, "Caption", 45348},
              {FEditNodeButton, "Caption", 45349},
              {FDeleteNodeButton, "Caption", 45350},
              {FAppearanceGroup, "Caption", 45354},
              {FAliasLabel, "Caption", 45355},
              {FExcludeCheck, "Caption", 45356},
              {FAllDataSetsLabel, "Caption", 45358},
              {FPackButton, "Caption", 45360},
              {FFormulaCheck, "Caption", 45361},
              {FOkButton, "Caption", DQStrOK},
              {FCancelButton, "Caption", DQStrCancel},
              {FHAlignLabel, "Caption", 45678},
              {FVAlignLabel, "Caption", 45679},
              {FAlignmentGroup, "Caption", 45680},
              {FAddStyleButton, "Hint", 45271},
              {FDeleteStyleButton, "Hint", 45272},
              {FEditStyleButton, "Hint", 45273},
              {FOtherGroup, "Caption", 45274},
              {FFontButton, "Caption", 45275},
              {FDisplayFormatButton, "Caption", 45276}});

    // --- handlers -----------------------------------------------------------------
    connect(FOkButton, &QPushButton::clicked, this, [this] { SetModalResult(mrOk); });
    connect(FCancelButton, &QPushButton::clicked, this, [this] { SetModalResult(mrCancel); });

    connect(FNewCategoryButton, &QToolButton::clicked, this, [this] { NewCategory(); });
    connect(FNewVariableButton, &QToolButton::clicked, this, [this] { NewVariable(); });
    connect(FEditNodeButton, &QToolButton::clicked, this, [this] { EditNode(); });
    connect(FDeleteNodeButton, &QToolButton::clicked, this, [this] { DeleteNode(); });
    connect(FNewCategoryAction, &QAction::triggered, this, [this] { NewCategory(); });
    connect(FNewVariableAction, &QAction::triggered, this, [this] { NewVariable(); });
    connect(FDeleteAction, &QAction::triggered, this, [this] { DeleteNode(); });
    connect(FVariableTree, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &At) { FVariableMenu->popup(FVariableTree->viewport()->mapToGlobal(At)); });
    connect(FVariableTree, &QTreeWidget::currentItemChanged, this, [this] { ShowValue(); });
    connect(FVariableTree, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem *Item) { VariableRenamed(Item); });
    FVariableTree->installEventFilter(this);
    // FillDataSets changes the combo with FFilling set and then fills the fields once itself.
    // ShowValue changes it without the flag and counts on this handler to bring in the fields of
    // the new set.
    connect(FDataSetCombo, &QComboBox::currentIndexChanged, this, [this] {
        if (!FFilling)
            FillFields();
    });
    // itemClicked comes only from the mouse, so the setCurrentRow calls in FillFields and
    // ShowValue are not mistaken for choosing a field.
    connect(FFieldList, &QListWidget::itemClicked, this, [this] { FieldChosen(); });
    // textEdited is sent for typing but not for setText, so showing another variable's expression
    // does not raise the flag. The alias box works the same way.
    connect(FExpressionEdit, &QLineEdit::textEdited, this, [this] { FExpressionChanged = true; });
    connect(FExpressionEdit, &QLineEdit::editingFinished, this, [this] { CommitExpression(); });
    FExpressionEdit->installEventFilter(this);
    connect(FExpressionButton, &QToolButton::clicked, this, [this] { ChooseExpression(); });
    // clicked, unlike toggled, is not sent by setChecked, so ShowValue can set the box without
    // writing back. The box and the stored flag are opposites: ticked means the value is not a
    // constant string.
    connect(FFormulaCheck, &QCheckBox::clicked, this, [this](bool Checked) {
        const QString name = SelectedVariable();
        if (!name.isEmpty())
            FEdit->SetIsConstString(name, !Checked);
    });
    connect(FPages, &QTabWidget::currentChanged, this, [this] {
        // Work on the other tabs can change which data sets and fields are offered, so they are
        // read again on coming back. Run and ClearDictionary switch pages with FFilling set,
        // because they call FillAll afterwards.
        if (FPages->currentWidget() == FVariablesPage && !FFilling) {
            FillDataSets();
            ShowValue();
        }
    });

    connect(FAddDataSetButton, &QToolButton::clicked, this, [this] { AddSelectedDataSets(); });
    connect(FAvailableDataSetList, &QListWidget::itemDoubleClicked, this, [this] { AddSelectedDataSets(); });
    connect(FAddAllDataSetsButton, &QToolButton::clicked, this, [this] { AddAllDataSets(); });
    connect(FRemoveDataSetButton, &QToolButton::clicked, this, [this] { RemoveDataSet(); });
    connect(FRemoveAllDataSetsButton, &QToolButton::clicked, this, [this] { RemoveAllDataSets(); });
    connect(FAliasTree, &QTreeWidget::itemExpanded, this,
            [this](QTreeWidgetItem *Item) { AliasNodeExpanded(Item); });
    connect(FAliasTree, &QTreeWidget::currentItemChanged, this, [this] { ShowAlias(); });
    connect(FAliasEdit, &QLineEdit::textEdited, this, [this] { FAliasChanged = true; });
    connect(FAliasEdit, &QLineEdit::editingFinished, this, [this] { CommitAlias(); });
    FAliasEdit->installEventFilter(this);
    connect(FExcludeCheck, &QCheckBox::clicked, this, [this] { ExcludeClicked(); });
    connect(FPackButton, &QPushButton::clicked, this, [this] { PackDictionary(); });
    connect(FClearButton, &QPushButton::clicked, this, [this] { ClearDictionary(); });

    connect(FAddStyleButton, &QToolButton::clicked, this, [this] { AddStyle(); });
    connect(FEditStyleButton, &QToolButton::clicked, this, [this] {
        if (QTreeWidgetItem *item = FStyleTree->currentItem())
            FStyleTree->editItem(item);
    });
    connect(FDeleteStyleButton, &QToolButton::clicked, this, [this] { DeleteStyle(); });
    connect(FStyleTree, &QTreeWidget::currentItemChanged, this, [this] { ShowStyle(); });
    connect(FStyleTree, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem *Item) { StyleRenamed(Item); });
    // activated is sent only when the user picks an entry, so ShowStyle can set the index without
    // changing the style. The index is cast straight to the enum and depends on the order in which
    // BuildStylesPage adds the entries.
    connect(FHAlignCombo, &QComboBox::activated, this, [this](int Index) {
        if (TDQTextStyle *s = CurrentStyle(); s && Index >= 0)
            s->SetHAlign(static_cast<TDQHAlign>(Index));
        StyleChanged();
    });
    connect(FVAlignCombo, &QComboBox::activated, this, [this](int Index) {
        if (TDQTextStyle *s = CurrentStyle(); s && Index >= 0)
            s->SetVAlign(static_cast<TDQVAlign>(Index));
        StyleChanged();
    });
    connect(FFontButton, &QPushButton::clicked, this, [this] { ChooseFont(); });
    connect(FDisplayFormatButton, &QPushButton::clicked, this, [this] { ChooseDisplayFormat(); });

    FPages->setCurrentWidget(FVariablesPage);
    FillAll();
}

void TDQDictionaryForm::BuildVariablesPage()
{
    QWidget *page = FVariablesPage;
    FVariablesLabel = new QLabel(QStringLiteral("&Variables"), page);
    FVariableTree = new QTreeWidget(page);
    FVariableTree->setHeaderHidden(true);
    // Only the edit key starts editing a caption by itself. The button, Enter in the tree and the
    // New methods go through editItem, and a double click does not begin a rename.
    FVariableTree->setEditTriggers(QAbstractItemView::EditKeyPressed);
    FVariableTree->setContextMenuPolicy(Qt::CustomContextMenu);
    FVariablesLabel->setBuddy(FVariableTree);
    FNewCategoryButton = DictToolButton(page, QString(), 60);
    FNewVariableButton = DictToolButton(page, QString(), 60);
    FEditNodeButton = DictToolButton(page, QString(), 58);
    FDeleteNodeButton = DictToolButton(page, QString(), 60);
    FValueLabel = new QLabel(QStringLiteral("Va&lue"), page);
    FDataSetCombo = new QComboBox(page);
    FFieldList = new QListWidget(page);
    FValueLabel->setBuddy(FDataSetCombo);
    FExpressionEdit = new QLineEdit(page);
    FExpressionButton = DictToolButton(page, QStringLiteral("..."), 26);
    FFormulaCheck = new QCheckBox(QStringLiteral("Expression"), page);
    FVariableMenu = new QMenu(this);
    FNewCategoryAction = FVariableMenu->addAction(QStringLiteral("New category"));
    FNewVariableAction = FVariableMenu->addAction(QStringLiteral("New variable"));
    FDeleteAction = FVariableMenu->addAction(QStringLiteral("Delete"));

    // The tree with its buttons under it on the left, the value part on
    // the right.
    auto *nodeButtons = new QHBoxLayout;
    nodeButtons->setSpacing(4);
    for (QToolButton *b : {FNewCategoryButton, FNewVariableButton, FEditNodeButton, FDeleteNodeButton})
        nodeButtons->addWidget(b);
    auto *left = new QVBoxLayout;
    left->setSpacing(2);
    left->addWidget(FVariablesLabel);
    left->addWidget(FVariableTree, 1);
    left->addSpacing(4);
    left->addLayout(nodeButtons);
    auto *expression = new QHBoxLayout;
    expression->setSpacing(4);
    expression->addWidget(FExpressionEdit, 1);
    expression->addWidget(FExpressionButton);
    auto *right = new QVBoxLayout;
    right->setSpacing(4);
    right->addWidget(FValueLabel);
    right->addWidget(FDataSetCombo);
    right->addWidget(FFieldList, 1);
    right->addLayout(expression);
    right->addWidget(FFormulaCheck);
    right->addSpacing(24);
    auto *columns = new QHBoxLayout;
    columns->setSpacing(12);
    // 250 and 262 are stretch factors, not pixels: the two columns share the page's width in about
    // that ratio at any dialog size.
    columns->addLayout(left, 250);
    columns->addLayout(right, 262);
    DictPageLayout(page, 6)->addLayout(columns);
}

void TDQDictionaryForm::BuildAliasesPage()
{
    QWidget *page = FAliasesPage;
    FAllDataSetsLabel = new QLabel(QStringLiteral("All data sources"), page);
    FAvailableDataSetList = new QListWidget(page);
    // Several data sets can be marked at once, and AddSelectedDataSets moves all of them in one
    // call.
    FAvailableDataSetList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    FAddDataSetButton = DictToolButton(page, QStringLiteral(">"), 32);
    FAddAllDataSetsButton = DictToolButton(page, QStringLiteral(">>"), 32);
    FRemoveDataSetButton = DictToolButton(page, QStringLiteral("<"), 32);
    FRemoveAllDataSetsButton = DictToolButton(page, QStringLiteral("<<"), 32);
    FAliasTree = new QTreeWidget(page);
    FAliasTree->setHeaderHidden(true);
    FAliasTree->setRootIsDecorated(false);
    // Captions here may hold a name and an alias together, so they are not edited in place;
    // changes go through FAliasEdit and CommitAlias.
    FAliasTree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    FAppearanceGroup = new QGroupBox(QStringLiteral("&Appearance"), page);
    FAliasLabel = new QLabel(QStringLiteral("Alias"), FAppearanceGroup);
    FAliasEdit = new QLineEdit(FAppearanceGroup);
    FAliasLabel->setBuddy(FAliasEdit);
    FExcludeCheck = new QCheckBox(QStringLiteral("E&xclude field from list"), FAppearanceGroup);
    FPackButton = DQAtLeastPushButton(QStringLiteral("Pack dictionary"), page, 120);
    FClearButton = DQAtLeastPushButton(QStringLiteral("Clear"), page, 90);

    auto *appearance = new QGridLayout(FAppearanceGroup);
    appearance->setContentsMargins(7, 0, 9, 19);
    appearance->setHorizontalSpacing(4);
    appearance->setVerticalSpacing(12);
    appearance->addWidget(FAliasLabel, 0, 0);
    appearance->addWidget(FAliasEdit, 0, 1);
    appearance->addWidget(FExcludeCheck, 1, 0, 1, 2);
    appearance->setColumnMinimumWidth(0, 70);
    appearance->setColumnStretch(1, 1);
    auto *left = new QVBoxLayout;
    left->setSpacing(2);
    left->addWidget(FAllDataSetsLabel);
    left->addWidget(FAvailableDataSetList, 1);
    auto *moves = new QVBoxLayout;
    moves->setSpacing(6);
    moves->addSpacing(54);
    moves->addWidget(FAddDataSetButton);
    moves->addWidget(FAddAllDataSetsButton);
    moves->addSpacing(10);
    moves->addWidget(FRemoveDataSetButton);
    moves->addWidget(FRemoveAllDataSetsButton);
    moves->addStretch(1);
    auto *right = new QVBoxLayout;
    right->setSpacing(4);
    right->addWidget(FAliasTree, 1);
    right->addWidget(FAppearanceGroup);
    auto *columns = new QHBoxLayout;
    columns->setSpacing(8);
    columns->addLayout(left, 180);
    columns->addLayout(moves);
    columns->addLayout(right, 296);
    auto *foot = new QHBoxLayout;
    foot->setSpacing(8);
    foot->addWidget(FPackButton);
    foot->addWidget(FClearButton);
    foot->addStretch(1);
    QVBoxLayout *main = DictPageLayout(page, 6);
    main->addLayout(columns, 1);
    main->addLayout(foot);
}

void TDQDictionaryForm::BuildStylesPage(TDQReport *Report)
{
    QWidget *page = FStylesPage;
    FStyleTree = new QTreeWidget(page);
    FStyleTree->setHeaderHidden(true);
    FStyleTree->setRootIsDecorated(false);
    FStyleTree->setEditTriggers(QAbstractItemView::EditKeyPressed);
    FAddStyleButton = DictToolButton(page, QStringLiteral("+"), 30);
    FEditStyleButton = DictToolButton(page, QStringLiteral("..."), 30);
    FDeleteStyleButton = DictToolButton(page, QStringLiteral("-"), 30);
    FAlignmentGroup = new QGroupBox(QStringLiteral("Alignment"), page);
    FHAlignLabel = new QLabel(QStringLiteral("Horizontal"), FAlignmentGroup);
    FHAlignCombo = new QComboBox(FAlignmentGroup);
    FVAlignLabel = new QLabel(QStringLiteral("Vertical"), FAlignmentGroup);
    FVAlignCombo = new QComboBox(FAlignmentGroup);
    // The position of an entry is the enum value it stands for, in both combos: the handlers cast
    // the index and ShowStyle sets it from the style. The ids are therefore not in numeric order,
    // and sorting them would swap alignments.
    for (int id : {45107, 45109, 45108, 45114})
        FHAlignCombo->addItem(DQLoadStr(id));
    for (int id : {45112, 45111, 45113})
        FVAlignCombo->addItem(DQLoadStr(id));
    FOtherGroup = new QGroupBox(QStringLiteral("Other"), page);
    FFontButton = DQAtLeastPushButton(QStringLiteral("Font"), FOtherGroup, 100);
    FDisplayFormatButton = DQAtLeastPushButton(QStringLiteral("Display Foramt"), FOtherGroup, 120);
    // The style is looked up when a colour is picked, not when the button is made, so the colour
    // goes to whichever style is current then, and nowhere when there is none.
    FFillColorButton = DQMakeDictionaryFillButton(FOtherGroup, [this](TColor Color) {
        if (TDQTextStyle *s = CurrentStyle())
            s->SetFillColor(Color);
        StyleChanged();
    });
    // Takes the form itself because painting calls CurrentStyle, which reads FStyleTree and FEdit;
    // both exist by now.
    FStylePreview = new TDictStylePreview(this, Report, page);
    FStylePreview->setMinimumHeight(60);

    auto *alignment = new QGridLayout(FAlignmentGroup);
    alignment->setContentsMargins(7, 0, 9, 9);
    alignment->setHorizontalSpacing(4);
    alignment->setVerticalSpacing(8);
    alignment->addWidget(FHAlignLabel, 0, 0);
    alignment->addWidget(FHAlignCombo, 0, 1);
    alignment->addWidget(FVAlignLabel, 1, 0);
    alignment->addWidget(FVAlignCombo, 1, 1);
    alignment->setColumnMinimumWidth(0, 90);
    alignment->setColumnStretch(1, 1);
    auto *other = new QGridLayout(FOtherGroup);
    other->setContentsMargins(13, 2, 9, 8);
    other->setHorizontalSpacing(8);
    other->setVerticalSpacing(7);
    other->addWidget(FFontButton, 0, 0);
    other->addWidget(FDisplayFormatButton, 0, 1);
    other->addWidget(FFillColorButton, 1, 0);
    other->setColumnStretch(2, 1);
    auto *styleButtons = new QHBoxLayout;
    styleButtons->setSpacing(4);
    for (QToolButton *b : {FAddStyleButton, FEditStyleButton, FDeleteStyleButton})
        styleButtons->addWidget(b);
    styleButtons->addStretch(1);
    auto *left = new QVBoxLayout;
    left->setSpacing(8);
    left->addWidget(FStyleTree, 1);
    left->addLayout(styleButtons);
    auto *right = new QVBoxLayout;
    right->setSpacing(6);
    right->addWidget(FAlignmentGroup);
    right->addWidget(FOtherGroup);
    right->addSpacing(6);
    right->addWidget(FStylePreview, 1);
    right->addSpacing(32);
    auto *columns = new QHBoxLayout;
    columns->setSpacing(8);
    columns->addLayout(left, 200);
    columns->addLayout(right, 316);
    DictPageLayout(page, 8)->addLayout(columns);
}

TDQDictionaryForm::~TDQDictionaryForm() = default;

// ---------------------------------------------------------------------------------
// Showing

bool TDQDictionaryForm::Execute() { return Run(true, true, true); }
bool TDQDictionaryForm::EditVar() { return Run(true, false, false); }
bool TDQDictionaryForm::EditStyle() { return Run(false, false, true); }

bool TDQDictionaryForm::Run(bool Variables, bool Aliases, bool Styles)
{
    // Every showing starts from the report as it is now.
    FEdit = std::make_unique<TDQDictionaryEdit>(FReport);
    // Cleared at the start, so that after a cancelled showing it does not still tell of the one
    // before.
    FAppliedChange = false;
    // Hiding tabs and switching pages sends currentChanged, which would fill the variables page
    // while the trees still show nodes of the previous showing. FillAll does that work once, after
    // the flag is off.
    FFilling = true;
    FPages->setTabVisible(FPages->indexOf(FVariablesPage), Variables);
    FPages->setTabVisible(FPages->indexOf(FAliasesPage), Aliases);
    FPages->setTabVisible(FPages->indexOf(FStylesPage), Styles);
    // Opens on the first page that is shown: EditVar starts on the variables and EditStyle on the
    // styles.
    FPages->setCurrentWidget(Variables ? FVariablesPage : Aliases ? FAliasesPage : FStylesPage);
    FFilling = false;
    FillAll();
    if (exec() != mrOk)
        return false;
    // Edits still in their boxes count.
    CommitExpression();
    CommitAlias();
    // Asked only after both commits, since either of them may add the last change. Apply then runs
    // whether or not there was one.
    FAppliedChange = FEdit->Changed();
    FEdit->Apply();
    return true;
}

void TDQDictionaryForm::FillAll()
{
    // Both are reset before anything is filled. ShowValue begins with CommitExpression, and text
    // left over from an earlier showing would otherwise be stored in the fresh edit object.
    FActiveVariable.clear();
    FExpressionChanged = false;
    FillStyles();
    FillVariables();
    // The data sets have to be in the combo before ShowValue runs, because it looks up the
    // selected variable's set there; the tree must be filled by then too, as it supplies that
    // variable.
    FillDataSets();
    ShowValue();
    FillAliases();
}

// Installed on the variable tree and on the expression and alias boxes. Returning true swallows
// the key, so neither the widget nor the dialog acts on it as well.
bool TDQDictionaryForm::eventFilter(QObject *Watched, QEvent *Event)
{
    if (Event->type() != QEvent::KeyPress)
        return TDQForm::eventFilter(Watched, Event);
    auto *key = static_cast<QKeyEvent *>(Event);
    const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    if (Watched == FExpressionEdit || Watched == FAliasEdit) {
        if (!enter)
            return false;
        if (Watched == FExpressionEdit) {
            // Moving the focus makes the box send editingFinished, which calls the commit a second
            // time; by then the changed flag is down and that call does nothing.
            CommitExpression();
            FVariableTree->setFocus();
        } else {
            CommitAlias();
            FAliasTree->setFocus();
        }
        return true;
    }
    // While a caption is edited its keys go to the editor, not the tree.
    if (Watched != FVariableTree)
        return false;
    QTreeWidgetItem *current = FVariableTree->currentItem();
    switch (key->key()) {
    case Qt::Key_Insert:
        // Insert adds a variable beside or under the current node. With Ctrl, with nothing current
        // or on the placeholder it adds a category, as a variable needs a category to go into.
        if (key->modifiers() & Qt::ControlModifier || !current || KindOf(current) == dvnPlaceholder)
            NewCategory();
        else
            NewVariable();
        return true;
    case Qt::Key_Delete:
        DeleteNode();
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        EditNode();
        return true;
    case Qt::Key_Escape:
        // The filter handles Escape itself, so pressing it in the tree ends the dialog as Cancel
        // does.
        SetModalResult(mrCancel);
        return true;
    default:
        return false;
    }
}

// ---------------------------------------------------------------------------------
// Variables

QString TDQDictionaryForm::SelectedVariable() const
{
    QTreeWidgetItem *item = FVariableTree->currentItem();
    // A category, the placeholder and an empty selection all give an empty name, which callers
    // take to mean that there is no value to show or change.
    return KindOf(item) == dvnVariable ? NameOf(item) : QString();
}

void TDQDictionaryForm::FillVariables(const QString &Select)
{
    // With the flag set, selecting a node does not reach ShowValue, so a caller has to call that
    // itself once the tree is filled. The rebuild also deletes the old nodes, and no pointer to
    // one may be used afterwards.
    FFilling = true;
    FVariableTree->clear();
    QTreeWidgetItem *selected = nullptr;
    for (const TDQDictCategory &c : FEdit->Categories()) {
        auto *node = MakeNode(nullptr, c.Caption, dvnCategory, c.Caption, true, 2);
        FVariableTree->addTopLevelItem(node);
        // Select names either kind of node: a category is given in its DQCategoryKey form and a
        // variable by its bare name, so each is compared in its own way.
        if (!Select.isEmpty() && Select == DQCategoryKey(c.Caption))
            selected = node;
        for (const QString &v : c.Variables) {
            QTreeWidgetItem *child = MakeNode(node, v, dvnVariable, v, true, 4);
            if (!Select.isEmpty() && Select == v)
                selected = child;
        }
    }
    FVariableTree->expandAll();
    if (FVariableTree->topLevelItemCount() == 0) {
        ShowEmptyState();
    } else {
        FVariableTree->setRootIsDecorated(true);
        // When Select is empty or matches nothing, the first category becomes current, so a filled
        // tree is not left without a selection.
        FVariableTree->setCurrentItem(selected ? selected : FVariableTree->topLevelItem(0));
    }
    FFilling = false;
}

// An empty tree shows the placeholder "[无]" and no root lines.
void TDQDictionaryForm::ShowEmptyState()
{
    auto *placeholder = MakeNode(nullptr, DQLoadStr(47076), dvnPlaceholder, QString(), false);
    FVariableTree->addTopLevelItem(placeholder);
    FVariableTree->setRootIsDecorated(false);
    FVariableTree->setCurrentItem(placeholder);
}

void TDQDictionaryForm::NewCategory()
{
    // Stores a typed expression under the variable it belongs to before the selection moves to the
    // new node.
    CommitExpression();
    const QString caption = FEdit->NewCategory();
    FillVariables(DQCategoryKey(caption));
    ShowValue();
    // FillVariables has just made the new category current, so its caption opens for typing, and
    // the name typed arrives through VariableRenamed.
    FVariableTree->editItem(FVariableTree->currentItem());
}

void TDQDictionaryForm::NewVariable()
{
    QTreeWidgetItem *current = FVariableTree->currentItem();
    if (!current || KindOf(current) == dvnPlaceholder)
        return;
    CommitExpression();
    // On a variable the new one goes into the same category, which is its parent node; on a
    // category it goes into that one.
    const QString category = NameOf(KindOf(current) == dvnCategory ? current : current->parent());
    const QString name = FEdit->NewVariable(category);
    // An empty name means there is no new variable to select, so the tree is left as it is.
    if (name.isEmpty())
        return;
    FillVariables(name);
    ShowValue();
    FVariableTree->editItem(FVariableTree->currentItem());
}

void TDQDictionaryForm::DeleteNode()
{
    QTreeWidgetItem *current = FVariableTree->currentItem();
    if (!current || KindOf(current) == dvnPlaceholder)
        return;
    CommitExpression();
    // FActiveVariable may name the variable about to go, or one in the category about to go, so it
    // is emptied before ShowValue commits again.
    FActiveVariable.clear();
    if (KindOf(current) == dvnCategory)
        FEdit->DeleteCategory(NameOf(current));
    else
        FEdit->DeleteVariable(NameOf(current));
    // Called without a name, so the selection falls back to the first category, or to the
    // placeholder when nothing is left.
    FillVariables();
    ShowValue();
}

void TDQDictionaryForm::EditNode()
{
    QTreeWidgetItem *current = FVariableTree->currentItem();
    if (current && KindOf(current) != dvnPlaceholder)
        FVariableTree->editItem(current);
}

void TDQDictionaryForm::VariableRenamed(QTreeWidgetItem *Item)
{
    if (FFilling || !Item)
        return;
    // At this point the caption already holds the typed text while NameRole still has the earlier
    // name; the edit object needs both.
    const QString old = NameOf(Item);
    const bool category = KindOf(Item) == dvnCategory;
    const bool done = category ? FEdit->RenameCategory(old, Item->text(0)) : FEdit->RenameVariable(old, Item->text(0));
    // A refused rename puts the old name back into the caption. An accepted one is shown as
    // DQDictionaryCaption returns it, which may differ from what was typed.
    const QString name = done ? DQDictionaryCaption(Item->text(0)) : old;
    // setText and setData would send itemChanged and enter this method again; the blocker holds
    // the tree's signals back until it returns.
    const QSignalBlocker block(FVariableTree);
    Item->setText(0, name);
    Item->setData(0, NameRole, name);
    // The expression box still belongs to this variable, and CommitExpression would otherwise look
    // for the old name. Categories are left out because one may bear the same name as a variable.
    if (!category && FActiveVariable == old)
        FActiveVariable = name;
}

void TDQDictionaryForm::FillDataSets()
{
    FFilling = true;
    // The chosen set is remembered by its text, as its index may shift when sets are added or
    // removed. If it is no longer offered the first one is taken, and -1 when the list is empty.
    const QString was = FDataSetCombo->currentText();
    FDataSetCombo->clear();
    for (const QString &name : FEdit->OfferedDataSets())
        FDataSetCombo->addItem(DQFieldGlyph(1), name);
    const int keep = FDataSetCombo->findText(was);
    FDataSetCombo->setCurrentIndex(keep >= 0 ? keep : FDataSetCombo->count() > 0 ? 0 : -1);
    FFilling = false;
    FillFields();
}

void TDQDictionaryForm::FillFields()
{
    FFieldList->clear();
    if (FDataSetCombo->currentIndex() >= 0)
        for (const QString &name : FEdit->OfferedFields(FDataSetCombo->currentText()))
            FFieldList->addItem(new QListWidgetItem(DQFieldGlyph(3), name));
    // The entry put in front stands for no field, so real fields start at row 1. ShowValue and
    // FieldChosen both count on that.
    FFieldList->insertItem(0, DQLoadStr(47076));
    FFieldList->setCurrentRow(0);
}

void TDQDictionaryForm::ShowValue()
{
    if (FFilling)
        return;
    // The tree has already moved to the new node, but the box still holds the text of the previous
    // variable. FActiveVariable names that one, so the commit has to come before it is changed
    // below.
    CommitExpression();
    const QString name = SelectedVariable();
    for (QWidget *w : std::initializer_list<QWidget *>{FExpressionEdit, FExpressionButton, FFormulaCheck})
        w->setEnabled(!name.isEmpty());
    FActiveVariable = name;
    FExpressionChanged = false;
    if (name.isEmpty()) {
        FExpressionEdit->clear();
        return;
    }
    const TDQDictValueChoice choice = FEdit->ValueChoice(name);
    if (!choice.DataSet.isEmpty()) {
        const int i = FDataSetCombo->findText(choice.DataSet);
        // The combo's handler refills the field list during this call, so the search below runs on
        // the fields of the right set. A set that is not offered gives -1 and leaves the combo
        // alone.
        if (i >= 0 && i != FDataSetCombo->currentIndex())
            FDataSetCombo->setCurrentIndex(i);
    }
    // Row 0, the entry for no field, stays chosen when the value is not a field or the field is
    // not in the list; the search therefore starts at 1.
    int row = 0;
    if (!choice.Field.isEmpty())
        for (int i = 1; i < FFieldList->count(); ++i)
            if (FFieldList->item(i)->text() == choice.Field)
                row = i;
    FFieldList->setCurrentRow(row);
    FExpressionEdit->setText(choice.Expression);
    FFormulaCheck->setChecked(!FEdit->IsConstString(name));
}

void TDQDictionaryForm::FieldChosen()
{
    const QString name = SelectedVariable();
    if (name.isEmpty())
        return;
    const int row = FFieldList->currentRow();
    // Row 0 passes an empty field name, which tells ChooseField that no field is chosen.
    FEdit->ChooseField(name, FDataSetCombo->currentText(), row > 0 ? FFieldList->item(row)->text() : QString());
    // The chosen field takes the place of a typed expression. With the flag lowered, the next
    // commit cannot write the old text over it.
    FExpressionEdit->clear();
    FExpressionChanged = false;
}

void TDQDictionaryForm::CommitExpression()
{
    // The variable may have been deleted since the text was typed, or none may be active, so the
    // name is checked first. The flag goes down in either case, which makes repeated calls
    // harmless.
    if (FExpressionChanged && FEdit->IsVariable(FActiveVariable))
        FEdit->SetValue(FActiveVariable, FExpressionEdit->text());
    FExpressionChanged = false;
}

void TDQDictionaryForm::ChooseExpression()
{
    QString text = FExpressionEdit->text();
    if (!DQGetExpression(QString(), text, this, false, FReport))
        return;
    FExpressionEdit->setText(text);
    // setText does not send textEdited, so the flag is raised by hand; without it CommitExpression
    // would ignore the new text.
    FExpressionChanged = true;
    CommitExpression();
}

// ---------------------------------------------------------------------------------
// Aliases

void TDQDictionaryForm::FillAliases()
{
    // Clearing and refilling moves the current item, and the flag makes ShowAlias ignore that
    // until the tree is complete.
    FBusyFlag = true;
    // clear() below deletes the nodes, so the pointer is dropped first. Alias text not yet stored
    // is lost here, which is why the methods that change data sets call CommitAlias before they
    // come to this one.
    FActiveNode = nullptr;
    FAliasChanged = false;
    FAvailableDataSetList->clear();
    for (const QString &name : FEdit->AvailableDataSets())
        FAvailableDataSetList->addItem(new QListWidgetItem(DQFieldGlyph(1), name));
    if (FAvailableDataSetList->count() > 0)
        FAvailableDataSetList->setCurrentRow(0);
    FAliasTree->clear();
    auto *root = MakeNode(nullptr, DQLoadStr(45352), danRoot, QString(), false);
    FAliasTree->addTopLevelItem(root);
    for (const TDQDictAliasDataSet &d : FEdit->OfferedDataSetAliases()) {
        QTreeWidgetItem *node = MakeNode(root, AliasCaption(d.Name, d.Alias), danDataSet, d.Name, false, 1);
        // The placeholder child makes the data set expandable while its fields are still unread;
        // LoadAliasFields replaces it when the node is first opened.
        MakeNode(node, DQLoadStr(47076), danPlaceholder, QString(), false);
    }
    root->setExpanded(true);
    FRemoveAllDataSetsButton->setEnabled(root->childCount() > 0);
    FBusyFlag = false;
    FAliasTree->setCurrentItem(root);
    // No signal comes if the root was already the current item, so the alias part is brought up to
    // date directly. A second run does no harm, as nothing is left to commit.
    ShowAlias();
}

void TDQDictionaryForm::AddSelectedDataSets()
{
    CommitAlias();
    // The names are copied out before FillAliases, which deletes the list's items.
    QStringList names;
    for (QListWidgetItem *item : FAvailableDataSetList->selectedItems())
        names << item->text();
    if (names.isEmpty())
        return;
    FEdit->AddDataSets(names);
    FillAliases();
}

void TDQDictionaryForm::AddAllDataSets()
{
    CommitAlias();
    FEdit->AddDataSets(FEdit->AvailableDataSets());
    FillAliases();
}

void TDQDictionaryForm::RemoveDataSet()
{
    QTreeWidgetItem *current = FAliasTree->currentItem();
    if (KindOf(current) != danDataSet)
        return;
    // CommitAlias changes the texts and looks of nodes but deletes none, so current is still valid
    // for the call below.
    CommitAlias();
    FEdit->RemoveDataSet(NameOf(current));
    FillAliases();
}

void TDQDictionaryForm::RemoveAllDataSets()
{
    CommitAlias();
    FEdit->RemoveAllDataSets();
    FillAliases();
}

void TDQDictionaryForm::AliasNodeExpanded(QTreeWidgetItem *Item)
{
    // The last child is a placeholder only until the fields have been loaded, so closing and
    // opening a node again does not read them twice.
    if (KindOf(Item) == danDataSet && Item->childCount() > 0 &&
        KindOf(Item->child(Item->childCount() - 1)) == danPlaceholder)
        LoadAliasFields(Item);
}

void TDQDictionaryForm::LoadAliasFields(QTreeWidgetItem *Item)
{
    // The active node may be one of the children about to be deleted. It is forgotten beforehand,
    // because removing rows can move the current item, and ShowAlias would then commit to a node
    // that is gone.
    const bool active = FActiveNode && FActiveNode->parent() == Item;
    if (active)
        FActiveNode = nullptr;
    qDeleteAll(Item->takeChildren());
    for (const TDQDictAliasField &f : FEdit->AliasFields(NameOf(Item))) {
        QTreeWidgetItem *node =
            MakeNode(Item, f.Excluded ? f.Name : AliasCaption(f.Name, f.Alias), danField, f.Name, false);
        ShowExcluded(node, f.Excluded);
    }
}

void TDQDictionaryForm::ShowAlias()
{
    if (FBusyFlag)
        return;
    // Stores the typed alias on the node being left, which FActiveNode still points to although
    // the tree has moved on.
    CommitAlias();
    QTreeWidgetItem *node = FAliasTree->currentItem();
    FActiveNode = node;
    const int kind = KindOf(node);
    FRemoveDataSetButton->setEnabled(kind == danDataSet);
    FBusyFlag = true;
    // "Price {Cost}" puts Cost into the box and a plain "Price" puts Price; the root or no node
    // leaves it empty.
    FAliasEdit->setText(kind == danRoot || !node ? QString() : CaptionAlias(node->text(0)));
    const bool aliasable = kind == danDataSet || kind == danField;
    FAliasLabel->setEnabled(aliasable);
    FAliasEdit->setEnabled(aliasable);
    FExcludeCheck->setEnabled(kind == danField);
    FExcludeCheck->setChecked(kind == danField && node->data(0, ExcludedRole).toBool());
    FAliasChanged = false;
    FBusyFlag = false;
}

void TDQDictionaryForm::CommitAlias()
{
    QTreeWidgetItem *node = FActiveNode;
    const bool changed = FAliasChanged;
    // The flag is lowered before anything else, so a nested or repeated call finds nothing to do.
    FAliasChanged = false;
    if (!changed || !node)
        return;
    const QString alias = DQDictionaryCaption(FAliasEdit->text());
    if (KindOf(node) == danDataSet) {
        FEdit->SetDataSetAlias(NameOf(node), alias);
        node->setText(0, AliasCaption(NameOf(node), alias));
    } else if (KindOf(node) == danField) {
        const QString dataSet = NameOf(node->parent());
        FEdit->SetFieldAlias(dataSet, NameOf(node), alias);
        // In the tree, giving an excluded field an alias lifts its exclusion, while an empty alias
        // leaves the exclusion as it was.
        const bool excluded = alias.isEmpty() && node->data(0, ExcludedRole).toBool();
        node->setText(0, AliasCaption(NameOf(node), alias));
        ShowExcluded(node, excluded);
    }
}

void TDQDictionaryForm::ExcludeClicked()
{
    if (FBusyFlag)
        return;
    QTreeWidgetItem *node = FAliasTree->currentItem();
    if (KindOf(node) != danField)
        return;
    // A typed alias is stored first, as the text box is overwritten below and the text would be
    // lost.
    CommitAlias();
    const bool excluded = FExcludeCheck->isChecked();
    FEdit->SetFieldExcluded(NameOf(node->parent()), NameOf(node), excluded);
    // The caption goes back to the bare name both when the field is excluded and when it is taken
    // in again, and the alias box follows it. That setText does not raise FAliasChanged, so the
    // name is not later stored as an alias.
    node->setText(0, NameOf(node));
    ShowExcluded(node, excluded);
    FBusyFlag = true;
    FAliasEdit->setText(NameOf(node));
    FBusyFlag = false;
}

void TDQDictionaryForm::PackDictionary()
{
    CommitAlias();
    FEdit->Pack();
    FillAliases();
}

void TDQDictionaryForm::ClearDictionary()
{
    if (DQMessageBox(DQDictionaryClearQuestion(), DQLoadStr(47006), mtConfirmation, mbYes | mbNo, this) != mrYes)
        return;
    // Texts still in the boxes are dropped, not committed. Changing the page can take the focus
    // from a box, and its editingFinished would otherwise write the old text after Clear.
    FAliasChanged = false;
    FExpressionChanged = false;
    FEdit->Clear();
    if (FPages->isTabVisible(FPages->indexOf(FVariablesPage))) {
        FFilling = true;
        FPages->setCurrentWidget(FVariablesPage);
        FFilling = false;
    }
    FillAll();
}

// ---------------------------------------------------------------------------------
// Styles

TDQTextStyle *TDQDictionaryForm::CurrentStyle() const
{
    // A style is found by its row, so the tree has to list the styles in the order of
    // FEdit->Styles(). With no current item the index is -1 and the result is null.
    const int i = FStyleTree->indexOfTopLevelItem(FStyleTree->currentItem());
    TDQTextStyles *styles = FEdit->Styles();
    return i >= 0 && i < styles->Count() ? styles->GetColumn(i) : nullptr;
}

void TDQDictionaryForm::FillStyles(int Select)
{
    FFilling = true;
    FStyleTree->clear();
    TDQTextStyles *styles = FEdit->Styles();
    for (int i = 0; i < styles->Count(); ++i)
        FStyleTree->addTopLevelItem(MakeNode(nullptr, styles->GetColumn(i)->StyleName(), 0, QString(), true, 4));
    // Select is brought into range: with three styles and the last one deleted, Select is 2, two
    // nodes remain and node 1 becomes current.
    if (FStyleTree->topLevelItemCount() > 0)
        FStyleTree->setCurrentItem(FStyleTree->topLevelItem(qBound(0, Select, FStyleTree->topLevelItemCount() - 1)));
    FFilling = false;
    ShowStyle();
}

void TDQDictionaryForm::AddStyle()
{
    // FEdit->AddStyle returns the new style's index, which FillStyles makes current so that its
    // name can be edited at once.
    FillStyles(FEdit->AddStyle());
    FStyleTree->editItem(FStyleTree->currentItem());
}

void TDQDictionaryForm::DeleteStyle()
{
    const int i = FStyleTree->indexOfTopLevelItem(FStyleTree->currentItem());
    if (i < 0)
        return;
    FEdit->DeleteStyle(i);
    // Passing the same index selects the style that has moved up into the gap, or the new last
    // one.
    FillStyles(i);
}

void TDQDictionaryForm::StyleRenamed(QTreeWidgetItem *Item)
{
    if (FFilling || !Item)
        return;
    const int i = FStyleTree->indexOfTopLevelItem(Item);
    FEdit->RenameStyle(i, Item->text(0));
    const QSignalBlocker block(FStyleTree);
    // The caption is read back from the style instead of being trusted as typed, so the tree shows
    // the name that is actually stored. The blocker keeps this setText from calling the method
    // again.
    if (i >= 0 && i < FEdit->Styles()->Count())
        Item->setText(0, FEdit->Styles()->GetColumn(i)->StyleName());
}

void TDQDictionaryForm::ShowStyle()
{
    if (FFilling)
        return;
    TDQTextStyle *style = CurrentStyle();
    FAlignmentGroup->setEnabled(style != nullptr);
    FOtherGroup->setEnabled(style != nullptr);
    FEditStyleButton->setEnabled(style != nullptr);
    FDeleteStyleButton->setEnabled(style != nullptr);
    if (style) {
        // Setting the index from code does not send activated, so showing a style does not write
        // its alignment back. Without a style the controls keep their last values but are
        // disabled.
        FHAlignCombo->setCurrentIndex(style->HAlign());
        FVAlignCombo->setCurrentIndex(style->VAlign());
        DQShowDictionaryFillColor(FFillColorButton, style->FillColor());
    }
    FStylePreview->update();
}

void TDQDictionaryForm::StyleChanged() { FStylePreview->update(); }

void TDQDictionaryForm::ChooseFont()
{
    TDQTextStyle *style = CurrentStyle();
    if (!style)
        return;
    // The dialog works on a copy of the font, so a cancelled choice leaves the style as it was.
    TFont font;
    font.Assign(style->Font());
    if (DQUi().FontDialog->ChooseFont(this, font)) {
        style->SetFont(&font);
        StyleChanged();
    }
}

void TDQDictionaryForm::ChooseDisplayFormat()
{
    TDQTextStyle *style = CurrentStyle();
    if (!style)
        return;
    TDQDisplayFormatForm form(this);
    form.Load(style->FDisplayFormat, QString());
    if (form.exec() == mrOk) {
        // The style is written only after OK, and the preview is then repainted with the new
        // format.
        style->FDisplayFormat = form.Format();
        StyleChanged();
    }
}
