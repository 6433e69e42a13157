#pragma once
// The preview window: the preview control under a toolbar (zoom, paging,
// open, save, outline, close). Modal when the report asks for a modal,
// non-MDI preview; otherwise it stays open beside its caller. It cannot be
// closed while a build runs: Escape and the close button cancel the build.
#include <QDialog>

class QComboBox;
class QLineEdit;
class QAction;
class TDQReport;
class TDQVirtualPreview;

class TDQPreviewForm : public QDialog
{
public:
    explicit TDQPreviewForm(QWidget *aParent = nullptr);
    ~TDQPreviewForm() override;

    // Shows aDoc's prepared pages. Returns when the window closes for a
    // modal preview, at once otherwise (the window then frees itself on
    // close).
    void Execute(TDQReport *aDoc);
    // Whether Execute would show the window modally.
    static bool IsModal(const TDQReport *aDoc);

    TDQVirtualPreview *Viewer() const { return FViewer; }
    QComboBox *ZoomBox() const { return FZoom; }
    QLineEdit *PageBox() const { return FPageNo; }
    QAction *Action(const QString &Name) const;

    // The zoom box's Enter and list choices.
    void ZoomEntered();
    void ZoomChosen(int Index);
    void PageEntered();
    // Open (optionally appending) and save through the file dialogs.
    void OpenFile(bool Append);
    void SaveFile();

protected:
    void keyPressEvent(QKeyEvent *Event) override;
    void closeEvent(QCloseEvent *Event) override;
    void showEvent(QShowEvent *Event) override;
    void reject() override;

private:
    void UpdateZoomBox();
    void ExitClicked();

    TDQReport *FDoc = nullptr;
    TDQVirtualPreview *FViewer;
    QComboBox *FZoom;
    QLineEdit *FPageNo;
    bool FPlacementRestored = false;
};

// Opens the preview window for a report (the engine's show operation calls
// this through the UI registration).
void DQShowPreview(TDQReport *aDoc);
