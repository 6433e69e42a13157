// What each unit registers, compared with the vocabulary the units are
// written to: counts per kind, and the names in registration order.
#include <gtest/gtest.h>

#include "BindingsTestSupport.h"

using namespace DQBind;

namespace {

// Looks a unit up by its exact, case-sensitive name and returns a reference to the registered
// object itself, not a copy. A name that matches nothing marks the test failed but still yields a
// unit, so callers never have to check for null.
const TUnit &CensusUnitNamed(const QString &Name)
{
    // Units() hands out pointers in registration order, so if two units shared a name the earlier
    // one would be returned.
    for (const TUnit *u : Units())
        if (u->Name() == Name)
            return *u;
    // ADD_FAILURE records the failure and carries on. The fatal forms, FAIL and ASSERT_*, contain
    // a plain return and compile only in functions returning void, which rules them out here.
    ADD_FAILURE() << "no unit " << Name.toStdString();
    // Gives the reference something real to bind to after a miss. The caller then compares the
    // wrong unit and may report further mismatches, so the "no unit" message is the one to read
    // first. front() needs at least one registered unit.
    return *Units().front();
}

// Names of one kind of entry, in registration order, as "Class.Name" for
// members ("Class[]" for the default indexed property).
QStringList CensusNames(const TUnit &U, std::initializer_list<TEntryKind> Kinds)
{
    // Stays empty when the unit has no entry of the wanted kinds; that is a valid result, which
    // the caller compares like any other.
    QStringList out;
    // A single pass over all entries, rather than one pass per kind, keeps different kinds
    // interleaved as they were registered. In the Classes unit taLeftJustify, a constant,
    // therefore comes before the class TList, and TStringList follows dupError.
    for (const TEntry &e : U.Entries()) {
        // Kinds is only a membership filter: the order in which a table lists its kinds has no
        // effect on the order of the names.
        if (std::find(Kinds.begin(), Kinds.end(), e.Kind) == Kinds.end())
            continue;
        // The kind decides how much of the entry goes into the name. Only the member kinds read
        // e.Class; the default branch leaves it alone, so a class pointer is required just for
        // entries registered as members of a class.
        switch (e.Kind) {
        // Reads and writes are separate entries, so a read-write property appears twice when both
        // kinds are asked for, as in "TDQView.spLeft TDQView.spLeft". Asking for Set without Get
        // lists such a property once.
        case TEntryKind::Get:
        case TEntryKind::Set:
        case TEntryKind::IGet:
        case TEntryKind::ISet: out << e.Class->ClassName() + u'.' + e.Name; break;
        // The default indexed property is written without its registered name, so that it can't be
        // confused with a named indexed property of the same class: TStringList.Strings and
        // TStringList[] are different entries in the cDovetailquire table.
        case TEntryKind::IDGet:
        case TEntryKind::IDSet: out << e.Class->ClassName() + QStringLiteral("[]"); break;
        // Classes, constants, functions, records, event types, the unit entry and record members
        // come out as bare names. A record member does not show its record, which is why TopLeft
        // and BottomRight each stand twice in a row in the Windows and Types tables, once for
        // reading and once for writing.
        default: out << e.Name; break;
        }
    }
    // Duplicates are kept on purpose of the comparison: removing them would hide whether a
    // property has lost its read or its write entry.
    return out;
}

// Splits a table's text at spaces. The tables are built from adjacent string literals that the
// compiler joins, so each piece but the last must end in a space or two names fuse into one.
// Skipping empty parts makes a doubled space harmless.
QStringList CensusWords(const char *Text) { return QString::fromLatin1(Text).split(u' ', Qt::SkipEmptyParts); }

} // namespace

