// The list, collection, text list, stream and component classes through
// the real interpreter. Each case is a script and the lines it echoes, or
// the error it ends with; files go to a temporary folder only.
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include "BindingsTestSupport.h"
#include "report/engine/StdFunctions.h"
#include "tests/support/TestFiles.h"

// Runs short scripts against the bound list, collection, stream and component classes and compares
// what they echo. Most tests fill a table and hand it to RunBoundCases: a row holds the script and
// the expected echoes joined by '|', or a null in their place, followed by a number and often some
// text for the expected error. The file test also passes its folder, which stands in for $DIR in
// the scripts. The last test takes whole programs from the fixture folder instead and compares
// their output line by line with recorded output.
TEST(ClassesUnit, StringListsSortedAndWithDuplicates)
{
    // In a sorted list Find sets the index even on a miss: with a and b stored, 'c' gives False
    // and 2, the place where it would go. Duplicates are ignored at first, so the second 'x'
    // leaves the count at 1; dupAccept raises it to 2, and dupError raises an exception and leaves
    // it at 2. Setting Values['c'] adds a line when the name is absent. In the character case
    // 'hello' becomes 'hEllo' and then 'JEllo', and the count of 1 shows that the item was
    // replaced, not added.
    const TBoundCase cases[] = {
        {"var L: TStringList; I: Integer; begin L := TStringList.Create; L.Sorted := True; L.Add('b'); L.Add('a'); "
         "Echo(L.Find('a', I)); Echo(I); Echo(L.Find('c', I)); Echo(I); Echo(L.CommaText); L.Free; end;",
         "True|0|False|2|a,b"},
        {"var L: TStringList; begin L := TStringList.Create; L.Sorted := True; L.Add('x'); L.Add('x'); "
         "Echo(L.Count); L.Duplicates := dupAccept; L.Add('x'); Echo(L.Count); L.Duplicates := dupError; "
         "Echo(L.Duplicates); try L.Add('x'); except on E: Exception do Echo('dup'); end; Echo(L.Count); "
         "L.Free; end;",
         "1|2|2|dup|2"},
        {"var L: TStringList; begin L := TStringList.Create; L.Duplicates := 7; end;", nullptr, 0},
        {"var L: TStringList; begin L := TStringList.Create; L.Text := 'b=2' + Chr(13) + Chr(10) + 'a=1'; "
         "Echo(L.Names[1]); Echo(L.Values['b']); L.Values['c'] := '3'; Echo(L.Count); L.Sort; Echo(L[0]); "
         "Echo(L.IndexOfName('c')); L.Exchange(0, 2); Echo(L.Strings[0]); L.Free; end;",
         "a|2|3|a=1|2|c=3"},
        // Through the abstract class's members too.
        {"var L, M: TStringList; begin L := TStringList.Create; M := TStringList.Create; L.Append('p'); "
         "L.Insert(0, 'o'); M.AddStrings(L); Echo(M.Equals(L)); M.Move(0, 1); Echo(M.Equals(L)); "
         "M.Assign(L); Echo(M.Text = L.Text); M.Delete(0); Echo(M.Count); L.Free; M.Free; end;",
         "True|False|True|1"},
        {"var L: TStringList; begin L := TStringList.Create; L.Sorted := True; L.Insert(0, 'a'); end;", nullptr, 0,
         "sorted list"},
        {"var L: TStringList; begin L := TStringList.Create; Echo(L[3]); end;", nullptr, 0, "out of bounds (3)"},
        // A character of an item written in place, through the named and
        // the default property.
        {"var L: TStringList; begin L := TStringList.Create; L.Add('hello'); L.Strings[0][2] := 'E'; "
         "L[0][1] := 'J'; Echo(L[0]); Echo(L.Count); L.Free; end;",
         "JEllo|1"},
        // A variant array read on the way is a copy: it goes back where it
        // was read from.
        {"var v: Variant; begin v := VarArrayOf([VarArrayOf([1, 2]), 3]); v[0][1] := 9; Echo(v[0][1]); Echo(v[1]); end;",
         "9|3"},
        // Conversion errors inside list work are caught by their class.
        {"var L: TStringList; begin L := TStringList.Create; try L.Add(IntToStr(StrToInt('z'))); "
         "except on E: EConvertError do Echo('convert'); end; Echo(L.Count); L.Free; end;",
         "convert|0"},
    };
    RunBoundCases(cases, std::size(cases));
}

