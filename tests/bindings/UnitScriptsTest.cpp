// The runtime units through the real interpreter: System, Windows and
// Types, and the report library's string list. Each case is a script and
// the lines it echoes, or the error it ends with.
#include <gtest/gtest.h>

#include "BindingsTestSupport.h"
#include "report/engine/StdFunctions.h"
#include "tests/support/FakeWindowHost.h"

// Runs the point and rectangle records of the script units. A row holds the script, the echoed
// values joined by |, then an error code and a message text; a row with nullptr in place of the
// echoes expects the script to end in an error.
TEST(WindowsTypesUnits, PointsAndRectangles)
{
    // Bounds takes a corner and a size, Rect takes four edges: Bounds(10, 20, 30, 40) has Right 10
    // + 30 = 40 and Bottom 20 + 40 = 60, while Rect(1, 2, 3, 4) keeps 4 as its Bottom. Assigning a
    // whole point to TopLeft or BottomRight moves that corner and leaves the opposite one where it
    // was. The flags row combines bits, 4 or 32 giving 36. The coordinate 3000000000 is past the
    // largest signed 32-bit value, 2147483647, so it must be refused and not wrapped.
    const TBoundCase cases[] = {
        {"begin Echo(Bounds(10, 20, 30, 40).Right); Echo(Bounds(10, 20, 30, 40).Bottom); end;", "40|60"},
        {"var r: TRect; begin r := Rect(1, 2, 3, 4); Echo(r.Left); Echo(r.Bottom); end;", "1|4"},
        {"var p: TPoint; begin p := Point(7, -8); Echo(p.X + p.Y); end;", "-1"},
        // TopLeft is a new point each time: changing it leaves the rectangle.
        {"var r: TRect; p: TPoint; begin r := Rect(1, 2, 3, 4); p := r.TopLeft; p.X := 99; "
         "Echo(r.Left); Echo(r.TopLeft.X); Echo(p.X); end;",
         "1|1|99"},
        {"var r: TRect; begin r := Rect(1, 2, 3, 4); r.TopLeft := Point(5, 6); "
         "Echo(r.Left); Echo(r.Top); Echo(r.Right); Echo(r.Bottom); end;",
         "5|6|3|4"},
        {"var r: TRect; begin r := Rect(1, 2, 3, 4); r.BottomRight := Point(50, 60); "
         "Echo(r.BottomRight.X); Echo(r.BottomRight.Y); Echo(r.Left); end;",
         "50|60|1"},
        // Either unit's registration gives the same records.
        {"program UsesTypes; uses Types; begin Echo(Bounds(1, 1, 2, 2).Right); end.", "3"},
        {"program UsesBoth; uses Windows, Types; var r: TRect; begin r := Rect(0, 0, 1, 1); Echo(r.Right); end.", "1"},
        // A point is not a rectangle, and a number is no point.
        {"var r: TRect; begin r := Rect(1, 2, 3, 4); r.TopLeft := 5; end;", nullptr, 109},
        {"var r: TRect; begin r := Rect(1, 2, 3, 4); r.TopLeft := Rect(1, 1, 1, 1); end;", nullptr, 109},
        {"begin Echo(Rect('a', 1, 2, 3).Left); end;", nullptr, 0},
        // A script's own record of that name is no point to read.
        {"program OwnPoint; type TPoint = record Name: string; end; var p: TPoint; r: TRect; "
         "begin r := Rect(1, 2, 3, 4); r.TopLeft := p; end.",
         nullptr, 109},
        {"begin Echo(Point(1, 2, 3).X); end;", nullptr, 181},
        {"begin Echo(Point(3000000000, 0).X); end;", nullptr, 0, "Range check error"},
        {"begin Echo(MB_YESNO or MB_ICONQUESTION); Echo(VK_F12); end;", "36|123"},
    };
    RunBoundCases(cases, std::size(cases));
}

namespace {

// Answers dialog calls at once, with no window and no user, and notes the message boxes. The test
// owns the object, since the host is given just a pointer to it.
struct TUnitDialogs : IDQFunctionDialogs
{
    QString InputBox(const QString &, const QString &, const QString &aDefault) override { return aDefault; }
    int MessageBox(const QString &aText, const QString &aCaption, int aFlags) override
    {
        // Text, caption and flags go into one string, so a single comparison covers the whole call
        // and the order of its arguments: text a, caption b and flags 4 give a|b|4.
        Shown << QStringLiteral("%1|%2|%3").arg(aText, aCaption).arg(aFlags);
        // A constant the script must get back as its own result, which shows that the box's answer
        // travels through the call.
        return 6;
    }
    void ShowMessage(const QString &) override {}
    // One entry per message box, in call order; the other two dialogs add nothing here.
    QStringList Shown;
};

} // namespace

