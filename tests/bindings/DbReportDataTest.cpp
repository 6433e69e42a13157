// A template's script and its bands over the same SQLite query through
// `dqtool build --query`: the field classes and the values each As...
// member reads for every kind of column, the data set's events as the band
// walks its rows, the report data set's own events reached from the band,
// and the field definitions of an open data set.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "platform/db/DBConnection.h"
#include "tests/support/TemplateParts.h"
#include "tests/support/TestFiles.h"

namespace {

// Columns of every declared kind and one without a type; NUMERIC and the
// untyped column start with a whole number and go on with fractions.
void MakeKindsDb(const QString &File)
{
    TDBConnection c;
    c.SetParam(QStringLiteral("Database"), File);
    c.SetParam(QStringLiteral("OpenMode"), QStringLiteral("Create"));
    c.Open();
    c.ExecSQL(QStringLiteral("CREATE TABLE t (k INTEGER PRIMARY KEY, i INTEGER, r REAL, n NUMERIC, u, d TEXT, "
                             "b BOOLEAN, dd DATE, name TEXT)"));
    c.ExecSQL(QStringLiteral("INSERT INTO t VALUES (1, 7, 2.25, 10, 10, '2024-01-02', 1, '2024-03-04', 'Wang')"));
    c.ExecSQL(QStringLiteral(
        "INSERT INTO t VALUES (2, -3, 0.5, 2.5, 2.5, '2024-01-02 13:45:00', 0, '2024-03-04 06:30:00', 'Li')"));
    c.ExecSQL(QStringLiteral("INSERT INTO t VALUES (3, NULL, NULL, 7.75, 7.75, NULL, NULL, NULL, 'Zhang')"));
}

// A page with a master band over Q, a text object per name in Memos (its
// text as given) and a summary band with the texts of Summary.
QString SaveTemplate(const QString &Path, const QList<QPair<QString, QString>> &Memos, const QString &Script,
                     const QList<QPair<QString, QString>> &Summary = {})
{
    TDQReport r;
    TDQReportPage *page = templateparts::AddPage(r);
    page->SetName(QStringLiteral("Page1"));
    auto *band = templateparts::AddBand<TDQBandMasterData>(page, QStringLiteral("MasterData1"), 0, 6);
    band->SetDataSetName(QStringLiteral("Q"));
    for (const auto &[name, text] : Memos)
        templateparts::AddMemo(page, band, name, text, 1);
    if (!Summary.isEmpty()) {
        auto *summary = templateparts::AddBand<TDQBandReportSummary>(page, QStringLiteral("Summary1"), 40, 6);
        for (const auto &[name, text] : Summary)
            templateparts::AddMemo(page, summary, name, text, 1);
    }
    r.Script()->SetText(Script);
    r.SaveToFile(Path);
    return Path;
}

// The printed texts, "Name=Text" in page order.
QStringList BuildTexts(const QString &Db, const QString &Template, const QString &Sql)
{
    const ToolRun run = RunTool({QStringLiteral("build"), QStringLiteral("--db"), Db, QStringLiteral("--query"),
                                 QStringLiteral("Q=") + Sql, Template, QStringLiteral("--dump")});
    EXPECT_EQ(run.Code, 0) << run.Out.toStdString() << run.Err.toStdString();
    QStringList texts;
    for (const QString &line : run.Out.split(u'\n'))
        if (line.startsWith(u"Object="))
            texts << templateparts::NameOf(line) + u'=' + templateparts::TextOf(line);
    return texts;
}

class DbReportData : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(DQToolBuilt()) << "dqtool is not built beside the test";
        ASSERT_TRUE(Dir.isValid());
        Db = Dir.filePath(QStringLiteral("kinds.db"));
        MakeKindsDb(Db);
    }
    QString Path(const char *Name) const { return Dir.filePath(QString::fromLatin1(Name)); }

    QTemporaryDir Dir;
    QString Db;
};

} // namespace

