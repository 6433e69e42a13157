/*
 * Creates report objects from type codes, script names or band kinds, and stores and reads picture
 * blocks. The creation functions end in Instantiate, which makes an object of a registered or
 * add-in class and hands it over to the caller. Classes must therefore be registered before
 * built-in objects are created. Picture blocks record where they end, so a reader can step over
 * data it cannot use, and TDQOtherGraphic carries such data through a load and save.
 */
#include "report/model/ObjectFactory.h"

#include <QImage>

#include <array>

#include "platform/core/Codecs.h"
#include "platform/core/NameCompare.h"
#include "report/model/AddIns.h"
#include "report/model/KindCast.h"
#include "report/model/ReportStream.h"

DQ_IMPLEMENT_CLASS(TDQOtherGraphic)

namespace {

// Type codes of the stored formats and the script names that create them.
struct TObjectCode
{
    // A code must have a row here as well as a registered class, since DQIsObjectCode looks only
    // at this table.
    TDQObjectTypeCode Code;
    const char16_t *ScriptName; // null: no script name
};

const TObjectCode ObjectCodes[] = {
    {dqtcMemo, u"Memo"},
    {dqtcCalcMemo, u"CalcMemo"},
    {dqtcPicture, u"Picture"},
    {dqtcSubReport, u"SubReport"},
    {dqtcShape, u"Shape"},
    {dqtcLine, nullptr},
    {dqtcOutline, nullptr},
    {dqtcBandReportTitle, u"ReportTitleBand"},
    {dqtcBandReportSummary, u"ReportSummaryBand"},
    {dqtcBandPageHeader, u"PageHeaderBand"},
    {dqtcBandPageFooter, u"PageFooterBand"},
    {dqtcBandColumnHeader, u"ColumnHeaderBand"},
    {dqtcBandColumnFooter, u"ColumnFooterBand"},
    {dqtcBandGroupHeader, u"GroupHeaderBand"},
    {dqtcBandGroupFooter, u"GroupFooterBand"},
    {dqtcBandHeader, u"HeaderBand"},
    {dqtcBandFooter, u"FooterBand"},
    {dqtcBandMasterData, u"MasterDataBand"},
    {dqtcBandDetailData, u"DetailDataBand"},
    {dqtcBandCrossHeader, u"CrossHeaderBand"},
    {dqtcBandCrossMasterData, u"CrossMasterDataBand"},
    {dqtcBandCrossDetailData, u"CrossDetailDataBand"},
    {dqtcBandCrossGroupHeader, u"CrossGroupHeaderBand"},
    {dqtcBandCrossGroupFooter, u"CrossGroupFooterBand"},
    {dqtcBandCrossChild, u"CrossChildBand"},
    {dqtcBandCrossFooter, u"CrossFooterBand"},
    {dqtcBandOverlay, u"OverlayBand"},
    {dqtcBandChild, u"ChildBand"},
};

// Band kinds in their ordinal order -> type code.
const TDQObjectTypeCode BandCodes[] = {
    dqtcBandReportTitle,
    dqtcBandReportSummary,
    dqtcBandPageHeader,
    dqtcBandPageFooter,
    dqtcBandHeader,
    dqtcBandFooter,
    dqtcBandMasterData,
    dqtcBandDetailData,
    dqtcBandOverlay,
    dqtcBandColumnHeader,
    dqtcBandColumnFooter,
    dqtcBandGroupHeader,
    dqtcBandGroupFooter,
    dqtcBandCrossHeader,
    dqtcBandCrossFooter,
    dqtcBandCrossMasterData,
    dqtcBandCrossDetailData,
    dqtcBandCrossGroupHeader,
    dqtcBandCrossGroupFooter,
    dqtcBandCrossChild,
    dqtcBandChild,
};

// By code, one slot a code: every object of a prepared page read back is
// made through it.
std::array<TClass, 256> &Registered()
{
    // Built on first use, so registration does not depend on the initialisation order of other
    // static data. Slots start as null, and a uint8_t code cannot index outside the 256.
    static std::array<TClass, 256> classes{};
    return classes;
}

// Returns null for a null class, which is how a known code without a registered class creates
// nothing. The caller owns the result.
std::unique_ptr<TDQCustomView> Instantiate(TClass Class)
{
    if (!Class)
        return nullptr;
    std::unique_ptr<TObject> obj(Class->Create(nullptr));
    // Every object of a prepared page is made here: the cast is remembered
    // per class.
    auto *view = DQ_KIND_CAST(TDQCustomView, obj.get());
    // obj still owns the object here, so the exception also frees it.
    if (!view)
        throw EInvalidCast(QStringLiteral("%1 is no report object").arg(Class->ClassName()));
    // Ownership moves to the typed pointer only after the cast has succeeded; keeping both owners
    // would delete the object twice.
    obj.release();
    return std::unique_ptr<TDQCustomView>(view);
}

// The first add-in with a matching name wins; entries without a class are passed over.
TClass FindAddIn(const QString &ClassName)
{
    for (int i = 0; i < DQAddInsCount(); ++i) {
        TDQAddInObjectInfo *info = DQAddIns(i);
        if (info->FClassRef && DQCmp(info->FClassRef->ClassName(), ClassName))
            return info->FClassRef;
    }
    return nullptr;
}

// Gives the kind byte of a picture block: 0 for no graphic, 255 for one that is identified by its
// class name.
uint8_t KindOf(TGraphic *G)
{
    if (!G)
        return 0;
    // A preserved graphic reports the kind it was read with, so an unknown kind such as 7 is
    // written back as 7.
    if (auto *other = dynamic_cast<TDQOtherGraphic *>(G))
        return other->FKind;
    if (dynamic_cast<TBitmap *>(G))
        return 1;
    if (dynamic_cast<TMetafile *>(G))
        return 2;
    if (dynamic_cast<TIcon *>(G))
        return 3;
    if (dynamic_cast<TJPEGImage *>(G))
        return 4;
    return 255;
}

} // namespace

