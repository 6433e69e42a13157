/*
 * Cuts script source into classified tokens with their literal values and keeps them per source
 * text, so that going back costs an index lookup instead of a new scan. SetSource picks or makes
 * the cache of a text, and the constructor calls it so that reading can start at once. Scan hands
 * out the cached token at the current index, or has ScanToken cut the next one and TokenTyp
 * classify it, then appends it. SetPos turns a position back into an index; where no token began,
 * reading goes on outside the cache until it meets a cached start. Parsers of one thread on the
 * same string data share a cache and find tokens the others added.
 */
#include "report/interp/InterpreterParser.h"

#include <QHash>
#include <climits>
#include <array>
#include <cstdlib>
#include <deque>
#include <algorithm>
#include <iterator>
#include <new>

#include <sys/mman.h>

#include "platform/core/NameCompare.h"
#include "report/interp/InterpreterErrors.h"

namespace {

// The tokens of one cache, made in blocks that keep their addresses. A long
// unit's tokens fill megabytes, and each small page of them costs a page
// fault when first written: blocks grow from 16 KiB to 2 MiB, and the 2 MiB
// ones are aligned and offered huge pages.
class TTokenArena
{
public:
    TTokenArena() = default;
    TTokenArena(const TTokenArena &) = delete;
    TTokenArena &operator=(const TTokenArena &) = delete;
    // Tokens are built by placement new in raw memory, so the first Used slots of each block are
    // destroyed by hand before the block is freed. free suits both malloc and aligned_alloc
    // blocks.
    ~TTokenArena()
    {
        for (TBlock &b : FBlocks) {
            for (size_t i = 0; i < b.Used; ++i)
                b.Items[i].~TInterpreterToken();
            std::free(b.Items);
        }
    }

    // Growing FBlocks moves just the block descriptors, not the items they point to, which is why
    // a returned pointer stays good while the arena lives.
    TInterpreterToken *New()
    {
        if (FBlocks.empty() || FBlocks.back().Used == FBlocks.back().Capacity)
            Grow();
        TBlock &b = FBlocks.back();
        TInterpreterToken *t = new (&b.Items[b.Used]) TInterpreterToken();
        // Counted after construction, so the destructor does not touch a slot whose constructor
        // threw.
        ++b.Used;
        return t;
    }

private:
    struct TBlock
    {
        TInterpreterToken *Items = nullptr;
        size_t Used = 0;
        size_t Capacity = 0;
    };
    static constexpr size_t FirstBytes = size_t(16) << 10;
    static constexpr size_t HugeBytes = size_t(2) << 20;

    void Grow()
    {
        // Doubles what the last block really used, its capacity being rounded down. With tokens of
        // 300 bytes, 16384 bytes hold 54, so the next block has 54 * 300 * 2 = 32400 bytes; once
        // the doubled size passes 2 MiB the minimum gives exactly HugeBytes, which the test below
        // relies on.
        const size_t bytes =
            FBlocks.empty() ? FirstBytes
                            : std::min(FBlocks.back().Capacity * sizeof(TInterpreterToken) * 2, HugeBytes);
        void *mem = nullptr;
        if (bytes == HugeBytes) {
            mem = std::aligned_alloc(HugeBytes, HugeBytes);
            if (mem)
                madvise(mem, HugeBytes, MADV_HUGEPAGE);
        } else {
            mem = std::malloc(bytes);
        }
        if (!mem)
            throw std::bad_alloc();
        FBlocks.push_back({static_cast<TInterpreterToken *>(mem), 0, bytes / sizeof(TInterpreterToken)});
    }

    std::vector<TBlock> FBlocks;
};

} // namespace

// Tokens and lookup tables of one source text, shared by parsers through shared_ptr. Tokens are
// appended and not removed, so an index once handed out keeps its meaning.
struct TTokenCache
{
    // Holds the string data alive. Its address is the key in CacheMap, so no other string can take
    // that address while this cache exists.
    QString Text;
    // Tokens in source order, contiguous from position 0; each token keeps
    // its address for the life of the cache (the arena owns them).
    TTokenArena Arena;
    std::vector<TInterpreterToken *> Tokens;
    // Entry i is the ScanFrom of Tokens[i]. The values rise strictly, which the binary search in
    // SetPos needs, so both vectors must grow together.
    std::vector<int32_t> ScanFrom;
    // Token texts share one string per spelling, so that names taken from
    // a declaration compare by address with their later uses.
    QHash<QString, QString> Names;
    // Recently resolved positions (loops jump back to the same few).
    struct TSlot
    {
        // -1 marks an unused slot, as no real position is negative.
        int32_t Pos = -1;
        int32_t Index = 0;
    };
    // Indexed by the low six bits of the position: 5 and 69 share slot 5, and the later one
    // replaces the earlier. Pos tells which of them is stored.
    std::array<TSlot, 64> Jumps;
    ~TTokenCache();
};

