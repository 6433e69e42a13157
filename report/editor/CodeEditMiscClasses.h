#pragma once
// Small option objects of the editor (selection colours, gutter, bookmark
// options) and the multicast notification chains they and the highlighters
// use. Every option object reports a change of value through one OnChange.
#include <QImage>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/core/Exception.h"
#include "platform/gui/Colors.h"
#include "platform/gui/Graphics.h"
#include "report/editor/CodeHookList.h"

DQ_DECLARE_EXCEPTION(ECodeMethodChain, Exception)

using TCodeChangeEvent = std::function<void(void *Sender)>;

// Handlers called in the order added, each one for as long as the
// connection Add gave back lives. A handler that throws is reported to
// ExceptionHandler, which decides whether the chain goes on; without a
// handler the error passes on.
class TCodeNotifyEventChain
{
public:
    using Handler = std::function<void(void *Sender)>;
    using TCodeExceptionEvent = std::function<void(void *Sender, const Exception &E, bool &DoContinue)>;

    explicit TCodeNotifyEventChain(void *Sender = nullptr) : FSender(Sender) {}
    TCodeConnection Add(Handler h) { return FHandlers.Add(std::move(h)); }
    void Fire();
    int Count() const { return FHandlers.Count(); }
    void *Sender() const { return FSender; }
    void SetSender(void *s) { FSender = s; }
    TCodeExceptionEvent ExceptionHandler;

private:
    void *FSender;
    TCodeHookList<Handler> FHandlers;
};

// Base of the option objects: a value is stored only when it differs, and
// then OnChange fires once with the object as sender.
template <class Derived>
class TCodeOptionObject
{
public:
    TCodeChangeEvent OnChange;

protected:
    template <class T>
    void Set(T &field, T v)
    {
        if (field != v) {
            field = v;
            Changed();
        }
    }
    void Changed() { if (OnChange) OnChange(static_cast<Derived *>(this)); }
};

class TCodeSelectedColor : public TCodeOptionObject<TCodeSelectedColor>
{
public:
    TColor Background() const { return FBG; }
    TColor Foreground() const { return FFG; }
    void SetBackground(TColor v) { Set(FBG, v); }
    void SetForeground(TColor v) { Set(FFG, v); }
    void Assign(const TCodeSelectedColor &o) { FBG = o.FBG; FFG = o.FFG; Changed(); }

private:
    TColor FBG = clHighlight;
    TColor FFG = clHighlightText;
};

enum TCodeGutterBorderStyle : uint8_t { gbsNone, gbsMiddle, gbsRight };

class TCodeGutter : public TCodeOptionObject<TCodeGutter>
{
public:
    TCodeGutter();

