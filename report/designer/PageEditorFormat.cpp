// The report page editor's formatting commands: the text and frame tool
// bars' buttons and boxes applied to the selection.
#include <array>
#include <cstdint>

#include "platform/core/ScopeGuard.h"
#include "report/designer/DesignSession.h"
#include "report/designer/DesignerComponent.h"
#include "report/designer/PageEditor.h"
#include "report/designer/UndoHistory.h"
#include "report/engine/Pages.h"
#include "report/engine/StdFunctions.h"
#include "report/model/MemoView.h"
#include "report/model/ReportStream.h"
#include "report/model/Styles.h"
#include "report/model/View.h"

// Applies one tool bar command to the selected objects of the current page, bands excepted. Input
// that cannot be applied returns false before anything is touched; otherwise an undo step is
// added, the session is held busy and each object passes through two switches, the first for memo
// text, the second for frames and fill. Most commands also store their value in the designer's
// shared format defaults. The page, inspector and selection displays are refreshed once after the
// loop, and the result is true even when no object was selected.
bool TDQReportPageEditor::Editor_DoClick(TDQFormatCommand Command, const TDQFormatState &State)
{
    using C = TDQFormatCommand;
    TDQDesignSession *d = Session();
    if (!d || !d->CurrentPage() || d->Busy())
        return false;
    // A frame width that does not read as a number changes nothing.
    int32_t frameWidth = 0;
    if (Command == C::FrameWidth) {
        bool ok = false;
        const double px = State.FrameWidthText.trimmed().toDouble(&ok);
        if (!ok)
            return false;
        // The typed width is in screen pixels, while the frame lines store thousandths of a
        // millimetre, so it is converted once here for the whole selection.
        frameWidth = DQToMMThousandths(px, dqutScreenPixels);
    }
    // The step has to come before the loop, while the objects still hold the values an undo should
    // bring back.
    Editor_AddUndoAction(TDQUndoAction::Change);
    d->SetBusy(true);
    // The guard releases the busy flag if anything below throws; otherwise every later command
    // would be refused by the check at the top.
    TScopeExit clear([d] { d->SetBusy(false); });
    TDQFormatDefaults &last = TDQDesigner::FormatDefaults();
    auto frames = [](TDQView *v) {
        return std::array<TDQFrameLine *, 4>{v->FLeftFrame.get(), v->FTopFrame.get(), v->FRightFrame.get(),
                                             v->FBottomFrame.get()};
    };
    for (TDQView *v : d->CurrentPage()->PageObjects()) {
        if (!v || !IsSelected(v) || v->FIsBand)
            continue;
        // Objects that are not memos skip the text commands but still reach the frame and fill
        // switch below.
        if (auto *memo = dynamic_cast<TDQCustomMemoView *>(v)) {
            TFont *font = memo->Font();
            switch (Command) {
            case C::FontName:
                if (State.FontChosen) {
                    memo->SetStyleName(QString());
                    font->SetName(State.FontName);
                    // Only the first UTF-16 unit of the name is tested, and the empty check must
                    // precede at(0). An empty name gets charset 0.
                    const bool surrogate = !State.FontName.isEmpty() && State.FontName.at(0).isSurrogate();
                    font->SetCharset(surrogate ? 134 : 0);
                    last.FontName = State.FontName;
                    last.FontCharset = font->Charset();
                }
                break;
            case C::FontSize:
                if (State.SizeChosen) {
                    memo->SetStyleName(QString());
                    // The sign selects the unit: -13 is set as a font height, 10 as a font size.
                    // The defaults keep the signed number.
                    if (State.FontSize < 0)
                        font->SetHeight(State.FontSize);
                    else
                        font->SetSize(State.FontSize);
                    last.FontSize = State.FontSize;
                }
                break;
            case C::Bold:
            case C::Italic:
            case C::Underline: {
                memo->SetStyleName(QString());
                int bits = DQGetFontStyle(font->Style());
                const int bit = Command == C::Bold ? 2 : Command == C::Italic ? 1 : 4;
                const bool down = Command == C::Bold     ? State.Bold
                                  : Command == C::Italic ? State.Italic
                                                         : State.Underline;
                // Only the command's own bit changes, so each memo keeps its other styles. Bold
                // and italic together are 3; switching bold off gives 3 & ~2 = 1, italic alone.
                bits = down ? bits | bit : bits & ~bit;
                font->SetStyle(DQSetFontStyle(bits));
                last.FontStyle = uint16_t(bits);
                break;
            }
            case C::AlignLeft:
            case C::AlignCenter:
            case C::AlignRight:
            case C::AlignJustify:
                // The cast relies on the four commands being consecutive and in the order of
                // TDQHAlign; AlignCenter, for example, gives 1.
                memo->SetHAlign(TDQHAlign(int(Command) - int(C::AlignLeft)));
                last.HAlign = uint8_t(int(Command) - int(C::AlignLeft));
                break;
            case C::FontColor:
                font->SetColor(State.FontColor);
                last.FontColor = State.FontColor;
                break;
            case C::AlignTop:
            case C::AlignMiddle:
            case C::AlignBottom:
                memo->SetVAlign(TDQVAlign(int(Command) - int(C::AlignTop)));
                last.VAlign = uint8_t(int(Command) - int(C::AlignTop));
                break;
            default:
                break;
            }
        }
        const auto lines = frames(v);
        switch (Command) {
        case C::TopFrame:
            v->FTopFrame->SetVisible(State.TopFrame);
            break;
        case C::LeftFrame:
            v->FLeftFrame->SetVisible(State.LeftFrame);
            break;
        case C::BottomFrame:
            v->FBottomFrame->SetVisible(State.BottomFrame);
            break;
        case C::RightFrame:
            v->FRightFrame->SetVisible(State.RightFrame);
            break;
        case C::FillColor:
            v->SetFillColor(State.FillColor);
            last.FillColor = State.FillColor;
            break;
        case C::FrameWidth:
            for (TDQFrameLine *l : lines)
                l->FmmWidth = frameWidth;
            last.FrameWidth = frameWidth;
            break;
        case C::FrameColor:
            for (TDQFrameLine *l : lines)
                l->SetColor(State.FrameColor);
            last.FrameColor = State.FrameColor;
            break;
        case C::AllFrames:
        case C::NoFrames:
            for (TDQFrameLine *l : lines)
                l->SetVisible(Command == C::AllFrames);
            last.LeftFrameVisible = last.TopFrameVisible = last.RightFrameVisible = last.BottomFrameVisible =
                Command == C::AllFrames;
            break;
        case C::FrameSolid:
        case C::FrameDash:
        case C::FrameDot:
        case C::FrameDashDot:
        case C::FrameDashDotDot:
            // The pen style is the command's distance from FrameSolid, so FrameDot gives 2; both
            // enums must keep the same order.
            for (TDQFrameLine *l : lines)
                l->SetStyle(TPenStyle(int(Command) - int(C::FrameSolid)));
            break;
        case C::DoubleFrame: {
            // This command ignores State and toggles each object by itself. The left line decides
            // for all four, so lines that differed end up alike.
            const bool dbl = !v->FLeftFrame->DoubleFrame();
            for (TDQFrameLine *l : lines)
                l->SetDoubleFrame(dbl);
            break;
        }
        default:
            break;
        }
    }
    d->SetModified(true);
    // Released before the refresh so that those calls do not find the session busy; the guard's
    // second release on return changes nothing.
    d->SetBusy(false);
    Editor_RedrawPage();
    Editor_FillInspFields();
    Editor_SelectionChanged(true);
    return true;
}
