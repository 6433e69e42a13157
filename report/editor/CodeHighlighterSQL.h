/*
 * Declares the scanner that cuts SQL text into coloured tokens. A caller sets the range a line
 * starts in, steps with Next until GetEol, asks for each token's kind and attribute on the way,
 * and reads GetRange at the end to start the following line. The dialect, the word table and the
 * table names are state shared by the whole scan, while fRange and fTokenID change as it moves.
 */
#pragma once
// SQL highlighter for nine dialects: keywords, functions, data types and
// the other word kinds come from comma-separated word lists chosen by the
// dialect and are looked up in a small keyword hash table; block comments
// and strings carry over line ends through the range state.
#include "report/editor/CodeEditHighlighter.h"

enum TSQLDialect : uint8_t {
    sqlStandard, sqlInterbase6, sqlMSSQL7, sqlMySQL, sqlOracle, sqlSybase, sqlIngres, sqlMSSQL2K, sqlPostgres
};

class TCodeSQLHighlighter : public TCodeCustomHighlighter
{
public:
    // GetTokenKind hands these out as plain numbers, tkComment as 0 and tkKey as 6, so a kind
    // inserted in the middle renumbers the ones after it.
    enum TtkTokenKind : uint8_t {
        tkComment, tkDatatype, tkDefaultPackage, tkException, tkFunction, tkIdentifier, tkKey, tkNull,
        tkNumber, tkSpace, tkPLSQL, tkSQLPlus, tkString, tkSymbol, tkTableName, tkUnknown, tkVariable,
        tkConditionalComment, tkDelimitedIdentifier
    };
    enum TRangeState : uint8_t { rsUnknown, rsComment, rsString, rsConditionalComment };

    TCodeSQLHighlighter();

    TCodeHighlighterAttributes *GetDefaultAttribute(int Index) const override;
    QString GetLanguageName() const override { return QStringLiteral("SQL"); }
    QString GetFriendlyLanguageName() const override { return QStringLiteral("SQL"); }
    // The end is one position past the line length, so a Run equal to fLineLen still counts as
    // inside the line.
    bool GetEol() const override { return Run == fLineLen + 1; }
    TCodeRange GetRange() const override { return fRange; }
    TCodeHighlighterAttributes *GetTokenAttribute() const override;
    int GetTokenKind() const override { return fTokenID; }
    QString GetKeyWords(int TokenKind) const override;
    QString GetSampleSource() const override;
    bool IsKeyword(const QString &AKeyword) const override;
    bool IsIdentChar(QChar c) const override;
    void Next() override;
    // The value is cast without a check, so pass only what GetRange returned earlier or a
    // TRangeState value.
    void SetRange(TCodeRange Value) override { fRange = static_cast<TRangeState>(Value); }
    void ResetRange() override { fRange = rsUnknown; }

    TSQLDialect SQLDialect() const { return fDialect; }
    void SetSQLDialect(TSQLDialect Value);
    QStringList TableNames() const { return fTableNames; }
    void SetTableNames(const QStringList &Value);
    void Assign(const TCodeSQLHighlighter &Source);

    TCodeHighlighterAttributes *CommentAttri, *ConditionalCommentAttri, *DataTypeAttri, *DefaultPackageAttri,
        *DelimitedIdentifierAttri, *ExceptionAttri, *FunctionAttri, *IdentifierAttri, *KeyAttri, *NumberAttri,
        *PLSQLAttri, *SpaceAttri, *SQLPlusAttri, *StringAttri, *SymbolAttri, *TableNameAttri, *VariableAttri;

private:
    int HashKey(int Start, int &Len) const;
    TtkTokenKind IdentKind(int Start);
    void InitializeKeywordLists();
    void CommentScan();
    void StringScan();
    void DelimitedScan(char16_t Close);

    TSQLDialect fDialect = sqlStandard;
    TRangeState fRange = rsUnknown;
    TtkTokenKind fTokenID = tkNull;
    TCodeHashEntryList fKeywords;
    QStringList fTableNames;
};
