#pragma once
// The prepared-page bar: shown while the designer edits one prepared
// page, it moves to the first, prior, next, last or a numbered prepared
// page, storing or dropping the edits of the page it leaves, and switches
// auto save (storing without asking).
#include <QToolBar>
#include <functional>

class QAction;
class QLineEdit;
class QToolButton;
class TDQDesignSession;

class TDQToolbarModifyPrepared : public QToolBar
{
public:
    TDQToolbarModifyPrepared(QWidget *Parent, TDQDesignSession *Session);

    // The bar takes the session's page number and auto-save switch.
    void Reflect();
    // The auto-save button is down.
    bool AutoSave() const;

    QToolButton *BtnFirst() const { return FFirst; }
    QToolButton *BtnPrior() const { return FPrior; }
    QToolButton *BtnNext() const { return FNext; }
    QToolButton *BtnLast() const { return FLast; }
    QToolButton *BtnAutoSave() const { return FAutoSave; }
    QLineEdit *PageNumberEdit() const { return FPageNumberEdit; }

private:
    // Image: the picture of DQPreparedPageGlyph, -1 for a caption alone.
    QToolButton *AddButton(const char *Name, int TextId, int Width, int Image);
    // Runs a page change; failures are shown, the page number follows.
    void Run(const std::function<bool()> &Change);

    TDQDesignSession *FSession;
    QToolButton *FFirst, *FPrior, *FNext, *FLast, *FAutoSave;
    QLineEdit *FPageNumberEdit;
};