// A list must not hand out an object that has been freed. The scripts free it without telling the
// list, then expect its slot to compare equal to nil.
TEST(ClassesUnit, ObjectsInListsReadNilOnceFreed)
{
    // In the text list, inserting 'p' at 0 moves 'o' to 1, so L is stored in both slots and
    // IndexOfObject returns the first, 0. In the pointer list the freed object sits at 0 and a
    // real nil at 1; IndexOf(nil) gives 0, so the freed slot counts as nil in searches, and Pack
    // removes both slots, which leaves a count of 0.
    const TBoundCase cases[] = {
        {"var L, O: TStringList; begin L := TStringList.Create; O := TStringList.Create; L.AddObject('o', O); "
         "Echo(L.IndexOfObject(O)); Echo(L.Objects[0] = nil); O.Free; Echo(L.Objects[0] = nil); "
         "L.InsertObject(0, 'p', L); L.Objects[1] := L; Echo(L.IndexOfObject(L)); L.Free; end;",
         "0|False|True|0"},
        {"var L: TList; O: TStringList; begin L := TList.Create; O := TStringList.Create; Echo(L.Add(O)); "
         "L.Add(nil); Echo(L.IndexOf(O)); Echo(L.Count); O.Free; Echo(L[0] = nil); Echo(L.IndexOf(nil)); L.Pack; "
         "Echo(L.Count); L.Free; end;",
         "0|0|2|True|0|0"},
    };
    RunBoundCases(cases, std::size(cases));
    // An object put in a pointer list reads back as a pointer value; the
    // list's own address reads as one too.
    for (const char *source : {"var L: TList; begin L := TList.Create; L.Add(L); Result := L[0]; end;",
                               "var L: TList; begin L := TList.Create; Result := L.List; end;"}) {
        // An address differs from run to run, so only the type of the result is compared. The
        // script text is added to the failure message because both scripts share this one check.
        const TBoundRun r = RunBound(QString::fromLatin1(source));
        EXPECT_EQ(r.Value.Type(), varPointer()) << source << " " << r.Message.toStdString();
    }
}

// A pointer read from a list may be cast back to a class only while it refers to a live object of
// a fitting class. An ancestor such as TStrings or TObject fits too, and the object keeps its real
// class, as the echoed ClassName shows.
TEST(ClassesUnit, PointersFromListsCastBackToTheirObjects)
{
    // In the second case L holds nil, Insert puts S before it, and Items[1] replaces the nil with
    // L itself, hence the count of 2 through the cast. The two cases with a freed object differ on
    // purpose: reading the slot after Free gives nil, which casts quietly, while p was copied
    // before Free and must end in an error. The list's storage and an AllocMem block are real
    // memory but hold no object, so they are refused just as a plain integer is.
    const TBoundCase cases[] = {
        {"var L: TList; S: TStringList; begin L := TList.Create; S := TStringList.Create; S.Add('a'); L.Add(S); "
         "Echo(TStringList(L[0]).Count); Echo(TStringList(L[0])[0]); Echo(TStringList(L.First) = S); "
         "TStrings(L.Last).Add('b'); Echo(S.Count); Echo(TObject(L[0]).ClassName); L.Free; S.Free; end;",
         "1|a|True|2|TStringList"},
        // Insert and Items[] remember the object as Add does; a pointer
        // passed on through a variable casts as well.
        {"var L: TList; S: TStringList; p: Variant; begin L := TList.Create; S := TStringList.Create; L.Add(nil); "
         "L.Insert(0, S); L.Items[1] := L; p := L[0]; Echo(TStringList(p) = S); Echo(TList(L[1]).Count); "
         "Echo(TStringList(nil) = nil); L.Free; S.Free; end;",
         "True|2|True"},
        // A freed object reads nil from the list; a pointer kept past its
        // object's end is refused.
        {"var L: TList; S: TStringList; begin L := TList.Create; S := TStringList.Create; L.Add(S); S.Free; "
         "Echo(TStringList(L[0]) = nil); L.Free; end;",
         "True"},
        {"var L: TList; S: TStringList; p: Variant; begin L := TList.Create; S := TStringList.Create; L.Add(S); "
         "p := L[0]; S.Free; Echo(TStringList(p).Count); end;",
         nullptr, 183, "Pointer"},
        // The class must fit.
        {"var L: TList; S: TStringList; begin L := TList.Create; S := TStringList.Create; L.Add(S); "
         "Echo(TList(L[0]).Count); end;",
         nullptr, 183, "TStringList"},
        // Integers and addresses that never were objects are not looked at.
        {"begin Echo(TStringList(12345).Count); end;", nullptr, 183},
        {"var L: TList; begin L := TList.Create; L.Add(L); Echo(TList(L.List).Count); end;", nullptr, 183,
         "Pointer"},
        {"begin Echo(TStringList(AllocMem(64)).Count); end;", nullptr, 183, "Pointer"},
    };
    RunBoundCases(cases, std::size(cases));
}

