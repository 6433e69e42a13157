#pragma once
// Find in the preview: the search dialog and the matching rules. Pages are
// searched as drawn: each page is drawn at 100 % onto a recording canvas and
// the text of every text output is matched in drawing order.
#include <QString>

#include "platform/widgets/DQForm.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QGroupBox;
class QPushButton;
class QRadioButton;

// Whole-word match of Sub in Text: an occurrence counts when it ends the
// text or is followed by a carriage return, a blank, "-" or a character
// from 129 to 254 (the lead bytes of the Chinese code page); a character
// above 255 (an ideograph) never ends a word. The character before the
// occurrence is not looked at.
bool DQFindWholeWord(const QString &Text, const QString &Sub);

// The search dialog: text, case and whole-word options, from the first
// page or the current one.
class TDQPreviewSearchForm : public TDQForm
{
public:
    explicit TDQPreviewSearchForm(QWidget *parent = nullptr);

    QLineEdit *edtSearchTxt;
    QPushButton *btnOK, *btnCancel;
    QGroupBox *grbOptions, *grbOrigin;
    QCheckBox *chkCaseSensitive, *chkWholewords;
    QRadioButton *rdbFromFirst, *rdbFromCursor;

protected:
    void showEvent(QShowEvent *event) override;

private:
    QLabel *lblSearchText;
};
