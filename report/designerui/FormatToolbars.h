#pragma once
// The page editor's formatting tool bars: text (font, size, style, colour,
// alignment), frame (frame lines, fill and frame colour, style, width),
// alignment and size. The text and frame bars hand each control's value to
// the page editor's formatting command the control stands for; the
// alignment and size bars run the core's commands. Reflect shows the
// state of the selection after every change of it.
#include <QList>
#include <QString>

#include "platform/widgets/DockToolbar.h"

class QComboBox;
class QMainWindow;
class TDQColorPickerButton;
class TDQDesignSession;
class TDQFontComboBox;
class TDQFrameStyleButton;
class TDQReportPageEditor;
class TDQSpeedButton;
struct TDQFormatState;
enum class TDQFormatCommand : int;

class TDQFormatBarBase : public TDQDockableToolbar
{
public:
    TDQFormatBarBase(TDQDesignSession *Session, QWidget *Parent);
    virtual void Reflect() = 0;
    // The button or box of a formatting command (null when the bar has
    // none); its "tag" property holds the command's value.
    QWidget *ControlOfCommand(TDQFormatCommand Command) const;
    TDQSpeedButton *Button(const QString &Name) const;
    // The same as a plain widget, and whether that button is down (for
    // code that does not see the button class).
    QWidget *ButtonWidget(const QString &Name) const;
    bool IsDown(const QString &Name) const;

protected:
    TDQReportPageEditor *Editor() const;
    // Command None: a button that runs no formatting command.
    TDQSpeedButton *AddButton(const QString &Name, const QString &Glyph, int HintId, TDQFormatCommand Command,
                              int Group, bool AllowAllUp);
    // The control is the bar's control of the command.
    void AddTagged(QWidget *Control, TDQFormatCommand Command);
    void AddSeparator();
    void ApplyOnReturn(QComboBox *Box, TDQFormatCommand Command);
    // The formatting command, with what the bars show.
    void Apply(TDQFormatCommand Command);
    virtual void FillState(TDQFormatState &State) const = 0;

    TDQDesignSession *FSession;
    bool FUpdating = false;
    QList<QWidget *> FTagged;
};

class TDQToolbarEdit : public TDQFormatBarBase
{
public:
    TDQToolbarEdit(TDQDesignSession *Session, QWidget *Parent);
    void Reflect() override;
    QComboBox *FontBox() const;
    TDQFontComboBox *FontNameBox() const { return FcmbFont; }
    QComboBox *SizeBox() const { return FcmbFontSize; }
    TDQColorPickerButton *FontColor() const { return FBtnFontColor; }

protected:
    void FillState(TDQFormatState &State) const override;

private:
    TDQFontComboBox *FcmbFont = nullptr;
    QComboBox *FcmbFontSize = nullptr;
    TDQColorPickerButton *FBtnFontColor = nullptr;
};

class TDQToolbarBorder : public TDQFormatBarBase
{
public:
    TDQToolbarBorder(TDQDesignSession *Session, QWidget *Parent);
    void Reflect() override;
    QComboBox *WidthBox() const { return FCmbFrameWidth; }
    TDQColorPickerButton *FillColor() const { return FBtnBackColor; }
    TDQColorPickerButton *FrameColor() const { return FBtnFrameColor; }

protected:
    void FillState(TDQFormatState &State) const override;

private:
    TDQColorPickerButton *FBtnBackColor = nullptr;
    TDQColorPickerButton *FBtnFrameColor = nullptr;
    TDQFrameStyleButton *FBtnFrameStyle = nullptr;
    QComboBox *FCmbFrameWidth = nullptr;
};

// The twelve alignment commands and the four size commands.
class TDQToolbarAlign : public TDQFormatBarBase
{
public:
    TDQToolbarAlign(TDQDesignSession *Session, QWidget *Parent, bool SizeBar);
    void Reflect() override;

protected:
    void FillState(TDQFormatState &) const override {}

private:
    bool FSizeBar;
    QList<TDQSpeedButton *> FButtons;
};

// The four bars in tool-bar rows of the designer window, under its
// standard tool bar.
class TDQFormatToolbars
{
public:
    TDQFormatToolbars(QMainWindow *Window, TDQDesignSession *Session);
    void Reflect();
    TDQToolbarEdit *TextBar() const { return FText; }
    TDQToolbarBorder *FrameBar() const { return FFrame; }
    TDQToolbarAlign *AlignBar() const { return FAlign; }
    TDQToolbarAlign *SizeBar() const { return FSize; }

private:
    TDQToolbarEdit *FText;
    TDQToolbarBorder *FFrame;
    TDQToolbarAlign *FAlign;
    TDQToolbarAlign *FSize;
};
