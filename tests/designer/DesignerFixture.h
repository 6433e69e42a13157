/*
 * Builds workspace events and a ready designer session for tests that need no real window or
 * dialog. The bench creates the report first, then the session, and hands it a fake window and
 * fake prompts before Prepare connects it to the report. From then on the session talks to the
 * fakes, which return answers set beforehand and keep what they were given, so a test acts on the
 * session and then reads the fakes. SetUp stops after Prepare; a test that needs a started session
 * calls Start itself. TearDown cuts the report's link to the session before it destroys the
 * session.
 */
#pragma once
// The designer tests' report and session: a report with its data page, two
// printable pages of known screen size and a dialog page, designed by a
// session whose window, prompts and page-setup dialog are fakes that
// record what they were asked.
#include <gtest/gtest.h>

#include <QRect>
#include <QStringList>
#include <memory>

#include "report/designer/DesignSession.h"
#include "report/designer/DesignerComponent.h"
#include "report/engine/DQReport.h"
#include "report/engine/Pages.h"
#include "report/model/View.h"
#include "tests/support/TemplateParts.h"

// Plain workspace events as the workspace widget sends them: a key, or a
// mouse event at (X, Y) (Button -1: none on a move, the left one else).
inline TDQWorkspaceInput DesignerKey(int Key, bool Ctrl = false, bool Shift = false, bool Alt = false)
{
    TDQWorkspaceInput in;
    in.Kind = TDQWorkspaceInput::KeyDown;
    in.Key = Key;
    in.Ctrl = Ctrl;
    in.Shift = Shift;
    in.Alt = Alt;
    return in;
}

inline TDQWorkspaceInput DesignerMouse(TDQWorkspaceInput::TKind Kind, int X, int Y, int Button = -1,
                                       bool Shift = false, bool Ctrl = false, bool Alt = false)
{
    TDQWorkspaceInput in;
    in.Kind = Kind;
    in.X = X;
    in.Y = Y;
    // A button given explicitly is kept, even on a move. The default -1 becomes 0 for Move and 1
    // for other kinds.
    in.Button = Button >= 0 ? Button : Kind == TDQWorkspaceInput::Move ? 0 : 1;
    in.Shift = Shift;
    in.Ctrl = Ctrl;
    in.Alt = Alt;
    return in;
}

// An object's bounds in workspace pixels.
inline QRect DesignerBounds(const TDQView *V)
{
    return QRect(V->DesignLeft(), V->DesignTop(), V->DesignWidth(),
                 V->DesignHeight());
}

// Calls that show a state overwrite the last one, while page displays, script page displays and
// redraws are counted. A test that wants the effect of one step must therefore compare the counter
// with its value before that step.
class TDesignerTestWindow : public IDQDesignerWindow
{
public:
    // Returns at once with the prepared result; no event loop runs, so the test goes on directly.
    int ShowModal() override { return Result; }
    void CloseWindow(int ModalResult) override { Closed = ModalResult; }
    void SetTitle(const QString &T) override { Title = T; }
    void ShowTabs(const QStringList &C, int A) override
    {
        Tabs = C;
        Active = A;
    }
    void ShowCommands(const TDQCommandStates &S) override { States = S; }
    void ShowZoom(int F) override { Zoom = F; }
    void ShowPage(const TDQPageGeometry &G) override
    {
        Geometry = G;
        ++PagesShown;
    }
    void ShowDialogHost(TDQDialogPage *P) override { DialogHost = P; }
    void ShowNotice(const QString &T) override { Notice = T; }
    void ShowScriptPage() override { ++ScriptShown; }
    void RedrawPage() override { ++Redraws; }

    // The value -1 in Closed and Active means that the call has not come yet.
    int Result = 1, Closed = -1, Active = -1, Zoom = 0, PagesShown = 0, ScriptShown = 0, Redraws = 0;
    QString Title, Notice;
    QStringList Tabs;
    TDQCommandStates States{};
    TDQPageGeometry Geometry;
    TDQDialogPage *DialogHost = nullptr;
};