TEST(ClassesUnit, PointerListMembers)
{
    // The long case goes through these states: [L, nil, L] after the additions, [nil, L] after
    // Remove, which takes out the first match and returns its index 0, [L, nil] after Move, [nil,
    // L] after Exchange and [L] after Delete. Setting Count to 3 then lengthens the list, and
    // Capacity must be at least that. With one item, index 1 is already out of bounds. Sort is
    // expected to fail with an error that names the member. Capacity is checked at both ends, with
    // a huge value and with -1.
    const TBoundCase cases[] = {
        {"var L: TList; begin L := TList.Create; L.Add(nil); L.Insert(0, L); L.Add(L); Echo(L.Count); "
         "Echo(L.First = L.Last); Echo(L.Remove(L)); Echo(L.Count); L.Move(0, 1); Echo(L.Items[0] = L); "
         "L.Exchange(0, 1); Echo(L[1] = nil); L.Delete(0); Echo(L.Count); L.Count := 3; Echo(L.Count); "
         "Echo(L.Capacity >= 3); Echo(L.Expand = L); L.Clear; Echo(L.Count); L.Free; end;",
         "3|True|0|2|True|False|1|3|True|True|0"},
        {"var L: TList; begin L := TList.Create; L.Add(nil); Echo(L.Items[1]); end;", nullptr, 0,
         "List index out of bounds (1)"},
        {"var L: TList; begin L := TList.Create; L.Sort(nil); end;", nullptr, 2, "TList.Sort"},
        // A capacity far beyond any list is refused, not reserved.
        {"var L: TList; begin L := TList.Create; L.Capacity := 2000000000; end;", nullptr, 0, "capacity"},
        {"var L: TStringList; begin L := TStringList.Create; L.Capacity := 2000000000; end;", nullptr, 0,
         "capacity"},
        {"var L: TList; begin L := TList.Create; L.Capacity := 10; Echo(L.Capacity); L.Capacity := -1; end;",
         nullptr, 0, "capacity"},
    };
    RunBoundCases(cases, std::size(cases));
}

TEST(ClassesUnit, CollectionsAndTheirItems)
{
    const TBoundCase cases[] = {
        {"var C, D: TCollection; I: TCollectionItem; begin C := TCollection.Create(TCollectionItem); I := C.Add; "
         "Echo(I.Collection = C); Echo(C.Count); Echo(I.ID); D := TCollection.Create(C.ItemClass); D.Add; "
         "Echo(D.Count); Echo(D.ItemClass = TCollectionItem); C.Free; D.Free; end;",
         "True|1|0|1|True"},
        // An item made with a collection joins it.
        {"var C: TCollection; I: TCollectionItem; begin C := TCollection.Create(TCollectionItem); "
         "I := TCollectionItem.Create(C); I.DisplayName := 'one'; C.Add.DisplayName := 'two'; Echo(C.Count); "
         "Echo(C[0].DisplayName); Echo(C.FindItemID(1).DisplayName); Echo(C.FindItemID(9) = nil); "
         "C[1].Index := 0; Echo(C[0].DisplayName); Echo(I.Index); C.Items[0] := I; Echo(C[0].DisplayName); "
         "C.Clear; Echo(C.Count); C.Free; end;",
         "2|one|two|True|two|1|one|0"},
        {"var C, D: TCollection; I: TCollectionItem; begin C := TCollection.Create(nil); C.Add.DisplayName := 'a'; "
         "D := TCollection.Create(TCollectionItem); D.Assign(C); Echo(D.Count); Echo(D[0].DisplayName); "
         "I := TCollectionItem.Create(nil); Echo(I.Collection = nil); I.Collection := D; Echo(D.Count); "
         "Echo(I.GetNamePath <> ''); C.Free; D.Free; end;",
         "1|a|True|2|True"},
        // The item class must be a collection item class.
        {"begin TCollection.Create(5); end;", nullptr, 0, "Invalid class typecast"},
        {"begin TCollection.Create('TCollectionItem'); end;", nullptr, 0, "Invalid class typecast"},
        {"begin TCollection.Create(TStringList); end;", nullptr, 0, "Invalid class typecast"},
        {"begin TCollection.Create(TCollectionItem)[0]; end;", nullptr, 0, "out of bounds (0)"},
        {"begin TCollectionItem.Create(TStringList.Create); end;", nullptr, 0, "Invalid class typecast"},
    };
    RunBoundCases(cases, std::size(cases));
}

