// The utility unit through the real interpreter: exceptions, text,
// conversions and Format, dates, file names, file handles in a temporary
// folder, and the character-buffer routines.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "BindingsTestSupport.h"

// Covers the ways a script makes an exception object itself, and the ways a handler receives one.
// Objects the script makes with Create are freed by the script; an object caught in a handler is
// not freed here, because the interpreter owns it.
TEST(SysUtilsUnit, ExceptionsAreMadeCaughtByClassAndRead)
{
    // A row with a text expects the echoed values joined by '|'; a row with nullptr expects the
    // script to end in an error, and the values after it describe that error.
    // ExceptionErrorMessage returns the length of the text it made, cut at its last argument: the
    // message is 32 characters, the standard text around it brings the whole to 58, a limit of 5
    // gives 5, and a nil exception gives 0. A resource number that has no text, such as -7, gives
    // an empty message and not an error.
    const TBoundCase cases[] = {
        {"var e: Exception; begin e := Exception.Create('m'); Echo(e.Message); e.Message := 'n'; Echo(e.Message); "
         "e.Free; end;",
         "m|n"},
        {"var e: Exception; begin e := Exception.CreateHelp('h', 12); Echo(e.HelpContext); e.HelpContext := 3; "
         "Echo(e.HelpContext); e.Free; end;",
         "12|3"},
        {"var e: Exception; begin e := Exception.CreateRes(45000); Echo(e.Message); e.Free; end;", "查找文本"},
        {"var e: Exception; begin e := Exception.CreateResHelp(-7, 5); Echo(e.Message = ''); Echo(e.HelpContext); "
         "e.Free; end;",
         "True|5"},
        {"begin try StrToInt('x'); except on E: EConvertError do Echo('convert ' + E.Message); end; end;",
         "convert 'x' is not a valid integer value"},
        {"begin try raise Exception.CreateHelp('boom', 9); except on E: Exception do begin Echo(E.Message); "
         "Echo(E.HelpContext); end; end; end;",
         "boom|9"},
        {"begin try Abort; except on E: EAbort do Echo('aborted'); end; end;", "aborted"},
        {"begin Exception.CreateFmt('m', ['x']); end;", nullptr, 2, "Exception.CreateFmt"},
        // The handler's own variable carries the exception; the helpers
        // give its standard text.
        {"var s: string; begin Echo(ExceptObject = nil); try StrToInt('x'); except on E: EConvertError do begin "
         "Echo(ExceptionErrorMessage(E, ExceptAddr, s, 1000)); Echo(ExceptionErrorMessage(E, nil, s, 5)); "
         "Echo(ExceptionErrorMessage(nil, nil, s, 5)); end; end; end;",
         "True|58|5|0"},
        {"begin Exception.CreateResFmtHelp(1, ['x'], 2); end;", nullptr, 2, "not implemented"},
    };
    // No folder is passed here, so a row in this table must not use $DIR; the tests that do use it
    // pass their temporary folder as the third argument.
    RunBoundCases(cases, std::size(cases));
}

