// A template's script in the preview after its build: clicks on a text
// reach the object's own click and link handlers with the mouse button and
// the shift state, and what the main block made is still there for the
// handler run while each page is drawn.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>

#include "report/engine/Bands.h"
#include "report/model/LineShape.h"
#include "report/engine/ReportUnit.h"
#include "report/interp/InterpreterUnit.h"
#include "report/interp/InterpreterVars.h"
#include "report/ui/Preview.h"
#include "report/ui/ReportUi.h"
#include "tests/report_ui/DialogFixture.h"
#include "tests/support/TemplateParts.h"

namespace {

class PreviewScriptEvents : public DialogTest
{
protected:
    void SetUp() override
    {
        DialogTest::SetUp();
        AddReportUi();
        DQInitReportUnit();
    }
    // The value of a variable of the report's script.
    static QString ScriptVar(TDQReport &r, const char *Name)
    {
        TInterpreterVar *v = r.ScriptEngine()->Adapter()->SrcVarList().FindVar(QString(), QLatin1String(Name));
        return v ? v->Value.AsString() : QStringLiteral("<none>");
    }
    // Presses and releases the left button at At on the preview's page.
    static void Click(TDQVirtualPreview &p, QPointF At, Qt::KeyboardModifiers Modifiers)
    {
        QMouseEvent move(QEvent::MouseMove, At, At, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(p.DrawPanel(), &move);
        QMouseEvent press(QEvent::MouseButtonPress, At, At, Qt::LeftButton, Qt::LeftButton, Modifiers);
        QApplication::sendEvent(p.DrawPanel(), &press);
        QMouseEvent release(QEvent::MouseButtonRelease, At, At, Qt::LeftButton, Qt::NoButton, Modifiers);
        QApplication::sendEvent(p.DrawPanel(), &release);
    }
};

} // namespace

// Two texts in one row: "Row" gets its click handler from the script's
// main block, "Link" (a web address) its link handler from the template.
// A click with Shift on Row runs its handler with the left button and the
// shift state, and the text it changed shows; a click on Link runs the
// link handler instead of opening the address; a click with Ctrl on Row
// says so.
TEST_F(PreviewScriptEvents, ClicksRunTheObjectsScriptHandlers)
{
    TDQReport r;
    r.FShowErrorMsg = false;
    TDQReportPage *page = templateparts::AddPage(r);
    auto *band = templateparts::AddBand<TDQBandMasterData>(page, QStringLiteral("M"), 0);
    band->SetDataSetName(QStringLiteral("1"));
    templateparts::AddMemo(page, band, QStringLiteral("Row"), QStringLiteral("Row [_DQ_Line]"), 1);
    TDQMemoView *link = templateparts::AddMemo(page, band, QStringLiteral("Link"), QStringLiteral("Link"), 40);
    // A link is an expression: the address as a text.
    link->SetUrl(QStringLiteral("'http://example.com/x'"));
    link->GetEventPropVars()->SetVariable(QStringLiteral("OnPreviewClickUrl"), Variant(QStringLiteral("PU")));
    r.Script()->SetText(
        "var Log: String;\n"
        "procedure PC(View: TDQReportView; Button: Integer; Shift: TShiftState; var Modified: Boolean);\n"
        "begin\n"
        "  Log := Log + View.Name + ' ' + IntToStr(Button);\n"
        "  if Shift = [ssShift, ssLeft] then Log := Log + ' shift left'\n"
        "  else if Shift = [ssCtrl, ssLeft] then Log := Log + ' ctrl left'\n"
        "  else Log := Log + ' other';\n"
        "  Log := Log + ';';\n"
        "  TDQMemoView(View).Memo.Text := 'Clicked';\n"
        "  Modified := True;\n"
        "end;\n"
        "procedure PU(View: TDQReportView);\n"
        "begin\n"
        "  Log := Log + 'link ' + View.Name + ';';\n"
        "end;\n"
        "begin\n"
        "  Log := '';\n"
        "  Row.OnPreviewClick := PC;\n"
        "end.");
    ASSERT_TRUE(r.PrepareReport()) << r.ErrorMsg.toStdString();

    TDQVirtualPreview p;
    QStringList opened;
    p.OnOpenUrl = [&opened](const QString &Url) { opened << Url; };
    p.resize(500, 500);
    p.show();
    p.Connect(&r);
    QApplication::processEvents();
    p.SetZoom(100);
    p.DrawPanel()->repaint();
    // The page (378 pixels) is 10 pixels down, centred across; the band
    // starts at the 10 mm (38 pixel) margins; Row is 1 mm in, Link 40 mm.
    const double left = (p.DrawPanel()->width() - 378) / 2 + 38, top = 10 + 38;
    Click(p, QPointF(left + 4 + 20, top + 8), Qt::ShiftModifier);
    EXPECT_EQ(ScriptVar(r, "Log").toStdString(), "Row 0 shift left;");
    p.DrawPanel()->repaint();
    EXPECT_EQ(templateparts::Texts(r).toStdString(), "Clicked,Link");

    // Reading the texts let the page's objects go: they come back drawn.
    p.DrawPanel()->repaint();
    Click(p, QPointF(left + 151 + 20, top + 8), Qt::NoModifier);
    EXPECT_EQ(ScriptVar(r, "Log").toStdString(), "Row 0 shift left;link Link;");
    EXPECT_TRUE(opened.isEmpty()) << opened.join(u' ').toStdString();

    Click(p, QPointF(left + 4 + 20, top + 8), Qt::ControlModifier);
    EXPECT_EQ(ScriptVar(r, "Log").toStdString(), "Row 0 shift left;link Link;Row 0 ctrl left;");
    EXPECT_TRUE(Ui.BoxTexts.isEmpty()) << Ui.BoxTexts.join(u'\n').toStdString();
}

// A shape takes its click handler from the script as a text does; a click
// on it runs the handler with the shape.
TEST_F(PreviewScriptEvents, AShapesClickRunsItsScriptHandler)
{
    TDQReport r;
    r.FShowErrorMsg = false;
    TDQReportPage *page = templateparts::AddPage(r);
    auto *band = templateparts::AddBand<TDQBandReportTitle>(page, QStringLiteral("T"), 0);
    auto *box = templateparts::Add<TDQShapeView>(page, QStringLiteral("Box"), 1, 0, 30, 5);
    box->FmmTop = band->FmmTop;
    r.Script()->SetText(
        "var Log: String;\n"
        "procedure PC(View: TDQReportView; Button: Integer; Shift: TShiftState; var Modified: Boolean);\n"
        "begin\n"
        "  Log := Log + View.Name + ' clicked;';\n"
        "end;\n"
        "begin\n"
        "  Log := '';\n"
        "  Box.OnPreviewClick := PC;\n"
        "end.");
    ASSERT_TRUE(r.PrepareReport()) << r.ErrorMsg.toStdString();

    TDQVirtualPreview p;
    p.resize(500, 500);
    p.show();
    p.Connect(&r);
    QApplication::processEvents();
    p.SetZoom(100);
    p.DrawPanel()->repaint();
    const double left = (p.DrawPanel()->width() - 378) / 2 + 38, top = 10 + 38;
    Click(p, QPointF(left + 4 + 20, top + 8), Qt::NoModifier);
    EXPECT_EQ(ScriptVar(r, "Log").toStdString(), "Box clicked;");
}

// The report's OnObjectClick gets the shift state as a set, as the
// objects' own click handlers do.
TEST_F(PreviewScriptEvents, TheReportsObjectClickGetsTheShiftStateAsASet)
{
    TDQReport r;
    r.FShowErrorMsg = false;
    TDQReportPage *page = templateparts::AddPage(r);
    auto *band = templateparts::AddBand<TDQBandMasterData>(page, QStringLiteral("M"), 0);
    band->SetDataSetName(QStringLiteral("1"));
    templateparts::AddMemo(page, band, QStringLiteral("Row"), QStringLiteral("Row"), 1);
    r.Script()->SetText(
        "var Log: String;\n"
        "procedure OC(View: TObject; Button: Integer; Shift: TShiftState; var Modified: Boolean);\n"
        "begin\n"
        "  if VarType(Shift) = VarType(Button) then Log := Log + 'a number: ';\n"
        "  if Shift = [ssShift, ssLeft] then Log := Log + 'shift left;'\n"
        "  else if Shift = [ssLeft] then Log := Log + 'left;'\n"
        "  else Log := Log + 'other;';\n"
        "end;\n"
        "begin\n"
        "  Log := '';\n"
        "  CurReport.OnObjectClick := OC;\n"
        "end.");
    ASSERT_TRUE(r.PrepareReport()) << r.ErrorMsg.toStdString();
    TDQVirtualPreview p;
    p.resize(500, 500);
    p.show();
    p.Connect(&r);
    QApplication::processEvents();
    p.SetZoom(100);
    p.DrawPanel()->repaint();
    const double left = (p.DrawPanel()->width() - 378) / 2 + 38, top = 10 + 38;
    Click(p, QPointF(left + 4 + 20, top + 8), Qt::ShiftModifier);
    p.DrawPanel()->repaint();
    Click(p, QPointF(left + 4 + 20, top + 8), Qt::NoModifier);
    EXPECT_EQ(ScriptVar(r, "Log").toStdString(), "shift left;left;");
    EXPECT_TRUE(Ui.BoxTexts.isEmpty()) << Ui.BoxTexts.join(u'\n').toStdString();
}

// The main block makes a string list; the handler run as each page is
// drawn in the preview reads it (a list freed with the build would be nil
// there, and the handler fail) and draws its items.
TEST_F(PreviewScriptEvents, WhatTheMainBlockMadeServesThePagesDrawn)
{
    TDQReport r;
    r.FShowErrorMsg = false;
    TDQReportPage *page = templateparts::AddPage(r);
    templateparts::Band<TDQBandMasterData>(page, QStringLiteral("M"), 0, QStringLiteral("[_DQ_Line]"))
        ->SetDataSetName(QStringLiteral("20"));
    r.Script()->SetText("var Items: TStringList; Seen: String;\n"
                        "procedure Printing(Canvas: TCanvas; PrintRect: Variant; kx, ky: Double);\n"
                        "var i: Integer;\n"
                        "begin\n"
                        "  for i := 0 to Items.Count - 1 do\n"
                        "    Canvas.TextOut(PrintRect[0], PrintRect[3] - 20 * (i + 1), Items[i]);\n"
                        "  Seen := Seen + Items.CommaText + ';';\n"
                        "end;\n"
                        "begin\n"
                        "  Seen := '';\n"
                        "  Items := TStringList.Create;\n"
                        "  Items.Add('Alpha');\n"
                        "  Items.Add('Beta');\n"
                        "  CurReport.OnBeginPrintPage := Printing;\n"
                        "end.");
    ASSERT_TRUE(r.PrepareReport()) << r.ErrorMsg.toStdString();
    ASSERT_EQ(r.EndPages()->Count(), 3);

    TDQVirtualPreview p;
    p.resize(500, 500);
    p.show();
    p.Connect(&r);
    QApplication::processEvents();
    p.SetZoom(100);
    for (int n = 1; n <= 3; ++n) {
        p.SetPage(n);
        p.DrawPanel()->repaint();
    }
    // Every page drawn read the two items.
    QStringList seen = ScriptVar(r, "Seen").split(u';');
    ASSERT_EQ(seen.takeLast(), QString());
    EXPECT_GE(seen.size(), 3);
    EXPECT_EQ(seen.count(QStringLiteral("Alpha,Beta")), seen.size()) << seen.join(u'|').toStdString();
    EXPECT_FALSE(p.PageScriptHalted());
    EXPECT_TRUE(Ui.BoxTexts.isEmpty()) << Ui.BoxTexts.join(u'\n').toStdString();
}