// Counts limit each transfer, and the stream's end and the size of the value limit it further.
// Read and Write report a shorter transfer through their result, while ReadBuffer and WriteBuffer
// turn it into an error.
TEST(ClassesUnit, StreamsMoveOnlyTheBytesAskedFor)
{
    // 258 is stored as the bytes 2 and 1. Reading only the first into 65280 (hex FF00) replaces
    // the low byte and gives 65282 (hex FF02). In the next case a number supplies 8 of the 20
    // bytes asked for, the text 3, the array 2 and the negative count 0, 13 in total; V[8] and
    // V[10] are the first and last text bytes, 104 for 'h' and 169 for the second UTF-8 byte of
    // 'é'. ReadBuffer packs 65 and 66 into 65 + 66 * 256 = 16961. CopyFrom with a count of 0
    // copies the whole source from its start, so 4 + 8 gives 12. Reading a huge count from an
    // empty stream returns an empty array, whose high bound is -1.
    const TBoundCase cases[] = {
        {"var S: TStringStream; begin S := TStringStream.Create('abc'); Echo(S.DataString); Echo(S.Size); "
         "S.Position := 1; Echo(S.ReadString(5)); S.WriteString('d'); Echo(S.DataString); "
         "Echo(S.Seek(0, 0)); Echo(S.Seek(-1, 2)); S.Free; end;",
         "abc|3|bc|abcd|0|3"},
        // A number with a count up to 8 gives and takes its own bytes,
        // lowest first; the bytes not read keep their value.
        {"var M: TMemoryStream; V: Integer; begin M := TMemoryStream.Create; Echo(M.Write(258, 2)); "
         "Echo(M.Size); M.Position := 0; V := 0; Echo(M.Read(V, 2)); Echo(V); M.Position := 0; V := 65280; "
         "M.Read(V, 1); Echo(V); M.Position := 2; Echo(M.Read(V, 4)); M.Free; end;",
         "2|2|2|258|65282|0"},
        // Never more than the count, never more than the value holds.
        {"var M: TMemoryStream; V: Variant; begin M := TMemoryStream.Create; Echo(M.Write(1, 20)); "
         "Echo(M.Write('héllo', 3)); Echo(M.Write(VarArrayOf([1, 2, 3]), 2)); Echo(M.Write(7, -4)); "
         "Echo(M.Size); M.Position := 0; Echo(M.Read(V, 12)); Echo(VarArrayHighBound(V, 1)); Echo(V[8]); "
         "Echo(V[10]); M.Free; end;",
         "8|3|2|0|13|12|11|104|169"},
        {"var M: TMemoryStream; begin M := TMemoryStream.Create; M.WriteBuffer(5, 4); M.WriteBuffer('ab', 3); end;",
         nullptr, 0, "write error"},
        // ReadBuffer packs the bytes two to a character, the rest zero.
        {"var M: TMemoryStream; S: string; begin M := TMemoryStream.Create; M.WriteBuffer(VarArrayOf([65, 66, 67]), "
         "3); M.Position := 0; M.ReadBuffer(S, 3); Echo(Length(S)); Echo(Ord(S[1])); Echo(Ord(S[2])); "
         "Echo(Ord(S[3])); M.Free; end;",
         "3|16961|67|0"},
        {"var M: TMemoryStream; S: string; begin M := TMemoryStream.Create; M.Write(1, 1); M.Position := 0; "
         "M.ReadBuffer(S, 2); end;",
         nullptr, 0, "read error"},
        {"var A, B: TMemoryStream; begin A := TMemoryStream.Create; B := TMemoryStream.Create; A.Write(0, 8); "
         "A.Position := 2; Echo(B.CopyFrom(A, 4)); Echo(B.CopyFrom(A, 0)); Echo(B.Size); A.Free; B.Free; end;",
         "4|8|12"},
        // Sizes beyond the limit are a script error, not an allocation.
        {"var M: TMemoryStream; begin M := TMemoryStream.Create; M.Size := 100000000000; end;", nullptr, 0,
         "too large"},
        {"var M: TMemoryStream; begin M := TMemoryStream.Create; M.Position := 3000000000; M.Write(1, 1); end;",
         nullptr, 0, "too large"},
        {"var M: TMemoryStream; V: Variant; begin M := TMemoryStream.Create; Echo(M.Read(V, 2000000000)); "
         "Echo(VarArrayHighBound(V, 1)); M.Free; end;",
         "0|-1"},
        {"var M: TMemoryStream; begin M := TMemoryStream.Create; M.Seek(0, 3); end;", nullptr, 0},
    };
    RunBoundCases(cases, std::size(cases));
}

