// What the new-report dialog offers (blank entries, the template folder's
// files with their heads or their errors, registered wizards), and the
// session's commands around a whole report: New from a wizard, the report
// information, Save as a template-library file.
#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QTemporaryDir>

#include "platform/core/Stream.h"
#include "platform/core/StringTable.h"
#include "report/designer/NewReportList.h"
#include "report/engine/Dictionary.h"
#include "report/model/View.h"
#include "tests/designer/DesignerFixture.h"
#include "tests/support/ByteWriter.h"
#include "tests/support/TestFiles.h"

namespace {

// Builds template files, wizard classes and dialog answers, passes them to the entry list, the
// head reader and the session's report commands, and checks which report, modified flag and error
// messages come out. The byte builders serve the list tests as well as the session tests. In the
// session tests, lambdas assigned to the session's dialogs fill in a choice and return true for OK
// or false for Cancel. DQTemplateDir, the wizard list and the designer component are shared by the
// whole process, so tests that change them have to put them back or let them go.
QByteArray NewRepBmpBytes(int W, int H, QRgb Colour)
{
    QImage image(W, H, QImage::Format_RGB32);
    image.fill(Colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "BMP");
    return bytes;
}

// A template-library file's head built byte by byte: version, marker,
// description, the page-list position, the picture; then a stand-in for
// the page list (the head reader never looks at it).
QByteArray NewRepTemplateBytes(const QString &Description, const QByteArray &Picture = {}, int Version = 69)
{
    ByteWriter w;
    w.U16(Version).Str(QStringLiteral("Dovetailquire Template File") + QChar(27)).LongText(Description);
    // The page list's position is known only once the picture is written. A zero holds its place,
    // and Patch32 then overwrites it with the offset just after the picture.
    const int patch = w.Pos();
    // The flag tells a reader whether picture bytes follow; an empty Picture writes the flag
    // alone.
    w.I32(0).Bool(!Picture.isEmpty()).Raw(Picture);
    w.Patch32(patch, w.Pos());
    // Two bytes in place of the page list. The test with broken pages cuts off exactly these two.
    w.U16(0);
    return w.B;
}

struct TNewRepFolderCase
{
    const char *Name;
    QList<QPair<QString, QByteArray>> Files;  // name, bytes (null: a folder)
    QStringList Captions;                     // after the two blank entries
    QStringList Errors;                       // the same entries' errors, "" for none
};

} // namespace

