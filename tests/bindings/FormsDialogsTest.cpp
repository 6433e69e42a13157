// The Forms and Dialogs units with a fake window layer: the form event
// bridges (what a handler writes back, what a failing handler leaves),
// modal forms, message and input boxes, range-checked enumeration writes,
// and the error a run without a window layer gives.
#include <gtest/gtest.h>
#include <optional>

#include "BindingsTestSupport.h"
#include "report/bindings/FormsClasses.h"
#include "report/interp/InterpreterErrors.h"
#include "tests/support/FakeWindowHost.h"

namespace {

using namespace DQForms;

// Keeps caption, bounds and visibility in plain fields, so a form reads back through its peer
// exactly what it wrote there. Colour and modal result are dropped, so a test cannot observe those
// two through the peer.
struct FormsFakePeer : IDQFormPeer
{
    QString Title;
    QRect Rect;
    bool Shown = false;
    int Modals = 0;
    void SetCaption(const QString &C) override { Title = C; }
    QString Caption() const override { return Title; }
    void SetBounds(const QRect &B) override { Rect = B; }
    QRect Bounds() const override { return Rect; }
    void SetColor(TColor) override {}
    void SetVisible(bool V) override { Shown = V; }
    bool Visible() const override { return Shown; }
    // Nobody presses anything: the modal loop ends at once.
    void ExecModal() override { ++Modals; }
    // Because the result is discarded here, the value ShowModal returns in these tests has to come
    // from the form itself.
    void SetModalResult(int32_t) override {}
    QImage Grab() const override
    {
        // The picture takes its size from the stored bounds, so a form set to 64 by 32 reaches
        // PrintImage as a 64x32 image.
        QImage image(Rect.size(), QImage::Format_RGB32);
        image.fill(Qt::white);
        return image;
    }
};

// Answers every box as told and records what it was asked.
struct FormsFakeUi : IDQFormsUi
{
    // Returned by MessageDlg whatever buttons were offered, so a test must pick an answer that
    // fits its box.
    int32_t Answer = mrYes;
    // Shared by InputQuery, ExecuteDialog and PrintImage as their result. It starts True, so
    // dialogs run without setting it count as accepted.
    bool Confirm = true;
    QString Typed;
    // Message boxes, input boxes, executed dialogs and prints each append one entry, in call
    // order. Creating a peer or releasing a form adds none.
    QStringList Asked;
    int Released = 0;

    // Each call makes a new peer and hands its ownership to the caller. The form pointer is
    // ignored, so a peer holds no reference back to its form.
    std::unique_ptr<IDQFormPeer> CreatePeer(TCustomForm *) override { return std::make_unique<FormsFakePeer>(); }
    int32_t MessageDlg(const QString &Text, const QString &Caption, TMsgDlgType Type, TMsgDlgButtons Buttons,
                       int32_t X, int32_t Y) override
    {
        // The caption and its colon appear only when the caption is not empty: 'm' without one
        // gives "m type 1 ...", while 'q' under '警告' gives "警告:q type 0 ...". Buttons are written
        // as the set's ordinal, a bit mask, so two buttons with bits 4 and 8 show as 12.
        Asked << QStringLiteral("%1%2 type %3 buttons %4 at %5,%6")
                     .arg(Caption.isEmpty() ? QString() : Caption + u':', Text)
                     .arg(int(Type))
                     .arg(Buttons.ToOrd())
                     .arg(X)
                     .arg(Y);
        return Answer;
    }
    bool InputQuery(const QString &Caption, const QString &Prompt, QString &Text) override
    {
        // The entry is made before Text is overwritten, so it shows the default the script offered
        // and not the typed answer.
        Asked << Caption + u'/' + Prompt + u'/' + Text;
        // Text is an in-out parameter. On a refusal it must stay untouched, which is what lets the
        // script still see 'abc' after a cancelled query.
        if (Confirm)
            Text = Typed;
        return Confirm;
    }
    bool ExecuteDialog(TCommonDialog *Dialog) override
    {
        Asked << Dialog->ClassName();
        // Open dialogs also get a file list, with the second name added only under
        // ofAllowMultiSelect. FileName is then taken from entry 0, so it agrees with the list: two
        // files and "a.dqf". Other dialogs are just recorded and answered.
        if (auto *open = dynamic_cast<TOpenDialog *>(Dialog)) {
            open->Files()->Clear();
            open->Files()->Add(QStringLiteral("a.dqf"));
            if (open->Options.Contains(ofAllowMultiSelect))
                open->Files()->Add(QStringLiteral("b.dqf"));
            open->FileName = open->Files()->Strings(0);
        }
        return Confirm;
    }
    bool PrintImage(const QImage &Image, const QString &Title) override
    {
        Asked << QStringLiteral("print %1x%2 %3").arg(Image.width()).arg(Image.height()).arg(Title);
        return Confirm;
    }
    void ReleaseLater(TCustomForm *Form) override
    {
        // The form is deleted at once instead of later, so the script's next statement already
        // sees the screen's form count drop. The call takes over the form, and the caller must not
        // touch it afterwards.
        ++Released;
        delete Form;
    }
    QSize ScreenSize() const override { return {1280, 800}; }
};

// Gives each test its own FormsFakeUi behind a fake window host, and takes both the host and the
// application's handlers away again afterwards.
class FormsDialogsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        EnsureBoundUnits();
        // The host receives a plain pointer to Ui and does not own it. Ui is a member of the
        // fixture, so it is still there when TearDown resets the host.
        FHost.emplace(DQWindowHostWith([this](TDQWindowHost &H) { H.FormsUi = &Ui; }));
    }
    void TearDown() override
    {
        FHost.reset();
        // The application object is shared by all tests, and its handlers refer to script
        // procedures. Left set, a handler from one test could be called in another after its
        // program has gone.
        TApplication::Instance()->FOnException = nullptr;
        TApplication::Instance()->FOnIdle = nullptr;
        TApplication::Instance()->FOnShowHint = TMethod{};
    }
    FormsFakeUi Ui;

