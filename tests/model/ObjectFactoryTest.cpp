/*
 * Checks how view objects are created from a type code, a name or a band kind, how add-in classes
 * are found, and how picture blocks are stored. The factory tests share global class tables, so
 * their fixture swaps in fakes and restores the old classes afterwards. The picture tests write a
 * block to a memory stream and read it back, checking the stream position as well, since whatever
 * follows the block depends on it. A last test covers rotated fonts and the default unit.
 */
#include <gtest/gtest.h>

#include "report/model/AddIns.h"
#include "report/model/MemoLayout.h"
#include "report/model/ObjectFactory.h"
#include "report/model/ReportStream.h"
#include "tests/support/ByteWriter.h"

namespace {

class TFakeMemo : public TDQCustomView
{
    DQ_CLASS(TFakeMemo, TDQCustomView)
};
class TFakeGroupHeader : public TDQCustomView
{
    DQ_CLASS(TFakeGroupHeader, TDQCustomView)
};
// Put on no code by the fixture, so it can be found only once a test has registered it as a
// control.
class TFakeAddIn : public TDQCustomView
{
    DQ_CLASS(TFakeAddIn, TDQCustomView)
};

// Puts fakes on two codes and gives the registered classes back after.
struct Factory : ::testing::Test
{
    void SetUp() override
    {
        // Add-ins left by an earlier test would otherwise make the unknown-class checks find
        // something.
        DQFreeAddInRegistries();
        // Must be read before the fakes are registered, or the originals would be lost to the rest
        // of the test program.
        FSaved[0] = DQObjectClass(0);
        FSaved[1] = DQObjectClass(58);
        DQRegisterObjectClass(0, TFakeMemo::StaticClass());
        DQRegisterObjectClass(58, TFakeGroupHeader::StaticClass());
    }
    void TearDown() override
    {
        DQRegisterObjectClass(0, FSaved[0]);
        DQRegisterObjectClass(58, FSaved[1]);
        DQFreeAddInRegistries();
    }
    TClass FSaved[2] = {};
};

} // namespace

DQ_IMPLEMENT_CLASS(TFakeMemo)
DQ_IMPLEMENT_CLASS(TFakeGroupHeader)
DQ_IMPLEMENT_CLASS(TFakeAddIn)

TEST_F(Factory, ByCodeNameAndBandKind)
{
    auto memo = DQCreateObject(uint8_t(0), QString());
    ASSERT_TRUE(memo);
    EXPECT_EQ(memo->ClassType(), TFakeMemo::StaticClass());
    EXPECT_FALSE(DQCreateObject(uint8_t(5), QString())) << "code 5 names no class";
    EXPECT_FALSE(DQCreateObject(uint8_t(99), QString()));
    EXPECT_FALSE(DQIsObjectCode(5));
    EXPECT_TRUE(DQIsObjectCode(70));

    // Names are matched without regard to case.
    EXPECT_EQ(DQCreateObject(QStringLiteral("gROUPheaderband"))->ClassType(), TFakeGroupHeader::StaticClass());
    EXPECT_EQ(DQCreateObject(QStringLiteral("memo"))->ClassType(), TFakeMemo::StaticClass());
    EXPECT_FALSE(DQCreateObject(QStringLiteral("NoSuchThing")));
    EXPECT_EQ(DQCreateBand(11)->ClassType(), TFakeGroupHeader::StaticClass());
    // The top bit does not take part in the choice: 139 gives the same class as 11.
    EXPECT_EQ(DQCreateBand(11 | 0x80)->ClassType(), TFakeGroupHeader::StaticClass());
    EXPECT_FALSE(DQCreateBand(21)) << "none";
}

TEST_F(Factory, AddInObjects)
{
    // Caught by hand because the message matters too: it is the missing class name followed by a
    // carriage return.
    try {
        DQCreateObject(DQAddInObjectCode, QStringLiteral("TFakeAddIn"));
        FAIL();
    } catch (const EClassNotFound &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("TFakeAddIn\r"));
    }
    bool flag = false;
    // Starts with an earlier entry to show that a failure appends its name to the list instead of
    // replacing it.
    QString msg = QStringLiteral("A\r");
    EXPECT_THROW(DQCreateObjectWidthErrorMsg(DQAddInObjectCode, QStringLiteral("X"), flag, msg), EClassNotFound);
    EXPECT_TRUE(flag);
    EXPECT_EQ(msg, QStringLiteral("A\rX\r"));

    DQRegisterControl(QStringLiteral("Extra"), QString(), true, false, TFakeAddIn::StaticClass(), QString(), 0, 0);
    EXPECT_EQ(DQCreateObject(DQAddInObjectCode, QStringLiteral("tfakeaddin"))->ClassType(), TFakeAddIn::StaticClass());
    EXPECT_EQ(DQCreateObject(QStringLiteral("TFakeAddIn"))->ClassType(), TFakeAddIn::StaticClass());
}

