#include "report/objeditui/DictionaryForm.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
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

#include "platform/core/StringTable.h"
#include "platform/gui/QtCanvas.h"
#include "report/engine/DQReport.h"
#include "report/model/MemoView.h"
#include "report/model/Styles.h"
#include "report/model/Variables.h"
#include "report/objeditui/DictionaryFillButton.h"
#include "report/objeditui/EditorCommon.h"
#include "report/objeditui/ExprBuilder.h"
#include "report/objeditui/FormatEditor.h"

namespace {

// What a node of the variables tree is.
enum TDictVarNode { dvnCategory, dvnVariable, dvnPlaceholder };
// What a node of the alias tree is.
enum TDictAliasNode { danRoot, danDataSet, danField, danPlaceholder };

constexpr int KindRole = Qt::UserRole;
constexpr int NameRole = Qt::UserRole + 1;
constexpr int ExcludedRole = Qt::UserRole + 2;

int KindOf(const QTreeWidgetItem *Item) { return Item ? Item->data(0, KindRole).toInt() : -1; }
QString NameOf(const QTreeWidgetItem *Item) { return Item ? Item->data(0, NameRole).toString() : QString(); }

// Glyph: the node's picture (DQFieldGlyph), 0 for none.
QTreeWidgetItem *MakeNode(QTreeWidgetItem *Parent, const QString &Text, int Kind, const QString &Name,
                          bool Editable, int Glyph = 0)
{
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
    return Alias.isEmpty() ? Name : Name + QStringLiteral(" {") + Alias + u'}';
}

// The alias a node's caption shows: between "{" and "}", or the caption.
QString CaptionAlias(const QString &Caption)
{
    const qsizetype open = Caption.indexOf(u'{');
    if (open < 0)
        return Caption;
    const qsizetype close = Caption.indexOf(u'}', open + 1);
    return Caption.mid(open + 1, close < 0 ? -1 : close - open - 1);
}

void ShowExcluded(QTreeWidgetItem *Item, bool Excluded)
{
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
        image.fill(palette().color(QPalette::Base));
        if (TDQTextStyle *style = FForm->CurrentStyle()) {
            try {
                TDQMemoView memo;
                memo.SetParentReport(FReport);
                memo.DrawFocusedFrame = false;
                memo.ApplyStyle(style);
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
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
    }

private:
    TDQDictionaryForm *FForm;
    TDQReport *FReport;
};

QToolButton *ToolButton(QWidget *Parent, const QString &Text, int X, int Y, int W = 26, int H = 24)
{
    auto *b = new QToolButton(Parent);
    b->setText(Text);
    b->setGeometry(X, Y, W, H);
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

} // namespace

TDQDictionaryForm::TDQDictionaryForm(TDQReport *Report, QWidget *Parent)
    : TDQForm(Parent), FReport(Report), FEdit(std::make_unique<TDQDictionaryEdit>(Report))
{
    setWindowTitle(QStringLiteral("Dictionary"));
    setFixedSize(560, 436);
    PageControl1 = new QTabWidget(this);
    PageControl1->setGeometry(8, 8, 544, 384);
    TabSheet1 = new QWidget;
    TabSheet2 = new QWidget;
    TabSheet3 = new QWidget;
    PageControl1->addTab(TabSheet1, QStringLiteral("Variables"));
    PageControl1->addTab(TabSheet2, QStringLiteral("Fields aliases"));
    PageControl1->addTab(TabSheet3, QStringLiteral("Styles"));

    // --- variables ----------------------------------------------------------------
    Label3 = new QLabel(QStringLiteral("&Variables"), TabSheet1);
    Label3->setGeometry(8, 6, 200, 18);
    treeVariables = new QTreeWidget(TabSheet1);
    treeVariables->setGeometry(8, 26, 250, 292);
    treeVariables->setHeaderHidden(true);
    treeVariables->setEditTriggers(QAbstractItemView::EditKeyPressed);
    treeVariables->setContextMenuPolicy(Qt::CustomContextMenu);
    Label3->setBuddy(treeVariables);
    btnNewCategory = ToolButton(TabSheet1, QString(), 8, 324, 60);
    btnNewVar = ToolButton(TabSheet1, QString(), 72, 324, 60);
    btnEdit = ToolButton(TabSheet1, QString(), 136, 324, 58);
    btnDel = ToolButton(TabSheet1, QString(), 198, 324, 60);
    Label4 = new QLabel(QStringLiteral("Va&lue"), TabSheet1);
    Label4->setGeometry(270, 6, 200, 18);
    cmbDataSets = new QComboBox(TabSheet1);
    cmbDataSets->setGeometry(270, 26, 262, 22);
    lstFields = new QListWidget(TabSheet1);
    lstFields->setGeometry(270, 52, 262, 214);
    Label4->setBuddy(cmbDataSets);
    edtExpression = new QLineEdit(TabSheet1);
    edtExpression->setGeometry(270, 272, 232, 22);
    btnExpression = ToolButton(TabSheet1, QStringLiteral("..."), 506, 271, 26, 24);
    chkExpression = new QCheckBox(QStringLiteral("Expression"), TabSheet1);
    chkExpression->setGeometry(270, 300, 200, 20);
    PopupMenu1 = new QMenu(this);
    NewCategory1 = PopupMenu1->addAction(QStringLiteral("New category"));
    NewVariable1 = PopupMenu1->addAction(QStringLiteral("New variable"));
    Delete1 = PopupMenu1->addAction(QStringLiteral("Delete"));

    // --- aliases ------------------------------------------------------------------
    Label8 = new QLabel(QStringLiteral("All data sources"), TabSheet2);
    Label8->setGeometry(8, 6, 180, 18);
    lstAllDataSets = new QListWidget(TabSheet2);
    lstAllDataSets->setGeometry(8, 26, 180, 288);
    lstAllDataSets->setSelectionMode(QAbstractItemView::ExtendedSelection);
    btnFieldAddOne = ToolButton(TabSheet2, QStringLiteral(">"), 196, 60, 32, 24);
    btnFieldAddAll = ToolButton(TabSheet2, QStringLiteral(">>"), 196, 90, 32, 24);
    btnFieldDeleteOne = ToolButton(TabSheet2, QStringLiteral("<"), 196, 130, 32, 24);
    btnFieldDeleteAll = ToolButton(TabSheet2, QStringLiteral("<<"), 196, 160, 32, 24);
    treeFieldAliases = new QTreeWidget(TabSheet2);
    treeFieldAliases->setGeometry(236, 6, 296, 204);
    treeFieldAliases->setHeaderHidden(true);
    treeFieldAliases->setRootIsDecorated(false);
    treeFieldAliases->setEditTriggers(QAbstractItemView::NoEditTriggers);
    GroupBox1 = new QGroupBox(QStringLiteral("&Appearance"), TabSheet2);
    GroupBox1->setGeometry(236, 214, 296, 98);
    Label2 = new QLabel(QStringLiteral("Alias"), GroupBox1);
    Label2->setGeometry(10, 24, 70, 18);
    edtFieldAlias = new QLineEdit(GroupBox1);
    edtFieldAlias->setGeometry(84, 22, 200, 22);
    Label2->setBuddy(edtFieldAlias);
    chkFieldNoSelect = new QCheckBox(QStringLiteral("E&xclude field from list"), GroupBox1);
    chkFieldNoSelect->setGeometry(10, 56, 270, 20);
    btnPackDictionary = new QPushButton(QStringLiteral("Pack dictionary"), TabSheet2);
    btnPackDictionary->setGeometry(8, 322, 120, 25);
    btnClearDictionary = new QPushButton(QStringLiteral("Clear"), TabSheet2);
    btnClearDictionary->setGeometry(136, 322, 90, 25);

    // --- styles -------------------------------------------------------------------
    trvStyles = new QTreeWidget(TabSheet3);
    trvStyles->setGeometry(8, 8, 200, 306);
    trvStyles->setHeaderHidden(true);
    trvStyles->setRootIsDecorated(false);
    trvStyles->setEditTriggers(QAbstractItemView::EditKeyPressed);
    btnAddStyle = ToolButton(TabSheet3, QStringLiteral("+"), 8, 322, 30, 24);
    btnEditStyle = ToolButton(TabSheet3, QStringLiteral("..."), 42, 322, 30, 24);
    btnDeleteStyle = ToolButton(TabSheet3, QStringLiteral("-"), 76, 322, 30, 24);
    GroupBox2 = new QGroupBox(QStringLiteral("Alignment"), TabSheet3);
    GroupBox2->setGeometry(216, 8, 316, 86);
    LabelHAlign = new QLabel(QStringLiteral("Horizontal"), GroupBox2);
    LabelHAlign->setGeometry(10, 24, 90, 18);
    cmbHAlign = new QComboBox(GroupBox2);
    cmbHAlign->setGeometry(104, 22, 200, 22);
    LabelVAlign = new QLabel(QStringLiteral("Vertical"), GroupBox2);
    LabelVAlign->setGeometry(10, 54, 90, 18);
    cmbVAlign = new QComboBox(GroupBox2);
    cmbVAlign->setGeometry(104, 52, 200, 22);
    for (int id : {45107, 45109, 45108, 45114})
        cmbHAlign->addItem(DQLoadStr(id));
    for (int id : {45112, 45111, 45113})
        cmbVAlign->addItem(DQLoadStr(id));
    GroupBox3 = new QGroupBox(QStringLiteral("Other"), TabSheet3);
    GroupBox3->setGeometry(216, 100, 316, 92);
    Button1 = new QPushButton(QStringLiteral("Font"), GroupBox3);
    Button1->setGeometry(16, 24, 100, 25);
    Button2 = new QPushButton(QStringLiteral("Display Foramt"), GroupBox3);
    Button2->setGeometry(124, 24, 120, 25);
    FBtnFillColor = DQMakeDictionaryFillButton(GroupBox3, [this](TColor Color) {
        if (TDQTextStyle *s = CurrentStyle())
            s->SetFillColor(Color);
        StyleChanged();
    });
    PaintBox1 = new TDictStylePreview(this, Report, TabSheet3);
    PaintBox1->setGeometry(216, 204, 316, 110);

    btnOK = new QPushButton(QStringLiteral("OK"), this);
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    btnOK->setGeometry(396, 402, 75, 25);
    btnCancel->setGeometry(477, 402, 75, 25);
    btnOK->setAutoDefault(false);
    btnCancel->setAutoDefault(false);

    // The texts of the string table replace the design captions.
    setWindowTitle(DQLoadStr(45340).isEmpty() ? windowTitle() : DQLoadStr(45340));
    const struct
    {
        QWidget *Page;
        int Id;
    } tabs[] = {{TabSheet1, 45341}, {TabSheet2, 45342}, {TabSheet3, 45938}};
    for (const auto &t : tabs)
        if (!DQLoadStr(t.Id).isEmpty())
            PageControl1->setTabText(PageControl1->indexOf(t.Page), DQLoadStr(t.Id));
    for (auto [action, id] : {std::pair{NewCategory1, 45347}, std::pair{NewVariable1, 45348}, std::pair{Delete1, 45350}})
        if (!DQLoadStr(id).isEmpty())
            action->setText(DQLoadStr(id));
    Localize({{Label3, "Caption", 45344},
              {Label4, "Caption", 45345},
              {btnNewCategory, "Hint", 45347},
              {btnNewVar, "Hint", 45348},
              {btnEdit, "Hint", 45349},
              {btnDel, "Hint", 45350},
              {btnNewCategory, "Caption", 45347},
              {btnNewVar, "Caption", 45348},
              {btnEdit, "Caption", 45349},
              {btnDel, "Caption", 45350},
              {GroupBox1, "Caption", 45354},
              {Label2, "Caption", 45355},
              {chkFieldNoSelect, "Caption", 45356},
              {Label8, "Caption", 45358},
              {btnPackDictionary, "Caption", 45360},
              {chkExpression, "Caption", 45361},
              {btnOK, "Caption", DQStrOK},
              {btnCancel, "Caption", DQStrCancel},
              {LabelHAlign, "Caption", 45678},
              {LabelVAlign, "Caption", 45679},
              {GroupBox2, "Caption", 45680},
              {btnAddStyle, "Hint", 45271},
              {btnDeleteStyle, "Hint", 45272},
              {btnEditStyle, "Hint", 45273},
              {GroupBox3, "Caption", 45274},
              {Button1, "Caption", 45275},
              {Button2, "Caption", 45276}});

    // --- handlers -----------------------------------------------------------------
    connect(btnOK, &QPushButton::clicked, this, [this] { SetModalResult(mrOk); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { SetModalResult(mrCancel); });

    connect(btnNewCategory, &QToolButton::clicked, this, [this] { NewCategory(); });
    connect(btnNewVar, &QToolButton::clicked, this, [this] { NewVariable(); });
    connect(btnEdit, &QToolButton::clicked, this, [this] { EditNode(); });
    connect(btnDel, &QToolButton::clicked, this, [this] { DeleteNode(); });
    connect(NewCategory1, &QAction::triggered, this, [this] { NewCategory(); });
    connect(NewVariable1, &QAction::triggered, this, [this] { NewVariable(); });
    connect(Delete1, &QAction::triggered, this, [this] { DeleteNode(); });
    connect(treeVariables, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &At) { PopupMenu1->popup(treeVariables->viewport()->mapToGlobal(At)); });
    connect(treeVariables, &QTreeWidget::currentItemChanged, this, [this] { ShowValue(); });
    connect(treeVariables, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem *Item) { VariableRenamed(Item); });
    treeVariables->installEventFilter(this);
    connect(cmbDataSets, &QComboBox::currentIndexChanged, this, [this] {
        if (!FFilling)
            FillFields();
    });
    connect(lstFields, &QListWidget::itemClicked, this, [this] { FieldChosen(); });
    connect(edtExpression, &QLineEdit::textEdited, this, [this] { FExpressionChanged = true; });
    connect(edtExpression, &QLineEdit::editingFinished, this, [this] { CommitExpression(); });
    edtExpression->installEventFilter(this);
    connect(btnExpression, &QToolButton::clicked, this, [this] { ChooseExpression(); });
    connect(chkExpression, &QCheckBox::clicked, this, [this](bool Checked) {
        const QString name = SelectedVariable();
        if (!name.isEmpty())
            FEdit->SetIsConstString(name, !Checked);
    });
    connect(PageControl1, &QTabWidget::currentChanged, this, [this] {
        if (PageControl1->currentWidget() == TabSheet1 && !FFilling) {
            FillDataSets();
            ShowValue();
        }
    });

    connect(btnFieldAddOne, &QToolButton::clicked, this, [this] { AddSelectedDataSets(); });
    connect(lstAllDataSets, &QListWidget::itemDoubleClicked, this, [this] { AddSelectedDataSets(); });
    connect(btnFieldAddAll, &QToolButton::clicked, this, [this] { AddAllDataSets(); });
    connect(btnFieldDeleteOne, &QToolButton::clicked, this, [this] { RemoveDataSet(); });
    connect(btnFieldDeleteAll, &QToolButton::clicked, this, [this] { RemoveAllDataSets(); });
    connect(treeFieldAliases, &QTreeWidget::itemExpanded, this,
            [this](QTreeWidgetItem *Item) { AliasNodeExpanded(Item); });
    connect(treeFieldAliases, &QTreeWidget::currentItemChanged, this, [this] { ShowAlias(); });
    connect(edtFieldAlias, &QLineEdit::textEdited, this, [this] { FAliasChanged = true; });
    connect(edtFieldAlias, &QLineEdit::editingFinished, this, [this] { CommitAlias(); });
    edtFieldAlias->installEventFilter(this);
    connect(chkFieldNoSelect, &QCheckBox::clicked, this, [this] { ExcludeClicked(); });
    connect(btnPackDictionary, &QPushButton::clicked, this, [this] { PackDictionary(); });
    connect(btnClearDictionary, &QPushButton::clicked, this, [this] { ClearDictionary(); });

    connect(btnAddStyle, &QToolButton::clicked, this, [this] { AddStyle(); });
    connect(btnEditStyle, &QToolButton::clicked, this, [this] {
        if (QTreeWidgetItem *item = trvStyles->currentItem())
            trvStyles->editItem(item);
    });
    connect(btnDeleteStyle, &QToolButton::clicked, this, [this] { DeleteStyle(); });
    connect(trvStyles, &QTreeWidget::currentItemChanged, this, [this] { ShowStyle(); });
    connect(trvStyles, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem *Item) { StyleRenamed(Item); });
    connect(cmbHAlign, &QComboBox::activated, this, [this](int Index) {
        if (TDQTextStyle *s = CurrentStyle(); s && Index >= 0)
            s->SetHAlign(static_cast<TDQHAlign>(Index));
        StyleChanged();
    });
    connect(cmbVAlign, &QComboBox::activated, this, [this](int Index) {
        if (TDQTextStyle *s = CurrentStyle(); s && Index >= 0)
            s->SetVAlign(static_cast<TDQVAlign>(Index));
        StyleChanged();
    });
    connect(Button1, &QPushButton::clicked, this, [this] { ChooseFont(); });
    connect(Button2, &QPushButton::clicked, this, [this] { ChooseDisplayFormat(); });