// Position must be set back to 0 before reading, since writing leaves it at the end. Owned
// components travel with their owner, so 'Lid' comes back inside 'Box'.
TEST(ClassesUnit, ComponentsRoundTripThroughStreams)
{
    // Two resources are written in a row; the second is read by ReadResHeader and then
    // ReadComponent, and ending at M.Size shows that nothing is left over. In the descendant case
    // the tag 5 equals the ancestor's and is not written, so a new component keeps 0, while Lid's
    // 9 and the added Cap are. Setting Size to 0 empties the stream between the size comparisons;
    // both full writes must exceed n. In the default value case C has tag 0 and its ancestor 5, so
    // the 0 must be written to turn E's 5 into 0.
    const TBoundCase cases[] = {
        {"var C, D, E: TComponent; M: TMemoryStream; begin C := TComponent.Create(nil); C.Name := 'Box'; "
         "C.Tag := 7; D := TComponent.Create(C); D.Name := 'Lid'; M := TMemoryStream.Create; M.WriteComponent(C); "
         "M.Position := 0; E := M.ReadComponent(nil); Echo(E.Name); Echo(E.Tag); Echo(E.ComponentCount); "
         "Echo(E.Components[0].Name); E.Free; M.Free; C.Free; end;",
         "Box|7|1|Lid"},
        {"var C, E: TComponent; M: TMemoryStream; begin C := TComponent.Create(nil); C.Tag := 3; "
         "M := TMemoryStream.Create; M.WriteComponentRes('Form', C); M.WriteDescendentRes('More', C, nil); "
         "M.Position := 0; E := TComponent.Create(nil); Echo(M.ReadComponentRes(E) = E); Echo(E.Tag); "
         "M.ReadResHeader; Echo(M.ReadComponent(nil).Tag); Echo(M.Position = M.Size); M.Free; end;",
         "True|3|3|True"},
        // A descendant keeps only what differs from its ancestor: read
        // into a copy of the ancestor it is the instance again; read into a
        // new component it lacks the inherited values.
        {"var A, C, D, E, L: TComponent; M: TMemoryStream; n: Integer; begin A := TComponent.Create(nil); "
         "A.Tag := 5; D := TComponent.Create(A); D.Name := 'Lid'; D.Tag := 2; C := TComponent.Create(nil); "
         "C.Tag := 5; D := TComponent.Create(C); D.Name := 'Lid'; D.Tag := 9; D := TComponent.Create(C); "
         "D.Name := 'Cap'; D.Tag := 4; M := TMemoryStream.Create; M.WriteDescendent(C, A); n := M.Size; "
         "M.Position := 0; E := TComponent.Create(nil); E.Tag := 5; L := TComponent.Create(E); L.Name := 'Lid'; "
         "L.Tag := 2; M.ReadComponent(E); Echo(E.Tag); Echo(L.Tag); Echo(E.ComponentCount); "
         "Echo(E.Components[1].Name + IntToStr(E.Components[1].Tag)); E.Free; M.Position := 0; "
         "E := TComponent.Create(nil); M.ReadComponent(E); Echo(E.Tag); Echo(E.ComponentCount); E.Free; "
         "M.Size := 0; M.WriteComponent(C); Echo(n < M.Size); M.Size := 0; M.WriteDescendent(C, nil); "
         "Echo(n < M.Size); M.Free; A.Free; C.Free; end;",
         "5|9|2|Cap4|0|2|True|True"},
        // A default value is written when the ancestor's is another.
        {"var A, C, E: TComponent; M: TMemoryStream; begin A := TComponent.Create(nil); A.Tag := 5; "
         "C := TComponent.Create(nil); M := TMemoryStream.Create; M.WriteDescendent(C, A); M.Position := 0; "
         "E := TComponent.Create(nil); E.Tag := 5; M.ReadComponent(E); Echo(E.Tag); M.Free; A.Free; C.Free; "
         "E.Free; end;",
         "0"},
        {"var M: TMemoryStream; begin M := TMemoryStream.Create; M.Write(1, 8); M.Position := 0; "
         "M.ReadComponent(nil); end;",
         nullptr, 0, "Invalid stream format"},
        {"var M: TMemoryStream; begin M := TMemoryStream.Create; M.Write(255, 8); M.Position := 0; "
         "M.ReadResHeader; end;",
         nullptr, 0},
    };
    RunBoundCases(cases, std::size(cases));
}

