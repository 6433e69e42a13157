#include "platform/print/PrintBackend.h"

#include <QHash>
#include <QSet>
#include <QStringDecoder>

#include <cctype>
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

std::shared_ptr<PrintBackend> DQSetPrintBackend(std::shared_ptr<PrintBackend> Backend)
{
    std::lock_guard<std::mutex> guard(BackendLock);
    std::swap(Installed, Backend);
    return Backend;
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
    QSet<QString> seen; // a list lookup per line made 80,000 fonts take seconds
    static const QByteArray key("*Font ");
    for (const QByteArray &raw : Ppd.split('\n')) {
        const QByteArray line = raw.endsWith('\r') ? raw.chopped(1) : raw;
        if (!line.startsWith(key))
            continue;
        const qsizetype colon = line.indexOf(':', key.size());
        if (colon < 0)
            continue;
        const QString name = QString::fromLatin1(line.mid(key.size(), colon - key.size())).trimmed();
        if (!name.isEmpty() && !seen.contains(name)) {
            seen.insert(name);
            names << name;
        }
    }
    return names;
}

namespace {

// A text of a description file: <hex> runs are bytes; UTF-8 where the
// bytes are, Latin-1 otherwise (the files' default encoding).
QString PpdText(const QByteArray &Raw)
{
    QByteArray bytes;
    bytes.reserve(Raw.size());
    for (qsizetype i = 0; i < Raw.size(); ++i) {
        const char c = Raw[i];
        if (c != '<') {
            bytes += c;
            continue;
        }
        // Scan only as far as the run of hex digits and blanks goes: no
        // '<' lies inside such a run, so no byte is scanned more than twice
        // and a line of '<' without '>' stays linear.
        QByteArray hex;
        qsizetype end = i + 1;
        for (; end < Raw.size(); ++end) {
            const unsigned char h = static_cast<unsigned char>(Raw[end]);
            if (std::isxdigit(h))
                hex += char(h);
            else if (h != ' ' && h != '\t' && h != '\n' && h != '\v' && h != '\f' && h != '\r')
                break;
        }
        if (end >= Raw.size() || Raw[end] != '>' || hex.isEmpty() || hex.size() % 2 != 0) {
            bytes += c;
            continue;
        }
        bytes += QByteArray::fromHex(hex);
        i = end;
    }
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8.decode(bytes);
    return (utf8.hasError() ? QString::fromLatin1(bytes) : text).trimmed();
}

struct PpdLine
{
    QByteArray Main;     // main keyword without '*'
    QByteArray Option;   // option keyword, may be empty
    QByteArray Text;     // its translation, may be empty
    QByteArray Value;    // after the colon, trimmed
};

// "*Main Option/Text: Value"; false for comments and other lines.
bool SplitPpdLine(const QByteArray &Line, PpdLine &Out)
{
    if (!Line.startsWith('*') || Line.startsWith("*%"))
        return false;
    const qsizetype colon = Line.indexOf(':');
    const QByteArray head = colon < 0 ? Line.mid(1) : Line.mid(1, colon - 1);
    Out.Value = colon < 0 ? QByteArray() : Line.mid(colon + 1).trimmed();
    const qsizetype space = head.indexOf(' ');
    Out.Main = (space < 0 ? head : head.left(space)).trimmed();
    const QByteArray rest = space < 0 ? QByteArray() : head.mid(space + 1).trimmed();
    const qsizetype slash = rest.indexOf('/');
    Out.Option = (slash < 0 ? rest : rest.left(slash)).trimmed();
    Out.Text = slash < 0 ? QByteArray() : rest.mid(slash + 1);
    return !Out.Main.isEmpty();
}

} // namespace