namespace {

struct TKeyword
{
    const char16_t *Text;
    int32_t Kind;
};

// The kinds must agree with the tt constants of the header. The order does not matter to the hash,
// but KeywordText exposes it as an index.
const TKeyword WordList[] = {
    {u"not", 21},     {u"div", 24},       {u"mod", 25},        {u"and", 26},
    {u"or", 29},      {u"shl", 36},       {u"shr", 37},        {u"xor", 38},
    {u"false", 63},   {u"true", 65},      {u"begin", 66},      {u"end", 67},
    {u"if", 68},      {u"then", 69},      {u"else", 70},       {u"while", 71},
    {u"do", 72},      {u"repeat", 73},    {u"until", 74},      {u"procedure", 75},
    {u"function", 76}, {u"for", 77},      {u"to", 78},         {u"break", 79},
    {u"continue", 80}, {u"var", 81},      {u"try", 82},        {u"finally", 83},
    {u"except", 84},  {u"on", 85},        {u"raise", 86},      {u"external", 87},
    {u"unit", 88},    {u"uses", 89},      {u"const", 90},      {u"public", 91},
    {u"private", 92}, {u"protected", 93}, {u"published", 94},  {u"property", 95},
    {u"class", 96},   {u"type", 97},      {u"interface", 98},  {u"implementation", 99},
    {u"exit", 100},   {u"array", 101},    {u"of", 102},        {u"case", 103},
    {u"program", 104}, {u"in", 105},      {u"record", 106},    {u"downto", 107},
};

// Character weights of the keyword hash; chosen so that the 52 keywords
// fall into 52 distinct slots.
const uint8_t AssoIndices[32] = {118, 38,  24,  4,   113, 164, 251, 191, 142, 120, 80,
                                 3,   70,  152, 114, 231, 161, 64,  25,  248, 181, 219,
                                 122, 214, 228, 3,   221, 30,  144, 163, 5,   29};

// Adds the length, the weights of up to three leading characters and the weight of the last one,
// modulo 256. For "if" that is 2 + 142 + 164 + 164 = 472, so slot 216. n must be at least 1,
// because the last character is read.
int KeywordHash(const QChar *s, int n)
{
    // The mask with 31 gives both cases of a letter the same weight: 'a' yields 0, and 'A' yields
    // -32, whose low five bits are 0 as well.
    auto w = [](QChar c) { return int(AssoIndices[((c.unicode() & 0xFF) - u'a') & 31]); };
    int h = n;
    for (int i = 0; i < std::min(n, 3); ++i)
        h += w(s[i]);
    h += w(s[n - 1]);
    return h & 0xFF;
}

// Maps a hash slot to an index in WordList, -1 where no keyword falls. Two keywords in one slot
// would leave just the later one recognised, so a change to the word list or the weights has to
// keep the slots distinct.
struct TKeywordTable
{
    int16_t AssoValues[256];
    TKeywordTable()
    {
        std::fill(std::begin(AssoValues), std::end(AssoValues), int16_t(-1));
        for (int i = 0; i < int(std::size(WordList)); ++i) {
            QString t = QString::fromUtf16(WordList[i].Text);
            AssoValues[KeywordHash(t.constData(), int(t.size()))] = int16_t(i);
        }
    }
};

const TKeywordTable &Keywords()
{
    static const TKeywordTable table;
    return table;
}

// The kind of a one-character token. -2 differs from ttUnknown on purpose: it tells TokenTyp to go
// on with its other tests, as for the name "x".
int32_t Asso1Values(QChar c)
{
    switch (c.unicode()) {
    case u'(': return 40;
    case u')': return 41;
    case u'*': return 22;
    case u'+': return 27;
    case u',': return 42;
    case u'-': return 28;
    case u'.': return 43;
    case u'/': return 23;
    case u':': return 44;
    case u';': return 45;
    case u'<': return 32;
    case u'=': return 30;
    case u'>': return 31;
    case u'[': return 46;
    case u']': return 47;
    case u'"': return 49;
    default:
        if (c >= u'0' && c <= u'9')
            return 11;
        return -2; // no single-character kind
    }
}


inline bool IsAsciiLetter(QChar c)
{
    char16_t u = c.unicode();
    return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || u == u'_';
}
inline bool IsDigit(QChar c) { return c.unicode() >= u'0' && c.unicode() <= u'9'; }
inline bool IsHex(QChar c)
{
    char16_t u = c.unicode();
    return IsDigit(c) || (u >= u'a' && u <= u'f') || (u >= u'A' && u <= u'F');
}

using TCacheMap = QHash<const void *, std::weak_ptr<TTokenCache>>;
// One map per thread, keyed by the address of the string data. The weak pointers do not keep a
// cache alive; its destructor takes the entry out.
TCacheMap &CacheMap()
{
    // Never freed: caches may outlive this thread's static destructors.
    static thread_local TCacheMap *map = nullptr;
    if (!map)
        map = new TCacheMap();
    return *map;
}

// Scans one token starting at pos; fills tok (without caching).
void ScanToken(const QString &src, int32_t pos, TInterpreterToken &tok)
{
    const QChar *s = src.constData();
    const int32_t n = int32_t(src.size());
    // The position before blanks and comments, not the start of the token itself: it equals the
    // previous token's End, which is what GetPos returns and SetPos later looks for.
    tok.ScanFrom = pos;
    // Directly after a dot, letters of other scripts may form the name too.
    const bool member = pos > 0 && pos <= n && s[pos - 1] == u'.';
    auto at = [&](int32_t i) -> QChar { return i < n ? s[i] : QChar(u'\0'); };

    // Blanks and comments can alternate, so rounds repeat until one moves nothing.
    for (;;) {
        int32_t before = pos;
        while (pos < n) {
            char16_t c = s[pos].unicode();
            if (c == u'\t' || c == u'\n' || c == u'\r' || c == u' ')
                ++pos;
            else
                break;
        }
        QChar c = at(pos);
        if (c == u'{') {
            int32_t close = int32_t(src.indexOf(u'}', pos + 1));
            // InterpreterError must not return here: with close at -1 the position would go back
            // to 0 and the scan would start over.
            if (close < 0)
                InterpreterError(101, pos);
            pos = close + 1;
        } else if (c == u'(' && at(pos + 1) == u'*') {
            // The search starts behind both opening characters, so the star in "(*)" does not also
            // close the comment.
            int32_t close = int32_t(src.indexOf(QStringLiteral("*)"), pos + 2));
            if (close < 0)
                InterpreterError(101, pos);
            pos = close + 2;
        } else if (c == u'/' && at(pos + 1) == u'/') {
            // Stops on the line break, which the next round skips as a blank.
            pos += 2;
            while (pos < n && s[pos] != u'\r' && s[pos] != u'\n')
                ++pos;
        } else if (c == u'}' || (c == u'*' && at(pos + 1) == u')')) {
            InterpreterError(101, pos);
        }
        if (pos == before)
            break;
    }

    const int32_t start = pos;
    QChar c = at(pos);
    bool unclosed = false;
    if (pos >= n) {
        // The end of the text gives an empty token of kind ttEmpty. After trailing blanks its
        // ScanFrom is still below End; the next read gives one where both are equal, and that one
        // repeats.
        tok.Text.clear();
    } else if (IsAsciiLetter(c) || (member && c.isLetter())) {
        ++pos;
        while (pos < n && (IsAsciiLetter(s[pos]) || IsDigit(s[pos]) || (member && s[pos].isLetter())))
            ++pos;
        tok.Text = src.mid(start, pos - start);
    } else if (IsDigit(c)) {
        ++pos;
        // A dot followed by another dot ends the number, so "1..5" gives "1", ".." and "5".
        // Something like "1.5.2" is taken whole and TokenTyp then finds it unknown.
        while (pos < n && (IsDigit(s[pos]) || (s[pos] == u'.' && at(pos + 1) != u'.')))
            ++pos;
        tok.Text = src.mid(start, pos - start);
    } else if (c == u'$' && IsHex(at(pos + 1))) {
        pos += 2;
        while (pos < n && IsHex(s[pos]))
            ++pos;
        tok.Text = src.mid(start, pos - start);
    } else if (c == u'\'') {
        ++pos;
        unclosed = true;
        for (;;) {
            if (pos >= n)
                break; // cut off at the end: the position stays on the NUL
            QChar d = s[pos];
            if (d == u'\'') {
                // A doubled quote stands for one quote inside the literal, so the scan goes on
                // past both.
                if (at(pos + 1) == u'\'') {
                    pos += 2;
                    continue;
                }
                ++pos;
                unclosed = false;
                break;
            }
            // A line break ends the literal and is taken into the token, whose last character is
            // then no quote, so TokenTyp gives it no string kind.
            if (d == u'\r' || d == u'\n') {
                ++pos;
                break;
            }
            ++pos;
        }
        QString raw = src.mid(start, pos - start);
        // The outer quotes are set aside before the doubled ones are joined, since they could pair
        // up with an inner quote. Four quotes in a row have two inside, which become one: the text
        // is three quotes and Value a single one.
        if (raw.size() > 2) {
            QString inner = raw.mid(1, raw.size() - 2);
            inner.replace(QStringLiteral("''"), QStringLiteral("'"));
            raw = raw.front() + inner + raw.back();
        }
        tok.Text = raw;
    } else if (c == u'#' && IsDigit(at(pos + 1))) {
        ++pos;
        uint32_t code = 0;
        while (pos < n && IsDigit(s[pos])) {
            // Masking after every digit keeps the code within 24 bits, so a long run of digits
            // cannot overflow the 32-bit product.
            code = (code * 10 + uint32_t(s[pos].unicode() - u'0')) & 0xFFFFFF;
            ++pos;
        }
        // Codes beyond the 16-bit range become a surrogate pair.
        const char32_t ucs4 = code <= 0x10FFFF ? char32_t(code) : char32_t(code & 0xFFFF);
        // Written as a quoted literal so that TokenTyp sees a string: #65 becomes 'A'. In #13#10
        // each code is a token of its own.
        tok.Text = QStringLiteral("'") + QString::fromUcs4(&ucs4, 1) + QStringLiteral("'");
    } else if (c == u'.' || c == u'<' || c == u'=' || c == u'>') {
        QChar d = at(pos + 1);
        // These are the operators joined from two characters. ":=" is not among them and arrives
        // as a colon and an equal sign.
        if ((c == u'.' && d == u'.') || (c == u'>' && d == u'=') || (c == u'<' && (d == u'=' || d == u'>')))
            pos += 2;
        else
            pos += 1;
        tok.Text = src.mid(start, pos - start);
    } else {
        ++pos;
        tok.Text = src.mid(start, 1);
    }
    tok.End = pos;
    tok.Kind = TokenTyp(tok.Text);
    // `'a''` at the end of the text ends in a doubled quote, not a closing
    // one: it is no string.
    if (unclosed && tok.Kind == ttString)
        tok.Kind = -1;
    tok.Value.clear();
    tok.IntValue = 0;
    tok.Int64Value = 0;
    tok.Wide = false;
    tok.FloatValue = 0;
    tok.NumberOk = true;
    switch (tok.Kind) {
    case ttString:
        tok.Value = tok.Text.mid(1, tok.Text.size() - 2);
        break;
    case ttIdentifier:
    case ttArray:
        tok.Value = tok.Text;
        break;
    case ttInteger: {
        // Up to 32 bits a literal is an Integer (hexadecimal ones as a bit
        // pattern); wider ones are 64-bit; beyond that the literal is bad.
        bool ok = false;
        if (tok.Text.startsWith(u'$')) {
            const QStringView digits = QStringView(tok.Text).mid(1);
            const qulonglong v = digits.toULongLong(&ok, 16);
            tok.Wide = ok && v > 0xFFFFFFFFull;
            tok.Int64Value = int64_t(v);
            // $FFFFFFFF fits 32 bits and becomes -1; $100000000 sets Wide, and its value has to be
            // taken from Int64Value.
            tok.IntValue = int32_t(uint32_t(v));
        } else {
            const qlonglong v = tok.Text.toLongLong(&ok);
            // A minus is a separate token, so the value is not negative here and one bound is
            // enough: 2147483647 is an Integer, 2147483648 is wide.
            tok.Wide = ok && v > INT32_MAX;
            tok.Int64Value = v;
            tok.IntValue = int32_t(v);
        }
        tok.NumberOk = ok;
        break;
    }
    case ttFloat:
        tok.FloatValue = tok.Text.toDouble(&tok.NumberOk);
        break;
    default:
        break;
    }
}

} // namespace