// Whatever the folder holds, entries 0 and 1 are the blank ones, so the templates start at index
// 2. A file whose head cannot be read is still listed, with its error set, while other extensions
// and folders are left out.
TEST(NewReportList, FolderListsBlankEntriesThenTemplatesByFileName)
{
    const QString blank = DQLoadStr(45839);
    // Pins the text in the string table first, because the captions below are compared with
    // whatever DQLoadStr returned.
    ASSERT_EQ(blank, QStringLiteral("空白报表"));
    const QByteArray good = NewRepTemplateBytes(QStringLiteral("Invoice\r\n"));
    // Eight bytes are more than the two of the page list, so the cut reaches into the head itself
    // and the reader runs out of data there.
    const QByteArray truncated = good.left(good.size() - 8);
    // The files are given out of name order, b before a and tiny before ok, so the expected
    // captions also prove the sorting. The folder sub.dqt has the right extension and must still
    // be skipped. Version 70 is one above the 69 that the good files carry.
    const TNewRepFolderCase cases[] = {
        {"empty folder", {}, {}, {}},
        {"templates by name, others skipped",
         {{"b.dqt", good}, {"a.dqt", good}, {"notes.txt", "x"}, {"sub.dqt", QByteArray()}},
         {"a", "b"},
         {"", ""}},
        {"damaged files listed with their errors",
         {{"cut.dqt", truncated},
          {"foreign.dqt", ByteWriter().U16(69).Str("Something else").I32(0).B},
          {"newer.dqt", NewRepTemplateBytes("x", {}, 70)},
          {"tiny.dqt", "ab"},
          {"ok.dqt", good}},
         {"cut", "foreign", "newer", "ok", "tiny"},
         {"damaged file", "Not Dovetailquire Template File!", "unsupported template file version 70", "",
          "only 2 bytes"}},
    };
    for (const TNewRepFolderCase &c : cases) {
        SCOPED_TRACE(c.Name);
        QTemporaryDir dir;
        for (const auto &[name, bytes] : c.Files) {
            // Null and empty differ here: a null array asks for a folder, while an empty one that
            // is not null would be written as a file of no bytes.
            if (bytes.isNull())
                ASSERT_TRUE(QDir(dir.path()).mkdir(name));
            else
                DQWriteFile(dir.filePath(name), bytes);
        }
        const QList<TDQNewReportEntry> entries = DQNewReportEntries(dir.path());
        // Stops the test on a wrong count, since the checks below index the list directly.
        ASSERT_EQ(entries.size(), 2 + c.Captions.size());
        EXPECT_EQ(entries[0].Caption, blank);
        EXPECT_TRUE(entries[0].FileName.isEmpty());
        EXPECT_TRUE(entries[0].DefaultPageClassName.isEmpty());
        EXPECT_EQ(entries[1].Caption, blank + QStringLiteral("(Report)"));
        EXPECT_TRUE(entries[1].FileName.isEmpty());
        // The second blank entry differs from the first by naming a page class; neither has a file
        // name.
        EXPECT_EQ(entries[1].DefaultPageClassName, QStringLiteral("TDQReportPage"));
        EXPECT_EQ(entries[1].ImageIndex, 1);
        for (int i = 0; i < c.Captions.size(); ++i) {
            const TDQNewReportEntry &e = entries[2 + i];
            EXPECT_EQ(e.Caption, c.Captions[i]);
            EXPECT_EQ(e.FileName, QDir(dir.path()).absoluteFilePath(c.Captions[i] + QStringLiteral(".dqt")));
            EXPECT_TRUE(e.DefaultPageClassName.isEmpty());
            if (c.Errors[i].isEmpty())
                EXPECT_TRUE(e.Error.isEmpty()) << e.Error.toStdString();
            else
                EXPECT_TRUE(e.Error.contains(c.Errors[i])) << e.Error.toStdString();
        }
    }
    // A folder that does not exist is no failure and leaves just the two blank entries.
    EXPECT_EQ(DQNewReportEntries(QStringLiteral("/no/such/folder")).size(), 2);
}

// An empty DQTemplateDir falls back to the program's folder. The result ends in exactly one slash
// whether or not the setting had one, so a file name can be appended as it is.
TEST(NewReportList, TemplateFolderIsTheSetOneOrTheProgramsOwn)
{
    // DQTemplateDir belongs to the whole process. The checks here do not end the test when they
    // fail, so the line that restores it is still reached.
    const QString saved = DQTemplateDir;
    DQTemplateDir.clear();
    EXPECT_EQ(DQNewReportTemplateFolder(), QCoreApplication::applicationDirPath() + u'/');
    EXPECT_EQ(DQTemplatePath(), QCoreApplication::applicationDirPath() + u'/');
    DQTemplateDir = QStringLiteral("/tmp/templates");
    EXPECT_EQ(DQNewReportTemplateFolder(), QStringLiteral("/tmp/templates/"));
    DQTemplateDir = QStringLiteral("/tmp/templates/");
    EXPECT_EQ(DQNewReportTemplateFolder(), QStringLiteral("/tmp/templates/"));
    DQTemplateDir = saved;
}