    PageControl1->setCurrentWidget(TabSheet1);
    FillAll();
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
    FAppliedChange = false;
    FFilling = true;
    PageControl1->setTabVisible(PageControl1->indexOf(TabSheet1), Variables);
    PageControl1->setTabVisible(PageControl1->indexOf(TabSheet2), Aliases);
    PageControl1->setTabVisible(PageControl1->indexOf(TabSheet3), Styles);
    PageControl1->setCurrentWidget(Variables ? TabSheet1 : Aliases ? TabSheet2 : TabSheet3);
    FFilling = false;
    FillAll();
    if (exec() != mrOk)
        return false;
    // Edits still in their boxes count.
    CommitExpression();
    CommitAlias();
    FAppliedChange = FEdit->Changed();
    FEdit->Apply();
    return true;
}

void TDQDictionaryForm::FillAll()
{
    FActiveVariable.clear();
    FExpressionChanged = false;
    FillStyles();
    FillVariables();
    FillDataSets();
    ShowValue();
    FillAliases();
}

bool TDQDictionaryForm::eventFilter(QObject *Watched, QEvent *Event)
{
    if (Event->type() != QEvent::KeyPress)
        return TDQForm::eventFilter(Watched, Event);
    auto *key = static_cast<QKeyEvent *>(Event);
    const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    if (Watched == edtExpression || Watched == edtFieldAlias) {
        if (!enter)
            return false;
        if (Watched == edtExpression) {
            CommitExpression();
            treeVariables->setFocus();
        } else {
            CommitAlias();
            treeFieldAliases->setFocus();
        }
        return true;
    }
    // While a caption is edited its keys go to the editor, not the tree.
    if (Watched != treeVariables)
        return false;
    QTreeWidgetItem *current = treeVariables->currentItem();
    switch (key->key()) {
    case Qt::Key_Insert:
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
    QTreeWidgetItem *item = treeVariables->currentItem();
    return KindOf(item) == dvnVariable ? NameOf(item) : QString();
}

void TDQDictionaryForm::FillVariables(const QString &Select)
{
    FFilling = true;
    treeVariables->clear();
    QTreeWidgetItem *selected = nullptr;
    for (const TDQDictCategory &c : FEdit->Categories()) {
        auto *node = MakeNode(nullptr, c.Caption, dvnCategory, c.Caption, true, 2);
        treeVariables->addTopLevelItem(node);
        if (!Select.isEmpty() && Select == DQCategoryKey(c.Caption))
            selected = node;
        for (const QString &v : c.Variables) {
            QTreeWidgetItem *child = MakeNode(node, v, dvnVariable, v, true, 4);
            if (!Select.isEmpty() && Select == v)
                selected = child;
        }
    }
    treeVariables->expandAll();
    if (treeVariables->topLevelItemCount() == 0) {
        ShowEmptyState();
    } else {
        treeVariables->setRootIsDecorated(true);
        treeVariables->setCurrentItem(selected ? selected : treeVariables->topLevelItem(0));
    }
    FFilling = false;
}

// An empty tree shows the placeholder "[无]" and no root lines.
void TDQDictionaryForm::ShowEmptyState()
{
    auto *placeholder = MakeNode(nullptr, DQLoadStr(47076), dvnPlaceholder, QString(), false);
    treeVariables->addTopLevelItem(placeholder);
    treeVariables->setRootIsDecorated(false);
    treeVariables->setCurrentItem(placeholder);
}

void TDQDictionaryForm::NewCategory()
{
    CommitExpression();
    const QString caption = FEdit->NewCategory();
    FillVariables(DQCategoryKey(caption));
    ShowValue();
    treeVariables->editItem(treeVariables->currentItem());
}

void TDQDictionaryForm::NewVariable()
{
    QTreeWidgetItem *current = treeVariables->currentItem();
    if (!current || KindOf(current) == dvnPlaceholder)
        return;
    CommitExpression();
    const QString category = NameOf(KindOf(current) == dvnCategory ? current : current->parent());
    const QString name = FEdit->NewVariable(category);
    if (name.isEmpty())
        return;
    FillVariables(name);
    ShowValue();
    treeVariables->editItem(treeVariables->currentItem());
}

void TDQDictionaryForm::DeleteNode()
{
    QTreeWidgetItem *current = treeVariables->currentItem();
    if (!current || KindOf(current) == dvnPlaceholder)
        return;
    CommitExpression();
    FActiveVariable.clear();
    if (KindOf(current) == dvnCategory)
        FEdit->DeleteCategory(NameOf(current));
    else
        FEdit->DeleteVariable(NameOf(current));
    FillVariables();
    ShowValue();
}

void TDQDictionaryForm::EditNode()
{
    QTreeWidgetItem *current = treeVariables->currentItem();
    if (current && KindOf(current) != dvnPlaceholder)
        treeVariables->editItem(current);
}

void TDQDictionaryForm::VariableRenamed(QTreeWidgetItem *Item)
{
    if (FFilling || !Item)
        return;
    const QString old = NameOf(Item);
    const bool category = KindOf(Item) == dvnCategory;
    const bool done = category ? FEdit->RenameCategory(old, Item->text(0)) : FEdit->RenameVariable(old, Item->text(0));
    const QString name = done ? DQDictionaryCaption(Item->text(0)) : old;
    const QSignalBlocker block(treeVariables);
    Item->setText(0, name);
    Item->setData(0, NameRole, name);
    if (!category && FActiveVariable == old)
        FActiveVariable = name;
}

void TDQDictionaryForm::FillDataSets()
{
    FFilling = true;
    const QString was = cmbDataSets->currentText();
    cmbDataSets->clear();
    for (const QString &name : FEdit->OfferedDataSets())
        cmbDataSets->addItem(DQFieldGlyph(1), name);
    const int keep = cmbDataSets->findText(was);
    cmbDataSets->setCurrentIndex(keep >= 0 ? keep : cmbDataSets->count() > 0 ? 0 : -1);
    FFilling = false;
    FillFields();
}

void TDQDictionaryForm::FillFields()
{
    lstFields->clear();
    if (cmbDataSets->currentIndex() >= 0)
        for (const QString &name : FEdit->OfferedFields(cmbDataSets->currentText()))
            lstFields->addItem(new QListWidgetItem(DQFieldGlyph(3), name));
    lstFields->insertItem(0, DQLoadStr(47076));
    lstFields->setCurrentRow(0);
}

void TDQDictionaryForm::ShowValue()
{
    if (FFilling)
        return;
    CommitExpression();
    const QString name = SelectedVariable();
    for (QWidget *w : std::initializer_list<QWidget *>{edtExpression, btnExpression, chkExpression})
        w->setEnabled(!name.isEmpty());
    FActiveVariable = name;
    FExpressionChanged = false;
    if (name.isEmpty()) {
        edtExpression->clear();
        return;
    }
    const TDQDictValueChoice choice = FEdit->ValueChoice(name);
    if (!choice.DataSet.isEmpty()) {
        const int i = cmbDataSets->findText(choice.DataSet);
        if (i >= 0 && i != cmbDataSets->currentIndex())
            cmbDataSets->setCurrentIndex(i);
    }
    int row = 0;
    if (!choice.Field.isEmpty())
        for (int i = 1; i < lstFields->count(); ++i)
            if (lstFields->item(i)->text() == choice.Field)
                row = i;
    lstFields->setCurrentRow(row);
    edtExpression->setText(choice.Expression);
    chkExpression->setChecked(!FEdit->IsConstString(name));
}

void TDQDictionaryForm::FieldChosen()
{
    const QString name = SelectedVariable();
    if (name.isEmpty())
        return;
    const int row = lstFields->currentRow();
    FEdit->ChooseField(name, cmbDataSets->currentText(), row > 0 ? lstFields->item(row)->text() : QString());
    edtExpression->clear();
    FExpressionChanged = false;
}

void TDQDictionaryForm::CommitExpression()
{
    if (FExpressionChanged && FEdit->IsVariable(FActiveVariable))
        FEdit->SetValue(FActiveVariable, edtExpression->text());
    FExpressionChanged = false;
}

void TDQDictionaryForm::ChooseExpression()
{
    QString text = edtExpression->text();
    if (!DQGetExpression(QString(), text, this, false, FReport))
        return;
    edtExpression->setText(text);
    FExpressionChanged = true;
    CommitExpression();
}

// ---------------------------------------------------------------------------------
// Aliases

void TDQDictionaryForm::FillAliases()
{
    FBusyFlag = true;
    FActiveNode = nullptr;
    FAliasChanged = false;
    lstAllDataSets->clear();
    for (const QString &name : FEdit->AvailableDataSets())
        lstAllDataSets->addItem(new QListWidgetItem(DQFieldGlyph(1), name));
    if (lstAllDataSets->count() > 0)
        lstAllDataSets->setCurrentRow(0);
    treeFieldAliases->clear();
    auto *root = MakeNode(nullptr, DQLoadStr(45352), danRoot, QString(), false);
    treeFieldAliases->addTopLevelItem(root);
    for (const TDQDictAliasDataSet &d : FEdit->OfferedDataSetAliases()) {
        QTreeWidgetItem *node = MakeNode(root, AliasCaption(d.Name, d.Alias), danDataSet, d.Name, false, 1);
        MakeNode(node, DQLoadStr(47076), danPlaceholder, QString(), false);
    }
    root->setExpanded(true);
    btnFieldDeleteAll->setEnabled(root->childCount() > 0);
    FBusyFlag = false;
    treeFieldAliases->setCurrentItem(root);
    ShowAlias();
}

void TDQDictionaryForm::AddSelectedDataSets()
{
    CommitAlias();
    QStringList names;
    for (QListWidgetItem *item : lstAllDataSets->selectedItems())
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
    QTreeWidgetItem *current = treeFieldAliases->currentItem();
    if (KindOf(current) != danDataSet)
        return;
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
    if (KindOf(Item) == danDataSet && Item->childCount() > 0 &&
        KindOf(Item->child(Item->childCount() - 1)) == danPlaceholder)
        LoadAliasFields(Item);
}

void TDQDictionaryForm::LoadAliasFields(QTreeWidgetItem *Item)
{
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
    CommitAlias();
    QTreeWidgetItem *node = treeFieldAliases->currentItem();
    FActiveNode = node;
    const int kind = KindOf(node);
    btnFieldDeleteOne->setEnabled(kind == danDataSet);
    FBusyFlag = true;
    edtFieldAlias->setText(kind == danRoot || !node ? QString() : CaptionAlias(node->text(0)));
    const bool aliasable = kind == danDataSet || kind == danField;
    Label2->setEnabled(aliasable);
    edtFieldAlias->setEnabled(aliasable);
    chkFieldNoSelect->setEnabled(kind == danField);
    chkFieldNoSelect->setChecked(kind == danField && node->data(0, ExcludedRole).toBool());
    FAliasChanged = false;
    FBusyFlag = false;
}

void TDQDictionaryForm::CommitAlias()
{
    QTreeWidgetItem *node = FActiveNode;
    const bool changed = FAliasChanged;
    FAliasChanged = false;
    if (!changed || !node)
        return;
    const QString alias = DQDictionaryCaption(edtFieldAlias->text());
    if (KindOf(node) == danDataSet) {
        FEdit->SetDataSetAlias(NameOf(node), alias);
        node->setText(0, AliasCaption(NameOf(node), alias));
    } else if (KindOf(node) == danField) {
        const QString dataSet = NameOf(node->parent());
        FEdit->SetFieldAlias(dataSet, NameOf(node), alias);
        const bool excluded = alias.isEmpty() && node->data(0, ExcludedRole).toBool();
        node->setText(0, AliasCaption(NameOf(node), alias));
        ShowExcluded(node, excluded);
    }
}

void TDQDictionaryForm::ExcludeClicked()
{
    if (FBusyFlag)
        return;
    QTreeWidgetItem *node = treeFieldAliases->currentItem();
    if (KindOf(node) != danField)
        return;
    CommitAlias();
    const bool excluded = chkFieldNoSelect->isChecked();
    FEdit->SetFieldExcluded(NameOf(node->parent()), NameOf(node), excluded);
    node->setText(0, NameOf(node));
    ShowExcluded(node, excluded);
    FBusyFlag = true;
    edtFieldAlias->setText(NameOf(node));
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
    FAliasChanged = false;
    FExpressionChanged = false;
    FEdit->Clear();
    if (PageControl1->isTabVisible(PageControl1->indexOf(TabSheet1))) {
        FFilling = true;
        PageControl1->setCurrentWidget(TabSheet1);
        FFilling = false;
    }
    FillAll();
}

// ---------------------------------------------------------------------------------
// Styles

TDQTextStyle *TDQDictionaryForm::CurrentStyle() const
{
    const int i = trvStyles->indexOfTopLevelItem(trvStyles->currentItem());
    TDQTextStyles *styles = FEdit->Styles();
    return i >= 0 && i < styles->Count() ? styles->GetColumn(i) : nullptr;
}

void TDQDictionaryForm::FillStyles(int Select)
{
    FFilling = true;
    trvStyles->clear();
    TDQTextStyles *styles = FEdit->Styles();
    for (int i = 0; i < styles->Count(); ++i)
        trvStyles->addTopLevelItem(MakeNode(nullptr, styles->GetColumn(i)->StyleName(), 0, QString(), true, 4));
    if (trvStyles->topLevelItemCount() > 0)
        trvStyles->setCurrentItem(trvStyles->topLevelItem(qBound(0, Select, trvStyles->topLevelItemCount() - 1)));
    FFilling = false;
    ShowStyle();
}

void TDQDictionaryForm::AddStyle()
{
    FillStyles(FEdit->AddStyle());
    trvStyles->editItem(trvStyles->currentItem());
}

void TDQDictionaryForm::DeleteStyle()
{
    const int i = trvStyles->indexOfTopLevelItem(trvStyles->currentItem());
    if (i < 0)
        return;
    FEdit->DeleteStyle(i);
    FillStyles(i);
}

void TDQDictionaryForm::StyleRenamed(QTreeWidgetItem *Item)
{
    if (FFilling || !Item)
        return;
    const int i = trvStyles->indexOfTopLevelItem(Item);
    FEdit->RenameStyle(i, Item->text(0));
    const QSignalBlocker block(trvStyles);
    if (i >= 0 && i < FEdit->Styles()->Count())
        Item->setText(0, FEdit->Styles()->GetColumn(i)->StyleName());
}

void TDQDictionaryForm::ShowStyle()
{
    if (FFilling)
        return;
    TDQTextStyle *style = CurrentStyle();
    GroupBox2->setEnabled(style != nullptr);
    GroupBox3->setEnabled(style != nullptr);
    btnEditStyle->setEnabled(style != nullptr);
    btnDeleteStyle->setEnabled(style != nullptr);
    if (style) {
        cmbHAlign->setCurrentIndex(style->HAlign());
        cmbVAlign->setCurrentIndex(style->VAlign());
        DQShowDictionaryFillColor(FBtnFillColor, style->FillColor());
    }
    PaintBox1->update();
}

void TDQDictionaryForm::StyleChanged() { PaintBox1->update(); }

void TDQDictionaryForm::ChooseFont()
{
    TDQTextStyle *style = CurrentStyle();
    if (!style)
        return;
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
        style->FDisplayFormat = form.Format();
        StyleChanged();
    }
}