const QString &ScriptResultName()
{
    static const QString name = QStringLiteral("Result");
    return name;
}

TTokenCache::~TTokenCache()
{
    // Text is destroyed after this body, so its data address is still the key the entry was stored
    // under.
    CacheMap().remove(Text.constData());
}

// The order of the tests matters: single characters come before the number test, which would
// otherwise take a lone "." for a float, and keywords come before names, whose test they would
// pass too.
int32_t TokenTyp(const QString &text)
{
    const int n = int(text.size());
    if (n == 0)
        return 0;
    const QChar *s = text.constData();
    if (n == 1) {
        int32_t k = Asso1Values(s[0]);
        if (k != -2)
            return k;
    } else {
        if (s[0] == u'$') {
            bool hex = true;
            for (int i = 1; i < n && hex; ++i)
                hex = IsHex(s[i]);
            if (hex)
                return 11;
        } else if (s[0] == u'.') {
            if (s[1] == u'.')
                return 48;
        } else if (n == 2) {
            if (s[0] == u'<' && s[1] == u'=')
                return 35;
            if (s[0] == u'<' && s[1] == u'>')
                return 33;
            if (s[0] == u'>' && s[1] == u'=')
                return 34;
        }
    }
    {
        bool digits = true;
        int dots = 0;
        // Digits with at most one dot: "314" is an integer, "3.14" a float, and a second dot ends
        // the test.
        for (int i = 0; i < n && digits; ++i) {
            if (s[i] == u'.')
                digits = ++dots <= 1;
            else
                digits = IsDigit(s[i]);
        }
        if (digits)
            return dots ? 12 : 11;
    }
    if (n >= 2 && s[0] == u'\'' && s[n - 1] == u'\'')
        return 13;
    // The keywords run from 2 letters ("if") to 14 ("implementation"); other lengths skip the
    // hash.
    if (n >= 2 && n <= 14) {
        int idx = Keywords().AssoValues[KeywordHash(s, n)];
        // The hash just names one candidate, since other words fall into the same slots; the
        // spelling decides.
        if (idx >= 0 && Cmp(QStringView(s, n), QStringView(WordList[idx].Text)))
            return WordList[idx].Kind;
    }
    if (IsAsciiLetter(s[0]) || s[0].isLetter()) {
        for (int i = 1; i < n; ++i)
            if (!(IsAsciiLetter(s[i]) || IsDigit(s[i]) || s[i].isLetter()))
                return -1;
        return 10;
    }
    return -1;
}