TEST(NewReportList, TemplateHeadGivesDescriptionAndPictureAndNamesDamage)
{
    // One head, one error text and one stream serve all the reads below, so each read has to
    // replace what the one before left behind.
    TDQTemplateHead head;
    QString error;
    TMemoryStream s;
    LoadBytes(s, NewRepTemplateBytes(QStringLiteral("第一行\r\nline 2\r\n"), NewRepBmpBytes(6, 4, qRgb(255, 0, 0))));
    ASSERT_TRUE(DQReadTemplateHead(&s, head, error)) << error.toStdString();
    // The description ends in a line break, yet gives two lines and not an empty third.
    EXPECT_EQ(head.Description, (QStringList{QStringLiteral("第一行"), QStringLiteral("line 2")}));
    // The size is asserted before the pixel is read, which keeps 3, 2 inside the image.
    ASSERT_EQ(head.Picture.size(), QSize(6, 4));
    EXPECT_EQ(head.Picture.pixel(3, 2), qRgb(255, 0, 0));

    // Older files keep the description as a counted byte text.
    ByteWriter old;
    old.U16(60).Str(QStringLiteral("Dovetailquire Template File") + QChar(27)).AnsiMemo("old one\r\n");
    const int patch = old.Pos();
    old.I32(0).Bool(false);
    old.Patch32(patch, old.Pos()).U16(0);
    LoadBytes(s, old.B);
    ASSERT_TRUE(DQReadTemplateHead(&s, head, error)) << error.toStdString();
    EXPECT_EQ(head.Description, QStringList{QStringLiteral("old one")});
    // The read before this one filled in a 6 by 4 picture, so a null picture here shows that the
    // reader clears it when the flag is false.
    EXPECT_TRUE(head.Picture.isNull());

    const QByteArray good = NewRepTemplateBytes(QStringLiteral("d"), NewRepBmpBytes(2, 2, qRgb(0, 0, 255)));
    // The cut in the picture is found through the stored position. For a file of N bytes the page
    // list sits at N - 2, but with 20 bytes cut off the file ends at N - 20, so the position lies
    // 18 bytes past the end.
    const struct
    {
        const char *Name;
        QByteArray Bytes;
        const char *Error;
    } bad[] = {
        {"cut in the description", good.left(40), "damaged file"},
        {"cut in the picture", good.left(good.size() - 20), "page list position"},
        {"no file at all", QByteArray(), "too short"},
        // A report file begins with its marker, which reads as a version
        // and a string running past the end.
        {"a report file", ByteWriter().Str(QStringLiteral("Dovetailquire Report File")).U16(69).B, "damaged file"},
    };
    for (const auto &c : bad) {
        SCOPED_TRACE(c.Name);
        // Planted so that a failed read must empty the description and not merely leave it alone.
        head.Description = QStringList{QStringLiteral("left over")};
        LoadBytes(s, c.Bytes);
        EXPECT_FALSE(DQReadTemplateHead(&s, head, error));
        EXPECT_TRUE(error.contains(QLatin1String(c.Error))) << error.toStdString();
        EXPECT_TRUE(head.Description.isEmpty());
        EXPECT_TRUE(head.Picture.isNull());
    }
    EXPECT_FALSE(DQReadTemplateHead(QStringLiteral("/no/such/file.dqt"), head, error));
    EXPECT_FALSE(error.isEmpty());
}

namespace {

// A wizard with two fixed answers: whether creating went through, and the raw bytes it delivers.
// The bytes need not be a report, so tests can play a cancelled wizard as well as one whose stream
// does not load.
class TNewRepWizard : public TDQCustomReportWizard
{
public:
    TNewRepWizard(bool Ok, QByteArray Stream) : FOk(Ok), FStream(std::move(Stream)) {}
    bool DoCreateReport() override { return FOk; }
    void GetReportStream(TStream *Stream) override { Stream->WriteBuffer(FStream.constData(), FStream.size()); }

private:
    bool FOk;
    QByteArray FStream;
};

// The factory captures Ok and Stream by value, so the class can stay registered after this call
// has returned, and each Create gives a wizard with its own copy.
TDQWizardClass NewRepWizardClass(const QString &Name, bool Ok, const QByteArray &Stream, const QString &Description = {})
{
    TDQWizardClass c;
    c.ClassName = Name;
    c.Description = Description;
    c.Create = [Ok, Stream] { return std::make_unique<TNewRepWizard>(Ok, Stream); };
    return c;
}

// Leaves the process-wide wizard list as the test found it.
struct TNewRepWizardListGuard
{
    // A copy, because DQGetWizardClassList returns a reference to the one live list that the tests
    // go on to change.
    QList<TDQWizardClass> Saved = DQGetWizardClassList();
    // Runs on every way out of a test, including the early return of a failed ASSERT.
    ~TNewRepWizardListGuard() { DQGetWizardClassList() = Saved; }
};

} // namespace

