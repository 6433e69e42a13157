/*
 * Gives report scripts their windows: forms of their own, message and input boxes, the common
 * dialogs and the printing of a form's picture. A script form is driven through a peer that
 * forwards to a Qt window, while closing that window goes the other way, into the form's Close.
 * ExecuteDialog finds the dialog's kind, copies the script object's properties into a service or
 * form, and copies the user's answers back. Entry points that open a window first check for a
 * widget application and throw when there is none.
 */
#include "report/ui/ScriptForms.h"

#include <QApplication>
#include <QCloseEvent>
#include <QPointer>
#include <QScreen>

#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QLineEdit>
#include <algorithm>

#include "platform/core/Exception.h"
#include "platform/widgets/DQForm.h"
#include "platform/widgets/UiServices.h"
#include "report/engine/EngineUi.h"
#include "report/interp/InterpreterErrors.h"
#include "report/output/DQPrinter.h"
#include "report/ui/PageSetup.h"
#include "report/ui/PreviewSearch.h"

using namespace DQForms;

namespace {

// The window layer needs a widget application; a headless run fails with
// the same words as a run without any window layer.
void RequireWidgets(const QString &What)
{
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
        throw EInvalidOperation(QStringLiteral("%1 needs a window, and this run has no window layer").arg(What));
}

// A script's own form window. Closing it from its title bar runs the
// form's Close, so the script's close events decide what happens.
class TScriptFormWindow : public TDQForm
{
public:
    explicit TScriptFormWindow(TCustomForm *Form) : FForm(Form) {}

protected:
    void closeEvent(QCloseEvent *Event) override
    {
        // The script form can be gone while its window still stands; the window then closes like
        // an ordinary one.
        TCustomForm *form = FForm.Get();
        if (!form) {
            TDQForm::closeEvent(Event);
            return;
        }
        // Ignoring the event keeps Qt from closing the window itself, so it stays up when the
        // script's handlers refuse.
        Event->ignore();
        // An exception must not escape into Qt's event handling, which does not support it, so it
        // ends here.
        try {
            form->Close();
        } catch (const std::exception &e) {
            // A failing close handler leaves the form as it was and says
            // why, or hands the error to the application's OnException.
            if (TApplication *app = TApplication::Instance(); app->FOnException)
                app->HandleLoopException(form, e);
            else
                DQMessageBox(ExceptionMessage(e), windowTitle(), ::mtError, ::mbOK, this);
        }
    }

private:
    TObjectRef<TCustomForm> FForm;
};

// A form placed or sized off the screen would open where nobody can reach
// it (a modal one blocking the program): it is shown within the screen's
// free area, shrunk to it where larger.
void KeepOnScreen(QWidget &Window)
{
    // The window's centre picks the screen. A form centred at 5000, 5000 beyond all screens finds
    // none and is brought to the primary one.
    const QScreen *screen = QGuiApplication::screenAt(Window.geometry().center());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    if (area.isEmpty())
        return;
    const QSize size = Window.size().boundedTo(area.size());
    // Equal minimum and maximum sizes mean a fixed size, which resize cannot change, so such a
    // window gets a new fixed size.
    if (size != Window.size()) {
        if (Window.minimumSize() == Window.maximumSize())
            Window.setFixedSize(size);
        else
            Window.resize(size);
    }
    // On an area from 0 to 1920 a window 300 wide asked for at 1800 moves to 1620. The inner max
    // keeps the upper limit from falling below the lower one, which std::clamp does not allow.
    const int x = std::clamp(Window.x(), area.left(), std::max(area.left(), area.left() + area.width() - Window.width()));
    const int y = std::clamp(Window.y(), area.top(), std::max(area.top(), area.top() + area.height() - Window.height()));
    if (QPoint(x, y) != Window.pos())
        Window.move(x, y);
}

class TDQFormPeer final : public IDQFormPeer
{
public:
    TDQFormPeer(TDQForm *Window, bool Owned) : FWindow(Window), FOwned(Owned) {}
    ~TDQFormPeer() override
    {
        // Only an owned window is deleted, and the guarded pointer is null if Qt destroyed it
        // earlier, for example along with a parent.
        if (FOwned)
            delete FWindow.data();
    }
    void SetCaption(const QString &Caption) override
    {
        if (FWindow)
            FWindow->setWindowTitle(Caption);
    }
    QString Caption() const override { return FWindow ? FWindow->windowTitle() : QString(); }
    void SetBounds(const QRect &Bounds) override
    {
        if (!FWindow)
            return;
        // The size below is raised to at least 1 by 1, so empty or negative bounds still give a
        // valid window.
        FWindow->move(Bounds.topLeft());
        // A fixed-size window (a dialog page's form) takes the new size as
        // its fixed size.
        if (FWindow->minimumSize() == FWindow->maximumSize())
            FWindow->setFixedSize(Bounds.size().expandedTo(QSize(1, 1)));
        else
            FWindow->resize(Bounds.size().expandedTo(QSize(1, 1)));
    }
    // The position includes the window frame and the size does not, just as move and resize take
    // them in SetBounds, so bounds read here can be set again unchanged.
    QRect Bounds() const override { return FWindow ? QRect(FWindow->pos(), FWindow->size()) : QRect(); }
    void SetColor(TColor Color) override
    {
        if (!FWindow)
            return;
        QPalette palette = FWindow->palette();
        palette.setColor(QPalette::Window, ColorToQColor(Color));
        FWindow->setPalette(palette);
        FWindow->setAutoFillBackground(true);
    }
    void SetVisible(bool Visible) override
    {
        if (!FWindow)
            return;
        // Done on each showing and before it, so the window does not appear in the wrong place
        // first, and bounds set while it was hidden are covered too.
        if (Visible)
            KeepOnScreen(*FWindow);
        FWindow->setVisible(Visible);
    }
    bool Visible() const override { return FWindow && FWindow->isVisible(); }
    void ExecModal() override
    {
        if (!FWindow)
            return;
        // Clears the result of an earlier run, so that it cannot be taken for the answer to this
        // one.
        FWindow->SetModalResult(::mrNone);
        FWindow->exec();
    }
    void SetModalResult(int32_t Result) override
    {
        if (FWindow)
            FWindow->SetModalResult(Result);
    }
    QImage Grab() const override { return FWindow ? FWindow->grab().toImage() : QImage(); }

private:
    // Turns null when the window is destroyed elsewhere; the methods test it and then do nothing
    // or return an empty value.
    QPointer<TDQForm> FWindow;
    bool FOwned;
};

// "Text (*.txt)|*.txt|All|*.*" as the file dialogs take it.
QString QtFilter(const QString &Filter)
{
    // The parts alternate between name and patterns. The example becomes "Text (*.txt)
    // (*.txt);;All (*.*)", and patterns such as "*.bmp;*.png" are separated by a space instead. A
    // last name without patterns is dropped.
    const QStringList parts = Filter.split(u'|');
    QStringList out;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        const QString patterns = QString(parts[i + 1]).replace(u';', u' ');
        out << QStringLiteral("%1 (%2)").arg(parts[i], patterns);
    }
    return out.join(QStringLiteral(";;"));
}

} // namespace

