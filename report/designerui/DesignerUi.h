#pragma once
// The designer's user interface behind the core's interfaces: the prompts
// (message boxes and file dialogs of the UI services), the page-setup
// dialog, and the registration that makes the designer available: the
// designer's start-up registration and the engine's designer class, which
// creates a design session with a TDQDesignerForm. The program installs the
// whole window host (DQProgramWindowHost) once the application exists.
#include "report/designer/DesignerServices.h"
#include "report/engine/WindowHost.h"

class QWidget;
class TDQDesignSession;

class TDQDesignerPrompts : public IDQDesignerPrompts
{
public:
    explicit TDQDesignerPrompts(QWidget *Parent = nullptr) : FParent(Parent) {}
    TDQDesignerAnswer AskYesNoCancel(const QString &Caption, const QString &Text) override;
    TDQDesignerAnswer AskYesNo(const QString &Caption, const QString &Text) override;
    bool SaveFileName(const QString &Filter, const QString &DefaultExt, QString &FileName, int &FilterIndex) override;
    bool OpenFileName(const QString &Filter, const QString &InitialDir, QString &FileName) override;
    void ShowError(const QString &Text) override;

private:
    QWidget *FParent;
};

// The designer's clipboard over the UI services' clipboard; the private
// format travels as the MIME type "application/x-yoll-dovetailquire".
class TDQDesignerClipboard : public IDQDesignerClipboard
{
public:
    bool HasObjects() override;
    QByteArray Objects() override;
    void SetObjects(const QByteArray &Data) override;
    QString Text() override;
    void SetText(const QString &Text) override;
};

// "描述 (*.dqf)|*.dqf|..." as the file dialogs' "描述 (*.dqf);;..." form.
QString DQQtFileFilter(const QString &Filter);
// The 1-based type of Filter whose pattern the file name's extension
// matches; 1 when none does.
int DQFilterIndexOf(const QString &Filter, const QString &FileName);

// A design session with its window, prompts, page-setup dialog and, when
// a factory is installed, its inspector.
std::unique_ptr<TDQDesignSession> DQCreateDesignSession();

// Puts into Host the designer's services: the designer class, the
// inspector beside its window and the report's editors in that inspector.
void DQAddDesignerUi(TDQWindowHost &Host);
// Every window service of the program: the report windows', the
// designer's and the inspector's dialogs. The program installs it once
// (DQInstallWindowHost) when the application object exists.
TDQWindowHost DQProgramWindowHost();