// Pins down the lifetime of the handled exception: ExceptObject is set from the entry of a handler
// to its end, and falls back to the outer exception when a nested handler ends. Code that pushes
// or pops handlers has to keep both directions right, also across routine calls and a re-raise.
TEST(SysUtilsUnit, ExceptObjectIsTheExceptionBeingHandled)
{
    // In the nested row, a holds the outer token. The inner handler gets a different one, so a = b
    // is False, and after the inner handler ends ExceptAddr equals a again. In the lifetime rows,
    // a script variable that still refers to the exception reads as nil once the handler is over,
    // and freeing the object through ExceptObject is error 59.
    const TBoundCase cases[] = {
        // A handler without on-clauses still sees its exception; outside
        // handlers, and in a finally part, there is none.
        {"begin Echo(ExceptObject = nil); Echo(ExceptAddr = nil); try StrToInt('x'); except "
         "Echo(Exception(ExceptObject).Message); Echo(ExceptObject.ClassName); Echo(ExceptAddr <> nil); end; "
         "Echo(ExceptObject = nil); Echo(ExceptAddr = nil); end;",
         "True|True|'x' is not a valid integer value|EConvertError|True|True|True"},
        {"begin try try raise Exception.Create('f'); finally Echo(ExceptObject = nil); end; except "
         "Echo(Exception(ExceptObject).Message); end; end;",
         "True|f"},
        // An on-clause's variable and ExceptObject are one object.
        {"begin try raise Exception.CreateHelp('h', 4); except on E: Exception do begin Echo(ExceptObject = E); "
         "Echo(Exception(ExceptObject).HelpContext); end; end; end;",
         "True|4"},
        // Nested handlers: the inner exception while the inner handler runs,
        // the outer one again after it; each has its own address token,
        // which stays the same while it is handled.
        {"var a, b: Variant; begin try raise Exception.Create('outer'); except a := ExceptAddr; "
         "try raise Exception.Create('inner'); except b := ExceptAddr; Echo(Exception(ExceptObject).Message); "
         "Echo(a = b); end; Echo(Exception(ExceptObject).Message); Echo(a = ExceptAddr); end; "
         "Echo(ExceptObject = nil); end;",
         "inner|False|outer|True|True"},
        // Routines called from a handler see its exception too.
        {"program Deep; procedure Show; begin Echo(Exception(ExceptObject).Message); end; "
         "begin try raise Exception.Create('deep'); except Show; end; end.",
         "deep"},
        // A change through ExceptObject travels with a re-raise.
        {"begin try try raise Exception.Create('a'); except Exception(ExceptObject).Message := 'b'; raise; end; "
         "except on E: Exception do Echo(E.Message); end; end;",
         "b"},
        // The object does not outlive its handler, and only the handler
        // frees it.
        {"var o: Exception; begin try raise Exception.Create('a'); except o := Exception(ExceptObject); end; "
         "Echo(o = nil); end;",
         "True"},
        {"var o: Exception; begin try raise Exception.Create('a'); except o := Exception(ExceptObject); o.Free; "
         "end; end;",
         nullptr, 59},
        // Freeing the on-clause's variable leaves ExceptObject a fresh object.
        {"begin try raise Exception.Create('a'); except on E: Exception do begin E.Free; "
         "Echo(Exception(ExceptObject).Message); end; end; end;",
         "a"},
    };
    RunBoundCases(cases, std::size(cases));
}

// Separates the plain routines from the Ansi ones: UpperCase changes ASCII letters only and leaves
// 'ä' alone, while AnsiUpperCase turns it into 'Ä'.
TEST(SysUtilsUnit, TextCaseComparisonAndQuoting)
{
    // Positions count from 1, so LastDelimiter finds the dot of 'a/b.c' at 4, and an index past
    // the end is False, not an error. AdjustLineBreaks makes a lone line feed or carriage return
    // into a pair: three letters and two pairs give 7. AnsiExtractQuotedStr takes the quoted part
    // off its variable and leaves the rest, 'd'; a text that does not begin with the quote gives
    // an empty result and stays as it was.
    const TBoundCase cases[] = {
        {"begin Echo(UpperCase('abcä')); Echo(AnsiUpperCase('abcä')); Echo(LowerCase('ABC')); end;", "ABCä|ABCÄ|abc"},
        {"begin Echo(CompareText('abc', 'ABC')); Echo(CompareStr('a', 'b') < 0); Echo(AnsiStrComp('b', 'a')); "
         "Echo(AnsiStrIComp('A', 'a')); Echo(AnsiStrLComp('abX', 'abY', 2)); end;",
         "0|True|1|0|0"},
        {"begin Echo('[' + Trim('  a b  ') + ']'); Echo('[' + TrimLeft('  a ') + ']'); "
         "Echo('[' + TrimRight(' a  ') + ']'); end;",
         "[a b]|[a ]|[ a]"},
        {"begin Echo(QuotedStr('it''s')); Echo(AnsiQuotedStr('a|b', '|')); end;", "'it''s'||a||b|"},
        {"var s: string; begin s := '''ab''''c''d'; Echo(AnsiExtractQuotedStr(s, '''')); Echo(s); end;",
         "ab'c|d"},
        {"var s: string; begin s := 'xy'; Echo('[' + AnsiExtractQuotedStr(s, '''') + ']'); Echo(s); end;", "[]|xy"},
        {"begin Echo(ExtractQuotedString('\"a\"\"b\"c', '\"')); end;", "a\"b"},
        {"begin Echo(Length(AdjustLineBreaks('a' + Chr(10) + 'b' + Chr(13) + 'c'))); end;", "7"},
        {"begin Echo(IsValidIdent('_a1')); Echo(IsValidIdent('a.b')); Echo(IsValidIdent('1a')); end;",
         "True|False|False"},
        {"begin Echo(AnsiLastChar('abc')); Echo('[' + AnsiLastChar('') + ']'); Echo(AnsiPos('c', 'abc')); "
         "Echo(AnsiPos('x', 'abc')); end;",
         "c|[]|3|0"},
        {"begin Echo(GetLocaleStr(0, 1, 'dflt')); Echo(GetLocaleChar(0, 1, 'xy')); GetFormatSettings; "
         "Echo(Win32Check(True)); end;",
         "dflt|x|True"},
        {"begin try LoadPackage('p.bpl'); except on E: EPackageError do Echo(E.Message); end; end;",
         "Can't load package p.bpl."},
        {"begin Win32Check(False); end;", nullptr, 0, "System Error"},
        {"begin Echo(LastDelimiter('/.', 'a/b.c')); Echo(IsDelimiter('/', 'a/b', 2)); "
         "Echo(IsPathDelimiter('a', 1)); Echo(IsDelimiter('/', 'a', 9)); end;",
         "4|True|False|False"},
    };
    // Where '|' is itself the quote character, the expected text mixes it with the separator:
    // 'it''s' quoted, one separator, then |a||b| reads as 'it''s'||a||b|.
    RunBoundCases(cases, std::size(cases));
}