std::unique_ptr<IDQFormPeer> TDQScriptFormsUi::CreatePeer(TCustomForm *Form)
{
    RequireWidgets(QStringLiteral("A form"));
    auto *window = new TScriptFormWindow(Form);
    window->setObjectName(QStringLiteral("ScriptForm"));
    // The peer owns the window and deletes it, so closing must only hide it and the script can
    // show the form again.
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    return std::make_unique<TDQFormPeer>(window, true);
}

// Wraps a window that belongs to someone else: the peer forwards to it but leaves it alive when
// the peer itself is destroyed.
std::unique_ptr<IDQFormPeer> DQFormPeerOver(TDQForm *Window) { return std::make_unique<TDQFormPeer>(Window, false); }

int32_t TDQScriptFormsUi::MessageDlg(const QString &Text, const QString &Caption, DQForms::TMsgDlgType Type,
                                     TMsgDlgButtons Buttons, int32_t X, int32_t Y)
{
    RequireWidgets(QStringLiteral("A message box"));
    // Without a caption of its own a box is captioned by its kind.
    const QString caption = Caption.isEmpty() ? DQMessageDialogCaption(Type) : Caption;
    // The kinds and the buttons' bits are the same on both sides.
    const auto type = ::TMsgDlgType(int(Type));
    // Only the lowest eleven bits of the button set are passed on.
    const int buttons = int(Buttons.ToOrd() & 0x7FF);
    IDQMessageBoxes *boxes = DQUi().MessageBoxes;
    // One coordinate of zero or more is enough to place the box, and a negative partner counts as
    // 0: X -1 with Y 200 gives 0, 200. With both negative no position is passed.
    if (X >= 0 || Y >= 0)
        return boxes->MessageBoxAt(nullptr, Text, caption, type, buttons, QPoint(std::max(0, X), std::max(0, Y)));
    return boxes->MessageBox(nullptr, Text, caption, type, buttons);
}

