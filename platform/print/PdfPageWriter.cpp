/*
 * Builds a print job's PDF in one of two ways and puts it into a file. Painter pages go through
 * one QPdfWriter into a memory buffer, and at the end their page boxes are rewritten in the
 * finished bytes. PDF pages go through a PdfDocumentWriter to a device opened at the first page.
 * The job document settles on one way with its first page and refuses to mix them; the file job
 * supplies the device and replaces the target when Finish commits. Pages are begun and ended in
 * turn, and Finish comes last.
 */
#include "platform/print/PdfPageWriter.h"

#include <QBuffer>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>

#include <cmath>

#include "platform/core/GuiOnDemand.h"
#include "platform/print/PdfDocument.h"

namespace {

// A stretch of the original bytes and the text that replaces it. Pos counts in the unchanged
// document, also when earlier patches change the length.
struct Patch
{
    qsizetype Pos = 0;
    qsizetype Len = 0;
    QByteArray Text;
};

QByteArray Num(double v)
{
    QByteArray s = QByteArray::number(v, 'f', 4);
    // Drops trailing zeros: 595.2760 becomes 595.276 and 842.0000 becomes 842. The test for the
    // point protects whole numbers, so 100 keeps its zeros.
    while (s.contains('.') && (s.endsWith('0') || s.endsWith('.')))
        s.chop(1);
    return s;
}

// Parses "[a b c d]" at pos; returns the position after "]" or -1.
qsizetype ParseBox(const QByteArray &pdf, qsizetype pos, double box[4])
{
    // The search starts after the opening bracket, which the caller has already passed. The limit
    // of 200 bytes rejects a bracket that belongs to something else.
    const qsizetype close = pdf.indexOf(']', pos);
    if (close < 0 || close - pos > 200)
        return -1;
    const QList<QByteArray> parts = pdf.mid(pos, close - pos).simplified().split(' ');
    if (parts.size() != 4)
        return -1;
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        box[i] = parts[i].toDouble(&ok);
        if (!ok)
            return -1;
    }
    return close + 1;
}

} // namespace

PdfPageWriter::PdfPageWriter() = default;

// The painter must end while the writer and buffer it paints on still exist.
PdfPageWriter::~PdfPageWriter()
{
    if (FPainter && FPainter->isActive())
        FPainter->end();
}

QPainter *PdfPageWriter::BeginPage(const PrintPageGeometry &Page)
{
    if (FPageOpen)
        EndPage();
    if (!(Page.WidthPoints > 0) || !(Page.HeightPoints > 0) || !std::isfinite(Page.WidthPoints)
        || !std::isfinite(Page.HeightPoints) || Page.DpiX <= 0 || Page.DpiY <= 0)
        throw EPrintError(QStringLiteral("Page without size: %1 x %2 points").arg(Page.WidthPoints).arg(Page.HeightPoints));

    const QPageLayout layout(QPageSize(QSizeF(Page.WidthPoints, Page.HeightPoints), QPageSize::Point, QString(),
                                       QPageSize::ExactMatch),
                             QPageLayout::Portrait, QMarginsF(0, 0, 0, 0), QPageLayout::Point);
    if (!FWriter) {
        // The document's fonts need the GUI application.
        DQNeedGuiApplication();
        FBuffer = std::make_unique<QBuffer>();
        FBuffer->open(QIODevice::WriteOnly);
        FWriter = std::make_unique<QPdfWriter>(FBuffer.get());
        FWriter->setCreator(QStringLiteral("Dovetail"));
        FWriter->setTitle(FTitle);
        // The first page's horizontal resolution holds for the whole document; later pages with
        // another one are scaled to it below.
        FResolution = Page.DpiX;
        FWriter->setResolution(FResolution);
        FWriter->setPageLayout(layout);
        FPainter = std::make_unique<QPainter>();
        if (!FPainter->begin(FWriter.get()))
            throw EPrintError(QStringLiteral("Cannot start the PDF document"));
    } else {
        // The layout applies to pages started after it, so it has to be set before newPage.
        FWriter->setPageLayout(layout);
        FWriter->newPage();
    }
    // FixPageBoxes matches these sizes to the page boxes by their order.
    FPages.append(QSizeF(Page.WidthPoints, Page.HeightPoints));
    FPageOpen = true;

    // Device pixels: the writer's resolution is the horizontal one; a
    // different vertical resolution is a scale, and the origin sits at the
    // printable area's corner.
    FPainter->resetTransform();
    FPainter->scale(static_cast<double>(FResolution) / Page.DpiX, static_cast<double>(FResolution) / Page.DpiY);
    FPainter->translate(Page.OffsetX, Page.OffsetY);
    return FPainter.get();
}