int KeywordCount()
{
    return int(std::size(WordList));
}

QString KeywordText(int i, int32_t *kind)
{
    // Out of range gives a null string and leaves *kind as it was.
    if (i < 0 || i >= KeywordCount())
        return QString();
    if (kind)
        *kind = WordList[i].Kind;
    return QString::fromUtf16(WordList[i].Text);
}

TInterpreterParser::TInterpreterParser()
{
    // Gives FCache and FTokens a target at once, so reading works before a source is set and finds
    // an empty text.
    SetSource(QString());
}

TInterpreterParser::~TInterpreterParser() = default;

void TInterpreterParser::SetSource(const QString &text)
{
    FText = text;
    // Share the token cache of every parser that reads the same text (the
    // same string data): a unit's source is switched in at every call of
    // one of its functions.
    TCacheMap &map = CacheMap();
    std::shared_ptr<TTokenCache> cache;
    auto it = map.find(FText.constData());
    if (it != map.end())
        cache = it->lock();
    // The address alone is not enough: the cache must still be alive, share its data with the new
    // text and have the same length. Equal text in a separate buffer gets a cache of its own.
    if (!cache || !cache->Text.isSharedWith(FText) || cache->Text.size() != FText.size()) {
        cache = std::make_shared<TTokenCache>();
        cache->Text = FText;
        // Entered first, so that tokens spelled "Result" take over this very string and compare
        // with it by address.
        cache->Names.insert(ScriptResultName(), ScriptResultName());
        if (!FText.isNull())
            map.insert(cache->Text.constData(), cache);
    }
    // Tokens handed out stay valid while the parser lives: keep every text
    // this parser has read (a handful of units).
    if (std::find(FKeep.begin(), FKeep.end(), cache) == FKeep.end()) {
        // With 32 texts kept, a further one pushes out the one added first, not the one least
        // used. References to its tokens then last just as long as another holder keeps that
        // cache.
        if (FKeep.size() >= 32)
            FKeep.erase(FKeep.begin());
        FKeep.push_back(cache);
    }
    FCache = std::move(cache);
    // Points into FCache, so it has to be set again whenever FCache changes.
    FTokens = &FCache->Tokens;
    Init();
}

