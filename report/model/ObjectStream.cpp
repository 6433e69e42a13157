/*
 * Turns a persistent object into a binary stream of named, typed property values and fills an
 * object from such a stream. On the way out, WriteComponent recurses through the owned components
 * while TWriter emits their properties. On the way in, TReader consumes the same sequence, filling
 * or creating children and queuing component references as fixups. The fixups have to be resolved
 * after the whole tree is read and before EndLoading tells the components that loading is over. A
 * zero byte closes property lists, sets, collections and child lists alike, so writer and reader
 * must change together.
 */
#include "report/model/ObjectStream.h"

#include <QtEndian>

#include <bit>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "report/model/Variables.h"

// Publishing P is what makes wrapping work: the writer reaches the wrapped object through this
// property and stores its settings under names that begin with "P.", and the reader follows the
// same prefix back into the receiver.
DQ_BEGIN_CLASS(TWrapperComponent)
    b.Obj("P", TPersistent::StaticClass(), &Self::P, &Self::SetP);
DQ_END_CLASS

namespace {

// The position in this list is the byte stored in the stream, so entries cannot be reordered or
// inserted in the middle. vaNull must stay 0: the same byte is read as an empty name, which is how
// a property list ends.
enum TValueType : uint8_t {
    vaNull, vaList, vaInt8, vaInt16, vaInt32, vaExtended, vaString, vaIdent, vaFalse, vaTrue, vaBinary, vaSet,
    vaLString, vaNil, vaCollection, vaSingle, vaCurrency, vaDate, vaWString, vaInt64, vaUTF8String, vaDouble
};

// ---------------------------------------------------------------------------
// Writing

// Name of a referenced component as the reader resolves it: the dotted
// name path below the root, "Owner" for the root itself, and for a
// component outside the root's tree its owner's name and its own. Empty
// when the component cannot be named.
QString ReferenceName(TComponent *Root, TComponent *Value)
{
    // Tested first because the loop below would leave an empty path for the root, which callers
    // take to mean that there is no usable name.
    if (Value == Root)
        return QStringLiteral("Owner");
    QStringList path;
    // Climbs the owners and puts each name in front. For Edit1 owned by Panel1 owned by the root,
    // the path grows from "Edit1" to "Panel1", "Edit1" and is joined as "Panel1.Edit1" once the
    // root is reached.
    for (TComponent *c = Value; c; c = c->Owner()) {
        if (c == Root) {
            // One unnamed step spoils the whole path, since the reader looks up each step by name.
            // The caller then leaves the property out.
            for (const QString &step : path)
                if (step.isEmpty())
                    return QString();
            return path.join(u'.');
        }
        path.prepend(c->Name());
    }
    // Getting here means that the owner chain ended without meeting the root.
    if (Value->Name().isEmpty())
        return QString();
    if (Value->Owner() && !Value->Owner()->Name().isEmpty())
        return Value->Owner()->Name() + u'.' + Value->Name();
    return Value->Name();
}

// Emits values in the stream's binary form. It holds no position of its own and appends to
// whatever FS points at, which lets PropertyBytes divert the output to a buffer for a while.
class TWriter
{
public:
    TWriter(TStream *S, TComponent *Root) : FS(S), FRoot(Root) {}

