#pragma once
// All text measuring goes through TextMetrics, so that line breaks and text
// widths are the same on every machine and in every thread. Widths are whole
// device pixels: a string is as wide as the sum of its characters' advances
// plus the character spacing once per character, with no kerning.
#include <QFont>
#include <QHash>
#include <QList>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <thread>

// A font as the measuring code sees it, in the pixels of one device.
struct TFontSpec
{
    QString Name;
    // Device pixels. Negative: character (em) height; positive: cell height
    // (ascent + descent); 0: the default of 12 pixels character height.
    int Height = -12;
    // TFontStyles bits: 1 bold, 2 italic, 4 underline, 8 strikeout.
    uint8_t Style = 0;
    // Average character width the font is scaled to; 0 keeps its own.
    int CharWidth = 0;
    // Text angle in tenths of degrees, counter-clockwise. Not used for
    // measuring: a rotated string has the same advances.
    int Orientation = 0;

    bool Bold() const { return Style & 1; }
    bool Italic() const { return Style & 2; }
    bool Underline() const { return Style & 4; }
    bool StrikeOut() const { return Style & 8; }
    friend bool operator==(const TFontSpec &, const TFontSpec &) = default;
};

// Vertical metrics of a font on a device, in whole pixels.
struct TTextMetric
{
    int Height = 0;          // cell height: Ascent + Descent
    int Ascent = 0;          // cell top to baseline
    int Descent = 0;         // baseline to cell bottom
    int InternalLeading = 0; // Height minus the character (em) height
    int ExternalLeading = 0; // extra line gap the font suggests
    int AveCharWidth = 0;    // advance of 'x'
};

class TextMetrics
{
public:
    virtual ~TextMetrics() = default;

    virtual TTextMetric GetTextMetric(const TFontSpec &font) = 0;
    // Advance of one character (a code point) in whole pixels.
    virtual int CharAdvance(const TFontSpec &font, char32_t ch) = 0;

    // One advance per UTF-16 unit, each including charExtra; the low half of
    // a surrogate pair gets 0 (the pair's advance sits on its high half).
    virtual QList<int> CharAdvances(const TFontSpec &font, const QString &text, int charExtra = 0);
    // The same into Out, resized to the text's length: a caller that keeps
    // one list from text to text makes none each time. Metric, when given,
    // gets GetTextMetric(font), found with the advances.
    virtual void FillCharAdvances(const TFontSpec &font, const QString &text, int charExtra, QList<int> &Out,
                                  TTextMetric *Metric = nullptr);
    // Sum of CharAdvances.
    virtual int TextWidth(const TFontSpec &font, const QString &text, int charExtra = 0);
    // The cell height (GetTextMetric().Height).
    int TextHeight(const TFontSpec &font);
};

// Fixed metrics for tests, independent of installed fonts. With e the
// character height in pixels (-Height; a positive Height is taken as e too,
// 0 as 12):
//   - a character in the CJK ranges (U+1100..U+11FF, U+2E80..U+A4CF,
//     U+AC00..U+D7A3, U+F900..U+FAFF, U+FE30..U+FE4F, U+FF00..U+FF60,
//     U+FFE0..U+FFE6, U+20000 and above) advances e pixels;
//   - every other character advances e / 2 pixels (integer division);
//   - bold adds nothing, italic adds nothing;
//   - with CharWidth w > 0: w pixels for other characters, 2 x w for CJK;
//   - Ascent = e * 7 / 8 (integer division), Descent = e - Ascent,
//     Height = e, no leading, AveCharWidth = the advance of 'x'.
class TFixedTextMetrics : public TextMetrics
{
public:
    TTextMetric GetTextMetric(const TFontSpec &font) override;
    int CharAdvance(const TFontSpec &font, char32_t ch) override;

    static bool IsWideChar(char32_t ch);
    static int EmPixels(const TFontSpec &font);
};

// Metrics of the installed fonts through Qt (the font table decides the
// real family): kerning off, full hinting, advances rounded to whole pixels
// and cached per font and character. Vertical metrics follow the desktop
// platform's rule (the font's Windows ascent and descent, scaled and
// rounded). Fonts served by the CJK substitute family (the "宋体" family
// and the other Chinese faces of the font table) get the vertical metrics
// of the Chinese system fonts instead: no internal leading, ascent 220/256
// of the character height, rounded; so the baseline sits where those fonts
// put it and does not drop. Safe to use from several threads.
class TQtTextMetrics : public TextMetrics
{
public:
    TQtTextMetrics();
    ~TQtTextMetrics() override;

