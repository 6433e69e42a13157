// The standard property editors: value text, value lists, parsing and
// attributes, each on one property of a small published class.
#include <gtest/gtest.h>

#include <QImage>

#include <map>

#include "Subjects.h"
#include "platform/core/SysUtils.h"
#include "platform/gui/QtCanvas.h"
#include "platform/gui/RecordingCanvas.h"
#include "report/inspcore/EditorRegistry.h"
#include "report/inspcore/StdPropEditors.h"
#include "tests/support/FakeWindowHost.h"

namespace {

// Binds a fresh editor to one property of obj: the property's type info picks the editor class,
// the editor is created with room for one entry, and entry 0 is then filled with obj. The editor
// works on the live object, so tests may change a field directly afterwards and read the new value
// through the same editor. obj must therefore outlive the returned editor.
std::unique_ptr<TDQPropEditor> EditorFor(TObject *obj, const QString &prop)
{
    const TPropInfo *p = GetPropInfo(obj, prop);
    EXPECT_NE(p, nullptr) << prop.toStdString();
    auto e = DQStdPropEditorClass(p)->Create(nullptr, 1);
    e->SetPropEntry(0, obj, p);
    return e;
}

// Message of what SetValue raised; empty when it succeeded.
QString TrySet(TDQPropEditor &e, const QString &text)
{
    // Only Exception and what derives from it becomes a message; anything else thrown passes
    // through and fails the test. An Exception with an empty message would look like success to
    // callers.
    try {
        e.SetValue(text);
    } catch (const Exception &ex) {
        return ex.Message();
    }
    return QString();
}

// One row of the parsing table. Error decides how the row is read: null means the input must be
// accepted and Shown is compared, otherwise the input must be refused and Shown is ignored.
struct TParseCase
{
    const char *Prop;
    const char *Input;
    const char *Shown; // value text afterwards (when accepted)
    const char *Error; // part of the message when refused
};

} // namespace

