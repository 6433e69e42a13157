#pragma once
// A view's own stream part written and read back in a stream mode, for the
// object tests.
#include <gtest/gtest.h>

#include <QStringList>

#include <memory>

#include "report/model/View.h"
#include "tests/support/ByteWriter.h"

inline QByteArray SaveView(TDQView *View, TDQStreamMode Mode = dqsmPrinting)
{
    View->StreamMode = Mode;
    TMemoryStream s;
    View->SaveToStream(&s);
    return s.Bytes();
}

// Reads Bytes into View; a read that stops short of their end fails the test.
inline void LoadView(TDQView *View, const QByteArray &Bytes, TDQStreamMode Mode = dqsmPrinting)
{
    View->StreamMode = Mode;
    TMemoryStream s;
    LoadBytes(s, Bytes);
    View->LoadFromStream(&s);
    EXPECT_EQ(s.Position(), s.Size()) << "stream not read to its end";
}

// A new T read from Bytes.
template <class T> std::unique_ptr<T> LoadNewView(const QByteArray &Bytes, TDQStreamMode Mode = dqsmPrinting)
{
    auto v = std::make_unique<T>();
    LoadView(v.get(), Bytes, Mode);
    return v;
}

// The view part of an object as the files store it, built by hand so the
// tests pin the layout independently of the writer. The defaults make a
// plain printable object of the current version with invisible 1 px frames,
// no fill and no text, in the prepared-page form; each test sets what it
// looks at.
struct TViewBytes
{
    enum TTextForm { Shortest, Utf8, Utf16 };
    struct TFrame
    {
        bool Visible = false;
        int Style = 0;
        int32_t Color = 0, Width = 265;
        bool Double = false;
    };

    int Version = 15;
    bool Designing = false;
    QString Name = QStringLiteral("Obj1");
    int32_t Bounds[6] = {0, 0, 40000, 20000, 0, 0}; // left, top, width, height, gaps
    uint32_t Flags = 0x18000000;                    // Printable, PrintFrame
    uint32_t NewFlags = 0;
    int32_t Fill = 0x1FFFFFFF; // none
    int BandAlign = 0;
    int Restrictions = 0;
    TFrame Frames[4] = {};
    int Diagonal = 0;
    bool Visible = true;
    int32_t Shadow[2] = {1058, 0};
    bool ShadowVisible = false;
    QString Text = {};           // as stored, lines ended by CR LF
    TTextForm TextForm = Utf16;  // from version 11; Shortest is the writer's choice
    QByteArray FormatBytes = QByteArray("\0\0\2", 3);
    char16_t Separator = u'.';
    // Template form only.
    int ObjectID = 0;
    QString DisplayFormat = {}, ShiftWith = {}, StretchWith = {};
    QStringList Events = {}; // name, procedure, name, procedure...
    bool ParentFont = true;
    int32_t Tag = 0;
    QString TagStr = {}, FlowTo = {}, Style = {};
    QString Delimiters = QStringLiteral("[;]");
    int32_t TabOrder = -1;
    // Both forms.
    int Brush = 0;
    int32_t Cursor = 0;
    QString Url = {};
    // Prepared-page form only.
    QString ClickHandler = {}, UrlHandler = {};

    ByteWriter Writer() const
    {
        ByteWriter w;
        w.U16(Version).Str(Name);
        for (int32_t b : Bounds)
            w.I32(b);
        w.I32(Flags);
        if (Version >= 9)
            w.I32(NewFlags);
        w.I32(Fill).U8(BandAlign).U8(Restrictions);
        for (const TFrame &f : Frames) {
            w.U8(f.Visible);
            if (Version >= 1)
                w.U8(f.Style).I32(f.Color).I32(f.Width).U8(f.Double);
            else
                w.U8(f.Double ? 7 : f.Style).I32(f.Color).I32(f.Width);
        }
        w.U16(Diagonal).U8(Visible);
        if (Version >= 10)
            w.I32(Shadow[0]).I32(Shadow[1]).U8(ShadowVisible);
        auto text = [&]() {
            if (Version <= 10)
                w.AnsiMemo(Text.toLatin1());
            else if (TextForm == Shortest)
                w.LongText(Text);
            else if (TextForm == Utf8)
                w.U8(18).I32(Text.toUtf8().size()).Raw(Text.toUtf8());
            else
                w.U8(16).I32(Text.size()).Utf16(Text);
        };
        auto format = [&]() {
            w.Raw(FormatBytes);
            if (Version >= 15)
                w.U16(Separator);
            else
                w.U8(Separator);
        };
        if (Designing) {
            w.U16(ObjectID).Str(DisplayFormat);
            text();
            w.Str(ShiftWith).Str(StretchWith);
            format();
            if (Version >= 2) {
                w.U16(Events.size() / 2);
                for (const QString &e : Events)
                    w.Str(e);
            }
            if (Version >= 3)
                w.U8(ParentFont);
            if (Version >= 5)
                w.U8(Brush).I32(Tag).Str(TagStr).Str(Url).Str(FlowTo).Str(Style);
            if (Version >= 6)
                w.I32(Cursor).Str(Delimiters);
            if (Version >= 9)
                w.I32(TabOrder);
        } else {
            text();
            if (Version >= 5)
                w.U8(Brush);
            if (Version >= 6)
                w.I32(Cursor).Str(ClickHandler);
            if (Version >= 7)
                w.Str(Url);
            if (Version >= 8)
                w.Str(UrlHandler);
            if (Version >= 12)
                format();
        }
        return w;
    }
    QByteArray Bytes() const { return Writer().B; }
};
