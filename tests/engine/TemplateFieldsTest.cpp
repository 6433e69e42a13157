// A template kept in the database (bytes in a blob field, hexadecimal text
// in a text field) and one linked into the program as a Qt resource.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "platform/db/DBConnection.h"
#include "platform/core/Stream.h"
#include "platform/db/DBQuery.h"
#include "report/engine/DQReport.h"
#include "report/model/MemoView.h"
#include "tests/engine/EngineFixture.h"
#include "tests/support/TemplateParts.h"
#include "tests/support/TestFiles.h"

namespace {

// A one-page template with a title and one text object.
void MakeFieldTemplate(TDQReport &r)
{
    r.ReportInfo.Title = QString::fromUtf8("运单");
    TDQReportPage *page = templateparts::AddPage(r);
    auto *band = templateparts::AddBand<TDQBandMasterData>(page, QStringLiteral("Rows"), 0);
    templateparts::AddMemo(page, band, QStringLiteral("sender"), QString::fromUtf8("寄件人"));
}

// The text of the template's text object "sender", or "(none)".
QString FieldTemplateMemoText(TDQReport &r)
{
    auto *m = dynamic_cast<TDQMemoView *>(r.FindObject(QStringLiteral("sender")));
    return m ? m->Memo()->Text().trimmed() : QStringLiteral("(none)");
}

class TemplateFieldsDb
{
public:
    TemplateFieldsDb()
    {
        Db.SetParam(QStringLiteral("Database"), Dir.filePath(QStringLiteral("templates.sqlite")));
        Db.SetParam(QStringLiteral("OpenMode"), QStringLiteral("Create"));
        Db.Open();
        Exec("CREATE TABLE templates (id INTEGER PRIMARY KEY, bytes BLOB, text TEXT)");
        Exec("INSERT INTO templates (bytes, text) VALUES (NULL, NULL)");
        Rows.SetSQL(QStringLiteral("SELECT id, bytes, text FROM templates"));
        Rows.Open();
    }
    void Exec(const char *Sql)
    {
        TDBQuery q(&Db);
        q.SetSQL(QString::fromUtf8(Sql));
        q.ExecSQL();
    }
    // The row as the database holds it now.
    void Reread() { Rows.Open(); }
    QTemporaryDir Dir;
    TDBConnection Db;
    TDBQuery Rows{&Db};
};

} // namespace

using TemplateFields = EngineTest;

// Saved into a field and read back from the database, the template has its
// title and objects again; the text field holds the template's text form.
TEST_F(TemplateFields, SavedAndLoadedThroughBothFields)
{
    struct Route
    {
        const char *Name;
        const char *Column;
        void (TDQReport::*Save)(const TDBField &);
        bool (TDQReport::*Load)(const TDBField &);
    };
    const Route routes[] = {
        {"blob field", "bytes", &TDQReport::SaveToBlobField, &TDQReport::LoadFromBlobField},
        {"text field", "text", &TDQReport::SaveToMemoField, &TDQReport::LoadFromMemoField},
    };
    for (const Route &route : routes) {
        SCOPED_TRACE(route.Name);
        TemplateFieldsDb db;
        TDQReport source;
        MakeFieldTemplate(source);
        const QString column = QString::fromLatin1(route.Column);
        db.Rows.Edit();
        (source.*route.Save)(db.Rows.FieldByName(column));
        db.Rows.Post();
        db.Reread();

        TDQReport loaded;
        loaded.FShowErrorMsg = false;
        ASSERT_TRUE((loaded.*route.Load)(db.Rows.FieldByName(column))) << loaded.ErrorMsg.toStdString();
        EXPECT_EQ(loaded.ReportInfo.Title, QString::fromUtf8("运单"));
        EXPECT_EQ(loaded.Pages()->Count(), 1);
        EXPECT_EQ(FieldTemplateMemoText(loaded), QString::fromUtf8("寄件人"));
        // The field holds the template file's bytes, or their text form.
        TMemoryStream saved;
        source.SaveToStream(&saved);
        if (column == u"text")
            EXPECT_EQ(db.Rows.FieldByName(column).AsString(), source.SaveToAnsiString());
        else
            EXPECT_EQ(db.Rows.FieldByName(column).AsBytes(), saved.Bytes());
    }
}

// An empty field or one that holds no template is refused: false, with the
// report's error set.
TEST_F(TemplateFields, AnEmptyOrForeignFieldLoadsNothing)
{
    struct Case
    {
        const char *Name;
        const char *Sql;
        const char *Column;
        bool Blob;
    };
    const Case cases[] = {
        {"null blob", "UPDATE templates SET bytes = NULL", "bytes", true},
        {"foreign bytes", "UPDATE templates SET bytes = x'00112233445566778899aabbccdd'", "bytes", true},
        {"null text", "UPDATE templates SET text = NULL", "text", false},
        {"text that is no hexadecimal form", "UPDATE templates SET text = 'not a template'", "text", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        TemplateFieldsDb db;
        db.Exec(c.Sql);
        db.Reread();
        TDQReport r;
        r.FShowErrorMsg = false;
        MakeFieldTemplate(r);
        const TDBField field = db.Rows.FieldByName(QString::fromLatin1(c.Column));
        EXPECT_FALSE(c.Blob ? r.LoadFromBlobField(field) : r.LoadFromMemoField(field));
        EXPECT_TRUE(r.ErrorFlag);
        EXPECT_FALSE(r.ErrorMsg.isEmpty());
    }
}

// Templates linked into this test program: by path, by name under ":/",
// and by number. A name that is none is an error naming it.
TEST_F(TemplateFields, TemplatesLinkedAsResources)
{
    TDQReport fromFile;
    fromFile.FShowErrorMsg = false;
    ASSERT_TRUE(fromFile.LoadFromFile(DQFixturePath(QStringLiteral("dqf/bands.dqf"))))
        << fromFile.ErrorMsg.toStdString();
    const int pages = fromFile.Pages()->Count();
    const int objects = int(fromFile.Pages()->Pages(0)->Objects().size());
    ASSERT_GT(objects, 0);

    TDQReport r;
    r.FShowErrorMsg = false;
    for (const char *name : {":/reports/bands.dqf", "reports/bands.dqf"}) {
        SCOPED_TRACE(name);
        r.Clear();
        ASSERT_TRUE(r.LoadFromResourceName(QString::fromLatin1(name))) << r.ErrorMsg.toStdString();
        EXPECT_EQ(r.Pages()->Count(), pages);
        EXPECT_EQ(int(r.Pages()->Pages(0)->Objects().size()), objects);
    }
    TDQReport numbered;
    numbered.FShowErrorMsg = false;
    ASSERT_TRUE(numbered.LoadFromFile(DQFixturePath(QStringLiteral("dqf/pages.dqf"))));
    ASSERT_TRUE(r.LoadFromResourceID(7)) << r.ErrorMsg.toStdString();
    EXPECT_EQ(r.Pages()->Count(), numbered.Pages()->Count());
    EXPECT_NE(r.Pages()->Count(), pages);

    for (const char *missing : {":/reports/none.dqf", ""}) {
        SCOPED_TRACE(missing);
        EXPECT_FALSE(r.LoadFromResourceName(QString::fromLatin1(missing)));
        EXPECT_TRUE(r.ErrorFlag);
        EXPECT_TRUE(r.ErrorMsg.contains(QString::fromUtf8("找不到报表资源"))) << r.ErrorMsg.toStdString();
    }
    EXPECT_FALSE(r.LoadFromResourceID(8));
    EXPECT_TRUE(r.ErrorMsg.endsWith(QStringLiteral(":/8")));
}