TEST(StdEditorsTest, ParsesAndShowsEveryKindOfValue)
{
    // Many rows sit on a boundary. 4294967295 is the largest unsigned 32-bit value, so its
    // neighbour 4294967296 and -1 must be refused, not wrapped. 9007199254740993 is 2^53 + 1,
    // which a double cannot hold, so a detour through floating point would alter the last digit.
    // "$10" is hexadecimal and shows as 16. A space is shown as "#32", and an empty Chr stores
    // character 0. The float row 1.256 checks the displayed text only, not what is stored.
    const TParseCase cases[] = {
        {"Byte", "255", "255", nullptr},
        {"Byte", "300", nullptr, "Value must be between 0 and 255"},
        {"Card", "4294967295", "4294967295", nullptr},
        {"Card", "-1", nullptr, "Value must be between 0 and 4294967295"},
        {"Card", "4294967296", nullptr, "Value must be between 0 and 4294967295"},
        {"Int", "-5", "-5", nullptr},
        {"Int", "$10", "16", nullptr},
        {"Int", "abc", nullptr, "is not a valid integer"},
        {"Chr", "A", "A", nullptr},
        {"Chr", " ", "#32", nullptr},
        {"Chr", "#32", "#32", nullptr},
        {"Chr", "#9", "#9", nullptr},
        {"Chr", "", "#0", nullptr},
        {"Chr", "ab", nullptr, "Invalid property value"},
        {"Chr", "#70000", nullptr, "Value must be between 0 and 65535"},
        {"Fruit", "TFBANANA", "tfBanana", nullptr},
        {"Fruit", "tfGrape", nullptr, "Invalid property value"},
        {"Float", "1.5", "1.5", nullptr},
        {"Float", "2", "2", nullptr},
        {"Float", "1.256", "1.26", nullptr},
        {"Float", "1e20", "1E20", nullptr},
        {"Float", "x", nullptr, "is not a valid floating point value"},
        {"Big", "9007199254740993", "9007199254740993", nullptr},
        {"Str", "Hello 世界", "Hello 世界", nullptr},
        {"Caption", "Title", "Title", nullptr},
        {"Color", "clRed", "clRed", nullptr},
        {"Color", "CLBLUE", "clBlue", nullptr},
        {"Color", "$00123456", "$00123456", nullptr},
        {"Color", "255", "clRed", nullptr},
        {"Color", "reddish", nullptr, "is not a valid integer"},
        {"Charset", "gb2312_charset", "GB2312_CHARSET", nullptr},
        {"Charset", "7", "7", nullptr},
        {"Charset", "300", nullptr, "Value must be between 0 and 255"},
        {"Cursor", "crHandPoint", "crHandPoint", nullptr},
        {"Cursor", "5", "5", nullptr},
        {"ModalResult", "MRCANCEL", "mrCancel", nullptr},
        {"ModalResult", "12", "mrAll", nullptr},
        {"ModalResult", "100", "100", nullptr},
        {"ModalResult", "", "mrNone", nullptr},
        {"ShortCut", "ctrl+a", "Ctrl+A", nullptr},
        {"ShortCut", "alt+shift+backspace", "Shift+Alt+Backspace", nullptr},
        {"ShortCut", "F5", "F5", nullptr},
        {"ShortCut", "(none)", "(None)", nullptr},
        {"ShortCut", "Ctrl+Frob", nullptr, "Invalid property value"},
        {"TabOrder", "40000", nullptr, "Value must be between -1 and 32767"},
        {"PenStyle", "psdot", "psDot", nullptr},
    };
    for (const TParseCase &c : cases) {
        // The std::string is needed because two plain char pointers cannot be added.
        SCOPED_TRACE(std::string(c.Prop) + " <- " + c.Input);
        // A new subject for each row keeps a value accepted by one row from becoming the starting
        // value of the next.
        TSubject s;
        auto e = EditorFor(&s, QString::fromLatin1(c.Prop));
        const QString before = e->GetValue();
        // Inputs are decoded as UTF-8, unlike the property names, because the Str row holds
        // Chinese characters.
        const QString err = TrySet(*e, QString::fromUtf8(c.Input));
        if (c.Error) {
            // A substring match suffices, since some messages carry more than the table's text,
            // such as the refused input.
            EXPECT_TRUE(err.contains(QString::fromLatin1(c.Error))) << err.toStdString();
            EXPECT_EQ(e->GetValue(), before); // nothing written
        } else {
            // Comparing with an empty string, not testing isEmpty, makes a failure print the
            // unexpected message.
            EXPECT_EQ(err, QString());
            EXPECT_EQ(e->GetValue(), QString::fromUtf8(c.Shown));
        }
    }
}

TEST(StdEditorsTest, ShowsStoredValuesOutsideTheTypedRange)
{
    // The fields are assigned directly here, which bypasses the checks in SetValue and lets the
    // getters meet values that parsing would refuse or could not produce.
    TSubject s;
    s.Fruit = 7; // beyond the enumeration: its last name
    EXPECT_EQ(EditorFor(&s, "Fruit")->GetValue(), "tfCherry");
    s.Chr = 0;
    EXPECT_EQ(EditorFor(&s, "Chr")->GetValue(), "#0");
    // Above the signed 32-bit maximum: read as signed, this would show as -294967296.
    s.Card = 4000000000u;
    EXPECT_EQ(EditorFor(&s, "Card")->GetValue(), "4000000000");
    // 0x1BA is 442 as a whole, but only its low byte 0xBA, 186, is looked up.
    s.Charset = 0x1BA; // low byte names the charset
    EXPECT_EQ(EditorFor(&s, "Charset")->GetValue(), "BALTIC_CHARSET");
    // 9 lies in the unnamed gap between mrNo (7) and mrAll (12), so the text is empty, whereas 100
    // in the parsing table lies beyond the named values and shows as a number.
    s.Modal = 9;
    EXPECT_EQ(EditorFor(&s, "ModalResult")->GetValue(), "");
    s.Color = static_cast<int>(clBtnFace);
    EXPECT_EQ(EditorFor(&s, "Color")->GetValue(), "clBtnFace");
}