TEST(ClassesUnit, ComponentMembers)
{
    // FindComponent ignores case, so 'b' finds 'B'. Moving B to index 0 puts it before A.
    // RemoveComponent only detaches A, which stays alive and can be inserted again, whereas
    // DestroyComponents brings the count to 0. DesignInfo belongs to the single component: B holds
    // 65537 and A still 0. A name may not begin with a digit. ComponentState, ComponentStyle and
    // StringsAdapter are expected to fail with an error that names the member. The last row pins
    // the ordinals of constants, so a change in the order of their declarations shows up here.
    const TBoundCase cases[] = {
        {"var C, A, B: TComponent; begin C := TComponent.Create(nil); A := TComponent.Create(C); A.Name := 'A'; "
         "B := TComponent.Create(C); B.Name := 'B'; Echo(C.ComponentCount); Echo(C.FindComponent('b') = B); "
         "Echo(C.FindComponent('z') = nil); Echo(B.Owner = C); Echo(B.ComponentIndex); B.ComponentIndex := 0; "
         "Echo(C.Components[0].Name); C.RemoveComponent(A); Echo(C.ComponentCount); C.InsertComponent(A); "
         "Echo(A.Owner = C); Echo(C.HasParent); Echo(C.GetParentComponent = nil); B.DesignInfo := 65537; "
         "Echo(B.DesignInfo); Echo(A.DesignInfo); C.DestroyComponents; Echo(C.ComponentCount); C.Free; end;",
         "2|True|True|True|1|B|1|True|False|True|65537|0|0"},
        {"var C: TComponent; begin C := TComponent.Create(nil); C.Name := '1x'; end;", nullptr, 0,
         "not a valid component name"},
        {"var C: TComponent; begin C := TComponent.Create(nil); Echo(C.ComponentState); end;", nullptr, 2,
         "TComponent.ComponentState"},
        {"var C: TComponent; begin C := TComponent.Create(nil); Echo(C.ComponentStyle); end;", nullptr, 2,
         "TComponent.ComponentStyle"},
        {"var L: TStringList; begin L := TStringList.Create; L.StringsAdapter := nil; end;", nullptr, 2,
         "TStrings.StringsAdapter"},
        {"begin TComponent.Create(TStringList.Create); end;", nullptr, 0, "Invalid class typecast"},
        {"begin Echo(ssCtrl); Echo(dupError); Echo(csFixups); Echo(taCenter); Echo(csCheckPropAvail); end;",
         "2|2|7|2|1"},
    };
    RunBoundCases(cases, std::size(cases));
}