void TInterpreterParser::Init()
{
    FPCPos = 0;
    FIndex = 0;
    // Position 0 belongs to index 0 even in an empty cache, because the first token is scanned
    // from there.
    FSynced = true;
}

// Tries the recent jumps, then a binary search, then the end of the cached part. In "a := b" the
// tokens start their scans at 0, 1, 3 and 4: once they are cached, 3 finds index 2, while 2 finds
// nothing and turns FSynced off.
void TInterpreterParser::SetPos(int32_t offset)
{
    FPCPos = offset;
    TTokenCache &c = *FCache;
    TTokenCache::TSlot &slot = c.Jumps[size_t(offset) & 63];
    if (slot.Pos == offset) {
        FIndex = size_t(slot.Index);
        FSynced = true;
        return;
    }
    auto it = std::lower_bound(c.ScanFrom.begin(), c.ScanFrom.end(), offset);
    if (it != c.ScanFrom.end() && *it == offset) {
        FIndex = size_t(it - c.ScanFrom.begin());
        FSynced = true;
        slot.Pos = offset;
        slot.Index = int32_t(FIndex);
    } else if (c.Tokens.empty() ? offset == 0 : offset == c.Tokens.back()->End) {
        // The position right after the last cached token: the next scan can be appended without
        // leaving a gap.
        FIndex = c.Tokens.size();
        FSynced = true;
    } else {
        FSynced = false;
    }
}