// Checks the number conversions in both directions and the Format family, including values beyond
// 32 bits and the errors for input that does not convert.
TEST(SysUtilsUnit, ConversionsAndFormat)
{
    // FormatBuf takes two limits: 5 is how much of the format is used, so '%d-%dxyz' is read as
    // '%d-%d', and 4 is the room in the buffer. The result '1-2' fits, and its length 3 is
    // returned. StrLFmt cuts its output instead, 123456 to '123'. A width pads on the left, so
    // 2.26 in '%5.1f' is rounded to 2.3 and gets two spaces. Format kind 9 is outside the
    // enumeration and is refused before any text is made.
    const TBoundCase cases[] = {
        {"begin Echo(IntToStr(3000000000)); Echo(IntToHex(255, 4)); Echo(StrToIntDef('x', 7)); "
         "Echo(StrToInt(' 12')); end;",
         "3000000000|00FF|7|12"},
        // Floating list elements travel as doubles, not as four-decimal currency.
        {"begin Echo(Format('%d-%s', [5, 'x'])); Echo(Format('%.6f', [3.14159265])); "
         "Echo(Format('%5.1f|', [2.26])); end;",
         "5-x|3.141593|  2.3|"},
        {"var r: string; begin FmtStr(r, '%d', [42]); Echo(r); end;", "42"},
        {"var b: string; n: Integer; begin Echo(StrFmt('', '%d|%s', [1, 'a'])); Echo(StrLFmt('', 3, '%d', [123456])); "
         "b := ''; n := FormatBuf(b, 4, '%d-%dxyz', 5, [1, 2]); Echo(n); Echo(b); end;",
         "1|a|123|3|1-2"},
        {"begin Echo(FloatToStr(0.1)); Echo(FormatFloat('0.00', 2.5)); Echo(FloatToStrF(1234.5, 2, 15, 1)); "
         "Echo(StrToFloat('1.5') * 2); end;",
         "0.1|2.50|1234.5|3"},
        {"begin Echo(CurrToStr(1.5)); Echo(FormatCurr('0.00', 2.5)); Echo(StrToCurr('1.25') * 4); "
         "Echo(CurrToStrF(1234.5, 2, 2)); end;",
         "1.5|2.50|5|1234.50"},
        {"begin Format('%d', ['x']); end;", nullptr, 0, "invalid or incompatible"},
        {"begin StrToFloat('1,5x'); end;", nullptr, 0, "not a valid floating point value"},
        {"begin FloatToStrF(1, 9, 15, 1); end;", nullptr, 0, "Range check error"},
    };
    RunBoundCases(cases, std::size(cases));
}

