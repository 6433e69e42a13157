#pragma once
// Small value classes the objects and the report own: the conditional
// highlight of a text object, one side of a frame, a shadow, and the
// report's named text styles with their stream block; plus the stored
// display-format record.
#include <QString>
#include <memory>

#include "platform/core/Stream.h"
#include "platform/gui/Graphics.h"
#include "report/model/DisplayFormat.h"
#include "report/model/Persistent.h"
#include "report/model/Units.h"

class TDQAtomWriter;

enum TDQHAlign { dqhLeft, dqhCenter, dqhRight, dqhEuqal };
enum TDQVAlign { dqvTop, dqvCenter, dqvBottom };
const TTypeInfo *TypeInfoDQHAlign();
const TTypeInfo *TypeInfoDQVAlign();

class TDQHighlight : public TDQPersistent
{
    DQ_CLASS(TDQHighlight, TDQPersistent)
public:
    TDQHighlight();
    ~TDQHighlight() override;
    void Assign(TPersistent *Source) override;

    TColor Color() const { return FColor; }
    void SetColor(TColor Value) { FColor = Value; }
    TFont *Font() const { return FFont.get(); }
    void SetFont(TFont *Value) { FFont->Assign(Value); }
    QString Condition() const { return FCondition; }
    void SetCondition(const QString &Value) { FCondition = Value; }

private:
    TColor FColor = clNone;
    TOwnedInline<TFont> FFont;
    QString FCondition;
};

// Stored widths are thousandths of a millimetre; Width reads and writes
// them in the designer's unit while the report is designed, in pixels
// otherwise.
class TDQFrameLine : public TDQPersistent
{
    DQ_CLASS(TDQFrameLine, TDQPersistent)
public:
    explicit TDQFrameLine(TDQCustomView *ParentView = nullptr) : FParentView(ParentView) {}
    void Assign(TPersistent *Source) override;
    // Visibility, colour, whole-pixel width and double flag; not the style.
    bool IsEqual(TDQFrameLine *Line) const;
    TDQUnitType GetUnits() const;

    bool Visible() const { return FVisible; }
    void SetVisible(bool Value) { FVisible = Value; }
    TPenStyle Style() const { return FStyle; }
    void SetStyle(TPenStyle Value) { FStyle = Value; }
    TColor Color() const { return FColor; }
    void SetColor(TColor Value) { FColor = Value; }
    double GetWidth() const;
    void SetWidth(double Value);
    int GetspWidth() const;
    void SetspWidth(int Value);
    bool DoubleFrame() const { return FDoubleFrame; }
    void SetDoubleFrame(bool Value) { FDoubleFrame = Value; }

    bool FVisible = false;
    TPenStyle FStyle = psSolid;
    TColor FColor = clBlack;
    int32_t FmmWidth = 265;
    bool FDoubleFrame = false;
    TDQCustomView *FParentView;
};

// A frame record of the object stream: visible, style, colour, width and
// (version 1 on) the double flag; version 0 folds the double flag into
// the style.
void DQReadFrameLine(TStream *Stream, TDQFrameLine *Line, int Version);
void DQWriteFrameLine(TStream *Stream, TDQFrameLine *Line);
void DQWriteFrameLine(TDQAtomWriter &Atoms, TDQFrameLine *Line);

class TDQShadowStyle : public TPersistent
{
    DQ_CLASS(TDQShadowStyle, TPersistent)
public:
    explicit TDQShadowStyle(TDQCustomView *ParentView = nullptr) : FParentView(ParentView) {}
    void Assign(TPersistent *Source) override;
    TDQUnitType GetUnits() const;

    bool Visible() const { return FVisible; }
    void SetVisible(bool Value) { FVisible = Value; }
    TColor Color() const { return FColor; }
    void SetColor(TColor Value) { FColor = Value; }
    double GetWidth() const;
    void SetWidth(double Value);
    int GetspWidth() const;
    void SetspWidth(int Value);

    TDQCustomView *FParentView;
    bool FVisible = false;
    TColor FColor = clBlack;
    int32_t FmmWidth = 1058;
};

class TDQTextStyles;

class TDQTextStyle : public TDQNamedItem
{
    DQ_CLASS(TDQTextStyle, TDQNamedItem)
public:
    TDQTextStyle();
    ~TDQTextStyle() override;
    void Assign(TPersistent *Source) override;
    // "Style" and the first free number from the collection's count up.
    void CreateUniqueName();

    TFont *Font() const { return FFont.get(); }
    void SetFont(TFont *Value) { FFont->Assign(Value); }
    TDQHAlign HAlign() const { return FHAlign; }
    void SetHAlign(TDQHAlign Value) { FHAlign = Value; }
    TDQVAlign VAlign() const { return FVAlign; }
    void SetVAlign(TDQVAlign Value) { FVAlign = Value; }
    TColor FillColor() const { return FFillColor; }
    void SetFillColor(TColor Value) { FFillColor = Value; }
    QString StyleName() const { return FStyleName; }
    void SetStyleName(const QString &Value) { FStyleName = Value; }
    // Index 0 width, 1 height, in screen pixels.
    int GetspLeft(int Index) const;
    void SetspLeft(int Index, int Value);

    std::unique_ptr<TFont> FFont;
    TDQHAlign FHAlign = dqhLeft;
    TDQVAlign FVAlign = dqvTop;
    TDQFormat FDisplayFormat;
    TColor FFillColor = clNone;
    int32_t FmmWidth = 0;
    int32_t FmmHeight = 0;
    QString FStyleName;
};

class TDQTextStyles : public TDQNamedItems
{
    DQ_CLASS(TDQTextStyles, TDQNamedItems)
public:
    explicit TDQTextStyles(TDQCustomReport *aReport = nullptr);

    TDQTextStyle *Add() { return static_cast<TDQTextStyle *>(TDQNamedItems::Add()); }
    // By style name, any letter case; null when none.
    TDQTextStyle *IndexOfName(const QString &Name) const;
    TDQTextStyle *GetColumn(int Index) const { return static_cast<TDQTextStyle *>(Items(Index)); }
    void SetColumn(int Index, TDQTextStyle *Value) { GetColumn(Index)->Assign(Value); }
    void Apply();
    void Update(TDQNamedItem *) override {}
    void LoadFromStream(TStream *Stream) override;
    void SaveToStream(TStream *Stream) override;

    TDQCustomReport *FReport;

private:
    void ReadBlock(TStream *Stream);
};

// Three bytes, then the separator as a 16-bit character (a single byte in
// old streams, read when Wide is false).
void _ReadDisplayFormat(TStream *Stream, TDQFormat &Format, bool WideSeparator);
void _WriteDisplayFormat(TStream *Stream, const TDQFormat &Format);
void DQWriteDisplayFormat(TDQAtomWriter &Atoms, const TDQFormat &Format);
