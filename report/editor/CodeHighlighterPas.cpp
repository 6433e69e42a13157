/*
 * Splits a line of Object Pascal into coloured tokens, one per call of Next. Next looks first at
 * fRange, the state that can outlast a token or a line (inside a comment, an asm block, a property
 * or an exports clause), and then at the character at Run. Words go through IdentKind, which
 * hashes them to a candidate keyword, and KeyTest, which confirms it and may change fRange.
 * GetTokenKind and GetTokenAttribute then read fTokenID together with fRange, so they describe the
 * token last read. To colour a line on its own, restore the range its predecessor ended with
 * before the first Next.
 */
#include "report/editor/CodeHighlighterPas.h"

#include <array>

// Entries must be lower case, as the hash does not fold case, and their number must equal
// KeywordCount: a shortfall would leave null pointers at the end. The order is free, because
// KeyTest compares words rather than positions.
const char *const TCodePasHighlighter::KeyWords[KeywordCount] = {
    "absolute", "abstract", "and", "array", "as", "asm", "assembler", "automated", "begin", "case",
    "cdecl", "class", "const", "constructor", "contains", "default", "deprecated", "destructor",
    "dispid", "dispinterface", "div", "do", "downto", "dynamic", "else", "end", "except", "export",
    "exports", "external", "far", "file", "final", "finalization", "finally", "for", "forward",
    "function", "goto", "helper", "if", "implementation", "implements", "in", "index", "inherited",
    "initialization", "inline", "interface", "is", "label", "library", "message", "mod", "name",
    "near", "nil", "nodefault", "not", "object", "of", "on", "operator", "or", "out", "overload",
    "override", "package", "packed", "pascal", "platform", "private", "procedure", "program",
    "property", "protected", "public", "published", "raise", "read", "readonly", "record",
    "register", "reintroduce", "repeat", "requires", "resourcestring", "safecall", "sealed", "set",
    "shl", "shr", "stdcall", "stored", "string", "stringresource", "then", "threadvar", "to", "try",
    "type", "unit", "until", "uses", "var", "virtual", "while", "with", "write", "writeonly", "xor",
};

namespace {
// ASCII only: an accented letter ends a word, and Next turns it into a tkUnknown token of its own.
bool IsIdent(QChar c)
{
    char16_t u = c.unicode();
    return (u >= '0' && u <= '9') || (u >= 'A' && u <= 'Z') || u == '_' || (u >= 'a' && u <= 'z');
}

// Slot -> keyword index, or -1; built by hashing every keyword once.
const std::array<int, TCodePasHighlighter::HashSize> &KeyIndices()
{
    static const std::array<int, TCodePasHighlighter::HashSize> table = [] {
        std::array<int, TCodePasHighlighter::HashSize> t;
        // Slots left at -1 let IdentKind reject most plain identifiers without comparing text. Two
        // keywords in one slot would leave only the later one findable, so check for a clash when
        // adding a word or changing the hash.
        t.fill(-1);
        for (int i = 0; i < TCodePasHighlighter::KeywordCount; ++i)
            t[TCodePasHighlighter::HashOf(QLatin1String(TCodePasHighlighter::KeyWords[i]))] = i;
        return t;
    }();
    return table;
}
} // namespace

// Stops at the first character that cannot be in a word. Example: "as" gives 97 * 76 = 7372, then
// 7372 * 812 + 115 * 76 = 5994804, and modulo 389 that is slot 314. IdentKind repeats this
// arithmetic on the line buffer, so the two must be changed together.
unsigned TCodePasHighlighter::HashOf(const QString &Word)
{
    uint32_t h = 0; // wraps modulo 2^32 by design
    for (QChar c : Word) {
        if (!IsIdent(c))
            break;
        h = h * 812u + uint32_t(c.unicode()) * 76u;
    }
    return h % HashSize;
}

