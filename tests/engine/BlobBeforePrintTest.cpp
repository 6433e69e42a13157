// A picture bound to a blob field of an SQLite query: the report loads the
// blob before its before-print event, so the handler sees the picture and
// the prepared page carries it.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QTemporaryDir>

#include "platform/db/DBQuery.h"
#include "report/data/DBDataset.h"
#include "report/model/PictureView.h"
#include "tests/db/DBTestSupport.h"
#include "tests/engine/EngineFixture.h"
#include "tests/support/TemplateParts.h"

namespace {

// Encodes a plain green image as BMP bytes. Only the size matters to the test, as it tells one
// row's picture from another's.
QByteArray Bmp(int Width, int Height)
{
    QImage image(Width, Height, QImage::Format_RGB32);
    image.fill(Qt::green);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "BMP");
    return bytes;
}

// Event target that notes the picture width at the moment of the before-print call, which shows
// whether the blob was loaded by then. Views of other classes are skipped.
struct Seen : TObject
{
    void Before(QStringList &, TDQView *View)
    {
        if (auto *p = dynamic_cast<TDQPictureView *>(View))
            Widths << p->Picture()->Width();
    }
    QList<int> Widths;
};

} // namespace

using BlobBeforePrint = EngineTest;

// Fills a table with a 4x2 picture, a null and a 3x5 picture, checks how the data set recognises
// the blob column, then prepares the report twice, with and without a handler.
TEST_F(BlobBeforePrint, APictureBoundToABlobFieldLoadsItFirst)
{
    // Declared first so that it is destroyed last: the connection is gone before its folder is
    // removed.
    QTemporaryDir dir;
    std::unique_ptr<TDBConnection> db = MakeConnection(dir.filePath(QStringLiteral("pics.sqlite")), QString(), true);
    db->Open();
    TDBQuery setup(db.get());
    setup.SetSQL(QStringLiteral("CREATE TABLE pics (id INTEGER PRIMARY KEY, name TEXT, img BLOB)"));
    setup.ExecSQL();
    setup.SetSQL(QStringLiteral("INSERT INTO pics (name, img) VALUES (?, ?)"));
    for (const auto &[name, img] : {std::pair{"wide", Bmp(4, 2)}, std::pair{"none", QByteArray()},
                                    std::pair{"tall", Bmp(3, 5)}}) {
        // An empty image is bound as null, not as a blob of no bytes, which gives the middle row
        // no picture at all.
        setup.SetParams({TDBValue(QString::fromLatin1(name)), img.isEmpty() ? TDBValue() : TDBValue(img)});
        setup.ExecSQL();
    }
    TDBQuery query(db.get());
    query.SetSQL(QStringLiteral("SELECT name, img FROM pics ORDER BY id"));
    TDQDBDataset pics(nullptr, &query);
    pics.SetAliasName(QStringLiteral("Pics"));
    // Told by the first value there, wherever the cursor stands, which stays.
    EXPECT_TRUE(pics.IsBlobField(QStringLiteral("IMG")));
    EXPECT_FALSE(pics.IsBlobField(QStringLiteral("NAME")));
    // Now on the row whose img is null: the answer has to come from another row's value, and RecNo
    // shows that looking there did not move the cursor.
    query.Next();
    EXPECT_TRUE(pics.IsBlobField(QStringLiteral("IMG")));
    EXPECT_EQ(query.RecNo(), 1);
    query.Next();
    query.Next();
    // Past the last row there is no current value, yet the column is still known as a blob and the
    // query stays at its end.
    EXPECT_TRUE(pics.IsBlobField(QStringLiteral("IMG")));
    EXPECT_TRUE(query.Eof());

    for (bool handler : {true, false}) {
        SCOPED_TRACE(handler);
        TDQReport r;
        r.FShowErrorMsg = false;
        r.FCompressLevel = dqzcNone;
        TDQReportPage *page = templateparts::AddPage(r);
        auto *band = templateparts::AddBand<TDQBandMasterData>(page, QStringLiteral("M"), 0, 20);
        band->SetDataSetName(QStringLiteral("Pics"));
        auto *pic = templateparts::Add<TDQPictureView>(page, QStringLiteral("pic"), 1, 0, 15, 15);
        // A picture takes its source from its memo text. The field is written in capitals while
        // the query calls it img.
        pic->Memo()->SetText(QStringLiteral("[Pics.\"IMG\"]"));
        Seen seen;
        if (handler)
            r.FOnBeforePrint = MakeMethod<&Seen::Before>(&seen);
        ASSERT_TRUE(r.PrepareReport()) << r.ErrorMsg.toStdString();
        if (handler) {
            // One call for each row in id order. The 0 shows that the null row does not keep the
            // picture of the row before.
            EXPECT_EQ(seen.Widths, (QList<int>{4, 0, 3}));
        }
        // Printed with or without a handler looking at it.
        QList<int> printed;
        TDQEndPage *p = r.EndPages()->Pages(0);
        // Rebuilds the page's objects from the stored stream into the cache page, which has to
        // exist for the loop below and is dropped after it. Only the first page is read, so all
        // three rows must fit on it.
        p->StreamToObjects(&r, false);
        for (TDQView *v : p->CachePage()->Objects())
            if (auto *pv = dynamic_cast<TDQPictureView *>(v))
                printed << pv->Picture()->Width() * 10 + pv->Picture()->Height();
        p->RemoveCachePage();
        EXPECT_EQ(printed, (QList<int>{42, 0, 35}));
    }
}