private:
    // Optional so that the host can be built in SetUp, after the units are ready, and destroyed in
    // TearDown, not with the fixture.
    std::optional<TFakeWindowHost> FHost;
};

// A program whose form f (made by the script, counted from n) gets the
// handlers declared before Body runs.
QString FormsProgram(const char *Handlers, const char *Body)
{
    // n is read before the form exists, so Screen.CustomFormCount - n is 1 while f lives and 0
    // once it is freed, whatever forms were there before. Both texts go in through one arg call,
    // so a percent sequence in the handlers is not taken for the second placeholder.
    return QStringLiteral("program FormsCase; var f: TForm; n: Integer; s: String; ok: Boolean; %1 "
                          "begin n := Screen.CustomFormCount; f := TForm.Create(nil); %2 end.")
        .arg(QString::fromUtf8(Handlers), QString::fromUtf8(Body));
}

// Each row runs one handler signature and body, then looks at the form's visibility or at the form
// count to see which close action was really carried out.
TEST_F(FormsDialogsTest, CloseEventsWriteBackOnlyWhatTheHandlerGaveItsVarParameter)
{
    const struct
    {
        const char *Handlers;
        const char *Body;
        const char *Echoed;
        // -100 is the code of a run that ended without an error. Only the refused action changes
        // it, to 0 with a message containing the offending 9.
        int Code = -100;
        const char *Message = nullptr;
    } cases[] = {
        // caFree from a var Action frees the form.
        {"procedure C(Sender: TObject; var Action: Integer); begin Echo(Action); Action := caFree; end;",
         "f.OnClose := C; f.Show; f.Close; Echo(Screen.CustomFormCount - n);", "1|0"},
        // Without var the form keeps the action it set: hidden, not freed.
        {"procedure C(Sender: TObject; Action: Integer); begin Action := caFree; end;",
         "f.OnClose := C; f.Show; f.Close; Echo(f.Visible); Echo(Screen.CustomFormCount - n);", "False|1"},
        {"procedure C(Sender: TObject; var Action: Integer); begin Action := caNone; end;",
         "f.OnClose := C; f.Show; f.Close; Echo(f.Visible);", "True"},
        // A close query that says no keeps the form open; OnClose never runs.
        {"procedure Q(Sender: TObject; var CanClose: Boolean); begin CanClose := False; end; "
         "procedure C(Sender: TObject; var Action: Integer); begin Echo('closing'); end;",
         "f.OnCloseQuery := Q; f.OnClose := C; f.Show; f.Close; Echo(f.Visible); Echo(f.CloseQuery);",
         "True|False"},
        // A handler that raises writes nothing back and its error reaches Close's caller.
        {"procedure C(Sender: TObject; var Action: Integer); begin Action := caFree; raise Exception.Create('no'); end;",
         "f.OnClose := C; f.Show; try f.Close; except Echo('raised'); end; Echo(f.Visible); "
         "Echo(Screen.CustomFormCount - n);",
         "raised|True|1"},
        {"procedure Q(Sender: TObject; var CanClose: Boolean); begin CanClose := False; raise Exception.Create('no'); end;",
         "f.OnCloseQuery := Q; f.Show; try f.Close; except Echo('raised'); end; Echo(f.Visible);", "raised|True"},
        // An action outside the close actions is refused, not stored.
        {"procedure C(Sender: TObject; var Action: Integer); begin Action := 9; end;",
         "f.OnClose := C; f.Show; f.Close;", nullptr, 0, "9"},
    };
    for (const auto &c : cases) {
        const QString source = FormsProgram(c.Handlers, c.Body);
        SCOPED_TRACE(source.toStdString());
        const TBoundRun r = RunBound(source);
        // The run has already happened, so the source field stays empty and only the expected
        // output, code and message matter here.
        CheckBoundRun(r, TBoundCase{"", c.Echoed, c.Code, c.Message});
    }
    // Ui lives for the whole test, so this totals all rows. Only the first one, where caFree comes
    // back through a var parameter, may release a form; a count of 2 would mean that a by-value or
    // failing handler had freed one too.
    EXPECT_EQ(Ui.Released, 1);
}