const TInterpreterToken &TInterpreterParser::Scan()
{
    TTokenCache &c = *FCache;
    if (FSynced) {
        if (FIndex < c.Tokens.size()) {
            const TInterpreterToken &t = *c.Tokens[FIndex];
            // The end token repeats itself once the position stops moving.
            if (!(t.Kind == ttEmpty && t.ScanFrom == t.End))
                ++FIndex;
            FPCPos = t.End;
            return t;
        }
        // When the scan below throws, this slot stays unused in the arena and Tokens and ScanFrom
        // are unchanged, so a later read tries the same position again.
        TInterpreterToken *tok = c.Arena.New();
        ScanToken(c.Text, FPCPos, *tok);
        // Every spelling is kept once (keywords and operators repeat
        // thousands of times in a long unit).
        auto n = c.Names.constFind(tok->Text);
        if (n != c.Names.constEnd())
            tok->Text = n.value();
        else
            c.Names.insert(tok->Text, tok->Text);
        // ScanToken set Value from the string it had cut; it must follow Text to the shared one,
        // or names would not compare by address.
        if (tok->Kind == ttIdentifier)
            tok->Value = tok->Text;
        tok->Cached = true;
        c.ScanFrom.push_back(tok->ScanFrom);
        c.Tokens.push_back(tok);
        const TInterpreterToken &t = *tok;
        if (!(t.Kind == ttEmpty && t.ScanFrom == t.End))
            ++FIndex;
        FPCPos = t.End;
        return t;
    }
    // No cached token starts here, and appending would break the order of ScanFrom, so the token
    // is kept aside with Cached left false and its text not shared.
    TInterpreterToken tok;
    ScanToken(c.Text, FPCPos, tok);
    // At most 65 loose tokens are kept. Dropping the oldest from a deque leaves references to the
    // others valid.
    if (FLoose.size() > 64)
        FLoose.pop_front();
    FLoose.push_back(std::move(tok));
    // Returns to the cache as soon as this token ends where a cached one starts its scan.
    SetPos(FLoose.back().End);
    return FLoose.back();
}


void TInterpreterParser::Token(QString &text)
{
    text = Scan().Text;
}
