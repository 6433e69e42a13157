// The dictionary file reader: the bytes are loaded into a report's
// dictionary and merged into a second one; a dictionary that loads is
// listed, saved, and must load again.
#include "fuzz/FuzzSupport.h"
#include "platform/core/Stream.h"
#include "platform/core/Strings.h"
#include "report/engine/DQReport.h"
#include "report/engine/Dictionary.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *Data, size_t Size)
{
    DQFuzzStart();
    TMemoryStream stream;
    stream.WriteBuffer(Data, int64_t(Size));
    stream.SetPosition(0);
    TDQReport report;
    TDQDictionary *dict = report.Dictionary();
    bool loaded = false;
    DQFuzzSurvive([&] { loaded = dict->LoadFromStream(&stream); });
    if (loaded) {
        TStringList categories, names, datasets;
        dict->GetCategoryList(&categories);
        for (int i = 0; i < categories.Count(); ++i)
            dict->GetVariablesList(categories.Strings(i), &names);
        dict->GetDataSets(&datasets, true);
        TMemoryStream saved;
        dict->SaveToStream(&saved);
        saved.SetPosition(0);
        TDQReport again;
        bool reread = false;
        DQFuzzSurvive([&] { reread = again.Dictionary()->LoadFromStream(&saved); });
        DQFuzzCheck(reread, "a saved dictionary does not load again");
    }
    TDQReport other;
    stream.SetPosition(0);
    DQFuzzSurvive([&] { other.Dictionary()->MergeFromStream(&stream); });
    return 0;
}