TEST_F(FormsDialogsTest, ModalFormsScreenAndApplication)
{
    // Sources may be whole programs, blocks or bare expressions. Derived values: 51 is 12 + 9 +
    // 30, the three copied scroll-bar sizes; 230 is Left 30 plus Width 200; 1280 is the fake's
    // screen width. Handle $1FFFFFFFF reads back as -1 because its low 32 bits are all ones and
    // are taken as signed. Forms accepts square brackets, while CustomForms is called with
    // parentheses and its bracketed row expects error 182.
    RunBoundCases({
        // The scroll-bar setting's published looks: kept, defaulted, copied.
        {"program S; var f: TForm; begin f := TForm.Create(nil); Echo(f.HorzScrollBar.Color = clBtnHighlight); "
         "Echo(f.HorzScrollBar.ParentColor); f.HorzScrollBar.ButtonSize := 12; f.HorzScrollBar.Size := 9; "
         "f.HorzScrollBar.ThumbSize := 30; f.HorzScrollBar.Style := 2; f.HorzScrollBar.Smooth := True; "
         "f.HorzScrollBar.Color := clRed; Echo(f.HorzScrollBar.ParentColor); f.VertScrollBar.Assign(f.HorzScrollBar); "
         "Echo(f.VertScrollBar.ButtonSize + f.VertScrollBar.Size + f.VertScrollBar.ThumbSize); "
         "Echo(f.VertScrollBar.Style); Echo(f.VertScrollBar.Smooth); Echo(f.VertScrollBar.Color = clRed); f.Free; end.",
         "True|True|False|51|2|True|True"},
        // A form prints its picture through the window layer.
        {"program P; var f: TForm; begin f := TForm.Create(nil); f.Caption := '单'; f.Width := 64; f.Height := 32; "
         "f.Print; f.Free; end.",
         ""},
        // The form's modal result ends ShowModal; a form closed without one answers Cancel.
        {"program M; var f: TForm; procedure S(Sender: TObject); begin TForm(Sender).ModalResult := mrOk; end; "
         "begin f := TForm.Create(nil); f.OnShow := S; Echo(f.ShowModal); Echo(f.Visible); "
         "f.OnShow := nil; Echo(f.ShowModal); end.",
         "1|False|2"},
        // Published geometry and caption on the form; the screen lists it.
        {"program G; var f: TForm; begin f := TForm.Create(nil); f.Caption := '订单'; f.Left := 30; "
         "f.Width := 200; Echo(f.Caption); Echo(f.Left + f.Width); "
         "Echo(Screen.Forms[Screen.FormCount - 1] = f); Echo(Screen.CustomForms(Screen.CustomFormCount - 1) = f); "
         "Echo(Screen.Width); f.Free; end.",
         "订单|230|True|True|1280"},
        // Scripts name the units in their uses clause; mrAll is 12, not 8.
        {"program U; uses Forms, Dialogs; begin Echo(mrAll); Echo(caFree); end.", "12|2"},
        // The form's image is the script's to free.
        {"program I; var f: TForm; b: TBitmap; begin f := TForm.Create(nil); f.Width := 30; f.Height := 20; "
         "b := f.GetFormImage; Echo(b.Width); b.Free; f.Free; end.",
         "30"},
        {"Screen.CustomForms[0]", nullptr, 182},
        {"Screen.CustomForms(-1)", nullptr, 0, "List index out of bounds (-1)"},
        {"begin Screen.Cursor := -21; Echo(Screen.Cursor); Screen.Cursor := 0; end;", "-21"},
        {"begin Screen.Cursors(5) := 77; Echo(Screen.Cursors(5)); end;", "77"},
        {"program C; var f: TForm; begin Application.CreateForm(TForm, f); Echo(f.Owner = Application); "
         "Echo(Application.MainForm <> nil); end.",
         "True|True"},
        {"program X; procedure H(Sender: TObject; E: Exception); begin Echo(E.Message); end; "
         "begin Application.OnException := H; try raise Exception.Create('boom'); "
         "except Application.HandleException(nil); end; end.",
         "boom"},
        {"begin Application.Handle := $1FFFFFFFF; Echo(Application.Handle); end;", "-1"},
        {"begin Echo(IsAccel(ord('S'), '&Save')); Echo(IsAccel(ord('S'), 'A&&Save')); end;", "True|False"},
        {"ValidParentForm(TScrollBox.Create(nil))", nullptr, 0, "has no parent window"},
        {"begin EnableTaskWindows(DisableTaskWindows(0)); Echo(ForegroundTask); end;", "False"},
    });
    // Shift states as set values: shift alone, control with the left button.
    const struct
    {
        const char *Source;
        // The expected set as a bit mask, one bit per element. The input 8 + 1 gives 4 | 8, which
        // is 12, so input bits and result bits do not share positions. In the key data, bit 29
        // alone gives 2.
        int32_t Mask;
    } shifts[] = {{"KeysToShiftState(0)", 0},
                  {"KeysToShiftState(4)", 1},
                  {"KeysToShiftState(8 + 1)", 4 | 8},
                  {"KeyDataToShiftState($20000000)", 2}};
    for (const auto &c : shifts) {
        const TBoundRun r = RunBound(QString::fromLatin1(c.Source));
        // The type is checked apart from the mask, because a plain integer 12 would carry the
        // right number without being a set.
        EXPECT_EQ(r.Value.Type(), varSet()) << c.Source;
        EXPECT_EQ(V2S(r.Value), c.Mask) << c.Source;
    }
    // The print row echoes nothing, so its proof is here: the size comes from the peer's Grab and
    // the title from the form's caption.
    EXPECT_TRUE(Ui.Asked.contains(QStringLiteral("print 64x32 单"))) << Ui.Asked.join(u'|').toStdString();
}