TEST(PictureBlock, RoundTripsAndKinds)
{
    TBitmap bmp;
    bmp.SetSize(3, 2);
    TPicture pic;
    pic.SetGraphic(&bmp);
    TMemoryStream s;
    // A byte ahead of the block makes it start at 1, which shows that the stored end is a position
    // in the stream and not a length.
    DQWriteByte(&s, 0xAA);
    DQWritePicture(&s, &pic);
    const QByteArray data = bmp.SaveToBytes();
    // The end counts the leading byte, then 5 for the kind byte and the 4-byte end itself, then
    // the data.
    EXPECT_EQ(s.Bytes(), ByteWriter().U8(0xAA).U8(1).I32(1 + 5 + data.size()).Raw(data).B);
    EXPECT_EQ(s.Position(), s.Size());

    TPicture back;
    s.SetPosition(1);
    DQLoadPicture(&s, &back);
    EXPECT_EQ(back.Width(), 3);
    EXPECT_EQ(s.Position(), s.Size());

    TPicture none;
    TMemoryStream e;
    DQWritePicture(&e, &none);
    EXPECT_EQ(e.Bytes(), ByteWriter().U8(0).I32(5).B);
    e.SetPosition(0);
    // Given a graphic first, so the null below proves that loading an empty block clears the old
    // one.
    back.SetGraphic(&bmp);
    DQLoadPicture(&e, &back);
    EXPECT_EQ(back.Graphic(), nullptr);
}

TEST(PictureBlock, UnknownKindsKeepTheirBytes)
{
    // Kind 255 with a class name, and an unknown kind 9; both followed by a marker byte.
    const QByteArray blob("\x01\x02\x03 opaque", 10);
    // The end is 1 for the kind, 2 + 18 + 2 for the nine-character name, 4 for the end and 10 of
    // data, 37 in all. The marker sits at 37.
    const QByteArray stored = ByteWriter()
                                  .U8(255).Str(QStringLiteral("TPngImage")).I32(1 + 2 + 2 * 9 + 2 + 4 + blob.size())
                                  .Raw(blob).U8(0x77).B;
    TMemoryStream s;
    LoadBytes(s, stored);
    TPicture pic;
    DQLoadPicture(&s, &pic);
    EXPECT_EQ(s.Position(), stored.size() - 1);
    auto *other = dynamic_cast<TDQOtherGraphic *>(pic.Graphic());
    ASSERT_TRUE(other);
    EXPECT_EQ(other->FGraphicClass, QStringLiteral("TPngImage"));
    TMemoryStream out;
    DQWritePicture(&out, &pic);
    EXPECT_EQ(out.Bytes(), stored.left(stored.size() - 1)) << "written back unchanged";

    // An unknown kind other than 255 carries no class name, so its end is 5 + 3 = 8.
    const QByteArray kind9 = ByteWriter().U8(9).I32(5 + 3).Raw("abc").B;
    TMemoryStream t;
    LoadBytes(t, kind9);
    DQLoadPicture(&t, &pic);
    TMemoryStream out9;
    DQWritePicture(&out9, &pic);
    EXPECT_EQ(out9.Bytes(), kind9);
}

TEST(PictureBlock, DamagedBlocks)
{
    struct Case { QByteArray bytes; const char *what; };
    // The header takes 5 bytes, so an end of 2 points back into it.
    const Case cases[] = {
        {ByteWriter().U8(1).I32(1000).Raw("xx").B, "end beyond the stream"},
        {ByteWriter().U8(1).I32(2).B, "end before the data"},
        {ByteWriter().U8(1).B, "truncated end position"},
    };
    for (const Case &c : cases) {
        TMemoryStream s;
        LoadBytes(s, c.bytes);
        TPicture pic;
        EXPECT_THROW(DQLoadPicture(&s, &pic), EReadError) << c.what;
    }
    // Bad picture data: the error comes out, the stream still moves past it.
    const QByteArray bad = ByteWriter().U8(4).I32(5 + 4).Raw("nojp").U8(0x55).B;
    TMemoryStream s;
    LoadBytes(s, bad);
    TPicture pic;
    EXPECT_ANY_THROW(DQLoadPicture(&s, &pic));
    EXPECT_EQ(s.Position(), 9);
}

TEST(FactoryHelpers, RotatedFontAndUnits)
{
    TFont f;
    f.SetCharWidth(5);
    // The angle goes in as degrees and comes out in tenths. A width of 0 keeps the font's own 5,
    // another value replaces it.
    auto r = DQCreateAPIFont(&f, 90, 0);
    EXPECT_EQ(r->Orientation(), 900);
    EXPECT_EQ(r->CharWidth(), 5);
    EXPECT_EQ(DQCreateAPIFont(&f, 0, 8)->CharWidth(), 8);
    EXPECT_EQ(DQUnits, dqutScreenPixels);
}
