#include "platform/gui/TextMetrics.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QGuiApplication>
#include <QFontMetricsF>
#include <QRawFont>
#include <QVarLengthArray>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <exception>
#include <limits>
#include <mutex>

#include "platform/core/GuiOnDemand.h"

namespace {

int roundHalfUp(double v)
{
    return static_cast<int>(std::floor(v + 0.5));
}

// Big-endian readers for the font tables; 0 when the table is too short.
int readU16(const QByteArray &table, int offset)
{
    if (offset < 0 || offset + 2 > table.size())
        return 0;
    const auto *p = reinterpret_cast<const uchar *>(table.constData()) + offset;
    return (p[0] << 8) | p[1];
}

int readS16(const QByteArray &table, int offset)
{
    const int v = readU16(table, offset);
    return v >= 0x8000 ? v - 0x10000 : v;
}

// The Chinese system fonts have no internal leading and put the baseline at
// 220/256 of the character height.
// The largest character height in pixels a font is measured and drawn at:
// any height a script sets (the minimum integer among them) stays a number
// the arithmetic on it can hold.
constexpr int kMaxEmPixels = 32768;

int EmOfHeight(int height)
{
    if (height == 0)
        return 12;
    return height < 0 ? (height < -kMaxEmPixels ? kMaxEmPixels : -height) : std::min(height, kMaxEmPixels);
}

constexpr int kCjkAscentNum = 220;
constexpr int kCjkAscentDen = 256;

QFont makeQFont(const TFontSpec &font, int em)
{
    QFont f(font.Name);
    f.setFamilies(QStringList{font.Name});
    f.setPixelSize(std::max(1, em));
    f.setWeight(font.Bold() ? QFont::Bold : QFont::Normal);
    f.setItalic(font.Italic());
    f.setUnderline(font.Underline());
    f.setStrikeOut(font.StrikeOut());
    f.setKerning(false);
    f.setHintingPreference(QFont::PreferFullHinting);
    return f;
}

bool isCjkFamily(const QString &family)
{
    return family.startsWith(QLatin1String("WenQuanYi"), Qt::CaseInsensitive);
}

// Design-unit metrics of a font's tables, for the platform's vertical rule.
struct DesignMetrics
{
    bool Valid = false;
    int UnitsPerEm = 0;
    int WinAscent = 0;
    int WinDescent = 0;
    int AvgCharWidth = 0;
    int HheaAscender = 0;
    int HheaDescender = 0;
    int LineGap = 0;
};

DesignMetrics designMetrics(const QFont &font)
{
    DesignMetrics m;
    const QRawFont raw = QRawFont::fromFont(font);
    if (!raw.isValid())
        return m;
    const QByteArray head = raw.fontTable("head");
    const QByteArray os2 = raw.fontTable("OS/2");
    const QByteArray hhea = raw.fontTable("hhea");
    m.UnitsPerEm = readU16(head, 18);
    if (m.UnitsPerEm <= 0 || os2.size() < 78)
        return m;
    m.AvgCharWidth = readS16(os2, 2);
    m.WinAscent = readU16(os2, 74);
    m.WinDescent = readU16(os2, 76);
    m.HheaAscender = readS16(hhea, 4);
    m.HheaDescender = readS16(hhea, 6);
    m.LineGap = readS16(hhea, 8);
    m.Valid = m.WinAscent + m.WinDescent > 0;
    return m;
}

QString fontKey(const TFontSpec &font)
{
    return font.Name.toCaseFolded() + QLatin1Char('|') + QString::number(font.Height) + QLatin1Char('|')
           + QString::number(font.Style & 3) + QLatin1Char('|') + QString::number(font.CharWidth);
}

} // namespace

// ---------------------------------------------------------------------------

QList<int> TextMetrics::CharAdvances(const TFontSpec &font, const QString &text, int charExtra)
{
    QList<int> result(text.size(), 0);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            const char32_t ch = QChar::surrogateToUcs4(c, text.at(i + 1));
            result[i] = CharAdvance(font, ch) + charExtra;
            ++i; // the low half keeps 0
            continue;
        }
        result[i] = CharAdvance(font, c.unicode()) + charExtra;
    }
    return result;
}