bool TDQScriptFormsUi::InputQuery(const QString &Caption, const QString &Prompt, QString &Text)
{
    RequireWidgets(QStringLiteral("An input box"));
    return DQUi().InputBoxes->InputQuery(nullptr, Caption, Prompt, Text);
}

namespace {

// CustomColors lines "ColorA=FFFFEE" (A to P, the colour as hex) and the
// colours they name, in order; a line that names none is left out.
QList<TColor> CustomColorList(TStrings *Lines)
{
    QList<TColor> colors;
    for (int32_t i = 0; i < Lines->Count(); ++i) {
        const QString line = Lines->Strings(i);
        const qsizetype eq = line.indexOf(u'=');
        bool ok = false;
        // The name before the equals sign must not be empty but is otherwise not read; only the
        // order of the lines counts. A single line "ColorC=FF" gives a list of one colour, which
        // SetCustomColorLines would write back as "ColorA=0000FF".
        const uint value = eq > 0 ? line.mid(eq + 1).trimmed().toUInt(&ok, 16) : 0;
        if (ok && value <= 0xFFFFFF)
            colors << TColor(value);
    }
    return colors;
}

void SetCustomColorLines(TStrings *Lines, const QList<TColor> &Colors)
{
    Lines->Clear();
    // Sixteen lines at most, as the letters run from A to P. The mask keeps the lower 24 bits, and
    // the padding makes six digits of every value.
    for (qsizetype i = 0; i < Colors.size() && i < 16; ++i)
        Lines->Add(QStringLiteral("Color%1=%2")
                       .arg(QChar(char16_t(u'A' + i)),
                            QString::number(uint(Colors[i]) & 0xFFFFFF, 16).toUpper().rightJustified(6, u'0')));
}

// The first and last page numbers of a page list ("2-5,7" gives 2 and 7).
void PageBounds(const QString &Pages, int32_t &From, int32_t &To)
{
    QList<int> numbers;
    QString digits;
    // The added space ends the last run of digits, which would otherwise be lost. "2-5,7" is
    // collected as 2, 5 and 7.
    for (const QChar c : Pages + u' ') {
        if (c.isDigit()) {
            digits += c;
        } else if (!digits.isEmpty()) {
            // A run of digits too long for an int counts as 0, which is what toInt returns on
            // failure.
            numbers << digits.toInt();
            digits.clear();
        }
    }
    // Without any number From and To keep the values they came with.
    if (numbers.isEmpty())
        return;
    // Smallest and largest are searched for, so the order in the list does not matter: "7,2-5"
    // also gives 2 and 7.
    From = *std::min_element(numbers.begin(), numbers.end());
    To = *std::max_element(numbers.begin(), numbers.end());
}

bool RunPrintDialog(TPrintDialog *Dialog)
{
    IDQEngineUi *ui = DQEngineUi();
    if (!ui)
        throw EInvalidOperation(QStringLiteral("TPrintDialog needs a window, and this run has no window layer"));
    // The script's dialog is translated into the engine's options, shown, and translated back only
    // after OK; on Cancel its properties stay as the script set them.
    TDQPrintDialogOptions options;
    options.Copies = std::max<int32_t>(1, Dialog->Copies);
    options.Collate = Dialog->Collate;
    options.CanPrintCurrentPage = Dialog->Options.Contains(poSelection);
    options.CanPrintPageList = Dialog->Options.Contains(poPageNums);
    // The range the script chose comes up chosen.
    switch (Dialog->PrintRange) {
    case prAllPages: options.PageChoice = TDQPrintDialogOptions::pcAll; break;
    case prSelection: options.PageChoice = TDQPrintDialogOptions::pcCurrent; break;
    case prPageNums:
        options.PageChoice = TDQPrintDialogOptions::pcList;
        // Pages 3 to 8 come up as "3-8". A last page that is not above the first leaves just "3",
        // and a first page of 0 or less leaves the text at its default.
        if (Dialog->FromPage > 0)
            options.PageText = Dialog->ToPage > Dialog->FromPage
                                   ? QStringLiteral("%1-%2").arg(Dialog->FromPage).arg(Dialog->ToPage)
                                   : QString::number(Dialog->FromPage);
        break;
    }
    options.MinPage = Dialog->MinPage;
    options.MaxPage = Dialog->MaxPage;
    options.PrintToFile = Dialog->PrintToFile;
    options.OfferPrintToFile = Dialog->Options.Contains(poPrintToFile);
    options.DisablePrintToFile = Dialog->Options.Contains(poDisablePrintToFile);
    // The dialog leaves the file chosen on the printer it is given; the
    // program's printer keeps printing where it printed before.
    TDQPrinter *printer = DQPrinter();
    const QString oldFile = printer->FileName();
    const bool confirmed = ui->PrintDialog(printer, options, true);
    // Put back before the answer is looked at, so that a cancelled dialog restores the file name
    // too.
    printer->SetFileName(oldFile);
    if (!confirmed)
        return false;
    Dialog->Copies = options.Copies;
    Dialog->Collate = options.Collate;
    switch (options.PageChoice) {
    case TDQPrintDialogOptions::pcAll: Dialog->PrintRange = prAllPages; break;
    case TDQPrintDialogOptions::pcCurrent: Dialog->PrintRange = prSelection; break;
    case TDQPrintDialogOptions::pcList:
        Dialog->PrintRange = prPageNums;
        // The script can hold only one range, so a list with gaps is widened to its outer pages:
        // "2-5,7" returns as 2 to 7.
        PageBounds(options.PageText, Dialog->FromPage, Dialog->ToPage);
        break;
    }
    Dialog->PrintToFile = options.PrintToFile;
    Dialog->FileName = options.PrintToFile ? options.FileName : QString();
    return true;
}

} // namespace

