#include "platform/print/PrintBackend.h"

#include <mutex>
#include <utility>

#include "platform/print/CupsPrintBackend.h"

namespace {

std::mutex BackendLock;
std::shared_ptr<PrintBackend> Installed;

} // namespace

std::shared_ptr<PrintBackend> DQPrintBackendShared()
{
    std::lock_guard<std::mutex> guard(BackendLock);
    if (!Installed)
        Installed = std::make_shared<CupsPrintBackend>();
    return Installed;
}

PrintBackend &DQPrintBackend()
{
    return *DQPrintBackendShared();
}

void DQSetPrintBackend(std::shared_ptr<PrintBackend> Backend)
{
    std::lock_guard<std::mutex> guard(BackendLock);
    Installed = std::move(Backend);
}

bool PrinterCapabilities::AcceptsSize(int Width, int Height) const
{
    return AcceptsCustomSize() && Width >= CustomMinWidth && Height >= CustomMinHeight && Width <= CustomMaxWidth
           && Height <= CustomMaxHeight;
}

void DQFitJobPaper(const PrinterCapabilities &Caps, PrintJobSettings &Settings)
{
    if (!Settings.FileName.isEmpty() || !Settings.PaperKey.isEmpty() || Settings.PaperWidth <= 0
        || Settings.PaperHeight <= 0 || Caps.AcceptsSize(Settings.PaperWidth, Settings.PaperHeight))
        return;
    const PrintPaper *chosen = nullptr;
    for (const PrintPaper &p : Caps.Papers) {
        // A tenth of a millimetre short still holds the page (the sizes of
        // the printer system are rounded).
        if (p.Key.isEmpty() || p.Width + 1 < Settings.PaperWidth || p.Height + 1 < Settings.PaperHeight)
            continue;
        // The narrowest, then the shortest: what the page leaves free is
        // the least across the feed (Letter is smaller than A4 but wider).
        if (!chosen || p.Width < chosen->Width || (p.Width == chosen->Width && p.Height < chosen->Height))
            chosen = &p;
    }
    for (const PrintPaper &p : Caps.Papers)
        if (!chosen && !p.Key.isEmpty() && p.Width > 0 && p.Height > 0 && p.Code == Caps.DefaultPaper)
            chosen = &p;
    if (!chosen)
        return;  // it lists nothing to print on: the request goes as it is
    Settings.PaperCode = chosen->Code;
    Settings.PaperKey = chosen->Key;
    Settings.PaperWidth = chosen->Width;
    Settings.PaperHeight = chosen->Height;
    Settings.PaperFitted = true;
}

PrintPageGeometry DQPageOnJobPaper(const PrintJobSettings &Settings, PrintPageGeometry Page)
{
    if (!Settings.PaperFitted)
        return Page;
    double width = Settings.PaperWidth * 72.0 / 254, height = Settings.PaperHeight * 72.0 / 254;
    if (Settings.Landscape)
        std::swap(width, height);
    Page.WidthPoints = width;
    Page.HeightPoints = height;
    return Page;
}

QStringList DQPpdFontNames(const QByteArray &Ppd)
{
    QStringList names;
    static const QByteArray key("*Font ");
    for (const QByteArray &raw : Ppd.split('\n')) {
        const QByteArray line = raw.endsWith('\r') ? raw.chopped(1) : raw;
        if (!line.startsWith(key))
            continue;
        const qsizetype colon = line.indexOf(':', key.size());
        if (colon < 0)
            continue;
        const QString name = QString::fromLatin1(line.mid(key.size(), colon - key.size())).trimmed();
        if (!name.isEmpty() && !names.contains(name))
            names << name;
    }
    return names;
}