void TextMetrics::FillCharAdvances(const TFontSpec &font, const QString &text, int charExtra, QList<int> &Out,
                                   TTextMetric *Metric)
{
    Out = CharAdvances(font, text, charExtra);
    if (Metric)
        *Metric = GetTextMetric(font);
}

int TextMetrics::TextWidth(const TFontSpec &font, const QString &text, int charExtra)
{
    int width = 0;
    for (int a : CharAdvances(font, text, charExtra))
        width += a;
    return width;
}

int TextMetrics::TextHeight(const TFontSpec &font)
{
    return GetTextMetric(font).Height;
}

// ---------------------------------------------------------------------------

bool TFixedTextMetrics::IsWideChar(char32_t ch)
{
    return (ch >= 0x1100 && ch <= 0x11FF) || (ch >= 0x2E80 && ch <= 0xA4CF) || (ch >= 0xAC00 && ch <= 0xD7A3)
           || (ch >= 0xF900 && ch <= 0xFAFF) || (ch >= 0xFE30 && ch <= 0xFE4F) || (ch >= 0xFF00 && ch <= 0xFF60)
           || (ch >= 0xFFE0 && ch <= 0xFFE6) || ch >= 0x20000;
}

int TFixedTextMetrics::EmPixels(const TFontSpec &font)
{
    return EmOfHeight(font.Height);
}

TTextMetric TFixedTextMetrics::GetTextMetric(const TFontSpec &font)
{
    const int e = EmPixels(font);
    TTextMetric m;
    m.Ascent = e * 7 / 8;
    m.Descent = e - m.Ascent;
    m.Height = e;
    m.AveCharWidth = CharAdvance(font, U'x');
    return m;
}

int TFixedTextMetrics::CharAdvance(const TFontSpec &font, char32_t ch)
{
    const bool wide = IsWideChar(ch);
    if (font.CharWidth > 0)
        return wide ? 2 * font.CharWidth : font.CharWidth;
    const int e = EmPixels(font);
    return wide ? e : e / 2;
}

// ---------------------------------------------------------------------------

struct TQtTextMetrics::FontData
{
    // Qt fonts cache their engine per thread inside the shared font data,
    // so each use gets a font object of its own instead of a copy of one.
    QFont Fresh() const
    {
        QFont f = makeQFont(Spec, Em);
        if (Stretch > 0)
            f.setStretch(Stretch);
        return f;
    }

    TFontSpec Spec;
    int Stretch = 0;
    QFont Font; // used while the entry is built, by one thread
    int Em = 0;
    bool Cjk = false;
    TTextMetric Metric;
    std::mutex AdvanceMutex;
    QHash<char32_t, int> Advances;
    // The advances of Advances again, for reading without the lock (every
    // thread that draws text measures, and would wait for the others):
    // slots holding (code point + 1) << 32 | advance, 0 where nothing is
    // known; the Latin-1 ones by code point, the others in a table filled
    // up to three quarters. Both are written under AdvanceMutex only.
    std::array<std::atomic<uint64_t>, 256> Latin{};
    static constexpr size_t kSlots = 2048;
    std::unique_ptr<std::atomic<uint64_t>[]> Slots{new std::atomic<uint64_t>[kSlots]()};
    size_t SlotCount = 0;

    static size_t SlotOf(char32_t ch) { return (size_t(ch) * 0x9E3779B1u >> 7) & (kSlots - 1); }
    // The advance of ch when known, without the lock.
    bool Known(char32_t ch, int &Advance) const
    {
        const uint64_t want = uint64_t(ch) + 1;
        if (ch < Latin.size()) {
            const uint64_t slot = Latin[ch].load(std::memory_order_relaxed);
            Advance = static_cast<int>(static_cast<uint32_t>(slot));
            return (slot >> 32) == want;
        }
        for (size_t i = SlotOf(ch), n = 0; n < kSlots; i = (i + 1) & (kSlots - 1), ++n) {
            const uint64_t slot = Slots[i].load(std::memory_order_acquire);
            if (slot == 0)
                return false;
            if ((slot >> 32) == want) {
                Advance = static_cast<int>(static_cast<uint32_t>(slot));
                return true;
            }
        }
        return false;
    }
    // Under AdvanceMutex.
    void Remember(char32_t ch, int Advance)
    {
        if (ch < Latin.size()) {
            Latin[ch].store((uint64_t(ch) + 1) << 32 | static_cast<uint32_t>(Advance), std::memory_order_relaxed);
            return;
        }
        if (SlotCount >= kSlots / 4 * 3)
            return;
        size_t i = SlotOf(ch);
        while (Slots[i].load(std::memory_order_relaxed) != 0)
            i = (i + 1) & (kSlots - 1);
        Slots[i].store((uint64_t(ch) + 1) << 32 | static_cast<uint32_t>(Advance), std::memory_order_release);
        ++SlotCount;
    }
};