// Checks that encoding and decoding undo each other, and the calendar's edges: 29 February, the
// century rule for leap years, and a month step from a day the next month does not have.
TEST(SysUtilsUnit, DatesEncodeDecodeAndFormat)
{
    // IncMonth keeps the day within the target month, so 31 January 2024 becomes 29 February. The
    // packed date holds year minus 1980, month and day in its upper 16 bits, and hour, minute and
    // half the seconds in the lower: 44, 2, 29, 13, 4, 3 make 1482516611. Second 7 is stored as 3
    // and comes back as 6. A year before 1980 has no packed form and gives -1. DateToStr writes no
    // leading zeros, unlike the 'yyyy-mm-dd' format.
    const TBoundCase cases[] = {
        {"var y, m, d: Word; begin DecodeDate(EncodeDate(2024, 2, 29), y, m, d); Echo(y); Echo(m); Echo(d); end;",
         "2024|2|29"},
        {"var h, m, s, ms: Word; begin DecodeTime(EncodeTime(13, 4, 5, 6), h, m, s, ms); "
         "Echo(h); Echo(m); Echo(s); Echo(ms); end;",
         "13|4|5|6"},
        // 2024-03-03 is a Sunday.
        {"begin Echo(DayOfWeek(EncodeDate(2024, 3, 3))); Echo(IsLeapYear(1900)); Echo(IsLeapYear(2000)); end;",
         "1|False|True"},
        {"begin Echo(FormatDateTime('yyyy-mm-dd', IncMonth(EncodeDate(2024, 1, 31), 1))); "
         "Echo(DateToStr(StrToDate('2024-5-6'))); end;",
         "2024-02-29|2024-5-6"},
        {"var s: string; begin DateTimeToString(s, 'hh:nn', EncodeTime(9, 5, 0, 0)); Echo(s); end;", "09:05"},
        {"begin Echo(Now >= Date); Echo(Time < 1); end;", "True|True"},
        {"begin EncodeDate(2023, 2, 29); end;", nullptr, 0},
        // Packed file dates: two-second steps, years 1980 to 2107.
        {"var d: TDateTime; begin d := EncodeDate(2024, 2, 29) + EncodeTime(13, 4, 7, 0); "
         "Echo(DateTimeToFileDate(d)); Echo(FormatDateTime('yyyy-mm-dd hh:nn:ss', "
         "FileDateToDateTime(DateTimeToFileDate(d)))); Echo(DateTimeToFileDate(EncodeDate(1970, 1, 1))); end;",
         "1482516611|2024-02-29 13:04:06|-1"},
        {"begin try StrToDate('no date'); except on E: EConvertError do Echo('bad'); end; end;", "bad"},
    };
    RunBoundCases(cases, std::size(cases));
}

// The names are handled as text alone, so none of these paths has to exist. Both '/' and '\'
// separate folders, and a drive such as 'C:' is recognised on this platform too.
TEST(SysUtilsUnit, FileNamesAreSplitWithoutTouchingTheDisk)
{
    // A dot counts as an extension only after the last separator: '/a.b/c' has none, which shows
    // as the empty value between two bars, and changing the extension of '/a.d/b' appends to the
    // name and leaves the folder alone. ExtractFilePath keeps the closing separator,
    // ExtractFileDir drops it.
    const TBoundCase cases[] = {
        {"begin Echo(ExtractFileName('/a/b/c.txt')); Echo(ExtractFilePath('/a/b/c.txt')); "
         "Echo(ExtractFileDir('/a/b/c.txt')); Echo(ExtractFileExt('/a.b/c')); Echo(ExtractFileExt('c.tar.gz')); "
         "end;",
         "c.txt|/a/b/|/a/b||.gz"},
        {"begin Echo(ChangeFileExt('/a/b.txt', '.pdf')); Echo(ChangeFileExt('/a.d/b', '.x')); "
         "Echo(ExtractFileDrive('C:\\x\\y')); Echo(ExtractFileName('C:\\x\\y.z')); end;",
         "/a/b.pdf|/a.d/b.x|C:|y.z"},
    };
    RunBoundCases(cases, std::size(cases));
}

