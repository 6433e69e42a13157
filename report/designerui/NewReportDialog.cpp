/*
 * Builds the new-report and designer-options dialogs and plugs them, with the other report
 * dialogs, into the callback slots of a design session. In the new-report dialog a change of row
 * records the choice in public fields and switches OK on or off; the session callback reads those
 * fields once Execute has returned true. The options dialog copies a record into its controls,
 * tries the edited values on scratch settings when OK is pressed, and copies them back only after
 * they are accepted. Both dialogs close through SetModalResult, and a cancelled options dialog
 * leaves the caller's record as it was.
 */
#include "report/designerui/NewReportDialog.h"

#include <QCheckBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <algorithm>

#include "platform/core/StringTable.h"
#include "platform/gui/Colors.h"
#include "platform/widgets/UiServices.h"
#include "report/designer/DesignSession.h"
#include "report/designer/DesignerComponent.h"
#include "report/engine/DQReport.h"
#include "report/model/LibrarySettings.h"
#include "report/objeditui/ReportDialogs.h"

namespace {

// The template list's pictures: 0 a template or the plain blank report,
// 1 a blank report page, 2 and 3 pages of other classes.
QIcon TemplateGlyph(int Index)
{
    // The picture is drawn as a white sheet with five ruled lines, at y 7, 11, 15, 19 and 23. The
    // index picks the line colour and is clamped to 0..3, so an unexpected value still gives a
    // picture; index 0 also has shorter lines.
    QPixmap pm(28, 32);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setPen(QColor(64, 64, 64));
    p.setBrush(Qt::white);
    p.drawRect(3, 1, 21, 29);
    const QColor lines[4] = {QColor(160, 160, 160), QColor(0, 0, 160), QColor(0, 128, 0), QColor(128, 0, 128)};
    p.setPen(lines[std::clamp(Index, 0, 3)]);
    for (int y = 7; y < 26; y += 4)
        p.drawLine(7, y, Index == 0 ? 14 : 20, y);
    return QIcon(pm);
}

// A wizard without a bitmap of its own gets the picture used for pages of other classes.
QIcon WizardGlyph(const TDQWizardClass &Class)
{
    if (!Class.Bitmap.isNull())
        return QIcon(QPixmap::fromImage(Class.Bitmap));
    return TemplateGlyph(3);
}

// Cancel is wired here because it acts alike in both dialogs; OK is returned unwired, since each
// dialog has its own condition for accepting. Right is the right edge to align to, with a 5 pixel
// gap: for 561, OK starts at 401 and Cancel covers 481 to 556. Form owns both buttons.
QPushButton *AddOkCancel(TDQForm *Form, int Right, int Top)
{
    auto *ok = new QPushButton(DQLoadStr(DQStrOK), Form);
    ok->setObjectName(QStringLiteral("btnOK"));
    auto *cancel = new QPushButton(DQLoadStr(DQStrCancel), Form);
    cancel->setObjectName(QStringLiteral("btnCancel"));
    ok->setGeometry(Right - 160, Top, 75, 25);
    cancel->setGeometry(Right - 80, Top, 75, 25);
    ok->setDefault(true);
    QObject::connect(cancel, &QPushButton::clicked, Form, [Form] { Form->SetModalResult(mrCancel); });
    return ok;
}

} // namespace

// ---------------------------------------------------------------------------
// New report

