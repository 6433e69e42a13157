#pragma once
// What a syntax highlighter is for the editor: token attributes, the
// abstract line scanner that carries a range state from line to line, the
// keyword hash buckets, and the list of highlighter classes.
#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "platform/gui/Colors.h"
#include "platform/gui/Graphics.h"
#include "report/editor/CodeEditMiscClasses.h"
#include "report/editor/CodeEditTextBuffer.h"

class TCodeHighlighterAttributes
{
public:
    TCodeHighlighterAttributes(const QString &Name, const QString &FriendlyName)
        : FName(Name), FFriendlyName(FriendlyName) {}

    QString Name() const { return FName; }
    QString FriendlyName() const { return FFriendlyName; }
    TColor Background() const { return FBackground; }
    TColor Foreground() const { return FForeground; }
    TFontStyles Style() const { return FStyle; }
    void SetBackground(TColor v);
    void SetForeground(TColor v);
    void SetStyle(TFontStyles v);
    int IntegerStyle() const { return static_cast<int>(FStyle.ToOrd() & 15); }
    void SetIntegerStyle(int v) { SetStyle(TFontStyles::FromOrd(static_cast<uint64_t>(v) & 15)); }
    // Current values become the defaults (a stream stores only differences).
    void InternalSaveDefaultValues();
    TColor DefaultBackground() const { return FDefBackground; }
    TColor DefaultForeground() const { return FDefForeground; }
    TFontStyles DefaultStyle() const { return FDefStyle; }
    void AssignColorAndStyle(const TCodeHighlighterAttributes &Source);
    void Assign(const TCodeHighlighterAttributes &Source);
    void Changed() { if (OnChange) OnChange(this); }

    std::function<void(TCodeHighlighterAttributes *)> OnChange;

private:
    QString FName, FFriendlyName;
    TColor FBackground = clNone, FForeground = clNone;
    TFontStyles FStyle;
    TColor FDefBackground = clNone, FDefForeground = clNone;
    TFontStyles FDefStyle;
};

enum TCodeHighlighterCapability { hcUserSettings, hcRegistry };
using TCodeHighlighterCapabilities = TSet<TCodeHighlighterCapability>;

// One keyword of a hash bucket; a bucket is ordered by keyword length,
// shortest first, equal lengths in the order added.
class TCodeHashEntry
{
public:
    TCodeHashEntry(const QString &Keyword, int Kind) : Keyword(Keyword), KeyLen(static_cast<int>(Keyword.size())), Kind(Kind) {}
    // Adds NewEntry to the chain that starts here; returns the new head.
    // A keyword equal to one in the chain ignoring case raises.
    static std::unique_ptr<TCodeHashEntry> AddEntry(std::unique_ptr<TCodeHashEntry> Head, std::unique_ptr<TCodeHashEntry> NewEntry);

    QString Keyword;
    int KeyLen;
    int Kind;
    std::unique_ptr<TCodeHashEntry> Next;
};

class TCodeHashEntryList
{
public:
    void Put(int HashKey, std::unique_ptr<TCodeHashEntry> Entry);
    TCodeHashEntry *Get(int HashKey) const;
    void DeleteEntries() { FBuckets.clear(); }
    int Count() const { return static_cast<int>(FBuckets.size()); }

private:
    std::vector<std::unique_ptr<TCodeHashEntry>> FBuckets;
};

using TEnumerateKeywordEvent = std::function<void(const QString &Keyword, int Kind)>;
void EnumerateKeywords(int AKind, const QString &KeywordList, const std::function<bool(QChar)> &Identifiers,
                       const TEnumerateKeywordEvent &AKeywordProc);

class TCodeCustomHighlighter
{
public:
    TCodeCustomHighlighter();
    virtual ~TCodeCustomHighlighter();
    TCodeCustomHighlighter(const TCodeCustomHighlighter &) = delete;
    TCodeCustomHighlighter &operator=(const TCodeCustomHighlighter &) = delete;