// Exercises the handle routines and the routines that work by name on one set of files. The
// handles given to a script must be looked up before use, so a number that was never opened, or
// was closed already, gives -1 or does nothing.
TEST(SysUtilsUnit, FileHandlesLiveInTheScriptsOwnTable)
{
    // The folder and what the scripts leave in it are removed when this object goes out of scope,
    // so it has to outlive the run and the check of the file after it.
    QTemporaryDir dir;
    // Without a folder the path would be empty, and '$DIR/a.bin' would then name a file in the
    // root folder.
    ASSERT_TRUE(dir.isValid());
    // The rows depend on their order: the first makes a.bin for the later ones, and b.bin is made,
    // renamed to c.bin and deleted across rows. The row that sets the read-only attribute clears
    // it again. A failed open or create gives 4294967295, the unsigned 32-bit form of -1, while
    // failed reads, writes and seeks give -1. Attributes add up: 32 for a plain file, 16 for a
    // folder, 33 for a read-only file. FileSetDate returns 0 on success and 2 for a missing file.
    const TBoundCase cases[] = {
        // Write a number's bytes (lowest first) and read them back.
        {"var h, n: Integer; v: Variant; begin h := FileCreate('$DIR/a.bin'); Echo(FileWrite(h, 67305985, 4)); "
         "Echo(FileSeek(h, 0, 0)); v := 0; n := FileRead(h, v, 4); Echo(n); Echo(v); Echo(FileSeek(h, 0, 2)); "
         "FileClose(h); end;",
         "4|0|4|67305985|4"},
        // A count above 8 reads a byte array, never more than the file holds.
        {"var h: Integer; v: Variant; begin h := FileOpen('$DIR/a.bin', fmOpenRead); Echo(FileRead(h, v, 100)); "
         "Echo(VarArrayHighBound(v, 1)); Echo(v[3]); FileClose(h); end;",
         "4|3|4"},
        // A number buffer takes at most 8 bytes whatever the count says.
        {"var h: Integer; begin h := FileCreate('$DIR/b.bin'); Echo(FileWrite(h, 1, 1000)); "
         "Echo(FileWrite(h, 'abc', 2)); FileClose(h); Echo(FileExists('$DIR/b.bin')); end;",
         "8|2|True"},
        {"begin Echo(FileOpen('$DIR/none.bin', fmOpenRead)); Echo(FileCreate('$DIR/no/such/dir.bin')); end;",
         "4294967295|4294967295"},
        // Unknown handles fail; a closed handle is unknown; closing twice is harmless.
        {"var v: Variant; begin Echo(FileRead(0, v, 4)); Echo(FileWrite(12345, 1, 1)); Echo(FileSeek(-1, 0, 0)); "
         "FileClose(12345); FileClose(-5); end;",
         "-1|-1|-1"},
        {"var h: Integer; v: Variant; begin h := FileOpen('$DIR/a.bin', fmOpenRead); FileClose(h); FileClose(h); "
         "Echo(FileRead(h, v, 1)); end;",
         "-1"},
        {"begin Echo(RenameFile('$DIR/b.bin', '$DIR/c.bin')); Echo(FileExists('$DIR/b.bin')); "
         "Echo(DeleteFile('$DIR/c.bin')); Echo(DeleteFile('$DIR/c.bin')); end;",
         "True|False|True|False"},
        {"begin Echo(FileAge('$DIR/none')); Echo(FileAge('$DIR/a.bin') > 0); Echo(FileGetAttr('$DIR/a.bin')); "
         "Echo(FileGetAttr('$DIR')); Echo(FileGetAttr('$DIR/none')); end;",
         "-1|True|32|16|-1"},
        {"var h: Integer; begin Echo(FileSetDate('$DIR/a.bin', DateTimeToFileDate(EncodeDate(2001, 2, 3)))); "
         "Echo(FormatDateTime('yyyy-mm-dd', FileDateToDateTime(FileAge('$DIR/a.bin')))); "
         "h := FileOpen('$DIR/a.bin', fmOpenRead); Echo(FileGetDate(h) = FileAge('$DIR/a.bin')); FileClose(h); "
         "Echo(FileGetDate(h)); Echo(FileSetDate('$DIR/none', 0)); end;",
         "0|2001-02-03|True|-1|2"},
        {"begin Echo(FileSetAttr('$DIR/a.bin', faReadOnly)); Echo(FileGetAttr('$DIR/a.bin')); "
         "Echo(FileSetAttr('$DIR/a.bin', 0)); Echo(FileGetAttr('$DIR/a.bin')); end;",
         "0|33|0|32"},
        {"begin Echo(FileSearch('a.bin', '$DIR/x;$DIR')); Echo(ExtractRelativePath('$DIR/x/', '$DIR/a.bin')); "
         "Echo(DiskFree(0) > 0); Echo(DiskSize(0) >= DiskFree(0)); Echo(DiskFree(3)); end;",
         "$DIR/a.bin|../a.bin|True|True|-1"},
        {"begin Echo(CreateDir('$DIR/sub')); Echo(FileExists('$DIR/sub')); Echo(RemoveDir('$DIR/sub')); "
         "Echo(RemoveDir('$DIR/sub')); end;",
         "True|False|True|False"},
    };
    // $DIR is replaced by this path in the scripts and also in the expected texts, as the
    // FileSearch row needs.
    RunBoundCases(cases, std::size(cases), dir.path());
    // Reads the file without the script's routines: had FileWrite and FileRead both used the wrong
    // byte order, the round trip in the first row would still have matched.
    QFile f(dir.filePath(QStringLiteral("a.bin")));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // 67305985 is 1 + 2*256 + 3*65536 + 4*16777216, so the lowest byte first gives 1, 2, 3, 4. The
    // date and attribute changes made since must have left the content alone.
    EXPECT_EQ(f.readAll(), QByteArray("\x01\x02\x03\x04", 4));
}

