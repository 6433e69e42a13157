// Unit "SysUtils": the exception classes, the general utility routines
// (text case and comparison, number and date conversions, file handles and
// file names, character-buffer routines) and the file mode and attribute
// constants.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QDateTime>
#include <QHash>
#include <QStorageInfo>
#include <cerrno>
#include <cstring>
#include <map>
#include <memory>

#include "platform/core/Component.h"
#include "platform/core/StringTable.h"
#include "platform/core/Strings.h"
#include "report/bindings/Units.h"
#include "report/interp/ScriptObjects.h"
#include "report/interp/ScriptException.h"

namespace DQBind {

// A currency value: a count of 1/10000.
struct TCurrency
{
    // Ten thousand units make one whole currency unit, so 12.5 is held as 125000 and no rounding
    // of a double enters the count.
    int64_t Scaled = 0;
};
template <>
struct TConv<TCurrency>
{
    // Both directions carry the scaled count itself. Typed routines such as Interpreter_CurrToStr
    // rely on this conversion and pass Scaled on without multiplying or dividing again.
    static TCurrency From(const Variant &V) { return TCurrency{V.AsCurrency()}; }
    static Variant To(TCurrency V) { return Variant::FromCurrency(V.Scaled); }
};

namespace {

// --- Exception -------------------------------------------------------------
// An object of the class the constructor was called on (`EConvertError.Create`
// makes an EConvertError), of Exception itself when called otherwise.
TScriptExceptionObject *NewException(const TInterpreterArgs &Args, const QString &Msg, int32_t HelpContext)
{
    // The base class is the starting choice, so a call on neither a class value nor an object
    // still yields an Exception. In a call on a class value the Obj slot carries the class pointer
    // instead of an object, hence the cast below; a call on an object takes that object's class.
    TClass cls = ScriptExceptionBaseClass();
    if (Args.ObjTyp == varClass() && Args.Obj)
        cls = reinterpret_cast<TClass>(Args.Obj);
    else if (Args.ObjTyp == varObject() && Args.Obj)
        cls = Args.Obj->ClassType();
    // A class outside the exception family is replaced by the base class, so NewScriptException
    // only receives Exception or a descendant of it.
    if (!cls->InheritsFrom(ScriptExceptionBaseClass()))
        cls = ScriptExceptionBaseClass();
    TScriptExceptionObject *e = NewScriptException(cls, Msg);
    // The help context is set after creation; the constructors without a help parameter pass 0 for
    // it.
    e->FHelpContext = HelpContext;
    return e;
}
QString ResourceText(int64_t Ident)
{
    // The range test comes before the narrowing to int. Without it an identifier such as
    // 4294967297 would wrap to 1 and load the text of another resource; out of range gives a null
    // string instead.
    return Ident < INT32_MIN || Ident > INT32_MAX ? QString() : DQLoadStr(int(Ident));
}
void Exception_Create(Variant &Value, TInterpreterArgs &Args)
{
    // The three other constructors follow this same pattern: they differ only in whether the
    // message is given directly or loaded by ResourceText, and in whether a help context follows
    // as the second argument.
    Value = O2V(NewException(Args, VarToStr(Args.Values[0]), 0));
}
void Exception_CreateRes(Variant &Value, TInterpreterArgs &Args)
{
    Value = O2V(NewException(Args, ResourceText(ToInt64(Args.Values[0])), 0));
}
void Exception_CreateHelp(Variant &Value, TInterpreterArgs &Args)
{
    Value = O2V(NewException(Args, VarToStr(Args.Values[0]), ToInt32(Args.Values[1])));
}
void Exception_CreateResHelp(Variant &Value, TInterpreterArgs &Args)
{
    Value = O2V(NewException(Args, ResourceText(ToInt64(Args.Values[0])), ToInt32(Args.Values[1])));
}
// Every exception object a script holds is a script exception object (a
// created one or the object of a caught exception).
TScriptExceptionObject *ExceptionSelf(const TInterpreterArgs &Args)
{
    // When the call is not made on an object the cast is given a null pointer and yields null, so
    // a class value in the Obj slot is never treated as an object. An object of another class
    // gives null as well.
    auto *e = dynamic_cast<TScriptExceptionObject *>(Args.ObjTyp == varObject() ? Args.Obj : nullptr);
    // The property accessors below dereference the result without a test, so InterpreterError must
    // not return here.
    if (!e)
        InterpreterError(109, -1);
    return e;
}
void Exception_Read_HelpContext(Variant &Value, TInterpreterArgs &Args)
{
    Value = Variant(ExceptionSelf(Args)->FHelpContext);
}
void Exception_Write_HelpContext(const Variant &Value, TInterpreterArgs &Args)
{
    ExceptionSelf(Args)->FHelpContext = ToInt32(Value);
}
void Exception_Read_Message(Variant &Value, TInterpreterArgs &Args) { Value = Variant(ExceptionSelf(Args)->FMessage); }
void Exception_Write_Message(const Variant &Value, TInterpreterArgs &Args)
{
    // The new text replaces the stored message of the object in place, so StandardExceptionMessage
    // shows it from then on.
    ExceptionSelf(Args)->FMessage = VarToStr(Value);
}

// --- Text ------------------------------------------------------------------
QChar FirstChar(const QString &S) { return S.isEmpty() ? QChar(0) : S.at(0); }

// The thin wrappers in this unit give each library routine a fixed signature of its own, whose
// address the Func registrations in BuildSysUtilsUnit can take as a template argument.
QString Interpreter_UpperCase(const QString &S) { return UpperCase(S); }
QString Interpreter_LowerCase(const QString &S) { return LowerCase(S); }
int32_t Interpreter_CompareStr(const QString &S1, const QString &S2) { return CompareStr(S1, S2); }
int32_t Interpreter_CompareText(const QString &S1, const QString &S2) { return CompareText(S1, S2); }
QString Interpreter_AnsiUpperCase(const QString &S) { return AnsiUpperCase(S); }
QString Interpreter_AnsiLowerCase(const QString &S) { return AnsiLowerCase(S); }
int32_t Interpreter_AnsiCompareStr(const QString &S1, const QString &S2) { return AnsiCompareStr(S1, S2); }
int32_t Interpreter_AnsiCompareText(const QString &S1, const QString &S2) { return AnsiCompareText(S1, S2); }
// Reduces a comparison result to -1, 0 or 1, so the AnsiStr comparisons do not expose the size of
// the difference that the library comparison happens to return.
int32_t Sign(int v) { return v < 0 ? -1 : v > 0 ? 1 : 0; }
int32_t Interpreter_AnsiStrComp(const QString &S1, const QString &S2) { return Sign(AnsiCompareStr(S1, S2)); }
int32_t Interpreter_AnsiStrIComp(const QString &S1, const QString &S2) { return Sign(AnsiCompareText(S1, S2)); }
// The clamp is done in 64 bits before the cast to int, so a huge MaxLen means the whole text and a
// negative one means an empty text. For example, a MaxLen of 5000000000 on a text of 3 characters
// becomes 3.
QString Head(const QString &S, int64_t MaxLen) { return S.left(int(std::clamp<int64_t>(MaxLen, 0, S.size()))); }
int32_t Interpreter_AnsiStrLComp(const QString &S1, const QString &S2, int64_t MaxLen)
{
    // Only the first MaxLen characters of each text take part: with MaxLen 2, "abx" and "aby" are
    // both compared as "ab".
    return Sign(AnsiCompareStr(Head(S1, MaxLen), Head(S2, MaxLen)));
}
int32_t Interpreter_AnsiStrLIComp(const QString &S1, const QString &S2, int64_t MaxLen)
{
    return Sign(AnsiCompareText(Head(S1, MaxLen), Head(S2, MaxLen)));
}
// Text up to its first 0 character, as the character-buffer routines see it.
QString Terminated(const QString &S)
{
    // A text without a 0 character is returned whole. With one, everything from it on is dropped,
    // so "ab", a 0 character and "cd" become "ab".
    const qsizetype z = S.indexOf(QChar(0));
    return z < 0 ? S : S.left(z);
}
QString Interpreter_AnsiStrLower(const QString &S) { return AnsiLowerCase(Terminated(S)); }
QString Interpreter_AnsiStrUpper(const QString &S) { return AnsiUpperCase(Terminated(S)); }
QString Interpreter_AnsiLastChar(const QString &S) { return S.isEmpty() ? QString() : S.right(1); }
QString Interpreter_AnsiStrLastChar(const QString &S) { return Interpreter_AnsiLastChar(Terminated(S)); }
QString Interpreter_Trim(const QString &S) { return Trim(S); }
QString Interpreter_TrimLeft(const QString &S) { return TrimLeft(S); }
QString Interpreter_TrimRight(const QString &S) { return TrimRight(S); }
QString Interpreter_QuotedStr(const QString &S) { return QuotedStr(S); }
// Scripts pass the quote as a text, and only its first character counts. An empty quote text
// becomes character 0 through FirstChar.
QString Interpreter_AnsiQuotedStr(const QString &S, const QString &Quote) { return AnsiQuotedStr(S, FirstChar(Quote)); }
QString Interpreter_AnsiExtractQuotedStr(QString &Src, const QString &Quote)
{
    // Src is a reference, so what the library routine does to it reaches the script's variable.
    // Interpreter_ExtractQuotedString below is the variant that leaves the source alone.
    return AnsiExtractQuotedStr(Src, FirstChar(Quote));
}
QString Interpreter_ExtractQuotedString(const QString &S, const QString &Quote)
{
    // The library routine takes its source by reference; working on a copy keeps the caller's
    // constant text unchanged and drops whatever remains of it.
    QString src = S;
    return AnsiExtractQuotedStr(src, FirstChar(Quote));
}
QString Interpreter_AdjustLineBreaks(const QString &S) { return AdjustLineBreaks(S); }
bool Interpreter_IsValidIdent(const QString &Ident) { return IsValidIdent(Ident); }
QString Interpreter_IntToStr(int64_t Value) { return IntToStr(Value); }
QString Interpreter_IntToHex(int64_t Value, int32_t Digits) { return IntToHex(Value, Digits); }
int32_t Interpreter_StrToInt(const QString &S) { return StrToInt(S); }
int32_t Interpreter_StrToIntDef(const QString &S, int32_t Default) { return StrToIntDef(S, Default); }
QString Interpreter_LoadStr(int64_t Ident) { return ResourceText(Ident); }

// --- File handles ----------------------------------------------------------
// Script file handles index this table only: a number a script makes up is
// no handle of the program's own files, and an unknown one is a failure.
constexpr uint32_t InvalidHandle = 0xFFFFFFFFu;
struct TScriptFiles
{
    // The table owns the files. Removing an entry drops its reference and, when that was the last
    // one, destroys the QFile, which also closes it.
    QHash<uint32_t, std::shared_ptr<QFile>> Open;
    // The number to try next. It moves on after each use, so the number of a closed file is not
    // handed out again until the counter has gone all the way round.
    uint32_t Next = 1;
    uint32_t Add(std::shared_ptr<QFile> F)
    {
        // Skips numbers still in use as well as 0 and InvalidHandle. After a wrap the counter
        // passes from 0xFFFFFFFF to 0 and on to 1, since unsigned arithmetic wraps.
        while (Open.contains(Next) || Next == InvalidHandle || Next == 0)
            ++Next;
        Open.insert(Next, std::move(F));
        return Next++;
    }
    QFile *Find(int64_t Handle) const
    {
        // The lookup uses the handle cut to 32 bits, so its result counts only when the range test
        // below passes too. Otherwise 4294967297 would be cut to 1 and reach the file with handle
        // 1.
        const auto it = Open.constFind(uint32_t(Handle));
        // The pointer still belongs to the table. It holds until the entry is removed, so callers
        // use it within one call and do not keep it.
        return Handle < 0 || Handle > int64_t(UINT32_MAX) || it == Open.cend() ? nullptr : it->get();
    }
};
TScriptFiles &ScriptFiles()
{
    // Made at the first use and kept until the program ends, so a file that a script leaves open
    // stays in the table after that call.
    static TScriptFiles files;
    return files;
}

uint32_t Interpreter_FileOpen(const QString &FileName, int32_t Mode)
{
    QIODevice::OpenMode m;
    // Only the two low bits choose the access; the fmShare constants start at 0x10 and are masked
    // away. For example, fmOpenReadWrite with fmShareDenyNone is 0x42, and 0x42 & 3 is 2. The
    // value 3 names no access and is refused.
    switch (Mode & 3) {
    case 0: m = QIODevice::ReadOnly; break;
    // ExistingOnly makes opening fail when the file is missing; without it Qt would create the
    // file for a writing mode.
    case 1: m = QIODevice::WriteOnly | QIODevice::ExistingOnly; break;
    case 2: m = QIODevice::ReadWrite | QIODevice::ExistingOnly; break;
    default: return InvalidHandle;
    }
    auto f = std::make_shared<QFile>(FileName);
    // The name tests stand before the open, so an empty name or a folder is refused without trying
    // it. On failure the QFile is released with the local pointer and no handle is used up.
    if (FileName.isEmpty() || QFileInfo(FileName).isDir() || !f->open(m))
        return InvalidHandle;
    return ScriptFiles().Add(std::move(f));
}
uint32_t Interpreter_FileCreate(const QString &FileName)
{
    auto f = std::make_shared<QFile>(FileName);
    // Truncate empties a file that already exists, and a missing one is created. The handle allows
    // reading as well as writing.
    if (FileName.isEmpty() || !f->open(QIODevice::ReadWrite | QIODevice::Truncate))
        return InvalidHandle;
    return ScriptFiles().Add(std::move(f));
}
// Reads never use the buffer value's own storage: up to 8 bytes become the
// bytes of a whole number (first byte lowest), more a byte array of the bytes
// read. Count is bounded by what the file holds.
int32_t Interpreter_FileRead(int64_t Handle, Variant &Buffer, int32_t Count)
{
    QFile *f = ScriptFiles().Find(Handle);
    // An unknown handle and a negative count give -1, while a read at the end of the file gives 0.
    // Callers can tell the two apart.
    if (!f || Count < 0)
        return -1;
    // The request is cut to the bytes between the position and the end before anything is read, so
    // a huge Count cannot force a huge allocation. A position past the end gives a negative
    // difference, which is raised to 0.
    const int64_t want = std::min<int64_t>(Count, std::max<int64_t>(0, f->size() - f->pos()));
    const QByteArray data = f->read(want);
    // The form of the result depends on the Count asked for, not on the bytes found. A request for
    // 100 bytes that finds 3 still gives an array.
    if (Count <= 8) {
        uint64_t v = 0;
        if (VarIsOrdinal(Buffer)) // keep the bytes not read
            v = uint64_t(Buffer.AsInt64());
        for (qsizetype i = 0; i < data.size(); ++i) {
            // Clears the byte's place before filling it, so places without data keep their old
            // value. With an old value of 0x11223344, a Count of 4 and a file that holds just the
            // bytes 01 02, the result is 0x11220201.
            v &= ~(uint64_t(0xFF) << (8 * i));
            v |= uint64_t(uint8_t(data[i])) << (8 * i);
        }
        Buffer = Variant(int64_t(v));
    } else {
        // The array is sized by the bytes actually read, with bounds from 0 to that number less
        // one; 3 bytes give the bounds 0 and 2.
        Variant a = VarArrayCreate({0, int32_t(data.size()) - 1}, varByte);
        for (qsizetype i = 0; i < data.size(); ++i)
            VarArrayPut(a, Variant::FromByte(uint8_t(data[i])), {int32_t(i)});
        Buffer = a;
    }
    return int32_t(data.size());
}
// Writes the bytes of a whole number (first byte lowest, at most 8), of a
// byte array, or the UTF-8 of a text; never more than Count.
int32_t Interpreter_FileWrite(int64_t Handle, const Variant &Buffer, int32_t Count)
{
    QFile *f = ScriptFiles().Find(Handle);
    if (!f || Count < 0)
        return -1;
    QByteArray data;
    if (VarIsArray(Buffer)) {
        // Walks the array by its own bounds, which need not start at 0, and stops at Count or at
        // the end of the array, whichever comes first. Each element is cut to its low 8 bits.
        for (int32_t i = VarArrayLowBound(Buffer, 1); i <= VarArrayHighBound(Buffer, 1) && data.size() < Count; ++i)
            data.append(char(ToInt64(VarArrayGet(Buffer, {i})) & 0xFF));
    } else if (VarIsStr(Buffer)) {
        // The cut is made on the UTF-8 bytes, not on the characters: Count counts bytes, and a
        // character outside ASCII takes more than one of them.
        data = VarToStr(Buffer).toUtf8().left(Count);
    } else {
        const uint64_t v = uint64_t(ToInt64(Buffer));
        // With the value 0x010203 and a Count of 2 the bytes written are 03 and 02. A Count above
        // 8 writes 8 bytes, the full width of the number.
        for (int i = 0; i < std::min(Count, 8); ++i)
            data.append(char((v >> (8 * i)) & 0xFF));
    }
    // This is the count reported by QFile, or -1 when it reports an error. It may be lower than
    // Count when the value supplies fewer bytes.
    return int32_t(f->write(data));
}
int64_t Interpreter_FileSeek(int64_t Handle, int64_t Offset, int32_t Origin)
{
    QFile *f = ScriptFiles().Find(Handle);
    if (!f)
        return -1;
    // Origin 0 counts from the start, 1 from the current position and 2 from the end; any other
    // value is refused. With a size of 100, Origin 2 and Offset -10 lead to position 90.
    int64_t base = 0;
    if (Origin == 1)
        base = f->pos();
    else if (Origin == 2)
        base = f->size();
    else if (Origin != 0)
        return -1;
    int64_t to = 0;
    // The checked addition keeps an extreme Offset from overflowing the signed sum. A target
    // before the start is refused before the seek, so the position stays where it was.
    if (__builtin_add_overflow(base, Offset, &to) || to < 0 || !f->seek(to))
        return -1;
    return to;
}
void Interpreter_FileClose(int64_t Handle)
{
    // The range test keeps a larger number from being cut to 32 bits and closing some other file.
    // Closing an unknown handle does nothing.
    if (Handle >= 0 && Handle <= int64_t(UINT32_MAX))
        ScriptFiles().Open.remove(uint32_t(Handle));
}

// --- Files and names -------------------------------------------------------
bool Interpreter_FileExists(const QString &FileName)
{
    const QFileInfo fi(FileName);
    // A folder does not count as a file here. Interpreter_DeleteFile and Interpreter_FileSearch
    // build on this test, so they do not act on folders either.
    return !FileName.isEmpty() && fi.exists() && !fi.isDir();
}
bool Interpreter_DeleteFile(const QString &FileName)
{
    return Interpreter_FileExists(FileName) && QFile::remove(FileName);
}
bool Interpreter_RenameFile(const QString &OldName, const QString &NewName)
{
    // A new name that already exists is a failure, so renaming does not replace a file.
    return !OldName.isEmpty() && !NewName.isEmpty() && !QFileInfo::exists(NewName) && QFile::rename(OldName, NewName);
}
// The colon counts as a delimiter too, so in "c:name.txt" the name starts after the drive.
bool IsDelimiterChar(QChar c) { return c == u'/' || c == u'\\' || c == u':'; }
// Index after the last folder delimiter (0 when there is none).
qsizetype NameStart(const QString &S)
{
    // Scans back from the end. For "a/b.txt" it stops at 2, which splits the text into "a/" and
    // "b.txt"; when the text ends in a delimiter the name part is empty.
    qsizetype i = S.size();
    while (i > 0 && !IsDelimiterChar(S.at(i - 1)))
        --i;
    return i;
}
qsizetype ExtStart(const QString &S)
{
    // Stops at the first delimiter from the right, so a dot in a folder name is not taken for an
    // extension: "a.b/c" gives -1. For "x.tar.gz" the last dot counts, at index 5.
    for (qsizetype i = S.size() - 1; i >= 0 && !IsDelimiterChar(S.at(i)); --i)
        if (S.at(i) == u'.')
            return i;
    return -1;
}
QString Interpreter_ChangeFileExt(const QString &FileName, const QString &Extension)
{
    const qsizetype e = ExtStart(FileName);
    // The extension is appended as given, so it has to bring its own dot: "a/b.txt" with ".csv"
    // becomes "a/b.csv". An empty extension removes the old one, and a name without one is simply
    // extended.
    return (e < 0 ? FileName : FileName.left(e)) + Extension;
}
QString Interpreter_ExtractFilePath(const QString &FileName) { return FileName.left(NameStart(FileName)); }
QString Interpreter_ExtractFileDir(const QString &FileName)
{
    qsizetype i = NameStart(FileName);
    // Drops the trailing delimiter unless it belongs to a root or a drive. "/a/b.txt" gives "/a",
    // while "/b.txt" keeps "/" because i is 1, and "c:\b.txt" keeps "c:\" because a colon stands
    // before the delimiter.
    if (i > 1 && FileName.at(i - 1) != u':' && !IsDelimiterChar(FileName.at(i - 2)))
        --i;
    return FileName.left(i);
}
QString Interpreter_ExtractFileDrive(const QString &FileName)
{
    return FileName.size() >= 2 && FileName.at(1) == u':' ? FileName.left(2) : QString();
}
QString Interpreter_ExtractFileName(const QString &FileName) { return FileName.mid(NameStart(FileName)); }
QString Interpreter_ExtractFileExt(const QString &FileName)
{
    const qsizetype e = ExtStart(FileName);
    // The dot is part of the result, so it can be passed straight to Interpreter_ChangeFileExt.
    return e < 0 ? QString() : FileName.mid(e);
}
QString Interpreter_ExpandFileName(const QString &FileName)
{
    // A relative name is resolved against the current folder, and cleanPath then removes "." and
    // ".." steps. The file need not exist. An empty name is answered at once, since it names no
    // file.
    return FileName.isEmpty() ? QString() : QDir::cleanPath(QFileInfo(FileName).absoluteFilePath());
}
QString Interpreter_GetCurrentDir() { return QDir::currentPath(); }
// The folder goes back when the script's run ends (TScriptObjectOwner).
bool Interpreter_SetCurrentDir(const QString &Dir)
{
    if (Dir.isEmpty())
        return false;
    // The owner has to note the folder before the change below; afterwards the old one could no
    // longer be read. Without a current owner the change is made and nothing here restores it.
    if (TScriptObjectOwner *owner = TScriptObjectOwner::Current())
        owner->KeepCurrentDir();
    return QDir::setCurrent(Dir);
}
// Makes one level only: mkdir fails when the parent folder is missing. Interpreter_RemoveDir
// likewise removes only an empty folder.
bool Interpreter_CreateDir(const QString &Dir) { return !Dir.isEmpty() && QDir().mkdir(Dir); }
bool Interpreter_RemoveDir(const QString &Dir) { return !Dir.isEmpty() && QDir().rmdir(Dir); }

// --- Character buffers -------------------------------------------------------
// Each works on copies of its texts and returns its result as a new text.
int32_t Interpreter_StrLen(const QString &S) { return int32_t(Terminated(S).size()); }
// The routines that find a position return the text from that position on. The end position has no
// text after it, so the result is empty; Interpreter_StrECopy returns empty for the same reason.
QString Interpreter_StrEnd(const QString &) { return QString(); }
// The destination parameter is unnamed because its content plays no part: the copy is the return
// value, and the caller's destination text does not change.
QString Interpreter_StrCopy(const QString &, const QString &Source) { return Terminated(Source); }
QString Interpreter_StrLCopy(const QString &, const QString &Source, int64_t MaxLen)
{
    return Head(Terminated(Source), MaxLen);
}
QString Interpreter_StrCat(const QString &Dest, const QString &Source) { return Terminated(Dest) + Terminated(Source); }
QString Interpreter_StrLCat(const QString &Dest, const QString &Source, int64_t MaxLen)
{
    const QString d = Terminated(Dest);
    // A destination already at or over the limit comes back uncut. Otherwise MaxLen limits the
    // whole result, not the part added: "abc" and "defg" with MaxLen 5 give "abcde".
    if (d.size() >= MaxLen)
        return d;
    return d + Head(Terminated(Source), MaxLen - d.size());
}
QString Interpreter_StrScan(const QString &S, const QString &Ch)
{
    const QString s = Terminated(S);
    // An empty Ch becomes character 0, which a terminated text cannot contain, so the result is
    // empty. Otherwise "banana" with "n" gives "nana", and Interpreter_StrRScan gives "na".
    const qsizetype i = s.indexOf(FirstChar(Ch));
    return i < 0 ? QString() : s.mid(i);
}
QString Interpreter_StrRScan(const QString &S, const QString &Ch)
{
    const QString s = Terminated(S);
    const qsizetype i = s.lastIndexOf(FirstChar(Ch));
    return i < 0 ? QString() : s.mid(i);
}
QString Interpreter_StrPos(const QString &S, const QString &Sub)
{
    const QString s = Terminated(S);
    // An empty Sub is found at index 0, so the whole text comes back. Not finding Sub gives an
    // empty text.
    const qsizetype i = s.indexOf(Terminated(Sub));
    return i < 0 ? QString() : s.mid(i);
}
QString Interpreter_StrPas(const QString &S) { return Terminated(S); }

// --- Formatting and numbers --------------------------------------------------
// Floating list elements stay doubles (a currency value would cut them to
// four decimals).
// A script's Format stops at the longest text a script may make, before
// building more (a long text placed many times over).
QString ScriptFormat(const QString &Fmt, const TVarRecList &Args)
{
    // The limit is handed to Format itself, so the work can stop while the text is being built;
    // the check afterwards judges the length of what came out. The other formatting routines of
    // the unit go through here too.
    const QString text = Format(Fmt, Args, DQFormatSettings(), InterpreterMaxStringLength);
    CheckScriptStringLength(text.size(), -1);
    return text;
}
void Interpreter_Format(Variant &Value, TInterpreterArgs &Args)
{
    Value = Variant(ScriptFormat(VarToStr(Args.Values[0]), Args.VarRecs(1)));
}
void Interpreter_FmtStr(Variant &, TInterpreterArgs &Args)
{
    // The first argument is the var parameter that receives the text, so the format stands at
    // index 1 and its list at index 2. The registration marks index 0 with varVarFlag to match.
    Args.Values[0] = Variant(ScriptFormat(VarToStr(Args.Values[1]), Args.VarRecs(2)));
}
QString Interpreter_FloatToStr(double Value) { return FloatToStr(Value); }
QString Interpreter_FloatToStrF(double Value, int32_t Format, int32_t Precision, int32_t Digits)
{
    // The test comes before the cast, so a number outside 0 to 4 is reported rather than turned
    // into a TFloatFormat value.
    if (Format < 0 || Format > 4)
        RangeError(Format, 0, 4);
    return FloatToStrF(Value, TFloatFormat(Format), Precision, Digits);
}
QString Interpreter_FormatFloat(const QString &Format, double Value) { return FormatFloat(Format, Value); }
double Interpreter_StrToFloat(const QString &S) { return StrToFloat(S); }

// --- Dates -------------------------------------------------------------------
DateTime Interpreter_EncodeDate(int32_t Year, int32_t Month, int32_t Day) { return EncodeDate(Year, Month, Day); }
DateTime Interpreter_EncodeTime(int32_t Hour, int32_t Min, int32_t Sec, int32_t MSec)
{
    return EncodeTime(Hour, Min, Sec, MSec);
}
void Interpreter_DecodeDate(double Date, Word &Year, Word &Month, Word &Day)
{
    // The library routine fills int variables while the script's parameters are Word references,
    // so the values pass through locals and are narrowed on the way out.
    int y = 0, m = 0, d = 0;
    DecodeDate(Date, y, m, d);
    Year = uint16_t(y), Month = uint16_t(m), Day = uint16_t(d);
}
void Interpreter_DecodeTime(double Time, Word &Hour, Word &Min, Word &Sec, Word &MSec)
{
    int h = 0, m = 0, s = 0, ms = 0;
    DecodeTime(Time, h, m, s, ms);
    Hour = uint16_t(h), Min = uint16_t(m), Sec = uint16_t(s), MSec = uint16_t(ms);
}
Word Interpreter_DayOfWeek(double Date) { return uint16_t(DayOfWeek(Date)); }
DateTime Interpreter_Date() { return Date(); }
DateTime Interpreter_Time() { return Time(); }
DateTime Interpreter_Now() { return Now(); }
DateTime Interpreter_IncMonth(double Date, int32_t NumberOfMonths) { return IncMonth(Date, NumberOfMonths); }
bool Interpreter_IsLeapYear(int32_t Year) { return IsLeapYear(Year); }
QString Interpreter_DateToStr(double Date) { return DateToStr(Date); }
QString Interpreter_TimeToStr(double Time) { return TimeToStr(Time); }
QString Interpreter_DateTimeToStr(double DateTime) { return DateTimeToStr(DateTime); }
DateTime Interpreter_StrToDate(const QString &S) { return StrToDate(S); }
DateTime Interpreter_StrToTime(const QString &S) { return StrToTime(S); }
DateTime Interpreter_StrToDateTime(const QString &S) { return StrToDateTime(S); }
QString Interpreter_FormatDateTime(const QString &Format, double DateTime) { return FormatDateTime(Format, DateTime); }
void Interpreter_DateTimeToString(QString &Result, const QString &Format, double DateTime)
{
    Result = FormatDateTime(Format, DateTime);
}

// --- Exceptions and delimiters -------------------------------------------------
void Interpreter_Abort() { throw EAbort(QStringLiteral("Operation aborted")); }
bool Interpreter_IsPathDelimiter(const QString &S, int32_t Index)
{
    // Index counts from 1, and the bounds are tested first so that at() is not called outside the
    // text. Unlike IsDelimiterChar, a colon does not count here.
    return Index >= 1 && Index <= S.size() && (S.at(Index - 1) == u'/' || S.at(Index - 1) == u'\\');
}
bool Interpreter_IsDelimiter(const QString &Delimiters, const QString &S, int32_t Index)
{
    return Index >= 1 && Index <= S.size() && Delimiters.contains(S.at(Index - 1));
}
int32_t Interpreter_LastDelimiter(const QString &Delimiters, const QString &S)
{
    // The result counts from 1, leaving 0 free for "none". For the delimiters "/." and the text
    // "a/b.c" the scan stops at the dot, index 3, and returns 4.
    for (qsizetype i = S.size() - 1; i >= 0; --i)
        if (Delimiters.contains(S.at(i)))
            return int32_t(i + 1);
    return 0;
}
int32_t Interpreter_AnsiPos(const QString &SubStr, const QString &S)
{
    // indexOf gives -1 for a text that is not found, which the addition turns into 0. An empty
    // SubStr would be found at index 0 and give 1, so it is answered separately with 0.
    return SubStr.isEmpty() ? 0 : int32_t(S.indexOf(SubStr) + 1);
}

// --- Currency ----------------------------------------------------------------
QString Interpreter_CurrToStr(TCurrency Value) { return CurrToStr(Value.Scaled); }
QString Interpreter_CurrToStrF(TCurrency Value, int32_t Format, int32_t Digits)
{
    // This is the same range rule as in Interpreter_FloatToStrF; there is no precision parameter,
    // because the count of 1/10000 fixes it.
    if (Format < 0 || Format > 4)
        RangeError(Format, 0, 4);
    return CurrToStrF(Value.Scaled, TFloatFormat(Format), Digits);
}
QString Interpreter_FormatCurr(const QString &Format, TCurrency Value) { return FormatCurr(Format, Value.Scaled); }
TCurrency Interpreter_StrToCurr(const QString &S) { return TCurrency{StrToCurr(S)}; }

// --- Packed file dates ---------------------------------------------------------
// The date in the high word (day, month, years since 1980), the time in the
// low word (seconds / 2, minutes, hours), in local time.
int32_t PackFileDate(const QDateTime &T)
{
    const QDate d = T.date();
    const QTime t = T.time();
    // Seven bits hold the year, so 1980 + 127 = 2107 is the last that fits. Earlier, later and
    // invalid dates give -1, which no real date can produce, as it would need month 15.
    if (!T.isValid() || d.year() < 1980 || d.year() > 2107)
        return -1;
    // For 15 March 2024, 14:30:20, the date part is 15 + 3 * 32 + 44 * 512 = 22639 and the time
    // part is 10 + 30 * 32 + 14 * 2048 = 29642, together 0x586F73CA. Years from 2044 on set the
    // top bit, so the result is negative then; test for failure with -1, not with "below 0".
    const uint32_t date = uint32_t(d.day()) | uint32_t(d.month()) << 5 | uint32_t(d.year() - 1980) << 9;
    const uint32_t time = uint32_t(t.second() / 2) | uint32_t(t.minute()) << 5 | uint32_t(t.hour()) << 11;
    return int32_t(date << 16 | time);
}
DateTime Interpreter_FileDateToDateTime(int32_t FileDate)
{
    // Going to unsigned first makes the shift bring in zeros, which negative values for the years
    // from 2044 on need.
    const uint32_t v = uint32_t(FileDate);
    const uint32_t date = v >> 16, time = v & 0xFFFF;
    // Undoes PackFileDate field by field. Seconds were stored halved, so they come back even: 21
    // seconds are stored as 10 and read as 20.
    return EncodeDate(int(date >> 9) + 1980, int(date >> 5 & 15), int(date & 31)) +
           EncodeTime(int(time >> 11), int(time >> 5 & 63), int(time & 31) * 2, 0);
}
int32_t Interpreter_DateTimeToFileDate(double DateTime)
{
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0, ms = 0;
    DecodeDate(DateTime, y, mo, d);
    DecodeTime(DateTime, h, mi, s, ms);
    // Milliseconds are decoded only because DecodeTime delivers them; the packed form has no place
    // for them. A year outside 1980 to 2107 gives -1.
    return PackFileDate(QDateTime(QDate(y, mo, d), QTime(h, mi, s)));
}
int32_t Interpreter_FileAge(const QString &FileName)
{
    const QFileInfo fi(FileName);
    // A folder gives -1 just like a missing file, although Interpreter_FileGetAttr does answer for
    // folders.
    if (FileName.isEmpty() || !fi.exists() || fi.isDir())
        return -1;
    return PackFileDate(fi.lastModified().toLocalTime());
}
int32_t Interpreter_FileGetAttr(const QString &FileName)
{
    const QFileInfo fi(FileName);
    if (FileName.isEmpty() || !fi.exists())
        return -1;
    int32_t a = 0;
    // The permission bits, not the caller's access (which may override them).
    if (!(fi.permissions() & QFile::WriteOwner))
        a |= 1;
    if (fi.isHidden())
        a |= 2;
    // The kind is always marked: 0x10 for a folder, 0x20 otherwise. An existing entry therefore
    // never gives 0, and a read-only hidden file gives 0x23.
    a |= fi.isDir() ? 0x10 : 0x20;
    return a;
}
// Free and total bytes of the current drive (0) only; other drive numbers
// name nothing here. The full 64-bit count is returned.
int64_t Interpreter_DiskFree(int32_t Drive)
{
    const QStorageInfo si(QDir::currentPath());
    // The volume is the one that holds the current folder, so the answer can change after
    // Interpreter_SetCurrentDir. Failure is -1, which a real count cannot be.
    return Drive != 0 || !si.isValid() ? -1 : si.bytesAvailable();
}
int64_t Interpreter_DiskSize(int32_t Drive)
{
    const QStorageInfo si(QDir::currentPath());
    return Drive != 0 || !si.isValid() ? -1 : si.bytesTotal();
}
QString Interpreter_ExtractRelativePath(const QString &BaseName, const QString &DestName)
{
    // Only the folder part of BaseName matters; its file name is cut off first. With "/a/b/x.txt"
    // and "/a/c/y.txt" the base is "/a/b/" and the result is "../c/y.txt".
    const QString base = QFileInfo(Interpreter_ExtractFilePath(BaseName)).absoluteFilePath();
    const QString dest = QFileInfo(DestName).absoluteFilePath();
    return QDir(base).relativeFilePath(dest);
}
QString Interpreter_FileSearch(const QString &Name, const QString &DirList)
{
    // The name as given is tried before the list, so a file in the current folder wins over one in
    // the listed folders.
    if (Interpreter_FileExists(Name))
        return Name;
    // The folders are tried in the order listed, separated by semicolons, and the first hit ends
    // the search. Empty parts are skipped, so "a;;b" means the folders a and b.
    for (const QString &dir : DirList.split(u';', Qt::SkipEmptyParts)) {
        const QString f = QDir(dir).filePath(Name);
        if (Interpreter_FileExists(f))
            return f;
    }
    return QString();
}
int32_t Interpreter_AnsiCompareFileName(const QString &S1, const QString &S2) { return AnsiCompareStr(S1, S2); }
QString Interpreter_AnsiLowerCaseFileName(const QString &S) { return AnsiLowerCase(S); }
QString Interpreter_AnsiUpperCaseFileName(const QString &S) { return AnsiUpperCase(S); }

// --- More character buffers ------------------------------------------------------
QString AsciiCase(const QString &S, bool Upper)
{
    // The loop changes this local text, and Qt's copy on write keeps the caller's text as it was.
    // Only the letters A to Z and a to z are changed; accented letters stay, unlike in the Ansi
    // routines, which leave the work to the library.
    QString r = Terminated(S);
    for (QChar &c : r) {
        if (Upper && c >= u'a' && c <= u'z')
            c = QChar(c.unicode() - 32);
        else if (!Upper && c >= u'A' && c <= u'Z')
            c = QChar(c.unicode() + 32);
    }
    return r;
}
QString Interpreter_StrUpper(const QString &S) { return AsciiCase(S, true); }
QString Interpreter_StrLower(const QString &S) { return AsciiCase(S, false); }
int32_t CodeCompare(const QString &A, const QString &B)
{
    const qsizetype n = std::min(A.size(), B.size());
    // The first differing character decides, and the result is the difference of the two codes:
    // "a" against "d" gives -3. Callers should use only its sign.
    for (qsizetype i = 0; i < n; ++i)
        if (A.at(i) != B.at(i))
            return int32_t(A.at(i).unicode()) - int32_t(B.at(i).unicode());
    // Reached when one text begins with the other. The longer one is greater, so "ab" against
    // "abc" gives -1, and equal texts give 0.
    return int32_t(A.size() - B.size() > 0 ? 1 : A.size() < B.size() ? -1 : 0);
}
int32_t Interpreter_StrComp(const QString &S1, const QString &S2) { return CodeCompare(Terminated(S1), Terminated(S2)); }
int32_t Interpreter_StrIComp(const QString &S1, const QString &S2)
{
    // Both texts are folded to upper case, which matters for the characters between the two letter
    // ranges: "_" has code 95 and "a" counts as 65, so "_" sorts after "a".
    return CodeCompare(AsciiCase(S1, true), AsciiCase(S2, true));
}
int32_t Interpreter_StrLComp(const QString &S1, const QString &S2, int64_t MaxLen)
{
    // The texts end at their 0 character before the length limit applies. A MaxLen of 0 or less
    // compares two empty texts, so the result is 0.
    return CodeCompare(Head(Terminated(S1), MaxLen), Head(Terminated(S2), MaxLen));
}
int32_t Interpreter_StrLIComp(const QString &S1, const QString &S2, int64_t MaxLen)
{
    return CodeCompare(Head(AsciiCase(S1, true), MaxLen), Head(AsciiCase(S2, true), MaxLen));
}
QString Interpreter_StrECopy(const QString &, const QString &) { return QString(); }
QString Interpreter_StrMove(const QString &Dest, const QString &Source, int64_t Count)
{
    // Only the characters both texts have take part: nothing is read past
    // Source or written past Dest.
    const qsizetype n = qsizetype(std::clamp<int64_t>(Count, 0, std::min(Dest.size(), Source.size())));
    // With the destination "abcd", the source "XY" and a Count of 5, n is 2 and the result is
    // "XYcd". A 0 character copied from the source ends the result.
    return Terminated(Source.left(n) + Dest.mid(n));
}
QString Interpreter_StrNew(const QString &S) { return Terminated(S); }
void Interpreter_Beep() {}
void Interpreter_OutOfMemoryError() { throw EScriptRaised(ScriptExceptionClass(QStringLiteral("EOutOfMemory")), QStringLiteral("Out of memory")); }

// --- File searches -----------------------------------------------------------
// The native search record behind a TSearchRec value. Size holds the full
// 64-bit byte count. The search itself lives in a table the record names
// by FindHandle, so a closed or made-up handle finds nothing.
struct TSearchRecNative
{
    int32_t Time = 0;
    // A Variant rather than an int32_t, so that sizes above 2 GB can be held.
    Variant Size;
    int32_t Attr = 0;
    QString Name;
    int32_t ExcludeAttr = 0;
    // The value 0 means no search, because Interpreter_FindFirst hands out numbers from 1 up. The
    // number is all that ties the record to its search: a record holding the same number steps
    // through the same list.
    int32_t FindHandle = 0;
};
struct TScriptSearch
{
    // The list is complete when the search begins, and Next is the index of the entry to deliver
    // next. Files made later do not appear in it.
    QFileInfoList Found;
    qsizetype Next = 0;
};
struct TScriptSearches
{
    QHash<int32_t, TScriptSearch> Open;
    int32_t Next = 1;
};
TScriptSearches &ScriptSearches()
{
    static TScriptSearches searches;
    return searches;
}
void Interpreter_NewTSearchRec(void *&Value) { Value = new TSearchRecNative; }
void Interpreter_DisposeTSearchRec(void *Value)
{
    auto *rec = static_cast<TSearchRecNative *>(Value);
    // Drops a search that the script never closed, so its list does not outlive the record. For a
    // handle of 0 or one already closed there is nothing to remove.
    ScriptSearches().Open.remove(rec->FindHandle);
    delete rec;
}
std::vector<TInterpreterRecField> SearchRecFields()
{
    // The field offsets are measured on a real object as the distance of each member from the
    // start. The object is static, so the lambda can name it without capturing it.
    static const TSearchRecNative probe;
    auto at = [](const void *field) {
        return int32_t(static_cast<const char *>(field) - reinterpret_cast<const char *>(&probe));
    };
    // The names are what a script writes, and the offsets lead to the members of TSearchRecNative.
    // A member added there stays invisible to scripts until it is listed here.
    return {RFD(QStringLiteral("Time"), at(&probe.Time), 3), RFD(QStringLiteral("Size"), at(&probe.Size), 0),
            RFD(QStringLiteral("Attr"), at(&probe.Attr), 3), RFD(QStringLiteral("Name"), at(&probe.Name), 256),
            RFD(QStringLiteral("ExcludeAttr"), at(&probe.ExcludeAttr), 3),
            RFD(QStringLiteral("FindHandle"), at(&probe.FindHandle), 3)};
}
TSearchRecNative *SearchRecOf(const Variant &V) { return static_cast<TSearchRecNative *>(V2R(V)); }
constexpr int32_t ErrorFileNotFound = 2;
constexpr int32_t ErrorNoMoreFiles = 18;

int32_t FillNextFound(TSearchRecNative *Rec)
{
    // The search is looked up anew on each call, since a hash iterator or reference would not
    // survive later insertions. A handle that is closed, 0 or unknown reports that there are no
    // more files.
    auto it = ScriptSearches().Open.find(Rec->FindHandle);
    if (it == ScriptSearches().Open.end())
        return ErrorNoMoreFiles;
    if (it->Next >= it->Found.size())
        return ErrorNoMoreFiles;
    // The index moves on before the record is filled, so each call delivers the next entry exactly
    // once.
    const QFileInfo &fi = it->Found.at(it->Next++);
    Rec->Name = fi.fileName();
    Rec->Size = Variant(int64_t(fi.isDir() ? 0 : fi.size()));
    // The attributes are read afresh by path, so an entry that has vanished since the list was
    // made gets -1 here. Folders report a size of 0.
    Rec->Attr = Interpreter_FileGetAttr(fi.filePath());
    Rec->Time = PackFileDate(fi.lastModified().toLocalTime());
    return 0;
}
void Interpreter_FindFirst(Variant &Value, TInterpreterArgs &Args)
{
    const QString path = VarToStr(Args.Values[0]);
    const int32_t attr = ToInt32(Args.Values[1]);
    TSearchRecNative *rec = SearchRecOf(Args.Values[2]);
    // A record may be used again without a close in between, so its earlier search is dropped
    // first. If the new search finds nothing, the handle stays 0 and a following FindNext reports
    // no more files.
    ScriptSearches().Open.remove(rec->FindHandle);
    rec->FindHandle = 0;
    // Keeps, of the bits 0x02, 0x04 and 0x10, those the caller did not ask for. An attr of 0x10
    // leaves 0x06, and faAnyFile leaves 0. The value is for the script to read; the search itself
    // goes by the filters below.
    rec->ExcludeAttr = ~attr & (0x02 | 0x04 | 0x10);
    const QString folder = Interpreter_ExtractFilePath(path);
    QString pattern = Interpreter_ExtractFileName(path);
    // As a Qt wildcard "*.*" matches only names with a dot. It is widened to "*" so that names
    // without an extension are found too.
    if (pattern == QStringLiteral("*.*"))
        pattern = QStringLiteral("*");
    // Ordinary files are listed whatever attr holds; folders and hidden entries join only when
    // their bit is set. The "." and ".." entries are left out even when folders are wanted.
    QDir::Filters filters = QDir::Files | QDir::NoDotAndDotDot | QDir::System;
    if (attr & 0x10)
        filters |= QDir::Dirs;
    if (attr & 0x02)
        filters |= QDir::Hidden;
    TScriptSearch search;
    // A path ending in a delimiter has no name part. The list then stays empty and the call
    // reports file not found.
    if (!pattern.isEmpty())
        search.Found = QDir(folder.isEmpty() ? QStringLiteral(".") : folder)
                           .entryInfoList(QStringList{pattern}, filters, QDir::Name);
    // Nothing is entered in the table for an empty result, so a failed search needs no close.
    // Apart from the handle and ExcludeAttr, the record keeps its old content.
    if (search.Found.isEmpty()) {
        Value = Variant(ErrorFileNotFound);
        return;
    }
    TScriptSearches &all = ScriptSearches();
    // Passes over numbers still in use and brings a counter at or below 0 back to 1, because 0
    // stands for no search in the records.
    while (all.Open.contains(all.Next) || all.Next <= 0)
        all.Next = all.Next <= 0 ? 1 : all.Next + 1;
    rec->FindHandle = all.Next++;
    all.Open.insert(rec->FindHandle, std::move(search));
    // The first entry is delivered through the same routine as the later ones, so FindFirst and
    // FindNext fill the record alike. It needs the handle and the table entry set above.
    Value = Variant(FillNextFound(rec));
}
void Interpreter_FindNext(Variant &Value, TInterpreterArgs &Args)
{
    Value = Variant(FillNextFound(SearchRecOf(Args.Values[0])));
}
void Interpreter_FindClose(Variant &, TInterpreterArgs &Args)
{
    TSearchRecNative *rec = SearchRecOf(Args.Values[0]);
    ScriptSearches().Open.remove(rec->FindHandle);
    rec->FindHandle = 0;
}

// --- System messages, locale, packages --------------------------------------------
QString Interpreter_SysErrorMessage(int32_t ErrorCode) { return QString::fromLocal8Bit(std::strerror(ErrorCode)); }
[[noreturn]] void RaiseOSError(int Code)
{
    // The code is shown with the text that strerror gives for it, so it has to be a C runtime
    // error number.
    throw EScriptRaised(ScriptExceptionClass(QStringLiteral("EOSError")),
                        QStringLiteral("System Error.  Code: %1.\n%2").arg(Code).arg(Interpreter_SysErrorMessage(Code)));
}
void Interpreter_RaiseLastWin32Error() { RaiseOSError(errno); }
bool Interpreter_Win32Check(bool RetVal)
{
    // errno is read straight away on the failing path, as further library calls could change it.
    // It keeps the last recorded failure and is not cleared by calls that succeed.
    if (!RetVal)
        RaiseOSError(errno);
    return RetVal;
}
// No locale data is read: the program's format settings are fixed, so the
// defaults are the answers.
QString Interpreter_GetLocaleStr(int32_t, int32_t, const QString &Default) { return Default; }
QString Interpreter_GetLocaleChar(int32_t, int32_t, const QString &Default) { return Default.left(1); }
void Interpreter_GetFormatSettings() {}
// Packages are not loaded by scripts.
int32_t Interpreter_LoadPackage(const QString &Name)
{
    throw EScriptRaised(ScriptExceptionClass(QStringLiteral("EPackageError")),
                        QStringLiteral("Can't load package %1.").arg(Name));
}
void Interpreter_UnloadPackage(int64_t) {}

// --- Characters of two elements ------------------------------------------------------
Byte Interpreter_ByteType(const QString &S, int32_t Index)
{
    // Index counts from 1. The results are 0 for a character of one element, 1 for the first half
    // of a surrogate pair and 2 for the second half. A half without its partner counts as 0, and
    // so does an index outside the text.
    if (Index < 1 || Index > S.size())
        return uint8_t(0);
    const QChar c = S.at(Index - 1);
    if (c.isHighSurrogate() && Index < S.size() && S.at(Index).isLowSurrogate())
        return uint8_t(1);
    if (c.isLowSurrogate() && Index > 1 && S.at(Index - 2).isHighSurrogate())
        return uint8_t(2);
    return uint8_t(0);
}
// The buffer form counts from 0, hence the shift by one.
Byte Interpreter_StrByteType(const QString &S, int32_t Index) { return Interpreter_ByteType(S, Index + 1); }
// Elements 1..MaxLen of S make how many characters.
int32_t Interpreter_ByteToCharLen(const QString &S, int32_t MaxLen)
{
    const qsizetype n = std::clamp<qsizetype>(MaxLen, 0, S.size());
    int32_t count = 0;
    // A pair takes two elements but raises the count once. In "a", a surrogate pair and "b" there
    // are four elements, and the first three make 2 characters. The look ahead goes to the end of
    // the text, so a pair cut by MaxLen still counts as one.
    for (qsizetype i = 0; i < n; ++i, ++count)
        if (S.at(i).isHighSurrogate() && i + 1 < S.size() && S.at(i + 1).isLowSurrogate())
            ++i;
    return count;
}
int32_t Interpreter_ByteToCharIndex(const QString &S, int32_t Index)
{
    if (Index < 1 || Index > S.size())
        return 0;
    // The characters before the element are counted and one is added. In the text of "a", a pair
    // and "b", element 4 is character 3.
    return Interpreter_ByteToCharLen(S, Index - 1) + 1;
}
// Characters 1..MaxLen of S take how many elements.
int32_t Interpreter_CharToByteLen(const QString &S, int32_t MaxLen)
{
    qsizetype i = 0;
    // Steps over MaxLen whole characters, or fewer when the text ends. For "a", a surrogate pair
    // and "b", 2 characters take 3 elements.
    for (int32_t c = 0; c < MaxLen && i < S.size(); ++c)
        i += S.at(i).isHighSurrogate() && i + 1 < S.size() && S.at(i + 1).isLowSurrogate() ? 2 : 1;
    return int32_t(i);
}
int32_t Interpreter_CharToByteIndex(const QString &S, int32_t Index)
{
    // The character exists only if the ones before it do not already use up the text; otherwise
    // the answer is 0. In "a", a pair and "b", character 3 starts at element 4 and character 4
    // gives 0.
    if (Index < 1 || Interpreter_CharToByteLen(S, Index - 1) >= S.size())
        return 0;
    return Interpreter_CharToByteLen(S, Index - 1) + 1;
}

// --- Buffers made for scripts ------------------------------------------------------
// The largest buffer a script may ask for, in characters.
constexpr int64_t MaxScriptBuffer = 16 * 1024 * 1024;
QString Interpreter_StrAlloc(int64_t Size)
{
    // The limit is tested before anything is allocated, so an oversized request becomes a script
    // exception that names EOutOfMemory.
    if (Size < 0 || Size > MaxScriptBuffer)
        throw EScriptRaised(ScriptExceptionClass(QStringLiteral("EOutOfMemory")), QStringLiteral("Out of memory"));
    // The text consists of Size 0 characters. Its length is Size, yet the character-buffer
    // routines see it as empty, because Terminated cuts it at the first one.
    return QString(qsizetype(Size), QChar(0));
}
// Script texts carry no recorded buffer size, and are never released here.
int32_t Interpreter_StrBufSize(const QString &) { return 0; }
void Interpreter_StrDispose(const QString &) {}

// --- Formatting into buffers ---------------------------------------------------------
// The buffers are copies: the formatted text is the result, never written
// into the caller's value beyond what a var parameter takes back.
void Interpreter_StrFmt(Variant &Value, TInterpreterArgs &Args)
{
    // The buffer argument at index 0 is not used, so the format stands at index 1 and the list at
    // index 2.
    Value = Variant(ScriptFormat(VarToStr(Args.Values[1]), Args.VarRecs(2)));
}
void Interpreter_StrLFmt(Variant &Value, TInterpreterArgs &Args)
{
    const int64_t max = ToInt64(Args.Values[1]);
    // The full text is formatted first and cut afterwards, so max limits the result but not the
    // work; ScriptFormat has its own limit for that.
    Value = Variant(Head(ScriptFormat(VarToStr(Args.Values[2]), Args.VarRecs(3)), max));
}
void Interpreter_FormatBuf(Variant &Value, TInterpreterArgs &Args)
{
    const int64_t bufLen = ToInt64(Args.Values[1]);
    // The format length at index 3 cuts the format before it is used, and the buffer length cuts
    // the finished text. Cutting "%d items" to 2 leaves just "%d".
    const QString fmt = Head(VarToStr(Args.Values[2]), ToInt64(Args.Values[3]));
    const QString text = Head(ScriptFormat(fmt, Args.VarRecs(4)), bufLen);
    // Index 0 is a var parameter here, so the text goes back to the script's variable while the
    // return value is its length after the cut.
    Args.Values[0] = Variant(text);
    Value = Variant(int32_t(text.size()));
}

// --- File dates and attributes ---------------------------------------------------------
int32_t Interpreter_FileGetDate(int64_t Handle)
{
    QFile *f = ScriptFiles().Find(Handle);
    return f ? PackFileDate(QFileInfo(*f).lastModified().toLocalTime()) : -1;
}
int32_t Interpreter_FileSetDate(const QString &FileName, int32_t Age)
{
    QFile f(FileName);
    // The failures are returned as error numbers, 2 for a missing file and 5 for a refused change,
    // and success is 0; nothing is thrown for them here.
    if (FileName.isEmpty() || !f.exists())
        return ErrorFileNotFound;
    const double when = Interpreter_FileDateToDateTime(Age);
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, sec = 0, ms = 0;
    DecodeDate(when, y, mo, d);
    DecodeTime(when, h, mi, sec, ms);
    // Qt sets a file time only on an open file. ReadWrite rather than WriteOnly keeps the content,
    // because WriteOnly alone would empty the file.
    if (!f.open(QIODevice::ReadWrite | QIODevice::ExistingOnly))
        return 5; // access denied
    return f.setFileTime(QDateTime(QDate(y, mo, d), QTime(h, mi, sec)), QFileDevice::FileModificationTime) ? 0 : 5;
}
// Only the read-only bit has a meaning for the files here.
int32_t Interpreter_FileSetAttr(const QString &FileName, int32_t Attr)
{
    if (FileName.isEmpty() || !QFileInfo::exists(FileName))
        return ErrorFileNotFound;
    QFile::Permissions p = QFile::permissions(FileName);
    // Both owner and user bits are changed, and Interpreter_FileGetAttr looks at the owner bit, so
    // a bit set here is read back there. The group and other bits stay as they were.
    const QFile::Permissions write = QFile::WriteOwner | QFile::WriteUser;
    p = (Attr & 1) ? (p & ~write) : (p | write);
    return QFile::setPermissions(FileName, p) ? 0 : 5;
}

// --- Memory blocks -----------------------------------------------------------------
// Blocks that AllocMem hands out. They live until the program ends (no
// routine of the unit frees them); each is limited in size and so is
// their total, and CompareMem reads only inside them.
constexpr int64_t MaxAllocMemBlock = int64_t(256) << 20;
constexpr int64_t MaxAllocMemTotal = int64_t(1) << 30;

struct TMemBlocks
{
    // Owns the memory, keyed by the start address. Sizes has the same keys and holds the size
    // asked for, which for an empty block is 0 although one byte is allocated.
    std::map<uintptr_t, std::unique_ptr<uint8_t[]>> Blocks;
    std::map<uintptr_t, int64_t> Sizes;
    int64_t Total = 0;
};
TMemBlocks &MemBlocks()
{
    static TMemBlocks blocks;
    return blocks;
}

void Interpreter_AllocMem(Variant &Value, TInterpreterArgs &Args)
{
    const int64_t size = ToInt64(Args.Values[0]);
    TMemBlocks &m = MemBlocks();
    // The order of the tests matters: once size is known to lie between 0 and the block limit, the
    // sum with Total cannot overflow. Blocks of 256 MB fill the total of 1 GB after four.
    if (size < 0 || size > MaxAllocMemBlock || m.Total + size > MaxAllocMemTotal)
        throw EScriptRaised(ScriptExceptionClass(QStringLiteral("EOutOfMemory")),
                            QStringLiteral("Out of memory: a block of %1 bytes is refused").arg(size));
    // make_unique for an array sets the bytes to zero. At least one byte is allocated, so that an
    // empty block also gets an address of its own to serve as a key.
    auto block = std::make_unique<uint8_t[]>(size_t(std::max<int64_t>(size, 1)));
    void *p = block.get();
    m.Sizes[uintptr_t(p)] = size;
    m.Blocks[uintptr_t(p)] = std::move(block);
    m.Total += size;
    // The script receives the bare address. Interpreter_CompareMem takes such addresses back and
    // checks them against the recorded sizes.
    Value = P2V(p);
}

// Whether Length bytes from P lie inside one block of AllocMem.
bool InsideMemBlock(const void *P, int64_t Length)
{
    const auto &sizes = MemBlocks().Sizes;
    const uintptr_t at = uintptr_t(P);
    // Finds the first block that starts above the address; the one before it is the only block
    // that can contain the address. If there is none before it, the address lies below every
    // block.
    auto it = sizes.upper_bound(at);
    if (it == sizes.begin())
        return false;
    --it;
    // For a block at 1000 with 16 bytes, address 1010 and length 6 give 10 + 6 = 16 and pass,
    // while length 7 gives 17 and fails. The caller has already dealt with lengths of 0 or less,
    // which the unsigned sum relies on.
    return at - it->first + uint64_t(Length) <= uint64_t(it->second);
}

// Equal bytes; only memory of AllocMem blocks is read, any other address
// is an access violation.
void Interpreter_CompareMem(Variant &Value, TInterpreterArgs &Args)
{
    const void *p1 = V2P(Args.Values[0]);
    const void *p2 = V2P(Args.Values[1]);
    const int64_t length = ToInt64(Args.Values[2]);
    // No bytes are compared for such a length, so the result is true whatever the addresses are,
    // even for nil.
    if (length <= 0) {
        Value = Variant(true);
        return;
    }
    // Both ranges have to pass before memcmp touches either one. A range that runs from one block
    // into another also fails, even if the blocks happen to be adjacent.
    if (!InsideMemBlock(p1, length) || !InsideMemBlock(p2, length))
        throw EAccessViolation(QStringLiteral("Access violation: CompareMem outside the memory of AllocMem"));
    Value = Variant(std::memcmp(p1, p2, size_t(length)) == 0);
}

// --- Exception helpers --------------------------------------------------------------
// The exception the innermost running handler is handling (the object an
// on-clause names it by, when there is one); nil outside handlers. There is
// no machine address of a raise: ExceptAddr gives a token that stays the
// same while one exception is handled and differs between the exceptions
// of nested handlers.
void Interpreter_ExceptObject(Variant &Value, TInterpreterArgs &) { Value = O2V(THandledException::CurrentObject()); }
void Interpreter_ExceptAddr(Variant &Value, TInterpreterArgs &) { Value = P2V(THandledException::CurrentAddress()); }

// The standard text for an exception object: its class and its message.
QString StandardExceptionMessage(const Variant &ExceptObject, const Variant &ExceptAddr)
{
    TObject *obj = V2O(ExceptObject);
    // The converted address is not used: it takes no part in the text.
    V2P(ExceptAddr);
    if (!obj)
        return QString();
    QString message;
    // An object outside the exception family has no message, so the text then consists of its
    // class name only.
    if (auto *e = dynamic_cast<TScriptExceptionObject *>(obj))
        message = e->FMessage;
    QString text = QStringLiteral("Exception %1").arg(obj->ClassName());
    if (!message.isEmpty())
        text += QStringLiteral(": ") + message;
    // The text ends in exactly one added full stop unless the message brings its own. The class
    // EConvertError with the message "bad number" gives "Exception EConvertError: bad number."
    if (!text.endsWith(u'.'))
        text += u'.';
    return text;
}
// ExceptionErrorMessage(ExceptObject, ExceptAddr, Buffer, Size): the
// length of the standard message cut to Size characters (the script's
// text is not written to).
void Interpreter_ExceptionErrorMessage(Variant &Value, TInterpreterArgs &Args)
{
    const QString text = StandardExceptionMessage(Args.Values[0], Args.Values[1]);
    const int32_t size = ToInt32(Args.Values[3]);
    // A negative Size counts as 0. A text of 40 characters gives 40 for a Size of 100 and 10 for a
    // Size of 10.
    Value = Variant(int32_t(std::clamp<qsizetype>(text.size(), 0, std::max(size, 0))));
}
void Interpreter_ShowException(Variant &, TInterpreterArgs &Args)
{
    // For nil the text is empty, and the box is still shown.
    const QString text = StandardExceptionMessage(Args.Values[0], Args.Values[1]);
    GuiPart().MessageBox(text, QStringLiteral("Error"), 0x10);
}

} // namespace

static void BuildSysUtilsUnit(TUnit &u)
{
    u.ExtUnit(QStringLiteral("SysUtils"));
    TClass exc = ScriptExceptionBaseClass();
    // The constructors make an object of the class value they are called
    // on: the other exception classes' values find them here too.
    u.Class(exc)
        .Get(exc, QStringLiteral("Create"), &Exception_Create, 1, {}, varObject())
        .NotImplementedGet(exc, QStringLiteral("CreateFmt"), 2)
        .Get(exc, QStringLiteral("CreateRes"), &Exception_CreateRes, 1, {}, varObject())
        .NotImplementedGet(exc, QStringLiteral("CreateResFmt"), 2)
        .Get(exc, QStringLiteral("CreateHelp"), &Exception_CreateHelp, 2, {}, varObject())
        .NotImplementedGet(exc, QStringLiteral("CreateFmtHelp"), 3)
        .Get(exc, QStringLiteral("CreateResHelp"), &Exception_CreateResHelp, 2, {}, varObject())
        .NotImplementedGet(exc, QStringLiteral("CreateResFmtHelp"), 3)
        .Get(exc, QStringLiteral("HelpContext"), &Exception_Read_HelpContext, 0)
        .Set(exc, QStringLiteral("HelpContext"), &Exception_Write_HelpContext, 0)
        .Get(exc, QStringLiteral("Message"), &Exception_Read_Message, 0)
        .Set(exc, QStringLiteral("Message"), &Exception_Write_Message, 0);
    // These classes are registered by name without members of their own. Interpreter_StrAlloc,
    // RaiseOSError and Interpreter_LoadPackage look up three of them by the same spelling, so the
    // names have to agree.
    for (const char *name :
         {"EAbort", "EOutOfMemory", "EInOutError", "EIntError", "EDivByZero", "ERangeError", "EIntOverflow",
          "EMathError", "EInvalidOp", "EZeroDivide", "EOverflow", "EUnderflow", "EInvalidPointer", "EInvalidCast",
          "EConvertError", "EAccessViolation", "EPrivilege", "EControlC", "EVariantError", "EPropReadOnly",
          "EPropWriteOnly", "EExternalException", "EAssertionFailed", "EAbstractError", "EIntfCastError",
          "EInvalidContainer", "EInvalidInsert", "EPackageError", "EOSError"})
        u.Class(ScriptExceptionClass(QString::fromLatin1(name)));

    // Function registers a handler that works on the argument array itself and needs the parameter
    // count. Func takes a routine with typed parameters, so its count and types come from the
    // signature.
    u.Function(QStringLiteral("AllocMem"), &Interpreter_AllocMem, 1);
    u.Func<&Interpreter_UpperCase>(QStringLiteral("UpperCase"))
        .Func<&Interpreter_LowerCase>(QStringLiteral("LowerCase"))
        .Func<&Interpreter_CompareStr>(QStringLiteral("CompareStr"));
    u.Function(QStringLiteral("CompareMem"), &Interpreter_CompareMem, 3);
    u.Func<&Interpreter_CompareText>(QStringLiteral("CompareText"))
        .Func<&Interpreter_AnsiUpperCase>(QStringLiteral("AnsiUpperCase"))
        .Func<&Interpreter_AnsiLowerCase>(QStringLiteral("AnsiLowerCase"))
        .Func<&Interpreter_AnsiCompareStr>(QStringLiteral("AnsiCompareStr"))
        .Func<&Interpreter_AnsiCompareText>(QStringLiteral("AnsiCompareText"))
        .Func<&Interpreter_AnsiStrComp>(QStringLiteral("AnsiStrComp"))
        .Func<&Interpreter_AnsiStrIComp>(QStringLiteral("AnsiStrIComp"))
        .Func<&Interpreter_AnsiStrLComp>(QStringLiteral("AnsiStrLComp"))
        .Func<&Interpreter_AnsiStrLIComp>(QStringLiteral("AnsiStrLIComp"))
        .Func<&Interpreter_AnsiStrLower>(QStringLiteral("AnsiStrLower"))
        .Func<&Interpreter_AnsiStrUpper>(QStringLiteral("AnsiStrUpper"))
        .Func<&Interpreter_AnsiLastChar>(QStringLiteral("AnsiLastChar"))
        .Func<&Interpreter_AnsiStrLastChar>(QStringLiteral("AnsiStrLastChar"))
        .Func<&Interpreter_Trim>(QStringLiteral("Trim"))
        .Func<&Interpreter_TrimLeft>(QStringLiteral("TrimLeft"))
        .Func<&Interpreter_TrimRight>(QStringLiteral("TrimRight"))
        .Func<&Interpreter_QuotedStr>(QStringLiteral("QuotedStr"))
        .Func<&Interpreter_AnsiQuotedStr>(QStringLiteral("AnsiQuotedStr"))
        .Func<&Interpreter_AnsiExtractQuotedStr>(QStringLiteral("AnsiExtractQuotedStr"))
        .Func<&Interpreter_ExtractQuotedString>(QStringLiteral("ExtractQuotedString"))
        .Func<&Interpreter_AdjustLineBreaks>(QStringLiteral("AdjustLineBreaks"))
        .Func<&Interpreter_IsValidIdent>(QStringLiteral("IsValidIdent"))
        .Func<&Interpreter_IntToStr>(QStringLiteral("IntToStr"))
        .Func<&Interpreter_IntToHex>(QStringLiteral("IntToHex"))
        .Func<&Interpreter_StrToInt>(QStringLiteral("StrToInt"))
        .Func<&Interpreter_StrToIntDef>(QStringLiteral("StrToIntDef"))
        .Func<&Interpreter_LoadStr>(QStringLiteral("LoadStr"))
        .Func<&Interpreter_FileOpen>(QStringLiteral("FileOpen"))
        .Func<&Interpreter_FileCreate>(QStringLiteral("FileCreate"))
        .Func<&Interpreter_FileRead>(QStringLiteral("FileRead"))
        .Func<&Interpreter_FileWrite>(QStringLiteral("FileWrite"))
        .Func<&Interpreter_FileSeek>(QStringLiteral("FileSeek"))
        .Func<&Interpreter_FileClose>(QStringLiteral("FileClose"));
    u.Func<&Interpreter_FileAge>(QStringLiteral("FileAge"));
    u.Func<&Interpreter_FileExists>(QStringLiteral("FileExists"));
    // varVarFlag marks the var parameters by position, which has to match the index the handler
    // uses: the search record is the third argument of FindFirst but the first of FindNext and
    // FindClose.
    u.Function(QStringLiteral("FindFirst"), &Interpreter_FindFirst, 3, TypeArray({0, 0, varVarFlag}))
        .Function(QStringLiteral("FindNext"), &Interpreter_FindNext, 1, TypeArray({varVarFlag}))
        .Function(QStringLiteral("FindClose"), &Interpreter_FindClose, 1, TypeArray({varVarFlag}));
    u.Func<&Interpreter_FileGetDate>(QStringLiteral("FileGetDate"))
        .Func<&Interpreter_FileSetDate>(QStringLiteral("FileSetDate"));
    u.Func<&Interpreter_FileGetAttr>(QStringLiteral("FileGetAttr"));
    u.Func<&Interpreter_FileSetAttr>(QStringLiteral("FileSetAttr"));
    // The last entry of this chain gives ExpandUNCFileName the same routine as ExpandFileName, so
    // both return the same result.
    u.Func<&Interpreter_DeleteFile>(QStringLiteral("DeleteFile"))
        .Func<&Interpreter_RenameFile>(QStringLiteral("RenameFile"))
        .Func<&Interpreter_ChangeFileExt>(QStringLiteral("ChangeFileExt"))
        .Func<&Interpreter_ExtractFilePath>(QStringLiteral("ExtractFilePath"))
        .Func<&Interpreter_ExtractFileDir>(QStringLiteral("ExtractFileDir"))
        .Func<&Interpreter_ExtractFileDrive>(QStringLiteral("ExtractFileDrive"))
        .Func<&Interpreter_ExtractFileName>(QStringLiteral("ExtractFileName"))
        .Func<&Interpreter_ExtractFileExt>(QStringLiteral("ExtractFileExt"))
        .Func<&Interpreter_ExpandFileName>(QStringLiteral("ExpandFileName"))
        .Func<&Interpreter_ExpandFileName>(QStringLiteral("ExpandUNCFileName"));
    u.Func<&Interpreter_ExtractRelativePath>(QStringLiteral("ExtractRelativePath"))
        .Func<&Interpreter_FileSearch>(QStringLiteral("FileSearch"))
        .Func<&Interpreter_DiskFree>(QStringLiteral("DiskFree"))
        .Func<&Interpreter_DiskSize>(QStringLiteral("DiskSize"))
        .Func<&Interpreter_FileDateToDateTime>(QStringLiteral("FileDateToDateTime"))
        .Func<&Interpreter_DateTimeToFileDate>(QStringLiteral("DateTimeToFileDate"));
    u.Func<&Interpreter_GetCurrentDir>(QStringLiteral("GetCurrentDir"))
        .Func<&Interpreter_SetCurrentDir>(QStringLiteral("SetCurrentDir"))
        .Func<&Interpreter_CreateDir>(QStringLiteral("CreateDir"))
        .Func<&Interpreter_RemoveDir>(QStringLiteral("RemoveDir"))
        .Func<&Interpreter_StrLen>(QStringLiteral("StrLen"))
        .Func<&Interpreter_StrEnd>(QStringLiteral("StrEnd"));
    u.Func<&Interpreter_StrMove>(QStringLiteral("StrMove"));
    u.Func<&Interpreter_StrCopy>(QStringLiteral("StrCopy"));
    u.Func<&Interpreter_StrECopy>(QStringLiteral("StrECopy"));
    // StrPCopy and StrPLCopy share the routines of StrCopy and StrLCopy, since buffers and strings
    // are both plain texts here. A change to one of those routines changes both script names.
    u.Func<&Interpreter_StrLCopy>(QStringLiteral("StrLCopy"))
        .Func<&Interpreter_StrCopy>(QStringLiteral("StrPCopy"))
        .Func<&Interpreter_StrLCopy>(QStringLiteral("StrPLCopy"))
        .Func<&Interpreter_StrCat>(QStringLiteral("StrCat"))
        .Func<&Interpreter_StrLCat>(QStringLiteral("StrLCat"));
    u.Func<&Interpreter_StrComp>(QStringLiteral("StrComp"))
        .Func<&Interpreter_StrIComp>(QStringLiteral("StrIComp"))
        .Func<&Interpreter_StrLComp>(QStringLiteral("StrLComp"))
        .Func<&Interpreter_StrLIComp>(QStringLiteral("StrLIComp"));
    u.Func<&Interpreter_StrScan>(QStringLiteral("StrScan"))
        .Func<&Interpreter_StrRScan>(QStringLiteral("StrRScan"))
        .Func<&Interpreter_StrPos>(QStringLiteral("StrPos"));
    u.Func<&Interpreter_StrUpper>(QStringLiteral("StrUpper"))
        .Func<&Interpreter_StrLower>(QStringLiteral("StrLower"));
    u.Func<&Interpreter_StrPas>(QStringLiteral("StrPas"));
    u.Func<&Interpreter_StrAlloc>(QStringLiteral("StrAlloc"))
        .Func<&Interpreter_StrBufSize>(QStringLiteral("StrBufSize"));
    u.Func<&Interpreter_StrNew>(QStringLiteral("StrNew"));
    u.Func<&Interpreter_StrDispose>(QStringLiteral("StrDispose"));
    // The open list of values counts as one argument, so Format has 2 parameters and FmtStr has 3.
    // The handlers pass the index of that list to VarRecs.
    u.Function(QStringLiteral("Format"), &Interpreter_Format, 2)
        .Function(QStringLiteral("FmtStr"), &Interpreter_FmtStr, 3, TypeArray({varVarFlag, 0, 0}));
    u.Function(QStringLiteral("StrFmt"), &Interpreter_StrFmt, 3)
        .Function(QStringLiteral("StrLFmt"), &Interpreter_StrLFmt, 4)
        .Function(QStringLiteral("FormatBuf"), &Interpreter_FormatBuf, 5, TypeArray({varVarFlag, 0, 0, 0, 0}));
    u.Func<&Interpreter_FloatToStr>(QStringLiteral("FloatToStr"));
    u.Func<&Interpreter_CurrToStr>(QStringLiteral("CurrToStr"));
    u.Func<&Interpreter_FloatToStrF>(QStringLiteral("FloatToStrF"));
    u.Func<&Interpreter_CurrToStrF>(QStringLiteral("CurrToStrF"));
    u.Func<&Interpreter_FormatFloat>(QStringLiteral("FormatFloat"));
    u.Func<&Interpreter_FormatCurr>(QStringLiteral("FormatCurr"));
    u.Func<&Interpreter_StrToFloat>(QStringLiteral("StrToFloat"));
    u.Func<&Interpreter_StrToCurr>(QStringLiteral("StrToCurr"));
    u.Func<&Interpreter_EncodeDate>(QStringLiteral("EncodeDate"))
        .Func<&Interpreter_EncodeTime>(QStringLiteral("EncodeTime"))
        .Func<&Interpreter_DecodeDate>(QStringLiteral("DecodeDate"))
        .Func<&Interpreter_DecodeTime>(QStringLiteral("DecodeTime"))
        .Func<&Interpreter_DayOfWeek>(QStringLiteral("DayOfWeek"))
        .Func<&Interpreter_Date>(QStringLiteral("Date"))
        .Func<&Interpreter_Time>(QStringLiteral("Time"))
        .Func<&Interpreter_Now>(QStringLiteral("Now"))
        .Func<&Interpreter_IncMonth>(QStringLiteral("IncMonth"))
        .Func<&Interpreter_IsLeapYear>(QStringLiteral("IsLeapYear"))
        .Func<&Interpreter_DateToStr>(QStringLiteral("DateToStr"))
        .Func<&Interpreter_TimeToStr>(QStringLiteral("TimeToStr"))
        .Func<&Interpreter_DateTimeToStr>(QStringLiteral("DateTimeToStr"))
        .Func<&Interpreter_StrToDate>(QStringLiteral("StrToDate"))
        .Func<&Interpreter_StrToTime>(QStringLiteral("StrToTime"))
        .Func<&Interpreter_StrToDateTime>(QStringLiteral("StrToDateTime"))
        .Func<&Interpreter_FormatDateTime>(QStringLiteral("FormatDateTime"))
        .Func<&Interpreter_DateTimeToString>(QStringLiteral("DateTimeToString"));
    u.Func<&Interpreter_SysErrorMessage>(QStringLiteral("SysErrorMessage"))
        .Func<&Interpreter_GetLocaleStr>(QStringLiteral("GetLocaleStr"))
        .Func<&Interpreter_GetLocaleChar>(QStringLiteral("GetLocaleChar"))
        .Func<&Interpreter_GetFormatSettings>(QStringLiteral("GetFormatSettings"));
    u.Function(QStringLiteral("ExceptObject"), &Interpreter_ExceptObject, 0)
        .Function(QStringLiteral("ExceptAddr"), &Interpreter_ExceptAddr, 0)
        .Function(QStringLiteral("ExceptionErrorMessage"), &Interpreter_ExceptionErrorMessage, 4)
        .Function(QStringLiteral("ShowException"), &Interpreter_ShowException, 2);
    u.Func<&Interpreter_Abort>(QStringLiteral("Abort"));
    u.Func<&Interpreter_OutOfMemoryError>(QStringLiteral("OutOfMemoryError"))
        .Func<&Interpreter_Beep>(QStringLiteral("Beep"));
    u.Func<&Interpreter_ByteType>(QStringLiteral("ByteType"))
        .Func<&Interpreter_StrByteType>(QStringLiteral("StrByteType"))
        .Func<&Interpreter_ByteToCharLen>(QStringLiteral("ByteToCharLen"))
        .Func<&Interpreter_CharToByteLen>(QStringLiteral("CharToByteLen"))
        .Func<&Interpreter_ByteToCharIndex>(QStringLiteral("ByteToCharIndex"))
        .Func<&Interpreter_CharToByteIndex>(QStringLiteral("CharToByteIndex"));
    u.Func<&Interpreter_IsPathDelimiter>(QStringLiteral("IsPathDelimiter"))
        .Func<&Interpreter_IsDelimiter>(QStringLiteral("IsDelimiter"))
        .Func<&Interpreter_LastDelimiter>(QStringLiteral("LastDelimiter"));
    u.Func<&Interpreter_AnsiCompareFileName>(QStringLiteral("AnsiCompareFileName"))
        .Func<&Interpreter_AnsiLowerCaseFileName>(QStringLiteral("AnsiLowerCaseFileName"))
        .Func<&Interpreter_AnsiUpperCaseFileName>(QStringLiteral("AnsiUpperCaseFileName"));
    // The three AnsiStr names below reuse the plain buffer searches, which compare whole QString
    // characters and so need no variant of their own.
    u.Func<&Interpreter_AnsiPos>(QStringLiteral("AnsiPos"))
        .Func<&Interpreter_StrPos>(QStringLiteral("AnsiStrPos"))
        .Func<&Interpreter_StrRScan>(QStringLiteral("AnsiStrRScan"))
        .Func<&Interpreter_StrScan>(QStringLiteral("AnsiStrScan"));
    u.Func<&Interpreter_LoadPackage>(QStringLiteral("LoadPackage"))
        .Func<&Interpreter_UnloadPackage>(QStringLiteral("UnloadPackage"))
        .Func<&Interpreter_RaiseLastWin32Error>(QStringLiteral("RaiseLastWin32Error"))
        .Func<&Interpreter_Win32Check>(QStringLiteral("Win32Check"));

    // Interpreter_FileOpen reads only the two low bits, so the share values from 0x10 up have no
    // effect there. Of the attribute bits, 1, 2, 0x10 and 0x20 are the ones
    // Interpreter_FileGetAttr can report.
    AddConsts(u, {{u"fmOpenRead", 0},
                  {u"fmOpenWrite", 1},
                  {u"fmOpenReadWrite", 2},
                  {u"fmShareCompat", 0},
                  {u"fmShareExclusive", 0x10},
                  {u"fmShareDenyWrite", 0x20},
                  {u"fmShareDenyRead", 0x30},
                  {u"fmShareDenyNone", 0x40},
                  {u"faReadOnly", 1},
                  {u"faHidden", 2},
                  {u"faSysFile", 4},
                  {u"faDirectory", 0x10},
                  {u"faArchive", 0x20},
                  {u"faAnyFile", 0x1FF}});
    // The size, the field offsets and the two functions all describe TSearchRecNative, and the
    // create and dispose functions have to stay a pair, as the one uses new and the other delete.
    u.Record(QStringLiteral("TSearchRec"), int32_t(sizeof(TSearchRecNative)), SearchRecFields(),
             &Interpreter_NewTSearchRec, &Interpreter_DisposeTSearchRec);
}

const TUnitSource SysUtilsSource{u"SysUtils", &BuildSysUtilsUnit};

const TUnit &SysUtilsUnit()
{
    // The unit is built at the first call and only once; later calls return the same object.
    static const TUnit unit(SysUtilsSource);
    return unit;
}

} // namespace DQBind