TEST_F(FormsDialogsTest, EnumerationWritesAreRangeChecked)
{
    // The failing rows write values such as 3 or -1 straight into enumeration properties, or pass
    // 5 as a message kind, and expect code -1 with no output. The last row guards against refusing
    // too much: wsMaximized and fdBoth, both 2, must be stored and read back.
    RunBoundCases({
        {"begin TForm.Create(nil).WindowState := 3; end", nullptr, -1},
        {"begin TScrollBox.Create(nil).BorderStyle := 3; end", nullptr, -1},
        {"begin TFontDialog.Create(nil).Device := 3; end", nullptr, -1},
        {"begin TPrintDialog.Create(nil).PrintRange := -1; end", nullptr, -1},
        {"begin TOpenDialog.Create(nil).FileEditStyle := 2; end", nullptr, -1},
        {"MessageDlg('x', 5, [mbOK], 0)", nullptr, -1},
        {"program W; var f: TForm; d: TFontDialog; begin f := TForm.Create(nil); f.WindowState := wsMaximized; "
         "Echo(f.WindowState); d := TFontDialog.Create(nil); d.Device := fdBoth; Echo(d.Device); end.",
         "2|2"},
    });
}

// Each row runs one box function and checks both directions: what the script got back, and how the
// request looked when it reached the window layer.
TEST_F(FormsDialogsTest, MessageAndInputBoxesAnswerThroughTheWindowLayer)
{
    const struct
    {
        const char *Source;
        // Used by message boxes only. Input rows put 0 here because InputQuery answers with
        // Confirm.
        int32_t Answer;
        bool Confirm;
        const char *Echoed;
        // The set [mbYes, mbNo] and the integer 3 must produce the same record. 1792 is 256 + 512
        // + 1024, one bit for each of three buttons. Functions without a position pass -1,-1, and
        // the Pos variants pass their own coordinates.
        const char *Asked;
    } cases[] = {
        {"Echo(MessageDlg('确认?', mtConfirmation, [mbYes, mbNo], 0))", mrYes, true, "6",
         "确认? type 3 buttons 3 at -1,-1"},
        {"Echo(MessageDlg('确认?', mtConfirmation, 3, 0))", mrNo, true, "7", "确认? type 3 buttons 3 at -1,-1"},
        {"Echo(MessageDlgPos('m', mtError, [mbOK], 0, 10, 20))", mrOk, true, "1", "m type 1 buttons 4 at 10,20"},
        {"ShowMessageFmt('%d 件', [3])", mrOk, true, "", "3 件 type 4 buttons 4 at -1,-1"},
        {"ShowMessagePos('p', 5, 6)", mrOk, true, "", "p type 4 buttons 4 at 5,6"},
        {"Echo(MessageDlg('m', mtWarning, [mbYesToAll, mbNoToAll, mbHelp], 0))", mrYesToAll, true, "14",
         "m type 0 buttons 1792 at -1,-1"},
        // Application.MessageBox keeps its caption: MB_YESNO + MB_ICONQUESTION.
        {"Echo(Application.MessageBox('t', '标题', 36))", mrNo, true, "7", "标题:t type 3 buttons 3 at -1,-1"},
        // The form shows the box with its caption, its kind's until the
        // script gives another.
        {"Echo(CreateMessageDialog('q', mtWarning, [mbOK, mbCancel]).ShowModal)", mrCancel, true, "2",
         "警告:q type 0 buttons 12 at -1,-1"},
        {"begin s := 'abc'; Echo(InputQuery('标题', '数量', s)); Echo(s); end", 0, true, "True|xyz",
         "标题/数量/abc"},
        {"begin s := 'abc'; Echo(InputQuery('标题', '数量', s)); Echo(s); end", 0, false, "False|abc",
         "标题/数量/abc"},
        // A variable never assigned takes the entered text as a string.
        {"begin Echo(InputQuery('c', 'p', t)); Echo(t + '!'); end", 0, true, "True|xyz!", "c/p/"},
        {"Echo(InputBox('c', 'p', 'def'))", 0, false, "def", "c/p/def"},
        {"Echo(InputBox('c', 'p', 'def'))", 0, true, "xyz", "c/p/def"},
    };
    for (const auto &c : cases) {
        const QString source =
            QStringLiteral("program B; var s, t: String; begin %1; end.").arg(QString::fromUtf8(c.Source));
        SCOPED_TRACE(source.toStdString());
        Ui.Answer = c.Answer;
        Ui.Confirm = c.Confirm;
        Ui.Typed = QStringLiteral("xyz");
        // Without this the record of the previous row would remain, and the comparison with a
        // one-entry list below would fail.
        Ui.Asked.clear();
        const TBoundRun r = RunBound(source);
        EXPECT_EQ(r.Code, -100) << r.Message.toStdString();
        EXPECT_EQ(BoundEchoLines().join(u'|'), QString::fromUtf8(c.Echoed));
        // Comparing the whole list also proves that the box was shown exactly once.
        EXPECT_EQ(Ui.Asked, QStringList{QString::fromUtf8(c.Asked)});
    }
}

