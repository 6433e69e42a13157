#pragma once
// Renders a job's pages into one PDF document in memory. Each page has the
// exact size of its paper: the PDF writer of the toolkit rounds page sizes
// to whole points, so the page boxes are corrected after rendering (a
// 230 x 127 mm paper must stay 651.97 x 360 points, or the spooler would
// see a different paper).
#include <QByteArray>
#include <QList>
#include <QSizeF>

#include <functional>
#include <memory>

#include "platform/print/PrintBackend.h"

class QBuffer;
class QIODevice;
class QSaveFile;
class PdfDocumentWriter;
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

// The PDF of a job, from pages of either kind: pages drawn through a
// painter go through the toolkit's writer (above), pages drawn into the
// document (BeginPdfPage) are written by PdfDocumentWriter to the device
// the job opens at its first such page. A job's pages are all of one kind.
class PdfJobDocument
{
public:
    PdfJobDocument();
    ~PdfJobDocument();
    void SetTitle(const QString &Title);
    QPainter *BeginPage(const PrintPageGeometry &Page);
    // Device: where the document goes, opened for writing on first use.
    PdfPagePainter *BeginPdfPage(const PrintPageGeometry &Page, const std::function<QIODevice *()> &Device);
    void EndPage();
    int PageCount() const;
    // Finishes the document: the painter pages' PDF, or an empty array when
    // the document was written to the device. EPrintError for no pages.
    QByteArray Finish();

private:
    QString FTitle;
    PdfPageWriter FPainterPages;
    std::unique_ptr<PdfDocumentWriter> FDirect;
};

// Print to file: the job's pages as one PDF file, replaced atomically.
class PdfFileJob : public PrintJob
{
public:
    PdfFileJob(const QString &FileName, const QString &Title);
    ~PdfFileJob() override;
    QPainter *BeginPage(const PrintPageGeometry &Page) override { return FDocument.BeginPage(Page); }
    PdfPagePainter *BeginPdfPage(const PrintPageGeometry &Page) override;
    void EndPage() override { FDocument.EndPage(); }
    void Finish() override;
    void Abort() override;
    int PageCount() const override { return FDocument.PageCount(); }

private:
    QString FFileName;
    std::unique_ptr<QSaveFile> FFile;  // the file written page by page
    std::unique_ptr<QIODevice> FDiscard;  // instead, when it cannot be opened
    QString FOpenError;
    PdfJobDocument FDocument;
    bool FAborted = false;
};