TEST(StdEditorsTest, ValueLists)
{
    TSubject s;
    QStringList l;
    EditorFor(&s, "Fruit")->GetValues(l);
    EXPECT_EQ(l, QStringList({"tfApple", "tfBanana", "tfCherry"}));

    l.clear();
    EditorFor(&s, "ModalResult")->GetValues(l);
    // List positions match the numeric results: 7 is mrNo, 8 to 11 are empty placeholders and 12
    // is mrAll. Dropping the blanks would shift mrAll to 8. The size is asserted first because
    // at() must not go past the end.
    ASSERT_EQ(l.size(), 15);
    EXPECT_EQ(l.at(7), "mrNo");
    EXPECT_EQ(l.mid(8, 4), QStringList({"", "", "", ""}));
    EXPECT_EQ(l.at(12), "mrAll");

    l.clear();
    EditorFor(&s, "ShortCut")->GetValues(l);
    // The positions pin the order of the groups: "(None)" at 0, 26 Ctrl entries from 1, 26
    // Ctrl+Alt entries from 27, function keys from 53 and the editing keys from 101 to 108.
    ASSERT_EQ(l.size(), 109);
    EXPECT_EQ(l.first(), "(None)");
    EXPECT_EQ(l.at(1), "Ctrl+A");
    EXPECT_EQ(l.at(27), "Ctrl+Alt+A");
    EXPECT_EQ(l.at(53), "F1");
    EXPECT_EQ(l.at(101), "Insert");
    EXPECT_EQ(l.last(), "Shift+Alt+Backspace");
    // mid(1) leaves out "(None)", which stands for no shortcut.
    for (const QString &text : l.mid(1)) // every listed shortcut reads back
        EXPECT_EQ(DQShortCutToText(DQTextToShortCut(text)), text);

    l.clear();
    EditorFor(&s, "Charset")->GetValues(l);
    EXPECT_TRUE(l.contains("GB2312_CHARSET"));
    EXPECT_TRUE(l.contains("DEFAULT_CHARSET"));

    l.clear();
    EditorFor(&s, "Color")->GetValues(l);
    EXPECT_TRUE(l.contains("clRed"));
    EXPECT_TRUE(l.contains("clBtnFace"));
    // Joining the names lets one substring search cover the whole list.
    EXPECT_FALSE(l.join(',').contains("clWeb"));
    for (const QString &name : l) { // identifiers round-trip (aliases to their first name)
        auto e = EditorFor(&s, "Color");
        e->SetValue(name);
        // Colours are compared instead of names, because two names may share one colour and the
        // editor then shows just one of them.
        EXPECT_EQ(StringToColor(e->GetValue()), StringToColor(name)) << name.toStdString();
    }

    l.clear();
    EditorFor(&s, "Cursor")->GetValues(l);
    EXPECT_TRUE(l.contains("crDefault"));
    EXPECT_TRUE(l.contains("crHandPoint"));
}