TDQTemplForm::TDQTemplForm(QWidget *Parent) : TDQForm(Parent)
{
    setObjectName(QStringLiteral("TDQTemplForm"));
    setWindowTitle(DQLoadStr(45780));
    setFixedSize(569, 308);
    pgcSources = new QTabWidget(this);
    pgcSources->setObjectName(QStringLiteral("pgcSources"));
    pgcSources->setGeometry(8, 8, 380, 258);
    // The lists are made without a parent; addTab below hands them to the tab widget, which then
    // owns them.
    auto makeList = [](const QString &Name) {
        auto *list = new QListWidget;
        list->setObjectName(Name);
        list->setViewMode(QListView::IconMode);
        list->setIconSize(QSize(28, 32));
        list->setGridSize(QSize(110, 64));
        list->setResizeMode(QListView::Adjust);
        // Static movement keeps the user from dragging the icons out of their places.
        list->setMovement(QListView::Static);
        list->setWordWrap(true);
        return list;
    };
    lsvTempl = makeList(QStringLiteral("lsvTempl"));
    lsvWizard = makeList(QStringLiteral("lsvWizard"));
    pgcSources->addTab(lsvTempl, DQLoadStr(45782));
    pgcSources->addTab(lsvWizard, DQLoadStr(45783));
    auto *box = new QGroupBox(DQLoadStr(45781), this);
    box->setObjectName(QStringLiteral("grbDescription"));
    box->setGeometry(396, 8, 165, 258);
    imgPreview = new QLabel(box);
    imgPreview->setObjectName(QStringLiteral("imgPreview"));
    imgPreview->setGeometry(32, 20, 100, 100);
    imgPreview->setAlignment(Qt::AlignCenter);
    memDescription = new QPlainTextEdit(box);
    memDescription->setObjectName(QStringLiteral("memDescription"));
    memDescription->setGeometry(8, 126, 149, 124);
    memDescription->setReadOnly(true);
    memDescription->setFrameShape(QFrame::NoFrame);
    btnOK = AddOkCancel(this, 561, 275);
    connect(btnOK, &QPushButton::clicked, this, [this] {
        if (btnOK->isEnabled())
            SetModalResult(mrOk);
    });
    // These fire on keyboard moves as well as clicks, but only when the current row really
    // changes; the tab handler below depends on that.
    connect(lsvTempl, &QListWidget::currentRowChanged, this, [this](int Row) { ClickTemplate(Row); });
    connect(lsvWizard, &QListWidget::currentRowChanged, this, [this](int Row) { ClickWizard(Row); });
    // The first click of a double click has already made the row current, so the state of OK tells
    // whether that row may be chosen. A template that could not be read has switched OK off and is
    // not accepted here either.
    auto doubleClick = [this] {
        if (btnOK->isEnabled())
            SetModalResult(mrOk);
    };
    connect(lsvTempl, &QListWidget::itemDoubleClicked, this, doubleClick);
    connect(lsvWizard, &QListWidget::itemDoubleClicked, this, doubleClick);
    connect(pgcSources, &QTabWidget::currentChanged, this, [this] {
        btnOK->setEnabled(false);
        // A choice is made again on the tab now shown.
        QListWidget *list = pgcSources->currentIndex() == 0 ? lsvTempl : lsvWizard;
        // Without the reset, clicking the row that was current before the tab change would emit no
        // currentRowChanged, and OK would stay disabled. The signals are blocked so that the reset
        // itself does not run the click handlers with row -1.
        QSignalBlocker block(list);
        list->setCurrentRow(-1);
    });
    pgcSources->setCurrentIndex(0);
}

void TDQTemplForm::ClearPreview()
{
    memDescription->clear();
    imgPreview->clear();
}

// Rows and Entries run in parallel: row 3 of the list is Entries[3], and ClickTemplate relies on
// it. The list must therefore not be sorted or filtered on its own.
void TDQTemplForm::FillTemplates()
{
    const QString folder = DQNewReportTemplateFolder(TemplateDir);
    // Clearing the list can change the current row, which would run ClickTemplate while Entries
    // still holds the previous content.
    QSignalBlocker block(lsvTempl);
    lsvTempl->clear();
    Entries = DQNewReportEntries(folder, FFileExt);
    for (const TDQNewReportEntry &e : Entries) {
        auto *item = new QListWidgetItem(TemplateGlyph(e.ImageIndex), e.Caption);
        // An entry with an error stays in the list and only gets a tooltip, the same text
        // ClickTemplate shows when the file cannot be read.
        if (!e.Error.isEmpty())
            item->setToolTip(DQLoadStr(47502));
        lsvTempl->addItem(item);
    }
    // The refilled list has no chosen row yet, so neither an old preview nor an enabled OK may
    // remain.
    ClearPreview();
    btnOK->setEnabled(false);
}

