/*
 * Exercises the library's shared services: stored form positions, temporary files, component and
 * property lookup by name, method headers, replaceable string tables and the application object.
 * Several of these keep state outside the test, such as the settings file name, the registered
 * forms, the loaded resource module and the global variables. The tests therefore change that
 * state, check it and then undo the change, and new tests here need to do the same.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sys/stat.h>

#include "platform/core/Settings.h"
#include "platform/core/StringTable.h"
#include "report/model/Dataset.h"
#include "report/model/LibrarySettings.h"
#include "report/model/ResourceManager.h"
#include "tests/support/FakeReport.h"

namespace {

// A minimal component whose fields can be reached by property name. Lookups use the names
// registered below, Caption and Count, not the member names.
class TNamed : public TComponent
{
    DQ_CLASS(TNamed, TComponent)
public:
    using TComponent::TComponent;
    QString FCaption = QStringLiteral("cap");
    int FCount = 4;
};

} // namespace

DQ_BEGIN_CLASS(TNamed)
    b.Str("Caption", &Self::FCaption, &Self::FCaption);
    b.Int("Count", &Self::FCount, &Self::FCount);
DQ_END_CLASS

TEST(LibrarySettings, FormPositions)
{
    QTemporaryDir dir;
    SetRegistryFileName(dir.filePath(QStringLiteral("reg.ini")));
    TDQFormPlacement fresh{QStringLiteral("TDQPreviewForm"), 1, 2, 3, 4, true};
    DQRestoreFormPosition(QString(), fresh);
    EXPECT_EQ(fresh.Left, 1) << "nothing stored: unchanged";
    EXPECT_TRUE(fresh.Maximized);

    DQSaveFormPosition(QStringLiteral("\\DQReport"), TDQFormPlacement{QStringLiteral("TDQPreviewForm"), 10, 20, 300, 400, false});
    // Starts from values that all differ from the stored ones, so a field that is not restored
    // shows up.
    TDQFormPlacement back{QStringLiteral("TDQPreviewForm"), 0, 0, 0, 0, true};
    DQRestoreFormPosition(QStringLiteral("\\DQReport"), back);
    EXPECT_EQ(back.Left, 10);
    EXPECT_EQ(back.Top, 20);
    EXPECT_EQ(back.Width, 300);
    EXPECT_EQ(back.Height, 400);
    EXPECT_FALSE(back.Maximized);
    // Stops using the file in dir, which QTemporaryDir deletes as the test ends.
    SetRegistryFileName(QString());
}

TEST(LibrarySettings, TemporaryFilesAreOwnerOnly)
{
    const QString a = DQGetTmpFileName();
    const QString b = DQGetTmpFileName();
    ASSERT_FALSE(a.isEmpty());
    EXPECT_NE(a, b);
    EXPECT_TRUE(QFileInfo(a).fileName().startsWith(QStringLiteral("_dq_")));
    EXPECT_TRUE(QFileInfo(a).absolutePath().contains(QStringLiteral("Dovetailquire")));
    struct stat st;
    ASSERT_EQ(stat(QFile::encodeName(QFileInfo(a).absolutePath()).constData(), &st), 0);
    // Keeps only the group and other bits: 0700 & 077 is 0, while 0755 & 077 would leave 055. The
    // directory is checked as well as the file.
    EXPECT_EQ(st.st_mode & 077, 0u);
    ASSERT_EQ(stat(QFile::encodeName(a).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 077, 0u);
    // DQGetTmpFileName creates the file and does not just name it, so the caller has to remove it.
    QFile::remove(a);
    QFile::remove(b);
    EXPECT_EQ(DQGetWindowsVersion(), QStringLiteral("NT"));
}

TEST(LibrarySettings, ComponentsByName)
{
    TNamed form(nullptr);
    form.SetName(QStringLiteral("Form1"));
    auto *memo = new TNamed(&form);
    memo->SetName(QStringLiteral("Memo1"));
    auto *ds = new TDQUserDataset(&form);
    ds->SetName(QStringLiteral("Orders"));
    auto *hidden = new TDQUserDataset(&form);
    hidden->SetName(QStringLiteral("Hidden"));
    hidden->SetVisible(false);
    auto *aliased = new TDQUserDataset(&form);
    aliased->SetAliasName(QString::fromUtf8("客户"));
    TNamed other(nullptr);
    // Makes the form's children findable from an unrelated root as Form1.Name. The form is a local
    // object, so it is unregistered before the test ends.
    DQRegisterGlobalComponent(&form);

    EXPECT_EQ(DQFindComponent(&other, QStringLiteral("Form1.Memo1")), memo);
    EXPECT_EQ(DQFindComponent(&form, QStringLiteral("memo1")), memo);
    // A bare name needs a root to search, even while Form1 is registered.
    EXPECT_EQ(DQFindComponent(nullptr, QStringLiteral("Memo1")), nullptr);
    EXPECT_EQ(DQFindComponent(&form, QString()), nullptr);
    EXPECT_EQ(DQFindComponent(&other, QStringLiteral("NoForm.Memo1")), nullptr);

    EXPECT_TRUE(DQClassIsOk(ds, TDQDataset::StaticClass()));
    EXPECT_FALSE(DQClassIsOk(memo, TDQDataset::StaticClass()));

    TStringList list;
    // Seen from another root, a named dataset is qualified by its form, while an alias stands
    // alone. The invisible dataset is left out.
    DQGetComponents(&other, TDQDataset::StaticClass(), &list, nullptr);
    EXPECT_EQ(list.CommaText(), QString::fromUtf8("Form1.Orders,客户"));
    // The last argument is a component to leave out, and the old content of the list is replaced.
    DQGetComponents(&form, TDQDataset::StaticClass(), &list, ds);
    EXPECT_EQ(list.CommaText(), QString::fromUtf8("客户"));

    TFakeReport report(&form);
    EXPECT_EQ(DQGetPropValue(&report, QStringLiteral("Memo1"), QStringLiteral("Caption")).AsString(), QStringLiteral("cap"));
    EXPECT_EQ(DQGetPropValue(&report, QStringLiteral("Memo1"), QStringLiteral("Count")).AsInteger(), 4);
    EXPECT_EQ(DQGetPropValue(&report, QStringLiteral("Memo1"), QStringLiteral("Nope")).AsInteger(), 0);

    // The number is a string table id, and its text becomes the property value.
    DQSetStrProp(memo, QStringLiteral("Caption"), 47444);
    EXPECT_EQ(memo->FCaption, QString::fromUtf8("宋体"));
    DQSetStrProp(memo, QStringLiteral("Caption"), 1);
    EXPECT_EQ(memo->FCaption, QString::fromUtf8("宋体")) << "no text: unchanged";
    DQUnregisterGlobalComponent(&form);
    EXPECT_EQ(DQFindComponent(&other, QStringLiteral("Form1.Memo1")), nullptr);
}

TEST(LibrarySettings, MethodHeaders)
{
    EXPECT_EQ(GetMethodDefinition(TypeInfoNotifyEvent()), QStringLiteral("procedure (Sender: TObject);"));
    // A result type makes the header a function; the notify event above has none and gives a
    // procedure.
    const TTypeInfo *f = MethodTypeInfo(QStringLiteral("TTestFunc"),
                                        {{QStringLiteral("A"), pfVar, QStringLiteral("Integer")},
                                         {QStringLiteral("B"), pfConst, QStringLiteral("String")}},
                                        QStringLiteral("Boolean"));
    EXPECT_EQ(GetMethodDefinition(f), QStringLiteral("function (var A: Integer; const B: String): Boolean;"));
}

TEST(ResourceManager, ModulesReplaceAndRestoreTexts)
{
    TDQResourceManager *rm = DQResourceManager();
    const QString original = rm->LoadStr(47444);
    EXPECT_EQ(original, QString::fromUtf8("宋体"));
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("en.tsv"));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("47444\tSimSun\t\n45099\t" + QByteArray(1100, 'x') + "\t\n");
    f.close();

    int inits = 0;
    // Adds 1 for true and 0 for false, so loading the missing file must not report true. The
    // lambda refers to a local variable and has to be cleared before the test returns.
    rm->FOnAfterInit = [&](bool b) { inits += b; };
    rm->LoadResourceModule(dir.filePath(QStringLiteral("missing.tsv")));
    EXPECT_FALSE(rm->Loaded());
    rm->LoadResourceModule(file);
    EXPECT_TRUE(rm->Loaded());
    EXPECT_EQ(inits, 1);
    EXPECT_EQ(rm->LoadStr(47444), QStringLiteral("SimSun"));
    // The 1100 characters in the module are cut to 1023.
    EXPECT_EQ(rm->LoadStr(45099).size(), 1023);
    EXPECT_EQ(rm->LoadStr(47169), QString()) << "ids the module lacks are empty";
    rm->UnloadResourceModule();
    EXPECT_EQ(rm->LoadStr(47444), original);
    rm->FOnAfterInit = nullptr;
}

TEST(ResourceManager, ApplicationObject)
{
    TDQApplication app;
    TDQVariables vars;
    vars.SetVariable(QStringLiteral("Company"), Variant(QStringLiteral("Yoll")));
    app.SetVariables(&vars);
    // SetVariables copied the values, so this later change must not reach DQVariables(). That
    // shared set is cleared below so that nothing is left for other tests.
    vars.SetVariable(QStringLiteral("Company"), Variant(QStringLiteral("changed")));
    EXPECT_EQ(DQVariables()->GetVariable(QStringLiteral("Company")).AsString(), QStringLiteral("Yoll"));
    DQVariables()->Clear();

    const TDQUnitType saved = app.GetUnitType();
    app.SetUnitType(dqutInches);
    EXPECT_EQ(app.GetUnitType(), dqutInches);
    app.SetUnitType(saved);
    EXPECT_EQ(app.DefaultPageClassName(), QString());
    Variant v;
    EXPECT_TRUE(DQGetPropValue_1(&app, QStringLiteral("DefaultPageClassName"), v));
}
