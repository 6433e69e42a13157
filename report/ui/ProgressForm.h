#pragma once
// The small window shown while a report builds or prints: two centred
// lines, an optional progress bar and a Cancel button that stops the work.
#include <QPointer>

#include "platform/widgets/DQForm.h"
#include "report/engine/EngineUi.h"

class QLabel;
class QProgressBar;
class QPushButton;
class TDQCustomReport;

class TDQProgressForm : public TDQForm
{
public:
    explicit TDQProgressForm(QWidget *parent = nullptr);

    // Binds the window to the report, empties the second line and shows
    // the bar exactly when asked.
    void Init(TDQCustomReport *aReport, bool aShowProgressBar);
    // Stops the bound report's work and closes the window.
    void btnCancelClick();

    TDQCustomReport *Report() const { return FReport; }
    QString FirstCaption;

    QLabel *Label1;
    QLabel *Label2;
    QProgressBar *ProgressBar1;
    QPushButton *btnCancel;

protected:
    void reject() override { btnCancelClick(); }

private:
    TDQCustomReport *FReport = nullptr;
};

// The engine's view of the window.
class TDQProgressWindow : public IDQProgressWindow
{
public:
    TDQProgressWindow();
    ~TDQProgressWindow() override;

    void Init(TDQCustomReport *Report, bool ShowProgressBar) override;
    void SetCaption(const QString &Caption) override;
    QString FirstCaption() const override;
    void SetFirstCaption(const QString &Text) override;
    void SetLine(int Index, const QString &Text) override;
    void SetProgress(int Position, int Maximum) override;
    void Show() override;
    void Hide() override;
    bool Visible() const override;

    TDQProgressForm *Form() const { return FForm; }

private:
    QPointer<TDQProgressForm> FForm;
};