    virtual int GetAttribCount() const { return static_cast<int>(FAttributes.size()); }
    // In alphabetical order of storage names; nil outside the range.
    virtual TCodeHighlighterAttributes *GetAttribute(int Index) const;
    // Roles: 0 comment, 1 identifier, 2 keyword, 3 string, 4 white space, 5 symbol.
    virtual TCodeHighlighterAttributes *GetDefaultAttribute(int Index) const = 0;
    virtual QString GetDefaultFilter() const { return fDefaultFilter; }
    virtual QString GetSampleSource() const { return QString(); }
    virtual bool IsCurrentToken(const QString &Token) const;
    virtual bool IsLineEnd(int Index) const;
    virtual void SetDefaultFilter(const QString &Value) { fDefaultFilter = Value; }
    virtual TCodeHighlighterCapabilities GetCapabilities() const { return {hcRegistry}; }
    virtual QString GetLanguageName() const { return QStringLiteral("<Unknown>"); }
    virtual QString GetFriendlyLanguageName() const { return QStringLiteral("<Unknown>"); }
    virtual bool GetEol() const = 0;
    virtual QString GetExpandedToken() const;
    virtual int GetExpandedTokenPos() const;
    virtual QString GetKeyWords(int) const { return QString(); }
    virtual TCodeRange GetRange() const { return 0; }
    virtual QString GetToken() const;
    virtual TCodeHighlighterAttributes *GetTokenAttribute() const = 0;
    virtual int GetTokenKind() const = 0;
    virtual int GetTokenPos() const { return fTokenPos; }
    virtual bool IsKeyword(const QString &) const { return false; }
    virtual void Next();
    virtual void SetRange(TCodeRange) {}
    virtual void ResetRange() {}
    virtual bool IsIdentChar(QChar c) const;
    virtual bool IsWhiteChar(QChar c) const;
    virtual bool IsWordBreakChar(QChar c) const;

    void SetLine(const QString &Value, int LineNumber);
    void SetLineExpandedAtWideGlyphs(const QString &Line, const QString &ExpandedLine, int LineNumber);
    void NextToEol();
    int PosToExpandedPos(int Pos) const;

    void AddAttribute(TCodeHighlighterAttributes *Attri); // takes ownership
    // A new attribute with that style, added and returned.
    TCodeHighlighterAttributes *MakeAttribute(const char *Name, const char *FriendlyName, TFontStyles Style = {});
    void FreeHighlighterAttributes();
    void SetAttributesOnChange();
    // The handler hears of attribute changes while the connection lives.
    TCodeConnection HookAttrChangeEvent(std::function<void(void *)> Handler);
    // The handler runs when this highlighter is destroyed, unless its
    // connection went before.
    TCodeConnection HookFreeNotification(std::function<void()> Handler);
    void BeginUpdate() { ++fUpdateCount; }
    void EndUpdate();
    void DefHighlightChange(void *Sender);
    bool Enabled() const { return fEnabled; }
    void SetEnabled(bool Value);
    void Assign(const TCodeCustomHighlighter &Source);
    bool CaseSensitive() const { return fCaseSensitive; }
    int LineNumber() const { return fLineNumber; }

    TCodeHighlighterAttributes *CommentAttribute() const { return GetDefaultAttribute(0); }
    TCodeHighlighterAttributes *IdentifierAttribute() const { return GetDefaultAttribute(1); }
    TCodeHighlighterAttributes *KeywordAttribute() const { return GetDefaultAttribute(2); }
    TCodeHighlighterAttributes *StringAttribute() const { return GetDefaultAttribute(3); }
    TCodeHighlighterAttributes *WhitespaceAttribute() const { return GetDefaultAttribute(4); }
    TCodeHighlighterAttributes *SymbolAttribute() const { return GetDefaultAttribute(5); }

protected:
    virtual void DoSetLine(const QString &Value, int LineNumber);
    QChar At(int i) const { return i >= 0 && i < fLineLen ? fLine[i] : QChar(0); }

    QString fLine;        // scanning copy (lower-cased unless case sensitive)
    QString fCasedLine;   // as given
    int fLineLen = 0;
    int fLineNumber = 0;
    int Run = 0;
    int fTokenPos = 0;
    int fStringLen = 0;   // length of the identifier being classified
    int fToIdent = 0;     // where it starts
    bool fCaseSensitive = false;
    QString fDefaultFilter;
    QString fExpandedLine;
    bool fHasExpandedLine = false;
    int fExpandedLineLen = 0;
    int ExpandedRun = 0;
    int fExpandedTokenPos = 0;
    int fOldRun = 0;
    int fUpdateCount = 0;
    bool fUpdateChange = false;
    bool fEnabled = true;
    bool fLoading = false;
    std::map<QString, std::unique_ptr<TCodeHighlighterAttributes>> FAttributes;
    TCodeNotifyEventChain fAttrChangeHooks;
    TCodeHookList<std::function<void()>> fFreeHooks;
};

// The highlighter classes the designer may offer, in registration order.
using THighlighterFactory = std::function<std::unique_ptr<TCodeCustomHighlighter>()>;
struct TCodeHighlighterClass
{
    QString LanguageName;
    THighlighterFactory Create;
};
std::vector<TCodeHighlighterClass> &CodePlaceableHighlighters();
void RegisterPlaceableHighlighter(const QString &LanguageName, THighlighterFactory Factory);
// The one registration list of the editor's highlighters; start-up calls it.
void RegisterEditorHighlighters();
