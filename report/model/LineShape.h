#pragma once
// The line (horizontal, vertical or diagonal, with optional arrow heads)
// and the shape (one of fourteen figures). Both take pen colour, style and
// width from the left frame line, so the frame settings style them.
#include <QList>
#include <QString>
#include <cstdint>

#include "report/model/ReportView.h"

enum TDQShapeType {
    dqskRectangle,
    dqskRoundRectangle,
    dqskEllipse,
    dqskTriangle,
    dqskDiagonal1,
    dqskDiagonal2,
    dqskSquare,
    dqskRoundSquare,
    dqskCircle,
    dqHorLine,
    dqRightAndLeft,
    dqTopAndBottom,
    dqVertLine,
    dqstDiamond
};
const TTypeInfo *TypeInfoDQShapeType();

// Stream versions written.
constexpr uint16_t DQLineViewVersion = 1;
constexpr uint16_t DQShapeViewVersion = 1;

// The arrow head with its tip at P on a line whose other end is Q: the
// polygon P, first base corner, second base corner, P (each corner
// truncated). Length is the head's length in pixels, WidthDivisor divides
// it into the half-width. Empty when P and Q coincide.
QList<TPoint> DQArrowHead(const TPoint &P, const TPoint &Q, int Length, int WidthDivisor);

class TDQLineView : public TDQStretcheableView
{
    DQ_CLASS(TDQLineView, TDQStretcheableView)
public:
    TDQLineView();
    ~TDQLineView() override;

    bool CanPlaceOnGridView() const override { return false; }
    // 0 plain, 1 diagonal, 2 diagonal with end arrow, 3 with start arrow,
    // 4 with both.
    void AfterDesignerCreate(int Variant) override;
    void DefinePopupMenu(TObject *) override {}
    int CalcHeight() override { return FmmHeight; }
    int RemainHeight() override { return 0; }
    void GetMemoVariables() override {}

    void LoadFromStream(TStream *Stream) override;
    void SaveToStream(TStream *Stream) override;
    void Draw(TCanvas *aCanvas) override;
    void DumpFields(QStringList &Lines) override;
    // The object keeps its exact size afterwards.
    std::unique_ptr<TBitmap> GetExportPicture(bool WithFrame) override;

    // A line that is not diagonal becomes horizontal (height 0, top frame
    // shown) when it is wider than high, else vertical (width 0, left
    // frame shown); right and bottom frames are hidden.
    void Normalize();

    bool ArrowStart() const { return FArrowStart; }
    void SetArrowStart(bool Value) { FArrowStart = Value; }
    bool ArrowEnd() const { return FArrowEnd; }
    void SetArrowEnd(bool Value) { FArrowEnd = Value; }
    int ArrowLength() const { return FArrowLength; }
    void SetArrowLength(int Value) { FArrowLength = Value; }
    int ArrowWidth() const { return FArrowWidth; }
    // Values below 1 are ignored.
    void SetArrowWidth(int Value);
    bool Diagonal() const { return FDiagonal; }
    void SetDiagonal(bool Value) { FDiagonal = Value; }

    int32_t FPenWidth = 0;
    bool FDiagonal = false;
    bool FArrowStart = false;
    bool FArrowEnd = false;
    int32_t FArrowLength = 20;
    int32_t FArrowWidth = 3;

private:
    void DrawArrow(const TPoint &Tip, const TPoint &Other, int Length);
};

class TDQShapeView : public TDQReportView
{
    DQ_CLASS(TDQShapeView, TDQReportView)
public:
    TDQShapeView();
    ~TDQShapeView() override;

    bool CanPlaceOnGridView() const override { return false; }
    // The variant number becomes the shape.
    void AfterDesignerCreate(int Variant) override;
    void DefinePopupMenu(TObject *) override {}
    QString GetViewCommon() override { return QStringLiteral("[Shape]"); }

    void LoadFromStream(TStream *Stream) override;
    void SaveToStream(TStream *Stream) override;
    void Draw(TCanvas *aCanvas) override;
    void DumpFields(QStringList &Lines) override;
    // The object keeps its exact size afterwards.
    std::unique_ptr<TBitmap> GetExportPicture(bool WithFrame) override;

    TDQShapeType Shape() const { return FShape; }
    void SetShape(TDQShapeType Value) { FShape = Value; }
    TBrushStyle BrushStyle() const { return FShapeBrushStyle; }
    void SetBrushStyle(TBrushStyle Value) { FShapeBrushStyle = Value; }
    // The left frame line's colour and width (in the frame line's unit).
    TColor PenColor() const;
    void SetPenColor(TColor Value);
    double PenWidth() const;
    void SetPenWidth(double Value);

    TDQFrameLine *GetLeftFrame() const { return FLeftFrame.get(); }
    void SetLeftFrame(TDQFrameLine *Value) { FLeftFrame->Assign(Value); }
    TDQFrameLine *GetTopFrame() const { return FTopFrame.get(); }
    void SetTopFrame(TDQFrameLine *Value) { FTopFrame->Assign(Value); }
    TDQFrameLine *GetRightFrame() const { return FRightFrame.get(); }
    void SetRightFrame(TDQFrameLine *Value) { FRightFrame->Assign(Value); }
    TDQFrameLine *GetBottomFrame() const { return FBottomFrame.get(); }
    void SetBottomFrame(TDQFrameLine *Value) { FBottomFrame->Assign(Value); }
    TDQShadowStyle *GetShadowStyle() const { return FShadowStyle.get(); }
    void SetShadowStyle(TDQShadowStyle *Value) { FShadowStyle->Assign(Value); }

    int32_t FPenWidth = 0;
    TDQShapeType FShape = dqskRectangle;
    // The shape's own fill pattern (the view's FBrushStyle is the
    // background's).
    TBrushStyle FShapeBrushStyle = bsSolid;
};
