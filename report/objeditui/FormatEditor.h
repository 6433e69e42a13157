#pragma once
// The display-format dialog "显示格式": a kind, a variant, decimal digits,
// a separator and a custom format. Execute returns a complete format
// string; ShowEditor edits the display format of text objects.
#include "platform/widgets/DQForm.h"
#include "report/model/DisplayFormat.h"

class QLabel;
class QLineEdit;
class QListWidget;
class TDQView;

class TDQDisplayFormatForm : public TDQForm
{
public:
    explicit TDQDisplayFormatForm(QWidget *Parent = nullptr);

    // The starting values; the lists follow.
    void Load(const TDQFormat &Format, const QString &Custom);
    // The answer, checked: false (with the reason shown) when the digits or
    // the separator are refused.
    bool Store();
    const TDQFormat &Format() const { return FDisplayFormat; }
    const QString &Custom() const { return FDisplayFormatStr; }
    QString FormatString() const;

    // Modal; on OK Format receives the format string, else "".
    bool Execute(QString &Format);
    // Modal on the view's format; on OK every selected text object gets it.
    TModalResult ShowEditor(TDQView *View);

    QListWidget *Kinds() const { return FKindList; }
    QListWidget *Variants() const { return FVariantList; }
    QLineEdit *CustomEdit() const { return FCustomEdit; }
    QLineEdit *DecimalsEdit() const { return FDecimalsEdit; }
    QLineEdit *SeparatorEdit() const { return FSeparatorEdit; }

protected:
    void done(int r) override;

private:
    void KindChanged();
    void UpdatePanels();

    TDQFormat FDisplayFormat;
    QString FDisplayFormatStr;
    bool FReadOnly = false;
    QListWidget *FKindList, *FVariantList;
    QLineEdit *FCustomEdit, *FDecimalsEdit, *FSeparatorEdit;
    QLabel *FDecimalsLabel, *FSeparatorLabel, *FCustomLabel;
};
