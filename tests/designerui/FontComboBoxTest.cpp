// The text bar's font-name box in the designer window: the fonts it lists
// under its options and device (the screen's from a stubbed list, the
// report printer's from the fake printer system), the name kept across
// rebuilds, the 240-pixel drop-down, and each entry drawn with its mark
// and in its own font.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QCoreApplication>
#include <QImage>
#include <QPaintEngine>
#include <QPainter>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

#include "platform/print/FakePrintBackend.h"
#include "report/designer/FormatBars.h"
#include "report/designerui/FontComboBox.h"
#include "report/designerui/FormatToolbars.h"
#include "report/model/MemoView.h"
#include "report/output/DQPrinter.h"
#include "report/output/PrinterList.h"
#include "tests/designerui/DesignerWindowBench.h"
#include "tests/support/FakePrinters.h"
#include "tests/support/TemplateParts.h"
#include "tools/dqtool/DesignerCommands.h"

namespace {

// A paint device that keeps what was drawn on it: each text with the
// font the painter held, and each picture.
class TDrawnItems : public QPaintDevice
{
public:
    struct TText
    {
        QString Text;
        QFont Font;
    };
    QList<TText> Texts;
    QList<QImage> Pictures;

    QPaintEngine *paintEngine() const override { return &FEngine; }

protected:
    int metric(PaintDeviceMetric Metric) const override
    {
        switch (Metric) {
        case PdmWidth:
        case PdmHeight:
            return 400;
        case PdmWidthMM:
        case PdmHeightMM:
            return 106;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            return 96;
        case PdmDepth:
            return 32;
        case PdmNumColors:
            return INT_MAX;
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            return int(devicePixelRatioFScale());
        default:
            return 0;
        }
    }

private:
    class TEngine : public QPaintEngine
    {
    public:
        explicit TEngine(TDrawnItems *Device) : QPaintEngine(AllFeatures), FDevice(Device) {}
        bool begin(QPaintDevice *) override { return true; }
        bool end() override { return true; }
        void updateState(const QPaintEngineState &State) override
        {
            if (State.state() & DirtyFont)
                FFont = State.font();
        }
        void drawPixmap(const QRectF &, const QPixmap &Pixmap, const QRectF &) override
        {
            FDevice->Pictures << Pixmap.toImage();
        }
        void drawTextItem(const QPointF &, const QTextItem &Item) override { FDevice->Texts << TText{Item.text(), FFont}; }
        void drawPolygon(const QPointF *, int, PolygonDrawMode) override {}
        void drawPath(const QPainterPath &) override {}
        Type type() const override { return User; }

    private:
        TDrawnItems *FDevice;
        QFont FFont;
    };
    mutable TEngine FEngine{this};
};

TDQFontFace Face(const char *Name, int Type, int Charset = 0, bool Fixed = false)
{
    return TDQFontFace{QString::fromUtf8(Name), Type, Charset, Fixed};
}

QStringList Names(const QComboBox *Box)
{
    QStringList out;
    for (int i = 0; i < Box->count(); ++i)
        out << Box->itemText(i);
    return out;
}

} // namespace

class DesignerFontBox : public TDesignerWindowBench
{
protected:
    void SetUp() override
    {
        // The report printer: the default of a fake printer system whose
        // printer has two resident fonts.
        Backend = std::make_shared<FakePrintBackend>();
        Backend->AddPrinter(QStringLiteral("Laser"), fakeprinters::Laser());
        Backend->SetDefault(QStringLiteral("Laser"));
        Backend->SetFonts(QStringLiteral("Laser"), {QStringLiteral("Courier"), QStringLiteral("Alpha Sans")});
        DQFreePrinter();
        DQFreePrinters();
        Printers.emplace(DQWindowHostWith([this](TDQWindowHost &H) { H.PrintSystem = Backend; }));
        MakeReport(600, 500);
        templateparts::Add<TDQMemoView>(Page, QStringLiteral("Memo1"), 10, 10, 30, 6);
        OpenDesigner(1000, 760, 2);
        Box = Form->FormatToolbars()->TextBar()->FontNameBox();
        ASSERT_NE(Box, nullptr);
    }
    void TearDown() override
    {
        TDesignerWindowBench::TearDown();
        DQFreePrinter();
        DQFreePrinters();
        // The designer's host was installed over the printers' one.
        Host.reset();
        Printers.reset();
    }
    // The screen's fonts as a stub: no test depends on the machine's.
    void StubScreen()
    {
        TDQFontComboBox::TFaceSource screen = [] {
            return QList<TDQFontFace>{Face("Alpha Sans", dqftTrueType), Face("Fixedsys", dqftRaster, 0, true),
                                      Face("Mono Type", dqftTrueType, 0, true), Face("Symbol Set", dqftTrueType, 2),
                                      Face("Terminal", dqftRaster, 255, true), Face("宋体", dqftTrueType, 134)};
        };
        // The printer's fonts through the bar's own source (the report's
        // printer), kept as the bar set it.
        Box->SetFontSources(screen, [this] {
            TDQPrinterInfo *info = Report->GetPrinter()->PrinterInfo();
            return DQPrinterFontFaces(info ? info->Device() : QString());
        });
    }

