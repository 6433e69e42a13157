// The picture editor's Save: the dialog offers the picture's own format,
// a name without extension takes that format's one, and the file written
// reads back as the same picture; with no picture there is nothing to save.
#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QPushButton>
#include <QTemporaryDir>
#include <memory>

#include "platform/gui/Picture.h"
#include "report/objeditui/PictureEditor.h"
#include "tests/support/FakeUi.h"

// Saves a 30 by 20 picture from the picture editor and reads the written file back. Each case
// loads a bitmap or a JPEG into the form, scripts the file dialog's answer in TFakeUi, clicks
// Save, then checks the filter offered, the file name and the decoded format. The second test
// clears the picture and expects that no file dialog is asked for.
TEST(PictureEditorSave, SavesInThePicturesOwnFormatWithItsExtension)
{
    QTemporaryDir dir;
    QImage image(30, 20, QImage::Format_RGB32);
    image.fill(qRgb(0, 160, 0));
    struct TCase
    {
        bool Jpeg;
        const char *Typed;  // the name given in the dialog
        const char *Written;
        const char *Filter;
    };
    // With a bitmap, "plain" becomes plain.bmp, and with a JPEG, "photo" becomes photo.jpg.
    // "kept.dib" keeps the extension typed, although the filter names *.bmp.
    const TCase cases[] = {
        {false, "plain", "plain.bmp", "位图文件(*.bmp) (*.bmp)"},
        {true, "photo", "photo.jpg", "JPEG 图像文件 (*.jpg *.jpeg)"},
        {false, "kept.dib", "kept.dib", "位图文件(*.bmp) (*.bmp)"},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Typed);
        // A new fake for each case, so SaveFilters holds the filter of that case alone.
        TFakeUi ui;
        TDQPictureEditorForm form;
        TPicture picture;
        if (c.Jpeg) {
            auto jpeg = std::make_unique<TJPEGImage>();
            TBitmap bitmap;
            bitmap.SetImage(image);
            jpeg->Assign(&bitmap);
            // The unique_ptr keeps ownership of the JPEG, which is destroyed when this block ends,
            // before the form is given the picture.
            picture.SetGraphic(jpeg.get());
        } else {
            TBitmap bitmap;
            bitmap.SetImage(image);
            picture.SetGraphic(&bitmap);
        }
        form.SetPicture(&picture);
        ASSERT_TRUE(form.SaveButton()->isEnabled());
        ui.FileAnswer = true;
        ui.FileName = dir.filePath(QString::fromUtf8(c.Typed));
        form.SaveButton()->click();
        EXPECT_EQ(ui.SaveFilters, QStringList{QString::fromUtf8(c.Filter)});
        const QString written = dir.filePath(QString::fromUtf8(c.Written));
        ASSERT_TRUE(QFile::exists(written));
        QFile file(written);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const std::unique_ptr<TGraphic> back = TPicture::CreateGraphicFromBytes(file.readAll());
        ASSERT_NE(back, nullptr);
        // The format is judged from the class the bytes decode to, not from the file's extension.
        EXPECT_EQ(dynamic_cast<TJPEGImage *>(back.get()) != nullptr, c.Jpeg);
        EXPECT_EQ(back->Width(), 30);
        EXPECT_EQ(back->Height(), 20);
    }
}

TEST(PictureEditorSave, NothingToSaveWithoutAPicture)
{
    TFakeUi ui;
    TDQPictureEditorForm form;
    form.ClearPicture();
    EXPECT_FALSE(form.SaveButton()->isEnabled());
    ui.FileAnswer = true;
    // Qt ignores click() on a disabled button, so the prepared file answer is not used and no
    // filter is recorded.
    form.SaveButton()->click();
    EXPECT_TRUE(ui.SaveFilters.isEmpty());
}