// Compares twelve counts per unit by position. The counts and the name tables further down
// describe the same entries and have to change together: one more plain read-write property on
// TStringList in cDovetailquire raises columns 1 and 4 by one each and puts its name into that
// unit's table twice.
TEST(BindingCensus, CountsPerUnitAreTheOnesTheUnitsAreWrittenTo)
{
    // classes, reads (plain, indexed, default), writes (plain, indexed,
    // default), functions, constants, records, record members, event types.
    // The report objects: 38 class names; SetFilter is registered on the
    // report's data set (the data layer that takes it sits above the
    // bindings, and the others refuse it).
    const struct
    {
        // Has to match the registered unit name exactly, including case, since it goes straight to
        // CensusUnitNamed.
        const char *Unit;
        // The Classes row reads as 11 classes, 115 plain, 7 indexed and 3 default reads, 18 plain,
        // 5 indexed and 3 default writes, no functions, 23 constants, no records or record
        // members, and 2 event types. Its name table bears this out for three columns: 11 classes,
        // 23 constants and 2 handlers. The unit entry, such as Windows in the Windows unit, has no
        // column.
        int Census[12];
    } cases[] = {
        {"System", {2, 8, 0, 0, 0, 0, 0, 42, 24, 0, 0, 0}},
        {"SysUtils", {30, 10, 0, 0, 2, 0, 0, 153, 14, 1, 0, 0}},
        {"Classes", {11, 115, 7, 3, 18, 5, 3, 0, 23, 0, 0, 2}},
        {"Windows", {0, 0, 0, 0, 0, 0, 0, 4, 137, 2, 4, 0}},
        {"Graphics", {9, 133, 0, 0, 48, 0, 0, 0, 256, 0, 0, 0}},
        {"Types", {0, 0, 0, 0, 0, 0, 0, 3, 0, 2, 4, 0}},
        {"Db", {30, 240, 5, 2, 83, 2, 1, 0, 83, 0, 0, 7}},
        {"Forms", {8, 109, 1, 0, 34, 0, 0, 10, 45, 0, 0, 5}},
        {"Dialogs", {9, 52, 0, 0, 34, 0, 0, 9, 93, 0, 0, 0}},
        // Two event types more than the units' tables: the report data
        // set's OnCheckEOF and OnGetFieldValue bind from scripts.
        {"DQ_Class", {38, 33, 1, 0, 5, 0, 0, 3, 147, 0, 0, 7}},
        {"cDovetailquire", {1, 24, 4, 1, 3, 3, 1, 0, 0, 0, 0, 0}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Unit);
        // The counts are taken from the unit's own entry list, without running a script, so this
        // test does not depend on the interpreter having been started.
        const TCensus n = Census(CensusUnitNamed(QString::fromLatin1(c.Unit)));
        // Puts the named counters into the column order of the table. The order here, the order of
        // the numbers in the rows, the two array sizes and the loop bound form one contract; a new
        // counter has to be added to all of them.
        const int got[12] = {n.Classes,       n.Reads,  n.IndexedReads,  n.DefaultReads,
                             n.Writes,        n.IndexedWrites, n.DefaultWrites, n.Functions,
                             n.Constants,     n.Records, n.RecordMembers, n.EventTypes};
        // EXPECT rather than ASSERT lets every differing column of a unit show up in one run.
        // Columns count from 0, so "column 7" is functions and "column 11" event types; the text
        // of the whole census is printed beside it.
        for (int i = 0; i < 12; ++i)
            EXPECT_EQ(got[i], c.Census[i]) << "column " << i << ": " << n.Text().toStdString();
    }
}

// Checks the order twice: in the list that Units() returns, and in the steps that start-up
// reports. A unit moved in just one of the two places fails one half of the test.
TEST(BindingCensus, UnitsRegisterInTheirFixedOrder)
{
    QStringList names;
    for (const TUnit *u : Units())
        names << u->Name();
    // List equality covers order, spelling and length at once, so a new unit fails here until its
    // name is added at its place.
    EXPECT_EQ(names, CensusWords("System SysUtils Classes Windows Graphics Types Db Forms Dialogs DQ_Class cDovetailquire"));
    // Start-up has to come before the steps are read. The call does its work only once per
    // process, so it makes no difference whether an earlier test has already triggered it.
    EnsureBoundUnits();
    const QStringList steps = DQReportUnitSteps();
    // Stops the test if there are fewer steps than units, since mid() would then quietly return a
    // shorter list and the next comparison would give a less direct message.
    ASSERT_GE(steps.size(), names.size());
    // Only the leading steps are compared: the eleven units must come first, in order, and
    // whatever start-up does after them is left open.
    EXPECT_EQ(steps.mid(0, names.size()), names);
}