// Checks that FindFirst and FindNext fill the record variable passed to them, and that the search
// belongs to the interpreter, not to the handle number a script can overwrite in the record.
TEST(SysUtilsUnit, FileSearchesFillTheScriptsRecord)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // A size unlike the other files' 2 bytes, so that Size shows which file the record describes.
    const QByteArray big(5000, 'x');
    // Made in an order that is not the order of the names, so that a.txt coming first shows a
    // sorted search.
    for (const char *name : {"b.txt", "a.txt", "c.dat"}) {
        QFile f(dir.filePath(QString::fromLatin1(name)));
        // The QFile closes at the end of each pass, which writes the data out before a script asks
        // for the sizes.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(name[0] == 'a' ? big : QByteArray("12"));
    }
    // The folder is what tells the two counts below apart: with faAnyFile three files and 'sub'
    // make 4, with faArchive the files alone make 3. The entries '.' and '..' are in neither
    // count.
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("sub")));
    // FindFirst and FindNext return 0 for a find and something else at the end, so the repeat
    // loops stop on the first non-zero answer. FindClose may be called twice, and also after a
    // search that found nothing. A variable that is no search record is error 109.
    const TBoundCase cases[] = {
        // Found in name order; Size and Name at once in the variable.
        {"var F: TSearchRec; begin Echo(FindFirst('$DIR/*.txt', faAnyFile, F)); Echo(F.Name); Echo(F.Size); "
         "Echo(F.Attr); Echo(FindNext(F)); Echo(F.Name); Echo(FindNext(F) <> 0); FindClose(F); FindClose(F); end;",
         "0|a.txt|5000|32|0|b.txt|True"},
        // Folders only when asked for; *.* also finds names without a dot.
        {"var F: TSearchRec; n: Integer; begin n := 0; if FindFirst('$DIR/*.*', faAnyFile, F) = 0 then "
         "repeat n := n + 1; until FindNext(F) <> 0; FindClose(F); Echo(n); "
         "n := 0; if FindFirst('$DIR/*', faArchive, F) = 0 then repeat n := n + 1; until FindNext(F) <> 0; "
         "FindClose(F); Echo(n); end;",
         "4|3"},
        {"var F: TSearchRec; begin Echo(FindFirst('$DIR/*.none', faAnyFile, F) <> 0); Echo(FindNext(F) <> 0); "
         "FindClose(F); end;",
         "True|True"},
        // After FindClose the search is gone, whatever handle the record holds.
        {"var F: TSearchRec; begin FindFirst('$DIR/*.txt', faAnyFile, F); FindClose(F); Echo(FindNext(F) <> 0); "
         "F.FindHandle := 77; Echo(FindNext(F) <> 0); FindClose(F); end;",
         "True|True"},
        {"var n: Integer; begin n := 0; FindFirst('$DIR/*', faAnyFile, n); end;", nullptr, 109},
    };
    RunBoundCases(cases, std::size(cases), dir.path());
}

