// The field tool bar.
#include "report/designerui/AddinToolbar.h"

#include <QAction>
#include <QPainter>
#include <QPixmap>

#include "platform/core/Exception.h"
#include "platform/core/StringTable.h"
#include "platform/widgets/UiServices.h"
#include "report/designer/DesignSession.h"

namespace {

// A 16 x 16 button picture of a short text in a frame.
QIcon AddinGlyph(const QString &Text)
{
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setPen(QColor(0, 0, 128));
    // A one-pixel pen draws this outline over columns 0 to 15 and rows 2 to 13, one pixel more
    // each way than the 15 by 11 given, which is the 16 by 12 area the text is centred in.
    p.drawRect(0, 2, 15, 11);
    QFont f = p.font();
    f.setPixelSize(9);
    f.setBold(true);
    p.setFont(f);
    p.drawText(QRect(0, 2, 16, 12), Qt::AlignCenter, Text);
    return QIcon(pm);
}

} // namespace

TDQToolbarAddinTools::TDQToolbarAddinTools(QWidget *Parent, TDQDesignSession *Session)
    : QToolBar(DQLoadStr(45200), Parent), FSession(Session)
{
    setObjectName(QStringLiteral("ToolBarAddinTools"));
    setIconSize(QSize(16, 16));
    FDBField = addAction(AddinGlyph(QStringLiteral("F")), DQLoadStr(45062));
    FDBField->setObjectName(QStringLiteral("BtnDBField"));
    FExpression = addAction(AddinGlyph(QStringLiteral("fx")), DQLoadStr(45701));
    FExpression->setObjectName(QStringLiteral("btnExpression"));
    FInsertFields = addAction(AddinGlyph(QStringLiteral("[]")), DQLoadStr(45110));
    FInsertFields->setObjectName(QStringLiteral("btnInsertFields"));
    // No handler is connected here: the designer form ties the checked state to the window's
    // visibility, in both directions.
    FInsertFields->setCheckable(true);
    connect(FDBField, &QAction::triggered, this, [this] { Insert(false); });
    connect(FExpression, &QAction::triggered, this, [this] { Insert(true); });
}

void TDQToolbarAddinTools::Insert(bool Expression)
{
    // Runs from a button's signal, so exceptions must end here and not reach the event loop;
    // EAbort ends the insertion without a message.
    try {
        // The page is redrawn only when the session reports an insertion and has a window
        // attached.
        if (FSession->InsertIntoSelection(Expression) && FSession->Window())
            FSession->Window()->RedrawPage();
    } catch (const EAbort &) {
    } catch (const Exception &e) {
        DQMessageBox(e.Message(), DQLoadStr(45080), mtError, mbOK, window());
    }
}

void TDQToolbarAddinTools::Reflect()
{
    // A button whose dialog is not installed stays disabled whatever is selected.
    const bool field = FSession->Dialogs.FieldChooser != nullptr;
    const bool expression = FSession->Dialogs.ExpressionBuilder != nullptr;
    // Tab 0 is the script except in a prepared page's design, where it is a page; the
    // PreviewDesign tests below disable both buttons in that case.
    const bool script = FSession->ActiveTab() == 0;
    const bool writable = script ? !FSession->ScriptReadOnly() : !FSession->Selection().IsEmpty();
    FDBField->setEnabled(field && writable && !FSession->PreviewDesign());
    FExpression->setEnabled(expression && writable && !FSession->PreviewDesign());
}
