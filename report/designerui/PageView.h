#pragma once
// The page editor's area in the designer window: the two rulers, the
// scroll box with the work panel and the workspace on it, laid out from the
// core's page geometry; a dialog page moves the workspace into its host
// window instead. A notice label stands in for pages without an editor.
#include <QPointer>
#include <QWidget>

#include "report/designer/WorkspaceGeometry.h"
#include "report/designerui/DialogPageHost.h"

class QLabel;
class QScrollArea;
class QStackedLayout;
class TDQDesignSession;
class TDQDesignerRuler;
class TDQDialogPage;
class TDQWorkSpace;
class TDQToolbarComponent;

class TDQPageView : public QWidget
{
public:
    TDQPageView(TDQDesignSession *Session, QWidget *Designer, QWidget *parent = nullptr);
    ~TDQPageView() override;

    void ShowPage(const TDQPageGeometry &Geometry);
    void ShowDialogHost(TDQDialogPage *Page);
    void ShowNotice(const QString &Text);
    void RedrawPage();
    // Only these areas of the workspace.
    void RedrawAreas(const QList<QRect> &Areas);

    TDQWorkSpace *WorkSpace() const { return FWorkSpace; }
    QWidget *WorkPanel() const { return FWorkPanel; }
    QScrollArea *ScrollBox() const { return FScrollBox; }
    // The rulers' guide markers over workspace point (X, Y); -1 leaves a
    // marker where it is.
    void ShowGuides(int X, int Y);
    TDQDesignerRuler *HRuler() const { return FHRuler; }
    TDQDesignerRuler *VRuler() const { return FVRuler; }
    TDQDialogForm *DialogHost() const { return FDialogHost; }
    QLabel *Notice() const { return FNotice; }
    TDQToolbarComponent *Palette() const { return FPalette; }

private:
    void UpdateRulers();

    TDQDesignSession *FSession;
    QWidget *FDesigner;
    QStackedLayout *FStack = nullptr;
    QWidget *FPageArea = nullptr;
    QWidget *FHRulerPanel = nullptr, *FVRulerPanel = nullptr;
    TDQDesignerRuler *FHRuler = nullptr, *FVRuler = nullptr;
    QScrollArea *FScrollBox = nullptr;
    QWidget *FScrollContent = nullptr;
    QWidget *FWorkPanel = nullptr;
    TDQWorkSpace *FWorkSpace = nullptr;
    QPointer<TDQDialogForm> FDialogHost;
    QLabel *FNotice = nullptr;
    TDQToolbarComponent *FPalette = nullptr;
    TDQPageGeometry FGeometry;
};
