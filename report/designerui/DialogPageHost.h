#pragma once
// The window a dialog page is edited in: it stands at the dialog's designed
// position and size above the designer, holds the workspace, and moving or
// sizing it moves and sizes the page. It cannot be closed; its keys go to
// the page editor (Ctrl+C, Ctrl+X and Ctrl+V as copy, cut and paste).
#include <QWidget>

class TDQDesignSession;
class TDQDialogPage;

class TDQDialogForm : public QWidget
{
public:
    TDQDialogForm(TDQDesignSession *Session, QWidget *Designer);

    // Page to window: position, size, caption, colour, font.
    void SetPageFormProp(TDQDialogPage *Page);
    TDQDialogPage *PageShown() const { return FPage; }

protected:
    void moveEvent(QMoveEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    // Window to page; the designer is modified when anything differs.
    void OnFormResizeEvent();

    TDQDesignSession *FSession;
    TDQDialogPage *FPage = nullptr;
    bool FAttached = false;
};