void TDQTemplForm::FillWizards()
{
    QSignalBlocker block(lsvWizard);
    lsvWizard->clear();
    const QList<TDQWizardClass> &wizards = DQGetWizardClassList();
    for (const TDQWizardClass &w : wizards) {
        auto *item = new QListWidgetItem(WizardGlyph(w), w.ClassDescription());
        // The class name travels with the item because sortItems below reorders the rows, after
        // which a row number no longer matches the wizard list.
        item->setData(Qt::UserRole, w.ClassName);
        lsvWizard->addItem(item);
    }
    lsvWizard->sortItems();
    if (!wizards.isEmpty())
        btnOK->setEnabled(false);
}

void TDQTemplForm::ClickTemplate(int Row)
{
    // The range test also covers row -1, which the list reports when nothing is current.
    btnOK->setEnabled(Row >= 0 && Row < Entries.size());
    if (!btnOK->isEnabled())
        return;
    const TDQNewReportEntry &e = Entries[Row];
    // The result fields are set before the file is looked at. They count only if OK is accepted,
    // and a failed read below disables OK, so a rejected template's name is not taken over.
    atype = 1;
    TemplName = e.FileName;
    DefaultPageClassName = e.DefaultPageClassName;
    ClearPreview();
    // An entry without a file name is a blank report: there is nothing to preview and OK stays
    // enabled.
    if (TemplName.isEmpty())
        return;
    TDQTemplateHead head;
    QString error;
    if (!DQReadTemplateHead(TemplName, head, error)) {
        // A damaged or foreign file is said to be no template, as the
        // template reader says it, and cannot be chosen; the dialog stays.
        btnOK->setEnabled(false);
        // OK is already off when the message opens. Choosing another row runs this method again
        // and decides afresh.
        DQMessageBox(DQLoadStr(47502), DQLoadStr(47206), mtError, mbOK, this);
        return;
    }
    memDescription->setPlainText(head.Description.join(u'\n'));
    if (!head.Picture.isNull()) {
        // Only pictures larger than the 100 by 100 label are scaled, keeping their proportions:
        // 200 by 50 becomes 100 by 25. Smaller ones keep their size and are centred by the label.
        const QImage shown = head.Picture.width() > 100 || head.Picture.height() > 100
                                 ? head.Picture.scaled(100, 100, Qt::KeepAspectRatio, Qt::SmoothTransformation)
                                 : head.Picture;
        imgPreview->setPixmap(QPixmap::fromImage(shown));
    }
}

void TDQTemplForm::ClickWizard(int Row)
{
    // item returns null for a row outside the list, -1 included, so this one test covers both the
    // missing choice and the bad index.
    QListWidgetItem *item = lsvWizard->item(Row);
    btnOK->setEnabled(item != nullptr);
    if (!item)
        return;
    atype = 2;
    WizardClass = item->data(Qt::UserRole).toString();
}

bool TDQTemplForm::Execute()
{
    // Both lists are read anew on each call, so TemplateDir and FFileExt must be set before
    // Execute.
    FillTemplates();
    FillWizards();
    return exec() == mrOk;
}

// ---------------------------------------------------------------------------
// Designer options

