#include "report/model/ObjectStream.h"

#include <QtEndian>

#include <bit>
#include <cmath>
#include <cstring>

#include "report/model/Variables.h"

DQ_BEGIN_CLASS(TWrapperComponent)
    b.Obj("P", TPersistent::StaticClass(), &Self::P, &Self::SetP);
DQ_END_CLASS

namespace {

enum TValueType : uint8_t {
    vaNull, vaList, vaInt8, vaInt16, vaInt32, vaExtended, vaString, vaIdent, vaFalse, vaTrue, vaBinary, vaSet,
    vaLString, vaNil, vaCollection, vaSingle, vaCurrency, vaDate, vaWString, vaInt64, vaUTF8String, vaDouble
};

// ---------------------------------------------------------------------------
// Writing

class TWriter
{
public:
    explicit TWriter(TStream *S) : FS(S) {}

    void Byte(uint8_t v) { FS->WriteBuffer(&v, 1); }
    template <class T>
    void LE(T v)
    {
        unsigned char b[sizeof(T)];
        qToLittleEndian<T>(v, b);
        FS->WriteBuffer(b, sizeof(T));
    }
    void Short(const QString &s)
    {
        const QByteArray b = s.toUtf8();
        if (b.size() > 255)
            throw EWriteError(QStringLiteral("Name too long to store: %1").arg(s));
        Byte(static_cast<uint8_t>(b.size()));
        FS->WriteBuffer(b.constData(), b.size());
    }
    void Integer(int64_t v)
    {
        if (v >= INT8_MIN && v <= INT8_MAX) {
            Byte(vaInt8);
            LE<int8_t>(static_cast<int8_t>(v));
        } else if (v >= INT16_MIN && v <= INT16_MAX) {
            Byte(vaInt16);
            LE<int16_t>(static_cast<int16_t>(v));
        } else if (v >= INT32_MIN && v <= INT32_MAX) {
            Byte(vaInt32);
            LE<int32_t>(static_cast<int32_t>(v));
        } else {
            Byte(vaInt64);
            LE<int64_t>(v);
        }
    }
    void Extended(double d)
    {
        // 80-bit extended: 64-bit mantissa with explicit integer bit, 15-bit exponent.
        const uint64_t bits = std::bit_cast<uint64_t>(d);
        const uint16_t sign = (bits >> 63) ? 0x8000 : 0;
        int exp = static_cast<int>((bits >> 52) & 0x7FF);
        uint64_t mant = bits & ((uint64_t(1) << 52) - 1);
        uint64_t m80 = 0;
        uint16_t e80 = 0;
        if (exp == 0x7FF) {
            e80 = 0x7FFF;
            m80 = (uint64_t(1) << 63) | (mant << 11);
        } else if (exp != 0 || mant != 0) {
            if (exp == 0) { // subnormal: normalise
                exp = 1;
                while (!(mant & (uint64_t(1) << 52))) {
                    mant <<= 1;
                    --exp;
                }
                mant &= (uint64_t(1) << 52) - 1;
            }
            e80 = static_cast<uint16_t>(exp - 1023 + 16383);
            m80 = (uint64_t(1) << 63) | (mant << 11);
        }
        Byte(vaExtended);
        LE<uint64_t>(m80);
        LE<uint16_t>(static_cast<uint16_t>(e80 | sign));
    }
    void String(const QString &s)
    {
        bool ascii = true;
        for (QChar c : s)
            ascii = ascii && c.unicode() < 128;
        if (ascii && s.size() <= 255) {
            Byte(vaString);
            Byte(static_cast<uint8_t>(s.size()));
            const QByteArray b = s.toLatin1();
            FS->WriteBuffer(b.constData(), b.size());
        } else if (ascii) {
            Byte(vaLString);
            LE<int32_t>(static_cast<int32_t>(s.size()));
            const QByteArray b = s.toLatin1();
            FS->WriteBuffer(b.constData(), b.size());
        } else {
            Byte(vaWString);
            LE<int32_t>(static_cast<int32_t>(s.size()));
            for (QChar c : s)
                LE<uint16_t>(c.unicode());
        }
    }
    void VariantValue(const Variant &v)
    {
        switch (v.Type()) {
        case varEmpty: Byte(vaNil); return;
        case varNull: Byte(vaNull); return;
        case varBoolean: Byte(v.AsBoolean() ? vaTrue : vaFalse); return;
        case varSmallint: case varInteger: case varShortInt: case varByte: case varWord: case varLongWord:
        case varInt64:
            Integer(v.AsInt64());
            return;
        case varSingle: case varDouble: Extended(v.AsDouble()); return;
        case varCurrency: Byte(vaCurrency); LE<int64_t>(v.AsCurrency()); return;
        case varDate: {
            Byte(vaDate);
            LE<uint64_t>(std::bit_cast<uint64_t>(v.AsDate()));
            return;
        }
        default:
            if (v.IsString()) {
                String(v.AsString());
                return;
            }
            throw EWriteError(QStringLiteral("Cannot store a value of type %1").arg(VarTypeAsText(v.Type())));
        }
    }