// Checks names and their order for selected kinds. Kinds without a row are covered in this file by
// their count alone, such as the 115 plain reads of Classes or the 133 of Graphics; renaming one
// of those would not fail here.
TEST(BindingCensus, RegisteredNamesMatchTheTranscribedTables)
{
    const struct
    {
        const char *Unit;
        // An initializer_list only refers to its elements. The array behind each one lives as long
        // as tables does, so rows may be used by reference inside this test, but must not be
        // returned or stored beyond it.
        std::initializer_list<TEntryKind> Kinds;
        // Expected names in registration order, duplicates included. For cDovetailquire all six
        // member kinds are asked for, so its 36 words equal the sum of that unit's counts above:
        // 24 + 4 + 1 reads and 3 + 3 + 1 writes.
        const char *Names;
    } tables[] = {
        {"System", {TEntryKind::Class}, "TObject TInterfacedObject"},
        {"System",
         {TEntryKind::Get},
         "TObject.ClassType TObject.ClassName TObject.ClassNameIs TObject.ClassParent TObject.ClassInfo "
         "TObject.InstanceSize TObject.InheritsFrom TInterfacedObject.RefCount"},
        {"System",
         {TEntryKind::Function},
         "Move ParamCount ParamStr Randomize Random UpCase VarType VarAsType VarIsEmpty VarIsNull VarToStr "
         "VarFromDateTime VarToDateTime VarArrayCreate VarArrayOf VarArrayDimCount VarArrayLowBound "
         "VarArrayHighBound VarIsArray ord Chr Abs Length Copy Round Trunc Pos Delete Insert Sqr Sqrt Exp Ln Sin "
         "Cos Tan ArcTan SetLength High Low DeleteFromArray InsertIntoArray"},
        {"System",
         {TEntryKind::Const},
         "varEmpty varSmallint varInteger varSingle varCurrency varDouble varDate varOleStr varDispatch varError "
         "varBoolean varVariant varUnknown varByte varStrArg varSrting varAny varTypeMask varArray varByRef "
         "varShortInt varWord varLongWord varInt64"},
        {"SysUtils",
         {TEntryKind::Class},
         "Exception EAbort EOutOfMemory EInOutError EIntError EDivByZero ERangeError EIntOverflow EMathError "
         "EInvalidOp EZeroDivide EOverflow EUnderflow EInvalidPointer EInvalidCast EConvertError EAccessViolation "
         "EPrivilege EControlC EVariantError EPropReadOnly EPropWriteOnly EExternalException EAssertionFailed "
         "EAbstractError EIntfCastError EInvalidContainer EInvalidInsert EPackageError EOSError"},
        {"SysUtils",
         {TEntryKind::Get, TEntryKind::Set},
         "Exception.Create Exception.CreateFmt Exception.CreateRes Exception.CreateResFmt Exception.CreateHelp "
         "Exception.CreateFmtHelp Exception.CreateResHelp Exception.CreateResFmtHelp Exception.HelpContext "
         "Exception.HelpContext Exception.Message Exception.Message"},
        {"SysUtils",
         {TEntryKind::Function},
         "AllocMem UpperCase LowerCase CompareStr CompareMem CompareText AnsiUpperCase AnsiLowerCase "
         "AnsiCompareStr AnsiCompareText AnsiStrComp AnsiStrIComp AnsiStrLComp AnsiStrLIComp AnsiStrLower "
         "AnsiStrUpper AnsiLastChar AnsiStrLastChar Trim TrimLeft TrimRight QuotedStr AnsiQuotedStr "
         "AnsiExtractQuotedStr ExtractQuotedString AdjustLineBreaks IsValidIdent IntToStr IntToHex StrToInt "
         "StrToIntDef LoadStr FileOpen FileCreate FileRead FileWrite FileSeek FileClose FileAge FileExists "
         "FindFirst FindNext FindClose FileGetDate FileSetDate FileGetAttr FileSetAttr DeleteFile RenameFile "
         "ChangeFileExt ExtractFilePath ExtractFileDir ExtractFileDrive ExtractFileName ExtractFileExt "
         "ExpandFileName ExpandUNCFileName ExtractRelativePath FileSearch DiskFree DiskSize FileDateToDateTime "
         "DateTimeToFileDate GetCurrentDir SetCurrentDir CreateDir RemoveDir StrLen StrEnd StrMove StrCopy "
         "StrECopy StrLCopy StrPCopy StrPLCopy StrCat StrLCat StrComp StrIComp StrLComp StrLIComp StrScan "
         "StrRScan StrPos StrUpper StrLower StrPas StrAlloc StrBufSize StrNew StrDispose Format FmtStr StrFmt "
         "StrLFmt FormatBuf FloatToStr CurrToStr FloatToStrF CurrToStrF FormatFloat FormatCurr StrToFloat "
         "StrToCurr EncodeDate EncodeTime DecodeDate DecodeTime DayOfWeek Date Time Now IncMonth IsLeapYear "
         "DateToStr TimeToStr DateTimeToStr StrToDate StrToTime StrToDateTime FormatDateTime DateTimeToString "
         "SysErrorMessage GetLocaleStr GetLocaleChar GetFormatSettings ExceptObject ExceptAddr "
         "ExceptionErrorMessage ShowException Abort OutOfMemoryError Beep ByteType StrByteType ByteToCharLen "
         "CharToByteLen ByteToCharIndex CharToByteIndex IsPathDelimiter IsDelimiter LastDelimiter "
         "AnsiCompareFileName AnsiLowerCaseFileName AnsiUpperCaseFileName AnsiPos AnsiStrPos AnsiStrRScan "
         "AnsiStrScan LoadPackage UnloadPackage RaiseLastWin32Error Win32Check"},
        {"SysUtils",
         {TEntryKind::Const, TEntryKind::Record},
         "fmOpenRead fmOpenWrite fmOpenReadWrite fmShareCompat fmShareExclusive fmShareDenyWrite fmShareDenyRead "
         "fmShareDenyNone faReadOnly faHidden faSysFile faDirectory faArchive faAnyFile TSearchRec"},
        {"Classes",
         {TEntryKind::Class, TEntryKind::Const, TEntryKind::Handler},
         "taLeftJustify taRightJustify taCenter ssShift ssAlt ssCtrl ssLeft ssRight ssMiddle ssDouble TList "
         "TPersistent TCollectionItem TCollection TStrings dupIgnore dupAccept dupError TStringList TStream "
         "TFileStream TMemoryStream TStringStream csLoading csReading csWriting csDestroying csDesigning csAncestor "
         "csUpdating csFixups csInheritable csCheckPropAvail TComponent TNotifyEvent THelpEvent"},
        {"Windows",
         {TEntryKind::ExtUnit, TEntryKind::Record, TEntryKind::Function, TEntryKind::RecGet, TEntryKind::RecSet},
         "Windows TPoint Point TRect Rect Bounds TopLeft TopLeft BottomRight BottomRight MessageBox"},
        {"Types",
         {TEntryKind::ExtUnit, TEntryKind::Record, TEntryKind::Function, TEntryKind::RecGet, TEntryKind::RecSet},
         "Types TPoint Point TRect Rect Bounds TopLeft TopLeft BottomRight BottomRight"},
        {"Windows",
         {TEntryKind::Const},
         "MB_OK MB_OKCANCEL MB_ABORTRETRYIGNORE MB_YESNOCANCEL MB_YESNO MB_RETRYCANCEL MB_ICONHAND "
         "MB_ICONQUESTION MB_ICONEXCLAMATION MB_ICONASTERISK MB_USERICON MB_ICONWARNING MB_ICONERROR "
         "MB_ICONINFORMATION MB_ICONSTOP MB_DEFBUTTON1 MB_DEFBUTTON2 MB_DEFBUTTON3 MB_DEFBUTTON4 MB_APPLMODAL "
         "MB_SYSTEMMODAL MB_TASKMODAL MB_HELP MB_NOFOCUS MB_SETFOREGROUND MB_DEFAULT_DESKTOP_ONLY MB_TOPMOST "
         "MB_RIGHT MB_RTLREADING MB_SERVICE_NOTIFICATION MB_SERVICE_NOTIFICATION_NT3X MB_TYPEMASK MB_ICONMASK "
         "MB_DEFMASK MB_MODEMASK MB_MISCMASK "
         "VK_LBUTTON VK_RBUTTON VK_CANCEL VK_MBUTTON VK_BACK VK_TAB VK_CLEAR VK_RETURN VK_SHIFT VK_CONTROL "
         "VK_MENU VK_PAUSE VK_CAPITAL VK_KANA VK_HANGUL VK_JUNJA VK_FINAL VK_HANJA VK_KANJI VK_CONVERT "
         "VK_NONCONVERT VK_ACCEPT VK_MODECHANGE VK_ESCAPE VK_SPACE VK_PRIOR VK_NEXT VK_END VK_HOME VK_LEFT VK_UP "
         "VK_RIGHT VK_DOWN VK_SELECT VK_PRINT VK_EXECUTE VK_SNAPSHOT VK_INSERT VK_DELETE VK_HELP VK_LWIN VK_RWIN "
         "VK_APPS VK_NUMPAD0 VK_NUMPAD1 VK_NUMPAD2 VK_NUMPAD3 VK_NUMPAD4 VK_NUMPAD5 VK_NUMPAD6 VK_NUMPAD7 "
         "VK_NUMPAD8 VK_NUMPAD9 VK_MULTIPLY VK_ADD VK_SEPARATOR VK_SUBTRACT VK_DECIMAL VK_DIVIDE VK_F1 VK_F2 VK_F3 "
         "VK_F4 VK_F5 VK_F6 VK_F7 VK_F8 VK_F9 VK_F10 VK_F11 VK_F12 VK_F13 VK_F14 VK_F15 VK_F16 VK_F17 VK_F18 "
         "VK_F19 VK_F20 VK_F21 VK_F22 VK_F23 VK_F24 VK_NUMLOCK VK_SCROLL VK_LSHIFT VK_RSHIFT VK_LCONTROL "
         "VK_RCONTROL VK_LMENU VK_RMENU VK_PROCESSKEY VK_ATTN VK_CRSEL VK_EXSEL VK_EREOF VK_PLAY VK_ZOOM VK_NONAME "
         "VK_PA1 VK_OEM_CLEAR"},
        {"Graphics", {TEntryKind::Class}, "TFont TPen TBrush TCanvas TGraphic TPicture TMetafile TBitmap TIcon"},
        {"Db",
         {TEntryKind::Class, TEntryKind::Const, TEntryKind::Handler},
         "dsInactive dsBrowse dsEdit dsInsert dsSetKey dsCalcFields dsFilter dsNewValue dsOldValue dsCurValue "
         "deFieldChange deRecordChange deDataSetChange deDataSetScroll deLayoutChange deUpdateRecord deUpdateState "
         "deCheckBrowseMode dePropertyChange deFieldListChange deFocusControl usUnmodified usModified usInserted "
         "usDeleted EDatabaseError ftUnknown ftString ftSmallint ftInteger ftWord ftBoolean ftFloat ftCurrency "
         "ftBCD ftDate ftTime ftDateTime ftBytes ftVarBytes ftAutoInc ftBlob ftMemo ftGraphic ftFmtMemo "
         "ftParadoxOle ftDBaseOle ftTypedBinary ftCursor TFieldDef TFieldDefs fkData fkCalculated fkLookup "
         "fkInternalCalc TField TStringField TNumericField TIntegerField TSmallintField TWordField TAutoIncField "
         "TFloatField TCurrencyField TBooleanField TDateTimeField TDateField TTimeField TBinaryField TBytesField "
         "TVarBytesField TBCDField TBlobField TMemoField TGraphicField ixPrimary ixUnique ixDescending "
         "ixCaseInsensitive ixExpression TIndexDef TIndexDefs TDataLink TDataSource TCheckConstraint "
         "TCheckConstraints bfCurrent bfBOF bfEOF bfInserted gmCurrent gmNext gmPrior grOK grBOF grEOF grError "
         "rmExact rmCenter daFail daAbort daRetry ukModify ukInsert ukDelete bmRead bmWrite bmReadWrite "
         "loCaseInsensitive loPartialKey foCaseInsensitive foNoPartialCompare TDataSet TFieldNotifyEvent "
         "TFieldGetTextEvent TFieldSetTextEvent TDataChangeEvent TDataSetNotifyEvent TDataSetErrorEvent "
         "TFilterRecordEvent"},
        {"Forms",
         {TEntryKind::Class, TEntryKind::Const, TEntryKind::Function, TEntryKind::Handler},
         "sbHorizontal sbVertical TControlScrollBar TScrollingWinControl bsNone bsSingle bsSizeable bsDialog "
         "bsToolWindow bsSizeToolWin TScrollBox wsNormal wsMinimized wsMaximized fsNormal fsMDIChild fsMDIForm "
         "fsStayOnTop biSystemMenu biMinimize biMaximize biHelp poDesigned poDefault poDefaultPosOnly "
         "poDefaultSizeOnly poScreenCenter poNone poProportional poPrintToFit saIgnore saRestore saMinimize "
         "saMaximize tbHorizontal tbVertical caNone caHide caFree caMinimize fsCreating fsVisible fsShowing fsModal "
         "fsCreatedMDIChild fsActivated TCustomForm TForm TDataModule TScreen tmShow tmHide TApplication "
         "Application Screen GetParentForm ValidParentForm DisableTaskWindows EnableTaskWindows IsAccel "
         "KeysToShiftState KeyDataToShiftState ForegroundTask TCloseEvent TCloseQueryEvent TExceptionEvent "
         "TIdleEvent TShowHintEvent"},
        {"Forms",
         {TEntryKind::IGet, TEntryKind::Set},
         "TControlScrollBar.Margin TControlScrollBar.Increment TControlScrollBar.Range TControlScrollBar.Position "
         "TControlScrollBar.Tracking TControlScrollBar.Visible TScrollingWinControl.HorzScrollBar "
         "TScrollingWinControl.VertScrollBar TScrollBox.BorderStyle TCustomForm.ActiveControl "
         "TCustomForm.ActiveOleControl TCustomForm.DropTarget TCustomForm.HelpFile TCustomForm.KeyPreview "
         "TCustomForm.Menu TCustomForm.ModalResult TCustomForm.WindowState TScreen.Cursor TScreen.Cursors "
         "TScreen.IconFont TScreen.Forms TApplication.DialogHandle TApplication.Handle TApplication.HelpFile "
         "TApplication.Hint TApplication.HintColor TApplication.HintPause TApplication.HintShortPause "
         "TApplication.HintHidePause TApplication.Icon TApplication.ShowHint TApplication.ShowMainForm "
         "TApplication.Title TApplication.UpdateFormatSettings TApplication.UpdateMetricSettings"},
        {"Dialogs",
         {TEntryKind::Class, TEntryKind::Function},
         "TCommonDialog TOpenDialog TSaveDialog TColorDialog TFontDialog TPrinterSetupDialog TPrintDialog "
         "TFindDialog TReplaceDialog CreateMessageDialog MessageDlg MessageDlgPos MessageDlgPosHelp ShowMessage "
         "ShowMessageFmt ShowMessagePos InputBox InputQuery"},
        {"DQ_Class",
         {TEntryKind::Class},
         "TDQView TDQMemoView TDQDialogComponent TDQDialogControl TDQReportView TDQStretcheableView "
         "TDQCalcMemoView TDQPictureView TDQShapeView TDQSubReportView TDQCustomBandView TDQBand "
         "TDQBandReportTitle TDQBandReportSummary TDQBandPageHeader TDQBandPageFooter TDQBandColumnHeader "
         "TDQBandColumnFooter TDQBandHeader TDQBandFooter TDQBandMasterData TDQBandGroupHeader TDQBandGroupFooter "
         "TDQBandOverlay TDQBandDetailData TDQBandCrossHeader TDQBandCrossMasterData TDQBandCrossDetailData "
         "TDQBandCrossGroupHeader TDQBandCrossGroupFooter TDQBandCrossChild TDQBandCrossFooter TDQCustomPage "
         "TDQDialogPage TDQReportPage TDQReport TDQDataset TDQFrameLine"},
        {"DQ_Class",
         {TEntryKind::Get, TEntryKind::IGet, TEntryKind::Set},
         "TDQView.spLeft TDQView.spLeft TDQView.spTop TDQView.spTop TDQView.spWidth TDQView.spWidth "
         "TDQView.spHeight TDQView.spHeight TDQMemoView.Create TDQCalcMemoView.Reset TDQPictureView.LoadFromFile "
         "TDQPictureView.Assign TDQPictureView.AssignBlobFieldName TDQBand.Next TDQBand.Prior TDQBand.First "
         "TDQBand.Objects TDQCustomPage.FindObject TDQCustomPage.CreateObject TDQDialogPage.Close "
         "TDQReportPage.LoadFromFile TDQReportPage.ChangePaper TDQReportPage.CurrPageNo TDQReportPage.TotalPages "
         "TDQReport.AddAnchor TDQReport.GetAnchorPage TDQDataset.Next TDQDataset.Prior TDQDataset.First "
         "TDQDataset.Last TDQDataset.Eof TDQDataset.Active TDQDataset.RecordNo TDQDataset.FieldValue "
         "TDQDataset.IsBlobField TDQDataset.FieldIsNull TDQDataset.SetFilter TDQFrameLine.spWidth TDQFrameLine.spWidth"},
        {"DQ_Class", {TEntryKind::Function}, "ShellExecute DayOfWeek DaysInMonth"},
        {"DQ_Class",
         {TEntryKind::Handler},
         "TDQBeginPageEvent TDQEndPageEvent TDQPreviewClickEvent TDQPreviewClickUrlEvent "
         "TDQBandBeforePrintRecordEvent TDQCheckEOFEvent TDQUserDatasetOnGetFieldValue"},
        {"cDovetailquire",
         {TEntryKind::Get, TEntryKind::Set, TEntryKind::IGet, TEntryKind::ISet, TEntryKind::IDGet,
          TEntryKind::IDSet},
         "TStringList.Append TStringList.AddStrings TStringList.Assign TStringList.IndexOfName TStringList.Move "
         "TStringList.CommaText TStringList.CommaText TStringList.Count TStringList.Names TStringList.Values "
         "TStringList.Values TStringList.Objects TStringList.Objects TStringList.Strings TStringList.Strings "
         "TStringList[] TStringList[] TStringList.Text TStringList.Text TStringList.Add TStringList.Clear "
         "TStringList.Delete TStringList.Exchange TStringList.Find TStringList.IndexOf TStringList.Insert "
         "TStringList.Sort TStringList.BeginUpdate TStringList.EndUpdate TStringList.Capacity TStringList.Capacity "
         "TStringList.SaveToStream TStringList.LoadFromStream TStringList.IndexOfObject TStringList.InsertObject "
         "TStringList.Equals"},
    };
    for (const auto &t : tables) {
        // The trace gives the unit but not the kinds. System has four rows that all carry the same
        // label, so which one failed has to be told from the names printed.
        SCOPED_TRACE(t.Unit);
        // Compares whole lists, so one missing entry shifts everything after it; the first
        // differing name is the place to look.
        EXPECT_EQ(CensusNames(CensusUnitNamed(QString::fromLatin1(t.Unit)), t.Kinds), CensusWords(t.Names));
    }
}