    TTextMetric GetTextMetric(const TFontSpec &font) override;
    int CharAdvance(const TFontSpec &font, char32_t ch) override;
    // Look the font up once for the whole string.
    QList<int> CharAdvances(const TFontSpec &font, const QString &text, int charExtra = 0) override;
    void FillCharAdvances(const TFontSpec &font, const QString &text, int charExtra, QList<int> &Out,
                          TTextMetric *Metric = nullptr) override;
    int TextWidth(const TFontSpec &font, const QString &text, int charExtra = 0) override;

    // The Qt font that draws `font` with exactly these metrics: pixel size
    // = the character height, kerning off, full hinting.
    QFont CreateQFont(const TFontSpec &font);
    // Character height in pixels of the font (resolves a positive cell height).
    int EmPixels(const TFontSpec &font);
    // Whether the font resolves to the CJK substitute family.
    bool IsCjkSubstitute(const TFontSpec &font);

private:
    struct FontData;
    FontData &Data(const TFontSpec &font);
    // Advance from the font's cache; the caller holds its AdvanceMutex.
    static int CachedAdvance(FontData &data, char32_t ch);
    // Measures every character of text from From on that the font's cache
    // does not hold yet, in one trip to the font engine; the caller holds
    // its AdvanceMutex.
    static void LearnAdvances(FontData &data, const QString &text, qsizetype From);
    // Calls Each(index, advance) for every character of text (the index of
    // its first UTF-16 unit), the lock taken only once one is not known.
    template <class F> void EachAdvance(FontData &data, const QString &text, F Each);

    // A font as it was asked for, so that a repeated request finds its
    // entry without building the case-folded key.
    struct AskedFont
    {
        QString Name;
        int Height = 0;
        int Style = 0;
        int CharWidth = 0;
        friend bool operator==(const AskedFont &, const AskedFont &) = default;
        friend size_t qHash(const AskedFont &k, size_t seed = 0) { return qHashMulti(seed, k.Name, k.Height, k.Style, k.CharWidth); }
    };
    // The entry of a font not found under its key, made unless another
    // thread made it meanwhile; takes FMakeMutex.
    FontData *Make(const TFontSpec &font, const QString &key, const AskedFont &asked);

    // Tells the instances apart for each thread's last-found font (an
    // address may be reused by a later instance).
    const uint64_t FSerial;
    std::shared_mutex FMutex;
    std::mutex FMakeMutex;  // held while a new entry is made
    QHash<QString, std::shared_ptr<FontData>> FFonts;
    QHash<AskedFont, FontData *> FAsked;
};

// The process-wide Qt metrics that canvases use by default.
TQtTextMetrics &DefaultTextMetrics();

// While an object of this class lives, the work that loads and asks the
// toolkit's font engines for the text data every thread shares (a font's
// entry in the metrics, advances not known yet, the glyphs the PDF writer
// shapes) is done on one thread of its own, whichever thread needs it; the
// others wait for the answer. The toolkit keeps font engines per thread and
// loads them one thread at a time, so threads that draw pages at once would
// each load the same engines, one after the other. Objects may overlap, on
// any threads: the thread starts with the first and is told to end when
// the last ends; it lets its engines go on its own and is joined when the
// next one starts or the application goes, so none is left running. Needs
// the GUI application (made here when the program makes it on demand).
class TFontEngineThread
{
public:
    TFontEngineThread();
    ~TFontEngineThread();
    TFontEngineThread(const TFontEngineThread &) = delete;
    TFontEngineThread &operator=(const TFontEngineThread &) = delete;

    // Whether one runs now.
    static bool Running();
};

// Runs Work on the font-engine thread while one runs, the caller waiting
// for it (an exception it raises is raised here), else on the calling
// thread. Work that asks for more font work runs it in place. Work must not
// wait for a lock that a thread holds while it waits here for other work.
void DQRunFontWork(const std::function<void()> &Work);

// Reads the installed fonts' table on a thread of its own while the caller
// goes on (building a report, say), so that the first text measured or
// drawn later does not wait for it: reading the font configuration takes
// about as long as drawing a dozen pages. Needs the GUI application (a
// program that makes it on demand makes it here); the destructor waits for
// the thread, so the object must end before the application does. Text
// measured or drawn meanwhile waits for the table, as it would if it read
// it itself; ending the object before handing text work to other threads
// also orders the reading before that work for tools that check threads
// (the toolkit's own locks are not seen by them).
class TFontTablePreload
{
public:
    TFontTablePreload();
    ~TFontTablePreload();
    TFontTablePreload(const TFontTablePreload &) = delete;
    TFontTablePreload &operator=(const TFontTablePreload &) = delete;

private:
    std::thread FThread;
};
