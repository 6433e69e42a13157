#pragma once
// The objects of dialog pages: TDQDialogComponent wraps a non-visual
// component (shown in the designer as an icon with its name) and
// TDQDialogControl a visible control. Both keep their geometry in the view
// base and have a short stream of their own. Concrete classes are add-ins.
#include <QString>
#include <QImage>
#include <functional>

#include "report/model/View.h"

// Newest dialog object stream version written.
constexpr uint16_t DQDialogComponentVersion = 2;

class TDQDialogComponent : public TDQView
{
    DQ_CLASS(TDQDialogComponent, TDQView)
public:
    TDQDialogComponent();

    TSize DefaultSize() const override { return TSize{28, 28}; }
    void LoadFromStream(TStream *Stream) override;
    void SaveToStream(TStream *Stream) override;
    void Draw(TCanvas *aCanvas) override;
    void DumpFields(QStringList &Lines) override;

    bool IsDialogComponent() const override { return true; }
    void BeginDraw(TCanvas *aCanvas);
    virtual void PaintDesignControl();
    void SetParentControl(const QString &Value) { FParentControl = Value; }
    QString ParentControl() const { return FParentControl; }

    QString FParentControl;
    QString FBmpRes = QStringLiteral("DQ_DialogComponent");
};

// The platform control a dialog control wraps, as far as the model needs
// it: its size and a picture of it. The dialog page's form owns it.
class IDQDialogControlHandle
{
public:
    virtual ~IDQDialogControlHandle() = default;
    virtual void SetBounds(int Left, int Top, int Width, int Height) = 0;
    virtual int Width() const = 0;
    virtual int Height() const = 0;
    // The control painted on a button-face background of the given size.
    virtual QImage Paint(int Width, int Height) = 0;
};

class TDQDialogControl : public TDQDialogComponent
{
    DQ_CLASS(TDQDialogControl, TDQDialogComponent)
public:
    TDQDialogControl();

    bool GetPropValue(TObject *aObject, const QString &aPropName, Variant &aValue,
                      const QList<Variant> &aArgs = {}) override;
    bool SetPropValue(TObject *aObject, const QString &aPropName, const Variant &aValue) override;
    void Draw(TCanvas *aCanvas) override;
    void PaintDesignControl() override;
    bool InContainer(const QString &ContainerName) const override;

    virtual TFont *GetFont() { return nullptr; }
    virtual void SetFont(TFont *) {}

    IDQDialogControlHandle *FControl = nullptr;

protected:
    void ControlBoundsChanged(int Index, int Value) override;
};