QList<PrinterOption> DQPpdOptions(const QByteArray &Ppd)
{
    QList<PrinterOption> options;
    QHash<QByteArray, int> index;           // keyword -> position in options
    QHash<QByteArray, QByteArray> defaults; // keyword -> default choice
    // Chinese texts: the simplified ones win over the plain "zh" ones.
    QHash<QByteArray, std::pair<int, QString>> optionTexts, choiceTexts;
    QSet<std::pair<int, QByteArray>> choiceKeys; // option position, choice key
    QString group;
    const QList<QByteArray> lines = Ppd.split('\n');
    for (qsizetype n = 0; n < lines.size(); ++n) {
        QByteArray line = lines[n];
        if (line.endsWith('\r'))
            line.chop(1);
        PpdLine l;
        if (!SplitPpdLine(line, l))
            continue;
        // A quoted value may go on over several lines.
        if (l.Value.count('"') % 2 == 1)
            while (n + 1 < lines.size() && !lines[++n].contains('"')) {
            }
        if (l.Main == "OpenGroup") {
            const qsizetype slash = l.Value.indexOf('/');
            group = PpdText(slash < 0 ? l.Value : l.Value.mid(slash + 1));
        } else if (l.Main == "CloseGroup") {
            group.clear();
        } else if (l.Main == "OpenUI" || l.Main == "JCLOpenUI") {
            const QByteArray keyword = l.Option.startsWith('*') ? l.Option.mid(1) : l.Option;
            if (keyword.isEmpty() || keyword == "PageSize" || keyword == "PageRegion" || index.contains(keyword))
                continue;
            PrinterOption o;
            o.Keyword = QString::fromLatin1(keyword);
            o.Text = l.Text.isEmpty() ? o.Keyword : PpdText(l.Text);
            o.Group = group;
            index.insert(keyword, int(options.size()));
            options.append(o);
        } else if (l.Main.startsWith("Default") && l.Option.isEmpty()) {
            const QByteArray value = l.Value.trimmed();
            if (!value.isEmpty())
                defaults.insert(l.Main.mid(7), value);
        } else if (const qsizetype dot = l.Main.indexOf('.'); dot > 0) {
            const QByteArray lang = l.Main.left(dot), what = l.Main.mid(dot + 1);
            const int rank = lang == "zh_CN" ? 2 : lang == "zh" ? 1 : 0;
            if (rank == 0 || l.Text.isEmpty())
                continue;
            const QString text = PpdText(l.Text);
            auto keep = [&](QHash<QByteArray, std::pair<int, QString>> &Texts, const QByteArray &Key) {
                if (!text.isEmpty() && Texts.value(Key).first < rank)
                    Texts.insert(Key, {rank, text});
            };
            if (what == "Translation")
                keep(optionTexts, l.Option);
            else
                keep(choiceTexts, what + ' ' + l.Option);
        } else if (const auto at = index.constFind(l.Main); at != index.cend() && !l.Option.isEmpty()) {
            // A set of the option's keys: a list lookup per choice made
            // 160,000 choices take most of a minute.
            if (!choiceKeys.contains({*at, l.Option})) {
                choiceKeys.insert({*at, l.Option});
                const QString key = QString::fromLatin1(l.Option);
                options[*at].Choices.append({key, l.Text.isEmpty() ? key : PpdText(l.Text)});
            }
        }
    }
    QList<PrinterOption> out;
    for (PrinterOption &o : options) {
        if (o.Choices.isEmpty())
            continue;
        const QByteArray keyword = o.Keyword.toLatin1();
        if (const auto t = optionTexts.constFind(keyword); t != optionTexts.cend())
            o.Text = t->second;
        for (PrinterOptionChoice &c : o.Choices)
            if (const auto t = choiceTexts.constFind(keyword + ' ' + c.Key.toLatin1()); t != choiceTexts.cend())
                c.Text = t->second;
        // A default the option does not offer is no default.
        const QString def = QString::fromLatin1(defaults.value(keyword));
        for (const PrinterOptionChoice &c : std::as_const(o.Choices))
            if (c.Key == def)
                o.Default = def;
        out.append(std::move(o));
    }
    return out;
}

QList<PpdPaper> DQPpdPapers(const QByteArray &Ppd)
{
    QList<PpdPaper> papers;
    QHash<QByteArray, int> index;  // keyword -> position in papers
    QHash<QByteArray, QByteArray> dimensions;
    const QList<QByteArray> lines = Ppd.split('\n');
    for (QByteArray line : lines) {
        if (line.endsWith('\r'))
            line.chop(1);
        PpdLine l;
        if (!SplitPpdLine(line, l) || l.Option.isEmpty())
            continue;
        if (l.Main == "PageSize" && !index.contains(l.Option) && l.Option != "Custom") {
            index.insert(l.Option, int(papers.size()));
            const QString key = QString::fromLatin1(l.Option);
            papers.append(PpdPaper{key, l.Text.isEmpty() ? key : PpdText(l.Text), 0, 0});
        } else if (l.Main == "PaperDimension" && !dimensions.contains(l.Option)) {
            QByteArray value = l.Value;
            value.replace('"', ' ');
            dimensions.insert(l.Option, value.simplified());
        }
    }
    for (PpdPaper &p : papers) {
        const QList<QByteArray> wh = dimensions.value(p.Key.toLatin1()).split(' ');
        bool okW = false, okH = false;
        const double w = wh.value(0).toDouble(&okW), h = wh.value(1).toDouble(&okH);
        // Sizes past any paper (a hundred metres) are damage, not paper.
        if (wh.size() == 2 && okW && okH && w > 0 && h > 0 && w < 3e5 && h < 3e5) {
            p.Width = w;
            p.Height = h;
        }
    }
    return papers;
}

QString DQPpdSourceKeyword(const QString &Choice)
{
    // The scheduler's own names for the common trays first.
    const auto is = [&](const char *Name) { return Choice.compare(QLatin1String(Name), Qt::CaseInsensitive) == 0; };
    const auto starts = [&](const char *Name) { return Choice.startsWith(QLatin1String(Name), Qt::CaseInsensitive); };
    if (starts("Auto") || is("Default"))
        return QStringLiteral("auto");
    if (is("Cassette"))
        return QStringLiteral("main");
    if (is("PhotoTray"))
        return QStringLiteral("photo");
    if (is("CDTray"))
        return QStringLiteral("disc");
    if (starts("Multipurpose") || is("MP") || is("MPTray"))
        return QStringLiteral("by-pass-tray");
    if (is("LargeCapacity"))
        return QStringLiteral("large-capacity");
    if (starts("Lower"))
        return QStringLiteral("bottom");
    if (starts("Middle"))
        return QStringLiteral("middle");
    if (starts("Upper"))
        return QStringLiteral("top");
    if (starts("Side"))
        return QStringLiteral("side");
    if (is("Roll"))
        return QStringLiteral("main-roll");
    // Otherwise the keyword in lower case, words and numbers apart.
    QString out;
    bool dash = true;  // no dash at the start or twice
    for (qsizetype i = 0; i < Choice.size(); ++i) {
        const QChar c = Choice[i];
        if (c.isLetterOrNumber() && c.unicode() < 128) {
            out += c.toLower();
            dash = false;
        } else if (!dash) {
            out += u'-';
            dash = true;
        }
        const QChar next = i + 1 < Choice.size() ? Choice[i + 1] : QChar();
        if (!dash && next.unicode() < 128
            && ((!c.isUpper() && c.isLetterOrNumber() && next.isUpper()) || (!c.isDigit() && next.isDigit()))) {
            out += u'-';
            dash = true;
        }
    }
    while (out.endsWith(u'-'))
        out.chop(1);
    return out;
}