// A second registration replaces the first, so running the start-up list again does no harm.
void DQRegisterObjectClass(uint8_t Code, TClass Class) { Registered()[Code] = Class; }

TClass DQObjectClass(uint8_t Code)
{
    return Registered()[Code];
}

bool DQIsObjectCode(uint8_t Code)
{
    for (const TObjectCode &c : ObjectCodes)
        if (c.Code == Code)
            return true;
    return false;
}

std::unique_ptr<TDQCustomView> DQCreateObjectWidthErrorMsg(uint8_t Typ, const QString &ClassName, bool &ErrorFlag,
                                                           QString &ErrorMsg)
{
    // Add-ins are found by name and not through the code table, so they are handled before the
    // table check.
    if (Typ == DQAddInObjectCode) {
        if (TClass cls = FindAddIn(ClassName))
            return Instantiate(cls);
        // The flag is set only on failure and the message is appended to, so callers must
        // initialise both; names from several failed calls can collect in one message.
        ErrorFlag = true;
        ErrorMsg += ClassName + u'\r';
        throw EClassNotFound(ClassName + u'\r');
    }
    if (!DQIsObjectCode(Typ))
        return nullptr;
    return Instantiate(DQObjectClass(Typ));
}

std::unique_ptr<TDQCustomView> DQCreateObject(uint8_t Typ, const QString &ClassName)
{
    // The flag and text are discarded, because the exception carries the class name.
    bool flag = false;
    QString msg;
    return DQCreateObjectWidthErrorMsg(Typ, ClassName, flag, msg);
}

std::unique_ptr<TDQCustomView> DQCreateObject(const QString &Name)
{
    // Built-in names come before add-ins. A built-in name whose class is not registered returns
    // null at once and does not fall through to the add-ins.
    for (const TObjectCode &c : ObjectCodes)
        if (c.ScriptName && DQCmp(QStringView(c.ScriptName), Name))
            return DQCreateObject(c.Code, QString());
    if (TClass cls = FindAddIn(Name))
        return Instantiate(cls);
    return nullptr;
}

std::unique_ptr<TDQCustomView> DQCreateBand(int BandType)
{
    // The high bit is masked off: 132 (0x84) becomes 4, the header band. After the mask -1 is 127,
    // beyond the table, and gives null.
    const int kind = BandType & 0x7F;
    if (kind < 0 || kind >= int(std::size(BandCodes)))
        return nullptr;
    return DQCreateObject(BandCodes[kind], QString());
}

// ---------------------------------------------------------------------------

