#pragma once
// Creating report objects from the type code or class name a stream
// holds, the picture block of the report streams, and small helpers. The
// type codes are part of every stored format of the library.
#include <QList>
#include <QString>
#include <cstdint>
#include <memory>

#include "platform/core/Stream.h"
#include "platform/gui/Picture.h"
#include "report/model/ObjectTypes.h"
#include "report/model/Persistent.h"

// The class created for a type code. Start-up fills the table from the
// one list of report classes (DQRegisterReportClasses in
// report/classes/ReportClasses.h); a code of the table whose class is not
// registered creates nothing.
void DQRegisterObjectClass(uint8_t Code, TClass Class);
// The class registered for a code, or null.
TClass DQObjectClass(uint8_t Code);
// Whether the code names a class in the table (registered or not).
bool DQIsObjectCode(uint8_t Code);

// A new object, or null for a code naming no class. Code 100 looks the
// class name up among the add-in objects; an unknown one raises
// EClassNotFound with the class name and a carriage return as message.
std::unique_ptr<TDQCustomView> DQCreateObject(uint8_t Typ, const QString &ClassName);
// The same, but an unknown add-in class also sets ErrorFlag and appends
// its name and a carriage return to ErrorMsg before raising.
std::unique_ptr<TDQCustomView> DQCreateObjectWidthErrorMsg(uint8_t Typ, const QString &ClassName, bool &ErrorFlag,
                                                           QString &ErrorMsg);
// The script form: "Memo", "CalcMemo", "Picture", "SubReport", "Shape" and
// the band names ("GroupHeaderBand"), any case; then add-in class names;
// null (no exception) for anything else.
std::unique_ptr<TDQCustomView> DQCreateObject(const QString &Name);
// A band of the given kind (ordinal of the band kinds: report title,
// report summary, page header, page footer, header, footer, master data,
// detail data, overlay, column header, column footer, group header, group
// footer, cross header, cross footer, cross master data, cross detail
// data, cross group header, cross group footer, cross child, child; only
// the low seven bits count). Null for none.
std::unique_ptr<TDQCustomView> DQCreateBand(int BandType);

// Keeps the bytes of a picture the program cannot show (a kind it does not
// know, or another graphic class), so that they are written back unchanged.
class TDQOtherGraphic : public TGraphic
{
    DQ_CLASS(TDQOtherGraphic, TGraphic)
public:
    TDQOtherGraphic() = default;
    void Assign(TPersistent *Source) override;

    bool Empty() const override { return FBytes.isEmpty(); }
    int Width() const override { return 0; }
    int Height() const override { return 0; }
    void LoadFromBytes(const QByteArray &bytes) override { FBytes = bytes; }
    QByteArray SaveToBytes() const override { return FBytes; }
    QImage ToImage() const override;

    uint8_t FKind = 255;   // the stored kind byte
    QString FGraphicClass; // kind 255: the stored class name

private:
    QByteArray FBytes;
};

// Kind byte, class name (kind 255 only), absolute end position, data.
void DQWritePicture(TStream *Stream, TPicture *Picture);
// Always leaves the stream at the recorded end position; an end position
// outside the stream raises EReadError naming it.
void DQLoadPicture(TStream *Stream, TPicture *Picture);


// Frees every object in the list and clears it; null is ignored.
template <class T>
void DQClearList(QList<T *> *List)
{
    if (!List)
        return;
    for (T *item : *List)
        delete item;
    List->clear();
}