TEST(StdEditorsTest, SetShowsMembersAndExpandsToElements)
{
    TSubject s;
    s.Fruits = {tfApple, tfCherry};
    auto e = EditorFor(&s, "Fruits");
    EXPECT_EQ(e->GetValue(), "[tfApple,tfCherry]");
    TDQPropEditorList elems;
    // The element editors write into the same set that e shows, so e needs no refresh after an
    // element changes.
    e->GetSubProps(elems, nullptr);
    // An assertion, not an expectation, since elements 0 and 1 are indexed further down.
    ASSERT_EQ(elems.size(), 3u);
    QStringList names, values;
    for (auto &x : elems) {
        names << x->GetPropName();
        values << x->GetValue();
        // The same attribute mask that the plain enumeration Fruit has in the attributes test.
        EXPECT_EQ(x->GetAttrs().ToOrd(), 25u);
    }
    EXPECT_EQ(names, QStringList({"tfApple", "tfBanana", "tfCherry"}));
    EXPECT_EQ(values, QStringList({"True", "False", "True"}));
    QStringList l;
    elems[1]->GetValues(l);
    EXPECT_EQ(l, QStringList({"False", "True"}));

    // Starting from apple and cherry, switching banana on and apple off must leave banana and
    // cherry: each write touches its own member and keeps the others. "TRUE" shows that case is
    // ignored, and "no" is accepted as false.
    elems[1]->SetValue("TRUE");
    elems[0]->SetValue("no");
    EXPECT_EQ(e->GetValue(), "[tfBanana,tfCherry]");
    EXPECT_EQ(e->GetAttrs().ToOrd(), 42u);
}

TEST(StdEditorsTest, VariantValueAndType)
{
    TSubject s;
    auto e = EditorFor(&s, "Var");
    s.Var = Variant(int32_t(5));
    // The text "12" reads back as the same text from an integer, so the variant keeps its integer
    // type.
    e->SetValue("12");
    EXPECT_EQ(s.Var.Type(), varInteger);
    EXPECT_EQ(s.Var.AsInteger(), 12);

    e->SetValue("12.0"); // the integer 12 prints differently: kept as text
    EXPECT_TRUE(s.Var.IsString());
    EXPECT_EQ(e->GetValue(), "12.0");

    // The marker is matched without regard to case and shown in its own spelling. Null and Empty
    // are different states: this text gives the first, and an empty text gives the second.
    e->SetValue("(null)");
    EXPECT_TRUE(s.Var.IsNull());
    EXPECT_EQ(e->GetValue(), "(Null)");
    e->SetValue("");
    EXPECT_TRUE(s.Var.IsEmpty());
    // Set behind the editor's back, to show that it reads the variant anew on GetValue.
    s.Var = Variant(true);
    EXPECT_EQ(e->GetValue(), "True");

    TDQPropEditorList sub;
    e->GetSubProps(sub, nullptr);
    ASSERT_EQ(sub.size(), 1u);
    // The reference points into an editor owned by sub, so sub must stay alive and unchanged while
    // type is used.
    TDQPropEditor &type = *sub[0];
    EXPECT_EQ(type.GetPropName(), "Type");
    EXPECT_EQ(type.GetValue(), "Boolean");
    s.Var = Variant(QStringLiteral("12"));
    EXPECT_EQ(type.GetValue(), "String");
    // Changing the type converts the current value where that is possible: the string "12" becomes
    // the double 12.0.
    type.SetValue("Double");
    EXPECT_EQ(s.Var.Type(), varDouble);
    EXPECT_EQ(s.Var.AsDouble(), 12.0);
    s.Var = Variant(QStringLiteral("abc"));
    type.SetValue("Integer"); // does not convert: the type's empty value
    EXPECT_EQ(s.Var.Type(), varInteger);
    EXPECT_EQ(s.Var.AsInteger(), 0);
    type.SetValue("Null");
    EXPECT_TRUE(s.Var.IsNull());
    EXPECT_EQ(TrySet(type, "integer"), "Unknown Type"); // names are case-sensitive
    QStringList l;
    type.GetValues(l);
    EXPECT_EQ(l.first(), "Unassigned");
    EXPECT_EQ(l.last(), "String");
    EXPECT_EQ(l.size(), 16);
}