void TDQOtherGraphic::Assign(TPersistent *Source)
{
    if (auto *src = dynamic_cast<TDQOtherGraphic *>(Source)) {
        // Kind, class name and bytes belong together; all three are needed to write the picture
        // back unchanged.
        FKind = src->FKind;
        FGraphicClass = src->FGraphicClass;
        FBytes = src->FBytes;
        Changed();
        return;
    }
    TGraphic::Assign(Source);
}

// The bytes are not decoded, so there is only a null image to give.
QImage TDQOtherGraphic::ToImage() const { return QImage(); }

void DQWritePicture(TStream *Stream, TPicture *Picture)
{
    TGraphic *g = Picture ? Picture->Graphic() : nullptr;
    const uint8_t kind = KindOf(g);
    DQWriteByte(Stream, kind);
    if (kind == 255) {
        QString cls = g->ClassName();
        // The stored class name is used, as g->ClassName() would name the wrapper and lose the
        // original type.
        if (auto *other = dynamic_cast<TDQOtherGraphic *>(g))
            cls = other->FGraphicClass;
        // Stored through the ANSI code page, as older readers expect.
        DQWriteString(Stream, GbkToUnicode(UnicodeToGbk(cls)), QStringLiteral("picture class name"));
    }
    // The end is not known until the data is written, so a zero holds its place and is overwritten
    // afterwards. For a bitmap block at position 0 with 100 data bytes, the field lies at 1 to 4
    // and receives 105.
    const int64_t endPos = Stream->Position();
    DQWriteInt32(Stream, 0);
    if (g)
        g->SaveToStream(Stream);
    const int64_t end = Stream->Position();
    // Checked before the cast to 32 bits, which would otherwise record a wrong position.
    if (end > INT32_MAX)
        throw EWriteError(QStringLiteral("Picture ends beyond the 2 GB a stream position can record"));
    Stream->SetPosition(endPos);
    DQWriteInt32(Stream, static_cast<int32_t>(end));
    // Goes to the end of the stream, not of the block, so the block has to be written as the last
    // data of the stream.
    Stream->Seek(0, soFromEnd);
}

void DQLoadPicture(TStream *Stream, TPicture *Picture)
{
    const uint8_t kind = DQReadByte(Stream);
    QString cls;
    if (kind == 255)
        cls = DQReadString(Stream);
    const int64_t at = Stream->Position();
    const int32_t end = DQReadInt32(Stream);
    // An end equal to the current position is valid and means no data. The check runs before the
    // picture is cleared, so a bad position leaves the old picture in place.
    if (end < Stream->Position() || end > Stream->Size())
        throw EReadError(QStringLiteral("Stream read error at position %1: picture end position %2 lies outside "
                                        "the stream (size %3)")
                             .arg(at)
                             .arg(end)
                             .arg(Stream->Size()));
    std::unique_ptr<TGraphic> graphic;
    switch (kind) {
    case 0: break;
    case 1: graphic = std::make_unique<TBitmap>(); break;
    case 2: graphic = std::make_unique<TMetafile>(); break;
    case 3: graphic = std::make_unique<TIcon>(); break;
    case 4: graphic = std::make_unique<TJPEGImage>(); break;
    // Kinds without a class of their own, 255 included, keep their raw bytes; cls is empty unless
    // the kind is 255.
    default: {
        auto other = std::make_unique<TDQOtherGraphic>();
        other->FKind = kind;
        other->FGraphicClass = cls;
        graphic = std::move(other);
    }
    }
    try {
        // Cleared first, so kind 0 or a failed load leaves an empty picture and not the previous
        // one.
        Picture->Clear();
        const int64_t size = end - Stream->Position();
        // A graphic without data is still set, as an empty one of its kind.
        if (graphic && size > 0) {
            QByteArray bytes(static_cast<qsizetype>(size), Qt::Uninitialized);
            Stream->ReadBuffer(bytes.data(), size);
            graphic->LoadFromBytes(bytes);
        }
        if (graphic)
            Picture->SetGraphic(std::move(graphic));
    } catch (...) {
        // The stream moves to the end of the block even on failure, so a caller that catches the
        // exception can read on with what follows.
        Stream->SetPosition(end);
        throw;
    }
    // Skips bytes that were not read, such as data stored under kind 0.
    Stream->SetPosition(end);
}
