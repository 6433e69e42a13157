#include "report/designerui/InspectorWindow.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QVariant>
#include <QWidget>

#include "report/designerui/DesignerForm.h"
#include "report/designerui/ToolDocking.h"
#include "report/inspector/InspForm.h"
#include "report/inspector/PropGrid.h"

namespace {

// The dynamic property of an inspector window that the settings keep hidden.
constexpr const char *KeepHidden = "dqKeepHidden";

// Shows the inspector window when the designer window is shown, as a tool
// window beside it.
class TShowWithOwner : public QObject
{
public:
    TShowWithOwner(QWidget *Owner, QWidget *Tool) : QObject(Owner), FTool(Tool) { Owner->installEventFilter(this); }

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override
    {
        // A window the settings keep hidden stays so.
        if (Event->type() == QEvent::Show && FTool && !FTool->isVisible() &&
            !FTool->property(KeepHidden).toBool())
            FTool->show();
        return QObject::eventFilter(Watched, Event);
    }

private:
    QPointer<QWidget> FTool;
};

// While a modal dialog or the preview blocks the designer window, the
// inspector steps aside (hidden) instead of floating over it, and comes back
// when the designer is usable again. Its own dialogs (a property editor's)
// leave it shown.
class TStepAsideForModal : public QObject
{
public:
    TStepAsideForModal(QWidget *Owner, QWidget *Tool) : QObject(Owner), FTool(Tool) { Owner->installEventFilter(this); }

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override
    {
        // Docked, it is part of the designer window and stays.
        if (!FTool || (!FSteppedAside && !FTool->isWindow()))
            return QObject::eventFilter(Watched, Event);
        if (Event->type() == QEvent::WindowBlocked && FTool->isVisible() && !OwnDialog()) {
            FSteppedAside = true;
            FTool->hide();
        } else if (Event->type() == QEvent::WindowUnblocked && FSteppedAside) {
            FSteppedAside = false;
            if (!FTool->property(KeepHidden).toBool())
                FTool->show();
        }
        return QObject::eventFilter(Watched, Event);
    }

private:
    bool OwnDialog() const
    {
        for (QWidget *w = QApplication::activeModalWidget(); w; w = w->parentWidget())
            if (w == FTool)
                return true;
        return false;
    }
    QPointer<QWidget> FTool;
    bool FSteppedAside = false;
};

// Splitter places read before the inspector is first shown: its grid has
// no width yet, so they are applied again once it shows.
class TSplittersOnShow : public QObject
{
public:
    TSplittersOnShow(TDQInspForm *Form, int SplitPos, int SplitPos1)
        : QObject(Form), FForm(Form), FSplitPos(SplitPos), FSplitPos1(SplitPos1), FHeight(Form->height())
    {
        Form->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override
    {
        if (Watched == FForm && Event->type() == QEvent::Show) {
            FForm->removeEventFilter(this);
            // After the show's own layout. Docked, the window took its site's
            // height: the hint panel keeps the height it had in the height
            // the places were kept at, and the grid takes the difference.
            QTimer::singleShot(0, FForm, [Form = FForm, a = FSplitPos, b = FSplitPos1, h = FHeight] {
                Form->SetSplitterPos(a);
                Form->SetSplitterPos1(Form->isWindow() ? b : b + Form->height() - h);
            });
            deleteLater();
        }
        return QObject::eventFilter(Watched, Event);
    }

private:
    TDQInspForm *FForm;
    int FSplitPos, FSplitPos1;
    int FHeight; // the window's height when the places were applied
};

class TInspectorWindowLink : public IDQInspectorLink
{
public:
    explicit TInspectorWindowLink(QWidget *DesignerWindow)
        : FForm(new TDQInspForm(DesignerWindow)), FOwned(DesignerWindow == nullptr)
    {
        // The session sets the link's hooks after the link exists: look them
        // up at the time of the call.
        FForm->OnGetObjects = [this](QStringList &List) {
            if (OnGetObjects)
                OnGetObjects(List);
        };
        FForm->OnSelectionChanged = [this, designerWindow = QPointer<QWidget>(DesignerWindow)](const QString &Name) {
            if (OnSelectionChanged)
                OnSelectionChanged(Name);
            // Docked beside the page, a pick from the object list hands the
            // keys to the page, where the arrow keys move what was picked.
            // (A value typed into a row, a new name too, keeps them in the
            // grid: only this pick moves them.)
            if (auto *designer = dynamic_cast<TDQDesignerForm *>(designerWindow.data());
                designer && FForm && TDQDockHost::HostSite(FForm))
                designer->FocusPage();
        };
        FForm->OnBeforeModify = [this](TObject *FirstObject, const QString &PropName) {
            if (OnBeforeModify)
                OnBeforeModify(FirstObject, PropName);
        };
        FForm->OnAfterModify = [this] {
            if (OnAfterModify)
                OnAfterModify();
        };
        FForm->OnModifyRefused = [this] {
            if (OnModifyRefused)
                OnModifyRefused();
        };
        if (DesignerWindow) {
            // Dockable beside the page area.
            FDocks = dynamic_cast<TDQDockHost *>(DesignerWindow->findChild<QWidget *>(QStringLiteral("DockHost")));
            if (FDocks)
                FDocks->Watch(FForm);
            new TStepAsideForModal(DesignerWindow, FForm);
            if (DesignerWindow->isVisible())
                FForm->show();
            else
                new TShowWithOwner(DesignerWindow, FForm);
        }
    }