TEST(StdEditorsTest, DatesAndTimesInTheLocaleFormat)
{
    TSubject s;
    auto d = EditorFor(&s, "Date");
    EXPECT_EQ(d->GetValue(), ""); // 0 shows empty
    // The input text is made with DateToStr, so the test holds under whatever date format the
    // locale uses.
    const double day = EncodeDate(2024, 3, 5);
    d->SetValue(DateToStr(day));
    // A date without a time is a whole number of days, so exact comparison works here; the times
    // below are fractions of a day and need a tolerance.
    EXPECT_EQ(s.Date, day);
    EXPECT_EQ(d->GetValue(), DateToStr(day));
    d->SetValue("");
    EXPECT_EQ(s.Date, 0.0);
    EXPECT_FALSE(TrySet(*d, "not a date").isEmpty());

    auto t = EditorFor(&s, "Time");
    // An hour past noon would expose a lost afternoon marker, and zero milliseconds keep the value
    // within what the time text can carry. The tolerance 1e-9 day is about 0.09 ms, far below one
    // second.
    const double time = EncodeTime(13, 45, 10, 0);
    t->SetValue(TimeToStr(time));
    EXPECT_NEAR(s.Time, time, 1e-9);
    auto dt = EditorFor(&s, "DateTime");
    dt->SetValue(DateTimeToStr(day + time));
    EXPECT_NEAR(s.DateTime, day + time, 1e-9);
    EXPECT_EQ(dt->GetValue(), DateTimeToStr(day + time));
}

TEST(StdEditorsTest, AttributesOfEachEditor)
{
    TSubject s;
    TSubject target;
    const std::pair<const char *, unsigned> cases[] = {
        {"Fruit", 25},   {"Fruits", 42},  {"Var", 10},        {"Name", 128},     {"Date", 8},
        {"Caption", 264}, {"Color", 525}, {"Cursor", 537},    {"Charset", 25},   {"Font", 46},
        {"ModalResult", 9}, {"PenStyle", 537}, {"TabOrder", 0}, {"ShortCut", 9}, {"Lines", 44},
        {"Ref", 1049},   {"Int", 8},      {"Str", 8},         {"Float", 8},
    };
    for (const auto &[prop, attrs] : cases) {
        SCOPED_TRACE(prop);
        // The whole mask is compared, so an attribute too many fails just as a missing one does.
        EXPECT_EQ(EditorFor(&s, prop)->GetAttrs().ToOrd(), attrs);
    }
    s.Ref = &target; // a set reference also expands
    // Bits 2 and 64 are absent from 1049, so a set reference gives 1115.
    EXPECT_EQ(EditorFor(&s, "Ref")->GetAttrs().ToOrd(), 1049u | 2u | 64u);
    EXPECT_EQ(EditorFor(&s, "Font")->GetValue(), "(TFont)");
}

namespace {

// Answers the editors' dialog requests without showing a window. Each method changes its argument
// even when Ok is false, which is what lets the test catch an editor that keeps changes from a
// refused dialog.
struct TFakeDialogs : IDQPropEditorDialogs
{
    bool Ok = true;
    bool PickColor(int32_t &c) override
    {
        c = 0x123456;
        return Ok;
    }
    bool PickFont(TFont &f) override
    {
        f.SetName(QStringLiteral("Arial"));
        return Ok;
    }
    bool EditStrings(TStrings &l) override
    {
        l.Add(QStringLiteral("added"));
        return Ok;
    }
};

} // namespace

TEST(StdEditorsTest, DialogEditorsWriteOnlyWhenAccepted)
{
    TFakeDialogs dialogs;
    // EditorFor passes no host, yet Edit must reach these dialogs, so host has to exist while the
    // editors run. It holds a pointer to dialogs, which is declared first and so is destroyed
    // last.
    TFakeWindowHost host{TDQWindowHost{.PropEditorDialogs = &dialogs}};
    TSubject s;
    // The refused pass must come first: s is shared by both passes, and after an accepted one the
    // colour would already be 0x123456 when 0 is expected.
    for (bool ok : {false, true}) {
        dialogs.Ok = ok;
        EditorFor(&s, "Color")->Edit();
        EditorFor(&s, "Font")->Edit();
        EditorFor(&s, "Lines")->Edit();
        EXPECT_EQ(s.Color, ok ? 0x123456 : 0);
        EXPECT_EQ(s.FontObj.Name(), ok ? QString("Arial") : TFont().Name());
        // A count of 0 after refusal means that the line added by the dialog did not stay in the
        // subject's own list.
        EXPECT_EQ(s.Lines.Count(), ok ? 1 : 0);
    }
}