// The routines that take a buffer in their original form work on texts here: they return the
// changed text as their result, and the scripts echo that result and not the argument.
TEST(SysUtilsUnit, CharacterBufferRoutinesReturnNewTexts)
{
    // StrLCat's limit is for the joined text: 'ab' and 'cdef' with 4 give 'abcd', and 'abcde',
    // already longer, is returned uncut. A zero character ends the text for StrLen and StrPas. In
    // the surrogate row the four elements are 'a', a high half, a low half and 'b', which is three
    // characters: ByteType counts from 1 and StrByteType from 0, so index 3 of the one and 2 of
    // the other are the same low half. The third character starts at element 4, and a ninth does
    // not exist, so its index is 0.
    const TBoundCase cases[] = {
        {"begin Echo('[' + StrEnd('abc') + ']'); Echo(StrScan('abc', 'b')); Echo('[' + StrScan('abc', 'x') + ']'); "
         "Echo(StrRScan('abcb', 'b')); Echo(StrPos('abcabc', 'ca')); end;",
         "[]|bc|[]|b|cabc"},
        {"begin Echo(StrLCat('ab', 'cdef', 4)); Echo(StrLCat('abcde', 'f', 4)); Echo(StrCat('a', 'b')); "
         "Echo(StrLCopy('x', 'abcdef', 3)); Echo(StrCopy('', 'q')); end;",
         "abcd|abcde|ab|abc|q"},
        {"begin Echo(StrLen('ab' + Chr(0) + 'cd')); Echo(StrPas('ab' + Chr(0) + 'cd')); Echo(StrLCopy('', 'ab', -1) = ''); end;",
         "2|ab|True"},
        {"begin Echo(StrComp('a', 'b') < 0); Echo(StrIComp('abc', 'ABC')); Echo(StrLComp('abX', 'abY', 2)); "
         "Echo(StrLIComp('abX', 'ABY', 3) < 0); Echo(StrUpper('aä')); Echo(StrLower('AÄ')); end;",
         "True|0|0|True|Aä|aÄ"},
        // StrMove reads no further than Source and writes no further than Dest.
        {"begin Echo(StrMove('abcd', 'xy', 2)); Echo(StrMove('ab', 'xyz', 5)); Echo(StrMove('ab', 'x', -3)); end;",
         "xycd|xy|ab"},
        // Buffers are bounded: a huge request is a catchable script error.
        {"begin Echo(Length(StrAlloc(10))); Echo(StrBufSize('abc')); StrDispose('abc'); "
         "try StrAlloc(100000000); except on E: EOutOfMemory do Echo('too big'); end; end;",
         "10|0|too big"},
        // AllocMem blocks are zero-filled and bounded; CompareMem reads
        // only inside them.
        {"var p, q: Pointer; begin p := AllocMem(16); q := AllocMem(16); Echo(CompareMem(p, q, 16)); "
         "Echo(CompareMem(p, q, 0)); Echo(CompareMem(p, nil, 0)); "
         "try AllocMem(2000000000); except on E: EOutOfMemory do Echo('refused'); end; "
         "try AllocMem(-1); except on E: EOutOfMemory do Echo('negative'); end; end;",
         "True|True|True|refused|negative"},
        {"var p, q: Pointer; begin p := AllocMem(8); q := AllocMem(4); CompareMem(p, q, 5); end;", nullptr, 0,
         "Access violation"},
        {"var p: Pointer; begin p := AllocMem(4); CompareMem(p, nil, 1); end;", nullptr, 0, "Access violation"},
        {"var p: Pointer; begin p := AllocMem(4); CompareMem(p, 12345, 1); end;", nullptr, 53},
        // Surrogate pairs: one character of two elements.
        {"var s: string; begin s := 'a' + Chr(55357) + Chr(56832) + 'b'; Echo(ByteType(s, 1)); Echo(ByteType(s, 2)); "
         "Echo(ByteType(s, 3)); Echo(StrByteType(s, 2)); Echo(ByteToCharLen(s, 4)); Echo(CharToByteLen(s, 2)); "
         "Echo(ByteToCharIndex(s, 4)); Echo(CharToByteIndex(s, 3)); Echo(CharToByteIndex(s, 9)); end;",
         "0|1|2|2|3|3|3|4|0"},
    };
    // The memory rows fix the rule for CompareMem: a count of 0 is True even with nil, but 5 bytes
    // against a block of 4, or 1 byte against nil, is a script error and must not become a read
    // outside the block.
    RunBoundCases(cases, std::size(cases));
}