namespace {

std::atomic<uint64_t> NextMetricsSerial{1};

// The fonts each thread found last: a run of measurements in a few fonts
// (a line, a memo, the text objects of a page taking turns) then skips the
// hash and the lock, which threads measuring at once would all pass
// through. Entries stay in the cache for the instance's lifetime, so the
// pointer stays good while the serial matches a live instance.
struct LastFont
{
    uint64_t Serial = 0;
    QString Name;
    int Height = 0;
    int Style = 0;
    int CharWidth = 0;
    void *Data = nullptr;
};
constexpr int kLastFonts = 8;
struct LastFonts
{
    LastFont Fonts[kLastFonts];
    int Next = 0;  // the entry replaced next
    // The entries found last and before it, tried first: texts measured on
    // the screen and drawn on a device take turns in two fonts.
    int Recent[2] = {0, 0};
};
thread_local LastFonts LastFound;

} // namespace

TQtTextMetrics::TQtTextMetrics() : FSerial(NextMetricsSerial.fetch_add(1)) {}
TQtTextMetrics::~TQtTextMetrics() = default;

TQtTextMetrics::FontData &TQtTextMetrics::Data(const TFontSpec &font)
{
    LastFonts &lastFonts = LastFound;
    // Names are mostly copies of one string, which share their characters.
    const int style = font.Style & 3;
    auto matches = [&](const LastFont &last) {
        return last.Height == font.Height && last.Serial == FSerial && last.Style == style &&
               last.CharWidth == font.CharWidth &&
               (last.Name.constData() == font.Name.constData() ? last.Name.size() == font.Name.size()
                                                               : last.Name == font.Name);
    };
    int *recent = lastFonts.Recent;
    if (matches(lastFonts.Fonts[recent[0]]))
        return *static_cast<FontData *>(lastFonts.Fonts[recent[0]].Data);
    if (matches(lastFonts.Fonts[recent[1]])) {
        std::swap(recent[0], recent[1]);
        return *static_cast<FontData *>(lastFonts.Fonts[recent[0]].Data);
    }
    for (int k = 0; k < kLastFonts; ++k)
        if (matches(lastFonts.Fonts[k])) {
            recent[1] = recent[0];
            recent[0] = k;
            return *static_cast<FontData *>(lastFonts.Fonts[k].Data);
        }
    // Fonts need the GUI application; a program that makes it on demand
    // makes it now (an entry found above was made with it).
    DQNeedGuiApplication();
    const AskedFont asked{font.Name, font.Height, font.Style & 3, font.CharWidth};
    auto remember = [&](FontData *d) -> FontData & {
        lastFonts.Fonts[lastFonts.Next] = LastFont{FSerial, asked.Name, asked.Height, asked.Style, asked.CharWidth, d};
        lastFonts.Recent[1] = lastFonts.Recent[0];
        lastFonts.Recent[0] = lastFonts.Next;
        lastFonts.Next = (lastFonts.Next + 1) % kLastFonts;
        return *d;
    };
    {
        std::shared_lock lock(FMutex);
        auto it = FAsked.constFind(asked);
        if (it != FAsked.constEnd())
            return remember(*it);
    }
    const QString key = fontKey(font);
    auto known = [&]() -> FontData * {
        std::unique_lock lock(FMutex);
        auto it = FFonts.constFind(key);
        if (it == FFonts.constEnd())
            return nullptr;
        FAsked.insert(asked, it->get());
        return it->get();
    };
    if (FontData *d = known())
        return remember(d);
    FontData *made = nullptr;
    DQRunFontWork([&] { made = Make(font, key, asked); });
    return remember(made);
}