bool TDQScriptFormsUi::ExecuteDialog(TCommonDialog *Dialog)
{
    RequireWidgets(Dialog->ClassName());
    // RunDialog, when set, answers in place of a modal run. It serves the two forms built in this
    // method, page setup and find; the other dialogs go through services.
    auto run = [this](TDQForm &form) { return RunDialog ? RunDialog(form) : form.exec() == ::mrOk; };
    if (auto *open = dynamic_cast<TOpenDialog *>(Dialog)) {
        QString name = open->FileName;
        // The trailing slash makes the start name a folder, so the dialog opens there with no file
        // chosen. A file name that is already set takes precedence over the folder.
        if (name.isEmpty() && !open->InitialDir.isEmpty())
            name = open->InitialDir + u'/';
        const QString filter = QtFilter(open->Filter);
        // A save dialog is also a TOpenDialog and arrives in this same branch, so it has to be
        // told apart here.
        const bool save = dynamic_cast<TSaveDialog *>(Dialog) != nullptr;
        // For a multiple choice this list carries the start name in and the chosen files out. The
        // single dialogs work on name instead, and the list is rebuilt from it after OK.
        QStringList names{name};
        bool ok = false;
        if (!save && open->Options.Contains(ofAllowMultiSelect))
            ok = DQUi().FileDialogs->OpenFiles(nullptr, open->Title, filter, names);
        else if ((ok = save ? DQUi().FileDialogs->SaveFile(nullptr, open->Title, filter, name)
                            : DQUi().FileDialogs->OpenFile(nullptr, open->Title, filter, name)))
            names = QStringList{name};
        // FileName takes the first file and Files takes them all. After Cancel both keep their old
        // values.
        if (ok && !names.isEmpty()) {
            open->FileName = names.constFirst();
            open->Files()->Clear();
            for (const QString &file : std::as_const(names))
                open->Files()->Add(file);
        }
        return ok;
    }
    if (auto *color = dynamic_cast<TColorDialog *>(Dialog)) {
        QList<TColor> custom = CustomColorList(color->CustomColors());
        const bool ok = DQUi().ColorDialog->ChooseColor(nullptr, color->Color, custom);
        // Written back after Cancel as well, so custom colours mixed in the dialog are not lost
        // when no colour is chosen. This also renumbers the lines and removes those that named no
        // colour.
        SetCustomColorLines(color->CustomColors(), custom);
        return ok;
    }
    if (auto *font = dynamic_cast<TFontDialog *>(Dialog))
        return DQUi().FontDialog->ChooseFont(nullptr, *font->Font());
    if (auto *print = dynamic_cast<TPrintDialog *>(Dialog))
        return RunPrintDialog(print);
    if (dynamic_cast<TPrinterSetupDialog *>(Dialog)) {
        TDQPrinter *printer = DQPrinter();
        TDQPageSetupForm form;
        form.FCurPrinter = printer;
        form.CanRebuild = false;
        TDQPageSetting *s = form.PageSetting();
        // The printer's present paper, size, bin and orientation go into the form's page setting
        // before Init and FormShow run.
        s->PageSize = printer->PaperSize;
        s->PageWidth = printer->FDefaultPaperWidth;
        s->PageHeight = printer->FDefaultPaperHeight;
        s->PageBin = printer->Bin;
        s->SetPageOr(printer->Orientation);
        form.Init();
        form.FormShow();
        return run(form);
    }
    if (auto *find = dynamic_cast<TFindDialog *>(Dialog)) {
        TDQPreviewSearchForm form;
        // Null for a plain find dialog; the steps that concern the replacement depend on it.
        auto *replace = dynamic_cast<TReplaceDialog *>(Dialog);
        QLineEdit *replaceEdit = nullptr;
        if (replace) {
            // The find window with a line for the replacement under the
            // text to find.
            constexpr int Extra = 44;
            // The window grows by as much as the lower controls move down. The new line ends at 89
            // and so fits into the 44 pixels gained without covering them.
            form.setFixedSize(form.width(), form.height() + Extra);
            for (QWidget *w : {static_cast<QWidget *>(form.grbOptions), static_cast<QWidget *>(form.grbOrigin),
                               static_cast<QWidget *>(form.btnOK), static_cast<QWidget *>(form.btnCancel)})
                w->move(w->x(), w->y() + Extra);
            auto *label = new QLabel(QStringLiteral("替换为："), &form);
            label->move(4, 52);
            replaceEdit = new QLineEdit(&form);
            replaceEdit->setObjectName(QStringLiteral("edtReplaceTxt"));
            replaceEdit->setGeometry(4, 68, 253, 21);
            replaceEdit->setText(replace->ReplaceText);
            label->setBuddy(replaceEdit);
            QWidget::setTabOrder(form.edtSearchTxt, replaceEdit);
        }
        // A script's search goes up or down, not from a page: the
        // direction stands where the preview's origin does.
        form.grbOrigin->hide();
        auto *direction = new QGroupBox(QStringLiteral("方向"), &form);
        direction->setObjectName(QStringLiteral("grbDirection"));
        // Taken after the replace branch has moved the origin group, so the direction group lands
        // in the right place for both kinds of dialog.
        direction->setGeometry(form.grbOrigin->geometry());
        auto *up = new QRadioButton(QStringLiteral("向上(&U)"), direction);
        up->setObjectName(QStringLiteral("rdbUp"));
        up->setGeometry(8, 16, 90, 18);
        auto *down = new QRadioButton(QStringLiteral("向下(&D)"), direction);
        down->setObjectName(QStringLiteral("rdbDown"));
        down->setGeometry(8, 38, 90, 18);
        (find->Options.Contains(frDown) ? down : up)->setChecked(true);
        // Hiding or disabling the group leaves its buttons' state alone, so a direction the user
        // cannot change comes back as the script set it.
        direction->setVisible(!find->Options.Contains(frHideUpDown));
        direction->setEnabled(!find->Options.Contains(frDisableUpDown));
        // As with message boxes, one coordinate of zero or more places the window. With both
        // negative it is not moved.
        if (find->Position.X >= 0 || find->Position.Y >= 0)
            form.move(std::max(0, find->Position.X), std::max(0, find->Position.Y));
        form.edtSearchTxt->setText(find->FindText);
        form.chkCaseSensitive->setChecked(find->Options.Contains(frMatchCase));
        form.chkWholewords->setChecked(find->Options.Contains(frWholeWord));
        form.chkCaseSensitive->setVisible(!find->Options.Contains(frHideMatchCase));
        form.chkWholewords->setVisible(!find->Options.Contains(frHideWholeWord));
        form.chkCaseSensitive->setEnabled(!find->Options.Contains(frDisableMatchCase));
        form.chkWholewords->setEnabled(!find->Options.Contains(frDisableWholeWord));
        if (!run(form))
            return false;
        find->FindText = form.edtSearchTxt->text();
        // Starts from the script's own options, so the flags that hide or disable controls
        // survive. Just the three the user can change are cleared and read again from the form.
        TFindOptions options = find->Options;
        options.Exclude(frMatchCase);
        options.Exclude(frWholeWord);
        options.Exclude(frDown);
        if (down->isChecked())
            options.Include(frDown);
        if (form.chkCaseSensitive->isChecked())
            options.Include(frMatchCase);
        if (form.chkWholewords->isChecked())
            options.Include(frWholeWord);
        // Tells the script which action was confirmed, a replacement or a search for the next
        // match.
        options.Include(replace ? frReplace : frFindNext);
        find->Options = options;
        if (replace)
            replace->ReplaceText = replaceEdit->text();
        return true;
    }
    // Reached by a dialog class that none of the branches above knows.
    throw EInvalidOperation(QStringLiteral("%1 is not available to scripts").arg(Dialog->ClassName()));
}