TCodePasHighlighter::TCodePasHighlighter()
{
    fCaseSensitive = false;
    AsmAttri = MakeAttribute("Assembler", "Assembler");
    CommentAttri = MakeAttribute("Comment", "Comment", {fsItalic});
    DirectiveAttri = MakeAttribute("Preprocessor", "Preprocessor", {fsItalic});
    IdentifierAttri = MakeAttribute("Identifier", "Identifier");
    KeyAttri = MakeAttribute("ReservedWord", "Reserved Word", {fsBold});
    NumberAttri = MakeAttribute("Number", "Number");
    FloatAttri = MakeAttribute("Float", "Float");
    HexAttri = MakeAttribute("Hexadecimal", "Hexadecimal");
    SpaceAttri = MakeAttribute("Space", "Space");
    StringAttri = MakeAttribute("String", "String");
    CharAttri = MakeAttribute("Character", "Character");
    SymbolAttri = MakeAttribute("Symbol", "Symbol");
    SetAttributesOnChange();
    // Called for its side effect: the table is built now instead of at the first word scanned.
    KeyIndices();
    fRange = rsUnKnown;
    fAsmStart = false;
    fDefaultFilter = QStringLiteral("Pascal Files (*.pas;*.pp;*.dpr;*.dpk;*.inc)|*.pas;*.pp;*.dpr;*.dpk;*.inc");
}

// Only six of the twelve attributes can be reached by index; any other index gives nullptr.
TCodeHighlighterAttributes *TCodePasHighlighter::GetDefaultAttribute(int Index) const
{
    switch (Index) {
    case 0: return CommentAttri;
    case 1: return IdentifierAttri;
    case 2: return KeyAttri;
    case 3: return StringAttri;
    case 4: return SpaceAttri;
    case 5: return SymbolAttri;
    default: return nullptr;
    }
}

void TCodePasHighlighter::SetDelphiVersion(TDelphiVersion Value)
{
    if (Value == fDelphiVersion)
        return;
    fDelphiVersion = Value;
    // Keeps the rule that package source implies at least dvDelphi3. SetPackageSource keeps it
    // from the other side by raising the version. Both write the other field directly, so a change
    // that touches two settings is announced once.
    if (fDelphiVersion < dvDelphi3 && fPackageSource)
        fPackageSource = false;
    DefHighlightChange(nullptr);
}

void TCodePasHighlighter::SetPackageSource(bool Value)
{
    if (Value == fPackageSource)
        return;
    fPackageSource = Value;
    if (fPackageSource && fDelphiVersion < dvDelphi3)
        fDelphiVersion = dvDelphi3;
    DefHighlightChange(nullptr);
}

// Decides whether the word IdentKind has just measured really is keyword Index; sharing a hash
// slot proves nothing, so each path compares the text. Words gated by version, package source or
// fRange fall back to tkIdentifier when their condition fails.
TCodePasHighlighter::TtkTokenKind TCodePasHighlighter::KeyTest(int Index)
{
    const QLatin1String kw(KeyWords[Index]);
    auto plain = [&] { return IsCurrentToken(kw) ? tkKey : tkIdentifier; };
    auto when = [&](bool cond) { return cond && IsCurrentToken(kw) ? tkKey : tkIdentifier; };
    const std::string_view w(KeyWords[Index]);
    const TDelphiVersion v = fDelphiVersion;
    if (w == "asm") {
        if (!IsCurrentToken(kw))
            return tkIdentifier;
        // fRange makes the tokens that follow count as assembler, while fAsmStart exempts the word
        // "asm" itself until the next call of Next.
        fRange = rsAsm;
        fAsmStart = true;
        return tkKey;
    }
    if (w == "end" || w == "exports" || w == "property") {
        if (!IsCurrentToken(kw))
            return tkIdentifier;
        // "end" leaves the asm block before GetTokenKind is asked, so it is shown as a keyword and
        // not as assembler. The other two open the clause in which words such as "read" or "name"
        // become keywords.
        fRange = w == "end" ? rsUnKnown : w == "exports" ? rsExports : rsProperty;
        return tkKey;
    }
    if (w == "cdecl" || w == "finalization" || w == "stdcall")
        return when(v >= dvDelphi2);
    if (w == "automated" || w == "dispid" || w == "dispinterface" || w == "resourcestring" || w == "safecall" ||
        w == "stringresource" || w == "threadvar")
        return when(v >= dvDelphi3);
    if (w == "overload" || w == "reintroduce")
        return when(v >= dvDelphi4);
    if (w == "deprecated" || w == "platform")
        return when(v >= dvDelphi6);
    if (w == "final" || w == "helper" || w == "operator" || w == "sealed")
        return when(v >= dvDelphi8);
    if (w == "contains" || w == "package" || w == "requires")
        return when(fPackageSource);
    if (w == "implements")
        return when(fRange == rsProperty && v >= dvDelphi4);
    if (w == "readonly" || w == "writeonly")
        return when(v >= dvDelphi3 && fRange == rsProperty);
    if (w == "read" || w == "write" || w == "stored" || w == "nodefault")
        return when(fRange == rsProperty);
    if (w == "index")
        return when(fRange == rsProperty || fRange == rsExports);
    if (w == "name")
        return when(fRange == rsExports);
    return plain();
}

