#pragma once
// Object Pascal highlighter for report scripts. Keywords are found through
// a perfect hash of 389 slots over 111 keywords; 34 of them are keywords
// only in some language versions or only inside a property declaration or
// an exports clause.
#include "report/editor/CodeEditHighlighter.h"

enum TDelphiVersion : uint8_t {
    dvDelphi1, dvDelphi2, dvDelphi3, dvDelphi4, dvDelphi5, dvDelphi6, dvDelphi7, dvDelphi8, dvDelphi2005
};

class TCodePasHighlighter : public TCodeCustomHighlighter
{
public:
    enum TtkTokenKind : uint8_t {
        tkAsm, tkComment, tkIdentifier, tkKey, tkNull, tkNumber, tkSpace, tkString, tkSymbol,
        tkUnknown, tkFloat, tkHex, tkDirec, tkChar
    };
    enum TRangeState : uint8_t {
        rsANil, rsAnsi, rsAnsiAsm, rsAsm, rsBor, rsBorAsm, rsProperty, rsExports, rsDirective,
        rsDirectiveAsm, rsUnKnown
    };
    static constexpr int KeywordCount = 111;
    static constexpr int HashSize = 389;
    static const char *const KeyWords[KeywordCount];
    // Slot of a lower-case word under the keyword hash.
    static unsigned HashOf(const QString &Word);

    TCodePasHighlighter();

    TCodeHighlighterAttributes *GetDefaultAttribute(int Index) const override;
    TCodeHighlighterCapabilities GetCapabilities() const override { return {hcRegistry, hcUserSettings}; }
    QString GetLanguageName() const override { return QStringLiteral("ObjectPascal"); }
    QString GetFriendlyLanguageName() const override { return QStringLiteral("Object Pascal"); }
    bool GetEol() const override { return Run == fLineLen + 1; }
    TCodeRange GetRange() const override { return fRange; }
    TCodeHighlighterAttributes *GetTokenAttribute() const override;
    int GetTokenKind() const override;
    void Next() override;
    void SetRange(TCodeRange Value) override { fRange = static_cast<TRangeState>(Value); }
    void ResetRange() override { fRange = rsUnKnown; }

    TDelphiVersion DelphiVersion() const { return fDelphiVersion; }
    void SetDelphiVersion(TDelphiVersion Value);
    bool PackageSource() const { return fPackageSource; }
    void SetPackageSource(bool Value);

    TCodeHighlighterAttributes *AsmAttri, *CommentAttri, *DirectiveAttri, *IdentifierAttri, *KeyAttri,
        *NumberAttri, *FloatAttri, *HexAttri, *SpaceAttri, *StringAttri, *CharAttri, *SymbolAttri;

private:
    TtkTokenKind IdentKind(int Start);
    TtkTokenKind KeyTest(int Index);
    // Ends a comment token at the line's end or break; false inside text.
    bool LineBreakInComment();
    void AnsiProc();
    void BorProc();
    void NullProc();
    void CRProc();
    void LFProc();

    TRangeState fRange = rsUnKnown;
    bool fAsmStart = false;
    TtkTokenKind fTokenID = tkNull;
    TDelphiVersion fDelphiVersion = dvDelphi2005;
    bool fPackageSource = true;
};
