// dqscript_names FILE: writes the tables of every name the bound units
// register (units, classes, members, functions, constants, records and
// their members, event types), one for the units before Graphics and one for
// the rest, which the script tool compiles in: it registers each group on
// the first lookup of one of its names. The file is rewritten only when its
// text changes.
#include <QFile>
#include <QStringList>
#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "report/bindings/Units.h"
#include "tools/dqscript_names.h"

namespace {

// The C++ array Array of the names the units First to Last - 1 register,
// sorted by DeferredNameLess; empty with a message when a name is not plain
// ASCII.
QByteArray NameTable(const char *Array, int First, int Last)
{
    QStringList names = DQBind::RegisteredNames(First, Last);
    std::sort(names.begin(), names.end(), [](const QString &a, const QString &b) { return DeferredNameLess(a, b); });
    names.erase(std::unique(names.begin(), names.end(),
                            [](const QString &a, const QString &b) {
                                return !DeferredNameLess(a, b) && !DeferredNameLess(b, a);
                            }),
                names.end());
    QByteArray text = QByteArray("const char16_t *const ") + Array + "[] = {\n";
    for (const QString &name : names) {
        for (QChar c : name)
            if (c.unicode() < 0x20 || c.unicode() > 0x7E || c == u'"' || c == u'\\') {
                fprintf(stderr, "dqscript_names: name %s is not plain ASCII\n", qPrintable(name));
                return QByteArray();
            }
        text += "u\"" + name.toLatin1() + "\",\n";
    }
    return text + "};\n";
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage: dqscript_names FILE\n");
        return 2;
    }
    DQBind::SetGuiPart(&DQBind::LinkedGuiPart());
    const QByteArray first = NameTable("FirstUnitNames", 0, DQBind::UnitsBeforeGraphics);
    const QByteArray later = NameTable("LaterUnitNames", DQBind::UnitsBeforeGraphics, DQBind::UnitCount());
    if (first.isEmpty() || later.isEmpty())
        return 1;
    const QByteArray text = "// Written by dqscript_names: the names the bound units register.\n" + first + later;
    QFile out(QString::fromLocal8Bit(argv[1]));
    if (out.open(QIODevice::ReadOnly) && out.readAll() == text)
        std::_Exit(0);
    out.close();
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(text) != text.size()) {
        fprintf(stderr, "dqscript_names: cannot write %s\n", argv[1]);
        return 1;
    }
    out.close();
    // Nothing to tear down: the adapters and the tables go with the process.
    std::_Exit(0);
}
