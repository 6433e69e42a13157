// Unit "Graphics": fonts, pens, brushes, canvases, the graphic formats and
// the picture that holds one of them, with the drawing enumerations and the
// named colours as constants.
//
// Device handles (of fonts, pens, brushes, bitmaps, palettes, metafiles and
// icons) do not exist on this platform: they read as 0, writing 0 changes
// nothing, and writing any other handle is refused rather than ignored.
// Clipboard formats go through the process's own clipboard data store
// (platform/gui/ClipboardData.h).
#include <algorithm>

#include "platform/core/Stream.h"
#include "platform/gui/Canvas.h"
#include "platform/gui/ClipboardData.h"
#include "platform/gui/Colors.h"
#include "platform/gui/Graphics.h"
#include "platform/gui/NullCanvas.h"
#include "platform/gui/Picture.h"
#include "report/bindings/Units.h"

// The checked ranges of the enumerations scripts write.
template <>
struct DQBind::TEnumRange<TFontPitch>
{
    // Low and High are spelled with the enumerators, not with numbers, so they follow the
    // enumeration if its values shift. An enumerator added before the first or after the last one
    // has to be named here as well, or it falls outside the range. The same holds for the ranges
    // below.
    static constexpr int64_t Low = fpDefault;
    static constexpr int64_t High = fpFixed;
};
// These explicit specialisations stand ahead of the bindings because C++ wants a specialisation
// declared before the first use that would instantiate the general template.
template <>
struct DQBind::TEnumRange<TPenStyle>
{
    static constexpr int64_t Low = psSolid;
    static constexpr int64_t High = psInsideFrame;
};
template <>
struct DQBind::TEnumRange<TPenMode>
{
    static constexpr int64_t Low = pmBlack;
    static constexpr int64_t High = pmNotXor;
};
template <>
struct DQBind::TEnumRange<TBrushStyle>
{
    static constexpr int64_t Low = bsSolid;
    static constexpr int64_t High = bsDiagCross;
};
// Belongs to the FillStyle argument of TCanvas_FloodFill, the one range here that serves a method
// argument and not a property.
template <>
struct DQBind::TEnumRange<TFillStyle>
{
    static constexpr int64_t Low = fsSurface;
    static constexpr int64_t High = fsBorder;
};
// This range and the two after it go with the TBitmap writers that take the enumeration type; the
// matching readers return a plain Byte and need no range.
template <>
struct DQBind::TEnumRange<TPixelFormat>
{
    static constexpr int64_t Low = pfDevice;
    static constexpr int64_t High = pfCustom;
};
template <>
struct DQBind::TEnumRange<TBitmapHandleType>
{
    static constexpr int64_t Low = bmDIB;
    static constexpr int64_t High = bmDDB;
};
template <>
struct DQBind::TEnumRange<TTransparentMode>
{
    static constexpr int64_t Low = tmAuto;
    static constexpr int64_t High = tmFixed;
};