// Covers the registry's rules: a class needs both a name and a factory, a name occurs once, and
// the order is that of registration. TZWizard comes before TAWizard on purpose, so a list sorted
// by name would fail.
TEST(NewReportList, WizardRegistryIsOneListInRegistrationOrder)
{
    TNewRepWizardListGuard guard;
    // Holds only if other tests leave no wizards behind, which is what the guard is for.
    EXPECT_TRUE(DQGetWizardClassList().isEmpty());
    EXPECT_EQ(&DQGetWizardClassList(), &DQGetWizardClassList());
    ASSERT_TRUE(DQRegisterWizard(NewRepWizardClass(QStringLiteral("TZWizard"), true, {})));
    ASSERT_TRUE(DQRegisterWizard(NewRepWizardClass(QStringLiteral("TAWizard"), true, {}, QStringLiteral("列表向导"))));
    EXPECT_FALSE(DQRegisterWizard(NewRepWizardClass(QString(), true, {})));
    TDQWizardClass noFactory;
    noFactory.ClassName = QStringLiteral("TNoFactory");
    EXPECT_FALSE(DQRegisterWizard(noFactory));
    // Registering a name again replaces the class in its place.
    ASSERT_TRUE(DQRegisterWizard(NewRepWizardClass(QStringLiteral("TZWizard"), false, {}, QStringLiteral("again"))));
    // A reference to the live list and not a copy, so its size drops to 1 after the unregistering
    // below.
    const QList<TDQWizardClass> &list = DQGetWizardClassList();
    ASSERT_EQ(list.size(), 2);
    EXPECT_EQ(list[0].ClassDescription(), QStringLiteral("again"));
    EXPECT_EQ(list[1].ClassDescription(), QStringLiteral("列表向导"));
    // Without a description the class name takes its place.
    EXPECT_EQ(NewRepWizardClass(QStringLiteral("TPlain"), true, {}).ClassDescription(), QStringLiteral("TPlain"));
    ASSERT_NE(DQFindWizard(QStringLiteral("TAWizard")), nullptr);
    DQUnregisterWizard(QStringLiteral("TAWizard"));
    EXPECT_EQ(DQFindWizard(QStringLiteral("TAWizard")), nullptr);
    EXPECT_EQ(list.size(), 1);
}

namespace {

class DesignerNewReport : public TDesignerTestBench
{
protected:
    bool HasPageNamed(const QString &Name)
    {
        for (int i = 0; i < Report->Pages()->Count(); ++i)
            if (Report->Pages()->Pages(i)->Name() == Name)
                return true;
        return false;
    }
    // Builds a report with a page name and a title that the bench's own report does not have, then
    // saves it to bytes. Either mark tells a test afterwards whether the wizard's report was taken
    // over.
    QByteArray OtherReportStream()
    {
        TDQReport other;
        TDQReportPage *page = templateparts::AddPage(other);
        page->SetName(QStringLiteral("WizardPage"));
        other.ReportInfo.Title = QStringLiteral("from the wizard");
        TMemoryStream s;
        other.SaveToStream(&s);
        return s.Bytes();
    }
    // The lambda runs later, when the session opens its dialog, so it keeps its own copy of Name.
    // It always answers OK; refusals come from the wizard or from the save question.
    void ChooseWizard(const QString &Name)
    {
        Session->Dialogs.NewReport = [Name](TDQReport *, TDQNewReportChoice &Choice) {
            Choice.Kind = TDQNewReportChoice::Wizard;
            Choice.WizardClass = Name;
            return true;
        };
    }
    // As a member it restores the wizard list when the fixture goes, so wizards registered in a
    // test do not reach the next one.
    TNewRepWizardListGuard Guard;
    QTemporaryDir Dir;
};

class TNewRepTypedPrompts : public TDesignerTestPrompts
{
public:
    // The base class supplies the file name; this adds the file type the user would have picked
    // and records each filter offered, so a test can check which types were on show.
    bool SaveFileName(const QString &Filter, const QString &Ext, QString &FileName, int &Index) override
    {
        Filters << Filter;
        const bool ok = TDesignerTestPrompts::SaveFileName(Filter, Ext, FileName, Index);
        // Set after the base call, so it replaces whatever index that call left.
        Index = Type;
        return ok;
    }
    int Type = 1;
    QStringList Filters;
};

} // namespace