TEST_F(FormsDialogsTest, CommonDialogsKeepTheirPropertiesAndExecuteThroughTheWindowLayer)
{
    // The open dialog's "True|2|a.dqf" comes from the fake's ExecuteDialog. 57 is Left 5 times 10
    // plus Top 7, showing that Position is built from both, and writing Point(1, 2) moves Left to
    // 1. Wrong values fail by kind: an integer for a point expects code 109, an object of the
    // wrong class a typecast message.
    RunBoundCases({
        {"program O; var d: TOpenDialog; begin d := TOpenDialog.Create(nil); d.Options := [ofAllowMultiSelect]; "
         "Echo(d.Execute); Echo(d.Files.Count); Echo(d.FileName); end.",
         "True|2|a.dqf"},
        {"program F; var d: TFindDialog; p: TPoint; begin d := TReplaceDialog.Create(nil); d.Left := 5; d.Top := 7; "
         "p := d.Position; Echo(p.X * 10 + p.Y); d.Position := Point(1, 2); Echo(d.Left); "
         "d.FindText := 'a'; Echo(d.FindText); end.",
         "57|1|a"},
        {"begin TFindDialog.Create(nil).Position := 3; end", nullptr, 109},
        {"begin TFontDialog.Create(nil).Font := TPen.Create; end", nullptr, 0, "Invalid class typecast"},
        {"begin TColorDialog.Create(TPen.Create); end", nullptr, 0, "Invalid class typecast"},
        {"program C; var d: TColorDialog; begin d := TColorDialog.Create(nil); d.Color := clRed; Echo(d.Color); "
         "Echo(d.Execute); end.",
         "255|True"},
    });
}