namespace DQBind {

namespace {

// --- handles -------------------------------------------------------------

// A handle as a script writes it: through 64 bits to its low 32.
void SelectHandle(const char *What, int64_t Value)
{
    // The test looks at the low 32 bits, not at the whole value: 0x100000000 has them all zero and
    // is accepted as 0, while 5 written to a font raises "Font handle 5 is not available on this
    // platform".
    if (HandleBits(Value) != 0)
        throw EInvalidGraphicOperation(QStringLiteral("%1 handle %2 is not available on this platform")
                                           .arg(QLatin1String(What))
                                           .arg(HandleBits(Value)));
}

// Stands in for handle and palette readers and also for methods such as ReleaseHandle and
// ReleasePalette. The object is not looked at, so a release returns 0 and leaves the graphic with
// its contents. The class is a template parameter because the registration calls need a function
// whose first parameter is a pointer to the bound class.
template <class C>
int32_t NoHandle(C *)
{
    return 0;
}
// One writer per class, as the binding needs the object type in the signature. The object stays
// unnamed because neither outcome touches it: 0 returns quietly, and other values throw with the
// given word at the start of the message.
void TFont_Write_Handle(TFont *, int64_t Value) { SelectHandle("Font", Value); }
void TPen_Write_Handle(TPen *, int64_t Value) { SelectHandle("Pen", Value); }
void TBrush_Write_Handle(TBrush *, int64_t Value) { SelectHandle("Brush", Value); }
// Only the writer follows the pattern of the others: reading the handle of a canvas goes through
// TCanvas_Read_Handle, which asks the canvas itself.
void TCanvas_Write_Handle(TCanvas *, int64_t Value) { SelectHandle("Device context", Value); }
void TGraphic_Write_Palette(TGraphic *, int64_t Value) { SelectHandle("Palette", Value); }
void TMetafile_Write_Handle(TMetafile *, int64_t Value) { SelectHandle("Metafile", Value); }
void TBitmap_Write_Handle(TBitmap *, int64_t Value) { SelectHandle("Bitmap", Value); }
void TIcon_Write_Handle(TIcon *, int64_t Value) { SelectHandle("Icon", Value); }

// --- fonts, pens, brushes --------------------------------------------------
int32_t TFont_Read_Charset(TFont *F) { return F->Charset(); }
// The charset crosses as a byte and not as a checked enumeration, so there is no TEnumRange for it
// and the value is cast to TFontCharset as it comes.
void TFont_Write_Charset(TFont *F, Byte Value) { F->SetCharset(TFontCharset(Value.Value)); }

// --- canvas ----------------------------------------------------------------
// The canvas TCanvas.Create makes: one that keeps its state and draws
// nowhere, a TCanvas to the script that asks for its class.
class TScriptMadeCanvas final : public TNullCanvas
{
public:
    // Without this override the object would report whatever class it inherits from TNullCanvas,
    // and a script comparing its class with TCanvas could get a different answer.
    TClass ClassType() const override { return TCanvas::StaticClass(); }
};

// Written by hand, where other classes use u.Constructor, because the object built is of a
// different C++ class from the one the script names. The cast to TCanvas * makes the helpers see
// it under the registered type.
void TCanvas_Create(Variant &Value, TInterpreterArgs &)
{
    Value = O2V(DQScriptCreated(static_cast<TCanvas *>(new TScriptMadeCanvas)));
}
// Script coordinates are kept within what the canvas can compute with:
// beyond 2^24 pixels either way nothing is visible on any device, and the
// sizes and midpoints of such shapes would leave the integer range.
constexpr int32_t kScriptCoordLimit = 1 << 24;
// Clamps to -16777216..16777216. The widest possible difference is then 33554432, which fits
// easily in 32 bits, whereas the raw values -2000000000 and 2000000000 lie 4000000000 apart, more
// than an int32_t can hold. Values inside the limit, such as -5, pass unchanged.
int32_t Co(int32_t V) { return std::clamp(V, -kScriptCoordLimit, kScriptCoordLimit); }
// Each edge is clamped on its own, so Left and Right never swap order, but a rectangle wholly
// beyond the limit collapses: edges 20000000 and 30000000 both become 16777216, a width of 0.
TRect Co(const TRect &R) { return TRect{Co(R.Left), Co(R.Top), Co(R.Right), Co(R.Bottom)}; }
TPoint Co(const TPoint &P) { return TPoint{Co(P.X), Co(P.Y)}; }

// The drawing wrappers from here on share one shape: each coordinate passes through Co, and the
// other arguments go on as they are. A new method that takes coordinates needs such a wrapper too;
// bound straight to the TCanvas member, it would hand the canvas unclamped script values.
void TCanvas_Arc(TCanvas *C, int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, int32_t X3, int32_t Y3, int32_t X4,
                 int32_t Y4)
{
    C->Arc(Co(X1), Co(Y1), Co(X2), Co(Y2), Co(X3), Co(Y3), Co(X4), Co(Y4));
}
void TCanvas_Chord(TCanvas *C, int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, int32_t X3, int32_t Y3, int32_t X4,
                   int32_t Y4)
{
    C->Chord(Co(X1), Co(Y1), Co(X2), Co(Y2), Co(X3), Co(Y3), Co(X4), Co(Y4));
}
void TCanvas_Pie(TCanvas *C, int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, int32_t X3, int32_t Y3, int32_t X4,
                 int32_t Y4)
{
    C->Pie(Co(X1), Co(Y1), Co(X2), Co(Y2), Co(X3), Co(Y3), Co(X4), Co(Y4));
}
// Both rectangles are clamped, the one on the canvas and the one within the bitmap. Bitmap and
// Color are not examined here, so the meaning of a nil bitmap is left to TCanvas::BrushCopy.
void TCanvas_BrushCopy(TCanvas *C, TRect Dest, TBitmap *Bitmap, TRect Source, int32_t Color)
{
    C->BrushCopy(Co(Dest), Bitmap, Co(Source), Color);
}
void TCanvas_CopyRect(TCanvas *C, TRect Dest, TCanvas *Canvas, TRect Source)
{
    C->CopyRect(Co(Dest), Canvas, Co(Source));
}
void TCanvas_Draw(TCanvas *C, int32_t X, int32_t Y, TGraphic *Graphic) { C->Draw(Co(X), Co(Y), Graphic); }
void TCanvas_DrawFocusRect(TCanvas *C, TRect Rect) { C->DrawFocusRect(Co(Rect)); }
void TCanvas_Ellipse(TCanvas *C, int32_t X1, int32_t Y1, int32_t X2, int32_t Y2)
{
    C->Ellipse(Co(X1), Co(Y1), Co(X2), Co(Y2));
}
void TCanvas_FillRect(TCanvas *C, TRect Rect) { C->FillRect(Co(Rect)); }
// Color is a colour value and not a position, so it must not go through Co, which would alter
// values above 16777216.
void TCanvas_FloodFill(TCanvas *C, int32_t X, int32_t Y, int32_t Color, TFillStyle FillStyle)
{
    C->FloodFill(Co(X), Co(Y), Color, FillStyle);
}
void TCanvas_FrameRect(TCanvas *C, TRect Rect) { C->FrameRect(Co(Rect)); }
void TCanvas_LineTo(TCanvas *C, int32_t X, int32_t Y) { C->LineTo(Co(X), Co(Y)); }
// Locking goes straight to the canvas and these wrappers keep no record of it. A script that locks
// has to call Unlock itself, also when its drawing fails halfway.
void TCanvas_Lock(TCanvas *C) { C->Lock(); }
void TCanvas_MoveTo(TCanvas *C, int32_t X, int32_t Y) { C->MoveTo(Co(X), Co(Y)); }
void TCanvas_Rectangle(TCanvas *C, int32_t X1, int32_t Y1, int32_t X2, int32_t Y2)
{
    C->Rectangle(Co(X1), Co(Y1), Co(X2), Co(Y2));
}
void TCanvas_Refresh(TCanvas *C) { C->Refresh(); }
// The last pair, X3 and Y3, is clamped like the corners, since it takes part in the same integer
// arithmetic.
void TCanvas_RoundRect(TCanvas *C, int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, int32_t X3, int32_t Y3)
{
    C->RoundRect(Co(X1), Co(Y1), Co(X2), Co(Y2), Co(X3), Co(Y3));
}
void TCanvas_StretchDraw(TCanvas *C, TRect Rect, TGraphic *Graphic) { C->StretchDraw(Co(Rect), Graphic); }
int32_t TCanvas_TextHeight(TCanvas *C, const QString &Text) { return C->TextHeight(Text); }
void TCanvas_TextOut(TCanvas *C, int32_t X, int32_t Y, const QString &Text) { C->TextOut(Co(X), Co(Y), Text); }
// The text position is clamped separately from the rectangle; it is an argument of its own and
// need not lie inside Rect.
void TCanvas_TextRect(TCanvas *C, TRect Rect, int32_t X, int32_t Y, const QString &Text)
{
    C->TextRect(Co(Rect), Co(X), Co(Y), Text);
}
int32_t TCanvas_TextWidth(TCanvas *C, const QString &Text) { return C->TextWidth(Text); }
bool TCanvas_TryLock(TCanvas *C) { return C->TryLock(); }
void TCanvas_Unlock(TCanvas *C) { C->Unlock(); }
// Writing needs this wrapper for the clamp, while reading is bound directly to TCanvas::PenPos. A
// script that writes X = 20000000 hands the canvas 16777216.
void TCanvas_Write_PenPos(TCanvas *C, TPoint Value) { C->SetPenPos(Co(Value)); }
TRect TCanvas_Read_ClipRect(TCanvas *C) { return C->ClipRect(); }
// The canvas may keep its handle in a wider type; HandleBits cuts it to the 32-bit form in which
// the other handles reach a script.
int32_t TCanvas_Read_Handle(TCanvas *C) { return HandleBits(int64_t(C->Handle())); }
int32_t TCanvas_Read_LockCount(TCanvas *C) { return C->LockCount(); }

// --- clipboard formats ---------------------------------------------------
[[noreturn]] void UnsupportedClipboardFormat(uint16_t Format)
{
    // The noreturn mark is relied on: LoadFromClipboardFormat calls this in the branch where no
    // graphic has been created and would otherwise go on to use a null pointer.
    throw EInvalidGraphic(QStringLiteral("Unsupported clipboard format %1").arg(Format));
}

// Keeps two cases apart: a failed lookup throws, while a successful one that yields no bytes
// returns an empty array, which LoadGraphicFromClipboard takes as an empty graphic.
QByteArray ClipboardBytes(uint16_t Format, uint32_t Data)
{
    QByteArray bytes;
    if (!FetchClipboardData(Format, Data, bytes))
        throw EInvalidGraphic(
            QStringLiteral("Clipboard data handle %1 holds no picture of format %2").arg(Data).arg(Format));
    return bytes;
}

// Shared by the loader, the picture's choice of graphic class and SupportsClipboardFormat, so that
// the three agree on which formats mean a metafile.
bool IsMetafileFormat(uint16_t Format) { return Format == CF_ENHMETAFILE || Format == CF_METAFILEPICT; }

// Fills Graphic from the data kept under Data in Format (empty data: an
// empty graphic).
void LoadGraphicFromClipboard(TGraphic *Graphic, uint16_t Format, uint32_t Data)
{
    // The object's run-time class decides, because the TGraphic binding passes any descendant
    // through a base pointer. A bitmap takes the bitmap format alone, a metafile takes either
    // metafile format, and a graphic that is neither is refused for every format. A null pointer
    // fails both casts and is refused too.
    const bool fits = (dynamic_cast<TBitmap *>(Graphic) && Format == CF_BITMAP)
                      || (dynamic_cast<TMetafile *>(Graphic) && IsMetafileFormat(Format));
    // Tested before the data is looked up, so a wrong pairing is reported as an unsupported format
    // even if the data handle is unknown as well.
    if (!fits)
        UnsupportedClipboardFormat(Format);
    // Fetched before the graphic is touched: if the lookup throws, the graphic still has its
    // former contents.
    const QByteArray bytes = ClipboardBytes(Format, Data);
    // An empty bitmap is saved as zero bytes by ClipboardFormatFor, and this branch is its way
    // back. LoadFromBytes is thus never asked to parse an empty array.
    if (bytes.isEmpty())
        Graphic->Assign(nullptr);
    else
        Graphic->LoadFromBytes(bytes);
}

// The format and stored bytes of Graphic on the clipboard: bitmaps (and
// JPEG pictures, as bitmaps) in the bitmap format, metafiles in theirs.
uint16_t ClipboardFormatFor(const TGraphic *Graphic, QByteArray &Bytes)
{
    // The order of the tests matters only for classes that match more than one; the first match
    // wins. Graphic must not be null: the casts would all fail, and the final throw asks it for
    // its class name. SaveToClipboardFormat returns earlier in that case.
    if (dynamic_cast<const TBitmap *>(Graphic)) {
        // SaveToBytes is skipped for an empty bitmap, so that what is stored is no bytes at all,
        // the form the loader recognises as empty.
        Bytes = Graphic->Empty() ? QByteArray() : Graphic->SaveToBytes();
        return CF_BITMAP;
    }
    if (auto *m = dynamic_cast<const TMetafile *>(Graphic)) {
        // The Enhanced flag picks only the format number; the bytes come from SaveToBytes in both
        // cases, and the loader reads both through TMetafile.
        Bytes = m->SaveToBytes();
        return m->Enhanced() ? CF_ENHMETAFILE : CF_METAFILEPICT;
    }
    if (dynamic_cast<const TJPEGImage *>(Graphic)) {
        // The JPEG is converted through a temporary bitmap that lives until the end of this block,
        // so Bytes must be filled before leaving it. Loading the data again gives a bitmap, not a
        // JPEG.
        TBitmap bitmap;
        // The const_cast is needed because Assign takes a non-const pointer; the picture serves
        // only as the source.
        bitmap.Assign(const_cast<TGraphic *>(Graphic));
        Bytes = bitmap.Empty() ? QByteArray() : bitmap.SaveToBytes();
        return CF_BITMAP;
    }
    // Reached by graphics of other classes. Bytes has not been written at this point, and since
    // the caller stores only after this function returns, nothing enters the clipboard store.
    throw EInvalidGraphic(QStringLiteral("%1 has no clipboard format").arg(Graphic->ClassName()));
}

// Bound for TGraphic, TPicture, TMetafile and TBitmap. A graphic is loaded in place and must suit
// the format; a picture has no fixed class, so the format decides which graphic is created for it.
// The palette handle is accepted and ignored, as there are no palettes to select.
template <class C>
void LoadFromClipboardFormat(C *Self, int32_t Format, int64_t Data, int64_t Palette)
{
    (void)Palette;
    // Only the low 16 bits count, so 0x12340005 means format 5. This matches
    // SaveToClipboardFormat, which leaves the upper bits of the script's variable alone: the
    // variable can be passed back here unmasked. Going through uint32_t keeps a negative value's
    // bit pattern.
    const uint16_t format = uint16_t(uint32_t(Format));
    const uint32_t data = uint32_t(HandleBits(Data));
    // Chosen at compile time, since a picture holds a graphic while the other classes are graphics
    // themselves, and neither branch would suit both.
    if constexpr (std::is_same_v<C, TPicture>) {
        std::unique_ptr<TGraphic> graphic;
        if (format == CF_BITMAP)
            graphic = std::make_unique<TBitmap>();
        else if (IsMetafileFormat(format))
            graphic = std::make_unique<TMetafile>();
        else
            UnsupportedClipboardFormat(format);
        // Loading into a separate object first means that a failure leaves the picture's present
        // graphic in place; the unique_ptr then frees the half-made one.
        LoadGraphicFromClipboard(graphic.get(), format, data);
        // Ownership of the new graphic passes to the picture with the move; the local pointer is
        // null afterwards.
        Self->SetGraphic(std::move(graphic));
    } else {
        LoadGraphicFromClipboard(Self, format, data);
    }
}

// An integer variable's value, and a value of the same kind holding V.
int64_t ClipboardVar(const Variant &V)
{
    // Accepts exactly the integer kinds that SameKindInteger can write back. A string, a
    // floating-point number or an unassigned variable throws instead of being converted, so that
    // the variable's kind need not change.
    switch (V.Type()) {
    case varSmallint:
    case varInteger:
    case varShortInt:
    case varByte:
    case varWord:
    case varLongWord:
    case varInt64: return V.AsInt64();
    default:
        throw EVariantTypeCastError(
            QStringLiteral("SaveToClipboardFormat stores into integer variables only, not into a value of type %1")
                .arg(V.Type()));
    }
}

// The casts keep the low bits that fit the old kind: 300 written to a varByte variable becomes 44.
// A script therefore needs variables of at least 16 bits for the format and 32 bits for the data
// handle if it wants to pass them back.
Variant SameKindInteger(const Variant &Old, int64_t V)
{
    switch (Old.Type()) {
    case varSmallint: return Variant::FromSmallint(int16_t(V));
    case varShortInt: return Variant::FromShortInt(int8_t(V));
    case varByte: return Variant::FromByte(uint8_t(V));
    case varWord: return Variant::FromWord(uint16_t(V));
    case varLongWord: return Variant::FromLongWord(uint32_t(V));
    case varInt64: return Variant(int64_t(V));
    // Stands for varInteger, the one kind accepted by ClipboardVar without a case of its own. The
    // function relies on that earlier check and does not reject other kinds itself.
    default: return Variant(int32_t(V));
    }
}

// SaveToClipboardFormat(var Format, var Data, var Palette): the format
// goes into the low 16 bits of the first variable, the data and palette
// handles into the whole 32-bit values of the others; no variable changes
// its kind. An empty picture stores nothing.
template <class C>
void SaveToClipboardFormat(Variant &, TInterpreterArgs &Args)
{
    // The three variables are all checked before anything is stored. An unsuitable third one thus
    // leaves the clipboard store and the first two variables as they were.
    C *self = Self<C>(Args);
    const int64_t format0 = ClipboardVar(Args.Values[0]);
    // Called for its type check alone. The old value is needed only for the format, whose upper
    // bits are kept.
    ClipboardVar(Args.Values[1]);
    ClipboardVar(Args.Values[2]);
    const TGraphic *graphic = nullptr;
    if constexpr (std::is_same_v<C, TPicture>)
        graphic = self->Graphic();
    else
        graphic = self;
    // Happens for a picture that holds no graphic; the variables keep their values. A graphic that
    // exists but is empty goes on: an empty bitmap is stored as zero bytes and gets a data handle.
    if (!graphic)
        return;
    QByteArray bytes;
    // Comes before the store because it throws for classes without a clipboard format.
    const uint16_t format = ClipboardFormatFor(graphic, bytes);
    const uint32_t data = StoreClipboardData(format, bytes);
    // Clears the low 16 bits and puts the format there: 0x12340007 with format 5 gives 0x12340005,
    // and -1 gives -65531. The mask is 64 bits wide, so the upper half of an Int64 variable
    // survives.
    Args.Values[0] = SameKindInteger(Args.Values[0], (format0 & ~int64_t(0xFFFF)) | format);
    // A handle with its top bit set is stored as a negative number in signed variables: 0x80000001
    // becomes -2147483647. Loading takes the low 32 bits again and finds the same handle.
    Args.Values[1] = SameKindInteger(Args.Values[1], int32_t(data));
    // The palette is always reported as 0, whatever the variable held before, in line with palette
    // handles reading as 0 elsewhere.
    Args.Values[2] = SameKindInteger(Args.Values[2], 0);
}

// --- picture ---------------------------------------------------------------
bool TPicture_SupportsClipboardFormat(TPicture *, int32_t Format)
{
    // Narrowed to 16 bits exactly as in LoadFromClipboardFormat, and tested against the same
    // formats, so a true answer means the loader accepts the format. The answer does not depend on
    // the picture's present contents.
    const uint16_t f = uint16_t(uint32_t(Format));
    return f == CF_BITMAP || IsMetafileFormat(f);
}
void TPicture_Read_PictureAdapter(Variant &Value, TInterpreterArgs &Args)
{
    // No change notification goes through an interface here: a nil one.
    Self<TPicture>(Args);
    // The type tag says interface and the zero payload is the nil pointer, so a script gets an
    // interface value it can compare with nil, not an unassigned variant.
    Value.SetRaw(varUnknown, 0);
}
void TPicture_Write_PictureAdapter(const Variant &, TInterpreterArgs &)
{
    // The value is not looked at: assigning nil is answered in the same way as assigning a real
    // adapter.
    NotImplemented(QStringLiteral("TPicture.PictureAdapter "));
}

// --- metafile --------------------------------------------------------------
Word TMetafile_Read_Inch(TMetafile *M) { return M->Inch(); }
void TMetafile_Write_Inch(TMetafile *M, Word Value) { M->SetInch(Value.Value); }

// --- bitmap ----------------------------------------------------------------
// Modules carry no bitmap resources here: the bitmap is emptied, the
// arguments converted, and the resource is not found.
void TBitmap_LoadFromResourceName(Variant &, TInterpreterArgs &Args)
{
    // Emptying comes first, so the bitmap has lost its contents even when converting an argument
    // fails afterwards.
    Self<TBitmap>(Args)->Assign(nullptr);
    const QString name = VarToStr(Args.Values[1]);
    // The module is the first argument but is converted after the name; if both are unsuitable,
    // the error is about the name. The order is visible to scripts, so keep it.
    const int32_t instance = HandleBits(ToInt64(Args.Values[0]));
    throw EInvalidGraphic(QStringLiteral("Resource %1 not found in module %2").arg(name).arg(instance));
}
void TBitmap_LoadFromResourceID(Variant &, TInterpreterArgs &Args)
{
    // Works as the variant by name does, with the resource given as an integer.
    Self<TBitmap>(Args)->Assign(nullptr);
    const int32_t id = ToInt32(Args.Values[1]);
    const int32_t instance = HandleBits(ToInt64(Args.Values[0]));
    throw EInvalidGraphic(QStringLiteral("Resource %1 not found in module %2").arg(id).arg(instance));
}
void TBitmap_Mask(TBitmap *B, int32_t TransparentColor) { B->Mask(TransparentColor); }
// The script receives a raw address, good only while the bitmap keeps that row's memory where it
// is. Whether Row is in range is left to TBitmap::ScanLine.
Variant TBitmap_ScanLine(TBitmap *B, int32_t Row) { return P2V(B->ScanLine(Row)); }
// Reading narrows the enumeration to a byte; writing takes the enumeration type itself and so
// falls under its TEnumRange. PixelFormat and TransparentMode below are paired in the same way.
Byte TBitmap_Read_HandleType(TBitmap *B) { return uint8_t(B->HandleType()); }
void TBitmap_Write_HandleType(TBitmap *B, TBitmapHandleType Value) { B->SetHandleType(Value); }
Byte TBitmap_Read_PixelFormat(TBitmap *B) { return uint8_t(B->PixelFormat()); }
void TBitmap_Write_PixelFormat(TBitmap *B, TPixelFormat Value) { B->SetPixelFormat(Value); }
Byte TBitmap_Read_TransparentMode(TBitmap *B) { return uint8_t(B->TransparentMode()); }
void TBitmap_Write_TransparentMode(TBitmap *B, TTransparentMode Value) { B->SetTransparentMode(Value); }

// --- constants ---------------------------------------------------------------
struct TEnumConst
{
    // Points at u"" literals in the calls below, which last as long as the program; a name built
    // at run time would need storage that outlives the unit.
    const char16_t *Name;
    // Plain int, so enumerators of different unscoped types convert without a cast and one struct
    // serves every list.
    int Value;
};

// Enumeration values are registered as 8-bit signed integers.
void EnumConsts(TUnit &U, std::initializer_list<TEnumConst> Consts)
{
    // The cast to int8_t holds values up to 127; 200 would turn into -56. Enumerations registered
    // here have to stay within that.
    for (const TEnumConst &c : Consts)
        U.Const(StaticName(c.Name), Variant::FromShortInt(int8_t(c.Value)));
}

template <class C>
void GraphicObjectMembers(TUnit &U)
{
    // The members that fonts, pens and brushes have in common. Assign is bound from TPersistent
    // but registered under C, the class whose u.Class call comes just before.
    U.Constructor<C>();
    U.Method<C, &TPersistent::Assign>(QStringLiteral("Assign"));
}

} // namespace

// Fills the unit class by class: u.Class opens a class and its members follow. Method, Read and
// Write take functions with ordinary C++ parameters. Get and Set take the raw form with Variant
// and TInterpreterArgs, plus an argument count. Member functions are bound directly where a value
// needs no clamping or conversion, and through the wrappers above where it does.
static void BuildGraphicsUnit(TUnit &u)
{
    u.ExtUnit(QStringLiteral("Graphics"));

    EnumConsts(u, {{u"fsBold", fsBold}, {u"fsItalic", fsItalic}, {u"fsUnderline", fsUnderline},
                   {u"fsStrikeOut", fsStrikeOut}});
    // This list and the three after it begin and end with the enumerators used as Low and High in
    // the matching TEnumRange. When adding a value at either end, change both places.
    EnumConsts(u, {{u"fpDefault", fpDefault}, {u"fpVariable", fpVariable}, {u"fpFixed", fpFixed}});
    EnumConsts(u, {{u"psSolid", psSolid}, {u"psDash", psDash}, {u"psDot", psDot}, {u"psDashDot", psDashDot},
                   {u"psDashDotDot", psDashDotDot}, {u"psClear", psClear}, {u"psInsideFrame", psInsideFrame}});
    EnumConsts(u, {{u"pmBlack", pmBlack}, {u"pmWhite", pmWhite}, {u"pmNop", pmNop}, {u"pmNot", pmNot},
                   {u"pmCopy", pmCopy}, {u"pmNotCopy", pmNotCopy}, {u"pmMergePenNot", pmMergePenNot},
                   {u"pmMaskPenNot", pmMaskPenNot}, {u"pmMergeNotPen", pmMergeNotPen},
                   {u"pmMaskNotPen", pmMaskNotPen}, {u"pmMerge", pmMerge}, {u"pmNotMerge", pmNotMerge},
                   {u"pmMask", pmMask}, {u"pmNotMask", pmNotMask}, {u"pmXor", pmXor}, {u"pmNotXor", pmNotXor}});
    EnumConsts(u, {{u"bsSolid", bsSolid}, {u"bsClear", bsClear}, {u"bsHorizontal", bsHorizontal},
                   {u"bsVertical", bsVertical}, {u"bsFDiagonal", bsFDiagonal}, {u"bsBDiagonal", bsBDiagonal},
                   {u"bsCross", bsCross}, {u"bsDiagCross", bsDiagCross}});

    // TFont
    u.Class(TFont::StaticClass());
    GraphicObjectMembers<TFont>(u);
    u.Read<TFont, &NoHandle<TFont>>(QStringLiteral("Handle"));
    u.Write<TFont, &TFont_Write_Handle>(QStringLiteral("Handle"));
    u.Read<TFont, &TFont::PixelsPerInch>(QStringLiteral("PixelsPerInch"));
    u.Write<TFont, &TFont::SetPixelsPerInch>(QStringLiteral("PixelsPerInch"));
    // Charset goes through wrappers because its type has to be turned into a byte and back; the
    // neighbouring properties bind the TFont members as they are.
    u.Read<TFont, &TFont_Read_Charset>(QStringLiteral("Charset"));
    u.Write<TFont, &TFont_Write_Charset>(QStringLiteral("Charset"));
    u.Read<TFont, &TFont::Color>(QStringLiteral("Color"));
    u.Write<TFont, &TFont::SetColor>(QStringLiteral("Color"));
    u.Read<TFont, &TFont::Height>(QStringLiteral("Height"));
    u.Write<TFont, &TFont::SetHeight>(QStringLiteral("Height"));
    u.Read<TFont, &TFont::Name>(QStringLiteral("Name"));
    u.Write<TFont, &TFont::SetName>(QStringLiteral("Name"));
    u.Read<TFont, &TFont::Pitch>(QStringLiteral("Pitch"));
    u.Write<TFont, &TFont::SetPitch>(QStringLiteral("Pitch"));
    u.Read<TFont, &TFont::Size>(QStringLiteral("Size"));
    u.Write<TFont, &TFont::SetSize>(QStringLiteral("Size"));
    u.Read<TFont, &TFont::Style>(QStringLiteral("Style"));
    u.Write<TFont, &TFont::SetStyle>(QStringLiteral("Style"));

    // TPen
    u.Class(TPen::StaticClass());
    GraphicObjectMembers<TPen>(u);
    u.Read<TPen, &NoHandle<TPen>>(QStringLiteral("Handle"));
    u.Write<TPen, &TPen_Write_Handle>(QStringLiteral("Handle"));
    u.Read<TPen, &TPen::Color>(QStringLiteral("Color"));
    u.Write<TPen, &TPen::SetColor>(QStringLiteral("Color"));
    u.Read<TPen, &TPen::Mode>(QStringLiteral("Mode"));
    u.Write<TPen, &TPen::SetMode>(QStringLiteral("Mode"));
    u.Read<TPen, &TPen::Style>(QStringLiteral("Style"));
    u.Write<TPen, &TPen::SetStyle>(QStringLiteral("Style"));
    u.Read<TPen, &TPen::Width>(QStringLiteral("Width"));
    u.Write<TPen, &TPen::SetWidth>(QStringLiteral("Width"));

    // TBrush
    u.Class(TBrush::StaticClass());
    GraphicObjectMembers<TBrush>(u);
    u.Read<TBrush, &TBrush::Bitmap>(QStringLiteral("Bitmap"));
    u.Write<TBrush, &TBrush::SetBitmap>(QStringLiteral("Bitmap"));
    u.Read<TBrush, &NoHandle<TBrush>>(QStringLiteral("Handle"));
    u.Write<TBrush, &TBrush_Write_Handle>(QStringLiteral("Handle"));
    u.Read<TBrush, &TBrush::Color>(QStringLiteral("Color"));
    u.Write<TBrush, &TBrush::SetColor>(QStringLiteral("Color"));
    u.Read<TBrush, &TBrush::Style>(QStringLiteral("Style"));
    u.Write<TBrush, &TBrush::SetStyle>(QStringLiteral("Style"));

    EnumConsts(u, {{u"fsSurface", fsSurface}, {u"fsBorder", fsBorder}});
    EnumConsts(u, {{u"fmAlternate", fmAlternate}, {u"fmWinding", fmWinding}});
    EnumConsts(u, {{u"csHandleValid", csHandleValid}, {u"csFontValid", csFontValid}, {u"csPenValid", csPenValid},
                   {u"csBrushValid", csBrushValid}});

    // TCanvas
    const TClass canvas = TCanvas::StaticClass();
    u.Class(canvas);
    // Create takes no arguments, and the last parameter declares that an object is returned.
    u.Get(canvas, QStringLiteral("Create"), &TCanvas_Create, 0, {}, varObject());
    u.Method<TCanvas, &TCanvas_Arc>(QStringLiteral("Arc"));
    u.Method<TCanvas, &TCanvas_BrushCopy>(QStringLiteral("BrushCopy"));
    u.Method<TCanvas, &TCanvas_Chord>(QStringLiteral("Chord"));
    u.Method<TCanvas, &TCanvas_CopyRect>(QStringLiteral("CopyRect"));
    u.Method<TCanvas, &TCanvas_Draw>(QStringLiteral("Draw"));
    u.Method<TCanvas, &TCanvas_DrawFocusRect>(QStringLiteral("DrawFocusRect"));
    u.Method<TCanvas, &TCanvas_Ellipse>(QStringLiteral("Ellipse"));
    u.Method<TCanvas, &TCanvas_FillRect>(QStringLiteral("FillRect"));
    u.Method<TCanvas, &TCanvas_FloodFill>(QStringLiteral("FloodFill"));
    u.Method<TCanvas, &TCanvas_FrameRect>(QStringLiteral("FrameRect"));
    u.Method<TCanvas, &TCanvas_LineTo>(QStringLiteral("LineTo"));
    u.Method<TCanvas, &TCanvas_Lock>(QStringLiteral("Lock"));
    u.Method<TCanvas, &TCanvas_MoveTo>(QStringLiteral("MoveTo"));
    u.Method<TCanvas, &TCanvas_Pie>(QStringLiteral("Pie"));
    // Drawing from an array of points is not offered to scripts.
    u.NotImplementedGet(canvas, QStringLiteral("Polygon"), 1);
    u.NotImplementedGet(canvas, QStringLiteral("Polyline"), 1);
    u.Method<TCanvas, &TCanvas_Rectangle>(QStringLiteral("Rectangle"));
    u.Method<TCanvas, &TCanvas_Refresh>(QStringLiteral("Refresh"));
    u.Method<TCanvas, &TCanvas_RoundRect>(QStringLiteral("RoundRect"));
    u.Method<TCanvas, &TCanvas_StretchDraw>(QStringLiteral("StretchDraw"));
    // A script can get the same measurements one at a time from TextWidth and TextHeight.
    u.NotImplementedGet(canvas, QStringLiteral("TextExtent"), 1);
    u.Method<TCanvas, &TCanvas_TextHeight>(QStringLiteral("TextHeight"));
    u.Method<TCanvas, &TCanvas_TextOut>(QStringLiteral("TextOut"));
    u.Method<TCanvas, &TCanvas_TextRect>(QStringLiteral("TextRect"));
    u.Method<TCanvas, &TCanvas_TextWidth>(QStringLiteral("TextWidth"));
    u.Method<TCanvas, &TCanvas_TryLock>(QStringLiteral("TryLock"));
    u.Method<TCanvas, &TCanvas_Unlock>(QStringLiteral("Unlock"));
    u.Read<TCanvas, &TCanvas_Read_ClipRect>(QStringLiteral("ClipRect"));
    u.Read<TCanvas, &TCanvas_Read_Handle>(QStringLiteral("Handle"));
    u.Write<TCanvas, &TCanvas_Write_Handle>(QStringLiteral("Handle"));
    u.Read<TCanvas, &TCanvas_Read_LockCount>(QStringLiteral("LockCount"));
    u.Read<TCanvas, &TCanvas::PenPos>(QStringLiteral("PenPos"));
    u.Write<TCanvas, &TCanvas_Write_PenPos>(QStringLiteral("PenPos"));
    u.Read<TCanvas, &TCanvas::Brush>(QStringLiteral("Brush"));
    u.Write<TCanvas, &TCanvas::SetBrush>(QStringLiteral("Brush"));
    u.Read<TCanvas, &TCanvas::CopyMode>(QStringLiteral("CopyMode"));
    u.Write<TCanvas, &TCanvas::SetCopyMode>(QStringLiteral("CopyMode"));
    u.Read<TCanvas, &TCanvas::Font>(QStringLiteral("Font"));
    u.Write<TCanvas, &TCanvas::SetFont>(QStringLiteral("Font"));
    u.Read<TCanvas, &TCanvas::Pen>(QStringLiteral("Pen"));
    u.Write<TCanvas, &TCanvas::SetPen>(QStringLiteral("Pen"));

    EnumConsts(u, {{u"psStarting", psStarting}, {u"psRunning", psRunning}, {u"psEnding", psEnding}});

    // TGraphic (abstract: no constructor)
    const TClass graphic = TGraphic::StaticClass();
    u.Class(graphic);
    u.Method<TGraphic, &TGraphic::LoadFromFile>(QStringLiteral("LoadFromFile"));
    u.Method<TGraphic, &TGraphic::SaveToFile>(QStringLiteral("SaveToFile"));
    u.Method<TGraphic, &TGraphic::LoadFromStream>(QStringLiteral("LoadFromStream"));
    u.Method<TGraphic, &TGraphic::SaveToStream>(QStringLiteral("SaveToStream"));
    // Marks all three arguments as variables passed by reference, which SaveToClipboardFormat
    // needs to hand its results back through Args.Values. The four registrations of that method
    // share this array.
    const TTypeArray clipVars{varVarFlag, varVarFlag, varVarFlag};
    // This binding serves any graphic reached through the base class; the format is checked
    // against the object's real class at the time of the call.
    u.Method<TGraphic, &LoadFromClipboardFormat<TGraphic>>(QStringLiteral("LoadFromClipboardFormat"));
    u.Get(graphic, QStringLiteral("SaveToClipboardFormat"), &SaveToClipboardFormat<TGraphic>, 3, clipVars);
    u.Read<TGraphic, &TGraphic::Empty>(QStringLiteral("Empty"));
    u.Read<TGraphic, &TGraphic::Height>(QStringLiteral("Height"));
    u.Write<TGraphic, &TGraphic::SetHeight>(QStringLiteral("Height"));
    u.Read<TGraphic, &TGraphic::Modified>(QStringLiteral("Modified"));
    u.Write<TGraphic, &TGraphic::SetModified>(QStringLiteral("Modified"));
    u.Read<TGraphic, &NoHandle<TGraphic>>(QStringLiteral("Palette"));
    u.Write<TGraphic, &TGraphic_Write_Palette>(QStringLiteral("Palette"));
    u.Read<TGraphic, &TGraphic::PaletteModified>(QStringLiteral("PaletteModified"));
    u.Write<TGraphic, &TGraphic::SetPaletteModified>(QStringLiteral("PaletteModified"));
    u.Read<TGraphic, &TGraphic::Transparent>(QStringLiteral("Transparent"));
    u.Write<TGraphic, &TGraphic::SetTransparent>(QStringLiteral("Transparent"));
    u.Read<TGraphic, &TGraphic::Width>(QStringLiteral("Width"));
    u.Write<TGraphic, &TGraphic::SetWidth>(QStringLiteral("Width"));

    // TPicture
    const TClass picture = TPicture::StaticClass();
    u.Class(picture);
    u.Constructor<TPicture>();
    u.Method<TPicture, &TPicture::LoadFromFile>(QStringLiteral("LoadFromFile"));
    u.Method<TPicture, &TPicture::SaveToFile>(QStringLiteral("SaveToFile"));
    u.Method<TPicture, &LoadFromClipboardFormat<TPicture>>(QStringLiteral("LoadFromClipboardFormat"));
    u.Get(picture, QStringLiteral("SaveToClipboardFormat"), &SaveToClipboardFormat<TPicture>, 3, clipVars);
    u.Method<TPicture, &TPicture_SupportsClipboardFormat>(QStringLiteral("SupportsClipboardFormat"));
    u.Method<TPicture, &TPicture::Assign>(QStringLiteral("Assign"));
    u.Read<TPicture, &TPicture::Bitmap>(QStringLiteral("Bitmap"));
    u.Write<TPicture, &TPicture::SetBitmap>(QStringLiteral("Bitmap"));
    u.Read<TPicture, &TPicture::Graphic>(QStringLiteral("Graphic"));
    // SetGraphic is overloaded: LoadFromClipboardFormat uses the form that takes a unique_ptr. The
    // cast selects the raw pointer form, without which the address would be ambiguous.
    u.Write<TPicture, static_cast<void (TPicture::*)(TGraphic *)>(&TPicture::SetGraphic)>(
        QStringLiteral("Graphic"));
    // Registered in raw form because the getter builds its variant by hand and the setter accepts
    // any value only to refuse it.
    u.Get(picture, QStringLiteral("PictureAdapter"), &TPicture_Read_PictureAdapter, 0);
    u.Set(picture, QStringLiteral("PictureAdapter"), &TPicture_Write_PictureAdapter, 0);
    // Height and Width of a picture are registered for reading only, unlike those of TGraphic,
    // which can also be written.
    u.Read<TPicture, &TPicture::Height>(QStringLiteral("Height"));
    u.Read<TPicture, &TPicture::Icon>(QStringLiteral("Icon"));
    u.Write<TPicture, &TPicture::SetIcon>(QStringLiteral("Icon"));
    u.Read<TPicture, &TPicture::Metafile>(QStringLiteral("Metafile"));
    u.Write<TPicture, &TPicture::SetMetafile>(QStringLiteral("Metafile"));
    u.Read<TPicture, &TPicture::Width>(QStringLiteral("Width"));

    // TMetafile
    const TClass metafile = TMetafile::StaticClass();
    u.Class(metafile);
    u.Constructor<TMetafile>();
    u.Method<TMetafile, &TMetafile::Clear>(QStringLiteral("Clear"));
    u.Method<TMetafile, &TGraphic::LoadFromStream>(QStringLiteral("LoadFromStream"));
    u.Method<TMetafile, &TGraphic::SaveToFile>(QStringLiteral("SaveToFile"));
    u.Method<TMetafile, &TGraphic::SaveToStream>(QStringLiteral("SaveToStream"));
    u.Method<TMetafile, &LoadFromClipboardFormat<TMetafile>>(QStringLiteral("LoadFromClipboardFormat"));
    u.Get(metafile, QStringLiteral("SaveToClipboardFormat"), &SaveToClipboardFormat<TMetafile>, 3, clipVars);
    u.Method<TMetafile, &TMetafile::Assign>(QStringLiteral("Assign"));
    // Returns 0 and detaches nothing, so the metafile can still be used after the call.
    u.Method<TMetafile, &NoHandle<TMetafile>>(QStringLiteral("ReleaseHandle"));
    u.Read<TMetafile, &TMetafile::CreatedBy>(QStringLiteral("CreatedBy"));
    u.Read<TMetafile, &TMetafile::Description>(QStringLiteral("Description"));
    u.Read<TMetafile, &TMetafile::Enhanced>(QStringLiteral("Enhanced"));
    u.Write<TMetafile, &TMetafile::SetEnhanced>(QStringLiteral("Enhanced"));
    u.Read<TMetafile, &NoHandle<TMetafile>>(QStringLiteral("Handle"));
    u.Write<TMetafile, &TMetafile_Write_Handle>(QStringLiteral("Handle"));
    u.Read<TMetafile, &TMetafile::MMWidth>(QStringLiteral("MMWidth"));
    u.Write<TMetafile, &TMetafile::SetMMWidth>(QStringLiteral("MMWidth"));
    u.Read<TMetafile, &TMetafile::MMHeight>(QStringLiteral("MMHeight"));
    u.Write<TMetafile, &TMetafile::SetMMHeight>(QStringLiteral("MMHeight"));
    u.Read<TMetafile, &TMetafile_Read_Inch>(QStringLiteral("Inch"));
    u.Write<TMetafile, &TMetafile_Write_Inch>(QStringLiteral("Inch"));

    EnumConsts(u, {{u"bmDIB", bmDIB}, {u"bmDDB", bmDDB}});
    EnumConsts(u, {{u"pfDevice", pfDevice}, {u"pf1bit", pf1bit}, {u"pf4bit", pf4bit}, {u"pf8bit", pf8bit},
                   {u"pf15bit", pf15bit}, {u"pf16bit", pf16bit}, {u"pf24bit", pf24bit}, {u"pf32bit", pf32bit},
                   {u"pfCustom", pfCustom}});
    EnumConsts(u, {{u"tmAuto", tmAuto}, {u"tmFixed", tmFixed}});

    // TBitmap
    const TClass bitmap = TBitmap::StaticClass();
    u.Class(bitmap);
    u.Constructor<TBitmap>();
    u.Method<TBitmap, &TBitmap::Assign>(QStringLiteral("Assign"));
    u.Method<TBitmap, &TBitmap::Dormant>(QStringLiteral("Dormant"));
    u.Method<TBitmap, &TBitmap::FreeImage>(QStringLiteral("FreeImage"));
    u.Method<TBitmap, &LoadFromClipboardFormat<TBitmap>>(QStringLiteral("LoadFromClipboardFormat"));
    u.Method<TBitmap, &TGraphic::LoadFromStream>(QStringLiteral("LoadFromStream"));
    u.Get(bitmap, QStringLiteral("LoadFromResourceName"), &TBitmap_LoadFromResourceName, 2);
    u.Get(bitmap, QStringLiteral("LoadFromResourceID"), &TBitmap_LoadFromResourceID, 2);
    u.Method<TBitmap, &TBitmap_Mask>(QStringLiteral("Mask"));
    // Three release methods share one function, since each would give away a handle that does not
    // exist; the bitmap, its mask and its palette setting stay as they were.
    u.Method<TBitmap, &NoHandle<TBitmap>>(QStringLiteral("ReleaseHandle"));
    u.Method<TBitmap, &NoHandle<TBitmap>>(QStringLiteral("ReleaseMaskHandle"));
    u.Method<TBitmap, &NoHandle<TBitmap>>(QStringLiteral("ReleasePalette"));
    u.Get(bitmap, QStringLiteral("SaveToClipboardFormat"), &SaveToClipboardFormat<TBitmap>, 3, clipVars);
    u.Method<TBitmap, &TGraphic::SaveToStream>(QStringLiteral("SaveToStream"));
    u.Read<TBitmap, &TBitmap::Canvas>(QStringLiteral("Canvas"));
    u.Read<TBitmap, &NoHandle<TBitmap>>(QStringLiteral("Handle"));
    u.Write<TBitmap, &TBitmap_Write_Handle>(QStringLiteral("Handle"));
    u.Read<TBitmap, &TBitmap_Read_HandleType>(QStringLiteral("HandleType"));
    u.Write<TBitmap, &TBitmap_Write_HandleType>(QStringLiteral("HandleType"));
    u.Read<TBitmap, &TBitmap::IgnorePalette>(QStringLiteral("IgnorePalette"));
    u.Write<TBitmap, &TBitmap::SetIgnorePalette>(QStringLiteral("IgnorePalette"));
    // Has no writer, so here not even 0 can be assigned, in contrast to Handle.
    u.Read<TBitmap, &NoHandle<TBitmap>>(QStringLiteral("MaskHandle"));
    u.Read<TBitmap, &TBitmap::Monochrome>(QStringLiteral("Monochrome"));
    u.Write<TBitmap, &TBitmap::SetMonochrome>(QStringLiteral("Monochrome"));
    u.Read<TBitmap, &TBitmap_Read_PixelFormat>(QStringLiteral("PixelFormat"));
    u.Write<TBitmap, &TBitmap_Write_PixelFormat>(QStringLiteral("PixelFormat"));
    u.Method<TBitmap, &TBitmap_ScanLine>(QStringLiteral("ScanLine"));
    u.Read<TBitmap, &TBitmap::TransparentColor>(QStringLiteral("TransparentColor"));
    u.Write<TBitmap, &TBitmap::SetTransparentColor>(QStringLiteral("TransparentColor"));
    u.Read<TBitmap, &TBitmap_Read_TransparentMode>(QStringLiteral("TransparentMode"));
    u.Write<TBitmap, &TBitmap_Write_TransparentMode>(QStringLiteral("TransparentMode"));

    // TIcon
    u.Class(TIcon::StaticClass());
    u.Constructor<TIcon>();
    u.Method<TIcon, &TIcon::Assign>(QStringLiteral("Assign"));
    u.Method<TIcon, &TGraphic::LoadFromStream>(QStringLiteral("LoadFromStream"));
    u.Method<TIcon, &NoHandle<TIcon>>(QStringLiteral("ReleaseHandle"));
    u.Method<TIcon, &TGraphic::SaveToStream>(QStringLiteral("SaveToStream"));
    u.Read<TIcon, &NoHandle<TIcon>>(QStringLiteral("Handle"));
    u.Write<TIcon, &TIcon_Write_Handle>(QStringLiteral("Handle"));

    // The colours last: system, standard, then the web colours.
    for (const TColorConstant &c : ColorConstants())
        u.Const(QString::fromUtf16(c.Name), Variant(int32_t(c.Value)));
}

// Ties the unit's name to the function that fills it; GraphicsUnit builds its TUnit from this
// pair.
const TUnitSource GraphicsSource{u"Graphics", &BuildGraphicsUnit};

const TUnit &GraphicsUnit()
{
    // A function-local static: the unit is built on the first call, and C++ makes threads arriving
    // meanwhile wait for it. Later calls return the same object, so the reference stays good until
    // the program's statics are destroyed. If building throws, the next call tries again.
    static const TUnit unit(GraphicsSource);
    return unit;
}

} // namespace DQBind
