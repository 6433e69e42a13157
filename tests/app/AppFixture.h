#pragma once
// A working folder per test with the program's six forms over it, message
// boxes answered by a recorder, and helpers that prepare the database the
// way earlier sessions of the program would have left it.
#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <optional>

#include "app/AppDatabase.h"
#include "app/AppForms.h"
#include "app/LoginWindow.h"
#include "app/TreeFill.h"
#include "app/WaybillPrint.h"
#include "app/PrintWindow.h"
#include "platform/widgets/UiServices.h"
#include "tests/support/FakePrinters.h"

class TBoxRecorder : public IDQMessageBoxes
{
public:
    TBoxRecorder() : FOld(DQSetMessageBoxes(this)) {}
    ~TBoxRecorder() override { DQSetMessageBoxes(FOld); }
    TModalResult MessageBox(QWidget *, const QString &text, const QString &, TMsgDlgType, int) override
    {
        Texts << text;
        return mrOk;
    }
    QStringList Texts;
    // While one lives, the program's own message boxes show (a test
    // answers them).
    class TPause
    {
    public:
        TPause() : FOld(DQSetMessageBoxes(nullptr)) {}
        ~TPause() { DQSetMessageBoxes(FOld); }

    private:
        IDQMessageBoxes *FOld;
    };

private:
    IDQMessageBoxes *FOld;
};

// The printers of a test: a laser (the default) and a dot-matrix printer
// for waybills on the fake printer system, never the machine's, installed
// in the window host it holds (the host from before comes back at its end).
class TFakePrinterSystem
{
public:
    TFakePrinterSystem() : Backend(std::make_shared<FakePrintBackend>())
    {
        Backend->AddPrinter(QStringLiteral("Laser"), fakeprinters::Laser());
        Backend->AddPrinter(QString::fromUtf8(DotMatrix), fakeprinters::Laser());
        Backend->SetDefault(QStringLiteral("Laser"));
        DQFreePrinter();
        DQFreePrinters();
        FHost.emplace(DQWindowHostWith([this](TDQWindowHost &H) { H.PrintSystem = Backend; }));
    }
    ~TFakePrinterSystem()
    {
        DQFreePrinter();
        DQFreePrinters();
    }
    static constexpr const char *DotMatrix = "针式 LQ";
    std::shared_ptr<FakePrintBackend> Backend;

private:
    std::optional<TFakeWindowHost> FHost;
};

// A small JPEG: a red field with a blue band at the top.
inline QByteArray SampleJpeg(int width = 60, int height = 30)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(QColor(220, 30, 30));
    for (int y = 0; y < height / 5; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixelColor(x, y, QColor(20, 20, 200));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG", 95);
    return bytes;
}

class AppFormsFixture : public ::testing::Test
{
protected:
    // Ending the program is counted, never done.
    AppFormsFixture() : FOldQuit(AppDesktop().Quit) { AppDesktop().Quit = [this] { ++FQuits; }; }
    ~AppFormsFixture() override { AppDesktop().Quit = FOldQuit; }

    QString Path(const QString &name) const { return QDir(FDir.path()).filePath(name); }

    // A database left by an earlier start, filled by `fill`, connection
    // closed again.
    void MakeDatabase(const std::function<void(TAppDatabase &)> &fill = {})
    {
        TDBConnection conn;
        TAppDatabase db(conn, FDir.path());
        ASSERT_EQ(db.Start().Kind, TStartupResult::Created);
        if (fill)
            fill(db);
        conn.Close();
    }

    void CreateForms()
    {
        DQCreateAppForms(FDir.path());
        FLogin = AppForms().login;
        FMain = AppForms().printWindow;
    }

    void TearDown() override
    {
        if (AppForms().login)
            DQFreeAppForms();
    }

    // Shows the login form and logs in; the print window then fills its
    // tree on a worker, waited for here.
    void StartAndLogin(const QString &password = QString::fromLatin1(AppInitialPassword))
    {
        CreateForms();
        FLogin->show();
        FLogin->passwordEdit->setText(password);
        FLogin->Login();
        WaitForTree();
    }

    static void WaitForTree()
    {
        TTreeFill::WaitAll();
        QCoreApplication::processEvents();
    }

    TFakePrinterSystem FPrinters;
    QTemporaryDir FDir;
    TBoxRecorder FBoxes;
    std::function<void()> FOldQuit;
    int FQuits = 0;
    TLoginWindow *FLogin = nullptr;
    TPrintWindow *FMain = nullptr;
};

// A template row with the fields at distinct places.
inline TTemplateRow SampleTemplate(double width = 210, double height = 120)
{
    TTemplateRow row;
    for (const int n : AppFieldNumbers)
    {
        row.Fields[size_t(n)].Left = 10 + 20 * n;
        row.Fields[size_t(n)].Top = 5 + 30 * n;
    }
    row.Width = width;
    row.Height = height;
    row.Picture = SampleJpeg();
    return row;
}