    TFont *Font() { return &FFont; }
    bool UseFontStyle() const { return FUseFontStyle; }
    void SetUseFontStyle(bool v) { Set(FUseFontStyle, v); }
    TColor Color() const { return FColor; }
    void SetColor(TColor v) { Set(FColor, v); }
    bool Visible() const { return FVisible; }
    void SetVisible(bool v) { Set(FVisible, v); }
    // 0 while not visible.
    int Width() const { return FVisible ? FWidth : 0; }
    void SetWidth(int v) { Set(FWidth, v < 0 ? 0 : v); }
    bool ShowLineNumbers() const { return FShowLineNumbers; }
    void SetShowLineNumbers(bool v) { Set(FShowLineNumbers, v); }
    int DigitCount() const { return FDigitCount; }
    void SetDigitCount(int v);
    int AutoSizeDigitCount() const { return FAutoSizeDigitCount; }
    bool AutoSize() const { return FAutoSize; }
    void SetAutoSize(bool v) { Set(FAutoSize, v); }
    bool LeadingZeros() const { return FLeadingZeros; }
    void SetLeadingZeros(bool v) { Set(FLeadingZeros, v); }
    bool ZeroStart() const { return FZeroStart; }
    void SetZeroStart(bool v) { Set(FZeroStart, v); }
    int LineNumberStart() const { return FLineNumberStart; }
    void SetLineNumberStart(int v);
    int LeftOffset() const { return FLeftOffset; }
    void SetLeftOffset(int v) { Set(FLeftOffset, v < 0 ? 0 : v); }
    int RightOffset() const { return FRightOffset; }
    void SetRightOffset(int v) { Set(FRightOffset, v < 0 ? 0 : v); }
    TCodeGutterBorderStyle BorderStyle() const { return FBorderStyle; }
    void SetBorderStyle(TCodeGutterBorderStyle v) { FBorderStyle = v; Changed(); }
    TColor BorderColor() const { return FBorderColor; }
    void SetBorderColor(TColor v) { Set(FBorderColor, v); }
    bool Gradient() const { return FGradient; }
    void SetGradient(bool v) { Set(FGradient, v); }
    TColor GradientStartColor() const { return FGradientStartColor; }
    void SetGradientStartColor(TColor v) { Set(FGradientStartColor, v); }
    TColor GradientEndColor() const { return FGradientEndColor; }
    void SetGradientEndColor(TColor v) { Set(FGradientEndColor, v); }
    int GradientSteps() const { return FGradientSteps; }
    void SetGradientSteps(int v) { Set(FGradientSteps, v < 2 ? 2 : v); }
    // The mouse cursor over the gutter (0: the default arrow).
    int Cursor() const { return FCursor; }
    void SetCursor(int v) { Set(FCursor, v); }

    void AutoSizeDigitCount(int LinesCount);
    QString FormatLineNumber(int Line) const;
    int RealGutterWidth(int CharWidth) const;
    void Assign(const TCodeGutter &Source);

private:
    TFont FFont;
    bool FUseFontStyle = true;
    TColor FColor = clBtnFace;
    bool FVisible = true;
    int FWidth = 30;
    bool FShowLineNumbers = false;
    int FDigitCount = 4;
    int FAutoSizeDigitCount = 4;
    bool FAutoSize = false;
    bool FLeadingZeros = false;
    bool FZeroStart = false;
    int FLineNumberStart = 1;
    int FLeftOffset = 16;
    int FRightOffset = 2;
    TCodeGutterBorderStyle FBorderStyle = gbsMiddle;
    TColor FBorderColor = clWindow;
    bool FGradient = false;
    TColor FGradientStartColor = clWindow;
    TColor FGradientEndColor = clBtnFace;
    int FGradientSteps = 48;
    int FCursor = 0;
};

class TCodeBookMarkOpt : public TCodeOptionObject<TCodeBookMarkOpt>
{
public:
    bool DrawBookmarksFirst() const { return FDrawBookmarksFirst; }
    void SetDrawBookmarksFirst(bool v) { Set(FDrawBookmarksFirst, v); }
    bool EnableKeys() const { return FEnableKeys; }
    void SetEnableKeys(bool v) { Set(FEnableKeys, v); }
    bool GlyphsVisible() const { return FGlyphsVisible; }
    void SetGlyphsVisible(bool v) { Set(FGlyphsVisible, v); }
    int LeftMargin() const { return FLeftMargin; }
    void SetLeftMargin(int v) { Set(FLeftMargin, v); }
    int Xoffset() const { return FXoffset; }
    void SetXoffset(int v) { Set(FXoffset, v); }
    // Pictures of one's own for marks, by image index; none: bookmarks show
    // the built-in glyphs. Shared, so the list lives as long as a user.
    using TImages = std::shared_ptr<const std::vector<QImage>>;
    const TImages &BookmarkImages() const { return FBookmarkImages; }
    void SetBookmarkImages(TImages v)
    {
        if (v != FBookmarkImages) {
            FBookmarkImages = std::move(v);
            Changed();
        }
    }

private:
    TImages FBookmarkImages;
    bool FDrawBookmarksFirst = true;
    bool FEnableKeys = true;
    bool FGlyphsVisible = true;
    int FLeftMargin = 2;
    int FXoffset = 12;
};