// Measures and classifies the word at Start without moving Run; Next advances by fStringLen
// afterwards. fToIdent and fStringLen are set before KeyTest runs.
TCodePasHighlighter::TtkTokenKind TCodePasHighlighter::IdentKind(int Start)
{
    uint32_t h = 0;
    int i = Start;
    while (i < fLineLen && IsIdent(fLine[i])) {
        h = h * 812u + uint32_t(fLine[i].unicode()) * 76u;
        ++i;
    }
    fToIdent = Start;
    fStringLen = i - Start;
    int idx = KeyIndices()[h % HashSize];
    return idx < 0 ? tkIdentifier : KeyTest(idx);
}

// Steps one past the end on purpose, since GetEol tests for fLineLen + 1. With a line of 3
// characters, Run goes from 3 to 4 and GetEol turns true. A further Next would move Run on and
// make it false again.
void TCodePasHighlighter::NullProc()
{
    fTokenID = tkNull;
    ++Run;
}

void TCodePasHighlighter::CRProc()
{
    fTokenID = tkSpace;
    ++Run;
    // A CR LF pair becomes one token.
    if (At(Run).unicode() == 10)
        ++Run;
}

void TCodePasHighlighter::LFProc()
{
    fTokenID = tkSpace;
    ++Run;
}

// Run before a comment scan so that an empty rest of line yields an end or space token rather than
// an empty comment. fRange is left alone, so the comment goes on in the next line.
bool TCodePasHighlighter::LineBreakInComment()
{
    if (Run >= fLineLen) {
        NullProc();
        return true;
    }
    const char16_t c = fLine[Run].unicode();
    if (c == 10)
        LFProc();
    else if (c == 13)
        CRProc();
    else
        return false;
    return true;
}

void TCodePasHighlighter::AnsiProc()
{
    if (LineBreakInComment())
        return;
    char16_t c;
    fTokenID = tkComment;
    while (Run < fLineLen) {
        c = fLine[Run].unicode();
        if (c == 10 || c == 13)
            break;
        if (c == '*' && At(Run + 1).unicode() == ')') {
            Run += 2;
            // The range remembers where the comment was opened, so closing it inside an asm block
            // resumes assembler. If the line ends first, fRange stays and the next line continues
            // the comment.
            fRange = fRange == rsAnsiAsm ? rsAsm : rsUnKnown;
            return;
        }
        ++Run;
    }
}