    void Properties(TObject *Obj, const QString &Prefix)
    {
        for (const TPropInfo *p : GetPropList(Obj))
            Property(Obj, p, Prefix);
    }

    void Property(TObject *Obj, const TPropInfo *p, const QString &Prefix)
    {
        if (!p->IsReadable() || !p->IsStoredFor(Obj))
            return;
        const QString name = Prefix + p->Name;
        const TTypeInfo *t = p->PropType;
        if (p->Kind() == tkClass) {
            TObject *value = GetObjectProp(Obj, p);
            if (auto *coll = dynamic_cast<TDQNamedItems *>(value)) {
                Short(name);
                Collection(coll);
            } else if (auto *comp = dynamic_cast<TComponent *>(value)) {
                Short(name);
                Byte(vaIdent);
                Short(comp->Name());
            } else if (value && dynamic_cast<TPersistent *>(value)) {
                Properties(value, name + u'.');
            } else if (!value && p->IsWritable()) {
                Short(name);
                Byte(vaNil);
            }
            return;
        }
        if (!p->IsWritable() || p->Kind() == tkMethod)
            return;
        switch (p->Kind()) {
        case tkInteger:
        case tkChar:
        case tkWChar:
        case tkInt64: {
            const int64_t v = GetOrdProp(Obj, p);
            if (p->Default && *p->Default == v)
                return;
            Short(name);
            Integer(v);
            return;
        }
        case tkEnumeration: {
            const int64_t v = GetOrdProp(Obj, p);
            if (p->Default && *p->Default == v)
                return;
            Short(name);
            if (t == TypeInfoBoolean()) {
                Byte(v ? vaTrue : vaFalse);
            } else {
                Byte(vaIdent);
                Short(GetEnumName(t, v));
            }
            return;
        }
        case tkSet: {
            const int64_t v = GetOrdProp(Obj, p);
            if (p->Default && *p->Default == v)
                return;
            Short(name);
            Byte(vaSet);
            for (int i = 0; i < 64; ++i)
                if ((uint64_t(v) >> i) & 1)
                    Short(GetEnumName(t->CompType, t->CompType->MinValue + i));
            Byte(0);
            return;
        }
        case tkFloat:
            Short(name);
            Extended(GetFloatProp(Obj, p));
            return;
        case tkString:
        case tkLString:
        case tkWString:
        case tkUString:
            Short(name);
            String(GetStrProp(Obj, p));
            return;
        case tkVariant:
            Short(name);
            VariantValue(GetVariantProp(Obj, p));
            return;
        default:
            return;
        }
    }

    void Collection(TDQNamedItems *C)
    {
        Byte(vaCollection);
        for (int i = 0; i < C->Count(); ++i) {
            Byte(vaList);
            Properties(C->Items(i), QString());
            Byte(vaNull);
        }
        Byte(vaNull);
    }

private:
    TStream *FS;
};

// ---------------------------------------------------------------------------
// Reading

class TReader
{
public:
    explicit TReader(TStream *S) : FS(S) {}

    [[noreturn]] void Fail(const QString &What)
    {
        throw EReadError(QStringLiteral("Invalid object stream at position %1: %2").arg(FS->Position()).arg(What));
    }
    uint8_t Byte()
    {
        uint8_t v;
        FS->ReadBuffer(&v, 1);
        return v;
    }
    uint8_t PeekByte()
    {
        const uint8_t v = Byte();
        FS->Seek(-1, soFromCurrent);
        return v;
    }
    template <class T>
    T LE()
    {
        unsigned char b[sizeof(T)];
        FS->ReadBuffer(b, sizeof(T));
        return qFromLittleEndian<T>(b);
    }
    QByteArray Bytes(int64_t n)
    {
        if (n < 0 || n > FS->Size() - FS->Position())
            Fail(QStringLiteral("length %1 exceeds the data").arg(n));
        QByteArray b(static_cast<qsizetype>(n), Qt::Uninitialized);
        FS->ReadBuffer(b.data(), n);
        return b;
    }
    QString Short() { return QString::fromUtf8(Bytes(Byte())); }