TEST(WindowsTypesUnits, MessageBoxShowsTheProgramsBoxWithItsText)
{
    TUnitDialogs dialogs;
    // The lambda bounds the life of the host: it is gone once the result is returned, so the
    // second script below runs without a window layer. dialogs is declared outside because the
    // host points to it and Shown is read after the host has ended.
    const TBoundRun r = [&] {
        TFakeWindowHost host{TDQWindowHost{.FunctionDialogs = &dialogs}};
        return RunBound(QStringLiteral("MessageBox(0, '运单已打印', '提示', MB_YESNO)"));
    }();
    EXPECT_EQ(r.Code, -100) << r.Message.toStdString();
    EXPECT_EQ(r.Value.AsInteger(), 6);
    // The list must have exactly one entry, so a second box would fail too. The script's leading 0
    // does not appear, because the dialog interface takes just text, caption and flags.
    EXPECT_EQ(dialogs.Shown, QStringList{QStringLiteral("运单已打印|提示|4")});
    // Without a window layer there is no box, and the script hears it.
    EXPECT_EQ(RunBound(QStringLiteral("MessageBox(0, 'a', 'b', 0)")).Code, 0);
}

TEST(SystemUnit, RoutinesConvertAndForward)
{
    // Round takes halves to the even neighbour, so 2.5 gives 2 and 3.5 gives 4, while Trunc drops
    // the fraction towards zero. Type codes show the kind of result: Abs of an integer stays an
    // integer (3), Sqr gives a double (5), and 8204 is the array flag 8192 plus 12 for variant
    // elements. Ord reads '7' as the number 7, not as a character code. Delete and Insert change
    // their variable and also return the new text. InsertIntoArray grows the array from 3 to 4 and
    // DeleteFromArray brings it back to 3.
    const TBoundCase cases[] = {
        {"begin Echo(Round(2.5)); Echo(Round(3.5)); Echo(Trunc(-1.7)); end;", "2|4|-1"},
        // Past 32 bits a whole number stays whole, never its low bits.
        {"begin Echo(Round(3000000000.4)); Echo(VarType(Round(3000000000.4))); Echo(Trunc(-5000000000.9)); end;",
         "3000000000|20|-5000000000"},
        {"begin Echo(Round(0.0 / 0.0)); end;", nullptr, 0},
        {"begin Echo(Chr(65)); Echo(Chr(20013)); Echo(Ord(Chr(321)) = 321); end;", "A|中|True"},
        {"begin Echo(Chr(-1)); end;", nullptr, 0, "Range check error"},
        {"begin Echo(ord(65)); Echo(ord('7')); Echo(ord('A')); Echo(ord(VarAsType('A', varSrting))); end;",
         "65|7|65|65"},
        {"begin Echo(UpCase('b')); Echo(UpCase('bc')); Echo(UpCase('9')); Echo(UpCase('é')); end;", "B|B|9|é"},
        {"begin Echo(Abs(-5)); Echo(VarType(Abs(-5))); Echo(Abs(-2.5)); Echo(Sqr(3)); Echo(VarType(Sqr(3))); end;",
         "5|3|2.5|9|5"},
        {"begin Echo(Length('abc')); Echo(Length(VarArrayCreate([1, 3], varVariant))); end;", "3|3"},
        {"begin Echo(Length(VarArrayCreate([0, 1, 0, 1], varVariant))); end;", nullptr, 0,
         "Sorry, for one-dimensional arrays only"},
        {"begin Echo(High(VarArrayCreate([2, 5], varVariant))); Echo(Low(VarArrayCreate([2, 5], varVariant))); end;",
         "5|2"},
        {"begin VarArrayCreate([0, 9, 1], varInteger); end;", nullptr, 0, "The size of bounds array must be even!"},
        {"begin Echo(VarType(VarArrayOf([1, 2]))); Echo(VarArrayHighBound(VarArrayOf([1, 2]), 1)); end;",
         "8204|1"},
        {"var s: string; begin s := 'abcdef'; Echo(Delete(s, 2, 3)); Echo(s); end;", "aef|aef"},
        {"var s: string; begin s := 'abc'; Echo(Insert('xy', s, 2)); Echo(s); end;", "axybc|axybc"},
        {"var s: string; begin s := 'abc'; SetLength(s, 2); Echo(s); SetLength(s, 4); Echo('[' + s + ']'); end;",
         "ab|[ab  ]"},
        {"var a: array of Integer; begin SetLength(a, 3); Echo(Length(a)); Echo(High(a)); "
         "InsertIntoArray(a, 0, 9); Echo(a[0]); DeleteFromArray(a, 0); Echo(Length(a)); end;",
         "3|2|9|3"},
        {"var a: array of Integer; begin SetLength(a, 1); DeleteFromArray(a, 5); end;", nullptr, 171},
        {"begin Echo(Copy('abcdef', 2, 3)); Echo(Pos('cd', 'abcdef')); Echo(Pos('x', 'abc')); end;", "bcd|3|0"},
        {"begin Echo(varArray <> 8192); Echo(varSrting); Echo(VarIsNull(Null)); Echo(VarIsEmpty(Null)); end;",
         "True|256|True|False"},
        // Move copies numbers only; all 16 bytes make a copy, kind included.
        {"var a, b: Variant; begin a := 2.5; b := 7; Move(a, b, 16); Echo(b); Echo(VarType(b)); end;", "2.5|5"},
        {"var a, b: Variant; begin a := 'text'; b := 7; Move(a, b, 16); end;", nullptr, 0, "numeric values only"},
        {"var a, b: Variant; begin a := 1; b := 7; Move(a, b, 17); end;", nullptr, 0, "Range check error"},
        {"begin Echo(Sqrt(-1)); end;", nullptr, 0},
        {"begin Echo(Ln(0)); end;", nullptr, 0},
    };
    RunBoundCases(cases, std::size(cases));
}

