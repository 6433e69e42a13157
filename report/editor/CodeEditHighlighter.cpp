/*
 * Holds what syntax highlighters share: token colours and styles, keyword buckets, the scanning
 * position and change notification. SetLine or SetLineExpandedAtWideGlyphs loads a line, resets
 * the positions through DoSetLine and calls the virtual Next, so the first token is ready on
 * return. The base Next never moves Run: a derived scanner sets fTokenPos, advances Run and then
 * calls it to bring the expanded position level. Once SetAttributesOnChange has connected the
 * attributes, their changes reach DefHighlightChange, which fires the hooks or holds the notice
 * back while an update is open.
 */
#include "report/editor/CodeEditHighlighter.h"

#include "report/editor/CodeEditMiscProcs.h"

void TCodeHighlighterAttributes::SetBackground(TColor v)
{
    if (v != FBackground) {
        FBackground = v;
        Changed();
    }
}

void TCodeHighlighterAttributes::SetForeground(TColor v)
{
    if (v != FForeground) {
        FForeground = v;
        Changed();
    }
}

void TCodeHighlighterAttributes::SetStyle(TFontStyles v)
{
    if (!(v == FStyle)) {
        FStyle = v;
        Changed();
    }
}

void TCodeHighlighterAttributes::InternalSaveDefaultValues()
{
    FDefBackground = FBackground;
    FDefForeground = FForeground;
    FDefStyle = FStyle;
}

void TCodeHighlighterAttributes::AssignColorAndStyle(const TCodeHighlighterAttributes &Source)
{
    // Differences are collected first, so copying three values raises at most one notification,
    // and none when all are equal.
    bool changed = false;
    if (FBackground != Source.FBackground) {
        FBackground = Source.FBackground;
        changed = true;
    }
    if (FForeground != Source.FForeground) {
        FForeground = Source.FForeground;
        changed = true;
    }
    if (!(FStyle == Source.FStyle)) {
        FStyle = Source.FStyle;
        changed = true;
    }
    if (changed)
        Changed();
}

void TCodeHighlighterAttributes::Assign(const TCodeHighlighterAttributes &Source)
{
    FName = Source.FName;
    AssignColorAndStyle(Source);
}

std::unique_ptr<TCodeHashEntry> TCodeHashEntry::AddEntry(std::unique_ptr<TCodeHashEntry> Head,
                                                         std::unique_ptr<TCodeHashEntry> NewEntry)
{
    // The chain stays sorted by length: with lengths 2, 4, 4 a new keyword of length 3 goes before
    // the first 4. The walk passes every entry of the new keyword's own length before it can
    // insert, so a duplicate is found in time.
    if (!Head)
        return NewEntry;
    // Walk iteratively so long buckets cost no recursion depth.
    std::unique_ptr<TCodeHashEntry> *link = &Head;
    while (*link) {
        TCodeHashEntry *e = link->get();
        if (e->Keyword.compare(NewEntry->Keyword, Qt::CaseInsensitive) == 0)
            throw Exception(QStringLiteral("Keyword \"%1\" already in list").arg(e->Keyword));
        if (NewEntry->KeyLen < e->KeyLen) {
            // The new entry must take over the tail before the link is overwritten; the other way
            // round the tail would be lost.
            NewEntry->Next = std::move(*link);
            *link = std::move(NewEntry);
            return Head;
        }
        link = &e->Next;
    }
    *link = std::move(NewEntry);
    return Head;
}

void TCodeHashEntryList::Put(int HashKey, std::unique_ptr<TCodeHashEntry> Entry)
{
    if (HashKey < 0)
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(HashKey));
    // Key 5 on an empty list makes six buckets, five of them null. Count is therefore the highest
    // key plus one, not the number of keywords.
    if (HashKey >= Count())
        FBuckets.resize(static_cast<size_t>(HashKey) + 1);
    FBuckets[HashKey] = TCodeHashEntry::AddEntry(std::move(FBuckets[HashKey]), std::move(Entry));
}

TCodeHashEntry *TCodeHashEntryList::Get(int HashKey) const
{
    // A key out of range gives null just as an empty bucket does, so a lookup may pass any hash.
    // The list keeps ownership of the chain.
    if (HashKey < 0 || HashKey >= Count())
        return nullptr;
    return FBuckets[HashKey].get();
}

void EnumerateKeywords(int AKind, const QString &KeywordList, const std::function<bool(QChar)> &Identifiers,
                       const TEnumerateKeywordEvent &AKeywordProc)
{
    if (!AKeywordProc || KeywordList.isEmpty())
        return;
    const int n = static_cast<int>(KeywordList.size());
    int i = 0;
    while (true) {
        while (i < n && !Identifiers(KeywordList[i]))
            ++i;
        if (i >= n)
            break;
        int start = i;
        while (i < n && Identifiers(KeywordList[i]))
            ++i;
        AKeywordProc(KeywordList.mid(start, i - start), AKind);
        // Steps over the separator that ended the keyword. In "if,do" the first keyword stops at
        // 2, scanning resumes at 3 and the second ends at 5, which leaves the loop.
        if (i < n && i + 1 < n)
            ++i;
        else
            break;
    }
}