    ~TInspectorWindowLink() override
    {
        // The designer window deletes its tool windows with itself; the
        // window may outlive this link only when the link owns it.
        if (FForm) {
            FForm->OnGetObjects = nullptr;
            FForm->OnSelectionChanged = nullptr;
            FForm->OnBeforeModify = nullptr;
            FForm->OnAfterModify = nullptr;
            FForm->OnModifyRefused = nullptr;
            if (FOwned)
                delete FForm.data();
        }
    }

    void SetCurReport(TDQReport *Report) override
    {
        if (FForm)
            FForm->SetCurReport(Report);
    }
    bool PostEdit() override { return !FForm || FForm->Grid()->CommitPending(); }
    void BeginUpdate() override
    {
        if (FForm)
            FForm->BeginUpdate();
    }
    void EndUpdate() override
    {
        if (FForm)
            FForm->EndUpdate();
    }
    void ClearObjects() override
    {
        if (FForm)
            FForm->ClearObjects();
    }
    void AddObject(TObject *Object) override
    {
        if (FForm)
            FForm->AddObject(Object);
    }
    void SetCurrentObject(const QString &ClassName, const QString &ObjectName) override
    {
        if (FForm)
            FForm->SetCurrentObject(ClassName, ObjectName);
    }
    void SetReadOnly(bool ReadOnly) override
    {
        if (FForm)
            FForm->SetReadOnly(ReadOnly);
    }
    bool IsShown() const override { return FForm && FForm->isVisible(); }
    void SetShown(bool Shown) override
    {
        if (!FForm)
            return;
        // Hidden by the user: it stays hidden when the designer shows again.
        FForm->setProperty(KeepHidden, !Shown);
        if (!Shown) {
            FForm->hide();
            return;
        }
        FForm->show();
        FForm->raise();
    }
    void ItemsChanged() override
    {
        if (FForm)
            FForm->ItemsChanged();
    }
    bool GetPlacement(TDQToolWindowPlacement &P) override
    {
        if (!FForm)
            return false;
        // A rolled-up window is kept at its full height.
        FForm->RestorePos();
        P.ClassName = QStringLiteral("TDQInspForm");
        if (FDocks) {
            FDocks->GetPlacement(FForm, P);
        } else {
            const QRect g = FForm->geometry();
            P.Left = g.x();
            P.Top = g.y();
            P.Width = g.width();
            P.Height = g.height();
            P.Maximized = FForm->isMaximized();
            P.DockName.clear();
            P.DockSiteWidth = -1;
        }
        // Shown with the designer unless the settings keep it hidden.
        const bool keepHidden = FForm->property(KeepHidden).toBool();
        if (TDQDockHost::HostSite(FForm))
            P.Visible = !FForm->isHidden() && !keepHidden;
        else
            P.Visible = FForm->isVisible() ||
                        (!keepHidden && FForm->parentWidget() && !FForm->parentWidget()->isVisible());
        return true;
    }
    void SetPlacement(const TDQToolWindowPlacement &P) override
    {
        if (!FForm)
            return;
        if (FDocks) {
            FDocks->SetPlacement(FForm, P);
        } else if (!P.Maximized) {
            FForm->setWindowState(FForm->windowState() & ~Qt::WindowMaximized);
            FForm->setGeometry(P.Left, P.Top, P.Width, P.Height);
        }
        FForm->setProperty(KeepHidden, !P.Visible);
        if (!P.Visible)
            FForm->hide();
        else if (TDQDockHost::HostSite(FForm) || (FForm->parentWidget() && FForm->parentWidget()->isVisible()))
            FForm->show();
    }
    bool GetSplitters(int &SplitPos, int &SplitPos1) override
    {
        if (!FForm)
            return false;
        // The grid's height of a rolled-up window is not its own.
        FForm->RestorePos();
        TDQDockHost::RollDown(FForm);
        SplitPos = FForm->SplitterPos();
        SplitPos1 = FForm->SplitterPos1();
        return true;
    }
    void SetSplitters(int SplitPos, int SplitPos1) override
    {
        if (!FForm)
            return;
        FForm->SetSplitterPos(SplitPos);
        FForm->SetSplitterPos1(SplitPos1);
        if (!FForm->isVisible())
            new TSplittersOnShow(FForm, SplitPos, SplitPos1);
    }

private:
    QPointer<TDQInspForm> FForm;
    QPointer<TDQDockHost> FDocks;
    bool FOwned;
};

} // namespace

std::unique_ptr<IDQInspectorLink> DQCreateInspectorWindowLink(QWidget *DesignerWindow)
{
    return std::make_unique<TInspectorWindowLink>(DesignerWindow);
}