// The old report must stay until the wizard has said yes and its stream has loaded. Refusals are
// tried first on the same session, each leaving the page named Before in place; the good wizard
// comes last, because it replaces that page.
TEST_F(DesignerNewReport, WizardBranchReplacesTheReportOnlyWhenTheWizardDelivers)
{
    Session->Start();
    Page1->SetName(QStringLiteral("Before"));
    DQRegisterWizard(NewRepWizardClass(QStringLiteral("TGood"), true, OtherReportStream()));
    DQRegisterWizard(NewRepWizardClass(QStringLiteral("TCancelled"), false, OtherReportStream()));
    DQRegisterWizard(NewRepWizardClass(QStringLiteral("TBroken"), true, QByteArray("not a report at all")));

    // TMissing is not registered. It and the cancelled wizard end the command without a message.
    for (const char *name : {"TCancelled", "TBroken", "TMissing"}) {
        SCOPED_TRACE(name);
        ChooseWizard(QString::fromLatin1(name));
        Session->NewReportFromDialog();
        EXPECT_TRUE(HasPageNamed(QStringLiteral("Before")));
        EXPECT_TRUE(Report->ReportInfo.Title.isEmpty());
    }
    ASSERT_EQ(Prompts.Errors.size(), 1);  // only the stream that does not load is reported

    // The save question is asked for a modified report, and here Cancel must keep the old one
    // although the wizard chosen is a good one.
    Session->SetModified(true);
    Prompts.Answer = dqanCancel;  // the unsaved-changes question stops the command
    ChooseWizard(QStringLiteral("TGood"));
    Session->NewReportFromDialog();
    EXPECT_TRUE(HasPageNamed(QStringLiteral("Before")));
    Prompts.Answer = dqanNo;
    Session->NewReportFromDialog();
    EXPECT_FALSE(HasPageNamed(QStringLiteral("Before")));
    EXPECT_TRUE(HasPageNamed(QStringLiteral("WizardPage")));
    EXPECT_EQ(Report->ReportInfo.Title, QStringLiteral("from the wizard"));
    // The wizard's report counts as a new one: it has no file name yet and nothing to save.
    EXPECT_TRUE(Session->Untitled());
    EXPECT_FALSE(Session->GetModified());
    EXPECT_EQ(Session->CurPage(), 1);
}

TEST_F(DesignerNewReport, ReportInfoRoundTripAndCancel)
{
    Session->Start();
    EXPECT_FALSE(Session->Commands()[dqcmReportOptions]);
    Report->ReportInfo = {QStringLiteral("Waybill"), QStringLiteral("Li"), QString(), QString(), QStringLiteral("a\r\nb")};
    TDQReportInfo seen;
    // Captured by reference, so the same dialog answers Cancel first and OK after the change
    // below.
    bool answer = false;
    // Changes the title and the company even when it is about to answer Cancel. The report must
    // therefore hand out a copy and take it back only on OK, or the title would not still be
    // Waybill after the first run.
    Session->Dialogs.ReportInfo = [&](TDQReportInfo &Info) {
        seen = Info;
        Info.Title = QStringLiteral("运单");
        Info.Company = QStringLiteral("Dovetail");
        return answer;
    };
    // The command was off before the dialog was assigned; with one supplied, EnableControls turns
    // it on.
    Session->EnableControls();
    EXPECT_TRUE(Session->Commands()[dqcmReportOptions]);

    EXPECT_FALSE(Session->EditReportInfo());
    EXPECT_EQ(seen.Author, QStringLiteral("Li"));
    EXPECT_EQ(seen.Comment, QStringLiteral("a\r\nb"));
    EXPECT_EQ(Report->ReportInfo.Title, QStringLiteral("Waybill"));
    EXPECT_FALSE(Session->GetModified());

    answer = true;
    EXPECT_TRUE(Session->EditReportInfo());
    EXPECT_EQ(Report->ReportInfo.Title, QStringLiteral("运单"));
    EXPECT_EQ(Report->ReportInfo.Company, QStringLiteral("Dovetail"));
    // The dialog did not touch the author, so the value must come through the OK unchanged.
    EXPECT_EQ(Report->ReportInfo.Author, QStringLiteral("Li"));
    EXPECT_TRUE(Session->GetModified());
    EXPECT_TRUE(Window->Title.contains(QStringLiteral("运单"))) << Window->Title.toStdString();

    // The information survives the report file.
    const QString file = Dir.filePath(QStringLiteral("info.dqf"));
    Report->SaveToFile(file);
    TDQReport again;
    ASSERT_TRUE(again.LoadFromFile(file));
    EXPECT_EQ(again.ReportInfo.Title, QStringLiteral("运单"));
    EXPECT_EQ(again.ReportInfo.Comment, QStringLiteral("a\r\nb"));
}