TEST(ClassesUnit, FilesOfStreamsAndTextListsStayInTheirFolder)
{
    // The folder and what the scripts wrote in it are removed when this object goes out of scope,
    // so it has to outlive the run below.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // 513 is stored as the bytes 1 and 2, so reading one byte at position 1 gives 2. The file is
    // freed before it is opened again for reading. In the last case the first load leaves the
    // stream at its end; the second finds nothing there and still replaces the lines, which
    // empties the list.
    const TBoundCase cases[] = {
        {"var F: TFileStream; V: Integer; begin F := TFileStream.Create('$DIR/a.bin', 65280); F.Write(513, 2); F.Free; "
         "F := TFileStream.Create('$DIR/a.bin', fmOpenRead); Echo(F.Size); F.Position := 1; Echo(F.Read(V, 1)); "
         "Echo(V); F.Free; end;",
         "2|1|2"},
        {"begin TFileStream.Create('$DIR/missing.bin', fmOpenRead); end;", nullptr, 0},
        {"var L: TStringList; begin L := TStringList.Create; L.Add('一'); L.Add('two'); L.SaveToFile('$DIR/t.txt'); "
         "L.Clear; L.LoadFromFile('$DIR/t.txt'); Echo(L.CommaText); L.Free; end;",
         "一,two"},
        {"var L: TStringList; M: TMemoryStream; begin L := TStringList.Create; M := TMemoryStream.Create; "
         "L.Add('x'); L.SaveToStream(M); M.Position := 0; L.LoadFromStream(M); L.LoadFromStream(M); "
         "Echo(L.Count); L.Free; M.Free; end;",
         "0"},
    };
    RunBoundCases(cases, std::size(cases), dir.path());
}

// Programs whose printed lines were recorded from Free Pascal
// (scripts/fpc-golden.sh) run with the interpreter and print the same.
TEST(ClassesUnit, OracleProgramsPrintWhatFreePascalPrinted)
{
    EnsureBoundUnits();
    // The function is added to the global adapter, so it must happen once per process even when
    // the test is repeated.
    static bool registered = false;
    if (!registered) {
        // WriteLn goes to the same handler that collects echoed lines, so programs written for
        // Free Pascal can be run as they are and their output read from BoundEchoLines.
        GlobalInterpreterAdapter()->AddFunction(QStringLiteral("System"), QStringLiteral("WriteLn"), BoundEcho, 1,
                                                TypeArray({0}), 0);
        registered = true;
    }
    const QDir dir(DQFixturePath(QStringLiteral("bindings/fpc")));
    // Sorting by name keeps the order of the programs the same on different file systems.
    const QStringList programs = dir.entryList({QStringLiteral("*.pas")}, QDir::Files, QDir::Name);
    // Without this check a missing or empty fixture folder would let the test pass with nothing
    // compared.
    ASSERT_FALSE(programs.isEmpty()) << dir.path().toStdString();
    for (const QString &name : programs) {
        // Adds the program's file name to failures in this round of the loop; a line number alone
        // would not tell which program differed.
        SCOPED_TRACE(name.toStdString());
        const QString source = QString::fromUtf8(DQReadFile(dir.filePath(name)));
        // The recording sits beside the program with .out in place of .pas. Only the last suffix
        // is cut, so a.b.pas would pair with a.b.out.
        QString golden = QString::fromUtf8(DQReadFile(dir.filePath(QFileInfo(name).completeBaseName() + QStringLiteral(".out"))));
        // A recording with Windows line ends would otherwise keep a carriage return on each line
        // and never match.
        golden.remove(u'\r');
        const TBoundRun r = RunBound(source);
        // A program that fails to run ends the whole test here, so later programs are not tried;
        // differing lines further down are reported without stopping.
        ASSERT_EQ(r.Code, -100) << r.Message.toStdString();
        // Skipping empty parts drops the piece after the final newline, which would otherwise
        // count as one more expected line.
        const QStringList expected = golden.split(u'\n', Qt::SkipEmptyParts);
        const QStringList got = BoundEchoLines();
        for (qsizetype i = 0; i < std::max(expected.size(), got.size()); ++i)
            EXPECT_EQ(got.value(i).toStdString(), expected.value(i).toStdString()) << "line " << i + 1;
    }
}