// Each column's field class and what Value, AsFloat, AsInteger, AsString
// and AsDateTime read from it, row by row; a member that cannot convert
// the value prints "error".
TEST_F(DbReportData, FieldClassesAndTheirValuesForEveryKindOfColumn)
{
    const QString script = QStringLiteral(
        "function Part(F: TField; k: Integer): String;\n"
        "begin\n"
        "  try\n"
        "    case k of\n"
        "      0: Result := VarToStr(F.Value);\n"
        "      1: Result := FloatToStr(F.AsFloat);\n"
        "      2: Result := IntToStr(F.AsInteger);\n"
        "      3: Result := F.AsString;\n"
        "      4: Result := FormatDateTime('yyyy-mm-dd hh:nn', F.AsDateTime);\n"
        "    end;\n"
        "  except\n"
        "    Result := 'error';\n"
        "  end;\n"
        "end;\n"
        "function Cell(Name: String): String;\n"
        "var F: TField; k: Integer;\n"
        "begin\n"
        "  F := Q.FieldByName(Name);\n"
        "  Result := F.ClassName;\n"
        "  for k := 0 to 4 do Result := Result + '|' + Part(F, k);\n"
        "end;\n"
        "begin\nend.\n");
    QList<QPair<QString, QString>> memos;
    for (const char *column : {"i", "r", "n", "u", "d", "b", "dd"})
        memos << qMakePair(QString::fromLatin1(column), QStringLiteral("[Cell('%1')]").arg(QLatin1String(column)));
    const QStringList texts = BuildTexts(Db, SaveTemplate(Path("kinds.dqf"), memos, script),
                                         QStringLiteral("SELECT * FROM t ORDER BY k"));
    const QStringList expected = {
        // A whole number, a fraction, whole and fractional NUMERIC and
        // untyped values, text dates, a Boolean, a DATE column.
        "i=TIntegerField|7|7|7|7|1900-01-06 00:00",
        "r=TFloatField|2.25|2.25|2|2.25|1900-01-01 06:00",
        "n=TFloatField|10|10|10|10|1900-01-09 00:00",
        "u=TFloatField|10|10|10|10|1900-01-09 00:00",
        "d=TStringField|2024-01-02|error|error|2024-01-02|2024-01-02 00:00",
        "b=TBooleanField|True|1|1|True|1899-12-31 00:00",
        "dd=TDateField|2024-3-4|45355|45355|2024-03-04|2024-03-04 00:00",
        "i=TIntegerField|-3|-3|-3|-3|1899-12-27 00:00",
        "r=TFloatField|0.5|0.5|0|0.5|1899-12-30 12:00",
        "n=TFloatField|2.5|2.5|2|2.5|1900-01-01 12:00",
        "u=TFloatField|2.5|2.5|2|2.5|1900-01-01 12:00",
        "d=TStringField|2024-01-02 13:45:00|error|error|2024-01-02 13:45:00|2024-01-02 13:45",
        "b=TBooleanField|False|0|0|False|1899-12-30 00:00",
        "dd=TDateField|2024-3-4 6:30:00|45355.2708333333|45355|2024-03-04 06:30:00|2024-03-04 06:30",
        // Nulls: the field class's empty value, an empty text, zeros.
        "i=TIntegerField|0|0|0||1899-12-30 00:00",
        "r=TFloatField|0|0|0||1899-12-30 00:00",
        "n=TFloatField|7.75|7.75|8|7.75|1900-01-06 18:00",
        "u=TFloatField|7.75|7.75|8|7.75|1900-01-06 18:00",
        "d=TStringField||0|0||1899-12-30 00:00",
        "b=TBooleanField|False|0|0||1899-12-30 00:00",
        "dd=TDateField|1899-12-30|0|0||1899-12-30 00:00",
    };
    EXPECT_EQ(texts.join(u'\n').toStdString(), expected.join(u'\n').toStdString());
}