TEST_F(DesignerNewReport, SaveAsTemplateWritesDescriptionAndPictureIntoTheTemplateFolder)
{
    TNewRepTypedPrompts prompts;
    Session->SetPrompts(&prompts);
    Session->Start();
    const QString saved = DQTemplateDir;
    DQTemplateDir = Dir.path();
    // Picks the second file type, which is the template library once a template dialog is
    // supplied.
    prompts.Type = 2;

    // Without a save-as-template dialog only the report type is offered,
    // and the name is saved as a report file.
    prompts.SaveAnswer = Dir.filePath(QStringLiteral("plain.dqt"));
    EXPECT_TRUE(Session->FileSaveAs());
    EXPECT_FALSE(prompts.Filters.last().contains(QStringLiteral("*.dqt")));
    EXPECT_TRUE(QFileInfo::exists(Dir.filePath(QStringLiteral("plain.dqf"))));
    // Kept for comparison: saving as a template must not change the name the document goes by.
    const QString docName = Session->CurDocName();

    // Only the base name of this answer counts. The folder gives way to the template folder and
    // the extension to dqt, so /elsewhere/mine.dqf ends up as mine.dqt in Dir.
    prompts.SaveAnswer = QStringLiteral("/elsewhere/mine.dqf");
    bool answer = false;

    Session->Dialogs.SaveTemplate = [&](QStringList &Description, QImage &Picture) {
        Description = {QStringLiteral("运单模板"), QStringLiteral("two")};
        Picture = QImage(5, 3, QImage::Format_RGB32);
        Picture.fill(qRgb(0, 128, 0));
        return answer;
    };
    // Set again because Cancel in the template dialog must leave the flag alone, while the later
    // OK must clear it.
    Session->SetModified(true);
    EXPECT_FALSE(Session->FileSaveAs());
    EXPECT_TRUE(prompts.Filters.last().contains(QStringLiteral("|*.dqt|")));
    const QString file = Dir.filePath(QStringLiteral("mine.dqt"));
    EXPECT_FALSE(QFileInfo::exists(file));
    EXPECT_TRUE(Session->GetModified());

    answer = true;
    ASSERT_TRUE(Session->FileSaveAs());
    ASSERT_TRUE(QFileInfo::exists(file));
    EXPECT_EQ(Session->CurDocName(), docName);
    EXPECT_FALSE(Session->GetModified());
    TDQTemplateHead head;
    QString error;
    ASSERT_TRUE(DQReadTemplateHead(file, head, error)) << error.toStdString();
    EXPECT_EQ(head.Description, (QStringList{QStringLiteral("运单模板"), QStringLiteral("two")}));
    ASSERT_EQ(head.Picture.size(), QSize(5, 3));
    EXPECT_EQ(head.Picture.pixel(2, 1), qRgb(0, 128, 0));

    // And the new-report list offers it, and New loads it.
    const QList<TDQNewReportEntry> entries = DQNewReportEntries(Dir.path());
    // Two blank entries and mine. The plain.dqf saved above lies in the same folder but has
    // another extension.
    ASSERT_EQ(entries.size(), 3);
    EXPECT_EQ(entries[2].Caption, QStringLiteral("mine"));
    EXPECT_TRUE(entries[2].Error.isEmpty());
    // The template was saved before this rename, so the new name disappears if the template really
    // replaces the report.
    Page1->SetName(QStringLiteral("Renamed"));
    Session->Dialogs.NewReport = [&](TDQReport *, TDQNewReportChoice &Choice) {
        Choice.Kind = TDQNewReportChoice::Template;
        Choice.TemplateFile = entries[2].FileName;
        return true;
    };
    // Should the save question come up, No lets the command go on without saving.
    prompts.Answer = dqanNo;
    Session->NewReportFromDialog();
    EXPECT_FALSE(HasPageNamed(QStringLiteral("Renamed")));
    DQTemplateDir = saved;
    // The prompts object is local to this test, so the session goes back to the fixture's own
    // before it ends.
    Session->SetPrompts(&Prompts);
}