TEST(SystemUnit, RootClassMembers)
{
    // An object made as TDQUnicodeStringList reports the name TStringList. ClassNameIs ignores
    // case, and InheritsFrom is true for the class itself. The second row calls the members on the
    // class, with no object made.
    const TBoundCase cases[] = {
        {"var l: TObject; begin l := TDQUnicodeStringList.Create; Echo(l.ClassName); Echo(l.ClassNameIs('tstringlist')); "
         "Echo(l.InheritsFrom(TStringList)); Echo(l.InheritsFrom(TDQView)); l.Free; end;",
         "TStringList|True|True|False"},
        {"begin Echo(TObject.ClassName); Echo(TObject.InstanceSize > 0); end;", "TObject|True"},
    };
    RunBoundCases(cases, std::size(cases));
}

TEST(StringListUnit, MembersOfTheLibrarysStringList)
{
    // Setting Sorted orders the lines already added, here to a, b, c. Find then gives 1 for 'b';
    // for the absent 'bb' it returns False and still writes 2, the place where the text would be
    // inserted. Adding the same list twice keeps both copies, so Count is 2 and Equals is False.
    // Setting CommaText replaces the old lines.
    const TBoundCase cases[] = {
        // Find writes the index back into the variable it is given.
        {"var l: TObject; i: Integer; begin l := TDQUnicodeStringList.Create; l.Add('c'); l.Add('a'); l.Add('b'); "
         "l.Sorted := True; Echo(l.Find('b', i)); Echo(i); Echo(l.Find('bb', i)); Echo(i); l.Free; end;",
         "True|1|False|2"},
        // An expression instead of a variable is refused, named.
        {"var l: TObject; i: Integer; begin l := TDQUnicodeStringList.Create; l.Add('a'); i := 5; "
         "Echo(l.Find('a', i + 0)); Echo(i); l.Free; end;",
         nullptr, 66, "'i + 0'"},
        // Class names are found whatever their case.
        {"var l: TObject; begin l := tdqunicodestringlist.create; Echo(l.ClassName); l.Free; end;", "TStringList"},
        {"var l: TObject; begin l := TDQUnicodeStringList.Create; l.Add('x'); l.Add('y'); Echo(l[0]); "
         "Echo(l.Strings[1]); l[0] := 'z'; Echo(l.Strings[0]); Echo(l.Count); l.Free; end;",
         "x|y|z|2"},
        {"var l: TObject; begin l := TDQUnicodeStringList.Create; l.Add('k=v'); Echo(l.Values['k']); "
         "Echo(l.Names[0]); l.Values['k'] := 'w'; Echo(l.Text); l.CommaText := 'a,b'; Echo(l.Count); l.Free; end;",
         "v|k|k=w\r\n|2"},
        {"var a, b: TObject; begin a := TDQUnicodeStringList.Create; b := TStringList.Create; b.Add('1'); "
         "a.AddStrings(b); a.AddStrings(b); Echo(a.Count); Echo(a.Equals(b)); a.Free; b.Free; end;",
         "2|False"},
        {"var a: TObject; begin a := TDQUnicodeStringList.Create; a.AddStrings(Exception.Create('x')); end;", nullptr,
         0, "Invalid class typecast"},
        {"var a: TObject; begin a := TDQUnicodeStringList.Create; a.AddStrings(Bounds(1, 1, 1, 1)); end;", nullptr,
         53},
        {"var a: TObject; begin a := TDQUnicodeStringList.Create; Echo(a[3]); end;", nullptr, 0,
         "List index out of bounds"},
    };
    RunBoundCases(cases, std::size(cases));
}
