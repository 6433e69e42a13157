#pragma once
// Renders a job's pages into one PDF document in memory. Each page has the
// exact size of its paper: the PDF writer of the toolkit rounds page sizes
// to whole points, so the page boxes are corrected after rendering (a
// 230 x 127 mm paper must stay 651.97 x 360 points, or the spooler would
// see a different paper).
#include <QByteArray>
#include <QList>
#include <QSizeF>

#include <memory>

#include "platform/print/PrintBackend.h"

class QBuffer;
class QPainter;
class QPdfWriter;

class PdfPageWriter
{
public:
    PdfPageWriter();
    ~PdfPageWriter();
    PdfPageWriter(const PdfPageWriter &) = delete;
    PdfPageWriter &operator=(const PdfPageWriter &) = delete;

    void SetTitle(const QString &Title) { FTitle = Title; }
    // A page in device pixels (see PrintPageGeometry). EPrintError for a
    // page without size.
    QPainter *BeginPage(const PrintPageGeometry &Page);
    void EndPage();
    // The finished document; ends an open page. An empty document (no page)
    // is an error: the spooler would print nothing and call it done.
    QByteArray Finish();
    int PageCount() const { return static_cast<int>(FPages.size()); }

    // Sets the page boxes of `Pdf`, in page order, to the exact sizes given
    // (points), keeping each page's top edge where the content was placed.
    // Returns the input unchanged when its layout is not the expected one.
    static QByteArray FixPageBoxes(const QByteArray &Pdf, const QList<QSizeF> &Sizes);

private:
    QString FTitle;
    std::unique_ptr<QBuffer> FBuffer;
    std::unique_ptr<QPdfWriter> FWriter;
    std::unique_ptr<QPainter> FPainter;
    QList<QSizeF> FPages;
    bool FPageOpen = false;
    int FResolution = 0;
};

// Print to file: the job's pages as one PDF file, replaced atomically.
class PdfFileJob : public PrintJob
{
public:
    PdfFileJob(const QString &FileName, const QString &Title);
    QPainter *BeginPage(const PrintPageGeometry &Page) override { return FWriter.BeginPage(Page); }
    void EndPage() override { FWriter.EndPage(); }
    void Finish() override;
    void Abort() override { FAborted = true; }
    int PageCount() const override { return FWriter.PageCount(); }

private:
    QString FFileName;
    PdfPageWriter FWriter;
    bool FAborted = false;
};