TQtTextMetrics::FontData *TQtTextMetrics::Make(const TFontSpec &font, const QString &key, const AskedFont &asked)
{
    // One thread makes a new entry while the others that need one wait:
    // making it loads fonts, which the toolkit does one thread at a time
    // anyway, and an entry made twice would load them twice.
    std::lock_guard making(FMakeMutex);
    {
        std::unique_lock lock(FMutex);
        auto it = FFonts.constFind(key);
        if (it != FFonts.constEnd()) {
            FAsked.insert(asked, it->get());
            return it->get();
        }
    }

    auto data = std::make_shared<FontData>();
    // The character height: a positive height is a cell height and is
    // turned into the character height by the font's own cell ratio.
    const bool cjk = isCjkFamily(QFontInfo(makeQFont(font, 100)).family());
    int em = 12;
    if (font.Height < 0) {
        em = EmOfHeight(font.Height);
    } else if (font.Height > 0) {
        em = EmOfHeight(font.Height);
        if (!cjk) {
            const DesignMetrics dm = designMetrics(makeQFont(font, 100));
            if (dm.Valid)
                em = std::max(1, roundHalfUp(double(em) * dm.UnitsPerEm / (dm.WinAscent + dm.WinDescent)));
        }
    }
    data->Spec = font;
    data->Em = em;
    data->Cjk = cjk;
    data->Font = makeQFont(font, em);

    TTextMetric &m = data->Metric;
    const DesignMetrics dm = cjk ? DesignMetrics{} : designMetrics(data->Font);
    int naturalAverage = 0;
    if (cjk) {
        m.Ascent = roundHalfUp(double(em) * kCjkAscentNum / kCjkAscentDen);
        m.Descent = em - m.Ascent;
        naturalAverage = std::max(1, em / 2);
    } else if (dm.Valid) {
        const double scale = double(em) / dm.UnitsPerEm;
        m.Ascent = roundHalfUp(dm.WinAscent * scale);
        m.Descent = roundHalfUp(dm.WinDescent * scale);
        const int gap = dm.LineGap - ((dm.WinAscent + dm.WinDescent) - (dm.HheaAscender - dm.HheaDescender));
        m.ExternalLeading = std::max(0, roundHalfUp(gap * scale));
        naturalAverage = std::max(1, roundHalfUp(dm.AvgCharWidth * scale));
    } else {
        const QFontMetricsF fm(data->Font);
        m.Ascent = roundHalfUp(fm.ascent());
        m.Descent = roundHalfUp(fm.descent());
        naturalAverage = std::max(1, roundHalfUp(fm.averageCharWidth()));
    }
    m.Height = m.Ascent + m.Descent;
    m.InternalLeading = std::max(0, m.Height - em);

    if (font.CharWidth > 0) {
        const int stretch = std::clamp(roundHalfUp(100.0 * font.CharWidth / naturalAverage), 1, 4000);
        data->Font.setStretch(stretch);
        data->Stretch = stretch;
        m.AveCharWidth = font.CharWidth;
    } else {
        m.AveCharWidth = naturalAverage;
    }

    std::unique_lock lock(FMutex);
    FFonts.insert(key, data);
    FAsked.insert(asked, data.get());
    return data.get();
}

TTextMetric TQtTextMetrics::GetTextMetric(const TFontSpec &font)
{
    return Data(font).Metric;
}