bool TDQScriptFormsUi::PrintImage(const QImage &Image, const QString &Title)
{
    RequireWidgets(QStringLiteral("Printing a form"));
    IDQEngineUi *ui = DQEngineUi();
    if (!ui)
        throw EInvalidOperation(QStringLiteral("Printing a form needs a window, and this run has no window layer"));
    TDQPrinter *printer = DQPrinter();
    // Starts from default options, since there is no script dialog to take them from. Cancel
    // returns before any document is begun.
    TDQPrintDialogOptions options;
    if (!ui->PrintDialog(printer, options, true))
        return false;
    TBitmap picture;
    // The conversion gives the picture a pixel format without transparency.
    picture.SetImage(Image.convertToFormat(QImage::Format_RGB32));
    printer->SetTitle(Title);
    printer->BeginDoc();
    try {
        // Copies are made by drawing the picture on a page of its own for each one; a count below
        // 1 still prints one.
        for (int copy = 0; copy < std::max(1, options.Copies); ++copy) {
            printer->NewPage();
            // As large as the printable area allows, in proportion.
            const TRect area = printer->Canvas()->DeviceRect();
            const int width = area.Right - area.Left, height = area.Bottom - area.Top;
            // A null image or an empty area leaves the page blank, which also avoids dividing by a
            // width or height of zero.
            if (!Image.isNull() && width > 0 && height > 0) {
                // The smaller ratio fits both ways: an 800 by 600 image on an area of 2000 by 3000
                // is scaled by 2.5 to 2000 by 1500. It starts at the area's top left corner.
                const double scale = std::min(double(width) / Image.width(), double(height) / Image.height());
                printer->Canvas()->StretchDraw(TRect{area.Left, area.Top, area.Left + int(Image.width() * scale),
                                                     area.Top + int(Image.height() * scale)},
                                               &picture);
            }
            printer->EndPage();
        }
        printer->EndDoc();
    } catch (...) {
        // Ends the begun document before the error goes on to the caller; otherwise the printer
        // would be left in the middle of a job.
        printer->Abort();
        throw;
    }
    return true;
}

void TDQScriptFormsUi::ReleaseLater(TCustomForm *Form)
{
    // A form may be released from within one of its own event handlers, where deleting it at once
    // would destroy the object still running. The queued call waits until control is back in the
    // event loop. The reference is asked again at that time, and deleting null does nothing if the
    // form has gone meanwhile.
    TObjectRef<TCustomForm> ref(Form);
    // Without an application object there is no event loop to run a queued call, so the form is
    // deleted right away.
    if (!QCoreApplication::instance()) {
        delete Form;
        return;
    }
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [ref] { delete ref.Get(); }, Qt::QueuedConnection);
}

QSize TDQScriptFormsUi::ScreenSize() const
{
    // Does not throw, unlike the window calls: without a GUI application or a screen the result is
    // an invalid QSize, whose width and height are -1.
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return {};
    const QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? screen->size() : QSize();
}
