/*
 * Puts Qt's dialogs, popup menus, clipboard and event loop behind a table of exchangeable
 * services. Callers reach the table through DQUi, or through the short calls DQMessageBox,
 * DQProcessMessages and DQBeep. Each slot starts with a Qt implementation that lives as long as
 * the program; a DQSet function puts another in its place and returns the previous one. The table
 * holds plain pointers and owns nothing, so a replacement must live until it is swapped out.
 */
#include "platform/widgets/UiServices.h"

#include <algorithm>

#include <QApplication>
#include <QClipboard>
#include <QColorDialog>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QIdentityProxyModel>
#include <QLocale>
#include <QFontDialog>
#include <QGridLayout>
#include <QInputDialog>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>

#include "platform/gui/Graphics.h"

namespace {

void WidenForTitle(QMessageBox &box)
{
    // A short message makes a narrow box, and the title bar then cuts its
    // title ("溪…件"): the box is made as wide as the title needs, with
    // room for the title bar's buttons (title fonts are often larger and
    // bold, hence a fifth more).
    const QString title = box.windowTitle();
    if (title.isEmpty())
        return;
    // A title 200 pixels wide asks for 200 * 6 / 5 + 120 = 360.
    const int needed = box.fontMetrics().horizontalAdvance(title) * 6 / 5 + 120;
    // An item without height in a new last row, spanning all columns, forces the width without
    // moving the rest. If the layout is not a grid, the box keeps its size.
    if (auto *grid = qobject_cast<QGridLayout *>(box.layout()))
        grid->addItem(new QSpacerItem(needed, 0, QSizePolicy::Minimum, QSizePolicy::Fixed), grid->rowCount(), 0, 1,
                      grid->columnCount());
}

class TQtMessageBoxes final : public IDQMessageBoxes
{
public:
    TModalResult MessageBox(QWidget *parent, const QString &text, const QString &caption, TMsgDlgType type,
                            int buttons) override
    {
        return Run(parent, text, caption, type, buttons, nullptr);
    }
    TModalResult MessageBoxAt(QWidget *parent, const QString &text, const QString &caption, TMsgDlgType type,
                              int buttons, const QPoint &at) override
    {
        return Run(parent, text, caption, type, buttons, &at);
    }

private:
    // Lets Qt create its standard buttons, takes them out and adds them again in the table's
    // order, then remembers which entry each button belongs to. That pairing, not Qt's own button
    // codes, turns the click into a result. A null position leaves the placing to Qt.
    static TModalResult Run(QWidget *parent, const QString &text, const QString &caption, TMsgDlgType type,
                            int buttons, const QPoint *at)
    {
        QMessageBox box(parent);
        box.setWindowTitle(caption);
        box.setText(text);
        switch (type) {
        case mtWarning: box.setIcon(QMessageBox::Warning); break;
        case mtError: box.setIcon(QMessageBox::Critical); break;
        case mtInformation: box.setIcon(QMessageBox::Information); break;
        case mtConfirmation: box.setIcon(QMessageBox::Question); break;
        case mtCustom: break;
        }
        // The buttons stand in the platform's order, whatever the style's
        // button layout: Yes, No, OK, Cancel, Abort, Retry, Ignore, All, No
        // to all, Yes to all, Help. Each keeps Qt's own (translated) text.
        struct Entry { int Flag; QMessageBox::StandardButton Button; TModalResult Result; const char *Name; };
        // The order of the rows is the order on screen. mbAll has no Qt button and is made by hand
        // below; Help carries mrNone because it does not answer the question.
        static const Entry entries[] = {
            {mbYes, QMessageBox::Yes, mrYes, "Yes"},
            {mbNo, QMessageBox::No, mrNo, "No"},
            {mbOK, QMessageBox::Ok, mrOk, "OK"},
            {mbCancel, QMessageBox::Cancel, mrCancel, "Cancel"},
            {mbAbort, QMessageBox::Abort, mrAbort, "Abort"},
            {mbRetry, QMessageBox::Retry, mrRetry, "Retry"},
            {mbIgnore, QMessageBox::Ignore, mrIgnore, "Ignore"},
            {mbAll, QMessageBox::NoButton, mrAll, "All"},
            {mbNoToAll, QMessageBox::NoToAll, mrNoToAll, "NoToAll"},
            {mbYesToAll, QMessageBox::YesToAll, mrYesToAll, "YesToAll"},
            {mbHelp, QMessageBox::Help, mrNone, "Help"},
        };
        // Help is missing from this mask on purpose: pressing it does not close the box, so Help
        // alone, like no flags at all, gets an OK added.
        if (!(buttons & (mbYes | mbNo | mbOK | mbCancel | mbAbort | mbRetry | mbIgnore | mbAll | mbNoToAll |
                         mbYesToAll)))
            buttons |= mbOK;
        QMessageBox::StandardButtons set;
        for (const Entry &e : entries)
            if ((buttons & e.Flag) && e.Button != QMessageBox::NoButton)
                set |= e.Button;
        box.setStandardButtons(set);
        // Taken out and put back as buttons of one role, in order: the
        // layout keeps the order within a role.
        QList<QPair<QAbstractButton *, const Entry *>> shown;
        for (const Entry &e : entries) {
            if (!(buttons & e.Flag))
                continue;
            QAbstractButton *b = nullptr;
            if (e.Button == QMessageBox::NoButton) {
                // Qt has no plain "All" button: one of our own.
                b = new QPushButton(QStringLiteral("全部"), &box);
            } else {
                // The button has to be fetched before it is removed, since the box finds it by its
                // standard code only while it holds it as a standard button.
                b = box.button(e.Button);
                box.removeButton(b);
            }
            b->setObjectName(QLatin1String(e.Name));
            shown.append({b, &e});
        }
        for (const auto &[b, e] : shown)
            box.addButton(b, QMessageBox::ActionRole);
        // Enter presses OK, else Yes, else Retry; Escape and the title
        // bar's close give Cancel, else No, else the only OK.
        auto find = [&shown](int Flag) -> QAbstractButton * {
            for (const auto &[b, e] : shown)
                if (e->Flag == Flag)
                    return b;
            return nullptr;
        };
        QAbstractButton *def = find(mbOK);
        if (!def)
            def = find(mbYes);
        if (!def)
            def = find(mbRetry);
        // With none of the three present, def is null, the cast gives null as well, and no default
        // is set here.
        if (auto *push = qobject_cast<QPushButton *>(def))
            box.setDefaultButton(push);
        QAbstractButton *escape = find(mbCancel);
        if (!escape)
            escape = find(mbNo);
        // A single button of whatever kind also serves for Escape. Abort, Retry and Ignore
        // together have no such choice, so no escape button is set for them.
        if (!escape && shown.size() == 1)
            escape = shown.constFirst().first;
        if (escape)
            box.setEscapeButton(escape);
        // Help gives no answer: the box stays open when it is pressed.
        if (QAbstractButton *help = find(mbHelp))
            QObject::disconnect(help, &QAbstractButton::clicked, nullptr, nullptr);
        WidenForTitle(box);
        // Moved after the text, buttons and width are settled and before exec shows the box.
        if (at)
            box.move(*at);
        box.exec();
        QAbstractButton *pressed = box.clickedButton();
        // The clicked button is looked up by its pointer, since after being added again it no
        // longer stands for a standard code. If nothing matches, the answer is mrCancel.
        for (const auto &[b, e] : shown)
            if (b == pressed && e->Result != mrNone)
                return e->Result;
        return mrCancel;
    }
};

class TQtInputBoxes final : public IDQInputBoxes
{
public:
    // The text is both the starting value and the result. Cancel leaves it untouched; an empty
    // entry that is accepted still returns true.
    bool InputQuery(QWidget *parent, const QString &caption, const QString &prompt, QString &text) override
    {
        QInputDialog box(parent);
        box.setInputMode(QInputDialog::TextInput);
        box.setWindowTitle(caption);
        box.setLabelText(prompt);
        box.setTextValue(text);
        if (box.exec() != QDialog::Accepted)
            return false;
        text = box.textValue();
        return true;
    }
};

// The file dialog's list shows its dates in the program's locale (Qt's
// own list writes them in the system's, English on a machine set to C).
class TFileDatesInProgramLocale final : public QIdentityProxyModel
{
public:
    using QIdentityProxyModel::QIdentityProxyModel;
    QVariant data(const QModelIndex &index, int role) const override
    {
        static constexpr int DateColumn = 3;
        // Only the displayed text of the date column is replaced. Other roles and columns, and
        // files without a valid date, fall through to the base class.
        if (role == Qt::DisplayRole && index.column() == DateColumn)
            if (auto *files = qobject_cast<QFileSystemModel *>(sourceModel())) {
                // The index belongs to this proxy, while the file model understands only its own,
                // hence mapToSource.
                const QDateTime modified = files->lastModified(mapToSource(index));
                if (modified.isValid())
                    return QLocale().toString(modified, QLocale::ShortFormat);
            }
        return QIdentityProxyModel::data(index, role);
    }
};

class TQtFileDialogs final : public IDQFileDialogs
{
public:
    bool OpenFile(QWidget *parent, const QString &title, const QString &filter, QString &fileName) override
    {
        return Run(parent, title, filter, fileName, QFileDialog::AcceptOpen);
    }
    bool SaveFile(QWidget *parent, const QString &title, const QString &filter, QString &fileName) override
    {
        return Run(parent, title, filter, fileName, QFileDialog::AcceptSave);
    }
    bool OpenFiles(QWidget *parent, const QString &title, const QString &filter, QStringList &fileNames) override
    {
        // The first name given is where the dialog starts; value(0) yields an empty string for an
        // empty list instead of failing.
        QFileDialog dialog(parent, title, fileNames.value(0), filter);
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::ExistingFiles);
        // The dialog is the parent of the proxy and deletes it.
        dialog.setProxyModel(new TFileDatesInProgramLocale(&dialog));
        if (dialog.exec() != QDialog::Accepted)
            return false;
        QStringList chosen = dialog.selectedFiles();
        // Empty names are dropped before the test, so a list of nothing but empty names counts as
        // cancelled. The caller's list is replaced as a whole, and only on success.
        chosen.removeAll(QString());
        if (chosen.isEmpty())
            return false;
        fileNames = chosen;
        return true;
    }

private:
    // Shared by opening and saving a single file. The name passed in is the starting place, and it
    // is overwritten only when the user accepts a name that is not empty.
    static bool Run(QWidget *parent, const QString &title, const QString &filter, QString &fileName,
                    QFileDialog::AcceptMode mode)
    {
        QFileDialog dialog(parent, title, fileName, filter);
        dialog.setAcceptMode(mode);
        // Opening demands a file that exists, while saving must also allow a new name.
        dialog.setFileMode(mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
        dialog.setProxyModel(new TFileDatesInProgramLocale(&dialog));
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return false;
        const QString chosen = dialog.selectedFiles().constFirst();
        if (chosen.isEmpty())
            return false;
        fileName = chosen;
        return true;
    }
};

class TQtColorDialog final : public IDQColorDialog
{
public:
    bool ChooseColor(QWidget *parent, TColor &color, QList<TColor> &customColors) override
    {
        // Qt keeps its custom colours for the whole process, so the caller's are loaded first.
        // Both loops stop at the shorter of the list and Qt's slots; entries beyond that stay as
        // they were.
        for (int i = 0; i < customColors.size() && i < QColorDialog::customCount(); ++i)
            QColorDialog::setCustomColor(i, ColorToQColor(customColors[i]));
        const QColor chosen = QColorDialog::getColor(ColorToQColor(color), parent);
        // Read back before the cancel test, so custom colours the user has changed are kept even
        // when no colour is chosen. The list does not grow.
        for (int i = 0; i < customColors.size() && i < QColorDialog::customCount(); ++i)
            customColors[i] = QColorToColor(QColorDialog::customColor(i));
        if (!chosen.isValid())
            return false;
        color = QColorToColor(chosen);
        return true;
    }
};

class TQtFontDialog final : public IDQFontDialog
{
public:
    bool ChooseFont(QWidget *parent, TFont &font) override
    {
        QFont initial(font.Name());
        // Qt rejects a point size of 0 or less, so 1 is the smallest passed on.
        initial.setPointSize(std::max(1, font.Size()));
        initial.setBold(font.Style().Contains(fsBold));
        initial.setItalic(font.Style().Contains(fsItalic));
        initial.setUnderline(font.Style().Contains(fsUnderline));
        initial.setStrikeOut(font.Style().Contains(fsStrikeOut));
        QFontDialog dialog(initial, parent);
        // A family this machine lacks shows as the one drawn in its place;
        // unless the user picks another, the font keeps its own name, so a
        // template shared with others keeps its fonts.
        const QString shown = dialog.currentFont().family();
        if (dialog.exec() != QDialog::Accepted)
            return false;
        const QFont chosen = dialog.selectedFont();
        // If a missing family is shown as a substitute and the user changes only the size, the
        // chosen family equals the shown one and the font's own name stays. Case is ignored in the
        // comparison.
        if (chosen.family().compare(shown, Qt::CaseInsensitive) != 0)
            font.SetName(chosen.family());
        // Qt reports -1 when a font is measured in pixels; the old size is kept then.
        if (chosen.pointSize() > 0)
            font.SetSize(chosen.pointSize());
        // Built from an empty set, so a style the user has switched off is really removed.
        TFontStyles style;
        if (chosen.bold())
            style.Include(fsBold);
        if (chosen.italic())
            style.Include(fsItalic);
        if (chosen.underline())
            style.Include(fsUnderline);
        if (chosen.strikeOut())
            style.Include(fsStrikeOut);
        font.SetStyle(style);
        return true;
    }
};

class TQtPopupMenus final : public IDQPopupMenus
{
public:
    // Waits until the menu closes and returns the chosen action, or null if the menu was
    // dismissed.
    QAction *Popup(QMenu *menu, const QPoint &globalPos) override { return menu->exec(globalPos); }
};

class TQtClipboard final : public IDQClipboard
{
public:
    QString Text() override { return QApplication::clipboard()->text(); }
    void SetText(const QString &text) override { QApplication::clipboard()->setText(text); }
    bool HasFormat(const QString &format) override
    {
        const QMimeData *data = QApplication::clipboard()->mimeData();
        // The clipboard may have no data object at all, so the pointer is tested first. Data does
        // the same and returns empty bytes, which look no different from a format that is absent.
        return data && data->hasFormat(format);
    }
    QByteArray Data(const QString &format) override
    {
        const QMimeData *data = QApplication::clipboard()->mimeData();
        return data ? data->data(format) : QByteArray();
    }
    void SetData(const QString &format, const QByteArray &bytes) override
    {
        // Adding a private format keeps what is there already, so the plain
        // text of the same copy stays readable by other programs.
        auto *data = new QMimeData; // the clipboard takes it
        // setMimeData replaces the whole content, so the old formats are copied over first.
        if (const QMimeData *old = QApplication::clipboard()->mimeData())
            for (const QString &f : old->formats())
                data->setData(f, old->data(f));
        // Set after the copying, so new bytes win over an old entry of the same format.
        data->setData(format, bytes);
        QApplication::clipboard()->setMimeData(data);
    }
};

class TQtEventPump final : public IDQEventPump
{
public:
    // Handlers of waiting events run inside this call, so the caller's objects may have changed
    // when it returns.
    void ProcessMessages() override { QCoreApplication::processEvents(); }
    void Beep() override { QApplication::beep(); }
};

// The defaults are kept as named objects because the DQSet functions fall back on them whenever
// they are given null.
TQtMessageBoxes qtMessageBoxes;
TQtInputBoxes qtInputBoxes;
TQtFileDialogs qtFileDialogs;
TQtColorDialog qtColorDialog;
TQtFontDialog qtFontDialog;
TQtPopupMenus qtPopupMenus;
TQtClipboard qtClipboard;
TQtEventPump qtEventPump;

// Filled by position, so the order here must follow the members of TDQUiServices.
TDQUiServices services{&qtMessageBoxes, &qtInputBoxes, &qtFileDialogs, &qtColorDialog,
                       &qtFontDialog,   &qtPopupMenus, &qtClipboard,   &qtEventPump};

// Stores the new service, or the fallback for null, and returns the previous pointer so the caller
// can put it back later. A slot is thus never left empty, and the calls below need no null test.
template <typename T>
T *Swap(T *&slot, T *service, T *fallback)
{
    T *old = slot;
    slot = service ? service : fallback;
    return old;
}

} // namespace

