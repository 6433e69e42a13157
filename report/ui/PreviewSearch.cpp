/*
 * Decides whether a text holds a term as a whole word, and lays out the search dialog at fixed
 * positions, with captions loaded by number once the controls exist. The dialog runs no search:
 * its buttons only set the modal result, and its public controls carry the choices to whoever
 * shows it.
 */
#include "report/ui/PreviewSearch.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

bool DQFindWholeWord(const QString &Text, const QString &Sub)
{
    // An empty term would be found at 0 and the loop would then remove nothing, so it could run
    // without end.
    if (Sub.isEmpty())
        return false;
    QString t = Text;
    qsizetype p = t.indexOf(Sub);
    const qsizetype n = Sub.size();
    while (p >= 0) {
        // Tested before the next character is read, as there is none at the end. With "ab" in "abc
        // ab" the first hit is followed by "c", the text is cut to "c ab", and the second hit ends
        // the text.
        if (p + n >= t.size())
            return true;
        const char16_t c = t.at(p + n).unicode();
        if (c <= 255 && (c == 13 || c == 32 || c == u'-' || (c >= 129 && c <= 254)))
            return true;
        // Not a word end: look again after this occurrence.
        t.remove(0, p + n);
        p = t.indexOf(Sub);
    }
    return false;
}

TDQPreviewSearchForm::TDQPreviewSearchForm(QWidget *parent) : TDQForm(parent)
{
    setObjectName(QStringLiteral("DQPreviewSearchForm"));
    setFixedSize(262, 158);
    lblSearchText = new QLabel(this);
    lblSearchText->move(4, 8);
    edtSearchTxt = new QLineEdit(this);
    edtSearchTxt->setGeometry(4, 24, 253, 21);
    lblSearchText->setBuddy(edtSearchTxt);
    grbOptions = new QGroupBox(this);
    grbOptions->setGeometry(4, 52, 141, 65);
    chkCaseSensitive = new QCheckBox(grbOptions);
    chkCaseSensitive->setGeometry(8, 20, 121, 17);
    chkWholewords = new QCheckBox(grbOptions);
    chkWholewords->setGeometry(8, 40, 121, 17);
    grbOrigin = new QGroupBox(this);
    grbOrigin->setGeometry(152, 52, 105, 65);
    rdbFromFirst = new QRadioButton(grbOrigin);
    rdbFromFirst->setGeometry(8, 20, 89, 17);
    rdbFromFirst->setChecked(true);
    rdbFromCursor = new QRadioButton(grbOrigin);
    rdbFromCursor->setGeometry(8, 40, 89, 17);
    btnOK = new QPushButton(this);
    btnOK->setGeometry(102, 128, 75, 25);
    btnOK->setDefault(true);
    btnCancel = new QPushButton(this);
    btnCancel->setGeometry(182, 128, 75, 25);
    connect(btnOK, &QPushButton::clicked, this, [this] { SetModalResult(mrOk); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { SetModalResult(mrCancel); });
    setTabOrder(edtSearchTxt, btnOK);
    setTabOrder(btnOK, btnCancel);
    Localize({{this, "Caption", 45000},
              {lblSearchText, "Caption", 45001},
              {btnOK, "Caption", DQStrOK},
              {btnCancel, "Caption", DQStrCancel},
              {grbOptions, "Caption", 45002},
              {chkCaseSensitive, "Caption", 45003},
              {chkWholewords, "Caption", 45377},
              {grbOrigin, "Caption", 45004},
              {rdbFromFirst, "Caption", 45005},
              {rdbFromCursor, "Caption", 45006}});
    // The label was made without text, so it can be sized only after Localize.
    lblSearchText->adjustSize();
}

void TDQPreviewSearchForm::showEvent(QShowEvent *event)
{
    TDQForm::showEvent(event);
    // Each showing starts with the previous term selected, so typing replaces it.
    edtSearchTxt->setFocus();
    edtSearchTxt->selectAll();
}