TDQDesOptionsForm::TDQDesOptionsForm(QWidget *Parent) : TDQForm(Parent)
{
    setObjectName(QStringLiteral("TDQDesOptionsForm"));
    setWindowTitle(DQLoadStr(45280));
    setFixedSize(420, 330);
    auto *grid = new QGroupBox(DQLoadStr(45282), this);
    grid->setObjectName(QStringLiteral("grbGrid"));
    grid->setGeometry(8, 8, 404, 124);
    auto label = [](QWidget *Parent, int Id, int X, int Y) {
        auto *l = new QLabel(DQLoadStr(Id), Parent);
        l->setGeometry(X, Y, 80, 17);
        return l;
    };
    label(grid, 45281, 10, 20);
    label(grid, 45284, 110, 20);
    label(grid, 45285, 250, 20);
    // The radio buttons share the group box as parent, which makes them exclusive: checking one
    // releases the others. SetOptions and Options rely on exactly one being checked.
    auto radio = [grid](const char *Name, int Id, int Y) {
        auto *r = new QRadioButton(DQLoadStr(Id), grid);
        r->setObjectName(QString::fromLatin1(Name));
        r->setGeometry(10, Y, 90, 19);
        return r;
    };
    // The unit of millimetres takes its grid size in centimetres (beside it).
    chkCM = radio("chkCM", 45295, 40);
    chkIN = radio("chkIN", 45296, 62);
    chkPT = radio("chkPT", 45294, 84);
    auto edit = [grid](const char *Name, int X, int Y) {
        auto *e = new QLineEdit(grid);
        e->setObjectName(QString::fromLatin1(Name));
        e->setGeometry(X, Y, 60, 21);
        return e;
    };
    edtCM = edit("edtCM", 110, 39);
    label(grid, 45289, 176, 41);
    edtIN = edit("edtIN", 110, 61);
    label(grid, 45296, 176, 63);
    edtPT = edit("edtPT", 110, 83);
    label(grid, 45294, 176, 85);
    edtDialogForm = edit("edtDialogForm", 250, 39);
    label(grid, 45294, 316, 41);

    auto *other = new QGroupBox(QStringLiteral("Other"), this);
    other->setObjectName(QStringLiteral("grbOther"));
    other->setGeometry(8, 136, 250, 152);
    auto check = [other](const char *Name, int Id, int Y) {
        auto *c = new QCheckBox(DQLoadStr(Id), other);
        c->setObjectName(QString::fromLatin1(Name));
        c->setGeometry(10, Y, 232, 19);
        return c;
    };
    chkShowGrid = check("chkShowGrid", 45286, 18);
    chkAlignToGrid = check("chkAlignToGrid", 45287, 36);
    chkBandTitles = check("chkBandTitles", 45299, 54);
    chkLocalizedNames = check("chkLocalizedNames", 45311, 72);
    chkShowDropDownField = check("chkShowDropDownField", 45316, 90);
    chkAutoOpenLastFile = check("chkAutoOpenLastFile", 45312, 108);
    chkAutoChangeBandPos = check("chkAutoChangeBandPos", 45314, 108);
    chkAutoChangeBandPos->hide();
    // The library's own switch, not a designer option: whether report scripts
    // may call functions of shared libraries (off unless the user allows it).
    chkAllowExternals = check("chkAllowExternals", 0, 126);
    chkAllowExternals->setText(QStringLiteral("允许脚本调用外部函数"));

    auto *colours = new QGroupBox(DQLoadStr(45685), this);
    colours->setObjectName(QStringLiteral("grbColours"));
    colours->setGeometry(266, 136, 146, 152);
    // Makes one row of a button and a colour box, returning the button for wiring and handing the
    // box out through Paint. The box must fill its own background, or the palette colour set by
    // PaintBoxes would not show.
    auto colourRow = [colours](const char *Button, const char *Box, int Id, int Y, QFrame *&Paint) {
        auto *b = new QPushButton(DQLoadStr(Id), colours);
        b->setObjectName(QString::fromLatin1(Button));
        b->setGeometry(8, Y, 90, 25);
        Paint = new QFrame(colours);
        Paint->setObjectName(QString::fromLatin1(Box));
        Paint->setGeometry(104, Y + 2, 32, 21);
        Paint->setFrameShape(QFrame::Box);
        Paint->setAutoFillBackground(true);
        return b;
    };
    QPushButton *work = colourRow("btnWorkSpaceColor", "pnbWorkSpace", 45313, 24, pnbWorkSpace);
    QPushButton *insp = colourRow("btnInspColor", "pnbInsp", 45070, 60, pnbInsp);
    connect(work, &QPushButton::clicked, this, [this] { ChooseColour(true); });
    connect(insp, &QPushButton::clicked, this, [this] { ChooseColour(false); });

    QPushButton *ok = AddOkCancel(this, 412, 298);
    // OK closes the dialog only through Confirm; after a refusal the message has been shown and
    // the typed values are still in the fields.
    connect(ok, &QPushButton::clicked, this, [this] {
        if (Confirm())
            SetModalResult(mrOk);
    });
    // This has to come after both colour rows, because PaintBoxes uses the two frames they create.
    PaintBoxes();
}