TEST_F(DesignerNewReport, TemplateWhosePagesDoNotLoadLeavesTheReport)
{
    Session->Start();
    Page1->SetName(QStringLiteral("Before"));
    // A sound head, then a page list whose end lies outside the file.
    QByteArray bytes = NewRepTemplateBytes(QStringLiteral("broken pages"));
    // The four bytes appended next take the place of the two removed, at the same offset. The
    // position stored in the head still points at them, so the head reads well and only the page
    // list is bad.
    bytes.chop(2);
    bytes += ByteWriter().I32(0x7FFFFFF0).B;
    const QString file = Dir.filePath(QStringLiteral("broken.dqt"));
    DQWriteFile(file, bytes);
    TDQTemplateHead head;
    QString error;
    // Shows that the head alone passes, so the refusal below has to come from the pages.
    ASSERT_TRUE(DQReadTemplateHead(file, head, error)) << error.toStdString();

    // Makes the save question due, so that an empty Questions list proves the file was turned down
    // earlier.
    Session->SetModified(true);
    Session->Dialogs.NewReport = [&](TDQReport *, TDQNewReportChoice &Choice) {
        Choice.Kind = TDQNewReportChoice::Template;
        Choice.TemplateFile = file;
        return true;
    };
    Session->NewReportFromDialog();
    EXPECT_TRUE(HasPageNamed(QStringLiteral("Before")));
    EXPECT_TRUE(Session->GetModified());
    EXPECT_TRUE(Prompts.Questions.isEmpty());  // refused before the save question
    ASSERT_EQ(Prompts.Errors.size(), 1);
    EXPECT_TRUE(Prompts.Errors[0].contains(QStringLiteral("damaged file"))) << Prompts.Errors[0].toStdString();
}

// The dictionary, variables and styles commands: each is on only when its
// dialog is supplied; an OK marks the report modified, a Cancel does not,
// and the restriction on variables keeps the dialog shut.
TEST_F(DesignerNewReport, DictionaryVariablesAndStylesCommandsRunTheirDialogs)
{
    Session->Start();
    const struct
    {
        TDQDesignerCommand Command;
        // Slot points to a data member of the dialogs and Run to a method of the session, which
        // lets one loop run the same checks on all three commands.
        std::function<bool(TDQReport *)> TDQDesignerDialogs::*Slot;
        bool (TDQDesignSession::*Run)();
    } commands[] = {
        {dqcmDictionary, &TDQDesignerDialogs::Dictionary, &TDQDesignSession::EditDictionary},
        {dqcmVariables, &TDQDesignerDialogs::Variables, &TDQDesignSession::EditVariables},
        {dqcmStyles, &TDQDesignerDialogs::Styles, &TDQDesignSession::EditStyles},
    };
    for (const auto &c : commands) {
        SCOPED_TRACE(DQCommandName(c.Command).toStdString());
        // An empty std::function throws when called, so with no dialog the command has to be off,
        // and running it anyway has to return false.
        Session->Dialogs.*c.Slot = nullptr;
        Session->EnableControls();
        EXPECT_FALSE(Session->Commands()[c.Command]);
        EXPECT_FALSE((Session.get()->*c.Run)());

        int calls = 0;
        bool answer = false;
        Session->Dialogs.*c.Slot = [&](TDQReport *R) {
            EXPECT_EQ(R, Report.get());
            ++calls;
            return answer;
        };
        Session->EnableControls();
        EXPECT_TRUE(Session->Commands()[c.Command]);
        Session->SetModified(false);
        EXPECT_FALSE((Session.get()->*c.Run)());
        EXPECT_FALSE(Session->GetModified());
        answer = true;
        EXPECT_TRUE((Session.get()->*c.Run)());
        EXPECT_TRUE(Session->GetModified());
        // One call for the Cancel and one for the OK; the run without a dialog added none.
        EXPECT_EQ(calls, 2);

        // The component is not handed to the session; having one alive is enough for its
        // restrictions to apply. It goes at the end of the loop body, so the next command starts
        // without it.
        TDQDesigner comp;
        // The one restriction shuts the dictionary and the styles as well as the variables.
        comp.SetDesignerRestrictions(TDQDesignerRestrictions{dqdrDontEditVariables});
        Session->EnableControls();
        EXPECT_FALSE(Session->Commands()[c.Command]);
        EXPECT_FALSE((Session.get()->*c.Run)());
        EXPECT_EQ(calls, 2);
        // The lambda refers to calls and answer, which end with this round of the loop, so it must
        // not stay in the slot.
        Session->Dialogs.*c.Slot = nullptr;
    }
}

namespace {

// Answers the unsaved-changes question with No after doing away with the
// designer component.
class TNewRepDroppingPrompts : public TDesignerTestPrompts
{
public:
    TDQDesignerAnswer AskYesNoCancel(const QString &, const QString &) override
    {
        // The command that asked is still running when the component is destroyed here, so it
        // cannot go on using a pointer it took earlier.
        Component.reset();
        return dqanNo;
    }
    std::unique_ptr<TDQDesigner> Component;
};

} // namespace

