#include "report/designerui/InspectorWindow.h"

#include <QEvent>
#include <QPointer>
#include <QWidget>

#include "report/inspector/InspForm.h"

namespace {

// Shows the inspector window when the designer window is shown, as a tool
// window beside it.
class TShowWithOwner : public QObject
{
public:
    TShowWithOwner(QWidget *Owner, QWidget *Tool) : QObject(Owner), FTool(Tool) { Owner->installEventFilter(this); }

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override
    {
        if (Event->type() == QEvent::Show && FTool && !FTool->isVisible())
            FTool->show();
        return QObject::eventFilter(Watched, Event);
    }

private:
    QPointer<QWidget> FTool;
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
        FForm->OnSelectionChanged = [this](const QString &Name) {
            if (OnSelectionChanged)
                OnSelectionChanged(Name);
        };
        FForm->OnBeforeModify = [this] {
            if (OnBeforeModify)
                OnBeforeModify();
        };
        FForm->OnAfterModify = [this] {
            if (OnAfterModify)
                OnAfterModify();
        };
        if (DesignerWindow) {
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
            if (FOwned)
                delete FForm.data();
        }
    }

    void SetCurReport(TDQReport *Report) override
    {
        if (FForm)
            FForm->SetCurReport(Report);
    }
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
    void ItemsChanged() override
    {
        if (FForm)
            FForm->ItemsChanged();
    }

private:
    QPointer<TDQInspForm> FForm;
    bool FOwned;
};

} // namespace

std::unique_ptr<IDQInspectorLink> DQCreateInspectorWindowLink(QWidget *DesignerWindow)
{
    return std::make_unique<TInspectorWindowLink>(DesignerWindow);
}