// The boxes only mirror WorkSpaceColor and InspColor, which hold the real values. Code that
// changes either field must call this afterwards, as SetOptions and ChooseColour do.
void TDQDesOptionsForm::PaintBoxes()
{
    for (auto [box, colour] : {std::pair{pnbWorkSpace, WorkSpaceColor}, std::pair{pnbInsp, InspColor}}) {
        QPalette p = box->palette();
        p.setColor(QPalette::Window, ColorToQColor(colour));
        box->setPalette(p);
    }
}

void TDQDesOptionsForm::SetOptions(const TDQDesignerOptionsForm &O)
{
    chkShowGrid->setChecked(O.ShowGrid);
    chkAlignToGrid->setChecked(O.AlignToGrid);
    chkBandTitles->setChecked(O.BandTitles);
    chkLocalizedNames->setChecked(O.LocalizedPropertyNames);
    chkShowDropDownField->setChecked(O.ShowDropDownField);
    chkAutoOpenLastFile->setChecked(O.AutoOpenLastFile);
    // This state comes from the library and not from O, so Execute has to store it separately.
    chkAllowExternals->setChecked(DQScriptExternalsAllowed());
    // Millimetres for the unit 2 and for thousandths of a millimetre (3).
    (O.Unit == 1 ? chkIN : O.Unit == 0 ? chkPT : chkCM)->setChecked(true);
    // Grid sizes are carried as text in both directions; they are first checked when Confirm runs.
    edtCM->setText(O.GridCM);
    edtIN->setText(O.GridIN);
    edtPT->setText(O.GridPT);
    edtDialogForm->setText(O.GridDialogForm);
    WorkSpaceColor = O.WorkSpaceColor;
    InspColor = O.InspFormColor;
    PaintBoxes();
}

TDQDesignerOptionsForm TDQDesOptionsForm::Options() const
{
    TDQDesignerOptionsForm o;
    o.ShowGrid = chkShowGrid->isChecked();
    o.AlignToGrid = chkAlignToGrid->isChecked();
    o.BandTitles = chkBandTitles->isChecked();
    o.LocalizedPropertyNames = chkLocalizedNames->isChecked();
    o.ShowDropDownField = chkShowDropDownField->isChecked();
    o.AutoOpenLastFile = chkAutoOpenLastFile->isChecked();
    // The radio buttons cannot tell unit 3 from unit 2: a record loaded with 3 checks chkCM and is
    // read back as 2.
    o.Unit = chkIN->isChecked() ? 1 : chkPT->isChecked() ? 0 : 2;
    o.GridCM = edtCM->text();
    o.GridIN = edtIN->text();
    o.GridPT = edtPT->text();
    o.GridDialogForm = edtDialogForm->text();
    o.WorkSpaceColor = WorkSpaceColor;
    o.InspFormColor = InspColor;
    return o;
}

bool TDQDesOptionsForm::Confirm()
{
    // The sizes are checked as the designer will take them, on a scratch
    // copy, so that a refused value never closes the dialog.
    TDQDesignerSettings scratch;
    QString error;
    // The scratch settings are thrown away on return. Execute only hands the record back, so
    // putting it into effect is left to the caller.
    if (DQApplyDesignerOptions(Options(), scratch, error))
        return true;
    DQMessageBox(error, DQLoadStr(47206), mtError, mbOK, this);
    return false;
}