// Writes nothing: the next BeginPage starts a new page, and Finish closes the last one.
void PdfPageWriter::EndPage()
{
    FPageOpen = false;
}

QByteArray PdfPageWriter::Finish()
{
    if (FPageOpen)
        EndPage();
    if (!FPainter || FPages.isEmpty())
        throw EPrintError(QStringLiteral("The print job has no pages"));
    // Ending the painter completes the document in the buffer, so the bytes are taken after it.
    // With the painter gone, a second Finish throws.
    FPainter->end();
    FPainter.reset();
    FWriter.reset();
    const QByteArray pdf = FBuffer->data();
    FBuffer.reset();
    return FixPageBoxes(pdf, FPages);
}

// Gives the pages their exact sizes by editing the finished bytes. Whatever does not look as
// expected returns the document unchanged, so there is no half-edited result.
QByteArray PdfPageWriter::FixPageBoxes(const QByteArray &Pdf, const QList<QSizeF> &Sizes)
{
    static const QByteArray key("/MediaBox");
    QList<Patch> patches;
    qsizetype pos = 0;
    while ((pos = Pdf.indexOf(key, pos)) >= 0) {
        qsizetype open = pos + key.size();
        while (open < Pdf.size() && Pdf[open] == ' ')
            ++open;
        if (open >= Pdf.size() || Pdf[open] != '[')
            return Pdf;
        double box[4];
        const qsizetype end = ParseBox(Pdf, open + 1, box);
        if (end < 0)
            return Pdf;
        const int index = static_cast<int>(patches.size());
        if (index >= Sizes.size())
            return Pdf;
        const QSizeF want = Sizes[index];
        // Content was placed from the top edge down: keep the top edge.
        const double top = box[3];
        // With a box of 0 0 595 842 and a wanted size of 595.276 x 841.89, the new box is [0 0.11
        // 595.276 842].
        const QByteArray text = "[" + Num(box[0]) + " " + Num(top - want.height()) + " " + Num(box[0] + want.width())
                                + " " + Num(top) + "]";
        patches.append(Patch{open, end - open, text});
        pos = end;
    }
    if (patches.size() != Sizes.size())
        return Pdf;

    // The cross-reference table: "xref", "0 N", N entries of 20 bytes.
    const qsizetype startxref = Pdf.lastIndexOf("startxref");
    if (startxref < 0)
        return Pdf;
    bool ok = false;
    // Skips the nine letters of the keyword; the first line after it holds the byte position of
    // the table.
    const qsizetype xrefPos = Pdf.mid(startxref + 9, 32).trimmed().split('\n').value(0).trimmed().toLongLong(&ok);
    if (!ok || xrefPos <= 0 || xrefPos >= startxref || !Pdf.mid(xrefPos, 4).startsWith("xref"))
        return Pdf;
    qsizetype line = Pdf.indexOf('\n', xrefPos);
    if (line < 0)
        return Pdf;
    const qsizetype headerEnd = Pdf.indexOf('\n', line + 1);
    if (headerEnd < 0)
        return Pdf;
    const QList<QByteArray> header = Pdf.mid(line + 1, headerEnd - line - 1).trimmed().split(' ');
    if (header.size() != 2)
        return Pdf;
    const qsizetype count = header[1].toLongLong(&ok);
    const qsizetype entries = headerEnd + 1;
    if (!ok || count <= 0 || entries + count * 20 > startxref)
        return Pdf;
    // The table is copied below with just its offsets changed, so each box must lie before it.
    for (const Patch &p : patches)
        if (p.Pos >= xrefPos)
            return Pdf;

    // Moves an old offset by the length changes of the patches before it. Replacing [0 0 595 842]
    // by [0 0.11 595.276 842] adds 7 bytes, so an object after it at 5000 moves to 5007.
    auto shifted = [&](qsizetype offset) {
        qsizetype delta = 0;
        for (const Patch &p : patches)
            if (p.Pos < offset)
                delta += p.Text.size() - p.Len;
        return offset + delta;
    };

    QByteArray out;
    out.reserve(Pdf.size() + 64 * patches.size());
    qsizetype from = 0;
    for (const Patch &p : patches) {
        out += Pdf.mid(from, p.Pos - from);
        out += p.Text;
        from = p.Pos + p.Len;
    }
    out += Pdf.mid(from, entries - from);
    for (qsizetype i = 0; i < count; ++i) {
        QByteArray entry = Pdf.mid(entries + i * 20, 20);
        if (entry.size() != 20 || entry[10] != ' ')
            return Pdf;
        // Entries in use begin with a ten-digit byte offset. Free entries hold an object number
        // there and must stay as they are.
        if (entry[17] == 'n') {
            const qsizetype offset = entry.left(10).toLongLong(&ok);
            if (!ok)
                return Pdf;
            // Padding with zeros keeps the entry at 20 bytes, so the table's own length does not
            // change.
            entry.replace(0, 10, QByteArray::number(shifted(offset)).rightJustified(10, '0'));
        }
        out += entry;
    }
    out += Pdf.mid(entries + count * 20, startxref - (entries + count * 20));
    out += "startxref\n" + QByteArray::number(shifted(xrefPos)) + "\n%%EOF\n";
    return out;
}

