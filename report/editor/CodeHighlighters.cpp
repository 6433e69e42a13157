// The one list of the editor's highlighters; start-up calls it once.
#include "report/editor/CodeEditHighlighter.h"
#include "report/editor/CodeHighlighterPas.h"
#include "report/editor/CodeHighlighterSQL.h"

void RegisterEditorHighlighters()
{
    RegisterPlaceableHighlighter(QStringLiteral("ObjectPascal"), [] { return std::make_unique<TCodePasHighlighter>(); });
    RegisterPlaceableHighlighter(QStringLiteral("SQL"), [] { return std::make_unique<TCodeSQLHighlighter>(); });
}