void TDQDesOptionsForm::ChooseColour(bool WorkSpace)
{
    // The reference picks the field to change, while the dialog works on a copy, so cancelling
    // leaves both the field and its box alone.
    TColor &colour = WorkSpace ? WorkSpaceColor : InspColor;
    TColor chosen = colour;
    // The list starts empty on each call, so custom colours are not carried from one opening to
    // the next.
    QList<TColor> custom;
    if (!DQUi().ColorDialog->ChooseColor(this, chosen, custom))
        return;
    colour = chosen;
    PaintBoxes();
}

bool TDQDesOptionsForm::Execute(TDQDesignerOptionsForm &O)
{
    SetOptions(O);
    // On cancel neither O nor the switch for external functions is touched.
    if (exec() != mrOk)
        return false;
    O = Options();
    // The switch is not part of O, so it is stored here and takes effect at once, whatever the
    // caller does with O.
    DQSetScriptExternalsAllowed(chkAllowExternals->isChecked());
    return true;
}

// ---------------------------------------------------------------------------

void DQInstallReportDialogs(TDQDesignSession *Session, QWidget *Window)
{
    // The callbacks keep the raw Session and Window pointers, so both must outlive the slots. The
    // forms live on the stack, so each call starts with a new dialog and its results must be
    // copied out before the callback returns.
    Session->Dialogs.NewReport = [Session, Window](TDQReport *, TDQNewReportChoice &Choice) {
        TDQTemplForm form(Window);
        // The folder is asked for at each opening, so a change in the session applies the next
        // time.
        form.TemplateDir = Session->TemplateDir();
        if (!form.Execute())
            return false;
        // Only ClickWizard sets atype to 2; ClickTemplate sets 1, and there the file name tells a
        // blank report from a template. An empty TemplName gives Blank, and the page class name is
        // passed on in both cases.
        if (form.atype == 2) {
            Choice.Kind = TDQNewReportChoice::Wizard;
            Choice.WizardClass = form.WizardClass;
        } else {
            Choice.Kind = form.TemplName.isEmpty() ? TDQNewReportChoice::Blank : TDQNewReportChoice::Template;
            Choice.TemplateFile = form.TemplName;
            Choice.PageClassName = form.DefaultPageClassName;
        }
        return true;
    };
    Session->Dialogs.DesignerOptions = [Window](TDQDesignerOptionsForm &Options) {
        return TDQDesOptionsForm(Window).Execute(Options);
    };
    Session->Dialogs.ReportInfo = [Window](TDQReportInfo &Info) { return TDQReportProperty(Window).Execute(Info); };
    Session->Dialogs.About = [Window] { DQShowAboutBox(Window); };
    Session->Dialogs.FieldChooser = [Session, Window](QString &Field, bool &FieldOnly, bool &UseTableName) {
        // Without a report the form gets a null dictionary. The last data set is kept outside the
        // session, so it carries over from one opening to the next.
        TDQFieldsForm form(Session->Report() ? Session->Report()->Dictionary() : nullptr, DQ_Dsg_LastDataSet, Window);
        form.UseTableNameCheck()->setChecked(UseTableName);
        const bool ok = form.Execute();
        // The table-name switch is written back even when the dialog is cancelled; the field, its
        // flag and the last data set change only after OK.
        UseTableName = form.UseTableNameCheck()->isChecked();
        if (!ok)
            return false;
        Field = form.SelectedField;
        FieldOnly = form.FDBFieldOnly;
        DQ_Dsg_LastDataSet = form.LastDataSet;
        return true;
    };
    Session->Dialogs.SaveTemplate = [Window](QStringList &Description, QImage &Picture) {
        return TDQTemplNewForm(Window).Execute(Description, Picture);
    };
}