// Goes through the interpreter instead of the entry lists: each class, constant and function with
// parameters is turned into a one-expression script and run by its bare name. Members, records and
// event types are passed over.
TEST(BindingCensus, EveryRegisteredNameResolvesFromAScript)
{
    // Class names give class values, constants their values, functions
    // exist (asking with a wrong count is error 181/182, not "unknown").
    for (const TUnit *u : Units()) {
        for (const TEntry &e : u->Entries()) {
            // A class or constant is its own script. A function gets empty parentheses, so a call
            // with too few arguments proves that the name was found without a working call being
            // made. Functions without parameters are skipped because for them "()" would be a
            // correct call and would really run.
            QString source;
            if (e.Kind == TEntryKind::Class)
                source = e.Name;
            else if (e.Kind == TEntryKind::Const)
                source = e.Name;
            else if (e.Kind == TEntryKind::Function && e.ParamCount > 0)
                source = e.Name + QStringLiteral("()");
            else
                continue;
            // The unit belongs in the label because names repeat across units: Point is in Windows
            // and Types, DayOfWeek in SysUtils and DQ_Class. The script itself uses the
            // unqualified name, so both entries are checked against the same lookup.
            SCOPED_TRACE((u->Name() + u' ' + source).toStdString());
            // Each name gets a fresh program. Errors come back in the result instead of being
            // thrown, so one unresolved name does not keep the rest from being tested.
            const TBoundRun r = RunBound(source);
            // Each kind has its own proof: a class must yield a value of the class variant type, a
            // constant must equal its registered value as a 64-bit integer, and a function must
            // end with error 182, the code for missing arguments.
            if (e.Kind == TEntryKind::Class)
                EXPECT_EQ(r.Value.Type(), varClass()) << r.Message.toStdString();
            else if (e.Kind == TEntryKind::Const)
                EXPECT_EQ(r.Value.AsInt64(), e.Value.AsInt64()) << r.Message.toStdString();
            else
                EXPECT_EQ(r.Code, 182) << r.Message.toStdString();
        }
    }
}

