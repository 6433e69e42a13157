#pragma once
// Answering fakes of the UI services, installed for the life of a test.
#include <QAction>
#include <QList>
#include <QMenu>
#include <QStringList>
#include <functional>

#include "platform/gui/Graphics.h"
#include "platform/widgets/UiServices.h"

class TFakeUi : public IDQMessageBoxes, public IDQInputBoxes, public IDQFileDialogs, public IDQColorDialog,
                public IDQFontDialog, public IDQPopupMenus, public IDQClipboard, public IDQEventPump
{
public:
    TFakeUi()
    {
        FOld = {DQSetMessageBoxes(this), DQSetInputBoxes(this), DQSetFileDialogs(this), DQSetColorDialog(this),
                DQSetFontDialog(this),   DQSetPopupMenus(this), DQSetClipboard(this),   DQSetEventPump(this)};
    }
    ~TFakeUi() override
    {
        DQSetMessageBoxes(FOld.MessageBoxes);
        DQSetInputBoxes(FOld.InputBoxes);
        DQSetFileDialogs(FOld.FileDialogs);
        DQSetColorDialog(FOld.ColorDialog);
        DQSetFontDialog(FOld.FontDialog);
        DQSetPopupMenus(FOld.PopupMenus);
        DQSetClipboard(FOld.Clipboard);
        DQSetEventPump(FOld.EventPump);
    }

    // What the fake answers and what it saw.
    TModalResult BoxAnswer = mrOk;
    QStringList BoxTexts;
    // Every box as "caption|type|buttons" (the same order as BoxTexts).
    QStringList BoxCalls;
    // The input box: confirms with InputText when InputAnswer is set;
    // every box seen as "caption|prompt|initial text"; InputAction runs
    // while the box is "open".
    bool InputAnswer = false;
    QString InputText;
    QStringList InputCalls;
    std::function<void()> InputAction;
    // Where each box placed at a point was placed ("x,y"; "-" for the
    // others), in the order of BoxTexts.
    QStringList BoxPlaces;
    bool FileAnswer = false;
    QString FileName;
    // The name (or folder) each file dialog started with.
    QStringList FileStarts;
    // The filter of each save dialog.
    QStringList SaveFilters;
    QStringList SaveTitles;
    // The answer of a dialog for several files (FileAnswer confirms), and
    // the initial names each such dialog was given.
    QStringList FileNames;
    QStringList FilesAsked;
    bool ColorAnswer = false;
    TColor ColorChosen = 0;
    int ColorDialogs = 0;
    // The custom colours the colour dialog was given, and those it leaves
    // (when ColorCustomAnswer is not empty).
    QList<TColor> ColorCustomGiven, ColorCustomAnswer;
    // The font dialog: chooses this font's name, size and style when set.
    bool FontAnswer = false;
    TFont FontChosen;
    int FontDialogs = 0;
    QList<QPoint> MenuPositions;
    std::function<QAction *(QMenu *)> MenuAction; // runs while the menu is "open"
    QString ClipText;
    QMap<QString, QByteArray> ClipData;
    int Pumps = 0;
    int Beeps = 0;

    TModalResult MessageBox(QWidget *, const QString &text, const QString &caption, TMsgDlgType type,
                            int buttons) override
    {
        BoxTexts << text;
        BoxCalls << QStringLiteral("%1|%2|%3").arg(caption).arg(int(type)).arg(buttons);
        BoxPlaces << QStringLiteral("-");
        return BoxAnswer;
    }
    TModalResult MessageBoxAt(QWidget *parent, const QString &text, const QString &caption, TMsgDlgType type,
                              int buttons, const QPoint &at) override
    {
        const TModalResult result = MessageBox(parent, text, caption, type, buttons);
        BoxPlaces.last() = QStringLiteral("%1,%2").arg(at.x()).arg(at.y());
        return result;
    }
    bool InputQuery(QWidget *, const QString &caption, const QString &prompt, QString &text) override
    {
        InputCalls << QStringLiteral("%1|%2|%3").arg(caption, prompt, text);
        if (InputAction)
            InputAction();
        if (InputAnswer)
            text = InputText;
        return InputAnswer;
    }
    bool OpenFile(QWidget *, const QString &, const QString &, QString &fileName) override
    {
        FileStarts << fileName;
        if (FileAnswer)
            fileName = FileName;
        return FileAnswer;
    }
    bool SaveFile(QWidget *w, const QString &t, const QString &f, QString &fileName) override
    {
        SaveFilters << f;
        SaveTitles << t;
        return OpenFile(w, t, f, fileName);
    }
    bool OpenFiles(QWidget *, const QString &, const QString &, QStringList &fileNames) override
    {
        FilesAsked << fileNames.value(0);
        if (FileAnswer)
            fileNames = FileNames;
        return FileAnswer;
    }
    bool ChooseColor(QWidget *, TColor &color, QList<TColor> &custom) override
    {
        ++ColorDialogs;
        ColorCustomGiven = custom;
        if (!ColorCustomAnswer.isEmpty())
            custom = ColorCustomAnswer;
        if (ColorAnswer)
            color = ColorChosen;
        return ColorAnswer;
    }
    bool ChooseFont(QWidget *, TFont &font) override
    {
        ++FontDialogs;
        if (!FontAnswer)
            return false;
        font.SetName(FontChosen.Name());
        font.SetSize(FontChosen.Size());
        font.SetStyle(FontChosen.Style());
        return true;
    }
    QAction *Popup(QMenu *menu, const QPoint &pos) override
    {
        MenuPositions << pos;
        QAction *chosen = MenuAction ? MenuAction(menu) : nullptr;
        if (chosen)
            chosen->trigger();
        return chosen;
    }
    QString Text() override { return ClipText; }
    void SetText(const QString &t) override { ClipText = t; }
    bool HasFormat(const QString &f) override { return ClipData.contains(f); }
    QByteArray Data(const QString &f) override { return ClipData.value(f); }
    void SetData(const QString &f, const QByteArray &d) override { ClipData[f] = d; }
    void ProcessMessages() override { ++Pumps; }
    void Beep() override { ++Beeps; }

private:
    TDQUiServices FOld;
};