// Runs the same command twice: first with the component alive throughout, to see its page class
// swapped and given back, then with the component destroyed halfway through.
TEST_F(DesignerNewReport, BlankReportOfAChosenPageClassOutlivingTheComponent)
{
    Session->Start();
    Session->Dialogs.NewReport = [](TDQReport *, TDQNewReportChoice &Choice) {
        Choice.Kind = TDQNewReportChoice::Blank;
        Choice.PageClassName = QStringLiteral("TDQReportPage");
        return true;
    };
    TNewRepDroppingPrompts prompts;
    Session->SetPrompts(&prompts);

    // The chosen page class holds for the new report only: the component
    // gets its own back.
    auto comp = std::make_unique<TDQDesigner>();
    comp->DefaultPageClassName = QStringLiteral("TOwnPage");
    QString during;
    // Reads the page class in the middle of the command, while the chosen one is in force. The
    // plain pointer stays good when comp is moved later, since moving a unique_ptr leaves the
    // object where it is, and the callback lives in the component it points to.
    comp->OnNewReport = [&during, c = comp.get()](TDQReport *, QString &) { during = c->DefaultPageClassName; };
    Session->NewReportFromDialog();
    EXPECT_EQ(during, QStringLiteral("TDQReportPage"));
    EXPECT_EQ(comp->DefaultPageClassName, QStringLiteral("TOwnPage"));

    // The component goes while the command holds it (here while the
    // unsaved changes are asked about): the command finishes without it and
    // writes into nothing that is gone, nor into a component made since.
    prompts.Component = std::move(comp);
    // Without unsaved changes the question would not be asked, and the component would not be
    // dropped in the middle.
    Session->SetModified(true);
    Session->NewReportFromDialog();
    // Also proves that the question was asked, since only its answer empties this pointer.
    EXPECT_EQ(prompts.Component, nullptr);
    EXPECT_EQ(DQDesignerComponent(), nullptr);
    EXPECT_FALSE(Session->GetModified());
    EXPECT_EQ(Report->Pages()->Count(), 2);
    Session->SetPrompts(&Prompts);
}

// A report with no printable page, opened in the designer, gets its
// default page with the designer component's dictionary and, on top, the
// default dictionary file; a report that has its page keeps its own.
TEST(DesignerDefaultPage, BringsTheComponentsDictionaryAndTheDefaultFile)
{
    // Three marks tell the sources apart: Company and Hidden come from the component's dictionary,
    // Region only from the file. A failed check names the source that was lost.
    DQRegisterDesigner();
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("default.dqd"));
    {
        TDQDictionary stored;
        stored.Variables()->Add(QStringLiteral("Region"), Variant(QStringLiteral("'North'")));
        stored.SaveToFile(file);
    }
    TDQDesigner comp;
    comp.Dictionary()->Variables()->Add(QStringLiteral("Company"), Variant(QStringLiteral("'Acme'")));
    comp.Dictionary()->DisabledDatasets()->Add(QStringLiteral("Hidden"));
    comp.DefaultDictionaryFile = file;
    // Opens a report in a short-lived session. The report points back at that session, which lives
    // on this stack, so the pointer is cleared before the session goes.
    const auto open = [](TDQReport &Report) {
        TDQDesignSession session;
        session.SetWindow(std::make_unique<TDesignerTestWindow>());
        session.Prepare({.Report = &Report});
        Report.FDesigner = &session;
        session.Start();
        Report.FDesigner = nullptr;
    };
    TDQReport empty;
    open(empty);
    ASSERT_EQ(empty.Pages()->Count(), 2);
    TDQVariables *vars = empty.ReportDictionary()->Variables();
    // IndexOfName gives a negative number for a name it does not find, so zero or more means the
    // variable is there.
    EXPECT_GE(vars->IndexOfName(QStringLiteral("Company")), 0);
    EXPECT_GE(vars->IndexOfName(QStringLiteral("Region")), 0);
    EXPECT_GE(empty.ReportDictionary()->DisabledDatasets()->IndexOf(QStringLiteral("Hidden")), 0);

    // This report has a page before it is opened, so no default page is due. The component and its
    // file are still in place, and the missing names show that they were not applied.
    TDQReport own;
    own.GetDataPage()->CreateName(false);
    templateparts::AddPage(own)->CreateName(false);
    open(own);
    EXPECT_LT(own.ReportDictionary()->Variables()->IndexOfName(QStringLiteral("Company")), 0);
    EXPECT_LT(own.ReportDictionary()->Variables()->IndexOfName(QStringLiteral("Region")), 0);
}