namespace {

// Takes a document whose file could not be opened: the job goes on and
// reports the failure when it finishes, as a job writing at the end does.
class DiscardDevice : public QIODevice
{
protected:
    qint64 readData(char *, qint64) override { return -1; }
    // Reports each write as complete, so the document writer runs on to its end without a file.
    qint64 writeData(const char *, qint64 len) override { return len; }
};

} // namespace

PdfJobDocument::PdfJobDocument() = default;
PdfJobDocument::~PdfJobDocument() = default;

// The title is passed on when a document is created, so it has to be set before the first page.
void PdfJobDocument::SetTitle(const QString &Title)
{
    FTitle = Title;
    FPainterPages.SetTitle(Title);
}

QPainter *PdfJobDocument::BeginPage(const PrintPageGeometry &Page)
{
    if (FDirect)
        throw EPrintError(QStringLiteral("A print job cannot mix painter pages with PDF pages"));
    return FPainterPages.BeginPage(Page);
}

// Device is called once, at the first PDF page. The writer gets a plain pointer, so the caller
// keeps the device alive.
PdfPagePainter *PdfJobDocument::BeginPdfPage(const PrintPageGeometry &Page, const std::function<QIODevice *()> &Device)
{
    if (FPainterPages.PageCount() > 0)
        throw EPrintError(QStringLiteral("A print job cannot mix painter pages with PDF pages"));
    if (!FDirect) {
        FDirect = std::make_unique<PdfDocumentWriter>(Device());
        FDirect->SetTitle(FTitle);
    }
    return FDirect->BeginPage(Page);
}

void PdfJobDocument::EndPage()
{
    if (FDirect)
        FDirect->EndPage();
    else
        FPainterPages.EndPage();
}

int PdfJobDocument::PageCount() const
{
    return FDirect ? FDirect->PageCount() : FPainterPages.PageCount();
}

// Returns the document for painter pages. PDF pages have already gone to the device, and the
// result is then empty.
QByteArray PdfJobDocument::Finish()
{
    if (!FDirect)
        return FPainterPages.Finish();
    FDirect->Finish();
    return QByteArray();
}

PdfFileJob::PdfFileJob(const QString &FileName, const QString &Title) : FFileName(FileName)
{
    FDocument.SetTitle(Title);
}

// An unfinished file is dropped: the old file stays as it was.
PdfFileJob::~PdfFileJob() = default;

PdfPagePainter *PdfFileJob::BeginPdfPage(const PrintPageGeometry &Page)
{
    return FDocument.BeginPdfPage(Page, [this]() -> QIODevice * {
        // QSaveFile writes to a temporary file and replaces the target on commit, so the old file
        // survives a failed job.
        FFile = std::make_unique<QSaveFile>(FFileName);
        if (FFile->open(QIODevice::WriteOnly))
            return FFile.get();
        // The error text is saved before the file object goes, for Finish to report.
        FOpenError = FFile->errorString();
        FFile.reset();
        FDiscard = std::make_unique<DiscardDevice>();
        FDiscard->open(QIODevice::WriteOnly);
        return FDiscard.get();
    });
}

// Drops what was written so far; a later Finish returns without doing anything.
void PdfFileJob::Abort()
{
    FAborted = true;
    if (FFile)
        FFile->cancelWriting();
}

void PdfFileJob::Finish()
{
    if (FAborted)
        return;
    const QByteArray pdf = FDocument.Finish();
    // A failed opening is reported here, after the pages are drawn, the same moment at which a job
    // of painter pages reports it.
    if (FDiscard)
        throw EPrintError(QStringLiteral("不能写入文件“%1”：%2").arg(FFileName, FOpenError));
    if (FFile) {
        if (!FFile->commit())
            throw EPrintError(QStringLiteral("不能写入文件“%1”：%2").arg(FFileName, FFile->errorString()));
        return;
    }
    // Painter pages come back as bytes, so their file is opened just now and written in one piece.
    // Leaving by an exception before commit keeps the old file.
    QSaveFile file(FFileName);
    if (!file.open(QIODevice::WriteOnly))
        throw EPrintError(QStringLiteral("不能写入文件“%1”：%2").arg(FFileName, file.errorString()));
    if (file.write(pdf) != pdf.size() || !file.commit())
        throw EPrintError(QStringLiteral("不能写入文件“%1”：%2").arg(FFileName, file.errorString()));
}