TEST(StdEditorsTest, ComponentReferenceWithoutHooksRefusesNames)
{
    TSubject s, target;
    target.SetName(QStringLiteral("Target"));
    s.Ref = &target;
    auto e = EditorFor(&s, "Ref");
    EXPECT_EQ(e->GetValue(), "Target");
    QStringList l;
    e->GetValues(l);
    EXPECT_TRUE(l.isEmpty());
    // Even the name currently shown is refused, because without a hook nothing can turn a name
    // into a component. Clearing the reference needs no lookup and still works.
    EXPECT_EQ(TrySet(*e, "Target"), "Invalid property value");
    e->SetValue("");
    EXPECT_EQ(s.Ref, nullptr);

    // With the hooks a name resolves, and must be of the property's class.
    e->OnGetComponent = [&](TDQPropEditor *, const QString &name, TComponent *&c) {
        c = name == "Target" ? &target : nullptr;
    };
    e->SetValue("Target");
    EXPECT_EQ(s.Ref, &target);
}

TEST(StdEditorsTest, ColourEntriesDrawASwatchWithAReadableBorder)
{
    TSubject s;
    auto e = EditorFor(&s, "Color");
    // The border depends on both the colour's lightness and the selection, so clNavy appears twice
    // with only Selected changed.
    struct TCase
    {
        const char *Name;
        bool Selected;
        TColor Border;
    };
    const TCase cases[] = {
        {"clYellow", false, clBlack}, // a light colour: black border
        {"clNavy", false, clNavy},    // a dark one: its own colour
        {"clNavy", true, clWhite},    // selected: white
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        TRecordingCanvas canvas;
        // A known brush colour, different from the swatches, so that the check after drawing can
        // tell whether it was put back.
        canvas.Brush()->SetColor(clHighlight);
        e->ValuesDrawValue(QString::fromLatin1(c.Name), canvas, TRect{10, 20, 110, 36}, c.Selected);
        const TRecordedOp *swatch = nullptr;
        for (const TRecordedOp &op : canvas.Ops())
            if (op.Op == TRecordedOp::Rectangle)
                swatch = &op;
        ASSERT_NE(swatch, nullptr);
        // The swatch is a square inset by one pixel at the left, top and bottom: the row is 16
        // high, so the square is 14 by 14, from (11, 21) to (25, 35).
        EXPECT_EQ(swatch->Rect, (TRect{11, 21, 25, 35}));
        // The recorded operation carries the brush and pen as they were when it was drawn, so
        // these checks still work after the canvas brush is restored.
        EXPECT_EQ(swatch->Brush.Color, StringToColor(QString::fromLatin1(c.Name)));
        EXPECT_EQ(swatch->Pen.Color, c.Border);
        EXPECT_EQ(canvas.Brush()->Color(), clHighlight); // restored
        EXPECT_TRUE(canvas.TextStrings().contains(QString::fromLatin1(c.Name)));
    }
}

