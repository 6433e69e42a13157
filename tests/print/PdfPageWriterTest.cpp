/*
 * Drives the PDF page writer through whole documents and reads the results back with a separate
 * probe, so paper sizes are judged from the finished bytes. Pages are begun, drawn and ended in
 * turn, and only then is the document finished. The same sequence is repeated through a job that
 * writes to a named file, including a path that cannot be opened and a job given up halfway.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QPainter>
#include <QTemporaryDir>

#include "platform/print/PdfPageWriter.h"
#include "tests/print/PdfProbe.h"

namespace {

// Millimetres become points at 72 to the 25.4 mm inch: 230 mm gives 651.97.
PrintPageGeometry Page(double wmm, double hmm, int dpi = 600)
{
    PrintPageGeometry g;
    g.WidthPoints = wmm * 72 / 25.4;
    g.HeightPoints = hmm * 72 / 25.4;
    g.DpiX = g.DpiY = dpi;
    g.OffsetX = g.OffsetY = 100;
    return g;
}

} // namespace

TEST(PdfPageWriter, PagesKeepTheirExactPaperSize)
{
    PdfPageWriter writer;
    writer.SetTitle(QStringLiteral("运单"));
    struct Case
    {
        double WidthMM, HeightMM, WidthPt, HeightPt;
    };
    const Case cases[] = {
        {230, 127, 651.97, 360.00},  // the toolkit alone would make 652 x 360
        {297, 210, 841.89, 595.28},
        {100.05, 150.3, 283.61, 426.05},
    };
    for (const Case &c : cases) {
        QPainter *p = writer.BeginPage(Page(c.WidthMM, c.HeightMM));
        ASSERT_NE(p, nullptr);
        p->drawRect(0, 0, 1000, 500);
        writer.EndPage();
    }
    EXPECT_EQ(writer.PageCount(), 3);
    const QByteArray pdf = writer.Finish();
    const QList<QSizeF> sizes = pdfprobe::PageSizes(pdf);
    ASSERT_EQ(sizes.size(), 3);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        // The tolerance is tight enough to catch rounding to whole points: 652 is 0.03 away from
        // 651.97 and fails.
        EXPECT_NEAR(sizes[i].width(), cases[i].WidthPt, 0.005);
        EXPECT_NEAR(sizes[i].height(), cases[i].HeightPt, 0.005);
    }
    EXPECT_TRUE(pdfprobe::CrossReferenceIsConsistent(pdf));
}

TEST(PdfPageWriter, BadPagesAndEmptyDocumentsAreErrors)
{
    PdfPageWriter empty;
    EXPECT_THROW(empty.Finish(), EPrintError);
    PdfPageWriter writer;
    EXPECT_THROW(writer.BeginPage(Page(0, 100)), EPrintError);
    PrintPageGeometry nodpi = Page(100, 100);
    // DpiX stays 600, so one zero axis is enough for the page to be refused.
    nodpi.DpiY = 0;
    EXPECT_THROW(writer.BeginPage(nodpi), EPrintError);
}

TEST(PdfPageWriter, UnexpectedLayoutIsLeftAlone)
{
    const QByteArray cases[] = {
        QByteArray("%PDF-1.4\n1 0 obj\n<< /MediaBox [0 0 10 10] >>\nendobj\n"),           // no table
        QByteArray("%PDF-1.4\n1 0 obj\n<< /MediaBox [0 0 10] >>\nendobj\nstartxref\n9\n"), // odd box
        QByteArray("%PDF-1.4\nstartxref\n999999\n%%EOF\n"),                                // table beyond the end
        QByteArray(),
    };
    for (const QByteArray &pdf : cases)
        EXPECT_EQ(PdfPageWriter::FixPageBoxes(pdf, {QSizeF(5, 5)}), pdf);
}

TEST(PdfPageWriter, PrintToFile)
{
    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("out.pdf"));
    PdfFileJob job(name, QStringLiteral("t"));
    job.BeginPage(Page(230, 127));
    job.EndPage();
    job.Finish();
    QFile f(name);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QList<QSizeF> sizes = pdfprobe::PageSizes(f.readAll());
    ASSERT_EQ(sizes.size(), 1);
    EXPECT_NEAR(sizes[0].width(), 651.97, 0.005);

    PdfFileJob bad(dir.filePath(QStringLiteral("missing/dir/out.pdf")), QString());
    // Creating the job and beginning a page must not throw here; the missing directory is reported
    // by Finish.
    bad.BeginPage(Page(10, 10));
    EXPECT_THROW(bad.Finish(), EPrintError);

    const QString aborted = dir.filePath(QStringLiteral("aborted.pdf"));
    PdfFileJob dropped(aborted, QString());
    dropped.BeginPage(Page(10, 10));
    dropped.Abort();
    // After Abort, Finish must neither throw nor create the file, even though the page was never
    // ended.
    dropped.Finish();
    EXPECT_FALSE(QFile::exists(aborted));
}