TCodeCustomHighlighter::TCodeCustomHighlighter() : fAttrChangeHooks(this) {}

TCodeCustomHighlighter::~TCodeCustomHighlighter()
{
    // The derived part is already gone when these hooks run; only base members may still be used.
    for (const auto &slot : fFreeHooks.Handlers()) {
        if (!slot->Live)
            continue;
        // A destructor has no one to report to; the other hooks still run.
        try {
            slot->Call();
        } catch (...) {
        }
    }
}

TCodeHighlighterAttributes *TCodeCustomHighlighter::GetAttribute(int Index) const
{
    if (Index < 0 || Index >= GetAttribCount())
        return nullptr;
    auto it = FAttributes.begin();
    std::advance(it, Index);
    return it->second.get();
}

bool TCodeCustomHighlighter::IsCurrentToken(const QString &Token) const
{
    // fLine is lower-cased unless fCaseSensitive is set, so Token must then be lower case to
    // match.
    if (Token.size() != fStringLen)
        return false;
    for (int i = 0; i < fStringLen; ++i)
        if (At(fToIdent + i) != Token[i])
            return false;
    return true;
}

bool TCodeCustomHighlighter::IsLineEnd(int Index) const
{
    return Index >= fLineLen || fLine[Index].unicode() == 10 || fLine[Index].unicode() == 13;
}

QString TCodeCustomHighlighter::GetToken() const
{
    // Positions found in fLine are applied to fCasedLine to return the original spelling, which
    // needs both strings to have the same length.
    return fCasedLine.mid(fTokenPos, Run - fTokenPos);
}

QString TCodeCustomHighlighter::GetExpandedToken() const
{
    if (!fHasExpandedLine)
        return GetToken();
    return fExpandedLine.mid(fExpandedTokenPos, ExpandedRun - fExpandedTokenPos);
}

int TCodeCustomHighlighter::GetExpandedTokenPos() const
{
    return fHasExpandedLine ? fExpandedTokenPos : fTokenPos;
}

void TCodeCustomHighlighter::Next()
{
    if (fOldRun == Run)
        return;
    // The new token starts where the previous one ended. Take "AB" expanded to A, U+E000, B: after
    // A ExpandedRun is 1, and the token B then covers 1 to 3, the filler included.
    fExpandedTokenPos = ExpandedRun;
    if (!fHasExpandedLine)
        return;
    for (int i = fOldRun; i < Run; ++i) {
        while (ExpandedRun < fExpandedLineLen && fExpandedLine[ExpandedRun].unicode() == 0xE000)
            ++ExpandedRun;
        ++ExpandedRun;
    }
    fOldRun = Run;
}

bool TCodeCustomHighlighter::IsIdentChar(QChar c) const
{
    char16_t u = c.unicode();
    return (u >= '0' && u <= '9') || (u >= 'A' && u <= 'Z') || u == '_' || (u >= 'a' && u <= 'z');
}

bool TCodeCustomHighlighter::IsWordBreakChar(QChar c) const
{
    char16_t u = c.unicode();
    return u <= 36 || (u >= 38 && u <= 47) || (u >= 58 && u <= 64) || (u >= 91 && u <= 94) || u == 96 ||
           (u >= 123 && u <= 126);
}

bool TCodeCustomHighlighter::IsWhiteChar(QChar c) const
{
    if (c.unicode() <= 32)
        return true;
    // Characters in neither class count as white too: by the base tests, code 37 and those from
    // 127 up. Both tests are virtual, so an override also shifts this result.
    return !IsIdentChar(c) && !IsWordBreakChar(c);
}

void TCodeCustomHighlighter::DoSetLine(const QString &Value, int LineNumber)
{
    if (fCaseSensitive) {
        fLine = Value;
        fCasedLine = Value;
    } else {
        fLine = codeedit::CodeWideLowerCase(Value);
        fCasedLine = Value;
    }
    fLineLen = static_cast<int>(fLine.size());
    Run = 0;
    ExpandedRun = 0;
    fOldRun = 0;
    fTokenPos = 0;
    fExpandedTokenPos = 0;
    fLineNumber = LineNumber;
}

void TCodeCustomHighlighter::SetLine(const QString &Value, int LineNumber)
{
    // The expanded state must be settled before Next, which reads it while moving to the first
    // token.
    fHasExpandedLine = false;
    fExpandedLine.clear();
    fExpandedLineLen = 0;
    DoSetLine(Value, LineNumber);
    Next();
}