// Each cursor of the list has a picture of its own drawn in its cell (crNone
// none), and a cursor entry is measured and laid out around the picture.
TEST(StdEditorsTest, CursorEntriesDrawTheCursorsPicture)
{
    // Draws one cursor on a grey square of the sample size and returns the pixels, so cursors can
    // be compared as images. The fill matters: a new QImage has undefined contents, and equal
    // drawings could otherwise differ.
    const auto picture = [](int cursor) {
        QImage image(DQCursorSampleSize, DQCursorSampleSize, QImage::Format_RGB32);
        image.fill(Qt::gray);
        TQtCanvas canvas(&image, 96);
        canvas.Brush()->SetColor(clRed);
        DQDrawCursorSample(canvas, cursor, 0, 0);
        EXPECT_EQ(canvas.Brush()->Color(), clRed); // restored
        return image;
    };
    QImage blank(DQCursorSampleSize, DQCursorSampleSize, QImage::Format_RGB32);
    blank.fill(Qt::gray);
    EXPECT_EQ(picture(-1), blank);   // crNone
    EXPECT_EQ(picture(1234), blank); // no cursor of that number
    EXPECT_EQ(picture(0), picture(-2)); // crDefault is the arrow
    std::map<QString, QString> seen;  // picture bytes -> the cursor that drew them
    for (const QString &name : DQCursorIdents()) {
        int cursor = 0;
        ASSERT_TRUE(DQIdentToCursor(name, cursor));
        // crNone draws nothing and crDefault draws the same arrow as -2, so these two would fail
        // the blank and uniqueness checks.
        if (cursor == -1 || cursor == 0)
            continue;
        const QImage image = picture(cursor);
        EXPECT_NE(image, blank) << name.toStdString();
        // With 32 bits per pixel the rows have no padding, so the bytes are picture data alone.
        // Base64 turns them into text fit for a map key.
        const QString bytes = QString::fromLatin1(
            QByteArray(reinterpret_cast<const char *>(image.constBits()), image.sizeInBytes()).toBase64());
        // emplace does not replace an existing key, so on a repeat at still names the earlier
        // cursor and the message can give both.
        const auto [at, fresh] = seen.emplace(bytes, name);
        EXPECT_TRUE(fresh) << name.toStdString() << " looks like " << at->second.toStdString();
    }

    TSubject s;
    auto e = EditorFor(&s, "Cursor");
    TRecordingCanvas canvas;
    int height = 0;
    e->ValuesMeasureHeight("crArrow", canvas, height);
    // The row must fit whichever is taller, the text or the picture with its margin of 4.
    EXPECT_EQ(height, std::max(canvas.TextHeight("Wg"), DQCursorSampleSize + 4));
    int width = 50;
    e->ValuesMeasureWidth("crArrow", canvas, width);
    // The incoming 50 stands for the text's width; the editor adds the picture's space to it
    // instead of replacing it.
    EXPECT_EQ(width, 50 + DQCursorSampleSize + 4);
    for (const char *value : {"crIBeam", "-4"}) { // a number is read as the cursor it names
        SCOPED_TRACE(value);
        TRecordingCanvas drawn;
        e->ValuesDrawValue(value, drawn, TRect{10, 20, 200, 56}, false);
        ASSERT_FALSE(drawn.Ops().empty());
        EXPECT_EQ(drawn.Ops().front().Op, TRecordedOp::FillRect); // the row first
        EXPECT_EQ(drawn.Ops().front().Rect, (TRect{10, 20, 200, 56}));
        // With the cell at (10, 20), the expected stem from (22, 24) to (22, 41) puts the
        // picture's corner at L = 20, T = 22. Both inputs must draw it, since -4 is the number of
        // crIBeam.
        bool beam = false; // the I-beam's stem, drawn from (L + 2, T + 2)
        // The point count is tested before the points are indexed, and the flag stays set once a
        // matching line is found.
        for (const TRecordedOp &op : drawn.Ops())
            beam = beam || (op.Op == TRecordedOp::Line && op.Points.size() == 2 &&
                            op.Points[0] == TPoint{22, 24} && op.Points[1] == TPoint{22, 41});
        EXPECT_TRUE(beam);
        // The text is drawn as it was passed in, so "-4" stays a number beside the I-beam picture.
        EXPECT_TRUE(drawn.TextStrings().contains(value));
    }
}