void TQtTextMetrics::LearnAdvances(FontData &d, const QString &text, qsizetype From)
{
    QVarLengthArray<char32_t, 64> wanted;
    const qsizetype n = text.size();
    for (qsizetype i = From; i < n; ++i) {
        const QChar c = text.at(i);
        char32_t ch = c.unicode();
        if (c.isHighSurrogate() && i + 1 < n && text.at(i + 1).isLowSurrogate())
            ch = QChar::surrogateToUcs4(c, text.at(++i));
        if (!d.Advances.contains(ch) && !wanted.contains(ch))
            wanted.append(ch);
    }
    if (wanted.isEmpty())
        return;
    QVarLengthArray<int, 64> advances(wanted.size());
    DQRunFontWork([&] {
        const QFontMetricsF fm(d.Fresh());
        for (qsizetype k = 0; k < wanted.size(); ++k) {
            const char32_t ch = wanted[k];
            double advance = 0;
            if (ch < 0x10000)
                advance = fm.horizontalAdvance(QChar(static_cast<char16_t>(ch)));
            else
                advance = fm.horizontalAdvance(QString::fromUcs4(&ch, 1));
            advances[k] = roundHalfUp(advance);
        }
    });
    for (qsizetype k = 0; k < wanted.size(); ++k) {
        d.Advances.insert(wanted[k], advances[k]);
        d.Remember(wanted[k], advances[k]);
    }
}

int TQtTextMetrics::CachedAdvance(FontData &d, char32_t ch)
{
    auto it = d.Advances.constFind(ch);
    if (it != d.Advances.constEnd())
        return *it;
    LearnAdvances(d, ch < 0x10000 ? QString(QChar(static_cast<char16_t>(ch))) : QString::fromUcs4(&ch, 1), 0);
    return d.Advances.value(ch);
}

int TQtTextMetrics::CharAdvance(const TFontSpec &font, char32_t ch)
{
    FontData &d = Data(font);
    int a = 0;
    if (d.Known(ch, a))
        return a;
    std::lock_guard lock(d.AdvanceMutex);
    return CachedAdvance(d, ch);
}

template <class F> void TQtTextMetrics::EachAdvance(FontData &d, const QString &text, F Each)
{
    std::unique_lock lock(d.AdvanceMutex, std::defer_lock);
    auto advance = [&](char32_t ch, qsizetype i) {
        int a = 0;
        if (!lock.owns_lock()) {
            if (d.Known(ch, a))
                return a;
            lock.lock();
            // The rest of the text measured in one go: each trip to the
            // font engine may mean waiting for another thread.
            LearnAdvances(d, text, i);
        }
        return CachedAdvance(d, ch);
    };
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (c.isHighSurrogate() && i + 1 < n && text.at(i + 1).isLowSurrogate()) {
            Each(i, advance(QChar::surrogateToUcs4(c, text.at(i + 1)), i));
            ++i;
            continue;
        }
        Each(i, advance(c.unicode(), i));
    }
}

QList<int> TQtTextMetrics::CharAdvances(const TFontSpec &font, const QString &text, int charExtra)
{
    QList<int> result(text.size(), 0);
    EachAdvance(Data(font), text, [&](qsizetype i, int a) { result[i] = a + charExtra; });
    return result;
}

void TQtTextMetrics::FillCharAdvances(const TFontSpec &font, const QString &text, int charExtra, QList<int> &Out,
                                      TTextMetric *Metric)
{
    // Within the list's room (and unshared) no new list is made; the low
    // half of a surrogate pair keeps 0.
    FontData &data = Data(font);
    if (Metric)
        *Metric = data.Metric;
    Out.resize(text.size());
    int *advances = Out.data();
    std::fill(advances, advances + text.size(), 0);
    EachAdvance(data, text, [&](qsizetype i, int a) { advances[i] = a + charExtra; });
}

int TQtTextMetrics::TextWidth(const TFontSpec &font, const QString &text, int charExtra)
{
    int width = 0;
    EachAdvance(Data(font), text, [&](qsizetype, int a) { width += a + charExtra; });
    return width;
}

QFont TQtTextMetrics::CreateQFont(const TFontSpec &font)
{
    // The cache ignores underline and strikeout (they do not change the
    // metrics), so they are set here.
    QFont f = Data(font).Fresh();
    f.setUnderline(font.Underline());
    f.setStrikeOut(font.StrikeOut());
    return f;
}

int TQtTextMetrics::EmPixels(const TFontSpec &font)
{
    return Data(font).Em;
}

bool TQtTextMetrics::IsCjkSubstitute(const TFontSpec &font)
{
    return Data(font).Cjk;
}

TQtTextMetrics &DefaultTextMetrics()
{
    static TQtTextMetrics metrics;
    return metrics;
}

