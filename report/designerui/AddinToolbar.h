#pragma once
// The designer's field tool bar: a data field or an expression into the
// selected objects of a page, or into the script at the caret, and the
// insert-fields window's toggle.
#include <QToolBar>

class QAction;
class TDQDesignSession;

class TDQToolbarAddinTools : public QToolBar
{
public:
    TDQToolbarAddinTools(QWidget *Parent, TDQDesignSession *Session);

    QAction *BtnDBField() const { return FDBField; }
    QAction *BtnExpression() const { return FExpression; }
    QAction *BtnInsertFields() const { return FInsertFields; }
    // Runs with every refresh of the window's commands.
    void Reflect();

private:
    void Insert(bool Expression);

    TDQDesignSession *FSession;
    QAction *FDBField, *FExpression, *FInsertFields;
};