// The script's Q is the data set the band walks: its scroll events fire
// for each row the band prints (the script opened it, so the band's
// opening moves nothing), and FieldDefs are there as soon as it is open.
TEST_F(DbReportData, TheBandWalksTheScriptsDataSetAndItsEventsFire)
{
    const QString script = QStringLiteral(
        "var Moves, Rows, Last: Integer; Log: String;\n"
        "procedure BS(DataSet: TDataSet); begin Moves := Moves + 1; end;\n"
        "procedure AS(DataSet: TDataSet);\n"
        "begin\n"
        "  if (Moves > 0) and not DataSet.Eof and (DataSet.RecNo <> Last) then begin\n"
        "    Rows := Rows + 1; Last := DataSet.RecNo;\n"
        "  end;\n"
        "end;\n"
        "begin\n"
        "  Q.BeforeScroll := BS; Q.AfterScroll := AS;\n"
        "  Q.Open;\n"
        "  Log := IntToStr(Q.FieldDefs.Count) + ' ' + Q.FieldDefs.Items[1].Name;\n"
        "  Moves := 0; Rows := 0; Last := 0;\n"
        "end.\n");
    const QStringList texts =
        BuildTexts(Db,
                   SaveTemplate(Path("walk.dqf"), {{QStringLiteral("Row"), QStringLiteral("[Rows] [Q.\"name\"]")}},
                                script,
                                {{QStringLiteral("Counts"), QStringLiteral("[Rows] [Log] [Moves]")}}),
                   QStringLiteral("SELECT * FROM t ORDER BY k"));
    // Each move fired BeforeScroll first (the band may move more than
    // once a row: the count is at least one a row and one past the end).
    ASSERT_EQ(texts.size(), 4);
    EXPECT_EQ(texts.mid(0, 3), (QStringList{"Row=1 Wang", "Row=2 Li", "Row=3 Zhang"}));
    EXPECT_TRUE(texts[3].startsWith(u"Counts=3 9 i ")) << texts[3].toStdString();
    EXPECT_GE(texts[3].section(u' ', -1).toInt(), 4) << texts[3].toStdString();
}

// A band's DataSet is the report's data set over Q from the script's start:
// the script binds its own events (OnCheckEOF ends the rows after the
// second), its DataSet is the script's Q, whose field definitions are
// there once the band has opened it.
TEST_F(DbReportData, TheBandsDataSetTakesTheReportDataSetsEvents)
{
    const QString script = QStringLiteral(
        "var Seen, Defs: String;\n"
        "procedure Stop(Sender: TObject; var Eof: Boolean);\n"
        "begin\n"
        "  if Defs = '' then Defs := IntToStr(Q.FieldDefs.Count) + Q.FieldDefs.Items[1].Name;\n"
        "  if Q.RecNo > 2 then Eof := True;\n"
        "end;\n"
        "procedure Value(Sender: TObject; const FieldName: String; var Value: Variant);\n"
        "begin\n  Seen := Seen + FieldName;\nend;\n"
        "begin\n"
        "  MasterData1.DataSet.OnCheckEOF := Stop;\n"
        "  MasterData1.DataSet.OnGetFieldValue := Value;\n"
        "  if MasterData1.DataSet.DataSet = Q then Seen := 'same ';\n"
        "end.\n");
    const QStringList texts = BuildTexts(
        Db,
        SaveTemplate(Path("eof.dqf"), {{QStringLiteral("Row"), QStringLiteral("[Q.\"name\"]")}}, script,
                     {{QStringLiteral("Seen"), QStringLiteral("[Seen][Defs]")}}),
        QStringLiteral("SELECT * FROM t ORDER BY k"));
    EXPECT_EQ(texts.join(u'\n').toStdString(), "Row=Wang\nRow=Li\nSeen=same 9i");
}
