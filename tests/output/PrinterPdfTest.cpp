// Print to file through the printer object: the canvas draws into the PDF
// document (text stays text), the page's painter still paints.
#include <gtest/gtest.h>

#include <QFile>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "tests/support/FakePrinters.h"

using PrinterPdfFile = FakePrintersTest;

// Prints two pages to a PDF without any printer, then checks the raw file and the text extracted
// from it.
TEST_F(PrinterPdfFile, CanvasTextAndPainterDrawingReachTheFile)
{
    Install(std::make_shared<FakePrintBackend>());
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    TDQPrinter p;
    p.SetPrinterIndex(0);
    p.GetSettings();
    p.SetFileName(dir.filePath(QStringLiteral("out.pdf")));
    // 230 x 127 mm in tenths of a millimetre; at 72 points per 254 tenths this gives the 651.9685
    // x 360 points of the MediaBox below.
    p.SetPrinterInfo(256, 2300, 1270, -1, dqpoPortrait, true);
    p.BeginDoc();
    for (const QString &text : {QStringLiteral("收件人 Li Si"), QStringLiteral("第二页 page two")}) {
        p.NewPage();
        TDQPrinterCanvas *c = p.Canvas();
        c->Font()->SetName(QStringLiteral("宋体"));
        c->Font()->SetSize(12);
        c->TextOut(200, 200, text);
        c->Rectangle(100, 100, 2000, 1000);
        // Drawing straight on the page's painter is not lost.
        QPainter *painter = c->Painter();
        ASSERT_NE(painter, nullptr);
        painter->fillRect(QRect(3000, 100, 400, 400), Qt::blue);
        p.EndPage();
    }
    p.EndDoc();

    // Read after EndDoc(), when the document has been completed.
    QFile f(p.FileName());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray pdf = f.readAll();
    EXPECT_EQ(pdf.count("/MediaBox [0 0 651.9685 360]"), 2);
    EXPECT_EQ(pdf.count("/Subtype /Image"), 1);  // the painter's square, once for both pages
    // A composite font in the file shows that the text was written as text and not drawn as a
    // picture.
    EXPECT_TRUE(pdf.contains("/Subtype /Type0"));

    const QString tool = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    ASSERT_FALSE(tool.isEmpty()) << "pdftotext (poppler-utils) is not installed";
    QProcess run;
    // The final "-" makes pdftotext write to standard output, where the test reads it.
    run.start(tool, {QStringLiteral("-enc"), QStringLiteral("UTF-8"), p.FileName(), QStringLiteral("-")});
    ASSERT_TRUE(run.waitForFinished(60000));
    // Spaces are removed because the extracted gaps depend on glyph positions; the expected
    // strings below have none either.
    const QString text = QString::fromUtf8(run.readAllStandardOutput()).remove(u' ');
    EXPECT_TRUE(text.contains(QStringLiteral("收件人LiSi"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("第二页pagetwo"))) << text.toStdString();
}