// Serves both braces comments and directives; fRange must be set before the call, as it selects
// the token kind and the state to return to. Run may still be on the opening brace, which the loop
// passes over.
void TCodePasHighlighter::BorProc()
{
    if (LineBreakInComment())
        return;
    char16_t c;
    fTokenID = (fRange == rsDirective || fRange == rsDirectiveAsm) ? tkDirec : tkComment;
    while (Run < fLineLen) {
        c = fLine[Run].unicode();
        if (c == 10 || c == 13)
            break;
        if (c == '}') {
            ++Run;
            fRange = (fRange == rsBorAsm || fRange == rsDirectiveAsm) ? rsAsm : rsUnKnown;
            return;
        }
        ++Run;
    }
}

void TCodePasHighlighter::Next()
{
    fAsmStart = false;
    fTokenPos = Run;
    switch (fRange) {
    case rsAnsi:
    case rsAnsiAsm:
        AnsiProc();
        break;
    case rsBor:
    case rsBorAsm:
    case rsDirective:
    case rsDirectiveAsm:
        BorProc();
        break;
    default: {
        const char16_t c = At(Run).unicode();
        const char16_t n = At(Run + 1).unicode();
        auto sym = [&](int len) {
            fTokenID = tkSymbol;
            Run += len;
        };
        if (Run >= fLineLen || c == 0)
            NullProc();
        else if (c == 10)
            LFProc();
        else if (c == 13)
            CRProc();
        else if (c <= 32) {
            fTokenID = tkSpace;
            ++Run;
            // Breaks and NUL are left for the next call, which has separate branches for them.
            while (Run < fLineLen && fLine[Run].unicode() <= 32 && fLine[Run].unicode() != 10 &&
                   fLine[Run].unicode() != 13 && fLine[Run].unicode() != 0)
                ++Run;
        } else if (c == '#') {
            fTokenID = tkChar;
            ++Run;
            while (Run < fLineLen) {
                char16_t d = fLine[Run].unicode();
                // '#' is not accepted here, so #13#10 gives two tokens, while #$0D is one.
                if (d == '$' || (d >= '0' && d <= '9') || (d >= 'A' && d <= 'F') || (d >= 'a' && d <= 'f'))
                    ++Run;
                else
                    break;
            }
        } else if (c == '$') {
            fTokenID = tkHex;
            ++Run;
            while (Run < fLineLen) {
                char16_t d = fLine[Run].unicode();
                if ((d >= '0' && d <= '9') || (d >= 'A' && d <= 'F') || (d >= 'a' && d <= 'f'))
                    ++Run;
                else
                    break;
            }
        } else if (c == '\'') {
            fTokenID = tkString;
            ++Run;
            while (Run < fLineLen) {
                char16_t d = fLine[Run].unicode();
                // An unclosed string ends with its line; no range is set, so the next line starts
                // afresh.
                if (d == 10 || d == 13)
                    break;
                if (d == '\'') {
                    // A doubled quote is a literal quote: 'it''s' stays one token.
                    if (At(Run + 1).unicode() == '\'') {
                        Run += 2;
                        continue;
                    }
                    ++Run;
                    break;
                }
                ++Run;
            }
        } else if (c >= '0' && c <= '9') {
            fTokenID = tkNumber;
            ++Run;
            while (Run < fLineLen) {
                char16_t d = fLine[Run].unicode();
                if (d >= '0' && d <= '9') {
                    ++Run;
                } else if (d == '.') {
                    // Keeps a subrange apart: 1..5 reads as number, "..", number, whereas 1.5
                    // becomes a float.
                    if (At(Run + 1).unicode() == '.')
                        break;
                    fTokenID = tkFloat;
                    ++Run;
                } else if (d == 'e' || d == 'E') {
                    fTokenID = tkFloat;
                    ++Run;
                } else if (d == '+' || d == '-') {
                    // A sign belongs to the number only straight after the exponent letter: 1.5e-3
                    // is one float, but 1-2 stops before the minus. Run - 1 is valid because the
                    // first digit has been consumed.
                    char16_t p = fLine[Run - 1].unicode();
                    if (fTokenID == tkFloat && (p == 'e' || p == 'E'))
                        ++Run;
                    else
                        break;
                } else
                    break;
            }
        } else if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_') {
            fTokenID = IdentKind(Run);
            Run += fStringLen;
            while (Run < fLineLen && IsIdent(fLine[Run]))
                ++Run;
        } else if (c == '{') {
            const bool inAsm = fRange == rsAsm;
            if (n == '$')
                fRange = inAsm ? rsDirectiveAsm : rsDirective;
            else
                fRange = inAsm ? rsBorAsm : rsBor;
            BorProc();
        } else if (c == '(') {
            if (n == '*') {
                // Skipping both characters first keeps the star of "(*)" from closing the comment
                // it opens.
                Run += 2;
                fRange = fRange == rsAsm ? rsAnsiAsm : rsAnsi;
                fTokenID = tkComment;
                // At the line's end AnsiProc would replace the comment kind with an end or space
                // token and move Run again, so the opening pair is left as its own token.
                if (!IsLineEnd(Run))
                    AnsiProc();
            } else if (n == '.')
                sym(2);
            else
                sym(1);
        } else if (c == '/') {
            // A line comment needs no range, since it cannot pass the end of the line. Under
            // dvDelphi1 each slash is a plain symbol.
            if (n == '/' && fDelphiVersion > dvDelphi1) {
                fTokenID = tkComment;
                Run += 2;
                while (Run < fLineLen && fLine[Run].unicode() != 10 && fLine[Run].unicode() != 13)
                    ++Run;
            } else
                sym(1);
        } else if (c == ':' || c == '>')
            sym(n == '=' ? 2 : 1);
        else if (c == '<')
            sym(n == '=' || n == '>' ? 2 : 1);
        else if (c == '@')
            sym(n == '@' ? 2 : 1);
        else if (c == '.')
            sym(n == '.' ? 2 : 1);
        else if (c == ';') {
            sym(1);
            // The semicolon closes the clause: in "property Size: Integer read FSize;" the word
            // "read" is a keyword, and after the semicolon it is an identifier again.
            if (fRange == rsProperty || fRange == rsExports)
                fRange = rsUnKnown;
        } else if (c == 33 || c == 34 || c == 37 || c == 38 || (c >= 41 && c <= 45) || c == 61 || c == 63 ||
                   (c >= 91 && c <= 94) || c == 96 || c == 125 || c == 126)
            sym(1);
        else {
            fTokenID = tkUnknown;
            ++Run;
        }
    }
    }
    TCodeCustomHighlighter::Next();
}