// Set the answers before the action that asks. Without that, questions are answered with cancel
// and both file dialogs count as cancelled, because their answers are empty.
class TDesignerTestPrompts : public IDQDesignerPrompts
{
public:
    TDQDesignerAnswer AskYesNoCancel(const QString &, const QString &Text) override
    {
        Questions << Text;
        return Answer;
    }
    bool SaveFileName(const QString &, const QString &, QString &FileName, int &) override
    {
        ++SaveDialogs;
        // Recorded before FileName is overwritten, as it carries the suggested name on the way in
        // and the chosen one on the way out.
        SaveStarts << FileName;
        if (SaveAnswer.isEmpty())
            return false;
        FileName = SaveAnswer;
        return true;
    }
    bool OpenFileName(const QString &, const QString &InitialDir, QString &FileName) override
    {
        OpenDirs << InitialDir;
        // Unlike the save dialog, this overwrites FileName even when cancelled, leaving it empty.
        FileName = OpenAnswer;
        return !OpenAnswer.isEmpty();
    }
    void ShowError(const QString &Text) override { Errors << Text; }

    TDQDesignerAnswer Answer = dqanCancel;
    QString SaveAnswer, OpenAnswer;
    QStringList Questions, Errors;
    int SaveDialogs = 0;
    // The folder each open dialog started in, the name each save dialog
    // started with.
    QStringList OpenDirs, SaveStarts;
};

// Screen size of the fixture's printable pages at 100 %.
constexpr int DesignerTestPageWidth = 794;
constexpr int DesignerTestPageHeight = 1123;

class TDesignerTestBench : public ::testing::Test
{
protected:
    void SetUp() override
    {
        DQRegisterDesigner();
        Report = std::make_unique<TDQReport>();
        Report->GetDataPage()->CreateName(false);
        Page1 = NewPage();
        Page2 = NewPage();
        Dialog = Report->Pages()->AddDialogPage();
        Dialog->CreateName(false);
        Session = std::make_unique<TDQDesignSession>();
        auto window = std::make_unique<TDesignerTestWindow>();
        // Taken before the move, because the unique_ptr is empty afterwards. The session owns the
        // window, so this pointer must not be used once the session is gone.
        Window = window.get();
        Session->SetWindow(std::move(window));
        Session->SetPrompts(&Prompts);
        // Counts the call and leaves the page setting as it came, so accepting the dialog changes
        // no value by itself.
        Session->Dialogs.PageSetup = [this](TDQReport *, TDQPrinter *, TDQPageSetting &, bool &) {
            ++PageSetups;
            return PageSetupAnswer;
        };
        Session->Prepare({.Report = Report.get()});
        Report->FDesigner = Session.get();
        Report->FDesigning = true;
    }
    void TearDown() override
    {
        // Cleared first, so the report doesn't point to a destroyed session.
        Report->FDesigner = nullptr;
        // Done here and not left to the destructor: members are destroyed in reverse order, so
        // Prompts would go before the session that holds its address.
        Session.reset();
    }

    TDQReportPage *NewPage()
    {
        TDQReportPage *page = templateparts::AddPage(*Report);
        page->CreateName(false);
        // Set directly, so tests can work with fixed pixel positions.
        page->PrinterInfo.ScreenPageWidth = DesignerTestPageWidth;
        page->PrinterInfo.ScreenPageHeight = DesignerTestPageHeight;
        return page;
    }

    std::unique_ptr<TDQReport> Report;
    TDQReportPage *Page1 = nullptr, *Page2 = nullptr;
    TDQDialogPage *Dialog = nullptr;
    std::unique_ptr<TDQDesignSession> Session;
    TDesignerTestWindow *Window = nullptr;
    TDesignerTestPrompts Prompts;
    bool PageSetupAnswer = true;
    int PageSetups = 0;
};