// Pins a few values as a script sees them, written in upper, lower and mixed case to show that
// lookup ignores case.
TEST(BindingCensus, ConstantsAreFoundInEveryUnitSpelling)
{
    // Case does not matter; the one misspelt kind constant is the only one.
    const struct
    {
        const char *Source;
        // Kept as text because BoundText renders the result before comparing. Colour values are
        // signed: clBtnFace is the 32-bit pattern FF00000F, which reads as -16777201 and not as
        // 4278190095.
        const char *Value;
    } cases[] = {
        {"VARSRTING", "256"}, {"varbyref", "16384"}, {"dqhTop", "3"},  {"dqbtCrossFooter", "14"},
        {"clNone", "536870911"}, {"MB_SERVICE_NOTIFICATION", "2097152"}, {"vk_oem_clear", "254"},
        {"clBtnFace", "-16777201"},
    };
    for (const auto &c : cases) {
        const TBoundRun r = RunBound(QString::fromLatin1(c.Source));
        // The source is added to the message by hand since this loop sets no trace. A run that
        // failed leaves its value unset, which matches none of the expected numbers.
        EXPECT_EQ(BoundText(r.Value), QString::fromLatin1(c.Value)) << c.Source;
    }
    // The constant a script reads as varArray is not 8192, although 8192 is the array part in the
    // type of a byte array, 8209 = 8192 + 17. Registering it as 8192 would fail here.
    EXPECT_NE(RunBound(QStringLiteral("varArray")).Value.AsInteger(), 8192);
    // Only the spelling varSrting is registered, so the usual spelling has to end in an error;
    // which error is left open.
    EXPECT_NE(RunBound(QStringLiteral("varString")).Code, -100);
}