    std::shared_ptr<FakePrintBackend> Backend;
    TDQFontComboBox *Box = nullptr;
    std::optional<TFakeWindowHost> Printers;
};

TEST_F(DesignerFontBox, OptionsAndDeviceChooseTheFontsAndKeepTheName)
{
    EXPECT_TRUE(Box->TrueTypeOnly());
    EXPECT_EQ(Box->Device(), dqfdScreen);
    EXPECT_EQ(Box->maxVisibleItems(), 18);
    StubScreen();
    EXPECT_EQ(Names(Box), (QStringList{"Alpha Sans", "Mono Type", "Symbol Set", "宋体"}));
    int changes = 0;
    Box->OnChange = [&changes] { ++changes; };
    Box->SetFontName(QStringLiteral("mono type"));
    EXPECT_EQ(Box->FontName(), QStringLiteral("Mono Type"));
    EXPECT_EQ(changes, 1);
    Box->SetFontName(QStringLiteral("Mono Type"));
    EXPECT_EQ(changes, 1);

    // Typing a listed name selects its entry; the text stays as typed.
    Session->SelectByNames({QStringLiteral("Memo1")});
    Session->EnableControls();
    ASSERT_TRUE(Box->isEnabled());
    Box->lineEdit()->clear();
    QTest::keyClicks(Box->lineEdit(), "alpha sans");
    EXPECT_EQ(Box->currentIndex(), Box->findText(QStringLiteral("Alpha Sans")));
    EXPECT_EQ(Box->lineEdit()->text(), QStringLiteral("alpha sans"));
    EXPECT_GE(changes, 2);
    Box->SetFontName(QStringLiteral("Mono Type"));
    changes = 1;

    // Clearing TrueTypeOnly brings the raster fonts; the name stays and
    // nothing is announced.
    Box->SetTrueTypeOnly(false);
    EXPECT_EQ(Names(Box), (QStringList{"Alpha Sans", "Fixedsys", "Mono Type", "Symbol Set", "Terminal", "宋体"}));
    EXPECT_EQ(Box->FontName(), QStringLiteral("Mono Type"));
    EXPECT_EQ(changes, 1);

    struct
    {
        const char *Name;
        TDQFontListOptions Options;
        TDQFontDevice Device;
        QStringList Fonts;
    } cases[] = {
        {"fixed pitch", {dqfoFixedPitchOnly}, dqfdScreen, {"Fixedsys", "Mono Type", "Terminal"}},
        {"ANSI only", {dqfoAnsiOnly}, dqfdScreen, {"Alpha Sans", "Fixedsys", "Mono Type"}},
        {"no OEM, no symbols", {dqfoNoOEMFonts, dqfoNoSymbolFonts}, dqfdScreen,
         {"Alpha Sans", "Fixedsys", "Mono Type", "宋体"}},
        {"OEM only", {dqfoOEMFontsOnly}, dqfdScreen, {"Terminal"}},
        {"scalable", {dqfoScalableOnly}, dqfdScreen, {"Alpha Sans", "Mono Type", "Symbol Set", "宋体"}},
        // The printer's own fonts; a name the screen has too is listed once.
        {"printer", {}, dqfdPrinter, {"Alpha Sans", "Courier"}},
        {"both", {dqfoAnsiOnly}, dqfdBoth, {"Alpha Sans", "Courier", "Fixedsys", "Mono Type"}},
        {"both, TrueType only", {dqfoTrueTypeOnly}, dqfdBoth, {"Alpha Sans", "Mono Type", "Symbol Set", "宋体"}},
    };
    for (const auto &c : cases) {
        Box->SetDevice(c.Device);
        Box->SetOptions(c.Options);
        EXPECT_EQ(Names(Box), c.Fonts) << c.Name;
    }
    // The type bits each entry carries: the device mark for the printer's
    // Courier, the screen's Alpha Sans first; symbol fonts without $100.
    Box->SetOptions({});
    Box->SetDevice(dqfdBoth);
    EXPECT_EQ(Box->itemData(Box->findText("Courier"), TDQFontComboBox::FontTypeRole).toInt(), dqftDevice | dqftNotSymbol);
    EXPECT_EQ(Box->itemData(Box->findText("Alpha Sans"), TDQFontComboBox::FontTypeRole).toInt(),
              dqftTrueType | dqftNotSymbol);
    EXPECT_EQ(Box->itemData(Box->findText("Symbol Set"), TDQFontComboBox::FontTypeRole).toInt(), dqftTrueType);

    // A name the new list lacks stays as text, and the change is announced.
    Box->SetFontName(QStringLiteral("Courier"));
    changes = 0;
    Box->SetDevice(dqfdScreen);
    EXPECT_EQ(Box->FontName(), QStringLiteral("Courier"));
    EXPECT_EQ(Box->currentIndex(), -1);
    EXPECT_EQ(changes, 0);
    // A printer system that fails adds nothing and is not an error.
    Box->SetFontSources([] { return QList<TDQFontFace>{Face("Alpha Sans", dqftTrueType)}; },
                        []() -> QList<TDQFontFace> { throw std::runtime_error("no answer"); });
    Box->SetDevice(dqfdBoth);
    EXPECT_EQ(Names(Box), QStringList{"Alpha Sans"});
}