// Refers to the live table, so a later swap shows through a reference that was kept; a service
// pointer copied out of it stays the old one.
const TDQUiServices &DQUi() { return services; }

// The interface type is written out in these calls because the slot and the Qt object have
// different pointer types, from which the compiler could not deduce one T.
IDQMessageBoxes *DQSetMessageBoxes(IDQMessageBoxes *s) { return Swap<IDQMessageBoxes>(services.MessageBoxes, s, &qtMessageBoxes); }
IDQInputBoxes *DQSetInputBoxes(IDQInputBoxes *s) { return Swap<IDQInputBoxes>(services.InputBoxes, s, &qtInputBoxes); }
IDQFileDialogs *DQSetFileDialogs(IDQFileDialogs *s) { return Swap<IDQFileDialogs>(services.FileDialogs, s, &qtFileDialogs); }
IDQColorDialog *DQSetColorDialog(IDQColorDialog *s) { return Swap<IDQColorDialog>(services.ColorDialog, s, &qtColorDialog); }
IDQFontDialog *DQSetFontDialog(IDQFontDialog *s) { return Swap<IDQFontDialog>(services.FontDialog, s, &qtFontDialog); }
IDQPopupMenus *DQSetPopupMenus(IDQPopupMenus *s) { return Swap<IDQPopupMenus>(services.PopupMenus, s, &qtPopupMenus); }
IDQClipboard *DQSetClipboard(IDQClipboard *s) { return Swap<IDQClipboard>(services.Clipboard, s, &qtClipboard); }
IDQEventPump *DQSetEventPump(IDQEventPump *s) { return Swap<IDQEventPump>(services.EventPump, s, &qtEventPump); }

TModalResult DQMessageBox(const QString &text, const QString &caption, TMsgDlgType type, int buttons, QWidget *parent)
{
    // The parent comes last in this function but first in the interface. The service is looked up
    // on every call, so a swap takes effect from the next message on.
    return services.MessageBoxes->MessageBox(parent, text, caption, type, buttons);
}

void DQProcessMessages() { services.EventPump->ProcessMessages(); }
void DQBeep() { services.EventPump->Beep(); }