void TCodeCustomHighlighter::SetLineExpandedAtWideGlyphs(const QString &Line, const QString &ExpandedLine,
                                                         int LineNumber)
{
    fHasExpandedLine = true;
    fExpandedLine = ExpandedLine;
    fExpandedLineLen = static_cast<int>(ExpandedLine.size());
    DoSetLine(Line, LineNumber);
    Next();
}

void TCodeCustomHighlighter::NextToEol()
{
    while (!GetEol())
        Next();
}

int TCodeCustomHighlighter::PosToExpandedPos(int Pos) const
{
    if (!fHasExpandedLine)
        return Pos;
    // Counts from the line start, apart from the current scan. With A, U+E000, B position 1 stays
    // 1 and position 2 becomes 3.
    int r = 0;
    for (int i = 0; i < Pos; ++i) {
        while (r < fExpandedLineLen && fExpandedLine[r].unicode() == 0xE000)
            ++r;
        ++r;
    }
    return r;
}

TCodeHighlighterAttributes *TCodeCustomHighlighter::MakeAttribute(const char *Name, const char *FriendlyName,
                                                                  TFontStyles Style)
{
    auto *a = new TCodeHighlighterAttributes(QLatin1String(Name), QLatin1String(FriendlyName));
    a->SetStyle(Style);
    AddAttribute(a);
    return a;
}

void TCodeCustomHighlighter::AddAttribute(TCodeHighlighterAttributes *Attri)
{
    // Ownership is taken before the duplicate test, so a rejected attribute is freed when the
    // exception leaves.
    std::unique_ptr<TCodeHighlighterAttributes> owned(Attri);
    if (FAttributes.count(Attri->Name()))
        throw EStringListError(QStringLiteral("String list does not allow duplicates"));
    FAttributes.emplace(Attri->Name(), std::move(owned));
}

// Pointers handed out by MakeAttribute or GetAttribute dangle after this.
void TCodeCustomHighlighter::FreeHighlighterAttributes() { FAttributes.clear(); }

void TCodeCustomHighlighter::SetAttributesOnChange()
{
    // Call this after the attributes are added and have their initial colours: the current values
    // become the defaults, and attributes added later stay unconnected.
    for (auto &[name, a] : FAttributes) {
        a->OnChange = [this](TCodeHighlighterAttributes *s) { DefHighlightChange(s); };
        a->InternalSaveDefaultValues();
    }
}

TCodeConnection TCodeCustomHighlighter::HookAttrChangeEvent(std::function<void(void *)> Handler)
{
    return fAttrChangeHooks.Add(std::move(Handler));
}

TCodeConnection TCodeCustomHighlighter::HookFreeNotification(std::function<void()> Handler)
{
    return fFreeHooks.Add(std::move(Handler));
}

void TCodeCustomHighlighter::EndUpdate()
{
    if (fUpdateCount == 0)
        return;
    // Updates nest. Two BeginUpdate calls, three changes and two EndUpdate calls fire the hooks
    // once, with a null sender. An unmatched EndUpdate does nothing.
    if (--fUpdateCount == 0 && fUpdateChange) {
        fUpdateChange = false;
        DefHighlightChange(nullptr);
    }
}

void TCodeCustomHighlighter::DefHighlightChange(void *Sender)
{
    if (fUpdateCount > 0) {
        fUpdateChange = true;
        return;
    }
    // While loading, a notice is dropped, not postponed.
    if (fLoading)
        return;
    fAttrChangeHooks.SetSender(Sender);
    fAttrChangeHooks.Fire();
}

void TCodeCustomHighlighter::SetEnabled(bool Value)
{
    if (Value != fEnabled) {
        fEnabled = Value;
        DefHighlightChange(nullptr);
    }
}

void TCodeCustomHighlighter::Assign(const TCodeCustomHighlighter &Source)
{
    if (&Source == this)
        return;
    // Attributes pair up by name; those the source lacks keep their values, and those only the
    // source has are not created. Each changed attribute notifies separately unless the caller
    // opens an update.
    for (auto &[name, a] : FAttributes) {
        auto it = Source.FAttributes.find(name);
        if (it != Source.FAttributes.end())
            a->Assign(*it->second);
    }
    fDefaultFilter = Source.fDefaultFilter;
    SetEnabled(Source.fEnabled);
}

std::vector<TCodeHighlighterClass> &CodePlaceableHighlighters()
{
    // Built on the first call, so registration works even during static initialisation.
    static std::vector<TCodeHighlighterClass> list;
    return list;
}

void RegisterPlaceableHighlighter(const QString &LanguageName, THighlighterFactory Factory)
{
    auto &l = CodePlaceableHighlighters();
    // The first registration of a name wins; a later one is ignored along with its factory.
    for (const auto &c : l)
        if (c.LanguageName == LanguageName)
            return;
    l.push_back({LanguageName, std::move(Factory)});
}