// Inside an asm block words, numbers, strings and symbols all report tkAsm. In "asm mov end" the
// kinds are tkKey, tkAsm and tkKey, with spaces between. Comments and directives are excepted
// because closing one sets fRange back to rsAsm before this is called.
int TCodePasHighlighter::GetTokenKind() const
{
    if (fRange == rsAsm && !fAsmStart && fTokenID != tkComment && fTokenID != tkNull && fTokenID != tkSpace &&
        fTokenID != tkDirec)
        return tkAsm;
    return fTokenID;
}

TCodeHighlighterAttributes *TCodePasHighlighter::GetTokenAttribute() const
{
    // Uses GetTokenKind, not fTokenID, so that assembler gets its own colour. The end token tkNull
    // has no attribute and yields nullptr.
    switch (GetTokenKind()) {
    case tkAsm: return AsmAttri;
    case tkComment: return CommentAttri;
    case tkIdentifier: return IdentifierAttri;
    case tkKey: return KeyAttri;
    case tkNumber: return NumberAttri;
    case tkSpace: return SpaceAttri;
    case tkString: return StringAttri;
    case tkSymbol:
    case tkUnknown: return SymbolAttri;
    case tkFloat: return FloatAttri;
    case tkHex: return HexAttri;
    case tkDirec: return DirectiveAttri;
    case tkChar: return CharAttri;
    default: return nullptr;
    }
}