    void Byte(uint8_t v) { FS->WriteBuffer(&v, 1); }
    template <class T>
    void LE(T v)
    {
        unsigned char b[sizeof(T)];
        // The byte order is fixed here, so the stored form does not depend on the machine that
        // writes it.
        qToLittleEndian<T>(v, b);
        FS->WriteBuffer(b, sizeof(T));
    }
    void Short(const QString &s)
    {
        const QByteArray b = s.toUtf8();
        // The limit counts UTF-8 bytes, not characters, because the length has to fit the single
        // byte in front. A name of 200 two-byte characters needs 400 bytes and is refused rather
        // than cut.
        if (b.size() > 255)
            throw EWriteError(QStringLiteral("Name too long to store: %1").arg(s));
        Byte(static_cast<uint8_t>(b.size()));
        FS->WriteBuffer(b.constData(), b.size());
    }
    void Integer(int64_t v)
    {
        // Picks the narrowest signed form that holds the value. 200 does not fit in 8 bits, whose
        // maximum is 127, so it becomes vaInt16 followed by the bytes C8 00. The original width is
        // not kept.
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
        // The double is taken apart into sign, 11-bit exponent and 52-bit fraction. For -2.5 these
        // are 1, 1024 and 2^50; the result is mantissa A000000000000000 hex and exponent word C000
        // hex.
        const uint16_t sign = (bits >> 63) ? 0x8000 : 0;
        int exp = static_cast<int>((bits >> 52) & 0x7FF);
        uint64_t mant = bits & ((uint64_t(1) << 52) - 1);
        uint64_t m80 = 0;
        uint16_t e80 = 0;
        // Infinity and NaN use the highest exponent in both formats. Shifting the fraction along
        // keeps the two apart: it is zero for infinity and nonzero for NaN.
        if (exp == 0x7FF) {
            e80 = 0x7FFF;
            m80 = (uint64_t(1) << 63) | (mant << 11);
        } else if (exp != 0 || mant != 0) {
            if (exp == 0) { // subnormal: normalise
                exp = 1;
                // Shifts until the leading one reaches bit 52, lowering the exponent once per
                // shift. The smallest subnormal, 2^-1074, takes 52 shifts and ends with exponent
                // -51, which the wider exponent range can hold as 15309.
                while (!(mant & (uint64_t(1) << 52))) {
                    mant <<= 1;
                    --exp;
                }
                mant &= (uint64_t(1) << 52) - 1;
            }
            // Changes the exponent bias from 1023 to 16383. The shift by 11 then widens the 52-bit
            // fraction to 63 bits below the explicit integer bit, so no precision is lost. Zero
            // skips this branch and keeps both parts 0.
            e80 = static_cast<uint16_t>(exp - 1023 + 16383);
            m80 = (uint64_t(1) << 63) | (mant << 11);
        }
        Byte(vaExtended);
        // Mantissa first, then the word with sign and exponent; ExtendedBody reads them in this
        // order.
        LE<uint64_t>(m80);
        LE<uint16_t>(static_cast<uint16_t>(e80 | sign));
    }
    void String(const QString &s)
    {
        // Three forms: short ASCII with a one-byte length, longer ASCII with a 32-bit length, and
        // UTF-16 for the rest. An empty string counts as ASCII and becomes vaString with length 0.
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
            // The length counts UTF-16 units, not bytes, so twice as many bytes follow. A
            // character outside the basic plane counts as two.
            LE<int32_t>(static_cast<int32_t>(s.size()));
            for (QChar c : s)
                LE<uint16_t>(c.unicode());
        }
    }
    void VariantValue(const Variant &v)
    {
        // Empty and Null have separate codes, so the difference survives a round trip. Integer
        // types share the compact integer form, and a single is widened to the extended form, so
        // the exact variant type of these is not restored.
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

    // Writing a descendant: the ancestor's tree, whose values are not
    // written again.
    TComponent *FAncestorRoot = nullptr;

    // With an ancestor, only the properties whose stored form differs from
    // the ancestor's are written (a value equal to the default too, when
    // the ancestor's is not).
    void Properties(TObject *Obj, const QString &Prefix, TObject *Ancestor = nullptr)
    {
        // Without an ancestor, or when the ancestor has no property of that name and type, there
        // is nothing to compare with and Property applies its usual rules.
        for (const TPropInfo *p : GetPropList(Obj)) {
            const TPropInfo *ap = Ancestor ? GetPropInfo(Ancestor, p->Name) : nullptr;
            if (!ap || ap->PropType != p->PropType || !p->IsReadable()) {
                Property(Obj, p, Prefix);
                continue;
            }
            // A nested setting is compared property by property.
            if (p->Kind() == tkClass) {
                // Descending is limited to plain persistent objects of the same class. Component
                // references are compared as stored names, and collections as a whole, because the
                // reader clears a collection before filling it and a partial one would lose items.
                TObject *value = GetObjectProp(Obj, p);
                TObject *ancestorValue = GetObjectProp(Ancestor, ap);
                if (value && ancestorValue && dynamic_cast<TPersistent *>(value) &&
                    !dynamic_cast<TComponent *>(value) && !dynamic_cast<TDQNamedItems *>(value) &&
                    value->ClassType() == ancestorValue->ClassType()) {
                    if (p->IsStoredFor(Obj))
                        Properties(value, Prefix + p->Name + u'.', ancestorValue);
                    continue;
                }
            }
            // Each side is rendered against its own root. References to Panel1 in both trees
            // therefore give the same bytes although they point at two different objects.
            const QByteArray mine = PropertyBytes(Obj, p, Prefix, FRoot);
            if (mine != PropertyBytes(Ancestor, ap, Prefix, FAncestorRoot))
                FS->WriteBuffer(mine.constData(), mine.size());
        }
    }

    // A property as it would be stored, defaults written too.
    QByteArray PropertyBytes(TObject *Obj, const TPropInfo *p, const QString &Prefix, TComponent *Root)
    {
        // Renders through the normal Property path into a temporary buffer by swapping the
        // writer's state. Defaults are forced so that a value of 0 with default 0 still yields
        // bytes when the ancestor holds 5; left out, the reader would keep the 5.
        TMemoryStream buffer;
        TStream *saved = FS;
        TComponent *savedRoot = FRoot;
        const bool savedDefaults = FWriteDefaults;
        FS = &buffer;
        FRoot = Root;
        FWriteDefaults = true;
        try {
            Property(Obj, p, Prefix);
        } catch (...) {
            // The buffer dies with this call, so FS must be pointed back at the real stream before
            // the exception leaves.
            FS = saved;
            FRoot = savedRoot;
            FWriteDefaults = savedDefaults;
            throw;
        }
        FS = saved;
        FRoot = savedRoot;
        FWriteDefaults = savedDefaults;
        return buffer.Bytes();
    }

    void Property(TObject *Obj, const TPropInfo *p, const QString &Prefix)
    {
        // An unreadable property, or one that its object declares as not stored, leaves no trace
        // in the stream, not even its name.
        if (!p->IsReadable() || !p->IsStoredFor(Obj))
            return;
        const QString name = Prefix + p->Name;
        const TTypeInfo *t = p->PropType;
        if (p->Kind() == tkClass) {
            TObject *value = GetObjectProp(Obj, p);
            // The order of these tests decides the form: collections are written item by item,
            // components by name, and other persistent objects as nested properties with a dotted
            // prefix.
            if (auto *coll = dynamic_cast<TDQNamedItems *>(value)) {
                Short(name);
                Collection(coll);
            } else if (auto *comp = dynamic_cast<TComponent *>(value)) {
                const QString ref = ReferenceName(FRoot, comp);
                if (!ref.isEmpty()) {
                    Short(name);
                    Byte(vaIdent);
                    Short(ref);
                }
            } else if (value && dynamic_cast<TPersistent *>(value)) {
                // The nested object gets no entry of its own. Its properties appear in the same
                // list as "Font.Size" would, and the reader walks the dots back to the object.
                Properties(value, name + u'.');
            } else if (!value && p->IsWritable()) {
                // An explicit nil lets the reader clear a reference that the receiver may already
                // hold.
                Short(name);
                Byte(vaNil);
            }
            return;
        }
        // Placed after the class branch on purpose: a read-only object property can still be
        // filled through its own properties, while a read-only simple value could not be assigned
        // on reading.
        if (!p->IsWritable() || p->Kind() == tkMethod)
            return;
        switch (p->Kind()) {
        case tkInteger:
        case tkChar:
        case tkWChar:
        case tkInt64: {
            const int64_t v = GetOrdProp(Obj, p);
            // A value equal to its declared default is left out unless PropertyBytes is rendering
            // for a comparison.
            if (!FWriteDefaults && p->Default && *p->Default == v)
                return;
            Short(name);
            Integer(v);
            return;
        }
        case tkEnumeration: {
            const int64_t v = GetOrdProp(Obj, p);
            if (!FWriteDefaults && p->Default && *p->Default == v)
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
            if (!FWriteDefaults && p->Default && *p->Default == v)
                return;
            Short(name);
            Byte(vaSet);
            // Bit i stands for the element with ordinal MinValue + i. With a MinValue of 2, bit 3
            // names the element with ordinal 5. The empty name after the loop ends the set, so an
            // empty set is just vaSet and 0.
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
        // Each item is vaList, its properties and a zero byte; one more zero byte then ends the
        // collection. An empty collection is vaCollection followed directly by that last zero.
        // Items start with an empty prefix because their names are relative to the item.
        Byte(vaCollection);
        for (int i = 0; i < C->Count(); ++i) {
            Byte(vaList);
            Properties(C->Items(i), QString());
            Byte(vaNull);
        }
        Byte(vaNull);
    }

private:
    // The stream and root are not owned here. PropertyBytes replaces them together with
    // FWriteDefaults and restores all three, so other methods should read them afresh rather than
    // keep copies.
    TStream *FS;
    TComponent *FRoot;
    bool FWriteDefaults = false;
};

// ---------------------------------------------------------------------------
// Reading

// Hostile nesting must not exhaust the native stack.
constexpr int MaxNesting = 64;

// A component reference waiting for the tree to be complete. The instance is held by TObjectRef
// because the object can be gone by the time the fixup is resolved, in which case the entry is
// skipped.
struct TFixup
{
    TObjectRef<TObject> Instance;
    const TPropInfo *Prop;
    QString PropName;
    QString Reference;
    // Where the reference value began, so that a late failure can still point at the right place
    // in the stream.
    int64_t Position;
};

// Reads the stream in one forward pass, stepping back by single bytes where it has to look ahead,
// so the stream must support seeking. Format errors are raised as EReadError with a position.
class TReader
{
public:
    explicit TReader(TStream *S) : FS(S) {}

    [[noreturn]] void Fail(const QString &What) { FailAt(FS->Position(), What); }
    // Takes the position explicitly for errors noticed after the stream has moved past the
    // offending data.
    [[noreturn]] static void FailAt(int64_t Position, const QString &What)
    {
        throw EReadError(QStringLiteral("Invalid object stream at position %1: %2").arg(Position).arg(What));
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
        // The length comes from the stream and is checked against the bytes left before memory is
        // allocated. A negative length or one past the end fails here.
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
        // Undoes Extended: the value is the mantissa times 2^(e - 16383 - 63). For 1.0 the
        // mantissa is 2^63 and e is 16383, giving 2^63 times 2^-63. Mantissas with more than 53
        // significant bits are rounded to a double.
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
        // Accepts more forms than TWriter produces, such as vaSingle, vaDouble and vaUTF8String.
        // Sets and collections are not handled here; PropertyValue deals with them before calling
        // this.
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
            // The count is widened to 64 bits before doubling so that a large one cannot overflow.
            // A negative count becomes a negative length, which Bytes rejects before the string is
            // created.
            const QByteArray b = Bytes(int64_t(n) * 2);
            QString s(n, Qt::Uninitialized);
            for (int32_t i = 0; i < n; ++i)
                s[i] = QChar(qFromLittleEndian<uint16_t>(b.constData() + 2 * i));
            return Variant(s);
        }
        default:
            // Steps back so that the reported position is that of the type byte itself.
            FS->Seek(-1, soFromCurrent);
            Fail(QStringLiteral("unexpected value type %1").arg(t));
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
        const QString fullName = Name;
        // Taken after the name, so errors about the value report where the value starts.
        const int64_t at = FS->Position();
        qsizetype dot;
        // Follows a dotted name one object at a time: "P.Font.Size" goes to P, then to its Font,
        // and leaves "Size" to be looked up there. A step that is missing, not of class type or
        // currently null ends in an error, as nothing is created on the way.
        while ((dot = Name.indexOf(u'.')) >= 0) {
            const TPropInfo *p = GetPropInfo(Obj, Name.left(dot));
            TObject *sub = p && p->Kind() == tkClass ? GetObjectProp(Obj, p) : nullptr;
            if (!sub)
                Fail(QStringLiteral("unknown property %1").arg(fullName));
            Obj = sub;
            Name.remove(0, dot + 1);
        }
        const TPropInfo *p = GetPropInfo(Obj, Name);
        if (!p)
            Fail(QStringLiteral("unknown property %1").arg(fullName));
        try {
            PropertyValue(Obj, p, fullName);
        } catch (const EReadError &) {
            // Passed on unchanged because it already carries a more exact position; the handler
            // below gives other exceptions one.
            throw;
        } catch (const Exception &e) {
            // A value the property refuses (out of range, wrong kind).
            FailAt(at, QStringLiteral("bad value of %1: %2").arg(fullName, e.Message()));
        }
    }

    void PropertyValue(TObject *Obj, const TPropInfo *p, const QString &Name)
    {
        if (p->Kind() == tkClass) {
            // Only peeked at, because Collection and Value consume the type byte themselves.
            const uint8_t t = PeekByte();
            if (t == vaCollection) {
                auto *coll = dynamic_cast<TDQNamedItems *>(GetObjectProp(Obj, p));
                if (!coll)
                    Fail(QStringLiteral("property %1 is no collection").arg(Name));
                Collection(coll);
            } else if (t == vaIdent || t == vaString) {
                const int64_t at = FS->Position();
                const QString ref = Value().AsString();
                if (!p->IsWritable())
                    FailAt(at, QStringLiteral("property %1 is read-only").arg(Name));
                // Resolved once the whole tree is read: a reference may
                // name a component that comes later in the stream.
                FFixups.push_back({TObjectRef<TObject>(Obj), p, Name, ref, at});
            } else if (t == vaNil) {
                Byte();
                if (p->IsWritable())
                    SetObjectProp(Obj, p, nullptr);
            } else {
                Fail(QStringLiteral("unexpected value of %1").arg(Name));
            }
            return;
        }
        // Sets are recognised by the type byte rather than the property kind, since Value has no
        // case for them.
        if (PeekByte() == vaSet) {
            Byte();
            int64_t mask = 0;
            for (QString e = Short(); !e.isEmpty(); e = Short()) {
                const int64_t ord = p->PropType && p->PropType->CompType ? GetEnumValue(p->PropType, e) : -1;
                if (ord < 0)
                    Fail(QStringLiteral("unknown set element %1").arg(e));
                // The inverse of the writer's loop: the ordinal less MinValue is the bit number,
                // so ordinal 5 with MinValue 2 sets bit 3. The mask with 63 keeps the shift within
                // the 64 bits.
                mask |= int64_t(1) << ((ord - p->PropType->CompType->MinValue) & 63);
            }
            SetOrdProp(Obj, p, mask);
            return;
        }
        const Variant v = Value();
        switch (p->Kind()) {
        case tkEnumeration:
            // Names are looked up again in the type, so a stored enumeration survives renumbering
            // but not renaming. Booleans and plain numbers are also accepted.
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
            // The value has already been consumed, so a kind without a case is dropped and the
            // stream still stands at the next name.
            break;
        }
    }

    void Collection(TDQNamedItems *C)
    {
        Byte(); // vaCollection
        // Stored items replace the present ones instead of being merged with them. EndUpdate is
        // called on the failure path as well, so that the update count opened here is closed
        // again.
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
                    // The order number is read only to get past it; items are added in stream
                    // order.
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

    // Flags byte (inherited, child position, inline) that may precede a
    // component's class name; only skipped.
    void ComponentFlags()
    {
        // A first byte from F0 hex up is taken as flags, which presumes class names shorter than
        // 240 bytes, since their length occupies the same place. With F2, bit 1 is set and a child
        // position follows as a value.
        if ((PeekByte() & 0xF0) == 0xF0) {
            const uint8_t flags = Byte();
            if (flags & 2)
                Value();
        }
    }

    void Root(TComponent *C, TPersistent *Wrapped)
    {
        // The wrapper lives only for this read: nothing may refer to it.
        FRoot = Wrapped ? nullptr : C;
        // The order mirrors WriteComponent: class name, name, properties, children. The class name
        // of a root that is itself a component is read but not compared.
        ComponentFlags();
        const QString cls = Short();
        if (Wrapped && cls != u"TWrapperComponent")
            Fail(QStringLiteral("class %1 where TWrapperComponent was expected").arg(cls));
        Short(); // the name is the receiver's own
        Properties(C);
        if (Wrapped) {
            // This byte is the end of the wrapper's child list, which is empty in a well-formed
            // stream.
            if (Byte() != vaNull)
                Fail(QStringLiteral("a wrapped object has no child components"));
            return;
        }
        Children(C, 1);
    }

    // Children follow the parent's properties up to a null byte. A child
    // the parent already owns under that name is filled in place; any other
    // is created from the class catalogue and owned by the parent.
    void Children(TComponent *Parent, int Depth)
    {
        while (PeekByte() != vaNull) {
            if (Depth > MaxNesting)
                Fail(QStringLiteral("components nested too deeply"));
            const int64_t at = FS->Position();
            ComponentFlags();
            const QString clsName = Short();
            const QString name = Short();
            // A child without a name cannot be matched and is therefore created anew.
            TComponent *existing = name.isEmpty() ? nullptr : Parent->FindComponent(name);
            if (existing) {
                if (existing->ClassName().compare(clsName, Qt::CaseInsensitive) != 0)
                    FailAt(at, QStringLiteral("component %1 is a %2, not a %3")
                                   .arg(name, existing->ClassName(), clsName));
                // Registered before its properties are read, so that EndLoading also reaches it
                // when one of them fails.
                existing->BeginLoading();
                FLoaded.emplace_back(existing);
                Properties(existing);
                Children(existing, Depth + 1);
                continue;
            }
            const TClass cls = GetClass(clsName);
            if (!cls)
                FailAt(at, QStringLiteral("class %1 not found").arg(clsName));
            // Checked before the static_cast below, which relies on the class really descending
            // from TComponent.
            if (!cls->InheritsFrom(TComponent::StaticClass()) || !cls->CanCreate())
                FailAt(at, QStringLiteral("class %1 cannot be created as a component").arg(clsName));
            // Created without an owner and held by the unique_ptr, so an exception anywhere before
            // the handover destroys the child together with what it already owns.
            std::unique_ptr<TComponent> child(static_cast<TComponent *>(cls->Create(nullptr)));
            try {
                child->SetName(name);
            } catch (const Exception &e) {
                FailAt(at, e.Message());
            }
            child->BeginLoading();
            Properties(child.get());
            Children(child.get(), Depth + 1);
            // Owned only once complete, so a damaged child leaves nothing behind.
            Parent->InsertComponent(child.get());
            FLoaded.emplace_back(child.release());
        }
        // Consumes the zero byte that ended the loop, leaving the stream at the parent's next
        // sibling or at the end of its list.
        Byte();
    }

    TComponent *FindReference(const QString &Reference) const
    {
        // Without a root, as for a wrapped object, no reference can be resolved and ResolveFixups
        // reports it as not found.
        if (!FRoot)
            return nullptr;
        if (Reference.compare(u"Owner", Qt::CaseInsensitive) == 0)
            return FRoot;
        TComponent *c = FRoot;
        // "Panel1.Edit1" looks for Panel1 in the root and then for Edit1 in Panel1. An empty step,
        // as in "Panel1..Edit1", counts as not found.
        for (const QString &step : Reference.split(u'.')) {
            c = step.isEmpty() ? nullptr : c->FindComponent(step);
            if (!c)
                return nullptr;
        }
        return c;
    }

    void ResolveFixups()
    {
        for (const TFixup &f : FFixups) {
            TObject *obj = f.Instance.Get();
            if (!obj)
                continue;
            TComponent *target = FindReference(f.Reference);
            if (!target)
                FailAt(f.Position, QStringLiteral("property %1 refers to %2, which is not found")
                                       .arg(f.PropName, f.Reference));
            try {
                // Property setters run here with the finished target, in the order in which the
                // references were read.
                SetObjectProp(obj, f.Prop, target);
            } catch (const Exception &e) {
                FailAt(f.Position, QStringLiteral("bad value of %1: %2").arg(f.PropName, e.Message()));
            }
        }
        FFixups.clear();
    }

    // Components read by this reader, to be told that loading ended.
    std::vector<TObjectRef<TComponent>> FLoaded;

private:
    TStream *FS;
    TComponent *FRoot = nullptr;
    std::vector<TFixup> FFixups;
};

// Ends the loading state of everything read, also after a failure.
void EndLoading(TComponent *Root, TReader &R)
{
    if (Root)
        Root->Loaded();
    // An entry may be null: a grandchild listed here is destroyed along with its parent when the
    // parent fails later.
    for (TComponent *c : R.FLoaded)
        if (c)
            c->Loaded();
    R.FLoaded.clear();
}

// With an ancestor, a child the ancestor has under the same name and class
// is written with what differs from that child.
void WriteComponent(TWriter &W, TComponent *C, int Depth, TComponent *Ancestor = nullptr)
{
    // The root has depth 0 and the reader starts its children at 1, so both sides accept the same
    // 64 levels and a tree that can be stored is not refused for its depth on reading.
    if (Depth > MaxNesting)
        throw EWriteError(QStringLiteral("Components nested too deeply to store: %1").arg(C->Name()));
    W.Short(C->ClassName());
    W.Short(C->Name());
    W.Properties(C, QString(), Ancestor);
    // Ends the property list; the zero byte after the loop ends the child list. A component
    // without children is therefore followed by two zeros.
    W.Byte(vaNull);
    for (int i = 0; i < C->ComponentCount(); ++i) {
        TComponent *child = C->Components(i);
        // The counterpart is looked up by name, so an unnamed child has none and is written in
        // full, as is one whose class differs.
        TComponent *inherited =
            Ancestor && !child->Name().isEmpty() ? Ancestor->FindComponent(child->Name()) : nullptr;
        if (inherited && inherited->ClassType() != child->ClassType())
            inherited = nullptr;
        WriteComponent(W, child, Depth + 1, inherited);
    }
    W.Byte(vaNull);
}

} // namespace

void DQWriteObjToStream(TStream *Stream, TPersistent *Object)
{
    Stream->WriteBuffer("TPF0", 4);
    if (auto *comp = dynamic_cast<TComponent *>(Object)) {
        TWriter w(Stream, comp);
        WriteComponent(w, comp, 0);
        return;
    }
    // A temporary holder on the stack that merely points at Object. It is also the root for naming
    // references.
    TWrapperComponent wrapper;
    wrapper.SetP(Object);
    TWriter w(Stream, &wrapper);
    WriteComponent(w, &wrapper, 0);
}

void DQWriteDescendentToStream(TStream *Stream, TComponent *Instance, TComponent *Ancestor)
{
    if (!Ancestor) {
        DQWriteObjToStream(Stream, Instance);
        return;
    }
    Stream->WriteBuffer("TPF0", 4);
    TWriter w(Stream, Instance);
    // Must be set before writing starts: the ancestor's references are named relative to this root
    // during the comparison.
    w.FAncestorRoot = Ancestor;
    WriteComponent(w, Instance, 0, Ancestor);
}

void DQReadObjFromStream(TStream *Stream, TPersistent *Object)
{
    TReader r(Stream);
    char sig[4];
    Stream->ReadBuffer(sig, 4);
    if (std::memcmp(sig, "TPF0", 4) != 0) {
        // Back to the start of the signature, so that the error names the place where it was
        // expected.
        Stream->Seek(-4, soFromCurrent);
        r.Fail(QStringLiteral("no TPF0 signature"));
    }
    if (auto *comp = dynamic_cast<TComponent *>(Object)) {
        comp->BeginLoading();
        try {
            r.Root(comp, nullptr);
            // Done before EndLoading, so that the references are in place when Loaded runs. The
            // failure path also ends the loading state and then passes the exception on.
            r.ResolveFixups();
        } catch (...) {
            EndLoading(comp, r);
            throw;
        }
        EndLoading(comp, r);
        return;
    }
    TWrapperComponent wrapper;
    wrapper.SetP(Object);
    // The wrapper passes its property names on to Object through P, which is how the receiver is
    // filled in place.
    r.Root(&wrapper, Object);
    r.ResolveFixups();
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