    double ExtendedBody()
    {
        const uint64_t m = LE<uint64_t>();
        const uint16_t se = LE<uint16_t>();
        const int e = se & 0x7FFF;
        double v;
        if (e == 0 && m == 0)
            v = 0;
        else if (e == 0x7FFF)
            v = (m << 1) ? std::nan("") : INFINITY;
        else
            v = std::ldexp(static_cast<double>(m), e - 16383 - 63);
        return (se & 0x8000) ? -v : v;
    }

    // One value of any kind as a variant (identifiers as strings).
    Variant Value()
    {
        const uint8_t t = Byte();
        switch (t) {
        case vaNull: return Variant::Null();
        case vaNil: return Variant();
        case vaFalse: return Variant(false);
        case vaTrue: return Variant(true);
        case vaInt8: return Variant(int32_t(LE<int8_t>()));
        case vaInt16: return Variant(int32_t(LE<int16_t>()));
        case vaInt32: return Variant(LE<int32_t>());
        case vaInt64: return Variant(int64_t(LE<int64_t>()));
        case vaExtended: return Variant(ExtendedBody());
        case vaDouble: return Variant(std::bit_cast<double>(LE<uint64_t>()));
        case vaSingle: return Variant::FromSingle(std::bit_cast<float>(LE<uint32_t>()));
        case vaCurrency: return Variant::FromCurrency(LE<int64_t>());
        case vaDate: return Variant::FromDate(std::bit_cast<double>(LE<uint64_t>()));
        case vaString:
        case vaIdent: return Variant(QString::fromLatin1(Bytes(Byte())));
        case vaLString: return Variant(QString::fromLatin1(Bytes(LE<int32_t>())));
        case vaUTF8String: return Variant(QString::fromUtf8(Bytes(LE<int32_t>())));
        case vaWString: {
            const int32_t n = LE<int32_t>();
            const QByteArray b = Bytes(int64_t(n) * 2);
            QString s(n, Qt::Uninitialized);
            for (int32_t i = 0; i < n; ++i)
                s[i] = QChar(qFromLittleEndian<uint16_t>(b.constData() + 2 * i));
            return Variant(s);
        }
        default:
            FS->Seek(-1, soFromCurrent);
            Fail(QStringLiteral("unexpected value type %1").arg(t));
        }
    }

    void SkipValue()
    {
        const uint8_t t = PeekByte();
        if (t == vaList) {
            Byte();
            while (PeekByte() != vaNull)
                SkipValue();
            Byte();
        } else if (t == vaCollection) {
            Byte();
            while (Byte() != vaNull) {
                while (!Short().isEmpty())
                    SkipValue();
            }
        } else if (t == vaSet) {
            Byte();
            while (!Short().isEmpty()) {
            }
        } else if (t == vaBinary) {
            Byte();
            Bytes(LE<int32_t>());
        } else {
            Value();
        }
    }

    void Properties(TObject *Obj)
    {
        for (;;) {
            const QString name = Short();
            if (name.isEmpty())
                return;
            Property(Obj, name);
        }
    }