TEST_F(DesignerFontBox, DropDownIs240WideAndDrawsEachNameInItsOwnFont)
{
    StubScreen();
    Box->SetTrueTypeOnly(false);
    Box->SetDevice(dqfdBoth);
    Form->show();
    QCoreApplication::processEvents();
    // The played event opens the list as a click would, and not while the
    // box is disabled (nothing selected).
    QString error;
    EXPECT_FALSE(DQPlayDesignerEvent(Form, QStringLiteral("dropdown FcmbFont"), error));
    EXPECT_EQ(error, QStringLiteral("FcmbFont is disabled"));
    Session->SelectByNames({QStringLiteral("Memo1")});
    Session->EnableControls();
    ASSERT_TRUE(DQPlayDesignerEvent(Form, QStringLiteral("dropdown FcmbFont"), error)) << error.toStdString();
    QAbstractItemView *list = Box->view();
    ASSERT_TRUE(list->isVisible());
    EXPECT_EQ(list->window()->width(), TDQFontComboBox::DropDownWidth);
    EXPECT_GT(list->window()->width(), Box->width());
    const int rowHeight = Box->ItemDelegate()->ItemHeight();
    EXPECT_EQ(list->visualRect(Box->model()->index(0, 0)).height(), rowHeight);
    Box->hidePopup();

    const QImage trueType = DQFontTypeMark(true).toImage();
    const QImage device = DQFontTypeMark(false).toImage();
    for (int row = 0; row < Box->count(); ++row) {
        const QString name = Box->itemText(row);
        SCOPED_TRACE(name.toStdString());
        TDrawnItems drawn;
        QStyleOptionViewItem option;
        option.initFrom(list);
        option.rect = QRect(0, 0, 240, rowHeight);
        {
            QPainter p(&drawn);
            Box->ItemDelegate()->paint(&p, option, Box->model()->index(row, 0));
        }
        ASSERT_EQ(drawn.Texts.size(), 1);
        EXPECT_EQ(drawn.Texts[0].Text, name);
        EXPECT_EQ(drawn.Texts[0].Font.families().value(0), name);
        EXPECT_EQ(drawn.Texts[0].Font.pointSize(), 16);
        const int type = Box->itemData(row, TDQFontComboBox::FontTypeRole).toInt();
        if (type & dqftTrueType) {
            ASSERT_EQ(drawn.Pictures.size(), 1);
            EXPECT_EQ(drawn.Pictures[0], trueType);
        } else if (type & dqftDevice) {
            ASSERT_EQ(drawn.Pictures.size(), 1);
            EXPECT_EQ(drawn.Pictures[0], device);
        } else {
            EXPECT_TRUE(drawn.Pictures.isEmpty());
        }
    }
    EXPECT_NE(trueType, device);
}
