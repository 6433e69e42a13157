#pragma once
// The picture editor "图片" (load, save, clear, paste and a preview of a
// working copy) and the string-list editor of string-list properties.
#include <memory>

#include "platform/widgets/DQForm.h"

class QLabel;
class QPlainTextEdit;
class QPushButton;
class TPicture;
class TDQView;
class TDQReportPage;
class TGraphic;

// The save dialog's filter for a picture of Graphic's format ("text
// (*.x)"), and that format's file extension.
QString DQPictureSaveFilter(const TGraphic *Graphic, QString &Extension);

class TDQPictureEditorForm : public TDQForm
{
public:
    explicit TDQPictureEditorForm(QWidget *Parent = nullptr);
    ~TDQPictureEditorForm() override;

    // Modal on a picture object's picture; OK writes a copy back.
    TModalResult ShowEditor(TDQView *View);
    // The same for a report page's background picture.
    TModalResult ShowbkPicture(TDQReportPage *Page);
    // The working picture becomes a copy of Picture.
    void SetPicture(TPicture *Picture);
    TPicture *Picture() const { return FPicture.get(); }
    // The open dialog's file types after its first entry.
    QString FPictureTypes;

    void LoadFile(const QString &FileName);
    void ClearPicture();
    QWidget *PaintBox() const { return FPaintBox; }
    QPushButton *SaveButton() const { return FSaveButton; }

protected:
    void keyPressEvent(QKeyEvent *Event) override;

private:
    void Changed();
    std::unique_ptr<TPicture> FPicture;
    QWidget *FPaintBox;
    QPushButton *FSaveButton;
};

class TDQStringsEditorDlg : public TDQForm
{
public:
    explicit TDQStringsEditorDlg(QWidget *Parent = nullptr);
    QStringList Lines() const;
    void SetLines(const QStringList &Lines);
    bool Execute();
    QString LineCountText() const;
    QPlainTextEdit *Memo() const { return FLinesEdit; }

private:
    QPlainTextEdit *FLinesEdit;
    QLabel *FLineCountLabel;
};