    void Property(TObject *Obj, QString Name)
    {
        qsizetype dot;
        while ((dot = Name.indexOf(u'.')) >= 0) {
            const TPropInfo *p = GetPropInfo(Obj, Name.left(dot));
            TObject *sub = p && p->Kind() == tkClass ? GetObjectProp(Obj, p) : nullptr;
            if (!sub)
                Fail(QStringLiteral("unknown property %1").arg(Name));
            Obj = sub;
            Name.remove(0, dot + 1);
        }
        const TPropInfo *p = GetPropInfo(Obj, Name);
        if (!p)
            Fail(QStringLiteral("unknown property %1").arg(Name));
        if (p->Kind() == tkClass) {
            TObject *value = GetObjectProp(Obj, p);
            if (PeekByte() == vaCollection) {
                auto *coll = dynamic_cast<TDQNamedItems *>(value);
                if (!coll)
                    Fail(QStringLiteral("property %1 is no collection").arg(Name));
                Collection(coll);
            } else {
                SkipValue(); // component references are not resolved here
            }
            return;
        }
        if (PeekByte() == vaSet) {
            Byte();
            int64_t mask = 0;
            for (QString e = Short(); !e.isEmpty(); e = Short()) {
                const int64_t ord = p->PropType && p->PropType->CompType ? GetEnumValue(p->PropType, e) : -1;
                if (ord < 0)
                    Fail(QStringLiteral("unknown set element %1").arg(e));
                mask |= int64_t(1) << (ord - p->PropType->CompType->MinValue);
            }
            SetOrdProp(Obj, p, mask);
            return;
        }
        const Variant v = Value();
        switch (p->Kind()) {
        case tkEnumeration:
            if (v.IsString()) {
                const int64_t ord = GetEnumValue(p->PropType, v.AsString());
                if (ord < 0)
                    Fail(QStringLiteral("unknown value %1 of %2").arg(v.AsString(), Name));
                SetOrdProp(Obj, p, ord);
            } else {
                SetOrdProp(Obj, p, v.Type() == varBoolean ? (v.AsBoolean() ? 1 : 0) : v.AsInt64());
            }
            break;
        case tkInteger:
        case tkChar:
        case tkWChar:
        case tkInt64:
            SetOrdProp(Obj, p, v.AsInt64());
            break;
        case tkFloat:
            SetFloatProp(Obj, p, v.AsDouble());
            break;
        case tkString:
        case tkLString:
        case tkWString:
        case tkUString:
            SetStrProp(Obj, p, VarToStr(v));
            break;
        case tkVariant:
            SetVariantProp(Obj, p, v);
            break;
        default:
            break;
        }
    }

    void Collection(TDQNamedItems *C)
    {
        Byte(); // vaCollection
        C->BeginUpdate();
        C->Clear();
        try {
            for (;;) {
                const uint8_t t = Byte();
                if (t == vaNull)
                    break;
                if (t != vaList) {
                    // An item order number may precede the list.
                    FS->Seek(-1, soFromCurrent);
                    Value();
                    if (Byte() != vaList)
                        Fail(QStringLiteral("collection item expected"));
                }
                Properties(C->Add());
            }
        } catch (...) {
            C->EndUpdate();
            throw;
        }
        C->EndUpdate();
    }

private:
    TStream *FS;
};

void WriteComponent(TWriter &W, TComponent *C)
{
    W.Short(C->ClassName());
    W.Short(C->Name());
    W.Properties(C, QString());
    W.Byte(vaNull);
    W.Byte(vaNull); // children are not streamed here
}

void ReadComponent(TReader &R, TComponent *C, TPersistent *Wrapped)
{
    if ((R.PeekByte() & 0xF0) == 0xF0) {
        const uint8_t flags = R.Byte();
        if (flags & 2) // child position
            R.Value();
    }
    const QString cls = R.Short();
    if (Wrapped && cls != u"TWrapperComponent")
        R.Fail(QStringLiteral("class %1 where TWrapperComponent was expected").arg(cls));
    R.Short(); // the name is the receiver's own
    R.Properties(C);
    if (R.Byte() != vaNull)
        R.Fail(QStringLiteral("child components are not supported"));
}

} // namespace

void DQWriteObjToStream(TStream *Stream, TPersistent *Object)
{
    TWriter w(Stream);
    Stream->WriteBuffer("TPF0", 4);
    if (auto *comp = dynamic_cast<TComponent *>(Object)) {
        WriteComponent(w, comp);
        return;
    }
    TWrapperComponent wrapper;
    wrapper.SetP(Object);
    WriteComponent(w, &wrapper);
}

void DQReadObjFromStream(TStream *Stream, TPersistent *Object)
{
    TReader r(Stream);
    char sig[4];
    Stream->ReadBuffer(sig, 4);
    if (std::memcmp(sig, "TPF0", 4) != 0) {
        Stream->Seek(-4, soFromCurrent);
        r.Fail(QStringLiteral("no TPF0 signature"));
    }
    if (auto *comp = dynamic_cast<TComponent *>(Object)) {
        comp->BeginLoading();
        try {
            ReadComponent(r, comp, nullptr);
        } catch (...) {
            comp->Loaded();
            throw;
        }
        comp->Loaded();
        return;
    }
    TWrapperComponent wrapper;
    wrapper.SetP(Object);
    ReadComponent(r, &wrapper, Object);
}

void DQWriteObjToFile(TPersistent *Object, const QString &FileName)
{
    TFileStream f(FileName, fmCreate);
    DQWriteObjToStream(&f, Object);
}

void DQReadObjFromFile(TPersistent *Object, const QString &FileName)
{
    TFileStream f(FileName, fmOpenRead | fmShareDenyWrite);
    DQReadObjFromStream(&f, Object);
}