TEST_F(FormsDialogsTest, WithoutAWindowLayerEveryBoxAndFormFailsAtOnce)
{
    // Takes the place of the fixture's host, whose FormsUi is set. As a local it is destroyed when
    // the test body ends, before TearDown resets the outer one.
    TFakeWindowHost none(DQWindowHostWith([](TDQWindowHost &H) { H.FormsUi = nullptr; }));
    const char *sources[] = {
        "ShowMessage('x')",
        "MessageDlg('x', mtError, [mbOK], 0)",
        "InputBox('c', 'p', 'd')",
        "TOpenDialog.Create(nil).Execute",
        "TForm.Create(nil).ShowModal",
        "TForm.Create(nil).Show",
        "Application.MessageBox('t', 'c', 0)",
    };
    for (const char *source : sources) {
        SCOPED_TRACE(source);
        const TBoundRun r = RunBound(QString::fromLatin1(source));
        // 0 is a failure here, not success, which is -100. The message is what tells this error
        // from others with the same code.
        EXPECT_EQ(r.Code, 0);
        EXPECT_TRUE(r.Message.contains(QStringLiteral("no window layer"))) << r.Message.toStdString();
    }
    // A form without a window still keeps what a script sets.
    EXPECT_EQ(BoundText(RunBound(QStringLiteral("var f: TForm; begin f := TForm.Create(nil); "
                                                "f.Caption := 'c'; f.Top := 4; Result := f.Caption + IntToStr(f.Top); "
                                                "f.Free; end;"))
                            .Value),
              QStringLiteral("c4"));
}

TEST_F(FormsDialogsTest, HintShowHandlersBindButFailWhenFired)
{
    // Declared outside the run and passed in, so the script procedure bound to the event still
    // exists when it is fired after RunBound has returned.
    TInterpreterProgram program;
    const TBoundRun r = RunBound(QStringLiteral("program Hint; procedure H(var HintStr: String; var CanShow: Boolean; "
                                                "var HintInfo: Integer); begin Echo('hint'); end; "
                                                "begin Application.OnShowHint := H; end."),
                                 &program);
    // Assigning the handler must succeed; the error belongs to the firing. Stopping here keeps a
    // failed binding from being mistaken for it.
    ASSERT_EQ(r.Code, -100) << r.Message.toStdString();
    try {
        TApplication::Instance()->FireShowHint();
        // Reached only if firing returned normally, which would otherwise let the test pass
        // without any check.
        ADD_FAILURE() << "no error";
    } catch (const EInterpreterError &e) {
        EXPECT_EQ(e.FErrCode, 2);
        EXPECT_TRUE(e.Message().contains(QStringLiteral("TShowHintEvent"))) << e.Message().toStdString();
    }
    // No 'hint' line means the error came before the handler's body ran.
    EXPECT_TRUE(BoundEchoLines().isEmpty());
}

TEST_F(FormsDialogsTest, IdleHandlerDecidesWhetherItIsDone)
{
    // Keeps the script's global k alive between idle calls, which the count below depends on.
    TInterpreterProgram program;
    const TBoundRun r = RunBound(QStringLiteral("program Idle; var k: Integer; "
                                                "procedure I(Sender: TObject; var Done: Boolean); "
                                                "begin k := k + 1; Done := k > 2; end; "
                                                "begin Application.OnIdle := I; end."),
                                 &program);
    ASSERT_EQ(r.Code, -100) << r.Message.toStdString();
    // Each call adds one to k and returns Done, which is k > 2: k is 1, then 2, both False, and 3
    // gives True. A k reset between calls would stay at 1 and never finish.
    EXPECT_FALSE(TApplication::Instance()->Idle());
    EXPECT_FALSE(TApplication::Instance()->Idle());
    EXPECT_TRUE(TApplication::Instance()->Idle());
}

} // namespace