TFontTablePreload::TFontTablePreload()
{
    // The table is read for text to come, which needs the GUI application:
    // a program that makes it on demand makes it now. Without it there is
    // no font table to read.
    DQNeedGuiApplication();
    if (qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        FThread = std::thread([] { QFontDatabase::families(); });
}

TFontTablePreload::~TFontTablePreload()
{
    if (FThread.joinable())
        FThread.join();
}

// ---------------------------------------------------------------------------

namespace {

struct FontWork
{
    const std::function<void()> *Work = nullptr;
    std::exception_ptr Error;
    bool Finished = false;
};

// The font-engine thread and the work waiting for it.
struct FontWorker
{
    std::mutex Life;  // held while the thread starts or is joined
    std::mutex Lock;
    std::condition_variable Wake;  // work queued, or the end
    std::condition_variable Done;  // work finished
    std::deque<FontWork *> Queue;
    int Users = 0;
    bool Stop = false;
    std::thread Thread;
    // A thread told to end, joined when the next one starts or the
    // application goes: ending, it lets its font engines go, which takes
    // about a millisecond nobody need wait for.
    std::thread Ending;

    // Under Life.
    void JoinEnding()
    {
        if (Ending.joinable())
            Ending.join();
    }
    ~FontWorker()
    {
        std::lock_guard life(Life);
        JoinEnding();
    }
};

FontWorker &TheFontWorker()
{
    static FontWorker worker;
    return worker;
}

// The ending thread goes before the application: its font engines belong
// to it.
void JoinEndingFontWorker()
{
    FontWorker &w = TheFontWorker();
    std::lock_guard life(w.Life);
    w.JoinEnding();
}

thread_local bool OnFontThread = false;

void RunFontWorker(FontWorker &w)
{
    OnFontThread = true;
    std::unique_lock lock(w.Lock);
    for (;;) {
        w.Wake.wait(lock, [&] { return w.Stop || !w.Queue.empty(); });
        // Work queued before the end is still done.
        if (w.Queue.empty())
            return;
        FontWork *work = w.Queue.front();
        w.Queue.pop_front();
        lock.unlock();
        try {
            (*work->Work)();
        } catch (...) {
            work->Error = std::current_exception();
        }
        lock.lock();
        work->Finished = true;
        w.Done.notify_all();
    }
}

} // namespace

TFontEngineThread::TFontEngineThread()
{
    // Fonts need the GUI application, which only the thread that may make
    // it makes.
    DQNeedGuiApplication();
    FontWorker &w = TheFontWorker();
    std::lock_guard life(w.Life);
    // The thread told to end last must have seen its end before the next
    // one starts.
    if (w.Users == 0)
        w.JoinEnding();
    std::lock_guard lock(w.Lock);
    if (w.Users++ == 0) {
        w.Stop = false;
        w.Thread = std::thread(RunFontWorker, std::ref(w));
        static std::once_flag routine;
        std::call_once(routine, [] { qAddPostRoutine(JoinEndingFontWorker); });
    }
}

TFontEngineThread::~TFontEngineThread()
{
    FontWorker &w = TheFontWorker();
    std::lock_guard life(w.Life);
    {
        std::lock_guard lock(w.Lock);
        if (--w.Users > 0)
            return;
        w.Stop = true;
        w.Wake.notify_all();
    }
    w.Ending = std::move(w.Thread);
}

bool TFontEngineThread::Running()
{
    FontWorker &w = TheFontWorker();
    std::lock_guard lock(w.Lock);
    return w.Users > 0;
}

void DQRunFontWork(const std::function<void()> &Work)
{
    if (OnFontThread) {
        Work();
        return;
    }
    FontWorker &w = TheFontWorker();
    FontWork work;
    work.Work = &Work;
    {
        std::unique_lock lock(w.Lock);
        if (w.Users == 0) {
            lock.unlock();
            Work();
            return;
        }
        w.Queue.push_back(&work);
        w.Wake.notify_one();
        w.Done.wait(lock, [&] { return work.Finished; });
    }
    if (work.Error)
        std::rethrow_exception(work.Error);
}
